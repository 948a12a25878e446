#include "tests/graphics/TextTestSupport.h"

#include "graphics/GraphicFontTexture.h"
#include "graphics/GraphicImageTexture.h"
#include "graphics/GraphicText.h"
#include "graphics/ImageQuad.h"
#include "graphics/PythonGraphic.h"
#include "graphics/StateManager.h"
#include "render_bridge/BgfxTexture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	struct SNameCase
	{
		const char* c_szName;
		const char* c_szFace;
		int         iSize;
		bool        bItalic, bBold;
	};

	// Names as the resource manager hands them over: lower case.
	const SNameCase c_akNameCases[] = {
		{"tahoma:14.fnt", "tahoma", 14, false, false},
		{"tahoma:20b.fnt", "tahoma", 20, false, true},
		{"tahoma:12ib.fnt", "tahoma", 12, true, true},
		{"tahoma:12bi.fnt", "tahoma", 12, true, true},
		{"tahoma.fnt", "tahoma", 12, false, false},
		{"noextension", "", 12, false, false},
		{"a:b:9.fnt", "a:b", 9, false, false},
		{"x:123456789.fnt", "x", 1234567, false, false},	// digits after the seventh are ignored
		{"x:.fnt", "x", 0, false, false},
		{"abcdefghijklmnopqrstuvwxyz0123456789:10.fnt", "abcdefghijklmnopqrstuvwxyz01234", 10, false, false},
	};

	class FontNameCases : public testing::TestWithParam<SNameCase> {};
}

TEST_P(FontNameCases, ParsesFaceSizeAndFlags)
{
	const SNameCase& c_rk = GetParam();
	const SFontResourceName c_kName = ParseFontResourceName(c_rk.c_szName);
	EXPECT_EQ(c_kName.strFace, c_rk.c_szFace);
	EXPECT_EQ(c_kName.iSize, c_rk.iSize);
	EXPECT_EQ(c_kName.bItalic, c_rk.bItalic);
	EXPECT_EQ(c_kName.bBold, c_rk.bBold);
}

INSTANTIATE_TEST_SUITE_P(Table, FontNameCases, testing::ValuesIn(c_akNameCases));

namespace
{
	class FontTest : public texttest::CTextTest {};
}

TEST_F(FontTest, MissingFacesFallBackToArialThenTahoma)
{
	MountSampleFonts();
	CGraphicText* pkFont = Font("No Such Face:12.fnt");
	ASSERT_NE(pkFont, nullptr);
	EXPECT_EQ(pkFont->GetFontTexture()->GetLineHeight(), 12);
	CGraphicFontTexture kEmptyName;
	EXPECT_TRUE(kEmptyName.Create("", 12, false, false));	// an empty face name ends on a fall-back too
	EXPECT_STREQ(pkFont->GetFontTexture()->GetFaceName(), "no such face");
}

TEST_F(FontTest, NoFileAnywhereFailsWithDosyasiYok)
{
	UseInstalledFonts(false);
	CaptureStderr();
	EXPECT_EQ(Font("nosuch:12.fnt"), nullptr);
	const std::string c_strErrors = GetCapturedStderr();
	EXPECT_NE(c_strErrors.find("CGraphicFontTexture: yazi tipi dosyasi yok: nosuch (Arial / Tahoma da yok)"), std::string::npos) << c_strErrors;
}

TEST_F(FontTest, FilesThatDoNotOpenFailWithAcilamadi)
{
	// The face's own file opens as no font and neither fall-back is there. (Damaged arial.ttf and
	// tahoma.ttf would not do in one process: a font file's bytes are read once per path for the
	// whole run, and other cases mount the real ones.)
	UseInstalledFonts(false);
	MountPack({{"unopened.ttf", std::string(64, 'x')}});
	CaptureStderr();
	EXPECT_EQ(Font("unopened:12.fnt"), nullptr);	// a face no other case names (the fonts are the process's)
	const std::string c_strErrors = GetCapturedStderr();
	EXPECT_NE(c_strErrors.find("yazi tipi acilamadi: unopened"), std::string::npos) << c_strErrors;
}

