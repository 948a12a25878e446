// The sample's game windows driven by pushed input through the client's own start (pack list,
// application object, interpreter, "system" with the whole sample) on the fixed frame clock: the
// taskbar's gauges follow the player's points, C and K open and close the character and the skill
// windows, which show what the player and skill modules hold, a whisper that comes opens the
// window of its name, "/w NAME" on the chat line opens another with its line focused, whose Enter
// sends by the whisper sender, and "Close" closes it and gives the keys back to the game.
#include "ClientTestSupport.h"
#include "SampleFlowDriver.h"

#include "app/FrameLimiter.h"
#include "platform/Env.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace client_test;
namespace fs = std::filesystem;

#if defined(K4_SAMPLE_PACKS) && defined(K4_SAMPLE_LOCALE)
namespace
{
	// What the windows show, as notes; the whisper sender records instead of sending (the sample
	// has no server here), and the whisper windows take the sample for online.
	const char c_szPrelude[] =
		"import chat, net, player\n"
		"SENT = []\n"
		"def part(name):\n"
		"\treturn sys.modules[name]\n"
		"def Prepare():\n"
		"\tsys.modules['inventory'].Update = lambda: None\n"	// the item windows would lie over the whisper windows
		"\tpart('whisperwindow').IsOnline = lambda: True\n"
		"\tnet.SendWhisperPacket = lambda name, text: SENT.append((name, text))\n"
		"def gauges():\n"
		"\treturn 'gauges %r' % part('quickbar').GetGauges()\n"
		"def rows(labels=None):\n"
		"\tw = part('characterwindow')\n"
		"\treturn 'character %d: %s' % (w.IsOpen(), ', '.join(l if v is None else '%s %s' % (l, v) for l, v in w.Rows()\n"
		"\t\tif labels is None or l in labels))\n"
		"def skills():\n"
		"\tw = part('skillwindow')\n"
		"\treturn 'skills %d: %r' % (w.IsOpen(), [(s[0], s[1], s[3], s[4], s[5], w.CoolText(s[0], s[6])) for s in w.Skills()])\n"
		"def whispers():\n"
		"\tw = part('whisperwindow')\n"
		"\treturn 'whispers %r' % [(x.name, x.x, x.y, x.lines, x.HasFocus()) for x in w.windows]\n"
		"def closeOf(name):\n"
		"\tw = part('whisperwindow')\n"
		"\tx = w.Find(name)\n"
		"\treturn (x.x + w.WIDTH - 44, x.y + 14)\n";

	std::string ShotNamed(const char* c_szName)
	{
		std::string strShot;
		for (const auto& c_rkEntry : fs::directory_iterator("shots"))
			if (c_rkEntry.path().filename().string().rfind(std::string(c_szName) + "-", 0) == 0)
				strShot = c_rkEntry.path().string();
		return strShot;
	}
}

