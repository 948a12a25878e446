// A full 5 x 9 grid slot window (45 icons, each with a count and a running cool-time sweep)
// against the same 45 icons drawn as bare image instances, frame by frame in the same run on
// llvmpipe (headless). Reported: the time of each frame kind and the ratio grid / bare.
#include "bench/BenchSupport.h"
#include "base/ResourceManager.h"
#include "base/UldaPackManager.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicSubImage.h"
#include "graphics/PythonGraphic.h"
#include "graphics/StateManager.h"
#include "platform/Env.h"
#include "render_bridge/BgfxBridge.h"
#include "tools/k4image/ImagePatterns.h"
#include "tools/k4image/ImageWriter.h"
#include "ui/GridSlotWindow.h"
#include "ui/WindowManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
	// Builds one world of pictures, managers, a grid and bare icons on first use, then draws that
	// fixed scene repeatedly. The world writes its own image files to a temporary folder and makes
	// it the working directory, so relative names resolve there. Grid and bare icons share one
	// loaded icon and the same cell spacing, which leaves the window's own work as the difference.
	// Frame() wraps either drawing in identical begin, clear and end steps and returns
	// milliseconds, which the benchmark sums per kind.
	constexpr int c_iColumns = 5, c_iRows = 9;

	// A clock that stands still, so each cool-time sweep keeps its state however long the run
	// lasts, and each grid frame has the same work.
	float FixedSeconds() { return 100.0f; }

	struct SWorld
	{
		CGraphicDevice                      kDevice;
		std::unique_ptr<CUldaPackManager>   pkPacks;
		std::unique_ptr<CResourceManager>   pkResources;
		std::unique_ptr<UI::CWindowManager> pkManager;
		CPythonGraphic                      kGraphic;
		std::vector<CGraphicImageInstance*> vecBare;
		std::string                         strFolder;

		SWorld()
		{
			benchsupport::UseOffscreenDisplay();
			kDevice.Create(nullptr, 256, 384);
			strFolder = (std::filesystem::temp_directory_path() / "k4_bench_slot_grid").string();
			std::filesystem::create_directories(strFolder + "/d:/vesk work/ui/game/taskbar");
			std::filesystem::create_directories(strFolder + "/icon");
			std::filesystem::current_path(strFolder);
			SRGBAImage kPicture;
			MakePattern("gradient", 32, 32, &kPicture);
			WriteImageFile("icon/item.png", kPicture, IMAGE_WRITE_PNG);
			MakePattern("checker", 80, 16, &kPicture);
			WriteImageFile("d:/vesk work/ui/game/taskbar/digits.png", kPicture, IMAGE_WRITE_PNG);
			for (int i = 0; i < 10; ++i)
			{
				// Cuts the 80 x 16 picture into ten 8 x 16 digits; digit 3 covers x from 24 to 32.
				const std::string c_strSub = WriteSubImage("digits.png", i * 8, 0, i * 8 + 8, 16, true);
				std::filesystem::path kPath = "d:/vesk work/ui/game/taskbar/" + std::to_string(i) + ".sub";
				platform::WriteFileAtomic(kPath.string().c_str(), c_strSub.data(), c_strSub.size());
			}
			pkPacks = std::make_unique<CUldaPackManager>();
			pkResources = std::make_unique<CResourceManager>();
			// The factories must be registered before the first lookup, since the cast of the icon
			// below relies on what the png factory makes.
			pkResources->RegisterResourceFactory("sub", NewGraphicSubImage);
			pkResources->RegisterResourceFactory("png", NewGraphicImage);
			CResource* pkResource = pkResources->GetResourcePointer("icon/item.png");
			CGraphicImage* pkIcon = static_cast<CGraphicImage*>(pkResource);

			pkManager = std::make_unique<UI::CWindowManager>();
			pkManager->SetClientSize(256, 384);
			UI::CSlotWindow::SetSecondsClock(FixedSeconds);
			UI::CGridSlotWindow* pkGrid = pkManager->RegisterGridSlotWindow(nullptr, "UI");
			pkGrid->Show();
			pkGrid->ArrangeSlot(0, c_iColumns, c_iRows, 32, 32, 2, 2);
			for (int i = 0; i < c_iColumns * c_iRows; ++i)
			{
				pkGrid->SetSlot(uint32_t(i), i + 1, 1, 1, pkIcon);
				// Counts run from 10 to 54, so each slot has a two-digit number to draw.
				pkGrid->SetSlotCount(uint32_t(i), 10 + i);
				// The last value runs from 0 to 880, below the 1000 of each slot, so the sweeps
				// stand at different stages.
				pkGrid->SetSlotCoolTime(uint32_t(i), 1000.0f, float(i * 20));
				CGraphicImageInstance* pkBare = CGraphicImageInstance::New();
				pkBare->SetImage(pkIcon);
				// The step of 34 is the 32 pixel cell plus the gap of 2 given to ArrangeSlot; icon
				// 7 sits in column 2, row 1, at (68, 34).
				pkBare->SetPosition(float((i % c_iColumns) * 34), float((i / c_iColumns) * 34));
				vecBare.push_back(pkBare);
			}
		}
		~SWorld()
		{
			// Teardown goes from users to what they use: instances before their pool, windows
			// before the resources, and resources before the packs and the device.
			for (CGraphicImageInstance* pk : vecBare)
				CGraphicImageInstance::Delete(pk);
			pkManager.reset();
			UI::CSlotWindow::SetSecondsClock(nullptr);
			CGraphicImageInstance::DestroyPool();
			pkResources->BeginShutdown();
			pkResources->__DestroyResourceMap();
			pkResources.reset();
			pkPacks.reset();
			kDevice.Destroy();
			std::error_code ec;
			std::filesystem::remove_all(strFolder, ec);
		}

		// The shared frame steps are inside the time, so they pull the ratio towards 1: with 1 ms
		// shared, 2 ms of grid and 1 ms of bare icons give 3 / 2 = 1.5, not 2.
		template <typename F> double Frame(F&& fnDraw)
		{
			const auto c_kStart = std::chrono::steady_clock::now();
			Bgfx::BeginFrame();
			STATEMANAGER.BeginScene();
			Bgfx::Clear(3, 0xFF202020, 1.0f);
			kGraphic.SetInterfaceRenderState();
			fnDraw();
			STATEMANAGER.EndScene();
			Bgfx::EndFrame();
			return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - c_kStart).count();
		}
	};

	SWorld& World()
	{
		static SWorld s_kWorld;
		return s_kWorld;
	}

	// Both frame kinds alternate inside one loop, so load changes hit both alike.
	void GridAgainstBareIcons(benchmark::State& rkState)
	{
		SWorld& rk = World();
		double dGrid = 0.0, dBare = 0.0;
		for (auto _ : rkState)
		{
			dGrid += rk.Frame([&] {
				// The window manager's update counts as part of the grid's cost; the bare icons
				// have no such step.
				rk.pkManager->Update();
				rk.pkManager->Render();
			});
			dBare += rk.Frame([&] {
				for (CGraphicImageInstance* pk : rk.vecBare)
					pk->Render();
			});
		}
		// One iteration holds a frame of each kind, so the benchmark's own time is for the pair
		// and the counters give the single frames.
		const double c_dFrames = double(rkState.iterations());
		rkState.counters["grid_ms"] = dGrid / c_dFrames;
		rkState.counters["bare_ms"] = dBare / c_dFrames;
		rkState.counters["ratio"] = dBare > 0.0 ? dGrid / dBare : 0.0;
	}
	BENCHMARK(GridAgainstBareIcons)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}
