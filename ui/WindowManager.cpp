/*
 * Owns the windows scripts create, the five layers and the root, and runs their frame, sizes and
 * destruction. Destruction has two stages: DestroyWindow marks a window, drops the references to
 * it and queues it, and DestroyPendingWindows later frees it, normally at the start of Update
 * before the tree is walked. The m_kWindows set decides which pointers count as script windows;
 * the root and the layers stay outside it. Sizes exist twice, as client area and as UI size, and
 * pointer coordinates are scaled between them.
 */
#include "ui/WindowManager.h"

#include "ui/GridSlotWindow.h"
#include "ui/SlotWindow.h"
#include "ui/TextWidgets.h"

#include "base/Debug.h"
#include "base/IME.h"
#include "base/Profiler.h"
#include "base/Timer.h"
#include "graphics/BoardBatch.h"
#include "graphics/GraphicDevice.h"

#include <algorithm>
#include <cstring>

namespace UI
{
	namespace
	{
		// The order is the drawing order, rear to front, and the strings are the keys GetLayer
		// accepts.
		const char* const c_aszLayerNames[] = {"GAME", "UI_BOTTOM", "UI", "TOP_MOST", "CURTAIN"};
		// Indexed by the STEP_ values, so the order must match that enumeration.
		const char* const c_aszStepNames[CWindowManager::STEP_COUNT] = {
			"UIStep::PyOnRender", "UIStep::PyOnUpdate", "UIStep::Text", "UIStep::Image", "UIStep::WorldAnchor", "UIStep::BatchFlush"};

		CWindowManager::TClock s_pfnClock = nullptr;

		void EraseAll(std::vector<CWindow*>& rkList, const CWindow* c_pkWindow)
		{
			rkList.erase(std::remove(rkList.begin(), rkList.end(), c_pkWindow), rkList.end());
		}
	}

	void CWindowManager::SetClock(TClock pfnClock) { s_pfnClock = pfnClock; }
	uint32_t CWindowManager::Now() { return s_pfnClock ? s_pfnClock() : ElapsedMSec(); }

	CWindowManager::CWindowManager()
	{
		m_pkRoot = std::make_unique<CWindow>(nullptr);
		m_pkRoot->SetName("root");
		m_pkRoot->Show();
		for (const char* c_szName : c_aszLayerNames)
		{
			auto pkLayer = std::make_unique<CLayer>();
			pkLayer->SetName(c_szName);
			pkLayer->Show();
			m_kLayerByName[c_szName] = pkLayer.get();
			m_pkRoot->AddChild(pkLayer.get());
			// m_kLayers owns the layer; the name map and the root's child list hold plain pointers
			// to it.
			m_kLayers.push_back(std::move(pkLayer));
		}
	}

	// Windows the scripts left behind are deleted here too; the layers and the root go last.
	CWindowManager::~CWindowManager()
	{
		ReleaseScriptObjects();
		DestroyPendingWindows();
		// The set is emptied before the deletes, so a DestroyWindow call from a destructor finds
		// no entry and returns instead of queueing a window this loop deletes.
		std::vector<CWindow*> kLeft(m_kWindows.begin(), m_kWindows.end());
		m_kWindows.clear();
		for (CWindow* pkWindow : kLeft)
		{
			__ReleaseScriptHandle(pkWindow);
			delete pkWindow;
		}
		m_kKeyDownWindows.clear();
		m_kLayerByName.clear();
		// Layers go before the root because a window's destructor erases itself from its parent's
		// lists.
		m_kLayers.clear();
		m_pkRoot.reset();
		m_pkWheelTopWindow = nullptr;
	}

	void CWindowManager::ReleaseScriptObjects()
	{
		for (CWindow* pkWindow : m_kWindows)
			pkWindow->ClearHandler();
		m_kMouseHandler.Reset();
		// Once the interpreter is gone the references cannot be released, so the pointers are
		// merely forgotten below.
		if (Py_IsInitialized())
		{
			Py_XDECREF(m_poEmptyArgs);
			for (PyObject*& rpoName : m_apoNames)
				Py_XDECREF(rpoName);
		}
		m_poEmptyArgs = nullptr;
		std::fill(std::begin(m_apoNames), std::end(m_apoNames), nullptr);
	}

