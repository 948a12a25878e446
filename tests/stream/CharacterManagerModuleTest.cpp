// The chrmgr module over a race manager of the test's own, read back where the scripts cannot
// look: what the race methods store on the selected race, the percentages of the motion methods,
// the direction-line toggle, and the motion report the game stream queues byte for byte.
#include "ScriptTestEnvironment.h"

#include "actor/RaceData.h"
#include "actor/RaceManager.h"
#include "actor/RaceMotionTable.h"
#include "stream/PythonNetworkStream.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManagerModule.h"
#include "game/PythonPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	// A motion data file that loads (its animation need not exist for the variant to count).
	const char c_szMotionFile[] = "ScriptType MotionData\n\nMotionFileName \"kos.msa\"\nMotionDuration 1.0\n";

	struct SWorld
	{
		CRaceManager         kRaces;
		CPythonPlayer        kPlayer;
		CPythonNetworkStream kStream;

		explicit SWorld(int iSend = 4096)
		{
			k4test::Launcher();
			kStream.SetSendBufferSize(iSend);
			k4test::WriteFile("kos.msd", c_szMotionFile);
			EXPECT_TRUE(k4test::Run("import chrmgr, chr\nchrmgr.CreateRace(7)\nchrmgr.SelectRace(7)\nchrmgr.SetPathName('')\n"
			                        "chrmgr.RegisterMotionMode(1)"));
		}

		CRaceData& Race() { return *kRaces.GetSelectedRaceDataPointer(); }

		std::vector<uint8_t> Sent()
		{
			const uint8_t* c_pb = kStream.GetSendData();
			return std::vector<uint8_t>(c_pb, c_pb + kStream.GetSendBufferSize());
		}

		std::vector<int> Percentages(uint16_t wMotion)
		{
			const CRaceData::TMotionVector* c_pk = nullptr;
			std::vector<int> vec;
			if (Race().GetMotionVectorPointer(MOTION_MODE_GENERAL, wMotion, &c_pk))
				for (const CRaceData::SMotion& c_rk : *c_pk)
					vec.push_back(c_rk.byPercentage);
			return vec;
		}
	};

	// 57 bytes: header 22, the name in 25 bytes, the text in 31 (at most 30 characters).
	std::vector<uint8_t> Report(const std::string& c_strName, const std::string& c_strText)
	{
		std::vector<uint8_t> vec(57, 0);
		vec[0] = 22;
		for (size_t i = 0; i < c_strName.size() && i < 25; ++i)
			vec[1 + i] = uint8_t(c_strName[i]);
		for (size_t i = 0; i < c_strText.size() && i < 30; ++i)
			vec[26 + i] = uint8_t(c_strText[i]);
		return vec;
	}

	std::string RunError(const std::string& c_strCall)
	{
		EXPECT_TRUE(k4test::Run("try:\n\t" + c_strCall + "\n\terror = 'none'\nexcept RuntimeError as e:\n\terror = str(e)\n"));
		return k4test::Global("error");
	}
}

TEST(CharacterManagerModuleRace, PercentagesAreHeldToZeroToOneHundred)
{
	SWorld w;
	ASSERT_TRUE(k4test::Run("for p in ((), (250,), (-5,), (40,), ('x',), (100,), (256,)):\n"
	                        "\tchrmgr.RegisterMotionData(1, 5, 'kos.msd', *p)\n"));
	// Absent and not an integer read as 0; a negative one is 0 too, not its byte (251).
	EXPECT_EQ(w.Percentages(MOTION_DAMAGE), (std::vector<int>{0, 100, 0, 40, 0, 100, 100}));
	EXPECT_TRUE(k4test::Run("chrmgr.SetMotionRandomWeight(1, 5, 3, -3)\nchrmgr.SetMotionRandomWeight(1, 5, 1, 70)"));
	EXPECT_EQ(w.Percentages(MOTION_DAMAGE), (std::vector<int>{0, 70, 0, 0, 0, 100, 100}));
	EXPECT_EQ(RunError("chrmgr.SetMotionRandomWeight(1, 5, 7, 10)"), "Failed to SetMotionRandomWeight");
	EXPECT_EQ(RunError("chrmgr.SetMotionRandomWeight(1, 6, 0, 10)"), "Failed to SetMotionRandomWeight");
	EXPECT_EQ(RunError("chrmgr.SetMotionRandomWeight(2, 5, 0, 10)"), "Failed to SetMotionRandomWeight");
	// Indices narrow to 16 bits: motion 65541 is motion 5.
	ASSERT_TRUE(k4test::Run("chrmgr.RegisterMotionData(1, 65541, 'kos.msd', 9)"));
	ASSERT_FALSE(w.Percentages(MOTION_DAMAGE).empty());
	EXPECT_EQ(w.Percentages(MOTION_DAMAGE).back(), 9);
	EXPECT_TRUE(w.Sent().empty()) << "registered motions are not reported";
}

