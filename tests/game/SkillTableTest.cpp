// The skill records from "SkillDesc.txt", "SkillTable.txt" and per-skill group files, written by
// the table writer: field counts, defaults, the grade motions and their limit, levels, damage
// formulas, attributes, icons and missing files.
#include "game/GameSwitches.h"
#include "game/PythonSkill.h"
#include "base/UldaPackManager.h"
#include "tools/k4proto/SkillFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	using SSkillData = CPythonSkill::SSkillData;

	// Fills in just enough for a line that loads. Tests then set the one or two fields they are
	// about and leave the rest to the record's own defaults.
	SSkillDescRecord Desc(uint32_t dwIndex, const char* c_szJob = "WARRIOR", const char* c_szName = "Slash")
	{
		SSkillDescRecord k;
		k.dwIndex = dwIndex;
		k.strJob = c_szJob;
		k.strName = c_szName;
		k.strIcon = "slash";
		return k;
	}

	SSkillTableRecord Table(uint32_t dwIndex)
	{
		SSkillTableRecord k;
		k.dwIndex = dwIndex;
		return k;
	}

	// Goes through the writer and the memory loader, so a test names fields and never counts tabs.
	// The result is the loader's own, which is false when a line fails the load.
	bool LoadDesc(CPythonSkill& rk, const std::vector<SSkillDescRecord>& c_rvec)
	{
		const std::string c_str = WriteSkillDesc(c_rvec);
		return rk.RegisterSkillDescFromMemory("SkillDesc.txt", c_str.data(), uint32_t(c_str.size()));
	}

	bool LoadTable(CPythonSkill& rk, const std::vector<SSkillTableRecord>& c_rvec)
	{
		const std::string c_str = WriteSkillTable(c_rvec);
		return rk.RegisterSkillTableFromMemory("SkillTable.txt", c_str.data(), uint32_t(c_str.size()));
	}

	// Looks a record up and marks the test failed if it is missing. It returns a reference, so
	// ASSERT_TRUE can't be used here; the static default record lets the caller's checks go on
	// without a null pointer.
	const SSkillData& Get(const CPythonSkill& c_rk, uint32_t dwIndex)
	{
		static const SSkillData s_kMissing;
		const SSkillData* c_p = nullptr;
		EXPECT_TRUE(c_rk.GetSkillData(dwIndex, &c_p)) << dwIndex;
		return c_p ? *c_p : s_kMissing;
	}

	// gtest builds a new fixture for each test, so m_kSkill starts without records. The switches
	// are not part of it and have to be reset by hand.
	class SkillTable : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// These switches are global and change how skills load and which motion they use. They
			// are set here and again in TearDown, so neither an earlier test nor a later one sees
			// another's values.
			SetSkillEffectUpgradeEnable(0);
			SetVeskServiceSwitch(false);
			SetDefaultCodePageSwitch(949);
		}
		void TearDown() override
		{
			SetSkillEffectUpgradeEnable(0);
			SetVeskServiceSwitch(false);
			SetDefaultCodePageSwitch(949);
		}
		CPythonSkill m_kSkill;
	};
}

