// The editor behind every text field: markup units under the cursor, limits, conversions and the
// clipboard (on the headless video driver).
#include "base/IME.h"
#include "base/TextCodePage.h"

#include "platform/Clipboard.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	// Records the events the editor sends; takes Tab, Enter and Escape as the application's does.
	class CRecordingSink : public IIMEEventSink
	{
	public:
		bool OnImeChar(char16_t wChar) override
		{
			kChars.push_back(wChar);
			return wChar == 9 || wChar == 13 || wChar == 27;
		}
		void OnImeUpdate() override             { ++iUpdates; }
		void OnImeChangeCodePage() override     {}
		void OnImeOpenCandidateList() override  {}
		void OnImeCloseCandidateList() override {}
		void OnImeOpenReadingWindow() override  {}
		void OnImeCloseReadingWindow() override {}
		void OnImePasted() override             { ++iPastes; }

		std::vector<char16_t> kChars;
		int iUpdates = 0;
		int iPastes  = 0;
	};

	class CIMETest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			ResetTextCodePage();
			m_kIME.Clear();
			m_kIME.SetMax(1000);
			CIME::SetCaptureInput(true);
		}
		void TearDown() override
		{
			CIME::SetCaptureInput(false);
			m_kIME.Uninitialize();
			m_kIME.Clear();
			ResetTextCodePage();
		}

		void Type(const std::u16string& c_rstrText)
		{
			for (char16_t wChar : c_rstrText)
				m_kIME.OnChar(wChar);
		}
		void Set(const std::u16string& c_rstrText)
		{
			m_kIME.Clear();
			m_kIME.InsertText(c_rstrText.data(), int(c_rstrText.size()));
		}
		std::u16string Text() const { return std::u16string(m_kIME.GetWideText(), size_t(m_kIME.GetLength())); }
		int Cursor() const { return m_kIME.GetCursorPosition(); }

		CIME           m_kIME;
		CRecordingSink m_kSink;	// the published sink while the fixture lives
	};
}

TEST_F(CIMETest, TypedBarIsStoredEscapedAndOneBackspaceRemovesIt)
{
	Type(u"a|");
	EXPECT_EQ(Text(), u"a||");
	m_kIME.OnChar(8);
	EXPECT_EQ(Text(), u"a");
	EXPECT_EQ(Cursor(), 1);
	EXPECT_EQ(m_kSink.iUpdates, 3);
	EXPECT_EQ(m_kSink.kChars, (std::vector<char16_t>{ u'a', u'|' }));	// Backspace never reaches the sink
}

TEST_F(CIMETest, ColourRunsAndEmojiMoveAndDeleteAsOneUnit)
{
	const std::u16string c_strRun = u"|cFFFF0000red|r";
	Set(u"x" + c_strRun + u"y");
	m_kIME.MoveEnd();
	m_kIME.MoveLeft();
	EXPECT_EQ(Cursor(), 16);
	m_kIME.MoveLeft();
	EXPECT_EQ(Cursor(), 1);			// before the "|c"
	m_kIME.MoveRight();
	EXPECT_EQ(Cursor(), 16);		// over the run again
	m_kIME.MoveHome();
	m_kIME.MoveRight();
	m_kIME.DeleteAtCursor();		// at the run's start: the whole run
	EXPECT_EQ(Text(), u"xy");

	Set(u"a|Esmile|eb");
	m_kIME.MoveHome();
	m_kIME.MoveRight();
	m_kIME.MoveRight();
	EXPECT_EQ(Cursor(), 10);		// over the emoji token
	m_kIME.OnChar(8);				// Backspace at its end
	EXPECT_EQ(Text(), u"ab");
	EXPECT_EQ(Cursor(), 1);
}

TEST_F(CIMETest, AnRAfterAnEscapedBarIsAPlainLetter)
{
	// Typing "|r" stores "||r": Backspace removes the 'r' alone, then the escaped bar.
	Type(u"|r");
	EXPECT_EQ(Text(), u"||r");
	m_kIME.MoveLeft();
	EXPECT_EQ(Cursor(), 2);
	m_kIME.MoveEnd();
	m_kIME.OnChar(8);
	EXPECT_EQ(Text(), u"||");
	m_kIME.OnChar(8);
	EXPECT_EQ(Text(), u"");

	// A real "|r" after escaped bars still closes its run.
	Set(u"|cFF00FF00a|||r");
	m_kIME.MoveLeft();
	EXPECT_EQ(Cursor(), 0);

	// A "|r" at the very start reads nothing before the text.
	Set(u"|r");
	EXPECT_EQ(CIME::GetColorRunLengthBefore(2), 2);
	EXPECT_EQ(CIME::GetColorRunLengthBefore(1), 0);
	m_kIME.MoveLeft();
	EXPECT_EQ(Cursor(), 0);
}