// A damaged or empty font file in the root archive is named, and the text takes the next face.
TEST_F(FontTest, DamagedAndEmptyFontFilesAreNamedAndTheTextFallsBack)
{
	UseInstalledFonts(false);
	MountPack({{"arial.ttf", texttest::ReadFile(texttest::c_szLiberationSans)}, {"broken.ttf", "not a font at all"}, {"empty.ttf", ""}});
	struct SCase { const char* c_szFont; const char* c_szLine; } const c_akCases[] = {
		{"broken:12.fnt", "the font file pack:broken.ttf is damaged"},
		{"empty:12.fnt", "the font file pack:empty.ttf is empty or cannot be read"},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szFont);
		CaptureStderr();
		CGraphicText* pkFont = Font(c.c_szFont);
		const std::string c_strErrors = GetCapturedStderr();
		ASSERT_NE(pkFont, nullptr) << c_strErrors;
		EXPECT_EQ(pkFont->GetFontTexture()->GetLineHeight(), 12);
		EXPECT_NE(c_strErrors.find(c.c_szLine), std::string::npos) << c_strErrors;
	}
}

TEST_F(FontTest, InstalledFacesOpenByFamilyName)
{
	UseInstalledFonts(true);
	CGraphicText* pkFont = Font("WenQuanYi Micro Hei:16.fnt");
	ASSERT_NE(pkFont, nullptr);
	CGraphicFontTexture& rkTexture = *pkFont->GetFontTexture();
	const SGlyphInfo* c_pkHangul = rkTexture.GetCharacterInfo(949, u'\uAC00');
	ASSERT_NE(c_pkHangul, nullptr);
	EXPECT_GT(c_pkHangul->fAdvance, 8.0f);
}

TEST_F(FontTest, EmSizesFromTheWindowsMetrics)
{
	MountSampleFonts();
	// Liberation Sans: Windows ascent 1854, descent 434, 2048 units per em.
	const int c_aaiCases[][3] = {
		{9, 8, 9}, {10, 9, 10}, {11, 10, 11}, {12, 11, 12}, {13, 12, 14}, {14, 13, 15}, {15, 13, 15}, {16, 14, 16},
		{17, 15, 17}, {18, 16, 17}, {19, 17, 19}, {20, 18, 20}, {21, 19, 21}, {22, 20, 22}, {23, 21, 23}, {24, 21, 23},
		{25, 22, 25}, {26, 23, 26}, {27, 24, 27}, {28, 25, 28}, {29, 26, 30}, {30, 27, 30}, {31, 28, 31}, {32, 29, 32},
	};
	for (const auto& c_raiCase : c_aaiCases)
	{
		const std::string c_strName = "arial:" + std::to_string(c_raiCase[0]) + ".fnt";
		CGraphicText* pkFont = Font(c_strName.c_str());
		ASSERT_NE(pkFont, nullptr) << c_strName;
		EXPECT_EQ(pkFont->GetFontTexture()->GetEmSize(), c_raiCase[1]) << c_strName;
		EXPECT_EQ(pkFont->GetFontTexture()->GetLineHeight(), c_raiCase[2]) << c_strName;
	}
	CGraphicFontTexture kDirect;
	ASSERT_TRUE(kDirect.Create("arial", -20, false, false));	// a negative size is the em size
	EXPECT_EQ(kDirect.GetEmSize(), 20);
}

TEST_F(FontTest, SizesWhoseLinesDoNotFitAPageFail)
{
	MountSampleFonts();
	CaptureStderr();
	EXPECT_EQ(Font("arial:600.fnt"), nullptr);
	EXPECT_EQ(Font("arial:9999999999.fnt"), nullptr);
	const std::string c_strErrors = GetCapturedStderr();
	EXPECT_NE(c_strErrors.find("sayfaya sigmiyor"), std::string::npos) << c_strErrors;
	EXPECT_NE(Font("arial:400.fnt"), nullptr);
}