TEST_F(SkillTable, DescriptionFieldsAndDefaults)
{
	SSkillDescRecord k = Desc(3, "warrior", "Three Way Cut");
	k.strGrade1Name = "Three Way Cut M";
	k.strDescription = "Cuts three ways.";
	// The blank condition in the middle is dropped rather than kept as an empty entry, so two
	// remain.
	k.vecConditions = {"A sword", "", "Level 5"};
	k.strAttributes = "MELEE_ATTACK||TOGGLE";
	k.strNeedWeapons = "SWORD|TWO_HANDED";
	k.strMotion = "41";
	k.strTargetCountFormula = "1+k";
	k.vecAffects = {{"Damage %.0f-%.0f", "k*10", "k*20"}, {"Speed %.0f", "5", ""}};
	ASSERT_TRUE(LoadDesc(m_kSkill, {k}));
	const SSkillData& d = Get(m_kSkill, 3);
	EXPECT_EQ(d.dwSkillIndex, 3u);
	// The job was written as "warrior" in lower case and still gives an active skill.
	EXPECT_EQ(d.byType, CPythonSkill::SKILL_TYPE_ACTIVE);
	EXPECT_EQ(d.strName, "Three Way Cut");
	EXPECT_EQ(d.GradeData[0].strName, "Three Way Cut");
	EXPECT_EQ(d.GradeData[1].strName, "Three Way Cut M");
	EXPECT_EQ(d.GradeData[2].strName, "Three Way Cut");	// empty: the name
	EXPECT_EQ(d.strDescription, "Cuts three ways.");
	EXPECT_EQ(d.ConditionDataVector, (std::vector<std::string>{"A sword", "Level 5"}));
	// 0xA is 0x8 and 0x2, one bit for each of the two named attributes.
	EXPECT_EQ(d.dwSkillAttribute, 0xAu);	// the empty piece is skipped
	EXPECT_EQ(d.dwNeedWeapon, 9u);
	EXPECT_EQ(d.wMotionIndex, 41);
	EXPECT_EQ(d.bNoMotion, 0);
	EXPECT_EQ(d.strTargetCountFormula, "1+k");
	ASSERT_EQ(d.AffectDataVector.size(), 2u);
	EXPECT_EQ(d.AffectDataVector[1].strAffectDescription, "Speed %.0f");
	EXPECT_EQ(d.AffectDataVector[1].strAffectMaxFormula, "");
	// No maximum level or level-up point was given, so 20 and 1 are the defaults.
	EXPECT_EQ(d.byMaxLevel, 20);
	EXPECT_EQ(d.byLevelUpPoint, 1);
	EXPECT_EQ(d.strIconFileName, "");
	EXPECT_EQ(d.GetTargetRange(), 170u);	// melee
	EXPECT_TRUE(d.IsToggleSkill());
	EXPECT_TRUE(d.CanUseSkill());
}

// A file no line of which gives a skill loads nothing and says so in a line naming the file,
// but is no failed load (the locale's later tables still follow); one good line among the bad
// ones is enough to load a skill and needs no such line.
TEST_F(SkillTable, AFileWithoutASkillLoadsNothingWithALine)
{
	std::string strNoise;
	// A fixed seed makes the same 5000 bytes on every run, so a failure can be repeated. The top
	// byte is taken because the low bits of such a generator repeat after a short cycle.
	for (uint32_t i = 0, dwSeed = 68; i < 5000; ++i)
	{
		dwSeed = dwSeed * 1103515245u + 12345u;
		strNoise.push_back(char(dwSeed >> 24));
	}
	const struct
	{
		const char* c_szName;
		std::string strText;
		bool        bHasSkill;
	} c_akCases[] = {
		{"noise", strNoise, false},
		{"empty", "", false},
		{"only bad lines", "\r\n0\tWARRIOR\tZero\r\n7\r\nx\tWARRIOR\r\n", false},
		{"noise and one good line", strNoise + "\n" + WriteSkillDesc({Desc(5)}), true},
	};
	for (const auto& c : c_akCases)
	{
		// Empties the manager, so a skill found below can only come from this case's text.
		m_kSkill.Destroy();
		testing::internal::CaptureStderr();
		EXPECT_TRUE(m_kSkill.RegisterSkillDescFromMemory("locale/vesk/SkillDesc.txt", c.strText.data(), uint32_t(c.strText.size())))
			<< c.c_szName;
		const std::string c_strErrors = testing::internal::GetCapturedStderr();
		// The line must be absent exactly when a skill was loaded, hence the comparison with
		// bHasSkill instead of a plain true or false.
		EXPECT_EQ(c_strErrors.find("CPythonSkill::RegisterSkillDesc(locale/vesk/SkillDesc.txt) - no line of its") == std::string::npos,
		          c.bHasSkill) << c.c_szName << "\n" << c_strErrors;
		const SSkillData* c_p = nullptr;
		EXPECT_EQ(m_kSkill.GetSkillData(5, &c_p), c.bHasSkill) << c.c_szName;
	}
}

