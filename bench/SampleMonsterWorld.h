#pragma once
// The world the actor and character benchmarks share: a fixed-step timer, the build's "monster"
// archive (the sample wolf, race 101) with the resource factories its files need, a camera
// manager and the race manager. bReady is false when the archive is not there.
#include "actor/RaceManager.h"
#include "base/ResourceManager.h"
#include "base/TextFileLoader.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "graphics/Camera.h"
#include "graphics/GraphicImage.h"
#include "model/GraphicThing.h"

#include <filesystem>
#include <string>

namespace benchsupport
{
	struct SSampleMonsterWorld
	{
		SSampleMonsterWorld()
		{
			kTimer.SetFixedStep();
			RegisterGraphicThingFactory(kResources);
			for (const char* c_szExtension : {"dds", "tga", "jpg", "png", "bmp"})
				kResources.RegisterResourceFactory(c_szExtension, NewGraphicImage);
			kPacks.SetSearchMode(PACK_SEARCH_PACK_FIRST);
			const std::string c_strKey = std::string(K4_BINARY_DIR) + "/data/pack/monster";
			bReady = std::filesystem::exists(c_strKey + ".pck") && kPacks.RegisterPack(c_strKey.c_str(), "*");
			kRaces.RegisterRaceName(101, "wolf");
		}
		// The races go first, then the resources; with bDestroyModelPools the model instance
		// pools last. What a world built on this owns on top goes in its own destructor.
		~SSampleMonsterWorld()
		{
			kRaces.ClearRaces();
			kResources.BeginShutdown();
			kResources.__DestroyResourceMap();
			ClearTextFileLoaderCache();
			if (bDestroyModelPools)
				DestroyModelInstancePools();
		}
		CTimer           kTimer;
		CUldaPackManager kPacks;
		CResourceManager kResources;
		CCameraManager   kCameras;
		CRaceManager     kRaces;
		bool             bReady             = false;
		bool             bDestroyModelPools = false;
	};
}
