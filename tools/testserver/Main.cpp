// k4_testserver: plays one scenario file against one client on 127.0.0.1 and exits.
//   k4_testserver --scenario FILE [--seed HEX64] [--port N]
// Prints "PORT n" and "KEY hex" (the server's Ed25519 public key) first; exit code 0 when the
// scenario finished with every expected byte received, 1 on a mismatch or the time limit, 2 on
// bad arguments.
#include "tools/testserver/Scenario.h"

#include "platform/File.h"
#include "platform/Time.h"

#include <cstdio>
#include <cstring>
#include <string>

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

int main(int argc, char** argv)
{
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
	const uint32_t dwStart = platform::TimeGetTime();
	while (platform::TimeGetTime() - dwStart < kScenario.dwTimeoutMs)
	{
		kServer.Pump();
		kRunner.Tick(platform::TimeGetTime());
		if (kRunner.HasMismatch() || kServer.HasFailed())
			break;
		if (kRunner.IsFinished())
		{
			std::printf("PASS %s\n", kRunner.Describe().c_str());
			return 0;
		}
		platform::SleepMs(1);
	}
	std::printf("FAIL %s\n", kRunner.Describe().c_str());
	return 1;
}
