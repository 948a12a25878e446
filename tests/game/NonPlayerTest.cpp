// The monster table over files written by the table writer: the size checks that refuse a file
// before anything is inserted, the first record of a vnum winning within and across files, the
// specular list and the seam the actors read the specular value by. (A warp's shown name is
// tested where a warp is created: tests/game/CharacterCreateTest.cpp.)
#include "GameTablesTestSupport.h"

#include "actor/ActorMonsterTable.h"
#include "game/PythonNonPlayer.h"

using namespace ProtoWriter;

using CNonPlayerTest = CGameTablesTest;

namespace
{
	// Returns the bytes of a whole table file. The writer's result is checked with EXPECT because
	// the function returns a string. iCount is passed on to the writer, and the callers here leave
	// it at its default.
	std::string MobProto(const std::vector<TMobTable>& c_rkMobs, const uint32_t* c_pdwKey, int64_t iCount = -1)
	{
		std::string strOut;
		EXPECT_TRUE(MobProtoBytes(c_rkMobs, c_pdwKey, &strOut, iCount));
		return strOut;
	}
}

TEST_F(CNonPlayerTest, RecordsLoadFieldByFieldAndTheFirstOfAVnumWins)
{
	// The two records of vnum 101 differ in name, type, rank, level, event and colour, so an
	// overwrite by the second would show in the checks below.
	Write("locale_mob_proto", MobProto({MakeMob(101, "Kurt Lideri", 0, MOB_RANK_BOSS, 42, ON_CLICK_EVENT_BATTLE, 0x80FF4020u),
	                                    MakeMob(101, "Second", 1, 0, 1, 0, 0)}, m_adwMobKey));
	Write("shared_mob_proto", MobProto({MakeMob(101, "Shared", 2, 0, 2, 0, 0), MakeMob(9001, " Usta", 1, 0, 1, ON_CLICK_EVENT_TALK, 0)},
	                                   m_adwMobKey));
	CPythonNonPlayer kMobs;
	ASSERT_TRUE(kMobs.LoadNonPlayerData("locale_mob_proto"));
	ASSERT_TRUE(kMobs.LoadNonPlayerData("shared_mob_proto"));
	// Loading a file whose vnums are all present still succeeds.
	ASSERT_TRUE(kMobs.LoadNonPlayerData("locale_mob_proto"));	// again: nothing changes
	// Six records were read in the three loads, but they hold just two vnums, 101 and 9001.
	EXPECT_EQ(kMobs.GetTableCount(), 2u);
	EXPECT_STREQ(kMobs.GetMonsterName(101), "Kurt Lideri");
	EXPECT_EQ(kMobs.GetEventType(101), ON_CLICK_EVENT_BATTLE);
	EXPECT_EQ(kMobs.GetMonsterColor(101), 0x80FF4020u);
	EXPECT_EQ(kMobs.GetTable(101)->bLevel, 42);
	EXPECT_EQ(kMobs.GetTable(101)->bRank, MOB_RANK_BOSS);
	// Starts at a value no record here has, so the 1 below must have been written by the call.
	uint8_t byType = 9;
	EXPECT_TRUE(kMobs.GetInstanceType(9001, &byType));
	EXPECT_EQ(byType, 1);
	// Vnum 5 is in neither file. The getters answer with false, an empty string or zero, so
	// callers need no null check, whereas GetTable returns null after Clear.
	EXPECT_FALSE(kMobs.GetInstanceType(5, &byType));
	EXPECT_STREQ(kMobs.GetMonsterName(5), "");
	EXPECT_EQ(kMobs.GetEventType(5), 0);
	EXPECT_EQ(kMobs.GetMonsterColor(5), 0u);
	EXPECT_EQ(kMobs.GetEventTypeByVID(1), 0);	// no character manager, no character

	kMobs.Clear();
	EXPECT_EQ(kMobs.GetTable(101), nullptr);
}

