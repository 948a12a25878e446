#pragma once
// Running the client program as a child in the test's folder, and the embedded interpreter for
// the tests that run the client's objects in the test program itself.
#include "script/PythonLauncher.h"

#include <string>
#include <utility>
#include <vector>

namespace client_test
{
	void        WriteText(const std::string& c_strName, const std::string& c_strText);
	std::string ReadText(const std::string& c_strName);
	bool        Exists(const std::string& c_strName);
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
	// The interpreter, started on first use with __main__ ready and finalised when the test
	// program ends.
	CPythonLauncher& Interpreter();
	// Every error line of a log except the render bridge's report of the graphics adapter, which
	// every start writes.
	std::string OtherErrorLines(const std::string& c_strLog);
}
