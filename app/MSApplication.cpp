/*
 * Moves window events one at a time from the platform's queue to the application. An event first
 * passes through the inherited WindowProcedure, which keeps the window's flags, and then through a
 * filter that decides whether OnInputEvent gets it. The filter rewrites the positions in the same
 * record, so the base handling sees them unconverted and the handler sees logical pixels. The quit
 * event ends the loop before either stage.
 */
#include "app/MSApplication.h"

#include <cstdint>

namespace
{
	// The 64-bit one matters: shifting a plain int would fail for types from 31 up.
	constexpr uint64_t TypeBit(platform::EWindowEventType eType) { return uint64_t(1) << eType; }

	// The records the application handles. Mouse movement is polled by the frame; shown, hidden
	// and quit are the pump's; the others are of no use.
	constexpr uint64_t DISPATCHED_TYPES =
		TypeBit(platform::WINDOW_EVENT_KEY_DOWN)          | TypeBit(platform::WINDOW_EVENT_KEY_UP)
		| TypeBit(platform::WINDOW_EVENT_TEXT_INPUT)
		| TypeBit(platform::WINDOW_EVENT_CLOSE_REQUESTED)
		| TypeBit(platform::WINDOW_EVENT_FOCUS_GAINED)    | TypeBit(platform::WINDOW_EVENT_FOCUS_LOST)
		| TypeBit(platform::WINDOW_EVENT_MINIMIZED)       | TypeBit(platform::WINDOW_EVENT_RESTORED)
		| TypeBit(platform::WINDOW_EVENT_RESIZED)
		| TypeBit(platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN) | TypeBit(platform::WINDOW_EVENT_MOUSE_BUTTON_UP)
		| TypeBit(platform::WINDOW_EVENT_MOUSE_WHEEL)
		| TypeBit(platform::WINDOW_EVENT_TOUCH_DOWN)      | TypeBit(platform::WINDOW_EVENT_TOUCH_MOVE)
		| TypeBit(platform::WINDOW_EVENT_TOUCH_UP)
		| TypeBit(platform::WINDOW_EVENT_INPUT_LANGUAGE_CHANGED);

	bool IsDispatchedType(platform::EWindowEventType eType)
	{
		// The range test must come first, since shifting a 64-bit value by 64 or more is
		// undefined.
		return eType < 64 && (DISPATCHED_TYPES & TypeBit(eType)) != 0;
	}
}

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
	// Runs for events the filter drops as well: shown and hidden change the visible flag here and
	// go no further.
	WindowProcedure(kEvent);
	if (TranslateInputMessage(kEvent))
		OnInputEvent(kEvent);
	return true;
}

bool CMSApplication::TranslateInputMessage(platform::SWindowEvent& rkEvent)
{
	if (!IsDispatchedType(rkEvent.eType))
		return false;
	const bool c_bKey = rkEvent.eType == platform::WINDOW_EVENT_KEY_DOWN || rkEvent.eType == platform::WINDOW_EVENT_KEY_UP;
	// One of the two codes is enough to keep the key; only a record with both at zero is dropped.
	if (c_bKey && rkEvent.byScanCode == 0 && rkEvent.byVirtualKey == 0)
		return false;
	if (rkEvent.eType == platform::WINDOW_EVENT_TEXT_INPUT && rkEvent.szText[0] == '\0')
		return false;
	rkEvent.iX = UnscaleByDpi(rkEvent.iX);
	rkEvent.iY = UnscaleByDpi(rkEvent.iY);
	return true;
}

void CMSApplication::OnInputEvent(const platform::SWindowEvent& c_rkEvent)
{
	// The quit is posted, not acted on here: the loop ends when a later PumpOneMessage takes that
	// event and returns false.
	if (c_rkEvent.eType == platform::WINDOW_EVENT_CLOSE_REQUESTED)
		platform::PostQuitEvent();
}
