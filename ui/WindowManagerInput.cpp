// The window manager's input routing: picking, the three button captures, moving and dragging,
// the top-window selection, the keyboard receivers, Escape and exit, the IME, focus and lock.
#include "ui/WindowManager.h"

#include "base/Debug.h"
#include "script/AbstractApplication.h"

#include <algorithm>
#include <cstdlib>

namespace UI
{
	namespace
	{
		// Takes out every copy of the pointer, not just the first, so a window entering the focus
		// or lock again leaves no older entry in the history. A null pointer or one not in the
		// list changes nothing there.
		void EraseAll(std::vector<CWindow*>& rkList, const CWindow* c_pkWindow)
		{
			rkList.erase(std::remove(rkList.begin(), rkList.end(), c_pkWindow), rkList.end());
		}
	}

	// Finds the window under a point in UI pixels. A lock confines the search to the lock window,
	// even when that finds nothing; otherwise the pick-always windows win in the order they were
	// added, then the layers.
	CWindow* CWindowManager::PickWindow(int32_t x, int32_t y) const
	{
		if (m_pkLockWindow)
			return m_pkLockWindow->PickWindow(x, y);
		for (CWindow* pkWindow : m_kPickAlways)
			if (pkWindow->IsRendering() && pkWindow->IsIn(x, y))
				return pkWindow;
		// The layers are searched from last to first, so the last one in the list wins where
		// windows overlap. A layer that returns itself counts as empty space, and the search goes
		// on in the layer before it.
		for (auto it = m_kLayers.rbegin(); it != m_kLayers.rend(); ++it)
		{
			CWindow* pkPicked = (*it)->PickWindow(x, y);
			if (pkPicked && pkPicked != it->get())
				return pkPicked;
		}
		return nullptr;
	}

	// ---- pointer -------------------------------------------------------------------------------

	void CWindowManager::HandleMouseMove(int32_t x, int32_t y)
	{
		SetMousePosition(x, y);
		// An attached icon stays inside the UI screen. The limit applies to the pointer in UI
		// pixels: the client area may be larger than the UI (a scaled interface), and a client
		// position held to the UI size would stop the icon short of the edge.
		if (m_iAttaching)
		{
			m_lMouseX = std::min(m_lMouseX, m_lWidth);
			m_lMouseY = std::min(m_lMouseY, m_lHeight);
		}
		CWindow* pkPicked = PickWindow(m_lMouseX, m_lMouseY);

		// The name is traced only when it differs from the last one printed, so resting on a
		// window, or crossing to another of the same name, does not fill the log.
		if (m_bShowOverInWindowName && pkPicked && pkPicked->GetName() != m_strLastOverName)
		{
			Tracef(" OverInWindowName [%s]\n", pkPicked->GetName().c_str());
			m_strLastOverName = pkPicked->GetName();
		}

		// The left capture gets the movement wherever the pointer is. A movable window is
		// repositioned by the manager, while one that is only dragable is told the offset and
		// decides for itself.
		if (CWindow* pkCapture = m_pkLeftCaptureWindow)
		{
			if (pkCapture->IsFlag(CWindow::FLAG_MOVABLE))
			{
				// The grab offset kept by HandleLeftButtonDown holds the same point of the window
				// under the pointer. A window with its left edge at 200 pressed at 230 gives an
				// offset of 30; with the pointer at 260 the edge goes to 230, and under a parent
				// whose left edge is 50 the position set is 180. The sums use 64 bits so that
				// extreme coordinates cannot overflow.
				int64_t x64 = int64_t(m_lMouseX) - m_lDragX;
				int64_t y64 = int64_t(m_lMouseY) - m_lDragY;
				if (CWindow* pkParent = pkCapture->GetParent())
				{
					x64 -= pkParent->GetRect().left;
					y64 -= pkParent->GetRect().top;
				}
				int32_t lOldX = 0, lOldY = 0;
				pkCapture->GetPosition(lOldX, lOldY);
				// A restricted axis keeps its old position, put in before the limit below, so the
				// limit still applies to it.
				if (pkCapture->IsFlag(CWindow::FLAG_RESTRICT_X))
					x64 = lOldX;
				if (pkCapture->IsFlag(CWindow::FLAG_RESTRICT_Y))
					y64 = lOldY;
				if (pkCapture->IsFlag(CWindow::FLAG_LIMIT))
				{
					// Holds the window within the UI size less the bias on each side. With a UI
					// width of 800, a right bias of 10 and a window 200 wide, x = 650 would end at
					// 850, past 790, so x becomes 590. The left and top edges are tested first.
					const CWindow::SRect& c_rkBias = pkCapture->GetLimitBias();
					if (x64 < c_rkBias.left)
						x64 = c_rkBias.left;
					else if (x64 + pkCapture->GetWidth() >= int64_t(m_lWidth) - c_rkBias.right)
						x64 = int64_t(m_lWidth) - c_rkBias.right - pkCapture->GetWidth();
					if (y64 < c_rkBias.top)
						y64 = c_rkBias.top;
					else if (y64 + pkCapture->GetHeight() >= int64_t(m_lHeight) - c_rkBias.bottom)
						y64 = int64_t(m_lHeight) - c_rkBias.bottom - pkCapture->GetHeight();
				}
				const int32_t c_lX = FloatToInt32(double(x64)), c_lY = FloatToInt32(double(y64));
				pkCapture->SetPosition(c_lX, c_lY);
				pkCapture->OnMoveWindow(c_lX, c_lY);
			}
			else if (pkCapture->IsFlag(CWindow::FLAG_DRAGABLE))
				pkCapture->OnMouseDrag(m_lMouseX - m_lDragX, m_lMouseY - m_lDragY);
		}

		// A script above may have destroyed the picked window.
		if (pkPicked && pkPicked->IsDestroyed())
			pkPicked = nullptr;
		if (pkPicked != m_pkOverWindow)
		{
			// The old window hears that the pointer left while it is still the stored over window;
			// the member changes before the new one is told.
			if (CWindow* pkOld = m_pkOverWindow)
				pkOld->OnMouseOverOut();
			m_pkOverWindow = pkPicked;
			if (pkPicked)
				pkPicked->OnMouseOverIn();
		}
		// Reads the member again rather than pkPicked, since the calls above can run scripts that
		// change it. This notice comes with each move, not only on entering.
		if (m_pkOverWindow)
			m_pkOverWindow->OnMouseOver();
	}

