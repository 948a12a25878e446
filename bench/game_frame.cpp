// The sample map's game frame on the software rasteriser (llvmpipe, 1024 x 768, the client's own
// window on the offscreen video driver): its CPU time, the process's user and system time with
// the rasteriser's threads, as the difference between a client run to frame 140 and one to frame
// 110 over those 30 frames on the fixed frame clock (16 ms a frame), each run with a fresh
// "ruvak2.cfg". Each iteration measures two ways one after the other: with K4_FILL_ALL=1 and
// K4_GENERIC_PROGRAMS=1, the world passes filling as they did before they left out what does not
// show and drawing with the generic fixed-function programs (the baseline), and with today's
// default. Report the counter "ratio" (today / baseline); "baseline_ms" and "ms"
// are the two frames' CPU. K4_BENCH_CLIENT names another build tree's client program
// ("TREE/app/ruvak2"); its sample data ("TREE/data/pack", "TREE/data/locale.cfg") go with it.
#include "bench/BenchSupport.h"
#include "bench/SampleClient.h"
#include "platform/Env.h"
#include "platform/Spawn.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
	namespace fs = std::filesystem;

	constexpr int FRAME_FIRST = 110, FRAME_LAST = 140;

	// The CPU time the finished (waited-for) children of this process have used so far, in
	// seconds: the kernel's cutime and cstime of "/proc/self/stat" (fields 16 and 17, after the
	// command name in parentheses), counted in USER_HZ, which is 100 on every Linux this runs on.
	double ChildrenCpuSeconds()
	{
		std::ifstream kFile("/proc/self/stat");
		std::string   strLine;
		if (!std::getline(kFile, strLine))
			return 0.0;
		const size_t c_uEnd = strLine.rfind(')');
		if (c_uEnd == std::string::npos)
			return 0.0;
		std::istringstream kFields(strLine.substr(c_uEnd + 1));
		std::string strField;
		double      dTicks = 0.0;
		for (int i = 3; i <= 17 && (kFields >> strField); ++i)
			if (i >= 16)
				dTicks += std::strtod(strField.c_str(), nullptr);
		return dTicks / 100.0;
	}

	// One client run to iFrames; its CPU seconds in *pdCpu. False when it could not run or failed.
	bool RunClient(int iFrames, double* pdCpu)
	{
		if (!benchsupport::EnterSampleFolder("k4_bench_game_frame"))
			return false;
		const double c_dBefore = ChildrenCpuSeconds();
		const std::string c_strCommand = "exec " + benchsupport::ClientProgram() + " --frames " + std::to_string(iFrames) + " > run.out 2>&1";
		const int c_iPid = platform::SpawnProgram("/bin/sh", {"sh", "-c", c_strCommand});
		uint64_t qwPeak = 0;
		if (c_iPid < 0 || platform::WaitProgramPeakMemory(c_iPid, &qwPeak) != 0)
			return false;
		*pdCpu = ChildrenCpuSeconds() - c_dBefore;
		return true;
	}

	// The CPU milliseconds of one game frame, with K4_FILL_ALL and K4_GENERIC_PROGRAMS set to
	// c_szBaseline (nullptr: unset).
	bool FrameCpuMs(const char* c_szBaseline, double* pdMs)
	{
		platform::SetEnv("K4_FILL_ALL", c_szBaseline);
		platform::SetEnv("K4_GENERIC_PROGRAMS", c_szBaseline);
		double dFirst = 0.0, dLast = 0.0;
		const bool c_bFine = RunClient(FRAME_FIRST, &dFirst) && RunClient(FRAME_LAST, &dLast);
		platform::SetEnv("K4_FILL_ALL", nullptr);
		platform::SetEnv("K4_GENERIC_PROGRAMS", nullptr);
		*pdMs = (dLast - dFirst) * 1000.0 / double(FRAME_LAST - FRAME_FIRST);
		return c_bFine;
	}

	void GameFrame(benchmark::State& rkState)
	{
#if defined(K4_CLIENT_PROGRAM)
		benchsupport::UseOffscreenDisplay();
		platform::SetEnv("K4_HEADLESS", "1");
		platform::SetEnv("ALSOFT_DRIVERS", "null");
		platform::SetEnv("K4_FIXED_FRAME_MS", "16");
		double dBaseSum = 0.0, dNowSum = 0.0;
		int    iRuns = 0;
		for (auto _ : rkState)
		{
			double dBase = 0.0, dNow = 0.0;
			if (!FrameCpuMs("1", &dBase) || !FrameCpuMs(nullptr, &dNow))
			{
				rkState.SkipWithError("the client run failed (run.out and syserr.txt in the scratch folder)");
				break;
			}
			rkState.SetIterationTime(dNow > 0.0 ? dNow / 1000.0 : 1e-9);
			dBaseSum += dBase;
			dNowSum += dNow;
			++iRuns;
		}
		platform::SetEnv("K4_FIXED_FRAME_MS", nullptr);
		if (iRuns > 0)
		{
			rkState.counters["baseline_ms"] = dBaseSum / iRuns;
			rkState.counters["ms"]          = dNowSum / iRuns;
			rkState.counters["ratio"]       = dBaseSum > 0.0 ? dNowSum / dBaseSum : 0.0;
		}
#else
		rkState.SkipWithError("this tree has no client program");
#endif
	}
}

BENCHMARK(GameFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
