// The race manager: races created and selected, the search orders by race number seen through a
// recording pack lookup, "#" races, source folders, motion lists (the name table and its cut
// rules, percentages carried over, the spawn fallback, the normal attack) and the path names.
#include "actor/RaceData.h"
#include "actor/RaceMotionData.h"
#include "actor/RaceMotionTable.h"
#include "tests/actor/RaceTestSupport.h"

#include <gtest/gtest.h>

using racetest::CRaceWorld;
using racetest::ErrorsOf;

namespace
{
	// Keeps the names ending in ".msm", in the order they were looked up, so a test can compare
	// the search for a race definition without the motion lists and motion files read around it.
	// The compare is case-sensitive, and a name that is nothing but ".msm" is left out.
	std::vector<std::string> DefinitionLookups(const std::vector<std::string>& c_rvec)
	{
		std::vector<std::string> vec;
		for (const std::string& c_rstr : c_rvec)
			if (c_rstr.size() > 4 && c_rstr.compare(c_rstr.size() - 4, 4, ".msm") == 0)
				vec.push_back(c_rstr);
		return vec;
	}

	// Builds the expected search as full paths, one per folder in the order given. Each path uses
	// "wolf" for both the folder and the file, so it fits races registered as "wolf" with no
	// source name.
	std::vector<std::string> Folders(std::initializer_list<const char*> kNames)
	{
		std::vector<std::string> vec;
		for (const char* c_sz : kNames)
			vec.push_back(std::string("d:/vesk work/") + c_sz + "/wolf/wolf.msm");
		return vec;
	}

	// Returns 0 both when the general mode has no such motion and when its vector is empty, so a
	// test that expects 0 does not tell the two apart.
	uint16_t VariantCount(CRaceData* pkRace, uint16_t wIndex)
	{
		const CRaceData::TMotionVector* pk = nullptr;
		return pkRace->GetMotionVectorPointer(MOTION_MODE_GENERAL, wIndex, &pk) ? uint16_t(pk->size()) : 0;
	}
}

// No definition is in the pack, so each search fails and has to walk through its five folders,
// which shows the whole order.
TEST(RaceManager, SearchOrdersByRaceNumber)
{
	struct SCase { uint32_t dwRace; std::vector<std::string> vecOrder; };
	// Several numbers sit on either side of a change in order: 8506 starts with monster and 8507
	// with monster2, 9000 starts with monster and 9001 with npc. Moving a limit by one breaks one
	// of these pairs.
	const SCase c_akCases[] = {
		{14005, Folders({"guild", "npc", "npc2", "monster", "monster2"})},
		{20043, Folders({"guild", "npc", "npc2", "monster", "monster2"})},
		{9001, Folders({"npc", "npc2", "monster", "monster2", "guild"})},
		{29999, Folders({"npc", "npc2", "monster", "monster2", "guild"})},
		{30001, Folders({"npc2", "npc", "monster", "monster2", "guild"})},
		{8507, Folders({"monster2", "monster", "npc", "npc2", "guild"})},
		{8510, Folders({"monster2", "monster", "npc", "npc2", "guild"})},
		{8506, Folders({"monster", "monster2", "npc", "npc2", "guild"})},
		{9000, Folders({"monster", "monster2", "npc", "npc2", "guild"})},
		{2001, Folders({"monster2", "monster", "npc", "npc2", "guild"})},
		{1500, Folders({"monster2", "monster", "npc", "npc2", "guild"})},
		{1701, Folders({"monster", "monster2", "npc", "npc2", "guild"})},
		{101, Folders({"monster", "monster2", "npc", "npc2", "guild"})},
	};
	CRaceWorld kWorld;
	kWorld.AddFile("d:/vesk work/none.txt", "x");
	ASSERT_TRUE(kWorld.Seal());
	for (const SCase& c : c_akCases)
	{
		kWorld.Races().RegisterRaceName(c.dwRace, "wolf");
		// Recording starts anew for each race; otherwise the lookups of the race before would be
		// compared with this one's order.
		kWorld.StartRecording();
		CRaceData* pkRace = nullptr;
		const std::string c_strErrors = ErrorsOf([&] { EXPECT_FALSE(kWorld.Races().GetRaceDataPointer(c.dwRace, &pkRace)); });
		EXPECT_EQ(DefinitionLookups(kWorld.GetLookups()), c.vecOrder) << c.dwRace;
		// A miss with folders still to try announces another path, while the last miss ends right
		// after "ERROR". The line break in the next check tells that final message from the
		// earlier ones.
		EXPECT_NE(c_strErrors.find("LOAD MSMFILE[" + c.vecOrder[0] + "] ERROR. Will Find Another Path."), std::string::npos);
		EXPECT_NE(c_strErrors.find("LOAD MSMFILE[" + c.vecOrder[4] + "] ERROR\n"), std::string::npos);
		EXPECT_NE(c_strErrors.find("CRaceManager::GetRaceDataPointer: cannot load data by dwRaceIndex " + std::to_string(c.dwRace)), std::string::npos);
	}
	// A race that could not be loaded leaves no entry behind, even after thirteen tries.
	EXPECT_EQ(kWorld.Races().GetRaceCount(), 0u);
}

