// Line breaks, hit tests, drawing and hover of laid-out text.
#include "graphics/GraphicTextInstance.h"

#include "base/IME.h"
#include "base/TextCodePage.h"
#include "graphics/BoardBatch.h"
#include "graphics/GraphicExpandedImageInstance.h"
#include "graphics/GraphicImageTexture.h"
#include "graphics/GraphicText.h"
#include "graphics/Screen.h"
#include "graphics/StateManager.h"
#include "graphics/StateSaveGuard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
	enum
	{
		// Packed as alpha, red, green, blue: the 0x4D of the first is an alpha of 77 of 255, about
		// 30 percent, so what lies under a box shows through.
		MENTION_ME_BOX     = 0x4DFFB300,
		MENTION_OTHER_BOX  = 0x3D3A76D6,
		BADGE_BOX          = 0xA01A2433,
		BADGE_INNER_RING   = 0x5A3B82D6,
		BADGE_OUTER_RING   = 0x2D3B82D6,
		MAP_KEEP_PAGES     = 32,	// per-call maps with more pages are dropped whole
		IME_SELECTION      = 0x803A76D6,
		IME_CARET          = 0xFFFFFFFF,
		IME_QUAD_INDEX_BUFFER = 5,	// 0, 2, 1, 2, 3, 1
	};

	// A reader of the one shared editing state. Made during start-up, before anything is edited:
	// an editor object clears the shared state when it is constructed.
	const CIME s_kEditorReader;

	// One untextured box as an indexed quad of the shared quad indices.
	void DrawIMEBox(float l, float t, float r, float b, float z, uint32_t dwColor)
	{
		// With the index order 0, 2, 1 and 2, 3, 1 these corners give the same winding as
		// AppendQuad; reordering them would turn the triangles over for the cull mode.
		const SPDTVertex c_akCorners[4] = {{l, t, z, dwColor, 0.0f, 0.0f}, {r, t, z, dwColor, 0.0f, 0.0f},
		                                   {l, b, z, dwColor, 0.0f, 0.0f}, {r, b, z, dwColor, 0.0f, 0.0f}};
		if (!SetPDTStream(c_akCorners, 4))
			return;
		SetSharedIndexBuffer(IME_QUAD_INDEX_BUFFER);
		STATEMANAGER.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2);
	}

	// Shared by all texts: BeginHyperlinkHitTest sets the point and clears the link, Render fills
	// in what it finds. The badge flag outlives a new point and falls when GetVerifiedBadgeHover
	// reads it.
	struct SHoverState
	{
		int            iMouseX = 0, iMouseY = 0;
		std::u16string strHyperlink;
		bool           bBadge = false;
		int            iBadgeLeft = 0, iBadgeTop = 0, iBadgeRight = 0, iBadgeBottom = 0;
	};

	SHoverState& Hover()
	{
		static SHoverState s_kHover;
		return s_kHover;
	}

	// Kept apart from the glyph map so that the rims of a whole text are drawn before its first
	// glyph; a rim then never covers a neighbouring letter.
	TBoardVertexMap& OutlineMap()
	{
		static TBoardVertexMap s_kMap;
		return s_kMap;
	}

	TBoardVertexMap& GlyphMap()
	{
		static TBoardVertexMap s_kMap;
		return s_kMap;
	}

	std::vector<SPDTVertex>& HighlightVertices()
	{
		static std::vector<SPDTVertex> s_vec;
		return s_vec;
	}

	void EmptyMap(TBoardVertexMap& rkMap)
	{
		// Clearing the vertex lists but not the map keeps their memory for the next text. The
		// emptied entries stay keyed by their pages, and DrawMap passes over them before it
		// touches the page.
		if (rkMap.size() > MAP_KEEP_PAGES)
		{
			rkMap.clear();
			return;
		}
		for (auto& rkPair : rkMap)
			rkPair.second.clear();
	}

	// Two triangles wound as the image quads are (top-left, bottom-left, top-right first): the
	// device's cull mode drops the other order, which left text without a pixel.
	void AppendQuad(std::vector<SPDTVertex>& rvec, float l, float t, float r, float b, float z, uint32_t dwColor,
		float u0 = 0.0f, float v0 = 0.0f, float u1 = 0.0f, float v1 = 0.0f)
	{
		const SPDTVertex c_kTL{l, t, z, dwColor, u0, v0}, c_kTR{r, t, z, dwColor, u1, v0};
		const SPDTVertex c_kBL{l, b, z, dwColor, u0, v1}, c_kBR{r, b, z, dwColor, u1, v1};
		rvec.insert(rvec.end(), {c_kTL, c_kBL, c_kTR, c_kBL, c_kBR, c_kTR});
	}

	void DrawTriangleList(const std::vector<SPDTVertex>& c_rvec)
	{
		// Long lists go out in slices. BOARD_MAX_DRAW_VERTICES has to be a multiple of three, or a
		// triangle would be split between two slices.
		for (size_t uFirst = 0; uFirst < c_rvec.size(); uFirst += BOARD_MAX_DRAW_VERTICES)
		{
			const uint32_t c_uCount = uint32_t(std::min<size_t>(BOARD_MAX_DRAW_VERTICES, c_rvec.size() - uFirst));
			STATEMANAGER.DrawPrimitiveUP(D3DPT_TRIANGLELIST, c_uCount / 3, c_rvec.data() + uFirst, sizeof(SPDTVertex));
		}
	}

	void DrawMap(const TBoardVertexMap& c_rkMap)
	{
		for (const auto& c_rkPair : c_rkMap)
		{
			if (c_rkPair.second.empty())
				continue;
			c_rkPair.first->SetTextureStage(0);
			DrawTriangleList(c_rkPair.second);
		}
	}

	// A rounded box: full width between t + 2 and b - 2, the two rows at each end inset.
	void AppendRoundedBox(std::vector<SPDTVertex>& rvec, float l, float t, float r, float b, uint32_t dwColor)
	{
		// The five quads meet without overlapping, which matters because the colours are
		// translucent: a pixel covered twice would come out darker. The box needs a height of at
		// least 4, or the middle quad turns over.
		AppendQuad(rvec, l, t + 2.0f, r, b - 2.0f, 0.0f, dwColor);
		AppendQuad(rvec, l + 2.0f, t, r - 2.0f, t + 1.0f, 0.0f, dwColor);
		AppendQuad(rvec, l + 1.0f, t + 1.0f, r - 1.0f, t + 2.0f, 0.0f, dwColor);
		AppendQuad(rvec, l + 1.0f, b - 2.0f, r - 1.0f, b - 1.0f, 0.0f, dwColor);
		AppendQuad(rvec, l + 2.0f, b - 1.0f, r - 2.0f, b, 0.0f, dwColor);
	}

	// A one-pixel ring of the rounded shape d pixels outside the box.
	void AppendRoundedRing(std::vector<SPDTVertex>& rvec, float l, float t, float r, float b, float d, uint32_t dwColor)
	{
		// With d = 1 a box from x 10 to 50 grows to 9 to 51 and its left strip covers 9 to 10,
		// touching the box; d = 2 gives the next ring outwards. The pieces do not overlap, so the
		// translucent colour stays even.
		l -= d; t -= d; r += d; b += d;
		AppendQuad(rvec, l + 2.0f, t, r - 2.0f, t + 1.0f, 0.0f, dwColor);				// top
		AppendQuad(rvec, l + 2.0f, b - 1.0f, r - 2.0f, b, 0.0f, dwColor);				// bottom
		AppendQuad(rvec, l, t + 2.0f, l + 1.0f, b - 2.0f, 0.0f, dwColor);				// left
		AppendQuad(rvec, r - 1.0f, t + 2.0f, r, b - 2.0f, 0.0f, dwColor);				// right
		AppendQuad(rvec, l + 1.0f, t + 1.0f, l + 2.0f, t + 2.0f, 0.0f, dwColor);		// corners
		AppendQuad(rvec, r - 2.0f, t + 1.0f, r - 1.0f, t + 2.0f, 0.0f, dwColor);
		AppendQuad(rvec, l + 1.0f, b - 2.0f, l + 2.0f, b - 1.0f, 0.0f, dwColor);
		AppendQuad(rvec, r - 2.0f, b - 2.0f, r - 1.0f, b - 1.0f, 0.0f, dwColor);
	}
}

