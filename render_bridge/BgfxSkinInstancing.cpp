// Skinned draws: the bone palette as uniforms, bones through the instance texture, and batches
// of consecutive draws of one mesh drawn as one instanced submit. On this layer bones always go
// through the instance texture (it has no separate uniform path for large palettes), so no draw
// is "direct"; a draw of at most 128 bones that finds the texture full or missing falls back to
// the palette programs instead of being dropped.
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxBufferObject.h"
#include "render_bridge/BgfxInstancingState.h"
#include "render_bridge/BgfxTextureObject.h"

#include "base/BgfxIni.h"
#include "base/Debug.h"
#include "base/Profiler.h"

#include <algorithm>
#include <cstring>

namespace Bgfx
{
	namespace
	{
		SSkinInstancing& Skin() { return Translator().m_kInstancing.kSkin; }

		// The buffer must be drawn by copying from its mirror this frame (the batch needs its layer buffer).
		bool NeedsTransient(SBgfxBufferObject* b)
		{
			b->EnsureDeviceBuffer();
			return b->m_bDrawTransient || b->m_byCopyOnRecord || !b->HasDeviceBuffer() || b->m_uRewrittenAfterUseFrame == State().uFrameCounter + 1;
		}

		SSkinBatchKey GeometryKey(const SXlatDrawCommand& c)
		{
			SSkinBatchKey k;
			std::memset(&k, 0, sizeof(k));
			k.c_pvVB = c.pStreamBuffer;
			k.c_pvIB = c.pIndexBuffer;
			k.uBaseVertex = c.uBaseVertex;
			k.uStartIndex = c.uStartIndex;
			k.uPrimCount = c.uPrimCount;
			k.uNumVertices = c.uNumVertices;
			return k;
		}

		bool TwoSets(const SXlatDrawCommand& c) { return Obj(c.pStreamBuffer)->m_byLayoutKind == 2; }

		void BeginUniformRecording(bool bOn)
		{
			SSkinInstancing& k = Skin();
			for (uint16_t h : k.vecRecordedHandles)
				k.vecRecorded[h].bSet = k.vecRecorded[h].bEqualToBatch = false;
			k.vecRecordedHandles.clear();
			k.abSlotSet[0] = k.abSlotSet[1] = k.abSlotSet[2] = false;
			k.bRecordDiffers = false;
			k.bRecording = bOn;
			if (bOn)
				ForgetUniformUploadKeys();	// every uniform of the draw must reach the recorder
		}

		void SendRecordedUniforms()
		{
			SSkinInstancing& k = Skin();
			for (uint16_t h : k.vecRecordedHandles)
			{
				const SRecordedUniform& e = k.vecRecorded[h];
				SetCachedUniform(bgfx::UniformHandle{h}, e.vecBytes.data(), e.wCount);
			}
			const SUniforms& u = Uniforms();
			const bgfx::UniformHandle ah[3] = {u.mvp, u.worldView, u.normalMtx};
			for (int i = 0; i < 3; ++i)
				if (k.abSlotSet[i])
					SetCachedUniform(ah[i], k.aafSlots[i], 1);
		}

		void SnapshotBatchUniforms()
		{
			SSkinInstancing& k = Skin();
			k.vecBatchUniforms.clear();
			for (uint16_t h : k.vecRecordedHandles)
				k.vecBatchUniforms.push_back(SBatchUniform{h, k.vecRecorded[h].wCount, k.vecRecorded[h].vecBytes});
			k.bSnapshot = true;
		}

