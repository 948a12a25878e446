// The sample login module against the fake account and game servers of the test server: the
// whole login over real loopback connections and the secure channel, the script's callbacks as
// a transcript and every client packet byte for byte (random bytes masked), both against goldens.
#include "tests/stream/GameStreamTestSupport.h"
#include "ScriptTestEnvironment.h"

#include "stream/NetworkSettings.h"
#include "stream/PythonNetworkStream.h"
#include "game/PythonPlayer.h"
#include "game/PythonQuest.h"
#include "net/AccountConnector.h"
#include "net/DeviceInfo.h"
#include "net/SecureChannel.h"
#include "net/ServerStateChecker.h"
#include "platform/Time.h"
#include "tools/testserver/LoginFlow.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace
{
	namespace fs = std::filesystem;

	std::string ReadFile(const fs::path& c_rkPath)
	{
		std::ifstream kIn(c_rkPath, std::ios::binary);
		std::stringstream kText;
		kText << kIn.rdbuf();
		return kText.str();
	}

	fs::path SourceFolder() { return fs::path(K4_SOURCE_DIR) / "tests/app"; }
}

namespace
{
	// A login's loops count turns, never the wall clock: the clock moves 1 ms a turn
	// (k4test::CSteppedClock), so the servers' and the client's times are turns too.
	enum : uint32_t { LOGIN_TURNS_MAX = 10000 };
}

TEST(LoginFlow, SampleLoginReachesGameAgainstTheFakeServers)
{
	uint8_t abSeed[32];
	randombytes_buf(abSeed, sizeof(abSeed));
	CLoginFlowServers kServers;
	ASSERT_TRUE(kServers.Start(abSeed));
	uint8_t abPublic[32], abSecret[64];
	crypto_sign_seed_keypair(abPublic, abSecret, abSeed);
	SetServerPublicKey(abPublic);
	SetAccountPortList({kServers.GetAccountPort()});
	SDeviceInfoSources kSources;
	kSources.strRoot         = "no-root";
	kSources.fnProcessorName = [] { return std::string("Test CPU"); };
	SetDeviceInfoSources(kSources);

	CPythonPlayer        kPlayer;
	CPythonNetworkStream kStream;
	CAccountConnector    kConnector;
	const fs::path c_kLogin = SourceFolder().parent_path().parent_path() / "data" / "packsrc" / "root" / "login.py";
	ASSERT_TRUE(k4test::Run("import sys\n__COMMAND_LINE__ = '--frames 1 --test-server 127.0.0.1 " +
	                        std::to_string(kServers.GetGamePort()) + "'\n"
	                        "login = type(sys)('login')\n"
	                        "exec(compile(open(r'" + c_kLogin.string() + "').read(), 'login.py', 'exec'), login.__dict__)\n"
	                        "login.Open()\n"
	                        "login.LogIn('hero_id', 'secret')\n"));
	k4test::CSteppedClock kTurns(100000, 1);
	for (uint32_t dwTurn = 0; !kServers.IsFinished() && !kServers.HasFailed() && dwTurn < LOGIN_TURNS_MAX; ++dwTurn)
	{
		kTurns.Step();
		kStream.Process();
		kConnector.Process();
		kServers.Pump();
		k4test::Run("login.Update()");
	}
	for (int i = 0; i < 200 && kStream.GetPhaseName() != "Game"; ++i)
	{
		kStream.Process();
		kServers.Pump();
	}
	EXPECT_FALSE(kServers.HasFailed()) << kServers.GetError();
	EXPECT_TRUE(kServers.IsFinished());
	EXPECT_EQ(kStream.GetPhaseName(), "Game");

	ASSERT_TRUE(k4test::Run("flow_text = '\\n'.join(login.TRANSCRIPT) + '\\n'\nlogin.Close()\n"));
	const std::string c_strScript = k4test::Global("flow_text");
	std::string strPackets;
	for (const std::string& c_rstrLine : kServers.GetTranscript())
		strPackets += c_rstrLine + "\n";
	std::ofstream("login_flow.txt") << c_strScript;		// the test's own folder, for a look after a failure
	std::ofstream("login_flow_packets.txt") << strPackets;
	EXPECT_EQ(c_strScript, ReadFile(SourceFolder() / "golden" / "login_flow.txt"));
	EXPECT_EQ(strPackets, ReadFile(SourceFolder() / "golden" / "login_flow_packets.txt"));
	kStream.ResetScriptObjects();
	ResetServerPublicKey();
	SetAccountPortList(std::vector<uint16_t>(10, 12142));
}

