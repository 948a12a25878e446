// The terrain batch: up to six splat layers (tile texture and alpha map each), the terrain
// shadow and the character shadow of a patch in one draw through vs_terrain / fs_terrain.
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxInstancingState.h"
#include "render_bridge/BgfxRenderState.h"
#include "render_bridge/BgfxTextureObject.h"

#include "base/BgfxIni.h"
#include "base/Debug.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Bgfx
{
	namespace
	{
		// Draws a terrain patch with all its layers at once, using a fragment program specialised
		// by a key built from the pass record. InitTerrainBatch makes the uniforms and fallback
		// pixels and decides whether the batch is enabled; programs are compiled only when a draw
		// needs them. For a draw, GetTerrainProgram comes first, since it sets bKeyedDraw, which
		// BindTerrainPass reads after binding textures and uniforms. The key, the binding and the
		// texture stamping test the record in the same way and have to change together. The state
		// lives in one STerrainBatch inside the translator.
		STerrainBatch& Batch() { return Translator().m_kInstancing.kTerrain; }

		enum { TERRAIN_SAMPLERS = 14, TERRAIN_LAYERS = 6, TERRAIN_VECTORS = 18 };
		// The most programs made by key; the draws of further keys take the generic program.
		constexpr size_t kMaxKeyedPrograms = 64;

		bgfx::TextureHandle OnePixel(uint32_t dwRGBA)
		{
			// Red is the top byte, so 0x000000FF gives the bytes 0, 0, 0, 255: opaque black.
			const uint8_t ab[4] = {uint8_t(dwRGBA >> 24), uint8_t(dwRGBA >> 16), uint8_t(dwRGBA >> 8), uint8_t(dwRGBA)};
			return bgfx::createTexture2D(1, 1, false, 1, bgfx::TextureFormat::RGBA8, BGFX_SAMPLER_NONE, bgfx::copy(ab, 4));
		}

		// A texture of the record, or the fallback when it is missing or has no layer texture.
		bgfx::TextureHandle Handle(SBgfxTexture* p, bgfx::TextureHandle hFallback)
		{
			if (!p || Obj(p)->m_wHandle == 0xFFFF)
				return hFallback;
			return bgfx::TextureHandle{Obj(p)->m_wHandle};
		}

		// The first two columns of a row-major matrix, as two vectors.
		void Columns(const float* m, float* pOut)
		{
			// The output is m[0], m[4], m[8], m[12], then m[1], m[5], m[9], m[13]. Each group of
			// four is one shader vector whose dot product with a row-vector position gives one
			// texture coordinate.
			for (int c = 0; c < 2; ++c)
				for (int r = 0; r < 4; ++r)
					pOut[c * 4 + r] = m[r * 4 + c];
		}

		bgfx::ShaderHandle MakeShader(const char* c_szName, const char* c_szText)
		{
			// makeRef does not copy, so the text must outlive bgfx's use of it. Generated text,
			// which is a local string, goes through bgfx::copy in GetTerrainProgram instead.
			bgfx::ShaderHandle h = bgfx::createShader(bgfx::makeRef(c_szText, uint32_t(std::strlen(c_szText))));
			if (bgfx::isValid(h))
				bgfx::setName(h, c_szName);
			return h;
		}
	}

	void InitTerrainBatch()
	{
		// A repeated init first gives back the old handles, which would otherwise be lost when the
		// new ones are stored.
		ShutdownTerrainBatch();
		STerrainBatch& b = Batch();
		b.hParams = bgfx::createUniform("u_terrainParams", bgfx::UniformType::Vec4);
		b.hMatrices = bgfx::createUniform("u_terrainMtx", bgfx::UniformType::Vec4, TERRAIN_VECTORS);
		b.hFit = bgfx::createUniform("u_terrainFit", bgfx::UniformType::Vec4, TERRAIN_LAYERS / 2);
		// The position in this list is also the texture stage: tile i sits at 2i, its alpha map at
		// 2i + 1, the two shadows at 12 and 13. BindTerrainPass relies on this order.
		static const char* const s_aszSamplers[TERRAIN_SAMPLERS] = {"s_tl0", "s_ta0", "s_tl1", "s_ta1", "s_tl2", "s_ta2", "s_tl3",
		                                                            "s_ta3", "s_tl4", "s_ta4", "s_tl5", "s_ta5", "s_tshadow", "s_tchr"};
		for (int i = 0; i < TERRAIN_SAMPLERS; ++i)
			b.ahSamplers[i] = bgfx::createUniform(s_aszSamplers[i], bgfx::UniformType::Sampler);
		b.hBlack = OnePixel(0x000000FF);
		b.hWhite = OnePixel(0xFFFFFFFF);
		// The early returns leave bEnabled false; the uniforms and pixels made above stay until
		// ShutdownTerrainBatch.
		if (ReadFlagSetting("K4_BGFX_NOTERRAINBATCH"))
		{
			TraceDebugError("[BGFX] arazi batch'i kapali (K4_BGFX_NOTERRAINBATCH=1)");
			return;
		}
		const bgfx::Caps* c_pkCaps = bgfx::getCaps();
		const uint32_t uSamplers = c_pkCaps ? c_pkCaps->limits.maxTextureSamplers : 0;
		if (uSamplers < TERRAIN_SAMPLERS)
		{
			TraceDebugError("[BGFX] arazi batch'i kapali (sampler siniri %u)", uSamplers);
			return;
		}
		// The program is compiled with the first batched terrain draw (GetTerrainProgram), like
		// the fixed-function ones: a start that draws no terrain never compiles it.
		b.bEnabled = GetTerrainShaderSource(false) && GetTerrainShaderSource(true) && bgfx::isValid(b.hBlack) && bgfx::isValid(b.hWhite);
		TraceDebugError("[BGFX] arazi batch'i: %s (draw basina en cok %d katman + golge)", b.bEnabled ? "acik" : "KAPALI (program yok)",
		                int(TERRAIN_LAYERS));
	}

	void ShutdownTerrainBatch()
	{
		STerrainBatch& b = Batch();
		// Without an initialised bgfx no handle may be passed to it, so then only the record is
		// reset.
		if (State().bInitialised)
		{
			// Programs are created without ownership of their shaders, so the shaders are
			// destroyed separately. The vertex shader is shared by the generic and the keyed
			// programs and goes once, below.
			for (const STerrainBatch::SKeyed& k : b.vecKeyed)
			{
				if (bgfx::isValid(k.hProgram)) bgfx::destroy(k.hProgram);
				if (bgfx::isValid(k.hFragment)) bgfx::destroy(k.hFragment);
			}
			if (bgfx::isValid(b.hProgram)) bgfx::destroy(b.hProgram);
			if (bgfx::isValid(b.hVertex)) bgfx::destroy(b.hVertex);
			if (bgfx::isValid(b.hFragment)) bgfx::destroy(b.hFragment);
			if (bgfx::isValid(b.hBlack)) bgfx::destroy(b.hBlack);
			if (bgfx::isValid(b.hWhite)) bgfx::destroy(b.hWhite);
			if (bgfx::isValid(b.hParams)) bgfx::destroy(b.hParams);
			if (bgfx::isValid(b.hMatrices)) bgfx::destroy(b.hMatrices);
			if (bgfx::isValid(b.hFit)) bgfx::destroy(b.hFit);
			for (bgfx::UniformHandle h : b.ahSamplers)
				if (bgfx::isValid(h))
					bgfx::destroy(h);
		}
		// This also clears the tried flags and the keyed list, so the next init can compile again.
		b = STerrainBatch{};
	}

	bool IsTerrainBatchOn() { return Batch().bEnabled && !IsDiagnosticSwitchOn(DIAG_TERRAIN_BATCH_OFF); }

	uint32_t GetTerrainProgramKey(const STerrainPassRecord& r)
	{
		const uint32_t uLayers = std::min<uint32_t>(r.uLayerCount, TERRAIN_LAYERS);
		uint32_t uKey = uLayers;
		// A character shadow counts only together with the terrain shadow, as in BindTerrainPass.
		if (r.byShadow)
			uKey |= TERRAIN_KEY_SHADOW | (r.byCharacterShadow ? TERRAIN_KEY_CHARACTER : 0u);
		if (r.byFirstGroup)
			uKey |= TERRAIN_KEY_FIRST;
		// A missing tile draws the black pixel with the fit (1, 1), as BindTerrainPass passes it;
		// the sampler's address mode only signs a fit that is not 1.
		for (uint32_t i = 0; i < uLayers; ++i)
		{
			float afFit[2] = {1.0f, 1.0f};
			if (r.apTiles[i] && Obj(r.apTiles[i])->m_wHandle != 0xFFFF)
				GetTextureFit(r.apTiles[i], BGFX_SAMPLER_NONE, afFit);
			// Each layer has its own bit. With two layers, where only the second tile has a fit
			// other than 1, the key holds the count 2 and the plain bit of layer 0.
			if (afFit[0] == 1.0f && afFit[1] == 1.0f)
				uKey |= 1u << (TERRAIN_KEY_PLAIN_SHIFT + i);
		}
		return uKey;
	}

	namespace
	{
		// The generic program (every value from the uniforms), made when a draw first needs it.
		bgfx::ProgramHandle GenericTerrainProgram(STerrainBatch& b)
		{
			if (!bgfx::isValid(b.hProgram) && !b.bProgramTried)
			{
				// Set before the attempt, so that a failing compile is tried and logged once and
				// not with each draw.
				b.bProgramTried = true;
				b.hFragment = MakeShader("fs_terrain", GetTerrainShaderSource(true));
				if (bgfx::isValid(b.hFragment))
					b.hProgram = bgfx::createProgram(b.hVertex, b.hFragment, false);
				if (!bgfx::isValid(b.hProgram))
					TraceError("[BGFX] arazi batch'i programi olusturulamadi");
			}
			return b.hProgram;
		}
	}

	// The program of the current draw's key, made with the first draw of that key; the generic
	// program when the generic programs are asked for, past the cap, or when the key's program
	// cannot be made. Invalid when the vertex program cannot be made.
	bgfx::ProgramHandle GetTerrainProgram()
	{
		STerrainBatch& b = Batch();
		// Cleared on each call, since BindTerrainPass counts keyed draws by it and must not see
		// the previous draw's value.
		b.bKeyedDraw = false;
		if (!b.bEnabled)
			return BGFX_INVALID_HANDLE;
		if (!bgfx::isValid(b.hVertex) && !b.bVertexTried)
		{
			b.bVertexTried = true;
			b.hVertex = MakeShader("vs_terrain", GetTerrainShaderSource(false));
			if (!bgfx::isValid(b.hVertex))
				TraceError("[BGFX] arazi batch'i programi olusturulamadi (vertex)");
		}
		if (!bgfx::isValid(b.hVertex))
			return BGFX_INVALID_HANDLE;
		const STerrainPassRecord* c_pkRecord = Translator().m_pkPassRecord;
		if (!c_pkRecord || IsGenericProgramsOn())
			return GenericTerrainProgram(b);
		const uint32_t uKey = GetTerrainProgramKey(*c_pkRecord);
		for (const STerrainBatch::SKeyed& k : b.vecKeyed)
			if (k.uKey == uKey)
			{
				// An entry may hold an invalid program from a failed attempt; such a key goes
				// straight to the generic program without compiling again.
				b.bKeyedDraw = bgfx::isValid(k.hProgram);
				return b.bKeyedDraw ? k.hProgram : GenericTerrainProgram(b);
			}
		if (b.vecKeyed.size() >= kMaxKeyedPrograms)
			return GenericTerrainProgram(b);
		STerrainBatch::SKeyed k{uKey, BGFX_INVALID_HANDLE, BGFX_INVALID_HANDLE};
		const std::string strText = GetTerrainFragmentSource(uKey);
		// strText dies with this call while bgfx may read the shader later, so the text is copied.
		k.hFragment = bgfx::createShader(bgfx::copy(strText.data(), uint32_t(strText.size())));
		if (bgfx::isValid(k.hFragment))
		{
			bgfx::setName(k.hFragment, "fs_terrain_key");
			k.hProgram = bgfx::createProgram(b.hVertex, k.hFragment, false);
		}
		if (!bgfx::isValid(k.hProgram))
			TraceError("[BGFX] arazi batch'i programi olusturulamadi (anahtar %#x): genel program", uKey);
		// Stored even when the program failed; that is what stops a retry. Failed keys count
		// towards the cap too.
		b.vecKeyed.push_back(k);
		b.bKeyedDraw = bgfx::isValid(k.hProgram);
		return b.bKeyedDraw ? k.hProgram : GenericTerrainProgram(b);
	}

	void BindTerrainPass(const STerrainPassRecord& r, const SXlatDrawCommand& c)
	{
		STerrainBatch& b = Batch();
		const uint32_t uEpoch = Translator().m_uEpoch;
		// Stage 0's sampler state serves the tiles, stage 1's the alpha maps and both shadows.
		const uint32_t f0 = GetSamplerFlagsCached(0, c.apSamplerStates[0], c.auVersions[4], uEpoch);
		const uint32_t f1 = GetSamplerFlagsCached(1, c.apSamplerStates[1], c.auVersions[5], uEpoch);
		// Eighteen vectors of four floats: two per layer (0 to 11), base matrix (12, 13), shadow
		// (14, 15), character shadow (16, 17). Layer 3 starts at float 24, which is vector 6.
		// Parts not filled below stay zero.
		float af[TERRAIN_VECTORS * 4] = {};
		float afFit[TERRAIN_LAYERS * 2];
		// Six pairs, packed two to a vector. Layers that are unused or have no tile keep 1, 1.
		std::fill(std::begin(afFit), std::end(afFit), 1.0f);
		const uint32_t uLayers = std::min<uint32_t>(r.uLayerCount, TERRAIN_LAYERS);
		for (uint32_t i = 0; i < uLayers; ++i)
		{
			Enc().setTexture(uint8_t(2 * i), b.ahSamplers[2 * i], Handle(r.apTiles[i], b.hBlack), f0);
			Enc().setTexture(uint8_t(2 * i + 1), b.ahSamplers[2 * i + 1], Handle(r.apAlphaMaps[i], b.hBlack), f1);
			Columns(r.aafLayerMatrices[i], af + i * 8);
			// The fit is read only for a tile that has a layer texture, so a null tile never
			// reaches GetTextureFit.
			if (Handle(r.apTiles[i], b.hBlack).idx != b.hBlack.idx)
				GetTextureFit(r.apTiles[i], f0, afFit + 2 * i);
		}
		Columns(r.afBaseMatrix, af + 12 * 4);
		const bool bShadow = r.byShadow != 0;
		const bool bCharacter = bShadow && r.byCharacterShadow != 0;
		if (bShadow)
		{
			Enc().setTexture(12, b.ahSamplers[12], Handle(r.pShadow, b.hBlack), f1);
			Columns(r.afShadowMatrix, af + 14 * 4);
		}
		if (bCharacter)
		{
			// A missing character shadow falls back to white, where the other textures fall back
			// to black.
			Enc().setTexture(13, b.ahSamplers[13], Handle(r.pCharacterShadow, b.hWhite), f1);
			Columns(r.afCharacterShadowMatrix, af + 16 * 4);
		}
		// The same choices as in the key, passed as numbers for the generic program.
		const float afParams[4] = {float(uLayers), bShadow ? 1.0f : 0.0f, bCharacter ? 1.0f : 0.0f, r.byFirstGroup ? 1.0f : 0.0f};
		SetCachedUniform(b.hParams, afParams, 1);
		SetCachedUniform(b.hMatrices, af, TERRAIN_VECTORS);
		SetCachedUniform(b.hFit, afFit, TERRAIN_LAYERS / 2);
		InstancingFrameCounters().uTerrainDraws++;
		if (b.bKeyedDraw)
			InstancingFrameCounters().uTerrainKeyedDraws++;
	}

	void StampPassTextures(const void* c_pvRecord, uint64_t qwStamp)
	{
		if (!c_pvRecord)
			return;
		STerrainPassRecord r;
		// Copied out instead of cast, so the pointer needs no particular alignment.
		std::memcpy(&r, c_pvRecord, sizeof(r));
		const uint32_t uLayers = std::min<uint32_t>(r.uLayerCount, TERRAIN_LAYERS);
		for (uint32_t i = 0; i < uLayers; ++i)
		{
			// Release hands this stamp to WaitForSlot before it deletes the texture. The
			// conditions here match those of BindTerrainPass, so what a pass binds is also
			// stamped.
			if (r.apTiles[i])
				Obj(r.apTiles[i])->m_qwLastRingSeq = qwStamp;
			if (r.apAlphaMaps[i])
				Obj(r.apAlphaMaps[i])->m_qwLastRingSeq = qwStamp;
		}
		if (r.byShadow && r.pShadow)
			Obj(r.pShadow)->m_qwLastRingSeq = qwStamp;
		if (r.byShadow && r.byCharacterShadow && r.pCharacterShadow)
			Obj(r.pCharacterShadow)->m_qwLastRingSeq = qwStamp;
	}

	// Zero tells the caller that no layer can go through the batch.
	int GetTerrainLayersPerDraw() { return IsTerrainBatchAvailable() && !IsDiagnosticSwitchOn(DIAG_TERRAIN_BATCH_OFF) ? TERRAIN_LAYERS : 0; }
}

bool Bgfx::IsTerrainBatchAvailable() { return IsUsable() && Translator().m_kInstancing.kTerrain.bEnabled; }
