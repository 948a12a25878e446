/*
 * Keeps what the client knows of the player's guild and answers questions about it. Members and
 * grades are joined by the grade number, and the player is found among the members by name, so an
 * authority check goes from name to member to grade. Pointers handed out lead into the containers
 * and should be fetched anew after a change. The skill number indices are static and outlive any
 * one object.
 */
#include "social/PythonGuild.h"

#include "game/GameSwitches.h"
#include "game/PythonPlayer.h"

#include <algorithm>
#include <cstring>

namespace
{
	// The experience each guild level needs: the maker's own service, then every other.
	const uint32_t c_adwGuildExpVesk[CPythonGuild::GUILD_LEVEL_MAX_NUM] = {
		0, 15000, 45000, 90000, 160000, 235000, 325000, 430000, 550000, 685000,
		835000, 1000000, 1500000, 2100000, 2800000, 3600000, 4500000, 6500000, 8000000, 10000000};
	// Both tables are indexed by level and need all 20 entries, since a missing one would silently
	// be 0.
	const uint32_t c_adwGuildExpOther[CPythonGuild::GUILD_LEVEL_MAX_NUM] = {
		0, 6000, 18000, 36000, 64000, 94000, 130000, 172000, 220000, 274000,
		334000, 400000, 600000, 840000, 1120000, 1440000, 1800000, 2600000, 3200000, 4000000};

	// Built on the first call, so the indices work without a CPythonGuild, and Destroy doesn't
	// touch them.
	std::map<uint32_t, int32_t>& SkillIndices()
	{
		static std::map<uint32_t, int32_t> s_kMap;
		return s_kMap;
	}

	// Points at the player's own string, so it is for use at once; null while there is no player.
	const std::string* MainPlayerName()
	{
		return CPythonPlayer::IsInstance() ? &CPythonPlayer::Instance().GetName() : nullptr;
	}
}

CPythonGuild::CPythonGuild() = default;
CPythonGuild::~CPythonGuild() = default;

CPythonGuild::SGuildMember* CPythonGuild::__FindMember(uint32_t dwPID)
{
	for (SGuildMember& rk : m_kMembers)
		if (rk.dwPID == dwPID)
			return &rk;
	return nullptr;
}

// Sums in 64 bits and keeps the low 32. The average rounds down: levels 50, 61 and 70 make 181, so
// 60. An empty list gives 0 rather than a division by zero.
void CPythonGuild::__RecomputeSummaries()
{
	uint64_t qwLevels = 0, qwOffer = 0;
	for (const SGuildMember& c_rk : m_kMembers)
	{
		qwLevels += c_rk.byLevel;
		qwOffer += c_rk.dwOffer;
	}
	m_dwMemberLevelSummary      = uint32_t(qwLevels);
	m_dwMemberLevelAverage      = m_kMembers.empty() ? 0 : uint32_t(qwLevels / m_kMembers.size());
	m_dwMemberExperienceSummary = uint32_t(qwOffer);
}

void CPythonGuild::AppendMember(const SGuildMember& c_rkMember)
{
	// The pointer is used up before the sort below, which moves members about.
	if (SGuildMember* pk = __FindMember(c_rkMember.dwPID))
	{
		pk->byGrade          = c_rkMember.byGrade;
		pk->byLevel          = c_rkMember.byLevel;
		pk->byGeneralFlag    = c_rkMember.byGeneralFlag;
		pk->byTournamentFlag = c_rkMember.byTournamentFlag;
		pk->dwOffer          = c_rkMember.dwOffer;
	}
	else
		m_kMembers.push_back(c_rkMember);
	__RecomputeSummaries();
	// Stable, so members of equal grade keep their order and a newcomer lands behind those of its
	// grade.
	std::stable_sort(m_kMembers.begin(), m_kMembers.end(),
	                 [](const SGuildMember& a, const SGuildMember& b) { return a.byGrade < b.byGrade; });
}

void CPythonGuild::RemoveMember(uint32_t dwPID)
{
	const auto it = std::find_if(m_kMembers.begin(), m_kMembers.end(), [dwPID](const SGuildMember& c_rk) { return c_rk.dwPID == dwPID; });
	if (it != m_kMembers.end())
		m_kMembers.erase(it);
}

