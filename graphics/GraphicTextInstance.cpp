/*
 * Lays a tagged text value out into glyphs, colours, links, highlights and inline images. Setters
 * store the value and settings; Update clears the old layout and has a CTextLayoutBuilder fill the
 * instance's lists. The builder cuts the value into code-page segments, converts each to wide
 * characters, and lays it left to right or, for code page 1256, right to left. Glyphs and colours
 * run in parallel, and the other lists refer to them by glyph index or pixel range. In split mode,
 * further lines become child instances with layouts of their own. The player name used to colour
 * mentions is shared by all instances.
 */
#include "graphics/GraphicTextInstance.h"

#include "base/Debug.h"
#include "base/ResourceManager.h"
#include "base/TextCodePage.h"
#include "base/TextTag.h"
#include "graphics/ArabicShaping.h"
#include "graphics/GraphicExpandedImageInstance.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
	const char c_szNoFontLine[] =
		"CGraphicTextInstance::Update - \xC6\xF9\xC6\xAE\xB0\xA1 \xBC\xB3\xC1\xA4\xB5\xC7\xC1\xF6 \xBE\xCA\xBE\xD2\xBD\xC0\xB4\xCF\xB4\xD9\n";

	// TEXT_WIDTH_MAX is the largest value the 16-bit width and link fields can hold.
	enum { MENTION_NAME_MAX = 63, EMOJI_NAME_MAX = 32, FLAG_SPACES = 6, TEXT_WIDTH_MAX = 65535 };

	std::u16string& MentionName()
	{
		static std::u16string s_strName;
		return s_strName;
	}

	bool IsNameCharacter(char16_t wch)
	{
		return (wch >= '0' && wch <= '9') || (wch >= 'a' && wch <= 'z') || (wch >= 'A' && wch <= 'Z') || wch == '_';
	}

	// Emoji and flag names: 1 to 32 characters of [0-9A-Za-z_], so chat from other players never
	// puts anything else into a path.
	bool IsValidImageName(const std::u16string& c_rstrName)
	{
		if (c_rstrName.empty() || c_rstrName.size() > EMOJI_NAME_MAX)
			return false;
		return std::all_of(c_rstrName.begin(), c_rstrName.end(), IsNameCharacter);
	}

	// Narrowing each character loses nothing only because the caller has passed the name through
	// IsValidImageName.
	std::string AsciiName(const std::u16string& c_rstrName)
	{
		std::string str;
		for (char16_t wch : c_rstrName)
			str += char(wch);
		return str;
	}

	bool FileExists(const std::string& c_rstrPath)
	{
		// Without a resource manager each path counts as missing, so an emoji tag falls back to
		// plain glyphs.
		return CResourceManager::IsInstance() && CResourceManager::Instance().IsFileExist(c_rstrPath.c_str());
	}

	// The first existing emoji image of a name: sized ".sub", plain ".sub", ".png"; "" for none.
	std::string FindEmojiPath(const std::string& c_rstrName, int iSize)
	{
		// The name is at most 32 characters here, so each of these paths fits the buffer.
		char szPath[256];
		std::snprintf(szPath, sizeof(szPath), "d:/vesk work/ui/emoji/%d/%s.sub", iSize, c_rstrName.c_str());
		if (FileExists(szPath))
			return szPath;
		std::snprintf(szPath, sizeof(szPath), "d:/vesk work/ui/emoji/%s.sub", c_rstrName.c_str());
		if (FileExists(szPath))
			return szPath;
		std::snprintf(szPath, sizeof(szPath), "d:/vesk work/ui/emoji/%s.png", c_rstrName.c_str());
		if (FileExists(szPath))
			return szPath;
		return "";
	}

	// Code-page marker: '@', four digits and at least one more byte. 9999 stands for UTF-8.
	bool ReadCodePageMarker(const std::string& c_rstrText, size_t uPos, uint32_t* pdwCodePage)
	{
		// "@1256" at the very end of the text is not a marker and stays as plain characters;
		// "@1256x" is one.
		if (uPos + 5 >= c_rstrText.size() || c_rstrText[uPos] != '@')
			return false;
		uint32_t dw = 0;
		for (size_t i = 1; i <= 4; ++i)
		{
			const char c_ch = c_rstrText[uPos + i];
			if (c_ch < '0' || c_ch > '9')
				return false;
			dw = dw * 10 + uint32_t(c_ch - '0');
		}
		*pdwCodePage = dw == 9999 ? uint32_t(CP_UTF8_TEXT) : dw;
		return true;
	}
}

// Lays one value out into an instance's lists: segments by code page, each left to right or
// right to left.
class CTextLayoutBuilder
{
public:
	explicit CTextLayoutBuilder(CGraphicTextInstance& rkText, CGraphicFontTexture& rkFont)
		: m_rkText(rkText), m_rkFont(rkFont) {}

