// Start-up and memory: the client on the sample data from its start to its first frame
// (ClientFirstFrame: "--frames 1") and to the sample map's game frame (ClientGameFrame:
// "--frames 110"), each with a fresh "ruvak2.cfg", against a trivial SDL + GL 3.3 program of the
// same window size that clears an off-screen picture, blits it to the window and swaps once
// (TrivialFrame: this program started again with "--trivial-frame"). Every run is a new process
// on the offscreen video driver; the time is the wall time from the start to the exit, the
// "peak_rss_mib" counter the kernel's peak resident set of that process. Compare
// ClientFirstFrame's time and both clients' peak_rss_mib with TrivialFrame's of one run.
// TrivialFramePython is the same trivial program that also starts an embedded interpreter
// (Debian's libpython3.11 with its own standard library, one line run, then finalised): the
// baseline of the client's start; compare ClientFirstFrame's "cpu_ms" (the process's user and
// system time) and "peak_rss_mib" with its. "minor_faults" counts the pages the kernel handed the
// process without reading a file (fresh, zeroed pages and pages of files already cached): the
// page handling that "cpu_ms" pays for memory touched at the start.
//
// ClientFirstFramePair: the same two programs pair by pair, TrivialFramePython then the client
// to its first frame, one after the other in every iteration, so that both runs of a pair see the
// same load; its counters are the ratios of each pair ("cpu_ratio", "rss_ratio",
// "faults_ratio"), as their median over the iterations, and "cpu_ratio_max" the worst pair.
//
// GameFrameCpu: the CPU time (the process's user and system time, the rasteriser's threads
// included) of one game frame of the sample map, as the difference between a run to frame 140
// and a run to frame 110 over those 30 frames, on the fixed frame clock. Its cases differ in the
// "ruvak2.cfg" the client starts with: none (a first start), "ANTI_ALIAS 0" and "ANTI_ALIAS 4";
// compare "fresh" and "aa4" with "aa0" of one run. K4_BENCH_CLIENT names another build tree's
// client program ("TREE/app/ruvak2") to measure, the same tree before a change say; its own
// sample data ("TREE/data/pack", "TREE/data/locale.cfg") go with it, since every tree has keys of
// its own.
#include "bench/BenchSupport.h"
#include "bench/SampleClient.h"
#include "platform/Env.h"
#include "platform/Spawn.h"
#include "platform/gfx/GfxGL.h"

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
	namespace fs = std::filesystem;

	constexpr int TRIVIAL_WIDTH  = 1024;	// the client's default window
	constexpr int TRIVIAL_HEIGHT = 768;

	std::string s_strSelf;	// this program, for the trivial child

	// The baseline child: window, GL 3.3 core context, one cleared off-screen picture blitted to
	// the window, one swap. 0 when every step worked.
	int TrivialFrame(int iWidth, int iHeight)
	{
		if (SDL_Init(SDL_INIT_VIDEO) != 0)
			return 2;
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
		SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
		SDL_Window* pkWindow = SDL_CreateWindow("k4 trivial", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, iWidth, iHeight, SDL_WINDOW_OPENGL);
		if (!pkWindow)
			return 3;
		SDL_GLContext pvContext = SDL_GL_CreateContext(pkWindow);
		if (!pvContext || !gladLoadGL(reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress)))
			return 4;
		GLuint uTexture = 0, uFrame = 0;
		glGenTextures(1, &uTexture);
		glBindTexture(GL_TEXTURE_2D, uTexture);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, iWidth, iHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		glGenFramebuffers(1, &uFrame);
		glBindFramebuffer(GL_FRAMEBUFFER, uFrame);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, uTexture, 0);
		glClearColor(0.125f, 0.16f, 0.22f, 1.0f);
		glClear(GL_COLOR_BUFFER_BIT);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, uFrame);
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
		glBlitFramebuffer(0, 0, iWidth, iHeight, 0, 0, iWidth, iHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
		SDL_GL_SwapWindow(pkWindow);
		glFinish();
		const bool bFine = glGetError() == GL_NO_ERROR;
		glDeleteFramebuffers(1, &uFrame);
		glDeleteTextures(1, &uTexture);
		SDL_GL_DeleteContext(pvContext);
		SDL_DestroyWindow(pkWindow);
		SDL_Quit();
		return bFine ? 0 : 5;
	}

	// The trivial frame with an embedded interpreter started first and finalised last, as a
	// program that embeds one starts and ends. 0 when every step worked.
	int TrivialFramePython(int iWidth, int iHeight)
	{
		Py_InitializeEx(0);
		if (!Py_IsInitialized() || PyRun_SimpleString("import sys\nsys.flags") != 0)
			return 6;
		const int c_iCode = TrivialFrame(iWidth, iHeight);
		return Py_FinalizeEx() == 0 ? c_iCode : 7;
	}

	// The headless environment of the test command, set for the children.
	void SetHeadlessEnvironment()
	{
		benchsupport::UseOffscreenDisplay();
		platform::SetEnv("K4_HEADLESS", "1");
		platform::SetEnv("ALSOFT_DRIVERS", "null");
	}

	// Runs c_strCommand through the shell (its output to run.out), timed from the start to the
	// exit; the peak resident set of the process it becomes (exec), its CPU time and its minor
	// page faults when asked for.
	double  ChildrenCpuSeconds();
	int64_t ChildrenMinorFaults();

	bool RunTimed(const std::string& c_strCommand, double* pdSeconds, uint64_t* pqwPeak, double* pdCpu = nullptr,
	              int64_t* piFaults = nullptr)
	{
		const double  c_dCpuBefore    = ChildrenCpuSeconds();
		const int64_t c_iFaultsBefore = ChildrenMinorFaults();
		const auto c_kStart = std::chrono::steady_clock::now();
		const int  c_iPid   = platform::SpawnProgram("/bin/sh", {"sh", "-c", "exec " + c_strCommand + " > run.out 2>&1"});
		if (c_iPid < 0)
			return false;
		const int c_iCode = platform::WaitProgramPeakMemory(c_iPid, pqwPeak);
		*pdSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - c_kStart).count();
		if (pdCpu)
			*pdCpu = ChildrenCpuSeconds() - c_dCpuBefore;	// the shell execs the program: one process
		if (piFaults)
			*piFaults = ChildrenMinorFaults() - c_iFaultsBefore;
		return c_iCode == 0;
	}

	// The minor page faults of the finished children of this process so far.
	int64_t ChildrenMinorFaults()
	{
		struct rusage kUsage = {};
		getrusage(RUSAGE_CHILDREN, &kUsage);
		return int64_t(kUsage.ru_minflt);
	}

	// The CPU time the finished children of this process have used so far, in seconds.
	double ChildrenCpuSeconds()
	{
		struct rusage kUsage = {};
		getrusage(RUSAGE_CHILDREN, &kUsage);
		return double(kUsage.ru_utime.tv_sec + kUsage.ru_stime.tv_sec) + double(kUsage.ru_utime.tv_usec + kUsage.ru_stime.tv_usec) * 1e-6;
	}

	// The client this program measures: K4_BENCH_CLIENT when set, else the tree's own.
	void Report(benchmark::State& rkState, uint64_t qwPeakSum, double dCpuSum, int64_t iFaultSum, int64_t iRuns)
	{
		if (iRuns <= 0)
			return;
		rkState.counters["peak_rss_mib"] = double(qwPeakSum) / double(iRuns) / 1048576.0;
		rkState.counters["cpu_ms"]       = dCpuSum / double(iRuns) * 1000.0;
		rkState.counters["minor_faults"] = double(iFaultSum) / double(iRuns);
	}

	void RunClient(benchmark::State& rkState, const char* c_szFrames)
	{
#if defined(K4_CLIENT_PROGRAM)
		SetHeadlessEnvironment();
		uint64_t qwPeakSum = 0;
		double   dCpuSum   = 0.0;
		int64_t  iFaultSum = 0;
		int64_t  iRuns     = 0;
		for (auto _ : rkState)
		{
			if (!benchsupport::EnterSampleFolder("k4_bench_startup"))
			{
				rkState.SkipWithError("the sample data could not be laid out");
				return;
			}
			double   dSeconds = 0.0, dCpu = 0.0;
			uint64_t qwPeak   = 0;
			int64_t  iFaults  = 0;
			if (!RunTimed(benchsupport::ClientProgram() + " --frames " + c_szFrames, &dSeconds, &qwPeak, &dCpu, &iFaults))
			{
				rkState.SkipWithError("the client run failed (run.out and syserr.txt in the scratch folder)");
				return;
			}
			rkState.SetIterationTime(dSeconds);
			qwPeakSum += qwPeak;
			dCpuSum += dCpu;
			iFaultSum += iFaults;
			++iRuns;
		}
		Report(rkState, qwPeakSum, dCpuSum, iFaultSum, iRuns);
#else
		rkState.SkipWithError("this tree has no client program");
#endif
	}

	void ClientFirstFrame(benchmark::State& rkState)
	{
		RunClient(rkState, "1");
	}

	void ClientGameFrame(benchmark::State& rkState)
	{
		RunClient(rkState, "110");
	}

	// The median of the values (0 for none).
	double Median(std::vector<double> kValues)
	{
		if (kValues.empty())
			return 0.0;
		std::sort(kValues.begin(), kValues.end());
		const size_t c_uHalf = kValues.size() / 2;
		return kValues.size() % 2 ? kValues[c_uHalf] : (kValues[c_uHalf - 1] + kValues[c_uHalf]) * 0.5;
	}

	void ClientFirstFramePair(benchmark::State& rkState)
	{
#if defined(K4_CLIENT_PROGRAM)
		SetHeadlessEnvironment();
		std::vector<double> kCpu, kRss, kFaults;
		for (auto _ : rkState)
		{
			if (!benchsupport::EnterSampleFolder("k4_bench_startup"))
			{
				rkState.SkipWithError("the sample data could not be laid out");
				return;
			}
			double   adSeconds[2] = {}, adCpu[2] = {};
			uint64_t aqwPeak[2]   = {};
			int64_t  aiFaults[2]  = {};
			if (!RunTimed(s_strSelf + " --trivial-frame-python", &adSeconds[0], &aqwPeak[0], &adCpu[0], &aiFaults[0]))
			{
				rkState.SkipWithError("the trivial program failed");
				return;
			}
			if (!RunTimed(benchsupport::ClientProgram() + " --frames 1", &adSeconds[1], &aqwPeak[1], &adCpu[1], &aiFaults[1]))
			{
				rkState.SkipWithError("the client run failed (run.out and syserr.txt in the scratch folder)");
				return;
			}
			rkState.SetIterationTime(adSeconds[1]);
			if (adCpu[0] > 0.0 && aqwPeak[0] > 0 && aiFaults[0] > 0)
			{
				kCpu.push_back(adCpu[1] / adCpu[0]);
				kRss.push_back(double(aqwPeak[1]) / double(aqwPeak[0]));
				kFaults.push_back(double(aiFaults[1]) / double(aiFaults[0]));
			}
		}
		rkState.counters["cpu_ratio"]     = Median(kCpu);
		rkState.counters["cpu_ratio_max"] = kCpu.empty() ? 0.0 : *std::max_element(kCpu.begin(), kCpu.end());
		rkState.counters["rss_ratio"]     = Median(kRss);
		rkState.counters["faults_ratio"]  = Median(kFaults);
#else
		rkState.SkipWithError("this tree has no client program");
#endif
	}

	// The settings files of GameFrameCpu's cases, by its argument: none, then the two levels.
	const char* const c_aszFrameSettings[] = {nullptr, "ANTI_ALIAS 0\n", "ANTI_ALIAS 4\n"};
	const char* const c_aszFrameLabels[]   = {"fresh", "aa0", "aa4"};
	constexpr int FRAME_FIRST = 110, FRAME_LAST = 140;

	void GameFrameCpu(benchmark::State& rkState)
	{
#if defined(K4_CLIENT_PROGRAM)
		SetHeadlessEnvironment();
		platform::SetEnv("K4_FIXED_FRAME_MS", "16");
		const int c_iCase = int(rkState.range(0));
		rkState.SetLabel(c_aszFrameLabels[c_iCase]);
		double dCpuSum = 0.0;
		int64_t iRuns = 0;
		for (auto _ : rkState)
		{
			double adCpu[2] = {};
			const int c_aiFrames[2] = {FRAME_FIRST, FRAME_LAST};
			for (int i = 0; i < 2; ++i)
			{
				if (!benchsupport::EnterSampleFolder("k4_bench_startup"))
				{
					rkState.SkipWithError("the sample data could not be laid out");
					return;
				}
				if (const char* c_szSettings = c_aszFrameSettings[c_iCase])
				{
					FILE* pkFile = std::fopen("ruvak2.cfg", "wb");
					if (!pkFile || std::fputs(c_szSettings, pkFile) < 0 || std::fclose(pkFile) != 0)
					{
						rkState.SkipWithError("ruvak2.cfg could not be written");
						return;
					}
				}
				double dSeconds = 0.0;
				uint64_t qwPeak = 0;
				const double c_dBefore = ChildrenCpuSeconds();
				if (!RunTimed(benchsupport::ClientProgram() + " --frames " + std::to_string(c_aiFrames[i]), &dSeconds, &qwPeak))
				{
					rkState.SkipWithError("the client run failed (run.out and syserr.txt in the scratch folder)");
					return;
				}
				adCpu[i] = ChildrenCpuSeconds() - c_dBefore;
			}
			const double c_dPerFrame = (adCpu[1] - adCpu[0]) / double(FRAME_LAST - FRAME_FIRST);
			rkState.SetIterationTime(c_dPerFrame > 0.0 ? c_dPerFrame : 1e-9);
			dCpuSum += c_dPerFrame;
			++iRuns;
		}
		if (iRuns > 0)
			rkState.counters["cpu_ms_per_frame"] = dCpuSum / double(iRuns) * 1000.0;
		platform::SetEnv("K4_FIXED_FRAME_MS", nullptr);
#else
		rkState.SkipWithError("this tree has no client program");
#endif
	}

	// The trivial program runs in a scratch folder of its own, so that its run.out lands there.
	void TrivialRun(benchmark::State& rkState, const char* c_szMode)
	{
		SetHeadlessEnvironment();
		std::error_code kError;
		const fs::path c_kFolder = fs::temp_directory_path() / "k4_bench_startup_trivial";
		fs::create_directories(c_kFolder, kError);
		fs::current_path(c_kFolder, kError);
		if (kError)
		{
			rkState.SkipWithError("the trivial program's scratch folder could not be made");
			return;
		}
		uint64_t qwPeakSum = 0;
		double   dCpuSum   = 0.0;
		int64_t  iFaultSum = 0;
		int64_t  iRuns     = 0;
		for (auto _ : rkState)
		{
			double   dSeconds = 0.0, dCpu = 0.0;
			uint64_t qwPeak   = 0;
			int64_t  iFaults  = 0;
			if (!RunTimed(s_strSelf + " " + c_szMode, &dSeconds, &qwPeak, &dCpu, &iFaults))
			{
				rkState.SkipWithError("the trivial program failed");
				return;
			}
			rkState.SetIterationTime(dSeconds);
			qwPeakSum += qwPeak;
			dCpuSum += dCpu;
			iFaultSum += iFaults;
			++iRuns;
		}
		Report(rkState, qwPeakSum, dCpuSum, iFaultSum, iRuns);
	}
	void TrivialFrameRun(benchmark::State& rkState) { TrivialRun(rkState, "--trivial-frame"); }
	void TrivialFramePythonRun(benchmark::State& rkState) { TrivialRun(rkState, "--trivial-frame-python"); }
}

BENCHMARK(TrivialFrameRun)->Name("TrivialFrame")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(TrivialFramePythonRun)->Name("TrivialFramePython")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ClientFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ClientFirstFramePair)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(ClientGameFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(GameFrameCpu)->DenseRange(0, 2)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
	if (argc >= 2 && std::strcmp(argv[1], "--trivial-frame") == 0)
		return TrivialFrame(TRIVIAL_WIDTH, TRIVIAL_HEIGHT);
	if (argc >= 2 && std::strcmp(argv[1], "--trivial-frame-python") == 0)
		return TrivialFramePython(TRIVIAL_WIDTH, TRIVIAL_HEIGHT);
	std::error_code kError;
	s_strSelf = fs::absolute(argv[0], kError).string();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
