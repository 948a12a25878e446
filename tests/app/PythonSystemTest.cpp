// The settings record: "ruvak2.cfg" reading and writing, the crash guard, the interface block,
// the display-mode table, the graphic options, the volumes and the screen scale.
#include "PythonSystemTestSupport.h"

#include "graphics/GraphicBase.h"
#include "platform/Env.h"
#include "effect/EffectCategory.h"
#include "effect/EffectManager.h"
#include "game/PythonTextTail.h"
#include "graphics/GraphicTextInstance.h"
#include "sound/SoundManager.h"
#include "world/PythonBackground.h"
#include "tests/script/ApplicationStub.h"

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using SConfig = CPythonSystem::SConfig;

namespace
{
	// The cases name ruvak2.cfg, grafik_kontrol.tmp and interface.cfg by relative path, so they
	// depend on the working folder they run in.
	class PythonSystemTest : public k4test::CSettingsFolder {};

	// Writes the text as the settings file and builds a record, which reads it in its constructor.
	// The caller owns the record and can drop it before building the next one.
	std::unique_ptr<CPythonSystem> StartWithConfig(const std::string& c_rstrText)
	{
		k4test::WriteText("ruvak2.cfg", c_rstrText);
		auto system = std::make_unique<CPythonSystem>();
		// Construction leaves the crash marker behind. Were it kept, the next record of the same
		// case would count as a start after an early death and replace the file's settings with
		// the safe ones.
		CPythonSystem::RemoveCrashGuard();
		return system;
	}
}

// With no settings file, each value checked here comes from the record itself, and building the
// record must not create the file.
TEST_F(PythonSystemTest, MissingFileKeepsEveryDefault)
{
	CPythonSystem system;
	const SConfig& c = system.GetConfig();
	EXPECT_FALSE(platform::FileExists("ruvak2.cfg"));	// nothing is saved at a clean start
	EXPECT_EQ(c.dwWidth, 1024u);
	EXPECT_EQ(c.dwHeight, 768u);
	EXPECT_EQ(c.dwBPP, 32u);
	EXPECT_EQ(c.dwFrequency, 0u);
	EXPECT_FALSE(c.bSoftwareCursor);
	EXPECT_TRUE(c.bObjectCulling);
	EXPECT_EQ(c.iVisibility, 3);
	EXPECT_EQ(c.iShadowLevel, 1);
	EXPECT_EQ(c.iAntiAlias, 4);
	// 4095 is 0xFFF: all twelve bits of the mask are on.
	EXPECT_EQ(c.dwToastMask, 4095u);
	EXPECT_EQ(c.iVsync, 1);
	EXPECT_EQ(c.iSharpen, 2);
	EXPECT_EQ(c.iNotifyOff, 0);
	EXPECT_EQ(c.iPip, 1);
	EXPECT_FLOAT_EQ(c.fMusicVolume, 1.0f);
	EXPECT_EQ(c.byVoiceVolume, 5);
	EXPECT_EQ(c.iGamma, 3);
	EXPECT_STREQ(c.szSaveID, "");
	EXPECT_FALSE(c.bWindowed);
	EXPECT_TRUE(c.bViewChat);
	EXPECT_TRUE(c.bAlwaysShowName);
	EXPECT_TRUE(c.bShowDamage);
	EXPECT_FALSE(c.bColoredDamage);
	for (bool effect : c.abEffect)
		EXPECT_TRUE(effect);
	EXPECT_EQ(c.iFogLevel, 2);
	EXPECT_TRUE(c.bPremium);
	EXPECT_EQ(system.GetGraphicReset(), 0);
	EXPECT_FALSE(system.IsInterfaceConfig());
	// The applied copy stays cleared, so the first ApplyConfig sets gamma and the cursor mode.
	EXPECT_EQ(system.GetAppliedConfig().iGamma, 0);
}

// Each row writes a file of its own and loads it into a new record, so a key missing from the
// row's text is at its default and no row depends on the one before it.
TEST_F(PythonSystemTest, EachLineSetsItsSettingWithItsConversion)
{
	struct SCase
	{
		const char* c_szName;
		const char* c_szText;
		std::function<void(const SConfig&)> fnCheck;
	};
	// Keys match in either case. A MUSIC_VOLUME without a decimal point is on the old five-step
	// scale: 4 gives 10^(4/5 - 1) = 0.631, while 0 is full silence. Anti-alias levels go down to
	// the nearest of 0, 2 and 4. A toast mask of an older version gets the bits added since:
	// version 3 adds 0x820, version 2 also 0x7C0, version 1 also 0x10. So mask 32 of version 2
	// becomes 0x20 | 0x7C0 | 0x820 = 4064. The version line may stand before or after the mask.
	const SCase c_akCases[] = {
		{"old volume scale 4", "music_volume 4\n", [](const SConfig& c) { EXPECT_NEAR(c.fMusicVolume, 0.631f, 0.001f); }},
		{"old volume scale 0", "MUSIC_VOLUME 0\n", [](const SConfig& c) { EXPECT_EQ(c.fMusicVolume, 0.0f); }},
		{"decimal volume", "MUSIC_VOLUME\t0.5\n", [](const SConfig& c) { EXPECT_EQ(c.fMusicVolume, 0.5f); }},
		{"broken decimal volume", "MUSIC_VOLUME .x\n", [](const SConfig& c) { EXPECT_EQ(c.fMusicVolume, 0.0f); }},
		{"anti-alias 3", "ANTI_ALIAS 3\n", [](const SConfig& c) { EXPECT_EQ(c.iAntiAlias, 2); }},
		{"anti-alias 1", "ANTI_ALIAS 1\n", [](const SConfig& c) { EXPECT_EQ(c.iAntiAlias, 0); }},
		{"anti-alias 9", "ANTI_ALIAS 9\n", [](const SConfig& c) { EXPECT_EQ(c.iAntiAlias, 4); }},
		{"effect range", "EFFECT_RANGE 500\n", [](const SConfig& c) { EXPECT_EQ(c.iEffectRange, 200); }},
		{"char view range 7", "CHAR_VIEW_RANGE 7\n", [](const SConfig& c) { EXPECT_EQ(c.byCharViewRange, 0); }},
		{"char view range -1", "CHAR_VIEW_RANGE -1\n", [](const SConfig& c) { EXPECT_EQ(c.byCharViewRange, 0); }},
		{"char view max 3", "CHAR_VIEW_MAX 3\n", [](const SConfig& c) { EXPECT_EQ(c.byCharViewMax, 3); }},
		{"fog level", "FOG_LEVEL -3\n", [](const SConfig& c) { EXPECT_EQ(c.iFogLevel, 0); }},
		{"only 1 turns VIEW_CHAT on", "VIEW_CHAT 2\n", [](const SConfig& c) { EXPECT_FALSE(c.bViewChat); }},
		{"non-zero cursor", "SOFTWARE_CURSOR 2\n", [](const SConfig& c) { EXPECT_TRUE(c.bSoftwareCursor); }},
		{"voice low 8 bits", "VOICE_VOLUME 261\n", [](const SConfig& c) { EXPECT_EQ(c.byVoiceVolume, 5); }},
		{"integer up to a non-digit", "WIDTH 1280x\n", [](const SConfig& c) { EXPECT_EQ(c.dwWidth, 1280u); }},
		{"key without value", "HEIGHT\n", [](const SConfig& c) { EXPECT_EQ(c.dwHeight, 0u); }},
		{"huge integer clamps into its range", "VISIBILITY 99999999999999\n", [](const SConfig& c) { EXPECT_EQ(c.iVisibility, 5); }},
		{"save id cut", "SAVE_ID abcdefghijklmnopqrstuvwxyz\n", [](const SConfig& c) { EXPECT_STREQ(c.szSaveID, "abcdefghijklmnopqrs"); }},
		{"extended clamped from file", "sharpen 9\nNOTIFY_OFF 5\nTEX_QUALITY -1\n",
			[](const SConfig& c) { EXPECT_EQ(c.iSharpen, 3); EXPECT_EQ(c.iNotifyOff, 5); EXPECT_EQ(c.iTexQuality, 0); }},
		{"unknown keys ignored", "NO_SUCH_KEY 5\nWIDTH 800\n", [](const SConfig& c) { EXPECT_EQ(c.dwWidth, 800u); }},
		{"no toast version", "WIDTH 800\n", [](const SConfig& c) { EXPECT_EQ(c.dwToastMask, 4095u); }},
		{"toast version 3", "TOAST_MASK 0\nTOAST_MASK_VER 3\n", [](const SConfig& c) { EXPECT_EQ(c.dwToastMask, 2080u); }},
		{"toast version 2", "TOAST_MASK_VER 2\nTOAST_MASK 32\n", [](const SConfig& c) { EXPECT_EQ(c.dwToastMask, 4064u); }},
		{"toast version 1 sets bit 4", "TOAST_MASK_VER 1\nTOAST_MASK 0\n",
			[](const SConfig& c) { EXPECT_EQ(c.dwToastMask, 0x10u | 0x7C0u | 0x20u | 0x800u); }},
		{"toast version 4 kept", "TOAST_MASK_VER 4\nTOAST_MASK 70000\n", [](const SConfig& c) { EXPECT_EQ(c.dwToastMask, 70000u & 0xFFFu); }},
		{"rank follows buff", "BUFF_EFFECT 0\n", [](const SConfig& c) { EXPECT_FALSE(c.abEffect[CPythonSystem::EFFECT_RANK]); }},
		{"rank of its own", "BUFF_EFFECT 0\nRANK_EFFECT 1\n", [](const SConfig& c) { EXPECT_TRUE(c.abEffect[CPythonSystem::EFFECT_RANK]); }},
		{"blank lines are skipped", "WIDTH 800\n\n   \r\nHEIGHT 600\nGAMMA 1\n",
			[](const SConfig& c) { EXPECT_EQ(c.dwWidth, 800u); EXPECT_EQ(c.dwHeight, 600u); EXPECT_EQ(c.iGamma, 1); }},
		{"CR LF lines", "WIDTH 800\r\nHEIGHT 600\r\n", [](const SConfig& c) { EXPECT_EQ(c.dwHeight, 600u); }},
	};
	// The record of a row ends with the loop body, before the next row's file is written.
	for (const SCase& test : c_akCases)
	{
		SCOPED_TRACE(test.c_szName);
		auto system = StartWithConfig(test.c_szText);
		test.fnCheck(system->GetConfig());
	}

	// A value beyond the 255 characters of its line is not read; the next line still is.
	auto system = StartWithConfig("WIDTH" + std::string(250, ' ') + "12345\nHEIGHT 600\n");
	// The key's 5 characters and 250 blanks fill the 255, so the digits are cut off and WIDTH is
	// left as a key without value, which reads as 0.
	EXPECT_EQ(system->GetConfig().dwWidth, 0u);
	EXPECT_EQ(system->GetConfig().dwHeight, 600u);

	// The returned record is dropped at once. The delay time is held outside the record, so it can
	// still be read afterwards.
	StartWithConfig("PRE_LOADING_DELAY_TIME 7\n");
	EXPECT_EQ(GetPreLoadingDelayTime(), 7);
}

