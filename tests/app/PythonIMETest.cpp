// The application's input method object: which characters its sink takes, where the editor's
// events go (the application's IME slots) and its two links with the window manager.
#include "app/PythonIME.h"

#include "tests/script/ApplicationStub.h"
#include "ui/WindowManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
	class CRecordingApplication : public k4test::CApplicationStub
	{
	public:
		void OnImeUpdate(intptr_t, intptr_t, intptr_t) override         { kLog.push_back("update"); }
		void OnImeTab(intptr_t, intptr_t, intptr_t) override            { kLog.push_back("tab"); }
		int  OnImeReturn(intptr_t, intptr_t, intptr_t) override         { kLog.push_back("return"); return 0; }
		void OnImeChangeCodePage(intptr_t, intptr_t, intptr_t) override { kLog.push_back("code page"); }

		std::vector<std::string> kLog;
	};

	using Log = std::vector<std::string>;
}

TEST(PythonIME, TabAndEscapeOnlyWhileCapturingEnterAlways)
{
	CRecordingApplication kApplication;
	CPythonIME kIME;
	kIME.SetMax(100);

	CIME::SetCaptureInput(false);
	for (char16_t wChar : { u'\t', u'\x1B', u'\r', u'a' })
		kIME.OnChar(wChar);
	EXPECT_EQ(kApplication.kLog, (Log{ "return" }));
	EXPECT_EQ(kIME.GetLength(), 0);

	kApplication.kLog.clear();
	CIME::SetCaptureInput(true);
	for (char16_t wChar : { u'\t', u'\x1B', u'\r', u'a', u'\b' })
		kIME.OnChar(wChar);
	EXPECT_EQ(kApplication.kLog, (Log{ "tab", "return", "update", "update" }));
	EXPECT_EQ(kIME.GetLength(), 0);

	kApplication.kLog.clear();
	kIME.OnImeChangeCodePage();
	EXPECT_EQ(kApplication.kLog, (Log{ "code page" }));
	CIME::SetCaptureInput(false);
	kIME.Clear();
}

TEST(PythonIME, WithoutAnApplicationEventsGoNowhere)
{
	CPythonIME kIME;
	kIME.SetMax(100);
	CIME::SetCaptureInput(true);
	kIME.OnChar(u'\r');
	kIME.OnChar(u'x');
	EXPECT_EQ(kIME.GetLength(), 1);
	CIME::SetCaptureInput(false);
	kIME.Clear();
}

// The editor's two links with the window manager: a paste drops the pending hand-back of the
// keyboard to the game, and removing the focus window ends the capture of typed characters.
TEST(PythonIME, PasteKeepsTheFocusAndRemovingTheFocusWindowEndsTheCapture)
{
	UI::CWindowManager kManager;
	CPythonIME kIME;
	kIME.SetMax(100);
	kManager.SetClientSize(800, 600);
	UI::CWindow* pkGame  = kManager.RegisterWindow(std::make_unique<UI::CWindow>(nullptr), "GAME");
	UI::CWindow* pkPanel = kManager.RegisterWindow(std::make_unique<UI::CWindow>(nullptr), "UI");
	UI::CWindow* pkEdit  = kManager.RegisterWindow(std::make_unique<UI::CWindow>(nullptr), "UI");
	pkGame->SetName("game");
	pkGame->SetSize(800, 600);
	pkPanel->SetSize(100, 100);
	pkEdit->SetPosition(0, 500);
	pkEdit->SetSize(300, 20);
	for (UI::CWindow* pk : {pkGame, pkPanel, pkEdit})
		pk->Show();

	kManager.SetFocus(pkEdit);
	kManager.HandleMouseMove(10, 10);
	kManager.HandleLeftButtonDown(10, 10);
	ASSERT_TRUE(kManager.IsFocusRestorePending());
	kIME.PasteString("yapistir");
	EXPECT_FALSE(kManager.IsFocusRestorePending());
	EXPECT_EQ(kManager.GetFocus(), pkEdit);

	CIME::SetCaptureInput(true);
	kManager.DestroyWindow(pkPanel);	// not the focus: the capture stays
	EXPECT_TRUE(CIME::IsCaptureInput());
	kManager.DestroyWindow(pkEdit);
	EXPECT_FALSE(CIME::IsCaptureInput());
	kIME.Clear();
}
