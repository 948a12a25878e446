/*
 * Implements a node of the interface tree: it places rectangles, orders and picks children, runs
 * the per-frame update and draw, routes keys and turns events into calls on a Python object. The
 * end of m_kChildren is the front, so drawing goes forward through the list while picking and key
 * routing go backward. Scripts can run in the middle of the update, draw and key walks, so those
 * use a copied list filtered by IsLiveChild. Removals and raises requested while children update
 * wait in reserve lists, and the manager frees destroyed windows later through its queue.
 */
#include "ui/Window.h"

#include "ui/Boards.h"
#include "ui/WindowManager.h"

#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/Profiler.h"
#include "graphics/GraphicDevice.h"
#include "graphics/Screen.h"
#include "graphics/StateManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace UI
{
	// The range tests come before the cast because converting NaN or an out-of-range double to
	// int32_t is undefined behaviour. 2147483646.9 passes them and truncates to 2147483646.
	int32_t FloatToInt32(double d)
	{
		if (std::isnan(d))
			return 0;
		if (d >= 2147483647.0)
			return INT32_MAX;
		if (d <= -2147483648.0)
			return INT32_MIN;
		return static_cast<int32_t>(d);
	}

	namespace
	{
		int32_t ClampToInt32(int64_t v)
		{
			return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
		}

		// Compares addresses without reading the windows, drops duplicates too, and does nothing
		// when the window is absent, so callers need no membership test.
		void EraseAll(std::vector<CWindow*>& rkList, const CWindow* c_pkWindow)
		{
			rkList.erase(std::remove(rkList.begin(), rkList.end(), c_pkWindow), rkList.end());
		}

		bool Contains(const std::vector<CWindow*>& c_rkList, const CWindow* c_pkWindow)
		{
			return std::find(c_rkList.begin(), c_rkList.end(), c_pkWindow) != c_rkList.end();
		}

		CWindowManager* Manager() { return CWindowManager::InstancePtr(); }

		// A child of this walk: still linked here and not destroyed since the walk began.
		bool IsLiveChild(const CWindow* c_pkChild, const CWindow* c_pkParent)
		{
			// Reads the child itself, so a destroyed window must still be allocated here;
			// DestroyWindow marks and queues it, and the delete waits for DestroyPendingWindows.
			return !c_pkChild->IsDestroyed() && c_pkChild->GetParent() == c_pkParent;
		}
	}

	// ---- the handler ---------------------------------------------------------------------------

	void CWindowHandler::Set(PyObject* poBorrowed)
	{
		// The old reference goes first, so passing null or calling after interpreter shutdown
		// still leaves the handler empty.
		Reset();
		if (!poBorrowed || !Py_IsInitialized())
			return;
		if (PyType_SUPPORTS_WEAKREFS(Py_TYPE(poBorrowed)))
		{
			m_poWeak = PyWeakref_NewRef(poBorrowed, nullptr);
			if (m_poWeak)
				return;
			// A failed PyWeakref_NewRef leaves a Python error pending; it is cleared so that it
			// does not surface in a later, unrelated call. The counted reference below then takes
			// over.
			PyErr_Clear();
		}
		Py_INCREF(poBorrowed);
		m_poStrong = poBorrowed;
	}

	void CWindowHandler::Reset()
	{
		// The fields are emptied before the references are dropped: releasing the last one can run
		// Python code that comes back to this handler, which must then look unset.
		PyObject* poWeak   = m_poWeak;
		PyObject* poStrong = m_poStrong;
		m_poWeak = m_poStrong = nullptr;
		if (!Py_IsInitialized())
			return;
		Py_XDECREF(poWeak);
		Py_XDECREF(poStrong);
	}

	PyObject* CWindowHandler::Acquire() const
	{
		if (!Py_IsInitialized())
			return nullptr;
		if (m_poStrong)
		{
			Py_INCREF(m_poStrong);
			return m_poStrong;
		}
		if (!m_poWeak)
			return nullptr;
		// PyWeakref_GetObject gives a borrowed reference, and None once the object is dead. The
		// increment below makes it the caller's own, to be released with Py_DECREF.
		PyObject* poObject = PyWeakref_GetObject(m_poWeak);
		if (!poObject || poObject == Py_None)
			return nullptr;
		Py_INCREF(poObject);
		return poObject;
	}

	// ---- construction --------------------------------------------------------------------------

	CWindow::CWindow(PyObject* poHandler)
	{
		m_kHandler.Set(poHandler);
	}

	CWindow::~CWindow()
	{
		// m_pkReservedBy and m_pkParent can name different windows, for example after a move
		// during the old parent's update, so both are unlinked separately.
		__Unlink();
		if (m_pkParent)
		{
			EraseAll(m_pkParent->m_kChildren, this);
			EraseAll(m_pkParent->m_kReserveTopChildren, this);
		}
		// Children are not deleted here, just orphaned. The comparison leaves alone a child that
		// still stands in this list but already belongs to another parent.
		for (CWindow* pkChild : m_kChildren)
			if (pkChild->m_pkParent == this)
				pkChild->m_pkParent = nullptr;
		for (CWindow* pkChild : m_kReserveDeleteChildren)
			if (pkChild->m_pkReservedBy == this)
				pkChild->m_pkReservedBy = nullptr;
	}

	uint32_t CWindow::Type()
	{
		// Computed on the first call and kept; 7 is the length of "CWindow" without its
		// terminator.
		static const uint32_t s_c_dwType = GetCRC32("CWindow", 7);
		return s_c_dwType;
	}

	bool CWindow::IsType(uint32_t dwType) const { return dwType == Type(); }

	void CWindow::__Unlink()
	{
		// Set from a deferred DeleteChild until the holder's next shown Update or its Clear. Since
		// Clear on this window nulls m_pkParent, this pointer is then the one way back to the
		// lists that still contain it.
		CWindow* pkHolder = m_pkReservedBy;
		m_pkReservedBy = nullptr;
		if (!pkHolder)
			return;
		EraseAll(pkHolder->m_kChildren, this);
		EraseAll(pkHolder->m_kReserveDeleteChildren, this);
		EraseAll(pkHolder->m_kReserveTopChildren, this);
	}

	// ---- geometry ------------------------------------------------------------------------------

	void CWindow::Hide()
	{
		if (CWindowManager* pkManager = Manager(); pkManager && pkManager->GetFocus() == this)
			pkManager->KillFocus();
		m_bShow = false;
	}

	bool CWindow::IsRendering() const
	{
		// One hidden ancestor is enough for false, because Render stops at a hidden window and
		// does not reach its children.
		for (const CWindow* pkWindow = this; pkWindow; pkWindow = pkWindow->m_pkParent)
			if (!pkWindow->m_bShow)
				return false;
		return true;
	}

	void CWindow::SetPosition(int32_t x, int32_t y)
	{
		m_x = x;
		m_y = y;
		UpdateRect();
	}

	void CWindow::SetSize(int32_t w, int32_t h)
	{
		// Right and bottom follow at once, but left, top and the children's rectangles stay as
		// they were until UpdateRect runs. That matters for a centred window, whose left depends
		// on its width.
		m_lWidth  = w;
		m_lHeight = h;
		m_rect.right  = ClampToInt32(int64_t(m_rect.left) + w);
		m_rect.bottom = ClampToInt32(int64_t(m_rect.top) + h);
	}

	// Halves and differences round toward zero, as integer division does; sums are taken in 64
	// bits and clamped so extreme sizes cannot overflow.
	bool CWindow::UpdateRect()
	{
		// With a parent at top 100 and height 600, a window of height 50 and m_y 10 lands at 10 +
		// 550 / 2 + 100 = 385 when centred. Aligned to the bottom it lands at 600 - 10 + 100 =
		// 690: m_y then measures from the parent's bottom up to the window's top edge.
		int64_t top = m_y;
		int64_t left = m_x;
		if (m_pkParent)
		{
			const int64_t c_lParentWidth  = m_pkParent->m_lWidth;
			const int64_t c_lParentHeight = m_pkParent->m_lHeight;
			if (m_iVerticalAlign == VERTICAL_ALIGN_CENTER)
				top = m_y + (c_lParentHeight - m_lHeight) / 2;
			else if (m_iVerticalAlign == VERTICAL_ALIGN_BOTTOM)
				top = c_lParentHeight - m_y;
			top += m_pkParent->m_rect.top;

			// Each width is halved on its own, unlike the vertical case. Parent 100 and window 51
			// give 50 - 25 = 25, where halving the difference would give 24.
			if (m_iHorizontalAlign == HORIZONTAL_ALIGN_CENTER)
				left = m_x + (c_lParentWidth / 2 - int64_t(m_lWidth) / 2);
			else if (m_iHorizontalAlign == HORIZONTAL_ALIGN_RIGHT)
				left = std::llabs(c_lParentWidth) - m_x;
			// Both branches arrive at the parent's left edge. A parent with left 300 and width
			// -200 has right 100, and 200 + 100 is 300 again.
			left += c_lParentWidth > 0 ? int64_t(m_pkParent->m_rect.left) : std::llabs(c_lParentWidth) + m_pkParent->m_rect.right;
		}
		m_rect.top    = ClampToInt32(top);
		m_rect.bottom = ClampToInt32(top + m_lHeight);
		m_rect.left   = ClampToInt32(left);
		m_rect.right  = ClampToInt32(left + m_lWidth);

		// The window's own rectangle must be stored before this loop, since the children read it
		// through m_pkParent. Indexing with a fresh size check tolerates an OnChangePosition
		// override that alters the list.
		for (size_t i = 0; i < m_kChildren.size(); ++i)
			m_kChildren[i]->UpdateRect();
		OnChangePosition();
		return true;
	}

	// All four edges count as inside, so left 0 and width 10 accept x from 0 to 10. A negative
	// width puts right before left and nothing matches, which is why PickWindow tests for it
	// separately.
	bool CWindow::IsIn(int32_t x, int32_t y) const
	{
		return x >= m_rect.left && x <= m_rect.right && y >= m_rect.top && y <= m_rect.bottom;
	}

	bool CWindow::IsInMouse() const
	{
		CWindowManager* pkManager = Manager();
		if (!pkManager)
			return false;
		int32_t x = 0, y = 0;
		pkManager->GetMousePosition(x, y);
		return IsIn(x, y);
	}

	// ---- tree ----------------------------------------------------------------------------------

	void CWindow::AddChild(CWindow* pkChild)
	{
		if (!pkChild)
			return;
		// Appending makes the child frontmost. A former parent's list is not touched, so a move
		// goes through CWindowManager::SetParent, which detaches first. The child's rectangle is
		// not recomputed either.
		m_kChildren.push_back(pkChild);
		pkChild->m_pkParent = this;
	}

	void CWindow::DeleteChild(CWindow* pkChild)
	{
		if (!pkChild)
			return;
		EraseAll(m_kReserveTopChildren, pkChild);
		if (m_isUpdatingChildren)
		{
			// While the children are being updated the child stays in m_kChildren and is noted for
			// removal at the start of the next Update. On both paths m_pkParent is left as it is:
			// SetParent replaces it through AddChild, DestroyWindow clears it through Clear.
			m_kReserveDeleteChildren.push_back(pkChild);
			pkChild->m_pkReservedBy = this;
			return;
		}
		if (CWindowManager* pkManager = Manager(); pkManager && pkManager->GetFocus() == pkChild)
			pkManager->KillFocus();
		EraseAll(m_kChildren, pkChild);
	}

	void CWindow::SetTop(CWindow* pkChild)
	{
		if (!pkChild || !pkChild->IsFlag(FLAG_FLOAT))
			return;
		if (m_isUpdatingChildren)
		{
			// A repeated request moves to the end: raising A, B, then A again leaves B, A, so A
			// finishes in front.
			EraseAll(m_kReserveTopChildren, pkChild);
			m_kReserveTopChildren.push_back(pkChild);
			return;
		}
		auto it = std::find(m_kChildren.begin(), m_kChildren.end(), pkChild);
		if (it == m_kChildren.end())
		{
			TraceError(" CWindow::SetTop - Failed to find child window\n");
			return;
		}
		// A child already in front is not moved, but its OnTop still runs.
		if (it + 1 != m_kChildren.end())
		{
			m_kChildren.erase(it);
			m_kChildren.push_back(pkChild);
		}
		pkChild->OnTop();
	}

	CWindow* CWindow::FindChildByName(const char* c_szName) const
	{
		if (!c_szName)
			return nullptr;
		// Looks at direct children only and returns the rearmost one when names repeat.
		for (CWindow* pkChild : m_kChildren)
			if (pkChild->m_strName == c_szName)
				return pkChild;
		return nullptr;
	}

	CWindow* CWindow::GetTopWindow()
	{
		CWindow* pkWindow = this;
		// CLayer answers false to IsWindow, so the climb from an ordinary window ends just below
		// its layer.
		while (pkWindow->m_pkParent && pkWindow->m_pkParent->IsWindow())
			pkWindow = pkWindow->m_pkParent;
		return pkWindow;
	}

	CWindow* CWindow::PickWindow(int32_t x, int32_t y)
	{
		for (auto it = m_kChildren.rbegin(); it != m_kChildren.rend(); ++it)
		{
			CWindow* pkChild = *it;
			if (!pkChild->m_bShow || pkChild->m_bDestroyed)
				continue;
			// FLAG_IGNORE_SIZE and negative widths let the search enter a child whose rectangle
			// misses the point. A child that yields null, being FLAG_NOT_PICK with nothing picked
			// inside, lets the siblings behind it be tried.
			if (pkChild->IsFlag(FLAG_IGNORE_SIZE) || pkChild->IsIn(x, y) || pkChild->m_lWidth < 0)
				if (CWindow* pkPicked = pkChild->PickWindow(x, y))
					return pkPicked;
		}
		// This window's own rectangle is not tested here; the caller has done so or chosen to
		// ignore it.
		return IsFlag(FLAG_NOT_PICK) ? nullptr : this;
	}

	CWindow* CWindow::PickTopWindow(int32_t x, int32_t y) const
	{
		// Stays at the direct children and requires a real hit: neither FLAG_IGNORE_SIZE nor a
		// negative width helps here.
		for (auto it = m_kChildren.rbegin(); it != m_kChildren.rend(); ++it)
		{
			CWindow* pkChild = *it;
			if (pkChild->m_bShow && !pkChild->m_bDestroyed && pkChild->IsIn(x, y) && !pkChild->IsFlag(FLAG_NOT_PICK))
				return pkChild;
		}
		return nullptr;
	}

	// Scripts called from here may change the tree: the walk goes over a copy of the children
	// and skips windows destroyed or moved elsewhere meanwhile.
	void CWindow::Update()
	{
		if (!m_bShow)
			return;
		// Carries out the removals put off during the previous update, before the children are
		// copied. A hidden window returns above and keeps its list, so __Unlink has to cope with a
		// window still noted there.
		for (CWindow* pkReserved : m_kReserveDeleteChildren)
		{
			EraseAll(m_kChildren, pkReserved);
			if (pkReserved->m_pkReservedBy == this)
				pkReserved->m_pkReservedBy = nullptr;
		}
		m_kReserveDeleteChildren.clear();

		if (m_iAnchorId != 0)
			UpdateWorldAnchor();
		OnUpdate();

		// From here until the flag drops, DeleteChild and SetTop on this window queue their work
		// instead of changing m_kChildren.
		m_isUpdatingChildren = true;
		for (CWindow* pkChild : __SnapshotChildren())
			if (IsLiveChild(pkChild, this))
				pkChild->Update();
		m_isUpdatingChildren = false;

		if (!m_kReserveTopChildren.empty())
		{
			std::vector<CWindow*> kRaise;
			// The list is swapped out because SetTop calls OnTop, whose script may ask for more
			// raises. The Contains test covers a raise requested after a removal; DeleteChild
			// itself cancels only earlier ones.
			kRaise.swap(m_kReserveTopChildren);
			for (CWindow* pkWindow : kRaise)
				if (!Contains(m_kReserveDeleteChildren, pkWindow) && IsLiveChild(pkWindow, this))
					SetTop(pkWindow);
		}
	}

	void CWindow::Render()
	{
		if (!m_bShow)
			return;
		bool bPhase = false;
		if (CGraphicDevice::IsSplitViewsOn())
		{
			if (PyObject* poHandler = m_kHandler.Acquire())
			{
				CGraphicDevice::BeginPhase(Py_TYPE(poHandler)->tp_name);
				Py_DECREF(poHandler);
				// Remembered so that EndPhase matches BeginPhase even if the handler or the
				// split-view setting changes while drawing.
				bPhase = true;
			}
		}
		OnRender();
		CWindowManager* pkManager = Manager();
		if (pkManager && pkManager->IsOutlineOn() && CStateManager::IsInstance())
		{
			// Drawn after the window's own content and before its children, so children can cover
			// the outline.
			CScreen kScreen;
			kScreen.SetDiffuseColor(1.0f, 1.0f, 1.0f, 1.0f);
			kScreen.RenderBox2d(float(m_rect.left), float(m_rect.top), float(m_rect.right), float(m_rect.bottom), 0.0f);
		}
		__RenderChildren();
		if (bPhase)
			CGraphicDevice::EndPhase();
	}

	void CWindow::__RenderChildren()
	{
		const std::vector<CWindow*> c_kChildren = __SnapshotChildren();
		// A true result from RenderBoardChildren means the loop below is skipped; otherwise the
		// children are drawn one by one, rear to front.
		if (CWindowManager* pkManager = Manager(); pkManager && RenderBoardChildren(*this, c_kChildren, pkManager->IsStepTimingOn()))
			return;
		for (CWindow* pkChild : c_kChildren)
			if (IsLiveChild(pkChild, this))
				pkChild->Render();
	}

	void CWindow::Clear()
	{
		CWindowManager* pkManager = Manager();
		for (CWindow* pkChild : __SnapshotChildren())
		{
			// A child moved to another parent can still be listed here and must keep its state.
			// The others are cleared recursively but not deleted; they remain in the manager's
			// window set.
			if (pkChild->m_pkParent != this)
				continue;
			if (pkManager && pkManager->GetFocus() == pkChild)
				pkManager->KillFocus();
			pkChild->Clear();
		}
		m_kChildren.clear();
		m_kReserveTopChildren.clear();
		for (CWindow* pkReserved : m_kReserveDeleteChildren)
			if (pkReserved->m_pkReservedBy == this)
				pkReserved->m_pkReservedBy = nullptr;
		m_kReserveDeleteChildren.clear();
		// The parent's list may still hold this window, but with no parent it fails IsLiveChild
		// there. m_pkReservedBy is left set for __Unlink.
		m_pkParent = nullptr;
		ClearHandler();
		Hide();
	}

	void CWindow::UpdateWorldAnchor()
	{
		CWindowManager* pkManager = Manager();
		if (!pkManager)
			return;
		// The manager writes the hidden state and depth key through these references and moves the
		// window; without a resolver it changes nothing.
		pkManager->__PlaceWorldAnchor(this, m_bAnchorHidden, m_fAnchorDepthKey);
	}

	// ---- dispatch walks ------------------------------------------------------------------------

	CWindow* CWindow::__DispatchKeyDown(int32_t iKey)
	{
		// The window is asked before its children, and the one that accepts is returned so the
		// caller knows the receiver, not just that the key was used.
		if (OnKeyDown(iKey))
			return this;
		const std::vector<CWindow*> c_kChildren = __SnapshotChildren();
		for (auto it = c_kChildren.rbegin(); it != c_kChildren.rend(); ++it)
			if (IsLiveChild(*it, this) && (*it)->m_bShow)
				if (CWindow* pkReceiver = (*it)->__DispatchKeyDown(iKey))
					return pkReceiver;
		return nullptr;
	}

	bool CWindow::__DispatchKeyUp(int32_t iKey)
	{
		if (OnKeyUp(iKey))
			return true;
		const std::vector<CWindow*> c_kChildren = __SnapshotChildren();
		for (auto it = c_kChildren.rbegin(); it != c_kChildren.rend(); ++it)
			if (IsLiveChild(*it, this) && (*it)->m_bShow && (*it)->__DispatchKeyUp(iKey))
				return true;
		return false;
	}

	bool CWindow::__DispatchEscapeKey()
	{
		// Children come before the window itself, the reverse of key down, so the frontmost,
		// deepest window can take Escape first.
		const std::vector<CWindow*> c_kChildren = __SnapshotChildren();
		for (auto it = c_kChildren.rbegin(); it != c_kChildren.rend(); ++it)
			if (IsLiveChild(*it, this) && (*it)->m_bShow && (*it)->__DispatchEscapeKey())
				return true;
		return OnPressEscapeKey();
	}

	// Hidden children are walked too: a shown window inside a hidden parent still answers.
	bool CWindow::__DispatchExitKey()
	{
		const std::vector<CWindow*> c_kChildren = __SnapshotChildren();
		for (auto it = c_kChildren.rbegin(); it != c_kChildren.rend(); ++it)
		{
			CWindow* pkChild = *it;
			if (!IsLiveChild(pkChild, this))
				continue;
			if (pkChild->__DispatchExitKey())
				return true;
			// Liveness is tested again because a script run during the descent may have destroyed
			// or moved the child. A window's own OnPressExitKey is called from its parent's walk,
			// not from its own.
			if (IsLiveChild(pkChild, this) && pkChild->m_bShow && pkChild->OnPressExitKey())
				return true;
		}
		return false;
	}

	bool CWindow::__DispatchImeTab()
	{
		// Visibility is tested on entry here, so the loop below needs no m_bShow check for the
		// children.
		if (!m_bShow)
			return false;
		if (OnIMETab())
			return true;
		const std::vector<CWindow*> c_kChildren = __SnapshotChildren();
		for (auto it = c_kChildren.rbegin(); it != c_kChildren.rend(); ++it)
			if (IsLiveChild(*it, this) && (*it)->__DispatchImeTab())
				return true;
		return false;
	}

	bool CWindow::__DispatchImeReturn()
	{
		if (!m_bShow)
			return false;
		if (OnIMEReturn())
			return true;
		const std::vector<CWindow*> c_kChildren = __SnapshotChildren();
		for (auto it = c_kChildren.rbegin(); it != c_kChildren.rend(); ++it)
			if (IsLiveChild(*it, this) && (*it)->__DispatchImeReturn())
				return true;
		return false;
	}

	// ---- handler calls -------------------------------------------------------------------------

	namespace
	{
		PyObject* EmptyArgs()
		{
			// Both branches give a new reference, so the call helpers can consume the tuple the
			// same way in either case.
			if (CWindowManager* pkManager = Manager())
				return pkManager->__GetEmptyArgs();
			return PyTuple_New(0);
		}
	}

	bool CWindow::__CallMade(const char* c_szMethod, PyObject* poArgs) const
	{
		// The reference held across the call keeps the script object alive even if the script
		// destroys this window and its handler is reset meanwhile.
		PyObject* poHandler = m_kHandler.Acquire();
		if (!poHandler)
		{
			// The arguments were built before the handler proved dead, so they are released here
			// to keep the rule that poArgs is consumed.
			Py_XDECREF(poArgs);
			return false;
		}
		const bool c_bMade = PyCallMethod(poHandler, c_szMethod, poArgs ? poArgs : EmptyArgs());
		Py_DECREF(poHandler);
		return c_bMade;
	}

	bool CWindow::__CallNumeric(const char* c_szMethod, PyObject* poArgs) const
	{
		PyObject* poHandler = m_kHandler.Acquire();
		if (!poHandler)
		{
			Py_XDECREF(poArgs);
			return false;
		}
		int iResult = 0;
		const bool c_bNumber = __CallScriptMethodReturnInt(poHandler, c_szMethod, poArgs ? poArgs : EmptyArgs(), &iResult);
		Py_DECREF(poHandler);
		// True needs both a numeric result and a value other than zero; a failed call counts as
		// not handled.
		return c_bNumber && iResult != 0;
	}

	bool CWindow::__CallWheel(const char* c_szMethod) const
	{
		PyObject* poHandler = m_kHandler.Acquire();
		if (!poHandler)
			return false;
		bool bResult = false;
		const bool c_bMade = __CallScriptMethodReturnBool(poHandler, c_szMethod, EmptyArgs(), &bResult);
		Py_DECREF(poHandler);
		return c_bMade && bResult;
	}

	void CWindow::__CallFrameEvent(int iName, int iStep) const
	{
		if (!m_bShow || !m_kHandler.IsSet())
			return;
		PyObject* poHandler = m_kHandler.Acquire();
		if (!poHandler)
			return;
		CWindowManager* pkManager = Manager();
		const bool c_bTimed = pkManager && pkManager->IsStepTimingOn() && IsProfilerOn();
		const uint64_t c_qwStart = c_bTimed ? ProfileNow() : 0;
		// The interned name is borrowed from the manager and spares building a string for each
		// call. Without a manager or a name the plain C string is used.
		if (PyObject* poName = pkManager ? pkManager->__GetInternedName(iName) : nullptr)
			__CallScriptMethodByNameObject(poHandler, poName, EmptyArgs());
		else
			PyCallMethod(poHandler, iName == CWindowManager::NAME_ON_RENDER ? "OnRender" : "OnUpdate", EmptyArgs());
		if (c_bTimed)
			pkManager->AddStepTicks(iStep, ProfileNow() - c_qwStart);
		Py_DECREF(poHandler);
	}

	// Arguments are built only for a window with a handler.
	#define K4_UI_ARGS(...) (m_kHandler.IsSet() ? K4Py_BuildValue(__VA_ARGS__) : nullptr)

	void CWindow::OnRender() { __CallFrameEvent(CWindowManager::NAME_ON_RENDER, CWindowManager::STEP_PY_ON_RENDER); }
	void CWindow::OnUpdate() { __CallFrameEvent(CWindowManager::NAME_ON_UPDATE, CWindowManager::STEP_PY_ON_UPDATE); }

	// Events sent through __CallMade report on the call itself; the script's return value is not
	// passed on.
	bool CWindow::OnSetFocus()                    { return __CallMade("OnSetFocus"); }
	bool CWindow::OnKillFocus()                   { return __CallMade("OnKillFocus"); }
	bool CWindow::OnMouseDrag(int32_t x, int32_t y) { return m_kHandler.IsSet() && __CallMade("OnMouseDrag", K4_UI_ARGS("(ii)", x, y)); }
	void CWindow::OnMouseOverIn()                 { __CallMade("OnMouseOverIn"); }
	void CWindow::OnMouseOverOut()                { __CallMade("OnMouseOverOut"); }
	bool CWindow::OnDrop()                        { return __CallMade("OnDrop"); }
	bool CWindow::OnTop()                         { return __CallMade("OnTop"); }
	bool CWindow::OnIMEUpdate()                   { return __CallMade("OnIMEUpdate"); }
	bool CWindow::OnMoveWindow(int32_t x, int32_t y) { return m_kHandler.IsSet() && __CallMade("OnMoveWindow", K4_UI_ARGS("(ii)", x, y)); }
	bool CWindow::OnIMETab()                      { return __CallNumeric("OnIMETab"); }
	bool CWindow::OnIMEReturn()                   { return __CallNumeric("OnIMEReturn"); }
	bool CWindow::OnIMEKeyDown(int32_t iKey)      { return m_kHandler.IsSet() && __CallNumeric("OnIMEKeyDown", K4_UI_ARGS("(i)", iKey)); }
	bool CWindow::OnIMEChangeCodePage()           { return __CallNumeric("OnIMEChangeCodePage"); }
	bool CWindow::OnIMEOpenCandidateList()        { return __CallNumeric("OnIMEOpenCandidateList"); }
	bool CWindow::OnIMECloseCandidateList()       { return __CallNumeric("OnIMECloseCandidateList"); }
	bool CWindow::OnIMEOpenReadingWnd()           { return __CallNumeric("OnIMEOpenReadingWnd"); }
	bool CWindow::OnIMECloseReadingWnd()          { return __CallNumeric("OnIMECloseReadingWnd"); }
	bool CWindow::OnMouseLeftButtonDown()         { return __CallNumeric("OnMouseLeftButtonDown"); }
	// Returns true even when no handler was reached, unlike the other button events, which follow
	// the script's number.
	bool CWindow::OnMouseLeftButtonUp()           { __CallMade("OnMouseLeftButtonUp"); return true; }
	bool CWindow::OnMouseLeftButtonDoubleClick()  { return __CallNumeric("OnMouseLeftButtonDoubleClick"); }
	bool CWindow::OnMouseRightButtonDown()        { return __CallNumeric("OnMouseRightButtonDown"); }
	bool CWindow::OnMouseRightButtonUp()          { return __CallNumeric("OnMouseRightButtonUp"); }
	bool CWindow::OnMouseRightButtonDoubleClick() { return __CallNumeric("OnMouseRightButtonDoubleClick"); }
	bool CWindow::OnMouseMiddleButtonDown()       { return __CallNumeric("OnMouseMiddleButtonDown"); }
	bool CWindow::OnMouseMiddleButtonUp()         { return __CallNumeric("OnMouseMiddleButtonUp"); }
	bool CWindow::OnKeyDown(int32_t iKey)         { return m_kHandler.IsSet() && __CallNumeric("OnKeyDown", K4_UI_ARGS("(i)", iKey)); }
	bool CWindow::OnKeyUp(int32_t iKey)           { return m_kHandler.IsSet() && __CallNumeric("OnKeyUp", K4_UI_ARGS("(i)", iKey)); }
	bool CWindow::OnPressEscapeKey()              { return __CallNumeric("OnPressEscapeKey"); }
	bool CWindow::OnPressExitKey()                { return __CallNumeric("OnPressExitKey"); }
	bool CWindow::OnMouseWheelButtonUp()          { return __CallWheel("OnMouseWheelButtonUp"); }
	bool CWindow::OnMouseWheelButtonDown()        { return __CallWheel("OnMouseWheelButtonDown"); }

	#undef K4_UI_ARGS
}