// The whole file of the default record: the optional lines (WINDOWED, VIEW_CHAT, ...,
// ANTI_ALIAS) are absent, an empty saved ID is its key and tabs alone, and the file ends with an empty line.
// The effect options of the file reach the effect display filter when it is read, as the
// system menu's switches do: categories switched off before a restart stay hidden.
TEST_F(PythonSystemTest, EffectOptionsOfTheFileReachTheEffectFilter)
{
	// The string positions are filter categories, not option numbers. Option 9 is the switch for
	// all effects, while category 9 is the damage values, which stay drawn when that switch is
	// off.
	const struct
	{
		const char* c_szName;
		const char* c_szText;
		const char* c_szHidden;	// categories 0 to 11: 'h' hidden, '.' drawn
	} c_akCases[] = {
		{"every option on",           "BUFF_EFFECT 1\nSKILL_EFFECT 1\n",                   "............"},
		{"skills and flags off",      "SKILL_EFFECT 0\nFLAG_EFFECT 0\n",                   ".h......h..."},
		{"the rank option of its own", "RANK_EFFECT 0\n",                                    "..........h."},
		{"all off leaves the damage", "ALL_EFFECT 0\nBUFF_EFFECT 1\n",                     "hhhhhhhhh.hh"},
		{"the next file shows again", "SKILL_EFFECT 1\nFLAG_EFFECT 1\nALL_EFFECT 1\n",     "............"},
	};
	// One manager serves all rows. Because the filter outlives each record, a load must also show
	// again what the previous file hid, which the last row checks.
	CEffectManager kManager;
	for (const auto& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		auto system = StartWithConfig(c.c_szText);
		std::string strHidden;
		for (uint32_t dwCategory = 0; dwCategory < 12; ++dwCategory)
			strHidden += kManager.IsEffectHidden(dwCategory) ? 'h' : '.';
		EXPECT_EQ(strHidden, c.c_szHidden);
	}
	ResetEffectCategoryFilter();	// the filter is the process's
}

// Saves a record built from defaults, loads that file into a second record and compares both its
// text and its own saved file with the same literal. A default that changed on its way through the
// file would fail the second half.
TEST_F(PythonSystemTest, DefaultsWriteOnlyTheirLinesAndReadBackEqual)
{
	// The text is compared byte for byte, and the number of tabs differs from key to key, so a
	// change of layout fails here as well as a change of value. A new setting that is written by
	// default needs its line at the right place in this list.
	const std::string c_strDefaults =
		"WIDTH\t\t\t\t\t\t1024\n"
		"HEIGHT\t\t\t\t\t\t768\n"
		"BPP\t\t\t\t\t\t32\n"
		"FREQUENCY\t\t\t\t\t0\n"
		"SOFTWARE_CURSOR\t\t\t0\n"
		"OBJECT_CULLING\t\t\t\t1\n"
		"VISIBILITY\t\t\t\t\t3\n"
		"MUSIC_VOLUME\t\t\t\t1.000\n"
		"VOICE_VOLUME\t\t\t\t5\n"
		"GAMMA\t\t\t\t\t\t3\n"
		"IS_SAVE_ID\t\t\t\t\t0\n"
		"SAVE_ID\t\t\t\t\t\n"
		"PRE_LOADING_DELAY_TIME\t\t1\n"
		"DECOMPRESSED_TEXTURE\t\t0\n"
		"PICKUP\t\t\t\t0\n"
		"NIGHT\t\t\t\t0\n"
		"SNOW\t\t\t\t0\n"
		"FOG_LEVEL\t\t\t2\n"
		"PREMIUM\t\t\t\t1\n"
		"NOTIFY\t\t\t\t1\n"
		"shop_range\t0\n"
		"EFFECT_RANGE\t\t0\n"
		"OUTLINE\t\t\t\t0\n"
		"CHAR_VIEW_RANGE\t\t0\n"
		"CHAR_VIEW_MAX\t\t0\n"
		"USE_DEFAULT_IME\t\t0\n"
		"BUFF_EFFECT\t\t1\n"
		"SKILL_EFFECT\t\t1\n"
		"STAR_EFFECT\t\t1\n"
		"ATACK_EFFECT\t\t1\n"
		"SWORD_EFFECT\t\t1\n"
		"ARMOR_EFFECT\t\t1\n"
		"COSTUM_EFFECT\t\t1\n"
		"HELMET_EFFECT\t\t1\n"
		"FLAG_EFFECT\t\t1\n"
		"ALL_EFFECT\t\t1\n"
		"RANK_EFFECT\t\t1\n"
		"SOFTWARE_TILING\t\t0\n"
		"SHADOW_LEVEL\t\t\t1\n"
		"VSYNC\t\t\t\t1\n"
		"ANISO\t\t\t\t1\n"
		"GPU_SKIN\t\t\t1\n"
		"SHARPEN\t\t\t\t2\n"
		"ICON_SHARP\t\t\t1\n"
		"FPS30\t\t\t\t0\n"
		"BG_FPS\t\t\t\t0\n"
		"COOLTIME_TEXT\t\t0\n"
		"PIP\t\t\t\t\t1\n"
		"TEX_QUALITY\t\t\t0\n"
		"PRESET\t\t\t\t0\n"
		"CAMERA_DISTANCE\t\t0\n"
		"DPI_NATIVE\t\t\t0\n"
		"VIBRATE_NOTIFY\t\t1\n"
		"BATTERY_SHOW\t\t1\n"
		"BATTERY_SAVER\t\t1\n"
		"SHOW_PING\t\t\t1\n"
		"SHOW_FPS\t\t\t1\n"
		"SHOW_SIGNAL\t\t\t1\n"
		"NOTIFY_OFF\t\t\t0\n"
		"TOAST_MASK\t\t\t4095\n"
		"TOAST_MASK_VER\t\t4\n"
		"\n";
	auto first = std::make_unique<CPythonSystem>();
	ASSERT_TRUE(first->SaveConfig());
	EXPECT_EQ(k4test::ReadText("ruvak2.cfg"), c_strDefaults);

	// Without this the second record would find the first one's marker and start with the safe
	// settings, so the texts would differ.
	CPythonSystem::RemoveCrashGuard();
	// Assigning alone would build the new record while the old one still lives. Resetting first
	// keeps the two from existing together.
	first.reset();
	first = std::make_unique<CPythonSystem>();
	EXPECT_EQ(first->MakeConfigText(), c_strDefaults);
	ASSERT_TRUE(first->SaveConfig());
	EXPECT_EQ(k4test::ReadText("ruvak2.cfg"), c_strDefaults);
}