// The gauges, the character and the skill windows by their keys, the values of the player's
// points and skills in them (a change of the points shows the next frame, a skill's use its
// cool-down), and the picture of the taskbar and both windows.
TEST(SampleGameWindows, TheTaskbarAndTheCharacterAndSkillWindowsShowThePlayersPointsAndSkills)
{
	struct SWallClockAgain
	{
		~SWallClockAgain()
		{
			platform::SetFixedFrameStep(0);
			platform::SetEnv("K4_FIXED_FRAME_MS", nullptr);
		}
	} kWallClockAgain;
	platform::SetEnv("K4_FIXED_FRAME_MS", "16");
	ASSERT_EQ(ApplyFixedFrameSwitch(), 16u);

	const std::string c_strSteps = std::string() +
		"2: 'Prepare()', "
		"4: 'screens().OpenSelection()', "
		"6: 'screens().select.Start()', "
		"40: \"note(gauges()); note(rows()); note(skills())\", "
		"42: 'key(" + c_szC + ")', "
		"44: 'key(" + c_szK + ")', "
		"46: \"note(rows(('Name', 'Level', 'Race', 'HP', 'EXP', 'ST', 'Stat points'))); note(skills())\", "
		"48: 'key(" + c_szTwo + ")', "
		"50: \"player.SetStatus(player.HP, 150); player.SetStatus(player.EXP, 3000); player.SetStatus(player.STAT, 0)\", "
		"52: \"note(gauges()); note(rows(('HP', 'EXP', 'Stat points'))); note(skills())\", "
		"54: \"shot('windows')\", "
		"56: 'key(" + c_szC + ")', "
		"58: 'key(" + c_szK + ")', "
		"60: \"note(rows(('Level',))); note(skills())\", "
		"62: 'app.Exit()'";
	EXPECT_EQ(RunSampleFlow(c_strSteps, c_szPrelude, true), 0) << SampleFlowLog();
	// The sample's own main character "Ayla" (level 12 in the sample's list, race 0) with the
	// points the sample gives it (the attack is its sword's, the evasion the player's own); skill
	// slot 1 holds "Uclu Kesik" (1), slot 2 the toggle "Ofke" (3, a cool time of 30 s), which the
	// key "2" uses: its cool time runs, twice as long at a casting speed of 0 (60.3 s).
	const std::string c_strCharacter =
		"Name Ayla, Level 12, Race 0 (Warrior), Points, HP 420 / 600, SP 500 / 500, EXP 1250 / 4000, Attack 41 - 41, Defence 0, "
		"Magic 0 / 0, Attack speed 0, Move speed 0, Cast speed 0, Evasion 5, Yang 0, Stats, ST 12, HT 8, DX 6, IQ 4, Stat points 3";
	EXPECT_EQ(ReadText("screens.txt"),
		"gauges [('HP', 420, 600), ('SP', 500, 500), ('EXP', 1250, 4000)]\n"
		"character 0: " + c_strCharacter + "\n"
		"skills 0: [(1, 1, 'Uclu Kesik', 0, 20, 'cool 12 s'), (2, 3, 'Ofke', 0, 20, 'cool 30 s')]\n"
		"character 1: Name Ayla, Level 12, Race 0 (Warrior), HP 420 / 600, EXP 1250 / 4000, ST 12, Stat points 3\n"
		"skills 1: [(1, 1, 'Uclu Kesik', 0, 20, 'cool 12 s'), (2, 3, 'Ofke', 0, 20, 'cool 30 s')]\n"
		"gauges [('HP', 150, 600), ('SP', 500, 500), ('EXP', 3000, 4000)]\n"
		"character 1: HP 150 / 600, EXP 3000 / 4000, Stat points 0\n"
		"skills 1: [(1, 1, 'Uclu Kesik', 0, 20, 'cool 12 s'), (2, 3, 'Ofke', 0, 20, '61 s left')]\n"
		"shot windows 1\n"
		"character 0: Level 12\n"
		"skills 0: [(1, 1, 'Uclu Kesik', 0, 20, 'cool 12 s'), (2, 3, 'Ofke', 0, 20, '61 s left')]\n") << SampleFlowLog();
	EXPECT_EQ(OtherErrorLines(s_strErrors), "");
	const std::string c_strShot = ShotNamed("windows");
	ASSERT_FALSE(c_strShot.empty()) << SampleFlowLog();
	// The taskbar along the bottom (the gauges and the quick bar), and the character and skill
	// windows at the top left.
	EXPECT_TRUE(ShotRectMatchesGolden(c_strShot, 224, 706, 576, 62, "sample_taskbar", 8)) << SampleFlowLog();
	EXPECT_TRUE(ShotRectMatchesGolden(c_strShot, 12, 40, 492, 395, "sample_character_skill", 8)) << SampleFlowLog();
}

