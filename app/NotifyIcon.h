#pragma once
// The taskbar badge's picture: white text on a red disc with a soft edge, drawn in memory. The
// text is "!" for a negative number, the number for 0 to 9 and "9+" above; "Arial" bold (or the
// face the desktop keeps in its place), centred by its ink so that a narrow "1" sits in the
// middle of the disc.
#include <cstdint>
#include <vector>

struct SNotifyIcon
{
	int                   iSize = 0;	// width and height in pixels
	std::vector<uint32_t> vecPixels;	// iSize x iSize ARGB, rows from the top
};

// False (rkOut empty) when no face can be found or drawn; a size below 1 draws at 16.
bool DrawNotifyIcon(int iNumber, int iSize, SNotifyIcon& rkOut);
