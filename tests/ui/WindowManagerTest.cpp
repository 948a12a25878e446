// The window manager's tree: layers and their drawing order, sizes and pointer scaling,
// registration, parents, deferred deletion and the per-frame step totals; and the slot windows'
// cool-time font.
#include "UiTestSupport.h"
#include "ui/SlotCoolTime.h"

#include "graphics/GraphicText.h"
#include "tests/script/ApplicationStub.h"
#include "tests/base/LoadedResource.h"

#include "base/IME.h"
#include "base/Profiler.h"

#include <gtest/gtest.h>

#include <cstring>

using k4test::TakeLog;
using UI::CWindow;

namespace
{
	// Returns what fn wrote to stderr. gtest allows one capture of stderr at a time, so fn must
	// not start its own.
	std::string Captured(const std::function<void()>& fn)
	{
		testing::internal::CaptureStderr();
		fn();
		return testing::internal::GetCapturedStderr();
	}

	TEST(WindowManager, RootAndFiveLayers)
	{
		k4test::SUiFixture f;
		CWindow* pkRoot = f.kManager.GetRoot();
		EXPECT_EQ(pkRoot->GetName(), "root");
		ASSERT_EQ(pkRoot->GetChildren().size(), 5u);
		// Listed in drawing order, back to front. Finding a layer by its index and by its name
		// must give the same object.
		const char* c_aszNames[] = {"GAME", "UI_BOTTOM", "UI", "TOP_MOST", "CURTAIN"};
		for (size_t i = 0; i < 5; ++i)
		{
			EXPECT_EQ(pkRoot->GetChildren()[i]->GetName(), c_aszNames[i]);
			EXPECT_EQ(pkRoot->GetChildren()[i], f.kManager.GetLayer(c_aszNames[i]));
			// A layer answers to the CWindow type, yet IsWindow is false for it.
			EXPECT_FALSE(pkRoot->GetChildren()[i]->IsWindow());
		}
		f.kManager.SetScreenSize(1024, 768);
		EXPECT_EQ(f.kManager.GetLayer("CURTAIN")->GetWidth(), 1024);
		EXPECT_EQ(pkRoot->GetWidth(), 0);	// the root keeps no size
	}

	// Appends instead of assigning, so a callback that ran twice would show as "callbackcallback".
	void RecordCallback(void* pvLog) { static_cast<std::string*>(pvLog)->append("callback"); }

	TEST(WindowManager, RenderWithLayerCallbackDrawsTheCallbackAfterItsLayer)
	{
		k4test::SUiFixture f;
		// Each layer gets one window named after it, so the log reads as the order of the layers.
		for (const char* c_szLayer : {"GAME", "UI_BOTTOM", "UI", "TOP_MOST", "CURTAIN"})
			f.Add(c_szLayer, 0, 0, 1, 1, c_szLayer);
		std::string strCallback;
		f.kManager.RenderWithLayerCallback("UI", RecordCallback, &strCallback);
		EXPECT_EQ(TakeLog(), "GAME.OnRender|UI_BOTTOM.OnRender|UI.OnRender|TOP_MOST.OnRender|CURTAIN.OnRender");
		EXPECT_EQ(strCallback, "callback");
		// The order of the callback against the layers: a layer's OnRender records the callbacks so far.
		ASSERT_TRUE(k4test::Run("cb = []\nTOP_MOST.answers['OnRender'] = lambda: cb.append('top')"));
		struct SOrder { std::string str; } kOrder;
		// A lambda without captures, as the manager takes a plain function pointer. It writes into
		// the same script list as the TOP_MOST handler, which makes their order visible.
		auto pfnMark = [](void*) { k4test::Run("cb.append('callback')"); };
		f.kManager.RenderWithLayerCallback("UI", pfnMark, &kOrder);
		// The callback for "UI" runs before TOP_MOST is drawn, so it lies between the two layers
		// and not at the end of the frame.
		EXPECT_EQ(k4test::Global("cb"), "['callback', 'top']");
		// Drops the event log of the render above, which was checked through cb instead.
		TakeLog();

		strCallback.clear();
		f.kManager.RenderWithLayerCallback("NOWHERE", RecordCallback, &strCallback);	// the whole tree, then the callback
		EXPECT_EQ(TakeLog(), "GAME.OnRender|UI_BOTTOM.OnRender|UI.OnRender|TOP_MOST.OnRender|CURTAIN.OnRender");
		EXPECT_EQ(strCallback, "callback");

		f.kManager.RenderGameAndCurtain();
		EXPECT_EQ(TakeLog(), "GAME.OnRender|CURTAIN.OnRender");

		// A hidden root stops every layer from drawing, but the callback still runs, once.
		f.kManager.GetRoot()->Hide();
		strCallback.clear();
		f.kManager.RenderWithLayerCallback("UI", RecordCallback, &strCallback);
		f.kManager.RenderGameAndCurtain();
		EXPECT_EQ(TakeLog(), "");
		EXPECT_EQ(strCallback, "callback");
	}