// Fills m_vecLineBreaks with a 1 at each glyph that starts a wrapped line, breaking after the last
// space that fits, or before the overflowing glyph when the line has no space.
void CGraphicTextInstance::__ComputeLineBreaks()
{
	const size_t c_uCount = m_vecGlyphs.size();
	// The cached result is tied to the glyph count and the limit alone. Code that swaps glyphs for
	// the same number of others has to reset m_iLineBreakGlyphs, or the old breaks stay.
	if (m_iLineBreakGlyphs == int64_t(c_uCount) && m_fLineBreakLimit == m_fLimitWidth)
		return;
	m_iLineBreakGlyphs = int64_t(c_uCount);
	m_fLineBreakLimit  = m_fLimitWidth;
	m_vecLineBreaks.assign(c_uCount, 0);

	// Spaces are recognised by the address of their glyph record, so the lookup must use the
	// text's own font and code page. With no font, lines break between any two glyphs.
	const SGlyphInfo* c_pkSpace = m_pkFont && !m_pkFont->IsEmpty()
		? m_pkFont->GetFontTexture()->GetCharacterInfo(uint16_t(GetTextCodePage()), u' ') : nullptr;
	size_t    uLineStart = 0;
	ptrdiff_t iLastSpace = -1;
	float     fAdvance   = 0.0f;
	for (size_t i = 0; i < c_uCount; ++i)
	{
		const SGlyphInfo& c_rkGlyph = *m_vecGlyphs[i];
		// Limit 50, every glyph 10 wide, "aaa bbb": at glyph 5 the sum is 50 + 10, so the break
		// goes to glyph 4 after the space, and glyph 4 is carried over with an advance of 10. The
		// test then repeats, since the carried part may still be too wide. A line keeps at least
		// one glyph, however narrow the limit.
		while (uLineStart < i)
		{
			const size_t c_uBreak = iLastSpace >= ptrdiff_t(uLineStart) ? size_t(iLastSpace) + 1 : i;
			if (m_fLimitWidth >= float(c_rkGlyph.wCellWidth) + fAdvance)
				break;
			m_vecLineBreaks[c_uBreak] = 1;
			iLastSpace = -1;
			uLineStart = c_uBreak;
			if (c_uBreak == i)
			{
				fAdvance = 0.0f;
				break;
			}
			fAdvance = 0.0f;
			for (size_t k = c_uBreak; k < i; ++k)
				fAdvance += m_vecGlyphs[k]->fAdvance;
		}
		// Noted after the fit test: a space at i must not serve as the break for itself, as that
		// would put the line start beyond i.
		if (c_pkSpace && m_vecGlyphs[i] == c_pkSpace)
			iLastSpace = ptrdiff_t(i);
		fAdvance += c_rkGlyph.fAdvance;
	}
}