TEST_F(CIMETest, LimitsCountBytesOfTheWholeAndOfTheVisibleText)
{
	m_kIME.SetMax(0);
	Type(u"a");
	EXPECT_EQ(Text(), u"");
	EXPECT_EQ(m_kSink.iUpdates, 1);		// the update follows a typed character anyway

	m_kIME.SetMax(4);
	Type(u"abcde");
	EXPECT_EQ(Text(), u"abcd");

	m_kIME.Clear();
	m_kIME.SetMax(100);
	m_kIME.SetUserMax(3);
	Set(u"|cFFFF0000ab|r");
	Type(u"cd");
	EXPECT_EQ(Text(), u"|cFFFF0000ab|rc");	// three visible characters, the marked-up text is longer

	m_kIME.SetUserMax(0);
	m_kIME.Clear();
	m_kIME.SetNumberMode(true);
	Type(u"1a2\x01");
	EXPECT_EQ(Text(), u"12");
	m_kIME.SetNumberMode(false);

	// 1024 characters at most, whatever max says.
	m_kIME.Clear();
	m_kIME.SetMax(100000);
	std::u16string strLong(IME_TEXT_MAX, u'x');
	m_kIME.InsertText(strLong.data(), int(strLong.size()));
	EXPECT_EQ(m_kIME.GetLength(), IME_TEXT_MAX);
	EXPECT_TRUE(m_kIME.ExceedsLimits(u"y", 1));
}

TEST_F(CIMETest, CursorPositionsCountVisibleCharacters)
{
	Set(u"ab|cFFFF0000cd|r|Hlink|hxy");
	struct SCase
	{
		int iVisible;
		int iCursor;
	};
	const SCase c_akCases[] = {
		{ 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 2 },	// inside the run: its start
		{ 4, 24 },								// the link data is hidden
		{ 5, 25 }, { 6, 26 },					// the end
		{ -1, 26 }, { 100, 26 },					// outside: the end
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		m_kIME.SetCursorPosition(c_rkCase.iVisible);
		EXPECT_EQ(Cursor(), c_rkCase.iCursor) << c_rkCase.iVisible;
	}
	EXPECT_EQ(StripTextTags(u"a||b|cFFFFFFFFc|r|Hd|h|Ee|e|Bf|b", 32), u"a|bc|Ee|e");
}

TEST_F(CIMETest, TextConvertsWithTheCodePageAndItsMarker)
{
	SetTextCodePage(949);
	m_kIME.Initialize(nullptr);
	EXPECT_EQ(m_kIME.GetCodePage(), 949u);
	const char c_szText[] = "\xC7\xD1" "a@9999\xC4\x9F";
	m_kIME.SetText(c_szText, sizeof(c_szText) - 1);
	EXPECT_EQ(Text(), u"\uD55Ca\u011F");
	EXPECT_EQ(m_kIME.GetText(), "\xC7\xD1" "a?");	// U+011F has no code page 949 form

	// A marker at the very end is plain text.
	m_kIME.SetText("ab@1254", 7);
	EXPECT_EQ(Text(), u"ab@1254");

	// The whole text comes back, also past 1024 bytes.
	std::string strKorean;
	for (int i = 0; i < 1000; ++i)
		strKorean += "\xC7\xD1";
	m_kIME.SetText(strKorean.data(), strKorean.size());
	EXPECT_EQ(m_kIME.GetLength(), 1000);
	EXPECT_EQ(m_kIME.GetText(), strKorean);

	// Text that does not fit gives nothing for that part.
	std::string strTooLong(1100, 'x');
	m_kIME.SetText(strTooLong.data(), strTooLong.size());
	EXPECT_EQ(m_kIME.GetLength(), 0);
}