		void AppendSkinInstance(const float* c_pfPalette, uint32_t uBones)
		{
			SSkinInstancing& k = Skin();
			const uint32_t uBase = k.uCursor;
			float* p = k.pfStaging.get() + size_t(uBase) * 4;
			for (int i = 0; i < 3; ++i, p += 16)
			{
				if (!k.abSlotSet[i])
				{
					std::memset(p, 0, 64);
					continue;
				}
				if (k.iDebug == 2)
				{
					for (int r = 0; r < 4; ++r)
						for (int c = 0; c < 4; ++c)
							p[r * 4 + c] = k.aafSlots[i][c * 4 + r];
				}
				else
					std::memcpy(p, k.aafSlots[i], 64);
			}
			std::memcpy(p, c_pfPalette, size_t(uBones) * 48);
			k.vecOffsets.push_back(float(uBase));
			k.uCursor += 12 + 3 * uBones;
			if (k.iDebug == 1)
				FlushSkinBatch();
		}

		void SaveSkinFastPathState(const SXlatDrawCommand& c, const bool* c_pabSamples, const bgfx::TextureHandle* c_pahTex, uint32_t uVertexSize,
		                           int iVertex)
		{
			SSkinFastPath& f = Skin().kFast;
			f.bValid = false;
			if (!c.pRenderStates || !c.apStageStates[0] || !c.apStageStates[1] || !c.apSamplerStates[0] || !c.apSamplerStates[1])
				return;
			f.kCommand = c;
			for (int i = 0; i < 2; ++i)
			{
				f.abSamples[i] = c_pabSamples[i];
				f.awTexHandles[i] = c_pahTex[i].idx;
				std::memcpy(f.adwStage[i], c.apStageStates[i], 512);
				std::memcpy(f.adwSampler[i], c.apSamplerStates[i], 512);
				f.abTex[i] = c.apTexMatrices[i] != nullptr;
				if (f.abTex[i])
					std::memcpy(f.aafTex[i], c.apTexMatrices[i], 64);
			}
			f.uVertexSize = uVertexSize;
			f.iVertex = iVertex;
			std::memcpy(f.adwRS, c.pRenderStates, 1024);
			f.dwStage2ColorOp = ReadStageState(c.apStageStates[2], 2, D3DTSS_COLOROP);
			f.bView = c.pView != nullptr;
			if (f.bView)
				std::memcpy(f.afView, c.pView, 64);
			f.bProj = c.pProjection != nullptr;
			if (f.bProj)
				std::memcpy(f.afProj, c.pProjection, 64);
			f.bMaterial = c.pMaterial != nullptr;
			if (f.bMaterial)
				std::memcpy(f.abyMaterial, c.pMaterial, 68);
			const uint32_t uLights = c.pLights ? c.uLightCount : 0;
			f.vecLights.assign(reinterpret_cast<const uint8_t*>(c.pLights), reinterpret_cast<const uint8_t*>(c.pLights) + size_t(uLights) * 104);
			f.vecEnables.assign(reinterpret_cast<const uint8_t*>(c.pLightEnables),
			                    reinterpret_cast<const uint8_t*>(c.pLightEnables) + (c.pLightEnables ? size_t(uLights) * 4 : 0));
			f.bValid = true;
		}

		bool SameOptional(const float* c_pf, bool bSaved, const float* c_pfSaved)
		{
			return (c_pf != nullptr) == bSaved && (!c_pf || std::memcmp(c_pf, c_pfSaved, 64) == 0);
		}

		// The instance texture and its staging texels, made on the first call while skin instancing
		// is on (the translating side's, like the programs); false when it is off or could not be made.
		bool InstanceTexture()
		{
			SSkinInstancing& k = Skin();
			if (bgfx::isValid(k.hTexture))
				return true;
			if (!k.bEnabled || k.bTextureTried)
				return false;
			k.bTextureTried = true;
			k.hTexture = bgfx::createTexture2D(INST_TEX_WIDTH, INST_TEX_HEIGHT, false, 1, bgfx::TextureFormat::RGBA32F, INST_SAMPLER_FLAGS);
			if (bgfx::isValid(k.hTexture))
			{
				// Written only where the frame's instances go: not zero-filled.
				k.pfStaging.reset(new float[size_t(INST_TEX_TEXELS) * 4]);
				k.uCursor = 0;
			}
			else
			{
				k.bTextureFailed.store(true, std::memory_order_relaxed);
				TraceError("[BGFX] skin instancing KAPALI: instance dokusu olusturulamadi");
			}
			return bgfx::isValid(k.hTexture);
		}