	// Raises the top window of the UI layer under the pointer and makes it the wheel's target.
	// While a lock is set neither the order nor the wheel target changes.
	void CWindowManager::__SelectTopWindow()
	{
		if (m_pkLockWindow)
			return;
		CWindow* pkTop = GetLayer("UI")->PickTopWindow(m_lMouseX, m_lMouseY);
		if (pkTop)
		{
			__ReserveGameFocus(pkTop);
			SetTopWindow(pkTop);
		}
		// Raising the window may have destroyed it, so that is checked again before the pointer is
		// kept. Finding no window clears the target, and HandleWheelUp and HandleWheelDown then
		// return false.
		m_pkWheelTopWindow = pkTop && !pkTop->IsDestroyed() ? pkTop : nullptr;
	}

	// Only notes that the focus should go back to the game window; __RestoreGameFocus carries it
	// out later. Nothing is noted when the pressed window can take the focus itself, when the chat
	// line has it, or when the game window is missing, hidden or already focused. As this runs
	// before the press handler, a SetFocus made in that handler cancels the note.
	void CWindowManager::__ReserveGameFocus(CWindow* pkTop)
	{
		if (pkTop->IsFocusable())
			return;
		if (m_pkFocusWindow && m_pkFocusWindow->GetName() == "Chat Line")
			return;
		CWindow* pkGame = GetGameWindow();
		if (pkGame && pkGame->IsShow() && pkGame != m_pkFocusWindow)
			m_bPendingGameFocus = true;
	}

	void CWindowManager::__RestoreGameFocus()
	{
		if (!m_bPendingGameFocus)
			return;
		if (CWindow* pkGame = GetGameWindow())
			SetFocus(pkGame);
		m_bPendingGameFocus = false;
	}

	// A press selects the top window first; an attached window passes it to its top window.
	CWindow* CWindowManager::__PressedWindow(int32_t x, int32_t y)
	{
		__SelectTopWindow();
		SetMousePosition(x, y);
		// The target is the stored over window, not a fresh pick, so without one the press reaches
		// no window.
		CWindow* pkTarget = m_pkOverWindow;
		if (pkTarget && pkTarget->IsFlag(CWindow::FLAG_ATTACH))
			pkTarget = pkTarget->GetTopWindow();
		return pkTarget;
	}

