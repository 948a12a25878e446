// World-anchored windows with a fake anchor resolver: placement, culling with its margin, the
// depth order of a run, runs split by other windows, and batching switched off.
#include "UiTestSupport.h"

#include "ui/Boards.h"
#include "ui/ShapeWidgets.h"

#include "base/Profiler.h"

#include "graphics/BoardBatch.h"
#include "graphics/StateManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <tuple>

using UI::CWindow;

namespace
{
	std::map<int32_t, std::tuple<int32_t, int32_t, float>> g_kAnchors;	// id -> screen x, y, depth key

	void FakeResolver(int32_t iId, int32_t, int32_t* piX, int32_t* piY, float* pfKey)
	{
		auto it = g_kAnchors.find(iId);
		if (it == g_kAnchors.end())
		{
			*piX = *piY = -100;
			*pfKey = 1.0f;
			return;
		}
		std::tie(*piX, *piY, *pfKey) = it->second;
	}

	// Writes what the board state is while it draws.
	class CProbe : public CWindow
	{
	public:
		// The log is borrowed from the fixture; all probes append to the same string, so it also
		// records the drawing order.
		CProbe(const char* c_szName, std::string* pstrLog) : CWindow(nullptr), m_pstrLog(pstrLog) { SetName(c_szName); }
		void OnRender() override
		{
			char szLine[96];
			// Depth is tested first because it is the most specific state: a board may also draw
			// in an open pass without depth values, which is logged as "pass".
			if (IsBoardDepthNearEnabled())
				std::snprintf(szLine, sizeof(szLine), "%s pass near %.0f far %.0f;", GetName().c_str(), GetBoardDepthNear(), GetBoardDepthFar());
			else
				std::snprintf(szLine, sizeof(szLine), "%s %s;", GetName().c_str(), IsBoardPassOpen() ? "pass" : "plain");
			m_pstrLog->append(szLine);
		}
		std::string* m_pstrLog;
	};

	struct SBoards : public k4test::SUiFixture
	{
		CStateManager kStates;
		std::string   strLog;
		SBoards()
		{
			// The anchors are global, so those of an earlier test must go before new ids are
			// added.
			g_kAnchors.clear();
			kManager.SetWorldAnchorResolver(FakeResolver);
			UI::SetBoardSwitches(1, 1);
		}
		// The switches are global too. The first turns batching on, the second depth; -1 for both
		// withdraws the values forced by a test.
		~SBoards() { UI::SetBoardSwitches(-1, -1); }
		// Smaller keys are nearer. The window is 20 x 20 and centred, so an anchor at x = 200 puts
		// its left edge at 190.
		CWindow* Board(const char* c_szName, int32_t iAnchor, int32_t x, int32_t y, float fKey)
		{
			CWindow* pkBoard = Plain(c_szName);
			pkBoard->SetWorldAnchor(iAnchor, 0);
			g_kAnchors[iAnchor] = std::make_tuple(x, y, fKey);
			return pkBoard;
		}
		CWindow* Plain(const char* c_szName)
		{
			CWindow* pkWindow = kManager.RegisterWindow(std::make_unique<CProbe>(c_szName, &strLog), "GAME");
			pkWindow->SetSize(20, 20);
			pkWindow->Show();
			return pkWindow;
		}
		std::string Frame()
		{
			// Clearing first limits the result to this frame. Update must come before Render
			// because it moves the boards to their anchors.
			strLog.clear();
			kManager.Update();
			kManager.Render();
			return strLog;
		}
	};

	TEST(Boards, NearerBoardsGetDepthsCloserToZero)
	{
		SBoards t;
		// Registered out of depth order on purpose: the drawing order stays far, near, middle, and
		// only the depth values follow the keys.
		CWindow* pkFar = t.Board("far", 1, 100, 100, 0.9f);
		CWindow* pkNear = t.Board("near", 2, 200, 100, 0.3f);
		CWindow* pkMiddle = t.Board("middle", 3, 300, 100, 0.6f);
		// c = 1000 without the graphics object; g = 0.8 / 4 = 0.2; the far value adds g / 2 x c.
		EXPECT_EQ(t.Frame(), "far pass near -700 far -600;near pass near -300 far -200;middle pass near -500 far -400;");
		// The near value is -(0.1 + rank x g) x c, with rank 1 for the nearest board: 0.1 + 0.2
		// gives -300, 0.1 + 0.4 gives -500 and 0.1 + 0.6 gives -700.
		EXPECT_FLOAT_EQ(pkNear->GetBoardDepth(), -300.0f);
		EXPECT_FLOAT_EQ(pkMiddle->GetBoardDepth(), -500.0f);
		EXPECT_FLOAT_EQ(pkFar->GetBoardDepth(), -700.0f);
		EXPECT_EQ(pkNear->GetRect().left, 190);	// centred on the anchor
		EXPECT_EQ(pkNear->GetRect().top, 90);
		EXPECT_FALSE(IsBoardPassOpen());
	}

