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

// A person's game without a server opens with its HUD alone: the item windows are made hidden
// (after the map's own picture), and I shows the inventory with the equipment. The picture is the
// game and its taskbar, and the smith's whisper that came (a whisper opens its window).
TEST(SampleGameWindows, APersonsGameOpensWithItsHudAndIShowsTheItemWindows)
{
	const SFixedFrameRun kFixedFrames;
	const std::string c_strSteps = std::string() +
		"4: 'screens().OpenSelection()', "
		"6: 'screens().select.Start()', "
		"70: \"note('shown %r' % sorted(n for n, w in part('inventory').windows.items() if w.shown)); shot('start')\", "
		"72: 'key(23)', "
		"74: \"note('shown %r' % sorted(n for n, w in part('inventory').windows.items() if w.shown))\", "
		"76: \"k4test.push('move', 840, 196, 0)\", "	// over the sword in the inventory's first cell
		"80: \"note('tooltip %r' % part('inventory').windows['inventory'].TooltipLines()); shot('tooltip')\", "
		"82: 'app.Exit()'";
	EXPECT_EQ(RunSampleFlow(c_strSteps, "def part(name):\n\treturn sys.modules[name]\n", true), 0) << SampleFlowLog();
	EXPECT_EQ(ReadText("screens.txt"), "shown []\nshot start 1\nshown ['equipment', 'inventory']\n"
		"tooltip ['Kilic', 'Keskin bir kilic.']\nshot tooltip 1\n") << SampleFlowLog();
	const std::string c_strShot = ShotNamed("start");
	ASSERT_FALSE(c_strShot.empty()) << SampleFlowLog();
	EXPECT_TRUE(QuarterShotMatchesGolden(c_strShot, "sample_person_start", 8)) << SampleFlowLog();
	// The tooltip beside the pointer: the item's name and description from the item table.
	const std::string c_strTooltip = ShotNamed("tooltip");
	ASSERT_FALSE(c_strTooltip.empty()) << SampleFlowLog();
	EXPECT_TRUE(ShotRectMatchesGolden(c_strTooltip, 768, 192, 256, 64, "sample_item_tooltip", 8)) << SampleFlowLog();
}

// The flights move once a frame: the game update (app.UpdateGame) moves them, and no part of the
// sample moves them a second time.
TEST(SampleGameWindows, TheFlightsMoveOnceAFrame)
{
	const SFixedFrameRun kFixedFrames;
	const std::string c_strSteps = std::string() +
		"4: 'screens().OpenSelection()', "
		"6: 'screens().select.Start()', "
		"50: \"counts.append(k4test.zonecalls('Flying::Update'))\", "
		"60: \"note('flight updates in 10 frames: %d' % (k4test.zonecalls('Flying::Update') - counts[0]))\", "
		"62: 'app.Exit()'";
	EXPECT_EQ(RunSampleFlow(c_strSteps, "counts = []\n", true), 0) << SampleFlowLog();
	EXPECT_EQ(ReadText("screens.txt"), "flight updates in 10 frames: 10\n") << SampleFlowLog();
}