// The anti-alias level counts as set only when a file or a script gave it: the file a client
// wrote from its defaults leaves it unset at the next start too, and a level read is written back.
TEST_F(PythonSystemTest, AntiAliasIsSetOnlyByAFileOrAScript)
{
	// A null c_szFile means that no settings file exists, and a null c_szWritten that the saved
	// file must hold no ANTI_ALIAS line at all.
	struct SCase { const char* c_szName; const char* c_szFile; bool bChosen; int iLevel; const char* c_szWritten; };
	const SCase c_akCases[] = {
		{"no file", nullptr, false, 4, nullptr},
		{"other keys only", "WIDTH 800\n", false, 4, nullptr},
		{"four", "ANTI_ALIAS 4\n", true, 4, "ANTI_ALIAS\t\t\t4\n"},
		{"off", "ANTI_ALIAS 0\n", true, 0, "ANTI_ALIAS\t\t\t0\n"},
		{"three is two", "ANTI_ALIAS 3\n", true, 2, "ANTI_ALIAS\t\t\t2\n"},
	};
	for (const SCase& test : c_akCases)
	{
		SCOPED_TRACE(test.c_szName);
		// The previous row saved a file, which the "no file" case must not find.
		platform::RemoveFile("ruvak2.cfg");
		auto system = test.c_szFile ? StartWithConfig(test.c_szFile) : std::make_unique<CPythonSystem>();
		// Only StartWithConfig removes the marker itself. The record built directly for the "no
		// file" row needs it done here, and a second removal does no harm.
		CPythonSystem::RemoveCrashGuard();
		EXPECT_EQ(system->GetConfig().bAntiAliasChosen, test.bChosen);
		EXPECT_EQ(system->GetConfig().iAntiAlias, test.iLevel);
		ASSERT_TRUE(system->SaveConfig());
		const std::string c_strSaved = k4test::ReadText("ruvak2.cfg");
		if (test.c_szWritten)
			EXPECT_NE(c_strSaved.find(test.c_szWritten), std::string::npos) << c_strSaved;
		else
			EXPECT_EQ(c_strSaved.find("ANTI_ALIAS"), std::string::npos) << c_strSaved;
		// The next start reads what this one saved.
		system.reset();
		// The second record shows that the choice survives a restart. In the last row the file's 3
		// is stored as 2, written as 2 and read back as 2, still counted as chosen; in the first
		// two rows the level is 4 but stays not chosen.
		CPythonSystem again;
		CPythonSystem::RemoveCrashGuard();
		EXPECT_EQ(again.GetConfig().bAntiAliasChosen, test.bChosen);
		EXPECT_EQ(again.GetConfig().iAntiAlias, test.iLevel);
	}
}