// The registered name gives the file name and the source name gives the folder: "wolf" with
// "wolfsrc" is looked up as wolfsrc/wolf.msm.
TEST(RaceManager, OnDemandLoadFromTheThirdFolderWithItsMotionList)
{
	CRaceWorld kWorld;
	const std::string c_strFolder = "d:/vesk work/npc/wolfsrc/";	// race 101 searches monster, monster2, npc
	ActorWriter::SRaceDefinition kRace;
	kRace.strBaseModel = c_strFolder + "wolf.gr2";
	kRace.strMotionList = "wolf_motions.txt";
	kWorld.AddFile(c_strFolder + "wolf.msm", ActorWriter::WriteRaceDefinition(kRace));
	kWorld.AddMotion(c_strFolder + "wait.msd", c_strFolder + "wait.msa");
	// The definition holds a bare list name, which is resolved against the folder where the
	// definition was found, here npc and not the first folder searched.
	kWorld.AddFile(c_strFolder + "wolf_motions.txt", ActorWriter::WriteMotionList({{"GENERAL", "WAIT", "wait.msd", 100}}));
	ASSERT_TRUE(kWorld.Seal());
	kWorld.Races().RegisterRaceName(101, "wolf");
	kWorld.Races().RegisterRaceSrcName("wolf", "wolfsrc");
	kWorld.Races().RegisterRaceSrcName("wolf", "ignored");	// the first source name stays
	kWorld.StartRecording();
	CRaceData* pkRace = nullptr;
	ASSERT_TRUE(kWorld.Races().GetRaceDataPointer(101, &pkRace));
	EXPECT_EQ(pkRace->GetRace(), 101u);
	EXPECT_EQ(pkRace->GetBaseModelFileName(), c_strFolder + "wolf.gr2");
	EXPECT_EQ(VariantCount(pkRace, MOTION_WAIT), 1);
	const std::vector<std::string> c_vecLookups = kWorld.GetLookups();
	// The size is asserted before indexing, so a short search fails the test here instead of
	// reading past the end.
	ASSERT_GE(c_vecLookups.size(), 4u);
	// Two misses, then the hit, then the motion list: the search stops at the first definition
	// found and does not go on to npc2 or guild.
	EXPECT_EQ(c_vecLookups[0], "d:/vesk work/monster/wolfsrc/wolf.msm");
	EXPECT_EQ(c_vecLookups[1], "d:/vesk work/monster2/wolfsrc/wolf.msm");
	EXPECT_EQ(c_vecLookups[2], c_strFolder + "wolf.msm");
	EXPECT_EQ(c_vecLookups[3], c_strFolder + "wolf_motions.txt");
	CRaceData* pkAgain = nullptr;
	ASSERT_TRUE(kWorld.Races().GetRaceDataPointer(101, &pkAgain));	// kept: no second search
	EXPECT_EQ(pkAgain, pkRace);
	EXPECT_EQ(kWorld.Races().GetRaceCount(), 1u);
}