TEST(CharacterManagerModuleRace, TheRaceMethodsStoreOnTheSelectedRace)
{
	SWorld w;
	ASSERT_TRUE(k4test::Run("chrmgr.SetShapeModel(3, 'a/body.gr2')\n"
	                        "chrmgr.AppendShapeSkin(3, 0, 'a/skin.dds', 'b.dds')\n"
	                        "chrmgr.RegisterAttachingBoneName(1, 'Bip01 R Hand')\n"
	                        "chrmgr.RegisterNormalAttack(1, 13)\n"
	                        "chrmgr.ReserveComboAttack(1, 3)\n"
	                        "chrmgr.RegisterComboAttack(1, 2, 15)\n"
	                        "chrmgr.RegisterComboAttack(1, 3, 16)\n"
	                        "chrmgr.ReserveComboAttackNew(1, 2, 2)\n"
	                        "chrmgr.RegisterComboAttackNew(1, 2, 1, 17)\n"
	                        "chrmgr.SetPathName('d:/vesk work/npc/')\n"));
	CRaceData::SShapeData* pkShape = w.Race().GetShapeDataPointer(3);
	ASSERT_NE(pkShape, nullptr);
	EXPECT_EQ(pkShape->m_stModelFileName, "a/body.gr2");
	ASSERT_EQ(pkShape->m_kVct_kSkin.size(), 1u);
	EXPECT_EQ(pkShape->m_kVct_kSkin[0].m_stDstFileName, "b.dds");
	const char* c_szBone = nullptr;
	ASSERT_TRUE(w.Race().GetAttachingBoneName(1, &c_szBone));
	EXPECT_STREQ(c_szBone, "Bip01 R Hand");
	uint16_t wAttack = 0;
	ASSERT_TRUE(w.Race().GetNormalAttackIndex(1, &wAttack));
	EXPECT_EQ(wAttack, 13);
	CRaceData::TComboData* pkCombo = nullptr;
	ASSERT_TRUE(w.Race().GetComboDataPointer(1, 0, &pkCombo));
	EXPECT_EQ(*pkCombo, (CRaceData::TComboData{0, 0, 15}));	// index 3 is outside the three slots
	ASSERT_TRUE(w.Race().GetComboDataPointer(1, 2, &pkCombo));
	EXPECT_EQ(*pkCombo, (CRaceData::TComboData{0, 17}));
	EXPECT_STREQ(w.kRaces.GetFullPathFileName("x.msm"), "d:/vesk work/npc/x.msm");

	// Another race takes the next calls; the first keeps what it has.
	ASSERT_TRUE(k4test::Run("chrmgr.CreateRace(8)\nchrmgr.SelectRace(8)\nchrmgr.RegisterNormalAttack(1, 14)"));
	CRaceData* pkSeven = nullptr;
	ASSERT_TRUE(w.kRaces.GetRaceDataPointer(7, &pkSeven));
	ASSERT_TRUE(pkSeven->GetNormalAttackIndex(1, &wAttack));
	EXPECT_EQ(wAttack, 13);
}

