/*
 * Rasterizes characters with FreeType into a coverage buffer in memory and copies the changed rows
 * into page textures. Create opens a face, derives its em size and line height and adds the first
 * page. A look-up finds the character's slot; while that is empty, __RenderGlyph packs a new cell
 * at the pen position and records its texture coordinates. One buffer serves whichever page is
 * being filled, so UpdateTexture has to send its dirty rows before __AppendPage starts another.
 */
#include "graphics/GraphicFontTexture.h"

#include "base/Debug.h"
#include "base/FontFile.h"
#include "graphics/GraphicImageTexture.h"
#include "render_bridge/BgfxTexture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GASP_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
	uint8_t s_abyGamma[256];

}

FT_LibraryRec_* GetFontLibrary()
{
	static FT_Library s_pkLibrary = nullptr;
	if (s_pkLibrary)
		return s_pkLibrary;
	if (FT_Init_FreeType(&s_pkLibrary) != 0)
	{
		s_pkLibrary = nullptr;
		return nullptr;
	}
	// Filled together with the library, so the table holds zeros until the first successful call.
	// Example: 128 gives 255 * (128 / 255)^(1 / 2.2) = 186.4, stored as 186.
	for (int i = 0; i < 256; ++i)
		s_abyGamma[i] = uint8_t(int(255.0 * std::pow(i / 255.0, 0.45454545454545453) + 0.5));
	return s_pkLibrary;
}

const uint8_t* GetFontGammaTable()
{
	GetFontLibrary();
	return s_abyGamma;
}

FT_FaceRec_* OpenFontFaceWithFallbacks(const char* c_szFaceName, bool* pbFileFound)
{
	if (pbFileFound)
		*pbFileFound = false;
	FT_Library pkLibrary = GetFontLibrary();
	if (!pkLibrary)
		return nullptr;
	for (const char* c_szTry : {c_szFaceName ? c_szFaceName : "", "Arial", "Tahoma"})
	{
		std::string strPath;
		int         iFaceIndex = 0;
		if (!ResolveFontFacePath(c_szTry, strPath, &iFaceIndex))
			continue;
		if (pbFileFound)
			*pbFileFound = true;
		// A file that is there but gives no usable face is named before the next face is tried:
		// the text would otherwise change its face without a word.
		const std::vector<uint8_t>* c_pvecBytes = LoadFontFileBytes(strPath.c_str());
		if (!c_pvecBytes || c_pvecBytes->empty())
		{
			TraceError("CGraphicFontTexture: the font file %s is empty or cannot be read; the next face is tried", strPath.c_str());
			continue;
		}
		FT_Face pkFace = nullptr;
		// FreeType reads from this memory without copying it, so the bytes must outlive the face.
		const FT_Error c_iError = FT_New_Memory_Face(pkLibrary, c_pvecBytes->data(), FT_Long(c_pvecBytes->size()), iFaceIndex, &pkFace);
		if (c_iError != 0)
		{
			TraceError("CGraphicFontTexture: the font file %s is damaged (FreeType error %d); the next face is tried", strPath.c_str(), int(c_iError));
			continue;
		}
		// Glyph pages are drawn from outlines at any size: a face of colour bitmaps alone has none.
		if (!FT_IS_SCALABLE(pkFace) && FT_HAS_COLOR(pkFace))
		{
			TraceError("CGraphicFontTexture: the font file %s holds only colour bitmaps, no outlines; the next face is tried", strPath.c_str());
			FT_Done_Face(pkFace);
			continue;
		}
		return pkFace;
	}
	return nullptr;
}

CGraphicFontTexture::CGraphicFontTexture() { Initialize(); }

CGraphicFontTexture::~CGraphicFontTexture() { Destroy(); }

void CGraphicFontTexture::Initialize()
{
	CGraphicTexture::Initialize();
	m_iPageWidth = m_iPageHeight = 0;
	// A top greater than the bottom is the empty range: the min and max of the first cell then set
	// both ends.
	m_iDirtyTop    = PAGE_SIZE;
	m_iDirtyBottom = 0;
	m_bDirty       = false;
	m_pkFace       = nullptr;
	m_iAscent = m_iLineHeight = 0;
	m_bMonochrome = m_bBold = m_bItalic = false;
	m_iEmSize = 0;
	m_szFaceName[0] = '\0';
	m_iRequestedSize = 0;
	m_iCurrentPage   = -1;
	m_iPenX = m_iRowTop = m_iRowHeight = 0;
	m_iClearedRows   = 0;
	m_uRenderCount   = 0;
}

