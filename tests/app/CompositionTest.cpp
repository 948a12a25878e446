// The input method's own pre-edit, in the test's own virtual display (SDL's X11 video): the hint
// that lets the input method draw the pre-edit is set before the video system reads it, committed
// text from pushed text-input events reaches the focused edit line through the editor, the
// composition values stay 0, and the input method's window is placed at the caret (DPI-scaled)
// and follows it as text goes in.
#include "ClientTestSupport.h"
#include "tests/platform/DesktopTestSupport.h"

#include "app/PythonApplication.h"
#include "app/PythonBuiltinModules.h"
#include "app/PythonIME.h"
#include "app/PythonSystemDpi.h"
#include "base/TextCodePage.h"
#include "platform/Env.h"
#include "platform/File.h"
#include "platform/FontRegistry.h"
#include "platform/InputMethodHints.h"
#include "ui/TextWidgets.h"
#include "ui/WindowManager.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
	struct SHintChange
	{
		std::string strValue;
		bool        bVideoStarted;
	};

	void SDLCALL RecordHint(void* pvHistory, const char*, const char*, const char* c_szNew)
	{
		static_cast<std::vector<SHintChange>*>(pvHistory)->push_back({c_szNew ? c_szNew : "(none)", SDL_WasInit(SDL_INIT_VIDEO) != 0});
	}

	// One committed text as the input method hands it to SDL.
	bool PushCommittedText(SDL_Window* pkWindow, const char* c_szUtf8)
	{
		SDL_Event kEvent = {};
		kEvent.text.type     = SDL_TEXTINPUT;
		kEvent.text.windowID = SDL_GetWindowID(pkWindow);
		SDL_strlcpy(kEvent.text.text, c_szUtf8, sizeof(kEvent.text.text));
		return SDL_PushEvent(&kEvent) == 1;
	}

	// The box the input method should get for a caret at (x, y) of that height, logical pixels.
	std::string Expected(int iX, int iY, int iHeight)
	{
		return std::to_string(ScaleByDpi(iX)) + "," + std::to_string(ScaleByDpi(iY)) + " " + std::to_string(ScaleByDpi(2)) + "x" +
		       std::to_string(std::max(ScaleByDpi(iHeight), 1));
	}

	std::string Rect()
	{
		int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
		if (!platform::GetTextInputRect(&iX, &iY, &iWidth, &iHeight))
			return "none";
		return std::to_string(iX) + "," + std::to_string(iY) + " " + std::to_string(iWidth) + "x" + std::to_string(iHeight);
	}
}

