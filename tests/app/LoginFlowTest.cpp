// The sample login module against the fake account and game servers of the test server: the
// whole login over real loopback connections and the secure channel, the script's callbacks as
// a transcript and every client packet byte for byte (random bytes masked), both against goldens.
#include "tests/stream/GameStreamTestSupport.h"
#include "ScriptTestEnvironment.h"

#include "stream/NetworkSettings.h"
#include "stream/PythonNetworkStream.h"
#include "game/PythonPlayer.h"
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
