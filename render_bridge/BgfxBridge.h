#pragma once
// The render back-end bridge's free functions: start-up and shutdown, frame begin and end,
// targets, clears, screen shots, capability queries and the draw statistics. Every operation
// does nothing (or returns null/false) before Bgfx::Init succeeded and after Bgfx::Shutdown.
#include "render_bridge/XlatDrawCommand.h"

#include <cstdint>
#include <string>
#include <vector>

struct SBgfxTexture;

namespace Bgfx
{
	// ---- settings, start-up and shutdown ----
	void LogRenderers();
	// The multisampling of the back buffer: 0, 2 or 4 samples. A level nobody chose (the default
	// of a settings file that does not name one) is not used on a software rasteriser.
	void SetMSAAOption(int iSamples, bool bChosen = true);
	void SetGameOptions(bool bVSync, bool bAniso, bool bGpuSkin, int iSharpenLevel, bool bIconSharpen);
	void SetSharpenLevel(int iLevel);										// sharpen level, clamped to 0..3
	// The display's scale factor and the window's client size (before Init and on resizes): a
	// game smaller than a scaled window is drawn at its own size and stretched to the window.
	void SetDisplayScale(double dScale, int iClientWidth, int iClientHeight);
	bool Init(void* pvWindow, int iWidth, int iHeight, bool bVSync);		// a second call after success returns true
	void Shutdown();
	bool IsInitialized();
	void SetVSync(bool bOn);
	bool ResizeBackBuffer(int iWidth, int iHeight);							// always true; records the size
	bool IsAnisotropyEnabled();												// answered once per run
	bool IsGpuSkinning();													// answered once, only after Init
	uint32_t GetGpuSkinBoneLimit();											// the largest bone palette of a skinned draw
	bool IsTerrainAlphaA8();
	bool IsOriginBottomLeft();
	bool IsSplitViewsOn();													// K4_BGFX_SPLITVIEWS, read at Init
	bool IsCpuStepsOn();													// K4_CPU_STEPS, read at Init
	int  GetGameWidth();
	uint32_t GetFrameCounter();
	// The graphics adapter the device runs on, as its driver names it; empty before Init.
	std::string GetAdapterName();

	// A fatal report of the layer marks the bridge failed (later calls do nothing) and raises this
	// hook once; the frame loop connects it to its quit request. The message for the user is kept
	// until the main thread shows it with ShowPendingFatalMessage.
	using TQuitHook = void (*)();
	void SetQuitHook(TQuitHook pfnHook);
	bool HasFailed();
	bool ShowPendingFatalMessage();											// true when a box was due (main thread)

	// ---- frames ----
	void BeginFrame();
	void EndFrame();
	bool Frame(void* pvDevice, int iUnused);								// ends and presents the frame
	bool IsInFrame();
	void ProcessDiagnosticKeys();
	// The application's key state (DirectInput scan codes) and whether the game window has the
	// focus; with K4_DIAG_KEYS=1 the Ctrl+Shift digit keys toggle the diagnostic switches.
	using TIsKeyDown = bool (*)(uint8_t byScanCode);
	using TIsForeground = bool (*)();
	void SetDiagnosticKeyReader(TIsKeyDown pfnKeyDown, TIsForeground pfnForeground);
	enum EDiagSwitch { DIAG_ALPHA_TEST_OFF, DIAG_FOG_OFF, DIAG_DEPTH_TEST_OFF, DIAG_TERRAIN_BATCH_OFF, DIAG_PARALLEL_POSE_OFF,
	                   DIAG_SKIN_FAST_PATH_OFF, DIAG_EFFECT_MERGE_OFF, DIAG_SWITCH_COUNT };
	bool IsDiagnosticSwitchOn(int iSwitch);
	// Draw with the generic fixed-function programs, which read every state from uniforms, instead
	// of programs made per state (K4_GENERIC_PROGRAMS sets it at start; the picture is the same).
	// Between frames only: the next draw follows it.
	void SetGenericPrograms(bool bOn);

	// ---- profiler regions ----
	void BeginPhase(const char* c_szName);
	void EndPhase();
	class PhaseGuard
	{
	public:
		explicit PhaseGuard(const char* c_szName) { BeginPhase(c_szName); }
		~PhaseGuard() { EndPhase(); }
		PhaseGuard(const PhaseGuard&)            = delete;
		PhaseGuard& operator=(const PhaseGuard&) = delete;
	};
	void WriteMeasurementDump();											// the "olcum" lines, then the zone table is emptied
	void SetCharacterCounts(int iLive, int iDead, int iDrawn);				// for the dump; drawn -1 prints "?"

