/*
 * Draws and measures text with a FreeType face, blending glyph coverage straight into the pixels
 * of a DIB. OnCreate opens the face and derives the pixel size, ascent and line height that the
 * other methods read. GetTextExtent and TextOut both turn the string into code points and step
 * through them with the same loading, emboldening and advance rounding. Without a face the extent
 * is zero and TextOut does no more than invalidate.
 */
#include "graphics/TextBar.h"

#include "base/Debug.h"
#include "base/TextCodePage.h"
#include "graphics/GraphicFontTexture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
	// The text as code points: surrogate pairs joined, a lone surrogate as U+FFFD.
	std::u32string CodePoints(const char* c_szText)
	{
		std::u16string strWide;
		std::u32string strOut;
		// Null, empty and unconvertible text all give an empty result, so callers simply loop zero
		// times.
		if (!c_szText || !*c_szText || !ConvertCodePageToWide(GetTextCodePage(), c_szText, std::strlen(c_szText), strWide))
			return strOut;
		for (size_t i = 0; i < strWide.size(); ++i)
		{
			const char32_t c = strWide[i];
			if (c >= 0xD800 && c < 0xDC00 && i + 1 < strWide.size() && strWide[i + 1] >= 0xDC00 && strWide[i + 1] < 0xE000)
			{
				// Each half supplies ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
				// The extra increment skips the low half just used.
				strOut.push_back(0x10000 + ((c - 0xD800) << 10) + (char32_t(strWide[i + 1]) - 0xDC00));
				++i;
			}
			else if (c >= 0xD800 && c < 0xE000)
				strOut.push_back(0xFFFD);
			else
				strOut.push_back(c);
		}
		return strOut;
	}

	// Mixes the three colour bytes by coverage and keeps the destination's top byte. Division
	// truncates toward zero, so the bias of 127 takes the sign of the difference to round both
	// ways alike: from 200 to 100 at coverage 128 is (-12800 - 127) / 255 = -50, giving 150.
	// Coverage 255 yields the source exactly.
	uint32_t Blend(uint32_t dwDest, uint32_t dwColor, uint32_t uCoverage)
	{
		uint32_t dwOut = dwDest & 0xFF000000u;
		for (int iShift = 0; iShift < 24; iShift += 8)
		{
			const int32_t c_iDest = int32_t((dwDest >> iShift) & 0xFF), c_iSource = int32_t((dwColor >> iShift) & 0xFF);
			const int32_t c_iMixed = c_iDest + ((c_iSource - c_iDest) * int32_t(uCoverage) + (c_iSource >= c_iDest ? 127 : -127)) / 255;
			dwOut |= uint32_t(std::clamp(c_iMixed, 0, 255)) << iShift;
		}
		return dwOut;
	}
}

CTextBar::CTextBar(int32_t iFontHeight, bool bBold) : m_iFontHeight(iFontHeight), m_bBold(bBold) {}

CTextBar::~CTextBar() { __DestroyFont(); }

void CTextBar::__DestroyFont()
{
	if (m_pkFace)
		FT_Done_Face(m_pkFace);
	m_pkFace  = nullptr;
	m_iAscent = m_iLineHeight = 0;
}

void CTextBar::OnCreate()
{
	// Dropping the previous face first lets OnCreate run again without leaking it.
	__DestroyFont();
	const std::string c_strFace = GetDefaultFontNameByCodePage(GetTextCodePage());
	m_pkFace = OpenFontFaceWithFallbacks(c_strFace.c_str());
	if (!m_pkFace)
	{
		TraceError("CTextBar: yazi tipi %s (Arial / Tahoma da yok)", c_strFace.c_str());
		return;
	}
	FT_Select_Charmap(m_pkFace, FT_ENCODING_UNICODE);
	// A positive height is the cell (ascent plus descent), a negative one the em size; 0 is the
	// system's default of 12.
	int64_t iAscent = m_pkFace->ascender, iDescent = -m_pkFace->descender;
	const TT_OS2* c_pkOS2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m_pkFace, FT_SFNT_OS2));
	// FreeType marks an absent OS/2 table with version 0xFFFF; then, or when both Windows metrics
	// are zero, the face's own ascender and negated descender stay in use.
	if (c_pkOS2 && c_pkOS2->version != 0xFFFF && c_pkOS2->usWinAscent + c_pkOS2->usWinDescent != 0)
	{
		iAscent  = c_pkOS2->usWinAscent;
		iDescent = c_pkOS2->usWinDescent;
	}
	const int64_t c_iUnitsPerEm = m_pkFace->units_per_EM ? m_pkFace->units_per_EM : 2048;
	const int64_t c_iHeight     = iAscent + iDescent > 0 ? iAscent + iDescent : c_iUnitsPerEm;
	const int64_t c_iRequest    = m_iFontHeight ? m_iFontHeight : 12;
	// With 2048 units per em and a cell of 1854 + 434 = 2288 units, a request of 16 gives (32768 +
	// 1144) / 2288 = 14 pixels per em, while -16 gives 16 directly.
	int64_t iEm = c_iRequest > 0 ? (c_iRequest * c_iUnitsPerEm + c_iHeight / 2) / c_iHeight : -c_iRequest;
	iEm = std::clamp<int64_t>(iEm, 1, CGraphicDib::MAX_SIDE);
	if (FT_Set_Pixel_Sizes(m_pkFace, 0, FT_UInt(iEm)) != 0)
	{
		// Without a usable size the face is dropped, so measuring and drawing take their no-face
		// path.
		__DestroyFont();
		return;
	}
	m_iAscent     = int32_t((iEm * iAscent + c_iUnitsPerEm / 2) / c_iUnitsPerEm);
	m_iLineHeight = c_iRequest > 0 ? int32_t(std::min<int64_t>(c_iRequest, INT32_MAX))
	                               : m_iAscent + int32_t((iEm * iDescent + c_iUnitsPerEm / 2) / c_iUnitsPerEm);
}

