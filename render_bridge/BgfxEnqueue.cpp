// The front end's copy of a recorded draw: state blocks through the snapshot channels, user data
// and copy-on-record ranges into the frame arena; and the translator's way back to pointers.
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxBufferObject.h"

#include <algorithm>
#include <cstring>

namespace Bgfx
{
	namespace
	{
		// One copy may hold at most this much: larger sizes come only from corrupt counts.
		constexpr uint64_t kMaxCopyBytes = uint64_t(64) << 20;

		uint32_t IndexCountOf(int32_t ePrim, uint32_t n) { return ePrim == D3DPT_TRIANGLEFAN ? 3 * n : VertexCountOf(ePrim, n); }

		// Copies a user range sized in 64 bits; false when it exceeds the cap.
		bool CopyRange(CFrameArena& rkArena, const void* c_pvData, uint64_t qwBytes, TArenaRef* puOut)
		{
			if (qwBytes > kMaxCopyBytes)
				return false;
			*puOut = qwBytes ? rkArena.Copy(c_pvData, size_t(qwBytes)) : 0;
			return qwBytes == 0 || *puOut != 0;
		}

		// A draw from a copy-on-record buffer becomes a user-pointer draw of a copy of its range.
		void ConvertCopyOnRecord(const SXlatDrawCommand& c, CFrameArena& rkArena, SXlatSlotDraw* d)
		{
			const SBgfxBufferObject* vb = c.pStreamBuffer ? Obj(c.pStreamBuffer) : nullptr;
			if (!vb || !vb->m_byCopyOnRecord || vb->m_bMirrorReleaseAllowed || c.pSkinData || c.uStreamStride == 0 ||
			    c.uStreamStride != GetFVFVertexSize(c.dwFVF) || c.ePrimType == D3DPT_TRIANGLEFAN)
				return;
			const uint64_t qwStride = c.uStreamStride;
			const uint64_t qwMirror = vb->m_vecMirror.size();
			if (c.iKind == XLAT_DRAW_STREAM)
			{
				const uint64_t n = VertexCountOf(c.ePrimType, c.uPrimCount);
				const uint64_t qwStart = uint64_t(c.uStartVertex) * qwStride, qwBytes = n * qwStride;
				if (n == 0 || qwStart + qwBytes > qwMirror)
					return;
				TArenaRef uRef = 0;
				if (!CopyRange(rkArena, vb->m_vecMirror.data() + qwStart, qwBytes, &uRef))
					return;
				d->iKind = XLAT_DRAW_USER;
				d->uVertexData = uRef;
				d->uVertexStride = c.uStreamStride;
				d->pStreamBuffer = nullptr;
				d->bConverted = true;
				return;
			}
			if (c.iKind != XLAT_DRAW_INDEXED_STREAM || !c.pIndexBuffer)
				return;
			const SBgfxBufferObject* ib = Obj(c.pIndexBuffer);
			const uint32_t uIndexSize = ib->m_uStride;
			const uint64_t qwIndices = IndexCountOf(c.ePrimType, c.uPrimCount);
			if (!ib->m_bIsIndex || (uIndexSize != 2 && uIndexSize != 4) || ib->m_bMirrorReleaseAllowed || qwIndices == 0 ||
			    (uint64_t(c.uStartIndex) + qwIndices) * uIndexSize > ib->m_vecMirror.size())
				return;
			const uint8_t* c_pIdx = ib->m_vecMirror.data() + size_t(c.uStartIndex) * uIndexSize;
			const uint64_t m = Bgfx::LargestIndex(c_pIdx, uint32_t(qwIndices), uIndexSize);
			const uint64_t qwStart = uint64_t(c.uBaseVertex) * qwStride, qwBytes = (m + 1) * qwStride;
			if (qwStart + qwBytes > qwMirror)
				return;
			TArenaRef uV = 0, uI = 0;
			if (!CopyRange(rkArena, vb->m_vecMirror.data() + qwStart, qwBytes, &uV) || !CopyRange(rkArena, c_pIdx, qwIndices * uIndexSize, &uI))
				return;
			d->iKind = XLAT_DRAW_INDEXED_USER;
			d->uVertexData = uV;
			d->uIndexData = uI;
			d->uVertexStride = c.uStreamStride;
			d->uNumVertices = uint32_t(m + 1);
			d->uMinVertexIndex = 0;
			d->bIndex32 = uIndexSize == 4;
			d->pIndexBuffer = nullptr;
			d->pStreamBuffer = nullptr;
			d->bConverted = true;
		}
	}