	PyObject* CWindowManager::__GetEmptyArgs()
	{
		// Built on first use. The manager keeps one reference and the caller gets another to
		// consume; the X form of the increment allows for a failed build.
		if (!m_poEmptyArgs)
			m_poEmptyArgs = K4Py_BuildValue("()");
		Py_XINCREF(m_poEmptyArgs);
		return m_poEmptyArgs;
	}

	PyObject* CWindowManager::__GetInternedName(int iName)
	{
		if (iName < 0 || iName >= NAME_COUNT || !Py_IsInitialized())
			return nullptr;
		if (!m_apoNames[iName])
		{
			// The result is borrowed, as the manager holds the reference. After a failure the slot
			// stays null and the next call tries again.
			m_apoNames[iName] = PyUnicode_InternFromString(iName == NAME_ON_RENDER ? "OnRender" : "OnUpdate");
			if (!m_apoNames[iName])
				PyErr_Clear();
		}
		return m_apoNames[iName];
	}

	bool CWindowManager::IsStepTimingOn() const { return m_bStepTimingForced || CGraphicDevice::IsCpuStepsOn(); }

	// ---- the tree ------------------------------------------------------------------------------

	CWindow* CWindowManager::GetLayer(const char* c_szName) const
	{
		if (!c_szName)
			return nullptr;
		auto it = m_kLayerByName.find(c_szName);
		return it == m_kLayerByName.end() ? nullptr : it->second;
	}

	CWindow* CWindowManager::Register(PyObject* poHandler, const char* c_szLayer)
	{
		return RegisterWindow(std::make_unique<CWindow>(poHandler), c_szLayer);
	}

	CTextLine* CWindowManager::RegisterTextLine(PyObject* poHandler, const char* c_szLayer)
	{
		// The cast matches the type created on this same line, and a null from a failed
		// registration stays null.
		return static_cast<CTextLine*>(RegisterWindow(std::make_unique<CTextLine>(poHandler), c_szLayer));
	}

	CNumberLine* CWindowManager::RegisterNumberLine(PyObject* poHandler, const char* c_szLayer)
	{
		return static_cast<CNumberLine*>(RegisterWindow(std::make_unique<CNumberLine>(poHandler), c_szLayer));
	}

	CSlotWindow* CWindowManager::RegisterSlotWindow(PyObject* poHandler, const char* c_szLayer)
	{
		return static_cast<CSlotWindow*>(RegisterWindow(std::make_unique<CSlotWindow>(poHandler), c_szLayer));
	}

	CGridSlotWindow* CWindowManager::RegisterGridSlotWindow(PyObject* poHandler, const char* c_szLayer)
	{
		return static_cast<CGridSlotWindow*>(RegisterWindow(std::make_unique<CGridSlotWindow>(poHandler), c_szLayer));
	}

	CWindow* CWindowManager::RegisterWindow(std::unique_ptr<CWindow> pkWindow, const char* c_szLayer)
	{
		// The layer is looked up while the unique_ptr still owns the window, so an unknown name
		// frees it on return.
		CWindow* pkLayer = GetLayer(c_szLayer);
		if (!pkLayer)
		{
			TraceError("CWindowManager::Register - there is no layer named [%s]", c_szLayer ? c_szLayer : "(null)");
			return nullptr;
		}
		if (!pkWindow)
			return nullptr;
		// From here the m_kWindows entry stands for ownership, and __DeleteWindow or the manager's
		// destructor does the delete.
		CWindow* pkRaw = pkWindow.release();
		m_kWindows.insert(pkRaw);
		pkLayer->AddChild(pkRaw);
		return pkRaw;
	}

	bool CWindowManager::IsLive(const CWindow* c_pkWindow) const
	{
		// The set is searched by address before the window is read, so a pointer to an already
		// deleted window is not dereferenced.
		return c_pkWindow && m_kWindows.count(const_cast<CWindow*>(c_pkWindow)) && !c_pkWindow->IsDestroyed();
	}