// After the login the fake game server plays a Game-phase scenario: the client answers its pings
// and takes its characters; the flow is done when every expected byte arrived.
TEST(LoginFlow, AGameScenarioFollowsTheLogin)
{
	uint8_t abSeed[32];
	randombytes_buf(abSeed, sizeof(abSeed));
	CTestScenario kScenario;
	std::string   strError;
	ASSERT_TRUE(kScenario.Parse("at 0 packet ping\n"
	                            "at 0 packet character_add vid=5 race=101 x=1250 y=3400\n"
	                            "at 10 packet character_move func=1 vid=5 x=1300 y=3400 duration=500\n"
	                            "at 20 packet ping\n"
	                            "expect fe fe\n",
	                            strError))
	    << strError;
	CLoginFlowServers kServers;
	kServers.SetGameScenario(&kScenario);
	ASSERT_TRUE(kServers.Start(abSeed));
	uint8_t abPublic[32], abSecret[64];
	crypto_sign_seed_keypair(abPublic, abSecret, abSeed);
	SetServerPublicKey(abPublic);
	SetAccountPortList({kServers.GetAccountPort()});

	CPythonPlayer        kPlayer;
	CPythonNetworkStream kStream;
	CAccountConnector    kConnector;
	const fs::path c_kLogin = SourceFolder().parent_path().parent_path() / "data" / "packsrc" / "root" / "login.py";
	ASSERT_TRUE(k4test::Run("import sys\n__COMMAND_LINE__ = '--frames 1 --test-server 127.0.0.1 " +
	                        std::to_string(kServers.GetGamePort()) + "'\n"
	                        "login = type(sys)('login')\n"
	                        "exec(compile(open(r'" + c_kLogin.string() + "').read(), 'login.py', 'exec'), login.__dict__)\n"
	                        "login.Open()\n"
	                        "login.LogIn('hero_id', 'secret')\n"));
	k4test::CSteppedClock kTurns(100000, 1);
	for (uint32_t dwTurn = 0; !kServers.IsFinished() && !kServers.HasFailed() && dwTurn < LOGIN_TURNS_MAX; ++dwTurn)
	{
		kTurns.Step();
		kStream.Process();
		kConnector.Process();
		kServers.Pump();
		k4test::Run("login.Update()");
	}
	EXPECT_FALSE(kServers.HasFailed()) << kServers.GetError();
	EXPECT_TRUE(kServers.IsFinished());
	EXPECT_EQ(kStream.GetPhaseName(), "Game");
	ASSERT_FALSE(kServers.GetTranscript().empty());
	EXPECT_EQ(kServers.GetTranscript().back(), "game scenario fefe");
	k4test::Run("login.Close()\n");
	kStream.ResetScriptObjects();
	ResetServerPublicKey();
	SetAccountPortList(std::vector<uint16_t>(10, 12142));
}

