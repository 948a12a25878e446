#pragma once
// What the benchmarks that run the client program share: the program to run and a scratch folder
// with the sample packs and locale. The including program's target defines K4_CLIENT_PROGRAM,
// K4_SAMPLE_PACKS and K4_SAMPLE_LOCALE; K4_BENCH_CLIENT names another client (its tree's data
// then comes with it).
#include "bench/BenchSupport.h"
#include "platform/Env.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace benchsupport
{
	// The client this program measures: K4_BENCH_CLIENT when set, else the tree's own ("" when
	// the program was built without one).
	inline std::string ClientProgram()
	{
		if (const char* c_szOther = std::getenv("K4_BENCH_CLIENT"); c_szOther && *c_szOther)
			return c_szOther;
#if defined(K4_CLIENT_PROGRAM)
		return K4_CLIENT_PROGRAM;
#else
		return std::string();
#endif
	}

	// The sample packs and locale in the scratch folder of that name, laid out once; every call
	// enters it without "ruvak2.cfg", with HOME in it. False when the data could not be laid out.
	inline bool EnterSampleFolder(const char* c_szScratch)
	{
#if defined(K4_SAMPLE_PACKS) && defined(K4_SAMPLE_LOCALE)
		namespace fs = std::filesystem;
		static bool     s_bReady = false;
		static fs::path s_kFolder;
		std::error_code kError;
		if (!s_bReady)
		{
			fs::path kPacks = K4_SAMPLE_PACKS, kLocale = K4_SAMPLE_LOCALE;
			if (const char* c_szOther = std::getenv("K4_BENCH_CLIENT"); c_szOther && *c_szOther)
			{
				const fs::path c_kTree = fs::path(c_szOther).parent_path().parent_path();
				kPacks  = c_kTree / "data" / "pack";
				kLocale = c_kTree / "data" / "locale.cfg";
			}
			s_kFolder = EnterScratchFolder(c_szScratch, true);
			fs::create_directories(s_kFolder / "home", kError);
			fs::copy(kPacks, s_kFolder / "pack", fs::copy_options::recursive, kError);
			if (kError)
				return false;
			fs::copy_file(kLocale, s_kFolder / "locale.cfg", fs::copy_options::overwrite_existing, kError);
			if (kError)
				return false;
			s_bReady = true;
		}
		fs::current_path(s_kFolder, kError);
		fs::remove(s_kFolder / "ruvak2.cfg", kError);
		platform::SetEnv("HOME", (s_kFolder / "home").string().c_str());
		return !kError;
#else
		(void)c_szScratch;
		return false;
#endif
	}
}
