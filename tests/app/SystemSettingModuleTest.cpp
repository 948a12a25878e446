// The systemSetting module as the option dialogs and interface scripts call it.
#include "PythonSystemTestSupport.h"
#include "ScriptTestEnvironment.h"

#include "app/PythonSystemSettingModule.h"
#include "sound/SoundManager.h"

#include <memory>

namespace
{
	// Runs Python snippets against the systemSetting module and checks the results from both
	// sides: through the script getters and through the CPythonSystem object and its files. SetUp
	// starts the interpreter, registers the module, creates the settings object with three display
	// modes and imports the module as s. The module's functions work on whichever CPythonSystem is
	// alive, so tests destroy and recreate it to imitate a new start. Asserts inside a snippet
	// make Run fail, which fails the test.
	class SystemSettingModuleTest : public k4test::CSettingsFolder
	{
	protected:
		void SetUp() override
		{
			k4test::CSettingsFolder::SetUp();
			k4test::Launcher();
			initsystemSetting();
			m_pkSystem = std::make_unique<CPythonSystem>();
			CPythonSystem::RemoveCrashGuard();
			// The three entries make two resolutions for scripts: index 0 is 1024x768 with rates
			// 60 and 75, index 1 is 1920x1080 with rate 60.
			m_pkSystem->SetDisplayModes({{1024, 768, 32, 60}, {1024, 768, 32, 75}, {1920, 1080, 32, 60}});
			ASSERT_TRUE(k4test::Run("import systemSetting as s\n"));
		}
		void TearDown() override
		{
			// The settings go before the base class tears down its folder, and before m_kSound,
			// which is destroyed with the fixture itself.
			m_pkSystem.reset();
			k4test::CSettingsFolder::TearDown();
		}

		CSoundManager                  m_kSound;	// where the applied volumes go
		std::unique_ptr<CPythonSystem> m_pkSystem;
	};
}

TEST_F(SystemSettingModuleTest, ConstantsAndDisplayModes)
{
	// An index out of range answers zeros, while an argument of the wrong type answers None.
	// GetFrequency(0, 1) is the second rate of the first resolution, 75. The first two values of
	// GetConfig are the resolution and rate indices.
	ASSERT_TRUE(k4test::Run(
		"assert (s.WINDOW_STATUS, s.WINDOW_INVENTORY, s.WINDOW_ABILITY, s.WINDOW_SOCIETY, s.WINDOW_JOURNAL, s.WINDOW_COMMAND,\n"
		"        s.WINDOW_QUICK, s.WINDOW_GAUGE, s.WINDOW_MINIMAP, s.WINDOW_CHAT) == tuple(range(10))\n"
		"assert (s.GetWidth(), s.GetHeight(), s.GetCurrentResolution()) == (1024, 768, (1024, 768, 32))\n"
		"assert s.GetResolutionCount() == 2\n"
		"assert (s.GetResolution(1), s.GetResolution(-1), s.GetResolution(2), s.GetResolution('x')) == ((1920, 1080, 32), (0, 0, 0), (0, 0, 0), None)\n"
		"assert (s.GetFrequencyCount(0), s.GetFrequencyCount(2), s.GetFrequency(0, 1), s.GetFrequency(0, 2), s.GetFrequency(5, 0)) == (2, 0, 75, 0, 0)\n"
		"assert s.GetConfig() == (0, 0, 0, 1, 1.0, 5, 3, 3)\n"));
}

