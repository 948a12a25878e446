#pragma once
// Running the client program as a child in the test's folder, and the embedded interpreter for
// the tests that run the client's objects in the test program itself.
#include "script/PythonLauncher.h"

#include <cstdint>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace client_test
{
	void        WriteText(const std::string& c_strName, const std::string& c_strText);
	std::string ReadText(const std::string& c_strName);
	bool        Exists(const std::string& c_strName);
	// The JPEG of the working folder whose name starts with c_strPrefix (a picture the sample
	// saved), or "".
	std::string SavedShotNamed(const std::string& c_strPrefix);
	// A module suite of tests/app/scripts behind the checks all suites share (suite_checks.py).
	std::string ReadSuiteScript(const std::string& c_strName);
	// Runs a shell command with its output appended to "run.out"; the exit code, or 128 plus
	// the signal that ended it.
	int         RunCommand(const std::string& c_strCommand);
	// A link (or copy) of the client program in c_strFolder, so that what it does beside itself
	// happens in the test's folder; returns its path.
	std::string PlaceProgram(const std::string& c_strFolder);
	// root.pck with the given main script, signed with the build's keys, and the pack list.
	bool        BuildPacks(const std::string& c_strSystemScript);
	// The same with further files of the root archive: (name, content) pairs.
	bool        BuildPacks(const std::string& c_strSystemScript, const std::vector<std::pair<std::string, std::string>>& c_rkFiles);
	// The interpreter, started on first use with __main__ ready, started again on the next use
	// after a case finalised it, and finalised when the test program ends.
	CPythonLauncher& Interpreter();
	// How many times Interpreter() started one: what a case put into an earlier interpreter
	// (modules, names) is gone once this changed.
	unsigned         InterpreterStarts();
	// Finalises the shared interpreter (with the windows' script objects) for a case that starts
	// one of its own; the next Interpreter() starts a fresh one.
	void             ReleaseInterpreter();
	// Every error line of a log except the render bridge's report of the graphics adapter, which
	// every start writes.
	std::string OtherErrorLines(const std::string& c_strLog);

	// A saved 1024 x 768 shot box-averaged 4 x 4 into 256 x 192 (BGRA, as decoded), and the
	// golden of that size: tests/app/golden/<name>.png, written instead of read when
	// K4_UPDATE_GOLDEN=1 (then *pbWritten). False with the reason for a shot or golden that does
	// not decode or has another size.
	constexpr uint32_t kShotW = 1024 / 4, kShotH = 768 / 4;
	bool QuarterShot(const std::string& c_strShotPath, std::vector<uint8_t>* pvecSmall, std::string* pstrWhy);
	bool GoldenOf(const char* c_szName, const std::vector<uint8_t>& c_rvecSmall, std::vector<uint8_t>* pvecGolden, bool* pbWritten,
	              std::string* pstrWhy);
	// The shot at that path, quarter-sized, against its golden: every colour channel of every
	// pixel within iTolerance (the golden is written instead under K4_UPDATE_GOLDEN=1).
	::testing::AssertionResult QuarterShotMatchesGolden(const std::string& c_strShotPath, const char* c_szName, int iTolerance);
	// The rectangle (x, y, w, h) of the saved shot at full size against tests/app/golden/<name>.png
	// of that size, every colour channel within iTolerance (written instead under
	// K4_UPDATE_GOLDEN=1): for a part of the screen the script draws over the game entirely.
	::testing::AssertionResult ShotRectMatchesGolden(const std::string& c_strShotPath, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
	                                                 const char* c_szName, int iTolerance);

#if defined(K4_TESTSERVER_PROGRAM) && defined(K4_PACK_KEYS)
	// The test server program (on a thread of its own) playing the fake account server on the
	// build's account port, the fake game server with its mark server, and then the game scenario
	// tools/testserver/scenarios/<name>.scenario, its output in "server.out". Every run on the
	// machine that wants the account port holds a lock folder for its address (naming its owner's
	// process; one left by a run that was ended, or older than ten minutes, is taken over).
	// ADDRESS_SHARED: the servers listen on 127.0.0.1, whose port the runs take turns on (a run of
	// another tree may hold it, and the server is started again a while later). ADDRESS_OWN: on a
	// loopback address no other run holds (127.0.1.1 and up, Address()), so that such runs need
	// not wait for each other; the client is told that address. The game and mark ports are empty
	// when the server never came up. While it lives K4_FRAME_LOCKSTEP names its frame lockstep's
	// socket, so a client on the fixed frame clock started by the test keeps in step with it.
	class CLoginFlowServer
	{
	public:
		enum EAddress { ADDRESS_SHARED, ADDRESS_OWN };
		explicit CLoginFlowServer(const char* c_szScenario, EAddress eAddress = ADDRESS_SHARED);
		~CLoginFlowServer();
		CLoginFlowServer(const CLoginFlowServer&)            = delete;
		CLoginFlowServer& operator=(const CLoginFlowServer&) = delete;

		const std::string& Address() const { return m_strAddress; }
		const std::string& GamePort() const { return m_strGamePort; }
		const std::string& MarkPort() const { return m_strMarkPort; }
		int                Wait();			// the program's exit code once it ended

	private:
		std::string       m_strAddress = "127.0.0.1";
		std::string       m_strLock;
		std::string       m_strLockstep;	// K4_FRAME_LOCKSTEP while the server lives
		std::string       m_strLockstepFolder;	// its private folder
		bool              m_bHeld = false;
		std::thread       m_kThread;
		std::atomic<bool> m_bEnded{false};
		int               m_iExit = -1;
		std::string       m_strGamePort, m_strMarkPort;
	};
#endif
}
