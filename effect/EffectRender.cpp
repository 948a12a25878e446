// Effect drawing: the per-frame filter and sort, the merge decision, the render preparation, and
// merged mesh drawing through per-thread arenas (instanced when the bridge offers it, else
// pre-transformed batches of at most 65535 vertices).
#include "effect/EffectManager.h"

#include "base/BgfxIni.h"
#include "base/Debug.h"
#include "base/Profiler.h"
#include "effect/EffectClock.h"
#include "effect/EffectData.h"
#include "effect/EffectInstance.h"
#include "effect/EffectMeshInstance.h"
#include "effect/EffectMeshScript.h"
#include "effect/EffectThreadPool.h"
#include "effect/ParticleRender.h"
#include "effect/ParticleStatistics.h"
#include "effect/ParticleSystemInstance.h"
#include "graphics/GraphicBase.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicTexture.h"
#include "graphics/StateManager.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

namespace
{
	bool ReadSwitchOnce(const char* c_szKey, const char* c_szLine)
	{
		// The default is 1, so a missing key leaves the feature on. The line passed in is the
		// format string and needs exactly one %s.
		const bool c_bOn = Bgfx::ReadIniInt("bgfx.ini", "bgfx", c_szKey, 1) != 0;
		TraceDebugError(c_szLine, c_bOn ? "acik" : "kapali");
		return c_bOn;
	}

	// The two switches of the drawing, read at their first use: -1 not read yet.
	int s_iRenderMT = -1, s_iMerge = -1;

	bool IsRenderMTOn()
	{
		// The answer is kept as 0 or 1, so the ini file is read and the line traced once, until
		// ReadEffectRenderSwitchesAgain() sets -1 again.
		if (s_iRenderMT < 0)
			s_iRenderMT = ReadSwitchOnce("K4_EFFECT_RENDER_MT", "[BGFX] paralel efekt cizim hazirligi: %s (bgfx.ini K4_EFFECT_RENDER_MT)") ? 1 : 0;
		return s_iRenderMT != 0;
	}

	bool IsMergeOn()
	{
		if (s_iMerge < 0)
			s_iMerge = ReadSwitchOnce("K4_EFFECT_MERGE", "[BGFX] toplamali efekt birlestirme: %s (bgfx.ini K4_EFFECT_MERGE)") ? 1 : 0;
		return s_iMerge != 0;
	}

	// K4_EFFECT_NOINSTANCING (environment or "bgfx.ini", default 0): merged meshes take the
	// pre-transformed batches even where the bridge could instance them. Devices without
	// instancing take that path anyway; the switch lets a device that has it test the path.
	bool IsEffectInstancingForcedOff()
	{
		// Fixed at the first call for the life of the process; ReadEffectRenderSwitchesAgain()
		// does not reset it.
		static const bool s_bOff = Bgfx::ReadFlagSetting("K4_EFFECT_NOINSTANCING");
		return s_bOff;
	}

	// A growing list of blocks reused every frame. A request that does not fit the current
	// block moves on to the following blocks; with none left a block of max(0x40000, request)
	// elements is added. Requests are 64-bit: one that cannot be held gives null.
	template <typename T>
	class CArena
	{
	public:
		void Restart()
		{
			// Only the position is rewound and the blocks are kept. Memory handed out before is
			// given out again, so its users must be done with it.
			m_uCurrent = 0;
			m_uFill    = 0;
		}

		T* Take(uint64_t qwCount)
		{
			// The limit is tested on the 64-bit value, before the conversion to size_t could cut
			// it. For 4-byte elements it is 536870912.
			if (qwCount == 0 || qwCount > MAX_ELEMENTS)
				return nullptr;
			const size_t c_uCount = size_t(qwCount);
			while (m_uCurrent < m_vecBlocks.size())
			{
				SBlock& rkBlock = m_vecBlocks[m_uCurrent];
				// The fill never passes the block's size, so this subtraction cannot wrap. With
				// 262000 of 262144 elements used, a request for 200 finds 144 left and moves on,
				// and those 144 stay unused until Restart().
				if (rkBlock.uSize - m_uFill >= c_uCount)
				{
					T* p = rkBlock.pkData.get() + m_uFill;
					m_uFill += c_uCount;
					return p;
				}
				++m_uCurrent;
				m_uFill = 0;
			}
			SBlock kBlock;
			kBlock.uSize  = std::max<size_t>(0x40000, c_uCount);
			// The non-throwing form turns a failed allocation into null, which the callers answer
			// by leaving out that draw.
			kBlock.pkData.reset(new (std::nothrow) T[kBlock.uSize]);
			if (!kBlock.pkData)
				return nullptr;
			// Growing the list moves the owning pointers but not the blocks themselves, so memory
			// handed out earlier keeps its address.
			m_vecBlocks.push_back(std::move(kBlock));
			m_uCurrent = m_vecBlocks.size() - 1;
			m_uFill    = c_uCount;
			return m_vecBlocks.back().pkData.get();
		}