void CTextBar::SetTextColor(int32_t r, int32_t g, int32_t b)
{
	// Only the low eight bits of each component count, so 256 becomes 0.
	m_kDib.SetTextColor(uint32_t(r & 0xFF) | (uint32_t(g & 0xFF) << 8) | (uint32_t(b & 0xFF) << 16));
}

void CTextBar::GetTextExtent(const char* c_szText, int32_t* piWidth, int32_t* piHeight)
{
	int64_t iWidth = 0;
	if (m_pkFace)
		for (char32_t c : CodePoints(c_szText))
		{
			if (FT_Load_Char(m_pkFace, FT_ULong(c), FT_LOAD_DEFAULT) != 0)
				continue;
			// Emboldening changes the advance as well as the outline, so it comes before the
			// advance is read.
			if (m_bBold)
				FT_GlyphSlot_Embolden(m_pkFace->glyph);
			// Advances are in 1/64 pixel and are rounded per glyph: 480 (7.5 pixels) becomes 512
			// >> 6 = 8.
			iWidth += (m_pkFace->glyph->advance.x + 32) >> 6;
		}
	*piWidth  = int32_t(std::min<int64_t>(iWidth, INT32_MAX));
	*piHeight = m_pkFace ? m_iLineHeight : 0;
}

void CTextBar::TextOut(int32_t x, int32_t y, const char* c_szText)
{
	uint32_t* pdwBits = m_kDib.GetPointer();
	if (m_pkFace && pdwBits)
	{
		// The text colour GDI-ordered (red low) becomes the pixel word's 0x00RRGGBB.
		const uint32_t c_dwGdi   = m_kDib.GetTextColor();
		const uint32_t c_dwColor = ((c_dwGdi & 0xFF) << 16) | (c_dwGdi & 0xFF00) | ((c_dwGdi >> 16) & 0xFF);
		const int32_t  c_iWidth = m_kDib.GetWidth(), c_iHeight = m_kDib.GetHeight();
		int64_t iPen = x;
		// y is the top of the line; glyphs are placed from the baseline, one ascent lower.
		const int64_t c_iBaseline = int64_t(y) + m_iAscent;
		for (char32_t c : CodePoints(c_szText))
		{
			if (iPen >= c_iWidth)
				break;
			if (FT_Load_Char(m_pkFace, FT_ULong(c), FT_LOAD_DEFAULT) != 0)
				continue;
			FT_GlyphSlot pkSlot = m_pkFace->glyph;
			if (m_bBold)
				FT_GlyphSlot_Embolden(pkSlot);
			if (FT_Render_Glyph(pkSlot, FT_RENDER_MODE_NORMAL) != 0)
				continue;
			const FT_Bitmap& c_rkBitmap = pkSlot->bitmap;
			// bitmap_top counts upwards from the baseline while rows count downwards, hence the
			// subtraction.
			const int64_t c_iLeft = iPen + pkSlot->bitmap_left, c_iTop = c_iBaseline - pkSlot->bitmap_top;
			for (int32_t gy = 0; gy < int32_t(c_rkBitmap.rows); ++gy)
			{
				const int64_t c_iRow = c_iTop + gy;
				if (c_iRow < 0 || c_iRow >= c_iHeight)
					continue;
				// Rows are pitch bytes apart, which need not equal the width; the signed product
				// also allows a negative pitch.
				const uint8_t* c_pbySource = c_rkBitmap.buffer + ptrdiff_t(gy) * c_rkBitmap.pitch;
				uint32_t* pdwRow = pdwBits + size_t(c_iRow) * size_t(c_iWidth);
				for (int32_t gx = 0; gx < int32_t(c_rkBitmap.width); ++gx)
				{
					const int64_t c_iColumn = c_iLeft + gx;
					// Clipping each pixel lets text start left of or above the bar and still show
					// its visible part.
					if (c_iColumn < 0 || c_iColumn >= c_iWidth || c_pbySource[gx] == 0)
						continue;
					pdwRow[c_iColumn] = Blend(pdwRow[c_iColumn], c_dwColor, c_pbySource[gx]);
				}
			}
			iPen += (pkSlot->advance.x + 32) >> 6;
		}
	}
	Invalidate();
}
