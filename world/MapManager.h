#pragma once
// The map manager: the base of the background. It owns the outdoor map object, the registry of
// environment records by index, the property files of map objects and the world atlas, loads a
// map by name ("MapProperty.txt", then the outdoor map at a position, then the map's environment
// as record 0), and answers the world queries with a neutral value while no map exists. While it
// lives it is the process's physics world (the actors' point test).
#include "actor/ActorWorld.h"
#include "actor/PhysicsWorld.h"
#include "base/PropertyManager.h"
#include "graphics/CameraTerrain.h"
#include "graphics/GraphicMath.h"
#include "graphics/Screen.h"
#include "graphics/StateSaveGuard.h"
#include "world/AtlasInfo.h"
#include "world/SpeedTreeForestDirectX8.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CMapOutdoor;
struct SEnvironmentData;
struct SPickingRay;

// The drawn texture indices as "%d " one after another, whole entries only, in at most 259
// characters (the text's room of 260 with its end).
std::string FormatRenderedSplatTextures(const std::vector<uint32_t>& c_rvecTextures);

class CMapManager : public CScreen, public IPhysicsWorld, public ICameraTerrain, public IActorWorld
{
public:
	enum
	{
		RENDER_SORT_DISTANCE = 0,	// background.DISTANCE_SORT
		RENDER_SORT_TEXTURE  = 1,	// background.TEXTURE_SORT
		SPLAT_TEXT_LIMIT     = 260,	// characters of the drawn-texture text, its end included
	};

	CMapManager();		// published as the physics world (IPhysicsWorld) and the camera's ground (ICameraTerrain) while it lives
	~CMapManager() override;

	virtual void         Clear();		// the map's Clear, when a map object exists
	virtual CMapOutdoor* AllocMap();	// a new outdoor map
	// Clears the map object, reads the named map's property file and loads it at the position;
	// false for an indoor or invalid map or a failed load; then environment 0 is the map's.
	virtual bool         LoadMap(const std::string& c_rstrMapName, float x, float y, float z);

	// The physics world's point test: the block bit at (x, -y) of an engine position, while the
	// map is ready; false otherwise.
	bool TestBlockAt(const SVector3& c_rkPosition) override;

	void Create();						// the map object (cleared when it exists)
	void DestroyEnvironmentAndMap();	// every record deleted, the map cleared and deleted
	bool HasMap() const                 { return m_pkMap != nullptr; }
	// Counts the map objects made and cleared: what was applied to the map of one number is
	// gone from the map of the next, whatever the same object's address.
	uint32_t GetMapSerial() const       { return m_dwMapSerial; }
	bool IsMapReady() const;			// a map object whose ready flag is set
	CMapOutdoor& GetMapOutdoorRef()     { return *m_pkMap; }	// callers test HasMap first

	// ---- queries (neutral without a map) ----
	float    GetHeight(float x, float y) override;		// 0 and a line without a map
	float    GetTerrainHeight(float x, float y) override;	// 0 and a line without a map (the flying objects' ground)
	bool     GetTerrainHeight(int32_t x, int32_t y, float* pfHeight);
	bool     GetGroundHeightAt(const SVector3& c_rkPosition, float* pfHeight);	// truncated position
	bool     TestAttribute(float x, float y, uint8_t byFlag);	// ready: the cell at (floor x, floor y)
	bool     isAttrOn(int32_t x, int32_t y, uint8_t byFlag);	// integer map position; false unless ready
	bool     GetPickingPoint(SVector3* pkPoint);		// the map's point under the cursor; untouched on false
	bool     PickAlongRay(const SPickingRay& c_rkRay, SVector3* pkPoint) override;	// the terrain march
	bool     GetNormal(int32_t x, int32_t y, SVector3* pkNormal);	// ready: clamped into the map
	uint32_t GetShadowMapColor(float x, float y);		// 0xFFFFFFFF unless ready
	// True when the cell under the position is blocked and a free point lies on a ring around it
	// within 60 degrees of the direction (rings of 25 to 1000 units, stopping 50 past the first
	// free one); false for a free cell or a direction shorter than 0.001 in x and y.
	bool     CanEscapeBlockedCell(const SVector3& c_rkPosition, const SVector3& c_rkDirection);
	void     UpdateAroundAmbience(float x, float y, float z);	// y negated into the map
	// The last terrain pass: patches, splats, their mean, and the drawn texture indices as "%d "
	// one after another, stopping before SPLAT_TEXT_LIMIT - 1 characters; zeros and "" without a map.
	void     GetRenderedSplatNum(int32_t* piPatches, int32_t* piSplats, float* pfRatio, std::string* pstrTextures = nullptr);
	// The last area pass: the objects it drew and the properties they come from; 0, 0 without a map.
	void     GetRenderedGraphicThingInstanceNum(uint32_t* pdwGraphicThingInstanceNum, uint32_t* pdwCRCNum);

	// ---- settings forwarded to the map ----
	void SetTransparentTree(bool bOn);	// when ready
	void SetDungeonMap();				// when a map exists
	bool SetSplatLimit(int32_t iLimit);	// false without a map
	void SetRenderSort(int32_t iMode);	// when ready
	bool SetVisiblePart(int iPart, bool bShow);	// false without a map or for a part outside 0..5
	void RegisterGuildArea(int32_t lLeft, int32_t lTop, int32_t lRight, int32_t lBottom);	// when ready
	void ClearGuildArea();				// when ready
	void VisibleMarkedArea();			// when ready: builds the overlay, the guild areas shown
	void DisableMarkedArea();			// when ready: drops the overlay, the guild areas hidden
	void EnableSoftwareTiling(bool bEnable) { m_bSoftwareTiling = bEnable; }
	bool IsSoftwareTiling() const       { return m_bSoftwareTiling; }

