#pragma once
// The application's routing of the window's event records, the one place that tells them apart by
// type. The key records are queued as they arrive and drained once a frame, which keeps a table of
// the keys that are down and reports each change once; the text-editing keys and the typed text go
// to their handlers at once; mouse buttons are handled as they arrive, with double clicks detected
// here and the mouse capture counted; the window's own records (close, focus, size, input
// language) and the touches go to their handlers. The application overrides the handlers.
#include "platform/Window.h"

#include <cstdint>
#include <vector>

class CInputKeyboard
{
public:
	enum
	{
		KEY_COUNT                = 256,
		DOUBLE_CLICK_TIME_MS     = 300,	// a second left down sooner than this ...
		DOUBLE_CLICK_DISTANCE_PX = 5,	// ... and nearer than this on both axes is a double click
		WHEEL_DELTA_PER_STEP     = 120,	// the wheel handler's units of one step of the wheel
	};

	CInputKeyboard();
	virtual ~CInputKeyboard();

	virtual void OnKeyDown(uint8_t byScanCode) = 0;
	virtual void OnKeyUp(uint8_t byScanCode)   = 0;

	void QueueKey(uint32_t dwScanCode, bool bDown);	// codes of 256 and above are ignored
	void ProcessQueuedKeys();						// once a frame: each change of a key, once
	bool IsPressed(int iScanCode) const;			// false outside 0..255
	void ReleaseStaleKeys();						// queues an up for every key marked down that is not down any more

	// The application's event handling, positions in logical client pixels. A key with a scan
	// code is queued for the frame; a key down with a virtual key goes to the text editing at once,
	// and Backspace, Tab, Enter and Escape give their characters after it; a text gives one
	// character per UTF-16 code unit; then mouse buttons and the wheel; the window's records and
	// the touches go to their handlers. False for the types nothing handles (mouse movement, and
	// the window's records and touches while their handlers are the defaults). dwNow: the event's
	// ElapsedMSec, for the double clicks.
	bool DispatchInputEvent(const platform::SWindowEvent& c_rkEvent, uint32_t dwNow);

	void SetCapture();		// one more button holds the mouse; the first takes the capture
	void ReleaseCapture();	// the last one lets it go
	bool HasCapture() const { return m_iCaptureCount > 0; }
	void LoseCapture();		// another window took it: the count drops to 0 and the caption drag ends

protected:
	// What the keyboard says now; the stale-key release asks it.
	virtual bool IsKeyPhysicallyDown(uint8_t byScanCode) const;

	// The mouse handlers, in logical client pixels. The defaults do nothing.
	virtual void OnMouseLeftButtonDown(int32_t /*iX*/, int32_t /*iY*/)        {}
	virtual void OnMouseLeftButtonDoubleClick(int32_t /*iX*/, int32_t /*iY*/) {}
	virtual void OnMouseLeftButtonUp(int32_t /*iX*/, int32_t /*iY*/)          {}
	virtual void OnMouseMiddleButtonDown(int32_t /*iX*/, int32_t /*iY*/)      {}
	virtual void OnMouseMiddleButtonUp(int32_t /*iX*/, int32_t /*iY*/)        {}
	virtual void OnMouseRightButtonDown(int32_t /*iX*/, int32_t /*iY*/)       {}
	virtual void OnMouseRightButtonUp(int32_t /*iX*/, int32_t /*iY*/)         {}
	virtual void OnMouseWheel(int32_t /*iDelta*/)                             {}	// WHEEL_DELTA_PER_STEP a step
	virtual void OnWindowDragEnd()                                            {}	// a left up or a capture loss ends the caption drag
	virtual void OnVirtualKeyDown(uint32_t /*dwVirtualKey*/)                  {}	// text editing keys
	virtual void OnCharacter(uint32_t /*dwCodeUnit*/)                         {}	// one UTF-16 code unit

	// The window's own records and the touches; true when handled. The defaults handle none.
	virtual bool OnCloseRequest()                                             { return false; }
	virtual bool OnFocusChange(bool /*bGained*/)                              { return false; }
	virtual bool OnSizeChange(const platform::SWindowEvent& /*c_rkEvent*/)    { return false; }	// minimised, restored, resized
	virtual bool OnInputLanguageChange()                                      { return false; }
	virtual bool OnTouch(const platform::SWindowEvent& /*c_rkEvent*/)         { return false; }

private:
	void __OnKey(const platform::SWindowEvent& c_rkEvent);
	void __OnText(const platform::SWindowEvent& c_rkEvent);
	void __OnButtonDown(const platform::SWindowEvent& c_rkEvent, uint32_t dwNow);
	void __OnButtonUp(const platform::SWindowEvent& c_rkEvent);

	uint8_t                             m_abyKeyState[KEY_COUNT];
	std::vector<platform::SWindowEvent> m_kKeyQueue;				// key downs and ups with a scan code, in order
	int                                 m_iCaptureCount      = 0;
	bool                                m_bHasLastLeftDown   = false;	// cleared by a double click
	uint32_t                            m_dwLastLeftDownTime = 0;
	int32_t                             m_iLastLeftDownX     = 0;
	int32_t                             m_iLastLeftDownY     = 0;
};