	void CWindowManager::__NotifyDestroyWindow(CWindow* pkWindow)
	{
		if (m_pkFocusWindow == pkWindow)
		{
			// Cleared directly rather than through KillFocus, which also keeps DeleteChild from
			// finding this window focused a moment later.
			m_pkFocusWindow = nullptr;
			CIME::SetCaptureInput(false);	// as the scripts' ime.DisableCaptureInput
		}
		// Any further plain window pointer added to the manager belongs in this list, or it would
		// outlive its window.
		for (CWindow** ppkReference : {&m_pkOverWindow, &m_pkLeftCaptureWindow, &m_pkRightCaptureWindow, &m_pkMiddleCaptureWindow,
		                               &m_pkLockWindow, &m_pkWheelTopWindow})
			if (*ppkReference == pkWindow)
				*ppkReference = nullptr;
		EraseAll(m_kLockHistory, pkWindow);
		EraseAll(m_kFocusHistory, pkWindow);
		EraseAll(m_kPickAlways, pkWindow);
		for (auto it = m_kKeyDownWindows.begin(); it != m_kKeyDownWindows.end();)
			it = it->second == pkWindow ? m_kKeyDownWindows.erase(it) : std::next(it);
	}

	// A window destroyed twice is queued once; the layers and the root are not the scripts' to
	// destroy.
	void CWindowManager::DestroyWindow(CWindow* pkWindow)
	{
		if (!pkWindow || pkWindow->IsDestroyed() || !m_kWindows.count(pkWindow))
			return;
		// Marked before anything else so that a nested destroy of the same window returns at the
		// test above.
		pkWindow->__MarkDestroyed();
		__ReleaseScriptHandle(pkWindow);
		__NotifyDestroyWindow(pkWindow);
		// Must precede Clear, which nulls the parent pointer needed here.
		if (CWindow* pkParent = pkWindow->GetParent())
			pkParent->DeleteChild(pkWindow);
		pkWindow->Clear();
		// The delete is put off because a walk in progress may still hold this pointer in its
		// copied child list.
		m_kDestroyQueue.push_back(pkWindow);
	}

	// From here the scripts' number of the window names nothing.
	void CWindowManager::__ReleaseScriptHandle(CWindow* pkWindow)
	{
		if (pkWindow->GetScriptHandle())
			ReleaseScriptHandle(pkWindow->GetScriptHandle());
		// Zero means no handle, so the second call, made from __DeleteWindow, releases nothing
		// twice.
		pkWindow->SetScriptHandle(0);
	}

	void CWindowManager::__DeleteWindow(CWindow* pkWindow)
	{
		__ReleaseScriptHandle(pkWindow);
		pkWindow->__Unlink();	// a parent hidden since the destroy still lists it
		m_kWindows.erase(pkWindow);
		delete pkWindow;
	}

	// A destructor may destroy more windows (a slot window its decorations): the list is taken
	// over until it stays empty.
	void CWindowManager::DestroyPendingWindows()
	{
		while (!m_kDestroyQueue.empty())
		{
			std::vector<CWindow*> kQueue;
			kQueue.swap(m_kDestroyQueue);
			for (CWindow* pkWindow : kQueue)
				__DeleteWindow(pkWindow);
		}
	}

	void CWindowManager::DeleteAllWindows()
	{
		DestroyPendingWindows();
		while (!m_kWindows.empty())
		{
			// The first element is fetched afresh each round, since a destructor may lead to other
			// windows being erased and would invalidate a kept iterator.
			CWindow* pkWindow = *m_kWindows.begin();
			__NotifyDestroyWindow(pkWindow);
			__DeleteWindow(pkWindow);
			DestroyPendingWindows();	// destructors may destroy more
		}
	}

