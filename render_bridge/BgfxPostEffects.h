#pragma once
// The two full-screen passes between the scene and the screen: contrast-adaptive sharpening of the
// world before the interface is drawn, and windowed upscaling of a game smaller than its window.
#include "platform/gfx/bgfx.h"
#include "render_bridge/XlatDrawCommand.h"

#include <cstdint>

namespace Bgfx
{
	// The base view's clear (view 0, at every frame's start).
	constexpr uint16_t kBaseViewClearFlags = BGFX_CLEAR_COLOR | BGFX_CLEAR_DEPTH;
	constexpr uint32_t kBaseViewClearRGBA  = 0x202838FF;

	struct SPostEffects
	{
		// The blit program ("vs_blit" + "fs_cas"); a failed creation is not tried again.
		bgfx::ProgramHandle hProgram = BGFX_INVALID_HANDLE;
		bgfx::UniformHandle hCasParams = BGFX_INVALID_HANDLE, hTexture = BGFX_INVALID_HANDLE;
		bgfx::VertexLayout  kLayout;
		bool                bProgramAttempted = false;
		// Scene target, the size and sample count it was made for, and the last failure's.
		bgfx::FrameBufferHandle hScene = BGFX_INVALID_HANDLE;
		bgfx::TextureHandle hSceneColor = BGFX_INVALID_HANDLE;
		int                 iSceneWidth = 0, iSceneHeight = 0;
		uint32_t            uSceneSamples = 0;
		bool                bFailureKnown = false;
		int                 iFailedWidth = 0, iFailedHeight = 0;
		uint32_t            uFailedSamples = 0;
		// Upscale target in the game size.
		bgfx::FrameBufferHandle hUpscale = BGFX_INVALID_HANDLE;
		bgfx::TextureHandle hUpscaleColor = BGFX_INVALID_HANDLE;
		int                 iUpscaleTargetWidth = 0, iUpscaleTargetHeight = 0;
		// Upscale size (the window's client size while upscaling, else 0, 0) and what decides it.
		int                 iUpscaleWidth = 0, iUpscaleHeight = 0;
		double              dDisplayScale = 1.0;
		int                 iClientWidth = 0, iClientHeight = 0;
		// Per frame (the translating side clears the first when its pass has run). Without
		// upscaling the scene target is taken only at the frame's first use of the world (a draw,
		// a read, a clear of part of it): until then sharpening waits, and the views opened on the
		// back buffer meanwhile clear its colour alone, as the pass would have left it (the pass
		// writes colour, never depth). Their clears (bits by view id) go over to the scene target
		// when it is taken.
		struct SWaitingClear { uint16_t wFlags = 0; uint32_t dwRGBA = 0; float fDepth = 1.0f; };
		bool                bSharpenActive = false;
		bool                bSharpenWaiting = false;
		uint64_t            aqwWaitingViews[4] = {};
		SWaitingClear       akWaitingClears[256];
		bool                bScaledInSharpen = false;
		bool                bNoSceneLogged = false;
		// The frame's depth clear and the back buffer's share of it. A frame whose clears cleared
		// depth (into the scene target, or held back while waiting) and that goes over to the back
		// buffer at the interface's first draw owes the back buffer that clear: the first draw
		// into the world after it pays it, at the pass's view (or with the held-back clears), so
		// the world is tested against a cleared depth as it is without sharpening. A frame with no
		// world after the hand-over keeps the back buffer's depth as the pass left it.
		bool                bFrameClearedDepth = false;
		float               fFrameClearDepth = 1.0f;
		bool                bBackDepthOwed = false;
		bool                bDepthOwedToWaitingViews = false;	// else to uDepthOwedView
		bgfx::ViewId        uDepthOwedView = 0;
	};

	bool EnsureSharpenProgram();
	bool InitSharpen();					// the scene target for the current game size and sample count
	bool InitWindowedUpscale();			// the upscale target for the current game size
	void ApplySharpen();				// the sharpening pass, while sharpening is active
	void ApplyUpscale();				// the upscale pass, while upscaling with its target
	void UpdateUpscaleSize(int iGameWidth, int iGameHeight);
	bool IsUpscaling();
	void PreparePostEffects();			// the frame start's targets (Bgfx::BeginFrame)
	void DestroyPostEffects();
	// For the translator: the frame buffer of a pass with nothing pushed, a viewport scaled to the
	// window when the game draws straight into a larger back buffer, the sharpening pass before
	// the first interface draw, and whether the interface is drawn scaled (then without depth test).
	// SharpenBeforeInterface sees every draw that reached the encoder (bWorldScreen: inside the
	// world's screen draws) and takes the scene target at the first one into the world.
	// WaitingViewClear gives the clear flags of a view opened with nothing pushed (a colour clear
	// of part of the frame takes the scene target first); TakeSceneTargetIfWaiting is for any other
	// use of the scene (a read of its pixels).
	bgfx::FrameBufferHandle UnpushedFrameBuffer();
	SBgfxViewport           ScaledViewRect(const SBgfxViewport& c_rkViewport);
	void                    SharpenBeforeInterface(const float* c_pfProjection, bool bWorldScreen);
	uint16_t                WaitingViewClear(bgfx::ViewId v, uint16_t wFlags, uint32_t dwRGBA, float fDepth, const SBgfxViewport& c_rkViewport);
	void                    TakeSceneTargetIfWaiting();
	bool                    IsScaledInSharpen();
}