void CGraphicFontTexture::Destroy()
{
	if (m_pkFace)
		FT_Done_Face(m_pkFace);
	m_pkFace = nullptr;
	DestroyDeviceObjects();
	m_vecPages.clear();
	m_vecCodePages.clear();
	// GetCharacterInfo reads this raw pointer first, so it must not outlast the code pages.
	m_pkLastCodePage = nullptr;
	m_kGlyphRecords.clear();
	m_pbyPixels.reset();
	Initialize();
}

bool CGraphicFontTexture::Create(const char* c_szFaceName, int iSize, bool bItalic, bool bBold)
{
	Destroy();
	std::strncpy(m_szFaceName, c_szFaceName ? c_szFaceName : "", FACE_NAME_MAX);
	m_szFaceName[FACE_NAME_MAX] = '\0';
	m_iRequestedSize = iSize;
	m_bItalic        = bItalic;
	m_bBold          = bBold;
	if (!__LoadFace())
		return false;
	m_iPageWidth  = PAGE_SIZE;
	m_iPageHeight = PAGE_SIZE;
	// Rows are cleared as the cells reach them (__ClearRowsTo).
	m_pbyPixels.reset(new uint8_t[size_t(PAGE_SIZE) * PAGE_SIZE]);
	if (!__AppendPage())
	{
		Destroy();
		return false;
	}
	return true;
}

bool CGraphicFontTexture::__LoadFace()
{
	if (!GetFontLibrary())
		return false;

	bool bFileFound = false;
	m_pkFace = OpenFontFaceWithFallbacks(m_szFaceName, &bFileFound);
	if (!m_pkFace)
	{
		TraceError("CGraphicFontTexture: yazi tipi %s: %s (Arial / Tahoma da yok)", bFileFound ? "acilamadi" : "dosyasi yok", m_szFaceName);
		return false;
	}

	FT_Select_Charmap(m_pkFace, FT_ENCODING_UNICODE);
	// FreeType gives the descender as a negative number, while the Windows values of the OS/2
	// table are both distances from the baseline and take precedence when present. A version of
	// 0xFFFF marks a font without that table.
	int32_t iAscent = m_pkFace->ascender, iDescent = -m_pkFace->descender;
	const TT_OS2* c_pkOS2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m_pkFace, FT_SFNT_OS2));
	if (c_pkOS2 && c_pkOS2->version != 0xFFFF && c_pkOS2->usWinAscent + c_pkOS2->usWinDescent != 0)
	{
		iAscent  = c_pkOS2->usWinAscent;
		iDescent = c_pkOS2->usWinDescent;
	}
	const int64_t c_iUnitsPerEm = m_pkFace->units_per_EM ? m_pkFace->units_per_EM : 2048;
	int64_t iEm = 0;
	// A positive size asks for ascent plus descent, a negative one for the em size itself; 0 ends
	// as em 1. Example with 2048 units per em, ascent 1854 and descent 434: size 16 gives em
	// (32768 + 1144) / 2288 = 14, ascent 13, descent 3 and line height 16, while size -16 gives em
	// 16.
	if (m_iRequestedSize > 0)
	{
		const int64_t c_iHeight  = int64_t(iAscent) + iDescent;
		const int64_t c_iDivisor = c_iHeight > 0 ? c_iHeight : c_iUnitsPerEm;
		iEm = (int64_t(m_iRequestedSize) * c_iUnitsPerEm + c_iDivisor / 2) / c_iDivisor;
	}
	else
		iEm = -int64_t(m_iRequestedSize);
	iEm = std::clamp<int64_t>(iEm, 1, 1 << 20);
	m_iEmSize     = int32_t(iEm);
	m_iAscent     = int32_t((iEm * iAscent + c_iUnitsPerEm / 2) / c_iUnitsPerEm);
	m_iLineHeight = m_iAscent + int32_t((iEm * iDescent + c_iUnitsPerEm / 2) / c_iUnitsPerEm);
	// A cell as tall as the page would open a page per glyph.
	if (m_iLineHeight >= PAGE_SIZE - 1 || FT_Set_Pixel_Sizes(m_pkFace, 0, FT_UInt(m_iEmSize)) != 0)
	{
		if (m_iLineHeight >= PAGE_SIZE - 1)
			TraceError("CGraphicFontTexture: yazi tipi %s: boyut %d sayfaya sigmiyor (satir %d piksel)", m_szFaceName, m_iRequestedSize, m_iLineHeight);
		FT_Done_Face(m_pkFace);
		m_pkFace = nullptr;
		return false;
	}
	const FT_Int c_iGasp = FT_Get_Gasp(m_pkFace, FT_UInt(m_iEmSize));
	// Smoothing is given up only where the font's gasp table answers for this size without the
	// gray flag; a font with no such table is smoothed.
	m_bMonochrome = c_iGasp != FT_GASP_NO_TABLE && (c_iGasp & FT_GASP_DO_GRAY) == 0;
	return true;
}

