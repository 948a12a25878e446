/*
 * Edits the text being typed, in a single static state that all CIME objects share: a UTF-16
 * buffer with cursor, selection and code page. OnChar offers a character to the sink, then stores
 * it through InsertChar and InsertText, where ExceedsLimits decides, and reports the update. The
 * buffer keeps its markup, so cursor steps treat an emoji or a colour run as one unit. The free
 * functions at the end map between stored and visible text, reach the clipboard and read code page
 * markers.
 */
#include "base/IME.h"

#include "base/TextCodePage.h"
#include "base/TextTag.h"
#include "platform/Clipboard.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

namespace
{
	// The shared editing state; CIME::Clear sets the text part back.
	struct SEditorState
	{
		// One place more than IME_TEXT_MAX, for the closing zero that each edit writes back at
		// iLength.
		char16_t       awText[IME_TEXT_MAX + 1] = {};
		int            iLength      = 0;
		int            iCursor      = 0;
		int            iCompositionLength = 0;
		int            iCompositionStart  = 0;
		int            iCompositionEnd    = 0;
		// The end of the selection that stays put while the cursor moves.
		int            iAnchor      = 0;
		int            iSelectStart = 0;
		int            iSelectEnd   = 0;
		void*          pvWindow     = nullptr;
		bool           bInitialized = false;
		bool           bCapture     = false;
		uint32_t       dwCodePage   = 0;
	};

	// The published sink, else the one that takes nothing.
	IIMEEventSink& Sink() { return IIMEEventSink::InstanceOr<CNoIMEEventSink>(); }

	SEditorState& Editor()
	{
		static SEditorState s_kEditor;
		return s_kEditor;
	}

	// Bytes of a text in a code page (0 for none).
	int ByteSize(uint32_t dwCodePage, const char16_t* c_pwText, int iCount)
	{
		if (iCount <= 0)
			return 0;
		return WideToMultiByte(dwCodePage, c_pwText, iCount, nullptr, 0);
	}

	std::string ToCodePage(uint32_t dwCodePage, const char16_t* c_pwText, int iCount)
	{
		std::string strOut;
		if (iCount > 0)
			ConvertWideToCodePage(dwCodePage, c_pwText, static_cast<size_t>(iCount), strOut);
		return strOut;
	}

	// Text of a code page into at most iCapacity characters; nothing when it does not fit.
	std::u16string FromCodePage(uint32_t dwCodePage, const char* c_pcText, size_t uSize, int iCapacity)
	{
		std::u16string strOut;
		if (uSize == 0 || iCapacity <= 0 || !ConvertCodePageToWide(dwCodePage, c_pcText, uSize, strOut))
			return {};
		if (strOut.size() > static_cast<size_t>(iCapacity))
		{
			// Our own 1258 pair writes what fits; the system conversions give nothing.
			if (dwCodePage == 1258)
				strOut.resize(static_cast<size_t>(iCapacity));
			else
				strOut.clear();
		}
		return strOut;
	}

	void RemoveCharacters(int iStart, int iCount)
	{
		SEditorState& e = Editor();
		if (iCount <= 0 || iStart < 0 || iStart >= e.iLength)
			return;
		// Cut to what is left: from 8 in a text of 10, a count of 5 takes 2. The cursor is not
		// touched, so callers set it themselves.
		iCount = std::min(iCount, e.iLength - iStart);
		std::memmove(e.awText + iStart, e.awText + iStart + iCount, sizeof(char16_t) * static_cast<size_t>(e.iLength - iStart - iCount));
		e.iLength -= iCount;
		e.awText[e.iLength] = 0;
	}

	// The number of '|' in a row ending at index i (inclusive).
	int CountBarsEndingAt(const char16_t* c_pwText, int i)
	{
		// Bars pair up from the left as escaped bars, so an odd count means the bar at i opens a
		// tag, an even one that it is plain text.
		int iCount = 0;
		while (i >= 0 && c_pwText[i] == u'|')
		{
			++iCount;
			--i;
		}
		return iCount;
	}
}

CIME::CIME()
{
	// The text is shared, so building another CIME empties it for all of them.
	Clear();
}

CIME::~CIME() = default;

