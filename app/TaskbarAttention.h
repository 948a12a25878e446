#pragma once
// Taskbar attention (app.FlashTaskbar): while the game window is in the background the taskbar
// button flashes until the window has the focus, and a badge counts the requests: 1 to 9, "9+",
// or "!" once a request was a warning. The desktop has no standard badge, so the badge goes into
// the lower right quarter of the window's 64 x 64 program icon; activation restores the plain
// icon. The counter stops at its maximum.
#include "app/NotifyIcon.h"

#include <cstdint>

namespace platform
{
	class CWindow;
}

enum
{
	PROGRAM_ICON_SIZE = 64,
	BADGE_ICON_COUNT  = 11,		// 1 to 9, "9+", "!"
};

class CTaskbarAttention
{
public:
	// Nothing while the window has the focus (not even the counter); otherwise the flash and
	// the badge.
	void            FlashTaskbar(const platform::CWindow& c_rkWindow, bool bWarning);
	void            SetTaskbarBadge(const platform::CWindow& c_rkWindow, bool bWarning);
	// The window was activated: a counter other than 0 is reset with the warning, and the plain
	// icon comes back.
	void            OnActivate(const platform::CWindow& c_rkWindow);
	// The plain program icon on a new window.
	void            ApplyProgramIcon(const platform::CWindow& c_rkWindow);

	int32_t         GetBadgeCounter() const { return m_iBadgeCounter; }
	void            SetBadgeCounter(int32_t iCount) { m_iBadgeCounter = iCount < 0 ? 0 : iCount; }	// a count carried over
	bool            IsWarning() const { return m_bWarning; }
	int             GetShownBadge() const { return m_iShownBadge; }	// cache index shown, -1 for none
	// The icon the window has now: the program icon, with the badge while one is shown.
	const uint32_t* GetIconPixels() const { return m_adwIcon; }

	static void     DrawProgramIcon(uint32_t (&adwIcon)[PROGRAM_ICON_SIZE * PROGRAM_ICON_SIZE]);

private:
	int32_t         m_iBadgeCounter = 0;
	bool            m_bWarning      = false;
	int             m_iShownBadge   = -1;
	SNotifyIcon     m_akBadges[BADGE_ICON_COUNT];
	uint32_t        m_adwIcon[PROGRAM_ICON_SIZE * PROGRAM_ICON_SIZE] = {};
};

// The client's one taskbar state (main thread).
CTaskbarAttention& GetTaskbarAttention();
