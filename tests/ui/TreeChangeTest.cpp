// Scripts that change the tree inside a walk that calls them: the walk goes on over the windows
// it started with and skips the ones destroyed meanwhile. And the tree gives every script
// object back before the interpreter ends.
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using k4test::TakeLog;
using UI::CWindow;

namespace
{
	CWindow* FindByName(CWindow* pkWindow, const std::string& c_strName)
	{
		if (pkWindow->GetName() == c_strName)
			return pkWindow;
		for (CWindow* pkChild : pkWindow->GetChildren())
			if (CWindow* pkFound = FindByName(pkChild, c_strName))
				return pkFound;
		return nullptr;
	}

	// destroy_window(name): the script's way to destroy a window by its name.
	PyObject* DestroyWindowByName(PyObject*, PyObject* poName)
	{
		UI::CWindowManager& rkManager = UI::CWindowManager::Instance();
		if (CWindow* pkWindow = FindByName(rkManager.GetRoot(), PyUnicode_AsUTF8(poName)))
			rkManager.DestroyWindow(pkWindow);
		Py_RETURN_NONE;
	}

	void DefineDestroyFunction()
	{
		static PyMethodDef s_kDef = {"destroy_window", DestroyWindowByName, METH_O, nullptr};
		PyObject* poFunction = PyCFunction_New(&s_kDef, nullptr);
		PyDict_SetItemString(k4test::Launcher().GetMainDict(), "destroy_window", poFunction);
		Py_DECREF(poFunction);
	}

	TEST(TreeChanges, WalksSkipWindowsDestroyedByTheScriptsTheyCall)
	{
		struct SCase
		{
			const char*                                  c_szName;
			const char*                                  c_szEvent;
			std::function<void(UI::CWindowManager&)>     fnWalk;
			const char*                                  c_szLog;
		};
		const SCase c_akCases[] = {
			{"Key", "OnKeyDown", [](UI::CWindowManager& m) { m.HandleKeyDown(5); }, "c.OnKeyDown(5,)|a.OnKeyDown(5,)"},
			{"KeyUp", "OnKeyUp", [](UI::CWindowManager& m) { m.HandleKeyUp(5); }, "c.OnKeyUp(5,)|a.OnKeyUp(5,)"},
			{"Escape", "OnPressEscapeKey", [](UI::CWindowManager& m) { m.HandleEscapeKey(); }, "c.OnPressEscapeKey|a.OnPressEscapeKey"},
			{"Exit", "OnPressExitKey", [](UI::CWindowManager& m) { m.HandleExitKey(); }, "c.OnPressExitKey|a.OnPressExitKey"},
			{"ImeTab", "OnIMETab", [](UI::CWindowManager& m) { m.HandleImeTab(); }, "c.OnIMETab|a.OnIMETab"},
			{"ImeReturn", "OnIMEReturn", [](UI::CWindowManager& m) { m.HandleImeReturn(); }, "c.OnIMEReturn|a.OnIMEReturn"},
			{"Render", "OnRender", [](UI::CWindowManager& m) { m.Render(); }, "c.OnRender|a.OnRender"},
		};
		for (const SCase& c : c_akCases)
		{
			SCOPED_TRACE(c.c_szName);
			k4test::SUiFixture f;
			DefineDestroyFunction();
			// Drawing goes first to last, the other walks last to first: the first one called
			// destroys the middle window.
			const bool c_bForward = std::string(c.c_szEvent) == "OnRender";
			const std::string c_strDestroyer = std::string("{'") + c.c_szEvent + "': lambda *a: destroy_window('b')}";
			f.Add("a", 0, 0, 10, 10, "UI", c_bForward ? c_strDestroyer.c_str() : "{}");
			f.Add("b", 0, 0, 10, 10);
			f.Add("c", 0, 0, 10, 10, "UI", c_bForward ? "{}" : c_strDestroyer.c_str());
			TakeLog();
			c.fnWalk(f.kManager);
			std::string strExpected = c.c_szLog;
			if (c_bForward)
				strExpected = "a.OnRender|c.OnRender";
			EXPECT_EQ(TakeLog(), strExpected);
			f.kManager.Update();	// the destroyed window is deleted; nothing refers to it
			TakeLog();
			c.fnWalk(f.kManager);
			EXPECT_EQ(TakeLog().find("b."), std::string::npos);
		}
	}

	TEST(TreeChanges, ClearsFocusCallsMayDestroyWindows)
	{
		k4test::SUiFixture f;
		DefineDestroyFunction();
		CWindow* pkParent = f.Add("parent", 0, 0, 100, 100);
		CWindow* pkFocus = f.AddChild(pkParent, "focus", 0, 0, 10, 10, "{'OnKillFocus': lambda: destroy_window('sibling')}");
		f.AddChild(pkParent, "sibling", 0, 20, 10, 10);
		f.kManager.SetFocus(pkFocus);
		TakeLog();
		f.kManager.DestroyWindow(pkParent);	// the focus is dropped without calls, the sibling unlinked
		f.kManager.Update();
		EXPECT_EQ(f.kManager.GetFocus(), nullptr);
		EXPECT_EQ(f.kManager.GetLayer("UI")->GetChildren().size(), 0u);
	}

	TEST(TreeChanges, ReleasingTheScriptObjectsLeavesNoReferenceBehind)
	{
		k4test::SUiFixture f;
		ASSERT_TRUE(k4test::Run("import sys\nplain = {}\n_plain_before = sys.getrefcount(plain)"));
		f.kManager.Register(k4test::MainObject("plain"), "UI");	// no weak references: held counted
		CWindow* pkHeld = f.Add("held", 0, 0, 10, 10);
		f.kManager.SetMouseHandler(k4test::MainObject("plain"));
		f.kManager.ReleaseScriptObjects();
		ASSERT_TRUE(k4test::Run("_plain_after = sys.getrefcount(plain)"));
		EXPECT_EQ(k4test::Global("_plain_after"), k4test::Global("_plain_before"));
		EXPECT_FALSE(pkHeld->OnTop());	// released: no calls
		f.kManager.DeattachIcon();
		EXPECT_EQ(TakeLog(), "");
		f.kManager.Update();
		f.kManager.Render();
	}
}
