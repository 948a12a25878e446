// The window node: geometry, hit testing, tree order with its reservation lists, the subtree
// clear, type answers and the three rules that turn handler answers into results.
#include "UiTestSupport.h"

#include "base/CRC32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using k4test::TakeLog;
using UI::CWindow;

namespace
{
	struct SRectCase
	{
		const char* c_szName;
		int         iParentWidth, iParentHeight, iParentLeft, iParentTop;
		int         iHorizontal, iVertical, x, y, w, h;
		int         iLeft, iTop;
	};

	class CWindowRect : public testing::TestWithParam<SRectCase> {};

	TEST_P(CWindowRect, FollowsAlignmentAndParent)
	{
		const SRectCase& c = GetParam();
		CWindow kParent(nullptr), kChild(nullptr);
		kParent.SetSize(c.iParentWidth, c.iParentHeight);
		kParent.SetPosition(c.iParentLeft, c.iParentTop);
		kParent.AddChild(&kChild);
		kChild.SetHorizontalAlign(c.iHorizontal);
		kChild.SetVerticalAlign(c.iVertical);
		kChild.SetSize(c.w, c.h);
		kChild.SetPosition(c.x, c.y);
		EXPECT_EQ(kChild.GetRect().left, c.iLeft);
		EXPECT_EQ(kChild.GetRect().top, c.iTop);
		EXPECT_EQ(kChild.GetRect().right, c.iLeft + c.w);
		EXPECT_EQ(kChild.GetRect().bottom, c.iTop + c.h);
		kParent.DeleteChild(&kChild);
	}

	INSTANTIATE_TEST_SUITE_P(Window, CWindowRect, testing::Values(
		SRectCase{"TopLeft", 100, 80, 10, 20, 0, 0, 5, 6, 30, 20, 15, 26},
		// 101 / 2 = 50 and 31 / 2 = 15 are rounded separately: 50 - 15, not (101 - 31) / 2.
		SRectCase{"CentredOddSizes", 101, 81, 0, 0, 1, 1, 0, 0, 31, 21, 35, 30},
		SRectCase{"CentredNegativeOffset", 100, 100, 0, 0, 1, 1, -3, -3, 11, 11, 42, 41},
		SRectCase{"RightAndBottom", 200, 100, 10, 10, 2, 2, 50, 30, 40, 20, 160, 80},
		// A negative parent width anchors the child at |width| + the parent's right edge (100 - 50).
		SRectCase{"NegativeParentWidth", -50, 10, 100, 0, 0, 0, 5, 0, 10, 10, 105, 0},
		SRectCase{"NegativeParentWidthRight", -50, 10, 100, 0, 2, 0, 5, 0, 10, 10, 145, 0}),
		[](const testing::TestParamInfo<SRectCase>& c_rkInfo) { return c_rkInfo.param.c_szName; });

	TEST(Window, IsInIncludesEveryEdge)
	{
		CWindow kWindow(nullptr);
		kWindow.SetSize(10, 5);
		kWindow.SetPosition(20, 30);
		struct { int x, y; bool bIn; } const c_akCases[] = {
			{20, 30, true}, {30, 35, true}, {30, 30, true}, {20, 35, true},
			{19, 30, false}, {31, 30, false}, {25, 29, false}, {25, 36, false}};
		for (const auto& c : c_akCases)
			EXPECT_EQ(kWindow.IsIn(c.x, c.y), c.bIn) << c.x << "," << c.y;
	}

	// The root with three children: "low" below, "mid" and "top" above it, all at 0..100.
	struct SPickTree
	{
		CWindow kRoot{nullptr}, kLow{nullptr}, kMid{nullptr}, kTop{nullptr}, kInner{nullptr};
		SPickTree()
		{
			for (CWindow* pk : {&kLow, &kMid, &kTop})
			{
				kRoot.AddChild(pk);
				pk->SetSize(100, 100);
				pk->Show();
			}
			kRoot.Show();
			kMid.AddChild(&kInner);
			kInner.SetSize(10, 10);
			kInner.Show();
		}
		~SPickTree() { kRoot.Clear(); }	// unlinks the whole tree before its members go
	};

