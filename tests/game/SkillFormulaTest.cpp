// The skill formulas over the player's points, the formula getters' truncation and the tooltip
// descriptions, whose text is only ever a template of "%.0f" and "%%".
#include "tests/ui/EmptyPlayer.h"
#include "game/GameSwitches.h"
#include "game/PythonSkill.h"
#include "game/SkillFormula.h"
#include "base/Poly.h"
#include "base/TextCodePage.h"
#include "ui/EmptyWorld.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
	// Formulas read this player's points without being handed the object, so a test keeps one
	// alive as a local while it evaluates.
	class CPointPlayer : public uitest::CEmptyPlayer
	{
	public:
		// A point missing from the map reads as 0, and find() is used so that a read doesn't
		// insert an entry.
		uint32_t GetStatus(uint32_t dwType) override
		{
			auto it = kPoints.find(dwType);
			return it == kPoints.end() ? 0 : it->second;
		}
		std::map<uint32_t, uint32_t> kPoints;
	};

	// The formula goes into the cool time field, so GetSkillCoolTime evaluates it. The name "Test"
	// is what the error line shows in brackets.
	CPythonSkill::SSkillData Record(const char* c_szFormula)
	{
		CPythonSkill::SSkillData k;
		k.strName = "Test";
		k.strCoolTimeFormula = c_szFormula;
		return k;
	}

	// Evaluates one formula directly and returns the untruncated float. fPower is what the formula
	// sees as k, and iType picks how names such as atk are resolved.
	float Affect(const char* c_szFormula, int iType, float fPower = 0.0f)
	{
		CPoly kPoly;
		kPoly.SetStr(c_szFormula);
		return skillGetAffect(Record(c_szFormula), kPoly, fPower, iType);
	}
}

TEST(SkillFormula, VariablesReadThePlayersPointsByTable)
{
	CPointPlayer kPlayer;
	// Neighbouring names get different values, so a mix-up shows: 11 and 19 tell minatk from
	// maxatk, and 3 and 7 tell MinMWEP from minmwep. Point 204 holds 80, which HR reads whole and
	// ar reads as 0.8.
	kPlayer.kPoints = {{204, 80}, {29, 11}, {30, 19}, {1, 42}, {200, 3}, {202, 7}, {15, 9}};
	struct SCase
	{
		const char* c_szFormula;
		int         iType;
		float       fExpected;
	};
	// The type matters for atk: it gives 11 as a minimum, 19 as a maximum and 0 as a general name.
	// A name that isn't known counts as 0 and the rest still evaluates, so "Unknown+5" is 5.
	const SCase c_akCases[] = {
		{"ar", SKILL_FORMULA_GENERAL, 0.8f},
		{"HR", SKILL_FORMULA_GENERAL, 80.0f},
		{"ar", SKILL_FORMULA_MINIMUM, 0.8f},
		{"atk", SKILL_FORMULA_MINIMUM, 11.0f},
		{"atk", SKILL_FORMULA_MAXIMUM, 19.0f},
		{"atk", SKILL_FORMULA_GENERAL, 0.0f},	// not a general name
		{"minatk+maxatk", SKILL_FORMULA_GENERAL, 30.0f},
		{"minmwep", SKILL_FORMULA_GENERAL, 7.0f},	// not the same point as MinMWEP
		{"MinMWEP", SKILL_FORMULA_GENERAL, 3.0f},
		{"LV+lv+Level", SKILL_FORMULA_GENERAL, 126.0f},
		{"iq*k", SKILL_FORMULA_MAXIMUM, 18.0f},
		{"SkillPoint+k", SKILL_FORMULA_GENERAL, 4.0f},
		{"JeungJiSum+5", SKILL_FORMULA_GENERAL, 5.0f},
		{"Unknown+5", SKILL_FORMULA_GENERAL, 5.0f},
		{"MINATK", SKILL_FORMULA_GENERAL, 0.0f},	// names are case-sensitive
	};
	// With a power of 2, "iq*k" is 9 * 2 = 18, and "SkillPoint+k" is 2 + 2 = 4 because both names
	// read the power.
	for (const SCase& c : c_akCases)
		EXPECT_FLOAT_EQ(Affect(c.c_szFormula, c.iType, 2.0f), c.fExpected) << c.c_szFormula << " type " << c.iType;
}

