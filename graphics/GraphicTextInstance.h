#pragma once
// One piece of laid-out text: a font, colours, alignment, flags and a value with markup (colour
// runs, hyperlinks, emoji, flags, mentions, a verified badge, code-page markers). Update lays the
// value out into glyph records of the font with a colour each, plus hyperlink and highlight
// ranges and inline images; Render draws that list one triangle list per glyph page, and the hit
// tests answer from it. Code page 1256 is laid out right to left with Arabic shaping. Main thread
// only.
#include "base/Pool.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class CGraphicExpandedImageInstance;
class CGraphicText;
class CResource;
struct SGlyphInfo;

struct SHyperlink
{
	uint16_t       sx = 0, ex = 0;	// [sx, ex) pixels from the start (right to left: from the end)
	std::u16string strText;
};

struct SHighlightRange
{
	uint16_t wFirst = 0, wEnd = 0;	// glyph indices, end exclusive
	uint8_t  byIsMe = 0;			// the mention names the local player
	uint8_t  byBadge = 0;			// 1: a verified badge, 0: a mention
};

struct SInlineImage
{
	uint16_t                       wGlyphIndex = 0;
	int32_t                        iSize       = 0;	// 0: natural size
	CGraphicExpandedImageInstance* pkInstance  = nullptr;	// owned (returned to its pool)
	uint8_t                        byBadge     = 0;
};

// A clip rectangle of Render; empty when right <= left or bottom <= top.
struct STextClipRect
{
	float fLeft = 0.0f, fTop = 0.0f, fRight = 0.0f, fBottom = 0.0f;
	bool IsEmpty() const { return fRight <= fLeft || fBottom <= fTop; }
};

class CGraphicTextInstance
{
public:
	enum EHorizontalAlign { HORIZONTAL_ALIGN_LEFT = 1, HORIZONTAL_ALIGN_CENTER = 2, HORIZONTAL_ALIGN_RIGHT = 3 };
	enum EVerticalAlign   { VERTICAL_ALIGN_TOP = 16, VERTICAL_ALIGN_CENTER = 32, VERTICAL_ALIGN_BOTTOM = 48 };
	enum
	{
		MENTION_ME_COLOR    = 0xFFFFD166,
		MENTION_OTHER_COLOR = 0xFF8EC5FF,
		CHILD_LINE_STEP     = 12,	// pixels between split lines
	};

	CGraphicTextInstance();
	virtual ~CGraphicTextInstance();

	CGraphicTextInstance(const CGraphicTextInstance&)            = delete;
	CGraphicTextInstance& operator=(const CGraphicTextInstance&) = delete;

	static CGraphicTextInstance* New();				// a cleared instance from the pool
	static void                  Delete(CGraphicTextInstance* pkInstance);	// cleared and returned
	static void                  DestroyPool();		// every pooled instance deleted
	static CDynamicPool<CGraphicTextInstance>& GetPool();

	void SetValue(const std::string& c_rstrText);	// unchanged text: nothing; else relayout
	void SetValueString(const char* c_szText);
	const std::string& GetValueRef() const { return m_strValue; }

	void SetFont(CResource* pkFont);				// a CGraphicText (other resources: none)
	CGraphicText* GetFont() const { return m_pkFont; }
	void SetColor(uint32_t dwARGB);					// glyphs of the old base colour follow
	void SetColorFloat(float r, float g, float b, float a);
	void SetOutlineColor(float r, float g, float b, float a);
	void SetPosition(float x, float y, float z = 0.0f);	// split lines follow, 12 pixels apart
	void SetHorizontalAlign(int iAlign)  { m_byHorizontalAlign = uint8_t(iAlign); }
	void SetVerticalAlign(int iAlign)    { m_byVerticalAlign = uint8_t(iAlign); }
	void SetLimitWidth(float fWidth)     { m_fLimitWidth = fWidth; }
	void SetMax(int iMax)                { m_wMax = uint16_t(iMax); }
	void SetSecret(bool bOn)             { m_bSecret = bOn; }
	void SetOutline(bool bOn)            { m_bOutline = bOn; }
	void SetMultiLine(bool bOn)          { m_bMultiLine = bOn; }
	void SetWordWrap(bool bOn)           { m_bWordWrap = bOn; }
	void SetLineHeight(float fHeight)    { m_fLineHeight = fHeight; }
	void SetImageSize(int iSize)         { m_iImageSize = iSize; }
	void ShowCursor()                    { m_bCursor = true; }
	void HideCursor()                    { m_bCursor = false; }
	void SetBadgeTags(bool bOn)          { m_bBadgeTags = bOn; }
	void SetSplitLines(bool bOn)         { m_bSplitLines = bOn; }
	// A soft rim under the glyphs: each glyph again at the four diagonal one-pixel offsets, its
	// alpha times the feather value (0 to 1; 0: none), in the outline colour while the outline
	// is on, else in the glyph's own colour.
	void SetFeather(float fFeather)      { m_fFeather = fFeather > 0.0f ? std::min(fFeather, 1.0f) : 0.0f; }
	// With the enter token a newline character of the value is no glyph but the start of a new
	// line (also in single-line text); without it the newline is drawn as any character is.
	void SetEnterToken(bool bOn);

