#pragma once
// The on-screen touch controls: buttons, stick and their layout editor, drawn in the "UI" layer.
// These entry points are what the application calls; they lay out and draw nothing.
#include "platform/InputEvent.h"
#include "base/Singleton.h"

class CTouchControls : public CSingleton<CTouchControls>
{
public:
	CTouchControls();
	~CTouchControls() override;

	void        Create();                                       // the one-time set-up
	void        UpdateHold();                                   // the per-frame long-press test
	void        OnTouchEvent(const SInputEvent& c_rkEvent);     // types 17 to 19
	static void RenderCallback(void* pvThis);                   // the "UI" layer's drawing
	bool        IsEditorOpen() const;
	void        CloseEditor(bool bSave);
	void        ReleaseInstances();
};