	SXlatSlotExtra* SlotExtra(CFrameArena& rkArena, SXlatSlotDraw* d)
	{
		if (!d->uExtra)
		{
			d->uExtra = rkArena.Alloc(sizeof(SXlatSlotExtra));
			if (!d->uExtra)
				return nullptr;
			*reinterpret_cast<SXlatSlotExtra*>(rkArena.Resolve(d->uExtra)) = SXlatSlotExtra{};
		}
		return reinterpret_cast<SXlatSlotExtra*>(rkArena.Resolve(d->uExtra));
	}

	uint32_t VertexCountOf(int32_t ePrim, uint32_t n)
	{
		switch (ePrim)
		{
		case D3DPT_POINTLIST:     return n;
		case D3DPT_LINELIST:      return 2 * n;
		case D3DPT_LINESTRIP:     return n ? n + 1 : 0;
		case D3DPT_TRIANGLELIST:  return 3 * n;
		case D3DPT_TRIANGLESTRIP:
		case D3DPT_TRIANGLEFAN:   return n ? n + 2 : 0;
		default:                  return 0;
		}
	}

	void FreezeDraw(const SXlatDrawCommand& c, bool bKeepVertexPointer, const SObservedVersions& c_rkVersions, SXlatSlotDraw* d)
	{
		const uint32_t uEpoch = c_rkVersions.uEpoch;
		CXlatFrontEnd& f = Front();
		CFrameArena& a = f.m_kArena;
		CSnapshotChannels& ch = f.m_kChannels;
		d->iKind = int8_t(c.iKind);
		d->ePrimType = c.ePrimType;
		d->uPrimCount = c.uPrimCount;
		d->uStartVertex = c.uStartVertex;
		d->uBaseVertex = c.uBaseVertex;
		d->uNumVertices = c.uNumVertices;
		d->uStartIndex = c.uStartIndex;
		d->uMinVertexIndex = c.uMinVertexIndex;
		d->uVertexData = 0;
		d->uExtra = 0;
		d->uVertexStride = c.uVertexStride;
		d->uIndexData = 0;
		d->bIndex32 = c.eIndexFormat == D3DFMT_INDEX32;
		d->uStreamStride = c.uStreamStride;
		d->apTextures[0] = c.apTextures[0];
		d->apTextures[1] = c.apTextures[1];
		d->pStreamBuffer = c.pStreamBuffer;
		d->pIndexBuffer = c.pIndexBuffer;
		d->uSkinData = 0;
		d->uBoneCount = c.pSkinData ? c.uBoneCount : 0;
		static_assert(sizeof(d->auVersions) == 6 * sizeof(c.auVersions[0]));
		std::memcpy(d->auVersions, c.auVersions, sizeof(d->auVersions));
		d->bSharedQuadIndices = false;
		d->bCopyMisfit = false;
		d->bConverted = false;
		if (bKeepVertexPointer || c.pInstanceData || c.uInstanceCount)
		{
			SXlatSlotExtra* e = SlotExtra(a, d);
			if (!e)
				d->bCopyMisfit = true;
			else
			{
				e->c_pvFrameVertices = bKeepVertexPointer ? c.pVertexData : nullptr;
				e->c_pvFrameInstances = c.pInstanceData;
				e->uInstanceCount = c.uInstanceCount;
			}
		}

		// The state blocks, each copied only when its version is new to the frame; the record of
		// their copies is interned, so that draws with unchanged state name the same record. A draw
		// whose versions are all the last draw's takes its record without a look at a channel (the
		// version watch has compared the versions: its serial stands for them in the key).
		const uint32_t uLightCount = c.pLights ? c.uLightCount : 0;
		CSnapshotChannels::SRecordKey kKey;
		const bool bUnversioned = c_rkVersions.bUnversioned;
		// By channel, without a loop over a table of the pointers (stored and read back at once).
		const auto Null = [](const void* c_pv, int iChannel) { return c_pv ? 0u : 1u << iChannel; };
		kKey.uNullMask = Null(c.pRenderStates, 0) | Null(c.apStageStates[0], 1) | Null(c.apStageStates[1], 2) | Null(c.apStageStates[2], 3) |
		                 Null(c.apSamplerStates[0], 4) | Null(c.apSamplerStates[1], 5) | Null(c.pWorld, 6) | Null(c.pView, 7) |
		                 Null(c.pProjection, 8) | Null(c.apTexMatrices[0], 9) | Null(c.apTexMatrices[1], 10) | Null(c.pMaterial, 11) |
		                 Null(c.pLights, 12) | Null(c.pLightEnables, 13);
		static_assert(CSnapshotChannels::VERSIONED == 14, "one bit a versioned channel");
		kKey.uVersionSerial = c_rkVersions.uSerial;
		kKey.uEpoch = uEpoch;
		kKey.uLightCount = uLightCount;
		kKey.dwFVF = c.dwFVF;
		static_assert(sizeof(kKey.adwViewport) == sizeof(SBgfxViewport));
		std::memcpy(kKey.adwViewport, &c.viewport, sizeof(SBgfxViewport));
		d->uState = (bUnversioned || uLightCount > 1024) ? 0 : ch.LastRecordFor(kKey);
		if (!d->uState)
		{
			SXlatSlotState k;
			k.uRenderStates = ch.SnapshotVersioned(a, 0, c.auVersions[0], uEpoch, c.pRenderStates, 1024, c.auChangedFrom[0], c.adwChangedIndex[0]);
			for (int i = 0; i < 3; ++i)
				k.auStageStates[i] =
					ch.SnapshotVersioned(a, 1 + i, c.auVersions[1 + i], uEpoch, c.apStageStates[i], 512, c.auChangedFrom[1 + i], c.adwChangedIndex[1 + i]);
			for (int i = 0; i < 2; ++i)
				k.auSamplerStates[i] =
					ch.SnapshotVersioned(a, 4 + i, c.auVersions[4 + i], uEpoch, c.apSamplerStates[i], 512, c.auChangedFrom[4 + i], c.adwChangedIndex[4 + i]);
			k.uWorld = ch.SnapshotVersioned(a, 6, c.auVersions[6], uEpoch, c.pWorld, 64);
			k.uView = ch.SnapshotVersioned(a, 7, c.auVersions[7], uEpoch, c.pView, 64);
			k.uProjection = ch.SnapshotVersioned(a, 8, c.auVersions[8], uEpoch, c.pProjection, 64);
			k.auTexMatrices[0] = ch.SnapshotVersioned(a, 9, c.auVersions[9], uEpoch, c.apTexMatrices[0], 64);
			k.auTexMatrices[1] = ch.SnapshotVersioned(a, 10, c.auVersions[10], uEpoch, c.apTexMatrices[1], 64);
			k.uMaterial = ch.SnapshotVersioned(a, 11, c.auVersions[11], uEpoch, c.pMaterial, sizeof(SD3DMaterial));
			k.uLightCount = uLightCount;
			k.uLights = k.uLightEnables = 0;
			bool bLightMisfit = false;
			if (k.uLightCount > 1024)
			{
				bLightMisfit = true;
				k.uLightCount = 0;
			}
			else if (k.uLightCount)
			{
				k.uLights = ch.SnapshotVersioned(a, 12, c.auVersions[12], uEpoch, c.pLights, k.uLightCount * uint32_t(sizeof(SD3DLight)));
				k.uLightEnables = ch.SnapshotVersioned(a, 13, c.auVersions[13], uEpoch, c.pLightEnables, k.uLightCount * 4);
			}
			k.dwFVF = c.dwFVF;
			k.viewport = c.viewport;
			k.uVersionEpoch = uEpoch;
			d->uState = ch.SnapshotFixed<sizeof(k)>(a, CSnapshotChannels::STATE_RECORD, &k);
			if (bLightMisfit)
				d->bCopyMisfit = true;
			else if (d->uState && !bUnversioned)
				ch.KeepRecord(kKey, d->uState);
		}
		if (!d->uState)
			d->bCopyMisfit = true;
		// Bone palettes belong to their model: copied, three rows of four floats per bone.
		if (d->uBoneCount && !CopyRange(a, c.pSkinData, uint64_t(d->uBoneCount) * 48, &d->uSkinData))
			d->bCopyMisfit = true;

		// User vertices and indices: copied, unless the caller keeps the vertices alive for the
		// frame (the slot's extra names them).
		const uint64_t qwVertices = VertexCountOf(c.ePrimType, c.uPrimCount);
		if (!bKeepVertexPointer && c.iKind == XLAT_DRAW_USER && c.pVertexData)
		{
			if (!CopyRange(a, c.pVertexData, qwVertices * c.uVertexStride, &d->uVertexData))
				d->bCopyMisfit = true;
		}
		else if (!bKeepVertexPointer && c.iKind == XLAT_DRAW_INDEXED_USER && c.pVertexData && c.pIndexData)
		{
			const uint64_t qwV = (uint64_t(c.uMinVertexIndex) + c.uNumVertices) * c.uVertexStride;
			const uint64_t qwI = uint64_t(IndexCountOf(c.ePrimType, c.uPrimCount)) * (c.eIndexFormat == D3DFMT_INDEX32 ? 4 : 2);
			if (qwV && qwI)
			{
				if (!CopyRange(a, c.pVertexData, qwV, &d->uVertexData))
					d->bCopyMisfit = true;
				if (c.pIndexData == GetQuadIndexData())
					d->bSharedQuadIndices = true;
				else if (!CopyRange(a, c.pIndexData, qwI, &d->uIndexData))
					d->bCopyMisfit = true;
			}
		}
		if (bKeepVertexPointer && c.iKind == XLAT_DRAW_INDEXED_USER && c.pIndexData)
		{
			// Kept effect vertices come with their own indices: those are copied.
			const uint64_t qwI = uint64_t(IndexCountOf(c.ePrimType, c.uPrimCount)) * (c.eIndexFormat == D3DFMT_INDEX32 ? 4 : 2);
			if (c.pIndexData == GetQuadIndexData())
				d->bSharedQuadIndices = true;
			else if (!CopyRange(a, c.pIndexData, qwI, &d->uIndexData))
				d->bCopyMisfit = true;
		}

		// A draw from a copy-on-record buffer is turned into a draw of a copy of its range.
		ConvertCopyOnRecord(c, a, d);
	}

