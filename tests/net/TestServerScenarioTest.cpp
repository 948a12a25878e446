// Scenario files of the test server: reading them, and playing them against the client, both
// in this process and through the k4_testserver program.
#include "NetTestSupport.h"
#include "base/PackKeyFile.h"
#include "platform/File.h"
#include "platform/FrameLockstep.h"
#include "platform/Socket.h"
#include "platform/Spawn.h"
#include "platform/Time.h"
#include "tools/testserver/CharacterPackets.h"
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/GameWorldPackets.h"
#include "tools/testserver/Scenario.h"
#include "tools/testserver/ScenarioPackets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
	// A scenario text the parser refuses, and the start of the error it must give.
	struct SRefusedText { const char* c_szText; const char* c_szError; };

	template <size_t N>
	void ExpectEachRefused(const SRefusedText (&c_rakCases)[N])
	{
		for (const SRefusedText& c_rk : c_rakCases)
		{
			CTestScenario kScenario;
			std::string   strError;
			EXPECT_FALSE(kScenario.Parse(c_rk.c_szText, strError)) << c_rk.c_szText;
			EXPECT_EQ(strError.rfind(c_rk.c_szError, 0), 0u) << c_rk.c_szText << " gave " << strError;
		}
	}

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
	EXPECT_FALSE(kScenario.bMarkChecked);
	// The mark server's work a login flow's scenario asks for.
	CTestScenario kMarks;
	ASSERT_TRUE(kMarks.Parse("option mark-uploads 1\noption mark-index-lists 2\n", strError)) << strError;
	EXPECT_TRUE(kMarks.bMarkChecked);
	EXPECT_EQ(kMarks.dwMarkUploads, 1u);
	EXPECT_EQ(kMarks.dwMarkIndexLists, 2u);
}