// Gives the settings values away from their defaults, saves them, checks the file against a
// literal and loads it into a new record. Starting from non-default values matters: a key that is
// written but not read would otherwise pass, because the default would hide it.
TEST_F(PythonSystemTest, EveryWrittenSettingReadsBackAsWritten)
{
	// The record is saved as windowed, and a window is cut down to a known desktop at load. A
	// desktop larger than 1600x900 keeps that out of this case.
	platform::SDisplayOverride desktop;
	desktop.iUsableWidth = 4000;
	desktop.iUsableHeight = 3000;
	platform::SetDisplayOverride(&desktop);

	// Holds the expected values after the first record is gone, since only one record is meant to
	// live while the file is read back.
	SConfig changed;
	{
		CPythonSystem system;
		CPythonSystem::RemoveCrashGuard();
		SConfig& c = system.GetConfig();
		c.dwWidth = 1600; c.dwHeight = 900; c.dwBPP = 16; c.dwFrequency = 75;
		c.bSoftwareCursor = true; c.bObjectCulling = false; c.iVisibility = 1; c.iShadowLevel = 4; c.iAntiAlias = 2; c.bAntiAliasChosen = true;
		// 0x123 is the 291 of the expected file. The file also carries mask version 4, so the mask
		// is read back without added bits.
		c.dwToastMask = 0x123;
		// Pointers and values are paired by position: the fourth value sets iSharpen to 3, the
		// last but one iNotifyOff to 28. The loop runs by the length of this array alone, so a new
		// setting needs an entry in both. The order here is not the order of the file, where PIP
		// comes earlier.
		int32_t* extended[] = {&c.iVsync, &c.iAniso, &c.iGpuSkin, &c.iSharpen, &c.iIconSharp, &c.iFps30, &c.iBgFps,
			&c.iCoolTimeText, &c.iTexQuality, &c.iPreset, &c.iCameraDistance, &c.iDpiNative, &c.iVibrateNotify,
			&c.iBatteryShow, &c.iBatterySaver, &c.iShowPing, &c.iShowFps, &c.iShowSignal, &c.iNotifyOff, &c.iPip};
		// Each inside its range and apart from its default.
		const int32_t c_aiExtended[] = {0, 0, 0, 3, 0, 1, 2, 1, 2, 4, 1, 0, 0, 0, 0, 0, 0, 0, 28, 0};
		for (size_t i = 0; i < std::size(extended); ++i)
			*extended[i] = c_aiExtended[i];
		c.iDpiNative = 1;	// keeps the screen scale out of the sizes
		c.fMusicVolume = 0.25f; c.byVoiceVolume = 3; c.iGamma = 0; c.iIsSaveID = 1;
		system.SetSaveID(1, "player01");
		c.bWindowed = true; c.bDecompressedTexture = true; c.bUseDefaultIME = true; c.bySoftwareTiling = 2;
		c.bViewChat = false; c.bAlwaysShowName = false; c.bShowDamage = false; c.bColoredDamage = true; c.bShowSalesText = false;
		// Even options are on and odd ones off, so neighbouring lines differ and two swapped keys
		// would show. It also leaves the rank option (10) on while the switch for all effects (9)
		// is off.
		for (int i = 0; i < CPythonSystem::EFFECT_FLAG_COUNT; ++i)
			c.abEffect[i] = (i % 2) == 0;
		c.bPickup = true; c.bNight = true; c.bSnow = true; c.iFogLevel = 1; c.bPremium = false; c.bNotify = false;
		c.byShopRange = 7; c.iEffectRange = 150; c.bOutline = true; c.byCharViewRange = 2; c.byCharViewMax = 3;
		SetPreLoadingDelayTime(9);
		// ASSERT_TRUE stops the case here if saving fails, before a missing or old file is
		// compared and loaded.
		ASSERT_TRUE(system.SaveConfig());
		changed = c;
	}
	// Every optional line is written, and the extended values.
	EXPECT_EQ(k4test::ReadText("ruvak2.cfg"),
		"WIDTH\t\t\t\t\t\t1600\n"
		"HEIGHT\t\t\t\t\t\t900\n"
		"BPP\t\t\t\t\t\t16\n"
		"FREQUENCY\t\t\t\t\t75\n"
		"SOFTWARE_CURSOR\t\t\t1\n"
		"OBJECT_CULLING\t\t\t\t0\n"
		"VISIBILITY\t\t\t\t\t1\n"
		"MUSIC_VOLUME\t\t\t\t0.250\n"
		"VOICE_VOLUME\t\t\t\t3\n"
		"GAMMA\t\t\t\t\t\t0\n"
		"IS_SAVE_ID\t\t\t\t\t1\n"
		"SAVE_ID\t\t\t\t\tplayer01\n"
		"PRE_LOADING_DELAY_TIME\t\t9\n"
		"DECOMPRESSED_TEXTURE\t\t1\n"
		"WINDOWED\t\t\t\t1\n"
		"VIEW_CHAT\t\t\t\t0\n"
		"ALWAYS_VIEW_NAME\t\t0\n"
		"SHOW_DAMAGE\t\t0\n"
		"COLORED_DAMAGE\t\t1\n"
		"SHOW_SALESTEXT\t\t0\n"
		"PICKUP\t\t\t\t1\n"
		"NIGHT\t\t\t\t1\n"
		"SNOW\t\t\t\t1\n"
		"FOG_LEVEL\t\t\t1\n"
		"PREMIUM\t\t\t\t0\n"
		"NOTIFY\t\t\t\t0\n"
		"shop_range\t7\n"
		"EFFECT_RANGE\t\t150\n"
		"OUTLINE\t\t\t\t1\n"
		"CHAR_VIEW_RANGE\t\t2\n"
		"CHAR_VIEW_MAX\t\t3\n"
		"USE_DEFAULT_IME\t\t1\n"
		"BUFF_EFFECT\t\t1\n"
		"SKILL_EFFECT\t\t0\n"
		"STAR_EFFECT\t\t1\n"
		"ATACK_EFFECT\t\t0\n"
		"SWORD_EFFECT\t\t1\n"
		"ARMOR_EFFECT\t\t0\n"
		"COSTUM_EFFECT\t\t1\n"
		"HELMET_EFFECT\t\t0\n"
		"FLAG_EFFECT\t\t1\n"
		"ALL_EFFECT\t\t0\n"
		"RANK_EFFECT\t\t1\n"
		"SOFTWARE_TILING\t\t2\n"
		"SHADOW_LEVEL\t\t\t4\n"
		"ANTI_ALIAS\t\t\t2\n"
		"VSYNC\t\t\t\t0\n"
		"ANISO\t\t\t\t0\n"
		"GPU_SKIN\t\t\t0\n"
		"SHARPEN\t\t\t\t3\n"
		"ICON_SHARP\t\t\t0\n"
		"FPS30\t\t\t\t1\n"
		"BG_FPS\t\t\t\t2\n"
		"COOLTIME_TEXT\t\t1\n"
		"PIP\t\t\t\t\t0\n"
		"TEX_QUALITY\t\t\t2\n"
		"PRESET\t\t\t\t4\n"
		"CAMERA_DISTANCE\t\t1\n"
		"DPI_NATIVE\t\t\t1\n"
		"VIBRATE_NOTIFY\t\t0\n"
		"BATTERY_SHOW\t\t0\n"
		"BATTERY_SAVER\t\t0\n"
		"SHOW_PING\t\t\t0\n"
		"SHOW_FPS\t\t\t0\n"
		"SHOW_SIGNAL\t\t\t0\n"
		"NOTIFY_OFF\t\t\t28\n"
		"TOAST_MASK\t\t\t291\n"
		"TOAST_MASK_VER\t\t4\n"
		"\n");
	// The delay time is not part of the record and still holds 9 from above. Setting it to 1 first
	// means that the 9 checked below can only come from the file.
	SetPreLoadingDelayTime(1);
	// The marker was removed inside the block above, so this is a clean start and the file's
	// values are kept.
	CPythonSystem loaded;
	const SConfig& c = loaded.GetConfig();
	EXPECT_EQ(c.dwWidth, 1600u);
	EXPECT_EQ(c.dwHeight, 900u);
	EXPECT_EQ(c.dwBPP, 16u);
	EXPECT_EQ(c.dwFrequency, 75u);
	EXPECT_EQ(c.dwToastMask, 0x123u);
	EXPECT_EQ(c.iNotifyOff, changed.iNotifyOff);
	EXPECT_EQ(c.iPip, changed.iPip);
	EXPECT_EQ(c.iDpiNative, 1);
	EXPECT_FLOAT_EQ(c.fMusicVolume, 0.25f);
	EXPECT_STREQ(c.szSaveID, "player01");
	EXPECT_FALSE(c.abEffect[1]);
	EXPECT_TRUE(c.abEffect[10]);
	EXPECT_EQ(GetPreLoadingDelayTime(), 9);
	// Everything else: the record writes the same text as the one it was read from.
	CPythonSystem::RemoveCrashGuard();
	// The loaded values are set aside, the original ones put in to get their text, then the loaded
	// ones put back and their text compared. Comparing texts covers the written settings without a
	// check for each field, but it says nothing about a field that has no line in the file.
	SConfig copy = loaded.GetConfig();
	loaded.SetConfig(changed);
	std::string written = loaded.MakeConfigText();
	loaded.SetConfig(copy);
	EXPECT_EQ(loaded.MakeConfigText(), written);
}

// The ID is free text written into a file of one setting per line, so the setter must keep it to a
// single short line.
TEST_F(PythonSystemTest, SavedIdNeverCarriesALineIntoTheFile)
{
	CPythonSystem system;
	// A first argument of 0 means the ID is not to be saved; the flag stays 0.
	system.SetSaveID(0, "ignored");
	EXPECT_EQ(system.GetConfig().iIsSaveID, 0);
	// The text is cut at the line break. Written whole, its second part would be a line of its own
	// and would set the width at the next start.
	system.SetSaveID(1, "abc\nWIDTH 1");
	EXPECT_STREQ(system.GetConfig().szSaveID, "abc");
	// At most 19 characters are kept, the same limit as when SAVE_ID is read from the file.
	system.SetSaveID(1, "abcdefghijklmnopqrstuvwxyz");
	EXPECT_STREQ(system.GetConfig().szSaveID, "abcdefghijklmnopqrs");
	EXPECT_EQ(system.GetConfig().iIsSaveID, 1);
}

// Builds one record after another without removing the marker in between, as if each start had
// died before its first frames, and follows the level, the marker and the settings through four
// starts.
TEST_F(PythonSystemTest, CrashGuardFallsBackOverConsecutiveEarlyDeaths)
{
	// These values lie away from the safe ones, so a fallback shows in the fields checked below.
	k4test::WriteText("ruvak2.cfg", "WIDTH 1920\nHEIGHT 1080\nANTI_ALIAS 4\nSHARPEN 3\nVSYNC 0\n");
	struct SStart { int iLevel; const char* c_szFileAfter; bool bWindowed; int iGpuSkin; bool bReported; };
	// A marker holding n raises the level to n + 1, at most 2, and is rewritten as n + 1. With no
	// marker the level is 0 and "0" is written; the next start finds 0, takes level 1 and writes
	// "1"; the one after takes level 2 and writes "2". The fourth writes "3" but stays at level 2.
	const SStart c_akStarts[] = {
		{0, "0\n", false, 1, false},
		{1, "1\n", true, 1, true},
		{2, "2\n", true, 0, true},
		{2, "3\n", true, 0, true},
	};
	for (const SStart& start : c_akStarts)
	{
		SCOPED_TRACE(start.c_szFileAfter);
		// Only the constructor runs under the capture, because the fallback and its message happen
		// there.
		CaptureStderr();
		CPythonSystem system;
		std::string err = GetCapturedStderr();
		EXPECT_EQ(system.GetGraphicReset(), start.iLevel);
		EXPECT_EQ(k4test::ReadText("grafik_kontrol.tmp"), start.c_szFileAfter);
		const SConfig& c = system.GetConfig();
		EXPECT_EQ(c.bWindowed, start.bWindowed);
		// Skinning on the GPU is still on at level 1 and goes off only at level 2; the other safe
		// values apply from level 1.
		EXPECT_EQ(c.iGpuSkin, start.iGpuSkin);
		if (start.iLevel >= 1)
		{
			EXPECT_EQ(c.dwWidth, 1024u);
			EXPECT_EQ(c.dwHeight, 768u);
			EXPECT_EQ(c.iAntiAlias, 0);
			EXPECT_EQ(c.iSharpen, 0);
			EXPECT_EQ(c.iVsync, 1);
			EXPECT_NE(k4test::ReadText("ruvak2.cfg").find("WINDOWED"), std::string::npos);	// the safe settings are saved
			EXPECT_NE(k4test::ReadText("ruvak2.cfg").find("ANTI_ALIAS\t\t\t0\n"), std::string::npos);
		}
		else
			EXPECT_EQ(c.dwWidth, 1920u);
		std::string line = "Grafik ayarlari guvenli degerlere dondu: onceki acilis ilk karelerden once kapandi (";
		EXPECT_EQ(err.find(line) != std::string::npos, start.bReported) << err;
		if (start.bReported)
		{
			// The number in the message is the count just written to the marker, for example "(2.
			// kez)" at the third start. Taking one character is enough because the counts in the
			// table have one digit.
			EXPECT_NE(err.find(line + std::string(1, start.c_szFileAfter[0]) + ". kez)"), std::string::npos) << err;
		}
	}
	// A start that reached its first frames removes the marker: the next start is a clean one.
	CPythonSystem::RemoveCrashGuard();
	auto clean = std::make_unique<CPythonSystem>();
	EXPECT_EQ(clean->GetGraphicReset(), 0);
	EXPECT_EQ(k4test::ReadText("grafik_kontrol.tmp"), "0\n");
	// The record goes first, then the test replaces the marker it left.
	clean.reset();

	// A marker that holds no number counts as 0.
	k4test::WriteText("grafik_kontrol.tmp", "");
	clean = std::make_unique<CPythonSystem>();
	// An empty marker still means that the last start did not finish. Read as 0, it gives level 1,
	// the same as a marker holding "0".
	EXPECT_EQ(clean->GetGraphicReset(), 1);
}