TEST_F(CNonPlayerTest, BlockLengthMustBeAMultipleOfTheRecordAndHoldTheCount)
{
	// The records are written raw and wrapped separately, so that the test can cut a byte or state
	// another count. Two records take 510 bytes, 255 each.
	std::vector<uint8_t> kTwo;
	CByteWriter kWriter(kTwo);
	WriteMobTable(MakeMob(1, "a", 0, 0, 1, 0, 0), kWriter);
	WriteMobTable(MakeMob(2, "b", 0, 0, 1, 0, 0), kWriter);
	ASSERT_EQ(kTwo.size(), 510u);
	std::string strFile;
	ASSERT_TRUE(WrapMobBlock(kTwo, 2, m_adwMobKey, &strFile));
	Write("mob_proto", strFile);
	{
		// The untouched block must load first; otherwise the refusals below would prove nothing.
		// The scope ends this table before the next ones are made.
		CPythonNonPlayer kMobs;
		EXPECT_TRUE(kMobs.LoadNonPlayerData("mob_proto"));
		EXPECT_EQ(kMobs.GetTableCount(), 2u);
	}

	// 509 bytes is one record of 255 and 254 bytes over, so it is no multiple of the record.
	std::vector<uint8_t> kShort(kTwo.begin(), kTwo.end() - 1);
	uint32_t adwWrongKey[4] = {m_adwMobKey[0], m_adwMobKey[1] + 1u, m_adwMobKey[2], m_adwMobKey[3]};
	const std::string c_strGood = MobProto({MakeMob(1, "a", 0, 0, 1, 0, 0)}, m_adwMobKey);
	std::string strBadMagic = c_strGood, strBlockBeyond = c_strGood;
	strBadMagic[0] = 'X';
	// Byte 8 begins the block size, after four bytes of magic and four of count. Raising it makes
	// the header claim more than the file holds.
	strBlockBeyond[8] = char(uint8_t(strBlockBeyond[8]) + 1);
	struct SCase
	{
		// Names the case in a failure message.
		const char* c_szName;
		std::string strFile;
		// Only a part of the expected error text; it is searched for, not compared whole.
		const char* c_szMessage;
	};
	std::string strShort, strTooMany;
	ASSERT_TRUE(WrapMobBlock(kShort, 2, m_adwMobKey, &strShort));
	// Three records would need 765 bytes, but the block has 510.
	ASSERT_TRUE(WrapMobBlock(kTwo, 3, m_adwMobKey, &strTooMany));
	// The truncated cases cut the 12-byte header inside each of its fields: after 2, 7 and 11
	// bytes.
	const SCase c_akCases[] = {
		{"509 bytes", strShort, "CPythonNonPlayer::LoadNonPlayerData: invalid size 509 check data format."},
		{"count beyond the block", strTooMany, "count 3"},
		{"other magic", strBadMagic, "CPythonNonPlayer::LoadNonPlayerData: invalid Mob proto type mob_proto"},
		{"block beyond the file", strBlockBeyond, "block"},
		{"wrong key", MobProto({MakeMob(1, "a", 0, 0, 1, 0, 0)}, adwWrongKey), "compressed block"},
		{"truncated magic", c_strGood.substr(0, 2), "header"},
		{"truncated count", c_strGood.substr(0, 7), "header"},
		{"truncated block size", c_strGood.substr(0, 11), "header"},
	};
	for (const SCase& c : c_akCases)
	{
		Write("mob_proto", c.strFile);
		CPythonNonPlayer kMobs;
		// Starts true so that only a real refusal turns it false.
		bool bLoaded = true;
		const std::string c_strErrors = ErrorsOf([&] { bLoaded = kMobs.LoadNonPlayerData("mob_proto"); });
		EXPECT_FALSE(bLoaded) << c.c_szName;
		EXPECT_NE(c_strErrors.find(c.c_szMessage), std::string::npos) << c.c_szName << ": " << c_strErrors;
		// A refused file must leave no record behind, not even those that were readable.
		EXPECT_EQ(kMobs.GetTableCount(), 0u) << c.c_szName;
	}
	CPythonNonPlayer kMobs;
	EXPECT_FALSE(kMobs.LoadNonPlayerData("missing_mob_proto"));
}

TEST_F(CNonPlayerTest, SpecularListReportsOneFieldLinesAndKeepsTheFirstOfARace)
{
	Write("mob_specular.txt", "101\n"
	                          "101\t0.5\tword\n"
	                          "\n"
	                          "101\t0.9\n"
	                          "102\t0.25\n");
	CPythonNonPlayer kMobs;
	// A bad line is reported but does not fail the load.
	const std::string c_strErrors = ErrorsOf([&] { EXPECT_TRUE(LoadMobSpecular(kMobs, "mob_specular.txt")); });
	EXPECT_NE(c_strErrors.find("LoadMobSpecular: invalid line 0 (mob_specular.txt)."), std::string::npos) << c_strErrors;
	float fSpecular = -1.0f;
	EXPECT_TRUE(kMobs.GetSpecular(101, &fSpecular));
	EXPECT_FLOAT_EQ(fSpecular, 0.5f);
	// An unlisted race succeeds with 0, overwriting the 0.5 left in the variable. FindTable(7)
	// below shows that asking creates no entry.
	EXPECT_TRUE(kMobs.GetSpecular(7, &fSpecular));
	EXPECT_FLOAT_EQ(fSpecular, 0.0f);
	// No monster table was loaded here, so the entry for 102 comes from the specular list alone.
	ASSERT_NE(kMobs.FindTable(102), nullptr);
	EXPECT_EQ(kMobs.FindTable(102)->iVnum, 102);
	EXPECT_EQ(kMobs.FindTable(7), nullptr);
	// The actors read the same value through their seam while the table lives.
	EXPECT_FLOAT_EQ(ActorMonsterTable().GetSpecular(101), 0.5f);
	EXPECT_FALSE(LoadMobSpecular(kMobs, "missing.txt"));
}

// Uses no fixture and creates no table. Race 101 had 0.5 in the test above, so a 0 here also shows
// that a destroyed table is no longer reached.
TEST(CNonPlayerSeam, WithoutATableTheActorsSeeNoSpecular)
{
	EXPECT_FLOAT_EQ(ActorMonsterTable().GetSpecular(101), 0.0f);
}
