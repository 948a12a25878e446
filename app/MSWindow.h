#pragma once
// The program's one top-level window as the application sees it: logical sizes (the DPI scale
// applied on the way to the window system and removed on the way back), and the active and
// visible flags the frame reads.
#include "app/PythonSystemDpi.h"
#include "platform/Window.h"

#include <cstdint>

class CMSWindow
{
public:
	enum ESizeKind : uint32_t
	{
		SIZE_KIND_RESTORED  = 0,	// restored or maximised
		SIZE_KIND_MINIMIZED = 1,
	};

	CMSWindow();
	virtual ~CMSWindow();

	// Any previous window goes first. iWidth x iHeight: the logical client size; dwStyle: the
	// platform::CWindow styles. False when the window system refuses (the reason is logged).
	bool Create(const char* c_szTitle, int32_t iWidth, int32_t iHeight, uint32_t dwStyle);
	void Destroy();							// the window, when it still exists; clears both flags
	bool IsCreated() const { return m_kWindow.IsCreated(); }

	void Show();
	void Hide();
	bool IsActive() const  { return m_bActive; }
	bool IsVisible() const { return m_bVisible; }

	void SetClientSize(int32_t iWidth, int32_t iHeight);	// logical; moves the window to (0, 0)
	void SetPosition(int32_t iX, int32_t iY);				// logical desktop position
	void GetClientRect(SScreenRect* pkRect) const;			// logical, from (0, 0)
	void GetWindowRect(SScreenRect* pkRect) const;			// logical desktop rectangle of the client area
	void BringToFront();

	platform::CWindow&       GetPlatformWindow()       { return m_kWindow; }
	const platform::CWindow& GetPlatformWindow() const { return m_kWindow; }

	// The base handling of a window event: the size and activation flags. Called for every event
	// before it is dispatched.
	virtual void WindowProcedure(const platform::SWindowEvent& c_rkEvent);
	virtual void OnSize(uint32_t dwSizeKind);	// minimised: both flags false; otherwise both true

protected:
	platform::CWindow m_kWindow;
	SScreenRect       m_kClientRect;
	bool              m_bActive  = false;
	bool              m_bVisible = false;
};
