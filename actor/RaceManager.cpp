/*
 * Keeps a map from race number to race object and fills it in two ways. CreateRace puts in a bare
 * object for the caller to fill through the selected pointer, while GetRaceDataPointer looks in
 * the map first and on a miss has RegisterRacePath build the object from files, then stores it.
 * The second way needs the race's name registered beforehand, since the name and its optional
 * source name decide the folder and file to open. The map owns the objects, and the selected
 * pointer merely borrows one of them.
 */
#include "actor/RaceManager.h"

#include "actor/RaceData.h"
#include "actor/RaceMotionTable.h"
#include "base/Debug.h"
#include "base/MappedFile.h"
#include "base/MemoryTextFileLoader.h"
#include "base/UldaPackManager.h"

#include <cstdlib>

namespace
{
	const char c_szGuild[]    = "d:/vesk work/guild/";
	const char c_szNpc[]      = "d:/vesk work/npc/";
	const char c_szNpc2[]     = "d:/vesk work/npc2/";
	const char c_szMonster[]  = "d:/vesk work/monster/";
	const char c_szMonster2[] = "d:/vesk work/monster2/";

	// The motion index of a motion-list name: exact, else with its last one or two characters cut.
	bool FindMotionIndex(const std::string& c_rstrName, uint16_t* pwIndex)
	{
		if (GetMotionIndexByName(c_rstrName, pwIndex))
			return true;
		// Keeps size() - 2 below from wrapping round to a huge length.
		if (c_rstrName.size() < 2)
			return false;
		// The longer remainder goes first: "WAIT25" finds "WAIT2" before "WAIT" is considered,
		// while "RUN07" misses on "RUN0" and then finds "RUN".
		return GetMotionIndexByName(c_rstrName.substr(0, c_rstrName.size() - 1), pwIndex) ||
		       GetMotionIndexByName(c_rstrName.substr(0, c_rstrName.size() - 2), pwIndex);
	}

	// A decimal percentage as the motion list writes it; false when the field has no number.
	bool ParsePercentage(const std::string& c_rstrField, int* piValue)
	{
		char* pEnd = nullptr;
		const long long c_ll = std::strtoll(c_rstrField.c_str(), &pEnd, 10);
		// strtoll leaves the end pointer at the start when it converts no digits. *piValue then
		// keeps its old value, which LoadMotionList relies on. Text after the number is ignored,
		// so "50abc" gives 50.
		if (pEnd == c_rstrField.c_str())
			return false;
		*piValue = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(c_ll)));
		return true;
	}
}

CRaceManager::CRaceManager() = default;

CRaceManager::~CRaceManager()
{
	// The races have to go back to their pools before DestroySystem deletes those pools.
	ClearRaces();
	CRaceData::DestroySystem();
}

void CRaceManager::CreateRace(uint32_t dwRaceIndex)
{
	// Tested before New, because emplace would keep the old entry and leave the new object without
	// an owner.
	if (m_RaceDataMap.count(dwRaceIndex))
	{
		TraceError("RaceManager::CreateRace : Race %u already created", dwRaceIndex);
		return;
	}
	CRaceData* pkRace = CRaceData::New();
	pkRace->SetRace(dwRaceIndex);
	m_RaceDataMap.emplace(dwRaceIndex, pkRace);
	Tracenf("CRaceManager::CreateRace(dwRaceIndex=%d)", int(dwRaceIndex));
}

void CRaceManager::SelectRace(uint32_t dwRaceIndex)
{
	// An unknown number leaves the previous selection standing.
	auto it = m_RaceDataMap.find(dwRaceIndex);
	if (it != m_RaceDataMap.end())
		m_pSelectedRaceData = it->second;
}

void CRaceManager::RegisterRaceName(uint32_t dwRaceIndex, const char* c_szName)
{
	// emplace keeps the first name given for a number, so registering it again changes nothing.
	// Null becomes an empty name, which RegisterRacePath treats like no name at all.
	m_kMap_dwRaceKey_stRaceName.emplace(dwRaceIndex, c_szName ? c_szName : "");
}

void CRaceManager::RegisterRaceSrcName(const char* c_szName, const char* c_szSrcName)
{
	m_kMap_stRaceName_stSrcName.emplace(c_szName ? c_szName : "", c_szSrcName ? c_szSrcName : "");
}

void CRaceManager::SetPathName(const char* c_szPathName)
{
	m_strPathName = c_szPathName ? c_szPathName : "";
}