// The one place that decides where lines start, shared by drawing, hit tests and caret. bFallback
// is the caller's own running width test and counts only while word wrap is off; with word wrap
// the precomputed breaks replace it.
bool CGraphicTextInstance::IsLineBreakAt(size_t uIndex, bool bFallback)
{
	if (IsForcedBreakAt(uIndex))
		return true;
	if (!m_bWordWrap)
		return bFallback;
	__ComputeLineBreaks();
	return uIndex < m_vecLineBreaks.size() && m_vecLineBreaks[uIndex] != 0;
}

// Gives the place relative to the start of the text, before alignment, by walking the glyphs ahead
// of uIndex. An index past the end gives the end of the text. A glyph that itself starts a wrapped
// line is reported at the end of the line before, because its own break is not walked.
void CGraphicTextInstance::GetCharacterPosition(size_t uIndex, float* pfX, float* pfY)
{
	float x = 0.0f, y = 0.0f;
	uint16_t wTallest = 0;
	const size_t c_uEnd = std::min(uIndex, m_vecGlyphs.size());
	for (size_t i = 0; i < c_uEnd; ++i)
	{
		const SGlyphInfo& c_rkGlyph = *m_vecGlyphs[i];
		// The tallest cell so far, not of this line, sets the step, so lines do not move closer
		// together further down. The hit test and the selection walk do the same.
		wTallest = std::max(wTallest, c_rkGlyph.wCellHeight);
		if (IsLineBreakAt(i, float(c_rkGlyph.wCellWidth) + x > m_fLimitWidth))
		{
			x = 0.0f;
			y += GetLineHeight(float(wTallest));
		}
		x += c_rkGlyph.fAdvance;
	}
	// Right after an entered newline the place is the start of the next line.
	if (c_uEnd == uIndex && IsForcedBreakAt(uIndex))
	{
		x = 0.0f;
		// With a newline as the first character no glyph has been walked and wTallest is 0; the
		// text height then gives the step.
		y += GetLineHeight(float(std::max(wTallest, m_wTextHeight)));
	}
	if (pfX)
		*pfX = x;
	if (pfY)
		*pfY = y;
}

