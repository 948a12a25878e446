#pragma once
// The system clipboard's text, as UTF-8. Needs the video system (a window made, or the headless
// video driver); without it both calls fail.
#include <string>

namespace platform
{
	bool GetClipboardText(std::string& rstrOut);	// false when it holds no text
	bool SetClipboardText(const char* c_szText);
}
