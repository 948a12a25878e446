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

	// For a run against a test server's scenario, for its lifetime: the fixed frame clock at 16 ms
	// a frame and the effects updated on the main thread, so that the run draws the same frames
	// each time; both set back at its end.
	struct SFixedFrameRun
	{
		SFixedFrameRun();
		~SFixedFrameRun();
		SFixedFrameRun(const SFixedFrameRun&)            = delete;
		SFixedFrameRun& operator=(const SFixedFrameRun&) = delete;
	};

	// The scan codes the driver's key steps name: Tab, Enter, Escape, the key "2", the left Shift,
	// the up and down arrows, C and K.
	inline constexpr char c_szTab[] = "15", c_szEnter[] = "28", c_szEscape[] = "1", c_szTwo[] = "3";
	inline constexpr char c_szShift[] = "42", c_szUp[] = "200", c_szDown[] = "208", c_szC[] = "46", c_szK[] = "37";
}