bool CIME::Initialize(void* pvWindow)
{
	SEditorState& e = Editor();
	// A new window or code page is taken up only after Uninitialize.
	if (e.bInitialized)
		return true;
	e.pvWindow     = pvWindow;
	e.bInitialized = true;
	e.dwCodePage   = GetTextCodePage();
	return true;
}

void CIME::Uninitialize()
{
	SEditorState& e = Editor();
	if (!e.bInitialized)
		return;
	e.pvWindow     = nullptr;
	e.bInitialized = false;
}

bool CIME::IsInitialized() const { return Editor().bInitialized; }

void CIME::OnChar(char16_t wChar)
{
	SEditorState& e = Editor();
	if (wChar == 8)
	{
		if (!e.bCapture)
			return;
		// A selection is deleted alone. Otherwise stepping left first lets DeleteAtCursor take a
		// whole emoji such as |Eab|e, not just its last character.
		if (!DeleteSelection() && e.iCursor > 0)
		{
			MoveLeft();
			DeleteAtCursor();
		}
		__SendUpdate();
		return;
	}
	// Asked before the capture test, so the sink gets characters even while input is not captured;
	// true means it used the character up.
	if (Sink().OnImeChar(wChar))
		return;
	if (!e.bCapture)
		return;
	InsertChar(wChar);
	if (wChar == u'|')
		InsertChar(u'|');	// stored as the escaped bar
	__SendUpdate();
}

void CIME::InsertChar(char16_t wChar)
{
	if (m_iNumberMode && !std::iswdigit(static_cast<wint_t>(wChar)))
		return;
	// Control characters such as Enter (13) are never stored; the sink has already been offered
	// them in OnChar.
	if (wChar < 32)
		return;
	InsertText(&wChar, 1);
}

void CIME::InsertText(const char16_t* c_pwText, int iCount)
{
	// Deleted before the limits are checked, so the room it frees counts for the new text.
	DeleteSelection();
	if (!c_pwText || iCount <= 0 || ExceedsLimits(c_pwText, iCount))
		return;
	SEditorState& e = Editor();
	// The tail moves right first, or the new text would overwrite it; memmove is needed as the two
	// ranges can overlap. With "abd", the cursor at 2 and "c" to insert, the d goes from 2 to 3.
	std::memmove(e.awText + e.iCursor + iCount, e.awText + e.iCursor, sizeof(char16_t) * static_cast<size_t>(e.iLength - e.iCursor));
	std::memcpy(e.awText + e.iCursor, c_pwText, sizeof(char16_t) * static_cast<size_t>(iCount));
	e.iLength += iCount;
	e.iCursor += iCount;
	e.awText[e.iLength] = 0;
}

// Insertion is all or nothing, under three limits: IME_TEXT_MAX in UTF-16 units, m_iMax in bytes
// of the code page with tags counted, and m_iUserMax in bytes of the visible text alone. In code
// page 949 two Hangul letters are 2 units but 4 bytes. A user limit of 0 means none.
bool CIME::ExceedsLimits(const char16_t* c_pwText, int iCount) const
{
	const SEditorState& e = Editor();
	if (iCount < 0 || e.iLength + iCount > IME_TEXT_MAX)
		return true;
	if (ByteSize(e.dwCodePage, e.awText, e.iLength) + ByteSize(e.dwCodePage, c_pwText, iCount) > m_iMax)
		return true;
	if (m_iUserMax != 0 && m_iUserMax != m_iMax)
	{
		std::u16string strVisible = StripTextTags(e.awText, e.iLength);
		std::u16string strNew     = StripTextTags(c_pwText, iCount);
		if (ByteSize(e.dwCodePage, strVisible.data(), int(strVisible.size())) + ByteSize(e.dwCodePage, strNew.data(), int(strNew.size())) > m_iUserMax)
			return true;
	}
	return false;
}

void CIME::MoveLeft()
{
	SEditorState& e = Editor();
	if (e.iCursor <= 0)
		return;
	int k = GetEmojiLengthBefore(e.iCursor);
	if (k > 0)
	{
		e.iCursor = std::max(0, e.iCursor - k);
		return;
	}
	int c = GetColorRunLengthBefore(e.iCursor);
	// The run length leaves out the opening bar, hence the extra 1. For |cffff0000A|r with the
	// cursor at 13 the run is 12, and the cursor lands on 0, before the colour tag.
	if (c > 0)
		e.iCursor = std::min(e.iLength, std::max(0, e.iCursor - c - 1));
	else
		e.iCursor -= 1;
}