// Takes a point relative to the start of the text and returns the caret index nearest to it, from
// 0 to the glyph count. The line walk has to match GetCharacterPosition, or a click and the caret
// would disagree.
int CGraphicTextInstance::PixelPositionToCharacterPosition(int x, int y, bool bMultiLine)
{
	const size_t c_uCount = m_vecGlyphs.size();
	if (c_uCount == 0)
		return 0;
	if (bMultiLine && y < 0)
		y = 0;
	float fLineTop = 0.0f, fLineX = 0.0f;
	uint16_t wTallest = 0;
	for (size_t i = 0; i < c_uCount; ++i)
	{
		const SGlyphInfo& c_rkGlyph = *m_vecGlyphs[i];
		wTallest = std::max(wTallest, c_rkGlyph.wCellHeight);
		if (IsLineBreakAt(i, float(c_rkGlyph.wCellWidth) + fLineX > m_fLimitWidth))
		{
			fLineX = 0.0f;
			fLineTop += GetLineHeight(float(wTallest));
		}
		if (bMultiLine)
		{
			// The point was on the line before but right of its last glyph, so the caret goes to
			// the index where this line begins.
			if (float(y) < fLineTop)
				return int(i);
			// The point is below this line: the glyph still advances the pen, since the break test
			// needs the full width of the line.
			if (float(y) >= fLineTop + GetLineHeight(float(m_wTextHeight)))
			{
				fLineX += c_rkGlyph.fAdvance;
				continue;
			}
		}
		// The middle of the glyph decides. With glyphs 10 wide, x = 4 gives index 0 and x = 5
		// gives index 1.
		if (fLineX + c_rkGlyph.fAdvance / 2.0f > float(x))
			return int(i);
		fLineX += c_rkGlyph.fAdvance;
	}
	return int(c_uCount);
}

