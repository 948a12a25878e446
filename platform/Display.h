#pragma once
// The desktop's display modes, DPI and sizes, from the video system. The primary display only.
// Tests (and machines without a display) install an override that answers instead.
#include <cstdint>
#include <vector>

namespace platform
{
	struct SDisplayModeInfo
	{
		uint32_t dwWidth;
		uint32_t dwHeight;
		uint32_t dwBitsPerPixel;	// 4-byte formats count as 32, 2-byte ones as 16
		uint32_t dwRefreshRate;		// 0 when the system does not say
	};

	// What the display calls answer while an override is installed.
	struct SDisplayOverride
	{
		std::vector<SDisplayModeInfo> kModes;
		float fDpi           = 0.0f;	// 0: unknown
		int   iScreenWidth   = 0;		// 0: unknown
		int   iScreenHeight  = 0;
		int   iUsableWidth   = 0;		// the desktop without the task bar; 0: unknown
		int   iUsableHeight  = 0;
		bool  bHasCursor     = false;
		int   iCursorX       = 0;
		int   iCursorY       = 0;
	};

	// Every mode of the primary display in the order the system reports them; false when the
	// video system cannot be reached (the list is then empty).
	bool  ListDisplayModes(std::vector<SDisplayModeInfo>& rkOut);
	float GetDesktopDpi();	// the display's DPI (diagonal, else vertical); 0 when unknown
	bool  GetDesktopSize(int* piWidth, int* piHeight);		// the whole primary display
	bool  GetUsableDesktopSize(int* piWidth, int* piHeight);	// without the task bar
	bool  GetGlobalCursorPos(int* piX, int* piY);			// desktop pixels

	// Installs a copy of the override (null removes it).
	void  SetDisplayOverride(const SDisplayOverride* c_pkOverride);
}
