#pragma once
// The window as the application's message pump: one window event taken per call, passed to the
// window's base handling, its positions turned into logical pixels and dispatched to OnInputEvent
// as the same record.
#include "app/MSWindow.h"

class CMSApplication : public CMSWindow
{
public:
	CMSApplication()           = default;
	~CMSApplication() override = default;

	static bool PeekAnyMessage();	// whether a window event waits; nothing is taken
	// Takes one window event and dispatches it; false for the quit event (the end of the loop),
	// true otherwise, also when nothing waited.
	bool        PumpOneMessage();

	// The window's record in the application's terms, in place: its positions in logical pixels.
	// False for what is not dispatched: mouse movement (the frame polls the pointer), shown and
	// hidden (the base handling's), the quit (the pump's), a key with neither a scan code nor a
	// virtual key, an empty text, and the events of no use.
	static bool TranslateInputMessage(platform::SWindowEvent& rkEvent);

	// The application's handling of one record, in logical pixels. The base posts the quit event
	// on a close request, which the application's own handling replaces.
	virtual void OnInputEvent(const platform::SWindowEvent& c_rkEvent);
};