		// Bones of a draw of its own: uniforms (the palette programs), or the instance texture.
		bool UploadBones(const float* c_pfPalette, uint32_t uBones, bool bViaTexture)
		{
			SSkinInstancing& k = Skin();
			const SUniforms& u = Uniforms();
			if (!bViaTexture)
			{
				Enc().setUniform(u.bones, c_pfPalette, uint16_t(3 * uBones));
				return true;
			}
			if (!InstanceTexture() || INST_TEX_TEXELS - k.uCursor < 3 * uBones)
			{
				k.kFrame.uTexelOverflows++;
				return false;
			}
			std::memcpy(k.pfStaging.get() + size_t(k.uCursor) * 4, c_pfPalette, size_t(uBones) * 48);
			const float afBase[4] = {float(k.uCursor), 0, 0, 0};
			SetCachedUniform(u.skinBase, afBase, 1);
			k.uCursor += 3 * uBones;
			Enc().setTexture(2, u.instData, k.hTexture, INST_SAMPLER_FLAGS);
			return true;
		}
	}

	SInstancingCounters& InstancingFrameCounters() { return Skin().kFrame; }
	bool TwoTextureSets(const SXlatDrawCommand& c) { return TwoSets(c); }
	bool DidRecordedUniformsDiffer() { return Skin().bRecordDiffers; }
	const SInstancingCounters& GetInstancingCounters() { return Skin().kLast; }

	const SLayoutEntry& GetSkinLayout(bool bTwoSets)
	{
		SLayoutEntry& e = Skin().akLayouts[bTwoSets ? 1 : 0];
		if (!e.bValid)
		{
			using A = bgfx::Attrib;
			using T = bgfx::AttribType;
			e.kLayout.begin()
			    .add(A::Position, 3, T::Float)
			    .add(A::Weight, 4, T::Uint8, true)
			    .add(A::Indices, 4, T::Uint8, false, true)
			    .add(A::Normal, 3, T::Float)
			    .add(A::TexCoord0, 2, T::Float);
			if (bTwoSets)
				e.kLayout.add(A::TexCoord1, 2, T::Float);
			e.kLayout.end();
			e.bValid = true;
		}
		if (!bgfx::isValid(e.hHandle) && State().bInitialised)
			e.hHandle = bgfx::createVertexLayout(e.kLayout);
		return e;
	}

	void ForgetUniformUploadKeys()
	{
		CXlatTranslator& t = Translator();
		t.m_akStageUniforms[0] = t.m_akStageUniforms[1] = t.m_kStateUniforms = SVersionKey{};
		t.m_uUploadedTransformSerial = 0;
		t.m_bLightParamsFromState = false;
		t.m_kSourcelessLit = SVersionKey{};
	}

	void InitSkinInstancing()
	{
		ShutdownSkinInstancing();
		SSkinInstancing& k = Skin();
		const bgfx::Caps* c_pkCaps = bgfx::getCaps();
		// Vertex programs read the bones with texelFetch: RGBA32F 2D textures are all it takes.
		k.bPossible = c_pkCaps && c_pkCaps->formats[bgfx::TextureFormat::RGBA32F] != 0;
		k.bEnabled = k.bPossible && !ReadFlagSetting("K4_BGFX_NOINSTANCING");
		k.iDebug = ReadIntSetting("K4_BGFX_INSTDEBUG");
		k.bSkinDirect = ReadIniInt("bgfx.ini", "bgfx", "K4_SKIN_DIRECT", 1) == 1;
		if (!k.bEnabled)
		{
			TraceDebugError("[BGFX] skin instancing kapali (%s)", k.bPossible ? "K4_BGFX_NOINSTANCING=1" : "instancing/vertex doku destegi yok");
			return;
		}
		// The instance texture (16 MiB, which the driver clears) is made with the first skinned
		// draw (InstanceTexture): a start that draws no skinned model never pays for it.
		TraceDebugError("[BGFX] skin instancing acik (instance dokusu %ux%u RGBA32F ilk skinli cizimde, teshis %d)", unsigned(INST_TEX_WIDTH),
		                unsigned(INST_TEX_HEIGHT), k.iDebug);
	}