	TEST(Boards, CullingKeepsA16PixelMargin)
	{
		SBoards t;
		t.Board("ten", 1, -20, 100, 0.5f);			// right edge 10 pixels left of the screen
		t.Board("seventeen", 2, -27, 100, 0.5f);	// 17 pixels left
		t.Board("lost", 3, 0, 0, 0.5f);
		g_kAnchors.erase(3);						// cannot be placed: (-100, -100), hidden
		// The board itself spans -510 to -490, far outside the margin, so only its child can keep
		// it in the run. Its key equals that of "ten", and the board registered first takes the
		// nearer depth.
		CWindow* pkReaching = t.Board("reaching", 4, -500, 100, 0.5f);
		CWindow* pkChild = t.kManager.RegisterWindow(std::make_unique<CWindow>(nullptr), "GAME");
		t.kManager.SetParent(pkChild, pkReaching);
		pkChild->SetSize(20, 20);
		pkChild->Show();
		t.Frame();	// places the boards; the child follows at the next rect update
		// The child now spans -15 to 5 on the screen, because its position is relative to the
		// parent's left edge at -510.
		pkChild->SetPosition(495, 0);
		// Two boards left in the run: g = 0.8 / 3.
		EXPECT_EQ(t.Frame(), "ten pass near -367 far -233;reaching pass near -633 far -500;");
	}

	TEST(Boards, AnotherWindowSplitsTheRun)
	{
		SBoards t;
		// Each run is ranked alone. With one board g = 0.8 / 2 = 0.4, so near is -(0.1 + 0.4) x
		// 1000 = -500 and far is 200 higher, whatever the key.
		t.Board("a", 1, 100, 100, 0.2f);
		t.Plain("plain");
		t.Board("b", 2, 100, 100, 0.7f);
		EXPECT_EQ(t.Frame(), "a pass near -500 far -300;plain plain;b pass near -500 far -300;");
	}

	TEST(Boards, WithoutDepthOnePassWithoutDepthValues)
	{
		SBoards t;
		UI::SetBoardSwitches(1, 0);
		t.Board("a", 1, 100, 100, 0.2f);
		t.Board("b", 2, 100, 100, 0.7f);
		EXPECT_EQ(t.Frame(), "a pass;b pass;");
	}

	TEST(Boards, BatchingOffDrawsBoardsLikeOtherWindows)
	{
		SBoards t;
		UI::SetBoardSwitches(0, 1);
		t.Board("a", 1, 100, 100, 0.2f);
		// Far off the screen, yet expected in the log: culling belongs to the batched path and
		// stops with it.
		t.Board("out", 2, -5000, 100, 0.7f);
		EXPECT_EQ(t.Frame(), "a plain;out plain;");
	}

	TEST(Boards, WithoutResolverAnchorsDoNothing)
	{
		SBoards t;
		t.kManager.SetWorldAnchorResolver(nullptr);
		CWindow* pkBoard = t.Board("still", 1, 400, 400, 0.5f);
		// Without a resolver this position must survive the frame; following the anchor would give
		// a left edge of 390.
		pkBoard->SetPosition(7, 8);
		t.Frame();
		EXPECT_EQ(pkBoard->GetRect().left, 7);
		EXPECT_FALSE(pkBoard->IsAnchorHidden());
	}
}

namespace
{
	TEST(Boards, FlushTimeIsReportedWithTheFrameTotals)
	{
		SBoards t;
		for (int i = 1; i <= 3; ++i)
		{
			CWindow* pkBar = t.kManager.RegisterWindow(std::make_unique<UI::CBar>(nullptr), "GAME");
			pkBar->SetSize(20, 20);
			pkBar->SetWorldAnchor(i, 0);
			pkBar->Show();
			g_kAnchors[i] = std::make_tuple(50 * i, 50, 0.5f);
		}
		SetProfilerEnabled(true, true);
		// Starts from an empty list, so a zone found below was recorded by this test.
		ClearProfileZones();
		t.kManager.SetStepTiming(true);
		t.Frame();
		// The flush happens in Render, after that frame's own Update, so its time is looked for
		// only after one more Update.
		t.kManager.Update();
		bool bFound = false;
		for (uint32_t i = 0; i < GetProfileZoneCount(); ++i)
			bFound = bFound || std::string(GetProfileZones()[i].c_szName) == "UIStep::BatchFlush";
		EXPECT_TRUE(bFound);
		// Step timing and the profiler are switched off again so that later tests do not record
		// zones.
		t.kManager.SetStepTiming(false);
		SetProfilerEnabled(false, false);
		ClearProfileZones();
	}
}