	void Run(uint32_t dwCodePage);

private:
	void  __Segment(uint32_t dwCodePage, const char* c_pcBytes, size_t uSize);
	// A left-to-right run takes every tag; a forward run inside right-to-left text takes only
	// colours and hyperlinks (their positions measured from the link's right end) and lays the
	// other tags' text as plain glyphs.
	enum ERunKind { RUN_LEFT_TO_RIGHT, RUN_FORWARD_IN_RIGHT_TO_LEFT };
	void  __LayRun(const char16_t* c_pwText, int iCount, ERunKind eKind);
	void  __RightToLeft(const std::u16string& c_rstrText);
	float __AddGlyph(char16_t wch, uint32_t dwColor);
	int64_t __AddGlyphRun(const char16_t* c_pwText, size_t uCount, uint32_t dwColor);	// the advances' sum
	void  __AddSpacer(int iWidth);
	bool  __AddLineStart(char16_t wch);	// a newline under the enter token: true, a break recorded
	void  __AddHyperlink(int64_t iStart, int64_t iEnd, const std::u16string& c_rstrData);
	void  __AddHighlight(size_t uFirst, uint8_t byIsMe, uint8_t byBadge);
	bool  __AddImage(const std::string& c_rstrPath, int iSize, uint8_t byBadge);
	std::string __ToTextCodePage(const std::u16string& c_rstrText, size_t uMaxBytes) const;
	size_t __GlyphCount() const { return m_rkText.m_vecGlyphs.size(); }
	// No tag (every tag starts with a bar) and no line start to record: the whole text is one
	// run of plain characters.
	bool __IsPlainRun(const std::u16string& c_rstrText) const
	{
		const bool c_bLines = m_rkText.m_bEnterToken;
		for (char16_t wch : c_rstrText)
			if (wch == u'|' || (wch == u'\n' && c_bLines))
				return false;
		return true;
	}

	CGraphicTextInstance& m_rkText;
	CGraphicFontTexture&  m_rkFont;
	// Code page of the current segment, passed with each glyph lookup.
	uint16_t m_wCodePage = 0;
	// Current colour: colour tags change it, and each segment starts again from the instance's own
	// colour.
	uint32_t m_dwColor   = 0;
	int64_t  m_iPenX     = 0;	// the whole width so far, unsaturated
	size_t   m_uSegmentLinks = 0;	// first hyperlink of the right-to-left segment
	// On from the first link recorded in a right-to-left segment until that segment ends;
	// meanwhile __AddGlyph moves the segment's links.
	bool     m_bShiftLinks   = false;
};

// Cuts the value at its markers. "ab@1256cd@9999ef" lays "ab" in the given code page, "cd" in 1256
// and "ef" as UTF-8; the markers themselves are not laid.
void CTextLayoutBuilder::Run(uint32_t dwCodePage)
{
	const std::string& c_rstrValue = m_rkText.m_strValue;
	size_t   uStart = 0, uPos = 0;
	uint32_t dwSegment = dwCodePage;
	while (uPos < c_rstrValue.size())
	{
		// Only an '@' can start a marker.
		const void* c_pvAt = std::memchr(c_rstrValue.data() + uPos, '@', c_rstrValue.size() - uPos);
		if (!c_pvAt)
			break;
		uPos = size_t(static_cast<const char*>(c_pvAt) - c_rstrValue.data());
		uint32_t dwNext = 0;
		if (ReadCodePageMarker(c_rstrValue, uPos, &dwNext))
		{
			__Segment(dwSegment, c_rstrValue.data() + uStart, uPos - uStart);
			dwSegment = dwNext;
			uPos += 5;
			uStart = uPos;
			continue;
		}
		// A plain '@' stays part of the segment; the search only steps past it.
		++uPos;
	}
	__Segment(dwSegment, c_rstrValue.data() + uStart, c_rstrValue.size() - uStart);
}

void CTextLayoutBuilder::__Segment(uint32_t dwCodePage, const char* c_pcBytes, size_t uSize)
{
	// A marker at the start of the value, or right after another marker, leaves an empty segment.
	if (uSize == 0)
		return;
	// The converted text's buffer is kept for the next segment (taken, so a layout started
	// while this one runs gets a buffer of its own).
	thread_local std::u16string s_strScratch;
	// The destructor hands the buffer back on each return path below, including a failed
	// conversion.
	struct SScratch
	{
		std::u16string str = std::move(s_strScratch);
		~SScratch() { s_strScratch = std::move(str); }
	} kScratch;
	std::u16string& strWide = kScratch.str;
	// A code page the system cannot convert drops its segment.
	if (!ConvertCodePageToWide(dwCodePage, c_pcBytes, uSize, strWide))
		return;
	// Set before any glyph is laid, since the lookups use it. Resetting the colour here means a
	// colour tag does not reach past a code-page marker.
	m_wCodePage = uint16_t(dwCodePage);
	m_dwColor   = m_rkText.m_dwColor;
	// One star for each converted character. Tags are not read, so their characters become stars
	// as well.
	if (m_rkText.m_bSecret)
	{
		for (size_t i = 0; i < strWide.size(); ++i)
			__AddGlyph(u'*', m_rkText.m_dwColor);
		return;
	}
	if (dwCodePage == 1256)
		__RightToLeft(strWide);
	else if (!m_bShiftLinks && __IsPlainRun(strWide))
		__AddGlyphRun(strWide.data(), strWide.size(), m_dwColor);	// what the tag reader would lay, without it
	else
		__LayRun(strWide.data(), int(strWide.size()), RUN_LEFT_TO_RIGHT);
}