	void ShutdownSkinInstancing()
	{
		SSkinInstancing& k = Skin();
		if (bgfx::isValid(k.hTexture) && State().bInitialised)
			bgfx::destroy(k.hTexture);
		for (SLayoutEntry& e : k.akLayouts)
		{
			if (bgfx::isValid(e.hHandle) && State().bInitialised)
				bgfx::destroy(e.hHandle);
			e.hHandle = BGFX_INVALID_HANDLE;
		}
		k.hTexture = BGFX_INVALID_HANDLE;
		k.bTextureTried = false;
		k.bTextureFailed.store(false, std::memory_order_relaxed);
		k.pfStaging.reset();
		k.uCursor = 0;
		k.bOpen = k.bRecording = k.bSnapshot = false;
		k.kFast.bValid = false;
		k.vecOffsets.clear();
		k.vecBatchUniforms.clear();
		k.bEnabled = false;
	}

	void RecordUniform(bgfx::UniformHandle h, const void* c_pvValues, uint16_t wCount, uint32_t uElementSize, uint16_t wDeclared)
	{
		SSkinInstancing& k = Skin();
		if (wCount == 0xFFFF)
			wCount = wDeclared;
		const size_t uBytes = size_t(wCount) * uElementSize;
		const SUniforms& u = Uniforms();
		const int iSlot = h.idx == u.mvp.idx ? 0 : h.idx == u.worldView.idx ? 1 : h.idx == u.normalMtx.idx ? 2 : -1;
		if (iSlot >= 0)
		{
			std::memcpy(k.aafSlots[iSlot], c_pvValues, std::min<size_t>(uBytes, 64));
			k.abSlotSet[iSlot] = true;
			return;
		}
		if (h.idx >= k.vecRecorded.size())
			k.vecRecorded.resize(size_t(h.idx) + 1);
		SRecordedUniform& e = k.vecRecorded[h.idx];
		if (!e.bSet)
		{
			e.bSet = true;
			k.vecRecordedHandles.push_back(h.idx);
		}
		e.wCount = wCount;
		e.vecBytes.assign(static_cast<const uint8_t*>(c_pvValues), static_cast<const uint8_t*>(c_pvValues) + uBytes);
		if (k.bSnapshot && !k.bRecordDiffers)
		{
			for (const SBatchUniform& b : k.vecBatchUniforms)
				if (b.wHandle == h.idx)
				{
					e.bEqualToBatch = b.wCount == wCount && b.vecBytes == e.vecBytes;
					break;
				}
			if (e.bEqualToBatch)
				return;
		}
		k.bRecordDiffers = true;
	}

	void CancelSkinRecording() { Skin().bRecording = false; }

