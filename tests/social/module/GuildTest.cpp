// The guild's state: members appended and replaced, the level sums, the experience tables of both
// services, the enemy places, the guild names, authority, the skill index map, what Destroy keeps,
// the owned ranking, and the module's answers at the edges of its indices.
#include "ScriptTestEnvironment.h"

#include "game/GameSwitches.h"
#include "game/PythonPlayer.h"
#include "social/PythonGuild.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
	// The order here is grade, level, offer, job, which differs from the order in which the module
	// reports them.
	CPythonGuild::SGuildMember Member(uint32_t dwPID, const char* c_szName, uint8_t byGrade, uint8_t byLevel, uint32_t dwOffer = 0,
	                                  uint8_t byJob = 0)
	{
		CPythonGuild::SGuildMember k;
		k.dwPID   = dwPID;
		k.strName = c_szName;
		k.byGrade = byGrade;
		k.byLevel = byLevel;
		k.dwOffer = dwOffer;
		k.byJob   = byJob;
		return k;
	}

	// The ids in index order, so one comparison checks both the order and the count.
	std::vector<uint32_t> PIDs(const CPythonGuild& c_rk)
	{
		std::vector<uint32_t> vec;
		for (size_t i = 0; i < c_rk.GetMemberCount(); ++i)
			vec.push_back(c_rk.GetMemberDataPtrByIndex(i)->dwPID);
		return vec;
	}

	// Runs one module call in the interpreter and gives back its value as text.
	std::string Call(const std::string& c_rstrCall)
	{
		// The result is left in a global and read back as text. A raised error gets a text of its
		// own, so it cannot pass for a value such as None.
		if (!k4test::Run("import guild\nr = guild." + c_rstrCall + "\n"))
			return "<raised>";
		return k4test::Global("r");
	}

	class GuildTest : public testing::Test
	{
	protected:
		void SetUp() override { k4test::Launcher(); }
		void TearDown() override
		{
			// The skill index map is static and the service switch is global, so both would leak
			// into the next test if they were not reset here.
			CPythonGuild::ClearSkillIndices();
			SetVeskServiceSwitch(false);
		}
		CPythonPlayer m_kPlayer;
		// The guild is never handed to the module, yet the script calls answer from it; it must be
		// alive whenever Call runs.
		CPythonGuild  m_kGuild;
	};
}

TEST_F(GuildTest, OnePIDTwiceKeepsOneRecordWithItsNameAndJob)
{
	m_kGuild.AppendMember(Member(7, "Ayse", 2, 10, 100, 3));
	m_kGuild.AppendMember(Member(7, "Other", 1, 40, 250, 1));
	ASSERT_EQ(m_kGuild.GetMemberCount(), 1u);
	const CPythonGuild::SGuildMember* c_pk = m_kGuild.GetMemberDataPtrByPID(7);
	ASSERT_NE(c_pk, nullptr);
	EXPECT_EQ(c_pk->strName, "Ayse");
	EXPECT_EQ(c_pk->byJob, 3);
	EXPECT_EQ(c_pk->byGrade, 1);
	EXPECT_EQ(c_pk->byLevel, 40);
	// The second record replaces the first in the sums as well: level 40 and not 50, offer 250 and
	// not 350.
	EXPECT_EQ(m_kGuild.GetMemberLevelAverage(), 40u);
	EXPECT_EQ(m_kGuild.GetMemberLevelSummary(), 40u);
	EXPECT_EQ(m_kGuild.GetMemberExperienceSummary(), 250u);
}

TEST_F(GuildTest, MembersAreSortedByGradeAfterEachAppendAndRemovalKeepsTheOrder)
{
	m_kGuild.AppendMember(Member(1, "a", 3, 10));
	m_kGuild.AppendMember(Member(2, "b", 1, 20));
	m_kGuild.AppendMember(Member(3, "c", 3, 31));
	m_kGuild.AppendMember(Member(4, "d", 2, 1));
	// Members 1 and 3 share grade 3 and keep the order in which they were appended.
	EXPECT_EQ(PIDs(m_kGuild), (std::vector<uint32_t>{2, 4, 1, 3}));
	// Grade 9 would put member 2 last if the list were sorted again.
	m_kGuild.ChangeMemberGrade(2, 9);	// no re-sort
	EXPECT_EQ(PIDs(m_kGuild), (std::vector<uint32_t>{2, 4, 1, 3}));
	m_kGuild.RemoveMember(4);
	// An id that is not in the list removes nothing.
	m_kGuild.RemoveMember(99);
	EXPECT_EQ(PIDs(m_kGuild), (std::vector<uint32_t>{2, 1, 3}));
}