// The chat's log while its input line is open: every line shows (none fades), Page Up scrolls one
// line older a step and Page Down back; closing the line shows the newest lines again.
TEST(SampleGameWindows, TheChatLogScrollsWhileTheInputLineIsOpen)
{
	const SFixedFrameRun kFixedFrames;
	const std::string c_strSteps = std::string() +
		"4: 'screens().OpenSelection()', "
		"6: 'screens().select.Start()', "
		"50: \"[chat.AppendChat(chat.CHAT_TYPE_TALKING, b'Deniz : satir %d' % n) for n in range(1, 21)]\", "
		"52: 'key(" + c_szEnter + ")', "
		"54: 'key(201)', 56: 'key(201)', 58: 'key(201)', 60: 'key(201)', 62: 'key(201)', 64: 'key(209)', "
		"70: \"note('log %.3f of %d lines' % (part('chatwindow').logPosition[0], chat.GetLineCount(chat.CHAT_SET_CHAT_WINDOW))); shot('chatlog')\", "
		"72: 'app.Exit()'";
	EXPECT_EQ(RunSampleFlow(c_strSteps, "import chat\ndef part(name):\n\treturn sys.modules[name]\n", true), 0) << SampleFlowLog();
	EXPECT_EQ(ReadText("screens.txt"), "log 0.810 of 22 lines\nshot chatlog 1\n") << SampleFlowLog();
	const std::string c_strShot = ShotNamed("chatlog");
	ASSERT_FALSE(c_strShot.empty()) << SampleFlowLog();
	// The chat's place over the bottom left, the input line under it.
	EXPECT_TRUE(ShotRectMatchesGolden(c_strShot, 0, 528, 384, 176, "sample_chat_log", 8)) << SampleFlowLog();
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
		"49: \"shot('chatline')\", "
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
		"shot chatline 1\n"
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
	// The chat's input line while typing: its box, the typed text and the caret after it.
	const std::string c_strShot = ShotNamed("chatline");
	ASSERT_FALSE(c_strShot.empty()) << SampleFlowLog();
	EXPECT_TRUE(ShotRectMatchesGolden(c_strShot, 0, 672, 384, 32, "sample_chat_input", 8)) << SampleFlowLog();
}
namespace
{
	// The windows' presses by pushed pointer events, one event a drawn frame: a press is a move,
	// the button down and up; a drag the button down at one place, a move and the release at
	// another; the wheel a step. The senders the windows call record instead of sending (the
	// sample has no server here), and the item and trade windows take the sample for online where
	// a step says so. The trade window's own play with a server is left out (it would buy by
	// itself).
	const char c_szI[] = "23", c_szQ[] = "16";	// the scan codes of I and Q
	const std::string c_strClicksPrelude = std::string() +
		"import chat, cube_renewal, event, guild, net, player, quest, safebox, shop, switchbot\n"
		"SENT = []\n"
		"def part(name):\n"
		"\treturn sys.modules[name]\n"
		"def Record(module, name):\n"
		"\tdef Send(*args):\n"
		"\t\tSENT.append((name,) + args)\n"
		"\tsetattr(module, name, Send)\n"
		"def Prepare():\n"
		"\tfor name in ('SendItemMovePacket', 'SendItemUsePacket', 'SendShopBuyPacket', 'SendShopSellPacket', 'SendShopEndPacket',\n"
		"\t\t\t'SendExchangeItemAddPacket', 'SendExchangeAcceptPacket', 'SendExchangeExitPacket', 'SendSafeboxCheckoutPacket',\n"
		"\t\t\t'SendSafeboxCheckinPacket', 'SendSafeboxItemMovePacket', 'SendMallCheckoutPacket', 'SendSafeboxSaveMoneyPacket',\n"
		"\t\t\t'SendSafeboxWithdrawMoneyPacket', 'SendPrivateShopSerchBuyItem', 'SendPrivateShopSearchInfoSub',\n"
		"\t\t\t'ClosePrivateShopSearchWindow'):\n"
		"\t\tRecord(net, name)\n"
		"\tRecord(player, 'RequestAddLocalQuickSlot')\n"
		"\tRecord(event, 'SelectAnswer')\n"
		"\tRecord(net, 'SendRefinePacket')\n"
		"\tfor name in ('CubeRenewalClose', 'CubeRenewalMakeItem'):\n"
		"\t\tRecord(cube_renewal, name)\n"
		"\tfor name in ('Start', 'Stop'):\n"
		"\t\tRecord(switchbot, name)\n"
		"\tfor name in ('SendGuildAddMemberPacket', 'SendGuildChangeMemberGradePacket', 'SendGuildPostCommentPacket'):\n"
		"\t\tRecord(net, name)\n"
		"\tpart('tradewindow').Render = lambda: None\n"
		"def Online():\n"
		"\tpart('inventorywindow').IsOnline = lambda: True\n"
		"\tpart('tradewindow').IsOnline = lambda: True\n"
		"def Sent():\n"
		"\tnote('sent %r' % SENT)\n"
		"\tdel SENT[:]\n"
		"EVENTS = []\n"
		"def Press(x, y, button=1):\n"
		"\tEVENTS.extend([('move', x, y, 0), ('down', x, y, button), ('up', x, y, button)])\n"
		"def Drag(a, b):\n"
		"\tEVENTS.extend([('move', a[0], a[1], 0), ('down', a[0], a[1], 1), ('move', b[0], b[1], 0), ('up', b[0], b[1], 1)])\n"
		"def Wheel(x, y, steps):\n"
		"\tEVENTS.extend([('move', x, y, 0), ('wheel', x, y, steps)])\n"
		"def Cell(x, y, cell, columns=5):\n"	// a grid cell's centre from the grid's top left
		"\treturn (x + 32 * (cell % columns) + 16, y + 32 * (cell // columns) + 16)\n"
		"YES = (452, 378)\n"		// the trade question's "Evet"
		"INVENTORY = (824, 180)\n"		// the inventory's grid, the shop's and the trade's own side
		"SHOP = (24, 96)\n"
		"TRADE = (216, 88)\n"
		"def Items():\n"
		"\treturn [(cell, player.GetItemIndex(cell), player.GetItemCount(cell)) for cell in (2, 5, 20, item.EQUIPMENT_WEAPON)]\n"
		"import item\n"
		"def OpenShop():\n"
		"\ttrade = part('tradewindow')\n"
		"\ttrade.OnGameCall('StartShop', ())\n"
		"\tpart('inventorywindow').ShowItem(trade.windows['shop'].grid, 5, 27001, 1)\n"	// the shop module holds nothing here
		"def Whisper():\n"
		"\treturn part('whisperwindow').Find('Demirci')\n"
		"def Quest():\n"
		"\tquests = part('quests')\n"
		"\tbox = quests.OpenBox(event.RegisterEventSetFromString('Soru[QUESTION a;Evet|b;Hayir]'))\n"
		"\tbox.answer = False\n"		// the box answers nothing by itself
		// The cube's two recipes, the storage box's, the mall's and the search's contents, and a
		// quest in the quest list: the modules hold none without a server.
		"def Recipes():\n"
		"\tcube = part('inventory').windows['cube']\n"
		"\tcube.recipes = [dict(vnum=27001, count=2, materials=[], cost=10, chance=50, group='a'),\n"
		"\t\tdict(vnum=10, count=1, materials=[(27001, 2)], cost=100, chance=90, group='b')]\n"
		"\tcube.Choose(0)\n"
		"\twndMgr.SetTop(cube.hWnd)\n"		// over the smith's whisper window
		"BOX, MALL = (528, 518), (720, 518)\n"	// the storage box's grid and the mall's
		"def OpenStorage():\n"
		"\tsafebox.GetItemID = lambda slot: {1: 27001, 7: 10}.get(slot, 0)\n"
		"\tsafebox.GetItemCount = lambda slot: {1: 20, 7: 1}.get(slot, 0)\n"
		"\tsafebox.GetMallItemID = lambda slot: {3: 27001}.get(slot, 0)\n"
		"\tsafebox.GetMallItemCount = lambda slot: {3: 50}.get(slot, 0)\n"
		"\ttrade = part('tradewindow')\n"
		"\ttrade.OnGameCall('OpenSafeboxWindow', (3,))\n"
		"\ttrade.OnGameCall('OpenMallWindow', (2,))\n"
		"def OpenSearch():\n"
		"\tshop.GetPrivateShopSearchResult = lambda line: ('Kilic', 'Ayse', 1, 1500, 0) if line < 3 else ('', '', 0, 0, 0)\n"
		"\tshop.GetPrivateShopSearchResultPage = lambda: 1\n"
		"\tshop.GetPrivateShopSearchResultMaxCount = lambda: 13\n"
		"\tpart('tradewindow').OnGameCall('RefreshPShopSearchDialog', (1, 0))\n"
		"def Shown():\n"
		"\tboards = dict(part('tradewindow').windows)\n"
		"\tboards.update(part('inventory').windows)\n"
		"\treturn 'shown %s, menu %d' % (sorted(n for n, w in boards.items() if w.shown), part('systemmenu').IsOpen())\n"
		"def QuestList():\n"
		"\tquest.GetQuestCount = lambda: 1\n"
		"\tquest.GetQuestData = lambda position: ('Kurt Avi', 0, 'Kurt', 1)\n"
		"\tquest.GetQuestLastTime = lambda position: ('', 0)\n"
		// The guild (Kurtlar with two members of the grades "Lider" and "Uye") and the guild window,
		// which a server's command would open.
		"def OpenGuild():\n"
		"\tmembers = [(1, 'Ayla', 1, 0, 12, 0, 0, 0), (41, 'Ece', 2, 2, 8, 0, 0, 0)]\n"
		"\tfor name, value in (('IsGuildEnable', 1), ('GetGuildID', 17), ('GetMemberCount', 2), ('GetGuildName', 'Kurtlar'),\n"
		"\t\t\t('GetGuildLevel', 3), ('GetGuildMasterName', 'Ayla'), ('GetGuildBoardCommentCount', 0)):\n"
		"\t\tsetattr(guild, name, lambda *args, value=value: value)\n"
		"\tguild.GetGuildMemberCount = lambda: (2, 32)\n"
		"\tguild.GetMemberData = lambda row: members[row]\n"
		"\tguild.GetGradeName = lambda grade: {1: 'Lider', 2: 'Uye'}.get(grade, '?')\n"
		"\tnet.UploadMark = lambda name: 0\n"
		"\tpart('guildwindow').OpenWindows()\n"
		"\tplayer.SetTarget(3)\n"		// the first wolf: "Davet" invites the target
		"def InGame():\n"
		"\tinventory = part('inventory')\n"
		"\treturn 'inventory' in inventory.windows and inventory.framesOpen and inventory.framesOpen[0] > 2 and Whisper() is not None\n"
		"SEQUENCE = [\n"
		// The cube: a press on its second recipe's line chooses it, "Yap" makes it.
		// The four item windows are made hidden for a person; shown as a run by itself shows them.
		"\t(lambda: 'inventory' in part('inventory').windows, lambda: part('inventory').ShowWindows()),\n"
		"\t(InGame, Recipes),\n"
		"\t(1, lambda: Press(320, 488)),\n"
		"\t(2, lambda: note('cube recipe %d' % part('inventory').windows['cube'].chosen)),\n"
		"\t(1, lambda: Press(348, 682)),\n"
		"\t(2, lambda: Press(588, 672)),\n"		// the refine's first button, the cube's second
		"\t(2, lambda: Press(444, 682)),\n"
		"\t(2, lambda: note('refine %d, cube %d' % tuple(part('inventory').windows[n].shown for n in ('refine', 'cube')))),\n"
		"\t(1, Sent),\n"
		// The inventory without a server: a drag swaps the cells in the player module.
		"\t(2, lambda: Drag(Cell(*INVENTORY, 2), Cell(*INVENTORY, 5))),\n"
		"\t(2, lambda: note('offline %r' % Items())),\n"
		// Its title bar dragged down, the inventory stops above the taskbar; dragged back, it is
		// where it was.
		"\t(1, lambda: Drag((900, 160), (900, 760))),\n"
		"\t(1, lambda: note('inventory at %r' % (wndMgr.GetWindowGlobalPosition(part('inventory').windows['inventory'].hWnd),))),\n"
		"\t(1, lambda: Drag((900, 388), (900, 160))),\n"
		"\t(1, lambda: note('inventory at %r' % (wndMgr.GetWindowGlobalPosition(part('inventory').windows['inventory'].hWnd),))),\n"
		// With one: a drag moves, a right press uses, a drop on the weapon cell puts it on, and a
		// press beside the cells lets go of what the pointer holds.
		"\t(1, Online),\n"
		"\t(1, lambda: Drag(Cell(*INVENTORY, 5), Cell(*INVENTORY, 20))),\n"
		"\t(2, lambda: Press(*Cell(*INVENTORY, 3), button=3)),\n"
		"\t(2, lambda: Drag(Cell(*INVENTORY, 0), (672, 246))),\n"
		"\t(2, lambda: Press(*Cell(*INVENTORY, 4))),\n"
		"\t(2, lambda: note('held %r, icon %d' % (part('inventorywindow').Held(), bool(part('inventorywindow').heldIcon[0])))),\n"
		"\t(1, lambda: Press(820, 300)),\n"
		"\t(2, lambda: note('held %r, icon %d' % (part('inventorywindow').Held(), bool(part('inventorywindow').heldIcon[0])))),\n"
		"\t(1, Sent),\n"
		// The shop: a press on an item buys it, an item dropped on the grid sells it, "Kapat" ends.
		"\t(1, OpenShop),\n"
		"\t(2, lambda: Press(*Cell(*SHOP, 5))),\n"
		"\t(2, lambda: Drag(Cell(*INVENTORY, 4), Cell(*SHOP, 12))),\n"
		"\t(2, lambda: Press(*Cell(*INVENTORY, 10))),\n"
		"\t(2, lambda: Press(*Cell(*SHOP, 30))),\n"
		"\t(2, lambda: EVENTS.extend([('move', 104, 386, 0), ('wait', 0, 0, 0), ('shot', 'over', 0, 0), ('down', 104, 386, 1),\n"
		"\t\t('wait', 0, 0, 0), ('shot', 'down', 0, 0), ('up', 104, 386, 1)])),\n"
		"\t(2, Sent),\n"
		"\t(1, lambda: part('tradewindow').OnGameCall('EndShop', ())),\n"
		// The trade: an item dropped on a place of the own side offers it there, "Onayla" accepts.
		"\t(1, lambda: part('tradewindow').OnGameCall('StartExchange', ())),\n"
		"\t(2, lambda: Press(*YES)),\n"	// the other player's request is a question first
		"\t(2, lambda: Drag(Cell(*INVENTORY, 10), Cell(*TRADE, 1, 4))),\n"
		"\t(2, lambda: Press(356, 266)),\n"
		"\t(2, Sent),\n"
		"\t(1, lambda: part('tradewindow').OnGameCall('EndExchange', ())),\n"
		// The storage box: its slot 1 dropped on cell 5 (out), cell 10 on its slot 2 (in), its
		// slot 7 on slot 8 (moved), the money buttons; the mall's slot 3 right-pressed (out into the
		// first free cell).
		"\t(1, OpenStorage),\n"
		"\t(2, lambda: Drag(Cell(*BOX, 1), Cell(*INVENTORY, 5))),\n"
		"\t(2, lambda: Drag(Cell(*INVENTORY, 10), Cell(*BOX, 2))),\n"
		"\t(2, lambda: Drag(Cell(*BOX, 7), Cell(*BOX, 8))),\n"
		"\t(2, lambda: Press(566, 676)),\n"
		"\t(2, lambda: Press(650, 676)),\n"
		"\t(2, lambda: Press(*Cell(*MALL, 3), button=3)),\n"
		"\t(2, Sent),\n"
		// The search: a press on its second result buys it, ">" turns to the second page, "Kapat"
		// closes it.
		"\t(1, OpenSearch),\n"
		"\t(2, lambda: Press(300, 361)),\n"
		"\t(2, lambda: Press(356, 560)),\n"
		"\t(2, lambda: Press(456, 560)),\n"
		"\t(2, Sent),\n"
		// The switchbot: cell 10 dropped on its slot 1 (moved into the switchbot's window), a press on
		// slot 1's state starts it.
		"\t(1, lambda: part('tradewindow').OnGameCall('RefreshSwitchbotWindow', ())),\n"
		"\t(2, lambda: Drag(Cell(*INVENTORY, 10), (616, 84))),\n"
		"\t(2, lambda: Press(616, 108)),\n"
		"\t(2, Sent),\n"
		// Escape closes the top board each time (the switchbot, then the box and the mall), the
		// item windows next; I shows them again; the system menu opens only when no board is left.
		"\t(1, lambda: note(Shown())),\n"
		"\t(1, lambda: key(" + c_szEscape + ")),\n"
		"\t(2, lambda: note(Shown())),\n"
		"\t(1, lambda: key(" + c_szEscape + ")),\n"
		"\t(2, lambda: key(" + c_szEscape + ")),\n"
		"\t(2, lambda: note(Shown())),\n"
		"\t(1, lambda: key(" + c_szEscape + ")),\n"
		"\t(2, lambda: note(Shown())),\n"
		"\t(1, lambda: key(" + c_szI + ")),\n"
		"\t(2, lambda: note(Shown())),\n"
		// A trade on top: Escape leaves it (the server's end hides it), then the item windows go,
		// then the system menu opens, and Escape closes it again.
		"\t(1, lambda: part('tradewindow').OnGameCall('StartExchange', ())),\n"
		"\t(2, lambda: Press(*YES)),\n"
		"\t(2, lambda: key(" + c_szEscape + ")),\n"
		"\t(2, lambda: part('tradewindow').OnGameCall('EndExchange', ())),\n"
		"\t(1, lambda: key(" + c_szEscape + ")),\n"
		"\t(2, lambda: note(Shown())),\n"
		"\t(1, lambda: key(" + c_szEscape + ")),\n"
		"\t(2, lambda: note(Shown())),\n"
		"\t(1, lambda: key(" + c_szEscape + ")),\n"
		"\t(2, lambda: note(Shown())),\n"
		"\t(1, lambda: key(" + c_szI + ")),\n"
		"\t(2, Sent),\n"
		// The skill window: its first skill dragged to the quick bar's third slot.
		"\t(1, lambda: key(" + c_szK + ")),\n"
		"\t(2, lambda: Drag((270, 86), (592, 740))),\n"
		"\t(2, Sent),\n"
		"\t(1, lambda: key(" + c_szK + ")),\n"
		// The quest box: a press on the second answer chooses it.
		"\t(1, Quest),\n"
		// The quest list under it: its close button hides it, Q shows it again.
		"\t(1, QuestList),\n"
		"\t(lambda: part('quests').boxes and part('quests').boxes[-1].answers, lambda: Press(449, 623)),\n"
		"\t(2, lambda: note('quest list %d' % part('questwindow').listShown[0])),\n"
		"\t(1, lambda: key(" + c_szQ + ")),\n"
		"\t(2, lambda: note('quest list %d, area %r' % (part('questwindow').listShown[0], part('quests').boxes[-1].listHeight))),\n"
		"\t(1, lambda: Press(100, 592)),\n"
		"\t(2, Sent),\n"
		// The smith's whisper window: four lines, the wheel scrolls one up, a drag by its title bar
		// moves it (its place kept when another window opens).
		"\t(1, lambda: [part('whisperwindow').Receive(chat.WHISPER_TYPE_CHAT, 'Demirci', t) for t in ('bir', 'iki', 'uc')]),\n"
		"\t(1, lambda: Press(852, 490)),\n"
		"\t(2, lambda: Wheel(852, 490, 1)),\n"
		"\t(2, lambda: note('scrolled %.3f' % Whisper().position)),\n"
		// The drag's press at the place of the last one: 20 frames (320 ms of game time on the
		// fixed frame clock) apart, or it is a double click.
		"\t(20, lambda: Drag((852, 490), (700, 300))),\n"
		"\t(2, lambda: part('whisperwindow').OpenWindow('Deniz')),\n"
		"\t(2, lambda: note('whispers %r' % [(w.name, w.x, w.y, wndMgr.GetWindowGlobalPosition(w.panel.hWnd)) for w in part('whisperwindow').windows])),\n"
		// The guild window: "Davet" invites the target, a press on the second member's grade gives the
		// next named grade, the comment line pressed, typed and posted by "Yaz"; a C typed there opens
		// nothing; Escape closes the boards from the top (the atlas first) and gives the keys back.
		"\t(1, OpenGuild),\n"
		"\t(2, lambda: Press(82, 352)),\n"
		"\t(2, lambda: Press(220, 223)),\n"
		"\t(2, lambda: Press(62, 318)),\n"
		"\t(2, lambda: k4test.push('text', 0, 0, 0, 'selam')),\n"
		"\t(2, lambda: key(" + c_szC + ")),\n"
		"\t(2, lambda: Press(278, 318)),\n"
		"\t(2, lambda: note('character %d, comment line %r' % (part('characterwindow').IsOpen(), part('guildwindow').windows['guild'].line.GetText()))),\n"
		"\t(1, Sent),\n"
		"\t(1, lambda: key(" + c_szEscape + ")),\n"
		"\t(2, lambda: note('guild boards %r' % sorted(n for n, w in part('guildwindow').windows.items() if w.shown))),\n"
		"\t(1, lambda: app.Exit()),\n"
		"]\n"
		"WAITED = [0]\n"
		"def Run():\n"
		"\tSTEPS[frames + 1] = 'Run()'\n"
		"\tif EVENTS:\n"
		"\t\tkind, x, y, value = EVENTS.pop(0)\n"
		"\t\tif kind == 'shot':\n"
		"\t\t\tshot(x)\n"
		"\t\telif kind != 'wait':\n"
		"\t\t\tk4test.push(kind, x, y, value)\n"
		"\t\treturn\n"
		"\tif frames > 900:\n"
		"\t\tnote('stopped waiting with %d steps left' % len(SEQUENCE))\n"
		"\t\tapp.Exit()\n"
		"\t\treturn\n"
		"\tif not SEQUENCE:\n"
		"\t\treturn\n"
		"\twhen, action = SEQUENCE[0]\n"
		"\tif isinstance(when, int):\n"
		"\t\tWAITED[0] += 1\n"
		"\t\tif WAITED[0] < when:\n"
		"\t\t\treturn\n"
		"\telif not when():\n"
		"\t\treturn\n"
		"\tWAITED[0] = 0\n"
		"\tdel SEQUENCE[0]\n"
		"\taction()\n";
}