	void DecideSkinning(const SXlatDrawCommand& c, int iFragment, int* piVertex, SSkinDraw* s)
	{
		(void)iFragment;
		*s = SSkinDraw{};
		if (c.iKind != XLAT_DRAW_INDEXED_STREAM || !c.pStreamBuffer || !c.pSkinData || (*piVertex != VS_PNT && *piVertex != VS_PNT2))
			return;
		SBgfxBufferObject* vb = Obj(c.pStreamBuffer);
		if (vb->m_bIsIndex || vb->m_byLayoutKind == 0 || c.uBoneCount < 1 || c.uBoneCount > SKIN_TEXTURE_BONES)
			return;
		SSkinInstancing& k = Skin();
		const uint32_t uBones = c.uBoneCount;
		const bool bTwo = TwoSets(c);
		s->bSkinned = true;
		// Every skinned draw remembers its geometry; a draw of other geometry would be drawn
		// directly where bones travel as uniforms, which this layer never does.
		k.kLastGeometry = GeometryKey(c);
		const bool bTexture = InstanceTexture();
		if ((bTexture && INST_TEX_TEXELS - k.uCursor >= 3 * uBones) || uBones > SKIN_PALETTE_BONES)
		{
			s->bViaTexture = true;
			*piVertex = bTwo ? VS_PNT2_SKIN_TEX : VS_PNT_SKIN_TEX;
		}
		else
			*piVertex = uBones <= 48 ? (bTwo ? VS_PNT2_SKIN48 : VS_PNT_SKIN48) : (bTwo ? VS_PNT2_SKIN : VS_PNT_SKIN);
		s->iVertex = *piVertex;
		const bool bBatch = k.bEnabled && bTexture && c.pIndexBuffer && Obj(c.pIndexBuffer)->m_bIsIndex && !NeedsTransient(vb) &&
		                    !NeedsTransient(Obj(c.pIndexBuffer)) && INST_TEX_TEXELS - k.uCursor >= (uBones + 4) * 3;
		if (!bBatch)
			FlushSkinBatch();
		BeginUniformRecording(bBatch);
		s->bRecording = bBatch;
	}

	int FinishSkinnedDraw(const SXlatDrawCommand& c, const SSkinDraw& s, int iFragment, const bgfx::TextureHandle* c_pahTex, uint64_t qwState,
	                      uint32_t dwRGBA, uint32_t uIndexCount, uint32_t uVertexSize, const bool* c_pabSamples, CPartTimer* pkTimer)
	{
		SSkinInstancing& k = Skin();
		const uint32_t uBones = c.uBoneCount;
		if (!s.bRecording)
		{
			const bool bUploaded = UploadBones(c.pSkinData, uBones, s.bViaTexture);
			pkTimer->Lap(PART_SKIN_PALETTE);
			if (!bUploaded)
				return SKIP_BUFFER;
			(s.bViaTexture ? k.kFrame.uSkinViaTexture : k.kFrame.uSkinPalette)++;
			return -1;
		}
		k.bRecording = false;
		const bool bTwo = TwoSets(c);
		const bgfx::ProgramHandle h = GetStateProgram(bTwo ? VS_PNT2_SKIN_INST : VS_PNT_SKIN_INST, iFragment);
		if (!bgfx::isValid(h))
		{
			SendRecordedUniforms();
			const bool bUploaded = UploadBones(c.pSkinData, uBones, true);
			pkTimer->Lap(PART_SKIN_PALETTE);
			if (!bUploaded)
				return SKIP_BUFFER;
			k.kFrame.uSkinViaTexture++;
			return -1;
		}
		// The draw joins a batch: what was bound for it goes, the batch binds at its flush.
		Enc().discard(BGFX_DISCARD_ALL);
		SSkinBatchKey key = GeometryKey(c);
		key.iVertex = s.iVertex;
		key.iFragment = iFragment;
		const uint32_t uEpoch = Translator().m_uEpoch;
		for (int i = 0; i < 2; ++i)
		{
			key.awTex[i] = c_pahTex[i].idx;
			key.adwSamplerFlags[i] = bgfx::isValid(c_pahTex[i]) ? GetSamplerFlagsCached(i, c.apSamplerStates[i], c.auVersions[4 + i], uEpoch) : 0;
		}
		key.qwState = qwState;
		key.dwRGBA = dwRGBA;
		// The buffers' layer objects too: a buffer made where a released one was is another mesh.
		const SBgfxBufferObject* vb = Obj(c.pStreamBuffer);
		const SBgfxBufferObject* ib = Obj(c.pIndexBuffer);
		const bool bJoins = k.bOpen && k.uView == Pass().uViewId && k.hProgram.idx == h.idx && std::memcmp(&k.kKey, &key, sizeof(key)) == 0 &&
		                    k.kBinding.wVB == vb->m_wDynVB && k.kBinding.wIB == ib->m_wDynIB && k.bSnapshot && !k.bRecordDiffers &&
		                    k.vecRecordedHandles.size() == k.vecBatchUniforms.size();
		if (!bJoins)
		{
			FlushSkinBatch();
			const uint32_t uVertices = vb->m_uSize / uVertexSize;
			k.bOpen = true;
			k.uView = Pass().uViewId;
			k.hProgram = h;
			k.kKey = key;
			k.kBinding = SSkinBinding{vb->m_wDynVB, GetSkinLayout(bTwo).hHandle.idx, ib->m_wDynIB, c.uBaseVertex, uVertices - c.uBaseVertex,
			                          c.uStartIndex, uIndexCount};
			SnapshotBatchUniforms();
		}
		pkTimer->Lap(PART_SKIN_KEY);
		AppendSkinInstance(c.pSkinData, uBones);
		pkTimer->Lap(PART_SKIN_PALETTE);
		if (k.bOpen)
			SaveSkinFastPathState(c, c_pabSamples, c_pahTex, uVertexSize, s.iVertex);
		k.kFrame.uSkinBatchedDraws++;
		ForgetUniformUploadKeys();	// recorded, not sent
		return 1;
	}