void CGraphicTextInstance::Render(const STextClipRect* c_pkClip)
{
	if (!m_bUpdated)
		return;
	// Drawn ahead of the font test, so split lines appear even when this instance has no font.
	for (auto& rpkChild : m_vecChildren)
		rpkChild->Render(nullptr);
	if (!m_pkFont || m_pkFont->IsEmpty())
		return;
	CGraphicFontTexture& rkFont = *m_pkFont->GetFontTexture();

	const bool c_bRightToLeft = GetTextCodePage() == 1256;
	const float c_fWidth = float(m_wTextWidth), c_fHeight = float(m_wTextHeight);
	float fOriginX = m_fX, fOriginY = m_fY + 1.0f;
	// Right to left, the position is the right edge of left-aligned text, so the pen starts a full
	// width to its left. Centring halves the width as an integer to stay on whole pixels: a width
	// of 101 shifts by 50.
	if (c_bRightToLeft)
	{
		if (m_byHorizontalAlign == HORIZONTAL_ALIGN_LEFT)
			fOriginX -= c_fWidth;
		else if (m_byHorizontalAlign == HORIZONTAL_ALIGN_CENTER)
			fOriginX -= float(m_wTextWidth / 2);
	}
	else if (m_byHorizontalAlign == HORIZONTAL_ALIGN_CENTER)
		fOriginX -= float(m_wTextWidth / 2);
	else if (m_byHorizontalAlign == HORIZONTAL_ALIGN_RIGHT)
		fOriginX -= c_fWidth;
	float fVertical = 0.0f;
	if (m_byVerticalAlign == VERTICAL_ALIGN_CENTER)
		fVertical = float(m_wTextHeight / 2);
	else if (m_byVerticalAlign == VERTICAL_ALIGN_BOTTOM)
		fVertical = c_fHeight;
	fOriginY -= fVertical;

	CStateManager&  rkStates = STATEMANAGER;
	CStateSaveGuard kBlend;
	kBlend.SaveRenderStates({{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}});
	// Fog and lighting are saved by hand and put back after the drawing. The vertices carry a
	// colour but no normal, so lighting must be off for that colour to be used as it is.
	const uint32_t c_dwFog = rkStates.GetRenderState(D3DRS_FOGENABLE), c_dwLighting = rkStates.GetRenderState(D3DRS_LIGHTING);
	rkStates.SetRenderState(D3DRS_FOGENABLE, 0);
	rkStates.SetRenderState(D3DRS_LIGHTING, 0);
	rkStates.SetFVF(PDT_FVF);

	// Highlight boxes of mentions and badges that stay on one line.
	std::vector<SPDTVertex>& rvecHighlight = HighlightVertices();
	rvecHighlight.clear();
	for (const SHighlightRange& c_rkRange : m_vecHighlights)
	{
		float fFirstX = 0.0f, fFirstY = 0.0f, fEndX = 0.0f, fEndY = 0.0f;
		GetCharacterPosition(c_rkRange.wFirst, &fFirstX, &fFirstY);
		GetCharacterPosition(c_rkRange.wEnd, &fEndX, &fEndY);
		// A range that wraps has no single box and gets none; an empty range is dropped here too.
		if (fFirstY != fEndY || fFirstX >= fEndX)
			continue;
		const float l = fFirstX + fOriginX - 2.0f, r = fEndX + fOriginX + 2.0f;
		const float t = fFirstY + fOriginY, h = c_fHeight;
		// For a line at 100 with height 14, a mention box runs from 99 to 114 and a badge box from
		// 100 to 116.
		const float c_fTop = c_rkRange.byBadge ? t : t - 1.0f, c_fBottom = c_rkRange.byBadge ? t + h + 2.0f : t + h;
		// A box that crosses the clip edge is left out whole, not cut. An empty rectangle still
		// applies its top edge and waives the bottom test.
		if (c_pkClip && (c_fTop < c_pkClip->fTop || (!c_pkClip->IsEmpty() && c_fBottom > c_pkClip->fBottom)))
			continue;
		if (!c_rkRange.byBadge)
			AppendQuad(rvecHighlight, l, c_fTop, r, c_fBottom, 0.0f, c_rkRange.byIsMe ? MENTION_ME_BOX : MENTION_OTHER_BOX);
		else
		{
			AppendRoundedBox(rvecHighlight, l, c_fTop, r, c_fBottom, BADGE_BOX);
			AppendRoundedRing(rvecHighlight, l, c_fTop, r, c_fBottom, 1.0f, BADGE_INNER_RING);
			AppendRoundedRing(rvecHighlight, l, c_fTop, r, c_fBottom, 2.0f, BADGE_OUTER_RING);
		}
	}
	if (!rvecHighlight.empty())
	{
		// Drawn at once, even during a batch, so that the boxes lie under the glyphs. The guard's
		// scope has to close before the textured stage is set up below.
		rkStates.SetTexture(0, nullptr);
		SDiffuseOnlyStageGuard kGuard;
		DrawTriangleList(rvecHighlight);
	}

	rkStates.SetTextureStageModulate(0, D3DTA_DIFFUSE);
	// During a batch the quads are added to shared maps that already hold other texts, so they are
	// neither emptied nor drawn here.
	const bool c_bBatch = IsBoardTextBatchActive();
	TBoardVertexMap& rkOutlines = c_bBatch ? GetBoardTextOutlineMap() : OutlineMap();
	TBoardVertexMap& rkGlyphs   = c_bBatch ? GetBoardTextGlyphMap() : GlyphMap();
	if (!c_bBatch)
	{
		EmptyMap(rkOutlines);
		EmptyMap(rkGlyphs);
	}
	const float c_fZ = IsBoardDepthFarEnabled() ? GetBoardDepthFar() : m_fZ;
	float fPenX = fOriginX, fLineY = fOriginY;
	for (size_t i = 0; i < m_vecGlyphs.size(); ++i)
	{
		const SGlyphInfo& c_rkGlyph = *m_vecGlyphs[i];
		if (IsLineBreakAt(i, fPenX + float(c_rkGlyph.wCellWidth) - m_fX > m_fLimitWidth))
		{
			const bool c_bForced = IsForcedBreakAt(i);
			// Single-line text ends at the first glyph that overflows; a newline of the enter
			// token still starts a new line.
			if (!m_bMultiLine && !c_bForced)
				break;
			fPenX = fOriginX;
			// The glyph at a forced break may have no cell height, so the text height is the least
			// step there.
			fLineY += GetLineHeight(float(c_bForced ? std::max(c_rkGlyph.wCellHeight, m_wTextHeight) : c_rkGlyph.wCellHeight));
		}
		// Glyphs are dropped whole by line. With a clip from 100 to 120 and cells 12 high, lines
		// at 101 to 108 are drawn, while one at exactly 100 is not.
		const bool c_bVisible = !c_pkClip ||
			(fLineY > c_pkClip->fTop && (c_pkClip->IsEmpty() || fLineY + float(c_rkGlyph.wCellHeight) <= c_pkClip->fBottom));
		// Spacers have no cell to draw.
		if (c_bVisible && c_rkGlyph.wCellHeight > 0)
		{
			const CGraphicTexture* c_pkPage = rkFont.GetPage(c_rkGlyph.wPage);
			if (c_pkPage)
			{
				// Direct3D 9 puts pixel centres on whole coordinates; the half-pixel shift lines
				// texels up with pixels, and without it the text would blur.
				const float l = fPenX - 0.5f, t = fLineY - 0.5f;
				const float r = l + float(c_rkGlyph.wCellWidth), b = t + float(c_rkGlyph.wCellHeight);
				if (m_bOutline)
				{
					std::vector<SPDTVertex>& rvecOutline = rkOutlines[c_pkPage];
					static const float c_aafOffsets[4][2] = {{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f}};
					for (const auto& c_rafOffset : c_aafOffsets)
						AppendQuad(rvecOutline, l + c_rafOffset[0], t + c_rafOffset[1], r + c_rafOffset[0], b + c_rafOffset[1], c_fZ,
							m_dwOutlineColor, c_rkGlyph.fLeft, c_rkGlyph.fTop, c_rkGlyph.fRight, c_rkGlyph.fBottom);
				}
				if (m_fFeather > 0.0f)
				{
					const uint32_t c_dwRim = (m_bOutline ? m_dwOutlineColor : m_vecColors[i]) & 0x00FFFFFF;
					// The alpha comes from the glyph even when the colour is the outline's, so
					// faded text has a faded rim. Alpha 255 with feather 0.5 rounds to 128. As the
					// feather is at most 1, the result fits the eight bits it is shifted into.
					const uint32_t c_dwAlpha = uint32_t(float(m_vecColors[i] >> 24) * m_fFeather + 0.5f);
					std::vector<SPDTVertex>& rvecRim = rkOutlines[c_pkPage];
					static const float c_aafDiagonals[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}};
					for (const auto& c_rafOffset : c_aafDiagonals)
						AppendQuad(rvecRim, l + c_rafOffset[0], t + c_rafOffset[1], r + c_rafOffset[0], b + c_rafOffset[1], c_fZ,
							c_dwRim | (c_dwAlpha << 24), c_rkGlyph.fLeft, c_rkGlyph.fTop, c_rkGlyph.fRight, c_rkGlyph.fBottom);
				}
				AppendQuad(rkGlyphs[c_pkPage], l, t, r, b, c_fZ, m_vecColors[i], c_rkGlyph.fLeft, c_rkGlyph.fTop, c_rkGlyph.fRight, c_rkGlyph.fBottom);
			}
		}
		// Clipped glyphs advance the pen as well, so clipping never moves the remaining ones.
		fPenX += c_rkGlyph.fAdvance;
	}
	if (!c_bBatch)
	{
		rkStates.SetTexture(1, nullptr);
		// Outlines and rims first, glyphs over them.
		DrawMap(rkOutlines);
		DrawMap(rkGlyphs);
	}

	if (m_bCursor)
		__RenderIME(c_bRightToLeft ? m_fX - c_fWidth : m_fX, m_fY - fVertical);

	kBlend.Restore();
	rkStates.SetRenderState(D3DRS_FOGENABLE, c_dwFog);
	rkStates.SetRenderState(D3DRS_LIGHTING, c_dwLighting);

	SHoverState& rkHover = Hover();
	if (!m_vecHyperlinks.empty())
	{
		// Brings the mouse to pixels from the start of the text, as the links are stored. Centred
		// at x = 200 with width 100, a mouse at 170 gives -30 + 50 = 20. Right to left, the
		// negated distance counts from the right end: the same mouse gives 30 + 50 = 80.
		int dx = rkHover.iMouseX - int(m_fX), dy = rkHover.iMouseY - int(m_fY);
		if (c_bRightToLeft)
		{
			dx = -dx;
			dy = int(m_wTextHeight) - dy;
		}
		if (m_byHorizontalAlign == HORIZONTAL_ALIGN_CENTER)
			dx += m_wTextWidth / 2;
		else if (m_byHorizontalAlign == HORIZONTAL_ALIGN_RIGHT)
			dx += m_wTextWidth;
		if (dx >= 0 && dx < int(m_wTextWidth) && dy >= 0 && dy < int(m_wTextHeight))
			for (const SHyperlink& c_rkLink : m_vecHyperlinks)
				if (c_rkLink.sx <= dx && dx < c_rkLink.ex)
				{
					// Within a text the first matching link wins; between overlapping texts the
					// one rendered last overwrites the others.
					rkHover.strHyperlink = c_rkLink.strText;
					break;
				}
	}

	for (const SInlineImage& c_rkImage : m_vecImages)
	{
		if (!c_rkImage.pkInstance)
			continue;
		float x = 0.0f, y = 0.0f;
		GetCharacterPosition(c_rkImage.wGlyphIndex, &x, &y);
		// GetCharacterPosition leaves out the break of the glyph asked for, so an image that
		// starts a wrapped line is moved down here. A forced break is already in its result and
		// must not be added twice.
		if (m_bMultiLine && c_rkImage.wGlyphIndex < m_vecGlyphs.size() && !IsForcedBreakAt(c_rkImage.wGlyphIndex) &&
		    IsLineBreakAt(c_rkImage.wGlyphIndex, float(m_vecGlyphs[c_rkImage.wGlyphIndex]->wCellWidth) + x > m_fLimitWidth))
		{
			y += GetLineHeight(c_fHeight);
			x = 0.0f;
		}
		const float c_fLineTop = y + fOriginY;
		if (c_pkClip && (!(c_pkClip->fTop < c_fLineTop) || (!c_pkClip->IsEmpty() && c_fLineTop + c_fHeight > c_pkClip->fBottom)))
			continue;
		const bool c_bSized = c_rkImage.iSize > 0;
		float fOffset = 0.0f;
		// Centres a sized image on the line: height 14 and size 12 give an offset of 1, or 2 for a
		// badge. An image of natural size stays at the top of the line.
		if (c_bSized)
			fOffset = std::floor((c_fHeight - float(c_rkImage.iSize)) / 2.0f) + (c_rkImage.byBadge ? 1.0f : 0.0f);
		const float c_fImageX = std::floor(x + fOriginX + (c_bSized ? 1.0f : 0.0f));
		const float c_fImageY = std::floor(y + fOriginY + fOffset);
		c_rkImage.pkInstance->SetPosition(c_fImageX, c_fImageY);
		c_rkImage.pkInstance->Render();
		if (c_rkImage.byBadge)
		{
			const int c_iLeft = int(c_fImageX), c_iTop = int(c_fImageY);
			// The hover area comes from iSize, so a badge of natural size, where iSize is 0, never
			// reports a hover.
			if (rkHover.iMouseX >= c_iLeft && rkHover.iMouseX < c_iLeft + c_rkImage.iSize &&
			    rkHover.iMouseY >= c_iTop && rkHover.iMouseY < c_iTop + c_rkImage.iSize)
			{
				rkHover.bBadge       = true;
				rkHover.iBadgeLeft   = c_iLeft;
				rkHover.iBadgeTop    = c_iTop;
				rkHover.iBadgeRight  = c_iLeft + c_rkImage.iSize;
				rkHover.iBadgeBottom = c_iTop + c_rkImage.iSize;
			}
		}
	}
}