TEST_F(SystemSettingModuleTest, SetConfigNeedsAnExistingModeAndRate)
{
	// SetConfig takes nine values and GetConfig returns eight: the fourth argument, here 99, does
	// not come back. Volumes keep their low 8 bits, so 257 gives music 1.0, 260 gives sound 4, and
	// 255 read as signed gives music -1.0. A rejected call must leave the whole configuration as
	// it was, not just the rate.
	ASSERT_TRUE(k4test::Run(
		"assert s.SetConfig(0, 5, 1, 0, 0, 3, 4, 1, 2) is None\n"	// no such rate: nothing changes
		"assert s.GetConfig() == (0, 0, 0, 1, 1.0, 5, 3, 3)\n"
		"assert s.SetConfig(1, 0, 1) is None\n"						// missing arguments
		"s.SetConfig(0, 1, 1, 99, 0, 257, 260, 1, 2)\n"
		"assert s.GetConfig() == (0, 1, 1, 0, 1.0, 4, 1, 2), s.GetConfig()\n"
		"s.SetConfig(1, 0, 0, 0, 1, 255, 3, 0, 1)\n"				// music volume: low 8 bits as a signed number
		"assert s.GetConfig() == (1, 0, 0, 1, -1.0, 3, 0, 1), s.GetConfig()\n"));
	EXPECT_EQ(m_pkSystem->GetConfig().dwWidth, 1920u);
	EXPECT_FALSE(platform::FileExists("ruvak2.cfg"));	// nothing is saved by SetConfig
	ASSERT_TRUE(k4test::Run("assert s.SaveConfig() == 1\n"));
	EXPECT_NE(k4test::ReadText("ruvak2.cfg").find("WIDTH\t\t\t\t\t\t1920\n"), std::string::npos);

	// A file whose size matches no mode answers index 0 for both.
	m_pkSystem.reset();
	// The file has to exist before the new object is made, since the test makes no separate load
	// call.
	k4test::WriteText("ruvak2.cfg", "WIDTH 1234\nHEIGHT 567\nFREQUENCY 50\n");
	m_pkSystem = std::make_unique<CPythonSystem>();
	m_pkSystem->SetDisplayModes({{1024, 768, 32, 60}, {1024, 768, 32, 75}});
	// (0, 0) is also the answer for a real match with the first mode, so a caller cannot tell the
	// two cases apart by the indices.
	ASSERT_TRUE(k4test::Run("assert s.GetConfig()[:2] == (0, 0)\n"));
}

TEST_F(SystemSettingModuleTest, FlagsRangesAndVolumes)
{
	// Each setter has its own rule for odd values. Flags in one_only are set by exactly 1, those
	// in non_zero by anything but 0. Fog and effect ranges clamp to 0..2 and 0..200, whereas a
	// character view range outside 0..3 falls back to 0. Shop range keeps the low byte (258 gives
	// 2) and the toast mask the low 12 bits (0x1234 gives 0x234). Sound volume is scaled by 5 and
	// truncated: 0.5 gives 2, and -0.3 gives -1, read back as 255.
	ASSERT_TRUE(k4test::Run(
		"def check(setter, getter, cases):\n"
		"    for value, expected in cases:\n"
		"        assert setter(value) is None\n"
		"        assert getter() == expected, (setter.__name__, value, getter(), expected)\n"
		"one_only = [(2, 0), (1, 1), (0, 0)]\n"
		"non_zero = [(2, 1), (0, 0), (-1, 1)]\n"
		"check(s.SetViewChatFlag, s.IsViewChat, one_only)\n"
		"check(s.SetAlwaysShowNameFlag, s.IsAlwaysShowName, one_only)\n"
		"check(s.SetShowDamageFlag, s.IsShowDamage, one_only)\n"
		"check(s.SetShowSalesTextFlag, s.IsShowSalesText, one_only)\n"
		"check(s.SetPic, s.GetPic, non_zero)\n"
		"check(s.SetNight, s.GetNight, non_zero)\n"
		"check(s.SetSnow, s.GetSnow, non_zero)\n"
		"check(s.SetPremium, s.GetPremium, non_zero)\n"
		"check(s.SetNotify, s.GetNotify, non_zero)\n"
		"check(s.SetOutLine, s.GetOutLine, non_zero)\n"
		"check(s.SetFogLevel, s.GetFogLevel, [(5, 2), (-1, 0), (1, 1)])\n"
		"check(s.SetShopNamesRange, s.GetShopNamesRange, [(7, 7), (258, 2)])\n"
		"check(s.SetEffectRange, s.GetEffectRange, [(500, 200), (-3, 0), (120, 120)])\n"
		"check(s.SetCharViewRange, s.GetCharViewRange, [(3, 3), (4, 0), (-1, 0), (2, 2)])\n"
		"check(s.SetCharViewMax, s.GetCharViewMax, [(1, 1), (9, 0)])\n"
		"check(s.SetShadowLevel, s.GetShadowLevel, [(3, 3), (0, 3), (-2, 3), (9, 5)])\n"
		"check(s.SetAntiAlias, s.GetAntiAlias, [(9, 4), (3, 2), (1, 0), (4, 4)])\n"
		"check(s.SetToastMask, s.GetToastMask, [(0x1234, 0x234), (-1, 0xFFF)])\n"
		"check(s.SetSoundVolumef, s.GetSoundVolume, [(0.5, 2), (1.0, 5), (float('nan'), 0), (1e30, 255), (-0.3, 255)])\n"
		"check(s.SetMusicVolume, s.GetMusicVolume, [(0.25, 0.25), (3.0, 3.0)])\n"
		"assert s.IsSoftwareCursor() == 0\n"
		"assert (s.SetViewChatFlag(), s.SetNight('x'), s.SetMusicVolume('x')) == (None, None, None)\n"));
	// These values are what the last row of each table above left behind, so reordering rows
	// changes them: shadow 9 ended as 5, shop range 258 as 2.
	const CPythonSystem::SConfig& c = m_pkSystem->GetConfig();
	EXPECT_TRUE(c.bAntiAliasChosen);	// a script's level is kept in the file
	EXPECT_FALSE(c.bViewChat);
	EXPECT_TRUE(c.bOutline);
	EXPECT_EQ(c.iShadowLevel, 5);
	EXPECT_EQ(c.byShopRange, 2);
	EXPECT_EQ(c.fMusicVolume, 3.0f);	// kept unclamped; the sound manager clamps when it is applied
	ASSERT_TRUE(k4test::Run("s.ApplyConfig()\n"));
	EXPECT_EQ(m_kSound.GetMusicVolume(), 1.0f);
}

