#pragma once

// The sample flow run inside a test program: the client's own start (pack list, application
// object, interpreter, "system" with the sample's parts) with a driver part that pushes pointer,
// text and key events into the platform event queue at given drawn frames, as the system would.

#include <string>

namespace client_test
{
	// The standard error of the last RunSampleFlow, and that with the run's "run.out".
	extern std::string s_strErrors;
	std::string SampleFlowLog();

	// Runs the sample flow in this program with the driver's steps (a Python dict body: frame ->
	// statement) after c_strPrelude; returns the exit code the client would give. With
	// bWholeSample the run has every sample archive and the sample's locale (the map, the
	// characters and the game tables), else those of the screens.
	int RunSampleFlow(const std::string& c_strSteps, const std::string& c_strPrelude = "", bool bWholeSample = false);
}
