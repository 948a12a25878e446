#pragma once
// The window manager: owns the interface tree (the root, its five layers and every window the
// scripts create), deletes destroyed windows at the next update, draws the tree, keeps the UI
// screen size and routes mouse, key and IME input to the windows. Main thread only.
#include "ui/Window.h"

#include "base/Singleton.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace UI
{
	class CGridSlotWindow;
	class CNumberLine;
	class CSlotWindow;
	class CTextLine;

	// Places a world anchor (a character's VID raised by a height): its truncated screen position
	// and depth key, or (-100, -100) and 1.0 when it cannot be placed. The character module
	// installs it; without one, anchors do nothing.
	using TWorldAnchorResolver = void (*)(int32_t iAnchorId, int32_t iHeight, int32_t* piX, int32_t* piY, float* pfDepthKey);

	class CWindowManager : public CSingleton<CWindowManager>
	{
	public:
		using FLayerCallback = void (*)(void* pvArg);
		using TClock = uint32_t (*)();
		enum EInternedName { NAME_ON_RENDER, NAME_ON_UPDATE, NAME_COUNT };
		enum EStep { STEP_PY_ON_RENDER, STEP_PY_ON_UPDATE, STEP_TEXT, STEP_IMAGE, STEP_WORLD_ANCHOR, STEP_BATCH_FLUSH, STEP_COUNT };
		enum { IGNORE_LEFT_RELEASE_MS = 500, FOCUS_CYCLE_CLIMB = 20, DRAG_DISTANCE = 9 };

		CWindowManager();
		~CWindowManager() override;

		// ---- the tree ----
		CWindow* Register(PyObject* poHandler, const char* c_szLayer);			// null: no such layer
		// Attaches a window made elsewhere (a widget class) as the last child of the layer; the
		// manager owns it from here. Null and the window deleted when the layer is unknown.
		CWindow* RegisterWindow(std::unique_ptr<CWindow> pkWindow, const char* c_szLayer);
		CTextLine*   RegisterTextLine(PyObject* poHandler, const char* c_szLayer);
		CNumberLine* RegisterNumberLine(PyObject* poHandler, const char* c_szLayer);
		CSlotWindow*     RegisterSlotWindow(PyObject* poHandler, const char* c_szLayer);
		CGridSlotWindow* RegisterGridSlotWindow(PyObject* poHandler, const char* c_szLayer);
		void     DestroyWindow(CWindow* pkWindow);
		void     DestroyPendingWindows();
		// Every window still registered (what the scripts left) is deleted now, while the images
		// and fonts the windows hold still exist; the layers and the root stay.
		void     DeleteAllWindows();
		void     SetParent(CWindow* pkWindow, CWindow* pkParent);
		void     SetTopWindow(CWindow* pkWindow);
		CWindow* GetGameWindow() const;
		CWindow* GetRoot() const                           { return m_pkRoot.get(); }
		CWindow* GetLayer(const char* c_szName) const;
		bool     IsLive(const CWindow* c_pkWindow) const;	// created here and not destroyed
		// Every script object the tree holds is given back; called before the interpreter ends.
		void     ReleaseScriptObjects();

		// ---- frame ----
		void Update();
		void Render();
		void RenderWithLayerCallback(const char* c_szLayer, FLayerCallback fn, void* pvArg);
		void RenderGameAndCurtain();
		void SetOutlineFlag(bool bOn)                      { m_bOutline = bOn; }
		bool IsOutlineOn() const                           { return m_bOutline; }

		// ---- sizes and pointer ----
		void  SetScreenSize(int32_t w, int32_t h);			// the scripts' UI size; only when both are positive
		void  SetClientSize(int32_t w, int32_t h);			// the main window's client area
		int32_t GetScreenWidth() const                     { return m_lWidth; }
		int32_t GetScreenHeight() const                    { return m_lHeight; }
		float GetAspect() const;							// client width / height; 4/3 until known
		void  SetMousePosition(int32_t x, int32_t y);		// client coordinates
		void  GetMousePosition(int32_t& x, int32_t& y) const { x = m_lMouseX; y = m_lMouseY; }
		// The pointer as the window system gave it (client pixels), before the conversion to UI
		// pixels: the space of the camera drag, which the application feeds client points.
		void  GetMouseClientPosition(int32_t& x, int32_t& y) const { x = m_lClientMouseX; y = m_lClientMouseY; }
		// UI pixels per client pixel on each axis, 1 while a size is unknown (SetMousePosition's
		// conversion, for points that are not the pointer).
		void  GetClientToScreenScale(float* pfX, float* pfY) const;
		// A client point (logical window pixels) in UI pixels, as SetMousePosition converts the
		// pointer; unchanged while a size is unknown. The way in for every cursor read from the
		// window system.
		void  ClientToScreen(int32_t* piX, int32_t* piY) const;
		// A UI point in client pixels (the inverse, rounded down); the way out for a rectangle
		// handed to the window system.
		void  ScreenToClient(int32_t* piX, int32_t* piY) const;

		// ---- input entry points ----
		void HandleMouseMove(int32_t x, int32_t y);
		void HandleLeftButtonDown(int32_t x, int32_t y);
		void HandleLeftButtonDoubleClick(int32_t x, int32_t y);
		void HandleLeftButtonUp(int32_t x, int32_t y);
		void HandleRightButtonDown(int32_t x, int32_t y);
		void HandleRightButtonUp(int32_t x, int32_t y);
		void HandleMiddleButtonDown(int32_t x, int32_t y);
		void HandleMiddleButtonUp(int32_t x, int32_t y);
		bool HandleWheelUp(int32_t iDelta = 0);				// false: no window took it
		bool HandleWheelDown(int32_t iDelta = 0);
		void HandleKeyDown(int32_t iKey);
		void HandleKeyUp(int32_t iKey);
		bool HandleEscapeKey();
		// The close request: without a window to take it, the application's own handling
		// (IAbstractApplication::RunPressExitKey); nothing without an application.
		bool HandleExitKey();
		void HandleImeKeyDown(uint32_t dwCharacter);
		void HandleImeUpdate(intptr_t a = 0, intptr_t b = 0, intptr_t c = 0);
		void HandleImeTab(intptr_t a = 0, intptr_t b = 0, intptr_t c = 0);
		int  HandleImeReturn(intptr_t a = 0, intptr_t b = 0, intptr_t c = 0);
		void HandleImeChangeCodePage(intptr_t a = 0, intptr_t b = 0, intptr_t c = 0);
		void HandleImeOpenCandidateList(intptr_t a = 0, intptr_t b = 0, intptr_t c = 0);
		void HandleImeCloseCandidateList(intptr_t a = 0, intptr_t b = 0, intptr_t c = 0);
		void HandleImeOpenReadingWnd(intptr_t a = 0, intptr_t b = 0, intptr_t c = 0);
		void HandleImeCloseReadingWnd(intptr_t a = 0, intptr_t b = 0, intptr_t c = 0);
		bool IsFocusRestorePending() const                 { return m_bPendingGameFocus; }
		void ClearFocusRestore()                           { m_bPendingGameFocus = false; }	// the IME's paste
		void __RestoreGameFocus();

		// ---- picking, focus, lock, capture ----
		CWindow* PickWindow(int32_t x, int32_t y) const;
		void     SetFocus(CWindow* pkWindow);
		void     KillFocus();
		CWindow* GetFocus() const                          { return m_pkFocusWindow; }
		void     LockWindow(CWindow* pkWindow);
		void     UnlockWindow();
		CWindow* GetLockWindow() const                     { return m_pkLockWindow; }
		CWindow* GetOverWindow() const                     { return m_pkOverWindow; }
		CWindow* GetWheelTopWindow() const                 { return m_pkWheelTopWindow; }
		void     SetWheelTopWindow(CWindow* pkWindow)      { m_pkWheelTopWindow = pkWindow; }
		void     ClearWheelTopWindow()                     { m_pkWheelTopWindow = nullptr; }
		void     SetPickAlways(CWindow* pkWindow)          { if (pkWindow) m_kPickAlways.push_back(pkWindow); }
		void     OnceIgnoreMouseLeftButtonUpEvent();
		void     AttachIcon(int32_t iType, int32_t iIndex, int32_t iSlotNumber, uint8_t byWidth, uint8_t byHeight);
		void     SetAttachingFlag(int32_t iValue)          { m_iAttaching = iValue; }
		int32_t  IsAttaching() const                       { return m_iAttaching; }
		void     DeattachIcon();
		// The attached icon as AttachIcon stored it (read by the slot windows).
		int32_t  GetAttachedItemIndex() const              { return m_iAttachedIndex; }
		int32_t  GetAttachedSlotNumber() const             { return m_iAttachedSlotNumber; }
		uint8_t  GetAttachedIconWidth() const              { return m_byAttachedWidth; }
		uint8_t  GetAttachedIconHeight() const             { return m_byAttachedHeight; }
		// Where the pointer was at the last left-button press that reached a window.
		void     GetPickedPosition(int32_t& x, int32_t& y) const { x = m_lPickedX; y = m_lPickedY; }
		void     SetMouseHandler(PyObject* poHandler)      { m_kMouseHandler.Set(poHandler); }
		bool     IsDragging() const;
		bool     RunMouseWheelAt(int32_t x, int32_t y, bool bUp);
		void     ShowOverInWindowName(bool bOn)            { m_bShowOverInWindowName = bOn; }
		const std::vector<CWindow*>& GetFocusHistory() const { return m_kFocusHistory; }
		const std::vector<CWindow*>& GetLockHistory() const  { return m_kLockHistory; }

		// ---- shared script values, step totals, clock ----
		PyObject* __GetEmptyArgs();							// new reference
		PyObject* __GetInternedName(int iName);				// borrowed; null before the interpreter
		void      SetStepTiming(bool bOn)                  { m_bStepTimingForced = bOn; }	// tests; the bridge's K4_CPU_STEPS otherwise
		bool      IsStepTimingOn() const;
		void      AddStepTicks(int iStep, uint64_t qwTicks) { if (iStep >= 0 && iStep < STEP_COUNT) m_aqwStepTicks[iStep] += qwTicks; }
		static void SetClock(TClock pfnClock);				// tests; null restores ElapsedMSec
		static uint32_t Now();								// the interface's millisecond clock

		// ---- world anchors and boards ----
		void SetWorldAnchorResolver(TWorldAnchorResolver pfnResolver) { m_pfnAnchorResolver = pfnResolver; }
		void __PlaceWorldAnchor(CWindow* pkWindow, bool& rbHidden, float& rfDepthKey);

	private:
		void     __ReportProfileSteps();
		void     __NotifyDestroyWindow(CWindow* pkWindow);
		void     __DeleteWindow(CWindow* pkWindow);
		void     __ReleaseScriptHandle(CWindow* pkWindow);
		void     __SelectTopWindow();
		CWindow* __PressedWindow(int32_t x, int32_t y);	// the window a button press goes to, or null
		void     __ReserveGameFocus(CWindow* pkTop);

		std::unique_ptr<CWindow>                 m_pkRoot;
		std::vector<std::unique_ptr<CLayer>>     m_kLayers;
		std::map<std::string, CWindow*>          m_kLayerByName;
		std::set<CWindow*>                       m_kWindows;			// created here, not yet deleted
		std::vector<CWindow*>                    m_kDestroyQueue;
		PyObject*                                m_poEmptyArgs = nullptr;
		PyObject*                                m_apoNames[NAME_COUNT] = {};

		int32_t  m_lWidth = 0, m_lHeight = 0;
		int32_t  m_lClientWidth = 0, m_lClientHeight = 0;
		bool     m_bScreenSizeSet = false;
		int32_t  m_lMouseX = 0, m_lMouseY = 0;
		int32_t  m_lClientMouseX = 0, m_lClientMouseY = 0;	// the same pointer in client pixels
		int32_t  m_lDragX = 0, m_lDragY = 0;
		int32_t  m_lPickedX = 0, m_lPickedY = 0;
		bool     m_bOnceIgnoreMouseLeftButtonUpEvent = false;
		uint32_t m_dwIgnoreEndTime = 0;
		CScriptObjectRef m_kMouseHandler;
		int32_t  m_iAttaching = 0;
		int32_t  m_iAttachedType = 0, m_iAttachedSlotNumber = 0, m_iAttachedIndex = 0;
		uint8_t  m_byAttachedWidth = 0, m_byAttachedHeight = 0;
		CWindow* m_pkFocusWindow = nullptr;
		std::vector<CWindow*> m_kFocusHistory;
		CWindow* m_pkLockWindow = nullptr;
		CWindow* m_pkWheelTopWindow = nullptr;
		std::vector<CWindow*> m_kLockHistory;
		CWindow* m_pkOverWindow = nullptr;
		CWindow* m_pkLeftCaptureWindow = nullptr;
		CWindow* m_pkRightCaptureWindow = nullptr;
		CWindow* m_pkMiddleCaptureWindow = nullptr;
		std::map<int32_t, CWindow*> m_kKeyDownWindows;
		std::vector<CWindow*> m_kPickAlways;
		bool     m_bPendingGameFocus = false;
		bool     m_bShowOverInWindowName = false;
		std::string m_strLastOverName;
		bool     m_bOutline = false;
		bool     m_bStepTimingForced = false;
		uint64_t m_aqwStepTicks[STEP_COUNT] = {};
		TWorldAnchorResolver m_pfnAnchorResolver = nullptr;
	};
}