TEST(SkillFormula, WithoutAPlayerPointsAreZero)
{
	// Fails if a player from an earlier test is still registered, since HR would then read its
	// points instead of 0.
	EXPECT_FALSE(IAbstractPlayer::IsInstance());
	EXPECT_FLOAT_EQ(Affect("HR+3", SKILL_FORMULA_GENERAL), 3.0f);
}

TEST(SkillFormula, GettersTruncateTowardZero)
{
	struct SCase
	{
		const char* c_szFormula;
		float       fPower;
		int         iExpected;
	};
	// "-k*3" at 0.5 is -1.5 and gives -1, where rounding down would give -2. Results beyond the
	// int range stop at its ends.
	const SCase c_akCases[] = {
		{"k", 0.5f, 0},
		{"2+k*10", 0.5f, 7},
		{"-k*3", 0.5f, -1},
		{"", 5.0f, 0},
		{"10^20", 0.0f, 2147483647},	// clamped, not undefined
		{"-10^20", 0.0f, -2147483647 - 1},
	};
	for (const SCase& c : c_akCases)
	{
		const CPythonSkill::SSkillData k = Record(c.c_szFormula);
		EXPECT_EQ(k.GetSkillCoolTime(c.fPower), c.iExpected) << c.c_szFormula;
	}
	// Each getter reads a formula field of its own. "1+k*2" at 0.5 is exactly 2, while "k*3" is
	// 1.5 and is cut to 1.
	CPythonSkill::SSkillData k;
	k.strNeedSPFormula = "k*40";
	k.strContinuationSPFormula = "k*4";
	k.strDuration = "k*60";
	k.strTargetCountFormula = "1+k*2";
	k.strMotionLoopCountFormula = "k*3";
	EXPECT_EQ(k.GetNeedSP(0.5f), 20);
	EXPECT_EQ(k.GetContinuationSP(0.5f), 2);
	EXPECT_EQ(k.GetDuration(0.5f), 30);
	EXPECT_EQ(k.GetTargetCount(0.5f), 2);
	EXPECT_EQ(k.GetMotionLoopCount(0.5f), 1);
}