float CTextLayoutBuilder::__AddGlyph(char16_t wch, uint32_t dwColor)
{
	// A character without glyph information adds nothing and has no width, so glyphs can be fewer
	// than characters.
	const SGlyphInfo* c_pkGlyph = m_rkFont.GetCharacterInfo(m_wCodePage, wch);
	if (!c_pkGlyph)
		return 0.0f;
	// Glyph and colour are pushed together, because the two lists are matched by index.
	m_rkText.m_vecGlyphs.push_back(c_pkGlyph);
	m_rkText.m_vecColors.push_back(dwColor);
	// The pen keeps the exact sum while the stored width stops at 65535, so __AddHyperlink can
	// still tell when a range lies beyond what 16 bits hold.
	m_iPenX += int64_t(c_pkGlyph->fAdvance);
	m_rkText.m_wTextWidth  = uint16_t(std::min<int64_t>(m_iPenX, TEXT_WIDTH_MAX));
	m_rkText.m_wTextHeight = std::max(m_rkText.m_wTextHeight, c_pkGlyph->wCellHeight);
	if (m_bShiftLinks)
	{
		// Right to left: the links recorded so far lie left of this glyph's end, measured from it.
		std::vector<SHyperlink>& rvecLinks = m_rkText.m_vecHyperlinks;
		// The index advances only when the link stays, since an erase moves the next link into
		// this place.
		for (size_t i = m_uSegmentLinks; i < rvecLinks.size();)
		{
			// A link at 0 to 30 followed by a glyph of advance 8 moves to 8 to 38. One whose end
			// would pass 65535 is dropped; otherwise its start, which is not greater than its end,
			// fits too.
			const int64_t c_iEnd = int64_t(rvecLinks[i].ex) + int64_t(c_pkGlyph->fAdvance);
			if (c_iEnd > TEXT_WIDTH_MAX)
			{
				rvecLinks.erase(rvecLinks.begin() + ptrdiff_t(i));
				continue;
			}
			rvecLinks[i].sx = uint16_t(rvecLinks[i].sx + uint16_t(c_pkGlyph->fAdvance));
			rvecLinks[i].ex = uint16_t(c_iEnd);
			++i;
		}
	}
	return c_pkGlyph->fAdvance;
}

// Plain characters one after another, as __AddGlyph lays them one by one (no link is shifted).
int64_t CTextLayoutBuilder::__AddGlyphRun(const char16_t* c_pwText, size_t uCount, uint32_t dwColor)
{
	std::vector<const SGlyphInfo*>& rvecGlyphs = m_rkText.m_vecGlyphs;
	std::vector<uint32_t>&          rvecColors = m_rkText.m_vecColors;
	// Room for the run at once, still growing by doubling over many short runs.
	if (rvecGlyphs.size() + uCount > rvecGlyphs.capacity())
		rvecGlyphs.reserve(std::max(rvecGlyphs.size() + uCount, rvecGlyphs.capacity() * 2));
	if (rvecColors.size() + uCount > rvecColors.capacity())
		rvecColors.reserve(std::max(rvecColors.size() + uCount, rvecColors.capacity() * 2));
	int64_t  iAdvance = 0;
	uint16_t wHeight  = m_rkText.m_wTextHeight;
	for (size_t i = 0; i < uCount; ++i)
	{
		const SGlyphInfo* c_pkGlyph = m_rkFont.GetCharacterInfo(m_wCodePage, c_pwText[i]);
		if (!c_pkGlyph)
			continue;
		rvecGlyphs.push_back(c_pkGlyph);
		rvecColors.push_back(dwColor);
		iAdvance += int64_t(c_pkGlyph->fAdvance);
		wHeight = std::max(wHeight, c_pkGlyph->wCellHeight);
	}
	// The totals are written once after the loop and equal what the same characters would give
	// through __AddGlyph. The returned sum lets a link measure its visible part.
	m_iPenX += iAdvance;
	m_rkText.m_wTextWidth  = uint16_t(std::min<int64_t>(m_iPenX, TEXT_WIDTH_MAX));
	m_rkText.m_wTextHeight = wHeight;
	return iAdvance;
}

bool CTextLayoutBuilder::__AddLineStart(char16_t wch)
{
	if (wch != u'\n' || !m_rkText.m_bEnterToken)
		return false;
	// A zero-width place keeps glyphs and characters counted alike (the caret).
	__AddSpacer(0);
	std::vector<uint8_t>& rvecBreaks = m_rkText.m_vecForcedBreaks;
	// The mark sits at the index of the glyph that starts the new line. For "ab\ncd" the spacer is
	// glyph 2, so the list grows to four entries and entry 3, the place of 'c', is set.
	rvecBreaks.resize(__GlyphCount() + 1, 0);
	rvecBreaks[__GlyphCount()] = 1;
	return true;
}

void CTextLayoutBuilder::__AddSpacer(int iWidth)
{
	// Stands in the glyph list like a character but draws on no font glyph. m_vecGlyphs keeps a
	// pointer to the stored spacer, so m_kSpacers must not move its elements as it grows, and both
	// lists have to be cleared together.
	SGlyphInfo kSpacer;
	kSpacer.wCellWidth = uint16_t(std::max(iWidth, 0));
	kSpacer.fAdvance   = float(kSpacer.wCellWidth);
	m_rkText.m_kSpacers.push_back(kSpacer);
	m_rkText.m_vecGlyphs.push_back(&m_rkText.m_kSpacers.back());
	m_rkText.m_vecColors.push_back(m_dwColor);
	m_iPenX += kSpacer.wCellWidth;
	m_rkText.m_wTextWidth = uint16_t(std::min<int64_t>(m_iPenX, TEXT_WIDTH_MAX));
}

void CTextLayoutBuilder::__AddHyperlink(int64_t iStart, int64_t iEnd, const std::u16string& c_rstrData)
{
	// Ranges past 16 bits cannot be stored faithfully: they are left out.
	if (iStart < 0 || iEnd > TEXT_WIDTH_MAX || iStart > iEnd)
		return;
	// Equal ends pass the check above, so a link whose visible part has no width is still
	// recorded.
	SHyperlink kLink;
	kLink.sx      = uint16_t(iStart);
	kLink.ex      = uint16_t(iEnd);
	kLink.strText = c_rstrData;
	m_rkText.m_vecHyperlinks.push_back(std::move(kLink));
}

void CTextLayoutBuilder::__AddHighlight(size_t uFirst, uint8_t byIsMe, uint8_t byBadge)
{
	// Covers the glyphs laid since uFirst. Nothing is recorded when none were laid or when the end
	// does not fit 16 bits.
	const size_t c_uEnd = __GlyphCount();
	if (c_uEnd <= uFirst || c_uEnd > 0xFFFF)
		return;
	m_rkText.m_vecHighlights.push_back(SHighlightRange{uint16_t(uFirst), uint16_t(c_uEnd), byIsMe, byBadge});
}

