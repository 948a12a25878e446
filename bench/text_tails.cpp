// 200 characters' name tags (name, level, a rank flag text at level 250) shown, projected,
// arranged and drawn every frame through the text tail manager, against the same 200 names,
// laid out once, drawn alone in the same board text batch, in the same run. Headless, on
// llvmpipe with Debian's Liberation Sans found through a fontconfig file of the run's own folder.
// Report the ratio.
#include "bench/BenchSupport.h"
#include "actor/ActorInstance.h"
#include "base/ResourceManager.h"
#include "base/TextCodePage.h"
#include "base/UldaPackManager.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonTextTail.h"
#include "graphics/BoardBatch.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicText.h"
#include "graphics/GraphicTextInstance.h"
#include "graphics/PythonGraphic.h"
#include "graphics/StateManager.h"
#include "platform/Env.h"
#include "platform/File.h"
#include "platform/FontRegistry.h"
#include "render_bridge/BgfxBridge.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
	enum { TAG_COUNT = 200 };

	// Each tag exists twice: as an instance with a text tail under the manager, and as a bare text
	// instance in vecNames. The constructor returns early without a font, leaving bReady false and
	// the later pointers null, so a benchmark must check bReady before touching them.
	struct SWorld
	{
		CGraphicDevice                    kDevice;
		std::unique_ptr<CUldaPackManager> pkPacks;
		std::unique_ptr<CResourceManager> pkResources;
		CPythonGraphic*                   pkGraphic = nullptr;
		CPythonCharacterManager*          pkCharacters = nullptr;
		CPythonTextTail*                  pkTails = nullptr;
		std::vector<std::unique_ptr<CActorInstance>> vecActors;
		std::vector<std::unique_ptr<CInstanceBase>>  vecInstances;
		std::vector<CGraphicTextInstance*> vecNames;	// the baseline: the same names alone
		bool                              bReady = false;

		SWorld()
		{
			benchsupport::UseOffscreenDisplay();
			kDevice.Create(nullptr, 800, 600);
			const std::string c_strFolder = benchsupport::EnterScratchFolder("k4_bench_text_tails", false);
			benchsupport::UseFontFolders(c_strFolder, {"/usr/share/fonts/truetype/liberation2"});
			pkPacks     = std::make_unique<CUldaPackManager>();
			pkResources = std::make_unique<CResourceManager>();
			// The factory has to be registered before the default font is asked for, since the
			// font names end in .fnt.
			pkResources->RegisterResourceFactory("fnt", NewGraphicText);
			pkGraphic = new CPythonGraphic;
			SetTextCodePage(1254);
			SetDefaultFontResourceNames("liberation sans:12.fnt", "liberation sans:12i.fnt");
			CResource* pkFont = GetDefaultFontResource();
			if (!pkFont || pkFont->IsEmpty())
				return;

			// Screen x = world x, screen y = world height, depth = world y / 1000.
			CGraphicBase::ms_kView = CGraphicBase::ms_kIdentity;
			SMatrix& m = CGraphicBase::ms_kProjection;
			// Starting from identity leaves the entries not set below at zero. Points are row
			// vectors, so row 3 holds the translation.
			m = CGraphicBase::ms_kIdentity;
			m(0, 0) = 2.0f / 800.0f;
			// The diagonal ones of y and z must be cleared, because those two axes trade places:
			// world y feeds only depth and world z only the screen height. For z = 40, clip y is 1
			// - 80/600 = 0.867, which is 40 pixels from the top of a 600 pixel screen.
			m(1, 1) = 0.0f;
			m(1, 2) = 1.0f / 1000.0f;
			m(2, 1) = -2.0f / 600.0f;
			m(2, 2) = 0.0f;
			m(3, 0) = -1.0f;
			m(3, 1) = 1.0f;

			pkCharacters = new CPythonCharacterManager;
			pkTails      = new CPythonTextTail;
			pkTails->Initialize();
			pkTails->EnablePKTitle(true);
			for (uint32_t i = 0; i < TAG_COUNT; ++i)
			{
				vecActors.push_back(std::make_unique<CActorInstance>());
				// Ten tags to a row, 75 apart, with rows 27 apart: i = 37 lands at x = 40 + 7 * 75
				// = 565 and height 40 + 3 * 27 = 121. The last row is at 553, so all 200 anchors
				// stay on the 800 x 600 screen. World y grows by one per tag, giving each its own
				// depth from 0.5 to 0.699.
				vecActors.back()->SetPosition(float(40 + (i % 10) * 75), 500.0f + float(i), float(40 + (i / 10) * 27));
				// The instance is built on a raw pointer to the actor. Both vectors hold
				// unique_ptr, so their growth moves the pointers and not the objects.
				vecInstances.push_back(std::make_unique<CInstanceBase>(vecActors.back().get()));
				CInstanceBase& rk = *vecInstances.back();
				const std::string c_strName = "Oyuncu" + std::to_string(i);
				vecActors.back()->SetActorType(CActorInstance::TYPE_PC);
				// Virtual ids start at 1, and the same i + 1 is used for registering here and for
				// showing the tail in the timed loop. The three must stay in step.
				rk.SetVirtualID(i + 1);
				rk.SetNameString(c_strName.c_str(), int(c_strName.size()));
				rk.UpdateTextTailLevel(250);
				rk.SetRankPoints(500 + i * 40);
				pkCharacters->RegisterInstance(i + 1, &rk);
				// Attached last, when the name, level and rank points are set and the instance is
				// registered under its id.
				rk.AttachTextTail();

				CGraphicTextInstance* pkName = CGraphicTextInstance::New();
				pkName->SetFont(pkFont);
				pkName->SetHorizontalAlign(CGraphicTextInstance::HORIZONTAL_ALIGN_CENTER);
				pkName->SetVerticalAlign(CGraphicTextInstance::VERTICAL_ALIGN_BOTTOM);
				pkName->SetValue(c_strName);
				pkName->SetColor(0xFFFFFFFF);
				// The same grid as the actors, 10 pixels lower, so the baseline covers nearly the
				// same part of the screen.
				pkName->SetPosition(float(40 + (i % 10) * 75), float(50 + (i / 10) * 27), 0.0f);
				pkName->Update();
				vecNames.push_back(pkName);
			}
			bReady = true;
		}

		void BeginFrame()
		{
			Bgfx::BeginFrame();
			STATEMANAGER.BeginScene();
			Bgfx::Clear(3, 0xFF000000, 1.0f);
		}

		void EndFrame()
		{
			STATEMANAGER.EndScene();
			Bgfx::EndFrame();
		}
	};

	SWorld& World()
	{
		// Allocated and not deleted, so no destructor of the device, fonts or tails runs at exit.
		// The first call comes ahead of the timed loop.
		static SWorld* s_pkWorld = new SWorld;	// lives for the run
		return *s_pkWorld;
	}

	void BM_NameTagsArrangedAndDrawn(benchmark::State& rkState)
	{
		SWorld& w = World();
		if (!w.bReady)
		{
			rkState.SkipWithError("no font");
			return;
		}
		for (auto _ : rkState)
		{
			// Hiding everything first makes each iteration show all 200 tails anew, so that work
			// is part of the measured time. Arranging comes after the shown tails are updated, as
			// it works on this frame's positions.
			w.pkTails->HideAllTextTail();
			w.pkTails->UpdateAllTextTail();
			for (uint32_t i = 0; i < TAG_COUNT; ++i)
				w.pkTails->ShowCharacterTextTail(i + 1);
			w.pkTails->UpdateShowingTextTail();
			w.pkTails->ArrangeTextTail();
			// The frame opens only for the drawing. The baseline pays for the same begin, render
			// state and end, so the difference between the two is the work on the tails.
			w.BeginFrame();
			w.pkGraphic->SetInterfaceRenderState();
			w.pkTails->Render();
			w.EndFrame();
		}
		rkState.SetItemsProcessed(rkState.iterations() * TAG_COUNT);
	}
	BENCHMARK(BM_NameTagsArrangedAndDrawn)->Unit(benchmark::kMillisecond);

	void BM_TheirNamesAlone(benchmark::State& rkState)
	{
		SWorld& w = World();
		if (!w.bReady)
		{
			rkState.SkipWithError("no font");
			return;
		}
		for (auto _ : rkState)
		{
			w.BeginFrame();
			w.pkGraphic->SetInterfaceRenderState();
			BeginBoardTextBatch();
			for (CGraphicTextInstance* pkName : w.vecNames)
				pkName->Render();
			// The flush has to come before EndFrame, or the batched names would miss this frame.
			FlushBoardTextBatches();
			w.EndFrame();
		}
		rkState.SetItemsProcessed(rkState.iterations() * TAG_COUNT);
	}
	BENCHMARK(BM_TheirNamesAlone)->Unit(benchmark::kMillisecond);
}
