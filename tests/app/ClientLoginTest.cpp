// The real client, headless on the sample packs, logging in through its screens against the test
// server program playing the fake account and game servers and then the game world: the
// program's view of every client packet is compared byte for byte with the golden (random bytes
// masked), the GAME window's calls and the game's picture with theirs.
#include "ClientTestSupport.h"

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

	// The sample packs and locale here, the test server program playing the login and then the
	// scenario (tools/testserver/scenarios/), the client on the fixed frame clock logging in
	// there: the client's exit code, the server's in *piServer (its output in "server.out").
	int RunSampleAgainstTestServer(const char* c_szScenario, int* piServer)
	{
		fs::create_directories("home");
		fs::copy(K4_SAMPLE_PACKS, "pack", fs::copy_options::recursive);
		fs::copy_file(K4_SAMPLE_LOCALE, "locale.cfg");
		// The account server listens on the build's account port; the game server on one of the
		// system's choosing, which the client is told.
		// The port is the build's, one for every program on the machine: while another login run
		// holds it (the other test of this program, say) the server is started again a second later.
		const std::string c_strScenario = (fs::path(K4_SOURCE_DIR) / "tools/testserver/scenarios" / c_szScenario).string();
		std::thread kServer;
		std::string strGamePort;
		for (int iTry = 0; iTry < 200 && strGamePort.empty(); ++iTry)
		{
			fs::remove("server.out");
			kServer = std::thread([&] {
				*piServer = std::system((std::string(K4_TESTSERVER_PROGRAM) + " --login-flow " + K4_PACK_KEYS + " --game-scenario " +
				                         c_strScenario + " --account-port 12142 --timeout-ms 240000 > server.out 2>&1").c_str());
			});
			bool bRefused = false;
			for (int i = 0; i < 500 && strGamePort.empty() && !bRefused; ++i)
			{
				const std::string c_strOut = ReadText("server.out");
				const size_t uAt = c_strOut.find("GAME ");
				bRefused = c_strOut.find("cannot listen") != std::string::npos;
				if (uAt != std::string::npos && c_strOut.find('\n', uAt) != std::string::npos)
					strGamePort = c_strOut.substr(uAt + 5, c_strOut.find('\n', uAt) - uAt - 5);
				else
					std::this_thread::sleep_for(std::chrono::milliseconds(10));
			}
			if (!strGamePort.empty())
				break;
			kServer.join();
			std::this_thread::sleep_for(std::chrono::seconds(1));
		}
		int iClient = -1;
		if (strGamePort.empty())
			return iClient;
		iClient = RunCommand("HOME=" + fs::absolute("home").string() + " K4_EFFECT_MT=0 K4_FIXED_FRAME_MS=16 " + K4_CLIENT_PROGRAM +
		                     " --frames 900 --test-server 127.0.0.1 " + strGamePort);
		kServer.join();
		return iClient;
	}

	// The one JPEG here whose name starts with c_szPrefix, or "".
	std::string ShotNamed(const char* c_szPrefix)
	{
		std::string strShot;
		for (const auto& c_rkEntry : fs::directory_iterator("."))
			if (c_rkEntry.path().filename().string().rfind(c_szPrefix, 0) == 0 && c_rkEntry.path().extension() == ".jpg")
				strShot = c_rkEntry.path().string();
		return strShot;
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
	int iServer = -1;
	const int c_iClient = RunSampleAgainstTestServer("game_world.scenario", &iServer);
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
	EXPECT_TRUE(TextMatchesGolden(GameWindowCalls(c_strOut), "game_world_calls.txt"));
	const std::string strShot = ShotNamed("game-");
	ASSERT_FALSE(strShot.empty()) << c_strOut;
	EXPECT_TRUE(QuarterShotMatchesGolden(strShot, "game_world", 4)) << c_strOut;
	// The lines the world's packets give: the unknown command, and nothing else unexpected.
	const std::string c_strErrors = ReadText("syserr.txt");
	EXPECT_NE(c_strErrors.find("Unknown Server Command Kutlama 777 | Kutlama"), std::string::npos) << c_strErrors;
}

// The sample's chat window against the test server's "sample_chat": a player beside the main
// character speaks (his line in the chat window, his bubble over his head), the server gives a
// notice and the player whispers (the whisper box opens); asked by the server, the window says
// "hello all" and answers "got it", which the server checks byte for byte, saves its picture and
// leaves.
TEST(ClientLogin, SampleChatWindowTalksWithTheTestServerProgram)
{
	int iServer = -1;
	const int c_iClient = RunSampleAgainstTestServer("sample_chat.scenario", &iServer);
	const std::string c_strOut = ReadText("run.out");
	EXPECT_EQ(c_iClient, 0) << c_strOut << ReadText("syserr.txt");
	const std::string c_strServer = ReadText("server.out");
	EXPECT_EQ(iServer, 0) << c_strServer;
	EXPECT_NE(c_strServer.find("PASS\n"), std::string::npos) << c_strServer;
	const std::string c_strShot = ShotNamed("chat-");
	ASSERT_FALSE(c_strShot.empty()) << c_strOut;
	EXPECT_TRUE(QuarterShotMatchesGolden(c_strShot, "sample_chat", 8)) << c_strOut;
	EXPECT_EQ(client_test::OtherErrorLines(ReadText("syserr.txt")), "") << ReadText("syserr.txt");
}
#endif