TEST_F(FontTest, EachPairRendersOnceAndBackspaceIsTheSpace)
{
	MountSampleFonts();
	CGraphicFontTexture& rkTexture = *Font("arial:12.fnt")->GetFontTexture();
	const SGlyphInfo* c_pkA = rkTexture.GetCharacterInfo(1254, u'A');
	ASSERT_NE(c_pkA, nullptr);
	EXPECT_EQ(rkTexture.GetCharacterInfo(1254, u'A'), c_pkA);
	EXPECT_EQ(rkTexture.GetRenderCount(), 1u);
	const SGlyphInfo* c_pkOtherPage = rkTexture.GetCharacterInfo(949, u'A');	// another code page: its own record
	EXPECT_NE(c_pkOtherPage, c_pkA);
	EXPECT_EQ(rkTexture.GetRenderCount(), 2u);
	const SGlyphInfo* c_pkSpace = rkTexture.GetCharacterInfo(1254, u' ');
	const SGlyphInfo* c_pkBackspace = rkTexture.GetCharacterInfo(1254, u'\b');
	ASSERT_NE(c_pkSpace, nullptr);
	ASSERT_NE(c_pkBackspace, nullptr);
	EXPECT_EQ(c_pkBackspace->fAdvance, c_pkSpace->fAdvance);
	EXPECT_EQ(c_pkBackspace->wCellWidth, c_pkSpace->wCellWidth);
	EXPECT_EQ(c_pkA->wCellHeight, 12);
	EXPECT_FLOAT_EQ(c_pkA->fLeft, 0.0f);
	EXPECT_FLOAT_EQ(c_pkA->fRight, float(c_pkA->wCellWidth) / 512.0f);
}

TEST_F(FontTest, BoldWidensByOnePixelAndCoverageGoesThroughTheGamma)
{
	MountSampleFonts();
	const SGlyphInfo* c_pkRegular = Font("arial:20.fnt")->GetFontTexture()->GetCharacterInfo(1254, u'H');
	const SGlyphInfo* c_pkBold    = Font("arial:20b.fnt")->GetFontTexture()->GetCharacterInfo(1254, u'H');
	ASSERT_NE(c_pkRegular, nullptr);
	ASSERT_NE(c_pkBold, nullptr);
	EXPECT_EQ(c_pkBold->wCellWidth, c_pkRegular->wCellWidth + 1);
	EXPECT_FLOAT_EQ(c_pkBold->fAdvance, c_pkRegular->fAdvance + 1.0f);
	const uint8_t* c_pbyGamma = GetFontGammaTable();
	EXPECT_EQ(c_pbyGamma[0], 0);
	EXPECT_EQ(c_pbyGamma[128], 186);
	EXPECT_EQ(c_pbyGamma[255], 255);
}

TEST_F(FontTest, RowsWrapAndAFullPageOpensTheNextAndDropsTheOldCopy)
{
	MountSampleFonts();
	CGraphicFontTexture& rkTexture = *Font("arial:200.fnt")->GetFontTexture();
	ASSERT_EQ(rkTexture.GetLineHeight(), 200);
	// 200-pixel rows: two fit a page (0 and 201; a third at 402 would pass 511).
	std::set<float> kRowTops;
	const SGlyphInfo* c_pkFirstOnPageOne = nullptr;
	for (char16_t wch = u'A'; wch <= u'Z' && !c_pkFirstOnPageOne; ++wch)
	{
		const SGlyphInfo* c_pk = rkTexture.GetCharacterInfo(1254, wch);
		ASSERT_NE(c_pk, nullptr);
		if (c_pk->wPage == 1)
			c_pkFirstOnPageOne = c_pk;
		else
			kRowTops.insert(c_pk->fTop);
	}
	ASSERT_NE(c_pkFirstOnPageOne, nullptr);
	EXPECT_EQ(kRowTops, (std::set<float>{0.0f, 201.0f / 512.0f}));
	EXPECT_FLOAT_EQ(c_pkFirstOnPageOne->fTop, 0.0f);
	EXPECT_EQ(rkTexture.GetPageCount(), 2u);
	// The finished page keeps no CPU copy once its upload went out; the new one is lockable.
	BeginFrame();
	EndFrameAndCapture();
	int32_t iPitch = 0;
	void*   pvBits = nullptr;
	EXPECT_FALSE(rkTexture.GetPage(0)->Lock(&iPitch, &pvBits));
	ASSERT_TRUE(rkTexture.GetPage(1)->Lock(&iPitch, &pvBits));
	rkTexture.GetPage(1)->Unlock();
	EXPECT_TRUE(rkTexture.UpdateTexture());
}