bool CTextLayoutBuilder::__AddImage(const std::string& c_rstrPath, int iSize, uint8_t byBadge)
{
	if (__GlyphCount() > 0xFFFF)
		return false;
	// Looked up before an instance is allocated, so a failure leaves nothing to give back.
	CGraphicImage* pkImage = CGraphicImage::Find(c_rstrPath.c_str());
	if (!pkImage)
		return false;
	CGraphicExpandedImageInstance* pkInstance = CGraphicExpandedImageInstance::New();
	pkInstance->SetImage(pkImage);
	// Both axes scale by the width, which keeps the proportions: size 16 on an image 32 wide gives
	// 0.5. Size 0 keeps the natural size, and a width below 1 gives scale 1 instead of a division
	// by zero.
	if (iSize > 0)
	{
		const int32_t c_iWidth = pkInstance->GetWidth();
		const float c_fScale = c_iWidth < 1 ? 1.0f : float(iSize) / float(c_iWidth);
		pkInstance->SetScale(c_fScale, c_fScale);
	}
	// The list owns the instance from here on; __ClearLayout deletes it. The stored index is that
	// of the next glyph laid, so callers add the space for the image afterwards.
	m_rkText.m_vecImages.push_back(SInlineImage{uint16_t(__GlyphCount()), iSize, pkInstance, byBadge});
	return true;
}

std::string CTextLayoutBuilder::__ToTextCodePage(const std::u16string& c_rstrText, size_t uMaxBytes) const
{
	std::string str;
	if (!ConvertWideToCodePage(GetTextCodePage(), c_rstrText.data(), c_rstrText.size(), str))
		str.clear();
	if (str.size() > uMaxBytes)
		str.resize(uMaxBytes);
	return str;
}

