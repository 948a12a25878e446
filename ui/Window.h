#pragma once
// The node of the interface tree: geometry, tree order, the shown state and the script handler
// whose methods the event operations call. A window owns neither its parent, its children nor
// its handler; the window manager creates and deletes windows. Main thread only.
#include "script/PythonUtils.h"

#include <cstdint>
#include <string>
#include <vector>

namespace UI
{
	// The script object a window reports to, held weakly: a handler the interpreter freed counts
	// as none. An object without weak references is held counted instead, until Reset.
	class CWindowHandler
	{
	public:
		CWindowHandler() = default;
		~CWindowHandler() { Reset(); }

		void      Set(PyObject* poBorrowed);	// null resets
		void      Reset();						// nothing once the interpreter is gone
		PyObject* Acquire() const;				// new reference, or null when none or dead
		bool      IsSet() const { return m_poWeak || m_poStrong; }

		CWindowHandler(const CWindowHandler&)            = delete;
		CWindowHandler& operator=(const CWindowHandler&) = delete;

	private:
		PyObject* m_poWeak   = nullptr;
		PyObject* m_poStrong = nullptr;
	};

	class CWindow
	{
	public:
		enum EFlag : uint32_t
		{
			FLAG_MOVABLE      = 1,
			FLAG_LIMIT        = 2,
			FLAG_DRAGABLE     = 8,
			FLAG_ATTACH       = 16,
			FLAG_RESTRICT_X   = 32,
			FLAG_RESTRICT_Y   = 64,
			FLAG_NOT_CAPTURE  = 128,
			FLAG_FLOAT        = 256,
			FLAG_NOT_PICK     = 512,
			FLAG_IGNORE_SIZE  = 1024,
			FLAG_RTL          = 2048,
			FLAG_TOUCH_SCROLL = 4096,
		};
		enum EAlign { HORIZONTAL_ALIGN_LEFT = 0, HORIZONTAL_ALIGN_CENTER = 1, HORIZONTAL_ALIGN_RIGHT = 2,
		              VERTICAL_ALIGN_TOP = 0, VERTICAL_ALIGN_CENTER = 1, VERTICAL_ALIGN_BOTTOM = 2 };
		struct SRect { int32_t left = 0, top = 0, right = 0, bottom = 0; };

		explicit CWindow(PyObject* poHandler);
		virtual ~CWindow();

		static uint32_t Type();	// CRC-32 of "CWindow"

		// ---- tree and geometry ----
		void        SetName(const char* c_szName)            { m_strName = c_szName ? c_szName : ""; }
		const std::string& GetName() const                   { return m_strName; }
		void        Show()                                   { m_bShow = true; }
		void        Hide();									// drops the keyboard focus first
		bool        IsShow() const                           { return m_bShow; }
		bool        IsRendering() const;					// this and every ancestor shown
		void        SetPosition(int32_t x, int32_t y);
		void        GetPosition(int32_t& x, int32_t& y) const { x = m_x; y = m_y; }
		void        SetSize(int32_t w, int32_t h);
		int32_t     GetWidth() const                         { return m_lWidth; }
		int32_t     GetHeight() const                        { return m_lHeight; }
		void        SetHorizontalAlign(int32_t i)            { m_iHorizontalAlign = i; }
		void        SetVerticalAlign(int32_t i)              { m_iVerticalAlign = i; }
		bool        UpdateRect();
		const SRect& GetRect() const                         { return m_rect; }
		void        SetLimitBias(int32_t l, int32_t r, int32_t t, int32_t b) { m_limitBias = {l, t, r, b}; }
		const SRect& GetLimitBias() const                    { return m_limitBias; }
		bool        IsIn(int32_t x, int32_t y) const;
		bool        IsInMouse() const;
		void        AddFlag(uint32_t dw)                     { m_dwFlag |= dw; }
		void        RemoveFlag(uint32_t dw)                  { m_dwFlag &= ~dw; }
		bool        IsFlag(uint32_t dw) const                { return (m_dwFlag & dw) != 0; }
		void        SetFocusable(bool b)                     { m_bFocusable = b; }
		bool        IsFocusable() const                      { return m_bFocusable; }

		void        AddChild(CWindow* pkChild);
		void        DeleteChild(CWindow* pkChild);
		void        SetTop(CWindow* pkChild);
		CWindow*    FindChildByName(const char* c_szName) const;
		CWindow*    GetParent() const                        { return m_pkParent; }
		CWindow*    GetTopWindow();
		const std::vector<CWindow*>& GetChildren() const     { return m_kChildren; }
		CWindow*    PickWindow(int32_t x, int32_t y);
		CWindow*    PickTopWindow(int32_t x, int32_t y) const;
		void        Update();
		void        Render();
		void        Clear();
		void        ClearHandler()                           { m_kHandler.Reset(); }

		// ---- world anchors (boards) ----
		void        SetWorldAnchor(int32_t iId, int32_t iHeight) { m_iAnchorId = iId; m_iAnchorHeight = iHeight; }
		int32_t     GetAnchorId() const                      { return m_iAnchorId; }
		int32_t     GetAnchorHeight() const                  { return m_iAnchorHeight; }
		bool        IsAnchorHidden() const                   { return m_bAnchorHidden; }
		float       GetAnchorDepthKey() const                { return m_fAnchorDepthKey; }
		float       GetBoardDepth() const                    { return m_fBoardDepth; }
		void        SetBoardDepth(float f)                   { m_fBoardDepth = f; }
		void        UpdateWorldAnchor();

