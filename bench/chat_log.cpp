// Per frame, 40 chat lines (names in colour runs, hyperlinks, Turkish letters of code page 1254)
// appended to the chat's log, then an EDIT set of 30 visible lines updated and drawn; against
// the same texts laid out in a ring of 300 text instances and the newest 30 drawn alone, the
// loop of text_layout, in the same run. What the chat adds is its log, its pool and its set
// bookkeeping. Headless, on llvmpipe with Debian's DejaVu Sans as "tahoma.ttf" in a root archive
// of the run's own folder (the chat's "Tahoma" faces). Report the ratio (aim: at most 1.33).
#include "BenchSupport.h"
#include "base/ResourceManager.h"
#include "base/TextCodePage.h"
#include "base/UldaPackManager.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicText.h"
#include "graphics/GraphicTextInstance.h"
#include "graphics/PythonGraphic.h"
#include "graphics/StateManager.h"
#include "platform/Env.h"
#include "platform/File.h"
#include "platform/FontRegistry.h"
#include "render_bridge/BgfxBridge.h"
#include "social/PythonChat.h"
#include "tools/packwriter/PackWriter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
	enum { LINES_PER_FRAME = 40, RING = 300, VISIBLE = 30, LINE_STEP = 17 };

	std::string ChatLine(int i)
	{
		return "|cFFFFC000[Oyuncu" + std::to_string(i % 97) + "]|r : " + (i & 1 ? "merhaba, bug\xFC" "n " : "ak\xFE" "am ") +
			"|cFF80C0FF|Hitem:" + std::to_string(19 + i % 7) + ":0|h[K\xFDl\xFD\xE7]|h|r " + std::to_string(i * 7) +
			" \xE7\xF0\xFD\xF6\xFE\xFC";
	}

	struct SWorld
	{
		SPackKeySet                       kKeys;
		CGraphicDevice                    kDevice;
		std::unique_ptr<CUldaPackManager> pkPacks;
		std::unique_ptr<CResourceManager> pkResources;
		CPythonGraphic*                   pkGraphic = nullptr;
		CPythonChat*                      pkChat = nullptr;
		CResource*                        pkFont = nullptr;
		std::vector<CGraphicTextInstance*> vecRing;
		std::vector<std::string>          vecTexts;

		SWorld()
		{
			benchsupport::UseOffscreenDisplay();
			kDevice.Create(nullptr, 800, 600);
			const std::string c_strFolder = benchsupport::EnterScratchFolder("k4_bench_chat_log", false);
			benchsupport::UseFontFolders(c_strFolder, {"/usr/share/fonts/truetype/dejavu"});
			pkPacks     = std::make_unique<CUldaPackManager>();
			if (!benchsupport::MakePackKeys(kKeys))
				return;
			std::ifstream kIn("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
			std::stringstream kFont;
			kFont << kIn.rdbuf();
			const std::string c_strFont = kFont.str();
			CPackWriter kWriter(kKeys, 1);
			std::string strError;
			if (!kWriter.AddEntry("tahoma.ttf", c_strFont.data(), c_strFont.size(), 0, &strError) ||
			    !kWriter.Write("k4bench_chat_log.pck", &strError) || !pkPacks->RegisterRootPack("k4bench_chat_log"))
				return;
			pkResources = std::make_unique<CResourceManager>();
			pkResources->RegisterResourceFactory("fnt", NewGraphicText);
			pkGraphic = new CPythonGraphic;
			SetTextCodePage(1254);
			pkFont = CPythonChat::GetChatFont();
			if (!pkFont)
				return;
			pkFont->AddRef();	// the first reference loads it
			if (pkFont->IsEmpty())
				return;
			for (int i = 0; i < 4 * LINES_PER_FRAME; ++i)
				vecTexts.push_back(ChatLine(i));
			for (int i = 0; i < RING; ++i)
			{
				CGraphicTextInstance* pk = CGraphicTextInstance::New();
				pk->SetFont(pkFont);
				pk->SetBadgeTags(true);
				vecRing.push_back(pk);
			}
			pkChat = new CPythonChat;
			pkChat->CreateChatSet(0);
			pkChat->SetPosition(0, 4, 590);
			pkChat->SetHeight(0, VISIBLE * LINE_STEP - 30);
			pkChat->SetBoardState(0, CPythonChat::BOARD_STATE_EDIT);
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

	void BM_ChatAppendUpdateAndDrawASet(benchmark::State& rkState)
	{
		SWorld& w = World();
		if (!w.pkChat)
		{
			rkState.SkipWithError("no font");
			return;
		}
		size_t uNext = 0;
		for (auto _ : rkState)
		{
			for (int i = 0; i < LINES_PER_FRAME; ++i)
				w.pkChat->AppendChat(i % 7, w.vecTexts[uNext++ % w.vecTexts.size()].c_str());
			w.BeginFrame();
			w.pkChat->Update(0);
			w.pkChat->Render(0);
			w.EndFrame();
		}
		rkState.SetItemsProcessed(rkState.iterations() * LINES_PER_FRAME);
	}
	BENCHMARK(BM_ChatAppendUpdateAndDrawASet)->Unit(benchmark::kMillisecond);

	void BM_TheSameTextsLaidOutAndDrawnAlone(benchmark::State& rkState)
	{
		SWorld& w = World();
		if (w.vecRing.empty())
		{
			rkState.SkipWithError("no font");
			return;
		}
		size_t uNext = 0, uSlot = 0;
		for (auto _ : rkState)
		{
			for (int i = 0; i < LINES_PER_FRAME; ++i)
			{
				CGraphicTextInstance* pk = w.vecRing[uSlot++ % RING];
				pk->SetValueString(w.vecTexts[uNext++ % w.vecTexts.size()].c_str());
				pk->Update();
			}
			w.BeginFrame();
			for (int k = 0; k < VISIBLE; ++k)
			{
				CGraphicTextInstance* pk = w.vecRing[(uSlot + RING - VISIBLE + size_t(k)) % RING];
				pk->SetPosition(4.0f, float(590 - (VISIBLE - k) * LINE_STEP), 0.0f);
				pk->SetColor(0xFFFFFFFF);
				pk->Update();
				pk->Render();
			}
			w.EndFrame();
		}
		rkState.SetItemsProcessed(rkState.iterations() * LINES_PER_FRAME);
	}
	BENCHMARK(BM_TheSameTextsLaidOutAndDrawnAlone)->Unit(benchmark::kMillisecond);
}
