// The game phase's world packets and server commands that act on characters in view, over the
// character tests' world (race 101 is the sample wolf): damage numbers, walking mode, the dig
// motion, the special effects and their files, single and dual emotions and the direction effects. No
// script window is set: these handlers call none.
#include "GameStreamTestSupport.h"

#include "actor/RaceData.h"
#include "actor/RaceMotionTable.h"
#include "stream/PythonNetworkStream.h"
#include "effect/EffectData.h"
#include "effect/EffectInstance.h"
#include "effect/EffectManager.h"
#include "game/PythonItem.h"
#include "game/PythonPlayer.h"
#include "sound/SoundData.h"
#include "sound/SoundManager.h"
#include "tests/game/CharacterHarness.h"
#include "tools/k4sound/SoundWriter.h"
#include "tools/testserver/GameWorldPackets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
	class CGameWorldCharacters : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			if (!m_kWorld.HasSample())
				GTEST_SKIP() << "no sample data in this build";
			m_kStream.SetRecvBufferSize(65536);
			m_kStream.SetSendBufferSize(65536);
			m_kStream.EnterPhaseGame();
			for (uint32_t dwVID : {5u, 6u})
				ASSERT_NE(m_kWorld.Spawn(chartest::CCharacterWorld::Record(dwVID, int32_t(dwVID) * 100, 0, CActorInstance::TYPE_ENEMY, 101)),
				          nullptr);
			m_kWorld.Recorder().Clear();
		}
		void TearDown() override { m_kWorld.Manager().Destroy(); }

		// The error output of the packets.
		std::string Feed(const std::vector<uint8_t>& c_rkBytes)
		{
			testing::internal::CaptureStderr();
			m_kStream.ProcessPacketBytes(c_rkBytes.data(), c_rkBytes.size());
			return testing::internal::GetCapturedStderr();
		}
		CInstanceBase* Character(uint32_t dwVID) { return m_kWorld.Manager().GetInstancePtr(dwVID); }
		bool Noted(uint32_t dwVID, const std::string& c_rstrNote)
		{
			const std::vector<std::string> c_kNotes = m_kWorld.Recorder().Take(dwVID);
			return std::find(c_kNotes.begin(), c_kNotes.end(), c_rstrNote) != c_kNotes.end();
		}
		static bool Has(const std::string& c_rstrText, const char* c_szPart) { return c_rstrText.find(c_szPart) != std::string::npos; }

		chartest::CCharacterWorld m_kWorld;
		CPythonPlayer             m_kPlayer;
		CPythonNetworkStream      m_kStream;
	};
}

TEST_F(CGameWorldCharacters, DamageNumbersGoToTheCharacterInView)
{
	struct SCase
	{
		uint32_t    dwVID;
		int32_t     iDamage;
		size_t      uQueued;	// the damage numbers of VID 5 afterwards
		const char* c_szError;
	};
	const SCase c_akCases[] = {
		{5, 0, 1, nullptr},	// a damage of 0 is shown
		{5, 120, 2, nullptr},
		{5, -1, 2, "Damage is equal or below 0."},
		{77, 50, 2, nullptr},	// nobody there: nothing
	};
	for (const SCase& c : c_akCases)
	{
		const std::string c_strErrors = Feed(fake::Damage(c.dwVID, 3, c.iDamage));
		EXPECT_EQ(Character(5)->GetDamageQueueSize(), c.uQueued) << c.iDamage;
		EXPECT_EQ(c.c_szError != nullptr && Has(c_strErrors, c.c_szError), c.c_szError != nullptr) << c_strErrors;
	}
}

TEST_F(CGameWorldCharacters, WalkModeAndTheDigMotion)
{
	Feed(fake::WalkMode(5, true));
	EXPECT_TRUE(Character(5)->GetGraphicThingInstancePtr()->IsWalkMode());
	Feed(fake::WalkMode(5, false));
	EXPECT_FALSE(Character(5)->GetGraphicThingInstancePtr()->IsWalkMode());

	// The digger turns to its target and pushes the dig motion as often as the packet says;
	// a count of 0 only turns it.
	Feed(fake::DigMotion(5, 6, 2));
	const std::vector<std::string> c_kNotes = m_kWorld.Recorder().Take(5);
	EXPECT_EQ(std::count(c_kNotes.begin(), c_kNotes.end(), "once motion 325"), 2);
	Feed(fake::DigMotion(5, 6, 0));
	EXPECT_FALSE(Noted(5, "once motion 325"));
	EXPECT_EQ(Feed(fake::DigMotion(77, 5, 3)), "") << "an unknown digger: nothing";
}

