#include "app/MSApplication.h"

bool CMSApplication::PeekAnyMessage()
{
	return platform::HasWindowEvent();
}

bool CMSApplication::PumpOneMessage()
{
	platform::SWindowEvent kEvent;
	if (!platform::PollWindowEvent(kEvent))
		return true;
	if (kEvent.eType == platform::WINDOW_EVENT_QUIT)
		return false;
	WindowProcedure(kEvent);
	if (TranslateInputMessage(kEvent))
		OnInputEvent(kEvent);
	return true;
}

bool CMSApplication::TranslateInputMessage(platform::SWindowEvent& rkEvent)
{
	switch (rkEvent.eType)
	{
		case platform::WINDOW_EVENT_KEY_DOWN:
		case platform::WINDOW_EVENT_KEY_UP:
			if (rkEvent.byScanCode == 0 && rkEvent.byVirtualKey == 0)
				return false;
			break;
		case platform::WINDOW_EVENT_TEXT_INPUT:
			if (rkEvent.szText[0] == '\0')
				return false;
			break;
		case platform::WINDOW_EVENT_CLOSE_REQUESTED:
		case platform::WINDOW_EVENT_FOCUS_GAINED:
		case platform::WINDOW_EVENT_FOCUS_LOST:
		case platform::WINDOW_EVENT_MINIMIZED:
		case platform::WINDOW_EVENT_RESTORED:
		case platform::WINDOW_EVENT_RESIZED:
		case platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN:
		case platform::WINDOW_EVENT_MOUSE_BUTTON_UP:
		case platform::WINDOW_EVENT_MOUSE_WHEEL:
		case platform::WINDOW_EVENT_TOUCH_DOWN:
		case platform::WINDOW_EVENT_TOUCH_MOVE:
		case platform::WINDOW_EVENT_TOUCH_UP:
		case platform::WINDOW_EVENT_INPUT_LANGUAGE_CHANGED:
			break;
		default:
			return false;	// mouse movement is polled by the frame; shown, hidden and quit are the pump's
	}
	rkEvent.iX = UnscaleByDpi(rkEvent.iX);
	rkEvent.iY = UnscaleByDpi(rkEvent.iY);
	return true;
}

void CMSApplication::OnInputEvent(const platform::SWindowEvent& c_rkEvent)
{
	if (c_rkEvent.eType == platform::WINDOW_EVENT_CLOSE_REQUESTED)
		platform::PostQuitEvent();
}