	private:
		static constexpr uint64_t MAX_ELEMENTS = (uint64_t(1) << 31) / sizeof(T);	// 2 GiB a request
		struct SBlock
		{
			std::unique_ptr<T[]> pkData;
			size_t               uSize = 0;
		};
		std::vector<SBlock> m_vecBlocks;
		size_t              m_uCurrent = 0;
		size_t              m_uFill    = 0;
	};

	// One instance's draw of one mesh. An empty record is known by its null pkImage, and pkTexture
	// is filled only by CollectDrawList. pkFrameKey is the frame that stands for all identical
	// ones, so that equal frames can be grouped.
	struct SEffectMeshDrawRecord
	{
		SBgfxTexture*                        pkTexture = nullptr;
		uint32_t                             dwColor   = 0;
		const CEffectMesh::SEffectFrameData* pkFrame   = nullptr;
		const CEffectMesh::SEffectFrameData* pkFrameKey = nullptr;
		SMatrix                              kWorld;
		CGraphicImageInstance*               pkImage   = nullptr;
	};

	// The buffers of merged drawing, kept between frames for reuse. vecDrawList points into
	// vecRecords, so the records must not be resized while the list is in use.
	struct SMergeArenas
	{
		CArena<float>                      kInstances;
		CArena<CEffectMesh::SEffectVertex> kVertices;
		CArena<uint16_t>                   kIndices16;
		CArena<uint32_t>                   kIndices32;
		uint32_t                           dwFrame  = 0xFFFFFFFFu;
		bool                               bStarted = false;
		std::vector<SEffectMeshDrawRecord>  vecRecords;
		std::vector<SEffectMeshDrawRecord*> vecDrawList;
	};

	SMergeArenas& ThreadArenas()
	{
		// Each thread gets its own arenas, so taking memory needs no lock.
		thread_local SMergeArenas s_kArenas;
		return s_kArenas;
	}

	// Reset at the start of each EffectMeshRenderMerged call, so the numbers describe the latest
	// merged mesh element and not the whole frame.
	SEffectMeshMergeStats s_kMergeStats;

	// The corners a record draws: its frame's index count, whole triangles only.
	uint32_t RecordIndexCount(const SEffectMeshDrawRecord& c_rkRecord)
	{
		// DrawBatched sizes the index memory with this count and EffectMeshTransformBatch writes
		// the same count, so both must keep using it. A count of 8 gives 6.
		const uint32_t c_dwCount = c_rkRecord.pkFrame->GetDrawIndexCount();
		return c_dwCount - c_dwCount % 3;
	}
}

const SEffectMeshMergeStats& GetEffectMeshMergeStats()
{
	return s_kMergeStats;
}

void ReadEffectRenderSwitchesAgain()
{
	s_iRenderMT = -1;
	s_iMerge    = -1;
}

bool IsEffectMeshInstancing()
{
	return CGraphicDevice::IsEffectInstancingEnabled() && !IsEffectInstancingForcedOff();
}

