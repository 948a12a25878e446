#pragma once
// The application's input method object: the one editor (CIME) and the published sink of its
// events (IIMEEventSink), which it forwards to the application's IME slots (and from there to
// the window manager).
#include "base/IME.h"
#include "base/Singleton.h"

#include <cstdint>

class CPythonIME : public IIMEEventSink, public CIME, public CSingleton<CPythonIME>
{
public:
	// The input method object's own singleton; the sink's publication is IIMEEventSink's.
	using CSingleton<CPythonIME>::Instance;
	using CSingleton<CPythonIME>::InstancePtr;
	using CSingleton<CPythonIME>::IsInstance;
	using CSingleton<CPythonIME>::GetSingleton;

	CPythonIME();
	~CPythonIME() override;

	// Tab and Escape are taken while input is captured, Enter always.
	bool OnImeChar(char16_t wChar) override;
	void OnImeUpdate() override;
	void OnImeChangeCodePage() override;
	void OnImeOpenCandidateList() override;
	void OnImeCloseCandidateList() override;
	void OnImeOpenReadingWindow() override;
	void OnImeCloseReadingWindow() override;
	void OnImePasted() override;	// the window manager's pending focus restore is dropped

	// Keeps the input method's window by the caret of the focused edit line (a text line of the
	// window manager's focus that shows the caret): its box, DPI-scaled, goes to the window
	// system when it moved. Called after every editing update and once a frame.
	void UpdateTextInputRect();

	virtual void OnImeTab();
	virtual void OnImeReturn();
	virtual void OnImeEscape();		// nothing
};
