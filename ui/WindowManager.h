#pragma once
// The window manager: the root of the interface's window tree, the target of every mouse, key
// and IME event of the application. The tree holds no window: these entry points keep
// only the state the application reads (screen size, mouse position).
#include "base/Singleton.h"

#include <cstdint>

namespace UI
{
	class CWindowManager : public CSingleton<CWindowManager>
	{
	public:
		using FLayerCallback = void (*)(void* pvArg);

		CWindowManager();
		~CWindowManager() override;

		void  SetScreenSize(int32_t w, int32_t h);                  // only when both are positive
		float GetAspect() const;                                    // width / height (800 / 600 until set)
		void  GetMousePosition(int32_t& x, int32_t& y) const;       // the last HandleMouseMove

		void HandleMouseMove(int32_t x, int32_t y);
		void HandleLeftButtonDown(int32_t x, int32_t y);
		void HandleLeftButtonDoubleClick(int32_t x, int32_t y);
		void HandleLeftButtonUp(int32_t x, int32_t y);
		void HandleRightButtonDown(int32_t x, int32_t y);
		void HandleRightButtonUp(int32_t x, int32_t y);
		void HandleMiddleButtonDown(int32_t x, int32_t y);
		void HandleMiddleButtonUp(int32_t x, int32_t y);
		bool HandleWheelUp(int32_t iDelta);                         // false: no window took it
		bool HandleWheelDown(int32_t iDelta);
		void HandleKeyDown(uint8_t byScanCode);
		void HandleKeyUp(uint8_t byScanCode);
		void HandleEscapeKey();
		void HandleImeKeyDown(uint32_t dwVirtualKey);
		void HandleChar(uint32_t dwCodeUnit);
		// The window's close request: without a window to take it, the application's own
		// handling (IAbstractApplication::RunPressExitKey); nothing without an application.
		void HandleExitKey();

		bool IsFocusRestorePending() const;
		void __RestoreGameFocus();

		void Update();
		void DestroyPendingWindows();
		void RenderWithLayerCallback(const char* c_szLayer, FLayerCallback fn, void* pvArg);  // calls fn once

		void HandleImeUpdate(intptr_t a, intptr_t b, intptr_t c);
		void HandleImeTab(intptr_t a, intptr_t b, intptr_t c);
		int  HandleImeReturn(intptr_t a, intptr_t b, intptr_t c);   // 0
		void HandleImeChangeCodePage(intptr_t a, intptr_t b, intptr_t c);
		void HandleImeOpenCandidateList(intptr_t a, intptr_t b, intptr_t c);
		void HandleImeCloseCandidateList(intptr_t a, intptr_t b, intptr_t c);
		void HandleImeOpenReadingWnd(intptr_t a, intptr_t b, intptr_t c);
		void HandleImeCloseReadingWnd(intptr_t a, intptr_t b, intptr_t c);

	private:
		int32_t      m_iWidth               = 800;
		int32_t      m_iHeight              = 600;
		int32_t      m_iMouseX              = 0;
		int32_t      m_iMouseY              = 0;
		bool         m_isFocusRestorePending = false;
	};
}
