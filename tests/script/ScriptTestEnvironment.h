#pragma once
// One interpreter per test process (the launcher lives for the whole run, as in the client),
// with the disk pack manager over the test's working folder and the built-in modules registered.
#include "script/PythonExceptionSender.h"
#include "script/PythonLauncher.h"
#include "script/PythonUtils.h"
#include "base/UldaPackManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace k4test
{
	CPythonLauncher& Launcher();		// started, created, modules registered
	// The modules the launcher registers: each test program that uses the environment defines it.
	void RegisterTestModules();
	CPythonExceptionSender& Sender();

	// Runs script text in __main__; false when it raised (the error is reported and consumed).
	bool Run(const std::string& strSource);
	// The value of a __main__ global converted with str(); "<missing>" when absent.
	std::string Global(const char* c_szName);
	void WriteFile(const char* c_szName, const std::string& strBytes);
}