// Reads one tag or character at a time and keeps a small state for each kind of tag. Between their
// tags, link data, flag names and emoji names are collected into strings instead of being laid;
// the end tag then decides what they become. The flags and strings last for this run only, while
// colour, pen position and recorded links live in members and carry on into the segment's next
// run.
void CTextLayoutBuilder::__LayRun(const char16_t* c_pwText, int iCount, ERunKind eKind)
{
	const bool c_bAllTags = eKind == RUN_LEFT_TO_RIGHT;
	enum EHyperlinkStep { LINK_NONE, LINK_DATA, LINK_VISIBLE };
	EHyperlinkStep eLink = LINK_NONE;
	int64_t        iLinkStart = 0, iVisibleWidth = 0;
	std::u16string strLink, strFlag, strEmoji;
	bool   bFlag = false, bEmoji = false;
	size_t uEmojiStart = 0, uFlagStart = 0;
	bool   bMention = false, bMentionMe = false;
	size_t uMentionFirst = 0;
	bool   bBadge = false, bBadgePlaced = false;
	size_t uBadgeFirst = 0;
	const int c_iImageSize = std::max(m_rkText.m_iImageSize, 8);

	auto AddPlainRange = [&](size_t uFrom, size_t uTo) {	// characters [uFrom, uTo) as glyphs
		for (size_t i = uFrom; i < uTo; ++i)
			__AddGlyph(c_pwText[i], m_dwColor);
	};

	int iTagLength = 0;
	std::u16string strColor;
	// The step is at least 1, so the loop advances even when the tag length is 0.
	for (int i = 0; i < iCount; i += std::max(iTagLength, 1))
	{
		const ETextTag c_eTag = ReadTextTag(c_pwText + i, iCount - i, iTagLength, strColor);
		// Depends on the order of ETextTag: the values from TEXT_TAG_EMOJI_START on are the ones
		// skipped, so a new tag's place in that enum decides whether right-to-left text reads it.
		if (!c_bAllTags && c_eTag >= TEXT_TAG_EMOJI_START)
			continue;	// emoji, flags, mentions and badges are not read inside right-to-left text
		switch (c_eTag)
		{
			case TEXT_TAG_PLAIN:
			case TEXT_TAG_ESCAPED_BAR:
			{
				const char16_t c_wch = c_eTag == TEXT_TAG_ESCAPED_BAR ? u'|' : c_pwText[i];
				if (eLink == LINK_DATA)
					strLink += c_wch;
				else if (bFlag)
					strFlag += c_wch;
				else if (bEmoji)
					strEmoji += c_wch;
				else if (c_eTag == TEXT_TAG_PLAIN && __AddLineStart(c_wch))
					break;
				else if (c_eTag == TEXT_TAG_PLAIN && !m_bShiftLinks)
				{
					// The plain characters up to the next bar (or line start) at once.
					int iEnd = i + 1;
					while (iEnd < iCount && c_pwText[iEnd] != u'|' && (c_pwText[iEnd] != u'\n' || !m_rkText.m_bEnterToken))
						++iEnd;
					// The mention colour wins over m_dwColor, so a colour tag inside a mention
					// shows only after the mention ends.
					const uint32_t c_dwColor = bMention ? uint32_t(bMentionMe ? CGraphicTextInstance::MENTION_ME_COLOR : CGraphicTextInstance::MENTION_OTHER_COLOR) : m_dwColor;
					const int64_t  c_iAdvance = __AddGlyphRun(c_pwText + i, size_t(iEnd - i), c_dwColor);
					if (eLink == LINK_VISIBLE)
						iVisibleWidth += c_iAdvance;
					// Makes the loop step over the whole run: "hello" before a bar is laid in one
					// call and reading resumes at the bar.
					iTagLength = iEnd - i;
				}
				else
				{
					// Reached by an escaped bar, or by any character while links are being
					// shifted: these go one by one because __AddGlyphRun moves no links.
					const uint32_t c_dwColor = bMention ? uint32_t(bMentionMe ? CGraphicTextInstance::MENTION_ME_COLOR : CGraphicTextInstance::MENTION_OTHER_COLOR) : m_dwColor;
					const float    c_fAdvance = __AddGlyph(c_wch, c_dwColor);
					if (eLink == LINK_VISIBLE)
						iVisibleWidth += int64_t(c_fAdvance);
				}
				break;
			}
			// A link takes three tags: this one opens its data, the first end tag closes the data
			// and opens the visible part, the second end tag closes the link.
			case TEXT_TAG_HYPERLINK_START:
				eLink = LINK_DATA;
				strLink.clear();
				break;
			case TEXT_TAG_HYPERLINK_END:
				// Inside right-to-left text "|h" pairs up: one without link data before it starts
				// a visible part of its own (empty data) instead of recording a stale range.
				if (eLink == LINK_DATA || (!c_bAllTags && eLink == LINK_NONE))
				{
					if (eLink == LINK_NONE)
						strLink.clear();
					eLink         = LINK_VISIBLE;
					// Left-to-right text uses the pen position as the link's start; right-to-left
					// text uses the width summed from here on.
					iLinkStart    = m_iPenX;
					iVisibleWidth = 0;
				}
				else if (c_bAllTags)
				{
					// The range runs from the pen position at the visible part's start to the pen
					// now.
					__AddHyperlink(eLink == LINK_VISIBLE ? iLinkStart : m_iPenX, m_iPenX, strLink);
					strLink.clear();
					eLink = LINK_NONE;
				}
				else
				{
					// Measured from this link's right end; later glyphs push it further left.
					if (!m_bShiftLinks)
					{
						// The index is taken before the link is added, so this link is shifted as
						// well. A first link 40 wide is stored as 0 to 40, and a following glyph
						// of advance 10 moves it to 10 to 50.
						m_bShiftLinks   = true;
						m_uSegmentLinks = m_rkText.m_vecHyperlinks.size();
					}
					__AddHyperlink(0, iVisibleWidth, strLink);
					eLink = LINK_NONE;
				}
				break;
			case TEXT_TAG_FLAG_START:
				bFlag = true;
				strFlag.clear();
				// Remembered so that an invalid name can be laid as typed, tags included.
				uFlagStart = size_t(i);
				break;
			case TEXT_TAG_FLAG_END:
				if (bFlag)
				{
					bFlag = false;
					if (!IsValidImageName(strFlag))
					{
						AddPlainRange(uFlagStart, size_t(i + iTagLength));
						break;
					}
					char szPath[256];
					std::snprintf(szPath, sizeof(szPath), "d:/vesk work/ui/flag/%s.tga", __ToTextCodePage(strFlag, 1023).c_str());
					// The image itself adds no width; the spaces laid after it make its room.
					if (FileExists(szPath) && __AddImage(szPath, 0, 0))
						for (int k = 0; k < FLAG_SPACES; ++k)
							__AddGlyph(u' ', m_dwColor);
				}
				break;
			case TEXT_TAG_EMOJI_START:
				bEmoji = true;
				strEmoji.clear();
				uEmojiStart = size_t(i);
				break;
			case TEXT_TAG_EMOJI_END:
				if (bEmoji)
				{
					bEmoji = false;
					const size_t c_uEnd = size_t(i + iTagLength);
					std::string strPath;
					// The name is checked before it goes into a path; an invalid one leaves
					// strPath empty and the tag is laid as text.
					if (IsValidImageName(strEmoji))
						strPath = FindEmojiPath(AsciiName(strEmoji), m_rkText.m_iImageSize);
					if (!strPath.empty() && __AddImage(strPath, c_iImageSize, 0))
					{
						// One wide spacer holds the image and a zero-width one stands for each
						// remaining character, so glyph and character positions stay equal. A tag
						// spanning 9 characters gives 1 + 8 = 9 glyphs.
						__AddSpacer(c_iImageSize + 2);
						for (size_t k = uEmojiStart + 1; k < c_uEnd; ++k)
							__AddSpacer(0);
					}
					else
						AddPlainRange(uEmojiStart, c_uEnd);
				}
				break;
			case TEXT_TAG_MENTION_START:
			{
				bMention      = true;
				uMentionFirst = __GlyphCount();
				const std::u16string& c_rstrMe = MentionName();
				// Only looks ahead to decide the colour; the name's characters are laid by the
				// later turns of the loop.
				int iName = i + iTagLength;
				if (iName < iCount && c_pwText[iName] == u'@')
					++iName;
				int iEnd = iName;
				while (iEnd < iCount && IsNameCharacter(c_pwText[iEnd]))
					++iEnd;
				// The lengths are compared first, so the name "Bob" does not match "@Bobby" (3
				// against 5). Upper and lower case count as different.
				bMentionMe = !c_rstrMe.empty() && size_t(iEnd - iName) == c_rstrMe.size() &&
				             std::equal(c_rstrMe.begin(), c_rstrMe.end(), c_pwText + iName);
				break;
			}
			case TEXT_TAG_MENTION_END:
				if (bMention)
				{
					__AddHighlight(uMentionFirst, bMentionMe ? 1 : 0, 0);
					bMention = false;
				}
				break;
			case TEXT_TAG_BADGE_START:
				// Only the first badge of a run is taken, and only when the instance has badge
				// tags switched on.
				if (m_rkText.m_bBadgeTags && !bBadgePlaced)
				{
					bBadge       = true;
					bBadgePlaced = true;
					uBadgeFirst  = __GlyphCount();
				}
				break;
			case TEXT_TAG_BADGE_END:
				if (bBadge)
				{
					bBadge = false;
					char szPath[256];
					// Tried in order: the badge made for this size, the general badge, then the
					// emoji named "check".
					std::snprintf(szPath, sizeof(szPath), "d:/vesk work/ui/game/windows/verified_badge_%d.png", m_rkText.m_iImageSize);
					std::string strPath = szPath;
					if (!FileExists(strPath))
						strPath = "d:/vesk work/ui/game/windows/verified_badge.png";
					if (!FileExists(strPath))
						strPath = FindEmojiPath("check", m_rkText.m_iImageSize);
					if (!strPath.empty())
					{
						// The gap comes before __AddImage because the image is tied to the next
						// glyph index. With size 12 the badge takes 2 + 14 = 16 pixels.
						__AddSpacer(2);
						if (__AddImage(strPath, c_iImageSize, 1))
							__AddSpacer(c_iImageSize + 2);
					}
					// Recorded even when no badge image was found; it then covers just the glyphs
					// between the tags.
					__AddHighlight(uBadgeFirst, 0, 1);
				}
				break;
			case TEXT_TAG_COLOR:
				m_dwColor = GetTextTagColor(strColor);
				break;
			case TEXT_TAG_RESTORE_COLOR:
				m_dwColor = m_rkText.m_dwColor;
				break;
		}
	}
	// An emoji tag left open has held back its characters, so everything from its start tag on is
	// laid as text now.
	if (bEmoji)
		AddPlainRange(uEmojiStart, size_t(iCount));
}