TEST_F(SystemSettingModuleTest, EffectsGraphicOptionsAndSavedId)
{
	// Option names ignore case: 'sharpen' sets what 'SHARPEN' reads, with 9 limited to 3. The
	// large NOTIFY_OFF value stops at 1073741823, which is 2^30 - 1. Setting RESOLUTION to 1 also
	// moves WIDTH to 1920. An unknown name answers -1 and a non-string None. A saved id is cut to
	// 19 characters, and a first argument of 0 stores no name.
	ASSERT_TRUE(k4test::Run(
		"assert s.SetBLEffectOption(9, 0) is None\n"
		"assert (s.GetBLEffectOption(9), s.GetBLEffectOption(0), s.GetBLEffectOption(11)) == (0, 1, 0)\n"
		"s.SetBLEffectOption(11, 1)\n"
		"assert s.GetGraphicOption('SHARPEN') == 2\n"
		"s.SetGraphicOption('sharpen', 9)\n"
		"s.SetGraphicOption('NOTIFY_OFF', 2000000000)\n"
		"s.SetGraphicOption('RESOLUTION', 1)\n"
		"assert (s.GetGraphicOption('SHARPEN'), s.GetGraphicOption('NOTIFY_OFF'), s.GetGraphicOption('WIDTH'),\n"
		"        s.GetGraphicOption('RESOLUTION'), s.GetGraphicOption('nothing'), s.GetGraphicOption(3)) == (3, 1073741823, 1920, 1, -1, None)\n"
		"assert s.GetGraphicReset() == 0\n"
		"assert (s.isSaveID(), s.GetSaveID()) == (0, '')\n"
		"s.SetSaveID(0, 'nobody')\n"
		"assert (s.isSaveID(), s.GetSaveID()) == (0, '')\n"
		"s.SetSaveID(1, 'abcdefghijklmnopqrstuvwxyz')\n"
		"assert (s.isSaveID(), s.GetSaveID()) == (1, 'abcdefghijklmnopqrs')\n"
		"assert s.SetSaveID(1, 5) is None\n"
		"assert s.GetSaveID() == 'abcdefghijklmnopqrs'\n"));
	EXPECT_EQ(CGraphicDevice::GetSharpenLevel(), 3);	// the bridge's sharpening, at once
	EXPECT_FALSE(m_pkSystem->GetEffectOption(CPythonSystem::EFFECT_ALL));
}