	bool TryAppendSkinBatch(const SXlatDrawCommand& c)
	{
		SSkinInstancing& k = Skin();
		const SSkinFastPath& f = k.kFast;
		// The blend dump describes every draw it counts: with it on, each draw takes the full path.
		if (!f.bValid || !k.bOpen || IsDiagnosticSwitchOn(DIAG_SKIN_FAST_PATH_OFF) || State().bSplitViews || IsCollectingBlendGroups())
			return false;
		const SXlatDrawCommand& s = f.kCommand;
		const uint32_t uBones = c.uBoneCount;
		if (c.iKind != XLAT_DRAW_INDEXED_STREAM || !c.pSkinData || uBones != s.uBoneCount || c.pStreamBuffer != s.pStreamBuffer ||
		    c.pIndexBuffer != s.pIndexBuffer || c.uBaseVertex != s.uBaseVertex || c.uStartIndex != s.uStartIndex || c.uPrimCount != s.uPrimCount ||
		    c.ePrimType != s.ePrimType || c.uNumVertices != s.uNumVertices || c.apTextures[0] != s.apTextures[0] ||
		    c.apTextures[1] != s.apTextures[1] || c.dwFVF != s.dwFVF || c.uStreamStride != s.uStreamStride)
			return false;
		if (INST_TEX_TEXELS - k.uCursor < 3 * uBones + 12 || Pass().bNewViewNeeded || Pass().uViewId != k.uView)
			return false;
		const SBgfxViewport& a = c.viewport;
		const SBgfxViewport& b = s.viewport;
		if (a.dwX != b.dwX || a.dwY != b.dwY || a.dwWidth != b.dwWidth || a.dwHeight != b.dwHeight || a.fMinZ != b.fMinZ || a.fMaxZ != b.fMaxZ)
			return false;
		for (int i = 0; i < 2; ++i)
			if (f.abSamples[i] && c.apTextures[i] && Obj(c.apTextures[i])->m_wHandle != f.awTexHandles[i])
				return false;
		if (NeedsTransient(Obj(c.pStreamBuffer)) || NeedsTransient(Obj(c.pIndexBuffer)) || Obj(c.pStreamBuffer)->m_wDynVB != k.kBinding.wVB ||
		    Obj(c.pIndexBuffer)->m_wDynIB != k.kBinding.wIB)
			return false;
		if (!c.pRenderStates || !c.apStageStates[0] || !c.apStageStates[1] || !c.apSamplerStates[0] || !c.apSamplerStates[1] ||
		    std::memcmp(c.pRenderStates, f.adwRS, 1024) != 0 || std::memcmp(c.apStageStates[0], f.adwStage[0], 512) != 0 ||
		    std::memcmp(c.apStageStates[1], f.adwStage[1], 512) != 0 || ReadStageState(c.apStageStates[2], 2, D3DTSS_COLOROP) != f.dwStage2ColorOp ||
		    std::memcmp(c.apSamplerStates[0], f.adwSampler[0], 512) != 0 || std::memcmp(c.apSamplerStates[1], f.adwSampler[1], 512) != 0)
			return false;
		if (!SameOptional(c.pView, f.bView, f.afView) || !SameOptional(c.pProjection, f.bProj, f.afProj) ||
		    !SameOptional(c.apTexMatrices[0], f.abTex[0], f.aafTex[0]) || !SameOptional(c.apTexMatrices[1], f.abTex[1], f.aafTex[1]))
			return false;
		if ((c.pMaterial != nullptr) != f.bMaterial || (c.pMaterial && std::memcmp(c.pMaterial, f.abyMaterial, 68) != 0))
			return false;
		const uint32_t uLights = c.pLights ? c.uLightCount : 0;
		if (size_t(uLights) * 104 != f.vecLights.size() || (uLights && std::memcmp(c.pLights, f.vecLights.data(), f.vecLights.size()) != 0))
			return false;
		const size_t uEnables = c.pLightEnables ? size_t(uLights) * 4 : 0;
		if (uEnables != f.vecEnables.size() || (uEnables && std::memcmp(c.pLightEnables, f.vecEnables.data(), uEnables) != 0))
			return false;
		Obj(c.pStreamBuffer)->PrepareForDraw(false);
		Obj(c.pIndexBuffer)->PrepareForDraw(false);
		const STransformResult& x = UpdateTransforms(c, IsTargetPushed() && State().bOriginBottomLeft);
		std::memcpy(k.aafSlots[0], x.afMvp, 64);
		std::memcpy(k.aafSlots[1], x.afWorldView, 64);
		std::memcpy(k.aafSlots[2], x.afNormal, 64);
		k.abSlotSet[0] = k.abSlotSet[1] = k.abSlotSet[2] = true;
		k.kFrame.uSkinBatchedDraws++;
		k.kFrame.uSkinFastPath++;
		// Counted as the draw it stands for: everything but its world matrix equals the batch's.
		SDrawKey kDraw;
		kDraw.c_pvVB = c.pStreamBuffer;
		kDraw.c_pvIB = c.pIndexBuffer;
		kDraw.uFirst = c.uStartIndex;
		kDraw.uBase = c.uBaseVertex;
		kDraw.uPrims = c.uPrimCount;
		kDraw.dwFVF = c.dwFVF;
		kDraw.wProgram = k.hProgram.idx;
		for (int i = 0; i < 2; ++i)
		{
			kDraw.awTex[i] = k.kKey.awTex[i];
			kDraw.adwSampler[i] = k.kKey.adwSamplerFlags[i];
		}
		kDraw.qwState = k.kKey.qwState;
		kDraw.dwRGBA = k.kKey.dwRGBA;
		CountTranslatedDraw(c, TwoSets(c) ? VS_PNT2_SKIN_INST : VS_PNT_SKIN_INST, kDraw, false, true);
		AppendSkinInstance(c.pSkinData, uBones);
		return true;
	}