TEST(TestServerScenario, RefusesBadLines)
{
	const SRefusedText c_akCases[] = {
		{"at x send 00", "line 1: expected 'at MS KIND'"},
		{"\noption nope", "line 2: unknown option"},
		{"option timeout-ms 999999", "line 1: unknown option or bad value"},
		{"option mark-uploads", "line 1: unknown option or bad value"},
		{"at 10 send", "line 1: nothing to send"},
		{"at 10 send 0g", "line 1: bad hex"},
		{"at 10 send 012", "line 1: bad hex"},
		{"at 10 replay\nat 5 close", "line 2: times must not decrease"},
		{"send 00", "line 1: expected 'option', 'at' or 'expect'"},
		{"at 1 frame 8 00", "line 1: expected a flags byte"},
	};
	ExpectEachRefused(c_akCases);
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

// An await holds the steps behind it until the client's bytes came; their times count from then.
TEST(TestServerScenario, AnAwaitHoldsTheStepsBehindItUntilTheClientsBytesCame)
{
	CTestScenario kScenario;
	std::string   strError;
	ASSERT_TRUE(kScenario.Parse("at 0 send 01\nat 5 send 02\nawait 01 02\nat 0 send 03\nat 2 send 04\nexpect 03 04\n", strError)) << strError;
	ASSERT_EQ(kScenario.kSteps.size(), 5u);
	EXPECT_EQ(kScenario.kSteps[2].eKind, SScenarioStep::AWAIT);
	EXPECT_EQ(kScenario.kSteps[2].uUntil, 2u);
	EXPECT_EQ(kScenario.kExpected, (std::vector<uint8_t>{1, 2, 3, 4}));

	SLoopback     k;
	CEchoStream   kClient;
	CScenarioRunner kRunner(k.kServer, kScenario);
	platform::SSocketAddress kAddress{platform::LoopbackAddress(), k.kServer.GetPort()};
	ASSERT_TRUE(kClient.Connect(kAddress, 3));
	const uint32_t c_dwStart = platform::TimeGetTime();
	while (!k.kServer.IsEstablished() && platform::TimeGetTime() - c_dwStart < 3000)
	{
		kClient.Process();
		k.kServer.Pump();
	}
	ASSERT_TRUE(k.kServer.IsEstablished());
	// The client says nothing back for a while: the steps before the await go, those after wait.
	const uint32_t c_dwQuiet = platform::TimeGetTime();
	while (platform::TimeGetTime() - c_dwQuiet < 100)
	{
		k.kServer.Pump();
		kRunner.Tick(platform::TimeGetTime());
		platform::SleepMs(1);
	}
	EXPECT_EQ(kRunner.Describe().rfind("steps 2/5, received 0/4 bytes", 0), 0u) << kRunner.Describe();
	while (!kRunner.IsFinished() && !kRunner.HasMismatch() && platform::TimeGetTime() - c_dwStart < 5000)
	{
		kClient.Process();
		k.kServer.Pump();
		kRunner.Tick(platform::TimeGetTime());
	}
	EXPECT_TRUE(kRunner.IsFinished()) << kRunner.Describe();
	EXPECT_EQ(kClient.kGot, (std::vector<uint8_t>{1, 2, 3, 4}));
}

namespace
{
	// The scenario played against the echoing client until it finishes, mismatches or 3 s pass:
	// "finished", "mismatch" or "stalled: <state>".
	std::string PlayEchoed(const std::string& c_strScenario)
	{
		CTestScenario kScenario;
		std::string   strError;
		if (!kScenario.Parse(c_strScenario, strError))
			return "parse: " + strError;
		SLoopback       k;
		CEchoStream     kClient;
		CScenarioRunner kRunner(k.kServer, kScenario);
		platform::SSocketAddress kAddress{platform::LoopbackAddress(), k.kServer.GetPort()};
		if (!kClient.Connect(kAddress, 3))
			return "no connection";
		const uint32_t c_dwStart = platform::TimeGetTime();
		while (!kRunner.IsFinished() && !kRunner.HasMismatch() && platform::TimeGetTime() - c_dwStart < 3000)
		{
			kClient.Process();
			k.kServer.Pump();
			kRunner.Tick(platform::TimeGetTime());
		}
		return kRunner.IsFinished() ? "finished" : kRunner.HasMismatch() ? "mismatch" : "stalled: " + kRunner.Describe();
	}
}

// Typed client lines check a packet's header and the fields they name and let the others (the
// state's time stamp) be anything; skipped headers let the state packets of real input come
// between the checked ones, while every other byte still has to be the expected one.
TEST(TestServerScenario, TypedClientLinesAndSkippedStatePacketsMatchLoosely)
{
	// Echoed back, so these are the "client's" packets: two states (move, then wait) with their
	// time stamps, a target of VID 20 and an attack of it.
	const std::string c_strStates =
		"at 0 send 07 01 00 12 10270000 20a10000 78563412\n"
		"at 0 send 07 00 00 12 10270000 20a10000 79563412\n";
	const std::string c_strTarget = "at 0 send 3d 14000000\n";
	const std::string c_strAttack = "at 0 send 02 00 14000000 0000\n";
	struct SCase { const char* c_szName; std::string strScenario; const char* c_szResult; };
	const SCase c_akCases[] = {
		{"a typed state skips its time stamp", c_strStates + "client state func=1 dir=18 x=10000 y=41248\nclient state func=0\n", "finished"},
		{"a named field must match", c_strStates + "client state func=1 dir=19\nclient state\n", "mismatch"},
		{"states between the checked packets are passed over", "option skip-client 7\n" + c_strStates + c_strTarget + c_strAttack +
			"client target vid=20\nclient attack type=0 vid=20\n", "finished"},
		{"without the option they are a mismatch", c_strStates + c_strTarget + "client target vid=20\n", "mismatch"},
		{"an expected state is the first that fits", "option skip-client 7\n" + c_strStates + c_strTarget +
			"client state func=0\nclient target vid=20\n", "finished"},
		{"a state that never fits leaves the line waiting", "option skip-client 7\n" + c_strStates + "client state func=3\n", "stalled"},
		{"other packets are not passed over", "option skip-client 7\n" + c_strAttack + c_strTarget + "client target vid=20\n", "mismatch"},
		{"bytes no field covers are checked", "at 0 send 02 00 14000000 0001\nclient attack vid=20\n", "mismatch"},
		{"hex lines stay exact beside typed ones", "option skip-client 7\n" + c_strTarget + c_strStates + "expect 3d 14000000\n"
			"client state func=1\nexpect 07 00 00 12 10270000 20a10000 79563412\n", "finished"},
		{"an await waits for the typed packet", "option skip-client 7\n" + c_strStates + "await-client state func=0\n" + c_strTarget +
			"client target vid=20\n", "finished"},
	};
	for (const SCase& c_rk : c_akCases)
	{
		const std::string c_strResult = PlayEchoed(c_rk.strScenario);
		EXPECT_EQ(c_strResult.rfind(c_rk.c_szResult, 0), 0u) << c_rk.c_szName << ": " << c_strResult;
	}
}

// A free scenario answers what comes: each packet goes to the first rule it fits (a rule that
// took its max passes later ones on), a packet that fits no rule or has no known size is a
// mismatch, and the run is done once every "on" rule took one ("also" rules are not waited for).
TEST(TestServerScenario, FreeRulesAnswerWhatComesAndWaitForTheNeededOnes)
{
	// Echoed back, so the opening's sends are the "client's" packets, and so are the answers.
	const std::string c_strTarget = "at 0 send 3d 14000000\n";
	const std::string c_strAttack = "at 0 send 02 00 14000000 0000\n";
	const std::string c_strQuit   = "at 0 send 03 0a00 00 2f71756974 00\n";
	const std::string c_strHello  = "at 0 send 03 0a00 00 68656c6c6f 00\n";
	struct SCase { const char* c_szName; std::string strScenario; const char* c_szResult; };
	const SCase c_akCases[] = {
		{"every needed rule took a packet", c_strTarget + c_strAttack + "on target vid=20\non attack vid=20\n", "finished"},
		{"an answer comes back and fits its own rule", c_strTarget + "on target vid=20\nat 0 send fe\non pong\n", "finished"},
		{"a packet no rule fits", c_strAttack + c_strTarget + "on target vid=20\n", "mismatch"},
		{"a named field must match", c_strTarget + "on target vid=21\n", "mismatch"},
		{"an also rule is not waited for", c_strTarget + "on target\nalso attack\n", "finished"},
		{"a needed rule that never came", c_strTarget + "on target\non attack\n", "stalled"},
		{"max hands later packets to the next rule", c_strTarget + c_strTarget + "on target max=1\nat 0 send 02 00 14000000 0000\n"
			"on target\non attack vid=20 max=1\n", "finished"},
		{"without max the first rule takes both", c_strTarget + c_strTarget + "on target\nat 0 send 02 00 14000000 0000\n"
			"on attack vid=20 max=1\n", "mismatch"},
		{"chat texts are told apart", c_strHello + c_strQuit + "on chat text=/quit\non chat type=0\n", "finished"},
		{"a chat text is compared whole", c_strHello + "on chat text=hell\n", "mismatch"},
		{"a header of no known size", "at 0 send 99 00\non target\n", "mismatch"},
	};
	for (const SCase& c_rk : c_akCases)
	{
		const std::string c_strResult = PlayEchoed(c_rk.strScenario);
		EXPECT_EQ(c_strResult.rfind(c_rk.c_szResult, 0), 0u) << c_rk.c_szName << ": " << c_strResult;
	}
}

TEST(TestServerScenario, BadFreeRulesNameTheirFault)
{
	const SRefusedText c_akCases[] = {
		{"expect fe\non pong", "line 2: a scenario with rules has no expect lines"},
		{"on pong\nawait fe", "line 2: a scenario with rules has no expect lines"},
		{"on", "line 1: expected a client packet name"},
		{"on walk", "line 1: unknown client packet walk"},
		{"on target max=0", "line 1: bad max"},
		{"on chat colour=1", "line 1: bad field colour of chat"},
		{"on chat name=Deniz", "line 1: bad field name of chat"},
		{"on pong\nat 5 send fe\nat 4 send fe", "line 3: times must not decrease"},
		{"option login-refused TOOLONGTX", "line 1: unknown option or bad value"},
		{"option channel-states 1", "line 1: unknown option or bad value"},
		{"option channel-states 4 1", "line 1: unknown option or bad value"},
		{"option channel-states 1 x", "line 1: unknown option or bad value"},
	};
	ExpectEachRefused(c_akCases);
	// The opening stays with the steps; a rule's "at" lines are its answer, their times from 0.
	CTestScenario kScenario;
	std::string   strError;
	ASSERT_TRUE(kScenario.Parse("option world\noption login-refused FULL\nat 5 send 01\non pong\nat 0 send 02\n"
	                            "also whisper name=Deniz text=\"a b\" max=2\nat 3 send 03\nat 3 close\n", strError)) << strError;
	EXPECT_TRUE(kScenario.bWorld);
	EXPECT_EQ(kScenario.strLoginRefused, "FULL");
	EXPECT_EQ(kScenario.abyChannelStates[0], 1);	// normal and busy unless the scenario says
	EXPECT_EQ(kScenario.abyChannelStates[1], 2);
	CTestScenario kStates;
	ASSERT_TRUE(kStates.Parse("option world\noption channel-states 0 3\n", strError)) << strError;
	EXPECT_EQ(kStates.abyChannelStates[0], 0);
	EXPECT_EQ(kStates.abyChannelStates[1], 3);
	ASSERT_EQ(kScenario.kSteps.size(), 1u);
	ASSERT_EQ(kScenario.kRules.size(), 2u);
	EXPECT_TRUE(kScenario.kRules[0].bNeeded);
	EXPECT_EQ(kScenario.kRules[0].kBytes, (std::vector<uint8_t>{0xfe}));
	EXPECT_EQ(kScenario.kRules[0].kAnswer.size(), 1u);
	const SScenarioRule& c_rkWhisper = kScenario.kRules[1];
	EXPECT_FALSE(c_rkWhisper.bNeeded);
	EXPECT_EQ(c_rkWhisper.dwMax, 2u);
	EXPECT_EQ(c_rkWhisper.byHeader, 19);
	EXPECT_EQ(c_rkWhisper.strName, "Deniz");
	EXPECT_EQ(c_rkWhisper.strText, "a b");
	ASSERT_EQ(c_rkWhisper.kAnswer.size(), 2u);
	EXPECT_EQ(c_rkWhisper.kAnswer[1].eKind, SScenarioStep::CLOSE);
}

TEST(TestServerScenario, BadTypedClientLinesNameTheirFault)
{
	const SRefusedText c_akCases[] = {
		{"client", "line 1: expected a client packet name"},
		{"client walk", "line 1: unknown client packet walk"},
		{"client state speed=1", "line 1: state has no field speed"},
		{"client state func=256", "line 1: bad value for state.func"},
		{"client target vid=-1", "line 1: bad value for target.vid"},
		{"client state x=-2147483649", "line 1: bad value for state.x"},
		{"client state func", "line 1: expected name=value"},
		{"option skip-client 3", "line 1: unknown option or bad value"},
		{"option skip-client 300", "line 1: unknown option or bad value"},
	};
	ExpectEachRefused(c_akCases);
	// A good one: the bytes and which of them are checked.
	CTestScenario kScenario;
	std::string   strError;
	ASSERT_TRUE(kScenario.Parse("option skip-client 7\nclient state func=2 x=-1\nexpect fe\n", strError)) << strError;
	EXPECT_EQ(kScenario.kExpected, (std::vector<uint8_t>{7, 2, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0xfe}));
	EXPECT_EQ(kScenario.kExpectedMask, (std::vector<uint8_t>{1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
	EXPECT_EQ(kScenario.kLineStarts, (std::vector<size_t>{0, 16}));
	EXPECT_EQ(kScenario.kSkippedHeaders, (std::vector<uint8_t>{7}));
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

// With the frame lockstep the program's times are the client's frames: a step 160 ms after
// another reaches the client the same number of frames later in every run, however long the
// client's frames take (this loop's cost nothing, so on the wall clock thousands would pass).
// The server keeps in step with its one client only: a stranger that connected to the socket
// first and says nothing (or closes) is shut out, and the client's frames go on in step.
TEST(TestServerScenario, ProgramTimesItsStepsByTheClientsFrames)
{
	{
		std::ofstream kOut("frames.scenario");
		kOut << "option timeout-ms 5000\nat 0 send 01\nat 160 send 02\nexpect 01 02\n";
	}
	struct SCase
	{
		const char* c_szName;
		int         iStrangers;		// connections made before the client's, silent
		bool        bStrangerCloses;
	} const c_akCases[] = {
		{"the client alone", 0, false},
		{"after a silent stranger", 1, false},
		{"after strangers, one of which leaves", 2, true},
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		SCOPED_TRACE(c_rkCase.c_szName);
		// In a private folder of the test's own, which the server makes.
		const std::string c_strSocket = "lockstep/frames.sock";
		const std::string strCommand  = "K4_FRAME_LOCKSTEP=" + c_strSocket + " " + std::string(K4_BINARY_DIR) +
		                               "/tools/testserver/k4_testserver --scenario frames.scenario --seed "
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
		SetServerPublicKey(abKey);
		std::vector<platform::TSocket> kStrangers;
		for (int i = 0; bHead && i < c_rkCase.iStrangers; ++i)
			kStrangers.push_back(platform::ConnectLocalSocket(c_strSocket));
		if (c_rkCase.bStrangerCloses && !kStrangers.empty())
			platform::CloseSocket(kStrangers.back()), kStrangers.back() = platform::INVALID_SOCKET_HANDLE;
		platform::SetFixedFrameStep(16);
		// A short bound: a server that waited for a stranger would end the lockstep at once.
		const bool c_bLinked = bHead && platform::ConnectFrameLockstep(c_strSocket, 2000);
		int aiFrameOf[2] = {-1, -1};	// the frame each sent byte came in
		CEchoStream kClient;
		testing::internal::CaptureStderr();
		if (c_bLinked && kClient.Connect(platform::SSocketAddress{platform::LoopbackAddress(), uint16_t(uPort)}, 3))
		{
			// At most the scenario's time limit in frames, and a few for the last echo to leave.
			for (int iFrame = 0; iFrame < 5000 / 16 && (aiFrameOf[1] < 0 || iFrame < aiFrameOf[1] + 8); ++iFrame)
			{
				platform::AdvanceFixedFrameClock();
				kClient.Process();
				for (size_t i = 0; i < 2; ++i)
					if (aiFrameOf[i] < 0 && kClient.kGot.size() > i)
						aiFrameOf[i] = iFrame;
			}
		}
		const std::string c_strErr = testing::internal::GetCapturedStderr();
		platform::SetFixedFrameStep(0);	// ends the lockstep: the server runs out on its own clock
		for (platform::TSocket hStranger : kStrangers)
			platform::CloseSocket(hStranger);
		char szLine[256] = {};
		bool bGotLine = false;
		while (!bGotLine && std::fgets(szLine, sizeof(szLine), pkPipe))
			bGotLine = szLine[0] != '\n';
		const int iStatus = pclose(pkPipe);
		ResetServerPublicKey();
		EXPECT_TRUE(c_bLinked);
		// In step to the end: no frame waited past its bound (the server's own end may close it).
		EXPECT_EQ(c_strErr.find("no whole answer"), std::string::npos) << c_strErr;
		EXPECT_GE(aiFrameOf[0], 0);
		// Sent in the frame 160 ms of game time after the first byte's, read in the next one's step.
		EXPECT_EQ(aiFrameOf[1] - aiFrameOf[0], 160 / 16 - 1) << aiFrameOf[0] << " " << aiFrameOf[1];
		EXPECT_EQ(std::strncmp(szLine, "PASS", 4), 0) << "[" << szLine << "]";
		EXPECT_EQ(iStatus, 0);
		EXPECT_TRUE(platform::IsPrivateFolder("lockstep"));
		EXPECT_FALSE(std::filesystem::exists(c_strSocket));	// the server removed its socket
	}
}

// The server listens only where nothing stands yet, in a folder only this user may enter: a path
// that holds a file (or a link, or an old socket) and a folder open to others are refused with a
// line, left as they are, and the scenario runs on the real clock.
TEST(TestServerScenario, ProgramLeavesWhatStandsAtTheLockstepPath)
{
	{
		std::ofstream kOut("short.scenario");
		kOut << "option timeout-ms 100\n";
	}
	namespace fs = std::filesystem;
	fs::create_directories("own");
	fs::permissions("own", fs::perms::owner_all, fs::perm_options::replace);
	fs::create_directories("open");
	fs::permissions("open", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
	                            fs::perms::others_exec, fs::perm_options::replace);
	std::ofstream("own/notes.txt") << "someone's notes";
	fs::create_symlink("notes.txt", "own/link.sock");
	const platform::TSocket c_hOld = platform::ListenLocalSocket("own/old.sock");
	struct SCase
	{
		const char* c_szPath;
		const char* c_szLine;
	} const c_akCases[] = {
		{"own/notes.txt", "something stands at that path already (left as it is)"},
		{"own/link.sock", "something stands at that path already (left as it is)"},
		{"own/old.sock", "something stands at that path already (left as it is)"},
		{"open/frames.sock", "its folder open is not a private folder of this user (mode 0700)"},
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		SCOPED_TRACE(c_rkCase.c_szPath);
		const std::string strCommand = "K4_FRAME_LOCKSTEP=" + std::string(c_rkCase.c_szPath) + " " + std::string(K4_BINARY_DIR) +
		                               "/tools/testserver/k4_testserver --scenario short.scenario --seed "
		                               "0101010101010101010101010101010101010101010101010101010101010101 2>&1";
		FILE* pkPipe = popen(strCommand.c_str(), "r");
		ASSERT_NE(pkPipe, nullptr);
		std::string strOut;
		char        szLine[512];
		while (std::fgets(szLine, sizeof(szLine), pkPipe))
			strOut += szLine;
		pclose(pkPipe);
		EXPECT_NE(strOut.find(std::string("cannot listen on the frame lockstep's socket ") + c_rkCase.c_szPath + ": " + c_rkCase.c_szLine),
		          std::string::npos) << strOut;
	}
	std::ifstream kNotes("own/notes.txt");
	std::string   strNotes;
	std::getline(kNotes, strNotes);
	EXPECT_EQ(strNotes, "someone's notes");
	EXPECT_TRUE(fs::is_symlink("own/link.sock"));
	EXPECT_TRUE(fs::is_socket("own/old.sock"));
	EXPECT_FALSE(fs::exists("open/frames.sock"));
	EXPECT_EQ(fs::status("open").permissions() & fs::perms::others_read, fs::perms::others_read);
	platform::RemoveLocalSocket(c_hOld, "own/old.sock");
}

// Typed packet lines give the same bytes as the fake server's packet writers; hex lines stay.
TEST(TestServerScenario, TypedPacketLinesMatchThePacketWriters)
{
	SFakeCharacterAdd kAdd;
	kAdd.dwVID = 7; kAdd.fRot = 90.5f; kAdd.lX = -300; kAdd.lY = 400; kAdd.byType = 6; kAdd.wRace = 101; kAdd.kAffects = {7, 159};
	SFakeCharacterUpdate kUpdate;
	kUpdate.dwVID = 7; kUpdate.dwArmor = 11200; kUpdate.lAlignment = -5; kUpdate.dwMaxHP = 900; kUpdate.byNameTailMarker = 1;
	kUpdate.kAffects = {3};
	SFakeCharacterDetails kDetails;
	kDetails.dwVID = 7; kDetails.strName = "Demirci"; kDetails.dwArmor = 1; kDetails.dwWeapon = 2; kDetails.dwHair = 3; kDetails.byEmpire = 1;
	kDetails.dwGuildID = 17; kDetails.dwLevel = 12; kDetails.iAlignment = -4; kDetails.dwRankPoints = 9; kDetails.dwMaxHP = 900;
	kDetails.byStateA = 1; kDetails.byStateB = 2; kDetails.byPKMode = 3; kDetails.dwMount = 20101; kDetails.byNameTailMarker = 1;
	SFakeCharacterAdd2 kAdd2;
	kAdd2.dwVID = 7; kAdd2.strName = "Kurt"; kAdd2.fRotation = 90.5f; kAdd2.iX = -300; kAdd2.iY = 400; kAdd2.wRace = 101; kAdd2.dwArmor = 1;
	kAdd2.dwWeapon = 2; kAdd2.dwHair = 3; kAdd2.byMovingSpeed = 90; kAdd2.byAttackSpeed = 80; kAdd2.byState = 1; kAdd2.abyAffect[0] = 0x80;
	kAdd2.abyAffect[19] = 0x80; kAdd2.byEmpire = 2; kAdd2.dwGuildID = 17; kAdd2.iAlignment = -4; kAdd2.dwRankPoints = 9; kAdd2.byStateA = 1;
	kAdd2.byStateB = 2; kAdd2.byPKMode = 3; kAdd2.dwMount = 20101;
	struct SCase
	{
		const char*          c_szLine;
		std::vector<uint8_t> kBytes;
	};
	const SCase c_akCases[] = {
		{"phase phase=5", fake::Phase(5)},
		{"ping", fake::Ping()},
		{"character_add vid=7 rot=90.5 x=-300 y=400 type=6 race=101 affects=7,159", fake::CharacterAdd(kAdd)},
		{"character_delete vid=0x10", fake::CharacterDelete(16)},
		{"character_move func=1 arg=2 rot=18 vid=7 x=1000 y=-20 time=5000 duration=700", fake::CharacterMove(1, 2, 18, 7, 1000, -20, 5000, 700)},
		{"sync_position entries=10,500,600,268435463,5,-5", fake::SyncPosition({{10, 500, 600}, {(1u << 28) | 7u, 5, -5}})},
		{"character_update vid=7 armor=11200 alignment=-5 max_hp=900 name_marker=1 affects=3", fake::CharacterUpdate(kUpdate)},
		{"actor_value value=9 vid=7", fake::ActorValue(9, 7)},
		{"stun vid=7", fake::Stun(7)},
		{"dead vid=7", fake::Dead(7)},
		{"speed vid=7", fake::Speed(7)},
		{"pair_lookup vid=7 second_vid=8", fake::PairLookup(7, 8)},
		{"duel_start", fake::DuelStart({})},
		{"duel_start opponents=8,9", fake::DuelStart({8, 9})},
		{"pvp vid_a=7 vid_b=8 mode=2", fake::PVP(7, 8, 2)},
		{"character_lookup vid=7", fake::CharacterLookup(7)},
		{"mount vid=7", fake::Mount(7)},
		{"target vid=7 hp_percent=40 hp=100 max_hp=250 line1=\"Kritik vurus\" value_a1=7 value_b1=8",
		 fake::Target(7, 40, 100, 250, {{"Kritik vurus", 7, 8}})},
		{"server_time seconds=-5", fake::ServerTime(-5)},
		{"affect_add type=210 point=128 value=10 flag=3 duration=1800 cost=2", fake::AffectAdd(210, 128, 10, 3, 1800, 2)},
		{"affect_remove type=211 point=4", fake::AffectRemove(211, 4)},
		{"character_details vid=7 name=Demirci armor=1 weapon=2 hair=3 empire=1 guild=17 level=12 alignment=-4 rank_points=9 "
		 "max_hp=900 state_a=1 state_b=2 pk_mode=3 mount=20101 name_marker=1", fake::CharacterDetails(kDetails)},
		{"character_add2 vid=7 name=Kurt rot=90.5 x=-300 y=400 type=0 race=101 armor=1 weapon=2 hair=3 move_speed=90 attack_speed=80 "
		 "state=1 affects=7,159 empire=2 guild=17 alignment=-4 rank_points=9 state_a=1 state_b=2 pk_mode=3 mount=20101",
		 fake::CharacterAdd2(kAdd2)},
		{"character_update2 vid=7 armor=11 guild=17 move_speed=0 attack_speed=0", fake::CharacterUpdate2(7, 11, 17)},
		{"damage vid=7 flag=1 damage=-3", fake::Damage(7, 1, -3)},
		{"walk_mode vid=7 walk=1", fake::WalkMode(7, true)},
		{"dig_motion vid=7 target_vid=8 count=3", fake::DigMotion(7, 8, 3)},
		{"special_effect_file vid=7 file=../x.mse", fake::SpecialEffectFile(7, "../x.mse")},
		{"target_direction x=10 y=-20", fake::TargetDirection(1, 10, -20)},
		{"skill_group group=2", fake::SkillGroup(2)},
		{"empty_notice", fake::EmptyNotice()},
		{"atlas_marks marks=1/Demirci/10/20,3/Kuyu/-5/6", fake::AtlasMarks({{1, "Demirci", 10, 20}, {3, "Kuyu", -5, 6}})},
		{"atlas_marks count=9 marks=1/Demirci/10/20", fake::AtlasMarks({{1, "Demirci", 10, 20}}, 9)},
		{"atlas_marks", fake::AtlasMarks({})},
		{"way_point_position id=1 x=6600 y=-3 kind=1", fake::WayPointPosition(1, 6600, -3, 1)},
		{"way_point_remove id=1", fake::WayPointRemove(1)},
		{"way_point_register id=1 name=Kuyu value=5 kind=4", fake::WayPointRegister(1, "Kuyu", 5, 4)},
		{"guild_areas areas=1,5600,35600,800,800,17", fake::GuildAreas({{1, 5600, 35600, 800, 800, 17}})},
		{"chat type=1 vid=7 text=\"merhaba dunya\"", fake::Chat(1, 7, "merhaba dunya")},
		{"server_command text=\"StoneDetect 777 2 90\"", fake::ServerCommand("StoneDetect 777 2 90")},
	};
	for (const SCase& c : c_akCases)
	{
		CTestScenario kScenario;
		std::string   strError;
		ASSERT_TRUE(kScenario.Parse(std::string("at 10 packet ") + c.c_szLine + "\nat 20 send 2c\n", strError)) << c.c_szLine << ": " << strError;
		ASSERT_EQ(kScenario.kSteps.size(), 2u) << c.c_szLine;
		EXPECT_EQ(kScenario.kSteps[0].eKind, SScenarioStep::SEND);
		EXPECT_EQ(kScenario.kSteps[0].dwAtMs, 10u);
		EXPECT_EQ(fake::Hex(kScenario.kSteps[0].kBytes), fake::Hex(c.kBytes)) << c.c_szLine;
		EXPECT_EQ(kScenario.kSteps[1].kBytes, std::vector<uint8_t>{44});
	}
}

// A shop's item records: each named position gets its vnum, price, count and second price in
// its 104 bytes, every other record stays zero; the start with tabs always holds three blocks.
TEST(TestServerScenario, ShopItemRecordsSitAtTheirPositions)
{
	std::vector<std::pair<std::string, std::string>> kFields;
	std::vector<uint8_t> kBytes;
	std::string          strError;
	ASSERT_TRUE(SplitScenarioFields("vid=7 items=5/27001/300/4/9,0/10/1/1", kFields, strError)) << strError;
	ASSERT_TRUE(EncodeScenarioPacket("shop_start", kFields, kBytes, strError)) << strError;
	enum { HEAD = 4 + 63, RECORD = 104 };
	ASSERT_EQ(kBytes.size(), size_t(HEAD + 40 * RECORD));
	EXPECT_EQ(kBytes[1] | (kBytes[2] << 8), int(kBytes.size()));
	const std::vector<uint8_t> c_kFifth = {0x79, 0x69, 0, 0, 0x2C, 1, 0, 0, 9, 0, 0, 0, 4};
	EXPECT_EQ(std::vector<uint8_t>(kBytes.begin() + HEAD + 5 * RECORD, kBytes.begin() + HEAD + 5 * RECORD + 13), c_kFifth);
	EXPECT_EQ(kBytes[HEAD], 10);
	size_t uNonZero = 0;
	for (size_t i = HEAD; i < kBytes.size(); ++i)
		uNonZero += kBytes[i] != 0;
	EXPECT_EQ(uNonZero, 6u + 3u) << "only the two named records carry values";
	// A search result: the item's fields, then its seller's name after the item's 104 bytes.
	ASSERT_TRUE(SplitScenarioFields("count=2 results=1/27001/30/20/Mehmet", kFields, strError)) << strError;
	ASSERT_TRUE(EncodeScenarioPacket("pshop_results", kFields, kBytes, strError)) << strError;
	ASSERT_EQ(kBytes.size(), size_t(1 + 12 + 99 * 137));
	EXPECT_EQ(kBytes[13 + 137], 0x79);
	EXPECT_EQ(kBytes[13 + 137 + 12], 20);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(kBytes.data()) + 13 + 137 + RECORD), "Mehmet");
	ASSERT_TRUE(SplitScenarioFields("tabs=255", kFields, strError));
	ASSERT_TRUE(EncodeScenarioPacket("shop_tabs", kFields, kBytes, strError)) << strError;
	EXPECT_EQ(kBytes.size(), size_t(4 + 5 + 3 * (32 + 1 + 40 * RECORD)));
	EXPECT_EQ(kBytes[8], 255);
}

TEST(TestServerScenario, BadTypedPacketLinesNameTheirFault)
{
	struct SCase
	{
		const char* c_szLine;
		const char* c_szError;
	};
	const SCase c_akCases[] = {
		{"at 0 packet", "line 1: expected a packet name"},
		{"at 0 packet nothing vid=1", "line 1: unknown packet nothing"},
		{"at 0 packet stun hp=1", "line 1: stun has no field hp"},
		{"at 0 packet stun vid=1 vid=2", "line 1: field vid given twice"},
		{"at 0 packet stun vid", "line 1: expected name=value"},
		{"at 0 packet stun vid=4294967296", "line 1: bad value for vid: 4294967296"},
		{"at 0 packet pvp mode=256", "line 1: bad value for mode: 256"},
		{"at 0 packet character_add x=2147483648", "line 1: bad value for x: 2147483648"},
		{"at 0 packet character_add affects=160", "line 1: bad value for affects: 160"},
		{"at 0 packet character_add rot=abc", "line 1: bad value for rot: abc"},
		{"at 0 packet target line1=\"open", "line 1: open quote"},
		{"at 0 packet duel_start opponents=1,,2", "line 1: bad value for opponents: 1,,2"},
		{"at 0 packet atlas_marks marks=1/Demirci/10", "line 1: bad value for marks: 1/Demirci/10"},
		{"at 0 packet atlas_marks marks=1/Demirci/10/20/30", "line 1: bad value for marks: 1/Demirci/10/20/30"},
		{"at 0 packet atlas_marks count= marks=1/a/1/2", "line 1: bad value for count: "},
		{"at 0 packet atlas_marks count=65536", "line 1: bad value for count: 65536"},
		{"at 0 packet shop_start items=40/10/1/1", "line 1: bad value for items: 40/10/1/1"},
		{"at 0 packet shop_start items=0/10/1", "line 1: bad value for items: 0/10/1"},
		{"at 0 packet shop_start items=0/10/1/256", "line 1: bad value for items: 0/10/1/256"},
		{"at 0 packet shop_tabs items2=0/10/1/1/2/3", "line 1: bad value for items2: 0/10/1/1/2/3"},
		{"at 0 packet pshop_results results=99/10/1/1/Ali", "line 1: bad value for results: 99/10/1/1/Ali"},
		{"at 0 packet pshop_results results=0/10/1/Ali", "line 1: bad value for results: 0/10/1/Ali"},
		{"at 0 packet server_command text=\"quit", "line 1: open quote"},
		{"await 0g", "line 1: bad hex"},
	};
	for (const SCase& c : c_akCases)
	{
		CTestScenario kScenario;
		std::string   strError;
		EXPECT_FALSE(kScenario.Parse(c.c_szLine, strError)) << c.c_szLine;
		EXPECT_EQ(strError, c.c_szError) << c.c_szLine;
	}
	// A list longer than its cap is refused, not grown without bound.
	std::string strLong = "at 0 packet duel_start opponents=1";
	for (int i = 0; i < SCENARIO_LIST_MAX; ++i)
		strLong += ",1";
	CTestScenario kScenario;
	std::string   strError;
	EXPECT_FALSE(kScenario.Parse(strLong, strError));
	EXPECT_EQ(strError.rfind("line 1: bad value for opponents", 0), 0u) << strError;
}

namespace
{
	// A key file with a server seed, for the login flow program.
	void WriteLoginFlowKeys(const char* c_szPath)
	{
		SPackKeySet kKeys;
		ASSERT_TRUE(GeneratePackKeySet(kKeys));
		randombytes_buf(kKeys.abyServerSeed, sizeof(kKeys.abyServerSeed));
		uint8_t abSecret[64];
		crypto_sign_seed_keypair(kKeys.abyServerKey, abSecret, kKeys.abyServerSeed);
		kKeys.bHasServerSeed = kKeys.bHasServerKey = true;
		std::ofstream(c_szPath) << FormatPackKeyFile(kKeys, true);
		WipePackKeySet(kKeys);
	}
}

// Given a loopback address the login flow program's servers listen there alone: two runs hold
// the same account port at once on two addresses, and 127.0.0.1's port stays free. Any other
// text than a loopback address in dotted digits is refused (exit code 2) before anything listens.
TEST(TestServerLoginFlow, TheServersListenOnTheLoopbackAddressGiven)
{
	ASSERT_GE(sodium_init(), 0);
	WriteLoginFlowKeys("flow.keys");
	const std::string c_strProgram = std::string(K4_BINARY_DIR) + "/tools/testserver/k4_testserver --login-flow flow.keys --timeout-ms 3000";
	FILE* pkFirst = popen((c_strProgram + " --account-port 0 --address 127.0.3.7").c_str(), "r");
	ASSERT_NE(pkFirst, nullptr);
	unsigned uAccount = 0, uGame = 0, uSecond = 0;
	ASSERT_EQ(std::fscanf(pkFirst, "ACCOUNT %u GAME %u", &uAccount, &uGame), 2);
	FILE* pkSecond = popen((c_strProgram + " --account-port " + std::to_string(uAccount) + " --address 127.0.3.8").c_str(), "r");
	ASSERT_NE(pkSecond, nullptr);
	EXPECT_EQ(std::fscanf(pkSecond, "ACCOUNT %u GAME %u", &uSecond, &uGame), 2);
	EXPECT_EQ(uSecond, uAccount) << "the second address holds the same port";
	uint32_t dwFirst = 0, dwSecond = 0;
	ASSERT_TRUE(platform::ResolveIPv4("127.0.3.7", dwFirst));
	ASSERT_TRUE(platform::ResolveIPv4("127.0.3.8", dwSecond));
	for (const uint32_t c_dwHeld : {dwFirst, dwSecond})
	{
		const platform::TSocket hTaken = platform::ListenLoopbackAt(c_dwHeld, uint16_t(uAccount));
		EXPECT_EQ(hTaken, platform::INVALID_SOCKET_HANDLE) << "the run holds its address's port";
		platform::CloseSocket(hTaken);
	}
	const platform::TSocket hFree = platform::ListenLoopback(uint16_t(uAccount));
	EXPECT_NE(hFree, platform::INVALID_SOCKET_HANDLE) << "127.0.0.1's port is nobody's";
	platform::CloseSocket(hFree);
	for (FILE* pk : {pkFirst, pkSecond})
	{
		char szLine[512];
		while (std::fgets(szLine, sizeof(szLine), pk))
		{
		}
		pclose(pk);
	}
	for (const char* c_szBad : {"10.0.0.1", "localhost", "127.0.0.256", "127.0.0.1x", "-1", ""})
	{
		EXPECT_EQ(platform::ExitCodeOfCommandStatus(std::system((c_strProgram + " --address '" + c_szBad + "' > bad.out 2>&1").c_str())), 2)
			<< c_szBad;
	}
}

// The login flow program expects the build constant of its key file's "hellobuild" line: a
// client set to it is taken, one set to another is refused with "bad hello".
TEST(TestServerLoginFlow, TheKeyFilesHelloBuildIsExpected)
{
	ASSERT_GE(sodium_init(), 0);
	SPackKeySet kKeys;
	ASSERT_TRUE(GeneratePackKeySet(kKeys));
	randombytes_buf(kKeys.abyServerSeed, sizeof(kKeys.abyServerSeed));
	uint8_t abSecret[64];
	crypto_sign_seed_keypair(kKeys.abyServerKey, abSecret, kKeys.abyServerSeed);
	kKeys.bHasServerSeed = kKeys.bHasServerKey = true;
	const uint8_t c_abyBuild[4] = {0x0A, 0x0B, 0x0C, 0x0D};
	std::memcpy(kKeys.abyHelloBuild, c_abyBuild, 4);
	kKeys.bHasHelloBuild = true;
	std::ofstream("hello.keys") << FormatPackKeyFile(kKeys, true);

	for (const bool c_bMatch : {true, false})
	{
		const std::string c_strCommand = std::string(K4_BINARY_DIR) +
		                                 "/tools/testserver/k4_testserver --login-flow hello.keys --account-port 0 --timeout-ms 1500";
		FILE* pkPipe = popen(c_strCommand.c_str(), "r");
		ASSERT_NE(pkPipe, nullptr);
		unsigned uAccount = 0, uGame = 0;
		ASSERT_EQ(std::fscanf(pkPipe, "ACCOUNT %u GAME %u", &uAccount, &uGame), 2);
		SetServerPublicKey(kKeys.abyServerKey);
		SetHelloBuildConstant(c_bMatch ? 0x0A0B0C0Du : 0x0A0B0C0Eu);
		{
			CRecordingStream kClient;
			ASSERT_TRUE(kClient.Connect(platform::SSocketAddress{platform::LoopbackAddress(), uint16_t(uAccount)}, 3));
			const uint32_t c_dwStart = platform::TimeGetTime();
			while (kClient.kReceived.empty() && !kClient.Has("failure") && platform::TimeGetTime() - c_dwStart < 3000)
			{
				kClient.Process();
				platform::SleepMs(1);
			}
			EXPECT_EQ(!kClient.kReceived.empty(), c_bMatch) << "the account server's first packet";
			EXPECT_EQ(kClient.Has("failure"), !c_bMatch);
		}
		std::string strOutput;
		char        szLine[512];
		while (std::fgets(szLine, sizeof(szLine), pkPipe))
			strOutput += szLine;
		pclose(pkPipe);
		ResetHelloBuildConstant();
		ResetServerPublicKey();
		EXPECT_EQ(strOutput.find("bad hello") != std::string::npos, !c_bMatch) << strOutput;
	}
	WipePackKeySet(kKeys);
}

// For a person the login flow has no time limit and no end of its own: it serves until its
// standard input ends (the run closes it once the client ended), then says what was played and
// exits 0; without a client that is no login at all.
TEST(TestServerLoginFlow, ForAPersonItServesUntilItsInputEndsAndSaysWhatWasPlayed)
{
	ASSERT_GE(sodium_init(), 0);
	SPackKeySet kKeys;
	ASSERT_TRUE(GeneratePackKeySet(kKeys));
	randombytes_buf(kKeys.abyServerSeed, sizeof(kKeys.abyServerSeed));
	uint8_t abSecret[64];
	crypto_sign_seed_keypair(kKeys.abyServerKey, abSecret, kKeys.abyServerSeed);
	kKeys.bHasServerSeed = kKeys.bHasServerKey = true;
	std::ofstream("person.keys") << FormatPackKeyFile(kKeys, true);
	const std::string c_strCommand = std::string(K4_BINARY_DIR) +
	                                 "/tools/testserver/k4_testserver --login-flow person.keys --account-port 0 --timeout-ms 0 --person < /dev/null";
	FILE* pkPipe = popen(c_strCommand.c_str(), "r");
	ASSERT_NE(pkPipe, nullptr);
	std::string strOutput;
	char        szLine[512];
	while (std::fgets(szLine, sizeof(szLine), pkPipe))
		strOutput += szLine;
	EXPECT_EQ(pclose(pkPipe), 0) << strOutput;
	EXPECT_NE(strOutput.find("\nPLAYED logins 0, refused 0, game entries 0\n"), std::string::npos) << strOutput;
	EXPECT_EQ(strOutput.find("FAIL"), std::string::npos) << strOutput;
}
