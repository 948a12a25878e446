// The game passes the scripts call: UpdateGame moves every game object by one frame,
// RenderGame draws the 3D scene; UpdateHiddenScene stands in for the drawing while the window
// is minimised. With the performance timing on, both passes run the same steps with a
// millisecond reading between them and append a breakdown to a log when they are slow.
#include "app/PythonApplication.h"
#include "platform/File.h"
#include "graphics/GraphicTextInstance.h"

#include "base/Profiler.h"
#include "graphics/GraphicDevice.h"
#include "graphics/StateManager.h"

#include <cstdio>

namespace
{
	bool  s_bPerformanceTime = false;
	FILE* s_fpUpdateLog      = nullptr;
	FILE* s_fpRenderLog      = nullptr;

	enum
	{
		UPDATE_LOG_THRESHOLD_MS = 5,	// more than this
		RENDER_LOG_THRESHOLD_MS = 3,	// this or more
		FIELD_OF_VIEW_DEG       = 30,
		NEAR_PLANE              = 100,
	};

	// The checkpoints of one timed pass: each step's ms, in order.
	class CPassTimer
	{
	public:
		explicit CPassTimer(bool bOn) : m_bOn(bOn), m_dwStart(bOn ? ElapsedMSec() : 0), m_dwLast(m_dwStart) {}

		void Mark(const char* c_szName)
		{
			if (!m_bOn || m_iCount >= STEP_MAX)
				return;
			const uint32_t c_dwNow = ElapsedMSec();
			m_akSteps[m_iCount++] = {c_szName, c_dwNow - m_dwLast};
			m_dwLast = c_dwNow;
		}

		uint32_t GetTotal() const { return ElapsedMSec() - m_dwStart; }

		// Opens the log on the first slow pass and keeps it open; nothing when it cannot be opened.
		void Write(FILE** pfpLog, const char* c_szFileName, const char* c_szPrefix, uint32_t dwTotal) const
		{
			if (!*pfpLog)
				*pfpLog = platform::OpenFileStream(c_szFileName, true);
			if (!*pfpLog)
				return;
			std::fprintf(*pfpLog, "%s.Total %u (Time %u)\n", c_szPrefix, dwTotal, ElapsedMSec());
			for (int i = 0; i < m_iCount; ++i)
				std::fprintf(*pfpLog, "%s.%s %u\n", c_szPrefix, m_akSteps[i].c_szName, m_akSteps[i].dwMs);
			std::fflush(*pfpLog);
		}

	private:
		enum { STEP_MAX = 24 };
		struct SStep { const char* c_szName; uint32_t dwMs; };

		bool     m_bOn;
		uint32_t m_dwStart;
		uint32_t m_dwLast;
		SStep    m_akSteps[STEP_MAX] = {};
		int      m_iCount = 0;
	};
}

void CPythonApplication::EnablePerformanceTime(bool bOn)
{
	s_bPerformanceTime = bOn;
}

void CPythonApplication::UpdateGame()
{
	ProfileScope kZone("App::UpdateGame");
	CPassTimer kTimer(s_bPerformanceTime);

	SScreenPoint kHover;
	GetCursorPosition(&kHover);
	BeginHyperlinkHitTest(kHover.iX, kHover.iY);
	kTimer.Mark("GMP");

	m_kGraphic.SetPerspective(FIELD_OF_VIEW_DEG, m_kWindowManager.GetAspect(), NEAR_PLANE, m_kBackground.GetFarClip());
	m_kGraphic.BuildViewFrustum();
	m_kRenderTargetManager.UpdateModels();
	kTimer.Mark("SCR");

	float x = 0.0f, y = 0.0f, z = 0.0f;
	m_kPlayer.GetMainCharacterPosition(&x, &y, &z);
	kTimer.Mark("MPS");
	m_kBackground.Update(x, y, z);
	kTimer.Mark("BG");
	m_kGameEventManager.SetCenterPosition(x, y, z);
	kTimer.Mark("GEM");
	m_kSystem.PublishGameSwitches();	// the character options the manager reads
	m_kChrManager.UpdateAll();
	kTimer.Mark("CHR");
	m_kEffectManager.UpdateSound();
	kTimer.Mark("EFT");
	m_kFlyingManager.Update();
	kTimer.Mark("FLY");
	// The labels are picked at the pointer the frame's picking ray goes through: where the window
	// system tells none (the pointer outside the window, or a window system without one), that is
	// the last place the window manager took.
	SScreenPoint kCursor;
	if (!GetCursorPosition(&kCursor))
		m_kWindowManager.GetMousePosition(kCursor.iX, kCursor.iY);
	m_kItem.Update(kCursor.iX, kCursor.iY);
	kTimer.Mark("ITM");
	m_kPlayer.Update();
	kTimer.Mark("PLR");
	m_kPlayer.GetMainCharacterPosition(&x, &y, &z);
	SetCenterPosition(x, y, z);
	kTimer.Mark("POS");

	if (s_bPerformanceTime)
	{
		const uint32_t c_dwTotal = kTimer.GetTotal();
		if (c_dwTotal > UPDATE_LOG_THRESHOLD_MS)
			kTimer.Write(&s_fpUpdateLog, "perf_game_update.txt", "GU", c_dwTotal);
	}
}

