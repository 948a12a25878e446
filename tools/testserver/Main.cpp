// k4_testserver: plays one scenario file against one client on 127.0.0.1 and exits.
//   k4_testserver --scenario FILE [--seed HEX64] [--port N]
// Prints "PORT n" and "KEY hex" (the server's Ed25519 public key) first; exit code 0 when the
// scenario finished with every expected byte received, 1 on a mismatch or the time limit, 2 on
// bad arguments.
//   k4_testserver --login-flow KEYFILE [--account-port N] [--game-port N] [--address 127.A.B.C] [--timeout-ms N (540000 at most;
//   0: no limit, for a person's game: it ends when the client leaves)] [--person]
// plays a fake account server (port 12142 unless given) and a fake game server through one whole
// login (both on 127.0.0.1 unless another loopback address is given, so that runs at the same
// time can each have the account port on an address of their own), signing with the key file's "serverseed"; prints "ACCOUNT n" and "GAME n" first, then
// every client packet ("account 111 ...") and "PASS" or "FAIL why". With --silent-login game
// it plays the game server alone, which takes the login packet and never answers it (PASS once
// the client closed the link). With --game-scenario FILE the game server then plays that scenario
// from the Game phase on (PASS once it finished with every expected byte). With --person (a run
// with a display) the flow is there to be played, not checked (LoginFlow.h): a wrong login is
// refused and the next one served, the scenario's steps are answered in any order, and the
// server serves until its standard input ends (the run closes it once the client ended), then
// prints "PLAYED ..." (what was played) and exits 0; only a protocol fault prints "FAIL why".
//   k4_testserver --notifications [answer|click|silent|absent]
// a fake desktop notification service on the session bus (tools/testserver/NotificationService.h).
//   k4_testserver --pages FOLDER [--timeout-ms N]
// serves the files of the folder over HTTP on 127.0.0.1 (and 127.0.0.2, another site) until it is
// ended or N ms passed (600000 unless given; 3600000 at most); prints "PAGES http://127.0.0.1:n".
#include "base/PackKeyFile.h"
#include "tools/testserver/FrameLockstepServer.h"
#include "tools/testserver/HttpTestServer.h"
#include "tools/testserver/LoginFlow.h"
#include "tools/testserver/MarkServer.h"
#include "tools/testserver/NotificationService.h"
#include "tools/testserver/Scenario.h"

#include "platform/File.h"
#include "platform/Socket.h"
#include "platform/Time.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace
{
	bool ParseSeed(const char* c_sz, uint8_t (&abOut)[32])
	{
		if (std::strlen(c_sz) != 64)
			return false;
		for (int i = 0; i < 32; ++i)
		{
			unsigned uByte = 0;
			if (std::sscanf(c_sz + 2 * i, "%2x", &uByte) != 1)
				return false;
			abOut[i] = uint8_t(uByte);
		}
		return true;
	}
}

namespace
{
	// A person's run ends when the standard input does (the run closes it once the client ended).
	std::atomic<bool> s_bInputEnded{false};

