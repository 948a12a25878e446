#pragma once
// The window as the application's message pump: one window event taken per call, passed to the
// window's base handling, turned into input event records and dispatched to OnInputEvent.
#include "platform/InputEvent.h"
#include "app/MSWindow.h"

class CMSApplication : public CMSWindow
{
public:
	enum
	{
		TRANSLATED_EVENT_MAX = 32,	// records one window event can become (a text of many characters)
	};

	CMSApplication()           = default;
	~CMSApplication() override = default;

	static bool PeekAnyMessage();	// whether a window event waits; nothing is taken
	// Takes one window event and dispatches it; false for the quit event (the end of the loop),
	// true otherwise, also when nothing waited.
	bool        PumpOneMessage();

	// The records a window event becomes, in logical pixels; returns how many (at most
	// TRANSLATED_EVENT_MAX). A key down gives the raw key and the text-editing key (and for
	// Backspace, Tab, Enter and Escape their character); a text gives one character record per
	// UTF-16 code unit.
	static int  TranslateInputMessage(const platform::SWindowEvent& c_rkEvent, SInputEvent* pkOut, int iMax);
	// The Windows virtual key of a keyboard scan code for the text-editing keys; 0 for the others.
	static uint32_t ScanCodeToVirtualKey(uint8_t byScanCode);

	// The application's handling of one record. The base posts the quit event on a close
	// request, which the application's own handling replaces.
	virtual void OnInputEvent(const SInputEvent& c_rkEvent);
};