TEST_F(PythonSystemTest, InterfaceBlockNeedsAllItsBytes)
{
	// The block is 10 windows of 5 values of 4 bytes each, 200 bytes in all, with the windows one
	// after another.
	std::string block(200, '\0');
	block[0] = 1;			// window 0, value 0 = 1
	// Window 9, value 4 starts at byte (9 * 5 + 4) * 4 = 196. The bytes FE FF FF FF are -2 with
	// the low byte first.
	block[196] = '\xFE';	// window 9, value 4 = -2
	block[197] = block[198] = block[199] = '\xFF';
	k4test::WriteText("interface.cfg", block);
	{
		CPythonSystem system;
		ASSERT_TRUE(system.IsInterfaceConfig());
		EXPECT_EQ(system.GetWindowStatus(0)->aiValue[0], 1);
		EXPECT_EQ(system.GetWindowStatus(9)->aiValue[4], -2);
		// Windows run from 0 to 9. An index outside them gives a null pointer from the getter and
		// false from the setter.
		EXPECT_EQ(system.GetWindowStatus(10), nullptr);
		EXPECT_EQ(system.GetWindowStatus(-1), nullptr);
		EXPECT_FALSE(system.SaveWindowStatus(10, 1, 2, 3, 4, 5));
		// This changes the record in memory. The file keeps its old bytes, as the comparison below
		// shows.
		EXPECT_TRUE(system.SaveWindowStatus(3, 1, 2, 3, 4, 5));
		EXPECT_EQ(system.GetWindowStatus(3)->aiValue[4], 5);
		system.SaveInterfaceStatus();	// no handler: nothing written
		EXPECT_EQ(k4test::ReadText("interface.cfg"), block);
	}
	// Removed so that the next record is a clean start.
	CPythonSystem::RemoveCrashGuard();
	// One byte short, the block is refused as a whole: even window 0, whose bytes are all there,
	// stays at 0.
	k4test::WriteText("interface.cfg", block.substr(0, 199));
	CPythonSystem shortBlock;
	EXPECT_FALSE(shortBlock.IsInterfaceConfig());
	EXPECT_EQ(shortBlock.GetWindowStatus(0)->aiValue[0], 0);
}

TEST_F(PythonSystemTest, DisplayModeTableKeepsUsableDistinctModes)
{
	CPythonSystem system;
	// Four entries come out, in the order in which each size and depth first appears: 0 is
	// 1920x1080 at 32 bits, 1 the same size at 16 bits, 2 is 800x600, and 3 is the 1280x720 added
	// below. The smallest size accepted is 800x600.
	std::vector<platform::SDisplayModeInfo> modes = {
		{1920, 1080, 32, 60}, {1920, 1080, 32, 144}, {1920, 1080, 32, 60},	// one entry, rates 60 and 144
		{1920, 1080, 16, 60},			// another depth, another entry
		{799, 600, 32, 60}, {800, 599, 32, 60}, {1024, 768, 0, 60},	// too small, no depth
		{800, 600, 32, 0},
	};
	for (uint32_t rate = 1; rate <= 25; ++rate)
		modes.push_back({1280, 720, 32, rate});	// at most 20 rates
	system.SetDisplayModes(modes);
	ASSERT_EQ(system.GetResolutionCount(), 4);
	uint32_t w, h, bpp, rate;
	ASSERT_TRUE(system.GetResolution(0, &w, &h, &bpp));
	// Width and height are checked as one number: 1920 * 10000 + 1080 = 19201080.
	EXPECT_EQ(w * 10000 + h, 19201080u);
	EXPECT_EQ(bpp, 32u);
	EXPECT_EQ(system.GetFrequencyCount(0), 2);
	ASSERT_TRUE(system.GetFrequency(0, 1, &rate));
	EXPECT_EQ(rate, 144u);
	EXPECT_FALSE(system.GetFrequency(0, 2, &rate));
	// With four entries the last index is 3. An index past the end or below 0 gives false from the
	// getters and a count of 0, without touching the table.
	EXPECT_FALSE(system.GetFrequency(4, 0, &rate));
	EXPECT_FALSE(system.GetResolution(4, &w, &h, &bpp));
	EXPECT_FALSE(system.GetResolution(-1, &w, &h, &bpp));
	EXPECT_EQ(system.GetFrequencyCount(4), 0);
	// 25 different rates were offered for this mode; the entry keeps 20.
	EXPECT_EQ(system.GetFrequencyCount(3), 20);
	EXPECT_EQ(system.GetResolutionIndex(1920, 1080, 16), 1);
	// A mode or rate that is not in the table gives index 0, the same answer as for the first
	// entry, so a caller cannot tell the two apart.
	EXPECT_EQ(system.GetResolutionIndex(640, 480, 32), 0);
	EXPECT_EQ(system.GetFrequencyIndex(0, 144), 1);
	EXPECT_EQ(system.GetFrequencyIndex(0, 50), 0);

	std::vector<platform::SDisplayModeInfo> many;
	// 150 different widths make 150 distinct modes, of which the table keeps 100. Setting a new
	// list replaces the old one.
	for (uint32_t i = 0; i < 150; ++i)
		many.push_back({800 + i, 600, 32, 60});
	system.SetDisplayModes(many);
	EXPECT_EQ(system.GetResolutionCount(), 100);

	// Through the platform: an injected desktop, then the offscreen driver's single 0x0 mode.
	platform::SDisplayOverride desktop;
	// 640x480 is below the smallest usable size, so one of the two injected modes remains.
	desktop.kModes = {{1024, 768, 32, 60}, {640, 480, 32, 60}};
	platform::SetDisplayOverride(&desktop);
	EXPECT_TRUE(system.RefreshDisplayModes());
	EXPECT_EQ(system.GetResolutionCount(), 1);
	// A null pointer takes the injected desktop away again, so the calls below reach the real
	// platform layer.
	platform::SetDisplayOverride(nullptr);
	platform::SetEnv("SDL_VIDEODRIVER", "offscreen");
	std::vector<platform::SDisplayModeInfo> offscreen;
	// The check runs only where the driver lists its modes at all.
	if (platform::ListDisplayModes(offscreen))
	{
		system.RefreshDisplayModes();
		EXPECT_EQ(system.GetResolutionCount(), 0);
	}
	// 0 means that the DPI is not known, the value which the screen scale treats as no scaling.
	EXPECT_EQ(platform::GetDesktopDpi(), 0.0f);
}