// Collects the seen instances, sorts them, marks the runs to merge, prepares them on the pool and
// draws. The sort has to come before the marking, because IsMergeDrawingActive only finds
// instances of one effect that stand side by side.
void CEffectManager::Render()
{
	ProfileScope kZone("Effect::Render");
	if (CStateManager::IsInstance())
	{
		CStateManager::Instance().SetTexture(0, nullptr);
		CStateManager::Instance().SetTexture(1, nullptr);
	}

	m_kVec_pkDrawList.clear();
	for (const auto& c_rkPair : m_kEffectInstanceMap)
		if (!c_rkPair.second->IsNotSeen())
			m_kVec_pkDrawList.push_back(c_rkPair.second);
	{
		// By registration number, stably: the order does not depend on heap addresses.
		ProfileScope kSort("EffectR::Sort");
		// Instances of the same effect data share its number and so come together, as long as no
		// two data share a number. Equal numbers keep the map's order.
		std::stable_sort(m_kVec_pkDrawList.begin(), m_kVec_pkDrawList.end(), [](const CEffectInstance* a, const CEffectInstance* b) {
			return a->GetEffectDataPointer()->GetRegistrationNumber() < b->GetEffectDataPointer()->GetRegistrationNumber();
		});
	}
	m_dwLastDrawCount = uint32_t(m_kVec_pkDrawList.size());

	const bool c_bMerge = IsMergeDrawingActive(m_kVec_pkDrawList);
	PrepareRenderMT(m_kVec_pkDrawList);
	// Merged drawing also needs the preparation to have taken place; otherwise every instance is
	// drawn singly, whatever its merged flag says.
	if (c_bMerge && m_bPreparedThisFrame)
	{
		SnapshotParticleMergeTables();
		for (size_t i = 0; i < m_kVec_pkDrawList.size();)
		{
			CEffectInstance* pkInstance = m_kVec_pkDrawList[i];
			if (!pkInstance->IsMerged())
			{
				// The qualified name calls the base class's Render directly, without virtual
				// dispatch.
				pkInstance->CGraphicObjectInstance::Render();
				++i;
				continue;
			}
			size_t uEnd = i + 1;
			// The run ends at the first instance that is not merged or has other effect data, so
			// EffectRenderMerged gets instances of one effect only.
			while (uEnd < m_kVec_pkDrawList.size() && m_kVec_pkDrawList[uEnd]->IsMerged() &&
			       m_kVec_pkDrawList[uEnd]->GetEffectDataPointer() == pkInstance->GetEffectDataPointer())
				++uEnd;
			EffectRenderMerged(m_kVec_pkDrawList.data() + i, m_kVec_pkDrawList.data() + uEnd);
			i = uEnd;
		}
	}
	else
	{
		for (CEffectInstance* pkInstance : m_kVec_pkDrawList)
			pkInstance->CGraphicObjectInstance::Render();
	}
	// The prepared state holds for this pass only. With both flags down, a later draw does not
	// take this pass's results for its own.
	m_bPreparedThisFrame = false;
	SetParticlePreparedThisFrame(false);
}

void CEffectManager::RenderOne(uint32_t dwIndex)
{
	if (CStateManager::IsInstance())
	{
		CStateManager::Instance().SetTexture(0, nullptr);
		CStateManager::Instance().SetTexture(1, nullptr);
	}
	CEffectInstance* pkInstance = GetInstance(dwIndex);
	if (!pkInstance)
	{
		TraceError("!RenderOne, not found");
		return;
	}
	// These settings stay on the instance after the call, so an effect drawn this way once keeps
	// ignoring the frustum and keeps updating.
	pkInstance->SetAlwaysUpdate(true);
	pkInstance->SetIgnoreFrustum();
	pkInstance->Show();
	pkInstance->CGraphicObjectInstance::Render();
}

bool CEffectManager::IsMergeDrawingActive(std::vector<CEffectInstance*>& rkDrawList)
{
	const uint32_t c_dwFrame = CGraphicDevice::GetFrameCounter();
	const bool c_bBlendAdd = CStateManager::IsInstance() && CStateManager::Instance().GetRenderState(D3DRS_BLENDOP) == D3DBLENDOP_ADD;
	// The tests run from left to right, so the thread pool is not started while merging is
	// switched off or the list is short. Merging is granted once per frame number, so a second
	// Render() in the same frame draws singly. The blend operation is read from the current state
	// because the merged mesh path sets only the blend factors.
	const bool c_bActive = IsMergeOn() && !CGraphicDevice::IsEffectMergeSwitchedOff() && rkDrawList.size() >= MERGE_DRAW_COUNT &&
	                       IsRenderMTOn() && CEffectThreadPool::Instance().Start() > 0 && int64_t(c_dwFrame) != m_iLastMergeFrame && c_bBlendAdd;
	if (c_bActive)
		m_iLastMergeFrame = int64_t(c_dwFrame);

	for (size_t j = 0; j < rkDrawList.size();)
	{
		// Finds the run [j, i) of neighbours with the same effect data.
		size_t i = j + 1;
		while (i < rkDrawList.size() && rkDrawList[i]->GetEffectDataPointer() == rkDrawList[j]->GetEffectDataPointer())
			++i;
		bool bEligible = c_bActive && i - j >= MERGE_RUN_COUNT && rkDrawList[j]->CanMergeParticles();
		// One instance whose meshes cannot merge rules out the whole run, and the loop stops at
		// it.
		for (size_t k = j; bEligible && k < i; ++k)
			bEligible = rkDrawList[k]->CanMergeMeshes();
		// The last instance of an eligible run is drawn alone.
		for (size_t k = j; k < i; ++k)
			rkDrawList[k]->SetMerged(bEligible && k + 1 < i);
		j = i;
	}
	return c_bActive;
}