	void ResolveSlotDraw(const SXlatSlotDraw& d, const CFrameArena& a, SXlatDrawCommand* c)
	{
		const SXlatSlotState& k = *reinterpret_cast<const SXlatSlotState*>(a.Resolve(d.uState));
		const SXlatSlotExtra* c_pkExtra = reinterpret_cast<const SXlatSlotExtra*>(a.Resolve(d.uExtra));
		c->iKind = d.iKind;
		c->ePrimType = d.ePrimType;
		c->uPrimCount = d.uPrimCount;
		c->uStartVertex = d.uStartVertex;
		c->uBaseVertex = d.uBaseVertex;
		c->uNumVertices = d.uNumVertices;
		c->uStartIndex = d.uStartIndex;
		c->uMinVertexIndex = d.uMinVertexIndex;
		c->pVertexData = c_pkExtra && c_pkExtra->c_pvFrameVertices ? c_pkExtra->c_pvFrameVertices : a.Resolve(d.uVertexData);
		c->uVertexStride = d.uVertexStride;
		c->pIndexData = d.bSharedQuadIndices ? static_cast<const void*>(GetQuadIndexData()) : a.Resolve(d.uIndexData);
		c->eIndexFormat = d.bIndex32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
		c->pRenderStates = reinterpret_cast<const uint32_t*>(a.Resolve(k.uRenderStates));
		for (int i = 0; i < 3; ++i)
			c->apStageStates[i] = reinterpret_cast<const uint32_t*>(a.Resolve(k.auStageStates[i]));
		for (int i = 0; i < 2; ++i)
			c->apSamplerStates[i] = reinterpret_cast<const uint32_t*>(a.Resolve(k.auSamplerStates[i]));
		c->apTextures[0] = d.apTextures[0];
		c->apTextures[1] = d.apTextures[1];
		c->pWorld = reinterpret_cast<const float*>(a.Resolve(k.uWorld));
		c->pView = reinterpret_cast<const float*>(a.Resolve(k.uView));
		c->pProjection = reinterpret_cast<const float*>(a.Resolve(k.uProjection));
		c->apTexMatrices[0] = reinterpret_cast<const float*>(a.Resolve(k.auTexMatrices[0]));
		c->apTexMatrices[1] = reinterpret_cast<const float*>(a.Resolve(k.auTexMatrices[1]));
		c->pMaterial = reinterpret_cast<const SD3DMaterial*>(a.Resolve(k.uMaterial));
		c->pLights = reinterpret_cast<const SD3DLight*>(a.Resolve(k.uLights));
		c->pLightEnables = reinterpret_cast<const uint32_t*>(a.Resolve(k.uLightEnables));
		c->uLightCount = c->pLights ? k.uLightCount : 0;
		c->dwFVF = k.dwFVF;
		c->pStreamBuffer = d.pStreamBuffer;
		c->uStreamStride = d.uStreamStride;
		c->pIndexBuffer = d.pIndexBuffer;
		c->viewport = k.viewport;
		c->pSkinData = reinterpret_cast<const float*>(a.Resolve(d.uSkinData));
		c->uBoneCount = c->pSkinData ? d.uBoneCount : 0;
		c->pInstanceData = c_pkExtra ? c_pkExtra->c_pvFrameInstances : nullptr;
		c->uInstanceCount = c_pkExtra ? c_pkExtra->uInstanceCount : 0;
		// The six state blocks keep their versions; the others are unversioned on this side (the
		// record names their copies), and how a block was made from the one before is not known.
		std::memcpy(c->auVersions, d.auVersions, sizeof(d.auVersions));
		std::memset(c->auVersions + 6, 0, sizeof(c->auVersions) - sizeof(d.auVersions));
		std::memset(c->auChangedFrom, 0, sizeof(c->auChangedFrom));
		std::memset(c->adwChangedIndex, 0, sizeof(c->adwChangedIndex));
	}
}