TEST(CharacterManagerModuleReport, AMotionThatDidNotRegisterIsReportedByteForByte)
{
	{
		SWorld w;
		w.kPlayer.SetName("Kurt");
		ASSERT_TRUE(k4test::Run("chrmgr.RegisterCacheMotionData(1, 5, 'yok.msd')"));
		EXPECT_EQ(w.Sent(), Report("Kurt", "5 yok.msd"));
	}
	{
		// The file name as the script gave it, not under the path; the plain method reports nothing.
		SWorld w;
		w.kPlayer.SetName("Kurt");
		ASSERT_TRUE(k4test::Run("chrmgr.SetPathName('d:/vesk work/monster/wolf/')\nchrmgr.RegisterMotionData(1, 5, 'yok.msd')\n"
		                        "chrmgr.RegisterCacheMotionData(1, 65535, 'a/yok.msd', 50)"));
		EXPECT_EQ(w.Sent(), Report("Kurt", "65535 a/yok.msd"));
	}
	{
		// A mode that is not registered does not register the motion either.
		SWorld w;
		ASSERT_TRUE(k4test::Run("chrmgr.RegisterCacheMotionData(4, 1, 'kos.msd')"));
		EXPECT_EQ(w.Sent(), Report("", "1 kos.msd"));
	}
}

TEST(CharacterManagerModuleReport, LongNamesAreCutToTheirFields)
{
	SWorld w;
	const std::string c_strName(30, 'n');
	w.kPlayer.SetName(c_strName.c_str());
	ASSERT_TRUE(k4test::Run("chrmgr.RegisterCacheMotionData(1, 123, 'd:/vesk work/a/very/long/name.msd')"));
	const std::vector<uint8_t> c_vecSent = w.Sent();
	ASSERT_EQ(c_vecSent.size(), 57u);
	// All 25 bytes of the name field carry name characters; the text keeps its last byte zero.
	EXPECT_EQ(std::string(c_vecSent.begin() + 1, c_vecSent.begin() + 26), std::string(25, 'n'));
	EXPECT_EQ(std::string(c_vecSent.begin() + 26, c_vecSent.begin() + 56), std::string("123 d:/vesk work/a/very/long/n"));
	EXPECT_EQ(c_vecSent[56], 0);
}

TEST(CharacterManagerModuleReport, AFullBufferTakesNothingOfTheReport)
{
	{
		SWorld w(56);
		ASSERT_TRUE(k4test::Run("chrmgr.RegisterCacheMotionData(1, 5, 'yok.msd')"));
		EXPECT_TRUE(w.Sent().empty());
		EXPECT_FALSE(w.kStream.SendMotionDataReport("a", "b", 1));
	}
	SWorld w(64);
	EXPECT_TRUE(w.kStream.SendMotionDataReport(nullptr, nullptr, 0));
	EXPECT_EQ(w.Sent(), Report("", "0 "));
}

TEST(CharacterManagerModuleRace, WithoutARaceTheRaceMethodsRaiseAndChangeNothing)
{
	CRaceManager kRaces;
	k4test::Launcher();
	for (const char* c_szCall : {"chrmgr.SetShapeModel(0, 'a')", "chrmgr.LoadRaceData('a.msm')", "chrmgr.RegisterMotionMode(1)",
	                             "chrmgr.RegisterMotionData(1, 1, 'kos.msd')", "chrmgr.RegisterCacheMotionData(1, 1, 'kos.msd')",
	                             "chrmgr.ReserveComboAttackNew(1, 0, 2)"})
		EXPECT_EQ(RunError(std::string("import chrmgr\n\t") + c_szCall), "RaceData has not selected!") << c_szCall;
	EXPECT_EQ(kRaces.GetRaceCount(), 0u);
}

TEST(CharacterManagerModuleDirectionLine, ThreeTogglesLeaveTheLinesOn)
{
	k4test::Launcher();
	ResetCharacterManagerModuleState();
	CInstanceBase::SetDirectionLine(false);
	std::vector<bool> vecSeen;
	for (int i = 0; i < 4; ++i)
	{
		ASSERT_TRUE(k4test::Run("import chrmgr\nchrmgr.ToggleDirectionLine()"));
		vecSeen.push_back(IsShowDirectionLine());
	}
	EXPECT_EQ(vecSeen, (std::vector<bool>{true, false, true, false}));
	ResetCharacterManagerModuleState();
	CInstanceBase::SetDirectionLine(false);
}