// A name starting with "#" is a path prefix: the rest of it is joined directly with "shape.msm"
// and "motlist.txt". The prefix therefore has to end with a slash.
TEST(RaceManager, HashRacesLoadTheirPrefixWithoutSearch)
{
	CRaceWorld kWorld;
	const std::string c_strPrefix = "d:/vesk work/pc/warrior/";
	ActorWriter::SRaceDefinition kRace;
	kRace.strMotionList = "not_used.txt";	// a "#" race always reads "motlist.txt"
	kWorld.AddFile(c_strPrefix + "shape.msm", ActorWriter::WriteRaceDefinition(kRace));
	kWorld.AddMotion(c_strPrefix + "run.msd", c_strPrefix + "run.msa");
	kWorld.AddFile(c_strPrefix + "motlist.txt", ActorWriter::WriteMotionList({{"GENERAL", "RUN", "run.msd", 100}}));
	ASSERT_TRUE(kWorld.Seal());
	kWorld.Races().RegisterRaceName(3, ("#" + c_strPrefix).c_str());
	kWorld.Races().RegisterRaceName(3, "other");	// the first name stays
	kWorld.Races().RegisterRaceName(4, "#d:/vesk work/pc/nobody/");
	kWorld.Races().RegisterRaceName(5, "");
	// Recording starts after the names are registered, so entry 0 is the first lookup made by the
	// load itself.
	kWorld.StartRecording();
	CRaceData* pkRace = nullptr;
	ASSERT_TRUE(kWorld.Races().GetRaceDataPointer(3, &pkRace));
	EXPECT_EQ(VariantCount(pkRace, MOTION_RUN), 1);
	const std::vector<std::string> c_vecLookups = kWorld.GetLookups();
	ASSERT_GE(c_vecLookups.size(), 3u);
	EXPECT_EQ(c_vecLookups[0], c_strPrefix + "shape.msm");
	EXPECT_EQ(c_vecLookups[1], c_strPrefix + "motlist.txt");
	EXPECT_EQ(c_vecLookups[2], c_strPrefix + "run.msd");
	// One definition lookup in total shows that none of the five search folders was tried.
	EXPECT_EQ(DefinitionLookups(c_vecLookups).size(), 1u);

	// Race 4 has a prefix with no files behind it. The load fails on that one path, and the error
	// gives the race number and the full name tried.
	EXPECT_NE(ErrorsOf([&] { EXPECT_FALSE(kWorld.Races().GetRaceDataPointer(4, &pkRace)); })
	              .find("CRaceManager::RegisterRacePath(race=4).LoadRaceData(d:/vesk work/pc/nobody/shape.msm)"),
	          std::string::npos);
	EXPECT_EQ(kWorld.Races().RegisterRacePath(5), nullptr);	// an empty name
	EXPECT_EQ(kWorld.Races().RegisterRacePath(6), nullptr);	// no name
}

