#include "tools/k4image/ImagePatterns.h"

#include <algorithm>
#include <cmath>

namespace
{
	// A face in its pointed-at or pressed tone: lifted a third of the way to white inside a light
	// rim, or darkened by a third with a dark top and left edge (pushed in) and a light bottom and
	// right one.
	uint32_t ButtonTone(bool bDown, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t dwARGB)
	{
		const bool c_bTopLeft = x == 0 || y == 0, c_bBottomRight = x + 1 == w || y + 1 == h;
		if (!bDown && (c_bTopLeft || c_bBottomRight))
			return 0xFFF0F0F0u;
		if (bDown && c_bTopLeft)
			return 0xFF101010u;
		if (bDown && c_bBottomRight)
			return 0xFFA0A0A0u;
		uint32_t dwOut = dwARGB & 0xFF000000u;
		for (int iShift = 0; iShift < 24; iShift += 8)
		{
			const uint32_t c = (dwARGB >> iShift) & 0xFF;
			dwOut |= (bDown ? c * 2 / 3 : c + (255 - c) / 3) << iShift;
		}
		return dwOut;
	}
}

bool MakePattern(const std::string& c_strKind, uint32_t w, uint32_t h, SRGBAImage* pkOut)
{
	SRGBAImage k(w, h);
	for (uint32_t y = 0; y < h; ++y)
		for (uint32_t x = 0; x < w; ++x)
		{
			const uint32_t r = x * 255 / std::max(1u, w - 1), g = y * 255 / std::max(1u, h - 1);
			const float dx = (float(x) + 0.5f) / float(w) * 2.0f - 1.0f, dy = (float(y) + 0.5f) / float(h) * 2.0f - 1.0f;
			const float d = std::sqrt(dx * dx + dy * dy);
			if (c_strKind == "checker")
				k.Set(x, y, ((x / 8 + y / 8) & 1) ? 0xFFE0E0E0 : 0xFF303080);
			else if (c_strKind == "gradient")
				k.Set(x, y, 0xFF000000 | r << 16 | g << 8 | 0x40);
			else if (c_strKind == "gradient_over" || c_strKind == "gradient_down")
				k.Set(x, y, ButtonTone(c_strKind == "gradient_down", x, y, w, h, 0xFF000000 | r << 16 | g << 8 | 0x40));
			else if (c_strKind == "disc_over")	// the disc lit: paler and fuller
			{
				const uint32_t a = d >= 1.0f ? 0 : std::min(255u, uint32_t((1.0f - d) * 400.0f));
				k.Set(x, y, a << 24 | 0xB0E0FFu);
			}
			else if (c_strKind == "key")
				k.Set(x, y, (x == w / 2 || y == h / 2) ? 0xFFFF00FF : (0xFF000000 | r << 16 | g << 8 | 0x80));
			else if (c_strKind == "logo")
				k.Set(x, y, (d > 0.6f && d < 0.9f) || (std::fabs(dy) < 0.12f && std::fabs(dx) < 0.6f) ? 0xFFF0C040 : 0x00000000);
			else if (c_strKind == "round")	// an opaque white disc inside a clear rim of one pixel (a mask)
				k.Set(x, y, d < 1.0f - 2.0f / float(std::max(w, h)) ? 0xFFFFFFFFu : 0x00000000u);
			else if (c_strKind == "dot")	// an opaque white disc to the image's edge (a mark to tint)
				k.Set(x, y, d < 1.0f ? 0xFFFFFFFFu : 0x00000000u);
			else if (c_strKind == "arrow")	// a pale yellow arrow head pointing up
			{
				const float c_fHalf = (dy + 1.0f) * 0.35f;	// 0 at the tip, 0.7 at the base
				k.Set(x, y, dy > -0.9f && dy < 0.9f && std::fabs(dx) < c_fHalf && !(dy > 0.4f && std::fabs(dx) < 0.25f) ? 0xFFFFF080u : 0x00000000u);
			}
			else if (c_strKind == "cone")	// a faint white wedge of 60 degrees opening upwards from the centre
				k.Set(x, y, dy < 0.0f && d < 1.0f && std::fabs(dx) < -dy * 0.577f ? 0x60FFFFFFu : 0x00000000u);
			else if (c_strKind == "disc" || c_strKind == "puff")
			{
				const uint32_t a = d >= 1.0f ? 0 : uint32_t((1.0f - d) * 255.0f);
				k.Set(x, y, a << 24 | (c_strKind == "disc" ? 0x40A0FFu : 0xFFFFFFu));
			}
			else
				return false;
		}
	*pkOut = std::move(k);
	return true;
}

namespace
{
	// Rows of three cells, top first; bit 2 is the left cell.
	struct SGlyphCells
	{
		const char* c_szName;
		uint8_t     abyRows[5];
	};
	const SGlyphCells c_akGlyphs[] = {
		{"0", {7, 5, 5, 5, 7}}, {"1", {2, 6, 2, 2, 7}}, {"2", {7, 1, 7, 4, 7}}, {"3", {7, 1, 7, 1, 7}},
		{"4", {5, 5, 7, 1, 1}}, {"5", {7, 4, 7, 1, 7}}, {"6", {7, 4, 7, 5, 7}}, {"7", {7, 1, 1, 1, 1}},
		{"8", {7, 5, 7, 5, 7}}, {"9", {7, 5, 7, 1, 7}}, {"dot", {0, 0, 0, 0, 2}},
	};

	bool GlyphCell(const SGlyphCells& c_rk, int iColumn, int iRow)
	{
		if (iColumn < 0 || iColumn > 2 || iRow < 0 || iRow > 4)
			return false;
		return (c_rk.abyRows[iRow] >> (2 - iColumn)) & 1;
	}
}

bool MakeGlyph(const std::string& c_strGlyph, uint32_t w, uint32_t h, uint32_t dwColor, SRGBAImage* pkOut)
{
	if (w < 5 || h < 7)
		return false;
	const SGlyphCells* c_pkGlyph = nullptr;
	for (const SGlyphCells& c_rk : c_akGlyphs)
		if (c_strGlyph == c_rk.c_szName)
			c_pkGlyph = &c_rk;
	if (!c_pkGlyph)
		return false;
	SRGBAImage k(w, h);
	// The glyph's 3 x 5 cells and a margin cell on every side: 5 x 7 cells over the picture.
	for (uint32_t y = 0; y < h; ++y)
		for (uint32_t x = 0; x < w; ++x)
		{
			const int c_iColumn = int(x * 5 / w) - 1, c_iRow = int(y * 7 / h) - 1;
			uint32_t dwPixel = 0;
			if (GlyphCell(*c_pkGlyph, c_iColumn, c_iRow))
				dwPixel = dwColor;
			else
				for (int dy = -1; dy <= 1 && !dwPixel; ++dy)
					for (int dx = -1; dx <= 1 && !dwPixel; ++dx)
						if (GlyphCell(*c_pkGlyph, c_iColumn + dx, c_iRow + dy))
							dwPixel = 0xC0000000;
			k.Set(x, y, dwPixel);
		}
	*pkOut = std::move(k);
	return true;
}