TEST_F(GuildTest, LevelsTenTwentyAndThirtyOneAverageTwentyAndSumSixtyOne)
{
	m_kGuild.AppendMember(Member(1, "a", 1, 10, 5));
	m_kGuild.AppendMember(Member(2, "b", 1, 20, 6));
	m_kGuild.AppendMember(Member(3, "c", 1, 31, 7));
	EXPECT_EQ(m_kGuild.GetMemberLevelSummary(), 61u);
	// 61 / 3 is cut down to 20, not rounded.
	EXPECT_EQ(m_kGuild.GetMemberLevelAverage(), 20u);
	EXPECT_EQ(m_kGuild.GetMemberExperienceSummary(), 18u);
	EXPECT_EQ(Call("GetGuildMemberLevelSummary()"), "61");
	EXPECT_EQ(Call("GetGuildMemberLevelAverage()"), "20");
}

TEST_F(GuildTest, TheExperienceTableFollowsTheServiceAndEndsAtLevelNineteen)
{
	struct SCase { bool bVesk; uint32_t dwLevel; uint32_t dwExp; const char* c_szResult; };
	// The pair is the current and the needed experience. Levels 0 and 20 lie outside the table and
	// answer zero for both, even with 123 gained. The largest unsigned level must not wrap around
	// into the table.
	const SCase c_akCases[] = {
		{true, 1, 1000, "(1000, 14000)"},  {false, 1, 1000, "(1000, 5000)"},
		{true, 19, 0, "(0, 10000000)"},    {false, 19, 0, "(0, 4000000)"},
		{true, 0, 0, "(0, 0)"},            {false, 20, 123, "(0, 0)"},
		{true, 20, 123, "(0, 0)"},         {false, 4294967295u, 5, "(0, 0)"},
	};
	for (const SCase& c_rk : c_akCases)
	{
		// The table is chosen when the call is made, so switching the service between cases is
		// enough.
		SetVeskServiceSwitch(c_rk.bVesk);
		m_kGuild.GetGuildInfoRef().dwGuildLevel        = c_rk.dwLevel;
		m_kGuild.GetGuildInfoRef().dwCurrentExperience = c_rk.dwExp;
		EXPECT_EQ(Call("GetGuildExperience()"), c_rk.c_szResult) << c_rk.bVesk << " level " << c_rk.dwLevel;
	}
}

TEST_F(GuildTest, IndicesAtTheEdgesOfTheirListsAnswerTheNeutralValues)
{
	m_kGuild.AppendMember(Member(5, "Ayse", 1, 10, 77, 2));
	m_kGuild.AppendBoardComment(3, "Bora", "merhaba");
	m_kGuild.AppendBoardComment(4, "Cem", "");	// an empty text appends nothing
	m_kGuild.GetGuildSkillRef().abySkillLevel[0]  = 4;
	m_kGuild.GetGuildSkillRef().abySkillLevel[11] = 9;
	struct SCase { const char* c_szCall; const char* c_szResult; };
	// GetMemberData gives id, name, grade, job, level and offer, then two zeros. IsMember takes an
	// index and not an id: the member's id is 5, yet 0 answers 1.
	const SCase c_akCases[] = {
		{"GetMemberData(0)", "(5, 'Ayse', 1, 2, 10, 77, 0, 0)"},
		{"GetMemberData(1)", "(-1, '', 0, 0, 0, 0, 0, 0)"},	// index = count
		{"GetMemberData(-1)", "(-1, '', 0, 0, 0, 0, 0, 0)"},
		{"MemberIndexToPID(1)", "-1"},
		{"IsMember(0)", "1"},
		{"IsMember(1)", "0"},
		{"GetGuildBoardCommentCount()", "1"},
		{"GetGuildBoardCommentData(1)", "(0, 'Noname', 'Noname')"},
		{"GetGuildBoardCommentData(0)", "(3, 'Bora', 'merhaba')"},
		{"GetGuildSkillLevel(0)", "4"},
		{"GetGuildSkillLevel(11)", "9"},
		{"GetGuildSkillLevel(12)", "0"},
		{"GetGuildSkillLevel(-1)", "0"},
		{"GetMarkIndexByMarkID(1281)", "1"},
		{"GetMarkIndexByMarkID(-5)", "0"},
		{"GetGuildWarDataResult(0)", "(0, 0, '', 0, 0, 0, 0)"},
		{"GetEnemyGuildName(6)", ""},
		{"GetEnemyGuildName(-1)", ""},
		{"GetGradeData(300)", "('?', 0)"},
		{"GetGradeName(1)", "?"},
	};
	for (const SCase& c_rk : c_akCases)
		EXPECT_EQ(Call(c_rk.c_szCall), c_rk.c_szResult) << c_rk.c_szCall;
}