void CIME::MoveRight()
{
	SEditorState& e = Editor();
	if (e.iCursor >= e.iLength)
		return;
	int k = GetEmojiLengthAt(e.iCursor);
	if (k > 0)
	{
		e.iCursor = std::min(e.iLength, e.iCursor + k);
		return;
	}
	int c = ParseColorTag(e.awText + e.iCursor, e.iLength - e.iCursor);
	if (c <= 0)
		e.iCursor += 1;
	else
		e.iCursor = std::min(e.iLength, std::max(0, e.iCursor + c + 1));
}

void CIME::MoveHome() { Editor().iCursor = 0; }
void CIME::MoveEnd()  { Editor().iCursor = Editor().iLength; }

void CIME::SetCursorPosition(int iVisibleIndex)
{
	SEditorState& e = Editor();
	// Visible characters never outnumber the stored ones, so an index above iLength cannot be met
	// and means the end, as does a negative one.
	if (iVisibleIndex >= 0 && iVisibleIndex <= e.iLength)
		e.iCursor = std::min(e.iLength, VisibleIndexToTextIndex(e.awText, e.iLength, iVisibleIndex));
	else
		e.iCursor = e.iLength;
}

void CIME::DeleteAtCursor()
{
	SEditorState& e = Editor();
	if (e.iCursor >= e.iLength)
		return;
	int k = GetEmojiLengthAt(e.iCursor);
	if (k > 0)
		RemoveCharacters(e.iCursor, k);
	else
		RemoveCharacters(e.iCursor, ParseColorTag(e.awText + e.iCursor, e.iLength - e.iCursor) + 1);
	e.iCursor = std::min(e.iCursor, e.iLength);
}

bool CIME::DeleteSelection()
{
	SEditorState& e = Editor();
	// The bounds are read before the removal shortens the text, and the cursor is set before
	// ClearSelection, which copies it into the anchor.
	int s = GetSelectionStart(), t = GetSelectionEnd();
	if (s >= t)
	{
		ClearSelection();
		return false;
	}
	RemoveCharacters(s, t - s);
	e.iCursor = s;
	ClearSelection();
	return true;
}

void CIME::SetText(const char* c_pcText, size_t uSize)
{
	SEditorState& e = Editor();
	e.iCompositionLength = e.iCompositionStart = e.iCompositionEnd = 0;
	e.iAnchor = e.iCursor;
	e.iSelectStart = e.iSelectEnd = 0;
	if (!c_pcText)
		uSize = 0;

	const char* c_pcEnd    = c_pcText + uSize;
	// The text may switch code page once: what precedes a marker such as @0949 is read in the
	// editor's code page, what follows in the marker's. The marker's 5 characters are dropped; a
	// later marker stays as text.
	const char* c_pcMarker = uSize ? FindCodePageMarker(c_pcText, c_pcEnd) : c_pcEnd;
	std::u16string strText = FromCodePage(e.dwCodePage, c_pcText, static_cast<size_t>(c_pcMarker - c_pcText), IME_TEXT_MAX);
	// The second part gets only the room the first one left, so both together stay within
	// IME_TEXT_MAX.
	if (c_pcMarker != c_pcEnd)
		strText += FromCodePage(ParseCodePageDigits(c_pcMarker), c_pcMarker + 5, static_cast<size_t>(c_pcEnd - c_pcMarker - 5),
			IME_TEXT_MAX - static_cast<int>(strText.size()));
	std::memcpy(e.awText, strText.data(), sizeof(char16_t) * strText.size());
	e.iLength = static_cast<int>(strText.size());
	e.awText[e.iLength] = 0;
	e.iCursor = std::min(e.iCursor, e.iLength);
}

std::string CIME::GetText() const
{
	const SEditorState& e = Editor();
	const uint32_t c_dwCodePage = e.dwCodePage == 1268 ? CP_UTF8_TEXT : e.dwCodePage;
	return ToCodePage(c_dwCodePage, e.awText, e.iLength);
}

std::string CIME::GetTextBeforeCursor(int iCount) const
{
	const SEditorState& e = Editor();
	// Both ends are held inside the text: cursor 3 and a count of 10 give 0 to 3, and a negative
	// count gives an empty text.
	int iEnd   = std::clamp(e.iCursor, 0, e.iLength);
	int iStart = std::max(0, iEnd - std::max(iCount, 0));
	if (iStart >= iEnd)
		return {};
	return ToCodePage(e.dwCodePage, e.awText + iStart, iEnd - iStart);
}

