// The touch HUD with every control drawn (the layout editor: all 52 controls, hidden ones faint,
// with the overlay's buttons, labels and hint in DejaVu and Liberation faces) against the same 52 controls drawn as bare textured discs,
// frame by frame in the same run on llvmpipe (headless). Reported: the time of each frame kind
// and the ratio HUD / discs.
#include "bench/BenchSupport.h"
#include "base/ResourceManager.h"
#include "base/UldaPackManager.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicText.h"
#include "graphics/GraphicImageTexture.h"
#include "graphics/ImageQuad.h"
#include "graphics/PythonGraphic.h"
#include "graphics/StateManager.h"
#include "platform/Env.h"
#include "platform/File.h"
#include "platform/FontRegistry.h"
#include "render_bridge/BgfxBridge.h"
#include "ui/TouchControls.h"
#include "ui/WindowManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
	// Each frame has to be drawn at this size, because Discs turns a control's fractions into
	// pixels with the same two numbers the device and the window manager get.
	constexpr int c_iWidth = 1024, c_iHeight = 768;

	struct SWorld
	{
		CGraphicDevice                      kDevice;
		std::unique_ptr<CUldaPackManager>   pkPacks;
		std::unique_ptr<CResourceManager>   pkResources;
		std::unique_ptr<UI::CWindowManager> pkManager;
		std::unique_ptr<CTouchControls>     pkTouch;
		CPythonGraphic                      kGraphic;
		CGraphicImageTexture                kDisc;
		std::string                         strFolder;

		// The order matters: the display mode is chosen before the device exists, the font folders
		// and the "fnt" factory are in place before Create and OpenEditor build the HUD, and the
		// manager has its sizes by then.
		SWorld()
		{
			benchsupport::UseOffscreenDisplay();
			kDevice.Create(nullptr, c_iWidth, c_iHeight);
			strFolder = benchsupport::EnterScratchFolder("k4_bench_touch_hud", false);
			// The labels' faces: Debian's DejaVu and Liberation folders.
			benchsupport::UseFontFolders(strFolder, {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2"});
			pkPacks = std::make_unique<CUldaPackManager>();
			pkResources = std::make_unique<CResourceManager>();
			pkResources->RegisterResourceFactory("fnt", NewGraphicText);
			pkManager = std::make_unique<UI::CWindowManager>();
			pkManager->SetClientSize(c_iWidth, c_iHeight);
			pkManager->SetScreenSize(c_iWidth, c_iHeight);
			pkTouch = std::make_unique<CTouchControls>();
			pkTouch->Create();
			pkTouch->SetEnabled(true);
			pkTouch->OpenEditor();

			// A white disc on a transparent square. The centre lies between pixels 63 and 64, so
			// pixel (63, 63) gives d = 0.011 and is white, while the corner (0, 0) gives d = 1.414
			// and stays 0.
			std::vector<uint32_t> vecPixels(128 * 128);
			for (int y = 0; y < 128; ++y)
				for (int x = 0; x < 128; ++x)
				{
					const float d = std::hypot(float(x) - 63.5f, float(y) - 63.5f) / 63.5f;
					vecPixels[size_t(y) * 128 + size_t(x)] = d < 1.0f ? 0xFFFFFFFFu : 0u;
				}
			kDisc.CreateFromPixels(128, 128, vecPixels.data());
		}
		// Members would only be destroyed after this body, when the device is already down, so
		// everything made on top of the device is released by hand first: the HUD before its
		// manager, then the disc, the resources and the packs.
		~SWorld()
		{
			pkTouch.reset();
			pkManager.reset();
			kDisc.Destroy();
			pkResources->BeginShutdown();
			pkResources->__DestroyResourceMap();
			pkResources.reset();
			pkPacks.reset();
			kDevice.Destroy();
			// With an error code remove_all reports a failure instead of throwing, and an
			// exception leaving a destructor would end the process.
			std::error_code ec;
			std::filesystem::remove_all(strFolder, ec);
		}

		// The baseline: one quad per control at the HUD's own positions and sizes, without labels
		// or faint states.
		void Discs()
		{
			for (int i = 0; i < CTouchControls::CONTROL_COUNT; ++i)
			{
				const STouchControl& k = pkTouch->GetControl(i);
				// The radius is scaled by the height on both axes, which keeps the discs round on
				// a 4:3 screen: a radius of 0.05 gives 38.4 pixels each way.
				const float x = k.fX * c_iWidth, y = k.fY * c_iHeight, r = k.fRadius * c_iHeight;
				const uint32_t c = 0x8C202830;
				const SPDTVertex c_akCorners[4] = {{x - r, y - r, 0, c, 0, 0}, {x + r, y - r, 0, c, 1, 0},
					{x - r, y + r, 0, c, 0, 1}, {x + r, y + r, 0, c, 1, 1}};
				DrawImageQuad(&kDisc, c_akCorners);
			}
		}

		// Returns the wall time of one whole frame in milliseconds. The clear and the state setup
		// are inside the measured span for both kinds, so they pull the ratio towards 1: with 2 ms
		// shared, draws of 4 ms and 1 ms give 6 / 3 = 2, not 4.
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

	// Built on the first call, so the device is only created once the benchmark really runs, and
	// reused if the library calls the function again to find its iteration count.
	SWorld& World()
	{
		static SWorld s_kWorld;
		return s_kWorld;
	}

	// Both frame kinds alternate inside one loop, so load changes hit both alike.
	void HudAgainstBareDiscs(benchmark::State& rkState)
	{
		SWorld& rk = World();
		double dHud = 0.0, dDiscs = 0.0;
		for (auto _ : rkState)
		{
			dHud += rk.Frame([&] { rk.pkTouch->Render(); });
			dDiscs += rk.Frame([&] { rk.Discs(); });
		}
		// The counters are means per frame. The time the library reports for one iteration covers
		// both frames, so it is near the sum of hud_ms and discs_ms.
		const double c_dFrames = double(rkState.iterations());
		rkState.counters["hud_ms"] = dHud / c_dFrames;
		rkState.counters["discs_ms"] = dDiscs / c_dFrames;
		rkState.counters["ratio"] = dDiscs > 0.0 ? dHud / dDiscs : 0.0;
	}
	BENCHMARK(HudAgainstBareDiscs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}
