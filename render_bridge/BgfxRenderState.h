#pragma once
// Direct3D 9 render and sampler states to layer state words and sampler flags, the border
// colour palette, the uniform cache and the transform cache of the translator.
#include "platform/gfx/bgfx.h"
#include "render_bridge/XlatDrawCommand.h"

#include <cstdint>

struct SBgfxTexture;

namespace Bgfx
{
	// The state word of a draw; the blend colour (RGBA) when a blend-factor factor is used, else 0.
	// bDestAlphaIsOne: the target has no usable alpha (the back buffer or an opaque target).
	uint64_t GetRenderState(const SXlatDrawCommand& c_rkCommand, uint32_t* pdwRGBA, bool bDestAlphaIsOne);
	uint32_t GetSamplerFlags(const uint32_t* c_pSamplerBlock);
	// The same, remembered by block version and version epoch (the translating side's caches).
	uint64_t GetRenderStateCached(const SXlatDrawCommand& c_rkCommand, uint32_t uEpoch, uint32_t* pdwRGBA, bool bDestAlphaIsOne);
	uint32_t GetSamplerFlagsCached(int iStage, const uint32_t* c_pSamplerBlock, uint32_t uVersion, uint32_t uEpoch);
	// The share of a texture's stored base level its picture fills, on x and y (1 for a texture
	// without block padding), negative on an axis the sampler flags repeat: what the programs
	// scale texture coordinates by so that 0..1 ends at the picture's edge.
	void     GetTextureFit(const SBgfxTexture* c_pkTexture, uint32_t dwSamplerFlags, float* pfXY);
	uint8_t  GetBorderColorIndex(uint32_t dwARGB);	// palette index 0..15; 0 once 16 are registered
	void     ResetBorderPalette();

	// Sets a uniform unless its bytes equal the last upload of that handle (count 0xFFFF: declared).
	void     SetCachedUniform(bgfx::UniformHandle hUniform, const void* c_pvValues, uint16_t wCount);

	// World x view and its normal matrix; world x view x projection with the half-pixel offset.
	// bFlipY turns clip-space y over (drawing into a render target on a bottom-left origin layer).
	struct STransformResult
	{
		float afWorldView[16];
		float afNormal[16];
		float afMvp[16];
		uint32_t uSerial = 0;	// moves on whenever one of the matrices is computed again
	};
	const STransformResult& UpdateTransforms(const SXlatDrawCommand& c_rkCommand, bool bFlipY);
	void InvalidateTransformCache();	// start-up: nothing cached is valid

	// 4x4 helpers in the row-vector layout.
	void MatrixMultiply4(float* pOut, const float* a, const float* b);
	bool MatrixInverse4(float* pOut, const float* m);
	inline void ARGBToFloats(uint32_t dwARGB, float* pOut)
	{
		pOut[0] = float((dwARGB >> 16) & 0xFF) / 255.0f;
		pOut[1] = float((dwARGB >> 8) & 0xFF) / 255.0f;
		pOut[2] = float(dwARGB & 0xFF) / 255.0f;
		pOut[3] = float(dwARGB >> 24) / 255.0f;
	}
}