void CEffectManager::PrepareRenderMT(std::vector<CEffectInstance*>& rkDrawList)
{
	ReadParticlePrefetchSetting();
	// These conditions are also part of the merge decision, so a list that may merge has passed
	// the same count and switch tests.
	if (rkDrawList.size() < MERGE_DRAW_COUNT || !IsRenderMTOn() || CEffectThreadPool::Instance().Start() <= 0)
		return;
	ProfileScope kZone("EffectR::PrepareMT");
	UpdateBillboardVectors();
	RaiseParticlePrepareGeneration();
	m_bPreparedThisFrame = true;
	SetParticlePreparedThisFrame(true);
	// The lambda captures nothing and gets the list through the context pointer. Each index
	// prepares one instance, and the list must not change while the workers run.
	CEffectThreadPool::Instance().ParallelFor(
		rkDrawList.size(), [](void* pvContext, size_t i) { (*static_cast<std::vector<CEffectInstance*>*>(pvContext))[i]->PrepareRender(); },
		&rkDrawList);
}

void EffectRenderMerged(CEffectInstance* const* c_ppkFirst, CEffectInstance* const* c_ppkEnd)
{
	ProfileScope kZone("EffectR::Merged");
	if (c_ppkFirst == c_ppkEnd)
		return;
	// All instances of the range share one effect data, so the first one's element counts stand
	// for all, and index e or d means the same element in each.
	const CEffectInstance* c_pkFirst = *c_ppkFirst;
	CEffectInstance::BeginRenderStates();
	// Element e of the whole run is drawn by the first instance whose system e has started.
	for (size_t e = 0; e < c_pkFirst->GetParticleInstanceCount(); ++e)
		for (CEffectInstance* const* pp = c_ppkFirst; pp != c_ppkEnd; ++pp)
		{
			CParticleSystemInstance* pkSystem = (*pp)->GetParticleInstance(e);
			if (pkSystem && pkSystem->isStart())
			{
				pkSystem->RenderMerged();
				break;
			}
		}
	CEffectInstance::EndRenderStates();
	if (c_pkFirst->GetMeshInstanceCount() == 0)
		return;
	CEffectInstance::BeginRenderStates();
	std::vector<CEffectMeshInstance*> vecMeshes;
	for (size_t d = 0; d < c_pkFirst->GetMeshInstanceCount(); ++d)
	{
		vecMeshes.clear();
		// Missing mesh instances are dropped here, because EffectMeshRenderMerged uses the
		// pointers without testing them.
		for (CEffectInstance* const* pp = c_ppkFirst; pp != c_ppkEnd; ++pp)
			if (CEffectMeshInstance* pkMesh = (*pp)->GetMeshInstance(d))
				vecMeshes.push_back(pkMesh);
		EffectMeshRenderMerged(vecMeshes.data(), vecMeshes.size());
	}
	CEffectInstance::EndRenderStates();
}

namespace
{
	// The frame's arenas start over on the first merged draw of a frame.
	void RestartArenas(SMergeArenas& rkArenas)
	{
		const uint32_t c_dwFrame = CGraphicDevice::GetFrameCounter();
		// Draws already made this frame may still point into the arenas, so a second restart
		// within the frame would overwrite their data. bStarted covers the first use, when the
		// stored frame number means nothing yet.
		if (rkArenas.bStarted && rkArenas.dwFrame == c_dwFrame)
			return;
		rkArenas.bStarted = true;
		rkArenas.dwFrame  = c_dwFrame;
		rkArenas.kInstances.Restart();
		rkArenas.kVertices.Restart();
		rkArenas.kIndices16.Restart();
		rkArenas.kIndices32.Restart();
	}