void CPythonGuild::ChangeMemberGrade(uint32_t dwPID, uint8_t byGrade)
{
	if (SGuildMember* pk = __FindMember(dwPID))
		pk->byGrade = byGrade;
}

void CPythonGuild::ChangeMemberGeneralFlag(uint32_t dwPID, uint8_t byFlag)
{
	if (SGuildMember* pk = __FindMember(dwPID))
		pk->byGeneralFlag = byFlag;
}

void CPythonGuild::ChangeMemberTournamentFlag(uint32_t dwPID, uint8_t byFlag)
{
	if (SGuildMember* pk = __FindMember(dwPID))
		pk->byTournamentFlag = byFlag;
}

// Creates the grade or replaces it whole; the two setters below change only a grade that this has
// made.
void CPythonGuild::SetGradeData(uint8_t byGrade, const SGuildGradeData& c_rkData) { m_kGrades[byGrade] = c_rkData; }

void CPythonGuild::SetGradeName(uint8_t byGrade, const char* c_szName)
{
	// Uses find rather than [], which would add an empty grade for an unknown number.
	const auto it = m_kGrades.find(byGrade);
	if (it != m_kGrades.end() && c_szName)
		it->second.strName = c_szName;
}

void CPythonGuild::SetGradeAuthority(uint8_t byGrade, uint8_t byAuthority)
{
	const auto it = m_kGrades.find(byGrade);
	if (it != m_kGrades.end())
		it->second.byAuthorityFlag = byAuthority;
}

void CPythonGuild::AppendBoardComment(uint32_t dwCommentID, const char* c_szWriter, const char* c_szText)
{
	if (!c_szText || !*c_szText)
		return;
	m_kComments.push_back({dwCommentID, c_szWriter ? c_szWriter : "", c_szText});
}

void CPythonGuild::ClearComment() { m_kComments.clear(); }

void CPythonGuild::AppendEnemyRecord(std::unique_ptr<SGuildWarRankingRecord> pkRecord)
{
	if (!pkRecord)
		return;
	// The name fills bytes 0 to 24; a zero in the last makes it end there even when the record
	// came with all 25 used.
	pkRecord->szGuildName[WAR_RANKING_NAME_MAX_LEN] = '\0';
	m_kWarRanking.push_back(std::move(pkRecord));
}

void CPythonGuild::ClearEnemyGuildList() { m_kWarRanking.clear(); }

void CPythonGuild::AddEnemyGuild(uint32_t dwGuildID)
{
	uint32_t* pdwFree = nullptr;
	for (uint32_t& rdw : m_adwEnemyGuildID)
	{
		// The search goes on past a free place before anything is written: with 5, 0, 7 held,
		// adding 7 stops at the third place instead of filling the second. An id of 0 changes
		// nothing, as it matches a free place.
		if (rdw == dwGuildID)
			return;
		if (!rdw && !pdwFree)
			pdwFree = &rdw;
	}
	if (pdwFree)
		*pdwFree = dwGuildID;
}

void CPythonGuild::RemoveEnemyGuild(uint32_t dwGuildID)
{
	// Freed places aren't closed up; AddEnemyGuild fills the first of them again.
	for (uint32_t& rdw : m_adwEnemyGuildID)
		if (rdw == dwGuildID)
			rdw = 0;
}

void CPythonGuild::RegisterGuildName(uint32_t dwGuildID, const char* c_szName)
{
	m_kGuildNames.emplace(dwGuildID, c_szName ? c_szName : "");
}

void CPythonGuild::Destroy()
{
	m_kGuildInfo = SGuildInfo();
	m_kGrades.clear();
	m_kMembers.clear();
	m_kSkill = SGuildSkillData();
	std::fill(std::begin(m_adwEnemyGuildID), std::end(m_adwEnemyGuildID), 0u);
	m_kGuildNames.clear();
	m_dwMemberLevelSummary = 0;
	m_dwMemberLevelAverage = 0;
	m_iEnable              = 0;
	m_bRefresh             = false;
}

bool CPythonGuild::GetGuildNameByID(uint32_t dwGuildID, std::string* pstrName) const
{
	const auto it = m_kGuildNames.find(dwGuildID);
	if (it == m_kGuildNames.end())
		return false;
	// A null pstrName only asks whether the id is known; on a miss the string isn't touched.
	if (pstrName)
		*pstrName = it->second;
	return true;
}