TEST_F(SkillTable, BadLinesAreSkippedAndTheRestRead)
{
	const std::string c_strText = std::string("\r\n0\tWARRIOR\tZero\r\n7\r\nx\tWARRIOR\r\n") + "9\tDRAGON\tOdd\r\n"
		+ WriteSkillDesc({Desc(5)});
	testing::internal::CaptureStderr();
	EXPECT_TRUE(m_kSkill.RegisterSkillDescFromMemory("SkillDesc.txt", c_strText.data(), uint32_t(c_strText.size())));
	const std::string c_strErrors = testing::internal::GetCapturedStderr();
	// An index of 0 is refused with the same error as text that is no number, so 0 can't be used
	// for a skill.
	EXPECT_NE(c_strErrors.find("SkillDesc.line(2).NO_INDEX_ERROR"), std::string::npos) << c_strErrors;
	EXPECT_NE(c_strErrors.find("SkillDesc.line(3).NO_JOB_ERROR"), std::string::npos) << c_strErrors;
	EXPECT_NE(c_strErrors.find("SkillDesc.line(4).NO_INDEX_ERROR"), std::string::npos) << c_strErrors;
	EXPECT_NE(c_strErrors.find("CPythonSkill::RegisterSkillDesc(dwSkillIndex=9, strType=DRAGON).STRANGE_SKILL_TYPE"), std::string::npos) << c_strErrors;
	const SSkillData* c_p = nullptr;
	EXPECT_FALSE(m_kSkill.GetSkillData(0, &c_p));
	EXPECT_FALSE(m_kSkill.GetSkillData(7, &c_p));
	// An unknown type leaves the new record with its defaults.
	ASSERT_TRUE(m_kSkill.GetSkillData(9, &c_p));
	EXPECT_EQ(c_p->strName, "");
	EXPECT_EQ(Get(m_kSkill, 5).strName, "Slash");
	EXPECT_FALSE(m_kSkill.RegisterSkillDesc("locale/none/SkillDesc.txt"));	// no pack manager, no file
}

TEST_F(SkillTable, StrangeAttributesAndWeaponsAreReported)
{
	SSkillDescRecord k = Desc(4);
	k.strAttributes = "NEED_TARGET|FLYING";
	k.strNeedWeapons = "BOW|SPOON";
	testing::internal::CaptureStderr();
	ASSERT_TRUE(LoadDesc(m_kSkill, {k}));
	const std::string c_strErrors = testing::internal::GetCapturedStderr();
	EXPECT_NE(c_strErrors.find("CPythonSkill::RegisterSkillDesc(dwSkillIndex=4) - Strange Skill Attribute(FLYING)"), std::string::npos);
	EXPECT_NE(c_strErrors.find("CPythonSkill::RegisterSkillDesc(dwSkillIndex=4) - Strange Skill Need Weapon(SPOON)"), std::string::npos);
	// An unknown piece is reported but doesn't spoil the field: NEED_TARGET still sets its bit,
	// and so does BOW in the weapon mask.
	EXPECT_EQ(Get(m_kSkill, 4).dwSkillAttribute, 1u);
	EXPECT_EQ(Get(m_kSkill, 4).dwNeedWeapon, 4u);
}

TEST_F(SkillTable, MotionByFieldCount)
{
	struct SCase
	{
		const char* c_szName;
		size_t      uFields;
		const char* c_szMotion;
		int32_t     iNoMotion;
		uint16_t    wMotion;
	};
	// The field count decides how much of the line is written. With 13 fields the motion "55" is
	// never in the text, so the motion stays 0 and bNoMotion keeps its 0; an empty motion field
	// that is present sets bNoMotion to 1.
	const SCase c_akCases[] = {
		{"13 fields: no motion unchanged, motion 0", 13, "55", 0, 0},
		{"14 fields, empty motion: no motion", 15, "", 1, 0},
		{"a motion number", 15, "55", 0, 55},
	};
	for (const SCase& c : c_akCases)
	{
		// A manager for each case, so that no motion value is left over from the case before.
		CPythonSkill kSkill;
		SSkillDescRecord k = Desc(2);
		k.uFieldCount = c.uFields;
		k.strMotion = c.c_szMotion;
		k.strGradeMotionCount = "1";
		ASSERT_TRUE(LoadDesc(kSkill, {k})) << c.c_szName;
		EXPECT_EQ(Get(kSkill, 2).bNoMotion, c.iNoMotion) << c.c_szName;
		EXPECT_EQ(Get(kSkill, 2).wMotionIndex, c.wMotion) << c.c_szName;
	}
	// Exactly 14 fields (the motion field last and empty would be dropped): an empty field 13
	// followed by the grade count field.
	const std::string c_strLine = "2\tWARRIOR\tSlash\t\t\t\t\t\t\t\t\t\tslash\t\t1\r\n";
	CPythonSkill kSkill;
	ASSERT_TRUE(kSkill.RegisterSkillDescFromMemory("SkillDesc.txt", c_strLine.data(), uint32_t(c_strLine.size())));
	EXPECT_EQ(Get(kSkill, 2).bNoMotion, 1);
	EXPECT_EQ(Get(kSkill, 2).wMotionIndex, 0);
}

