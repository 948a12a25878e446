#pragma once
// The player's guild as the server describes it: its own record, grades with their authority
// bits, members (kept sorted by grade), board comments, skill levels, up to six enemy guilds and
// the guild war ranking (records owned here); and the names of every guild the client was told
// about, which the name tags, the mini-map, the player and the presence read. The guild packet
// handler fills it, the `guild` module reads it. It answers the floors below as their guilds
// (IAbstractGuild). Main thread only.
#include "base/Singleton.h"
#include "game/AbstractGuild.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CPythonGuild : public CSingleton<CPythonGuild>, public IAbstractGuild
{
public:
	enum
	{
		GUILD_NAME_MAX_LEN         = 20,
		GUILD_SKILL_MAX_NUM        = 12,
		ENEMY_GUILD_SLOT_MAX_COUNT = 6,
		GUILD_LEVEL_MAX_NUM        = 20,	// experience table entries, levels 0 to 19
		WAR_RANKING_NAME_MAX_LEN   = 24,
	};
	enum EAuthority
	{
		AUTH_ADD_MEMBER    = 1 << 0,
		AUTH_REMOVE_MEMBER = 1 << 1,
		AUTH_NOTICE        = 1 << 2,
		AUTH_SKILL         = 1 << 3,
	};

	struct SGuildInfo
	{
		uint32_t dwGuildID                           = 0;
		char     szGuildName[GUILD_NAME_MAX_LEN + 1] = {};
		uint32_t dwMasterPID                         = 0;
		uint32_t dwGuildLevel                        = 0;
		uint32_t dwCurrentExperience                 = 0;
		uint32_t dwCurrentMemberCount                = 0;
		uint32_t dwMaxMemberCount                    = 0;
		uint32_t dwGuildMoney                        = 0;
		uint32_t dwHasLand                           = 0;
	};

	struct SGuildGradeData
	{
		uint8_t     byAuthorityFlag = 0;
		std::string strName;
	};

	struct SGuildMember
	{
		uint32_t    dwPID            = 0;
		std::string strName;
		uint8_t     byGrade          = 0;
		uint8_t     byJob            = 0;
		uint8_t     byLevel          = 0;
		uint8_t     byGeneralFlag    = 0;
		uint8_t     byTournamentFlag = 0;
		uint32_t    dwOffer          = 0;
	};

	struct SGuildBoardComment
	{
		uint32_t    dwCommentID = 0;
		std::string strWriter;
		std::string strText;
	};

	struct SGuildSkillData
	{
		uint8_t  bySkillPoint                      = 0;
		uint8_t  abySkillLevel[GUILD_SKILL_MAX_NUM] = {};
		uint16_t wGuildPoint                       = 0;	// dragon power
		uint16_t wMaxGuildPoint                    = 0;
	};

#pragma pack(push, 1)
	// One line of the guild war ranking, 44 bytes as the server sends it.
	struct SGuildWarRankingRecord
	{
		char     szGuildName[WAR_RANKING_NAME_MAX_LEN + 1] = {};	// bytes 0 to 24
		uint32_t adwValue[3] = {};									// at 25, 29, 33
		uint16_t awValue[3]  = {};									// at 37, 39, 41
		uint8_t  byValue     = 0;									// at 43
	};
#pragma pack(pop)
	static_assert(sizeof(SGuildWarRankingRecord) == 44, "the ranking record is 44 bytes");

	using CSingleton<CPythonGuild>::Instance;
	using CSingleton<CPythonGuild>::InstancePtr;
	using CSingleton<CPythonGuild>::IsInstance;

	CPythonGuild();
	~CPythonGuild() override;

	// Setters of the guild packet handler.
	void AppendMember(const SGuildMember& c_rkMember);	// a known id keeps its name and job; re-sorted by grade
	void RemoveMember(uint32_t dwPID);					// the first with that id; the others keep their order
	void ChangeMemberGrade(uint32_t dwPID, uint8_t byGrade);
	void ChangeMemberGeneralFlag(uint32_t dwPID, uint8_t byFlag);
	void ChangeMemberTournamentFlag(uint32_t dwPID, uint8_t byFlag);
	void SetGradeData(uint8_t byGrade, const SGuildGradeData& c_rkData);
	void SetGradeName(uint8_t byGrade, const char* c_szName);		// an absent grade: nothing
	void SetGradeAuthority(uint8_t byGrade, uint8_t byAuthority);	// an absent grade: nothing
	void AppendBoardComment(uint32_t dwCommentID, const char* c_szWriter, const char* c_szText);	// an empty text: nothing
	void ClearComment();
	void AppendEnemyRecord(std::unique_ptr<SGuildWarRankingRecord> pkRecord);	// its name is cut to 24 characters
	void ClearEnemyGuildList();
	void AddEnemyGuild(uint32_t dwGuildID);		// the first free place; nothing when known or full
	void RemoveEnemyGuild(uint32_t dwGuildID);	// every place holding it
	void RegisterGuildName(uint32_t dwGuildID, const char* c_szName);	// a known id keeps its old name
	void EnableGuild() { m_iEnable = 1; }
	void SetRefreshFlag() { m_bRefresh = true; }
	SGuildInfo&      GetGuildInfoRef()  { return m_kGuildInfo; }
	SGuildSkillData& GetGuildSkillRef() { return m_kSkill; }
	// Empties the record, grades, members, skills, enemy ids, guild names, level sum and average
	// and the enabled flag; the board comments, the offer sum and the ranking stay.
	void Destroy();

	// Queries.
	bool                GetGuildNameByID(uint32_t dwGuildID, std::string* pstrName) const;
	const SGuildMember* GetMemberDataPtrByPID(uint32_t dwPID) const;
	const SGuildMember* GetMemberDataPtrByName(const char* c_szName) const;
	const SGuildMember* GetMemberDataPtrByIndex(size_t uIndex) const;	// null outside the list
	bool                IsMainPlayerMember(uint32_t dwPID) const;		// the member's name is the player's
	bool                MainPlayerHasAuthority(uint8_t byBits) const;	// every bit in the player's grade
	const SGuildGradeData* GetGradeDataPtr(uint8_t byGrade) const;
	const SGuildBoardComment* GetBoardCommentPtr(size_t uIndex) const;
	const SGuildWarRankingRecord* GetWarRankingPtr(size_t uIndex) const;
	uint8_t             GetSkillLevelByIndex(int iIndex) const;		// 0 outside 0 to 11
	// The experience a level needs (the maker's own service has its table, every other its own);
	// false above level 19.
	static bool         GetLevelExperience(uint32_t dwLevel, uint32_t* pdwExperience);

	int                       IsEnabled() const         { return m_iEnable; }
	bool                      IsRefreshed() const       { return m_bRefresh; }
	const SGuildInfo&         GetGuildInfo() const      { return m_kGuildInfo; }
	const SGuildSkillData&    GetGuildSkill() const     { return m_kSkill; }
	size_t                    GetMemberCount() const    { return m_kMembers.size(); }
	size_t                    GetCommentCount() const   { return m_kComments.size(); }
	size_t                    GetWarRankingCount() const { return m_kWarRanking.size(); }
	uint32_t                  GetEnemyGuildID(int iSlot) const;	// 0 for a free place or a slot outside 0 to 5
	uint32_t                  GetMemberLevelSummary() const { return m_dwMemberLevelSummary; }
	uint32_t                  GetMemberLevelAverage() const { return m_dwMemberLevelAverage; }
	uint32_t                  GetMemberExperienceSummary() const { return m_dwMemberExperienceSummary; }

	// The guild skill numbers' indices, kept for the whole process: the first index of a
	// number stays. The scripts fill them; guild.Destroy empties them.
	static void SetSkillIndex(uint32_t dwSkillNumber, int32_t iIndex);
	static bool GetSkillIndex(uint32_t dwSkillNumber, int32_t* piIndex);
	static void ClearSkillIndices();

	// IAbstractGuild
	bool        GetGuildName(uint32_t dwGuildID, std::string* pstrName) override { return GetGuildNameByID(dwGuildID, pstrName); }
	int32_t     GetMarkID(uint32_t dwGuildID) override;
	bool        GetMarkImageFileName(uint32_t dwImageIndex, std::string* pstrFileName) override;
	std::string GetGuildSymbolFileName(uint32_t dwGuildID) override;
	uint32_t    GetOwnGuildID() override { return m_kGuildInfo.dwGuildID; }
	bool        IsAtWar() override;	// some enemy guild slot is taken

private:
	void __RecomputeSummaries();
	SGuildMember* __FindMember(uint32_t dwPID);

	SGuildInfo                                          m_kGuildInfo;
	std::map<uint8_t, SGuildGradeData>                  m_kGrades;
	std::vector<SGuildMember>                           m_kMembers;
	std::vector<SGuildBoardComment>                     m_kComments;
	SGuildSkillData                                     m_kSkill;
	std::map<uint32_t, std::string>                     m_kGuildNames;
	uint32_t                                            m_adwEnemyGuildID[ENEMY_GUILD_SLOT_MAX_COUNT] = {};
	uint32_t                                            m_dwMemberLevelSummary       = 0;
	uint32_t                                            m_dwMemberLevelAverage       = 0;
	uint32_t                                            m_dwMemberExperienceSummary  = 0;
	int32_t                                             m_iEnable                    = 0;
	bool                                                m_bRefresh                   = false;
	std::vector<std::unique_ptr<SGuildWarRankingRecord>> m_kWarRanking;
};