// Header 208: a refused name is never registered; a name that passes is registered as
// effect 507 through the effect manager (a file that is not in the packs gives its line).
TEST_F(CGameWorldCharacters, ASpecialEffectFileIsCheckedBeforeItLoads)
{
	std::string strErrors = Feed(fake::SpecialEffectFile(5, "../x.mse"));
	EXPECT_TRUE(Has(strErrors, "refused")) << strErrors;
	EXPECT_FALSE(Has(strErrors, "CInstanceBase::RegisterEffect")) << strErrors;
	strErrors = Feed(fake::SpecialEffectFile(5, "d:/vesk work/effect/etc/none.mse"));
	EXPECT_FALSE(Has(strErrors, "refused")) << strErrors;
	EXPECT_TRUE(Has(strErrors, "CInstanceBase::RegisterEffect(eEftType=507")) << strErrors;
}

TEST_F(CGameWorldCharacters, EmotionsNeedTheirCharacters)
{
	struct SCase
	{
		const char* c_szCommand;
		uint32_t    dwVID;
		const char* c_szNote;
		bool        bNoted;
	};
	const SCase c_akCases[] = {
		{"dance1 5", 5, "once motion 326", true},
		{"DANCE1 5", 5, "once motion 326", true},
		{"clap 5", 5, "once motion 306", true},
		{"dig_motion 5", 5, "once motion 325", true},
		{"joy 5", 5, "once motion 351", true},
		{"JOY 5", 5, "once motion 351", false},		// emotion words are exact
		{"dance1 77", 5, "once motion 326", false},
		{"kiss 5 6", 5, "partner begin 6", true},
		{"slap 6 5", 6, "partner begin 5", true},
		{"kiss 5 77", 5, "partner begin 77", false},	// both must exist
	};
	for (const SCase& c : c_akCases)
	{
		testing::internal::CaptureStderr();
		m_kStream.ServerCommand(c.c_szCommand);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(Noted(c.dwVID, c.c_szNote), c.bNoted) << c.c_szCommand;
		m_kWorld.Recorder().Clear();
	}
}

// A partner action holds both characters' sync until, half a second later, the first stands by
// the second: then both are synced again, face each other and play their halves.
TEST_F(CGameWorldCharacters, APartnerActionComesAfterHalfASecondAndSyncsBothAgain)
{
	CInstanceBase* pkFirst  = Character(5);
	CInstanceBase* pkSecond = Character(6);
	testing::internal::CaptureStderr();
	m_kStream.ServerCommand("kiss 5 6");
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(pkFirst->GetSyncFlag(), 0u);
	EXPECT_EQ(pkSecond->GetSyncFlag(), 0u);
	chartest::CHarness kHarness(m_kWorld);
	kHarness.Add("5", *pkFirst);
	kHarness.Add("6", *pkSecond);
	EXPECT_TRUE(chartest::With(kHarness.Run(20), "partner 6").empty()) << "not within a third of a second";
	EXPECT_EQ(pkFirst->GetSyncFlag(), 0u);
	EXPECT_FALSE(chartest::With(kHarness.Run(20), "partner 6").empty());
	EXPECT_EQ(pkFirst->GetSyncFlag(), 1u);
	EXPECT_EQ(pkSecond->GetSyncFlag(), 1u);
	const float c_fFirst  = pkFirst->GetActorInstanceRef().GetTargetRotation();
	const float c_fSecond = pkSecond->GetActorInstanceRef().GetTargetRotation();
	EXPECT_NEAR(std::fmod(std::fabs(c_fFirst - c_fSecond), 360.0f), 180.0f, 1.0f) << c_fFirst << " " << c_fSecond;
}

