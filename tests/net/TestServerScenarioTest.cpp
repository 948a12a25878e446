// Scenario files of the test server: reading them, and playing them against the client, both
// in this process and through the k4_testserver program.
#include "NetTestSupport.h"
#include "tools/testserver/Scenario.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace
{
	// Sends back every plain byte it receives.
	class CEchoStream : public CNetworkStream
	{
	public:
		CEchoStream() { __AllocRecvBuffer(65536); __AllocSendBuffer(65536); }
		std::vector<uint8_t> kGot;

	protected:
		void OnConnectSuccess() override {}
		void OnConnectFailure() override {}
		bool OnProcess() override
		{
			const int iSize = GetRecvBufferSize();
			if (iSize <= 0)
				return true;
			std::vector<uint8_t> k(static_cast<size_t>(iSize));
			Peek(iSize, k.data());
			if (!Send(iSize, k.data()))
				return true;	// full: try again next frame
			RecvSkip(iSize);
			kGot.insert(kGot.end(), k.begin(), k.end());
			return true;
		}
	};

	const char c_szEchoScenario[] =
		"# the client echoes: every send comes back\n"
		"option reply-pieces 3\n"
		"option segment 5\n"
		"option timeout-ms 5000\n"
		"at 0 send 01 02 03\n"
		"at 5 send 0a0b0c0d   # several words\n"
		"at 5 frame 80 ff\n"
		"expect 010203 0a0b0c0d\n";
}

TEST(TestServerScenario, ParsesStepsAndOptions)
{
	CTestScenario kScenario;
	std::string   strError;
	ASSERT_TRUE(kScenario.Parse(c_szEchoScenario, strError)) << strError;
	EXPECT_EQ(kScenario.kFaults.iReplyPieces, 3);
	EXPECT_EQ(kScenario.kFaults.iSegmentSize, 5);
	EXPECT_EQ(kScenario.dwTimeoutMs, 5000u);
	ASSERT_EQ(kScenario.kSteps.size(), 3u);
	EXPECT_EQ(kScenario.kSteps[1].kBytes, (std::vector<uint8_t>{10, 11, 12, 13}));
	EXPECT_EQ(kScenario.kSteps[2].eKind, SScenarioStep::FRAME);
	EXPECT_EQ(kScenario.kSteps[2].byFlags, 0x80);
	EXPECT_EQ(kScenario.kExpected, (std::vector<uint8_t>{1, 2, 3, 10, 11, 12, 13}));
}

TEST(TestServerScenario, RefusesBadLines)
{
	struct SCase { const char* c_szText; const char* c_szError; };
	const SCase c_akCases[] = {
		{"at x send 00", "line 1: expected 'at MS KIND'"},
		{"\noption nope", "line 2: unknown option"},
		{"option timeout-ms 999999", "line 1: unknown option or bad value"},
		{"at 10 send", "line 1: nothing to send"},
		{"at 10 send 0g", "line 1: bad hex"},
		{"at 10 send 012", "line 1: bad hex"},
		{"at 10 replay\nat 5 close", "line 2: times must not decrease"},
		{"send 00", "line 1: expected 'option', 'at' or 'expect'"},
		{"at 1 frame 8 00", "line 1: expected a flags byte"},
	};
	for (const SCase& c_rk : c_akCases)
	{
		CTestScenario kScenario;
		std::string   strError;
		EXPECT_FALSE(kScenario.Parse(c_rk.c_szText, strError)) << c_rk.c_szText;
		EXPECT_EQ(strError.rfind(c_rk.c_szError, 0), 0u) << c_rk.c_szText << " gave " << strError;
	}
}

TEST(TestServerScenario, PlaysAgainstTheClientInProcess)
{
	SLoopback     k;
	CEchoStream   kClient;
	CTestScenario kScenario;
	std::string   strError;
	ASSERT_TRUE(kScenario.Parse(c_szEchoScenario, strError)) << strError;
	CScenarioRunner kRunner(k.kServer, kScenario);
	platform::SSocketAddress kAddress{platform::LoopbackAddress(), k.kServer.GetPort()};
	ASSERT_TRUE(kClient.Connect(kAddress, 3));
	const uint32_t dwStart = platform::TimeGetTime();
	while (!kRunner.IsFinished() && !kRunner.HasMismatch() && platform::TimeGetTime() - dwStart < kScenario.dwTimeoutMs)
	{
		kClient.Process();
		k.kServer.Pump();
		kRunner.Tick(platform::TimeGetTime());
	}
	EXPECT_TRUE(kRunner.IsFinished()) << kRunner.Describe();
	EXPECT_EQ(kClient.kGot, kScenario.kExpected);
}

// The program: it reports its port and key, plays the file and exits 0 when the client did
// what the file expects.
TEST(TestServerScenario, ProgramPlaysAFile)
{
	{
		std::ofstream kOut("echo.scenario");
		kOut << c_szEchoScenario;
	}
	const std::string strCommand = std::string(K4_BINARY_DIR) + "/tools/testserver/k4_testserver --scenario echo.scenario --seed "
	                               "0101010101010101010101010101010101010101010101010101010101010101";
	FILE* pkPipe = popen(strCommand.c_str(), "r");
	ASSERT_NE(pkPipe, nullptr);
	unsigned uPort = 0;
	char     szKey[65] = {};
	const bool bHead = std::fscanf(pkPipe, "PORT %u KEY %64s", &uPort, szKey) == 2;
	uint8_t abKey[32] = {};
	for (int i = 0; bHead && i < 32; ++i)
	{
		unsigned u = 0;
		std::sscanf(szKey + 2 * i, "%2x", &u);
		abKey[i] = uint8_t(u);
	}
	// The key follows from the seed alone.
	uint8_t abSeed[32], abPk[32], abSk[64];
	std::memset(abSeed, 1, 32);
	ASSERT_GE(sodium_init(), 0);
	crypto_sign_seed_keypair(abPk, abSk, abSeed);
	EXPECT_EQ(std::memcmp(abPk, abKey, 32), 0);

	SetServerPublicKey(abKey);
	CEchoStream kClient;
	if (bHead)
	{
		ASSERT_TRUE(kClient.Connect(platform::SSocketAddress{platform::LoopbackAddress(), uint16_t(uPort)}, 3));
		const uint32_t dwStart = platform::TimeGetTime();
		while (kClient.kGot.size() < 7 && platform::TimeGetTime() - dwStart < 5000)
		{
			kClient.Process();
			platform::SleepMs(1);
		}
		for (int i = 0; i < 50; ++i)	// let the last echo leave
		{
			kClient.Process();
			platform::SleepMs(1);
		}
	}
	char szLine[256] = {};
	bool bGotLine = false;
	while (!bGotLine && std::fgets(szLine, sizeof(szLine), pkPipe))
		bGotLine = szLine[0] != '\n';	// the end of the KEY line comes first
	const int iStatus = pclose(pkPipe);
	ResetServerPublicKey();
	EXPECT_TRUE(bHead);
	EXPECT_TRUE(bGotLine);
	EXPECT_EQ(std::strncmp(szLine, "PASS", 4), 0) << "[" << szLine << "]";
	EXPECT_EQ(iStatus, 0);
}
