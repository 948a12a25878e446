// The net and ServerStateChecker modules' script suite over the client's own objects.
#include "ScriptTestEnvironment.h"

#include "stream/PythonNetworkStream.h"
#include "game/PythonPlayer.h"
#include "net/AccountConnector.h"
#include "net/ServerStateChecker.h"
#include "platform/Socket.h"
#include "social/GuildMarkDownloader.h"
#include "social/GuildMarkManager.h"
#include "social/GuildMarkUploader.h"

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
	CGuildMarkManager    kMarks;
	CGuildMarkDownloader kMarkDownloader;
	CGuildMarkUploader   kMarkUploader;
	const platform::TSocket hListen = platform::ListenLoopback(0);
	const uint16_t c_wClosed = platform::GetSocketPort(hListen);
	platform::CloseSocket(hListen);

	std::ifstream kIn(std::filesystem::path(K4_SOURCE_DIR) / "tests/stream" / "scripts" / "net_suite.py");
	std::stringstream kText;
	kText << kIn.rdbuf();
	testing::internal::CaptureStderr();
	// An insult list in the working folder, which the launcher's pack manager reads.
	std::ofstream("net_suite_insults.txt") << "idiot\n";
	const bool bRan = k4test::Run("CLOSED_PORT = " + std::to_string(c_wClosed) + "\nINSULT_FILE = 'net_suite_insults.txt'\n" + kText.str());
	std::filesystem::remove("net_suite_insults.txt");
	testing::internal::GetCapturedStderr();
	ASSERT_TRUE(bRan);
	const std::string c_strResult = k4test::Global("RESULT");
	EXPECT_NE(c_strResult.find(" passed, 0 failed"), std::string::npos) << c_strResult << "\n" << k4test::Global("FAILURES");
	EXPECT_EQ(k4test::Global("MISSING"), "") << "methods the suite never called";
	EXPECT_EQ(kStream.GetMarkServer().wPort, c_wClosed) << "net.SetMarkServer's address is kept";
	EXPECT_EQ(kMarkDownloader.GetSymbolRequest(), std::vector<uint32_t>{5}) << "net.RecvGuildSymbol's guild";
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
		kExpected.push_back(uint8_t(c_uLength + 5));
		kExpected.push_back(0);
		kExpected.push_back(0);
		kExpected.insert(kExpected.end(), c_szText, c_szText + c_uLength);
		kExpected.push_back(0);
	}
	EXPECT_EQ(c_kSent, kExpected);
	kStream.ResetScriptObjects();
}

// The chat methods' packets: a line of the given type (0 when none), an emoticon word as a line
// of type 0, a whisper (total = text + 29), a messenger add by name (sub 4, a 24-byte name field)
// and a party invite; a refused whisper and an emoticon index at the count send nothing.
TEST(NetModule, ChatMethodsSendTheirPackets)
{
	CPythonPlayer        kPlayer;
	CPythonNetworkStream kStream;
	kStream.SetSendBufferSize(4096);
	ASSERT_TRUE(k4test::Run("import net\nnet.SendChatPacketQRV('hi')\nnet.SendChatPacketQRV('pt', 3)\n"
	                        "net.RegisterEmoticonString('(w)')\nnet.SendEmoticon(0)\nnet.SendEmoticon(1)\n"
	                        "net.SendWhisperPacket('pal', 'x' * 255)\nnet.SendWhisperPacket('pal', 'ok')\n"
	                        "net.SendMessengerAddByNamePacket('pal')\nnet.SendPartyInvitePacket(258)"));
	const uint8_t* c_pb = kStream.GetSendData();
	const std::vector<uint8_t> c_kSent(c_pb, c_pb + kStream.GetSendBufferSize());
	std::vector<uint8_t> kExpected = {3, 7, 0, 0, 'h', 'i', 0, 3, 7, 0, 3, 'p', 't', 0, 3, 8, 0, 0, '(', 'w', ')', 0};
	kExpected.insert(kExpected.end(), {19, 31, 0, 'p', 'a', 'l'});
	kExpected.insert(kExpected.end(), 22, 0);
	kExpected.insert(kExpected.end(), {'o', 'k', 0, 67, 4, 'p', 'a', 'l'});
	kExpected.insert(kExpected.end(), 21, 0);
	kExpected.insert(kExpected.end(), {72, 2, 1, 0, 0});
	EXPECT_EQ(c_kSent, kExpected);
	kStream.ResetScriptObjects();
}