TEST_F(PythonSystemTest, GraphicOptionsByName)
{
	CPythonSystem system;
	// The two modes differ in depth as well as in size, so the RESOLUTION checks below can show
	// which parts of a mode count.
	system.SetDisplayModes({{1024, 768, 16, 60}, {1600, 900, 32, 60}});

	struct SCase { const char* c_szName; int32_t iSet; int32_t iGet; };
	// Values are brought into their range when set: SHARPEN 9 reads back as 3 and -1 as 0,
	// NOTIFY_OFF stops at 2^30 - 1 = 1073741823, and a switch such as WINDOWED turns 5 into 1.
	// Names match in either case.
	const SCase c_akCases[] = {
		{"SHARPEN", 9, 3}, {"sharpen", -1, 0}, {"NOTIFY_OFF", 2000000000, 1073741823}, {"BG_FPS", 2, 2},
		{"WINDOWED", 5, 1}, {"COLORED_DAMAGE", 1, 1}, {"software_cursor", 0, 0}, {"VSYNC", 0, 0},
	};
	for (const SCase& test : c_akCases)
	{
		system.SetGraphicOption(test.c_szName, test.iSet);
		EXPECT_EQ(system.GetGraphicOption(test.c_szName), test.iGet) << test.c_szName;
	}
	// VSYNC and SHARPEN reach the bridge at once, clamped as stored.
	EXPECT_FALSE(CGraphicDevice::IsVSyncOptionOn());
	// The rows above left SHARPEN at -1 clamped to 0, and VSYNC at 0.
	EXPECT_EQ(CGraphicDevice::GetSharpenLevel(), 0);
	system.SetGraphicOption("vsync", 7);
	system.SetGraphicOption("SHARPEN", 2);
	EXPECT_TRUE(CGraphicDevice::IsVSyncOptionOn());
	EXPECT_EQ(CGraphicDevice::GetSharpenLevel(), 2);
	system.SetGraphicOption("BG_FPS", 0);	// another key: the bridge keeps its values
	EXPECT_TRUE(CGraphicDevice::IsVSyncOptionOn());
	EXPECT_EQ(CGraphicDevice::GetSharpenLevel(), 2);
	EXPECT_EQ(system.GetGraphicOption("NO_SUCH"), -1);
	// Setting an unknown name is ignored, while reading one gives -1.
	system.SetGraphicOption("NO_SUCH", 5);
	EXPECT_EQ(system.GetGraphicOption("RAM_MB"), 0);
	EXPECT_EQ(system.GetGraphicOption("TEX_HALF_ACTIVE"), 0);
	CGraphicBase::ms_bLowTextureMemory = true;		// as the device sets it on a small card
	EXPECT_EQ(system.GetGraphicOption("TEX_HALF_ACTIVE"), 1);
	// The flag is static and would outlive this case, so it is put back.
	CGraphicBase::ms_bLowTextureMemory = false;

	EXPECT_EQ(system.GetGraphicOption("RESOLUTION"), 0);	// 1024x768, depth not compared
	// Choosing a mode by its index copies the size of that mode into the record, which the WIDTH
	// and HEIGHT options then show.
	system.SetGraphicOption("RESOLUTION", 1);
	EXPECT_EQ(system.GetGraphicOption("WIDTH"), 1600);
	EXPECT_EQ(system.GetGraphicOption("HEIGHT"), 900);
	EXPECT_EQ(system.GetConfig().dwBPP, 32u);
	system.SetGraphicOption("RESOLUTION", 2);	// no such mode
	EXPECT_EQ(system.GetGraphicOption("RESOLUTION"), 1);
	system.GetConfig().dwWidth = 1234;
	// A size that matches no mode reads as -1 here, unlike GetResolutionIndex, which gives 0.
	EXPECT_EQ(system.GetGraphicOption("RESOLUTION"), -1);

	int32_t max = 0;
	// The lookup ignores case and also hands out the upper limit of the setting. WIDTH is an
	// option too, but not one of the extended keys, so the lookup gives null.
	ASSERT_NE(system.FindExtendedKey("preset", &max), nullptr);
	EXPECT_EQ(max, 4);
	EXPECT_EQ(system.FindExtendedKey("WIDTH"), nullptr);
}

TEST_F(PythonSystemTest, EffectShadowAndFogSetters)
{
	// The system is given neither of these objects; its setters reach them by themselves. It is
	// declared last and is therefore destroyed before them.
	CEffectManager    effects;
	CPythonBackground background;
	CPythonSystem     system;
	system.SetEffectOption(3, false);
	EXPECT_TRUE(effects.IsEffectHidden(3));
	EXPECT_FALSE(effects.IsEffectHidden(4));
	system.SetEffectOption(9, false);		// all effects off: only damage values stay
	EXPECT_TRUE(effects.IsEffectHidden(4));
	EXPECT_FALSE(effects.IsEffectHidden(9));
	EXPECT_FALSE(system.GetEffectOption(9));
	// Turning the common switch on again shows category 4, whose own option was not switched off.
	system.SetEffectOption(9, true);
	EXPECT_FALSE(effects.IsEffectHidden(4));
	// Option 11 is stored but hides nothing: option numbers and filter categories do not
	// correspond at this end of the list. Category 11 is hidden only through the switch for all
	// effects.
	system.SetEffectOption(11, false);
	EXPECT_FALSE(system.GetEffectOption(11));
	EXPECT_FALSE(effects.IsEffectHidden(11));
	// 9 is clamped to 5 before it is stored. The fog level below is held to 0..2 in the same way.
	system.SetShadowLevel(9);				// the background re-reads the level from the record
	EXPECT_EQ(system.GetConfig().iShadowLevel, 5);
	system.SetFogLevel(7);
	EXPECT_EQ(system.GetConfig().iFogLevel, 2);
	system.SetFogLevel(-1);
	EXPECT_EQ(system.GetConfig().iFogLevel, 0);
}

// No effect manager, background, sound manager or application exists in this case. The setters and
// ApplyConfig must cope with that and still keep the values.
TEST_F(PythonSystemTest, SettersWithoutTheirSubsystemsOnlyStore)
{
	CPythonSystem system;
	system.SetEffectOption(3, false);
	system.SetShadowLevel(2);
	// GetConfig hands out the record itself, so this writes the wanted value directly. The applied
	// copy follows only when ApplyConfig runs, which is what the last two checks look at.
	system.GetConfig().iGamma = 4;
	system.GetConfig().bSoftwareCursor = true;
	system.ApplyConfig();
	EXPECT_FALSE(system.GetEffectOption(3));
	EXPECT_EQ(system.GetConfig().iShadowLevel, 2);
	EXPECT_EQ(system.GetAppliedConfig().iGamma, 4);
	EXPECT_TRUE(system.GetAppliedConfig().bSoftwareCursor);
}

TEST_F(PythonSystemTest, ApplyConfigSendsWhatChangedAndTheVolumes)
{
	// Keeps the cursor modes it is sent in order, so the case can tell a mode sent once from one
	// sent at each call.
	class CCursorModes : public k4test::CApplicationStub
	{
	public:
		void SetCursorMode(int iMode) override { m_aiModes.push_back(iMode); }
		std::vector<int> m_aiModes;
	} application;
	// The sound manager has to exist before the record is built, because the constructor hands
	// over the volumes.
	CSoundManager sound;

	k4test::WriteText("ruvak2.cfg", "GAMMA 0\nMUSIC_VOLUME 0.5\nVOICE_VOLUME 4\n");
	CPythonSystem system;
	EXPECT_FLOAT_EQ(sound.GetMusicVolume(), 0.5f);	// handed over at construction
	// A voice volume of 4 out of 5 is 0.8, and the loudness is 10^(0.8 - 1) = 0.631.
	EXPECT_NEAR(sound.GetSoundVolume(), std::pow(10.0f, 0.8f - 1.0f), 1e-6);
	system.ApplyConfig();
	EXPECT_TRUE(application.m_aiModes.empty());	// nothing changed since the file was read

	// The last entry belongs to level 5, which is outside 0..4 and gets the neutral factor 1.0, as
	// -1 does below.
	const float c_afFactors[] = {0.4f, 0.7f, 1.0f, 1.2f, 1.4f, 1.0f};
	for (int level = 0; level <= 5; ++level)
		EXPECT_FLOAT_EQ(CPythonSystem::GetGammaFactor(level), c_afFactors[level]) << level;
	EXPECT_FLOAT_EQ(CPythonSystem::GetGammaFactor(-1), 1.0f);
	system.GetConfig().iGamma = 3;
	// Only the gamma differs from the applied copy, so no cursor mode is sent.
	system.ApplyConfig();
	EXPECT_EQ(system.GetAppliedConfig().iGamma, 3);
	EXPECT_TRUE(application.m_aiModes.empty());

	system.GetConfig().bSoftwareCursor = true;
	// 3.0 is above the range and is sent as 1.0. The record takes any value written through
	// GetConfig; the limit is kept when the volume is handed over.
	system.GetConfig().fMusicVolume = 3.0f;
	system.GetConfig().byVoiceVolume = 0;
	system.ApplyConfig();
	EXPECT_EQ(application.m_aiModes, std::vector<int>{1});
	EXPECT_EQ(sound.GetMusicVolume(), 1.0f);
	// Volume 0 is exact silence. The formula alone would give 10^(0 - 1) = 0.1, so 0 is a case of
	// its own.
	EXPECT_EQ(sound.GetSoundVolume(), 0.0f);
	system.ApplyConfig();
	EXPECT_EQ(application.m_aiModes, std::vector<int>{1});	// sent once per change
	system.GetConfig().bSoftwareCursor = false;
	// A NaN compares false with any limit, so a plain clamp could let it through; it has to arrive
	// as 0. The voice volume of 200 is cut to full loudness.
	system.GetConfig().fMusicVolume = NAN;
	system.GetConfig().byVoiceVolume = 200;
	system.ApplyConfig();
	EXPECT_EQ(application.m_aiModes, (std::vector<int>{1, 0}));
	EXPECT_EQ(sound.GetMusicVolume(), 0.0f);
	EXPECT_EQ(sound.GetSoundVolume(), 1.0f);
}

