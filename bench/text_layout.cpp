// 2000 chat lines (names in colour runs, hyperlinks, Turkish letters of code page 1254) laid out
// again and drawn every frame, against the same glyph quads, made once, drawn alone with one
// draw per line, in the same run. Headless, on llvmpipe with Debian's Liberation Sans found
// through a fontconfig file of the run's own folder. Report the ratio.
#include "bench/BenchSupport.h"
#include "base/ResourceManager.h"
#include "base/TextCodePage.h"
#include "base/UldaPackManager.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicFontTexture.h"
#include "graphics/GraphicImageTexture.h"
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
	enum { LINE_COUNT = 2000, LINE_STEP = 14 };

	// Two texts per line: a frame alternates them, so every line is laid out again.
	std::string ChatLine(int i, int iVariant)
	{
		return "|cFFFFC000[Oyuncu" + std::to_string(i) + "]|r : " + (iVariant ? "merhaba, bug\xFC" "n " : "ak\xFE" "am ") +
			"|cFF80C0FF|Hitem:" + std::to_string(19 + i % 7) + ":0|h[K\xFDl\xFD\xE7]|h|r " + std::to_string(i * 7 + iVariant) +
			" \xE7\xF0\xFD\xF6\xFE\xFC";
	}

	struct SWorld
	{
		CGraphicDevice                    kDevice;
		std::unique_ptr<CUldaPackManager> pkPacks;
		std::unique_ptr<CResourceManager> pkResources;
		CPythonGraphic*                   pkGraphic = nullptr;
		CGraphicText*                     pkFont = nullptr;
		std::vector<CGraphicTextInstance*> vecLines;
		std::vector<std::string>          avecTexts[2];
		std::vector<std::vector<SPDTVertex>> vecQuads;	// per line, as Render makes them
		const CGraphicTexture*            pkPage = nullptr;
		std::string                       strFolder;

		SWorld()
		{
			benchsupport::UseOffscreenDisplay();
			kDevice.Create(nullptr, 800, 600);
			strFolder = benchsupport::EnterScratchFolder("k4_bench_text_layout", false);
			benchsupport::UseFontFolders(strFolder, {"/usr/share/fonts/truetype/liberation2"});
			pkPacks     = std::make_unique<CUldaPackManager>();
			pkResources = std::make_unique<CResourceManager>();
			pkResources->RegisterResourceFactory("fnt", NewGraphicText);
			pkGraphic = new CPythonGraphic;
			SetTextCodePage(1254);
			CResource* pkResource = pkResources->GetResourcePointer("liberation sans:12.fnt");
			pkFont = pkResource && pkResource->IsType(CGraphicText::Type()) ? static_cast<CGraphicText*>(pkResource) : nullptr;
			if (!pkFont)
				return;
			pkFont->AddRef();	// the first reference loads it
			if (pkFont->IsEmpty())
				return;
			for (int i = 0; i < LINE_COUNT; ++i)
			{
				avecTexts[0].push_back(ChatLine(i, 0));
				avecTexts[1].push_back(ChatLine(i, 1));
				CGraphicTextInstance* pk = CGraphicTextInstance::New();
				pk->SetFont(pkFont);
				pk->SetColor(0xFFFFFFFF);
				pk->SetPosition(4.0f, float((i * LINE_STEP) % 580));
				pk->SetValueString(avecTexts[0].back().c_str());
				pk->Update();
				vecLines.push_back(pk);
				vecQuads.push_back(Quads(*pk));
			}
			pkPage = pkFont->GetFontTexture()->GetPage(0);
		}

		// The glyph quads of a laid-out line, placed and coloured as its drawing places them.
		static std::vector<SPDTVertex> Quads(CGraphicTextInstance& rk)
		{
			std::vector<SPDTVertex> vec;
			float x = rk.GetPositionX() - 0.5f;
			const float t = rk.GetPositionY() + 0.5f;
			for (size_t i = 0; i < rk.GetGlyphs().size(); ++i)
			{
				const SGlyphInfo& g = *rk.GetGlyphs()[i];
				const float r = x + float(g.wCellWidth), b = t + float(g.wCellHeight);
				const uint32_t c = rk.GetColors()[i];
				vec.insert(vec.end(), {{x, t, 0.0f, c, g.fLeft, g.fTop}, {x, b, 0.0f, c, g.fLeft, g.fBottom}, {r, t, 0.0f, c, g.fRight, g.fTop},
				                       {x, b, 0.0f, c, g.fLeft, g.fBottom}, {r, b, 0.0f, c, g.fRight, g.fBottom}, {r, t, 0.0f, c, g.fRight, g.fTop}});
				x += g.fAdvance;
			}
			return vec;
		}

		void BeginFrame()
		{
			Bgfx::BeginFrame();
			STATEMANAGER.BeginScene();
			Bgfx::Clear(3, 0xFF000000, 1.0f);
			pkGraphic->SetInterfaceRenderState();
		}

		void EndFrame()
		{
			STATEMANAGER.EndScene();
			Bgfx::EndFrame();
		}
	};

	SWorld& World()
	{
		static SWorld* s_pkWorld = new SWorld;	// lives for the run
		return *s_pkWorld;
	}

	void BM_ChatLinesLaidOutAndDrawn(benchmark::State& rkState)
	{
		SWorld& w = World();
		if (w.vecLines.empty())
		{
			rkState.SkipWithError("no font");
			return;
		}
		int iFrame = 0;
		for (auto _ : rkState)
		{
			const std::vector<std::string>& c_rvecTexts = w.avecTexts[++iFrame & 1];
			w.BeginFrame();
			for (size_t i = 0; i < w.vecLines.size(); ++i)
			{
				w.vecLines[i]->SetValueString(c_rvecTexts[i].c_str());
				w.vecLines[i]->Update();
				w.vecLines[i]->Render();
			}
			w.EndFrame();
		}
		rkState.SetItemsProcessed(rkState.iterations() * LINE_COUNT);
	}
	BENCHMARK(BM_ChatLinesLaidOutAndDrawn)->Unit(benchmark::kMillisecond);

	void BM_TheirGlyphQuadsAlone(benchmark::State& rkState)
	{
		SWorld& w = World();
		if (w.vecQuads.empty() || !w.pkPage)
		{
			rkState.SkipWithError("no font");
			return;
		}
		for (auto _ : rkState)
		{
			w.BeginFrame();
			STATEMANAGER.SetTextureStageModulate(0, D3DTA_DIFFUSE);
			STATEMANAGER.SetFVF(PDT_FVF);
			w.pkPage->SetTextureStage(0);
			for (const std::vector<SPDTVertex>& c_rvec : w.vecQuads)
				STATEMANAGER.DrawPrimitiveUP(D3DPT_TRIANGLELIST, uint32_t(c_rvec.size() / 3), c_rvec.data(), sizeof(SPDTVertex));
			w.EndFrame();
		}
		rkState.SetItemsProcessed(rkState.iterations() * LINE_COUNT);
	}
	BENCHMARK(BM_TheirGlyphQuadsAlone)->Unit(benchmark::kMillisecond);
}