// Draws over the finished glyphs, one translucent box for each line the selection touches, then
// the caret. It uses the same line walk as GetCharacterPosition so that the boxes sit on the
// letters.
void CGraphicTextInstance::__RenderIME(float fOriginX, float fOriginY)
{
	const float c_fHeight = float(m_wTextHeight);
	CStateManager& rkStates = STATEMANAGER;
	rkStates.SetTexture(0, nullptr);
	rkStates.SetTexture(1, nullptr);
	rkStates.SetFVF(PDT_FVF);
	SDiffuseOnlyStageGuard kGuard;
	if (s_kEditorReader.HasSelection())
	{
		const size_t c_uCount = m_vecGlyphs.size();
		// The editor's range may reach past the laid-out glyphs, so both ends are clamped before
		// they are used as indices.
		const size_t c_uStart = std::min(size_t(s_kEditorReader.GetSelectionStart()), c_uCount);
		const size_t c_uEnd   = std::min(size_t(s_kEditorReader.GetSelectionEnd()), c_uCount);
		// A negative fBoxLeft means that no box is open on the current line.
		float fLineX = 0.0f, fLineY = 0.0f, fBoxLeft = -1.0f, fBoxRight = 0.0f;
		uint16_t wTallest = 0;
		// Starts at glyph 0, since line positions depend on all glyphs before the selection. With
		// glyphs 10 wide, limit 50, no word wrap and glyphs 3 to 6 selected, the break at glyph 5
		// closes a box from 30 to 50, and the next line gets one from 0 to 20.
		for (size_t i = 0; i < c_uEnd; ++i)
		{
			const SGlyphInfo& c_rkGlyph = *m_vecGlyphs[i];
			wTallest = std::max(wTallest, c_rkGlyph.wCellHeight);
			if (IsLineBreakAt(i, m_fLimitWidth < float(c_rkGlyph.wCellWidth) + fLineX))
			{
				if (fBoxLeft >= 0.0f)
					DrawIMEBox(fOriginX + fBoxLeft, fOriginY + fLineY, fOriginX + fBoxRight, fOriginY + fLineY + c_fHeight, m_fZ, IME_SELECTION);
				fLineX = 0.0f;
				fLineY += GetLineHeight(float(wTallest));
				fBoxLeft = i >= c_uStart ? 0.0f : -1.0f;	// a continuation line starts at 0
			}
			if (i == c_uStart)
				fBoxLeft = fLineX;
			fLineX += c_rkGlyph.fAdvance;
			if (i >= c_uStart)
				fBoxRight = fLineX;
		}
		// The loop closes a box when a line ends; the one on the last line is still open here.
		if (fBoxLeft >= 0.0f && fBoxRight > fBoxLeft)
			DrawIMEBox(fOriginX + fBoxLeft, fOriginY + fLineY, fOriginX + fBoxRight, fOriginY + fLineY + c_fHeight, m_fZ, IME_SELECTION);
	}
	float x0 = 0.0f, fLineY = 0.0f;
	// A negative index would turn into a huge one as size_t and put the caret at the end, so it is
	// raised to 0 first.
	GetCharacterPosition(size_t(std::max(GetIMECaretGlyphIndex(), 0)), &x0, &fLineY);
	DrawIMEBox(fOriginX + x0, fOriginY + fLineY, fOriginX + x0 + 2.0f, fOriginY + fLineY + c_fHeight, m_fZ, IME_CARET);
}