	TEST(Window, PickWindowHonoursNotPickIgnoreSizeAndNegativeWidth)
	{
		SPickTree t;
		EXPECT_EQ(t.kRoot.PickWindow(50, 50), &t.kTop);
		t.kTop.AddFlag(CWindow::FLAG_NOT_PICK);	// skipped; the search goes on below it
		EXPECT_EQ(t.kRoot.PickWindow(50, 50), &t.kMid);
		EXPECT_EQ(t.kRoot.PickWindow(5, 5), &t.kInner);
		t.kMid.Hide();
		EXPECT_EQ(t.kRoot.PickWindow(5, 5), &t.kLow);
		t.kMid.Show();

		// Outside every rect: the root itself, unless a child is searched regardless of size.
		EXPECT_EQ(t.kRoot.PickWindow(500, 500), &t.kRoot);
		t.kInner.SetPosition(500, 500);
		EXPECT_EQ(t.kRoot.PickWindow(505, 505), &t.kRoot);
		t.kMid.AddFlag(CWindow::FLAG_IGNORE_SIZE);
		EXPECT_EQ(t.kRoot.PickWindow(505, 505), &t.kInner);
		EXPECT_EQ(t.kRoot.PickWindow(700, 700), &t.kMid);	// searched, nothing inside hit
		t.kMid.RemoveFlag(CWindow::FLAG_IGNORE_SIZE);
		t.kMid.SetSize(-100, 100);
		EXPECT_EQ(t.kRoot.PickWindow(505, 505), &t.kInner);

		t.kRoot.AddFlag(CWindow::FLAG_NOT_PICK);
		EXPECT_EQ(t.kRoot.PickWindow(900, 900), &t.kMid);	// a negative width is searched everywhere
		t.kMid.SetSize(100, 100);
		EXPECT_EQ(t.kRoot.PickWindow(900, 900), nullptr);
		EXPECT_EQ(t.kRoot.PickTopWindow(50, 50), &t.kMid);	// one level; the "not_pick" top is skipped
	}

	TEST(Window, SetTopMovesOnlyFloatWindowsAndAlwaysTellsThem)
	{
		k4test::SUiFixture f;
		CWindow* pkA = f.Add("a", 0, 0, 10, 10);
		CWindow* pkB = f.Add("b", 0, 0, 10, 10);
		CWindow* pkLayer = f.kManager.GetLayer("UI");
		pkLayer->SetTop(pkA);
		EXPECT_EQ(pkLayer->GetChildren().back(), pkB);
		EXPECT_EQ(TakeLog(), "");
		pkA->AddFlag(CWindow::FLAG_FLOAT);
		pkLayer->SetTop(pkA);
		EXPECT_EQ(pkLayer->GetChildren().back(), pkA);
		pkLayer->SetTop(pkA);	// already last: still told
		EXPECT_EQ(TakeLog(), "a.OnTop|a.OnTop");

		CWindow kStranger(nullptr);
		kStranger.AddFlag(CWindow::FLAG_FLOAT);
		testing::internal::CaptureStderr();
		pkLayer->SetTop(&kStranger);
		EXPECT_NE(testing::internal::GetCapturedStderr().find("CWindow::SetTop - Failed to find child window"), std::string::npos);
	}

