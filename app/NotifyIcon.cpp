/*
 * Paints a small round badge with a short text into a pixel array, using FreeType for the glyphs.
 * The text is first rendered as grey levels into a square layer of its own. The box around its
 * visible ink is then measured, and the final pass reads the layer with a shift that centres this
 * box while it computes the disc and blends the colours. The font objects live for one call and
 * are released on each way out.
 */
#include "app/NotifyIcon.h"

#include "base/FontFile.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
	// "Arial", else the faces desktops put in its place (same metrics), else a plain sans face.
	const char* const c_aszFaces[] = {"Arial", "Liberation Sans", "Arimo", "DejaVu Sans"};

	// The face goes before the library, because FT_Done_FreeType also destroys the faces still
	// open and would leave pkFace dangling.
	struct SFreeType
	{
		FT_Library pkLibrary = nullptr;
		FT_Face    pkFace    = nullptr;
		~SFreeType()
		{
			if (pkFace)
				FT_Done_Face(pkFace);
			if (pkLibrary)
				FT_Done_FreeType(pkLibrary);
		}
	};

	bool OpenBoldFace(SFreeType& rkFreeType)
	{
		if (FT_Init_FreeType(&rkFreeType.pkLibrary) != 0)
			return false;
		for (const char* c_szFace : c_aszFaces)
		{
			std::string strPath;
			int iIndex = 0;
			if (!FindInstalledFontFile(c_szFace, true, strPath, &iIndex))
				continue;
			const std::vector<uint8_t>* c_pvecBytes = LoadFontFileBytes(strPath.c_str());
			if (!c_pvecBytes)
				continue;
			// FreeType does not copy the font bytes, so they must stay in memory as long as the
			// face is open.
			if (FT_New_Memory_Face(rkFreeType.pkLibrary, c_pvecBytes->data(), FT_Long(c_pvecBytes->size()), iIndex, &rkFreeType.pkFace) == 0)
				return true;
			rkFreeType.pkFace = nullptr;
		}
		return false;
	}

	// The text in white (grey levels) on 0, centred on one line in the square as a text box is.
	bool DrawTextLayer(FT_Face pkFace, const std::string& c_strText, int iSize, int iPixelHeight, std::vector<uint8_t>& rvecLayer)
	{
		if (FT_Set_Pixel_Sizes(pkFace, 0, FT_UInt(std::max(iPixelHeight, 1))) != 0)
			return false;
		// The first pass only adds up the advances, since the pen's start depends on the full
		// width. Advances are in 1/64 pixel, hence the shift by 6.
		int iWidth = 0;
		for (char ch : c_strText)
		{
			if (FT_Load_Char(pkFace, FT_ULong(static_cast<unsigned char>(ch)), FT_LOAD_DEFAULT) != 0)
				return false;
			iWidth += int(pkFace->glyph->advance.x >> 6);
		}
		const int c_iAscender  = int(pkFace->size->metrics.ascender >> 6);
		// FreeType gives the descender as a negative number; the minus applies before the shift,
		// so -192 becomes 3.
		const int c_iDescender = int(-pkFace->size->metrics.descender >> 6);
		int iPenX = (iSize - iWidth) / 2;
		// With size 16, ascender 11 and descender 3 the line box starts at row 1 and the baseline
		// is row 12.
		const int c_iBaseline = (iSize - (c_iAscender + c_iDescender)) / 2 + c_iAscender;
		for (char ch : c_strText)
		{
			if (FT_Load_Char(pkFace, FT_ULong(static_cast<unsigned char>(ch)), FT_LOAD_RENDER) != 0)
				return false;
			const FT_GlyphSlot c_pkSlot = pkFace->glyph;
			const FT_Bitmap&   c_rkBitmap = c_pkSlot->bitmap;
			for (unsigned y = 0; y < c_rkBitmap.rows; ++y)
				for (unsigned x = 0; x < c_rkBitmap.width; ++x)
				{
					const int c_iX = iPenX + c_pkSlot->bitmap_left + int(x);
					// bitmap_top counts upwards from the baseline while rows count downwards, so
					// it is subtracted.
					const int c_iY = c_iBaseline - c_pkSlot->bitmap_top + int(y);
					if (c_iX < 0 || c_iY < 0 || c_iX >= iSize || c_iY >= iSize)
						continue;
					uint8_t& rbyPixel = rvecLayer[size_t(c_iY) * size_t(iSize) + size_t(c_iX)];
					// The brighter value wins, so the dark part of one glyph's box cannot erase a
					// neighbour it overlaps.
					rbyPixel = std::max(rbyPixel, c_rkBitmap.buffer[y * unsigned(c_rkBitmap.pitch) + x]);
				}
			iPenX += int(c_pkSlot->advance.x >> 6);
		}
		return true;
	}
}

