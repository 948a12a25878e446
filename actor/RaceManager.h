#pragma once
// The race manager: every race definition by race number. Scripts build races explicitly or only
// register a race's name; a named race is loaded on first demand from the asset folders its race
// number says to search (its ".msm" definition, then its motion list).
#include "base/Singleton.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CRaceData;

class CRaceManager : public CSingleton<CRaceManager>
{
public:
	CRaceManager();
	~CRaceManager() override;	// clears the races and deletes the race pools

	void       CreateRace(uint32_t dwRaceIndex);
	void       SelectRace(uint32_t dwRaceIndex);
	CRaceData* GetSelectedRaceDataPointer() const { return m_pSelectedRaceData; }

	void RegisterRaceName(uint32_t dwRaceIndex, const char* c_szName);
	void RegisterRaceSrcName(const char* c_szName, const char* c_szSrcName);
	void SetPathName(const char* c_szPathName);
	// A name starting with "." unchanged, any other one after the path name. The result lives in
	// one buffer that the next call overwrites.
	const char* GetFullPathFileName(const char* c_szFileName);

	// The race, loaded on first demand; false (with an error line) when it cannot be loaded.
	bool       GetRaceDataPointer(uint32_t dwRaceIndex, CRaceData** ppRaceData);
	// Loads a race by its registered name; not added to the races. Null when it cannot be loaded.
	CRaceData* RegisterRacePath(uint32_t dwRaceIndex);
	// Reads a motion list into the race's general mode; false only when the file cannot be read.
	bool       LoadMotionList(CRaceData* pkRaceData, const std::string& c_rstrFolder, const std::string& c_rstrMotionListFileName);
	void       ClearRaces();

	// The asset folders searched for a race number, in order.
	static std::vector<std::string> GetRaceSearchPaths(uint32_t dwRaceIndex);

	size_t GetRaceCount() const { return m_RaceDataMap.size(); }

private:
	std::map<uint32_t, CRaceData*>     m_RaceDataMap;
	std::map<std::string, std::string> m_kMap_stRaceName_stSrcName;
	std::map<uint32_t, std::string>    m_kMap_dwRaceKey_stRaceName;
	std::string                        m_strPathName;
	std::string                        m_strFullPathBuffer;
	CRaceData*                         m_pSelectedRaceData = nullptr;
};