	TEST(WindowManager, PointerScalesFromTheClientSizeIn64Bits)
	{
		// Made without the fixture, which would set a client size of 800 x 600 and hide the state
		// before one is known.
		UI::CWindowManager kManager;
		EXPECT_FLOAT_EQ(kManager.GetAspect(), 4.0f / 3.0f);	// no client size yet
		kManager.SetMousePosition(10, 10);
		// Starts at -1, so that the 0 below proves GetMousePosition wrote it.
		int32_t x = -1, y = -1;
		kManager.GetMousePosition(x, y);
		EXPECT_EQ(x, 0);	// nothing before the client size is known
		kManager.SetClientSize(1600, 1200);
		EXPECT_FLOAT_EQ(kManager.GetAspect(), 1600.0f / 1200.0f);
		kManager.SetScreenSize(0, 600);	// refused: both sides must be positive
		kManager.SetScreenSize(800, 600);
		// Each side is position x screen / client, cut to a whole number: 1599 x 800 / 1600 =
		// 799.5 gives 799, and 601 x 600 / 1200 = 300.5 gives 300.
		kManager.SetMousePosition(1599, 601);
		kManager.GetMousePosition(x, y);
		EXPECT_EQ(x, 799);
		EXPECT_EQ(y, 300);
		// 32-bit products would overflow here.
		kManager.SetScreenSize(2000000, 2000000);
		// 1600 x 2000000 is 3.2 billion and 1200 x 2000000 is 2.4 billion, both above the 32-bit
		// limit of 2147483647.
		kManager.SetMousePosition(1600, 1200);
		kManager.GetMousePosition(x, y);
		EXPECT_EQ(x, 2000000);
		EXPECT_EQ(y, 2000000);
	}

	TEST(WindowManager, UnknownLayerCreatesNothing)
	{
		k4test::SUiFixture f;
		// A value other than null, never dereferenced, so that the null below must come from
		// Register.
		CWindow* pkWindow = reinterpret_cast<CWindow*>(1);
		const std::string c_strErr = Captured([&] { pkWindow = f.kManager.Register(k4test::NewHandler("x"), "NOWHERE"); });
		EXPECT_EQ(pkWindow, nullptr);
		EXPECT_NE(c_strErr.find("SYSERR"), std::string::npos);
		EXPECT_NE(c_strErr.find("NOWHERE"), std::string::npos);
	}

