// The real client, headless on the sample packs, logging in against the test server program
// playing the fake account and game servers: the program's view of every client packet is
// compared byte for byte with the golden (random bytes and the program's file name masked).
#include "ClientTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace client_test;
namespace fs = std::filesystem;

#if defined(K4_SAMPLE_PACKS) && defined(K4_TESTSERVER_PROGRAM)
TEST(ClientLogin, SampleFlowLogsInAgainstTheTestServerProgram)
{
	fs::copy(K4_SAMPLE_PACKS, "pack", fs::copy_options::recursive);
	fs::copy_file(K4_SAMPLE_LOCALE, "locale.cfg");
	// The account server listens on the build's account port; the game server on one of the
	// system's choosing, which the client is told.
	int iServer = -1;
	std::thread kServer([&] {
		iServer = std::system((std::string(K4_TESTSERVER_PROGRAM) + " --login-flow " + K4_PACK_KEYS +
		                       " --account-port 12142 --timeout-ms 30000 > server.out 2>&1").c_str());
	});
	std::string strGamePort;
	for (int i = 0; i < 500 && strGamePort.empty(); ++i)
	{
		const std::string c_strOut = ReadText("server.out");
		const size_t uAt = c_strOut.find("GAME ");
		if (uAt != std::string::npos && c_strOut.find('\n', uAt) != std::string::npos)
			strGamePort = c_strOut.substr(uAt + 5, c_strOut.find('\n', uAt) - uAt - 5);
		else
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	ASSERT_FALSE(strGamePort.empty()) << ReadText("server.out");
	const int c_iClient = RunCommand(std::string(K4_CLIENT_PROGRAM) + " --frames 240 --test-server 127.0.0.1 " + strGamePort);
	kServer.join();
	EXPECT_EQ(c_iClient, 0) << ReadText("run.out") << ReadText("syserr.txt");
	const std::string c_strServer = ReadText("server.out");
	EXPECT_EQ(iServer, 0) << c_strServer;
	const size_t c_uFirst = c_strServer.find("account ");
	ASSERT_NE(c_uFirst, std::string::npos) << c_strServer;
	EXPECT_EQ(c_strServer.substr(c_uFirst),
	          ReadText((fs::path(K4_SOURCE_DIR) / "tests/app" / "golden" / "login_flow_packets.txt").string()) + "PASS\n");
}
#endif
