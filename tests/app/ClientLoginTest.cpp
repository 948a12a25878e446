// The real client, headless on the sample packs, logging in through its screens against the test
// server program playing the fake account and game servers and then the game world: the
// program's view of every client packet is compared byte for byte with the golden (random bytes
// masked), the GAME window's calls and the game's picture with theirs.
#include "ClientTestSupport.h"

#include "social/GuildMarkManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <sstream>

using namespace client_test;
namespace fs = std::filesystem;

#if defined(K4_SAMPLE_PACKS) && defined(K4_TESTSERVER_PROGRAM)
namespace
{
	fs::path Golden(const char* c_szName) { return fs::path(K4_SOURCE_DIR) / "tests/app" / "golden" / c_szName; }

	// The lines of the client's output that note the GAME window's calls.
	std::string GameWindowCalls(const std::string& c_strOut)
	{
		std::string strCalls, strLine;
		std::istringstream kLines(c_strOut);
		while (std::getline(kLines, strLine))
			if (strLine.rfind("login: game.", 0) == 0)
				strCalls += strLine.substr(7) + "\n";
		return strCalls;
	}

	// Against the golden text, or writes it under K4_UPDATE_GOLDEN=1.
	::testing::AssertionResult TextMatchesGolden(const std::string& c_strText, const char* c_szName)
	{
		const char* c_szUpdate = std::getenv("K4_UPDATE_GOLDEN");
		if (c_szUpdate && std::string(c_szUpdate) == "1")
		{
			std::ofstream(Golden(c_szName), std::ios::binary) << c_strText;
			return ::testing::AssertionSuccess();
		}
		const std::string c_strGolden = ReadText(Golden(c_szName).string());
		if (c_strText == c_strGolden)
			return ::testing::AssertionSuccess();
		return ::testing::AssertionFailure() << c_szName << " differs:\n" << c_strText;
	}

	// The sample packs in the test's folder, the test server program playing the login (with its
	// mark server) and then the game scenario of that name, and the client logging in there on
	// the fixed frame clock (--frames 900); the client's and the server's exit codes.
	struct SLoginRun
	{
		int iClient = -1;
		int iServer = -1;
	};
	// The line "NAME value" of the test server's output: its value, or "".
	std::string ServerLine(const std::string& c_strName)
	{
		const std::string c_strOut = "\n" + ReadText("server.out");
		const size_t      c_uAt    = c_strOut.find("\n" + c_strName + " ");
		const size_t      c_uFrom  = c_uAt + c_strName.size() + 2;
		return c_uAt == std::string::npos ? "" : c_strOut.substr(c_uFrom, c_strOut.find('\n', c_uFrom) - c_uFrom);
	}

	// The same with the client's frame limit given; a scenario of the world ("option world") also
	// gives the client its status server and its channels, as scripts/run.sh does.
	SLoginRun RunSampleAgainstServer(const char* c_szScenario, int iFrames = 900)
	{
		SLoginRun kRun;
		fs::create_directories("home");
		fs::copy(K4_SAMPLE_PACKS, "pack", fs::copy_options::recursive);
		fs::copy_file(K4_SAMPLE_LOCALE, "locale.cfg");
		CLoginFlowServer kServer(c_szScenario, CLoginFlowServer::ADDRESS_OWN);
		std::string strWorld;
		if (!ServerLine("STATUS").empty())
			strWorld = " --status-port " + ServerLine("STATUS") + " --channel-ports " + ServerLine("CHANNELS");
		if (!kServer.MarkPort().empty())
			kRun.iClient = RunCommand("HOME=" + fs::absolute("home").string() + " K4_EFFECT_MT=0 K4_FIXED_FRAME_MS=16 " + K4_CLIENT_PROGRAM +
			                          " --frames " + std::to_string(iFrames) + " --test-server " + kServer.Address() + " " + kServer.GamePort() +
			                          " --mark-port " + kServer.MarkPort() + strWorld);
		kRun.iServer = kServer.Wait();
		return kRun;
	}

	// A picture of the run, or of its part (x, y, w, h) at full size, against its golden.
	struct SNamedShot
	{
		const char* c_szPrefix;
		const char* c_szGolden;
		int         iTolerance;
		int         x = -1, y = 0, w = 0, h = 0;	// x < 0: the whole picture, box-averaged 4 x 4
	};
	void ExpectShotsMatchTheirGoldens(std::initializer_list<SNamedShot> kShots, const std::string& c_strOut)
	{
		for (const SNamedShot& c_rkShot : kShots)
		{
			const std::string c_strShot = SavedShotNamed(c_rkShot.c_szPrefix);
			if (c_strShot.empty())
			{
				ADD_FAILURE() << "no picture " << c_rkShot.c_szPrefix << "*.jpg\n" << c_strOut;
				continue;
			}
			if (c_rkShot.x < 0)
				EXPECT_TRUE(QuarterShotMatchesGolden(c_strShot, c_rkShot.c_szGolden, c_rkShot.iTolerance)) << c_rkShot.c_szPrefix;
			else
				EXPECT_TRUE(ShotRectMatchesGolden(c_strShot, uint32_t(c_rkShot.x), uint32_t(c_rkShot.y), uint32_t(c_rkShot.w),
				                                  uint32_t(c_rkShot.h), c_rkShot.c_szGolden, c_rkShot.iTolerance))
					<< c_rkShot.c_szPrefix;
		}
	}
}