	int RunLoginFlow(const char* c_szKeyFile, int iAccountPort, int iGamePort, uint32_t dwAddress, uint32_t dwTimeoutMs,
	                 bool bSilentGameLogin, const char* c_szGameScenario, bool bPerson)
	{
		CTestScenario kGameScenario;
		if (c_szGameScenario)
		{
			std::vector<uint8_t> kScenarioText;
			std::string          strWhy;
			if (!platform::ReadWholeFile(c_szGameScenario, kScenarioText) ||
			    !kGameScenario.Parse(std::string(kScenarioText.begin(), kScenarioText.end()), strWhy))
			{
				std::fprintf(stderr, "%s: %s\n", c_szGameScenario, strWhy.empty() ? "cannot be read" : strWhy.c_str());
				return 2;
			}
		}
		std::vector<uint8_t> kText;
		SPackKeySet          kKeys;
		std::string          strError;
		if (!platform::ReadWholeFile(c_szKeyFile, kText) ||
		    !ParsePackKeyFile(reinterpret_cast<const char*>(kText.data()), kText.size(), kKeys, &strError) || !kKeys.bHasServerSeed)
		{
			std::fprintf(stderr, "%s: no key file with a serverseed line %s\n", c_szKeyFile, strError.c_str());
			return 2;
		}
		CLoginFlowServers kServers;
		if (bSilentGameLogin)
			kServers.SetSilentGameLogin();
		if (c_szGameScenario)
			kServers.SetGameScenario(&kGameScenario);
		if (bPerson)
			kServers.SetForAPerson();
		// The key file's build constant, when it has one, is the one the client's hello carries.
		if (kKeys.bHasHelloBuild)
			kServers.SetExpectedBuild(uint32_t(kKeys.abyHelloBuild[0]) << 24 | uint32_t(kKeys.abyHelloBuild[1]) << 16 |
			                          uint32_t(kKeys.abyHelloBuild[2]) << 8 | uint32_t(kKeys.abyHelloBuild[3]));
		// The mark server of the same login: its handle and key are the character list's; one
		// guild (1) has a mark (id 0) for the selection's download to bring.
		CMarkServer kMarks;
		if (!kMarks.Start(kKeys.abyServerSeed, 0, dwAddress))
		{
			WipePackKeySet(kKeys);
			std::fprintf(stderr, "cannot listen for the mark server\n");
			return 1;
		}
		kMarks.SetLogin(CLoginFlowServers::MARK_HANDLE, CLoginFlowServers::MARK_RANDOM_KEY);
		std::vector<uint32_t> kMark(16 * 12);
		for (uint32_t i = 0; i < kMark.size(); ++i)
			kMark[i] = (i % 16 + i / 16) % 2 ? 0xFFE0C020u : 0xFF2040C0u;
		kMarks.SetMark(1, 0, kMark.data());
		const bool bStarted = kServers.Start(kKeys.abyServerSeed, uint16_t(iAccountPort), uint16_t(iGamePort), dwAddress);
		WipePackKeySet(kKeys);
		if (!bStarted)
		{
			std::fprintf(stderr, "cannot listen on ports %d and %d\n", iAccountPort, iGamePort);
			return 1;
		}
		// With K4_FRAME_LOCKSTEP the clock follows the client's frames; listening before the
		// ports are printed, so a client started after them finds the socket.
		CFrameLockstepServer kLockstep;
		kLockstep.Start();
		auto Serve = [&]() {
			kServers.Pump();
			kMarks.Pump();
		};
		// The world's status server comes first: MARK is the last line a caller waits for.
		if (kServers.GetStatusPort())
			std::printf("STATUS %u\nCHANNELS %u %u\n", unsigned(kServers.GetStatusPort()), unsigned(kServers.GetChannelPort(1)),
			            unsigned(kServers.GetChannelPort(2)));
		std::printf("ACCOUNT %u\nGAME %u\nMARK %u\n", unsigned(kServers.GetAccountPort()), unsigned(kServers.GetGamePort()),
		            unsigned(kMarks.GetPort()));
		std::fflush(stdout);
		std::thread kInput;
		if (bPerson)
			kInput = std::thread([] {
				for (std::string strLine; std::getline(std::cin, strLine);)
				{
				}
				s_bInputEnded = true;
			});
		const uint32_t dwStart = platform::TimeGetTime();
		while (!kServers.IsFinished() && !kServers.HasFailed() && !s_bInputEnded &&
		       (dwTimeoutMs == 0 || platform::TimeGetTime() - dwStart < dwTimeoutMs))
		{
			if (!kLockstep.IsLinked())
				Serve();
			kLockstep.Turn(Serve);
		}
		if (kInput.joinable())
			kInput.detach();	// it ends with the program (its input may still be open after a fault)
		// The last phase packet leaves before the program ends.
		for (int i = 0; i < 200; ++i)
		{
			if (!kLockstep.IsLinked())
				Serve();
			kLockstep.Turn(Serve);
		}
		if (!kServers.GetDeviceText().empty())
			std::printf("DEVICE %s\n", kServers.GetDeviceText().c_str());
		if (kMarks.Stats().iConnections > 0)
			std::printf("mark %d connections, %d index lists, %d blocks, %d uploads\n", kMarks.Stats().iConnections,
			            kMarks.Stats().iIndexLists, kMarks.Stats().iBlocksSent, kMarks.Stats().iMarkUploads + kMarks.Stats().iSymbolUploads);
		for (const std::string& c_rstrLine : kServers.GetTranscript())
			std::printf("%s\n", c_rstrLine.c_str());
		// A free scenario's rules, in the order they took the client's packets, one line each
		// unless the same rule took the one before too.
		std::string strLastRule;
		int         iRepeats = 0;
		auto FlushRule = [&]() {
			if (!strLastRule.empty())
				std::printf("game rule %s%s\n", strLastRule.c_str(), iRepeats > 1 ? (" (" + std::to_string(iRepeats) + " times)").c_str() : "");
		};
		for (const std::string& c_rstrRule : kServers.GetGameRuleLog())
		{
			if (c_rstrRule == strLastRule)
			{
				++iRepeats;
				continue;
			}
			FlushRule();
			strLastRule = c_rstrRule;
			iRepeats    = 1;
		}
		FlushRule();
		// A scenario that names the mark server's work passes only when it was done, unrefused.
		std::string strMarkFault;
		if (c_szGameScenario && kGameScenario.bMarkChecked)
		{
			const CMarkServer::SStats& c_rkStats = kMarks.Stats();
			if (c_rkStats.iRefused > 0 || c_rkStats.iLoginRefused > 0 || !kMarks.GetError().empty())
				strMarkFault = "the mark server refused a message " + kMarks.GetError();
			else if (uint32_t(c_rkStats.iMarkUploads) < kGameScenario.dwMarkUploads)
				strMarkFault = "the mark server took " + std::to_string(c_rkStats.iMarkUploads) + " uploads";
			else if (uint32_t(c_rkStats.iIndexLists) < kGameScenario.dwMarkIndexLists)
				strMarkFault = "the mark server sent " + std::to_string(c_rkStats.iIndexLists) + " index lists";
		}
		if (bPerson && !kServers.HasFailed())
		{
			std::printf("PLAYED %s\n", kServers.DescribePlayed().c_str());
			return 0;
		}
		if (kServers.IsFinished() && strMarkFault.empty())
		{
			std::printf("PASS\n");
			return 0;
		}
		if (!strMarkFault.empty())
		{
			std::printf("FAIL %s\n", strMarkFault.c_str());
			return 1;
		}
		std::printf("FAIL %s\n", kServers.HasFailed() ? kServers.GetError().c_str() : ("time limit, " + kServers.DescribeGameScenario()).c_str());
		return 1;
	}
}