// The world's channels: the status server reports both by their game ports, the login screen's
// pick refuses a full channel, and the login goes to the picked channel's own game server. A
// client that logs in on the full channel all the same fails the server's flow.
TEST(LoginFlow, TheWorldsLoginGoesToThePickedChannel)
{
	struct SCase { const char* c_szName; int iPlace; bool bForced; const char* c_szRefusal; const char* c_szServerLine; };
	const SCase c_akCases[] = {
		{"the second channel picked", 1, false, "None", "game link on channel 2"},
		{"the full first channel forced", 0, true, "Channel 1 is full. Pick another channel.", ""},
	};
	for (const SCase& c_rk : c_akCases)
	{
		uint8_t abSeed[32];
		randombytes_buf(abSeed, sizeof(abSeed));
		CTestScenario kScenario;
		std::string   strError;
		ASSERT_TRUE(kScenario.Parse("option world\noption channel-states 3 2\n", strError)) << strError;
		CLoginFlowServers kServers;
		kServers.SetGameScenario(&kScenario);
		ASSERT_TRUE(kServers.Start(abSeed));
		ASSERT_NE(kServers.GetChannelPort(2), 0);
		ASSERT_NE(kServers.GetChannelPort(2), kServers.GetChannelPort(1));
		uint8_t abPublic[32], abSecret[64];
		crypto_sign_seed_keypair(abPublic, abSecret, abSeed);
		SetServerPublicKey(abPublic);
		SetAccountPortList({kServers.GetAccountPort()});

		CPythonPlayer        kPlayer;
		CPythonNetworkStream kStream;
		CAccountConnector    kConnector;
		CServerStateChecker  kChecker;
		const fs::path c_kLogin = SourceFolder().parent_path().parent_path() / "data" / "packsrc" / "root" / "login.py";
		const std::string c_strPorts = std::to_string(kServers.GetChannelPort(1)) + " " + std::to_string(kServers.GetChannelPort(2));
		ASSERT_TRUE(k4test::Run("import sys\n__COMMAND_LINE__ = '--frames 1 --test-server 127.0.0.1 " +
		                        std::to_string(kServers.GetGamePort()) + " --status-port " + std::to_string(kServers.GetStatusPort()) +
		                        " --channel-ports " + c_strPorts + "'\n"
		                        "login = type(sys)('login')\n"
		                        "exec(compile(open(r'" + c_kLogin.string() + "').read(), 'login.py', 'exec'), login.__dict__)\n"
		                        "login.Open()\n"));
		k4test::CSteppedClock kTurns(100000, 1);
		auto Pump = [&](const std::function<bool()>& c_rfnDone) {
			for (uint32_t dwTurn = 0; !c_rfnDone() && !kServers.HasFailed() && dwTurn < LOGIN_TURNS_MAX; ++dwTurn)
			{
				kTurns.Step();
				kStream.Process();
				kConnector.Process();
				kServers.Pump();
				k4test::Run("login.Update()");
			}
			return c_rfnDone();
		};
		ASSERT_TRUE(Pump([] {
			k4test::Run("states = repr(sorted(login.channelStates.items()))");
			return k4test::Global("states") == "[(1, 3), (2, 2)]";
		})) << c_rk.c_szName << ": " << k4test::Global("states");
		ASSERT_TRUE(k4test::Run("refusal = repr(login.ChannelRefusal())\nlogin.PickChannel(" + std::to_string(c_rk.iPlace) +
		                        ")\npicked = repr((login.picked[0], login.ChannelRefusal()))"));
		EXPECT_EQ(k4test::Global("refusal"), "'Channel 1 is full. Pick another channel.'") << c_rk.c_szName;
		const std::string c_strPicked = "(" + std::to_string(c_rk.iPlace + 1) + ", " +
		                                (c_rk.c_szRefusal == std::string("None") ? "None" : "'" + std::string(c_rk.c_szRefusal) + "'") + ")";
		EXPECT_EQ(k4test::Global("picked"), c_strPicked) << c_rk.c_szName;
		// The login on the picked channel (the full one only when forced past the refusal).
		ASSERT_TRUE(k4test::Run("login.LogIn('hero_id', 'secret')\n"));
		auto ServerSays = [&](const std::string& c_strLine) {
			const auto& c_rkLines = kServers.GetTranscript();
			return std::find(c_rkLines.begin(), c_rkLines.end(), c_strLine) != c_rkLines.end();
		};
		if (c_rk.bForced)
		{
			Pump([&] { return kServers.HasFailed(); });
			EXPECT_TRUE(kServers.HasFailed()) << c_rk.c_szName;
			EXPECT_EQ(kServers.GetError(), "the client logged in on channel 1, which is full") << c_rk.c_szName;
		}
		else
		{
			EXPECT_TRUE(Pump([&] { return kStream.GetPhaseName() == "Select" || kStream.GetPhaseName() == "Loading"; }))
			    << c_rk.c_szName << ": " << kServers.GetError();
			EXPECT_FALSE(kServers.HasFailed()) << kServers.GetError();
			EXPECT_TRUE(ServerSays(c_rk.c_szServerLine)) << c_rk.c_szName;
		}
		k4test::Run("login.Close()\n");
		kChecker.ResetScriptObjects();
		kStream.ResetScriptObjects();
		ResetServerPublicKey();
		SetAccountPortList(std::vector<uint16_t>(10, 12142));
	}
}