// The coverage buffer is reused page after page: what the next page sends holds its own cells
// and nothing of the page before (200-pixel letters fill the first page's rows edge to edge).
TEST_F(FontTest, ANewPageSendsOnlyItsOwnCells)
{
	MountSampleFonts();
	CGraphicFontTexture& rkTexture = *Font("arial:200.fnt")->GetFontTexture();
	const SGlyphInfo* c_pkFirstOnPageOne = nullptr;
	for (char16_t wch = u'A'; wch <= u'Z' && !c_pkFirstOnPageOne; ++wch)
	{
		const SGlyphInfo* c_pk = rkTexture.GetCharacterInfo(1254, wch);
		ASSERT_NE(c_pk, nullptr);
		if (c_pk->wPage == 1)
			c_pkFirstOnPageOne = c_pk;
	}
	ASSERT_NE(c_pkFirstOnPageOne, nullptr);
	ASSERT_TRUE(rkTexture.UpdateTexture());
	int32_t iPitch = 0;
	void*   pvBits = nullptr;
	ASSERT_TRUE(rkTexture.GetPage(1)->Lock(&iPitch, &pvBits));
	const int32_t c_iCellRight = c_pkFirstOnPageOne->wCellWidth, c_iCellBottom = c_pkFirstOnPageOne->wCellHeight;
	size_t uCovered = 0, uStray = 0;
	for (int32_t y = 0; y < 512; ++y)
	{
		const uint32_t* c_pdwRow = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pvBits) + size_t(y) * size_t(iPitch));
		for (int32_t x = 0; x < 512; ++x)
		{
			const bool c_bInCell = x < c_iCellRight && y < c_iCellBottom;
			(c_bInCell ? uCovered : uStray) += c_pdwRow[x] != 0 ? 1 : 0;
		}
	}
	rkTexture.GetPage(1)->Unlock();
	EXPECT_GT(uCovered, 1000u);	// the letter itself
	EXPECT_EQ(uStray, 0u);
}

TEST_F(FontTest, ClearingTheResourceFreesItsPagesAndGlyphs)
{
	MountSampleFonts();
	CGraphicText* pkFont = Font("arial:12.fnt");
	pkFont->GetFontTexture()->GetCharacterInfo(1254, u'x');
	pkFont->Clear();
	EXPECT_TRUE(pkFont->IsEmpty());
	EXPECT_EQ(pkFont->GetFontTexture()->GetPageCount(), 0u);
	EXPECT_EQ(pkFont->GetFontTexture()->GetCharacterInfo(1254, u'x'), nullptr);
}

namespace
{
	class GlyphPageTest : public texttest::CTextTest
	{
	protected:
		GlyphPageTest() { m_uWidth = 256; m_uHeight = 64; }
	};
}

// The top of the first page as uploaded, drawn texel for texel: the cells packed left to right
// from the top row, Turkish letters of code page 1254 among them, bold widening each by one.
TEST_F(GlyphPageTest, GoldenTopOfTheFirstPage)
{
	MountSampleFonts();
	CGraphicFontTexture& rkTexture = *Font("arial:14b.fnt")->GetFontTexture();
	for (char16_t wch : std::u16string(u"Ağır şöförü İĞÜŞÇÖ gık 0123456789 AaBbWw"))
		ASSERT_NE(rkTexture.GetCharacterInfo(1254, wch), nullptr);
	ASSERT_TRUE(rkTexture.UpdateTexture());
	BeginFrame(0xFF000000);
	CPythonGraphic kGraphic;
	kGraphic.SetInterfaceRenderState();
	STATEMANAGER.SetTextureStageModulate(0, D3DTA_DIFFUSE);
	const float c_fU = 256.0f / 512.0f, c_fV = 64.0f / 512.0f;
	const SPDTVertex c_akCorners[4] = {{-0.5f, -0.5f, 0.0f, 0xFFFFFFFF, 0.0f, 0.0f}, {255.5f, -0.5f, 0.0f, 0xFFFFFFFF, c_fU, 0.0f},
	                                   {-0.5f, 63.5f, 0.0f, 0xFFFFFFFF, 0.0f, c_fV}, {255.5f, 63.5f, 0.0f, 0xFFFFFFFF, c_fU, c_fV}};
	ASSERT_TRUE(DrawImageQuad(rkTexture.GetPage(0), c_akCorners));
	EXPECT_TRUE(rendertest::MatchesGolden(EndFrameAndCapture(), "text_glyph_page"));
}

namespace
{
	class GlyphPageRowsTest : public texttest::CTextTest
	{
	protected:
		GlyphPageRowsTest() { m_uWidth = 512; m_uHeight = 128; }