namespace
{
	enum
	{
		PAGES_TIMEOUT_DEFAULT_MS = 600000,
		PAGES_TIMEOUT_MAX_MS     = 3600000,
	};

	int RunPages(int argc, char** argv)
	{
		const char* c_szFolder  = argc >= 3 ? argv[2] : nullptr;
		long        lTimeoutMs  = PAGES_TIMEOUT_DEFAULT_MS;
		if (argc == 5 && !std::strcmp(argv[3], "--timeout-ms"))
			lTimeoutMs = std::strtol(argv[4], nullptr, 10);
		else if (argc != 3)
			c_szFolder = nullptr;
		if (!c_szFolder || lTimeoutMs <= 0 || lTimeoutMs > PAGES_TIMEOUT_MAX_MS)
		{
			std::fprintf(stderr, "usage: k4_testserver --pages FOLDER [--timeout-ms N]\n");
			return 2;
		}
		CHttpTestServer kServer;
		if (!kServer.GetPort() || !kServer.AddFolder(c_szFolder))
		{
			std::fprintf(stderr, "%s: cannot serve the folder (at most %d files of %d bytes)\n", c_szFolder,
			             int(CHttpTestServer::FOLDER_FILES_MAX), int(CHttpTestServer::FOLDER_FILE_BYTES_MAX));
			return 1;
		}
		std::printf("PAGES %s\n", kServer.GetBase().c_str());
		std::fflush(stdout);
		const uint32_t c_dwStart = platform::TimeGetTime();
		while (platform::TimeGetTime() - c_dwStart < uint32_t(lTimeoutMs))
			platform::SleepMs(100);
		return 0;
	}
}

namespace
{
	// A loopback address of 127.0.0.0/8 in dotted digits (network order into rdwOut).
	bool ParseLoopback(const char* c_sz, uint32_t& rdwOut)
	{
		uint8_t abyAddress[4] = {};
		if (std::strspn(c_sz, "0123456789.") != std::strlen(c_sz) || !platform::ResolveIPv4(c_sz, rdwOut))
			return false;
		std::memcpy(abyAddress, &rdwOut, sizeof(abyAddress));
		return abyAddress[0] == 127;
	}

	// A login with a game scenario on a loaded machine runs for minutes (a sanitized world walk beside
	// other builds took over 6); every run stays bounded, inside a client case's 10 minutes.
	enum { LOGIN_FLOW_TIMEOUT_MAX_MS = 540000 };
}