	TEST(WindowManager, SetParentRefusesCycles)
	{
		k4test::SUiFixture f;
		CWindow* pkA = f.Add("a", 0, 0, 10, 10);
		CWindow* pkB = f.AddChild(pkA, "b", 0, 0, 5, 5);
		// a is the parent of b, so this would close a loop that a walk over the tree could not
		// leave. The refusal writes a message and leaves both parents as they were.
		EXPECT_NE(Captured([&] { f.kManager.SetParent(pkA, pkB); }).find("SYSERR"), std::string::npos);
		EXPECT_NE(Captured([&] { f.kManager.SetParent(pkA, pkA); }).find("SYSERR"), std::string::npos);
		EXPECT_EQ(pkA->GetParent(), f.kManager.GetLayer("UI"));
		EXPECT_EQ(pkB->GetParent(), pkA);
		// A move that is allowed takes the window off its old parent's list at once, with no
		// update needed.
		f.kManager.SetParent(pkB, f.kManager.GetLayer("TOP_MOST"));
		EXPECT_EQ(pkB->GetParent(), f.kManager.GetLayer("TOP_MOST"));
		EXPECT_TRUE(pkA->GetChildren().empty());
		f.kManager.Update();	// no endless walk
	}

	TEST(WindowManager, GameWindowIsTheGameLayersChildNamedGame)
	{
		k4test::SUiFixture f;
		EXPECT_EQ(f.kManager.GetGameWindow(), nullptr);
		// Added first, so a search that matched only the start of the name would find this window
		// before the right one.
		f.Add("gamex", 0, 0, 1, 1, "GAME");
		CWindow* pkGame = f.Add("game", 0, 0, 1, 1, "GAME");
		EXPECT_EQ(f.kManager.GetGameWindow(), pkGame);
	}

	// A window whose destructor destroys another one, as a slot window drops its decorations.
	class COwner : public CWindow
	{
	public:
		COwner(CWindow* pkOwned, int* piDeleted) : CWindow(nullptr), m_pkOwned(pkOwned), m_piDeleted(piDeleted) {}
		~COwner() override
		{
			++*m_piDeleted;
			// Runs while the manager is deleting its queued windows, so the queue gains an entry
			// during that step.
			UI::CWindowManager::Instance().DestroyWindow(m_pkOwned);
		}
		CWindow* m_pkOwned;
		int*     m_piDeleted;
	};

	// Counts how often windows of this class are deleted. The counter is a bare pointer, so it
	// must outlive every window that refers to it.
	class CCounted : public CWindow
	{
	public:
		explicit CCounted(int* piDeleted, PyObject* poHandler = nullptr) : CWindow(poHandler), m_piDeleted(piDeleted) {}
		~CCounted() override { ++*m_piDeleted; }
		int* m_piDeleted;
	};

	TEST(WindowManager, DestroyedWindowsAreDeletedAtTheNextUpdateOnce)
	{
		k4test::SUiFixture f;
		int iDeleted = 0;
		CWindow* pkOwned = f.kManager.RegisterWindow(std::make_unique<CCounted>(&iDeleted), "UI");
		CWindow* pkOwner = f.kManager.RegisterWindow(std::make_unique<COwner>(pkOwned, &iDeleted), "UI");
		f.kManager.DestroyWindow(pkOwner);
		f.kManager.DestroyWindow(pkOwner);	// twice: queued once
		// DestroyWindow only queues the window. The object still exists, but IsLive already denies
		// it.
		EXPECT_EQ(iDeleted, 0);
		EXPECT_FALSE(f.kManager.IsLive(pkOwner));
		f.kManager.Update();
		EXPECT_EQ(iDeleted, 2);	// the window the destructor queued went in the same step
		f.kManager.Update();
		EXPECT_EQ(iDeleted, 2);
		// A layer is refused here, so the root still has its five children after the update.
		f.kManager.DestroyWindow(f.kManager.GetLayer("UI"));	// not the scripts' to destroy
		f.kManager.Update();
		EXPECT_EQ(f.kManager.GetRoot()->GetChildren().size(), 5u);
	}