void CPythonApplication::RenderGame()
{
	ProfileScope kZone("App::RenderGame");
	CPassTimer kTimer(s_bPerformanceTime);

	// The timed variant draws exactly these steps; its checkpoints name them.
	m_kRenderTargetManager.RenderBackgrounds();
	m_kGraphic.SetPerspective(FIELD_OF_VIEW_DEG, m_kWindowManager.GetAspect(), NEAR_PLANE, m_kBackground.GetFarClip());
	m_kGraphic.GetCullingManager().Process();
	kTimer.Mark("CLL");
	m_kChrManager.DeformAll();
	kTimer.Mark("DFM");
	m_kEffectManager.Update();
	kTimer.Mark("EFT.UP");
	m_kRenderTargetManager.DeformModels();
	m_kBackground.RenderCharacterShadowToTexture();
	kTimer.Mark("SHW");
	m_kGraphic.SetGameRenderState();
	m_kGraphic.PushState();
	kTimer.Mark("STT");

	int32_t iMouseX = 0, iMouseY = 0;
	m_kWindowManager.GetMousePosition(iMouseX, iMouseY);
	m_kGraphic.SetCursorPosition(iMouseX, iMouseY);
	m_kBackground.RenderSky();
	kTimer.Mark("BG.SKY");
	m_kBackground.RenderBeforeLensFlare();
	kTimer.Mark("BG.LEN");
	m_kBackground.RenderCloud();
	kTimer.Mark("BG.CLD");
	m_kBackground.BeginEnvironment();
	m_kBackground.Render();
	m_kBackground.SetCharacterDirLight();
	kTimer.Mark("BG.MAIN");
	m_kChrManager.RenderAll();
	m_kRenderTargetManager.RenderModels();
	kTimer.Mark("CHR");
	m_kBackground.SetBackgroundDirLight();
	m_kBackground.RenderWater();
	kTimer.Mark("BG.WTR");
	m_kBackground.RenderSnow();
	m_kBackground.RenderEffect();
	kTimer.Mark("BG.EFT");
	m_kBackground.EndEnvironment();
	m_kEffectManager.Render();
	kTimer.Mark("EFT");
	m_kItem.Render();
	kTimer.Mark("ITM");
	m_kFlyingManager.Render();
	kTimer.Mark("FLY");
	m_kBackground.BeginEnvironment();
	m_kBackground.RenderPCBlocker();
	m_kBackground.EndEnvironment();
	kTimer.Mark("BG.BLK");
	m_kBackground.RenderAfterLensFlare();
	kTimer.Mark("BG.LEN");

	if (s_bPerformanceTime)
	{
		// The wireframe switch of the bridge's statistics leaves the fill mode solid again.
		const int c_iStatWireframe = 44;
		if (CGraphicDevice::IsStatisticsSwitchOn(c_iStatWireframe) && CStateManager::IsInstance())
			CStateManager::Instance().SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
		const uint32_t c_dwTotal = kTimer.GetTotal();
		if (c_dwTotal >= RENDER_LOG_THRESHOLD_MS)
			kTimer.Write(&s_fpRenderLog, "perf_game_render.txt", "GR", c_dwTotal);
	}
}

void CPythonApplication::UpdateHiddenScene()
{
	m_kEffectManager.Update();
	m_kChrManager.RenderAll();
	m_kItem.Render();
	m_kFlyingManager.Render();
}
