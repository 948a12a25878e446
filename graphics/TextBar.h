#pragma once
// A bar with one font: multibyte text of the text code page is drawn into the bitmap in the text
// colour (grey anti-aliased coverage blended into the colour bytes, clipped to the bitmap) and
// the blocks are refreshed after each output. The face is the code page's default face, with the
// "Arial" and "Tahoma" fall-backs; the font height is the line height; bold is synthesised.
#include "graphics/DibBar.h"

#include <cstdint>

struct FT_FaceRec_;

class CTextBar : public CDibBar
{
public:
	CTextBar(int32_t iFontHeight, bool bBold);
	~CTextBar() override;

	// Text with its cell top at (x, y); nothing drawn without a face, the blocks refreshed anyway.
	void TextOut(int32_t x, int32_t y, const char* c_szText);
	void SetTextColor(int32_t r, int32_t g, int32_t b);	// the low byte of each
	// The width of the whole text and the line height; (0, 0) without a face.
	void GetTextExtent(const char* c_szText, int32_t* piWidth, int32_t* piHeight);
	bool HasFont() const { return m_pkFace != nullptr; }

protected:
	void OnCreate() override;

private:
	void __DestroyFont();

	int32_t      m_iFontHeight = 0;
	bool         m_bBold       = false;
	FT_FaceRec_* m_pkFace      = nullptr;
	int32_t      m_iAscent = 0, m_iLineHeight = 0;
};