	// Fills one record per instance for mesh m (chunks of 64 instances across the pool); an
	// instance that is not started, active and drawable leaves its record empty.
	void EffectMeshPrepareRecords(CEffectMeshInstance* const* c_ppkMeshes, size_t uCount, const CEffectMesh* c_pkMesh, uint32_t m,
		SEffectMeshDrawRecord* pkRecords)
	{
		const SMatrix c_kInverseView = CGraphicBase::ms_kInverseView;
		struct SPrepare
		{
			CEffectMeshInstance* const* c_ppkMeshes;
			size_t                      uCount;
			const CEffectMesh*          c_pkMesh;
			uint32_t                    m;
			const SMatrix*              c_pkInverseView;
			float                       fElapsed;
			SEffectMeshDrawRecord*      pkRecords;
		} kPrepare{c_ppkMeshes, uCount, c_pkMesh, m, &c_kInverseView, GetEffectElapsedSeconds(), pkRecords};
		// 150 instances make (150 + 63) / 64 = 3 chunks: 0 to 63, 64 to 127 and 128 to 149. Each
		// instance writes only the record of its own index, so no lock is needed. The context is
		// on this stack, so the work has to be finished before this function returns.
		EffectParallelFor((uCount + 63) / 64, [](void* pvContext, size_t uChunk) {
			const SPrepare& c_rk = *static_cast<const SPrepare*>(pvContext);
			const size_t    c_uEnd = std::min(c_rk.uCount, (uChunk + 1) * 64);
			for (size_t i = uChunk * 64; i < c_uEnd; ++i)
			{
				const CEffectMeshInstance* c_pkInstance = c_rk.c_ppkMeshes[i];
				// The mesh must be the run's mesh, because the mesh number m and the list of
				// frames only have a meaning within that mesh.
				if (!c_pkInstance->isStart() || !c_pkInstance->GetGlobalMatrixPointer() || !c_pkInstance->isActive() ||
				    c_pkInstance->GetMesh() != c_rk.c_pkMesh)
					continue;
				CEffectMeshInstance::SMeshDraw kDraw;
				// The order matters: pkFrame is set only when ComputeMeshDraw returns true.
				if (!c_pkInstance->ComputeMeshDraw(c_rk.m, *c_rk.c_pkInverseView, c_rk.fElapsed, &kDraw) || !kDraw.pkFrame->IsDrawable() || !kDraw.pkImage)
					continue;
				SEffectMeshDrawRecord& rkRecord = c_rk.pkRecords[i];
				rkRecord.dwColor    = kDraw.dwTextureFactor;
				rkRecord.pkFrame    = kDraw.pkFrame;
				// Frames with the same content share one key even at different addresses, which
				// lets DrawInstanced put them in one draw.
				rkRecord.pkFrameKey = kDraw.pkFrame->pkIdentical ? kDraw.pkFrame->pkIdentical : kDraw.pkFrame;
				rkRecord.kWorld     = kDraw.kWorld;
				rkRecord.pkImage    = kDraw.pkImage;
			}
		}, &kPrepare);
	}

	// The records with a texture, sorted by texture, colour and frame.
	void CollectDrawList(std::vector<SEffectMeshDrawRecord>& rkRecords, std::vector<SEffectMeshDrawRecord*>& rkDrawList)
	{
		rkDrawList.clear();
		for (SEffectMeshDrawRecord& rkRecord : rkRecords)
		{
			if (!rkRecord.pkImage || !rkRecord.pkImage->GetTexturePointer() || !rkRecord.pkImage->GetTexturePointer()->GetBridgeTexture())
				continue;
			rkRecord.pkTexture = rkRecord.pkImage->GetTexturePointer()->GetBridgeTexture();
			rkDrawList.push_back(&rkRecord);
		}
		// Equal neighbours form the runs that both draw paths look for. The frame comes last in
		// the order, so batched drawing, which compares only texture and colour, still finds its
		// runs whole. std::less is used because a plain < between unrelated pointers has no
		// guaranteed order.
		std::sort(rkDrawList.begin(), rkDrawList.end(), [](const SEffectMeshDrawRecord* a, const SEffectMeshDrawRecord* b) {
			if (a->pkTexture != b->pkTexture)
				return std::less<const SBgfxTexture*>()(a->pkTexture, b->pkTexture);
			if (a->dwColor != b->dwColor)
				return a->dwColor < b->dwColor;
			return std::less<const void*>()(a->pkFrameKey, b->pkFrameKey);
		});
	}

	void SetMeshStates(CStateManager& rkState, const CEffectMeshScript* c_pkScript, uint32_t m)
	{
		uint8_t bySrc = 0, byDest = 0, byColorOp = 0;
		// The result is not checked; without a script element both factors stay 0.
		c_pkScript->GetBlendingType(m, &bySrc, &byDest);
		rkState.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
		rkState.SetRenderState(D3DRS_SRCBLEND, bySrc);
		rkState.SetRenderState(D3DRS_DESTBLEND, byDest);
		if (c_pkScript->GetColorOperationType(m, &byColorOp))
			rkState.SetTextureStageState(0, D3DTSS_COLOROP, byColorOp);
		// The world transform is the identity because each instance's own matrix is already in the
		// instance records or in the transformed vertices. Leaving an earlier matrix set would
		// move the batched meshes twice.
		const SMatrix c_kIdentity;
		rkState.SetTransform(D3DTS_WORLD, &c_kIdentity);
		rkState.SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
	}