	TEST(Window, ChangesInsideTheWalkWaitForTheParentsNextUpdate)
	{
		k4test::SUiFixture f;
		CWindow* pkA = f.Add("a", 0, 0, 10, 10);
		CWindow* pkB = f.Add("b", 0, 0, 10, 10);
		CWindow* pkC = f.Add("c", 0, 0, 10, 10);
		for (CWindow* pk : {pkA, pkB, pkC})
			pk->AddFlag(CWindow::FLAG_FLOAT);
		CWindow* pkLayer = f.kManager.GetLayer("UI");
		// The first child raises itself and removes the third, which is also raised: removed only.
		struct CRaiser : public CWindow
		{
			CRaiser(CWindow* pkLayer, CWindow* pkA, CWindow* pkC) : CWindow(nullptr), m_pkLayer(pkLayer), m_pkA(pkA), m_pkC(pkC) {}
			void OnUpdate() override
			{
				m_pkLayer->SetTop(m_pkA);
				m_pkLayer->DeleteChild(m_pkC);
				m_pkLayer->SetTop(m_pkC);
				m_vSeen = m_pkLayer->GetChildren();
			}
			CWindow *m_pkLayer, *m_pkA, *m_pkC;
			std::vector<CWindow*> m_vSeen;
		};
		CRaiser* pkRaiser = static_cast<CRaiser*>(f.kManager.RegisterWindow(std::make_unique<CRaiser>(pkLayer, pkA, pkC), "UI"));
		pkRaiser->Show();
		f.kManager.Update();
		EXPECT_EQ(pkRaiser->m_vSeen, (std::vector<CWindow*>{pkA, pkB, pkC, pkRaiser}));	// nothing moved during the walk
		EXPECT_EQ(pkLayer->GetChildren(), (std::vector<CWindow*>{pkB, pkC, pkRaiser, pkA}));	// raised after the walk
		EXPECT_EQ(TakeLog(), "a.OnUpdate|b.OnUpdate|c.OnUpdate|a.OnTop");
		f.kManager.Update();	// the layer's next update drops c; the raiser does it all again
		EXPECT_EQ(pkLayer->GetChildren(), (std::vector<CWindow*>{pkB, pkRaiser, pkA}));
	}

	TEST(Window, ClearUnlinksTheSubtreeAndDropsItsFocus)
	{
		k4test::SUiFixture f;
		CWindow* pkParent = f.Add("p", 0, 0, 100, 100);
		CWindow* pkChild = f.AddChild(pkParent, "c", 0, 0, 10, 10);
		CWindow* pkGrandChild = f.AddChild(pkChild, "g", 0, 0, 5, 5);
		CWindow* pkOther = f.Add("o", 0, 0, 10, 10);
		f.kManager.SetFocus(pkOther);
		f.kManager.SetFocus(pkGrandChild);
		TakeLog();
		pkChild->Clear();
		EXPECT_EQ(TakeLog(), "g.OnKillFocus|o.OnSetFocus");
		EXPECT_EQ(f.kManager.GetFocus(), pkOther);
		EXPECT_TRUE(pkChild->GetChildren().empty());
		EXPECT_EQ(pkGrandChild->GetParent(), nullptr);
		EXPECT_EQ(pkChild->GetParent(), nullptr);
		EXPECT_FALSE(pkChild->IsShow());
		EXPECT_FALSE(pkGrandChild->IsShow());
		pkChild->OnMouseLeftButtonDown();	// the handler is gone
		EXPECT_EQ(TakeLog(), "");
	}

	TEST(Window, TypeAnswersAndLayers)
	{
		CWindow kWindow(nullptr);
		UI::CLayer kLayer;
		EXPECT_EQ(CWindow::Type(), GetCRC32("CWindow", 7));
		EXPECT_TRUE(kWindow.IsType(CWindow::Type()));
		EXPECT_FALSE(kWindow.IsType(GetCRC32("CBar3D", 6)));
		EXPECT_TRUE(kLayer.IsType(CWindow::Type()));
		EXPECT_TRUE(kWindow.IsWindow());
		EXPECT_FALSE(kLayer.IsWindow());
	}

	// Each rule against each kind of answer: (call made, numeric, wheel).
	struct SAnswerCase
	{
		const char* c_szName;
		const char* c_szAnswer;	// a script expression, or null for a handler lacking the methods
		bool        bMade, bNumeric, bWheel;
	};

	class CWindowAnswers : public testing::TestWithParam<SAnswerCase> {};

