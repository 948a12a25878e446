#pragma once
// World-anchored windows ("boards") drawn together: a parent's consecutive board children share
// one board pass, boards off the screen are culled, and nearer boards get depths that cover
// farther ones. The two switches come from "bgfx.ini" once.
#include "ui/Window.h"

#include <vector>

namespace UI
{
	bool IsBoardBatchEnabled();						// K4_UI_BOARD_BATCH, default on
	bool IsBoardDepthEnabled();						// K4_UI_BOARD_ZDEPTH, default on
	void SetBoardSwitches(int iBatch, int iDepth);	// tests; -1 reads the setting again
	float GetBoardInterfaceDepth();					// the interface projection's depth range

	// Depths for the run of boards starting at index iStart of the children; returns the half
	// step added for the far value.
	float AssignBoardDepths(const std::vector<CWindow*>& c_rkChildren, size_t uStart, const CWindow::SRect& c_rkParentRect);
	bool  IsBoardOffScreen(const CWindow& c_rkBoard, const CWindow::SRect& c_rkParentRect);
	// Draws the children of the parent with board passes; false when batching does not apply.
	bool  RenderBoardChildren(CWindow& rkParent, const std::vector<CWindow*>& c_rkChildren, bool bStepTiming);
}