int main(int argc, char** argv)
{
	if (argc >= 2 && !std::strcmp(argv[1], "--notifications"))
		return RunNotificationService(argc >= 3 ? argv[2] : "answer");
	if (argc >= 2 && !std::strcmp(argv[1], "--pages"))
		return RunPages(argc, argv);
	const char* c_szLoginFlow = nullptr;
	const char* c_szSilent    = nullptr;
	const char* c_szGameScenario = nullptr;
	const char* c_szAddress   = nullptr;
	int         iAccountPort  = 12142, iGamePort = 0;
	uint32_t    dwTimeoutMs   = 30000;
	bool        bPerson       = false;
	for (int i = 1; i < argc; i += 2)
	{
		if (!std::strcmp(argv[i], "--person"))
		{
			bPerson = true;
			--i;	// a switch without a value
			continue;
		}
		if (i + 1 >= argc) break;
		if (!std::strcmp(argv[i], "--login-flow")) c_szLoginFlow = argv[i + 1];
		else if (!std::strcmp(argv[i], "--account-port")) iAccountPort = std::atoi(argv[i + 1]);
		else if (!std::strcmp(argv[i], "--game-port")) iGamePort = std::atoi(argv[i + 1]);
		else if (!std::strcmp(argv[i], "--timeout-ms")) dwTimeoutMs = uint32_t(std::atoi(argv[i + 1]));
		else if (!std::strcmp(argv[i], "--silent-login")) c_szSilent = argv[i + 1];
		else if (!std::strcmp(argv[i], "--game-scenario")) c_szGameScenario = argv[i + 1];
		else if (!std::strcmp(argv[i], "--address")) c_szAddress = argv[i + 1];
	}
	if (c_szLoginFlow)
	{
		uint32_t dwAddress = 0;
		if (c_szAddress && !ParseLoopback(c_szAddress, dwAddress))
			return 2;
		if (iAccountPort < 0 || iAccountPort > 65535 || iGamePort < 0 || iGamePort > 65535 || dwTimeoutMs > LOGIN_FLOW_TIMEOUT_MAX_MS ||
		    (c_szSilent && std::strcmp(c_szSilent, "game") != 0))
			return 2;
		return RunLoginFlow(c_szLoginFlow, iAccountPort, iGamePort, dwAddress, dwTimeoutMs, c_szSilent != nullptr, c_szGameScenario, bPerson);
	}

	const char* c_szScenario = nullptr;
	const char* c_szSeed     = nullptr;
	int         iPort        = 0;
	for (int i = 1; i + 1 < argc; i += 2)
	{
		if (!std::strcmp(argv[i], "--scenario")) c_szScenario = argv[i + 1];
		else if (!std::strcmp(argv[i], "--seed")) c_szSeed = argv[i + 1];
		else if (!std::strcmp(argv[i], "--port")) iPort = std::atoi(argv[i + 1]);
		else
		{
			std::fprintf(stderr, "unknown argument %s\n", argv[i]);
			return 2;
		}
	}
	std::vector<uint8_t> kText;
	if (!c_szScenario || !platform::ReadWholeFile(c_szScenario, kText) || iPort < 0 || iPort > 65535)
	{
		std::fprintf(stderr, "usage: k4_testserver --scenario FILE [--seed HEX64] [--port N]\n");
		return 2;
	}
	CTestScenario kScenario;
	std::string   strError;
	if (!kScenario.Parse(std::string(kText.begin(), kText.end()), strError))
	{
		std::fprintf(stderr, "%s: %s\n", c_szScenario, strError.c_str());
		return 2;
	}

	CTestServer kServer;
	if (c_szSeed)
	{
		uint8_t abSeed[32];
		if (!ParseSeed(c_szSeed, abSeed))
		{
			std::fprintf(stderr, "--seed wants 64 hex digits\n");
			return 2;
		}
		kServer.SetSigningSeed(abSeed);
	}
	CFrameLockstepServer kLockstep;	// K4_FRAME_LOCKSTEP: the clock follows the client's frames
	kLockstep.Start();
	if (!kServer.Start(uint16_t(iPort)))
	{
		std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", iPort);
		return 1;
	}
	uint8_t abKey[32];
	kServer.GetPublicKey(abKey);
	std::printf("PORT %u\nKEY ", unsigned(kServer.GetPort()));
	for (uint8_t b : abKey)
		std::printf("%02x", b);
	std::printf("\n");
	std::fflush(stdout);

	CScenarioRunner kRunner(kServer, kScenario);
	auto Serve = [&]() {
		kServer.Pump();
		kRunner.Tick(platform::TimeGetTime());
	};
	const uint32_t dwStart = platform::TimeGetTime();
	while (platform::TimeGetTime() - dwStart < kScenario.dwTimeoutMs)
	{
		if (!kLockstep.IsLinked())
			Serve();
		if (kRunner.HasMismatch() || kServer.HasFailed())
			break;
		if (kRunner.IsFinished())
		{
			std::printf("PASS %s\n", kRunner.Describe().c_str());
			return 0;
		}
		kLockstep.Turn(Serve);
	}
	std::printf("FAIL %s\n", kRunner.Describe().c_str());
	return 1;
}