	TEST(WindowManager, AWindowDestroyedInsideItsOwnUpdateIsGoneFromEveryReference)
	{
		k4test::SUiFixture f;
		int iDeleted = 0;
		CWindow* pkParent = f.Add("parent", 0, 0, 100, 100);
		CWindow* pkSelf = f.kManager.RegisterWindow(std::make_unique<CCounted>(&iDeleted, k4test::NewHandler("self")), "UI");
		f.kManager.SetParent(pkSelf, pkParent);
		pkSelf->SetSize(10, 10);
		pkSelf->Show();
		CWindow* pkSibling = f.AddChild(pkParent, "sibling", 0, 0, 10, 10);
		// From here the window gets into the references the manager keeps: focus, lock, wheel,
		// pick-always and the window under the pointer. It enters pick-always twice, since
		// removing one entry would leave a dangling one.
		f.kManager.SetFocus(pkSelf);
		f.kManager.LockWindow(pkSelf);
		f.kManager.SetWheelTopWindow(pkSelf);
		f.kManager.SetPickAlways(pkSelf);
		f.kManager.SetPickAlways(pkSelf);
		f.kManager.HandleMouseMove(5, 5);
		EXPECT_EQ(f.kManager.GetOverWindow(), pkSelf);
		// Switched on so that its end can be seen when the focus window goes.
		CIME::SetCaptureInput(true);
		// The lambda looks up destroy_self when it is called, so the function may be defined after
		// this line.
		ASSERT_TRUE(k4test::Run("self.answers['OnUpdate'] = lambda: destroy_self()"));
		struct SDestroy { static PyObject* Call(PyObject*, PyObject*) { UI::CWindowManager& m = UI::CWindowManager::Instance();
			// Finds the window by its place: parent is the first child of the UI layer, and self
			// came under parent before sibling. Another window added ahead of either would make
			// this destroy the wrong one.
			m.DestroyWindow(m.GetLayer("UI")->GetChildren()[0]->GetChildren()[0]); Py_RETURN_NONE; } };
		// Static, because the Python function object keeps a pointer to this definition and stays
		// in __main__ after the test.
		static PyMethodDef s_kDef = {"destroy_self", SDestroy::Call, METH_NOARGS, nullptr};
		PyObject* poFunction = PyCFunction_New(&s_kDef, nullptr);
		PyDict_SetItemString(k4test::Launcher().GetMainDict(), "destroy_self", poFunction);
		// The dictionary holds its own reference, so the one from PyCFunction_New is given back.
		Py_DECREF(poFunction);
		TakeLog();

		f.kManager.Update();
		EXPECT_EQ(TakeLog(), "parent.OnUpdate|self.OnUpdate|sibling.OnUpdate");	// the walk goes on
		// The window's own OnUpdate was still on the stack when it was destroyed, so deletion has
		// to wait for the next Update.
		EXPECT_EQ(iDeleted, 0);
		EXPECT_FALSE(CIME::IsCaptureInput()) << "the focus window's removal ends the capture";
		EXPECT_EQ(f.kManager.GetFocus(), nullptr);
		EXPECT_EQ(f.kManager.GetLockWindow(), nullptr);
		EXPECT_EQ(f.kManager.GetWheelTopWindow(), nullptr);
		EXPECT_EQ(f.kManager.GetOverWindow(), nullptr);
		EXPECT_EQ(f.kManager.PickWindow(5, 5), pkSibling);	// neither pick-always entry survives
		// Still listed by its parent until the parent's next update, which the deletion step precedes.
		f.kManager.Update();
		EXPECT_EQ(iDeleted, 1);
		EXPECT_EQ(pkParent->GetChildren(), std::vector<CWindow*>{pkSibling});
	}