// Each command shows the effect file of its distance class or kind where the character stands,
// or none.
TEST_F(CGameWorldCharacters, DirectionEffectsByDistanceClass)
{
	struct SCase
	{
		const char* c_szCommand;
		const char* c_szError;	// null: no error line of the command
		const char* c_szFile;	// the effect file shown, null for none
	};
	const SCase c_akCases[] = {
		{"StoneDetect 5 4 90", "(c_szCommand=StoneDetect 5 4 90) - Strange Distance", nullptr},
		{"ShopDetect 5 0 90", nullptr, nullptr},
		{"StoneDetect 77 1 90", "Not Exist Instance", nullptr},
		{"GuildCompass 5 0 90 0", nullptr, nullptr},
		{"GuildCompass 5 1 90 7", nullptr, nullptr},
		{"StoneDetect 5 0 90", nullptr, "d:/vesk work/effect/etc/firecracker/find_out.mse"},
		{"StoneDetect 5 1 nan", nullptr, "d:/vesk work/effect/etc/compass/appear_small.mse"},	// an angle that is no number turns nothing
		{"StoneDetect 5 2 90", nullptr, "d:/vesk work/effect/etc/compass/appear_middle.mse"},
		{"StoneDetect 5 3 90", nullptr, "d:/vesk work/effect/etc/compass/appear_large.mse"},
		{"ShopDetect 5 2 90", nullptr, "d:/vesk work/effect/etc/shop_compass.mse"},
		{"GuildCompass 5 1 90 0", nullptr, "d:/vesk work/effect/etc/compas_saldir.mse"},
		{"GuildCompass 5 1 90 1", nullptr, "d:/vesk work/effect/etc/compas_cekil.mse"},
		{"GuildCompass 5 1 inf 2", nullptr, "d:/vesk work/effect/etc/compas_toplan.mse"},
	};
	auto Normal = [](std::string str) {
		for (char& rc : str)
			rc = rc == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(rc)));
		return str;
	};
	CEffectManager& rkEffects = CEffectManager::Instance();
	for (const SCase& c : c_akCases)
	{
		const size_t c_uBefore = rkEffects.GetInstanceCount();
		testing::internal::CaptureStderr();
		m_kStream.ServerCommand(c.c_szCommand);
		const std::string c_strErrors = testing::internal::GetCapturedStderr();
		if (c.c_szError)
			EXPECT_TRUE(Has(c_strErrors, c.c_szError)) << c.c_szCommand << "\n" << c_strErrors;
		else
			EXPECT_FALSE(Has(c_strErrors, "ServerCommand")) << c.c_szCommand << "\n" << c_strErrors;
		if (!c.c_szFile)
		{
			EXPECT_EQ(rkEffects.GetInstanceCount(), c_uBefore) << c.c_szCommand << ": no effect";
			continue;
		}
		ASSERT_EQ(rkEffects.GetInstanceCount(), c_uBefore + 1) << c.c_szCommand << "\n" << c_strErrors;
		const CEffectInstance* c_pkShown = rkEffects.GetSelectedInstance();
		ASSERT_TRUE(c_pkShown && c_pkShown->GetEffectDataPointer()) << c.c_szCommand;
		EXPECT_EQ(Normal(c_pkShown->GetEffectDataPointer()->GetFileName()), c.c_szFile) << c.c_szCommand;
		EXPECT_NEAR(c_pkShown->GetGlobalMatrix()(3, 0), 500.0f, 0.01f) << c.c_szCommand << ": where character 5 stands";
		EXPECT_NEAR(c_pkShown->GetGlobalMatrix()(3, 1), 0.0f, 0.01f) << c.c_szCommand;
	}
}