TEST(Composition, TheInputMethodDrawsItsPreeditAndCommittedTextReachesTheEditLine)
{
	if (!desktop_test::ProgramExists("/usr/bin/Xvfb"))
		GTEST_SKIP() << "Xvfb is not installed";
	desktop_test::CVirtualDisplay kDisplay;
	ASSERT_TRUE(kDisplay.Start());
	setenv("SDL_VIDEODRIVER", "x11", 1);
	unsetenv("K4_HEADLESS");

	// Faces from Debian's folder through a fontconfig file of the test's own.
	const std::string c_strFolder = std::filesystem::current_path().string();
	const std::string c_strConfig = "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>/usr/share/fonts/truetype/liberation2</dir>\n"
		"<cachedir>" + c_strFolder + "/fontcache</cachedir>\n</fontconfig>\n";
	ASSERT_TRUE(platform::WriteFileAtomic("fonts.conf", c_strConfig.data(), c_strConfig.size()));
	ASSERT_TRUE(platform::SetEnv("FONTCONFIG_FILE", (c_strFolder + "/fonts.conf").c_str()));
	platform::ReloadFontRegistry();

	std::vector<SHintChange> kHints;
	SDL_AddHintCallback(SDL_HINT_IME_INTERNAL_EDITING, RecordHint, &kHints);
	ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the video system must start in this test";

	CPythonLauncher& rkPython = client_test::Interpreter();
	RegisterBuiltinModules();
	SetTextCodePage(1254);	// the editor takes its code page when the window opens
	auto pkApp = std::make_unique<CPythonApplication>();
	ASSERT_TRUE(pkApp->Create("k4 ime", 320, 240)) << SDL_GetError();
	SDL_DelHintCallback(SDL_HINT_IME_INTERNAL_EDITING, RecordHint, &kHints);
	ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");

	// The hint was "1" before the video system started, and is still.
	bool bSetBeforeVideo = false;
	for (const SHintChange& c_rkChange : kHints)
		bSetBeforeVideo = bSetBeforeVideo || (c_rkChange.strValue == "1" && !c_rkChange.bVideoStarted);
	EXPECT_TRUE(bSetBeforeVideo) << kHints.size() << " changes, the last " << (kHints.empty() ? "" : kHints.back().strValue);
	EXPECT_TRUE(platform::IsInputMethodDrawingPreedit());

	// An edit line as the scripts make one: a text line that shows the caret, has the focus and
	// shows the editor's text on each update.
	SetScreenScale(1.5f);
	ASSERT_TRUE(rkPython.RunLine(
		"import ime, wndMgr\n"
		"class EditLine(object):\n"
		"    def OnIMEUpdate(self):\n"
		"        wndMgr.SetText(self.handle, ime.GetText())\n"
		"edit = EditLine()\n"
		"edit.handle = wndMgr.RegisterTextLine(edit, 'UI')\n"
		"wndMgr.SetFontName(edit.handle, 'liberation sans:14')\n"
		"wndMgr.SetWindowSize(edit.handle, 200, 20)\n"
		"wndMgr.SetWindowPosition(edit.handle, 100, 40)\n"
		"wndMgr.Show(edit.handle)\n"
		"wndMgr.ShowCursor(edit.handle)\n"
		"wndMgr.SetFocus(edit.handle)\n"
		"ime.SetMax(40)\n"
		"ime.SetUserMax(40)\n"
		"ime.EnableCaptureInput()\n"));
	UI::CTextLine* pkLine = dynamic_cast<UI::CTextLine*>(UI::CWindowManager::Instance().GetFocus());
	ASSERT_NE(pkLine, nullptr);

	// The frame places the input method's window at the empty line's caret.
	while (CMSApplication::PeekAnyMessage())
		pkApp->PumpOneMessage();
	pkApp->Process();
	int iCaretX = 0, iCaretY = 0, iCaretHeight = 0;
	ASSERT_TRUE(pkLine->GetCaretRect(&iCaretX, &iCaretY, &iCaretHeight));
	EXPECT_EQ(iCaretX, 100);
	EXPECT_EQ(iCaretY, 40);
	EXPECT_EQ(Rect(), Expected(100, 40, iCaretHeight));

	// Committed text ("ğü", then "a") reaches the line through the editor; no composition.
	SDL_Window* pkWindow = static_cast<SDL_Window*>(pkApp->GetPlatformWindow().GetSystemHandle());
	ASSERT_TRUE(PushCommittedText(pkWindow, "\xC4\x9F\xC3\xBC"));
	ASSERT_TRUE(PushCommittedText(pkWindow, "a"));
	while (CMSApplication::PeekAnyMessage())
		pkApp->PumpOneMessage();
	CPythonIME& rkIME = CPythonIME::Instance();
	EXPECT_EQ(std::u16string(rkIME.GetWideText()), u"\u011F\u00FCa");
	EXPECT_EQ(rkIME.GetCursorPosition(), 3);
	EXPECT_EQ(pkLine->GetText(), "\xF0\xFC" "a");	// the line shows it (code page 1254)
	EXPECT_EQ(rkIME.GetCompositionLength(), 0);
	EXPECT_EQ(rkIME.GetCompositionTargetStart(), 0);
	EXPECT_EQ(rkIME.GetCompositionTargetEnd(), 0);

	// The input method's window moved with the caret, right of the three characters.
	int iAfterX = 0, iAfterY = 0, iAfterHeight = 0;
	ASSERT_TRUE(pkLine->GetCaretRect(&iAfterX, &iAfterY, &iAfterHeight));
	EXPECT_GT(iAfterX, 100 + 10) << "three glyphs of a 14-pixel face";
	EXPECT_EQ(iAfterY, 40);
	EXPECT_EQ(Rect(), Expected(iAfterX, 40, iAfterHeight));
	EXPECT_EQ(ScaleByDpi(2), 3) << "the scale reached the box";

	// The caret moved left by the editor alone (no update event): the next frame follows it.
	rkIME.MoveHome();
	pkApp->Process();
	EXPECT_EQ(Rect(), Expected(100, 40, iAfterHeight));

	SetScreenScale(1.0f);
	rkPython.RunLine("ime.DisableCaptureInput()\n");
	UI::CWindowManager::Instance().ReleaseScriptObjects();
	pkApp->Destroy();
	pkApp.reset();
}
