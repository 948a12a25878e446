#pragma once
// The set-up the benchmark programs share: a scratch working folder, pack keys of the run, the
// files of a source folder added to a pack, the loop that reads packed files back, the offscreen
// display and the fonts the drawing benchmarks see.
#include "base/MappedFile.h"
#include "base/PackKeyFile.h"
#include "base/PackKeys.h"
#include "base/UldaPackManager.h"
#include "platform/Env.h"
#include "platform/File.h"
#include "platform/FontRegistry.h"
#include "tools/packwriter/PackWriter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace benchsupport
{
	// Pack keys made for this run and set as the pack key source: false when they could not be
	// made. DropPackKeys ends them; a program's world calls it last, after its packs are gone.
	inline bool MakePackKeys(SPackKeySet& rkKeys)
	{
		if (!InitSodiumOnce() || !GeneratePackKeySet(rkKeys))
			return false;
		SetPackKeySource(&rkKeys);
		return true;
	}
	inline void DropPackKeys(SPackKeySet& rkKeys)
	{
		SetPackKeySource(nullptr);
		WipePackKeySet(rkKeys);
	}

	// The folder of that name below the temporary folder, with "pack/" in it, as the working
	// folder; bFresh empties it first. Its path.
	inline std::string EnterScratchFolder(const char* c_szName, bool bFresh)
	{
		const std::filesystem::path c_kFolder = std::filesystem::temp_directory_path() / c_szName;
		if (bFresh)
			std::filesystem::remove_all(c_kFolder);
		std::filesystem::create_directories(c_kFolder / "pack");
		std::filesystem::current_path(c_kFolder);
		return c_kFolder.string();
	}

	// The offscreen GL 3.3 window of the drawing benchmarks; asked for before the device is made.
	inline void UseOffscreenDisplay()
	{
		platform::SetEnv("SDL_VIDEODRIVER", "offscreen");
		platform::SetEnv("MESA_GL_VERSION_OVERRIDE", "3.3");
		platform::SetEnv("MESA_GLSL_VERSION_OVERRIDE", "330");
	}

	// A fontconfig file in the folder (absolute) that sees only the given font folders and keeps
	// its cache there, made the font registry's, so every run finds the same faces.
	inline void UseFontFolders(const std::string& c_rstrFolder, std::initializer_list<const char*> kFontFolders)
	{
		std::string strConfig = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
		for (const char* c_szFontFolder : kFontFolders)
			strConfig += std::string("<dir>") + c_szFontFolder + "</dir>\n";
		strConfig += "<cachedir>" + c_rstrFolder + "/fontcache</cachedir>\n</fontconfig>\n";
		const std::string c_strFile = c_rstrFolder + "/fonts.conf";
		platform::WriteFileAtomic(c_strFile.c_str(), strConfig.data(), strConfig.size());
		platform::SetEnv("FONTCONFIG_FILE", c_strFile.c_str());
		platform::ReloadFontRegistry();
	}

	// Every file below the folder into the pack under its relative name in lower case; the names
	// added go to pvecNames. False at the first entry the writer refuses.
	inline bool AddFolderToPack(CPackWriter& rkWriter, const std::string& c_rstrFolder, std::vector<std::string>* pvecNames, std::string* pstrError)
	{
		for (const auto& c_rkEntry : std::filesystem::recursive_directory_iterator(c_rstrFolder))
		{
			if (!c_rkEntry.is_regular_file())
				continue;
			std::string strName = std::filesystem::relative(c_rkEntry.path(), c_rstrFolder).generic_string();
			for (char& c : strName)
				c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
			std::ifstream kIn(c_rkEntry.path(), std::ios::binary);
			const std::string c_strBytes((std::istreambuf_iterator<char>(kIn)), std::istreambuf_iterator<char>());
			if (!rkWriter.AddEntry(strName, c_strBytes.data(), c_strBytes.size(), 0, pstrError))
				return false;
			if (pvecNames)
				pvecNames->push_back(strName);
		}
		return true;
	}

	// The baseline of the loading benchmarks: the named files read through the pack manager.
	inline void ReadPackedFiles(benchmark::State& rkState, const std::vector<std::string>& c_rvecNames)
	{
		for (auto _ : rkState)
		{
			size_t uBytes = 0;
			for (const std::string& c_rstrName : c_rvecNames)
			{
				CMappedFile kFile;
				const void* pv = nullptr;
				if (CUldaPackManager::Instance().Get(kFile, c_rstrName.c_str(), &pv))
					uBytes += kFile.Size();
			}
			benchmark::DoNotOptimize(uBytes);
		}
	}
}