	void     GetTextSize(int* piWidth, int* piHeight) const;
	uint16_t GetMax() const                  { return m_wMax; }
	uint32_t GetColor() const                { return m_dwColor; }
	float    GetPositionX() const            { return m_fX; }
	float    GetPositionY() const            { return m_fY; }
	bool     IsUpdated() const               { return m_bUpdated; }
	bool     IsCursorShown() const           { return m_bCursor; }
	float    GetLimitWidth() const           { return m_fLimitWidth; }
	bool     IsMultiLine() const             { return m_bMultiLine; }
	bool     IsSecret() const                { return m_bSecret; }
	bool     IsOutline() const               { return m_bOutline; }
	int      GetHorizontalAlign() const      { return m_byHorizontalAlign; }
	int      GetVerticalAlign() const        { return m_byVerticalAlign; }
	float    GetFeather() const              { return m_fFeather; }
	bool     IsEnterToken() const            { return m_bEnterToken; }

	void Update();									// lays the value out when it changed
	void Render(const STextClipRect* c_pkClip = nullptr);

	bool  IsLineBreakAt(size_t uIndex, bool bFallback);	// forced breaks of the enter token first
	bool  IsForcedBreakAt(size_t uIndex) const { return uIndex < m_vecForcedBreaks.size() && m_vecForcedBreaks[uIndex] != 0; }
	float GetLineHeight(float fFallback) const { return m_fLineHeight > 0.0f ? m_fLineHeight : fFallback; }
	void  GetCharacterPosition(size_t uIndex, float* pfX, float* pfY);
	int   PixelPositionToCharacterPosition(int x, int y, bool bMultiLine);

	// The layout's results.
	const std::vector<const SGlyphInfo*>& GetGlyphs() const     { return m_vecGlyphs; }
	const std::vector<uint32_t>&          GetColors() const     { return m_vecColors; }
	const std::vector<SHyperlink>&        GetHyperlinks() const { return m_vecHyperlinks; }
	const std::vector<SHighlightRange>&   GetHighlights() const { return m_vecHighlights; }
	const std::vector<SInlineImage>&      GetInlineImages() const { return m_vecImages; }
	const std::vector<std::shared_ptr<CGraphicTextInstance>>& GetChildLines() const { return m_vecChildren; }

private:
	friend class CTextLayoutBuilder;

	void __Initialize();
	void __Clear();
	void __ClearLayout();
	void __BuildChildLines();
	void __CopySettingsTo(CGraphicTextInstance& rkChild) const;
	void __ComputeLineBreaks();
	void __RenderIME(float fOriginX, float fOriginY);	// selection and caret of the shared editing text

	uint32_t m_dwColor        = 0;
	uint32_t m_dwOutlineColor = 0xFF000000;
	uint16_t m_wTextWidth = 0, m_wTextHeight = 0;
	uint8_t  m_byHorizontalAlign = HORIZONTAL_ALIGN_LEFT;
	uint8_t  m_byVerticalAlign   = VERTICAL_ALIGN_TOP;
	uint16_t m_wMax        = 0;
	float    m_fLimitWidth = 1600.0f;
	bool     m_bCursor     = false;
	int32_t  m_iImageSize  = 12;
	bool     m_bBadgeTags  = false;
	bool     m_bSecret     = false;
	bool     m_bMultiLine  = false;
	bool     m_bWordWrap   = false;
	float    m_fLineHeight = 0.0f;
	std::vector<uint8_t> m_vecLineBreaks;
	int64_t  m_iLineBreakGlyphs = -1;
	float    m_fLineBreakLimit  = -1.0f;
	bool     m_bOutline = false;
	std::string m_strValue;
	float    m_fX = 0.0f, m_fY = 0.0f, m_fZ = 0.0f;
	bool     m_bUpdated = false;
	CGraphicText* m_pkFont = nullptr;
	std::vector<const SGlyphInfo*> m_vecGlyphs;
	std::vector<uint32_t>          m_vecColors;
	std::vector<SHyperlink>        m_vecHyperlinks;
	std::vector<SHighlightRange>   m_vecHighlights;
	std::vector<std::shared_ptr<CGraphicTextInstance>> m_vecChildren;
	bool     m_bSplitLines = false;
	float    m_fFeather    = 0.0f;
	bool     m_bEnterToken = false;
	std::vector<SInlineImage>      m_vecImages;
	std::deque<SGlyphInfo>         m_kSpacers;
	std::vector<uint8_t>           m_vecForcedBreaks;	// per glyph: a line starts there (enter token)
};

// The parts of a text between line breaks ("\\n" as two characters, or a newline): the part
// before the first break even when empty, a trailing empty part not.
std::vector<std::string> SplitTextLines(const std::string& c_rstrText);

// How many glyphs the layout makes of the first iLength characters (the editor's caret).
int CountGlyphPositions(const char16_t* c_pwText, int iLength);

// The local player's name that mentions are compared with: text of the text code page, at most
// 63 characters kept; empty or null clears it.
void                  SetMentionName(const char* c_szName);
const std::u16string& GetMentionName();

// Hover, once per frame: the point, then every drawn text fills what lies under it.
void BeginHyperlinkHitTest(int x, int y);
int  GetIMECaretGlyphIndex();	// the caret of the shared editing text as a glyph index
int  GetHyperlinkText(char* pcBuffer, int iSize);	// the hovered link in the text code page; 0: none
bool GetVerifiedBadgeHover(int* piLeft, int* piTop, int* piRight, int* piBottom);	// clears the flag
const std::u16string& GetHoveredHyperlinkText();
