#pragma once
// The bridge's one state record (main thread) and the translation-side state shared by the
// bridge's own files. Not for the graphics core: it goes through BgfxBridge.h.
#include "platform/gfx/bgfx.h"
#include "render_bridge/BgfxBridge.h"

#include <atomic>
#include <vector>

namespace Bgfx
{
	struct SBridgeState
	{
		bool     bInitialised        = false;
		bool     bRenderThread       = false;	// asked for by K4_BGFX_RENDER_THREAD; the layer has none
		bool     bInFrame            = false;
		std::atomic<bool> bScreenShotPending{false};
		bool     bStaticBuffers      = false;	// never on the OpenGL layer: dynamic buffers
		bool     bHandleFailureLogged = false;
		bool     bProgramsReady      = false;
		std::atomic<bool> bFailed{false};		// a fatal report of the layer: every later call does nothing
		void*    pvWindow            = nullptr;
		int      iGameWidth          = 0;
		int      iGameHeight         = 0;
		uint32_t dwResetFlags        = 0;
		int      iMSAAOption         = 0;
		int      iSharpenLevel       = 0;
		bool     bOptVSync           = true;
		bool     bOptAniso           = true;
		bool     bOptGpuSkin         = true;
		bool     bOptIconSharpen     = true;
		uint32_t uFrameCounter       = 0;
		double   dMsPerTick          = 0.0;
		bool     bHudHidden          = true;
		bool     bProfiler           = false;
		bool     bSplitViews         = false;
		bool     bNoUniformCache     = false;
		bool     bNoXformCache       = false;
		bool     bMeasuring          = false;
		bool     bCharacterSteps     = false;
		uint32_t uMaxTextureSize     = 2048;
		bool     bOriginBottomLeft   = false;
	};
	SBridgeState& State();
	// The message box text when the graphics driver cannot serve us (code page 1254 bytes).
	inline constexpr const char* kDriverMessage =
		"Ekran kart\xFD" "n\xFD" "z OpenGL 3.3 desteklemiyor ya da s\xFC" "r\xFC" "c\xFC" "s\xFC g\xFC" "ncel de\xF0" "il.\n"
		"Ekran kart\xFD s\xFC" "r\xFC" "c\xFC" "n\xFC" "z\xFC g\xFC" "ncelleyip yeniden deneyin.";
	bool IsUsable();	// initialised and not failed

	// Translation side (the main thread while the worker is off).
	struct SPassState
	{
		bgfx::ViewId      uViewId        = 1;
		bool              bNewViewNeeded = true;
		bool              bViewOpened    = false;
		uint32_t          uPassCount     = 0;
		SBgfxViewport     kViewViewport;
		bgfx::FrameBufferHandle hCurrentFB = BGFX_INVALID_HANDLE;
		bool              bCurrentOpaque = false;
		bool              bBackBufferPushed = false;
		std::vector<std::pair<bgfx::FrameBufferHandle, bool>> vecTargetStack;
	};
	SPassState& Pass();
	void OpenView(const SBgfxViewport& c_rkViewport, uint16_t wClearFlags, uint32_t dwRGBA, float fDepth);
	bool IsTargetPushed();		// a frame buffer (not the back buffer) is current
	bool CurrentTargetHasAlpha();	// false for the back buffer and opaque targets

	SDrawCounters& MutableCounters();

	// Internal steps of start-up, frame end and shutdown, in the files that own them.
	bool CreateFixedFunctionPrograms();
	void DestroyFixedFunctionPrograms();
	void InvalidateTransformCache();
	void ResetUniformCache();
	void FlushPendingTextures();
	void ForgetPendingTextures();
	void ResetTargetState();
	void ResetPhaseStacks();
	void SlowFrameReport();
	void ResetFrameSettings();		// the frame end's switches are read again after a start
	void DestroySharedGeometry();
	int  CurrentRegion();			// innermost region on the translating side, -1 for none
	void CountRegionDraw(int iRegion, uint32_t uPrims);
	bool TranslateDraw(const SXlatDrawCommand& c_rkCommand);		// true when submitted
	bool SkipDrawLogged(int iReason, uint32_t dwFVF, uint32_t dwExtra);	// counts, logs the first 64 kinds, returns false
}