int GetIMECaretGlyphIndex()
{
	// The editor counts characters, markup included, while positions are counted in glyphs; the
	// cursor has to be converted before GetCharacterPosition can use it.
	return CountGlyphPositions(s_kEditorReader.GetWideText(), s_kEditorReader.GetCursorPosition());
}

// Call it before the frame's texts are rendered: Render compares with this point, and a link found
// earlier is wiped here.
void BeginHyperlinkHitTest(int x, int y)
{
	SHoverState& rkHover = Hover();
	rkHover.iMouseX = x;
	rkHover.iMouseY = y;
	rkHover.strHyperlink.clear();
}

const std::u16string& GetHoveredHyperlinkText() { return Hover().strHyperlink; }

int GetHyperlinkText(char* pcBuffer, int iSize)
{
	const std::u16string& c_rstrLink = Hover().strHyperlink;
	if (c_rstrLink.empty() || !pcBuffer || iSize <= 0)
		return 0;
	std::string strBytes;
	if (!ConvertWideToCodePage(GetTextCodePage(), c_rstrLink.data(), c_rstrLink.size(), strBytes) || strBytes.empty())
		return 0;
	// Leaves room for the terminator, which the result does not count: a link of 10 bytes in a
	// buffer of 8 copies 7 bytes and returns 7.
	const size_t c_uCopy = std::min(strBytes.size(), size_t(iSize - 1));
	std::memcpy(pcBuffer, strBytes.data(), c_uCopy);
	pcBuffer[c_uCopy] = '\0';
	return int(c_uCopy);
}

bool GetVerifiedBadgeHover(int* piLeft, int* piTop, int* piRight, int* piBottom)
{
	SHoverState& rkHover = Hover();
	if (!rkHover.bBadge)
		return false;
	// Reading uses up the hover, so a second call returns false until a badge under the mouse is
	// rendered again. Without a hover the output values are left untouched.
	rkHover.bBadge = false;
	if (piLeft)   *piLeft = rkHover.iBadgeLeft;
	if (piTop)    *piTop = rkHover.iBadgeTop;
	if (piRight)  *piRight = rkHover.iBadgeRight;
	if (piBottom) *piBottom = rkHover.iBadgeBottom;
	return true;
}