	void CWindowManager::HandleLeftButtonDown(int32_t x, int32_t y)
	{
		CWindow* pkTarget = __PressedWindow(x, y);
		if (!pkTarget)
			return;
		// A window flagged not to capture still gets the press, but this press does not make it
		// the capture.
		if (!pkTarget->IsFlag(CWindow::FLAG_NOT_CAPTURE))
			m_pkLeftCaptureWindow = pkTarget;
		// The offset and the picked position are stored before the handler runs, so a script that
		// asks for them inside it sees this press.
		m_lDragX = m_lMouseX - pkTarget->GetRect().left;
		m_lDragY = m_lMouseY - pkTarget->GetRect().top;
		m_lPickedX = m_lMouseX;
		m_lPickedY = m_lMouseY;
		pkTarget->OnMouseLeftButtonDown();
	}

	// The deadline is compared as a signed difference: the millisecond clock wraps.
	void CWindowManager::HandleLeftButtonUp(int32_t x, int32_t y)
	{
		if (m_bOnceIgnoreMouseLeftButtonUpEvent)
		{
			m_bOnceIgnoreMouseLeftButtonUpEvent = false;
			// The request serves one release and lapses after 500 ms. Made at 0xFFFFFF00 it ends
			// at 0xF4 after the wrap; a release at 0x10 gives -228 and is dropped.
			if (int32_t(Now() - m_dwIgnoreEndTime) < 0)
				return;
		}
		SetMousePosition(x, y);
		CWindow* pkCapture = m_pkLeftCaptureWindow;
		// The captured window is asked first; the window under the pointer gets the release only
		// when there is no capture or the capture did not take it.
		if (!pkCapture || !pkCapture->OnMouseLeftButtonUp())
			if (CWindow* pkOver = m_pkOverWindow)
				pkOver->OnMouseLeftButtonUp();
		m_pkLeftCaptureWindow = nullptr;
	}

	void CWindowManager::HandleLeftButtonDoubleClick(int32_t x, int32_t y)
	{
		SetMousePosition(x, y);
		if (CWindow* pkOver = m_pkOverWindow)
			pkOver->OnMouseLeftButtonDoubleClick();
	}

	void CWindowManager::HandleRightButtonDown(int32_t x, int32_t y)
	{
		CWindow* pkTarget = __PressedWindow(x, y);
		if (!pkTarget)
			return;
		if (!pkTarget->IsFlag(CWindow::FLAG_NOT_CAPTURE))
			m_pkRightCaptureWindow = pkTarget;
		pkTarget->OnMouseRightButtonDown();
	}

	void CWindowManager::HandleRightButtonUp(int32_t, int32_t)
	{
		// A release the captured window takes ends here and leaves an attached icon in place.
		// Every other right release goes to the over window, if there is one, and then detaches
		// the icon.
		if (CWindow* pkCapture = m_pkRightCaptureWindow; pkCapture && pkCapture->OnMouseRightButtonUp())
		{
			m_pkRightCaptureWindow = nullptr;
			return;
		}
		if (CWindow* pkOver = m_pkOverWindow)
			pkOver->OnMouseRightButtonUp();
		m_pkRightCaptureWindow = nullptr;
		DeattachIcon();
	}

	void CWindowManager::HandleMiddleButtonDown(int32_t x, int32_t y)
	{
		SetMousePosition(x, y);
		if (CWindow* pkOver = m_pkOverWindow)
		{
			m_pkMiddleCaptureWindow = pkOver;
			pkOver->OnMouseMiddleButtonDown();
		}
	}

	void CWindowManager::HandleMiddleButtonUp(int32_t x, int32_t y)
	{
		SetMousePosition(x, y);
		CWindow* pkCapture = m_pkMiddleCaptureWindow;
		if (!pkCapture || !pkCapture->OnMouseMiddleButtonUp())
			if (CWindow* pkOver = m_pkOverWindow)
				pkOver->OnMouseMiddleButtonUp();
		m_pkMiddleCaptureWindow = nullptr;
	}