	void CWindowManager::SetParent(CWindow* pkWindow, CWindow* pkParent)
	{
		if (!pkWindow || !pkParent || pkWindow->GetParent() == pkParent)
			return;
		// The climb starts at the new parent itself, so making a window its own parent is refused
		// too. A cycle would make parent climbs such as IsRendering run forever.
		for (CWindow* pkAncestor = pkParent; pkAncestor; pkAncestor = pkAncestor->GetParent())
			if (pkAncestor == pkWindow)
			{
				TraceError("CWindowManager::SetParent - a window cannot become its own descendant's child");
				return;
			}
		// During the old parent's child update this removal is deferred, yet AddChild sets the new
		// parent at once, so the old walk skips the window through IsLiveChild.
		if (CWindow* pkOld = pkWindow->GetParent())
			pkOld->DeleteChild(pkWindow);
		pkParent->AddChild(pkWindow);
	}

	void CWindowManager::SetTopWindow(CWindow* pkWindow)
	{
		if (pkWindow && pkWindow->GetParent())
			pkWindow->GetParent()->SetTop(pkWindow);
	}

	CWindow* CWindowManager::GetGameWindow() const
	{
		CWindow* pkLayer = GetLayer("GAME");
		return pkLayer ? pkLayer->FindChildByName("game") : nullptr;
	}

	// ---- frame ---------------------------------------------------------------------------------

	void CWindowManager::__ReportProfileSteps()
	{
		const uint64_t c_qwFlush = TakeBoardFlushTicks();	// graphics keeps it; taken every frame
		if (IsStepTimingOn())
			AddStepTicks(STEP_BATCH_FLUSH, c_qwFlush);
		// Update calls this first, so the figures cover what was gathered since the previous
		// Update; each counter is reset after reporting.
		for (int i = 0; i < STEP_COUNT; ++i)
		{
			if (m_aqwStepTicks[i] == 0)
				continue;
			ProfAccumulateStep(c_aszStepNames[i], m_aqwStepTicks[i]);
			m_aqwStepTicks[i] = 0;
		}
	}

	void CWindowManager::Update()
	{
		__ReportProfileSteps();
		DestroyPendingWindows();
		m_pkRoot->Update();
	}

	void CWindowManager::Render() { m_pkRoot->Render(); }

	void CWindowManager::RenderWithLayerCallback(const char* c_szLayer, FLayerCallback fn, void* pvArg)
	{
		CWindow* pkLayer = GetLayer(c_szLayer);
		if (!pkLayer || !fn)
		{
			// With an unknown layer everything is drawn and the callback, if given, runs last.
			Render();
			if (fn)
				fn(pvArg);
			return;
		}
		if (!m_pkRoot->IsShow())
		{
			// A hidden root suppresses the drawing but not the callback.
			fn(pvArg);
			return;
		}
		// Layers are drawn directly, without the root's own Render. For "UI" the order is GAME,
		// UI_BOTTOM, UI, callback, TOP_MOST, CURTAIN.
		for (const std::unique_ptr<CLayer>& c_rpkLayer : m_kLayers)
		{
			c_rpkLayer->Render();
			if (c_rpkLayer.get() == pkLayer)
				fn(pvArg);
		}
	}

	void CWindowManager::RenderGameAndCurtain()
	{
		if (!m_pkRoot->IsShow())
			return;
		// The results are used unchecked because the constructor registers both names.
		GetLayer("GAME")->Render();
		GetLayer("CURTAIN")->Render();
	}

	// ---- sizes ---------------------------------------------------------------------------------

	void CWindowManager::SetScreenSize(int32_t w, int32_t h)
	{
		if (w <= 0 || h <= 0)
			return;
		// From now on SetClientSize records the client area but leaves the UI size alone.
		m_bScreenSizeSet = true;
		m_lWidth  = w;
		m_lHeight = h;
		for (const std::unique_ptr<CLayer>& c_rpkLayer : m_kLayers)
			c_rpkLayer->SetSize(w, h);
	}

	// Until the scripts choose a UI size, the UI follows the client area (pointer unscaled).
	void CWindowManager::SetClientSize(int32_t w, int32_t h)
	{
		if (w <= 0 || h <= 0)
			return;
		m_lClientWidth  = w;
		m_lClientHeight = h;
		if (!m_bScreenSizeSet && (m_lWidth != w || m_lHeight != h))
		{
			m_lWidth  = w;
			m_lHeight = h;
			for (const std::unique_ptr<CLayer>& c_rpkLayer : m_kLayers)
				c_rpkLayer->SetSize(w, h);
		}
	}