// The sample flow by itself: the login screen's lines log in, the selection lists the server's
// one character and starts it, the map opens where the server puts it, and the server's
// "game_world" plays: the characters come, walk, one falls; the sample's game window saves its
// picture when the server asks and leaves ("/quit"); the server's "quit" ends the client. The
// client runs on the fixed frame clock: the server's world arrives in one burst, so that the
// picture is the same in every run.
TEST(ClientLogin, SampleFlowLogsInAndPlaysTheGameWorldOfTheTestServerProgram)
{
	const SLoginRun c_kRun = RunSampleAgainstServer("game_world");
	const std::string c_strOut = ReadText("run.out");
	EXPECT_EQ(c_kRun.iClient, 0) << c_strOut << ReadText("syserr.txt");
	const std::string c_strServer = ReadText("server.out");
	EXPECT_EQ(c_kRun.iServer, 0) << c_strServer;
	const size_t c_uFirst = c_strServer.find("account ");
	ASSERT_NE(c_uFirst, std::string::npos) << c_strServer;
	// Every client packet byte for byte: the login's, then the game's pongs and "/quit".
	EXPECT_EQ(c_strServer.substr(c_uFirst),
	          ReadText(Golden("login_flow_packets.txt").string()) + "game scenario fefe030a00002f7175697400\nPASS\n");
	EXPECT_NE(c_strOut.find("map: sample_a1 opened at (6000, 36200)"), std::string::npos) << c_strOut;
	// The device report names the adapter the client draws on, between the processor and the
	// memory (the tests draw on the software rasteriser).
	const std::string c_strDevice = ServerLine("DEVICE");
	const size_t      c_uGpu      = c_strDevice.find(";gpu=");
	ASSERT_NE(c_uGpu, std::string::npos) << c_strDevice;
	EXPECT_EQ(c_strDevice.compare(c_uGpu + 5, 8, "llvmpipe"), 0) << c_strDevice;
	EXPECT_LT(c_strDevice.find(";cpu="), c_uGpu) << c_strDevice;
	EXPECT_GT(c_strDevice.find(";ram_mb="), c_uGpu) << c_strDevice;
	// Entering the selection downloaded the marks: guild 1's mark (id 0) in image 0's top left.
	std::vector<uint32_t> kPage;
	uint32_t dwWidth = 0, dwHeight = 0;
	ASSERT_TRUE(LoadImageRGBA("mark/10_0.tga", kPage, dwWidth, dwHeight)) << c_strServer;
	EXPECT_EQ(kPage[0], 0xFF2040C0u);
	EXPECT_EQ(kPage[1], 0xFFE0C020u);
	EXPECT_EQ(kPage[16], 0u) << "beside the mark the page is blank";
	// Two connections: the selection's mark download and the guild areas' symbol request.
	EXPECT_NE(c_strServer.find("mark 2 connections, 1 index lists, 1 blocks, 0 uploads"), std::string::npos) << c_strServer;
	EXPECT_TRUE(TextMatchesGolden(GameWindowCalls(c_strOut), "game_world_calls.txt"));
	const std::string strShot = SavedShotNamed("game-");
	ASSERT_FALSE(strShot.empty()) << c_strOut;
	EXPECT_TRUE(QuarterShotMatchesGolden(strShot, "game_world", 4)) << c_strOut;
	// The lines the world's packets give: the unknown command, and nothing else unexpected.
	const std::string c_strErrors = ReadText("syserr.txt");
	EXPECT_NE(c_strErrors.find("Unknown Server Command Kutlama 777 | Kutlama"), std::string::npos) << c_strErrors;
}