TEST_F(SystemSettingModuleTest, WindowStatusAndTheInterfaceHandler)
{
	// Valid windows are 0 to 9; others are ignored on save and answer None on read. getrefcount
	// counts its own temporary reference too, so the test compares differences instead of absolute
	// counts.
	ASSERT_TRUE(k4test::Run(
		"assert s.isInterfaceConfig() == 0\n"
		"assert s.SaveWindowStatus(s.WINDOW_CHAT, 1, 2, 3, 4, -5) is None\n"
		"assert s.GetWindowStatus(9) == (1, 2, 3, 4, -5)\n"
		"assert (s.SaveWindowStatus(10, 1, 1, 1, 1, 1), s.SaveWindowStatus(-1, 1, 1, 1, 1, 1), s.SaveWindowStatus(0, 1)) == (None,) * 3\n"
		"assert (s.GetWindowStatus(10), s.GetWindowStatus(-1), s.GetWindowStatus(0)) == (None, None, (0, 0, 0, 0, 0))\n"
		"import sys\n"
		"class Interface:\n"
		"    calls = 0\n"
		"    def OnSaveInterfaceStatus(self):\n"
		"        Interface.calls += 1\n"
		"        s.SaveWindowStatus(s.WINDOW_STATUS, 10, 20, 30, 40, 50)\n"
		"handler = Interface()\n"
		"before = sys.getrefcount(handler)\n"
		"s.SetInterfaceHandler(handler)\n"
		"held = sys.getrefcount(handler) - before\n"));
	EXPECT_EQ(k4test::Global("held"), "1");		// the settings hold their own reference
	// Saving first calls OnSaveInterfaceStatus, which fills window 0, and the values it stores
	// there must already be in the file written by this same call.
	m_pkSystem->SaveInterfaceStatus();
	ASSERT_TRUE(k4test::Run("calls = Interface.calls\n"));
	EXPECT_EQ(k4test::Global("calls"), "1");
	std::string block = k4test::ReadText("interface.cfg");
	// 10 windows times 5 values times 4 bytes make 200.
	ASSERT_EQ(block.size(), 200u);
	EXPECT_EQ(block[0], 10);
	// Window 0, value 4 starts at byte 4 * 4 = 16, low byte first.
	EXPECT_EQ(block[16], 50);
	// The offset is (9 * 5 + 4) * 4 = 196; -5 is 0xFFFFFFFB, whose low byte comes first.
	EXPECT_EQ(static_cast<uint8_t>(block[196]), 0xFB);	// window 9, value 4 = -5

	ASSERT_TRUE(k4test::Run(
		"s.SetInterfaceHandler(Interface())\n"			// replacing gives the old one back
		"assert sys.getrefcount(handler) == before\n"
		"s.DestroyInterfaceHandler()\n"
		"assert s.SetInterfaceHandler() is None\n"));
	// The earlier file is removed so that its absence afterwards shows that a save without a
	// handler writes nothing.
	platform::RemoveFile("interface.cfg");
	m_pkSystem->SaveInterfaceStatus();
	EXPECT_FALSE(platform::FileExists("interface.cfg"));

	// The next start reads the block back.
	ASSERT_TRUE(k4test::Run("s.SetInterfaceHandler(handler)\n"));
	// Writes the file again through the handler, since the new object below needs it to read
	// window 0 back.
	m_pkSystem->SaveInterfaceStatus();
	m_pkSystem.reset();
	ASSERT_TRUE(k4test::Run("assert sys.getrefcount(handler) == before\n"));	// released with the settings
	m_pkSystem = std::make_unique<CPythonSystem>();
	ASSERT_TRUE(k4test::Run("assert s.isInterfaceConfig() == 1\nassert s.GetWindowStatus(0) == (10, 20, 30, 40, 50)\n"));
}

TEST_F(SystemSettingModuleTest, FixedAnswersOfThisPlatform)
{
	// Calls with missing or mistyped arguments answer None, which differs from the fixed answer of
	// a well-formed call: ShareImage('a.jpg') gives -1, ShareImage() gives None.
	ASSERT_TRUE(k4test::Run(
		"assert (s.ReserveResource(), s.Vibrate(3), s.GameNotify(1, 't', 'x'), s.GameNotify(1), s.GameNotify(1, 2, 3)) == (None,) * 5\n"
		"assert (s.PopNotifyReply(), s.GetBatteryState(), s.GetSignalState(), s.GetNotificationState()) == ('', -1, -1, -1)\n"
		"assert (s.OpenNotificationSettings(), s.ShareImage('a.jpg'), s.ShareImage(), s.ScreenRecord(1), s.GetScreenRecordResult()) == (0, -1, None, -1, '')\n"));
	// With no settings object alive a getter must raise RuntimeError. The script catches it and
	// records it in a flag, so Run itself still succeeds. TearDown resets the pointer again, which
	// does nothing on an empty one.
	m_pkSystem.reset();
	ASSERT_TRUE(k4test::Run(
		"try:\n"
		"    s.GetWidth()\n"
		"    raised = False\n"
		"except RuntimeError:\n"
		"    raised = True\n"
		"assert raised\n"));
}