void CIME::ReplaceBeforeCursor(int iCount, const char* c_szText)
{
	SEditorState& e = Editor();
	// Without this, InsertText, reached through PasteString, would delete the selection on top of
	// the iCount characters asked for.
	ClearSelection();
	int iEnd   = std::clamp(e.iCursor, 0, e.iLength);
	int iStart = std::max(0, iEnd - std::max(iCount, 0));
	if (iStart < iEnd)
	{
		RemoveCharacters(iStart, iEnd - iStart);
		e.iCursor = iStart;
	}
	PasteString(c_szText);
}

void CIME::PasteString(const char* c_szText)
{
	SEditorState& e = Editor();
	if (c_szText)
	{
		// Inserted as it stands, without the doubling OnChar gives a typed bar, so tags in the
		// text keep working.
		std::u16string strText = FromCodePage(e.dwCodePage, c_szText, std::strlen(c_szText), IME_TEXT_MAX);
		InsertText(strText.data(), static_cast<int>(strText.size()));
	}
	// The sink hears of the paste even when the text was null or over a limit.
	Sink().OnImePasted();
	__SendUpdate();
}

void CIME::PasteFromClipboard()
{
	if (!m_bPasteEnabled)
		return;
	std::u16string strText;
	if (!ReadClipboardText(strText))
		return;
	InsertText(strText.data(), static_cast<int>(std::min<size_t>(strText.size(), IME_TEXT_MAX)));
	__SendUpdate();
}

void CIME::ClearSelection()
{
	SEditorState& e = Editor();
	e.iAnchor = e.iCursor;
	e.iSelectStart = e.iSelectEnd = 0;
}

void CIME::SelectAll()
{
	SEditorState& e = Editor();
	e.iAnchor      = 0;
	e.iSelectStart = 0;
	e.iSelectEnd   = e.iLength;
	e.iCursor      = e.iLength;
}

void CIME::UpdateSelection()
{
	// The cursor moves leave the selection alone; this call stretches it from the anchor to either
	// side. Anchor 5 and cursor 2 select 2 to 5.
	SEditorState& e = Editor();
	e.iSelectStart = std::min(e.iAnchor, e.iCursor);
	e.iSelectEnd   = std::max(e.iAnchor, e.iCursor);
}

int CIME::GetSelectionStart() const
{
	const SEditorState& e = Editor();
	// Held to the present length, since DeleteAtCursor can shorten the text without adjusting the
	// stored bounds.
	return std::clamp(std::min(e.iSelectStart, e.iSelectEnd), 0, e.iLength);
}

int CIME::GetSelectionEnd() const
{
	const SEditorState& e = Editor();
	return std::clamp(std::max(e.iSelectStart, e.iSelectEnd), 0, e.iLength);
}

bool CIME::HasSelection() const { return GetSelectionStart() < GetSelectionEnd(); }

void CIME::CopySelection() const
{
	if (HasSelection())
		WriteClipboardText(Editor().awText + GetSelectionStart(), GetSelectionEnd() - GetSelectionStart());
}

void CIME::CutSelection()
{
	// Copied first, because DeleteSelection removes the text and forgets the bounds.
	CopySelection();
	if (DeleteSelection())
		__SendUpdate();
}

void CIME::Clear()
{
	SEditorState& e = Editor();
	e.awText[0] = 0;
	e.iLength = e.iCursor = 0;
	e.iCompositionLength = e.iCompositionStart = e.iCompositionEnd = 0;
	e.iAnchor = 0;
	e.iSelectStart = e.iSelectEnd = 0;
}

uint32_t        CIME::GetCodePage() const               { return Editor().dwCodePage; }
int             CIME::GetCompositionLength() const      { return Editor().iCompositionLength; }
int             CIME::GetCompositionTargetStart() const { return Editor().iCompositionStart; }
int             CIME::GetCompositionTargetEnd() const   { return Editor().iCompositionEnd; }
int             CIME::GetCursorPosition() const         { return Editor().iCursor; }
int             CIME::GetLength() const                 { return Editor().iLength; }
// Points into the shared buffer, so the text under it changes with the next edit.
const char16_t* CIME::GetWideText() const               { return Editor().awText; }