	TEST(WindowManager, AParentHiddenSinceTheDestroyDoesNotKeepTheDeletedWindow)
	{
		k4test::SUiFixture f;
		int iDeleted = 0;
		CWindow* pkParent = f.Add("parent", 0, 0, 100, 100);
		CWindow* pkChild = f.kManager.RegisterWindow(std::make_unique<CCounted>(&iDeleted), "UI");
		f.kManager.SetParent(pkChild, pkParent);
		pkChild->Show();
		// The destroy happens while the parent walks its children: the removal is reserved.
		struct CDestroyer : public CWindow
		{
			CDestroyer(CWindow* pkVictim, CWindow* pkParent) : CWindow(nullptr), m_pkVictim(pkVictim), m_pkParent(pkParent) {}
			void OnUpdate() override
			{
				if (!m_pkVictim)
					return;
				UI::CWindowManager::Instance().DestroyWindow(m_pkVictim);
				m_pkParent->Hide();
				// Cleared so that the update after the parent is shown again does not destroy a
				// window that is already deleted.
				m_pkVictim = nullptr;
			}
			CWindow *m_pkVictim, *m_pkParent;
		};
		CWindow* pkDestroyer = f.kManager.RegisterWindow(std::make_unique<CDestroyer>(pkChild, pkParent), "UI");
		f.kManager.SetParent(pkDestroyer, pkParent);
		pkDestroyer->Show();
		f.kManager.Update();
		EXPECT_EQ(pkParent->GetChildren().size(), 2u);	// reserved, and the parent is now hidden
		// The hidden parent is not walked, so it would not carry out its reserved removal itself.
		// The deletion step has to take the child off the list before freeing it.
		f.kManager.Update();
		EXPECT_EQ(iDeleted, 1);
		EXPECT_EQ(pkParent->GetChildren(), std::vector<CWindow*>{pkDestroyer});
		pkParent->Show();
		f.kManager.Update();	// walks only live windows
		f.kManager.Render();
	}

	TEST(WindowManager, WindowsLeftByTheScriptsAreDeletedWithTheManager)
	{
		// Declared outside the block, because the window is deleted when the fixture ends and
		// writes to it then.
		int iDeleted = 0;
		{
			k4test::SUiFixture f;
			f.kManager.RegisterWindow(std::make_unique<CCounted>(&iDeleted, k4test::NewHandler("left")), "UI");
			// With the global gone, no name in the script holds the handler. The weak reference
			// doesn't keep it alive, so it shows whether the C++ side has let go of it too.
			ASSERT_TRUE(k4test::Run("import weakref\n_probe = weakref.ref(left)\ndel left"));
		}
		EXPECT_EQ(iDeleted, 1);
		ASSERT_TRUE(k4test::Run("_dead = _probe() is None"));
		EXPECT_EQ(k4test::Global("_dead"), "True");
	}

	TEST(WindowManager, DeletingAllWindowsKeepsTheLayersAndForgetsEveryReference)
	{
		// Declared before the fixture, so it is still there when the manager's end deletes the
		// window registered on the last line.
		int iDeleted = 0;
		k4test::SUiFixture f;
		CWindow* pkParent = f.kManager.RegisterWindow(std::make_unique<CCounted>(&iDeleted), "UI");
		CWindow* pkChild  = f.kManager.RegisterWindow(std::make_unique<CCounted>(&iDeleted), "UI");
		CWindow* pkQueued = f.kManager.RegisterWindow(std::make_unique<CCounted>(&iDeleted), "GAME");
		f.kManager.SetParent(pkChild, pkParent);
		f.kManager.SetFocus(pkChild);
		f.kManager.LockWindow(pkParent);
		// Already queued when everything is deleted: it must be counted once, giving 3 with the
		// parent and the child.
		f.kManager.DestroyWindow(pkQueued);
		CIME::SetCaptureInput(true);
		f.kManager.DeleteAllWindows();
		EXPECT_EQ(iDeleted, 3);
		EXPECT_FALSE(CIME::IsCaptureInput()) << "the focus window went with the others";
		EXPECT_EQ(f.kManager.GetFocus(), nullptr);
		EXPECT_EQ(f.kManager.GetLockWindow(), nullptr);
		ASSERT_NE(f.kManager.GetLayer("UI"), nullptr);
		EXPECT_TRUE(f.kManager.GetLayer("UI")->GetChildren().empty());
		EXPECT_NE(f.kManager.RegisterWindow(std::make_unique<CCounted>(&iDeleted), "UI"), nullptr);	// still usable
	}