// Header 114: each type's effect attached to the character or played once where it stands; the
// potion types (1 to 4) on the main character play the potion use sound first, on another
// character they do not; an unknown type writes its line and changes nothing.
TEST_F(CGameWorldCharacters, SpecialEffectsByTypeAndThePotionSound)
{
	CSoundBase::SetLoopback(true);
	SetSoundLogEnabled(false);
	{
		SoundWriter::STone kTone;
		kTone.fSeconds = 0.5f;
		std::vector<uint8_t> kBytes;
		ASSERT_TRUE(SoundWriter::WriteTone(kTone, SoundWriter::FORMAT_WAV, kBytes));
		std::FILE* fp = std::fopen("potion.wav", "wb");
		ASSERT_NE(fp, nullptr);
		std::fwrite(kBytes.data(), 1, kBytes.size(), fp);
		std::fclose(fp);
	}
	CSoundManager kSound;
	ASSERT_TRUE(kSound.Create());
	CPythonItem kItems;
	kItems.SetUseSoundFileName(CPythonItem::USESOUND_POTION, "potion.wav");
	m_kPlayer.SetMainCharacterIndex(5);
	const auto PotionVoices = []
	{
		int iCount = 0;
		for (int i = 0; i < CSoundManager2D::INSTANCE_MAX_COUNT; ++i)
		{
			const CSoundData* c_pkData = CSoundManager::GetManager2D().GetVoice(i)->GetSoundData();
			iCount += c_pkData && std::string(c_pkData->GetFileName()) == "potion.wav" ? 1 : 0;
		}
		return iCount;
	};

	struct SCase
	{
		uint8_t     byType;
		uint32_t    dwVID;
		const char* c_szNote;	// the character's note, null for none
		int         iPotionVoices;	// the voices bound to the potion sound afterwards
	};
	const SCase c_akCases[] = {
		{1, 6, "effect 13 #", 0},	// the potion types on another character: no sound
		{1, 5, "effect 13 #", 1},
		{2, 5, "effect 14 #", 2},
		{3, 5, "effect 15 #", 3},
		{4, 5, "effect 16 #", 4},
		{5, 5, "effect 17 #", 4},
		{8, 6, "effect 20 #", 4},
		{9, 5, "once effect 21", 4},
		{10, 6, "once effect 22", 4},
		{11, 5, "once effect 493", 4},
		{12, 5, "effect 494 #", 4},
		{13, 5, "once effect 495", 4},
		{14, 5, "once effect 496", 4},
		{15, 5, "once effect 497", 4},
		{16, 6, "effect 498 #", 4},
		{19, 5, "effect 501 #", 4},
		{24, 6, "effect 506 #", 4},
		{25, 5, nullptr, 4},
		{0, 5, nullptr, 4},
	};
	for (const SCase& c : c_akCases)
	{
		m_kWorld.Recorder().Clear();
		const std::string c_strErrors = Feed(fake::SpecialEffect(c.byType, c.dwVID));
		const std::vector<std::string> c_kNotes = m_kWorld.Recorder().Take(c.dwVID);
		const bool c_bNoted = c.c_szNote && std::any_of(c_kNotes.begin(), c_kNotes.end(), [&](const std::string& c_rstr)
		                      { return c_rstr.rfind(c.c_szNote, 0) == 0; });
		EXPECT_EQ(c_bNoted, c.c_szNote != nullptr) << int(c.byType);
		if (!c.c_szNote)
		{
			EXPECT_TRUE(c_kNotes.empty()) << int(c.byType);
			EXPECT_TRUE(Has(c_strErrors, (std::to_string(c.byType) + " \xb4\xc2 \xbe\xf8\xb4\xc2 ").c_str())) << c_strErrors;
			EXPECT_TRUE(Has(c_strErrors, "TPacketGCSpecialEffect")) << c_strErrors;
		}
		EXPECT_EQ(PotionVoices(), c.iPotionVoices) << int(c.byType);
	}
	EXPECT_EQ(m_kStream.GetUnhandledGamePackets(), 0u);
	kSound.Destroy();
	CSoundBase::SetLoopback(false);
}