TEST_F(PythonSystemTest, ScreenScaleFollowsDpiOfAWindow)
{
	// A null c_szIni means that no bgfx.ini exists, in which case upscaling is on.
	struct SCase { const char* c_szName; const char* c_szConfig; const char* c_szIni; float fDpi; float fScale; };
	// The scale is the DPI divided by 96, so 144 gives 1.5 and 192 gives 2. It applies only to a
	// window, with DPI_NATIVE off and K4_UPSCALE not 0. Very small steps are dropped: 96.5 / 96 =
	// 1.005 stays at 1, while 97 / 96 = 1.010 is used.
	const SCase c_akCases[] = {
		{"windowed 144 dpi", "WINDOWED 1\n", nullptr, 144.0f, 1.5f},
		{"windowed 96 dpi", "WINDOWED 1\n", nullptr, 96.0f, 1.0f},
		{"windowed unknown dpi", "WINDOWED 1\n", nullptr, 0.0f, 1.0f},
		{"windowed 96.5 dpi below the threshold", "WINDOWED 1\n", nullptr, 96.5f, 1.0f},
		{"windowed 97 dpi above it", "WINDOWED 1\n", nullptr, 97.0f, 97.0f / 96.0f},
		{"full screen", "WIDTH 1024\n", nullptr, 144.0f, 1.0f},
		{"native dpi", "WINDOWED 1\nDPI_NATIVE 1\n", nullptr, 144.0f, 1.0f},
		{"upscale off", "WINDOWED 1\n", "[bgfx]\nK4_UPSCALE=0\n", 144.0f, 1.0f},
		{"upscale 2 counts as on", "WINDOWED 1\n", "[bgfx]\nK4_UPSCALE=2\n", 192.0f, 2.0f},
	};
	for (const SCase& test : c_akCases)
	{
		SCOPED_TRACE(test.c_szName);
		// The scale belongs to the process, not to the record. Set back to 1 here, it cannot carry
		// over from a row before.
		SetScreenScale(1.0f);
		platform::RemoveFile("bgfx.ini");
		if (test.c_szIni)
			k4test::WriteText("bgfx.ini", test.c_szIni);
		platform::SDisplayOverride desktop;
		desktop.fDpi = test.fDpi;
		platform::SetDisplayOverride(&desktop);
		// The scale is set while the record is being built, so the record itself can be dropped at
		// once.
		StartWithConfig(test.c_szConfig);
		EXPECT_FLOAT_EQ(GetScreenScale(), test.fScale);
	}

	SetScreenScale(1.5f);
	struct SValue { int32_t iIn; int32_t iScaled; int32_t iUnscaled; };
	// Results are rounded to the nearest integer, halves away from zero: 101 * 1.5 = 151.5 gives
	// 152 and -101 gives -152, while 101 / 1.5 = 67.3 gives 67. A product too large for 32 bits
	// stops at INT32_MAX instead of wrapping.
	const SValue c_akValues[] = {{101, 152, 67}, {151, 227, 101}, {-101, -152, -67}, {0, 0, 0}, {INT32_MAX, INT32_MAX, 1431655765}};
	for (const SValue& v : c_akValues)
	{
		EXPECT_EQ(ScaleByDpi(v.iIn), v.iScaled) << v.iIn;
		EXPECT_EQ(UnscaleByDpi(v.iIn), v.iUnscaled) << v.iIn;
	}
	// Each side is unscaled by itself with the same rounding: 151 / 1.5 = 100.67 gives 101, and -3
	// gives -2.
	SScreenRect rect{150, 300, 151, -3};
	UnscaleRectByDpi(&rect);
	EXPECT_EQ(rect.iLeft, 100);
	EXPECT_EQ(rect.iTop, 200);
	EXPECT_EQ(rect.iRight, 101);
	EXPECT_EQ(rect.iBottom, -2);

	// The desktop is described in real pixels and the functions answer in unscaled ones: the
	// cursor at 300, 151 becomes 200, 101, and the 3000x1500 screen becomes 2000x1000.
	platform::SDisplayOverride desktop;
	desktop.iScreenWidth = 3000; desktop.iScreenHeight = 1500;
	desktop.bHasCursor = true; desktop.iCursorX = 300; desktop.iCursorY = 151;
	platform::SetDisplayOverride(&desktop);
	int32_t x, y;
	ASSERT_TRUE(GetCursorPosUnscaled(&x, &y));
	EXPECT_EQ(x, 200);
	EXPECT_EQ(y, 101);
	EXPECT_EQ(GetScreenWidthUnscaled(), 2000);
	EXPECT_EQ(GetScreenHeightUnscaled(), 1000);
	EXPECT_FALSE(GetFullScreenSizeUnscaled(&x, &y));
}

TEST_F(PythonSystemTest, WindowFitsTheDesktopWhenItsSizeIsKnown)
{
	auto unknown = StartWithConfig("WINDOWED 1\nWIDTH 5000\nHEIGHT 4000\n");
	EXPECT_EQ(unknown->GetConfig().dwWidth, 5000u);	// no desktop size: kept as asked
	// Dropped before the next start, so that two records do not live at the same time.
	unknown.reset();

	platform::SDisplayOverride desktop;
	desktop.iUsableWidth = 1920;
	desktop.iUsableHeight = 1040;
	platform::SetDisplayOverride(&desktop);
	// The width equals the usable width and is kept. The height of 1080 does not fit and becomes
	// 1033, which is 7 less than the usable 1040.
	auto system = StartWithConfig("WINDOWED 1\nWIDTH 1920\nHEIGHT 1080\n");
	EXPECT_EQ(system->GetConfig().dwWidth, 1920u);
	EXPECT_EQ(system->GetConfig().dwHeight, 1033u);
	system.reset();
	// A window that already fits keeps its size.
	system = StartWithConfig("WINDOWED 1\nWIDTH 1280\nHEIGHT 720\n");
	EXPECT_EQ(system->GetConfig().dwWidth, 1280u);
	EXPECT_EQ(system->GetConfig().dwHeight, 720u);
	system.reset();
	system = StartWithConfig("WIDTH 2560\nHEIGHT 1440\n");	// full screen is not clamped
	EXPECT_EQ(system->GetConfig().dwWidth, 2560u);
}

// A size no window can have is brought into what the window layer makes, whatever the mode.
TEST_F(PythonSystemTest, SizesOutsideTheWindowLayerAreClampedAtLoad)
{
	struct SCase { const char* c_szName; const char* c_szConfig; uint32_t dwWidth; uint32_t dwHeight; };
	// Neither side may exceed 8192, and each is treated by itself. A negative width ends at the
	// upper limit rather than at 0, since as an unsigned number it is huge. Zero is passed on
	// unchanged.
	const SCase c_akCases[] = {
		{"too large, full screen", "WIDTH 100000\nHEIGHT 100000\n",        8192, 8192},	// no display known
		{"too large, windowed",    "WINDOWED 1\nWIDTH 100000\nHEIGHT 9000\n", 8192, 8192},
		{"zero stays for the window to refuse", "WIDTH 0\nHEIGHT 0\n",      0,    0},
		{"negative",               "WIDTH -5\nHEIGHT 600\n",               8192, 600},
		{"inside",                 "WIDTH 8192\nHEIGHT 1\n",               8192, 1},
	};
	for (const SCase& c : c_akCases)
	{
		auto system = StartWithConfig(c.c_szConfig);
		EXPECT_EQ(system->GetConfig().dwWidth, c.dwWidth) << c.c_szName;
		EXPECT_EQ(system->GetConfig().dwHeight, c.dwHeight) << c.c_szName;
	}
}

