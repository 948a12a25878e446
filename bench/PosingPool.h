#pragma once
// The posing pool of the character benchmarks: started with that many workers from a "bgfx.ini"
// (K4_DEFORM_THREADS) in a scratch working folder of the program's, on a machine taken to have
// eight processors, so that the count asked for is the count started.
#include "game/CharacterWorkerPool.h"
#include "platform/Time.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace benchsupport
{
	inline std::unique_ptr<CCharacterWorkerPool> NewPosingPool(const char* c_szFolder, int iWorkers)
	{
		const std::filesystem::path c_kFolder = std::filesystem::temp_directory_path() / c_szFolder;
		std::filesystem::create_directories(c_kFolder);
		std::filesystem::current_path(c_kFolder);
		std::ofstream("bgfx.ini") << "[bgfx]\nK4_DEFORM_THREADS=" << iWorkers << "\n";
		platform::SetProcessorCountOverride(8);
		auto pkPool = std::make_unique<CCharacterWorkerPool>();
		pkPool->Start();
		platform::SetProcessorCountOverride(0);
		return pkPool;
	}
}
