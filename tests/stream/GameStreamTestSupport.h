#pragma once
// What the tests of the game stream share: script objects that record the calls the stream makes,
// a clock that moves only when told, and a scenario of the test server played over loopback.
#include "ScriptTestEnvironment.h"

#include "actor/ActorInstance.h"
#include "stream/NetworkActorManager.h"
#include "stream/PythonNetworkStream.h"
#include "base/Timer.h"
#include "net/SecureChannel.h"
#include "platform/Time.h"
#include "tests/net/TrustedServer.h"
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/Scenario.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace k4test
{
	// A `Recorder(name)` appends "name.Method(args)" to `calls` for every method called on it.
	// The objects are made by the script that follows the class.
	inline bool RunRecorders(const char* c_szObjects)
	{
		static const char c_szRecorderClass[] = R"(
calls = []
class Recorder:
    def __init__(self, name):
        self.name = name
    def __getattr__(self, attr):
        if attr.startswith('__'):
            raise AttributeError(attr)
        return lambda *args: calls.append('%s.%s%s' % (self.name, attr, repr(args) if args else ''))
)";
		return Run(c_szRecorderClass) && Run(c_szObjects);
	}

	// The recorded calls joined by '|'; the record starts again empty.
	inline std::string TakeCalls()
	{
		Run("calls_text = '|'.join(calls)\ncalls.clear()");
		return Global("calls_text");
	}

	inline std::vector<uint8_t> Bytes(std::initializer_list<int> kValues)
	{
		std::vector<uint8_t> k;
		for (int i : kValues)
			k.push_back(uint8_t(i));
		return k;
	}

	// The packets given to the stream in one read, as one segment of the connection brings them.
	inline void FeedTogether(CPythonNetworkStream& rkStream, std::initializer_list<std::vector<uint8_t>> kPackets)
	{
		std::vector<uint8_t> kAll;
		for (const std::vector<uint8_t>& c_rk : kPackets)
			kAll.insert(kAll.end(), c_rk.begin(), c_rk.end());
		rkStream.ProcessPacketBytes(kAll.data(), kAll.size());
	}

	// The seeds of a fuzz corpus (fuzz/corpus/<name>), then iCount random inputs shorter than
	// uMaxSize bytes.
	inline std::vector<std::vector<uint8_t>> CorpusAndRandomInputs(const char* c_szCorpus, uint32_t dwSeed, int iCount, size_t uMaxSize)
	{
		std::vector<std::vector<uint8_t>> kInputs;
		for (const auto& c_rkEntry : std::filesystem::directory_iterator(std::filesystem::path(K4_SOURCE_DIR) / "fuzz/corpus" / c_szCorpus))
		{
			std::ifstream kIn(c_rkEntry.path(), std::ios::binary);
			kInputs.emplace_back(std::istreambuf_iterator<char>(kIn), std::istreambuf_iterator<char>());
		}
		std::mt19937 kRandom(dwSeed);
		for (int i = 0; i < iCount; ++i)
		{
			std::vector<uint8_t> kBytes(kRandom() % uMaxSize);
			for (uint8_t& rby : kBytes)
				rby = uint8_t(kRandom());
			kInputs.push_back(std::move(kBytes));
		}
		return kInputs;
	}

	// A character the stream knows as a detail packet would give it (a player by default).
	inline void AppendActor(CPythonNetworkStream& rkStream, uint32_t dwVID, uint32_t dwRace, const char* c_szName = "",
	                        uint8_t byType = CActorInstance::TYPE_PC)
	{
		SNetworkActorRecord kRecord;
		kRecord.m_dwVID  = dwVID;
		kRecord.m_bType  = byType;
		kRecord.m_dwRace = dwRace;
		kRecord.m_stName = c_szName;
		rkStream.GetNetworkActorManager().AppendActor(kRecord);
	}

	// The stream through Loading into Game with the main character the loading packet names,
	// completed as its detail packet would complete it.
	inline void EnterGameAs(CPythonNetworkStream& rkStream, uint32_t dwVID, uint16_t wRace, const char* c_szName)
	{
		for (const std::vector<uint8_t>& c_rk : {fake::Phase(4), fake::MainCharacter(dwVID, wRace, c_szName, 0, 0, 1, 0), fake::Phase(5)})
			rkStream.ProcessPacketBytes(c_rk.data(), c_rk.size());
		AppendActor(rkStream, dwVID, wRace, c_szName);
	}

	inline PyObject* MainObject(const char* c_szName) { return PyDict_GetItemString(Launcher().GetMainDict(), c_szName); }

	// The clock as ElapsedMSec and the system timer read it: stands at a chosen time and moves
	// dwStep milliseconds a step, only when told.
	class CSteppedClock
	{
	public:
		explicit CSteppedClock(uint32_t dwStart, uint32_t dwStep = 100)
		{
			// The base is taken -dwStart ahead of the fixed clock's start, so the clock reads dwStart.
			platform::SetFixedFrameStep(0u - dwStart);
			platform::AdvanceFixedFrameClock();
			SetTimerBase();
			platform::SetFixedFrameStep(dwStep);
		}
		~CSteppedClock()
		{
			platform::SetFixedFrameStep(0);
			SetTimerBase();
		}
		CSteppedClock(const CSteppedClock&)            = delete;
		CSteppedClock& operator=(const CSteppedClock&) = delete;

		void Step(uint32_t dwTimes = 1)
		{
			for (uint32_t i = 0; i < dwTimes; ++i)
				platform::AdvanceFixedFrameClock();
		}
	};

	// A set of the stream's deferred refreshes (CPythonNetworkStream::ERefresh).
	inline uint32_t RefreshBits(std::initializer_list<int> kFlags)
	{
		uint32_t dw = 0;
		for (int i : kFlags)
			dw |= 1u << i;
		return dw;
	}

	// A scenario of tools/testserver/scenarios, parsed.
	inline bool LoadScenario(const char* c_szFile, CTestScenario* pkScenario)
	{
		std::ifstream kFile(std::filesystem::path(K4_SOURCE_DIR) / "tools/testserver/scenarios" / c_szFile, std::ios::binary);
		std::string   strError = "cannot be read";
		if (kFile.is_open())
		{
			const std::string c_strText((std::istreambuf_iterator<char>(kFile)), std::istreambuf_iterator<char>());
			if (pkScenario->Parse(c_strText, strError))
				return true;
		}
		ADD_FAILURE() << c_szFile << ": " << strError;
		return false;
	}

	struct SScenarioRun
	{
		bool        bFinished = false;	// every step done and nothing mismatched
		std::string strState;			// the runner's account of where it stands
		std::string strErrors;			// what the client wrote to stderr meanwhile
	};

	struct SScenarioPlay
	{
		uint32_t dwTimeoutMs = 0;	// 0: the scenario's own
		uint32_t dwAfterMs   = 0;	// turns kept after the end, for what the last packets make the client do
		bool     bDisconnect = true;
	};

	// Plays the scenario file against the stream over a loopback connection to a trusted test
	// server; fnTurn runs after every turn. The play counts turns, never the wall clock: without a
	// stepped clock of the test's, the clock moves 1 ms a turn for the play (the scenario's times,
	// the time limit and dwAfterMs are then turns); with one, the test moves it (in fnTurn) and the
	// time limit and dwAfterMs are turns as well. The server's key is forgotten at the end.
	inline SScenarioRun PlayScenario(CPythonNetworkStream& rkStream, const char* c_szFile, const std::function<void()>& fnTurn,
	                                 const SScenarioPlay& c_rkPlay = {})
	{
		SScenarioRun  kRun;
		CTestScenario kScenario;
		if (!LoadScenario(c_szFile, &kScenario))
			return kRun;
		CTestServer kServer;
		if (!StartTrustedServer(kServer))
		{
			ADD_FAILURE() << "the test server did not start";
			return kRun;
		}
		std::unique_ptr<CSteppedClock> pkTurnClock;
		if (platform::GetFixedFrameStep() == 0)
			pkTurnClock = std::make_unique<CSteppedClock>(100000, 1);
		CScenarioRunner kRunner(kServer, kScenario);
		EXPECT_TRUE(rkStream.ConnectTCP("127.0.0.1", kServer.GetPort()));
		const uint32_t c_dwTimeout = c_rkPlay.dwTimeoutMs ? c_rkPlay.dwTimeoutMs : kScenario.dwTimeoutMs;
		testing::internal::CaptureStderr();
		for (uint32_t dwTurn = 0; !kRunner.IsFinished() && !kRunner.HasMismatch() && !kServer.HasFailed() && dwTurn < c_dwTimeout; ++dwTurn)
		{
			rkStream.Process();
			kServer.Pump();
			kRunner.Tick(platform::TimeGetTime());
			fnTurn();
			if (pkTurnClock)
				pkTurnClock->Step();
		}
		for (uint32_t dwTurn = 0; dwTurn < c_rkPlay.dwAfterMs; ++dwTurn)
		{
			rkStream.Process();
			kServer.Pump();
			if (pkTurnClock)
				pkTurnClock->Step();
		}
		kRun.strErrors = testing::internal::GetCapturedStderr();
		kRun.bFinished = kRunner.IsFinished() && !kRunner.HasMismatch();
		kRun.strState  = kRunner.Describe();
		if (c_rkPlay.bDisconnect)
			rkStream.Disconnect();
		ResetServerPublicKey();
		return kRun;
	}
}
