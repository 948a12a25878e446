#pragma once
// The glyph cache of one face at one size: FreeType renders each (code page, character) pair
// once, on first request, into 512 x 512 coverage pages packed row by row; the rows changed
// since the last upload go to the page being filled when a layout finishes. A look-up is two
// indexings (the character's high byte, then its low byte) in the tables of its code page, the
// last used one first. Glyph records never move while the font lives. Main thread only.
#include "graphics/GraphicTexture.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class CGraphicImageTexture;
struct FT_FaceRec_;
struct FT_LibraryRec_;

// One rendered glyph cell (or a spacer of laid-out text: page 0, no texture, height 0).
struct SGlyphInfo
{
	uint16_t wPage        = 0;
	uint16_t wCellWidth   = 0;
	uint16_t wCellHeight  = 0;
	float    fLeft = 0.0f, fTop = 0.0f, fRight = 0.0f, fBottom = 0.0f;	// texture coordinates
	float    fAdvance     = 0.0f;	// pen advance in pixels, bold included
};

class CGraphicFontTexture : public CGraphicTexture
{
public:
	enum { PAGE_SIZE = 512, FACE_NAME_MAX = 31 };

	CGraphicFontTexture();
	~CGraphicFontTexture() override;

	// Opens the face (with the "Arial" and "Tahoma" fall-backs) and the first page; false, with
	// an error line when no face opens or the size's line height does not fit a page.
	bool Create(const char* c_szFaceName, int iSize, bool bItalic, bool bBold);
	void Destroy() override;
	void Initialize() override;
	bool IsEmpty() const override { return m_pkFace == nullptr; }

	// The record of the pair, rendered on first request; null when it cannot be rendered.
	const SGlyphInfo* GetCharacterInfo(uint16_t wCodePage, char16_t wch)
	{
		// The code page of the last look-up first: one text is in one code page.
		if (m_pkLastCodePage && m_pkLastCodePage->wCodePage == wCodePage)
			if (const SGlyphBlock* c_pkBlock = m_pkLastCodePage->apkBlocks[uint16_t(wch) >> 8].get())
				if (const SGlyphInfo* c_pkInfo = c_pkBlock->apkGlyphs[uint16_t(wch) & 0xFF])
					return c_pkInfo;
		return __FindOrRenderCharacter(wCodePage, wch);
	}
	bool UpdateTexture();				// the dirty rows of the page being filled
	void SelectTexture(uint32_t uPage);	// that page becomes the bound base texture

	size_t                GetPageCount() const { return m_vecPages.size(); }
	CGraphicImageTexture* GetPage(size_t uIndex) const { return uIndex < m_vecPages.size() ? m_vecPages[uIndex].get() : nullptr; }
	int32_t GetLineHeight() const   { return m_iLineHeight; }
	int32_t GetEmSize() const       { return m_iEmSize; }
	bool    IsMonochrome() const    { return m_bMonochrome; }
	const char* GetFaceName() const { return m_szFaceName; }
	uint32_t GetRenderCount() const { return m_uRenderCount; }	// glyphs rendered since Create

private:
	bool              __LoadFace();
	bool              __AppendPage();
	void              __ClearRowsTo(int32_t iBottom);
	const SGlyphInfo* __RenderGlyph(char16_t wch);
	const SGlyphInfo** __GlyphSlot(uint16_t wCodePage, char16_t wch);
	const SGlyphInfo*  __FindOrRenderCharacter(uint16_t wCodePage, char16_t wch);

	// The records of one code page by the character's high byte, then its low byte.
	struct SGlyphBlock
	{
		const SGlyphInfo* apkGlyphs[256] = {};
	};
	struct SCodePageGlyphs
	{
		uint16_t                     wCodePage = 0;
		std::unique_ptr<SGlyphBlock> apkBlocks[256];
	};

	std::unique_ptr<uint8_t[]> m_pbyPixels;	// the coverage of the page being filled
	int32_t  m_iClearedRows = 0;			// rows above are written (cleared at least)
	int32_t  m_iPageWidth = 0, m_iPageHeight = 0;
	int32_t  m_iDirtyTop = PAGE_SIZE, m_iDirtyBottom = 0;
	bool     m_bDirty = false;
	FT_FaceRec_* m_pkFace = nullptr;
	int32_t  m_iAscent = 0, m_iLineHeight = 0;
	bool     m_bMonochrome = false, m_bBold = false, m_bItalic = false;
	int32_t  m_iEmSize = 0;
	char     m_szFaceName[FACE_NAME_MAX + 1] = {};
	int32_t  m_iRequestedSize = 0;
	std::vector<std::unique_ptr<CGraphicImageTexture>> m_vecPages;
	int32_t  m_iCurrentPage = -1;
	int32_t  m_iPenX = 0, m_iRowTop = 0, m_iRowHeight = 0;
	std::vector<std::unique_ptr<SCodePageGlyphs>> m_vecCodePages;	// a text's code page is mostly the last one
	SCodePageGlyphs*                              m_pkLastCodePage = nullptr;	// the last one, or null
	std::deque<SGlyphInfo>                        m_kGlyphRecords;	// never move while the font lives
	uint32_t m_uRenderCount = 0;
};

FT_LibraryRec_* GetFontLibrary();	// created on first use (retried after a failure); null without one
const uint8_t*  GetFontGammaTable();	// 256 entries of gamma 1/2.2
// The face of that name, else "Arial", else "Tahoma", from the packs or the installed fonts; null
// when none opens (*pbFileFound: whether any file was found). The caller frees it.
FT_FaceRec_*    OpenFontFaceWithFallbacks(const char* c_szFaceName, bool* pbFileFound = nullptr);