// Walks the shaped text from its last character to its first, so the glyph list comes out in
// left-to-right screen order. Characters that are neither right-to-left nor neutral are gathered
// into runs and laid forwards by __LayRun. With R right-to-left and n a neutral preceded by R, "R1
// R2 n x y" is laid as x, y, n, R2, R1.
void CTextLayoutBuilder::__RightToLeft(const std::u16string& c_rstrText)
{
	const int c_iCount = int(c_rstrText.size());
	std::u16string strShaped(c_rstrText.size(), u'\0');
	const int c_iShaped = ShapeArabicText(c_rstrText.data(), c_iCount, strShaped.data());
	strShaped.resize(size_t(c_iShaped));
	const char16_t* c_pw = strShaped.data();
	const int n = c_iShaped;
	if (n == 0)
		return;
	m_bShiftLinks = false;

	// bPending means a forward run ending at iRunLast is being gathered. When the last character
	// is itself right-to-left, the first turn closes a run of length 0, which lays nothing.
	bool bPending = !IsNeutralCharacter(c_pw[n - 1]);
	int  iRunLast = n - 1;
	for (int i = n - 1; i >= 0; --i)
	{
		const char16_t c_wch = c_pw[i];
		if (!bPending)
		{
			if (!IsRightToLeftGlyph(c_wch) && !IsNeutralCharacter(c_wch))
			{
				// Nothing is laid yet: the character is the last of its run and is laid once the
				// run's start is known.
				iRunLast = i;
				bPending = true;
			}
			else
				__AddGlyph(MirrorBracket(c_wch), m_dwColor);
			continue;
		}
		// The character after i: none past the end.
		const bool c_bNextIsRtlOrBar = i + 1 < n && (IsRightToLeftGlyph(c_pw[i + 1]) || c_pw[i + 1] == u'|');
		// A neutral character ends the run only next to right-to-left text, so one between two
		// forward words stays with them. A bar does not end it, which keeps tags whole for
		// __LayRun.
		const bool c_bEnds = IsRightToLeftGlyph(c_wch) ||
			(IsNeutralCharacter(c_wch) && c_wch != u'|' && i != 0 && (IsPrecededByRightToLeftGlyph(c_pw, i) || c_bNextIsRtlOrBar));
		if (!c_bEnds)
			continue;
		__LayRun(c_pw + i + 1, iRunLast - i, RUN_FORWARD_IN_RIGHT_TO_LEFT);
		__AddGlyph(MirrorBracket(c_wch), m_dwColor);
		bPending = false;
	}
	// The run reaches the start of the text, so no character closed it inside the loop.
	if (bPending)
		__LayRun(c_pw, iRunLast + 1, RUN_FORWARD_IN_RIGHT_TO_LEFT);
	// The segment's links are final now; glyphs of later segments must not move them.
	m_bShiftLinks = false;
}

// The instance.

CGraphicTextInstance::CGraphicTextInstance() = default;

CGraphicTextInstance::~CGraphicTextInstance() { __Clear(); }

CDynamicPool<CGraphicTextInstance>& CGraphicTextInstance::GetPool()
{
	static CDynamicPool<CGraphicTextInstance> s_kPool;
	return s_kPool;
}

CGraphicTextInstance* CGraphicTextInstance::New() { return GetPool().Alloc(); }

void CGraphicTextInstance::Delete(CGraphicTextInstance* pkInstance)
{
	if (!pkInstance)
		return;
	// Cleared before it goes back to the pool, so a waiting instance holds no font reference,
	// images or child lines.
	pkInstance->__Clear();
	GetPool().Free(pkInstance);
}

void CGraphicTextInstance::DestroyPool() { GetPool().Destroy(); }

// Drops what a layout produced but leaves the value, the settings and the measured size alone.
void CGraphicTextInstance::__ClearLayout()
{
	m_vecGlyphs.clear();
	m_vecColors.clear();
	m_vecHyperlinks.clear();
	m_vecHighlights.clear();
	// The images belong to this list and go back through their own Delete; clearing the vector
	// alone would leave them allocated.
	for (SInlineImage& rkImage : m_vecImages)
		CGraphicExpandedImageInstance::Delete(rkImage.pkInstance);
	m_vecImages.clear();
	m_kSpacers.clear();
	m_vecForcedBreaks.clear();
	m_iLineBreakGlyphs = -1;
	m_fLineBreakLimit  = -1.0f;
}