bool DrawNotifyIcon(int iNumber, int iSize, SNotifyIcon& rkOut)
{
	rkOut = SNotifyIcon();
	const int c_iSize = iSize < 1 ? 16 : std::min(iSize, 256);
	SFreeType kFreeType;
	if (!OpenBoldFace(kFreeType))
		return false;

	const std::string c_strText = iNumber < 0 ? "!" : iNumber <= 9 ? std::to_string(iNumber) : "9+";
	// At size 16 a single character is 12 pixels high and "9+" only 9, to fit its width; at size
	// 32 they are 24 and 18.
	const int c_iHeight = (c_strText == "9+" ? 9 * c_iSize : 12 * c_iSize) / 16;
	std::vector<uint8_t> vecLayer(size_t(c_iSize) * size_t(c_iSize), 0);
	if (!DrawTextLayer(kFreeType.pkFace, c_strText, c_iSize, c_iHeight, vecLayer))
		return false;

	// The ink box: grey 0x21 and up is ink (0x202021 and up as an RGB value).
	int iMinX = c_iSize, iMaxX = -1, iMinY = c_iSize, iMaxY = -1;
	for (int y = 0; y < c_iSize; ++y)
		for (int x = 0; x < c_iSize; ++x)
			if (vecLayer[size_t(y) * size_t(c_iSize) + size_t(x)] >= 0x21)
			{
				iMinX = std::min(iMinX, x);
				iMaxX = std::max(iMaxX, x);
				iMinY = std::min(iMinY, y);
				iMaxY = std::max(iMaxY, y);
			}
	const float c_fCentre = float(c_iSize - 1) / 2.0f;
	int iDx = 0, iDy = 0;
	// iMaxX is still -1 when no pixel reached the threshold; the shift then stays 0.
	if (iMaxX >= 0)
	{
		// For size 16 the centre is 7.5: ink in columns 5 to 8 has its middle at 6.5, so the text
		// moves 1 pixel right.
		iDx = int(std::floor(c_fCentre - float(iMinX + iMaxX) / 2.0f + 0.5f));
		iDy = int(std::floor(c_fCentre - float(iMinY + iMaxY) / 2.0f + 0.5f));
	}

	rkOut.iSize = c_iSize;
	rkOut.vecPixels.resize(size_t(c_iSize) * size_t(c_iSize));
	for (int y = 0; y < c_iSize; ++y)
		for (int x = 0; x < c_iSize; ++x)
		{
			const float c_fDistance = std::hypot(float(x) - c_fCentre, float(y) - c_fCentre);
			// Coverage falls from 1 to 0 over the last pixel of the radius. At size 16, pixel (0,
			// 7) is about 7.52 from the centre, giving 0.48 and an alpha of 123; the corners get
			// 0.
			const float c_fCover = std::clamp(float(c_iSize) / 2.0f - c_fDistance, 0.0f, 1.0f);
			// Looks backwards from target to source, so target pixels whose source falls outside
			// the layer read as no text.
			const int c_iSx = x - iDx, c_iSy = y - iDy;
			const uint8_t c_byGrey = (c_iSx >= 0 && c_iSy >= 0 && c_iSx < c_iSize && c_iSy < c_iSize)
			                         ? vecLayer[size_t(c_iSy) * size_t(c_iSize) + size_t(c_iSx)] : 0;
			const float c_fB = float(3 * c_byGrey) / 765.0f;
			const uint32_t c_dwA = uint32_t(c_fCover * 255.0f);
			// Blends from the disc's red (232, 17, 35) at grey 0 to white at grey 255. The colours
			// are not multiplied by the alpha.
			const uint32_t c_dwR = uint32_t(232.0f + 23.0f * c_fB);
			const uint32_t c_dwG = uint32_t(17.0f + 238.0f * c_fB);
			const uint32_t c_dwBl = uint32_t(35.0f + 220.0f * c_fB);
			rkOut.vecPixels[size_t(y) * size_t(c_iSize) + size_t(x)] = c_dwA << 24 | c_dwR << 16 | c_dwG << 8 | c_dwBl;
		}
	return true;
}
