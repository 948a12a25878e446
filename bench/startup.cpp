// Start-up and memory: the client on the sample data from its start to its first frame
// (ClientFirstFrame: "--frames 1") and to the sample map's game frame (ClientGameFrame:
// "--frames 110"), each with a fresh "ruvak2.cfg", against a trivial SDL + GL 3.3 program of the
// same window size that clears an off-screen picture, blits it to the window and swaps once
// (TrivialFrame: this program started again with "--trivial-frame"). Every run is a new process
// on the offscreen video driver; the time is the wall time from the start to the exit, the
// "peak_rss_mib" counter the kernel's peak resident set of that process. Compare
// ClientFirstFrame's time and both clients' peak_rss_mib with TrivialFrame's of one run.
#include "bench/BenchSupport.h"
#include "platform/Env.h"
#include "platform/Spawn.h"
#include "platform/gfx/GfxGL.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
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

	// The headless environment of the test command, set for the children.
	void SetHeadlessEnvironment()
	{
		benchsupport::UseOffscreenDisplay();
		platform::SetEnv("K4_HEADLESS", "1");
		platform::SetEnv("ALSOFT_DRIVERS", "null");
	}

	// Runs c_strCommand through the shell (its output to run.out), timed from the start to the
	// exit; the peak resident set of the process it becomes (exec).
	bool RunTimed(const std::string& c_strCommand, double* pdSeconds, uint64_t* pqwPeak)
	{
		const auto c_kStart = std::chrono::steady_clock::now();
		const int  c_iPid   = platform::SpawnProgram("/bin/sh", {"sh", "-c", "exec " + c_strCommand + " > run.out 2>&1"});
		if (c_iPid < 0)
			return false;
		const int c_iCode = platform::WaitProgramPeakMemory(c_iPid, pqwPeak);
		*pdSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - c_kStart).count();
		return c_iCode == 0;
	}

	// The sample packs and locale in a scratch folder of their own, made once; each client run
	// starts without "ruvak2.cfg".
	bool EnterSampleFolder()
	{
#if defined(K4_SAMPLE_PACKS) && defined(K4_SAMPLE_LOCALE)
		static bool s_bReady = false;
		static fs::path s_kFolder;
		std::error_code kError;
		if (!s_bReady)
		{
			s_kFolder = benchsupport::EnterScratchFolder("k4_bench_startup", true);
			fs::create_directories(s_kFolder / "home", kError);
			fs::copy(K4_SAMPLE_PACKS, s_kFolder / "pack", fs::copy_options::recursive, kError);
			if (kError)
				return false;
			fs::copy_file(K4_SAMPLE_LOCALE, s_kFolder / "locale.cfg", fs::copy_options::overwrite_existing, kError);
			if (kError)
				return false;
			s_bReady = true;
		}
		fs::current_path(s_kFolder, kError);
		fs::remove(s_kFolder / "ruvak2.cfg", kError);
		platform::SetEnv("HOME", (s_kFolder / "home").string().c_str());
		return true;
#else
		return false;
#endif
	}

	void Report(benchmark::State& rkState, uint64_t qwPeakSum, int64_t iRuns)
	{
		if (iRuns > 0)
			rkState.counters["peak_rss_mib"] = double(qwPeakSum) / double(iRuns) / 1048576.0;
	}

	void RunClient(benchmark::State& rkState, const char* c_szFrames)
	{
#if defined(K4_CLIENT_PROGRAM)
		SetHeadlessEnvironment();
		uint64_t qwPeakSum = 0;
		int64_t  iRuns     = 0;
		for (auto _ : rkState)
		{
			if (!EnterSampleFolder())
			{
				rkState.SkipWithError("the sample data could not be laid out");
				return;
			}
			double   dSeconds = 0.0;
			uint64_t qwPeak   = 0;
			if (!RunTimed(std::string(K4_CLIENT_PROGRAM) + " --frames " + c_szFrames, &dSeconds, &qwPeak))
			{
				rkState.SkipWithError("the client run failed (run.out and syserr.txt in the scratch folder)");
				return;
			}
			rkState.SetIterationTime(dSeconds);
			qwPeakSum += qwPeak;
			++iRuns;
		}
		Report(rkState, qwPeakSum, iRuns);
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

	void TrivialFrameRun(benchmark::State& rkState)
	{
		SetHeadlessEnvironment();
		uint64_t qwPeakSum = 0;
		int64_t  iRuns     = 0;
		for (auto _ : rkState)
		{
			double   dSeconds = 0.0;
			uint64_t qwPeak   = 0;
			if (!RunTimed(s_strSelf + " --trivial-frame", &dSeconds, &qwPeak))
			{
				rkState.SkipWithError("the trivial program failed");
				return;
			}
			rkState.SetIterationTime(dSeconds);
			qwPeakSum += qwPeak;
			++iRuns;
		}
		Report(rkState, qwPeakSum, iRuns);
	}
}

BENCHMARK(TrivialFrameRun)->Name("TrivialFrame")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ClientFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ClientGameFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
	if (argc >= 2 && std::strcmp(argv[1], "--trivial-frame") == 0)
		return TrivialFrame(TRIVIAL_WIDTH, TRIVIAL_HEIGHT);
	std::error_code kError;
	s_strSelf = fs::absolute(argv[0], kError).string();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
