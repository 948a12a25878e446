/*
 * Gives the window tests scripted handlers whose calls can be read back as text. A handler is made
 * by running one line of Python in __main__, the fixture hands the object to the window manager,
 * and each event it receives is appended to the single script list log. TakeLog joins that list
 * and empties it. The list outlives a fixture, so a new fixture drains it first.
 */
#include "UiTestSupport.h"

#include "graphics/PythonGraphicModules.h"
#include "script/PythonModules.h"
#include "ui/PythonWindowManagerModule.h"

void k4test::RegisterTestModules()
{
	RegisterScriptHostModules();
	initgrpText();
	InitWndMgrModule();
}

namespace k4test
{
	void DefineHandlerClass()
	{
		// The flag is set before the script runs, so a failed definition is not tried again by the
		// next caller.
		static bool s_bDefined = false;
		if (s_bDefined)
			return;
		s_bDefined = true;
		// Each name goes through _event so that its method closes over its own event. One argument
		// is logged as a tuple, as in "c.OnKeyDown(5,)".
		ASSERT_TRUE(Run(R"(
log = []
class Handler(object):
    def __init__(self, name, answers):
        self.name = name
        self.answers = answers
def _event(event):
    def method(self, *args):
        log.append(self.name + '.' + event + (str(args) if args else ''))
        answer = self.answers.get(event)
        return answer(*args) if callable(answer) else answer
    return method
for _name in ('OnRender OnUpdate OnSetFocus OnKillFocus OnMouseDrag OnMouseOverIn OnMouseOverOut OnDrop OnTop '
              'OnIMEUpdate OnMoveWindow OnIMETab OnIMEReturn OnIMEKeyDown OnIMEChangeCodePage OnIMEOpenCandidateList '
              'OnIMECloseCandidateList OnIMEOpenReadingWnd OnIMECloseReadingWnd OnMouseLeftButtonDown OnMouseLeftButtonUp '
              'OnMouseLeftButtonDoubleClick OnMouseRightButtonDown OnMouseRightButtonUp OnMouseRightButtonDoubleClick '
              'OnMouseMiddleButtonDown OnMouseMiddleButtonUp OnKeyDown OnKeyUp OnPressEscapeKey OnPressExitKey '
              'OnMouseWheelButtonUp OnMouseWheelButtonDown DeattachObject ShowToolTip HideToolTip DownEvent CallEvent '
              'OnToggleUp OnToggleDown OnMove OnEndFrame '
              'OnSelectEmptySlot OnSelectItemSlot OnUnselectEmptySlot OnUnselectItemSlot OnUseSlot OnTapItemSlot '
              'OnOverIn OnOverInItem OnOverOut OnOverOutItem OnPressedSlotButton').split():
    setattr(Handler, _name, _event(_name))
)"));
	}

	PyObject* MainObject(const char* c_szName)
	{
		return PyDict_GetItemString(Launcher().GetMainDict(), c_szName);
	}

	PyObject* NewHandler(const char* c_szName, const char* c_szAnswers)
	{
		DefineHandlerClass();
		std::string strVariable = c_szName;
		for (char& rc : strVariable)
			if (rc == ' ')
				rc = '_';
		// The answers are Python source, evaluated here. The name "my box" is bound to my_box but
		// logged as "my box".
		const std::string c_strLine = strVariable + " = Handler('" + c_szName + "', " + c_szAnswers + ")";
		EXPECT_TRUE(Run(c_strLine)) << c_strLine;
		return MainObject(strVariable.c_str());
	}

	std::string TakeLog()
	{
		DefineHandlerClass();
		Run("_out = '|'.join(log)\ndel log[:]");
		return Global("_out");
	}

	SUiFixture::SUiFixture()
	{
		DefineHandlerClass();
		kManager.SetClientSize(800, 600);
		TakeLog();
	}

	SUiFixture::~SUiFixture()
	{
		// SetClock is static, so a clock set by a test would outlast this manager.
		UI::CWindowManager::SetClock(nullptr);
	}

	UI::CWindow* SUiFixture::Add(const char* c_szName, int x, int y, int w, int h, const char* c_szLayer, const char* c_szAnswers)
	{
		UI::CWindow* pkWindow = kManager.Register(NewHandler(c_szName, c_szAnswers), c_szLayer);
		if (!pkWindow)
			return nullptr;
		pkWindow->SetName(c_szName);
		pkWindow->SetSize(w, h);
		pkWindow->SetPosition(x, y);
		pkWindow->Show();
		return pkWindow;
	}

	UI::CWindow* SUiFixture::AddChild(UI::CWindow* pkParent, const char* c_szName, int x, int y, int w, int h, const char* c_szAnswers)
	{
		// Registered in the UI layer first, then moved; the position is set once the parent is in
		// place.
		UI::CWindow* pkWindow = Add(c_szName, 0, 0, w, h, "UI", c_szAnswers);
		kManager.SetParent(pkWindow, pkParent);
		pkWindow->SetPosition(x, y);
		return pkWindow;
	}
}