		// ---- the scripts' handle (wndMgr): released when the manager destroys the window ----
		void        SetScriptHandle(uint64_t qwHandle)       { m_qwScriptHandle = qwHandle; }
		uint64_t    GetScriptHandle() const                  { return m_qwScriptHandle; }

		// ---- destruction state kept by the manager ----
		bool        IsDestroyed() const                      { return m_bDestroyed; }
		void        __MarkDestroyed()                        { m_bDestroyed = true; }
		void        __Unlink();								// out of every list of the parent that still holds it

		// ---- dispatch walks (the manager's keyboard and IME routing) ----
		CWindow*    __DispatchKeyDown(int32_t iKey);
		bool        __DispatchKeyUp(int32_t iKey);
		bool        __DispatchEscapeKey();
		bool        __DispatchExitKey();
		bool        __DispatchImeTab();
		bool        __DispatchImeReturn();

		// ---- virtual operations, in slot order ----
		virtual void OnRender();
		virtual void OnUpdate();
		virtual void OnChangePosition() {}
		virtual bool OnSetFocus();
		virtual bool OnKillFocus();
		virtual bool OnMouseDrag(int32_t x, int32_t y);
		virtual void OnMouseOverIn();
		virtual void OnMouseOverOut();
		virtual void OnMouseOver() {}
		virtual bool OnDrop();
		virtual bool OnTop();
		virtual bool OnIMEUpdate();
		virtual bool OnMoveWindow(int32_t x, int32_t y);
		virtual bool OnIMETab();
		virtual bool OnIMEReturn();
		virtual bool OnIMEKeyDown(int32_t iKey);
		virtual bool OnIMEChangeCodePage();
		virtual bool OnIMEOpenCandidateList();
		virtual bool OnIMECloseCandidateList();
		virtual bool OnIMEOpenReadingWnd();
		virtual bool OnIMECloseReadingWnd();
		virtual bool OnMouseLeftButtonDown();
		virtual bool OnMouseLeftButtonUp();
		virtual bool OnMouseLeftButtonDoubleClick();
		virtual bool OnMouseRightButtonDown();
		virtual bool OnMouseRightButtonUp();
		virtual bool OnMouseRightButtonDoubleClick();
		virtual bool OnMouseMiddleButtonDown();
		virtual bool OnMouseMiddleButtonUp();
		virtual bool OnKeyDown(int32_t iKey);
		virtual bool OnKeyUp(int32_t iKey);
		virtual bool OnPressEscapeKey();
		virtual bool OnPressExitKey();
		virtual void SetColor(uint32_t /*dwColor*/) {}
		virtual bool IsType(uint32_t dwType) const;
		virtual bool IsWindow() const { return true; }
		virtual bool OnMouseWheelButtonUp();
		virtual bool OnMouseWheelButtonDown();

		CWindow(const CWindow&)            = delete;
		CWindow& operator=(const CWindow&) = delete;

	protected:
		// The three result rules; every helper consumes poArgs (null: the shared empty tuple).
		bool __CallMade(const char* c_szMethod, PyObject* poArgs = nullptr) const;
		bool __CallNumeric(const char* c_szMethod, PyObject* poArgs = nullptr) const;
		bool __CallWheel(const char* c_szMethod) const;
		void __CallFrameEvent(int iName, int iStep) const;
		std::vector<CWindow*> __SnapshotChildren() const     { return m_kChildren; }
		bool __IsRenderingChildBatched() const;
		void __RenderChildren();

		std::string           m_strName;
		int32_t               m_iHorizontalAlign = 0;
		int32_t               m_iVerticalAlign   = 0;
		int32_t               m_x = 0, m_y = 0;
		int32_t               m_lWidth = 0, m_lHeight = 0;
		SRect                 m_rect;
		SRect                 m_limitBias;
		bool                  m_bShow  = false;
		uint32_t              m_dwFlag = 0;
		CWindowHandler        m_kHandler;
		CWindow*              m_pkParent = nullptr;
		std::vector<CWindow*> m_kChildren;
		bool                  m_isUpdatingChildren = false;
		std::vector<CWindow*> m_kReserveDeleteChildren;
		std::vector<CWindow*> m_kReserveTopChildren;
		int32_t               m_iAnchorId       = 0;
		int32_t               m_iAnchorHeight   = 0;
		bool                  m_bAnchorHidden   = false;
		float                 m_fAnchorDepthKey = 1.0f;
		float                 m_fBoardDepth     = 0.0f;
		bool                  m_bFocusable      = false;
		bool                  m_bDestroyed      = false;
		uint64_t              m_qwScriptHandle  = 0;
		CWindow*              m_pkReservedBy    = nullptr;	// the parent whose removal list holds this window

		friend class CWindowManager;
	};

	// One of the five top-level windows under the root; its children are the top-level windows.
	class CLayer : public CWindow
	{
	public:
		CLayer() : CWindow(nullptr) {}
		~CLayer() override = default;
		bool IsWindow() const override { return false; }
	};

	// A float truncated to an integer: NaN gives 0, the rest is clamped to 32 bits.
	int32_t FloatToInt32(double d);
}
