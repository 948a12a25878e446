// The net and ServerStateChecker modules' script suite over the client's own objects.
#include "ScriptTestEnvironment.h"

#include "app/network/PythonNetworkStream.h"
#include "game/PythonPlayer.h"
#include "net/AccountConnector.h"
#include "net/ServerStateChecker.h"
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

TEST(NetModule, ScriptSuiteCallsEveryMethod)
{
	CPythonPlayer        kPlayer;
	CPythonNetworkStream kStream;
	CAccountConnector    kConnector;
	CServerStateChecker  kChecker;
	// Port 0 lets the system pick a free port. Once the listener is closed nothing listens on that
	// number, which gives the script a port where a connection should be refused.
	const platform::TSocket hListen = platform::ListenLoopback(0);
	const uint16_t c_wClosed = platform::GetSocketPort(hListen);
	platform::CloseSocket(hListen);

	std::ifstream kIn(std::filesystem::path(K4_SOURCE_DIR) / "tests/app" / "scripts" / "net_suite.py");
	std::stringstream kText;
	kText << kIn.rdbuf();
	testing::internal::CaptureStderr();
	// The port goes in as a Python assignment ahead of the script text, so CLOSED_PORT is a global
	// before the suite's first statement runs.
	const bool bRan = k4test::Run("CLOSED_PORT = " + std::to_string(c_wClosed) + "\n" + kText.str());
	// The capture ends before the assertion, because a failing ASSERT_TRUE returns from the test
	// and would leave stderr captured.
	testing::internal::GetCapturedStderr();
	ASSERT_TRUE(bRan);
	const std::string c_strResult = k4test::Global("RESULT");
	EXPECT_NE(c_strResult.find(" passed, 0 failed"), std::string::npos) << c_strResult << "\n" << k4test::Global("FAILURES");
	EXPECT_EQ(k4test::Global("MISSING"), "") << "methods the suite never called";
	kStream.ResetScriptObjects();
	kChecker.ResetScriptObjects();
	k4test::Run("net.SetAccountConnectorHandler(None)");
}

// The three ways out of the game go to the server as chat commands of type 0 (header 3: total
// size = text + 5, type, the text and its zero byte).
TEST(NetModule, LeaveMethodsSendTheirChatCommands)
{
	CPythonPlayer        kPlayer;
	CPythonNetworkStream kStream;
	kStream.SetSendBufferSize(4096);
	ASSERT_TRUE(k4test::Run("import net\nnet.LogOutGame()\nnet.ExitGame()\nnet.ExitApplication()\nnet.LogOutGame(1)"));
	const uint8_t* c_pb = kStream.GetSendData();
	const std::vector<uint8_t> c_kSent(c_pb, c_pb + kStream.GetSendBufferSize());
	std::vector<uint8_t> kExpected;
	for (const char* c_szText : {"/logout", "/phase_select", "/quit", "/logout"})
	{
		const size_t c_uLength = std::strlen(c_szText);
		kExpected.push_back(3);
		// For "/logout" this is 7 + 5 = 12: header, two size bytes, type, 7 characters and the
		// zero byte. The next byte pushed is the high half of the size, 0 for texts this short,
		// and the one after it is the type.
		kExpected.push_back(uint8_t(c_uLength + 5));
		kExpected.push_back(0);
		kExpected.push_back(0);
		kExpected.insert(kExpected.end(), c_szText, c_szText + c_uLength);
		kExpected.push_back(0);
	}
	EXPECT_EQ(c_kSent, kExpected);
	kStream.ResetScriptObjects();
}
