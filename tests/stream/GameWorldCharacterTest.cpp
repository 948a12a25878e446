// The game phase's world packets and server commands that act on characters in view, over the
// character tests' world (race 101 is the sample wolf): damage numbers, walking mode, the dig
// motion, the special effect file, single and dual emotions and the direction effects. No
// script window is set: these handlers call none.
#include "stream/PythonNetworkStream.h"
#include "game/PythonPlayer.h"
#include "tests/game/CharacterHarness.h"
#include "tools/testserver/GameWorldPackets.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(CGameWorldCharacters, DirectionEffectsByDistanceClass)
{
	struct SCase
	{
		const char* c_szCommand;
		const char* c_szError;	// null: no error line of the command
	};
	const SCase c_akCases[] = {
		{"StoneDetect 5 4 90", "(c_szCommand=StoneDetect 5 4 90) - Strange Distance"},
		{"ShopDetect 5 0 90", nullptr},
		{"StoneDetect 77 1 90", "Not Exist Instance"},
		{"GuildCompass 5 0 90 0", nullptr},
		{"GuildCompass 5 1 90 7", nullptr},
		{"StoneDetect 5 1 nan", nullptr},	// an angle that is no number turns nothing
		{"GuildCompass 5 1 inf 2", nullptr},
	};
	for (const SCase& c : c_akCases)
	{
		testing::internal::CaptureStderr();
		m_kStream.ServerCommand(c.c_szCommand);
		const std::string c_strErrors = testing::internal::GetCapturedStderr();
		if (c.c_szError)
			EXPECT_TRUE(Has(c_strErrors, c.c_szError)) << c.c_szCommand << "\n" << c_strErrors;
		else
			EXPECT_FALSE(Has(c_strErrors, "ServerCommand")) << c.c_szCommand << "\n" << c_strErrors;
	}
}
