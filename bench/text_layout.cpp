// 2000 chat lines (names in colour runs, hyperlinks, Turkish letters of code page 1254) laid out
// again and drawn every frame, against the same glyph quads, made once, drawn alone with one
// draw per line, in the same run. Headless, on llvmpipe with Debian's Liberation Sans found
// through a fontconfig file of the run's own folder. Report the ratio.
//
// Two more pairs, with FreeType used directly as the baseline:
// - laying out plain code page 1254 text of 10, 100 and 1000 characters (`TextLaidOut`) against a
//   FreeType user's loop over the same bytes: a byte table to UTF-16, a hash-map glyph cache,
//   the glyph and colour lists and the pen (`UserLoopLaidOut`);
// - a new font of the face, 217 characters of code page 1254 rendered into its page and the page
//   uploaded (`NewFontRasterised`) against FreeType opening the same file, loading, rendering and
//   copying the same characters into a coverage page at the client's pixel size and mode
//   (`UserLoopRasterised`).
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

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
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

namespace
{
	const char c_szLiberationSansFile[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

	// Plain text of the code page (Turkish letters among ASCII), the given length, two variants.
	std::string PlainText(size_t uLength, int iVariant)
	{
		static const char c_szWords[] = "ak\xFE" "am merhaba bug\xFC" "n K\xFDl\xFD\xE7 \xE7\xF0\xFD\xF6\xFE\xFC yolda ";
		std::string str;
		for (size_t i = 0; str.size() < uLength; ++i)
			str += c_szWords[(i * 7 + size_t(iVariant) * 3) % (sizeof(c_szWords) - 1)];
		return str;
	}

	// The 217 characters from 0x20 up that code page 1254 maps.
	std::u16string CodePageCharacters()
	{
		std::u16string str;
		for (int i = 0x20; i < 0x100; ++i)
		{
			const char ch = char(i);
			std::u16string strOne;
			if (ConvertCodePageToWide(1254, &ch, 1, strOne) && strOne.size() == 1 && strOne[0] != u'\xFFFD')
				str += strOne[0];
		}
		return str;
	}

	struct SUserGlyph
	{
		float fAdvance = 0.0f;
		int   iWidth = 0, iHeight = 0;
	};

	// A FreeType user's own glyph cache: code point to glyph in a hash map, the bitmaps copied
	// into one coverage page.
	struct SUserFont
	{
		FT_Library pkLibrary = nullptr;
		FT_Face    pkFace    = nullptr;
		bool       bMonochrome = false;
		std::unordered_map<char32_t, SUserGlyph> kGlyphs;
		std::vector<uint8_t> vecPage = std::vector<uint8_t>(size_t(CGraphicFontTexture::PAGE_SIZE) * CGraphicFontTexture::PAGE_SIZE);
		int iPenX = 0, iPenY = 0, iRowHeight = 0;

		// At the pixel size and in the mode the client's font of the face chose (the face's
		// grid-fitting table asks for black-and-white glyphs at small sizes).
		bool Open(int iPixels, bool bMono)
		{
			bMonochrome = bMono;
			if (!pkLibrary && FT_Init_FreeType(&pkLibrary) != 0)
				return false;
			if (FT_New_Face(pkLibrary, c_szLiberationSansFile, 0, &pkFace) != 0)
				return false;
			FT_Select_Charmap(pkFace, FT_ENCODING_UNICODE);
			return FT_Set_Pixel_Sizes(pkFace, 0, FT_UInt(iPixels)) == 0;
		}
		void Close()
		{
			if (pkFace)
				FT_Done_Face(pkFace);
			pkFace = nullptr;
			kGlyphs.clear();
			iPenX = iPenY = iRowHeight = 0;
		}
		const SUserGlyph* Get(char32_t ch)
		{
			auto it = kGlyphs.find(ch);
			if (it != kGlyphs.end())
				return &it->second;
			if (FT_Load_Char(pkFace, ch, bMonochrome ? FT_LOAD_TARGET_MONO : FT_LOAD_DEFAULT) != 0
				|| FT_Render_Glyph(pkFace->glyph, bMonochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
				return nullptr;
			const FT_Bitmap& c_rkBitmap = pkFace->glyph->bitmap;
			const int c_iW = int(c_rkBitmap.width), c_iH = int(c_rkBitmap.rows), c_iPage = CGraphicFontTexture::PAGE_SIZE;
			if (iPenX + c_iW + 1 >= c_iPage)
			{
				iPenX = 0;
				iPenY += iRowHeight + 1;
				iRowHeight = 0;
			}
			if (iPenY + c_iH < c_iPage)
				for (int y = 0; y < c_iH; ++y)
				{
					const uint8_t* c_pbySource = c_rkBitmap.buffer + ptrdiff_t(y) * c_rkBitmap.pitch;
					uint8_t* pbyRow = &vecPage[size_t(iPenY + y) * c_iPage + size_t(iPenX)];
					if (c_rkBitmap.pixel_mode == FT_PIXEL_MODE_MONO)
						for (int x = 0; x < c_iW; ++x)
							pbyRow[x] = (c_pbySource[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
					else
						std::memcpy(pbyRow, c_pbySource, size_t(c_iW));
				}
			iPenX += c_iW + 1;
			iRowHeight = std::max(iRowHeight, c_iH);
			SUserGlyph& rk = kGlyphs[ch];
			rk.fAdvance = float((pkFace->glyph->advance.x + 63) >> 6);
			rk.iWidth = c_iW;
			rk.iHeight = c_iH;
			return &rk;
		}
	};

	const std::vector<size_t> c_vecLengths = {10, 100, 1000};

	void BM_TextLaidOut(benchmark::State& rkState)
	{
		SWorld& w = World();
		if (!w.pkFont || w.pkFont->IsEmpty())
		{
			rkState.SkipWithError("no font");
			return;
		}
		const size_t c_uLength = size_t(rkState.range(0));
		const std::string c_astrTexts[2] = {PlainText(c_uLength, 0), PlainText(c_uLength, 1)};
		CGraphicTextInstance* pk = CGraphicTextInstance::New();
		pk->SetFont(w.pkFont);
		pk->SetColor(0xFFFFFFFF);
		int iRound = 0;
		for (auto _ : rkState)
		{
			pk->SetValueString(c_astrTexts[++iRound & 1].c_str());
			pk->Update();
			benchmark::DoNotOptimize(pk->GetGlyphs().data());
		}
		CGraphicTextInstance::Delete(pk);
		rkState.SetItemsProcessed(rkState.iterations() * int64_t(c_uLength));
	}
	BENCHMARK(BM_TextLaidOut)->Arg(10)->Arg(100)->Arg(1000);

	void BM_UserLoopLaidOut(benchmark::State& rkState)
	{
		static SUserFont* s_pkFont = nullptr;
		if (!s_pkFont)
		{
			s_pkFont = new SUserFont;
			const CGraphicFontTexture* c_pkClient = World().pkFont ? World().pkFont->GetFontTexture() : nullptr;
			if (!c_pkClient || !s_pkFont->Open(c_pkClient->GetEmSize(), c_pkClient->IsMonochrome()))
			{
				rkState.SkipWithError("no font");
				return;
			}
		}
		// The byte table a user makes once.
		char16_t awTable[256];
		for (int i = 0; i < 256; ++i)
		{
			const char ch = char(i);
			std::u16string strOne;
			awTable[i] = ConvertCodePageToWide(1254, &ch, 1, strOne) && strOne.size() == 1 ? strOne[0] : u'?';
		}
		const size_t c_uLength = size_t(rkState.range(0));
		const std::string c_astrTexts[2] = {PlainText(c_uLength, 0), PlainText(c_uLength, 1)};
		std::vector<const SUserGlyph*> vecGlyphs;
		std::vector<uint32_t> vecColors;
		int iRound = 0;
		for (auto _ : rkState)
		{
			const std::string& c_rstr = c_astrTexts[++iRound & 1];
			vecGlyphs.clear();
			vecColors.clear();
			float fPen = 0.0f;
			int   iHeight = 0;
			for (char ch : c_rstr)
			{
				const SUserGlyph* c_pk = s_pkFont->Get(awTable[uint8_t(ch)]);
				if (!c_pk)
					continue;
				vecGlyphs.push_back(c_pk);
				vecColors.push_back(0xFFFFFFFF);
				fPen += c_pk->fAdvance;
				iHeight = std::max(iHeight, c_pk->iHeight);
			}
			benchmark::DoNotOptimize(fPen);
			benchmark::DoNotOptimize(iHeight);
			benchmark::DoNotOptimize(vecGlyphs.data());
		}
		rkState.SetItemsProcessed(rkState.iterations() * int64_t(c_uLength));
	}
	BENCHMARK(BM_UserLoopLaidOut)->Arg(10)->Arg(100)->Arg(1000);

	void BM_NewFontRasterised(benchmark::State& rkState)
	{
		World();	// the device and the fonts of the run
		const std::u16string c_strCharacters = CodePageCharacters();
		int iRound = 0;
		for (auto _ : rkState)
		{
			CGraphicFontTexture kFont;
			if (!kFont.Create("Liberation Sans", 12, false, false))
			{
				rkState.SkipWithError("no font");
				return;
			}
			for (char16_t wch : c_strCharacters)
				benchmark::DoNotOptimize(kFont.GetCharacterInfo(1254, wch));
			kFont.UpdateTexture();
			// The device frees released textures at a frame's end: one now and then, not timed.
			if ((++iRound & 31) == 0)
			{
				rkState.PauseTiming();
				World().BeginFrame();
				World().EndFrame();
				rkState.ResumeTiming();
			}
		}
		rkState.counters["glyphs"] = double(c_strCharacters.size());
	}
	BENCHMARK(BM_NewFontRasterised)->Unit(benchmark::kMicrosecond);

	void BM_UserLoopRasterised(benchmark::State& rkState)
	{
		const std::u16string c_strCharacters = CodePageCharacters();
		const CGraphicFontTexture* c_pkClient = World().pkFont ? World().pkFont->GetFontTexture() : nullptr;
		SUserFont kFont;
		for (auto _ : rkState)
		{
			if (!c_pkClient || !kFont.Open(c_pkClient->GetEmSize(), c_pkClient->IsMonochrome()))
			{
				rkState.SkipWithError("no font");
				return;
			}
			for (char16_t wch : c_strCharacters)
				benchmark::DoNotOptimize(kFont.Get(wch));
			kFont.Close();
		}
		rkState.counters["glyphs"] = double(c_strCharacters.size());
	}
	BENCHMARK(BM_UserLoopRasterised)->Unit(benchmark::kMicrosecond);
}