	float CWindowManager::GetAspect() const
	{
		if (m_lClientWidth <= 0 || m_lClientHeight <= 0)
			return 4.0f / 3.0f;
		return float(m_lClientWidth) / float(m_lClientHeight);
	}

	// The products are taken in 64 bits: large client coordinates times a large UI size
	// overflow 32.
	void CWindowManager::GetClientToScreenScale(float* pfX, float* pfY) const
	{
		// If any of the four sizes is unknown both factors are 1. A UI width of 800 on a client
		// width of 1600 gives 0.5.
		const bool c_bKnown = m_lClientWidth > 0 && m_lClientHeight > 0 && m_lWidth > 0 && m_lHeight > 0;
		if (pfX)
			*pfX = c_bKnown ? float(m_lWidth) / float(m_lClientWidth) : 1.0f;
		if (pfY)
			*pfY = c_bKnown ? float(m_lHeight) / float(m_lClientHeight) : 1.0f;
	}

	void CWindowManager::SetMousePosition(int32_t x, int32_t y)
	{
		// The raw client position is kept even when there is no client width to scale by.
		m_lClientMouseX = x;
		m_lClientMouseY = y;
		if (m_lClientWidth == 0)
			return;
		// Client width 1600 and UI width 800 turn x 501 into 250, as the division truncates.
		m_lMouseX = static_cast<int32_t>(int64_t(x) * m_lWidth / m_lClientWidth);
		if (m_lClientHeight != 0)
			m_lMouseY = static_cast<int32_t>(int64_t(y) * m_lHeight / m_lClientHeight);
	}

	void CWindowManager::ClientToScreen(int32_t* piX, int32_t* piY) const
	{
		// Converts in place; a null pointer or an unknown client size leaves that axis alone. The
		// quotient is clamped to 32 bits.
		if (piX && m_lClientWidth > 0)
			*piX = FloatToInt32(double(int64_t(*piX) * m_lWidth / m_lClientWidth));
		if (piY && m_lClientHeight > 0)
			*piY = FloatToInt32(double(int64_t(*piY) * m_lHeight / m_lClientHeight));
	}

	void CWindowManager::ScreenToClient(int32_t* piX, int32_t* piY) const
	{
		// Not an exact inverse of ClientToScreen: with client width 1600 and UI width 800, 501
		// becomes 250 and comes back as 500.
		if (piX && m_lWidth > 0 && m_lClientWidth > 0)
			*piX = FloatToInt32(double(int64_t(*piX) * m_lClientWidth / m_lWidth));
		if (piY && m_lHeight > 0 && m_lClientHeight > 0)
			*piY = FloatToInt32(double(int64_t(*piY) * m_lClientHeight / m_lHeight));
	}

	// ---- world anchors ---------------------------------------------------------------------------

	void CWindowManager::__PlaceWorldAnchor(CWindow* pkWindow, bool& rbHidden, float& rfDepthKey)
	{
		if (!m_pfnAnchorResolver || !pkWindow)
			return;
		const bool c_bTimed = IsStepTimingOn() && IsProfilerOn();
		const uint64_t c_qwStart = c_bTimed ? ProfileNow() : 0;
		// The pair (-100, -100) stands for no position: if both values are still that after the
		// resolver, the anchor counts as hidden. One coordinate alone at -100 does not.
		int32_t x = -100, y = -100;
		float fKey = 1.0f;
		m_pfnAnchorResolver(pkWindow->GetAnchorId(), pkWindow->GetAnchorHeight(), &x, &y, &fKey);
		rbHidden = x == -100 && y == -100;
		rfDepthKey = fKey;
		// Centres the window on the point: x 400 and width 101 give 400 - 50 = 350. Subtracting in
		// double avoids integer overflow before the clamp.
		pkWindow->SetPosition(FloatToInt32(double(x) - pkWindow->GetWidth() / 2), FloatToInt32(double(y) - pkWindow->GetHeight() / 2));
		if (c_bTimed)
			AddStepTicks(STEP_WORLD_ANCHOR, ProfileNow() - c_qwStart);
	}

}