	bool CWindowManager::HandleWheelUp(int32_t)
	{
		return m_pkWheelTopWindow && m_pkWheelTopWindow->OnMouseWheelButtonUp();
	}

	bool CWindowManager::HandleWheelDown(int32_t)
	{
		return m_pkWheelTopWindow && m_pkWheelTopWindow->OnMouseWheelButtonDown();
	}

	// Offers the wheel to the picked window and then to each parent until one takes it. The climb
	// stops with false at the game window or at anything that is not a plain window, so the caller
	// can use the wheel otherwise.
	bool CWindowManager::RunMouseWheelAt(int32_t x, int32_t y, bool bUp)
	{
		CWindow* pkGame = GetGameWindow();
		for (CWindow* pkWindow = PickWindow(x, y); pkWindow; pkWindow = pkWindow->GetParent())
		{
			if (!pkWindow->IsWindow() || pkWindow == pkGame)
				return false;
			if (bUp ? pkWindow->OnMouseWheelButtonUp() : pkWindow->OnMouseWheelButtonDown())
				return true;
			// The handler may have destroyed this window, so the climb does not go on through its
			// parent.
			if (pkWindow->IsDestroyed())
				return false;
		}
		return false;
	}

	void CWindowManager::OnceIgnoreMouseLeftButtonUpEvent()
	{
		m_bOnceIgnoreMouseLeftButtonUpEvent = true;
		m_dwIgnoreEndTime = Now() + IGNORE_LEFT_RELEASE_MS;
	}

	void CWindowManager::AttachIcon(int32_t iType, int32_t iIndex, int32_t iSlotNumber, uint8_t byWidth, uint8_t byHeight)
	{
		m_iAttaching = 1;
		m_iAttachedType = iType;
		m_iAttachedIndex = iIndex;
		m_iAttachedSlotNumber = iSlotNumber;
		m_byAttachedWidth = byWidth;
		m_byAttachedHeight = byHeight;
	}

	void CWindowManager::DeattachIcon()
	{
		// Cleared before the call, so the handler already sees nothing attached. The handler is
		// called even when no icon was attached.
		m_iAttaching = 0;
		if (m_kMouseHandler)
		{
			PyObject* poHandler = m_kMouseHandler.Get();
			Py_INCREF(poHandler);	// the handler may replace itself inside the call
			PyCallMethod(poHandler, "DeattachObject", __GetEmptyArgs());
			Py_DECREF(poHandler);
		}
	}

	bool CWindowManager::IsDragging() const
	{
		// Sums the distances on both axes since the last press. From (100, 100), a pointer at
		// (105, 104) gives 9 and is no drag yet; (105, 105) gives 10 and is.
		return std::llabs(int64_t(m_lMouseX) - m_lPickedX) + std::llabs(int64_t(m_lMouseY) - m_lPickedY) > DRAG_DISTANCE;
	}

	// ---- keyboard ------------------------------------------------------------------------------

	void CWindowManager::HandleKeyDown(int32_t iKey)
	{
		CWindow* pkReceiver = nullptr;
		// A lock window receives the key whatever it returns, and nothing else is asked. Otherwise
		// a shown focus window comes first, and the tree is searched only if it declines.
		if (CWindow* pkLock = m_pkLockWindow)
		{
			pkLock->OnKeyDown(iKey);
			pkReceiver = pkLock;
		}
		else if (CWindow* pkFocus = m_pkFocusWindow; pkFocus && pkFocus->IsShow() && pkFocus->OnKeyDown(iKey))
			pkReceiver = pkFocus;
		else
			pkReceiver = m_pkRoot->__DispatchKeyDown(iKey);
		if (!pkReceiver || pkReceiver->IsDestroyed())
			return;
		m_kKeyDownWindows.emplace(iKey, pkReceiver);	// the first receiver stays until the release
	}

	void CWindowManager::HandleKeyUp(int32_t iKey)
	{
		auto it = m_kKeyDownWindows.find(iKey);
		if (it != m_kKeyDownWindows.end())
		{
			CWindow* pkReceiver = it->second;
			// The release goes to whoever took the press, even if the lock or focus has changed
			// since. The entry is removed before the call, so the key is no longer recorded while
			// the handler runs.
			m_kKeyDownWindows.erase(it);
			pkReceiver->OnKeyUp(iKey);
			return;
		}
		if (CWindow* pkLock = m_pkLockWindow)
		{
			pkLock->OnKeyUp(iKey);
			return;
		}
		if (CWindow* pkFocus = m_pkFocusWindow; pkFocus && pkFocus->OnKeyUp(iKey))
			return;
		m_pkRoot->__DispatchKeyUp(iKey);
	}