// The sample flow against the server's "game_quests": the quest list with its icons and a dialog
// the server's header 45 opens in the sample quest box over the game frame, drawn letter by letter
// on the fixed frame clock: the box and the list under it mid-text (the same revealed prefix every
// run: coloured lines and a centred one) and at the dialog's first wait (its next button). The box
// answers the question and the input, the transcript lists the quests, and the server's PASS says
// every answer came byte for byte.
TEST(ClientLogin, SampleFlowShowsTheServersDialogAndAnswersIt)
{
	const SLoginRun c_kRun = RunSampleAgainstServer("game_quests");
	const std::string c_strOut = ReadText("run.out");
	EXPECT_EQ(c_kRun.iClient, 0) << c_strOut << ReadText("syserr.txt");
	const std::string c_strServer = ReadText("server.out");
	EXPECT_EQ(c_kRun.iServer, 0) << c_strServer;
	EXPECT_NE(c_strServer.find("\nPASS\n"), std::string::npos) << c_strServer;
	EXPECT_NE(c_strOut.find("login: game.OpenQuestWindow(0, 0)"), std::string::npos) << c_strOut;
	EXPECT_NE(c_strOut.find("login: quest 7 Kurt Avi Kurt 1 Kalan "), std::string::npos) << c_strOut;
	EXPECT_NE(c_strOut.find("login: quest 9 Mektup  0  0"), std::string::npos) << c_strOut;
	// The box's icons are the archive's: no error line names a quest icon.
	EXPECT_EQ(ReadText("syserr.txt").find("questicon"), std::string::npos) << ReadText("syserr.txt");
	std::string strMid, strWait;
	for (const auto& c_rkEntry : fs::directory_iterator("."))
	{
		const std::string c_strName = c_rkEntry.path().filename().string();
		if (c_rkEntry.path().extension() != ".jpg")
			continue;
		if (c_strName.rfind("quest-wait-", 0) == 0)
			strWait = c_strName;
		else if (c_strName.rfind("quest-", 0) == 0)
			strMid = c_strName;
	}
	ASSERT_FALSE(strMid.empty()) << c_strOut;
	ASSERT_FALSE(strWait.empty()) << c_strOut;
	// The box (40, 420, 420 x 190) and the three quests' bar under it.
	EXPECT_TRUE(ShotRectMatchesGolden(strMid, 40, 420, 420, 252, "quest_server_dialog_mid", 8)) << c_strOut;
	EXPECT_TRUE(ShotRectMatchesGolden(strWait, 40, 420, 420, 252, "quest_server_dialog_wait", 8)) << c_strOut;
}

// The sample's chat window against the test server's "sample_chat": a player beside the main
// character speaks (his line in the chat window, his bubble over his head), the server gives a
// notice and the player whispers (the whisper box opens); asked by the server, the window says
// "hello all" and answers "got it", which the server checks byte for byte, saves its picture and
// leaves.
TEST(ClientLogin, SampleChatWindowTalksWithTheTestServerProgram)
{
	const SLoginRun c_kRun = RunSampleAgainstServer("sample_chat");
	const std::string c_strOut = ReadText("run.out");
	EXPECT_EQ(c_kRun.iClient, 0) << c_strOut << ReadText("syserr.txt");
	const std::string c_strServer = ReadText("server.out");
	EXPECT_EQ(c_kRun.iServer, 0) << c_strServer;
	EXPECT_NE(c_strServer.find("PASS\n"), std::string::npos) << c_strServer;
	const std::string c_strShot = SavedShotNamed("chat-");
	ASSERT_FALSE(c_strShot.empty()) << c_strOut;
	EXPECT_TRUE(QuarterShotMatchesGolden(c_strShot, "sample_chat", 8)) << c_strOut;
	EXPECT_EQ(client_test::OtherErrorLines(ReadText("syserr.txt")), "") << ReadText("syserr.txt");
}