const CPythonGuild::SGuildMember* CPythonGuild::GetMemberDataPtrByPID(uint32_t dwPID) const
{
	return const_cast<CPythonGuild*>(this)->__FindMember(dwPID);
}

const CPythonGuild::SGuildMember* CPythonGuild::GetMemberDataPtrByName(const char* c_szName) const
{
	if (!c_szName)
		return nullptr;
	for (const SGuildMember& c_rk : m_kMembers)
		if (c_rk.strName == c_szName)
			return &c_rk;
	return nullptr;
}

const CPythonGuild::SGuildMember* CPythonGuild::GetMemberDataPtrByIndex(size_t uIndex) const
{
	return uIndex < m_kMembers.size() ? &m_kMembers[uIndex] : nullptr;
}

bool CPythonGuild::IsMainPlayerMember(uint32_t dwPID) const
{
	const SGuildMember* c_pk = GetMemberDataPtrByPID(dwPID);
	const std::string* c_pstrMain = MainPlayerName();
	return c_pk && c_pstrMain && c_pk->strName == *c_pstrMain;
}

bool CPythonGuild::MainPlayerHasAuthority(uint8_t byBits) const
{
	const std::string* c_pstrMain = MainPlayerName();
	// A missing link in the chain, be it player, member or grade, means no authority.
	const SGuildMember* c_pk = c_pstrMain ? GetMemberDataPtrByName(c_pstrMain->c_str()) : nullptr;
	const SGuildGradeData* c_pkGrade = c_pk ? GetGradeDataPtr(c_pk->byGrade) : nullptr;
	// Asking for 3 (add and remove) of a grade holding 1 leaves 1, not 3, so false; asking for 0
	// is true once the grade is found.
	return c_pkGrade && (c_pkGrade->byAuthorityFlag & byBits) == byBits;
}

const CPythonGuild::SGuildGradeData* CPythonGuild::GetGradeDataPtr(uint8_t byGrade) const
{
	const auto it = m_kGrades.find(byGrade);
	return it == m_kGrades.end() ? nullptr : &it->second;
}

const CPythonGuild::SGuildBoardComment* CPythonGuild::GetBoardCommentPtr(size_t uIndex) const
{
	return uIndex < m_kComments.size() ? &m_kComments[uIndex] : nullptr;
}

const CPythonGuild::SGuildWarRankingRecord* CPythonGuild::GetWarRankingPtr(size_t uIndex) const
{
	return uIndex < m_kWarRanking.size() ? m_kWarRanking[uIndex].get() : nullptr;
}

uint8_t CPythonGuild::GetSkillLevelByIndex(int iIndex) const
{
	return iIndex >= 0 && iIndex < GUILD_SKILL_MAX_NUM ? m_kSkill.abySkillLevel[iIndex] : 0;
}

bool CPythonGuild::GetLevelExperience(uint32_t dwLevel, uint32_t* pdwExperience)
{
	// Levels 0 to 19 pass: level 1 gives 15000 or 6000, and level 20 returns false with the output
	// untouched.
	if (dwLevel >= GUILD_LEVEL_MAX_NUM)
		return false;
	*pdwExperience = IsVeskServiceSwitch() ? c_adwGuildExpVesk[dwLevel] : c_adwGuildExpOther[dwLevel];
	return true;
}

uint32_t CPythonGuild::GetEnemyGuildID(int iSlot) const
{
	return iSlot >= 0 && iSlot < ENEMY_GUILD_SLOT_MAX_COUNT ? m_adwEnemyGuildID[iSlot] : 0;
}

void CPythonGuild::SetSkillIndex(uint32_t dwSkillNumber, int32_t iIndex) { SkillIndices().emplace(dwSkillNumber, iIndex); }

bool CPythonGuild::GetSkillIndex(uint32_t dwSkillNumber, int32_t* piIndex)
{
	const auto it = SkillIndices().find(dwSkillNumber);
	if (it == SkillIndices().end())
		return false;
	*piIndex = it->second;
	return true;
}

void CPythonGuild::ClearSkillIndices() { SkillIndices().clear(); }

bool CPythonGuild::IsAtWar()
{
	// 0 marks a free place, so a single other id is enough.
	return std::any_of(std::begin(m_adwEnemyGuildID), std::end(m_adwEnemyGuildID), [](uint32_t dw) { return dw != 0; });
}
