#pragma once
// The screen scale between window pixels (physical) and the interface's logical pixels. The
// client works in logical pixels: ScaleByDpi on the way to the window system, UnscaleByDpi on
// the way back. The scale is 1.0 unless the settings ask for system DPI scaling of a window.
#include <cstdint>

struct SScreenRect
{
	int32_t iLeft;
	int32_t iTop;
	int32_t iRight;
	int32_t iBottom;
};

// DPI_NATIVE on: the window works in physical pixels, the scale stays 1.0. Off: K4_UPSCALE of
// "bgfx.ini" (default 1) chooses system scaling; then a window gets the desktop DPI / 96 as its
// scale when that is above 1.01 (an unknown DPI counts as 96).
void  SetDpiAwareness(bool bDpiNative, bool bWindowed);
float GetScreenScale();
void  SetScreenScale(float fScale);		// tests; the settings reader sets it through SetDpiAwareness

int32_t ScaleByDpi(int32_t iValue);		// value times the scale, rounded half away from zero
int32_t UnscaleByDpi(int32_t iValue);	// value divided by the scale, rounded the same way
void    UnscaleRectByDpi(SScreenRect* pkRect);
bool    GetCursorPosUnscaled(int32_t* piX, int32_t* piY);	// false when the position cannot be read
int32_t GetScreenWidthUnscaled();		// 0 when the desktop size cannot be read
int32_t GetScreenHeightUnscaled();
// The client size of a full-screen window (the desktop without the task bar); false when unknown.
bool    GetFullScreenSizeUnscaled(int32_t* piWidth, int32_t* piHeight);
