// The net and ServerStateChecker modules' script suite over the client's own objects.
#include "ScriptTestEnvironment.h"

#include "app/network/PythonNetworkStream.h"
#include "game/PythonPlayer.h"
#include "net/AccountConnector.h"
#include "net/ServerStateChecker.h"
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

TEST(NetModule, ScriptSuiteCallsEveryMethod)
{
	CPythonPlayer        kPlayer;
	CPythonNetworkStream kStream;
	CAccountConnector    kConnector;
	CServerStateChecker  kChecker;
	const platform::TSocket hListen = platform::ListenLoopback(0);
	const uint16_t c_wClosed = platform::GetSocketPort(hListen);
	platform::CloseSocket(hListen);

	std::ifstream kIn(std::filesystem::path(K4_SOURCE_DIR) / "tests/app" / "scripts" / "net_suite.py");
	std::stringstream kText;
	kText << kIn.rdbuf();
	testing::internal::CaptureStderr();
	const bool bRan = k4test::Run("CLOSED_PORT = " + std::to_string(c_wClosed) + "\n" + kText.str());
	testing::internal::GetCapturedStderr();
	ASSERT_TRUE(bRan);
	const std::string c_strResult = k4test::Global("RESULT");
	EXPECT_NE(c_strResult.find(" passed, 0 failed"), std::string::npos) << c_strResult << "\n" << k4test::Global("FAILURES");
	EXPECT_EQ(k4test::Global("MISSING"), "") << "methods the suite never called";
	kStream.ResetScriptObjects();
	kChecker.ResetScriptObjects();
	k4test::Run("net.SetAccountConnectorHandler(None)");
}