namespace
{
	// A person's or a checked login flow against the sample's login module, turn by turn.
	struct SPersonFlow
	{
		CTestScenario        kScenario;
		CLoginFlowServers    kServers;
		CPythonPlayer        kPlayer;
		CPythonQuest         kQuests;
		CPythonNetworkStream kStream;
		CAccountConnector    kConnector;
		k4test::CSteppedClock kTurns{100000, 1};

		bool Start(const char* c_szScenario, bool bPerson)
		{
			uint8_t abSeed[32];
			randombytes_buf(abSeed, sizeof(abSeed));
			std::string strError;
			if (!kScenario.Parse(c_szScenario, strError))
				return false;
			kServers.SetGameScenario(&kScenario);
			if (bPerson)
				kServers.SetForAPerson();
			if (!kServers.Start(abSeed))
				return false;
			uint8_t abPublic[32], abSecret[64];
			crypto_sign_seed_keypair(abPublic, abSecret, abSeed);
			SetServerPublicKey(abPublic);
			SetAccountPortList({kServers.GetAccountPort()});
			const fs::path c_kLogin = SourceFolder().parent_path().parent_path() / "data" / "packsrc" / "root" / "login.py";
			return k4test::Run("import sys, net, quest\n__COMMAND_LINE__ = '--frames 1 --test-server 127.0.0.1 " +
			                   std::to_string(kServers.GetGamePort()) + "'\n"
			                   "login = type(sys)('login')\n"
			                   "exec(compile(open(r'" + c_kLogin.string() + "').read(), 'login.py', 'exec'), login.__dict__)\n"
			                   "login.Open()\n");
		}
		~SPersonFlow()
		{
			k4test::Run("login.Close()\n");
			kStream.ResetScriptObjects();
			ResetServerPublicKey();
			SetAccountPortList(std::vector<uint16_t>(10, 12142));
		}
		bool Pump(const std::function<bool()>& c_rfnDone)
		{
			for (uint32_t dwTurn = 0; !c_rfnDone() && !kServers.HasFailed() && dwTurn < LOGIN_TURNS_MAX; ++dwTurn)
			{
				kTurns.Step();
				kStream.Process();
				kConnector.Process();
				kServers.Pump();
				k4test::Run("login.Update()");
			}
			return c_rfnDone();
		}
		bool Said(const std::string& c_strLine)
		{
			k4test::Run("said = str(int(" + c_strLine + " in login.TRANSCRIPT))");
			return k4test::Global("said") == "1";
		}
		bool Quests(const char* c_szWant)
		{
			k4test::Run("quests = repr(sorted(quest.GetQuestIndex(i) for i in range(quest.GetQuestCount())))");
			return k4test::Global("quests") == c_szWant;
		}
		// The right login; the login module picks the first character by itself (no screens here).
		bool IntoTheGame()
		{
			return k4test::Run("login.LogIn('hero_id', 'secret')\n") && Pump([&] { return kStream.GetPhaseName() == "Game"; }) &&
			       Pump([&] { return Quests("[1]"); });
		}
	};

	// Two awaited steps ("/a" answered by quest 2, "/b" by quest 3), then "quit".
	const char c_szPersonScenario[] =
		"at 0 packet ping\n"
		"at 0 packet quest_info index=1 begin=1 title=Bir\n"
		"await fe\n"
		"await 03 07 00 00 2f 61 00\n"
		"at 0 packet quest_info index=2 begin=1 title=Iki\n"
		"await 03 07 00 00 2f 62 00\n"
		"at 0 packet quest_info index=3 begin=1 title=Uc\n"
		"at 0 packet server_command text=\"quit\"\n";
}

