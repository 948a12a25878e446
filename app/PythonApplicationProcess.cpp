// The frame loop and one frame: network, input, camera, resources, the script's Update handler
// and the window tree, then (unless the limiter says otherwise) the drawing, the present and
// the limiter's sleep.
#include "app/PythonApplication.h"
#include "app/NetworkQuality.h"
#include "app/PythonIME.h"
#include "app/PythonResource.h"
#include "app/PythonSystem.h"
#include "stream/PythonNetworkStream.h"
#include "base/Timer.h"
#include "graphics/PythonGraphic.h"
#include "net/AccountConnector.h"
#include "social/GuildMarkDownloader.h"
#include "social/GuildMarkUploader.h"
#include "ui/TouchControls.h"
#include "ui/WindowManager.h"
#include "world/PythonBackground.h"

#include "graphics/SpecularTransform.h"
#include "app/WebBrowser.h"
#include "base/Profiler.h"
#include "graphics/GraphicDevice.h"
#include "graphics/StateManager.h"
#include "platform/Env.h"
#include "platform/ProcessMemory.h"
#include "platform/Time.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
	// The heap trace, an aid for long runs by hand: with K4_HEAP_TRACE=N (1 to 1000000), every
	// N drawn frames one line on the standard error with the C heap's allocated and committed
	// bytes and the resident set, so that a run of many frames shows where memory steps.
	uint32_t HeapTraceInterval()
	{
		// The lambda runs on the first call only, so the environment is read once and a later
		// change to the variable has no effect in this run.
		static const uint32_t s_uInterval = []
		{
			std::string strValue;
			// Seven characters are enough for the upper limit 1000000, and the cut keeps strtol
			// far from overflow. An unset variable gives 0, which means no trace.
			if (!platform::GetEnv("K4_HEAP_TRACE", strValue) || strValue.size() > 7)
				return 0u;
			const long c_lValue = std::strtol(strValue.c_str(), nullptr, 10);
			// Text without a leading number, zero, a negative or a value above the limit all
			// become 0. The caller tests for that 0 before it calls TraceHeapEvery, which divides
			// by the interval.
			return c_lValue > 0 && c_lValue <= 1000000 ? uint32_t(c_lValue) : 0u;
		}();
		return s_uInterval;
	}

	void TraceHeapEvery(uint32_t uInterval)
	{
		static uint32_t s_uFrames = 0;
		// The interval must not be 0 here. With 100, the calls numbered 100, 200, 300 and so on
		// get past this test, and the others only count.
		if (++s_uFrames % uInterval != 0)
			return;
		platform::SProcessMemory kMemory{};
		if (platform::ReadProcessMemory(&kMemory))
			std::fprintf(stderr, "heap: frame %u: allocated %llu, committed %llu, resident %llu\n", s_uFrames,
			             static_cast<unsigned long long>(kMemory.qwHeapAllocated), static_cast<unsigned long long>(kMemory.qwHeapCommitted),
			             static_cast<unsigned long long>(kMemory.qwWorkingSet));
	}
}

// Each turn handles one waiting message or, when none waits, runs one frame, so input is drained
// before the next Process. A false result from PumpOneMessage or Process ends the loop.
void CPythonApplication::Loop()
{
	for (;;)
	{
		// The drag is polled on every turn, not once per frame, so the window follows the cursor
		// even while messages hold frames back.
		if (m_bWindowDrag)
			UpdateWindowDrag();
		WebBrowser_Pump(m_kWindow);	// the page's toolkit, only while a page exists
		if (PeekAnyMessage())
		{
			if (!PumpOneMessage())
				break;
		}
		else if (!Process())
			break;
	}
}

bool CPythonApplication::Process()
{
	platform::AdvanceFixedFrameClock();	// the test switch's frame clock (nothing otherwise)
	UpdateFrameMillisecond();
	m_kFrameLimiter.BeginFrame();

	if (__GetNetworkQuality().IsSampleDue(ElapsedMSec()))
		__GetNetworkQuality().Sample([](uint32_t* pdwRtt, uint64_t* pqwSent, uint32_t* pdwRetrans)
		{
			return CPythonNetworkStream::Instance().GetTcpStatistics(*pdwRtt, *pqwSent, *pdwRetrans);
		});

	// Advance comes before the three reads below, which take this frame's time and step from the
	// timer.
	CTimer::Instance().Advance();
	m_fFrameTime        = CTimer::Instance().GetSeconds();
	m_fFrameElapsedTime = CTimer::Instance().GetElapsedSecond();
	const uint32_t c_dwStep = CTimer::Instance().GetElapsedMillisecond();
	m_kFrameLimiter.AdvanceExpectedTime(c_dwStep);

	m_kFrameLimiter.MarkUpdateStart();
	{
		ProfileScope kZone("Net::Process");
		CPythonNetworkStream::Instance().Process();
	}
	CGuildMarkUploader::Instance().Process();
	CGuildMarkDownloader::Instance().Process();
	CAccountConnector::Instance().Process();

	ProcessQueuedKeys();
	SScreenPoint kCursor;
	if (GetCursorClientPosition(&kCursor))
		ProcessMouseMove(kCursor.iX, kCursor.iY);
	CTouchControls::Instance().UpdateHold();
	UpdateCamera();
	{
		ProfileScope kZone("Resource::Update");
		CPythonResource::Instance().GetManager().Update();
	}
	UpdateCurrentCamera();
	RunUpdateHandler();
	{
		ProfileScope kZone("UI::Update");
		UI::CWindowManager::Instance().Update();
	}
	CPythonIME::Instance().UpdateTextInputRect();	// the input method's window follows the caret
	m_kFrameLimiter.MarkUpdateEnd();

	// The limiter gets the same step it added to its expected time above. A result of 0 leaves the
	// timer alone.
	const uint32_t c_dwAdjust = m_kFrameLimiter.ApplyLateFrameRule(c_dwStep);
	if (c_dwAdjust != 0)
		CTimer::Instance().AdjustTime(c_dwAdjust);

	// The settings are read afresh each frame, so a changed option counts from the next draw
	// decision.
	const CPythonSystem::SConfig& c_rkConfig = CPythonSystem::Instance().GetConfig();
	CFrameLimiter::SRenderSettings kSettings;
	kSettings.iFps30          = c_rkConfig.iFps30;
	kSettings.iLowPowerActive = c_rkConfig.iLowPowerActive;
	kSettings.iBgFps          = c_rkConfig.iBgFps;
	// Only the drawing is skipped here: network, input and script updates have already run, and
	// EndFrame still follows.
	if (m_kFrameLimiter.ShouldDraw(CFrameLimiter::GetRenderDivisor(kSettings, IsActive()), m_bMinimized))
		__DrawFrame();

	m_kFrameLimiter.EndFrame();
	return true;
}