// The test server's "special_effects" scenario over a real loopback connection: the effects of
// header 114 reach the wolf in view, the unknown type writes its line, and `player.RequestLevel`
// sends header 130, whose bytes the server checks.
TEST(GameWorldScenario, SpecialEffectsReachTheCharacterAndTheLevelRequestIsSent)
{
	k4test::Launcher();
	chartest::CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CPythonPlayer        kPlayer;
	CPythonNetworkStream kStream;
	kStream.SetRecvBufferSize(65536);
	kStream.SetSendBufferSize(65536);
	std::vector<std::string> kNotes;
	bool bRequested = false;
	const k4test::SScenarioRun c_kRun = k4test::PlayScenario(kStream, "special_effects.scenario", [&]
	{
		const std::vector<std::string> c_kTaken = kWorld.Recorder().Take(21);
		kNotes.insert(kNotes.end(), c_kTaken.begin(), c_kTaken.end());
		const auto c_bOnce = std::find(kNotes.begin(), kNotes.end(), "once effect 21") != kNotes.end();
		if (c_bOnce && !bRequested)
			bRequested = k4test::Run("import player\nplayer.RequestLevel('Kahraman', 7)");
	}, {8000, 0, true});
	EXPECT_TRUE(c_kRun.bFinished) << c_kRun.strState << "\n" << c_kRun.strErrors;
	EXPECT_TRUE(std::any_of(kNotes.begin(), kNotes.end(), [](const std::string& c_rstr) { return c_rstr.rfind("effect 494 #", 0) == 0; }));
	EXPECT_NE(c_kRun.strErrors.find("30 \xb4\xc2 \xbe\xf8\xb4\xc2 "), std::string::npos) << c_kRun.strErrors;
	EXPECT_EQ(kStream.GetUnhandledGamePackets(), 0u);
	kStream.GetNetworkActorManager().Destroy();
	kWorld.Manager().Destroy();
}

// player.IsActingEmotion answers 1 while the main character's current motion is an emotion (the
// server's "clap" command; the wolf's clap is its damage motion), 0 before and after it, and 0
// for another character's emotion.
TEST_F(CGameWorldCharacters, ActingAnEmotionAnswersWhileTheEmotionMotionIsCurrent)
{
	CRaceData* pkWolf = nullptr;
	ASSERT_TRUE(m_kWorld.Actors().Races().GetRaceDataPointer(101, &pkWolf));
	ASSERT_NE(pkWolf->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_CLAP, "d:/vesk work/monster/wolf/damage.msd"), nullptr);
	m_kPlayer.SetMainCharacterIndex(5);
	const auto Acting = []
	{
		EXPECT_TRUE(k4test::Run("import player\nacting = player.IsActingEmotion()"));
		return k4test::Global("acting");
	};
	chartest::CHarness kHarness(m_kWorld);
	kHarness.Add("main", *Character(5));
	kHarness.Add("other", *Character(6));
	const auto Clap = [&](const char* c_szCommand)
	{
		testing::internal::CaptureStderr();
		m_kStream.ServerCommand(c_szCommand);
		testing::internal::GetCapturedStderr();
		kHarness.Run(1);	// the queued motion starts
	};
	EXPECT_EQ(Acting(), "0");
	Clap("clap 6");
	EXPECT_EQ(Character(6)->GetActorInstanceRef().GetCurrentMotionIndex(), MOTION_CLAP);
	EXPECT_EQ(Acting(), "0") << "another character's emotion";
	Clap("clap 5");
	EXPECT_EQ(Character(5)->GetActorInstanceRef().GetCurrentMotionIndex(), MOTION_CLAP);
	EXPECT_EQ(Acting(), "1");
	kHarness.Run(120);
	EXPECT_EQ(Acting(), "0") << "the motion is over";
}

// The test server's "game_headers" scenario: one packet of every header the game phase has a
// handler for, each answered by the pong of the ping behind it; no packet is refused or skipped.
TEST(GameWorldScenario, EveryGameHeaderHasItsHandler)
{
	k4test::Launcher();
	chartest::CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CPythonPlayer        kPlayer;
	CPythonNetworkStream kStream;
	kStream.SetRecvBufferSize(65536);
	kStream.SetSendBufferSize(65536);
	// VID 21 is the main character, as the login's main-character packet would have said.
	const k4test::SScenarioRun c_kRun = k4test::PlayScenario(kStream, "game_headers.scenario", [&]
	{
		if (!kPlayer.GetMainCharacterIndex() && kWorld.Manager().GetInstancePtr(21))
			kPlayer.SetMainCharacterIndex(21);
	}, {30000, 0, true});
	EXPECT_TRUE(c_kRun.bFinished) << c_kRun.strState << "\n" << c_kRun.strErrors;
	EXPECT_EQ(c_kRun.strErrors.find("does not handle"), std::string::npos) << c_kRun.strErrors;
	EXPECT_EQ(kStream.GetUnhandledGamePackets(), 0u);
	kStream.GetNetworkActorManager().Destroy();
	kWorld.Manager().Destroy();
}