// Values outside the ranges the settings have are replaced at load, one line each naming the
// key, the value read and the one used; they never reach the saved file.
TEST_F(PythonSystemTest, ValuesOutsideTheirRangesAreReplacedWithALineEach)
{
	// A known desktop lowers the limit even for full screen: WIDTH 100000 becomes 1920 here, where
	// it becomes 8192 when no display size is known.
	platform::SDisplayOverride desktop;
	desktop.iUsableWidth  = 1920;
	desktop.iUsableHeight = 1080;
	platform::SetDisplayOverride(&desktop);
	struct SCase { const char* c_szText; const char* c_szLine; std::function<void(const SConfig&)> fnCheck; };
	// Most values go to the nearer end of their range, but BPP falls back to 32 and CHAR_VIEW_MAX
	// to 0. The height of 5000 becomes 1080 - 7 = 1073. "nan." holds a decimal point, so it is
	// read as a decimal volume and ends as 0. The messages quote the value as it stood in the
	// file.
	const SCase c_akCases[] = {
		{"VOICE_VOLUME 300\n", "ruvak2.cfg: VOICE_VOLUME 300 is outside 0..5: 5 used", [](const SConfig& c) { EXPECT_EQ(c.byVoiceVolume, 5); }},
		{"GAMMA -2147483648\n", "ruvak2.cfg: GAMMA -2147483648 is outside 0..4: 0 used", [](const SConfig& c) { EXPECT_EQ(c.iGamma, 0); }},
		{"VISIBILITY 2147483647\n", "ruvak2.cfg: VISIBILITY 2147483647 is outside 0..5: 5 used", [](const SConfig& c) { EXPECT_EQ(c.iVisibility, 5); }},
		{"SHADOW_LEVEL 99999\n", "ruvak2.cfg: SHADOW_LEVEL 99999 is outside 0..5: 5 used", [](const SConfig& c) { EXPECT_EQ(c.iShadowLevel, 5); }},
		{"BPP -32\n", "ruvak2.cfg: BPP -32 is neither 16 nor 32: 32 used", [](const SConfig& c) { EXPECT_EQ(c.dwBPP, 32u); }},
		{"TEX_QUALITY 99\n", "ruvak2.cfg: TEX_QUALITY 99 is outside 0..2: 2 used", [](const SConfig& c) { EXPECT_EQ(c.iTexQuality, 2); }},
		{"CHAR_VIEW_MAX 7\n", "ruvak2.cfg: CHAR_VIEW_MAX 7 is outside 0..3: 0 used", [](const SConfig& c) { EXPECT_EQ(c.byCharViewMax, 0); }},
		{"MUSIC_VOLUME 7.5\n", "ruvak2.cfg: MUSIC_VOLUME 7.5 is outside 0..1: 1.000 used", [](const SConfig& c) { EXPECT_EQ(c.fMusicVolume, 1.0f); }},
		{"MUSIC_VOLUME nan.\n", "ruvak2.cfg: MUSIC_VOLUME nan. is outside 0..1: 0.000 used", [](const SConfig& c) { EXPECT_EQ(c.fMusicVolume, 0.0f); }},
		{"WIDTH 100000\nHEIGHT 600\n", "ruvak2.cfg: WIDTH 100000 is larger than a window can be: 1920 used",
			[](const SConfig& c) { EXPECT_EQ(c.dwWidth, 1920u); EXPECT_EQ(c.dwHeight, 600u); }},
		{"WINDOWED 1\nWIDTH 1280\nHEIGHT 5000\n", "ruvak2.cfg: HEIGHT 5000 does not fit the desktop: 1073 used",
			[](const SConfig& c) { EXPECT_EQ(c.dwHeight, 1073u); }},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szText);
		testing::internal::CaptureStderr();
		auto system = StartWithConfig(c.c_szText);
		const std::string c_strErrors = testing::internal::GetCapturedStderr();
		// The line is searched for in the whole output, so other messages of the same load do not
		// matter.
		EXPECT_NE(c_strErrors.find(c.c_szLine), std::string::npos) << c_strErrors;
		c.fnCheck(system->GetConfig());
		system->SaveConfig();
		const std::string c_strSaved = k4test::ReadText("ruvak2.cfg");
		// Each saved file is searched for the bad values of several rows, so none of these texts
		// may occur in a valid file. That is why 99 is given with its tab and line end, and -32
		// with its sign, as 32 is the value rightly written.
		for (const char* c_szBad : {"300", "2147483647", "99999", "-32", "\t99\n", "100000", "5000"})
			EXPECT_EQ(c_strSaved.find(c_szBad), std::string::npos) << c_szBad << "\n" << c_strSaved;
	}

	// Values inside their ranges say nothing.
	testing::internal::CaptureStderr();
	// Each setting here sits at an end of its range or inside it, which shows that the limits
	// themselves are accepted without a message.
	auto system = StartWithConfig("VOICE_VOLUME 0\nGAMMA 4\nVISIBILITY 0\nSHADOW_LEVEL 5\nBPP 16\nTEX_QUALITY 2\nMUSIC_VOLUME 1.0\nWIDTH 2560\n");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(system->GetConfig().dwBPP, 16u);
	EXPECT_EQ(system->GetConfig().dwWidth, 2560u);	// full screen may switch the display to it
	system.reset();

	// A file of random bytes is not a silent reset.
	std::string strNoise;
	// The seed is fixed, so the noise is the same in each run and a failure can be repeated.
	uint32_t dwSeed = 12345;
	for (int i = 0; i < 65536; ++i)
	{
		// The unsigned product wraps at 32 bits, which is well defined. The byte is taken from the
		// top because the low bits of such a generator repeat after short cycles.
		dwSeed = dwSeed * 1103515245u + 12345u;
		strNoise.push_back(char(dwSeed >> 24));
	}
	testing::internal::CaptureStderr();
	system = StartWithConfig(strNoise);
	const std::string c_strNoise = testing::internal::GetCapturedStderr();
	// The output is cut to 2000 characters in the failure text, because 64 KB of noise can produce
	// many lines.
	EXPECT_NE(c_strNoise.find("ruvak2.cfg holds no setting this client knows"), std::string::npos) << c_strNoise.substr(0, 2000);
	// None of the noise counted as a setting, so the width is still the default.
	EXPECT_EQ(system->GetConfig().dwWidth, 1024u);
}

// OUTLINE in ruvak2.cfg outlines the texts of the name tags; without it they are plain.
TEST_F(PythonSystemTest, TheOutlineSettingReachesTheTextTails)
{
	// Both values are set explicitly, so the second pass does not rely on the default and cannot
	// inherit the outline of the first.
	for (const bool c_bOutline : {true, false})
	{
		auto system = StartWithConfig(c_bOutline ? "OUTLINE 1\n" : "OUTLINE 0\n");
		// The tails are built after the record, because the outline setting has to be loaded
		// before a tail creates its text.
		CPythonTextTail kTails;
		kTails.RegisterItemTextTail(5, "Kilic", nullptr);
		// These two checks stop the case before at() would throw on a missing tail or the null
		// text would be used.
		ASSERT_EQ(kTails.GetItemTextTailMap().count(5), 1u);
		const CPythonTextTail::STextTail* c_pkTail = kTails.GetItemTextTailMap().at(5);
		ASSERT_NE(c_pkTail->pTextInstance, nullptr);
		EXPECT_EQ(c_pkTail->pTextInstance->IsOutline(), c_bOutline) << c_bOutline;
		// The tails are cleared while the record that they took the setting from is still there.
		kTails.Clear();
	}
	// The pool is shared by both passes, so it is destroyed only after the tails of each have been
	// cleared.
	CGraphicTextInstance::DestroyPool();
}