// The sample flow against the server's "items": the server's inventory and equipment packets fill
// the sample's item windows (the GAME window's refreshes), the sample uses the sword and the
// server equips it, a bag falls beside the character, the refine dialogs and the cube's recipes
// open their windows; the sample pictures them, picks the bag up (15 and 35) and makes the
// recipe's item (207), each checked byte for byte. Then two transfers (header 65): a server that
// puts the main character outside the atlas and one that puts it on the sample's broken map. The
// client stays on its map through both, answers each new server's pings, and the last server's
// "quit" ends it.
TEST(ClientLogin, SampleItemWindowsFollowTheServerAndTransfersKeepTheMap)
{
	const SLoginRun c_kRun = RunSampleAgainstServer("items");
	const std::string c_strOut = ReadText("run.out");
	const std::string c_strErrors = ReadText("syserr.txt");
	EXPECT_EQ(c_kRun.iClient, 0) << c_strOut << c_strErrors;
	const std::string c_strServer = ReadText("server.out");
	EXPECT_EQ(c_kRun.iServer, 0) << c_strServer;
	// The items' requests after the pongs, then each transfer's login, selection, entry and pong.
	EXPECT_NE(c_strServer.find("game scenario fefe0b010000fe0ff401000023080001f4010000cf04000000000100000000000000fe\n"), std::string::npos)
		<< c_strServer;
	for (const char* c_szSide : {"transfer1", "transfer2"})
		for (const char* c_szLine : {" 255 ff03000000cc0b000000000000\n", " 109 ", " 6 0600\n", " 10 0a\n", " 254 fe\n"})
			EXPECT_NE(c_strServer.find(std::string(c_szSide) + c_szLine), std::string::npos) << c_szSide << c_szLine << c_strServer;
	EXPECT_NE(c_strServer.find("\nPASS\n"), std::string::npos) << c_strServer;
	for (const char* c_szLine : {"inventory: using the sword of cell 0", "inventory: 1 recipes", "inventory: picking up and making the first recipe",
	                             "map: sample_a1 stays at (6000, 36200); the server's (900000, 900000) did not open",
	                             "map: sample_a1 stays at (6000, 36200); the server's (115200, 12800) did not open"})
		EXPECT_NE(c_strOut.find(c_szLine), std::string::npos) << c_szLine << "\n" << c_strOut;
	EXPECT_NE(c_strErrors.find("NOT_FOUND_GLOBAL_POSITION(900000, 900000)"), std::string::npos) << c_strErrors;
	EXPECT_NE(c_strErrors.find("CPythonBackground::Warp - the map sample_a1_broken did not load at (115200, 12800)"), std::string::npos)
		<< c_strErrors;
	EXPECT_EQ(c_strErrors.find("previous map"), std::string::npos) << "the sample map came back: " << c_strErrors;
	// The windows as the server filled them, over the game with the bag falling beside the
	// character: the sword in the weapon cell, the potions, the refine of the sword into the
	// sword +9 with its five materials, the cube's recipe.
	const std::string c_strShot = SavedShotNamed("inventory-");
	ASSERT_FALSE(c_strShot.empty()) << c_strOut;
	EXPECT_TRUE(QuarterShotMatchesGolden(c_strShot, "items_server", 8)) << c_strOut;
}
// The trade windows through the client program against "sample_trade", as scripts/run.sh plays
// them: the map loads under the loading screen while the server's shop comes, and each window's
// picture is taken once the window shows over the game (not the loading screen): the shop on its
// first tab, the trade at both accepts, the storage box (beside the mall and the search's first
// page), the search's second page.
TEST(ClientLogin, SampleTradeWindowsArePicturedOnceTheyShow)
{
	const SLoginRun c_kRun = RunSampleAgainstServer("sample_trade");
	const std::string c_strOut = ReadText("run.out");
	EXPECT_EQ(c_kRun.iClient, 0) << c_strOut << ReadText("syserr.txt");
	EXPECT_EQ(c_kRun.iServer, 0) << ReadText("server.out");
	EXPECT_NE(ReadText("server.out").find("\nPASS\n"), std::string::npos) << ReadText("server.out");
	ExpectShotsMatchTheirGoldens({{"trade-shop-", "sample_trade_shop", 8, 16, 40, 176, 364},
	                              {"trade-exchange-", "sample_trade_exchange", 8, 208, 40, 296, 244},
	                              {"trade-storage-", "client_trade_storage", 8, 520, 490, 176, 160},
	                              {"trade-search-", "client_trade_search", 8, 208, 306, 296, 272}},
	                             c_strOut);
}

// The world through the client program against "sample_world", as scripts/run.sh plays it by
// itself (the sample's worldrun): each step's picture shows what it is named for. The screens
// before the game whole; in the game the windows' rectangles (the scene behind them moves by the
// server's packets on its own clock; 4 pixels in from each edge, where the JPEG pictures' colours
// blend with the scene's): the item windows, the smith's shop before the purchase (the quest
// dialog comes after the sale) and the quest box.
TEST(ClientLogin, SampleWorldPlaysByItselfAndPicturesEachStep)
{
	const SLoginRun c_kRun = RunSampleAgainstServer("sample_world", 6000);
	const std::string c_strOut = ReadText("run.out");
	EXPECT_EQ(c_kRun.iClient, 0) << c_strOut << ReadText("syserr.txt");
	EXPECT_EQ(c_kRun.iServer, 0) << ReadText("server.out");
	EXPECT_NE(ReadText("server.out").find("\nPASS\n"), std::string::npos) << ReadText("server.out") << c_strOut;
	EXPECT_EQ(c_strOut.find("world: stopped waiting"), std::string::npos) << c_strOut;
	ExpectShotsMatchTheirGoldens({{"world-login-", "client_world_login", 8},
	                              {"world-select-", "client_world_select", 8},
	                              {"world-inventory-", "client_world_inventory", 8, 820, 154, 168, 318},
	                              {"world-shop-", "client_world_shop", 8, 20, 52, 168, 344},
	                              {"world-dialog-", "client_world_dialog", 16, 48, 440, 404, 160}},
	                             c_strOut);
}
#endif