bool CGraphicFontTexture::__AppendPage()
{
	auto pkPage = std::make_unique<CGraphicImageTexture>();
	if (!pkPage->Create(PAGE_SIZE, PAGE_SIZE, CGraphicImageTexture::D3DFMT_A8R8G8B8))
		return false;
	if (!m_vecPages.empty())
		m_vecPages.back()->ReleaseCpuCopy();
	// A new page is clear on the device: only the rows its cells reach are sent.
	m_iClearedRows = 0;
	m_iDirtyTop    = PAGE_SIZE;
	m_iDirtyBottom = 0;
	m_vecPages.push_back(std::move(pkPage));
	if (m_iCurrentPage < 0)
		SelectTexture(0);
	return true;
}

// The page's rows above iBottom hold coverage (0 where no cell is); the rest are not yet written.
void CGraphicFontTexture::__ClearRowsTo(int32_t iBottom)
{
	if (iBottom <= m_iClearedRows)
		return;
	// Only rows not reached before are zeroed, as clearing from the top would wipe cells already
	// drawn. After __AppendPage the buffer still holds the previous page, so its rows are cleared
	// anew.
	std::memset(m_pbyPixels.get() + size_t(m_iClearedRows) * PAGE_SIZE, 0, size_t(iBottom - m_iClearedRows) * PAGE_SIZE);
	m_iClearedRows = iBottom;
}

// The place of the pair's record, its block made on first use.
const SGlyphInfo** CGraphicFontTexture::__GlyphSlot(uint16_t wCodePage, char16_t wch)
{
	// The code page looked up last stands last.
	size_t uAt = 0;
	while (uAt < m_vecCodePages.size() && m_vecCodePages[uAt]->wCodePage != wCodePage)
		++uAt;
	if (uAt == m_vecCodePages.size())
	{
		m_vecCodePages.push_back(std::make_unique<SCodePageGlyphs>());
		m_vecCodePages.back()->wCodePage = wCodePage;
	}
	else
		std::swap(m_vecCodePages[uAt], m_vecCodePages.back());
	SCodePageGlyphs* pkCodePage = m_vecCodePages.back().get();
	// The pointer stays valid when the vector grows or swaps, since unique_ptr holds the entries.
	m_pkLastCodePage = pkCodePage;
	std::unique_ptr<SGlyphBlock>& rpkBlock = pkCodePage->apkBlocks[uint16_t(wch) >> 8];
	if (!rpkBlock)
		rpkBlock = std::make_unique<SGlyphBlock>();
	return &rpkBlock->apkGlyphs[uint16_t(wch) & 0xFF];
}

const SGlyphInfo* CGraphicFontTexture::__FindOrRenderCharacter(uint16_t wCodePage, char16_t wch)
{
	const SGlyphInfo** ppkSlot = __GlyphSlot(wCodePage, wch);
	// A failed render leaves the slot null, so the character is tried again at the next look-up.
	// The code page is only part of the key: the drawing depends on the character alone.
	if (!*ppkSlot)
		*ppkSlot = __RenderGlyph(wch);
	return *ppkSlot;
}