TEST_F(SkillTable, GradeMotionsAndTheUpgradeSwitch)
{
	SSkillDescRecord k = Desc(1);
	k.strMotion = "100";
	k.strGradeMotionCount = "2";
	ASSERT_TRUE(LoadDesc(m_kSkill, {k}));
	const SSkillData& d = Get(m_kSkill, 1);
	// With a grade motion count of 2, grades 0 and 1 get the base motion plus 25 per grade, here
	// 100 and 125. The grades past the count fall back to the base motion.
	EXPECT_EQ(d.GradeData[0].wMotionIndex, 100);
	EXPECT_EQ(d.GradeData[1].wMotionIndex, 125);
	EXPECT_EQ(d.GradeData[2].wMotionIndex, 100);
	EXPECT_EQ(d.GradeData[3].wMotionIndex, 100);
	EXPECT_EQ(d.GetSkillMotionIndex(1), 100);	// switch off
	// The switch is read when the motion is asked for, not when the table is loaded, so the same
	// record now answers differently.
	SetSkillEffectUpgradeEnable(1);
	EXPECT_EQ(d.GetSkillMotionIndex(1), 125);
	EXPECT_EQ(d.GetSkillMotionIndex(-1), 100);
	EXPECT_EQ(d.GetSkillMotionIndex(4), 100);
	EXPECT_EQ(d.GetSkillMotionIndex(-2), 100);	// never an index before the grades
}

// A grade motion count above 4 fails the load, but only that line is left: the lines after it
// are still read.
TEST_F(SkillTable, AGradeMotionCountAboveFourFailsTheLoadButReadsTheRest)
{
	SSkillDescRecord kBad = Desc(6, "WARRIOR", "Too Many");
	kBad.strMotion = "10";
	kBad.strGradeMotionCount = "5";
	kBad.strLevelLimit = "30";
	SSkillDescRecord kAfter = Desc(8, "WARRIOR", "After");
	kAfter.strMotion = "20";
	kAfter.strGradeMotionCount = "4";
	testing::internal::CaptureStderr();
	// The bad line stands between two good ones, to show that reading goes on after it although
	// the call returns false.
	EXPECT_FALSE(LoadDesc(m_kSkill, {Desc(5), kBad, kAfter}));
	const std::string c_strErrors = testing::internal::GetCapturedStderr();
	EXPECT_NE(c_strErrors.find("Too Many[5] \xB0\xA1 \xB5\xEE\xB1\xDE \xC1\xA6\xC7\xD1[4]\xC0\xBB \xB3\xD1\xBE\xEE\xB0\xAC\xBD\xC0\xB4\xCF\xB4\xD9."), std::string::npos) << c_strErrors;
	EXPECT_EQ(Get(m_kSkill, 8).strName, "After");
	// The largest count allowed is 4, so the last grade is 20 + 3 * 25 = 95.
	EXPECT_EQ(Get(m_kSkill, 8).GradeData[3].wMotionIndex, 95);
	EXPECT_EQ(Get(m_kSkill, 6).byLevelLimit, 0);	// the rest of that line is not applied
	// The count is refused before any grade motion is stored, so not even the base motion 10
	// reaches this grade.
	EXPECT_EQ(Get(m_kSkill, 6).GradeData[1].wMotionIndex, 0);
}