void CGraphicTextInstance::__Clear()
{
	m_strValue.clear();
	__ClearLayout();
	m_vecChildren.clear();
	__Initialize();
}

// Gives the font reference back and resets the settings to their defaults. A reused pool instance
// therefore starts without the former user's settings.
void CGraphicTextInstance::__Initialize()
{
	if (m_pkFont)
		m_pkFont->Release();
	m_pkFont = nullptr;
	m_dwColor = 0;
	m_dwOutlineColor = 0xFF000000;
	m_wTextWidth = m_wTextHeight = 0;
	m_byHorizontalAlign = HORIZONTAL_ALIGN_LEFT;
	m_byVerticalAlign   = VERTICAL_ALIGN_TOP;
	m_wMax = 0;
	m_fLimitWidth = 1600.0f;
	m_bCursor = false;
	m_iImageSize = 12;
	m_bBadgeTags = m_bSecret = m_bMultiLine = m_bWordWrap = false;
	m_fFeather    = 0.0f;
	m_bEnterToken = false;
	m_fLineHeight = 0.0f;
	m_vecLineBreaks.clear();
	m_iLineBreakGlyphs = -1;
	m_fLineBreakLimit  = -1.0f;
	m_bOutline = false;
	m_fX = m_fY = m_fZ = 0.0f;
	m_bUpdated = false;
	m_bSplitLines = false;
}

void CGraphicTextInstance::SetValue(const std::string& c_rstrText)
{
	if (c_rstrText == m_strValue)
		return;
	m_strValue = c_rstrText;
	// Has to follow the assignment: it splits m_strValue and, in split mode, leaves only the first
	// line there.
	__BuildChildLines();
	m_bUpdated = false;
}

void CGraphicTextInstance::SetEnterToken(bool bOn)
{
	if (bOn == m_bEnterToken)
		return;
	m_bEnterToken = bOn;
	// Each child lays out its own line, so it needs the setting too.
	for (auto& rpkChild : m_vecChildren)
		rpkChild->SetEnterToken(bOn);
	m_bUpdated = false;
}

void CGraphicTextInstance::SetValueString(const char* c_szText) { SetValue(c_szText ? c_szText : ""); }

void CGraphicTextInstance::SetFont(CResource* pkFont)
{
	// A null resource or one of another type leaves the instance without a font.
	CGraphicText* pkText = pkFont && pkFont->IsType(CGraphicText::Type()) ? static_cast<CGraphicText*>(pkFont) : nullptr;
	// Taken before the old font is released, so setting the same font again cannot drop its last
	// reference.
	if (pkText)
		pkText->AddRef();
	if (m_pkFont)
		m_pkFont->Release();
	m_pkFont = pkText;
}

void CGraphicTextInstance::SetColor(uint32_t dwARGB)
{
	if (dwARGB == m_dwColor)
		return;
	// Recolours the laid glyphs in place, without a new layout. Glyphs in another colour, from a
	// tag or a mention, keep theirs. The loop compares with the old colour, so m_dwColor changes
	// only afterwards.
	for (uint32_t& rdwColor : m_vecColors)
		if (rdwColor == m_dwColor)
			rdwColor = dwARGB;
	m_dwColor = dwARGB;
}

void CGraphicTextInstance::SetColorFloat(float r, float g, float b, float a) { SetColor(PackColorARGBClamped(r, g, b, a)); }

void CGraphicTextInstance::SetOutlineColor(float r, float g, float b, float a) { m_dwOutlineColor = PackColorARGBClamped(r, g, b, a); }

void CGraphicTextInstance::SetPosition(float x, float y, float z)
{
	m_fX = x;
	m_fY = y;
	m_fZ = z;
	// The first child lies one step below this line, the second two steps, and so on.
	for (size_t k = 0; k < m_vecChildren.size(); ++k)
		m_vecChildren[k]->SetPosition(x, y + float(CHILD_LINE_STEP * (k + 1)), z);
}

// Gives the size found by the last layout, for this instance's own line; child lines are not
// included.
void CGraphicTextInstance::GetTextSize(int* piWidth, int* piHeight) const
{
	if (piWidth)
		*piWidth = m_wTextWidth;
	if (piHeight)
		*piHeight = m_wTextHeight;
}

void CGraphicTextInstance::__CopySettingsTo(CGraphicTextInstance& rkChild) const
{
	// Goes through SetFont so that the child holds a font reference of its own. The plain
	// assignments below suffice because the child has no value or layout yet.
	rkChild.SetFont(m_pkFont);
	rkChild.m_dwColor = m_dwColor;
	rkChild.m_dwOutlineColor = m_dwOutlineColor;
	rkChild.m_byHorizontalAlign = m_byHorizontalAlign;
	rkChild.m_byVerticalAlign = m_byVerticalAlign;
	rkChild.m_wMax = m_wMax;
	rkChild.m_fLimitWidth = m_fLimitWidth;
	rkChild.m_bCursor = m_bCursor;
	rkChild.m_iImageSize = m_iImageSize;
	rkChild.m_bBadgeTags = m_bBadgeTags;
	rkChild.m_bSecret = m_bSecret;
	rkChild.m_bMultiLine = m_bMultiLine;
	rkChild.m_bWordWrap = m_bWordWrap;
	rkChild.m_fLineHeight = m_fLineHeight;
	rkChild.m_bOutline = m_bOutline;
	rkChild.m_fFeather = m_fFeather;
	rkChild.m_bEnterToken = m_bEnterToken;
	// A child holds one line and must not split it again when its value is set.
	rkChild.m_bSplitLines = false;
}