const SGlyphInfo* CGraphicFontTexture::__RenderGlyph(char16_t wch)
{
	if (!m_pkFace || m_vecPages.empty())
		return nullptr;
	const char16_t c_wchDrawn = wch == 8 ? u' ' : wch;
	// A character the face lacks gives index 0, the face's missing-glyph shape, and is cached like
	// the others.
	const FT_UInt  c_uIndex   = FT_Get_Char_Index(m_pkFace, FT_ULong(c_wchDrawn));
	if (FT_Load_Glyph(m_pkFace, c_uIndex, m_bMonochrome ? FT_LOAD_TARGET_MONO : FT_LOAD_DEFAULT) != 0)
		return nullptr;
	FT_GlyphSlot pkSlot = m_pkFace->glyph;
	// The slant shears the outline, so it has to come between loading and rendering.
	if (m_bItalic)
		FT_GlyphSlot_Oblique(pkSlot);
	if (FT_Render_Glyph(pkSlot, m_bMonochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
		return nullptr;
	++m_uRenderCount;

	const FT_Bitmap& c_rkBitmap = pkSlot->bitmap;
	const int32_t c_iW = int32_t(c_rkBitmap.width), c_iL = pkSlot->bitmap_left, c_iT = pkSlot->bitmap_top;
	// The advance is in 1/64 pixel and is rounded up: 464 (7.25 pixels) gives 8.
	const int32_t c_iAdvance = int32_t((pkSlot->advance.x + 63) >> 6);
	const int32_t c_iBold    = m_bBold ? 1 : 0;
	const int32_t c_iLeftPad = c_iL > 0 ? c_iL : 0;
	// The cell holds left bearing, bitmap, right bearing and a spare column, plus one more for
	// bold. Example: bearing 1, bitmap 6 and advance 8 give 1 + 0 + 1 + 6 + 1 = 9. Negative
	// bearings add no padding.
	int32_t iCellWidth = 1 + c_iBold + c_iLeftPad + c_iW;
	if (c_iAdvance - c_iL - c_iW > 0)
		iCellWidth += c_iAdvance - c_iL - c_iW;
	const int32_t c_iCellHeight = m_iLineHeight;

	// A full row is followed by the next one with a gap of one pixel. Example: with a line height
	// of 16 the rows start at 0, 17, 34 and so on; the one at 510 no longer fits, so a page holds
	// 30 rows.
	if (m_iPenX + iCellWidth >= m_iPageWidth - 1)
	{
		m_iRowTop += m_iRowHeight + 1;
		m_iRowHeight = 0;
		m_iPenX      = 0;
	}
	if (m_iRowTop + c_iCellHeight >= m_iPageHeight - 1)
	{
		// The upload comes first: __AppendPage resets the dirty range and the cleared rows, so
		// unsent cells would be lost.
		if (!UpdateTexture() || !__AppendPage())
			return nullptr;
		m_iRowTop = 0;
	}

	const int32_t c_iCellRight = std::min(m_iPenX + iCellWidth, m_iPageWidth);
	const int32_t c_iCellBottom = std::min(m_iRowTop + c_iCellHeight, m_iPageHeight);
	__ClearRowsTo(c_iCellBottom);
	// bitmap_top counts up from the baseline, which lies m_iAscent below the row top: ascent 13
	// and top 10 start the bitmap 3 rows down. Pixels outside the cell are skipped below, so they
	// do not reach neighbouring cells.
	const int32_t c_iDestX = m_iPenX + c_iLeftPad, c_iDestY = m_iRowTop + m_iAscent - c_iT;
	const uint8_t* c_pbyGamma = GetFontGammaTable();
	for (int32_t y = 0; y < int32_t(c_rkBitmap.rows); ++y)
	{
		const int32_t c_iRow = c_iDestY + y;
		if (c_iRow < m_iRowTop || c_iRow >= c_iCellBottom)
			continue;
		const uint8_t* c_pbySource = c_rkBitmap.buffer + ptrdiff_t(y) * c_rkBitmap.pitch;
		uint8_t* pbyRow = m_pbyPixels.get() + size_t(c_iRow) * size_t(m_iPageWidth);
		for (int32_t x = 0; x < c_iW; ++x)
		{
			const int32_t c_iCol = c_iDestX + x;
			if (c_iCol < m_iPenX || c_iCol >= c_iCellRight)
				continue;
			// Monochrome rows hold eight pixels a byte, the leftmost in the high bit: x = 10 is
			// byte 1, mask 0x20.
			if (c_rkBitmap.pixel_mode == FT_PIXEL_MODE_MONO)
				pbyRow[c_iCol] = (c_pbySource[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
			else
				pbyRow[c_iCol] = c_pbyGamma[c_pbySource[x]];
		}
	}
	if (m_bBold)
		for (int32_t y = m_iRowTop; y < c_iCellBottom; ++y)
		{
			uint8_t* pbyRow = m_pbyPixels.get() + size_t(y) * size_t(m_iPageWidth);
			// Bold takes the larger of a pixel and its left neighbour. Going right to left reads
			// neighbours not yet changed; the other way one pixel would smear across the rest of
			// the cell. Example: 0, 200, 0, 0 becomes 0, 200, 200, 0.
			for (int32_t x = c_iCellRight - 1; x >= m_iPenX + 1; --x)
				pbyRow[x] = std::max(pbyRow[x], pbyRow[x - 1]);
		}
	m_iDirtyTop    = std::min(m_iDirtyTop, m_iRowTop);
	m_iDirtyBottom = std::max(m_iDirtyBottom, c_iCellBottom);

	SGlyphInfo kInfo;
	kInfo.wPage       = uint16_t(m_vecPages.size() - 1);
	kInfo.wCellWidth  = uint16_t(iCellWidth);
	kInfo.wCellHeight = uint16_t(c_iCellHeight);
	kInfo.fLeft       = float(m_iPenX) / float(PAGE_SIZE);
	kInfo.fTop        = float(m_iRowTop) / float(PAGE_SIZE);
	kInfo.fRight      = float(m_iPenX + iCellWidth) / float(PAGE_SIZE);
	kInfo.fBottom     = float(m_iRowTop + c_iCellHeight) / float(PAGE_SIZE);
	kInfo.fAdvance    = float(c_iAdvance + c_iBold);

	m_iPenX     += iCellWidth;
	m_iRowHeight = std::max(m_iRowHeight, c_iCellHeight);
	m_bDirty     = true;
	m_kGlyphRecords.push_back(kInfo);
	return &m_kGlyphRecords.back();
}

bool CGraphicFontTexture::UpdateTexture()
{
	if (!m_bDirty)
		return true;
	m_bDirty = false;
	if (m_iDirtyTop >= m_iDirtyBottom)
		return true;
	if (m_vecPages.empty())
		return false;
	CGraphicImageTexture& rkPage = *m_vecPages.back();
	SBgfxRect kRect{0, m_iDirtyTop, PAGE_SIZE, m_iDirtyBottom};
	int32_t iPitch = 0;
	void*   pvBits = nullptr;
	if (!rkPage.Lock(&iPitch, &pvBits, 0, &kRect))
	{
		// The dirty range is kept as well, so the next call tries the same rows again.
		m_bDirty = true;
		return false;
	}
	for (int32_t y = m_iDirtyTop; y < m_iDirtyBottom; ++y)
	{
		uint32_t* pdwRow = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pvBits) + size_t(y - m_iDirtyTop) * size_t(iPitch));
		const uint8_t* c_pbySource = m_pbyPixels.get() + size_t(y) * PAGE_SIZE;
		// The coverage goes into all four channels: 0x80 becomes 0x80808080.
		for (int32_t x = 0; x < PAGE_SIZE; ++x)
			pdwRow[x] = uint32_t(c_pbySource[x]) * 0x01010101u;
	}
	rkPage.Unlock(0);
	m_iDirtyTop    = PAGE_SIZE;
	m_iDirtyBottom = 0;
	return true;
}

void CGraphicFontTexture::SelectTexture(uint32_t uPage)
{
	if (uPage >= m_vecPages.size() || int32_t(uPage) == m_iCurrentPage)
		return;
	m_iCurrentPage = int32_t(uPage);
	DestroyDeviceObjects();
	m_pkTexture = m_vecPages[uPage]->GetBridgeTexture();
	// This object holds the texture alongside the page, so it counts a reference of its own.
	if (m_pkTexture)
		m_pkTexture->AddRef();
	m_iWidth  = PAGE_SIZE;
	m_iHeight = PAGE_SIZE;
	m_bEmpty  = false;
}
