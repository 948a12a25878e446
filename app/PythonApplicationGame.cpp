// The game passes the scripts call: UpdateGame moves every game object by one frame,
// RenderGame draws the 3D scene; UpdateHiddenScene stands in for the drawing while the window
// is minimised. With the performance timing on, both passes run the same steps with a
// millisecond reading between them and append a breakdown to a log when they are slow.
#include "app/PythonApplication.h"
#include "actor/FlyingManager.h"
#include "actor/GameEventManager.h"
#include "app/PythonSystem.h"
#include "effect/EffectManager.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonItem.h"
#include "game/PythonPlayer.h"
#include "graphics/PythonGraphic.h"
#include "graphics/RenderTargetManager.h"
#include "ui/WindowManager.h"
#include "world/PythonBackground.h"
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

		// The step since the last mark, plus dwEarlier ms of work done before that the log books
		// under this step's name.
		void Mark(const char* c_szName, uint32_t dwEarlier = 0)
		{
			if (!m_bOn || m_iCount >= STEP_MAX)
				return;
			m_akSteps[m_iCount++] = {c_szName, Lap() + dwEarlier};
		}

		// A step measured earlier (a Lap), booked at this place of the log.
		void Record(const char* c_szName, uint32_t dwMs)
		{
			if (m_bOn && m_iCount < STEP_MAX)
				m_akSteps[m_iCount++] = {c_szName, dwMs};
		}

		// The ms since the last mark or lap, not booked yet.
		uint32_t Lap()
		{
			if (!m_bOn)
				return 0;
			const uint32_t c_dwNow = ElapsedMSec();
			const uint32_t c_dwMs  = c_dwNow - m_dwLast;
			m_dwLast = c_dwNow;
			return c_dwMs;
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

	// The hyperlinks and badges are laid out in UI pixels: the cursor goes through the window
	// manager's conversion, as the pointer does; where the window system tells none, the last
	// pointer the window manager took stands for it (as for the labels below).
	SScreenPoint kHover;
	if (!GetCursorScreenPosition(&kHover))
		UI::CWindowManager::Instance().GetMousePosition(kHover.iX, kHover.iY);
	BeginHyperlinkHitTest(kHover.iX, kHover.iY);
	kTimer.Mark("GMP");

	CPythonGraphic::Instance().SetPerspective(FIELD_OF_VIEW_DEG, UI::CWindowManager::Instance().GetAspect(), NEAR_PLANE, CPythonBackground::Instance().GetFarClip());
	CPythonGraphic::Instance().BuildViewFrustum();
	CRenderTargetManager::Instance().UpdateModels();
	kTimer.Mark("SCR");

	float x = 0.0f, y = 0.0f, z = 0.0f;
	CPythonPlayer::Instance().GetMainCharacterPosition(&x, &y, &z);
	kTimer.Mark("MPS");
	CPythonBackground::Instance().Update(x, y, z);
	kTimer.Mark("BG");
	CGameEventManager::Instance().SetCenterPosition(x, y, z);
	kTimer.Mark("GEM");
	CPythonSystem::Instance().PublishGameSwitches();	// the character options the manager reads
	CPythonCharacterManager::Instance().UpdateAll();
	kTimer.Mark("CHR");
	CEffectManager::Instance().UpdateSound();
	kTimer.Mark("EFT");
	CFlyingManager::Instance().Update();
	kTimer.Mark("FLY");
	// The labels are picked at the pointer the frame's picking ray goes through: where the window
	// system tells none (the pointer outside the window, or a window system without one), that is
	// the last place the window manager took.
	SScreenPoint kCursor;
	if (!GetCursorScreenPosition(&kCursor))
		UI::CWindowManager::Instance().GetMousePosition(kCursor.iX, kCursor.iY);
	CPythonItem::Instance().Update(kCursor.iX, kCursor.iY);
	kTimer.Mark("ITM");
	CPythonPlayer::Instance().Update();
	kTimer.Mark("PLR");
	CPythonPlayer::Instance().GetMainCharacterPosition(&x, &y, &z);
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

	// The timed variant draws exactly these steps; its checkpoints name them. The log keeps its
	// own order (DFM, EFT.UP, SHW, STT, CLL, ...): the render-target backgrounds and the
	// perspective, drawn first, are booked under STT with the render state, and the culling,
	// done before the deform it decides, comes after them.
	CRenderTargetManager::Instance().RenderBackgrounds();
	CPythonGraphic::Instance().SetPerspective(FIELD_OF_VIEW_DEG, UI::CWindowManager::Instance().GetAspect(), NEAR_PLANE, CPythonBackground::Instance().GetFarClip());
	const uint32_t c_dwSetUp = kTimer.Lap();
	CPythonGraphic::Instance().GetCullingManager().Process();
	const uint32_t c_dwCulling = kTimer.Lap();
	CPythonCharacterManager::Instance().DeformAll();
	kTimer.Mark("DFM");
	CEffectManager::Instance().Update();
	kTimer.Mark("EFT.UP");
	CRenderTargetManager::Instance().DeformModels();
	CPythonBackground::Instance().RenderCharacterShadowToTexture();
	kTimer.Mark("SHW");
	CPythonGraphic::Instance().SetGameRenderState();
	CPythonGraphic::Instance().PushState();
	kTimer.Mark("STT", c_dwSetUp);
	kTimer.Record("CLL", c_dwCulling);

	int32_t iMouseX = 0, iMouseY = 0;
	UI::CWindowManager::Instance().GetMousePosition(iMouseX, iMouseY);
	CPythonGraphic::Instance().SetCursorPosition(iMouseX, iMouseY);
	CPythonBackground::Instance().RenderSky();
	kTimer.Mark("BG.SKY");
	CPythonBackground::Instance().RenderBeforeLensFlare();
	kTimer.Mark("BG.LEN");
	CPythonBackground::Instance().RenderCloud();
	kTimer.Mark("BG.CLD");
	CPythonBackground::Instance().BeginEnvironment();
	CPythonBackground::Instance().Render();
	CPythonBackground::Instance().SetCharacterDirLight();
	kTimer.Mark("BG.MAIN");
	CPythonCharacterManager::Instance().RenderAll();
	CRenderTargetManager::Instance().RenderModels();
	kTimer.Mark("CHR");
	CPythonBackground::Instance().SetBackgroundDirLight();
	CPythonBackground::Instance().RenderWater();
	kTimer.Mark("BG.WTR");
	CPythonBackground::Instance().RenderSnow();
	CPythonBackground::Instance().RenderEffect();
	kTimer.Mark("BG.EFT");
	CPythonBackground::Instance().EndEnvironment();
	CEffectManager::Instance().Render();
	kTimer.Mark("EFT");
	CPythonItem::Instance().Render();
	kTimer.Mark("ITM");
	CFlyingManager::Instance().Render();
	kTimer.Mark("FLY");
	CPythonBackground::Instance().BeginEnvironment();
	CPythonBackground::Instance().RenderPCBlocker();
	CPythonBackground::Instance().EndEnvironment();
	kTimer.Mark("BG.BLK");
	CPythonBackground::Instance().RenderAfterLensFlare();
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
	CEffectManager::Instance().Update();
	CPythonCharacterManager::Instance().RenderAll();
	CPythonItem::Instance().Render();
	CFlyingManager::Instance().Render();
}