	// ---- targets, clears, screen shots ----
	SBgfxTexture* CreateRenderTargetFrameBuffer(uint32_t uWidth, uint32_t uHeight, int iD3DFormat);
	void PushRenderTarget(SBgfxTexture* pkTarget);							// null: the back buffer
	void PopRenderTarget();
	void Clear(uint32_t dwFlags, uint32_t dwARGB, float fDepth);			// 1 colour, 2 depth, 4 stencil
	void ClearBlack();
	void GetCurrentViewport(SBgfxViewport* pkOut);
	void SetViewportOverride(const SBgfxViewport& c_rkViewport);
	using TScreenShotSave = bool (*)(const char* c_szPath, const uint8_t* c_pRGB, uint32_t uWidth, uint32_t uHeight);
	void RequestScreenShot(const char* c_szPath, TScreenShotSave pfnSave);
	bool IsScreenShotPending();

	// ---- read-backs of a small rectangle of the frame ----
	// The depth (0 near to 1 far) or the colour (0xAARRGGBB) of a rectangle of the current target,
	// taken at this point of the frame: after the draws made before the call, before those made
	// after it. x, y count from the target's top-left in its pixels; the rectangle is cut to the
	// target and may be at most RECT_READ_MAX_SIDE on each side. Nothing waits for the values: they
	// arrive when the next frame ends (TakeRectRead). Returns a ticket, 0 when refused: not started,
	// outside a frame, an empty or oversized rectangle or none of it on the target, a frame drawn
	// straight into a scaled window, or every read record in use.
	// An int underneath: a value outside the two (which the request refuses) is still a value of
	// the type, not undefined behaviour.
	enum ERectReadKind : int { RECT_READ_DEPTH, RECT_READ_COLOR };
	enum { RECT_READ_MAX_SIDE = 64, RECT_READ_RECORDS = 16, RECT_READ_KEEP_FRAMES = 8 };
	uint32_t RequestRectRead(int iX, int iY, int iWidth, int iHeight, ERectReadKind eKind);
	// The values of a ticket: the rectangle as cut to the target, its values top row first (depths
	// or colours by the kind asked for). Ready values are handed over once and the ticket is
	// forgotten; values not taken within RECT_READ_KEEP_FRAMES frames of their arrival are dropped.
	struct SRectRead
	{
		int                   iX = 0, iY = 0, iWidth = 0, iHeight = 0;
		std::vector<float>    vecDepth;
		std::vector<uint32_t> vecColor;
	};
	enum ERectReadState { RECT_READ_PENDING, RECT_READ_READY, RECT_READ_UNKNOWN };
	ERectReadState TakeRectRead(uint32_t uTicket, SRectRead* pkOut);	// UNKNOWN: 0, dropped, taken or lost with a shutdown

	// Screen-space draws that belong to the world (the lens flare): an orthographic draw between
	// the two does not end the world, so the sharpening pass still waits for the interface. Scopes
	// nest; an end without a begin is ignored, and a frame begins with none open.
	void BeginWorldScreenDraws();
	void EndWorldScreenDraws();

	// ---- draw submission helpers ----
	// Requests for the next draw submitted without requests of its own (SubmitDraw with the
	// command alone): every such draw clears the two effect marks, a draw whose vertices differ
	// takes nothing. The graphics core's typed draws carry their requests instead (SXlatDrawRequest).
	void SetEffectInstancingDraw(const void* c_pvVertices);						// vertices that live until the frame is translated
	void SetEffectInstanceData(const void* c_pvData, uint32_t uCount, const void* c_pvMesh);	// for the next draw of that mesh
	void SetCurrentPass(const STerrainPassRecord* c_pkPassRecord);				// the terrain pass record of the next draws; null ends it
	const STerrainPassRecord* GetCurrentPass();
	const uint16_t* GetQuadIndexData();	// 4096 quads x 6 indices: 4q + 0, 1, 2, 2, 1, 3; never changes

	// ---- seams of later work (answer "unavailable") ----
	bool IsEffectInstancingEnabled();
	bool IsSkinInstancingAvailable();
	bool IsTerrainBatchAvailable();
	bool IsHudShown();

	// ---- statistics ----
	enum ESkipReason
	{
		SKIP_RT, SKIP_SHADER, SKIP_LIGHT, SKIP_TEXGEN, SKIP_STAGE2, SKIP_FVF, SKIP_RT_TEXTURE, SKIP_BUFFER, SKIP_PRIM, SKIP_TRANSIENT,
		SKIP_REASON_COUNT
	};
	const char* GetSkipReasonName(int iReason);
	struct SDrawCounters
	{
		uint32_t auSkips[SKIP_REASON_COUNT];
		uint32_t uSubmitted;			// draws handed to the layer
		uint32_t uStateManagerDraws;	// draw entries of the state cache
		uint32_t uOutsideFrame;			// draws dropped between frames
		uint32_t uUniformUploads;
		uint32_t uUniformsDropped;		// equal to the last upload
		uint32_t uViews;				// views opened this frame
		uint32_t auPassDraws[3];		// "dunya", "UI", "RT"
		uint32_t uStatePrograms;		// fixed-function programs made for one state each
	};
	bool GetStat(int iIndex);			// the statistics switches come with the statistics dump: none is set
	const SDrawCounters& GetDrawCounters();
	void ResetDrawCounters();
}