	// Instanced: one draw per run of one texture, colour and frame, the worlds as instance records.
	void DrawInstanced(CStateManager& rkState, SMergeArenas& rkArenas, const std::vector<SEffectMeshDrawRecord*>& rkDrawList)
	{
		for (size_t i = 0; i < rkDrawList.size();)
		{
			size_t j = i + 1;
			while (j < rkDrawList.size() && rkDrawList[j]->pkTexture == rkDrawList[i]->pkTexture && rkDrawList[j]->dwColor == rkDrawList[i]->dwColor &&
			       rkDrawList[j]->pkFrameKey == rkDrawList[i]->pkFrameKey)
				++j;
			const CEffectMesh::SEffectFrameData& c_rkKey = *rkDrawList[i]->pkFrameKey;
			const uint32_t c_dwIndices = c_rkKey.GetDrawIndexCount();
			// Twelve floats per instance, so a run of 3 takes 36. A frame without a whole triangle
			// or without vertices, or a refused request, leaves the pointer null and the run is
			// passed over.
			float* pfData = c_dwIndices >= 3 && !c_rkKey.vecVertices.empty() ? rkArenas.kInstances.Take(uint64_t(j - i) * 12) : nullptr;
			if (pfData)
			{
				for (size_t r = i; r < j; ++r)
				{
					const SMatrix& W = rkDrawList[r]->kWorld;
					float* p = pfData + (r - i) * 12;
					// Stores the first three columns of the world matrix, four values each, so the
					// translation lands in p[3], p[7] and p[11]. The fourth column is left out, as
					// it is constant for a matrix that does not project. The layout must match
					// SEffectInstanceRecord, to which the data is cast below.
					for (int c = 0; c < 3; ++c)
						for (int k = 0; k < 4; ++k)
							p[c * 4 + k] = W.m[k][c];
				}
				const bool c_b32 = !c_rkKey.pkIndex->m_vecIndices32.empty();
				rkState.SetTexture(0, rkDrawList[i]->pkTexture);
				rkState.SetRenderState(D3DRS_TEXTUREFACTOR, rkDrawList[i]->dwColor);
				// The geometry comes from the key frame once and serves all j - i instances, which
				// is right only because their frames are identical.
				rkState.DrawEffectMeshInstances(D3DPT_TRIANGLELIST, uint32_t(c_rkKey.vecVertices.size()), c_dwIndices / 3,
				                                c_b32 ? static_cast<const void*>(c_rkKey.pkIndex->m_vecIndices32.data())
				                                      : static_cast<const void*>(c_rkKey.pkIndex->m_vecIndices16.data()),
				                                c_b32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16, c_rkKey.vecVertices.data(), sizeof(CEffectMesh::SEffectVertex),
				                                reinterpret_cast<const SEffectInstanceRecord*>(pfData), uint32_t(j - i));
				++s_kMergeStats.dwDraws;
			}
			i = j;
		}
	}

	// A record's place in a batch: its first vertex and first index.
	struct SBatchSlot
	{
		const SEffectMeshDrawRecord* c_pkRecord;
		size_t                       uVertex, uIndex;
	};