void CPythonApplication::__DrawFrame()
{
	// This stands before the BeginRender test so that the specular movement goes on in frames that
	// end in UpdateHiddenScene.
	AdvanceSpecularTransform(m_fSpecularSpeed, m_fSpecularSpeed, 0.0f);
	if (!m_kFrameLimiter.BeginRender(IsActive(), m_bMinimized))
	{
		UpdateHiddenScene();
		return;
	}

	CPythonGraphic::Instance().GetCullingManager().Update();
	CGraphicDevice::BeginFrame();	// the renderer takes draws only inside its frame, which PresentFrame ends
	if (!CPythonGraphic::Instance().Begin())
		return;
	CPythonGraphic::Instance().ClearDepthBuffer();
	CPythonGraphic::Instance().SetInterfaceRenderState();
	{
		ProfileScope kZone("UI::Render");
		UI::CWindowManager::Instance().RenderWithLayerCallback("UI", CTouchControls::RenderCallback, &CTouchControls::Instance());
	}
	RunRenderHandler();
	if (CStateManager::IsInstance())
		CStateManager::Instance().EndScene();	// the scene ends; the bridge presents it
	{
		ProfileScope kZone("Graphic::Present");
		CGraphicDevice::PresentFrame(&CPythonGraphic::Instance());
	}

	// The count is taken before the scene counter is reset and goes to the limiter. Without a
	// state manager it is 0.
	const uint32_t c_dwPrimitives = CStateManager::IsInstance() ? CStateManager::Instance().GetFaceCount() : 0;
	CPythonGraphic::Instance().ResetSceneCounter();
	m_kFrameLimiter.EndRender(c_dwPrimitives);

	// A sight range of -1 means none is set, so the default far distance applies. The drawing is
	// over by now, so the distance serves later frames.
	const float c_fFar = m_iSightRange != -1 ? static_cast<float>(m_iSightRange) : m_fDefaultFarDistance;
	CPythonBackground::Instance().SetViewDistanceSet(0, c_fFar);
	if (const uint32_t c_uInterval = HeapTraceInterval())
		TraceHeapEvery(c_uInterval);
}

void CPythonApplication::RunUpdateHandler()
{
	if (!m_kScriptHandler)
		return;
	int32_t iX = 0, iY = 0;
	UI::CWindowManager::Instance().GetMousePosition(iX, iY);
	PyCallMethod(m_kScriptHandler.Get(), "Update", Py_BuildValue("(ii)", iX, iY));
}

void CPythonApplication::RunRenderHandler()
{
	if (m_kScriptHandler)
		PyCallMethod(m_kScriptHandler.Get(), "Render", PyTuple_New(0));
}

// Starting stores the cursor as the point the next move is measured from. If the cursor can't be
// read, no drag starts.
void CPythonApplication::SetWindowDrag(bool bStart)
{
	if (!bStart)
	{
		m_bWindowDrag = false;
		return;
	}
	int32_t iX = 0, iY = 0;
	if (!GetCursorPosUnscaled(&iX, &iY))
		return;
	m_iDragX      = iX;
	m_iDragY      = iY;
	m_bWindowDrag = true;
}

// Moves the window by the cursor's travel since the last successful call, and ends the drag once
// the left button is found up.
void CPythonApplication::UpdateWindowDrag()
{
	if (!platform::GetMouseButtonDown(platform::MOUSE_BUTTON_LEFT))
	{
		SetWindowDrag(false);
		return;
	}
	int32_t iX = 0, iY = 0;
	// The old point stays when the read fails, so the next good read makes up the whole distance.
	if (!GetCursorPosUnscaled(&iX, &iY))
		return;
	SScreenRect kRect;
	GetWindowRect(&kRect);
	// With the window's left edge at 100, the stored point at 400 and the cursor at 415, the new
	// left edge is 115. The point must then become 415, or the same 15 would be added again on the
	// next turn.
	SetPosition(kRect.iLeft + iX - m_iDragX, kRect.iTop + iY - m_iDragY);
	m_iDragX = iX;
	m_iDragY = iY;
}