TEST_F(CIMETest, TextBeforeTheCursorIsReadAndReplaced)
{
	Set(u"hello world");
	EXPECT_EQ(m_kIME.GetTextBeforeCursor(5), "world");
	EXPECT_EQ(m_kIME.GetTextBeforeCursor(100), "hello world");
	EXPECT_EQ(m_kIME.GetTextBeforeCursor(-1), "");
	m_kIME.ReplaceBeforeCursor(5, "there");
	EXPECT_EQ(Text(), u"hello there");
	EXPECT_EQ(m_kSink.iPastes, 1);
	m_kIME.PasteString(nullptr);
	EXPECT_EQ(Text(), u"hello there");
}

TEST_F(CIMETest, SelectionSpansFromTheAnchorToTheCursor)
{
	Set(u"abcdef");
	m_kIME.MoveHome();
	m_kIME.MoveRight();
	m_kIME.ClearSelection();	// the anchor at 1
	m_kIME.MoveRight();
	m_kIME.MoveRight();
	m_kIME.UpdateSelection();
	EXPECT_TRUE(m_kIME.HasSelection());
	EXPECT_EQ(m_kIME.GetSelectionStart(), 1);
	EXPECT_EQ(m_kIME.GetSelectionEnd(), 3);
	Type(u"X");					// replaces the selection
	EXPECT_EQ(Text(), u"aXdef");
	EXPECT_FALSE(m_kIME.HasSelection());

	m_kIME.SelectAll();
	EXPECT_EQ(m_kIME.GetSelectionEnd(), 5);
	m_kIME.OnChar(8);
	EXPECT_EQ(Text(), u"");
	EXPECT_FALSE(m_kIME.DeleteSelection());
}

TEST_F(CIMETest, WithoutCaptureNothingIsTypedAndTheSinkSeesCharactersFirst)
{
	CIME::SetCaptureInput(false);
	Type(u"ab");
	m_kIME.OnChar(8);
	EXPECT_EQ(Text(), u"");
	EXPECT_EQ(m_kSink.iUpdates, 0);
	EXPECT_EQ(m_kSink.kChars.size(), 2u);

	CIME::SetCaptureInput(true);
	Type(u"a\r\tb\x1B");
	EXPECT_EQ(Text(), u"ab");	// taken by the sink
	EXPECT_EQ(m_kSink.iUpdates, 2);
}

TEST_F(CIMETest, ClipboardCopiesCutsAndPastes)
{
	platform::CWindow kWindow;
	ASSERT_TRUE(kWindow.Create("clipboard", 64, 64, platform::CWindow::STYLE_HIDDEN)) << platform::GetWindowError();

	Set(u"abc\u011Fd");
	m_kIME.SelectAll();
	m_kIME.CopySelection();
	std::string strClip;
	ASSERT_TRUE(platform::GetClipboardText(strClip));
	EXPECT_EQ(strClip, "abc\xC4\x9F" "d");

	m_kIME.MoveHome();
	m_kIME.MoveRight();
	m_kIME.ClearSelection();
	m_kIME.MoveRight();
	m_kIME.UpdateSelection();
	m_kIME.CutSelection();
	EXPECT_EQ(Text(), u"ac\u011Fd");
	ASSERT_TRUE(platform::GetClipboardText(strClip));
	EXPECT_EQ(strClip, "b");

	m_kIME.MoveEnd();
	m_kIME.PasteFromClipboard();
	EXPECT_EQ(Text(), u"ac\u011Fdb");
	m_kIME.EnablePaste(false);
	m_kIME.PasteFromClipboard();
	EXPECT_EQ(Text(), u"ac\u011Fdb");
	m_kIME.EnablePaste(true);

	SetTextCodePage(1254);
	EXPECT_TRUE(CopyTextToClipboard("\xF0\xFD"));
	ASSERT_TRUE(platform::GetClipboardText(strClip));
	EXPECT_EQ(strClip, "\xC4\x9F\xC4\xB1");
	EXPECT_FALSE(CopyTextToClipboard(""));
	EXPECT_FALSE(WriteClipboardText(u"x", 0));
}

TEST(CodePageMarker, FoundOnlyWithAByteAfterIt)
{
	const char c_szText[] = "ab@0949x@12";
	EXPECT_EQ(FindCodePageMarker(c_szText, c_szText + 11), c_szText + 2);
	EXPECT_EQ(FindCodePageMarker(c_szText, c_szText + 7), c_szText + 7);	// the marker ends the text
	EXPECT_EQ(ParseCodePageDigits(c_szText + 2), 949u);
	EXPECT_EQ(ParseCodePageDigits("@9999"), CP_UTF8_TEXT);
	EXPECT_FALSE(IsCodePageMarker("@12a4"));
}