	// Writes the records' vertices in world space and their indices moved by their first vertex
	// (chunks of 16 records across the pool).
	void EffectMeshTransformBatch(const std::vector<SBatchSlot>& c_rkSlots, CEffectMesh::SEffectVertex* pkVertices, void* pvIndices, bool b32)
	{
		struct STransform
		{
			const SBatchSlot*           c_pkSlots;
			size_t                      uSlots;
			CEffectMesh::SEffectVertex* pkVertices;
			void*                       pvIndices;
			bool                        b32;
		} kTransform{c_rkSlots.data(), c_rkSlots.size(), pkVertices, pvIndices, b32};
		// 40 records make (40 + 15) / 16 = 3 chunks. The slots give each record its own range of
		// vertices and indices, so the workers never write to the same place.
		EffectParallelFor((c_rkSlots.size() + 15) / 16, [](void* pvContext, size_t uChunk) {
			const STransform& c_rk = *static_cast<const STransform*>(pvContext);
			const size_t c_uEnd = std::min(c_rk.uSlots, (uChunk + 1) * 16);
			for (size_t s = uChunk * 16; s < c_uEnd; ++s)
			{
				const SBatchSlot& c_rkSlot = c_rk.c_pkSlots[s];
				const CEffectMesh::SEffectFrameData& c_rkFrame = *c_rkSlot.c_pkRecord->pkFrame;
				const SMatrix& W = c_rkSlot.c_pkRecord->kWorld;
				CEffectMesh::SEffectVertex* pkOut = c_rk.pkVertices + c_rkSlot.uVertex;
				for (const CEffectMesh::SEffectVertex& v : c_rkFrame.vecVertices)
				{
					// A row vector times the matrix, with row 3 as the translation: the point (1,
					// 0, 0) becomes row 0 plus row 3.
					pkOut->x = v.x * W.m[0][0] + v.y * W.m[1][0] + v.z * W.m[2][0] + W.m[3][0];
					pkOut->y = v.x * W.m[0][1] + v.y * W.m[1][1] + v.z * W.m[2][1] + W.m[3][1];
					pkOut->z = v.x * W.m[0][2] + v.y * W.m[1][2] + v.z * W.m[2][2] + W.m[3][2];
					pkOut->u = v.u;
					pkOut->v = v.v;
					++pkOut;
				}
				const uint32_t c_dwCount = RecordIndexCount(*c_rkSlot.c_pkRecord);
				const uint32_t c_dwBase  = uint32_t(c_rkSlot.uVertex);
				// The width of the source indices and that of the batch are independent, so a
				// frame with 32-bit indices can go into a 16-bit batch.
				const bool     c_bSrc32  = !c_rkFrame.pkIndex->m_vecIndices32.empty();
				for (uint32_t k = 0; k < c_dwCount; ++k)
				{
					// A record whose first vertex is 100 turns its index 7 into 107, its place in
					// the shared vertex array.
					const uint32_t c_dwIndex = (c_bSrc32 ? c_rkFrame.pkIndex->m_vecIndices32[k] : c_rkFrame.pkIndex->m_vecIndices16[k]) + c_dwBase;
					// The cut to 16 bits loses nothing, because a 16-bit batch has at most 65535
					// vertices and so no valid index above 65534.
					if (c_rk.b32)
						static_cast<uint32_t*>(c_rk.pvIndices)[c_rkSlot.uIndex + k] = c_dwIndex;
					else
						static_cast<uint16_t*>(c_rk.pvIndices)[c_rkSlot.uIndex + k] = uint16_t(c_dwIndex);
				}
			}
		}, &kTransform);
	}

	// Draws records b..e of the list as one batch of qwVertices and qwIndices; a batch the
	// arenas cannot hold (or whose counts pass 32 bits) is skipped.
	void DrawBatch(CStateManager& rkState, SMergeArenas& rkArenas, const std::vector<SEffectMeshDrawRecord*>& rkDrawList, size_t b, size_t e,
		uint64_t qwVertices, uint64_t qwIndices)
	{
		// DrawBatched passes more than 65535 vertices only when a single record is that large, so
		// 32-bit batches hold one record.
		const bool c_b32 = qwVertices > 65535;
		CEffectMesh::SEffectVertex* pkVertices = rkArenas.kVertices.Take(qwVertices);
		void* pvIndices = c_b32 ? static_cast<void*>(rkArenas.kIndices32.Take(qwIndices)) : static_cast<void*>(rkArenas.kIndices16.Take(qwIndices));
		// If only one of the two requests succeeds, its memory stays taken until the arenas
		// restart.
		if (!pkVertices || !pvIndices || qwVertices > std::numeric_limits<uint32_t>::max() || qwIndices > std::numeric_limits<uint32_t>::max())
			return;
		std::vector<SBatchSlot> vecSlots;
		vecSlots.reserve(e - b);
		// Running sums give the places: records of 100, 50 and 30 vertices start at 0, 100 and
		// 150. They end at the totals DrawBatched counted, which are the sizes taken above.
		size_t uVertex = 0, uIndex = 0;
		for (size_t r = b; r < e; ++r)
		{
			vecSlots.push_back({rkDrawList[r], uVertex, uIndex});
			uVertex += rkDrawList[r]->pkFrame->vecVertices.size();
			uIndex += RecordIndexCount(*rkDrawList[r]);
		}
		EffectMeshTransformBatch(vecSlots, pkVertices, pvIndices, c_b32);
		rkState.DrawIndexedPrimitiveUPFrameLived(D3DPT_TRIANGLELIST, 0, uint32_t(qwVertices), uint32_t(qwIndices / 3), pvIndices,
		                                         c_b32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16, pkVertices, sizeof(CEffectMesh::SEffectVertex));
		++s_kMergeStats.dwDraws;
		s_kMergeStats.dwVertices += uint32_t(qwVertices);
		s_kMergeStats.dwIndices += uint32_t(qwIndices);
		if (c_b32)
			++s_kMergeStats.dwDraws32;
	}