// A name missing from the table loses its last character and is tried again, at most twice. WAIT33
// becomes WAIT3, which is not in the table, and then WAIT, which is.
TEST(RaceManager, MotionListNamesCutsPercentagesAndSpawnFallback)
{
	CRaceWorld kWorld;
	const std::string c_strFolder = "d:/vesk work/monster/wolf/";
	// Motion files exist for the skipped lines too, so a motion that stays empty was refused for
	// its name and not for a missing file.
	for (const char* c_sz : {"wait3", "wait33", "run12", "skill6", "d1", "d2", "horse", "attack"})
		kWorld.AddMotion(c_strFolder + c_sz + ".msd", c_strFolder + c_sz + ".msa");
	const std::string c_strList = ActorWriter::WriteMotionList({
		{"GENERAL", "WAIT3", "wait3.msd", 30},		// one character cut: WAIT
		{"GENERAL", "WAIT33", "wait33.msd", -1},	// two cut: WAIT; the percentage of the line before
		{"GENERAL", "RUN12", "run12.msd", 260},		// one cut gives RUN1; low byte 4
		{"GENERAL", "SKILL6", "skill6.msd", 50},	// nothing after both cuts: skipped
		{"GENERAL", "FRONT_DAMAGE", "d1.msd", 40},
		{"GENERAL", "FRONT_DAMAGE1", "d2.msd", 60},
		{"HORSE", "NORMAL_ATTACK", "attack.msd", 70},	// the mode field is not used
		{"GENERAL", "wait", "horse.msd", 80},		// names match with case
	}) + "\n\nGENERAL WALK\n";						// empty lines and a line with two fields
	kWorld.AddFile(c_strFolder + "motlist.txt", c_strList);
	ASSERT_TRUE(kWorld.Seal());

	// The list is loaded into a race the test makes itself, outside the manager's own races, so
	// the test also has to delete it.
	CRaceData* pkRace = CRaceData::New();
	ASSERT_TRUE(kWorld.Races().LoadMotionList(pkRace, c_strFolder, "motlist.txt"));
	const CRaceData::TMotionVector* pk = nullptr;
	ASSERT_TRUE(pkRace->GetMotionVectorPointer(MOTION_MODE_GENERAL, MOTION_WAIT, &pk));
	ASSERT_EQ(pk->size(), 2u);
	EXPECT_EQ((*pk)[0].byPercentage, 30);
	EXPECT_EQ((*pk)[1].byPercentage, 30);
	ASSERT_TRUE(pkRace->GetMotionVectorPointer(MOTION_MODE_GENERAL, MOTION_RUN, &pk));
	// The percentage is kept in one byte: 260 - 256 = 4.
	EXPECT_EQ((*pk)[0].byPercentage, 4);
	// SKILL6 is cut to SKILL and then to SKIL, and neither is in the table.
	EXPECT_EQ(VariantCount(pkRace, MOTION_SKILL_LIST_1), 0);
	// FRONT_DAMAGE and FRONT_DAMAGE1 share one motion index, so they become two variants of it
	// rather than two motions.
	EXPECT_EQ(VariantCount(pkRace, MOTION_DAMAGE), 2);
	EXPECT_EQ(VariantCount(pkRace, MOTION_NORMAL_ATTACK), 1);
	EXPECT_EQ(VariantCount(pkRace, MOTION_WALK), 0);
	// No SPAWN line: the last damage file spawns, with the last line's percentage.
	ASSERT_TRUE(pkRace->GetMotionVectorPointer(MOTION_MODE_GENERAL, MOTION_SPAWN, &pk));
	ASSERT_EQ(pk->size(), 1u);
	// The 80 comes from the "wait" line, which registered no motion: a line's percentage is
	// remembered even when its name is not found.
	EXPECT_EQ((*pk)[0].byPercentage, 80);
	EXPECT_EQ((*pk)[0].pMotionData->GetMotionFileName(), c_strFolder + "d2.msa");
	// The file is a damage motion, but its data must carry the spawn index, since the index
	// decides the motion's type.
	EXPECT_EQ((*pk)[0].pMotionData->GetMotionIndex(), uint32_t(MOTION_SPAWN));
	uint16_t wAttack = 0;
	ASSERT_TRUE(pkRace->GetNormalAttackIndex(MOTION_MODE_GENERAL, &wAttack));
	EXPECT_EQ(wAttack, uint16_t(MOTION_NORMAL_ATTACK));
	// One mode in the map confirms that the HORSE line went into the general mode.
	EXPECT_EQ(pkRace->GetMotionModeDataMap().size(), 1u);
	EXPECT_FALSE(kWorld.Races().LoadMotionList(pkRace, c_strFolder, "missing.txt"));
	CRaceData::Delete(pkRace);
}

// If the fallback ran beside a SPAWN line, the damage file would be added as a second spawn
// variant. The count of 1 and the file name rule that out.
TEST(RaceManager, MotionListEndingWithAnEmptyLineAndASpawnLine)
{
	CRaceWorld kWorld;
	const std::string c_strFolder = "d:/vesk work/monster/boar/";
	for (const char* c_sz : {"damage", "spawn"})
		kWorld.AddMotion(c_strFolder + c_sz + ".msd", c_strFolder + c_sz + ".msa");
	kWorld.AddFile(c_strFolder + "motlist.txt", ActorWriter::WriteMotionList({{"GENERAL", "FRONT_DAMAGE", "damage.msd", 100},
	                                                                          {"GENERAL", "SPAWN", "spawn.msd", 100}}) + "\n");
	ASSERT_TRUE(kWorld.Seal());
	CRaceData* pkRace = CRaceData::New();
	ASSERT_TRUE(kWorld.Races().LoadMotionList(pkRace, c_strFolder, "motlist.txt"));
	EXPECT_EQ(VariantCount(pkRace, MOTION_SPAWN), 1);	// its own spawn, registered once
	CRaceMotionData* pkSpawn = nullptr;
	ASSERT_TRUE(pkRace->GetMotionDataPointer(MOTION_MODE_GENERAL, MOTION_SPAWN, 0, &pkSpawn));
	EXPECT_EQ(pkSpawn->GetMotionFileName(), c_strFolder + "spawn.msa");
	CRaceData::Delete(pkRace);
}