	// ---- way points and their ground direction markers ----
	// Two kinds of marker, each a file: the second kind ("direction_land2.mse") for way points of
	// kind 1, the first ("direction_land.mse") for the others. A way point registered for a kind
	// (RegisterWayPoint: the first; RegisterWayPointKind4: the second) follows the character of
	// its value and is not placed by position; an id already registered keeps its value.
	using TReservePosition = std::pair<int32_t, int32_t>;
	void RegisterWayPoint(uint32_t dwID, uint32_t dwValue);
	void RegisterWayPointKind4(uint32_t dwID, uint32_t dwValue);
	// The marker of c_szEffectFileName (one of the two) for the id at a global position: nothing
	// when the id is registered for that kind or no map exists; over known ground (height not 0)
	// it is placed (or moved) at once, otherwise the position waits for the ground (a position
	// already waiting is kept) and the background's update places it.
	void ShowDirectionEffect(uint32_t dwID, int32_t lX, int32_t lY, const char* c_szEffectFileName);
	// The id leaves all four tables and its marker is destroyed.
	void RemoveWayPoint(uint32_t dwID);
	void PlaceSpecialEffect(uint32_t dwID, float x, float y, float z, const char* c_szEffectFileName);	// local position
	void DestroyMapSpecialEffect(uint32_t dwID);
	const std::map<uint32_t, TReservePosition>& GetDirectionReserve(int iKind) const;	// kind 0 (first) or 1
	const std::map<uint32_t, uint32_t>&         GetDirectionChrVID(int iKind) const;

	static const char* const ms_c_szDirectionEffectFileName;	// "d:/vesk work/effect/etc/direction/direction_land.mse"
	static const char* const ms_c_szDirection2EffectFileName;	// "d:/vesk work/effect/etc/direction/direction_land2.mse"

	// ---- environments ----
	bool RegisterEnvironmentData(int32_t iIndex, const char* c_szFileName);	// replaces the record of the index
	bool LoadEnvironmentData(const char* c_szFileName, SEnvironmentData* pkData);
	bool GetEnvironmentData(uint32_t dwIndex, const SEnvironmentData** ppkData) const;
	size_t GetEnvironmentCount() const { return m_kEnvironmentByIndex.size(); }
	void SetEnvironmentData(const SEnvironmentData* c_pkData);	// the map's slot 12
	void ChangeEnvironmentData(const SEnvironmentData* c_pkData);	// the map's slot 11
	void SetEnvironmentDataByIndex(uint32_t dwIndex);
	const SEnvironmentData* GetCurrentEnvironmentData() const { return mc_pcurEnvironmentData; }

	// ---- environment states around the passes ----
	// Lighting, fog and material from the current record (fog distances under the selected view
	// distance's limit), light 0 from its background light, the trees given fog, light and wind;
	// nothing without a map or a record. EndEnvironment restores lighting and fog enable.
	void BeginEnvironment();
	void EndEnvironment();
	void SetCharacterDirLight();		// ready with a record: light 0 = the character light
	void SetBackgroundDirLight();		// ready with a record: light 0 = the background light

	// ---- passes (nothing unless ready) ----
	void RenderCloud();
	void RenderBeforeLensFlare();
	void RenderAfterLensFlare();
	void RenderCollision();				// each window area's collision shapes (debug)
	void RenderDungeon();				// each window area's dungeon blocks

	// ---- the world atlas ----
	const std::vector<SMapInfo>& GetMapInfoList() const { return m_kMapInfoList; }
	const std::string&           GetAtlasInfoFileName() const { return m_strAtlasInfoFileName; }

	// The process's tree forest and property registry: the manager's own, unless one lived
	// before it (a tool or test that made its own keeps it).
	CSpeedTreeForestDirectX8& GetTreeForest()      { return CSpeedTreeForestDirectX8::Instance(); }
	CPropertyManager&         GetPropertyManager() { return CPropertyManager::Instance(); }

protected:
	void __CreateDirectionEffect(std::map<uint32_t, uint32_t>& rkChrVID, std::map<uint32_t, TReservePosition>& rkReserve,
	                             uint32_t dwID, int32_t lX, int32_t lY, const char* c_szEffectFileName);

	std::unique_ptr<CMapOutdoor>          m_pkMap;
	uint32_t                              m_dwMapSerial = 0;
	// The four way-point tables: per marker kind, the ids that follow a character (id to VID)
	// and the positions waiting for their ground (local units).
	std::map<uint32_t, uint32_t>          m_kMapDirectionChrVID;
	std::map<uint32_t, TReservePosition>  m_kMapDirectionReserve;
	std::map<uint32_t, uint32_t>          m_kMapDirection2ChrVID;
	std::map<uint32_t, TReservePosition>  m_kMapDirection2Reserve;
	const SEnvironmentData*               mc_pcurEnvironmentData = nullptr;
	std::map<int32_t, SEnvironmentData*>  m_kEnvironmentByIndex;	// owned
	std::unique_ptr<CSpeedTreeForestDirectX8> m_pkTreeForest;	// the map's trees, when the manager made them
	std::unique_ptr<CPropertyManager>         m_pkPropertyManager;	// object properties, when the manager made them
	std::vector<SMapInfo>                 m_kMapInfoList;
	std::string                           m_strAtlasInfoFileName;
	bool                                  m_bSoftwareTiling = false;
	int32_t                               m_bVisibleGuildArea = 0;	// the overlay draws while set
	bool                                  m_bEnvironmentBegun = false;	// EndEnvironment has states to restore
	CStateSaveGuard                       m_kEnvironmentStates;		// what BeginEnvironment changed
};