TEST_F(SkillTable, LevelLimitAndMaxLevel)
{
	struct SCase
	{
		const char* c_szLimit;
		const char* c_szMax;
		uint8_t     byLimit;
		uint8_t     byMax;
	};
	// Without a maximum level of its own, a skill limited to level 30 gets 30 as its maximum,
	// while limits of 1 or none keep the default 20. A given maximum is taken as it is.
	const SCase c_akCases[] = {
		{"1", "", 1, 20},
		{"30", "", 30, 30},
		{"", "", 0, 20},
		{"30", "40", 30, 40},
	};
	for (const SCase& c : c_akCases)
	{
		CPythonSkill kSkill;
		SSkillDescRecord k = Desc(2);
		k.strLevelLimit = c.c_szLimit;
		k.strMaxLevel = c.c_szMax;
		ASSERT_TRUE(LoadDesc(kSkill, {k}));
		EXPECT_EQ(Get(kSkill, 2).byLevelLimit, c.byLimit) << c.c_szLimit << "/" << c.c_szMax;
		EXPECT_EQ(Get(kSkill, 2).byMaxLevel, c.byMax) << c.c_szLimit << "/" << c.c_szMax;
	}
}

TEST_F(SkillTable, TableValuesOverTheDescriptions)
{
	// The two records differ in their level limit, because the table may replace a limit of 30 but
	// not one of 1.
	SSkillDescRecord kLow = Desc(2);
	kLow.strLevelLimit = "1";
	SSkillDescRecord kHigh = Desc(3);
	kHigh.strLevelLimit = "30";
	kHigh.strMaxLevel = "30";
	// Descriptions are loaded first: table lines only fill in records that exist already.
	ASSERT_TRUE(LoadDesc(m_kSkill, {kLow, kHigh}));
	SSkillTableRecord t2 = Table(2);
	t2.strMaxLevel = "1";		// not above 1: ignored
	t2.strLevelLimit = "10";	// the record's limit is 1: ignored
	t2.strNeedSPFormula = "k*3";
	t2.strCoolTime = "10";
	t2.strContinuationSP = "2";
	t2.strRange = "700";
	SSkillTableRecord t3 = Table(3);
	t3.strMaxLevel = "40";
	t3.strLevelLimit = "10";
	ASSERT_TRUE(LoadTable(m_kSkill, {t2, t3}));
	const SSkillData& d2 = Get(m_kSkill, 2);
	EXPECT_EQ(d2.byMaxLevel, 20);
	EXPECT_EQ(d2.byLevelLimit, 1);
	EXPECT_EQ(d2.strNeedSPFormula, "k*3");
	EXPECT_EQ(d2.strCoolTimeFormula, "10");
	EXPECT_EQ(d2.strContinuationSPFormula, "2");
	EXPECT_EQ(d2.dwTargetRange, 700u);
	EXPECT_EQ(d2.GetTargetRange(), 700u);
	// The table wins over the description in both directions: the maximum rises from 30 to 40 and
	// the limit falls from 30 to 10.
	EXPECT_EQ(Get(m_kSkill, 3).byMaxLevel, 40);
	EXPECT_EQ(Get(m_kSkill, 3).byLevelLimit, 10);
	// An empty field keeps the formula, except the duration, which is always taken.
	SSkillTableRecord t2b = Table(2);
	ASSERT_TRUE(LoadTable(m_kSkill, {t2b}));
	EXPECT_EQ(Get(m_kSkill, 2).strNeedSPFormula, "k*3");
	EXPECT_EQ(Get(m_kSkill, 2).strDuration, "");
}

TEST_F(SkillTable, TableLinesOfAnotherFieldCountOrIndexAreSkipped)
{
	ASSERT_TRUE(LoadDesc(m_kSkill, {Desc(2)}));
	// Each line carries its own cool time, so if one were taken by mistake the formula would show
	// which. The call still returns true, as skipped lines are no failure.
	SSkillTableRecord t26 = Table(2);
	t26.uFieldCount = 26;
	t26.strCoolTime = "26";
	SSkillTableRecord t28 = Table(2);
	t28.uFieldCount = 28;
	t28.strCoolTime = "28";
	SSkillTableRecord tMissing = Table(99);
	tMissing.strCoolTime = "99";
	EXPECT_TRUE(LoadTable(m_kSkill, {t26, t28, tMissing}));
	EXPECT_EQ(Get(m_kSkill, 2).strCoolTimeFormula, "");
	const SSkillData* c_p = nullptr;
	// The table never creates the record for an index that had no description.
	EXPECT_FALSE(m_kSkill.GetSkillData(99, &c_p));
	EXPECT_FALSE(m_kSkill.RegisterSkillTable("locale/none/SkillTable.txt"));
}

