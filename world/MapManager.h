#pragma once
// The map manager: the base of the background. It owns the outdoor map object and the registry
// of environment records by index, loads a map by name ("MapProperty.txt", then the outdoor map
// at a position, then the map's environment as record 0), and answers the world queries with a
// neutral value while no map exists.
#include "graphics/EterMath.h"
#include "graphics/Screen.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CMapOutdoor;
struct SEnvironmentData;

class CMapManager : public CScreen
{
public:
	CMapManager();
	~CMapManager() override;

	virtual void         Clear();		// the map's Clear, when a map object exists
	virtual CMapOutdoor* AllocMap();	// a new outdoor map
	// Clears the map object, reads the named map's property file and loads it at the position;
	// false for an indoor or invalid map or a failed load; then environment 0 is the map's.
	virtual bool         LoadMap(const std::string& c_rstrMapName, float x, float y, float z);

	void Create();						// the map object (cleared when it exists)
	void DestroyEnvironmentAndMap();	// every record deleted, the map cleared and deleted
	bool HasMap() const                 { return m_pkMap != nullptr; }
	bool IsMapReady() const;			// a map object whose ready flag is set
	CMapOutdoor& GetMapOutdoorRef()     { return *m_pkMap; }	// callers test HasMap first
	CMapOutdoor* GetMapOutdoorPtr()     { return m_pkMap.get(); }

	// ---- queries (neutral without a map) ----
	float GetHeight(float x, float y);
	float GetTerrainHeight(float x, float y);
	bool  GetTerrainHeight(int32_t x, int32_t y, float* pfHeight);
	bool  GetGroundHeightAt(const SVector3& c_rkPosition, float* pfHeight);	// truncated position
	bool  TestAttribute(float x, float y, uint8_t byFlag);
	void  UpdateAroundAmbience(float x, float y, float z);	// y negated into the map
	void  GetRenderedSplatNum(int32_t* piPatches, int32_t* piSplats, float* pfRatio);
	void  GetRenderedGraphicThingInstanceNum(uint32_t* pdwGraphicThingInstanceNum, uint32_t* pdwCRCNum);

	// ---- settings forwarded to the map ----
	void SetTransparentTree(bool bOn);	// when ready
	void SetDungeonMap();				// when a map exists
	bool SetSplatLimit(int32_t iLimit);
	void RegisterGuildArea(int32_t lLeft, int32_t lTop, int32_t lRight, int32_t lBottom);	// when ready

	// ---- environments ----
	bool RegisterEnvironmentData(int32_t iIndex, const char* c_szFileName);	// replaces the record of the index
	bool LoadEnvironmentData(const char* c_szFileName, SEnvironmentData* pkData);
	bool GetEnvironmentData(uint32_t dwIndex, const SEnvironmentData** ppkData) const;
	size_t GetEnvironmentCount() const { return m_kEnvironmentByIndex.size(); }
	void SetEnvironmentData(const SEnvironmentData* c_pkData);	// the map's slot 12
	void ChangeEnvironmentData(const SEnvironmentData* c_pkData);	// the map's slot 11
	void SetEnvironmentDataByIndex(uint32_t dwIndex);
	const SEnvironmentData* GetCurrentEnvironmentData() const { return mc_pcurEnvironmentData; }

	// Passes of the sky and lights that the background's frame calls (the sky objects draw them).
	void EnableSoftwareTiling(bool bEnable) { m_bSoftwareTiling = bEnable; }
	void RenderBeforeLensFlare();
	void RenderCloud();
	void BeginEnvironment();
	void SetCharacterDirLight();
	void SetBackgroundDirLight();
	void EndEnvironment();
	void RenderAfterLensFlare();

protected:
	std::unique_ptr<CMapOutdoor>          m_pkMap;
	const SEnvironmentData*               mc_pcurEnvironmentData = nullptr;
	std::map<int32_t, SEnvironmentData*>  m_kEnvironmentByIndex;	// owned
	bool                                  m_bSoftwareTiling = false;
};