		// The top 128 rows of the page as drawn texel for texel (no blending, white diffuse),
		// checked against the page's CPU copy above iCellsBottom (the coverage where cells were
		// packed) and zero below it. The number of rows that hold any coverage.
		int DrawnRowsMatchTheCopy(CGraphicFontTexture& rkTexture, int32_t iCellsBottom)
		{
			EXPECT_TRUE(rkTexture.UpdateTexture());
			BeginFrame(0xFF000000);
			CPythonGraphic kGraphic;
			kGraphic.SetInterfaceRenderState();
			STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
			STATEMANAGER.SetTextureStageModulate(0, D3DTA_DIFFUSE);
			const float c_fV = 128.0f / 512.0f;
			const SPDTVertex c_akCorners[4] = {{-0.5f, -0.5f, 0.0f, 0xFFFFFFFF, 0.0f, 0.0f}, {511.5f, -0.5f, 0.0f, 0xFFFFFFFF, 1.0f, 0.0f},
			                                   {-0.5f, 127.5f, 0.0f, 0xFFFFFFFF, 0.0f, c_fV}, {511.5f, 127.5f, 0.0f, 0xFFFFFFFF, 1.0f, c_fV}};
			EXPECT_TRUE(DrawImageQuad(rkTexture.GetPage(0), c_akCorners));
			const rendertest::SRGBImage c_kShot = EndFrameAndCapture();
			EXPECT_EQ(c_kShot.uWidth, 512u);
			int32_t iPitch = 0;
			void*   pvBits = nullptr;
			const SBgfxRect c_kCells{0, 0, 512, iCellsBottom};
			if (c_kShot.uWidth != 512 || iCellsBottom > 128 || !rkTexture.GetPage(0)->Lock(&iPitch, &pvBits, 0, &c_kCells))
				return -1;
			int iCoveredRows = 0;
			size_t uWrong = 0;
			for (uint32_t y = 0; y < 128; ++y)
			{
				const uint32_t* c_pdwRow = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(pvBits) + size_t(y) * size_t(iPitch));
				bool bCovered = false;
				for (uint32_t x = 0; x < 512; ++x)
				{
					const uint8_t c_byCopy = int32_t(y) < iCellsBottom ? uint8_t(c_pdwRow[x]) : 0;
					bCovered = bCovered || c_byCopy != 0;
					uWrong += std::abs(int(c_kShot.At(x, y)[0]) - int(c_byCopy)) > 1 ? 1 : 0;
				}
				iCoveredRows += bCovered ? 1 : 0;
			}
			rkTexture.GetPage(0)->Unlock();
			EXPECT_EQ(uWrong, 0u);
			return iCoveredRows;
		}
	};
}

// A page's CPU copy grows only as far as its cells reach; what the page holds on the device is
// the same: the cells where they were packed, zero below them, before and after the page fills
// on past its first rows (a second upload into the same page).
TEST_F(GlyphPageRowsTest, APageFilledPastItsFirstRowsDrawsItsCellsAndZeroBelow)
{
	MountSampleFonts();
	CGraphicFontTexture& rkTexture = *Font("arial:14.fnt")->GetFontTexture();
	for (char16_t wch = u'A'; wch <= u'Z'; ++wch)
		ASSERT_NE(rkTexture.GetCharacterInfo(1254, wch), nullptr);
	const int c_iFirstRows = DrawnRowsMatchTheCopy(rkTexture, rkTexture.GetLineHeight());
	EXPECT_GT(c_iFirstRows, 4);
	EXPECT_LT(c_iFirstRows, rkTexture.GetLineHeight() + 1) << "one row of cells";
	const SGlyphInfo* c_pkLast = nullptr;
	for (char16_t wch = 0x20; wch < 0x17F && rkTexture.GetPageCount() == 1; ++wch)
		if (const SGlyphInfo* c_pk = rkTexture.GetCharacterInfo(1254, wch))
			c_pkLast = c_pk;
	ASSERT_NE(c_pkLast, nullptr);
	ASSERT_GT(c_pkLast->fTop * 512.0f, float(rkTexture.GetLineHeight()) * 2.0f) << "cells on a third row";
	const int c_iLaterRows = DrawnRowsMatchTheCopy(rkTexture, int32_t(c_pkLast->fBottom * 512.0f + 0.5f));
	EXPECT_GT(c_iLaterRows, 2 * c_iFirstRows);
}