// Creating a race does not select it, and creating it twice reports an error.
TEST(RaceManager, CreateSelectNamesAndClear)
{
	CRaceWorld kWorld;
	ASSERT_TRUE(kWorld.Seal());
	CRaceManager& rkRaces = kWorld.Races();
	rkRaces.CreateRace(7);
	EXPECT_NE(ErrorsOf([&] { rkRaces.CreateRace(7); }).find("RaceManager::CreateRace : Race 7 already created"), std::string::npos);
	EXPECT_EQ(rkRaces.GetSelectedRaceDataPointer(), nullptr);
	rkRaces.SelectRace(7);
	CRaceData* pkSeven = rkRaces.GetSelectedRaceDataPointer();
	ASSERT_NE(pkSeven, nullptr);
	EXPECT_EQ(pkSeven->GetRace(), 7u);
	rkRaces.SelectRace(8);	// not present: the selection stays
	EXPECT_EQ(rkRaces.GetSelectedRaceDataPointer(), pkSeven);

	// The path is put before a plain name, but a name starting with a dot is returned as it is,
	// whether or not a slash follows the dot.
	rkRaces.SetPathName("d:/vesk work/pc/");
	EXPECT_STREQ(rkRaces.GetFullPathFileName("shape.msm"), "d:/vesk work/pc/shape.msm");
	EXPECT_STREQ(rkRaces.GetFullPathFileName("./local.msm"), "./local.msm");
	EXPECT_STREQ(rkRaces.GetFullPathFileName(".hidden"), ".hidden");

	rkRaces.ClearRaces();
	EXPECT_EQ(rkRaces.GetRaceCount(), 0u);
	// The selection has to be dropped along with the races, or it would still point at a race that
	// was cleared.
	EXPECT_EQ(rkRaces.GetSelectedRaceDataPointer(), nullptr);
}

// Two tries at the same missing race must both search five folders, so a race whose files turn up
// later can still be found.
TEST(RaceManager, AFailedLoadIsNotRemembered)
{
	CRaceWorld kWorld;
	ASSERT_TRUE(kWorld.Seal());
	kWorld.Races().RegisterRaceName(101, "ghost");
	CRaceData* pkRace = nullptr;
	for (int i = 0; i < 2; ++i)
	{
		kWorld.StartRecording();
		// The returned error text is not needed here; the wrapper just captures what the failing
		// call reports.
		ErrorsOf([&] { EXPECT_FALSE(kWorld.Races().GetRaceDataPointer(101, &pkRace)); });
		EXPECT_EQ(DefinitionLookups(kWorld.GetLookups()).size(), 5u);	// searched again
	}
}

// The lookup itself is exact. WAIT2 is in the table and WAIT3 is not; cutting characters is the
// job of the motion list loader. An index of -1 marks a name that must not be found.
TEST(MotionTable, NamesOfTheMotionList)
{
	struct SCase { const char* c_szName; int iIndex; };
	// A trailing number does not mean the same thing everywhere. WAIT and WAIT2 share index 1, but
	// COMBO_ATTACK1 follows COMBO_ATTACK as 15 after 14, SPECIAL5 is 33 + 5 and SKILL5 is 170 + 5.
	const SCase c_akCases[] = {
		{"WAIT", 1}, {"WAIT2", 1}, {"WALK1", 2}, {"RUN2", 3}, {"FRONT_DAMAGE3", 5}, {"FRONT_KNOCKDOWN1", 6},
		{"FRONT_STANDUP", 7}, {"BACK_DAMAGE1", 8}, {"BACK_KNOCKDOWN", 9}, {"BACK_STANDUP1", 10}, {"DEAD", 11},
		{"FRONT_DEAD2", 11}, {"BACK_DEAD2", 12}, {"NORMAL_ATTACK2", 13}, {"COMBO_ATTACK", 14}, {"COMBO_ATTACK1", 15},
		{"COMBO_ATTACK2", 16}, {"SPAWN", 25}, {"STOP", 32}, {"SPECIAL", 33}, {"SPECIAL5", 38}, {"SKILL1", 171},
		{"SKILL5", 175}, {"SKILL", -1}, {"wait", -1}, {"WAIT3", -1}, {"", -1},
	};
	for (const SCase& c : c_akCases)
	{
		uint16_t wIndex = 0;
		EXPECT_EQ(GetMotionIndexByName(c.c_szName, &wIndex), c.iIndex >= 0) << c.c_szName;
		if (c.iIndex >= 0)
		{
			EXPECT_EQ(wIndex, c.iIndex) << c.c_szName;
		}
	}
	// The key packs three values: the variant 2 in the low byte, the motion index 3 (RUN) from bit
	// 8 and the mode 9 from bit 24, so 0x09000000 + 0x300 + 2.
	EXPECT_EQ(MakeMotionKey(MOTION_MODE_HORSE, MOTION_RUN, 2), 0x09000302u);
}