TEST(SkillFormula, AStrangeFormulaIsReportedAndGivesZero)
{
	testing::internal::CaptureStderr();
	// The bracket is left open on purpose: the getter must return 0 and report the skill by name.
	EXPECT_EQ(Record("k*(2").GetSkillCoolTime(1.0f), 0);
	const std::string c_strErrors = testing::internal::GetCapturedStderr();
	EXPECT_NE(c_strErrors.find("skillGetAffect - Strange Formula [Test]"), std::string::npos) << c_strErrors;
	// An empty formula never reaches the evaluator: no line.
	testing::internal::CaptureStderr();
	EXPECT_EQ(Record("").GetSkillCoolTime(1.0f), 0);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SkillFormula, DescriptionTemplates)
{
	struct SCase
	{
		const char* c_szName;
		const char* c_szDescription;
		float       fMin, fMax;
		const char* c_szExpected;
	};
	// fMin fills the first "%.0f" and fMax the second. The result holds at most 64 bytes: in the
	// last case 60 digits leave room for four, so 123456 ends as 1234.
	const SCase c_akCases[] = {
		{"min and max rounded down", "Damage %.0f-%.0f", 10.7f, 20.2f, "Damage 10-20"},
		{"a percent sign", "Chance %.0f%%", 12.9f, 0.0f, "Chance 12%"},
		{"no conversion", "Plain text", 1.0f, 2.0f, "Plain text"},
		{"other conversions stay text", "%s%n%d %x %.0f %p", 3.0f, 4.0f, "%s%n%d %x 3 %p"},
		{"a third conversion stays text", "%.0f %.0f %.0f", 1.0f, 2.0f, "1 2 %.0f"},
		{"a lone percent", "100% %", 0.0f, 0.0f, "100% %"},
		{"huge values", "%.0f", 1e30f, 0.0f, "1000000015047466219876688855040"},
		{"cut to 64 bytes", "0123456789012345678901234567890123456789012345678901234567890123456789", 0, 0,
			"0123456789012345678901234567890123456789012345678901234567890123"},
		{"a value over the end is cut", "012345678901234567890123456789012345678901234567890123456789%.0f", 123456.0f, 0,
			"0123456789012345678901234567890123456789012345678901234567891234"},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(FormatSkillAffectDescription(c.c_szDescription, c.fMin, c.fMax, 949), c.c_szExpected) << c.c_szName;
	// Code page 1256 replaces the two conversions and copies the rest as it stands.
	EXPECT_EQ(FormatSkillAffectDescription("%.0f%% - %.0f", 5.5f, 9.9f, 1256), "5%% - 9");
}

TEST(SkillFormula, AffectDescriptionsOfARecord)
{
	CPointPlayer kPlayer;
	kPlayer.kPoints = {{29, 100}};
	CPythonSkill::SSkillData k;
	// The second affect has one conversion and an empty maximum formula. Its minimum is 100 * 0.25
	// = 25.
	k.AffectDataVector = {{"Damage %.0f-%.0f", "-30", "-50"}, {"Attack %.0f", "minatk*k", ""}};
	std::string str;
	ASSERT_TRUE(k.GetAffectDescription(0, 1.0f, &str));
	EXPECT_EQ(str, "Damage 30-50");	// made non-negative
	ASSERT_TRUE(k.GetAffectDescription(1, 0.25f, &str));
	EXPECT_EQ(str, "Attack 25");
	EXPECT_FALSE(k.GetAffectDescription(2, 1.0f, &str));
	// Under the text code page 1256 "%%" stays as it is.
	k.AffectDataVector[0].strAffectDescription = "%.0f%%-%.0f";
	// The text code page is shared by the whole process, so the value found here is put back at
	// the end for the tests that follow.
	const uint32_t c_dwCodePage = GetTextCodePage();
	SetTextCodePage(1256);
	ASSERT_TRUE(k.GetAffectDescription(0, 1.0f, &str));
	EXPECT_EQ(str, "30%%-50");
	SetTextCodePage(949);
	ASSERT_TRUE(k.GetAffectDescription(0, 1.0f, &str));
	EXPECT_EQ(str, "30%-50");
	SetTextCodePage(c_dwCodePage);
}

TEST(SkillFormula, NewAffectValuesTakeTheRandomBounds)
{
	CPointPlayer kPlayer;
	kPlayer.kPoints = {{29, 10}, {30, 40}};
	CPythonSkill::SSkillData k;
	// The minimum takes the lower bound of irandom with the minimum attack, 2 + 10 = 12. The
	// maximum takes the upper bound with the maximum attack, 8 + 40 = 48.
	k.AffectDataNewVector = {{"HP", "irandom(2,8)+atk"}};
	std::string strName;
	float fMin = 0.0f, fMax = 0.0f;
	ASSERT_TRUE(k.GetNewAffectData(0, 1.0f, &strName, &fMin, &fMax));
	EXPECT_EQ(strName, "HP");
	EXPECT_FLOAT_EQ(fMin, 12.0f);
	EXPECT_FLOAT_EQ(fMax, 48.0f);
	EXPECT_FALSE(k.GetNewAffectData(1, 1.0f, &strName, &fMin, &fMax));
	EXPECT_FALSE(k.GetNewAffectData(-1, 1.0f, &strName, &fMin, &fMax));
}
