/*
 * Draws a parent's children in order and puts each run of neighbouring anchored windows inside one
 * board pass. RenderBoardChildren skips boards outside the parent, opens the pass at a run's first
 * board and closes it at the next plain window or after the last child. At a run's start
 * AssignBoardDepths spreads the boards over the interface depth range, and the loop hands those
 * depths to the pass. Both switches are read from the settings on first use and cached.
 */
#include "ui/Boards.h"

#include "base/BgfxIni.h"
#include "base/Debug.h"
#include "base/Profiler.h"
#include "graphics/BoardBatch.h"
#include "graphics/PythonGraphic.h"
#include "graphics/StateManager.h"

#include <algorithm>

namespace UI
{
	namespace
	{
		enum { BOARD_CULL_MARGIN = 16 };
		// -1 means not read yet; afterwards 0 or 1, so the setting is read and traced once.
		int s_iBatch = -1;
		int s_iDepth = -1;

		void ReadSwitches()
		{
			if (s_iBatch < 0)
			{
				s_iBatch = Bgfx::ReadIniInt("bgfx.ini", "bgfx", "K4_UI_BOARD_BATCH", 1) != 0 ? 1 : 0;
				TraceDebugError("[BGFX] pano toplu cizim: %s", s_iBatch ? "acik" : "kapali");
			}
			if (s_iDepth < 0)
			{
				s_iDepth = Bgfx::ReadIniInt("bgfx.ini", "bgfx", "K4_UI_BOARD_ZDEPTH", 1) != 0 ? 1 : 0;
				TraceDebugError("[BGFX] pano derinlik tamponu: %s", s_iDepth ? "acik" : "kapali");
			}
		}

		// One work list reused by every assignment.
		std::vector<std::pair<float, CWindow*>>& WorkList()
		{
			// Static, so the list keeps its capacity between uses; a user must clear it first and
			// finish with it before another one starts.
			static std::vector<std::pair<float, CWindow*>> s_kList;
			return s_kList;
		}
	}

	bool IsBoardBatchEnabled() { ReadSwitches(); return s_iBatch == 1; }
	bool IsBoardDepthEnabled() { ReadSwitches(); return s_iDepth == 1; }

	void SetBoardSwitches(int iBatch, int iDepth)
	{
		s_iBatch = iBatch < 0 ? -1 : (iBatch != 0);
		s_iDepth = iDepth < 0 ? -1 : (iDepth != 0);
	}

	float GetBoardInterfaceDepth()
	{
		return CPythonGraphic::IsInstance() ? CPythonGraphic::Instance().GetOrthoDepth() : 1000.0f;
	}

	// The board and its shown direct children, against the parent grown by 16 pixels.
	bool IsBoardOffScreen(const CWindow& c_rkBoard, const CWindow::SRect& c_rkParent)
	{
		if (c_rkBoard.IsAnchorHidden())
			return true;
		// 64-bit edges, so adding the margin cannot overflow near the int32 limits.
		int64_t l = c_rkBoard.GetRect().left, t = c_rkBoard.GetRect().top, r = c_rkBoard.GetRect().right, b = c_rkBoard.GetRect().bottom;
		for (const CWindow* c_pkChild : c_rkBoard.GetChildren())
		{
			if (!c_pkChild->IsShow())
				continue;
			l = std::min<int64_t>(l, c_pkChild->GetRect().left);
			t = std::min<int64_t>(t, c_pkChild->GetRect().top);
			r = std::max<int64_t>(r, c_pkChild->GetRect().right);
			b = std::max<int64_t>(b, c_pkChild->GetRect().bottom);
		}
		const bool c_bInside = r + BOARD_CULL_MARGIN >= c_rkParent.left && c_rkParent.right >= l - BOARD_CULL_MARGIN &&
		                       b + BOARD_CULL_MARGIN >= c_rkParent.top && c_rkParent.bottom >= t - BOARD_CULL_MARGIN;
		return !c_bInside;
	}

	float AssignBoardDepths(const std::vector<CWindow*>& c_rkChildren, size_t uStart, const CWindow::SRect& c_rkParentRect)
	{
		std::vector<std::pair<float, CWindow*>>& rkList = WorkList();
		rkList.clear();
		for (size_t i = uStart; i < c_rkChildren.size(); ++i)
		{
			CWindow* pkChild = c_rkChildren[i];
			if (!pkChild->IsShow() || pkChild->IsDestroyed())
				continue;
			// The first shown window without an anchor ends the run, just as it ends the pass in
			// RenderBoardChildren.
			if (pkChild->GetAnchorId() == 0)
				break;
			if (IsBoardOffScreen(*pkChild, c_rkParentRect))
				continue;
			rkList.emplace_back(pkChild->GetAnchorDepthKey(), pkChild);
		}
		std::stable_sort(rkList.begin(), rkList.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
		const float c = GetBoardInterfaceDepth();
		// The step leaves room at both ends: three boards with c = 1000 give g = 0.2 and depths
		// -300, -500 and -700. The returned half step is 100, so a board's far value stays short
		// of the board sorted before it.
		const float g = 0.8f / float(rkList.size() + 1);
		for (size_t i = 0; i < rkList.size(); ++i)
			rkList[i].second->SetBoardDepth(-(float(i + 1) * g + 0.1f) * c);
		return g * 0.5f * c;
	}

	bool RenderBoardChildren(CWindow& rkParent, const std::vector<CWindow*>& c_rkChildren, bool bStepTiming)
	{
		if (!CStateManager::IsInstance() || !IsBoardBatchEnabled() || IsBoardImageBatchActive())
			return false;
		const bool c_bDepth = IsBoardDepthEnabled();
		const CWindow::SRect c_kParentRect = rkParent.GetRect();
		bool  bPreviousBoard = false;
		bool  bPassDepth = false;
		float fHalfStep = 0.0f;
		for (size_t i = 0; i < c_rkChildren.size(); ++i)
		{
			CWindow* pkChild = c_rkChildren[i];
			if (pkChild->IsDestroyed() || pkChild->GetParent() != &rkParent)
				continue;
			if (!pkChild->IsShow())
				continue;	// drawing it would return at once; the run goes on
			const bool c_bBoard = pkChild->GetAnchorId() != 0;
			// A culled board leaves bPreviousBoard alone, so it neither opens a pass nor splits a
			// run.
			if (c_bBoard && IsBoardOffScreen(*pkChild, c_kParentRect))
			{
				if (bStepTiming && IsProfilerOn())
					ProfAccumulateStep("UIStep::EkranDisiTabela", 0);
				continue;
			}
			if (c_bBoard && !bPreviousBoard)
			{
				if (c_bDepth)
					fHalfStep = AssignBoardDepths(c_rkChildren, i, c_kParentRect);
				bPassDepth = BeginBoardPass(c_bDepth) && c_bDepth;
			}
			else if (!c_bBoard && bPreviousBoard)
			{
				EndBoardPass();
				bPassDepth = false;
			}
			if (c_bBoard)
			{
				ResetBoardImageCount();
				if (bPassDepth)
				{
					SetBoardDepthNear(true, pkChild->GetBoardDepth());
					SetBoardDepthFar(true, pkChild->GetBoardDepth() + fHalfStep);
				}
			}
			pkChild->Render();
			bPreviousBoard = c_bBoard;
		}
		// A run that reaches the last child has no plain window after it to close the pass.
		if (bPreviousBoard)
			EndBoardPass();
		return true;
	}
}