void CIME::SetCaptureInput(bool bCapture)        { Editor().bCapture = bCapture; }
bool CIME::IsCaptureInput()                      { return Editor().bCapture; }

void CIME::__SendUpdate() const
{
	Sink().OnImeUpdate();
}

int CIME::GetEmojiLengthAt(int i)
{
	const SEditorState& e = Editor();
	const char16_t* t = e.awText;
	if (i < 0 || i + 4 > e.iLength || t[i] != u'|' || t[i + 1] != u'E')
		return 0;
	// The first bar decides, so a name cannot hold one. In |Eab|e it is found at 4 and the length
	// is 6. The bound allows 31 name characters, 35 with both marks.
	for (int j = i + 2; j + 1 < e.iLength && j < i + 34; ++j)
		if (t[j] == u'|')
			return t[j + 1] == u'e' ? j - i + 2 : 0;
	return 0;
}

int CIME::GetEmojiLengthBefore(int i)
{
	const SEditorState& e = Editor();
	const char16_t* t = e.awText;
	if (i < 4 || i > e.iLength || t[i - 2] != u'|' || t[i - 1] != u'e')
		return 0;
	// Reaches back the same 35 characters as GetEmojiLengthAt looks ahead, so that both directions
	// agree on what is an emoji.
	for (int j = i - 3; j >= std::max(0, i - 35); --j)
		if (t[j] == u'|')
			return t[j + 1] == u'E' ? i - j : 0;
	return 0;
}

int CIME::GetColorRunLengthBefore(int i)
{
	const SEditorState& e = Editor();
	const char16_t* t = e.awText;
	if (i < 2 || i > e.iLength)
		return 0;
	if (t[i - 1] == u'r' && t[i - 2] == u'|')
	{
		// After an escaped bar ("||r", what typing "|r" stores) the 'r' is a plain letter.
		if (CountBarsEndingAt(t, i - 2) % 2 == 0)
			return 0;
		// Walks back to the nearest |c whose bar is not part of an escaped pair. The result counts
		// from the c, and MoveLeft adds the bar.
		for (int ci = i - 3; ci >= 1; --ci)
			if (t[ci] == u'c' && t[ci - 1] == u'|' && CountBarsEndingAt(t, ci - 1) % 2 == 1)
				return i - ci;
		return i;
	}
	if (t[i - 1] == u'|')
	{
		// An even run ends in an escaped pair, and 1 makes MoveLeft step over both bars. An odd
		// run ends in a lone bar, passed as one character.
		int iBars = CountBarsEndingAt(t, i - 1);
		return iBars >= 2 && iBars % 2 == 0 ? 1 : 0;
	}
	return 0;
}

// Counts the same characters StripTextTags keeps, so a visible index is a position in its output.
// n is the number passed so far, p the place where the cursor may stand for the present one.
int VisibleIndexToTextIndex(const char16_t* c_pwText, int iLength, int iVisibleIndex)
{
	int  n = 0, p = 0;
	bool bHidden = false, bInColor = false;
	std::u16string strColor;
	for (int i = 0; i < iLength;)
	{
		int iTagLength = 1;
		ETextTag eTag = ReadTextTag(c_pwText + i, iLength - i, iTagLength, strColor);
		// A length of 0 would never advance i.
		if (iTagLength <= 0)
			break;
		switch (eTag)
		{
			case TEXT_TAG_PLAIN:
			case TEXT_TAG_ESCAPED_BAR:
				if (bHidden)
					break;
				// Inside a colour run p stays at the tag, so the cursor lands before the whole
				// run. With "ab", a colour tag at 2, then "XY", visible index 3 is the Y yet gives
				// 2.
				if (!bInColor)
					p = i;
				if (n >= iVisibleIndex)
					return p;
				++n;
				break;
			case TEXT_TAG_COLOR:         bInColor = true; p = i; break;
			case TEXT_TAG_RESTORE_COLOR: bInColor = false; break;
			case TEXT_TAG_HYPERLINK_START:
			case TEXT_TAG_FLAG_START:    bHidden = true; break;
			case TEXT_TAG_HYPERLINK_END:
			case TEXT_TAG_FLAG_END:      bHidden = false; break;
			case TEXT_TAG_EMOJI_START:
			case TEXT_TAG_EMOJI_END:
				if (bHidden)
					break;
				// Both characters of an emoji mark count, one by one, as StripTextTags keeps both.
				for (int k = 0; k < 2; ++k)
				{
					if (!bInColor)
						p = i + k;
					if (n >= iVisibleIndex)
						return p;
					++n;
				}
				break;
			default: break;
		}
		i += iTagLength;
	}
	return iLength;
}