	TEST_P(CWindowAnswers, FollowTheirRule)
	{
		const SAnswerCase& c = GetParam();
		k4test::SUiFixture f;
		PyObject* poHandler = nullptr;
		if (c.c_szAnswer)
		{
			const std::string c_strAnswer = c.c_szAnswer;
			const std::string c_strAnswers = "{'OnTop': " + c_strAnswer + ", 'OnKeyDown': " + c_strAnswer +
			                                 ", 'OnMouseWheelButtonUp': " + c_strAnswer + "}";
			poHandler = k4test::NewHandler("h", c_strAnswers.c_str());
		}
		else
		{
			ASSERT_TRUE(k4test::Run("class Bare(object): pass\nbare = Bare()"));
			poHandler = k4test::MainObject("bare");
		}
		CWindow kWindow(poHandler);
		testing::internal::CaptureStderr();	// the raising handler's traceback
		EXPECT_EQ(kWindow.OnTop(), c.bMade);
		EXPECT_EQ(kWindow.OnKeyDown(7), c.bNumeric);
		EXPECT_EQ(kWindow.OnMouseWheelButtonUp(), c.bWheel);
		EXPECT_TRUE(kWindow.OnMouseLeftButtonUp());	// the left release always counts as handled
		testing::internal::GetCapturedStderr();
	}

	INSTANTIATE_TEST_SUITE_P(Window, CWindowAnswers, testing::Values(
		SAnswerCase{"One", "1", true, true, true},
		SAnswerCase{"Zero", "0", true, false, false},
		SAnswerCase{"None", "None", true, false, true},
		SAnswerCase{"Text", "'yes'", true, false, true},
		SAnswerCase{"Raising", "lambda *a: 1 // 0", false, false, false},
		SAnswerCase{"Lacking", nullptr, false, false, false}),
		[](const testing::TestParamInfo<SAnswerCase>& c_rkInfo) { return c_rkInfo.param.c_szName; });

	TEST(Window, WithoutHandlerEveryEventIsDeclined)
	{
		CWindow kWindow(nullptr);
		kWindow.Show();
		EXPECT_FALSE(kWindow.OnSetFocus());
		EXPECT_FALSE(kWindow.OnKeyDown(1));
		EXPECT_FALSE(kWindow.OnMouseWheelButtonDown());
		EXPECT_FALSE(kWindow.OnMouseDrag(1, 2));
		kWindow.OnUpdate();
		kWindow.OnRender();
	}

	// Handlers are held weakly: a handler the scripts dropped is never called again.
	TEST(Window, AFreedHandlerCountsAsNone)
	{
		k4test::SUiFixture f;
		CWindow* pkWindow = f.Add("gone", 0, 0, 10, 10);
		pkWindow->OnTop();
		EXPECT_EQ(TakeLog(), "gone.OnTop");
		ASSERT_TRUE(k4test::Run("del gone"));
		EXPECT_FALSE(pkWindow->OnTop());
		f.kManager.Update();
		EXPECT_EQ(TakeLog(), "");

		// An object without weak references is held counted until the window lets it go.
		ASSERT_TRUE(k4test::Run("counted = {}\nimport sys\n_before = sys.getrefcount(counted)"));
		{
			CWindow kCounted(k4test::MainObject("counted"));
			ASSERT_TRUE(k4test::Run("_during = sys.getrefcount(counted)"));
		}
		ASSERT_TRUE(k4test::Run("_after = sys.getrefcount(counted)"));
		EXPECT_EQ(std::stoi(k4test::Global("_during")), std::stoi(k4test::Global("_before")) + 1);
		EXPECT_EQ(k4test::Global("_after"), k4test::Global("_before"));
	}

	TEST(Window, FloatsBecomeIntegersSafely)
	{
		EXPECT_EQ(UI::FloatToInt32(std::nan("")), 0);
		EXPECT_EQ(UI::FloatToInt32(1e20), INT32_MAX);
		EXPECT_EQ(UI::FloatToInt32(-1e20), INT32_MIN);
		EXPECT_EQ(UI::FloatToInt32(-2.7), -2);
		EXPECT_EQ(UI::FloatToInt32(std::numeric_limits<double>::infinity()), INT32_MAX);
	}
}
