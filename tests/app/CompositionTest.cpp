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
#include "platform/Window.h"
#include "ui/TextWidgets.h"
#include "ui/WindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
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

	CPythonLauncher& rkPython = client_test::Interpreter();
	RegisterBuiltinModules();
	SetTextCodePage(1254);	// the editor takes its code page when the window opens
	auto pkApp = std::make_unique<CPythonApplication>();
	ASSERT_TRUE(pkApp->Create("k4 ime", 320, 240)) << platform::GetWindowError();
	// The hint was "1" before the video system started, and is still.
	EXPECT_TRUE(platform::WasInputMethodHintSetBeforeVideo());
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
	ASSERT_TRUE(platform::PushCommittedText(pkApp->GetPlatformWindow(), "\xC4\x9F\xC3\xBC"));
	ASSERT_TRUE(platform::PushCommittedText(pkApp->GetPlatformWindow(), "a"));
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