	TEST(WindowManager, StepTotalsReachTheProfilerOnceAFrame)
	{
		k4test::SUiFixture f;
		f.Add("w", 0, 0, 10, 10);
		SetProfilerEnabled(true, true);
		ClearProfileZones();
		f.kManager.SetStepTiming(true);
		// Looks a zone up by name; one that was never reported counts as 0 calls. Both returns
		// must have the same type, as the lambda's return type is deduced.
		auto Calls = [](const char* c_szName) {
			for (uint32_t i = 0; i < GetProfileZoneCount(); ++i)
				if (std::strcmp(GetProfileZones()[i].c_szName, c_szName) == 0)
					return GetProfileZones()[i].dwCalls;
			return 0u;
		};
		f.kManager.Update();	// the frame's update handler runs
		f.kManager.Render();
		f.kManager.Render();
		EXPECT_EQ(Calls("UIStep::PyOnUpdate"), 0u);	// reported at the next frame's update
		f.kManager.Update();
		EXPECT_EQ(Calls("UIStep::PyOnUpdate"), 1u);
		EXPECT_EQ(Calls("UIStep::PyOnRender"), 1u);	// two draws, one total
		f.kManager.SetStepTiming(false);
		// Timing is off, but the total collected in the frame before is still handed over here,
		// which makes 2. The second update has nothing left to report.
		f.kManager.Update();
		f.kManager.Update();
		EXPECT_EQ(Calls("UIStep::PyOnUpdate"), 2u);	// the second frame's total, then nothing
		// The profiler is global, so it is switched off and emptied for the tests that follow.
		SetProfilerEnabled(false, false);
		ClearProfileZones();
	}

	TEST(WindowManager, ExitKeyFallsBackToTheApplicationWhenNoWindowTakesIt)
	{
		k4test::SUiFixture f;
		EXPECT_FALSE(f.kManager.HandleExitKey());	// no application: nothing
		// Nothing passes kApplication to the manager: constructing the stub is enough for the
		// manager to find it.
		class CExitKeys : public k4test::CApplicationStub
		{
		public:
			void RunPressExitKey() override { ++m_iCalls; }
			int  m_iCalls = 0;
		} kApplication;
		// The application is called, but the result stays false, since no window took the key.
		EXPECT_FALSE(f.kManager.HandleExitKey());
		EXPECT_EQ(kApplication.m_iCalls, 1);
		// The answer 1 counts as true, so the window takes the key and the application's count
		// stays at 1.
		f.Add("closer", 0, 0, 1, 1, "UI", "{'OnPressExitKey': 1}");
		EXPECT_TRUE(f.kManager.HandleExitKey());
		EXPECT_EQ(kApplication.m_iCalls, 1);
	}

	TEST(SlotCoolTime, TheFontComesFromTheOneProviderAndMustBeAFont)
	{
		// Constructing a provider makes it the current one, so the test never registers it by
		// hand.
		class CFontProvider : public ICoolTimeFontProvider
		{
		public:
			CResource* GetCoolTimeFont() override { return m_pkFont; }
			CResource* m_pkFont = nullptr;
		};

		EXPECT_EQ(GetCoolTimeFontFromProvider(), nullptr);	// no provider
		CGraphicText kFont("arial:13.fnt");
		// Has the same file name as the real font, so the check must go by the kind of resource
		// and not by its name.
		k4test::CLoadedResource kOther("arial:13.fnt");
		{
			CFontProvider kProvider;
			EXPECT_EQ(GetCoolTimeFontFromProvider(), nullptr);	// a provider without a font
			kProvider.m_pkFont = &kOther;
			EXPECT_EQ(GetCoolTimeFontFromProvider(), nullptr);	// a resource of another kind
			kProvider.m_pkFont = &kFont;
			EXPECT_EQ(GetCoolTimeFontFromProvider(), &kFont);
		}
		EXPECT_EQ(GetCoolTimeFontFromProvider(), nullptr);	// the provider's end clears it
	}
}