// Served for a person (a run with a display): a wrong password or an unknown ID is refused as a
// real account server refuses it and the login screen says so, the next login is served, and so
// is a login after going back from the selection (the game link let go); the game scenario's
// awaited steps are answered in the order the person takes them, its "quit" is not sent, and the
// flow is not done by itself. Checked (headless), a wrong password is the flow's fault and the
// same steps out of order a mismatch.
TEST(LoginFlow, ForAPersonAWrongLoginIsRefusedEveryNextLoginServedAndStepsTakenInAnyOrder)
{
	{
		SPersonFlow kFlow;
		ASSERT_TRUE(kFlow.Start(c_szPersonScenario, true));
		ASSERT_TRUE(k4test::Run("login.LogIn('hero_id', 'wrong')\n"));
		EXPECT_TRUE(kFlow.Pump([&] { return kFlow.Said("'login screen: The password is wrong.'"); })) << kFlow.kServers.GetError();
		ASSERT_TRUE(k4test::Run("login.LogIn('nobody', 'secret')\n"));
		EXPECT_TRUE(kFlow.Pump([&] { return kFlow.Said("'login screen: There is no account with this ID.'"); })) << kFlow.kServers.GetError();
		// The right login, let go of once it reached the selection (as the selection's Back does).
		ASSERT_TRUE(k4test::Run("login.LogIn('hero_id', 'secret')\n"));
		EXPECT_TRUE(kFlow.Pump([&] { return kFlow.kStream.GetPhaseName() == "Select"; })) << kFlow.kServers.GetError();
		ASSERT_TRUE(k4test::Run("net.Disconnect()\n"));
		ASSERT_TRUE(kFlow.IntoTheGame()) << kFlow.kServers.GetError() << " " << k4test::Global("quests");
		// The person's steps out of the scenario's order: "/b" before "/a".
		ASSERT_TRUE(k4test::Run("net.SendChatPacketQRV(b'/b')\nnet.SendChatPacketQRV(b'/a')\n"));
		EXPECT_TRUE(kFlow.Pump([&] { return kFlow.Quests("[1, 2, 3]"); })) << kFlow.kServers.GetError() << " " << k4test::Global("quests");
		kFlow.Pump([] { return false; });	// the rest of the turns: no "quit", nothing done
		EXPECT_FALSE(kFlow.kServers.HasFailed()) << kFlow.kServers.GetError();
		EXPECT_FALSE(kFlow.kServers.IsFinished());
		EXPECT_FALSE(kFlow.Said("\"game.BINARY_ServerCommand_Run('quit',)\""));
		EXPECT_EQ(kFlow.kServers.DescribePlayed(), "logins 2, refused 2, game entries 1, the last game: steps answered 3/3");
	}
	{
		SPersonFlow kFlow;
		ASSERT_TRUE(kFlow.Start(c_szPersonScenario, false));
		ASSERT_TRUE(k4test::Run("login.LogIn('hero_id', 'wrong')\n"));
		EXPECT_FALSE(kFlow.Pump([] { return false; }));
		EXPECT_EQ(kFlow.kServers.GetError().rfind("account login packet: ", 0), 0u) << kFlow.kServers.GetError();
	}
	{
		SPersonFlow kFlow;
		ASSERT_TRUE(kFlow.Start(c_szPersonScenario, false));
		ASSERT_TRUE(kFlow.IntoTheGame()) << kFlow.kServers.GetError() << " " << k4test::Global("quests");
		ASSERT_TRUE(k4test::Run("net.SendChatPacketQRV(b'/b')\nnet.SendChatPacketQRV(b'/a')\n"));
		kFlow.Pump([] { return false; });
		EXPECT_TRUE(kFlow.kServers.HasFailed());
		EXPECT_EQ(kFlow.kServers.GetError().rfind("game scenario: ", 0), 0u) << kFlow.kServers.GetError();
	}
}