const char* CRaceManager::GetFullPathFileName(const char* c_szFileName)
{
	// The copy is taken before the buffer is written, so the pointer returned by an earlier call
	// can be passed in again.
	const std::string c_strName = c_szFileName ? c_szFileName : "";
	m_strFullPathBuffer = (!c_strName.empty() && c_strName[0] == '.') ? c_strName : m_strPathName + c_strName;
	return m_strFullPathBuffer.c_str();
}

bool CRaceManager::GetRaceDataPointer(uint32_t dwRaceIndex, CRaceData** ppRaceData)
{
	auto it = m_RaceDataMap.find(dwRaceIndex);
	if (it != m_RaceDataMap.end())
	{
		*ppRaceData = it->second;
		return true;
	}
	// A failure is not remembered: the next request for the same number searches the folders
	// again. *ppRaceData is left untouched in that case.
	CRaceData* pkRace = RegisterRacePath(dwRaceIndex);
	if (!pkRace)
	{
		TraceError("CRaceManager::GetRaceDataPointer: cannot load data by dwRaceIndex %lu", static_cast<unsigned long>(dwRaceIndex));
		return false;
	}
	m_RaceDataMap.emplace(dwRaceIndex, pkRace);
	*ppRaceData = pkRace;
	return true;
}

std::vector<std::string> CRaceManager::GetRaceSearchPaths(uint32_t dwRaceIndex)
{
	const uint32_t r = dwRaceIndex;
	// These numbers also lie inside the 9001 to 29999 range of the next test, so they have to be
	// picked out first.
	if ((r >= 14000 && r <= 14999) || r == 20043)
		return {c_szGuild, c_szNpc, c_szNpc2, c_szMonster, c_szMonster2};
	if (r > 9000 && r < 30000)
		return {c_szNpc, c_szNpc2, c_szMonster, c_szMonster2, c_szGuild};
	if (r >= 30000)
		return {c_szNpc2, c_szNpc, c_szMonster, c_szMonster2, c_szGuild};
	// Both numbers fall in the 8001 to 9000 range below and would otherwise search the monster
	// folder before monster2.
	if (r == 8507 || r == 8510)
		return {c_szMonster2, c_szMonster, c_szNpc, c_szNpc2, c_szGuild};
	if (r >= 8001 && r <= 9000)
		return {c_szMonster, c_szMonster2, c_szNpc, c_szNpc2, c_szGuild};
	if ((r >= 2001 && r <= 8000) || (r >= 1400 && r <= 1700))
		return {c_szMonster2, c_szMonster, c_szNpc, c_szNpc2, c_szGuild};
	// What is left here is 0 to 1399 and 1701 to 2000.
	return {c_szMonster, c_szMonster2, c_szNpc, c_szNpc2, c_szGuild};
}

