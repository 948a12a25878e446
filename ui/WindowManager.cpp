#include "ui/WindowManager.h"

#include "script/AbstractApplication.h"

namespace UI
{
	CWindowManager::CWindowManager() = default;
	CWindowManager::~CWindowManager() = default;

	void CWindowManager::SetScreenSize(int32_t w, int32_t h)
	{
		if (w <= 0 || h <= 0)
			return;
		m_iWidth = w;
		m_iHeight = h;
	}

	float CWindowManager::GetAspect() const { return float(m_iWidth) / float(m_iHeight); }

	void CWindowManager::GetMousePosition(int32_t& x, int32_t& y) const
	{
		x = m_iMouseX;
		y = m_iMouseY;
	}

	void CWindowManager::HandleMouseMove(int32_t x, int32_t y)
	{
		m_iMouseX = x;
		m_iMouseY = y;
	}

	void CWindowManager::HandleLeftButtonDown(int32_t, int32_t) {}
	void CWindowManager::HandleLeftButtonDoubleClick(int32_t, int32_t) {}
	void CWindowManager::HandleLeftButtonUp(int32_t, int32_t) {}
	void CWindowManager::HandleRightButtonDown(int32_t, int32_t) {}
	void CWindowManager::HandleRightButtonUp(int32_t, int32_t) {}
	void CWindowManager::HandleMiddleButtonDown(int32_t, int32_t) {}
	void CWindowManager::HandleMiddleButtonUp(int32_t, int32_t) {}
	bool CWindowManager::HandleWheelUp(int32_t) { return false; }
	bool CWindowManager::HandleWheelDown(int32_t) { return false; }
	void CWindowManager::HandleKeyDown(uint8_t) {}
	void CWindowManager::HandleKeyUp(uint8_t) {}
	void CWindowManager::HandleEscapeKey() {}
	void CWindowManager::HandleImeKeyDown(uint32_t) {}
	void CWindowManager::HandleChar(uint32_t) {}

	void CWindowManager::HandleExitKey()
	{
		if (IAbstractApplication::IsInstance())
			IAbstractApplication::Instance().RunPressExitKey();
	}

	bool CWindowManager::IsFocusRestorePending() const { return m_isFocusRestorePending; }

	// Without a "GAME" window there is nothing to focus; the pending request is done.
	void CWindowManager::__RestoreGameFocus() { m_isFocusRestorePending = false; }

	void CWindowManager::Update() {}
	void CWindowManager::DestroyPendingWindows() {}

	// No layer holds a window: the callback of the named layer is the only drawing.
	void CWindowManager::RenderWithLayerCallback(const char*, FLayerCallback fn, void* pvArg)
	{
		if (fn)
			fn(pvArg);
	}

	void CWindowManager::HandleImeUpdate(intptr_t, intptr_t, intptr_t) {}
	void CWindowManager::HandleImeTab(intptr_t, intptr_t, intptr_t) {}
	int  CWindowManager::HandleImeReturn(intptr_t, intptr_t, intptr_t) { return 0; }
	void CWindowManager::HandleImeChangeCodePage(intptr_t, intptr_t, intptr_t) {}
	void CWindowManager::HandleImeOpenCandidateList(intptr_t, intptr_t, intptr_t) {}
	void CWindowManager::HandleImeCloseCandidateList(intptr_t, intptr_t, intptr_t) {}
	void CWindowManager::HandleImeOpenReadingWnd(intptr_t, intptr_t, intptr_t) {}
	void CWindowManager::HandleImeCloseReadingWnd(intptr_t, intptr_t, intptr_t) {}
}