TEST_F(SkillTable, DamageFormulaRewriting)
{
	struct SCase
	{
		uint32_t    dwIndex;
		const char* c_szDamage;
		const char* c_szMin;
		const char* c_szMax;
	};
	// For the minimum, number( becomes min(, atk becomes minatk and mwep becomes minmwep; the
	// maximum is built the same way. Index 1 also gets "* 3" at the end of both. A formula with
	// none of these names has no spread, so its maximum is emptied. 157 and 158 show where the
	// untouched indices stop.
	const SCase c_akCases[] = {
		{2, "number(10,20)+atk", "min(10,20)+minatk", "max(10,20)+maxatk"},
		{1, "number(10,20)+atk", "min(10,20)+minatk* 3", "max(10,20)+maxatk* 3"},
		{2, "mwep*2", "minmwep*2", "maxmwep*2"},
		{2, "k*40", "k*40", ""},
		{34, "number(1,2)", "old", "old max"},	// never rewritten
		{151, "number(1,2)", "old", "old max"},
		{157, "number(1,2)", "old", "old max"},
		{158, "number(1,2)", "min(1,2)", "max(1,2)"},
	};
	for (const SCase& c : c_akCases)
	{
		CPythonSkill kSkill;
		SSkillDescRecord k = Desc(c.dwIndex);
		// The old texts match no expected rewrite, so a formula that was left alone can be told
		// from one that was replaced.
		k.vecAffects = {{"Damage %.0f", "old", "old max"}};
		ASSERT_TRUE(LoadDesc(kSkill, {k}));
		SSkillTableRecord t = Table(c.dwIndex);
		t.strDamageFormula = c.c_szDamage;
		ASSERT_TRUE(LoadTable(kSkill, {t}));
		const SSkillData& d = Get(kSkill, c.dwIndex);
		EXPECT_EQ(d.AffectDataVector[0].strAffectMinFormula, c.c_szMin) << c.dwIndex << " " << c.c_szDamage;
		EXPECT_EQ(d.AffectDataVector[0].strAffectMaxFormula, c.c_szMax) << c.dwIndex << " " << c.c_szDamage;
	}
	// The maker's own service keeps the descriptions' formulas.
	CPythonSkill kSkill;
	SSkillDescRecord k = Desc(2);
	k.vecAffects = {{"Damage %.0f", "old", ""}};
	ASSERT_TRUE(LoadDesc(kSkill, {k}));
	// Has to be set before the table is loaded, since the rewriting is done during that load.
	// TearDown switches it off again.
	SetVeskServiceSwitch(true);
	SSkillTableRecord t = Table(2);
	t.strDamageFormula = "atk";
	ASSERT_TRUE(LoadTable(kSkill, {t}));
	EXPECT_EQ(Get(kSkill, 2).AffectDataVector[0].strAffectMinFormula, "old");
}