CRaceData* CRaceManager::RegisterRacePath(uint32_t dwRaceIndex)
{
	auto itName = m_kMap_dwRaceKey_stRaceName.find(dwRaceIndex);
	if (itName == m_kMap_dwRaceKey_stRaceName.end() || itName->second.empty())
		return nullptr;
	const std::string& c_rstrRaceName = itName->second;

	// A leading '#' means the rest of the name is the path prefix itself, and the search folders
	// are skipped. No slash is added: "#d:/a/" opens "d:/a/shape.msm" and "d:/a/motlist.txt", so
	// the name has to bring its own.
	if (c_rstrRaceName[0] == '#')
	{
		const std::string c_strPrefix = c_rstrRaceName.substr(1);
		const std::string c_strShape  = c_strPrefix + "shape.msm";
		CRaceData* pkRace = CRaceData::New();
		pkRace->SetRace(dwRaceIndex);
		if (!pkRace->LoadRaceData(c_strShape.c_str()))
		{
			TraceError("CRaceManager::RegisterRacePath(race=%u).LoadRaceData(%s)", dwRaceIndex, c_strShape.c_str());
			CRaceData::Delete(pkRace);
			return nullptr;
		}
		// The result is not checked, so a race whose motion list cannot be read is still returned,
		// just without those motions.
		LoadMotionList(pkRace, c_strPrefix, "motlist.txt");
		return pkRace;
	}

	const std::vector<std::string> c_kPaths = GetRaceSearchPaths(dwRaceIndex);
	CRaceData* pkRace = CRaceData::New();
	pkRace->SetRace(dwRaceIndex);
	if (c_kPaths.empty())
	{
		TraceError("CRaceManager::RegisterRacePath : RACE[%u] HAVE NO PATH ERROR", dwRaceIndex);
		CRaceData::Delete(pkRace);
		return nullptr;
	}

	auto itSrc = m_kMap_stRaceName_stSrcName.find(c_rstrRaceName);
	// The source name replaces the folder part only. With "wolf2" mapped to "wolf", the first
	// monster path is "d:/vesk work/monster/wolf/wolf2.msm".
	const std::string& c_rstrSrcName = itSrc != m_kMap_stRaceName_stSrcName.end() ? itSrc->second : c_rstrRaceName;
	for (size_t i = 0; i < c_kPaths.size(); ++i)
	{
		const std::string c_strFolder = c_kPaths[i] + c_rstrSrcName + "/";
		const std::string c_strShape  = c_strFolder + c_rstrRaceName + ".msm";
		if (pkRace->LoadRaceData(c_strShape.c_str()))
		{
			LoadMotionList(pkRace, c_strFolder, pkRace->GetMotionListFileName());
			return pkRace;
		}
		if (i + 1 == c_kPaths.size())
		{
			TraceError("CRaceManager::RegisterRacePath : RACE[%u] LOAD MSMFILE[%s] ERROR", dwRaceIndex, c_strShape.c_str());
			CRaceData::Delete(pkRace);
			return nullptr;
		}
		TraceError("CRaceManager::RegisterRacePath : RACE[%u] LOAD MSMFILE[%s] ERROR. Will Find Another Path.", dwRaceIndex, c_strShape.c_str());
	}
	return nullptr;
}

bool CRaceManager::LoadMotionList(CRaceData* pkRaceData, const std::string& c_rstrFolder, const std::string& c_rstrMotionListFileName)
{
	if (!pkRaceData || !CUldaPackManager::IsInstance())
		return false;
	const std::string c_strList = c_rstrFolder + c_rstrMotionListFileName;
	CMappedFile kFile;
	const void* pvData = nullptr;
	if (!CUldaPackManager::Instance().Get(kFile, c_strList.c_str(), &pvData))
		return false;
	CMemoryTextFileLoader kText;
	kText.Bind(kFile.Size(), pvData);

	pkRaceData->RegisterMotionMode(MOTION_MODE_GENERAL);
	std::string strDamageFile;
	bool        bSpawn      = false;
	// Declared outside the loop so that a line without a percentage, or with an unreadable one,
	// takes the value of the line before it. The spawn fallback after the loop uses the last value
	// too.
	int         iPercentage = 0;
	TTokenVector kTokens;
	for (uint32_t i = 0; i < kText.GetLineCount(); ++i)
	{
		kTokens.clear();
		if (!kText.SplitLine(i, kTokens) || kTokens.size() < 3)
			continue;
		// The mode name (field 0) is not used: a motion list fills the general mode.
		if (kTokens.size() >= 4)
			ParsePercentage(kTokens[3], &iPercentage);
		uint16_t wMotionIndex = 0;
		// The percentage is read before this lookup, so a line with an unknown motion name still
		// changes the value carried to later lines.
		if (!FindMotionIndex(kTokens[1], &wMotionIndex))
			continue;
		const std::string c_strFile = c_rstrFolder + kTokens[2];
		pkRaceData->RegisterMotionData(MOTION_MODE_GENERAL, wMotionIndex, c_strFile.c_str(), uint8_t(iPercentage));
		if (wMotionIndex == MOTION_DAMAGE)
			strDamageFile = c_strFile;
		else if (wMotionIndex == MOTION_SPAWN)
			bSpawn = true;
	}
	// A race without a spawn motion spawns with its last-listed damage motion.
	if (!bSpawn && !strDamageFile.empty())
		pkRaceData->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_SPAWN, strDamageFile.c_str(), uint8_t(iPercentage));
	pkRaceData->RegisterNormalAttack(MOTION_MODE_GENERAL, MOTION_NORMAL_ATTACK);
	return true;
}

void CRaceManager::ClearRaces()
{
	for (auto& rkRace : m_RaceDataMap)
		CRaceData::Delete(rkRace.second);
	m_RaceDataMap.clear();
	// The selected race was one of the objects just given back.
	m_pSelectedRaceData = nullptr;
}
