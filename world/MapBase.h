#pragma once
// The abstract map: its folder name, type, optional parent map (whose folder holds the settings
// and the blocks), the ready flag and the current environment record (not owned).
#include "graphics/Screen.h"

#include <map>
#include <string>
#include <vector>

struct SEnvironmentData;
struct SD3DLight;

class CMapBase : public CScreen
{
public:
	enum EMAPTYPE { MAPTYPE_INVALID, MAPTYPE_INDOOR, MAPTYPE_OUTDOOR };

	CMapBase();
	~CMapBase() override;

	// Slot 1: name empty, type 0, environment null, ready false.
	virtual void  Clear();
	virtual bool  Initialize()                                  = 0;
	virtual bool  Destroy()                                     = 0;
	virtual bool  Load(float x, float y, float z)               = 0;
	virtual bool  Update(float fX, float fY, float fZ)          = 0;
	virtual void  UpdateAroundAmbience(float fX, float fY, float fZ) = 0;
	virtual float GetHeight(float fx, float fy)                 = 0;
	virtual void  ApplyEnvironmentToTrees()                     = 0;
	virtual void  ApplyLight(const SD3DLight& c_rkLight)        = 0;
	virtual void  Render()                                      = 0;
	virtual void  OnEnvironmentDataChanged()                    = 0;
	virtual void  OnEnvironmentDataSet()                        = 0;

	// "MapProperty.txt" of the map's own folder: "scripttype" exactly "MapProperty", "maptype"
	// ("Indoor" 1, "Outdoor" and "Invalid" 2, anything else leaves the type), "parentmapname".
	bool LoadProperty();
	bool ReadProperty(const std::map<std::string, std::vector<std::string>>& c_rkMap, const char* c_szFileName);	// the keys already read

	void SetName(const std::string& c_rstrName) { m_strName = c_rstrName; }
	const std::string& GetName() const          { return m_strName; }
	const std::string& GetParentMapName() const { return m_strParentMapName; }
	// The folder of the settings, "regen.txt" and the blocks: the parent's when one is named.
	const std::string& GetDataFolder() const    { return m_strParentMapName.empty() ? m_strName : m_strParentMapName; }
	void SetType(int iType)                     { m_iType = iType; }
	int  GetType() const                        { return m_iType; }
	bool IsReady() const                        { return m_bReady; }
	void SetReady()                             { m_bReady = true; }
	void ResetReady()                           { m_bReady = false; }

	// Stores the record (not owned) and lets the map react (slot 12); Reset drops it (slot 11).
	void SetEnvironmentDataPtr(const SEnvironmentData* c_pkEnvironmentData);
	void ResetEnvironmentDataPtr(const SEnvironmentData* c_pkEnvironmentData);
	const SEnvironmentData* GetEnvironmentDataPtr() const { return mc_pEnvironmentData; }

protected:
	int                     m_iType = MAPTYPE_INVALID;
	std::string             m_strName;
	std::string             m_strParentMapName;
	bool                    m_bReady = false;
	const SEnvironmentData* mc_pEnvironmentData = nullptr;
};