void CGraphicTextInstance::__BuildChildLines()
{
	m_vecChildren.clear();
	if (!m_bSplitLines)
		return;
	std::vector<std::string> vecParts = SplitTextLines(m_strValue);
	if (vecParts.size() < 2)
		return;
	m_strValue = vecParts[0];
	for (size_t i = 1; i < vecParts.size(); ++i)
	{
		auto pkChild = std::make_shared<CGraphicTextInstance>();
		// The settings go in before the value, since SetValue consults the split setting.
		__CopySettingsTo(*pkChild);
		pkChild->SetValue(vecParts[i]);
		m_vecChildren.push_back(std::move(pkChild));
	}
	// Places the new children; the position is not among the copied settings.
	SetPosition(m_fX, m_fY, m_fZ);
}

void CGraphicTextInstance::Update()
{
	if (m_bUpdated)
		return;
	// Children come first, so they are brought up to date even when this instance returns early
	// for want of a usable font.
	for (auto& rpkChild : m_vecChildren)
		rpkChild->Update();
	if (!m_pkFont)
	{
		Trace(c_szNoFontLine);
		return;
	}
	// Like the missing font above, this returns without setting m_bUpdated, so the next Update
	// tries again.
	if (m_pkFont->IsEmpty())
		return;
	CGraphicFontTexture& rkFont = *m_pkFont->GetFontTexture();
	const uint32_t c_dwCodePage = GetTextCodePage();
	// The height of a space gives an empty text the height of a line; 12 stands in when the font
	// has no space glyph. Taller glyphs raise it during the layout.
	const SGlyphInfo* c_pkSpace = rkFont.GetCharacterInfo(uint16_t(c_dwCodePage), u' ');
	m_wTextHeight = c_pkSpace ? c_pkSpace->wCellHeight : 12;
	m_wTextWidth  = 0;
	__ClearLayout();

	CTextLayoutBuilder kBuilder(*this, rkFont);
	kBuilder.Run(c_dwCodePage);
	// Called once after the whole layout, when the glyph lookups are done.
	rkFont.UpdateTexture();
	m_bUpdated = true;
}

// Splits at a newline or at the two characters backslash and 'n'. Two breaks in a row give an
// empty part between them, but a break at the end adds none: "a", newline, newline, "b" gives
// three parts, "a" and a newline gives one, and an empty text gives no parts.
std::vector<std::string> SplitTextLines(const std::string& c_rstrText)
{
	std::vector<std::string> vecParts;
	std::string strPart;
	for (size_t i = 0; i < c_rstrText.size(); ++i)
	{
		if (c_rstrText[i] == '\n')
		{
			vecParts.push_back(std::move(strPart));
			// A moved-from string has no guaranteed content, so it is cleared before the next
			// part.
			strPart.clear();
		}
		else if (c_rstrText[i] == '\\' && i + 1 < c_rstrText.size() && c_rstrText[i + 1] == 'n')
		{
			vecParts.push_back(std::move(strPart));
			strPart.clear();
			// Steps over the 'n', which belongs to the break.
			++i;
		}
		else
			strPart += c_rstrText[i];
	}
	if (!strPart.empty())
		vecParts.push_back(std::move(strPart));
	return vecParts;
}

// Counts the places a tagged text takes, without a font or a layout. Link data and flag names are
// left out, while a link's visible part counts.
int CountGlyphPositions(const char16_t* c_pwText, int iLength)
{
	if (!c_pwText || iLength <= 0)
		return 0;
	int  iCount = 0;
	bool bInLink = false, bInFlag = false;
	int  iTagLength = 0;
	std::u16string strColor;
	for (int i = 0; i < iLength; i += std::max(iTagLength, 1))
	{
		const ETextTag c_eTag = ReadTextTag(c_pwText + i, iLength - i, iTagLength, strColor);
		switch (c_eTag)
		{
			case TEXT_TAG_PLAIN:
			case TEXT_TAG_ESCAPED_BAR:
				if (!bInLink && !bInFlag)
					++iCount;
				break;
			case TEXT_TAG_HYPERLINK_START: bInLink = true; break;
			case TEXT_TAG_HYPERLINK_END:   bInLink = false; break;
			case TEXT_TAG_FLAG_START:      bInFlag = true; break;
			case TEXT_TAG_FLAG_END:        bInFlag = false; break;
			case TEXT_TAG_EMOJI_START:
			case TEXT_TAG_EMOJI_END:
				// The name between the tags is counted as plain characters, so a name of 5 gives 2
				// + 5 + 2 = 9, the number of spacers laid for tags two characters long each.
				if (!bInLink && !bInFlag)
					iCount += 2;
				break;
			default:
				break;
		}
	}
	return iCount;
}

// Sets the name that marks a mention as the player's own. A layout already made keeps its colours
// until it is laid out again; a null or empty name means no mention matches.
void SetMentionName(const char* c_szName)
{
	std::u16string& rstrName = MentionName();
	rstrName.clear();
	if (!c_szName || !*c_szName)
		return;
	std::string strBytes = c_szName;
	// Converted to wide characters because __LayRun compares it with converted text.
	if (!ConvertCodePageToWide(GetTextCodePage(), strBytes.data(), strBytes.size(), rstrName))
		rstrName.clear();
	if (rstrName.size() > MENTION_NAME_MAX)
		rstrName.resize(MENTION_NAME_MAX);
}

// Refers to the shared string itself, so its content changes with the next SetMentionName.
const std::u16string& GetMentionName() { return MentionName(); }