	void FlushSkinBatch()
	{
		SSkinInstancing& k = Skin();
		k.kFast.bValid = false;
		if (!k.bOpen)
			return;
		k.bOpen = false;
		const uint32_t n = uint32_t(k.vecOffsets.size());
		if (n)
		{
			// The batch's uniforms go out now, even in the middle of a recorded draw.
			const bool bWasRecording = k.bRecording;
			k.bRecording = false;
			for (const SBatchUniform& b : k.vecBatchUniforms)
				SetCachedUniform(bgfx::UniformHandle{b.wHandle}, b.vecBytes.data(), b.wCount);
			const SUniforms& u = Uniforms();
			uint32_t uDone = 0;
			while (uDone < n)
			{
				const uint32_t uAvail = AvailableInstanceSpace(n - uDone, 16);
				if (uAvail > n - uDone)
				{
					// The layer's count is wrong: say so once per frame, draw nothing more of the batch.
					CheckTransientSpace(uAvail, n - uDone);
					k.kFrame.uSkinDropped += n - uDone;
					break;
				}
				if (uAvail == 0)
				{
					k.kFrame.uSkinDropped += n - uDone;
					break;
				}
				bgfx::InstanceDataBuffer idb;
				bgfx::allocInstanceDataBuffer(&idb, uAvail, 16);
				if (!idb.data)
				{
					k.kFrame.uSkinDropped += n - uDone;
					break;
				}
				for (uint32_t i = 0; i < uAvail; ++i)
				{
					const float af[4] = {k.vecOffsets[uDone + i], 0, 0, 0};
					std::memcpy(idb.data + size_t(i) * idb.stride, af, 16);
				}
				const SSkinBinding& g = k.kBinding;
				Enc().setVertexBuffer(0, bgfx::DynamicVertexBufferHandle{g.wVB}, g.uFirstVertex, g.uNumVertices, bgfx::VertexLayoutHandle{g.wLayout});
				Enc().setIndexBuffer(bgfx::DynamicIndexBufferHandle{g.wIB}, g.uFirstIndex, g.uNumIndices);
				for (int i = 0; i < 2; ++i)
					if (k.kKey.awTex[i] != 0xFFFF)
						Enc().setTexture(uint8_t(i), i == 0 ? u.tex0 : u.tex1, bgfx::TextureHandle{k.kKey.awTex[i]}, k.kKey.adwSamplerFlags[i]);
				Enc().setTexture(2, u.instData, k.hTexture, INST_SAMPLER_FLAGS);
				Enc().setState(k.kKey.qwState, k.kKey.dwRGBA);
				Enc().setInstanceDataBuffer(&idb);
				Enc().submit(k.uView, k.hProgram, 0, BGFX_DISCARD_ALL);
				k.kFrame.uSkinBatches++;
				k.kFrame.uSkinInstances += uAvail;
				uDone += uAvail;
			}
			k.bRecording = bWasRecording;
			ForgetUniformUploadKeys();
		}
		k.vecOffsets.clear();
		k.bSnapshot = false;
	}