// The whisper windows: the smith's (the sample's own whisper), one for a whisper that comes, one
// that "/w NAME" on the chat line opens with its line focused; typed text and Enter send it by the
// whisper sender into that window, the keys typed there reach no game window, and "Close" closes
// it (the older ones stay where they are) and gives the keys back to the game (C opens the
// character window again). A seventh conversation closes the oldest window; a whisper that comes
// after "Close" was pressed, before the window went, keeps it.
TEST(SampleGameWindows, WhisperWindowsOpenPerNameSendByTheirLineAndClose)
{
	const std::string c_strSteps = std::string() +
		"2: 'Prepare()', "
		"4: 'screens().OpenSelection()', "
		"6: 'screens().select.Start()', "
		"40: 'note(whispers())', "
		"42: \"part('chatwindow').OnGameCall('OnRecvWhisper', (chat.WHISPER_TYPE_CHAT, 'Deniz', 'selam'))\", "
		"44: 'note(whispers())', "
		"46: 'key(" + c_szEnter + ")', "
		"48: \"k4test.push('text', 0, 0, 0, '/w Kaan')\", "
		"50: 'key(" + c_szEnter + ")', "
		"52: \"note(whispers()); note('typing %d' % part('chatwindow').IsTyping())\", "
		"54: \"k4test.push('text', 0, 0, 0, 'merhaba')\", "
		"56: 'key(" + c_szEnter + ")', "
		"58: 'key(" + c_szC + ")', "
		"60: \"note(whispers()); note('sent %r' % SENT); note(rows(('Name',)))\", "
		"62: \"click(*closeOf('Kaan'))\", "
		"68: \"note(whispers()); note('game focus %d' % wndMgr.IsFocus(part('gamewindow').window.hWnd))\", "
		"70: 'key(" + c_szC + ")', "
		"72: \"note(rows(('Name',)))\", "
		"74: \"[part('chatwindow').OnGameCall('OnRecvWhisper', (chat.WHISPER_TYPE_CHAT, n, 'hey')) "
		"for n in ('Ece', 'Efe', 'Ege', 'Eda', 'Emre')]\", "
		"76: \"note('names %r' % part('whisperwindow').Names())\", "
		"78: \"part('whisperwindow').Find('Deniz').Close(); "
		"part('chatwindow').OnGameCall('OnRecvWhisper', (chat.WHISPER_TYPE_CHAT, 'Deniz', 'geri'))\", "
		"80: \"note('names %r, Deniz %r' % (part('whisperwindow').Names(), part('whisperwindow').Find('Deniz').lines))\", "
		"82: 'app.Exit()'";
	EXPECT_EQ(RunSampleFlow(c_strSteps, c_szPrelude, true), 0) << SampleFlowLog();
	// The windows from the bottom right, each newer one 24 pixels up and left; the smith's line
	// carries the game clock's label (no server), the lines of the player's are marked mine (1).
	EXPECT_EQ(ReadText("screens.txt"),
		"whispers [('Demirci', 752, 482, [(0, 'K\xc4\xb1l\xc4\xb1\xc3\xa7lar\xc4\xb1n haz\xc4\xb1r, gel al.')], False)]\n"
		"whispers [('Demirci', 752, 482, [(0, 'K\xc4\xb1l\xc4\xb1\xc3\xa7lar\xc4\xb1n haz\xc4\xb1r, gel al.')], False), "
		"('Deniz', 728, 458, [(0, 'selam')], False)]\n"
		"whispers [('Demirci', 752, 482, [(0, 'K\xc4\xb1l\xc4\xb1\xc3\xa7lar\xc4\xb1n haz\xc4\xb1r, gel al.')], False), "
		"('Deniz', 728, 458, [(0, 'selam')], False), ('Kaan', 704, 434, [], True)]\n"
		"typing 0\n"
		"whispers [('Demirci', 752, 482, [(0, 'K\xc4\xb1l\xc4\xb1\xc3\xa7lar\xc4\xb1n haz\xc4\xb1r, gel al.')], False), "
		"('Deniz', 728, 458, [(0, 'selam')], False), ('Kaan', 704, 434, [(1, 'merhaba')], True)]\n"
		"sent [('Kaan', b'merhaba')]\n"
		"character 0: Name Ayla\n"
		"whispers [('Demirci', 752, 482, [(0, 'K\xc4\xb1l\xc4\xb1\xc3\xa7lar\xc4\xb1n haz\xc4\xb1r, gel al.')], False), "
		"('Deniz', 728, 458, [(0, 'selam')], False)]\n"
		"game focus 1\n"
		"character 1: Name Ayla\n"
		"names ['Deniz', 'Ece', 'Efe', 'Ege', 'Eda', 'Emre']\n"
		"names ['Deniz', 'Ece', 'Efe', 'Ege', 'Eda', 'Emre'], Deniz [(0, 'selam'), (0, 'geri')]\n") << SampleFlowLog();
	EXPECT_EQ(OtherErrorLines(s_strErrors), "");
}
#endif