	bool CWindowManager::HandleEscapeKey()
	{
		if (CWindow* pkLock = m_pkLockWindow)
			return pkLock->OnPressEscapeKey();
		return m_pkRoot->__DispatchEscapeKey();
	}

	bool CWindowManager::HandleExitKey()
	{
		bool bTaken = false;
		if (CWindow* pkLock = m_pkLockWindow)
			bTaken = pkLock->OnPressExitKey();
		else if (CWindow* pkFocus = m_pkFocusWindow; pkFocus && pkFocus->OnPressExitKey())
			bTaken = true;
		else
			bTaken = m_pkRoot->__DispatchExitKey();
		// The application is asked only when no window took the request, and the result stays
		// false even though its handler ran.
		if (!bTaken && IAbstractApplication::IsInstance())
		{
			// No window closes the game yet: the application's own script handler decides.
			IAbstractApplication::Instance().RunPressExitKey();
		}
		return bTaken;
	}

	// ---- IME -----------------------------------------------------------------------------------

	namespace
	{
		CWindow* RenderingFocus(CWindow* pkFocus) { return pkFocus && pkFocus->IsRendering() ? pkFocus : nullptr; }

		// The lock window takes the IME's notices while it is set; else the focus, when shown.
		void NotifyLockOrFocus(CWindow* pkLock, CWindow* pkFocus, bool (CWindow::*pfnNotice)())
		{
			if (CWindow* pkTarget = pkLock ? pkLock : RenderingFocus(pkFocus))
				(pkTarget->*pfnNotice)();
		}
	}

	void CWindowManager::HandleImeUpdate(intptr_t, intptr_t, intptr_t)
	{
		NotifyLockOrFocus(m_pkLockWindow, m_pkFocusWindow, &CWindow::OnIMEUpdate);
	}

	// Tab goes to the lock window alone, else to the focus and then the tree. If none takes it,
	// the focus moves to the oldest window in the history.
	void CWindowManager::HandleImeTab(intptr_t, intptr_t, intptr_t)
	{
		if (m_pkLockWindow)
		{
			m_pkLockWindow->OnIMETab();
			return;
		}
		if (CWindow* pkFocus = RenderingFocus(m_pkFocusWindow); pkFocus && pkFocus->OnIMETab())
			return;
		if (m_pkRoot->__DispatchImeTab())
			return;
		if (m_kFocusHistory.empty())
			return;
		// Copied out first because SetFocus edits the list. With C focused and a history of A, B,
		// the focus goes to A and the history becomes B, C, so repeated tabs cycle through the
		// windows.
		CWindow* pkNext = m_kFocusHistory.front();
		SetFocus(pkNext);
		if (pkNext->IsDestroyed())
			return;
		CWindow* pkGameLayer = GetLayer("GAME");
		CWindow* pkBelow = pkNext;
		// Climbs to the ancestor directly below the GAME layer and raises it: for a field inside a
		// board, the board. A window in another layer, or nested deeper than the limit, gets the
		// focus without being raised.
		for (int i = 0; i < FOCUS_CYCLE_CLIMB && pkBelow; ++i)
		{
			CWindow* pkParent = pkBelow->GetParent();
			if (pkParent == pkGameLayer)
			{
				SetTopWindow(pkBelow);
				return;
			}
			pkBelow = pkParent;
		}
	}

	int CWindowManager::HandleImeReturn(intptr_t, intptr_t, intptr_t)
	{
		if (m_pkLockWindow)
			return m_pkLockWindow->OnIMEReturn();
		if (CWindow* pkFocus = RenderingFocus(m_pkFocusWindow); pkFocus && pkFocus->OnIMEReturn())
			return 1;
		return m_pkRoot->__DispatchImeReturn();
	}