	void UploadInstanceTexels()
	{
		SSkinInstancing& k = Skin();
		if (!bgfx::isValid(k.hTexture) || k.uCursor == 0)
			return;
		const uint32_t uRows = (k.uCursor + INST_TEX_WIDTH - 1) / INST_TEX_WIDTH;
		// The layer reads the staging rows at this call, before the next frame writes them.
		bgfx::updateTexture2D(k.hTexture, 0, 0, 0, 0, INST_TEX_WIDTH, uint16_t(uRows),
		                      bgfx::makeRef(k.pfStaging.get(), uRows * INST_TEX_WIDTH * 16));
		k.uCursor = 0;
	}

	void EndFrameInstancing()
	{
		SSkinInstancing& k = Skin();
		{
			ProfileScope kStep("EndFrame::FlushSkinBatch");
			FlushSkinBatch();
		}
		k.kFrame.uTexelsUsed = k.uCursor;
		{
			ProfileScope kStep("EndFrame::UploadInstTexels");
			UploadInstanceTexels();
		}
		k.kLast = k.kFrame;
		k.kFrame = SInstancingCounters{};
	}
}

bool Bgfx::IsSkinInstancingAvailable()
{
	const SSkinInstancing& k = Translator().m_kInstancing.kSkin;
	return IsUsable() && k.bEnabled && !k.bTextureFailed.load(std::memory_order_relaxed);
}
