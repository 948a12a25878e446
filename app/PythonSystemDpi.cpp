/*
 * Converts between physical window pixels and the interface's logical pixels through one scale
 * shared by the whole file. SetDpiAwareness or SetScreenScale stores that scale and the other
 * functions only read it, so a conversion made before either call works at 1.0. The screen and
 * cursor queries ask the platform layer for physical values and pass them through UnscaleByDpi.
 */
#include "app/PythonSystemDpi.h"

#include "base/BgfxIni.h"
#include "platform/Display.h"

#include <climits>
#include <cmath>

namespace
{
	float s_fScreenScale = 1.0f;

	int32_t RoundToInt(double dValue)
	{
		// Written as a negation so that NaN, for which this comparison is false, also ends here
		// and never reaches the cast.
		if (!(dValue > INT32_MIN))
			return INT32_MIN;
		if (!(dValue < INT32_MAX))
			return INT32_MAX;
		return static_cast<int32_t>(std::lround(dValue));	// half away from zero
	}
}

void SetDpiAwareness(bool bDpiNative, bool bWindowed)
{
	// Linux has no per-process awareness switch: only the scale the interface works at changes.
	if (bDpiNative)
		return;
	if (Bgfx::ReadIniInt("bgfx.ini", "bgfx", "K4_UPSCALE", 1) == 0)
		return;		// the window stays in physical pixels without scaling
	if (!bWindowed)
		return;
	float dpi = platform::GetDesktopDpi();
	if (!(dpi > 0.0f))
		dpi = 96.0f;
	float scale = dpi / 96.0f;
	// 120 DPI gives 120 / 96 = 1.25; a ratio up to 1.01 counts as no scaling.
	s_fScreenScale = scale > 1.01f ? scale : 1.0f;
}

float GetScreenScale()
{
	return s_fScreenScale;
}

void SetScreenScale(float fScale)
{
	s_fScreenScale = fScale > 0.0f && std::isfinite(fScale) ? fScale : 1.0f;
}

int32_t ScaleByDpi(int32_t iValue)
{
	if (s_fScreenScale == 1.0f)
		return iValue;
	return RoundToInt(static_cast<double>(iValue) * s_fScreenScale);
}

int32_t UnscaleByDpi(int32_t iValue)
{
	if (s_fScreenScale == 1.0f)
		return iValue;
	// At scale 1.25, 101 becomes 80.8 and rounds to 81; ScaleByDpi turns 81 into 101.25 and so
	// back into 101.
	return RoundToInt(static_cast<double>(iValue) / s_fScreenScale);
}

void UnscaleRectByDpi(SScreenRect* pkRect)
{
	if (!pkRect)
		return;
	pkRect->iLeft   = UnscaleByDpi(pkRect->iLeft);
	pkRect->iTop    = UnscaleByDpi(pkRect->iTop);
	pkRect->iRight  = UnscaleByDpi(pkRect->iRight);
	pkRect->iBottom = UnscaleByDpi(pkRect->iBottom);
}

bool GetCursorPosUnscaled(int32_t* piX, int32_t* piY)
{
	int x, y;
	if (!piX || !piY || !platform::GetGlobalCursorPos(&x, &y))
		return false;
	*piX = UnscaleByDpi(x);
	*piY = UnscaleByDpi(y);
	return true;
}

int32_t GetScreenWidthUnscaled()
{
	int w, h;
	return platform::GetDesktopSize(&w, &h) ? UnscaleByDpi(w) : 0;
}

int32_t GetScreenHeightUnscaled()
{
	int w, h;
	return platform::GetDesktopSize(&w, &h) ? UnscaleByDpi(h) : 0;
}

bool GetFullScreenSizeUnscaled(int32_t* piWidth, int32_t* piHeight)
{
	int w, h;
	if (!piWidth || !piHeight || !platform::GetUsableDesktopSize(&w, &h))
		return false;
	*piWidth  = UnscaleByDpi(w);
	*piHeight = UnscaleByDpi(h);
	return true;
}