TEST_F(GuildTest, SetSkillIndexTwiceKeepsTheFirstAndDestroyEmptiesTheMap)
{
	// The two levels differ, so the answer tells which of the two indices was kept for skill 151.
	m_kGuild.GetGuildSkillRef().abySkillLevel[2] = 6;
	m_kGuild.GetGuildSkillRef().abySkillLevel[5] = 1;
	EXPECT_EQ(Call("SetSkillIndex(151, 2)"), "None");
	EXPECT_EQ(Call("SetSkillIndex(151, 5)"), "None");
	EXPECT_EQ(Call("GetSkillIndex(151)"), "2");
	EXPECT_EQ(Call("GetSkillLevel(151)"), "6");
	EXPECT_EQ(Call("GetSkillMaxLevelNew(151)"), "6");
	EXPECT_EQ(Call("SetSkillIndex(152, 40)"), "None");	// an index past the levels answers 0
	EXPECT_EQ(Call("GetSkillLevel(152)"), "0");
	EXPECT_EQ(Call("GetSkillLevel(999)"), "0");
	EXPECT_EQ(Call("Destroy()"), "None");
	EXPECT_EQ(Call("GetSkillIndex(151)"), "0");
}

TEST_F(GuildTest, AuthorityThreeNeedsBothMemberBits)
{
	// The main player is matched to a member by name, so this name must equal the member's.
	// Renaming the player at the end breaks the match.
	m_kPlayer.SetName("Ayse");
	m_kGuild.AppendMember(Member(1, "Ayse", 2, 50));
	struct SCase { uint8_t byAuthority; int iHas3; int iHas1; };
	// The authority asked for is a mask: every bit in it must be granted. Either bit alone fails
	// for 3, and the remove bit alone does not grant adding members.
	const SCase c_akCases[] = {
		{CPythonGuild::AUTH_ADD_MEMBER, 0, 1},
		{CPythonGuild::AUTH_REMOVE_MEMBER, 0, 0},
		{CPythonGuild::AUTH_ADD_MEMBER | CPythonGuild::AUTH_REMOVE_MEMBER, 1, 1},
		{0x0F, 1, 1},
	};
	for (const SCase& c_rk : c_akCases)
	{
		m_kGuild.SetGradeData(2, {c_rk.byAuthority, "Usta"});
		EXPECT_EQ(Call("MainPlayerHasAuthority(3)"), std::to_string(c_rk.iHas3)) << int(c_rk.byAuthority);
		EXPECT_EQ(Call("MainPlayerHasAuthority(guild.AUTH_ADD_MEMBER)"), std::to_string(c_rk.iHas1)) << int(c_rk.byAuthority);
	}
	m_kGuild.SetGradeAuthority(7, 0x0F);	// an absent grade: nothing
	m_kGuild.ChangeMemberGrade(1, 7);
	// Authority 0 asks for no bit at all, so the refusal can come only from the missing grade.
	EXPECT_EQ(Call("MainPlayerHasAuthority(0)"), "0");	// the grade does not exist
	EXPECT_TRUE(m_kGuild.IsMainPlayerMember(1));
	m_kPlayer.SetName("Bora");
	EXPECT_FALSE(m_kGuild.IsMainPlayerMember(1));
}

