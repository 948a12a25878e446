// 200 block-compressed images (DXT5 DDS and ETC2 KTX, 256 x 256 with their chains) referenced
// and then asked for their size: the background loader with 1, 2 and 4 workers against the
// synchronous path (no workers) in the same run. Headless, on llvmpipe. Report the ratios.
#include "bench/BenchSupport.h"
#include "base/ResourceManager.h"
#include "base/UldaPackManager.h"
#include "graphics/AsyncTextureLoader.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicSubImage.h"
#include "platform/Env.h"
#include "tools/k4image/ImagePatterns.h"
#include "tools/k4image/ImageWriter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
	constexpr int c_iImages = 200;

	// Holds the image files and the device for the whole run. The files are written once into a
	// temporary folder, which becomes the working directory because the names are relative, and
	// the destructor deletes it.
	struct SWorld
	{
		CGraphicDevice                    kDevice;
		std::unique_ptr<CUldaPackManager> pkPacks;
		std::vector<std::string>          vecNames;
		std::string                       strFolder;

		SWorld()
		{
			benchsupport::UseOffscreenDisplay();
			kDevice.Create(nullptr, 64, 64);
			strFolder = (std::filesystem::temp_directory_path() / "k4_bench_texture_loader").string();
			std::filesystem::create_directories(strFolder + "/tex");
			std::filesystem::current_path(strFolder);
			SRGBAImage kPicture;
			MakePattern("gradient", 256, 256, &kPicture);
			const std::vector<uint8_t> c_vecDds = WriteImage(kPicture, IMAGE_WRITE_DDS_DXT5, true);
			const std::vector<uint8_t> c_vecKtx = WriteImage(kPicture, IMAGE_WRITE_KTX_ETC2, true);
			for (int i = 0; i < c_iImages; ++i)
			{
				vecNames.push_back("tex/t" + std::to_string(i) + ".dds");
				// Even numbers get the DXT5 bytes and odd ones the ETC2 bytes, 100 files each. All
				// are named .dds, so a single registered extension covers both formats.
				const std::vector<uint8_t>& c_rvec = i % 2 ? c_vecKtx : c_vecDds;
				platform::WriteFileAtomic(vecNames.back().c_str(), c_rvec.data(), c_rvec.size());
			}
			pkPacks = std::make_unique<CUldaPackManager>();
		}
		~SWorld()
		{
			// The loader is stopped first, so no worker is still running when the packs and the
			// device go away.
			CAsyncTextureLoader::Get().Shutdown();
			pkPacks.reset();
			kDevice.Destroy();
			std::error_code ec;
			// The error_code overload reports a failed removal without throwing out of the
			// destructor.
			std::filesystem::remove_all(strFolder, ec);
		}
	};

	SWorld& World()
	{
		static SWorld s_kWorld;
		return s_kWorld;
	}

	void LoadAll(benchmark::State& rkState)
	{
		SWorld& rk = World();
		const uint32_t c_uWorkers = uint32_t(rkState.range(0));
		// Stops whatever an earlier run left, so the new worker count takes effect.
		CAsyncTextureLoader::Get().Shutdown();
		CAsyncTextureLoader::Get().StartWith(c_uWorkers);	// 0: every image loads at once
		int64_t iPixels = 0;
		for (auto _ : rkState)
		{
			// A fresh manager in each iteration starts with an empty resource map, so no image is
			// found already loaded.
			CResourceManager kResources;
			for (const char* c_szExtension : {"dds"})
				kResources.RegisterResourceFactory(c_szExtension, NewGraphicImage);
			std::vector<CGraphicImage*> vecImages;
			for (const std::string& c_rstrName : rk.vecNames)
			{
				// The cast relies on NewGraphicImage being the only factory registered.
				CGraphicImage* pk = static_cast<CGraphicImage*>(kResources.GetResourcePointer(c_rstrName.c_str()));
				pk->AddRef();
				vecImages.push_back(pk);
			}
			kResources.Update();	// the frame poll takes what is ready
			// Sizes are asked for only after all 200 images are referenced, which lets the workers
			// overlap with the referencing.
			for (CGraphicImage* pk : vecImages)
				iPixels += pk->GetWidth();
			// References are dropped before the map that holds the images is destroyed. This
			// teardown is timed for every worker count alike.
			for (CGraphicImage* pk : vecImages)
				pk->Release();
			kResources.BeginShutdown();
			kResources.__DestroyResourceMap();
		}
		benchmark::DoNotOptimize(iPixels);
		rkState.SetItemsProcessed(rkState.iterations() * c_iImages);
		CAsyncTextureLoader::Get().Shutdown();
	}
}

// Wall-clock time is needed because the main thread's CPU time would leave out the work done by
// the workers. Argument 0 is the synchronous baseline.
BENCHMARK(LoadAll)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->ArgName("workers")->Unit(benchmark::kMillisecond)->UseRealTime();
