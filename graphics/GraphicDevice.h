#pragma once
// The graphics device: starts the render bridge, fills the graphics statics, owns the
// render-state cache and the shared buffers, and tears all of it down in reverse. Its static
// operations are the one door to the renderer for the floors above the graphics core: the
// device's options, the frame, the capability questions, profiler regions and draw counts.
#include "graphics/GraphicBase.h"

#include <map>
#include <string>

class CStateManager;

class CGraphicDevice : public CGraphicBase
{
public:
	enum ECreateResult
	{
		CREATE_FAILED        = 0,	// shared index buffers or the immediate ring could not be made
		CREATE_OK            = 1,
		CREATE_BRIDGE_FAILED = 16,	// the bridge did not start ("CREATE_DEVICE")
	};

	CGraphicDevice() = default;
	~CGraphicDevice() override;

	int  Create(void* pvWindow, int iWidth, int iHeight);	// tears a previous creation down first
	void Destroy();
	bool IsCreated() const { return m_bCreated; }

	// 0, 2 or 4, before Create; a level not chosen (a default) is not used on a software rasteriser.
	void SetAntiAliasLevel(int iLevel, bool bChosen = true)
	{
		m_iAntiAliasLevel = iLevel;
		m_bAntiAliasChosen = bChosen;
	}
	CStateManager* GetStateManager() const { return m_pkStateManager; }

	// ---- options the application sets (before Create, and on changes) ----
	using TQuitHook = void (*)();
	static void     SetQuitHook(TQuitHook pfnHook);	// raised once when the rendering layer fails; null: none
	// The key state (scan code, true while down) and the foreground test the bridge's Ctrl+Shift
	// diagnostic keys read once a frame (K4_DIAG_KEYS=1); null: none.
	using TIsKeyDown    = bool (*)(uint8_t byScanCode);
	using TIsForeground = bool (*)();
	static void     SetDiagnosticKeyReader(TIsKeyDown pfnKeyDown, TIsForeground pfnForeground);
	static void     SetGameOptions(bool bVSync, bool bAniso, bool bGpuSkin, int iSharpenLevel, bool bIconSharpen);
	// The display's scale factor and the window's client size: a game smaller than a scaled
	// window is drawn at its own size and stretched to the window.
	static void     SetDisplayScale(double dScale, int iClientWidth, int iClientHeight);
	static void     ResizeBackBuffer(int iWidth, int iHeight);
	static void     SetVSync(bool bOn);
	static void     SetSharpenLevel(int iLevel);	// clamped to 0..3
	static bool     IsVSyncOptionOn();				// the game's vsync option as last set
	static int      GetSharpenLevel();				// the sharpening level as last set

	// ---- the frame ----
	static bool     IsReady();						// the renderer has started and has not failed to start
	static void     BeginFrame();					// draws are taken only inside a frame
	static void     PresentFrame(void* pvGraphic);	// ends the frame and presents it
	static uint32_t GetFrameCounter();				// frames ended so far
	static std::string GetAdapterName();			// the graphics adapter as its driver names it; empty before the start

	// ---- capability questions (answered once and kept, unless noted) ----
	static bool     IsGpuSkinning();				// models are skinned on the graphics processor
	static bool     CanGpuSkin();					// the device could skin them (asked at any time)
	static uint32_t GetGpuSkinBoneLimit();			// the largest bone palette of one skinned draw
	static bool     IsTerrainAlphaA8();				// terrain alpha maps are one-channel (ask once the device is ready)
	static int      GetTerrainLayersPerDraw();		// 0: the terrain is drawn layer by layer (asked per frame)
	static bool     IsTerrainBatchAvailable();
	static bool     IsEffectInstancingEnabled();
	static bool     IsEffectMergeSwitchedOff();		// the diagnostic switch that turns effect merging off (asked per frame)
	static bool     IsStatisticsSwitchOn(int iIndex);
	// K4_FILL_ALL=1 (environment or "bgfx.ini", read once): the world passes fill as they did
	// before they learnt to leave out what does not show (the shadow target's casters outside
	// the light's box, the clear of a target that holds nothing); the picture is the same.
	static bool     IsFillAllOn();
	// The diagnostic switch (Ctrl+Shift+8 with K4_DIAG_KEYS=1) that forces the character passes
	// to run on the main thread alone (asked per pass).
	static bool     IsCharacterWorkSerialForced();
	// The deform pass's counts for the statistics: live and fading instances, instances posed on
	// the worker pool (-1 when the pass ran serially).
	static void     SetCharacterCounts(int iLive, int iDead, int iPosed);

	// ---- profiler regions and measurement switches ----
	static bool     IsSplitViewsOn();				// K4_BGFX_SPLITVIEWS: each window its own profiler region
	static bool     IsCpuStepsOn();					// K4_CPU_STEPS: the steps of a script call are timed
	static void     BeginPhase(const char* c_szName);
	static void     EndPhase();

	// ---- draw counts (what the tests and the statistics read) ----
	struct SDrawCounts
	{
		uint32_t uStateManagerDraws;	// draw entry calls of the state cache since the last reset
		uint32_t uBufferSkips;			// draws skipped for a buffer the renderer could not use
	};
	struct SInstancedCounts
	{
		uint32_t uEffectInstances;		// effect mesh instances drawn by instanced draws
		uint32_t uTerrainDraws;			// draws through the terrain batch
		uint32_t uTerrainKeyedDraws;	// of them, with the program made for their kind (layers, shadows)
	};
	static SDrawCounts      GetDrawCounts();
	static void             ResetDrawCounts();
	static SInstancedCounts GetInstancedCountsOfLastFrame();
	static bool             IsTranslationWorkerOn();	// draws are translated on the worker thread

private:
	bool __CreateSharedIndexBuffers();
	bool __CreatePDTRing();
	void __CreateDebugMeshes();

	int                             m_iAntiAliasLevel = 0;
	bool                            m_bAntiAliasChosen = true;
	std::map<uint32_t, std::string> m_mapWarnings;
	CStateManager*                  m_pkStateManager  = nullptr;
	bool                            m_bCreated        = false;
};