TEST_F(GuildTest, EnemyPlacesGuildNamesAndWhatDestroyKeeps)
{
	for (uint32_t dw = 1; dw <= 6; ++dw)
		m_kGuild.AddEnemyGuild(dw * 10);
	m_kGuild.AddEnemyGuild(70);	// a seventh: no place changes
	m_kGuild.AddEnemyGuild(30);	// known: nothing
	EXPECT_EQ(m_kGuild.GetEnemyGuildID(5), 60u);
	EXPECT_TRUE(AbstractGuild().IsAtWar());
	// The other enemies keep their places; the list is not closed up, which leaves a hole at index
	// 1 for the next guild.
	m_kGuild.RemoveEnemyGuild(20);
	EXPECT_EQ(m_kGuild.GetEnemyGuildID(1), 0u) << "its place is freed";
	m_kGuild.AddEnemyGuild(70);	// the freed place
	EXPECT_EQ(m_kGuild.GetEnemyGuildID(1), 70u);

	m_kGuild.RegisterGuildName(70, "Kurtlar");
	m_kGuild.RegisterGuildName(70, "Baska");	// a known id keeps its old name
	std::string strName;
	ASSERT_TRUE(AbstractGuild().GetGuildName(70, &strName));
	EXPECT_EQ(strName, "Kurtlar");
	EXPECT_EQ(Call("GetEnemyGuildName(1)"), "Kurtlar");
	EXPECT_EQ(Call("GetEnemyGuildName(0)"), "");	// an id without a name
	EXPECT_EQ(Call("GetGuildName(70)"), "Kurtlar");
	EXPECT_EQ(Call("GetGuildName(71)"), "Noname");

	// Nine bytes are the eight letters and the terminator.
	std::memcpy(m_kGuild.GetGuildInfoRef().szGuildName, "Aslanlar", 9);
	m_kGuild.GetGuildInfoRef().dwGuildID   = 5;
	m_kGuild.GetGuildInfoRef().dwMasterPID = 2;
	// The master's name is looked up among the members by id, so the master must be a member. Once
	// Destroy has emptied the list, the answer is Noname.
	m_kGuild.AppendMember(Member(2, "Usta", 0, 60, 400));
	m_kGuild.AppendBoardComment(1, "Usta", "toplanti");
	auto pkRecord = std::make_unique<CPythonGuild::SGuildWarRankingRecord>();
	// The name fills its field completely, so reading it must stop at the field's size of 24.
	std::memset(pkRecord->szGuildName, 'x', sizeof(pkRecord->szGuildName));	// no terminator given
	// Each value is different, so the tuple shows which field went where.
	pkRecord->adwValue[0] = 11;
	pkRecord->adwValue[2] = 33;
	pkRecord->awValue[0]  = 37;
	pkRecord->awValue[2]  = 41;
	pkRecord->byValue     = 43;
	// The guild takes ownership; the local pointer is null afterwards.
	m_kGuild.AppendEnemyRecord(std::move(pkRecord));
	m_kGuild.EnableGuild();
	EXPECT_EQ(Call("GetGuildName()"), "Aslanlar");
	EXPECT_EQ(Call("GetGuildName('5')"), "Aslanlar");	// a wrong argument: the player's guild
	EXPECT_EQ(Call("GetGuildMasterName()"), "Usta");
	EXPECT_EQ(Call("IsGuildEnable()"), "1");
	EXPECT_EQ(Call("GetGuildWarDataResult(0)"), "(11, 43, '" + std::string(24, 'x') + "', 33, 37, 0, 41)");
	EXPECT_EQ(AbstractGuild().GetOwnGuildID(), 5u);

	// Destroy clears the guild's info, the members, the level sum, the known names and the enemy
	// places.
	m_kGuild.Destroy();
	EXPECT_EQ(Call("IsGuildEnable()"), "0");
	EXPECT_EQ(Call("GetGuildName()"), "");
	EXPECT_EQ(Call("GetGuildMasterName()"), "Noname");
	EXPECT_EQ(Call("GetMemberCount()"), "0");
	EXPECT_EQ(Call("GetGuildMemberLevelSummary()"), "0");
	EXPECT_EQ(Call("GetGuildName(70)"), "Noname");
	EXPECT_FALSE(AbstractGuild().IsAtWar()) << "no enemy guild is left";
	EXPECT_EQ(AbstractGuild().GetOwnGuildID(), 0u);
	// Kept: the comments, the offer sum and the ranking.
	EXPECT_EQ(Call("GetGuildBoardCommentCount()"), "1");
	// The offer sum is a stored total that Destroy leaves as it is, so it still says 400 with no
	// members left.
	EXPECT_EQ(Call("GetGuildExperienceSummary()"), "400");
	EXPECT_EQ(m_kGuild.GetWarRankingCount(), 1u);
	// Clearing the enemy list is what empties the war ranking.
	m_kGuild.ClearEnemyGuildList();
	EXPECT_EQ(m_kGuild.GetWarRankingCount(), 0u);
}