TEST_F(SkillTable, GroupFiles)
{
	// Reading skill files needs a pack manager to exist, so this one has to outlive the
	// RegisterSkill calls below.
	CUldaPackManager kPacks;
	m_kSkill.SetPathName("skill/");
	SSkillGroupFile kFile;
	kFile.strType = "SUPPORT";
	// WINGS is no known attribute: it is reported, and the other two still give 0x20002.
	kFile.vecAttributes = {"TOGGLE", "PASSIVE", "WINGS"};
	kFile.vecNeedWeapons = {"FAN"};
	kFile.dwCodePage = 1254;
	kFile.strName = "Kalkan";
	kFile.strDescription = "Bir kalkan";
	kFile.strIconFileName = "skill/common/support/shield.sub";
	kFile.vecConditions = {"First", "Second"};
	kFile.vecAffects = {{"Defence %.0f", "k*5", "k*6"}};
	// Two grades are fewer than the loader expects. It reports the count, fills the first two
	// grades and leaves the third one's name empty.
	kFile.vecGrades = {{"Kalkan M", "a.sub"}, {"Kalkan G", "b.sub"}};
	kFile.strCoolTimeFormula = "20-k";
	kFile.iRange = 300;
	kFile.iMaxLevel = 30;
	kFile.iLevelUpPoint = 2;
	// The motion index keeps the low 16 bits, so 70000 is stored as 70000 - 65536 = 4464.
	kFile.iMotionIndex = 70000;	// 16 bits
	// Two items more than a whole affect: they are left out.
	std::string strText = WriteSkillGroupFile(kFile);
	// The searched text is six characters long, the line break included, so the insertion lands
	// right after the affect's last item. An affect takes three items; five make one affect and a
	// remainder of two.
	const size_t c_uAffectEnd = strText.find("\"k*6\"\n") + 6;
	strText.insert(c_uAffectEnd, "\t\"dangling\"\n\t\"1\"\n");
	ASSERT_TRUE(WriteSkillFile("skill/shield.txt", strText));
	// The file's keys carry the prefix 1254, and the loader builds the keys it looks for from this
	// switch, so it must match before RegisterSkill is called.
	SetDefaultCodePageSwitch(1254);
	testing::internal::CaptureStderr();
	// SetPathName only stores the folder. The caller joins it with the file name, as RegisterSkill
	// takes the whole path.
	EXPECT_TRUE(m_kSkill.RegisterSkill(50, (m_kSkill.GetPathName() + "shield.txt").c_str()));
	const std::string c_strErrors = testing::internal::GetCapturedStderr();
	EXPECT_NE(c_strErrors.find("Strange Skill Attribute - CPythonSkill::RegisterSkill(dwSkillIndex=50, c_szFileName=skill/shield.txt)"), std::string::npos);
	EXPECT_NE(c_strErrors.find("Strange Grade Data Count"), std::string::npos);
	const SSkillData& d = Get(m_kSkill, 50);
	EXPECT_EQ(d.byType, CPythonSkill::SKILL_TYPE_SUPPORT);
	EXPECT_EQ(d.dwSkillAttribute, 0x20002u);
	EXPECT_EQ(d.dwNeedWeapon, 32u);
	EXPECT_EQ(d.strName, "Kalkan");
	EXPECT_EQ(d.strDescription, "Bir kalkan");
	EXPECT_EQ(d.strIconFileName, "skill/common/support/shield.sub");
	EXPECT_EQ(d.ConditionDataVector.size(), 2u);
	ASSERT_EQ(d.AffectDataVector.size(), 1u);	// the remainder of two is left out
	EXPECT_EQ(d.AffectDataVector[0].strAffectMaxFormula, "k*6");
	EXPECT_EQ(d.GradeData[1].strName, "Kalkan G");
	EXPECT_EQ(d.GradeData[2].strName, "");
	EXPECT_EQ(d.strCoolTimeFormula, "20-k");
	EXPECT_EQ(d.dwTargetRange, 300u);
	EXPECT_EQ(d.byMaxLevel, 30);
	EXPECT_EQ(d.byLevelUpPoint, 2);
	EXPECT_EQ(d.wMotionIndex, uint16_t(70000));
	EXPECT_FALSE(d.CanUseSkill());

	// Another code page: the plain keys, then none.
	SetDefaultCodePageSwitch(949);
	testing::internal::CaptureStderr();
	EXPECT_FALSE(m_kSkill.RegisterSkill(51, "skill/shield.txt"));
	EXPECT_NE(testing::internal::GetCapturedStderr().find("CPythonSkill::RegisterSkill(dwSkillIndex=51, c_szFileName=skill/shield.txt) - Failed to find [949name]"),
		std::string::npos);

	// A file for an index with a record changes nothing.
	SSkillGroupFile kOther = kFile;
	// Code page 0 writes the keys without a prefix, which the loader accepts as a fallback under
	// any code page switch, here 949.
	kOther.dwCodePage = 0;
	kOther.strName = "Other";
	ASSERT_TRUE(WriteSkillFile("skill/other.txt", WriteSkillGroupFile(kOther)));
	EXPECT_TRUE(m_kSkill.RegisterSkill(50, "skill/other.txt"));
	EXPECT_EQ(Get(m_kSkill, 50).strName, "Kalkan");
	// The same file loads under an unused index, which proves that 50 kept its name because it was
	// taken and not because the file was bad.
	EXPECT_TRUE(m_kSkill.RegisterSkill(52, "skill/other.txt"));
	EXPECT_EQ(Get(m_kSkill, 52).strName, "Other");
}

