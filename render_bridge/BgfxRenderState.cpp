// Render-state and sampler mapping, the border palette, the uniform and transform caches.
#include "render_bridge/BgfxRenderState.h"

#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxPostEffects.h"
#include "render_bridge/BgfxTexture.h"
#include "render_bridge/FixedFunctionStates.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace Bgfx
{
	namespace
	{

		// D3DBLEND_ONE and values without a case both end in the default. The two BOTH... values
		// have no case either, so GetRenderState splits them into a plain pair before it calls
		// this.
		uint64_t BlendFactor(uint32_t v)
		{
			switch (v)
			{
			case D3DBLEND_ZERO:           return BGFX_STATE_BLEND_ZERO;
			case D3DBLEND_SRCCOLOR:       return BGFX_STATE_BLEND_SRC_COLOR;
			case D3DBLEND_INVSRCCOLOR:    return BGFX_STATE_BLEND_INV_SRC_COLOR;
			case D3DBLEND_SRCALPHA:       return BGFX_STATE_BLEND_SRC_ALPHA;
			case D3DBLEND_INVSRCALPHA:    return BGFX_STATE_BLEND_INV_SRC_ALPHA;
			case D3DBLEND_DESTALPHA:      return BGFX_STATE_BLEND_DST_ALPHA;
			case D3DBLEND_INVDESTALPHA:   return BGFX_STATE_BLEND_INV_DST_ALPHA;
			case D3DBLEND_DESTCOLOR:      return BGFX_STATE_BLEND_DST_COLOR;
			case D3DBLEND_INVDESTCOLOR:   return BGFX_STATE_BLEND_INV_DST_COLOR;
			case D3DBLEND_SRCALPHASAT:    return BGFX_STATE_BLEND_SRC_ALPHA_SAT;
			case D3DBLEND_BLENDFACTOR:    return BGFX_STATE_BLEND_FACTOR;
			case D3DBLEND_INVBLENDFACTOR: return BGFX_STATE_BLEND_INV_FACTOR;
			default:                      return BGFX_STATE_BLEND_ONE;
			}
		}

		// A target without usable alpha: destination alpha is 1.
		uint32_t DestAlphaAsOne(uint32_t v)
		{
			// With Ad = 1 the factor Ad becomes 1, 1 - Ad becomes 0, and the saturate factor
			// min(As, 1 - Ad) becomes 0 for the colour channels. Other factors do not read the
			// target's alpha and pass through.
			if (v == D3DBLEND_DESTALPHA) return D3DBLEND_ONE;
			if (v == D3DBLEND_INVDESTALPHA || v == D3DBLEND_SRCALPHASAT) return D3DBLEND_ZERO;
			return v;
		}

		bool IsBlendFactor(uint32_t v) { return v == D3DBLEND_BLENDFACTOR || v == D3DBLEND_INVBLENDFACTOR; }
	}

	// The word starts at zero and only gains bits, so a state that adds none takes the layer's
	// meaning for absent bits: no culling, no blending, triangle list.
	uint64_t GetRenderState(const SXlatDrawCommand& c, uint32_t* pdwRGBA, bool bDestAlphaIsOne)
	{
		const uint32_t* rs = c.pRenderStates;
		uint64_t qw = 0;
		const uint32_t dwWrite = ReadRenderState(rs, D3DRS_COLORWRITEENABLE) & D3DCOLORWRITEENABLE_ALL;
		if (dwWrite & D3DCOLORWRITEENABLE_RED) qw |= BGFX_STATE_WRITE_R;
		if (dwWrite & D3DCOLORWRITEENABLE_GREEN) qw |= BGFX_STATE_WRITE_G;
		if (dwWrite & D3DCOLORWRITEENABLE_BLUE) qw |= BGFX_STATE_WRITE_B;
		if (dwWrite & D3DCOLORWRITEENABLE_ALPHA) qw |= BGFX_STATE_WRITE_A;
		// With depth off neither the test nor the write bit is set, whatever D3DRS_ZWRITEENABLE
		// holds, as in Direct3D 9, where a disabled depth buffer is not written.
		if (ReadRenderState(rs, D3DRS_ZENABLE) != 0)
		{
			// By D3DCMP value; 0 and values past ALWAYS test nothing.
			static const uint64_t s_aqwDepth[D3DCMP_ALWAYS + 1] = {
				BGFX_STATE_DEPTH_TEST_ALWAYS, BGFX_STATE_DEPTH_TEST_NEVER, BGFX_STATE_DEPTH_TEST_LESS, BGFX_STATE_DEPTH_TEST_EQUAL,
				BGFX_STATE_DEPTH_TEST_LEQUAL, BGFX_STATE_DEPTH_TEST_GREATER, BGFX_STATE_DEPTH_TEST_NOTEQUAL, BGFX_STATE_DEPTH_TEST_GEQUAL,
				BGFX_STATE_DEPTH_TEST_ALWAYS};
			const uint32_t dwFunc = ReadRenderState(rs, D3DRS_ZFUNC);
			// The table has nine entries, 0 to 8, so the range check must come before the lookup.
			// D3DCMP_LESSEQUAL is 4 and picks LEQUAL.
			qw |= dwFunc <= D3DCMP_ALWAYS ? s_aqwDepth[dwFunc] : BGFX_STATE_DEPTH_TEST_ALWAYS;
			if (ReadRenderState(rs, D3DRS_ZWRITEENABLE) != 0)
				qw |= BGFX_STATE_WRITE_Z;
		}
		const uint32_t dwCull = ReadRenderState(rs, D3DRS_CULLMODE);
		if (dwCull == D3DCULL_CW) qw |= BGFX_STATE_CULL_CW;
		else if (dwCull == D3DCULL_CCW) qw |= BGFX_STATE_CULL_CCW;

		uint32_t dwRGBA = 0;
		if (ReadRenderState(rs, D3DRS_ALPHABLENDENABLE) != 0)
		{
			uint32_t dwSrc = ReadRenderState(rs, D3DRS_SRCBLEND), dwDst = ReadRenderState(rs, D3DRS_DESTBLEND);
			// These source values set both factors and override D3DRS_DESTBLEND. They must be
			// split before the steps below, since BlendFactor would turn them into ONE.
			if (dwSrc == D3DBLEND_BOTHSRCALPHA) { dwSrc = D3DBLEND_SRCALPHA; dwDst = D3DBLEND_INVSRCALPHA; }
			else if (dwSrc == D3DBLEND_BOTHINVSRCALPHA) { dwSrc = D3DBLEND_INVSRCALPHA; dwDst = D3DBLEND_SRCALPHA; }
			if (bDestAlphaIsOne)
			{
				dwSrc = DestAlphaAsOne(dwSrc);
				dwDst = DestAlphaAsOne(dwDst);
			}
			// One factor pair serves colour and alpha alike.
			qw |= BGFX_STATE_BLEND_FUNC(BlendFactor(dwSrc), BlendFactor(dwDst));
			// Add is the layer's equation when no equation bits are set, so D3DBLENDOP_ADD needs
			// no case.
			switch (ReadRenderState(rs, D3DRS_BLENDOP))
			{
			case D3DBLENDOP_SUBTRACT:    qw |= BGFX_STATE_BLEND_EQUATION(BGFX_STATE_BLEND_EQUATION_SUB); break;
			case D3DBLENDOP_REVSUBTRACT: qw |= BGFX_STATE_BLEND_EQUATION(BGFX_STATE_BLEND_EQUATION_REVSUB); break;
			case D3DBLENDOP_MIN:         qw |= BGFX_STATE_BLEND_EQUATION(BGFX_STATE_BLEND_EQUATION_MIN); break;
			case D3DBLENDOP_MAX:         qw |= BGFX_STATE_BLEND_EQUATION(BGFX_STATE_BLEND_EQUATION_MAX); break;
			default: break;
			}
			// The constant is read only if a factor uses it; otherwise the colour stays 0, so
			// draws that differ only in an unused D3DRS_BLENDFACTOR give the same result.
			if (IsBlendFactor(dwSrc) || IsBlendFactor(dwDst))
			{
				const uint32_t dwFactor = ReadRenderState(rs, D3DRS_BLENDFACTOR);
				// Rotates ARGB into RGBA: 0x80FF4020 gives 0xFF402000 | 0x80 = 0xFF402080.
				dwRGBA = (dwFactor << 8) | (dwFactor >> 24);
			}
		}
		// Triangle lists need no bits, being the layer's default topology.
		switch (c.ePrimType)
		{
		case D3DPT_POINTLIST:     qw |= BGFX_STATE_PT_POINTS; break;
		case D3DPT_LINELIST:      qw |= BGFX_STATE_PT_LINES; break;
		case D3DPT_LINESTRIP:     qw |= BGFX_STATE_PT_LINESTRIP; break;
		case D3DPT_TRIANGLESTRIP: qw |= BGFX_STATE_PT_TRISTRIP; break;
		default: break;
		}
		// The colour is optional here; GetRenderStateCached, in contrast, writes through its
		// pointer unconditionally.
		if (pdwRGBA)
			*pdwRGBA = dwRGBA;
		return qw;
	}

	// Looks the colour up among those registered and appends it if it is new, so a colour keeps
	// its index until ResetBorderPalette.
	uint8_t GetBorderColorIndex(uint32_t dwARGB)
	{
		CXlatTranslator& t = Translator();
		uint32_t* adwPalette = t.m_adwPalette;
		uint32_t& uPaletteCount = t.m_uPaletteCount;
		for (uint32_t i = 0; i < uPaletteCount; ++i)
			if (adwPalette[i] == dwARGB)
				return uint8_t(i);
		// A seventeenth distinct colour is not stored: it gets index 0 and so shows the first
		// registered colour.
		if (uPaletteCount >= 16)
			return 0;
		const uint32_t n = uPaletteCount++;
		adwPalette[n] = dwARGB;
		// Before the layer is initialised the colour is only noted in the table, because
		// setPaletteColor needs a running layer.
		if (State().bInitialised)
		{
			float af[4];
			ARGBToFloats(dwARGB, af);
			bgfx::setPaletteColor(uint8_t(n), af);
		}
		return uint8_t(n);
	}

	// Only the count falls; the next new colour takes index 0 again. Sampler flags worked out
	// earlier still carry the old indices in their border bits.
	void ResetBorderPalette() { Translator().m_uPaletteCount = 0; }

	namespace
	{
		// While the interface is drawn straight onto a back buffer of another size than the
		// game's (the sharpening pass found no upscale target) and no target is pushed, point
		// filters are not applied: the interface is stretched, and linear keeps it readable.
		uint32_t WithLinearOverride(uint32_t dw)
		{
			// Clears the point bits of minification and magnification only; anisotropic and mip
			// bits stay as the block set them.
			if (IsScaledInSharpen() && !DrawTargetPushed())
				dw &= ~(BGFX_SAMPLER_MIN_POINT | BGFX_SAMPLER_MAG_POINT);
			return dw;
		}

		// Linear filtering and wrapping are the layer's defaults and add no bits. The result
		// depends on the block and the border palette, not on the current target, which is why it
		// can be cached.
		uint32_t SamplerFlagsOfBlock(const uint32_t* c_pBlock)
		{
			uint32_t dw = 0;
			const uint32_t dwMin = ReadSamplerState(c_pBlock, D3DSAMP_MINFILTER);
			if (dwMin == D3DTEXF_POINT) dw |= BGFX_SAMPLER_MIN_POINT;
			else if (dwMin == D3DTEXF_ANISOTROPIC) dw |= BGFX_SAMPLER_MIN_ANISOTROPIC;
			const uint32_t dwMag = ReadSamplerState(c_pBlock, D3DSAMP_MAGFILTER);
			if (dwMag == D3DTEXF_POINT) dw |= BGFX_SAMPLER_MAG_POINT;
			else if (dwMag == D3DTEXF_ANISOTROPIC) dw |= BGFX_SAMPLER_MAG_ANISOTROPIC;
			// Both D3DTEXF_NONE and D3DTEXF_POINT end up as point selection between mip levels.
			if (ReadSamplerState(c_pBlock, D3DSAMP_MIPFILTER) != D3DTEXF_LINEAR)
				dw |= BGFX_SAMPLER_MIP_POINT;
			// By D3DTADDRESS value; wrap and unknown values add nothing.
			static const uint32_t s_adwU[D3DTADDRESS_MIRRORONCE + 1] = {0, 0, BGFX_SAMPLER_U_MIRROR, BGFX_SAMPLER_U_CLAMP, BGFX_SAMPLER_U_BORDER,
			                                                            BGFX_SAMPLER_U_CLAMP};
			const uint32_t dwU = ReadSamplerState(c_pBlock, D3DSAMP_ADDRESSU), dwV = ReadSamplerState(c_pBlock, D3DSAMP_ADDRESSV);
			// The V address flags are the U flags two bits higher, so one table serves both axes.
			// Clamp on U (2) with border on V (3) gives 2 | (3 << 2) = 14.
			const uint32_t dwAddr = (dwU <= D3DTADDRESS_MIRRORONCE ? s_adwU[dwU] : 0) | ((dwV <= D3DTADDRESS_MIRRORONCE ? s_adwU[dwV] : 0) << 2);
			dw |= dwAddr;
			// A block that wraps on both axes registers no border colour and so uses up none of
			// the 16 palette entries.
			if (dwAddr != 0)
				dw |= BGFX_SAMPLER_BORDER_COLOR(GetBorderColorIndex(ReadSamplerState(c_pBlock, D3DSAMP_BORDERCOLOR)));
			return dw;
		}
	}

	uint32_t GetSamplerFlags(const uint32_t* c_pBlock) { return WithLinearOverride(SamplerFlagsOfBlock(c_pBlock)); }

	void GetTextureFit(const SBgfxTexture* c_pkTexture, uint32_t dwSamplerFlags, float* pfXY)
	{
		pfXY[0] = pfXY[1] = 1.0f;
		if (!c_pkTexture)
			return;
		// Clamp and border keep to the picture; wrap and mirror repeat it.
		const bool c_bClampU = (dwSamplerFlags & BGFX_SAMPLER_U_MASK) >= BGFX_SAMPLER_U_CLAMP;
		// The address values rise in the order wrap, mirror, clamp, border, so one comparison
		// covers both clamp and border.
		const bool c_bClampV = (dwSamplerFlags & BGFX_SAMPLER_V_MASK) >= BGFX_SAMPLER_V_CLAMP;
		const uint32_t c_uW = c_pkTexture->GetWidth(), c_uH = c_pkTexture->GetHeight();
		const uint32_t c_uCW = c_pkTexture->GetContentWidth(), c_uCH = c_pkTexture->GetContentHeight();
		// A content width of 0, or one not below the stored width, leaves the factor at 1. A
		// picture 100 wide stored in 128 gives 0.78125 when clamped and -0.78125 when wrapped; the
		// sign carries the address mode, the magnitude the share.
		if (c_uCW > 0 && c_uCW < c_uW)
			pfXY[0] = float(c_uCW) / float(c_uW) * (c_bClampU ? 1.0f : -1.0f);
		if (c_uCH > 0 && c_uCH < c_uH)
			pfXY[1] = float(c_uCH) / float(c_uH) * (c_bClampV ? 1.0f : -1.0f);
	}

	// Entries are found by handle index, so if an index came to stand for another uniform, the old
	// entry would supply a wrong element size and stale bytes. After the clear, the next set of a
	// handle asks for its declaration again and uploads.
	void ResetUniformCache()
	{
		Translator().m_vecUniforms.clear();
		Translator().ForgetVersionCaches();
	}

	uint64_t GetRenderStateCached(const SXlatDrawCommand& c, uint32_t uEpoch, uint32_t* pdwRGBA, bool bDestAlphaIsOne)
	{
		// The word depends on the block, the primitive type and the target's alpha only.
		const uint32_t v = c.auVersions[0];
		// A direct-mapped cache of 16 entries; a colliding draw simply overwrites. Version 3 with
		// a triangle list (4) gives 3 ^ 20 = 23, entry 7; with bDestAlphaIsOne set it gives 31,
		// entry 15.
		SStateWordEntry& e = Translator().m_akStateWords[(v ^ uint32_t(c.ePrimType) * 5u ^ (bDestAlphaIsOne ? 8u : 0u)) & 15];
		// Different inputs can share an entry, so each input of the hash is compared in full,
		// along with the epoch.
		if (e.kKey.Matches(v, uEpoch) && e.ePrim == c.ePrimType && e.bNoDestAlpha == bDestAlphaIsOne)
		{
			*pdwRGBA = e.dwRGBA;
			return e.qwState;
		}
		e.qwState = GetRenderState(c, &e.dwRGBA, bDestAlphaIsOne);
		e.kKey = SVersionKey{v, uEpoch};
		e.ePrim = c.ePrimType;
		e.bNoDestAlpha = bDestAlphaIsOne;
		*pdwRGBA = e.dwRGBA;
		return e.qwState;
	}

	uint32_t GetSamplerFlagsCached(int iStage, const uint32_t* c_pBlock, uint32_t uVersion, uint32_t uEpoch)
	{
		// Two rows by the lowest bit of the stage, eight entries each by version: versions 1 and 9
		// share entry 1, and the key check tells them apart.
		SSamplerEntry& e = Translator().m_akSamplers[iStage & 1][uVersion & 7];
		// The entry keeps the block's own flags; the override changes within a frame.
		if (e.kKey.Matches(uVersion, uEpoch))
			return WithLinearOverride(e.dwFlags);
		e.dwFlags = SamplerFlagsOfBlock(c_pBlock);
		e.kKey = SVersionKey{uVersion, uEpoch};
		return WithLinearOverride(e.dwFlags);
	}

	// Keeps the bytes last sent for each handle and sends only on a change. c_pvValues must hold
	// wCount whole elements, since that many bytes are compared and copied.
	void SetCachedUniform(bgfx::UniformHandle h, const void* c_pvValues, uint16_t wCount)
	{
		if (!bgfx::isValid(h))
			return;
		CXlatTranslator& t = Translator();
		std::vector<SUniformEntry>& vec = t.m_vecUniforms;
		// Growing the vector may move its entries, so the reference is taken only after the
		// resize.
		if (h.idx >= vec.size())
			vec.resize(size_t(h.idx) + 1);
		SUniformEntry& e = vec[h.idx];
		// The declaration is asked for once per handle. An element is 64 bytes for Mat4, 36 for
		// Mat3 and 16 for the rest.
		if (!e.bKnown)
		{
			bgfx::UniformInfo kInfo;
			bgfx::getUniformInfo(h, kInfo);
			e.uElementSize = kInfo.type == bgfx::UniformType::Mat4 ? 64 : kInfo.type == bgfx::UniformType::Mat3 ? 36 : 16;
			e.wCount = kInfo.num;
			e.bKnown = true;
		}
		// The marker must become a real count before the byte size is worked out from it.
		if (wCount == 0xFFFF)
			wCount = e.wCount;
		// Recorded values leave vecLast alone, so it keeps describing what this function last gave
		// the encoder.
		if (t.m_kInstancing.kSkin.bRecording)
		{
			RecordUniform(h, c_pvValues, wCount, e.uElementSize, e.wCount);	// the skin batch sends it, or the draw after recording
			return;
		}
		const size_t uBytes = size_t(wCount) * e.uElementSize;
		SDrawCounters& k = t.m_kCounters;
		// A first upload, or one with another count, differs in size and counts as a change;
		// bNoUniformCache forces the upload as well.
		if (e.vecLast.size() == uBytes && !State().bNoUniformCache)
		{
			// Most uniforms are one vector: compared as two words, not through the library call.
			bool bSame;
			if (uBytes == 16)
			{
				// Copied into locals because neither side is sure to be aligned for 64-bit reads.
				// The comparison is by bits, so 0.0 and -0.0 count as different.
				uint64_t aqwNew[2], aqwOld[2];
				std::memcpy(aqwNew, c_pvValues, 16);
				std::memcpy(aqwOld, e.vecLast.data(), 16);
				bSame = aqwNew[0] == aqwOld[0] && aqwNew[1] == aqwOld[1];
			}
			else
				bSame = std::memcmp(e.vecLast.data(), c_pvValues, uBytes) == 0;
			if (bSame)
			{
				k.uUniformsDropped++;
				return;
			}
			std::memcpy(e.vecLast.data(), c_pvValues, uBytes);
		}
		else
			e.vecLast.assign(static_cast<const uint8_t*>(c_pvValues), static_cast<const uint8_t*>(c_pvValues) + uBytes);
		t.m_pkEncoder->setUniform(h, c_pvValues, wCount);
		k.uUniformUploads++;
	}

	// Row i of a times column j of b, so with row vectors a is applied first. The product is built
	// in a local, which lets pOut be one of the inputs; UpdateTransforms relies on this for the
	// half-pixel offset.
	void MatrixMultiply4(float* pOut, const float* a, const float* b)
	{
		float r[16];
		for (int i = 0; i < 4; ++i)
			for (int j = 0; j < 4; ++j)
				r[i * 4 + j] = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] + a[i * 4 + 2] * b[2 * 4 + j] + a[i * 4 + 3] * b[3 * 4 + j];
		std::memcpy(pOut, r, sizeof(r));
	}

	// Cofactors divided by the determinant, worked out in double to limit cancellation. On false
	// pOut is left untouched, so the caller must supply its own fallback.
	bool MatrixInverse4(float* pOut, const float* m)
	{
		double inv[16], a[16];
		for (int i = 0; i < 16; ++i)
			a[i] = m[i];
		inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
		inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
		inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
		inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
		inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
		inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
		inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
		inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
		inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
		inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
		inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
		inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
		inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
		inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
		inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
		inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
		// Expands along the first row of the input, reusing the cofactors already in the first
		// column of inv.
		const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
		if (det == 0.0 || !std::isfinite(det))
			return false;
		for (int i = 0; i < 16; ++i)
			pOut[i] = float(inv[i] / det);
		return true;
	}

	// Clears the validity marks but not the result's serial: the next UpdateTransforms computes
	// both halves and moves it on by two, away from the 0 noted here as uploaded.
	void InvalidateTransformCache()
	{
		Translator().m_uUploadedTransformSerial = 0;
		Translator().m_kXform.bWorldViewValid = false;
		Translator().m_kXform.bProjValid = false;
	}

	// Two cached stages: world x view with its normal matrix, then the full product built on it. A
	// missing matrix counts as identity. The returned reference is to the shared cache, so the
	// next call may change what it shows.
	const STransformResult& UpdateTransforms(const SXlatDrawCommand& c, bool bFlipY)
	{
		static const float s_afIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
		const float* w = c.pWorld ? c.pWorld : s_afIdentity;
		const float* v = c.pView ? c.pView : s_afIdentity;
		const float* p = c.pProjection ? c.pProjection : s_afIdentity;
		CXlatTranslator& t = Translator();
		STransformCache& x = t.m_kXform;
		const bool bCache = !State().bNoXformCache;
		SDrawStatistics& d = t.m_kDrawStats;
		// One lookup for each stage, so a call scores at most two hits.
		d.uMatrixLookups += 2;
		if (bCache && x.bWorldViewValid && std::memcmp(x.afWorld, w, 64) == 0 && std::memcmp(x.afView, v, 64) == 0)
			d.uMatrixHits++;
		else
		{
			std::memcpy(x.afWorld, w, 64);
			std::memcpy(x.afView, v, 64);
			MatrixMultiply4(x.kResult.afWorldView, w, v);
			float afInv[16];
			// Normals need the inverse transpose to stay perpendicular under uneven scaling; the
			// loop below swaps rows and columns. A world-view matrix that cannot be inverted is
			// used for normals as it is.
			if (MatrixInverse4(afInv, x.kResult.afWorldView))
			{
				for (int i = 0; i < 4; ++i)
					for (int j = 0; j < 4; ++j)
						x.kResult.afNormal[i * 4 + j] = afInv[j * 4 + i];
			}
			else
				std::memcpy(x.kResult.afNormal, x.kResult.afWorldView, 64);
			x.bWorldViewValid = true;
			// The full product contains world x view, so it must be rebuilt even when projection,
			// viewport and flip are unchanged.
			x.bProjValid = false;
			++x.kResult.uSerial;
		}
		const uint32_t uW = c.viewport.dwWidth, uH = c.viewport.dwHeight;
		// Viewport size and flip are part of the key because both go into afMvp, through the
		// offset and the sign of y.
		if (bCache && x.bProjValid && x.uVpW == uW && x.uVpH == uH && x.bFlipY == bFlipY && std::memcmp(x.afProj, p, 64) == 0)
			d.uMatrixHits++;
		else
		{
			std::memcpy(x.afProj, p, 64);
			x.uVpW = uW;
			x.uVpH = uH;
			x.bFlipY = bFlipY;
			MatrixMultiply4(x.kResult.afMvp, x.kResult.afWorldView, p);
			// A viewport with a zero side gets no offset, which avoids dividing by zero.
			if (uW && uH)
			{
				// Half a pixel left and up: texels meet pixels as on a Direct3D 9 device.
				const float afOffset[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.0f / float(uW), -1.0f / float(uH), 0, 1};
				// The offset sits in the translation row and is multiplied by w, so it is still a
				// constant shift after the perspective divide. Clip space spans 2 units: at width
				// 800, 1/800 is half of one pixel's 2/800.
				MatrixMultiply4(x.kResult.afMvp, x.kResult.afMvp, afOffset);
			}
			// Negates the column that yields clip y. It comes after the offset so that the
			// vertical half pixel is turned over with the picture.
			if (bFlipY)
				for (int i = 0; i < 4; ++i)
					x.kResult.afMvp[i * 4 + 1] = -x.kResult.afMvp[i * 4 + 1];
			x.bProjValid = true;
			++x.kResult.uSerial;
		}
		return x.kResult;
	}
}
