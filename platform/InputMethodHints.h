#pragma once
// The input method draws its own pre-edit: a composing syllable shows in the input method's
// window by the field while the client takes the committed text only. SDL reads the hint when
// the video system starts, so it is set before every start.
namespace platform
{
	class CWindow;

	void SetInputMethodHints();					// before the video system starts
	bool IsInputMethodDrawingPreedit();			// the hint as the video system reads it
	bool WasInputMethodHintSetBeforeVideo();	// the last SetInputMethodHints came before video started
	// Committed text (UTF-8) as the input method hands it to the video system: a text event of
	// the window in its queue (tests). False when it cannot be queued.
	bool PushCommittedText(const CWindow& c_rkWindow, const char* c_szUtf8);
	// Where the input method's window opens: the caret's box in client pixels (physical). The
	// video system is told only when the box changed.
	void SetTextInputRect(int iX, int iY, int iWidth, int iHeight);
	// The last box given to the video system; false before the first.
	bool GetTextInputRect(int* piX, int* piY, int* piWidth, int* piHeight);
}