TEST_F(SkillTable, GroupFilesWithoutRequiredKeys)
{
	CUldaPackManager kPacks;
	struct SCase
	{
		const char*     c_szName;
		SSkillGroupFile kFile;
		const char*     c_szError;
	};
	// A complete file to start from. Each copy below spoils one key, so the reported error can
	// only be about that key.
	SSkillGroupFile kGood;
	kGood.strType = "active";
	kGood.strName = "Cut";
	kGood.strIconFileName = "cut.sub";
	SSkillGroupFile kNoType = kGood;
	kNoType.strType.clear();
	SSkillGroupFile kOddType = kGood;
	kOddType.strType = "dragon";
	SSkillGroupFile kNoIcon = kGood;
	kNoIcon.strIconFileName.clear();
	const SCase c_akCases[] = {
		{"no type", kNoType, "- Failed to find key [type]"},
		{"odd type", kOddType, "Strange Skill Type - CPythonSkill::RegisterSkill(dwSkillIndex=9"},
		{"no icon", kNoIcon, "- Failed to find [iconfilename]"},
	};
	for (const SCase& c : c_akCases)
	{
		ASSERT_TRUE(WriteSkillFile("g.txt", WriteSkillGroupFile(c.kFile)));
		testing::internal::CaptureStderr();
		EXPECT_FALSE(m_kSkill.RegisterSkill(9, "g.txt")) << c.c_szName;
		EXPECT_NE(testing::internal::GetCapturedStderr().find(c.c_szError), std::string::npos) << c.c_szName;
		const SSkillData* c_p = nullptr;
		// A failed load must leave no record behind. Index 9 is used again by the next case, and
		// an index with a record would return true without reading the file.
		EXPECT_FALSE(m_kSkill.GetSkillData(9, &c_p)) << c.c_szName;
	}
	testing::internal::CaptureStderr();
	EXPECT_FALSE(m_kSkill.RegisterSkill(9, "missing.txt"));
	EXPECT_NE(testing::internal::GetCapturedStderr().find("CPythonSkill::RegisterSkill(dwSkillIndex=9, c_szFileName=missing.txt) - Failed to find file"),
		std::string::npos);
}

TEST_F(SkillTable, LookupByNameDestroyAndTheTestFile)
{
	// The higher index is loaded first, so finding 3 shows that the search follows the index and
	// not the order of loading.
	SSkillDescRecord kA = Desc(7, "WARRIOR", "Same");
	SSkillDescRecord kB = Desc(3, "WARRIOR", "Same");
	kB.strAttributes = "TOGGLE|PASSIVE";
	kB.strNeedWeapons = "DAGGER";
	kB.strMotion = "12";
	ASSERT_TRUE(LoadDesc(m_kSkill, {kA, kB}));
	const SSkillData* c_p = nullptr;
	ASSERT_TRUE(m_kSkill.GetSkillDataByName("Same", &c_p));
	EXPECT_EQ(c_p->dwSkillIndex, 3u);	// index order
	EXPECT_FALSE(m_kSkill.GetSkillDataByName("same", &c_p));
	// Writes the loaded records back as text. Here too index 3 comes first, so the first line is
	// kB's, and its one weapon DAGGER comes out as two names.
	ASSERT_TRUE(m_kSkill.WriteTestFile("test.txt"));
	CUldaPackManager kPacks;
	CMappedFile kFile;
	const void* c_pv = nullptr;
	ASSERT_TRUE(kPacks.Get(kFile, "test.txt", &c_pv));
	// The length comes from the mapped file because its bytes need not end in a zero. The copy
	// also stays valid whatever happens to the mapping.
	const std::string c_strText(static_cast<const char*>(c_pv), kFile.Size());
	EXPECT_EQ(c_strText.substr(0, c_strText.find('\n')), "Same\t\t\t\t\t\t\t\t\tTOGGLE|PASSIVE\tDAGGER|DOUBLE_SWORD\t\t12\t");
	m_kSkill.Destroy();
	EXPECT_FALSE(m_kSkill.GetSkillData(3, &c_p));
}