	// Batched: runs of one texture and colour, cut into batches of at most 65535 vertices.
	void DrawBatched(CStateManager& rkState, SMergeArenas& rkArenas, const std::vector<SEffectMeshDrawRecord*>& rkDrawList)
	{
		for (size_t i = 0; i < rkDrawList.size();)
		{
			size_t j = i + 1;
			while (j < rkDrawList.size() && rkDrawList[j]->pkTexture == rkDrawList[i]->pkTexture && rkDrawList[j]->dwColor == rkDrawList[i]->dwColor)
				++j;
			rkState.SetTexture(0, rkDrawList[i]->pkTexture);
			rkState.SetRenderState(D3DRS_TEXTUREFACTOR, rkDrawList[i]->dwColor);
			for (size_t b = i; b < j;)
			{
				uint64_t qwVertices = 0, qwIndices = 0;
				size_t   e = b;
				while (e < j)
				{
					const uint64_t c_qwAdd = rkDrawList[e]->pkFrame->vecVertices.size();
					// The test e > b lets the first record in whatever its size; without it a
					// frame of 70000 vertices would never be taken and the loop would not end.
					// Three records of 30000 give one batch of 60000 and one of 30000.
					if (e > b && qwVertices + c_qwAdd > 65535)
						break;
					qwVertices += c_qwAdd;
					qwIndices += RecordIndexCount(*rkDrawList[e]);
					++e;
				}
				// A batch without vertices or without a whole triangle is passed over, and b still
				// moves on below.
				if (qwVertices >= 1 && qwIndices >= 3)
					DrawBatch(rkState, rkArenas, rkDrawList, b, e, qwVertices, qwIndices);
				b = e;
			}
			i = j;
		}
	}
}

void EffectMeshRenderMerged(CEffectMeshInstance* const* c_ppkMeshes, size_t uCount)
{
	ProfileScope kZone("EffectR::MeshMerged");
	// Reset before the early returns, so a call that draws nothing leaves zeros and not the
	// numbers of the call before.
	s_kMergeStats = SEffectMeshMergeStats();
	if (uCount == 0 || !CStateManager::IsInstance())
		return;
	// The first instance supplies the mesh and script for the whole call. Instances bound to
	// another mesh are left out later, in EffectMeshPrepareRecords.
	const CEffectMeshInstance* c_pkFirst = c_ppkMeshes[0];
	const CEffectMesh*         c_pkMesh  = c_pkFirst->GetMesh();
	const CEffectMeshScript*   c_pkScript = c_pkFirst->GetMeshScript();
	if (!c_pkMesh || !c_pkScript)
		return;

	SMergeArenas& rkArenas = ThreadArenas();
	RestartArenas(rkArenas);
	const bool     c_bInstancing = IsEffectMeshInstancing();
	CStateManager& rkState       = CStateManager::Instance();
	for (uint32_t m = 0; m < c_pkMesh->GetMeshCount(); ++m)
	{
		if (!c_pkMesh->GetMeshDataPointer(m))
			continue;
		std::vector<SEffectMeshDrawRecord>& rkRecords = rkArenas.vecRecords;
		// The records are emptied for each mesh, because the preparation leaves those of skipped
		// instances untouched and they would otherwise still hold the previous mesh's draw. The
		// vector keeps its capacity for the next use.
		rkRecords.assign(uCount, SEffectMeshDrawRecord());
		EffectMeshPrepareRecords(c_ppkMeshes, uCount, c_pkMesh, m, rkRecords.data());
		std::vector<SEffectMeshDrawRecord*>& rkDrawList = rkArenas.vecDrawList;
		CollectDrawList(rkRecords, rkDrawList);
		s_kMergeStats.dwRecords += uint32_t(rkDrawList.size());
		if (rkDrawList.empty())
			continue;
		// Set once per mesh, since all its records share one script element; the two draw paths
		// then change only the texture and the colour.
		SetMeshStates(rkState, c_pkScript, m);
		if (c_bInstancing)
			DrawInstanced(rkState, rkArenas, rkDrawList);
		else
			DrawBatched(rkState, rkArenas, rkDrawList);
	}
}
