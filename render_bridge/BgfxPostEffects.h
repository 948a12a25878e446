#pragma once
// The two full-screen passes between the scene and the screen: contrast-adaptive sharpening of the
// world before the interface is drawn, and windowed upscaling of a game smaller than its window.
#include "platform/gfx/bgfx.h"
#include "render_bridge/XlatDrawCommand.h"

#include <cstdint>

namespace Bgfx
{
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
		// Per frame (the translating side clears the first when its pass has run).
		bool                bSharpenActive = false;
		bool                bScaledInSharpen = false;
		bool                bNoSceneLogged = false;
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
	bgfx::FrameBufferHandle UnpushedFrameBuffer();
	SBgfxViewport           ScaledViewRect(const SBgfxViewport& c_rkViewport);
	void                    SharpenBeforeInterface(const float* c_pfProjection);
	bool                    IsScaledInSharpen();
}
