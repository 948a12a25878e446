#pragma once
// The input method draws its own pre-edit: a composing syllable shows in the input method's
// window by the field while the client takes the committed text only. SDL reads the hint when
// the video system starts, so it is set before every start.
namespace platform
{
	void SetInputMethodHints();					// before the video system starts
	bool IsInputMethodDrawingPreedit();			// the hint as the video system reads it
	// Where the input method's window opens: the caret's box in client pixels (physical). The
	// video system is told only when the box changed.
	void SetTextInputRect(int iX, int iY, int iWidth, int iHeight);
	// The last box given to the video system; false before the first.
	bool GetTextInputRect(int* piX, int* piY, int* piWidth, int* piHeight);
}
