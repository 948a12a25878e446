// The real client, headless on the sample packs, logging in through its screens against the test
// server program playing the fake account and game servers and then the game world: the
// program's view of every client packet is compared byte for byte with the golden (random bytes
// masked), the GAME window's calls and the game's picture with theirs.
#include "ClientTestSupport.h"

#include "social/GuildMarkManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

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
}

// The sample flow by itself: the login screen's lines log in, the selection lists the server's
// one character and starts it, the map opens where the server puts it, and the server's
// "game_world" plays: the characters come, walk, one falls; the sample's game window saves its
// picture when the server asks and leaves ("/quit"); the server's "quit" ends the client. The
// client runs on the fixed frame clock: the server's world arrives in one burst, so that the
// picture is the same in every run.
TEST(ClientLogin, SampleFlowLogsInAndPlaysTheGameWorldOfTheTestServerProgram)
{
	fs::create_directories("home");
	fs::copy(K4_SAMPLE_PACKS, "pack", fs::copy_options::recursive);
	fs::copy_file(K4_SAMPLE_LOCALE, "locale.cfg");
	// The account server listens on the build's account port; the game server on one of the
	// system's choosing, which the client is told.
	int iServer = -1;
	const std::string c_strScenario = (fs::path(K4_SOURCE_DIR) / "tools/testserver/scenarios/game_world.scenario").string();
	std::thread kServer([&] {
		iServer = std::system((std::string(K4_TESTSERVER_PROGRAM) + " --login-flow " + K4_PACK_KEYS + " --game-scenario " + c_strScenario +
		                       " --account-port 12142 --timeout-ms 240000 > server.out 2>&1").c_str());
	});
	std::string strGamePort, strMarkPort;
	for (int i = 0; i < 500 && strMarkPort.empty(); ++i)
	{
		const std::string c_strOut = ReadText("server.out");
		const size_t uAt = c_strOut.find("GAME ");
		const size_t uMark = c_strOut.find("MARK ");
		if (uAt != std::string::npos && uMark != std::string::npos && c_strOut.find('\n', uMark) != std::string::npos)
		{
			strGamePort = c_strOut.substr(uAt + 5, c_strOut.find('\n', uAt) - uAt - 5);
			strMarkPort = c_strOut.substr(uMark + 5, c_strOut.find('\n', uMark) - uMark - 5);
		}
		else
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
	}
	ASSERT_FALSE(strMarkPort.empty()) << ReadText("server.out");
	const int c_iClient = RunCommand("HOME=" + fs::absolute("home").string() + " K4_EFFECT_MT=0 K4_FIXED_FRAME_MS=16 " + K4_CLIENT_PROGRAM +
	                                 " --frames 900 --test-server 127.0.0.1 " + strGamePort + " --mark-port " + strMarkPort);
	kServer.join();
	const std::string c_strOut = ReadText("run.out");
	EXPECT_EQ(c_iClient, 0) << c_strOut << ReadText("syserr.txt");
	const std::string c_strServer = ReadText("server.out");
	EXPECT_EQ(iServer, 0) << c_strServer;
	const size_t c_uFirst = c_strServer.find("account ");
	ASSERT_NE(c_uFirst, std::string::npos) << c_strServer;
	// Every client packet byte for byte: the login's, then the game's pongs and "/quit".
	EXPECT_EQ(c_strServer.substr(c_uFirst),
	          ReadText(Golden("login_flow_packets.txt").string()) + "game scenario fefe030a00002f7175697400\nPASS\n");
	EXPECT_NE(c_strOut.find("map: sample_a1 opened at (6000, 36200)"), std::string::npos) << c_strOut;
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
	std::string strShot;
	for (const auto& c_rkEntry : fs::directory_iterator("."))
		if (c_rkEntry.path().filename().string().rfind("game-", 0) == 0 && c_rkEntry.path().extension() == ".jpg")
			strShot = c_rkEntry.path().string();
	ASSERT_FALSE(strShot.empty()) << c_strOut;
	EXPECT_TRUE(QuarterShotMatchesGolden(strShot, "game_world", 4)) << c_strOut;
	// The lines the world's packets give: the unknown command, and nothing else unexpected.
	const std::string c_strErrors = ReadText("syserr.txt");
	EXPECT_NE(c_strErrors.find("Unknown Server Command Kutlama 777 | Kutlama"), std::string::npos) << c_strErrors;
}
#endif