	void CWindowManager::HandleImeKeyDown(uint32_t dwCharacter)
	{
		if (m_pkLockWindow)
			m_pkLockWindow->OnKeyDown(int32_t(dwCharacter));
		else if (CWindow* pkFocus = RenderingFocus(m_pkFocusWindow))
			pkFocus->OnIMEKeyDown(int32_t(dwCharacter));
	}

	void CWindowManager::HandleImeChangeCodePage(intptr_t, intptr_t, intptr_t)
	{
		if (CWindow* pkFocus = RenderingFocus(m_pkFocusWindow))
			pkFocus->OnIMEChangeCodePage();
	}

	void CWindowManager::HandleImeOpenCandidateList(intptr_t, intptr_t, intptr_t)
	{
		NotifyLockOrFocus(m_pkLockWindow, m_pkFocusWindow, &CWindow::OnIMEOpenCandidateList);
	}

	void CWindowManager::HandleImeCloseCandidateList(intptr_t, intptr_t, intptr_t)
	{
		NotifyLockOrFocus(m_pkLockWindow, m_pkFocusWindow, &CWindow::OnIMECloseCandidateList);
	}

	void CWindowManager::HandleImeOpenReadingWnd(intptr_t, intptr_t, intptr_t)
	{
		NotifyLockOrFocus(m_pkLockWindow, m_pkFocusWindow, &CWindow::OnIMEOpenReadingWnd);
	}

	void CWindowManager::HandleImeCloseReadingWnd(intptr_t, intptr_t, intptr_t)
	{
		NotifyLockOrFocus(m_pkLockWindow, m_pkFocusWindow, &CWindow::OnIMECloseReadingWnd);
	}

	// ---- focus and lock ------------------------------------------------------------------------

	void CWindowManager::SetFocus(CWindow* pkWindow)
	{
		// Any explicit focus change, even one that is refused or changes nothing, cancels the
		// pending return to the game window.
		m_bPendingGameFocus = false;
		if (pkWindow && pkWindow->IsDestroyed())
			return;
		EraseAll(m_kFocusHistory, pkWindow);
		if (pkWindow == m_pkFocusWindow)
			return;
		if (CWindow* pkOld = m_pkFocusWindow)
		{
			// The history runs from oldest to newest, with the window losing the focus added last.
			// The new focus is stored before the old one is notified, so a script in OnKillFocus
			// sees the new state.
			m_kFocusHistory.push_back(pkOld);
			m_pkFocusWindow = pkWindow;
			pkOld->OnKillFocus();
		}
		m_pkFocusWindow = pkWindow;
		if (pkWindow)
			pkWindow->OnSetFocus();
	}

	void CWindowManager::KillFocus()
	{
		CWindow* pkOld = m_pkFocusWindow;
		if (!pkOld)
			return;
		// Unlike the tab cycle, this takes the newest entry and does not add the old focus: with C
		// focused and a history of A, B, the focus goes to B and only A remains.
		if (!m_kFocusHistory.empty())
		{
			m_pkFocusWindow = m_kFocusHistory.back();
			m_kFocusHistory.pop_back();
		}
		else
			m_pkFocusWindow = nullptr;
		pkOld->OnKillFocus();
		if (m_pkFocusWindow && m_pkFocusWindow != pkOld)
			m_pkFocusWindow->OnSetFocus();
	}

	void CWindowManager::LockWindow(CWindow* pkWindow)
	{
		if (pkWindow && pkWindow->IsDestroyed())
			return;
		// The focus window is told it lost the focus but stays stored, which lets UnlockWindow
		// give it back.
		if (m_pkFocusWindow)
			m_pkFocusWindow->OnKillFocus();
		EraseAll(m_kLockHistory, pkWindow);
		if (pkWindow == m_pkLockWindow)
			return;
		if (m_pkLockWindow)
			m_kLockHistory.push_back(m_pkLockWindow);
		m_pkLockWindow = pkWindow;
	}

	void CWindowManager::UnlockWindow()
	{
		if (!m_pkLockWindow)
			return;
		// Locks nest: releasing one brings back the lock before it, and the focus window is
		// notified only when the last lock ends.
		if (!m_kLockHistory.empty())
		{
			m_pkLockWindow = m_kLockHistory.back();
			m_kLockHistory.pop_back();
			return;
		}
		m_pkLockWindow = nullptr;
		if (m_pkFocusWindow)
			m_pkFocusWindow->OnSetFocus();
	}
}