// The windows by the mouse: the cube's recipe lines, the refine's and the cube's buttons, the inventory's cells (a drag swaps the sample's own items, and with a
// server moves, a right press uses, a drop on the equipment puts on), the shop (a press buys, a
// drop sells, "Kapat" ends), the trade (a drop offers, "Onayla" accepts), the storage box and the
// mall (drops and right presses take out, put in and move; the money buttons), the search (a
// press buys, the page buttons, "Kapat"), the switchbot (a drop fills a slot, a press on its state
// starts it), Escape over them (the top board first, the system menu last) and I, the skill
// window's skill dragged to the quick bar, the quest box's answer by a press and its quest list's
// close button and Q, the whisper window scrolled by the wheel and moved by its title bar, and the
// guild window's invitation, grade and comment. Each press reaches the sender it stands for.
TEST(SampleGameWindows, TheWindowsTakeThePointersPressesDragsAndWheel)
{
	const SFixedFrameRun kFixedFrames;
	const std::string c_strSteps = std::string() +
		"2: 'Prepare()', "
		"4: 'screens().OpenSelection()', "
		"6: 'screens().select.Start()', "
		"8: 'Run()'";
	EXPECT_EQ(RunSampleFlow(c_strSteps, c_strClicksPrelude, true), 0) << SampleFlowLog();
	// The refine of cell 0 asked for and the cube closed by their buttons (both windows gone); the
	// potions of cell 2 swapped into cell 5 without a server; with one the move, the uses of
	// the right press and of the drop on the weapon cell (the server puts it on), the buy of the
	// shop's slot 5, the sales of the dropped and of the pressed item, the shop's end, the offer on
	// the trade's second place, the accept, the skill of skill slot 1 on the quick bar's third slot,
	// the quest's second answer. The smith's four lines one step up (of three), his window where
	// the drag put it (its top left moved as the pointer did) and the next one opened where the
	// windows' order puts it. Also the cube's second recipe chosen by its line and made; the
	// storage box's slot 1 taken out into cell 5, cell 10 put into its slot 2, its slot 7 moved to
	// slot 8, the money buttons' calls, the mall's slot 3 taken out into the first free cell (2);
	// the search's second result bought, its second page shown, the search closed; cell 10 moved
	// into the switchbot's window at slot 1 and that slot started. Escape closed the switchbot,
	// the mall, the box (the top first), then the inventory with the equipment (I showed them
	// again), left the trade (the server's end hid it), hid the item windows, opened the system
	// menu with no board left and closed it. The quest list hidden by its "x" and shown by Q (its
	// bar under the box in the press area). The guild window's invitation of the target, the
	// second member's grade after "Uye" ("Lider", 1), the comment typed on its line (a C there
	// opened no character window) and posted by "Yaz"; Escape closed the atlas board, on top.
	EXPECT_EQ(ReadText("screens.txt"),
		"cube recipe 1\n"
		"refine 0, cube 0\n"
		"sent [('CubeRenewalMakeItem', 1, 1, 0), ('SendRefinePacket', 0, 0), ('CubeRenewalClose',)]\n"
		"offline [(2, 0, 0), (5, 27001, 5), (20, 0, 0), (274, 19, 1)]\n"
		"inventory at (816, 378)\n"
		"inventory at (816, 150)\n"
		"held ('inventory', 4, 41001), icon 1\n"
		"held None, icon 0\n"
		"sent [('SendItemMovePacket', 5, 20, 5), ('SendItemUsePacket', 3), ('SendItemUsePacket', 0)]\n"
		"shot over 1\n"
		"shot down 1\n"
		"sent [('SendShopBuyPacket', 5), ('SendShopSellPacket', 4), ('SendShopSellPacket', 10), ('SendShopEndPacket',)]\n"
		"sent [('SendExchangeItemAddPacket', 1, 10, 1), ('SendExchangeAcceptPacket',)]\n"
		"sent [('SendSafeboxCheckoutPacket', 1, 5), ('SendSafeboxCheckinPacket', 10, 2), ('SendSafeboxItemMovePacket', 7, 8, 1), "
		"('SendSafeboxSaveMoneyPacket', 1000), ('SendSafeboxWithdrawMoneyPacket', 1000), ('SendMallCheckoutPacket', 3, 2)]\n"
		"sent [('SendPrivateShopSerchBuyItem', 1), ('SendPrivateShopSearchInfoSub', 2), ('ClosePrivateShopSearchWindow',)]\n"
		"sent [('SendItemMovePacket', 1, 10, 8, 1, 200), ('Start', 1)]\n"
		"shown ['equipment', 'inventory', 'mall', 'safebox', 'switchbot'], menu 0\n"
		"shown ['equipment', 'inventory', 'mall', 'safebox'], menu 0\n"
		"shown ['equipment', 'inventory'], menu 0\n"
		"shown [], menu 0\n"
		"shown ['equipment', 'inventory'], menu 0\n"
		"shown [], menu 0\n"
		"shown [], menu 1\n"
		"shown [], menu 0\n"
		"sent [('SendExchangeExitPacket',)]\n"
		"sent [('RequestAddLocalQuickSlot', 2, 2, 1)]\n"
		"quest list 0\n"
		"quest list 1, area 26\n"
		"sent [('SelectAnswer', 0, 1)]\n"
		"scrolled 0.667\n"
		"whispers [('Demirci', 600, 292, (600, 292)), ('Deniz', 728, 458, (728, 458))]\n"
		"character 0, comment line ''\n"
		"sent [('SendGuildAddMemberPacket', 3), ('SendGuildChangeMemberGradePacket', 41, 1), ('SendGuildPostCommentPacket', 'selam')]\n"
		"guild boards ['friends', 'guild']\n") << SampleFlowLog();
	EXPECT_EQ(OtherErrorLines(s_strErrors), "");
	// The shop's "Kapat" (64, 374, 80 x 24) under the pointer and pressed: the button's faces.
	for (const char* c_szState : {"over", "down"})
	{
		const std::string c_strShot = ShotNamed(c_szState);
		ASSERT_FALSE(c_strShot.empty()) << c_szState << SampleFlowLog();
		EXPECT_TRUE(ShotRectMatchesGolden(c_strShot, 64, 374, 80, 24, (std::string("sample_button_") + c_szState).c_str(), 8)) << SampleFlowLog();
	}
}
#endif
namespace
{
	// The offline start into the sample map, c_szScene's steps from frame 66 on (the camera set at
	// 70), a shot named c_szShot at frame 74: the whole picture against its golden.
	void ExpectSceneShotMatchesGolden(const char* c_szScene, const char* c_szShot, const char* c_szGolden)
	{
		const SFixedFrameRun kFixedFrames;
		const std::string c_strSteps = std::string() +
			"4: 'screens().OpenSelection()', "
			"6: 'screens().select.Start()', " + c_szScene +
			"74: \"shot('" + c_szShot + "')\", "
			"76: 'app.Exit()'";
		EXPECT_EQ(RunSampleFlow(c_strSteps, "", true), 0) << SampleFlowLog();
		const std::string c_strShot = ShotNamed(c_szShot);
		ASSERT_FALSE(c_strShot.empty()) << SampleFlowLog();
		EXPECT_TRUE(QuarterShotMatchesGolden(c_strShot, c_szGolden, 8)) << SampleFlowLog();
	}
}
// Looking into the low sun from the offline start (the camera turned back towards the house):
// the lens flare's veil and rings stay faint, so the ground, the house and the characters keep
// their colours and the name tags read on the sand.
TEST(SampleGameWindows, LookingIntoTheSunTheSceneKeepsItsColours)
{
	ExpectSceneShotMatchesGolden("70: 'app.SetCamera(1500.0, 10.0, 0.0, 150.0)', ", "sun", "sample_into_the_sun");
}
// A pine close up (the main character set down 800 before the first pine, the camera behind it):
// the needle tufts sit small on the boughs inside the fronds instead of floating beside them as
// cards, and the crown is about as bright as the lit ground.
TEST(SampleGameWindows, APineCloseUpKeepsItsTuftsOnTheBoughsAndALitCrown)
{
	ExpectSceneShotMatchesGolden(
		"66: \"import chr, player, background; chr.SelectInstance(player.GetMainCharacterIndex()); chr.SetPixelPosition(7600, 31300); "
		"sys.modules['map'].position = (7600.0, 31300.0, background.GetHeight(7600.0, 31300.0))\", "
		"70: 'app.SetCamera(700.0, 4.0, 0.0, 150.0)', ",
		"pine", "sample_pine_close");
}