std::u16string StripTextTags(const char16_t* c_pwText, int iCount)
{
	std::u16string strOut;
	if (!c_pwText)
		return strOut;
	bool bHidden = false;
	std::u16string strColor;
	for (int i = 0; i < iCount;)
	{
		int iTagLength = 1;
		ETextTag eTag = ReadTextTag(c_pwText + i, iCount - i, iTagLength, strColor);
		if (iTagLength <= 0)
			break;
		switch (eTag)
		{
			case TEXT_TAG_PLAIN:        if (!bHidden) strOut.push_back(c_pwText[i]); break;
			case TEXT_TAG_ESCAPED_BAR:  if (!bHidden) strOut.push_back(u'|'); break;
			case TEXT_TAG_HYPERLINK_START:
			case TEXT_TAG_FLAG_START:   bHidden = true; break;
			case TEXT_TAG_HYPERLINK_END:
			case TEXT_TAG_FLAG_END:     bHidden = false; break;
			case TEXT_TAG_EMOJI_START:
			case TEXT_TAG_EMOJI_END:    if (!bHidden) strOut.append(c_pwText + i, 2); break;
			default: break;
		}
		i += iTagLength;
	}
	return strOut;
}

bool ReadClipboardText(std::u16string& rstrOut)
{
	rstrOut.clear();
	std::string strUtf8;
	if (!platform::GetClipboardText(strUtf8))
		return false;
	ConvertCodePageToWide(CP_UTF8_TEXT, strUtf8.data(), strUtf8.size(), rstrOut);
	size_t uEnd = rstrOut.find(u'\0');
	if (uEnd != std::u16string::npos)
		rstrOut.resize(uEnd);
	return !rstrOut.empty();
}

bool WriteClipboardText(const char16_t* c_pwText, int iCount)
{
	// An empty text is refused, so it does not replace what the clipboard holds.
	if (!c_pwText || iCount < 1)
		return false;
	std::string strUtf8;
	ConvertWideToCodePage(CP_UTF8_TEXT, c_pwText, static_cast<size_t>(iCount), strUtf8);
	return platform::SetClipboardText(strUtf8.c_str());
}

bool CopyTextToClipboard(const char* c_szText)
{
	if (!c_szText || !*c_szText)
		return false;
	// A text longer than IME_TEXT_MAX comes back empty and leaves the clipboard as it was, save in
	// 1258, where it is cut.
	std::u16string strText = FromCodePage(GetTextCodePage(), c_szText, std::strlen(c_szText), IME_TEXT_MAX);
	return WriteClipboardText(strText.data(), static_cast<int>(strText.size()));
}

bool IsAsciiDigit(char ch) { return ch >= '0' && ch <= '9'; }

bool IsCodePageMarker(const char* c_pcText)
{
	return c_pcText[0] == '@' && IsAsciiDigit(c_pcText[1]) && IsAsciiDigit(c_pcText[2]) && IsAsciiDigit(c_pcText[3])
		&& IsAsciiDigit(c_pcText[4]);
}

const char* FindCodePageMarker(const char* c_pcBegin, const char* c_pcEnd)
{
	// More than 5 bytes must remain: the marker and at least one byte of text. A marker at the
	// very end is thus plain text, and the digit test never reads past c_pcEnd.
	for (const char* p = c_pcBegin; c_pcEnd - p > 5; ++p)
		if (IsCodePageMarker(p))
			return p;
	return c_pcEnd;
}

uint32_t ParseCodePageDigits(const char* c_pcMarker)
{
	// The digits are not checked here, so IsCodePageMarker must hold. @0949 builds up as 0, 9, 94,
	// 949, while @9999 selects UTF-8.
	uint32_t dwValue = 0;
	for (int i = 1; i <= 4; ++i)
		dwValue = dwValue * 10 + static_cast<uint32_t>(c_pcMarker[i] - '0');
	return dwValue == 9999 ? CP_UTF8_TEXT : dwValue;
}
