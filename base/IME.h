#pragma once
// The one text-editing state behind every text field: a marked-up UTF-16 text (colour runs,
// emoji tokens and escaped bars move and delete as single units; a typed '|' is stored as
// "||"), its cursor and selection, and the limits of the field being edited. The text and its
// cursor are process-wide; the limits belong to the editor object. Main thread only.
#include "base/Singleton.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum
{
	IME_TEXT_MAX = 1024,	// characters of the editing text
};

// Receives the editor's events. The application's input method object implements it and is
// published while it lives; it forwards them to the window manager. Without one the editor's
// events go nowhere (CNoIMEEventSink) and no character is taken.
class IIMEEventSink : public TAbstractSingleton<IIMEEventSink>
{
public:
	IIMEEventSink()           = default;
	~IIMEEventSink() override = default;

	virtual bool OnImeChar(char16_t wChar)  = 0;	// true: the character was taken (Tab, Enter, Escape)
	virtual void OnImeUpdate()              = 0;	// the text, cursor or selection changed
	virtual void OnImeChangeCodePage()      = 0;	// the keyboard's input language changed
	virtual void OnImeOpenCandidateList()   = 0;	// never raised here: no composition window
	virtual void OnImeCloseCandidateList()  = 0;
	virtual void OnImeOpenReadingWindow()   = 0;
	virtual void OnImeCloseReadingWindow()  = 0;
	// Pasted text went in: the window manager forgets its pending focus restore.
	virtual void OnImePasted() {}

protected:
	explicit IIMEEventSink(SStandIn kStandIn) : TAbstractSingleton(kStandIn) {}
};

class CNoIMEEventSink : public IIMEEventSink
{
public:
	explicit CNoIMEEventSink(SStandIn kStandIn) : IIMEEventSink(kStandIn) {}
	bool OnImeChar(char16_t) override        { return false; }
	void OnImeUpdate() override              {}
	void OnImeChangeCodePage() override      {}
	void OnImeOpenCandidateList() override   {}
	void OnImeCloseCandidateList() override  {}
	void OnImeOpenReadingWindow() override   {}
	void OnImeCloseReadingWindow() override  {}
};

class CIME
{
public:
	CIME();
	virtual ~CIME();

	// Remembers the window and takes the IME code page from the text code page; once until
	// Uninitialize. Text input itself runs from the window's creation on.
	bool Initialize(void* pvWindow);
	void Uninitialize();
	bool IsInitialized() const;

	// One typed UTF-16 code unit: 8 deletes, the sink sees the rest first, then it is inserted
	// while input is captured.
	void OnChar(char16_t wChar);
	void InsertChar(char16_t wChar);
	void InsertText(const char16_t* c_pwText, int iCount);
	bool ExceedsLimits(const char16_t* c_pwText, int iCount) const;

	void MoveLeft();
	void MoveRight();
	void MoveHome();
	void MoveEnd();
	void SetCursorPosition(int iVisibleIndex);	// outside 0..length: the end
	void DeleteAtCursor();
	bool DeleteSelection();						// false when nothing was selected

	void        SetText(const char* c_pcText, size_t uSize);	// text of the IME code page, one code-page marker honoured
	std::string GetText() const;								// the whole text in the IME code page
	std::string GetTextBeforeCursor(int iCount) const;
	void        ReplaceBeforeCursor(int iCount, const char* c_szText);
	void        PasteString(const char* c_szText);
	void        PasteFromClipboard();

	void ClearSelection();
	void SelectAll();
	void UpdateSelection();
	int  GetSelectionStart() const;
	int  GetSelectionEnd() const;
	bool HasSelection() const;
	void CopySelection() const;
	void CutSelection();

	void     Clear();				// the shared text state back to empty
	uint32_t GetCodePage() const;	// the IME code page
	int      GetCompositionLength() const;
	int      GetCompositionTargetStart() const;
	int      GetCompositionTargetEnd() const;
	int      GetCursorPosition() const;
	int      GetLength() const;
	const char16_t* GetWideText() const;	// the editing text, terminated

	static void SetCaptureInput(bool bCapture);
	static bool IsCaptureInput();

	void SetMax(int iMax)         { m_iMax = iMax; }
	void SetUserMax(int iUserMax) { m_iUserMax = iUserMax; }
	void SetNumberMode(bool bOn)  { m_iNumberMode = bOn ? 1 : 0; }
	void AddExceptKey(uint16_t wKey) { m_kExceptKeys.push_back(wKey); }
	void ClearExceptKey()         { m_kExceptKeys.clear(); }
	void EnablePaste(bool bOn)    { m_bPasteEnabled = bOn; }
	void UseDefaultIME()          { m_bUseDefaultIME = true; }

	// Units of the editing text around an index (0: none there).
	static int GetEmojiLengthAt(int iIndex);
	static int GetEmojiLengthBefore(int iIndex);
	static int GetColorRunLengthBefore(int iIndex);

protected:
	void __SendUpdate() const;

	int                   m_iMax          = 0;
	int                   m_iUserMax      = 0;
	int                   m_iNumberMode   = 0;
	std::vector<uint16_t> m_kExceptKeys;
	bool                  m_bPasteEnabled = true;
	bool                  m_bUseDefaultIME = false;
};

// The text position of a visible index: tags count nothing, hidden link and flag data nothing,
// a visible index inside a colour run maps to the start of the run; past the end the length.
int            VisibleIndexToTextIndex(const char16_t* c_pwText, int iLength, int iVisibleIndex);
// The visible text: escaped bars as one '|', hidden runs ("|H".."|h", "|B".."|b") and tags
// dropped, emoji tags kept as their characters.
std::u16string StripTextTags(const char16_t* c_pwText, int iCount);

// The clipboard, as UTF-16 text.
bool ReadClipboardText(std::u16string& rstrOut);					// false when it holds no text
bool WriteClipboardText(const char16_t* c_pwText, int iCount);
bool CopyTextToClipboard(const char* c_szText);						// text of the text code page

// Code-page markers in multibyte text: '@' and four ASCII digits ("@9999" means UTF-8).
bool        IsAsciiDigit(char ch);
bool        IsCodePageMarker(const char* c_pcText);				// at least five bytes readable
const char* FindCodePageMarker(const char* c_pcBegin, const char* c_pcEnd);	// one with a byte after it, else the end
uint32_t    ParseCodePageDigits(const char* c_pcMarker);
