// Particle drawing: quads through the fixed-function draw interface, immediately from the main
// thread's shared buffer or prepared on the effect workers into a system's own block or the
// per-thread merge buckets, drawn later without a copy (declared stable to the bridge).
#include "effect/ParticleRender.h"

#include "base/Profiler.h"
#include "effect/ParticleInstance.h"
#include "effect/ParticleStatistics.h"
#include "effect/ParticleSystemData.h"
#include "effect/ParticleSystemInstance.h"
#include "graphics/Camera.h"
#include "graphics/Frustum.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicTexture.h"
#include "graphics/Screen.h"
#include "graphics/StateManager.h"
#include "graphics/StateSaveGuard.h"
#include "platform/CycleCounter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace
{
	constexpr float c_fDegToRadian = 0.017453292519943295f;

	// Plain shared state without a lock. The drawing paths refresh it in __BeginRenderStates, but
	// PrepareRender only reads it, so the vectors must be in place before a parallel preparation
	// starts.
	SParticleBillboardVectors s_kBillboard;

	TParticleVertexBlock& ImmediateBuffer()	// main thread only
	{
		// The block is built once, at its first use. Its capacity of 16388 vertices is one full
		// draw of 16384 plus room for a quad, so the resizes up to that size never move the
		// vertices.
		static TParticleVertexBlock s_kBuffer = [] {
			TParticleVertexBlock k;
			k.reserve(PARTICLE_BUFFER_RESERVE);
			return k;
		}();
		return s_kBuffer;
	}

	// Null sends AppendParticleQuad to the immediate buffer, which belongs to the main thread, so
	// a worker needs a target set before it appends.
	thread_local TParticleVertexBlock* t_pkTarget = nullptr;

	// Raising this number outdates every merge bucket and every system's prepared stamp at once,
	// without visiting them.
	std::atomic<uint32_t> s_dwPrepareGeneration{0};
	bool                  s_bPreparedThisFrame = false;

	// The merge table of one thread: (data, texture) to its bucket of this generation.
	struct SMergeKey
	{
		const CParticleSystemData* pkData = nullptr;
		uint32_t                   k      = 0;
		bool operator==(const SMergeKey& o) const { return pkData == o.pkData && k == o.k; }
	};
	struct SMergeKeyHash
	{
		// The texture index stays in the low bits and the pointer is shifted above them, so the
		// textures of one data object (k below 4096) hash apart. Any collision that remains is
		// settled by operator==.
		size_t operator()(const SMergeKey& c_rk) const { return size_t(uint64_t(c_rk.k) ^ (uint64_t(reinterpret_cast<uintptr_t>(c_rk.pkData)) << 12)); }
	};
	struct SMergeBucket
	{
		// The generation that last filled the bucket. Vertices under an older stamp stay in place
		// until the bucket is next selected, so a reader has to compare the stamp before using
		// them.
		uint32_t             dwStamp = 0;
		TParticleVertexBlock kVertices;
	};
	// Declared ahead because the table's destructor uses the two lists below, which therefore have
	// to come first.
	struct SMergeTable;

	// Guards registration, removal and the copying of the lists. ForEachParticleMergeBucket walks
	// the snapshot without it, so no registered thread may end, and no new snapshot may be taken,
	// during that walk.
	std::mutex                s_kTableMutex;
	std::vector<SMergeTable*> s_vecTables;		// every thread's table
	std::vector<SMergeTable*> s_vecSnapshot;	// taken before the merged runs are drawn

	struct SMergeTable
	{
		std::unordered_map<SMergeKey, SMergeBucket, SMergeKeyHash> kBuckets;
		bool bRegistered = false;
		// Runs when the owning thread ends and takes the table out of both lists, which hold bare
		// pointers to it. A table that never registered is in neither list and needs no lock.
		~SMergeTable()
		{
			if (!bRegistered)
				return;
			std::lock_guard<std::mutex> kLock(s_kTableMutex);
			s_vecTables.erase(std::remove(s_vecTables.begin(), s_vecTables.end(), this), s_vecTables.end());
			s_vecSnapshot.erase(std::remove(s_vecSnapshot.begin(), s_vecSnapshot.end(), this), s_vecSnapshot.end());
		}
	};
	thread_local SMergeTable t_kMergeTable;

	std::mutex                                            s_kKeepMutex;
	// Blocks still referenced by draws of the current frame, each with its frame tag (frame
	// counter plus one).
	std::vector<std::pair<uint32_t, TParticleVertexBlock>> s_vecKept;

	// Draws a prepared range in chunks the shared index list covers, each declared stable.
	template <typename TCount>
	void DrawStableChunks(const SParticleVertex* c_pkVertices, size_t uCount, TCount&& rfnCount)
	{
		// 40000 vertices go out as 16384, 16384 and 7232. The step is a multiple of four, so no
		// quad is split between two draws.
		for (size_t uStart = 0; uStart < uCount; uStart += PARTICLE_DRAW_VERTICES)
		{
			const uint32_t c_uChunk = uint32_t(std::min<size_t>(PARTICLE_DRAW_VERTICES, uCount - uStart));
			{
				ProfileScope kZone("EffectR::ParticleDraw");
				DrawFrameLivedParticleQuads(c_pkVertices + uStart, c_uChunk);
			}
			rfnCount(c_uChunk);
		}
	}
}

const SParticleBillboardVectors& GetParticleBillboardVectors()
{
	return s_kBillboard;
}

void SetParticleBillboardVectors(const SVector3& c_rv3Up, const SVector3& c_rv3Cross, const SVector3& c_rv3View)
{
	s_kBillboard.v3Up    = c_rv3Up;
	s_kBillboard.v3Cross = c_rv3Cross;
	s_kBillboard.v3View  = c_rv3View;
	// The view turned a quarter circle in the horizontal plane: view (0, 1, 0) gives right (-1, 0,
	// 0), the default value. A vertical view leaves no horizontal part, which the test below
	// catches.
	const SVector3 c_v3Right = Vec3Normalized(SVector3(-c_rv3View.y, c_rv3View.x, 0.0f));
	if (Vec3LengthSq(c_v3Right) > 0.0f && IsFiniteVector(c_v3Right))
		s_kBillboard.v3Right = c_v3Right;	// looking straight down keeps the last right
	s_kBillboard.v3WorldUp = SVector3(0.0f, 0.0f, 1.0f);
}

void UpdateBillboardVectors()
{
	if (!CCameraManager::IsInstance())
		return;
	const CCamera* c_pkCamera = CCameraManager::Instance().GetCurrentCamera();
	if (c_pkCamera)
		SetParticleBillboardVectors(c_pkCamera->GetUp(), c_pkCamera->GetCross(), c_pkCamera->GetView());
}

void GetCachedSinCos(float fDegrees, float* pfSin, float* pfCos)
{
	// Filled once, on the first call; the language makes the initialisation of a local static wait
	// for other threads, so workers may arrive here together.
	struct STable
	{
		float s30 = std::sin(30.0f * c_fDegToRadian), c30 = std::cos(30.0f * c_fDegToRadian);
		float s60 = std::sin(60.0f * c_fDegToRadian), c60 = std::cos(60.0f * c_fDegToRadian);
	};
	static const STable c_kTable;
	// The exact comparison is enough for callers that pass these literal angles; a value merely
	// close to 30 takes the general path. Cosine is even, so only the sine changes sign.
	if (fDegrees == 30.0f || fDegrees == -30.0f)
	{
		*pfSin = fDegrees > 0.0f ? c_kTable.s30 : -c_kTable.s30;
		*pfCos = c_kTable.c30;
		return;
	}
	if (fDegrees == 60.0f || fDegrees == -60.0f)
	{
		*pfSin = fDegrees > 0.0f ? c_kTable.s60 : -c_kTable.s60;
		*pfCos = c_kTable.c60;
		return;
	}
	*pfSin = std::sin(fDegrees * c_fDegToRadian);
	*pfCos = std::cos(fDegrees * c_fDegToRadian);
}

SVector3 RotateVectorAroundAxis(const SVector3& v, const SVector3& n, float fDegrees)
{
	float s, c;
	GetCachedSinCos(fDegrees, &s, &c);
	return RotateVectorAroundAxisSinCos(v, n, s, c);
}

void SetParticleVertexTarget(TParticleVertexBlock* pkTarget)
{
	t_pkTarget = pkTarget;
}

TParticleVertexBlock* GetParticleVertexTarget()
{
	return t_pkTarget;
}

size_t GetImmediateParticleVertexCount()
{
	return ImmediateBuffer().size();
}

void DrawParticleQuads(const SParticleVertex* c_pkVertices, uint32_t uCount)
{
	if (!CStateManager::IsInstance() || uCount < 4)
		return;
	// Vertices past the limit are dropped, not drawn later, so a caller with more has to split
	// them as DrawStableChunks does.
	uCount = std::min<uint32_t>(uCount, PARTICLE_DRAW_VERTICES);
	// Four vertices make two triangles, hence uCount / 2 primitives: 16384 vertices give 8192
	// triangles.
	CStateManager::Instance().DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, uCount, uCount / 2, GetSharedQuadIndices(), D3DFMT_INDEX16,
	                                                 c_pkVertices, sizeof(SParticleVertex));
}

void DrawFrameLivedParticleQuads(const SParticleVertex* c_pkVertices, uint32_t uCount)
{
	if (!CStateManager::IsInstance() || uCount < 4)
		return;
	uCount = std::min<uint32_t>(uCount, PARTICLE_DRAW_VERTICES);
	// This variant refers to the caller's vertices until the frame is translated, so the block
	// must be neither freed, moved nor rewritten before then.
	CStateManager::Instance().DrawIndexedPrimitiveUPFrameLived(D3DPT_TRIANGLELIST, 0, uCount, uCount / 2, GetSharedQuadIndices(), D3DFMT_INDEX16,
	                                                           c_pkVertices, sizeof(SParticleVertex));
}

void FlushParticleVertices()
{
	TParticleVertexBlock& rkBuffer = ImmediateBuffer();
	if (rkBuffer.empty())
		return;
	{
		ProfileScope kZone("EffectR::ParticleDraw");
		DrawParticleQuads(rkBuffer.data(), uint32_t(rkBuffer.size()));
	}
	// Clearing keeps the capacity, so the next quads reuse the same storage.
	rkBuffer.clear();
}

void AppendParticleQuad(const SVector3* c_pv3Corners, DWORDCOLOR dwColor)
{
	if (TParticleVertexBlock* pkTarget = t_pkTarget)
	{
		SEffectThreadStatsSlot* pkSlot = EffectThreadStatsSlot();
		// The cycle counter is read only when this thread has a statistics slot.
		const uint64_t c_qwStart = pkSlot ? platform::ReadCycleCounter() : 0;
		const size_t   c_uAt     = pkTarget->size();
		// Growing may move the block, so the write pointer is taken from data() after this line.
		pkTarget->resize(c_uAt + 4);
		WriteParticleQuad(pkTarget->data() + c_uAt, c_pv3Corners, dwColor);
		if (pkSlot)
		{
			pkSlot->aqwCounter[STAT_VERTEX_WRITE_CYCLES] += platform::ReadCycleCounter() - c_qwStart;
			++pkSlot->aqwCounter[STAT_QUADS_WRITTEN];
		}
		return;
	}
	size_t                uUsed    = 0;
	TParticleVertexBlock& rkBuffer = BeginImmediateParticleWrites(&uUsed);
	// Reached at 16384 used vertices, since they come in fours: the full buffer is drawn and
	// writing starts again at the front.
	if (uUsed > PARTICLE_DRAW_VERTICES - 1)
	{
		ProfileScope kZone("EffectR::ParticleDraw");
		DrawParticleQuads(rkBuffer.data(), uint32_t(uUsed));
		uUsed = 0;
	}
	WriteParticleQuad(rkBuffer.data() + uUsed, c_pv3Corners, dwColor);
	EndImmediateParticleWrites(uUsed + 4);
}

// Between this call and EndImmediateParticleWrites the buffer's size() is the full reserve and not
// the number of vertices written. Flushing it in between would draw unwritten vertices, so the two
// calls have to be paired first.
TParticleVertexBlock& BeginImmediateParticleWrites(size_t* puUsed)
{
	// The count is read before the resize overwrites it, and is capped at 16384 so that one more
	// quad still fits in the reserve.
	TParticleVertexBlock& rkBuffer = ImmediateBuffer();
	*puUsed = std::min<size_t>(rkBuffer.size(), PARTICLE_BUFFER_RESERVE - 4);
	rkBuffer.resize(PARTICLE_BUFFER_RESERVE);	// within the reserve: no move, nothing written
	return rkBuffer;
}

void EndImmediateParticleWrites(size_t uUsed)
{
	ImmediateBuffer().resize(std::min<size_t>(uUsed, PARTICLE_BUFFER_RESERVE));
}

TParticleVertexBlock* SelectParticleMergeBucket(const CParticleSystemData* c_pkData, uint32_t k)
{
	SMergeTable& rkTable = t_kMergeTable;
	// A thread's first selection registers its table. Later calls skip the lock, because the flag
	// and the buckets are touched by the owning thread alone while filling.
	if (!rkTable.bRegistered)
	{
		std::lock_guard<std::mutex> kLock(s_kTableMutex);
		s_vecTables.push_back(&rkTable);
		rkTable.bRegistered = true;
	}
	// Creates the bucket if the key is new. References to map elements survive a rehash, so a
	// target set earlier stays valid when more buckets are added.
	SMergeBucket&  rkBucket       = rkTable.kBuckets[SMergeKey{c_pkData, k}];
	const uint32_t c_dwGeneration = GetParticlePrepareGeneration();
	// Only the first selection of a generation empties the bucket. Later systems with the same
	// data and texture find the stamp equal and append, which is what merges them into one run.
	if (rkBucket.dwStamp != c_dwGeneration)
	{
		rkBucket.kVertices.clear();
		rkBucket.dwStamp = c_dwGeneration;
	}
	t_pkTarget = &rkBucket.kVertices;
	return t_pkTarget;
}

void SnapshotParticleMergeTables()
{
	std::lock_guard<std::mutex> kLock(s_kTableMutex);
	// Copied once the workers have finished filling; a table registered after this point is not
	// visited until the next snapshot.
	s_vecSnapshot = s_vecTables;
}

// Reads the tables of other threads without a lock, so the preparation must have ended before it
// is called.
void ForEachParticleMergeBucket(const CParticleSystemData* c_pkData, uint32_t k, void (*pfnVisit)(void*, const TParticleVertexBlock&), void* pvContext)
{
	const uint32_t c_dwGeneration = GetParticlePrepareGeneration();
	for (SMergeTable* pkTable : s_vecSnapshot)
	{
		auto it = pkTable->kBuckets.find(SMergeKey{c_pkData, k});
		// A thread that did not select this key in the current generation still holds old vertices
		// under it; the stamp keeps those from being drawn again.
		if (it == pkTable->kBuckets.end() || it->second.dwStamp != c_dwGeneration || it->second.kVertices.empty())
			continue;
		pfnVisit(pvContext, it->second.kVertices);
	}
}

void KeepVertexBlockForFrame(TParticleVertexBlock& rkBlock)
{
	// With the frame counter at 41 the tag is 42, and the entries left under 41 are freed below.
	// It is the same value that __DrawPrepared stores in m_dwDrawnFrame.
	const uint32_t c_dwTag = CGraphicDevice::GetFrameCounter() + 1;
	std::lock_guard<std::mutex> kLock(s_kKeepMutex);
	s_vecKept.erase(std::remove_if(s_vecKept.begin(), s_vecKept.end(), [c_dwTag](const auto& c_rkEntry) { return c_rkEntry.first != c_dwTag; }),
	                s_vecKept.end());
	// Moving the vector hands over its storage, so the vertex addresses already given to the draw
	// stay valid.
	s_vecKept.emplace_back(c_dwTag, std::move(rkBlock));
	TParticleVertexBlock().swap(rkBlock);
}

uint32_t GetParticlePrepareGeneration()
{
	return s_dwPrepareGeneration.load(std::memory_order_acquire);
}

uint32_t RaiseParticlePrepareGeneration()
{
	// fetch_add returns the old value, so one is added to give the caller the new generation. The
	// first raise returns 1, which differs from the zero stamp of a fresh bucket.
	return s_dwPrepareGeneration.fetch_add(1, std::memory_order_acq_rel) + 1;
}

bool IsParticlePreparedThisFrame()
{
	return s_bPreparedThisFrame;
}

void SetParticlePreparedThisFrame(bool bPrepared)
{
	s_bPreparedThisFrame = bPrepared;
}

// ---- the system's drawing ----

void CParticleSystemInstance::__BeginRenderStates(CStateSaveGuard& rkStates, const CParticleProperty& c_rkProperty)
{
	CStateManager& rkState = CStateManager::Instance();
	const SMatrix  c_kIdentity;
	// The attachment matrix is applied while the quads are computed, so the draw itself must not
	// transform them a second time.
	rkState.SetTransform(D3DTS_WORLD, &c_kIdentity);
	// Serves quads computed during this draw. Prepared quads already contain the axes that were
	// current when they were written.
	UpdateBillboardVectors();
	rkStates.SaveRenderState(D3DRS_LIGHTING, 0);
	rkState.SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
	// Colour and alpha come from the vertices, because each particle carries its own colour.
	// __EndRenderStates puts the texture factor back as the first argument.
	rkState.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
	rkState.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
	rkState.SetRenderState(D3DRS_SRCBLEND, c_rkProperty.m_bySrcBlendType);
	rkState.SetRenderState(D3DRS_DESTBLEND, c_rkProperty.m_byDestBlendType);
	rkState.SetTextureStageState(0, D3DTSS_COLOROP, c_rkProperty.m_byColorOperationType);
}

void CParticleSystemInstance::__EndRenderStates(CStateSaveGuard& rkStates)
{
	CStateManager& rkState = CStateManager::Instance();
	rkStates.Restore();
	rkState.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
	rkState.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
	rkState.SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
}

void CParticleSystemInstance::__SetTexture(size_t k) const
{
	if (!CStateManager::IsInstance())
		return;
	// An index past the image list, a null image or an image without a texture all end in binding
	// no texture, so the previous system's texture is not carried over.
	const CGraphicImageInstance* c_pkImage = k < m_kVec_pkImageInstance.size() ? m_kVec_pkImageInstance[k] : nullptr;
	const CGraphicTexture*       c_pkTexture = c_pkImage ? c_pkImage->GetTexturePointer() : nullptr;
	CStateManager::Instance().SetTexture(0, c_pkTexture ? c_pkTexture->GetBridgeTexture() : nullptr);
}

void CParticleSystemInstance::OnRender()
{
	ProfileScope kZone("EffectR::Particle");
	if (!m_pParticleProperty || !CStateManager::IsInstance())
		return;
	CStateSaveGuard kStates;
	__BeginRenderStates(kStates, *m_pParticleProperty);
	// Both conditions are needed: the flag tells that a preparation ran this frame, the stamp that
	// this system took part in it. A system that was skipped is computed and drawn on the spot.
	if (IsParticlePreparedThisFrame() && m_dwPreparedStamp == GetParticlePrepareGeneration())
		__DrawPrepared();
	else
		__RenderParticles(RENDER_DRAW);
	__EndRenderStates(kStates);
}

namespace
{
	// The frame's view test taken once per system, inline: the comparisons of
	// CFrustum::ViewVolumeTest in its order, of which a system's drawing needs only "outside".
	class CParticleViewTest
	{
	public:
		// Copies the sphere and the planes, so the tests per particle read local values and not
		// the shared frustum.
		explicit CParticleViewTest(const CFrustum& c_rkFrustum)
			: m_bSphere(c_rkFrustum.IsSphereUsed()), m_v3Centre(c_rkFrustum.GetSphereCentre()), m_fRadius(c_rkFrustum.GetSphereRadius())
		{
			for (int i = 0; i < CFrustum::PLANE_COUNT; ++i)
				m_akPlane[i] = c_rkFrustum.GetPlane(i);
		}
		__attribute__((always_inline)) bool IsOutside(const SVector3& c, float fRadius) const
		{
			if (m_bSphere)
			{
				const SVector3 d    = c - m_v3Centre;
				const float    fSum = fRadius + m_fRadius;
				// Compares squared lengths to avoid a square root. A particle sphere that exactly
				// touches the view sphere is still inside.
				if (Vec3LengthSq(d) > fSum * fSum)
					return true;
			}
			// The distance is negative behind a plane. With radius 2, a centre at -2 counts as
			// outside and one at -1.9 is kept.
			for (const SPlane& c_rkPlane : m_akPlane)
				if (PlaneDotCoord(c_rkPlane, c) <= -fRadius)
					return true;
			return false;
		}
		// True when IsOutside(p + c_rv3Shift, r) is false for every p in the box and every r of
		// at least its least radius. Each test is taken at the box's corner that is worst for it
		// (rounding is monotonic, so a particle's own sum is never below the corner's), with a
		// margin well above any difference of rounding between two ways of evaluating the sums.
		bool HoldsBox(const SParticleBounds& c_rkBox, const SVector3& c_rv3Shift) const
		{
			constexpr float c_fMargin = 1e-5f;
			const SVector3 c_v3Min = c_rkBox.v3Min + c_rv3Shift, c_v3Max = c_rkBox.v3Max + c_rv3Shift;
			const float    r       = c_rkBox.fMinRadius;
			const SVector3 c_v3Size(std::max(std::fabs(c_v3Min.x), std::fabs(c_v3Max.x)), std::max(std::fabs(c_v3Min.y), std::fabs(c_v3Max.y)),
			                        std::max(std::fabs(c_v3Min.z), std::fabs(c_v3Max.z)));
			if (m_bSphere)
			{
				const SVector3 c_v3Lo = c_v3Min - m_v3Centre, c_v3Hi = c_v3Max - m_v3Centre;
				// On each axis the face further from the view sphere's centre is taken, which
				// gives the corner a particle could be most distant at.
				const SVector3 c_v3Far(std::max(std::fabs(c_v3Lo.x), std::fabs(c_v3Hi.x)), std::max(std::fabs(c_v3Lo.y), std::fabs(c_v3Hi.y)),
				                       std::max(std::fabs(c_v3Lo.z), std::fabs(c_v3Hi.z)));
				const float c_fSum = (r - std::fabs(r) * c_fMargin) + m_fRadius;
				// Written as a negated "holds", so a NaN in the box or the frustum fails the
				// comparison and the particles are tested one by one.
				if (!(c_fSum >= 0.0f && Vec3LengthSq(c_v3Far) * (1.0f + c_fMargin) <= c_fSum * c_fSum * (1.0f - c_fMargin)))
					return false;
			}
			for (const SPlane& p : m_akPlane)
			{
				// The corner with the smallest plane distance. For plane (1, 0, 0, 0) and x from 2
				// to 5 it is x = 2; with least radius 1 the size below is 5 + 1 = 6, and the test
				// 2 > -1 + 0.00006 holds.
				const SVector3 c_v3Corner(p.a >= 0.0f ? c_v3Min.x : c_v3Max.x, p.b >= 0.0f ? c_v3Min.y : c_v3Max.y, p.c >= 0.0f ? c_v3Min.z : c_v3Max.z);
				const float    c_fSize = std::fabs(p.a) * c_v3Size.x + std::fabs(p.b) * c_v3Size.y + std::fabs(p.c) * c_v3Size.z + std::fabs(p.d) + std::fabs(r);
				if (!(PlaneDotCoord(p, c_v3Corner) > -r + c_fSize * c_fMargin))
					return false;
			}
			return true;
		}

	private:
		bool     m_bSphere;
		SVector3 m_v3Centre;
		float    m_fRadius;
		SPlane   m_akPlane[CFrustum::PLANE_COUNT];
	};

	// Where a system's quads go: the thread's target block, sized once per list for every quad
	// the list can give and cut back to what was written; or the immediate buffer, drawn each
	// time it holds more than 16383 vertices.
	class CParticleQuadSink
	{
	public:
		// Writing continues behind what the target already holds, so a merge bucket keeps the
		// quads of earlier systems.
		explicit CParticleQuadSink(TParticleVertexBlock* pkTarget) : m_pkTarget(pkTarget)
		{
			if (!m_pkTarget)
				m_pkImmediate = &BeginImmediateParticleWrites(&m_uUsed);
			else
				m_uUsed = m_pkTarget->size();
		}
		// Cuts the block back to the written vertices, also on the early returns of
		// __RenderParticles. Without this the reserved but unwritten vertices would count as
		// content.
		~CParticleQuadSink()
		{
			if (m_pkTarget)
				m_pkTarget->resize(m_uUsed);
			else
				EndImmediateParticleWrites(m_uUsed);
		}
		CParticleQuadSink(const CParticleQuadSink&)            = delete;
		CParticleQuadSink& operator=(const CParticleQuadSink&) = delete;

		void Reserve(size_t uQuads)	// the one size check of a list
		{
			// May move the block, so Next() is valid only after this call. The immediate buffer
			// needs nothing here, as it is drawn whenever it fills up.
			if (m_pkTarget)
				m_pkTarget->resize(m_uUsed + 4 * uQuads);
		}
		__attribute__((always_inline)) void Quad(const SVector3* c_pv3Corners, DWORDCOLOR dwColor)
		{
			if (!m_pkTarget)
			{
				if (m_uUsed > PARTICLE_DRAW_VERTICES - 1)
				{
					ProfileScope kZone("EffectR::ParticleDraw");
					DrawParticleQuads(m_pkImmediate->data(), uint32_t(m_uUsed));
					m_uUsed = 0;
				}
				WriteParticleQuad(m_pkImmediate->data() + m_uUsed, c_pv3Corners, dwColor);
			}
			else
				WriteParticleQuad(m_pkTarget->data() + m_uUsed, c_pv3Corners, dwColor);
			m_uUsed += 4;
		}
		// The target's next vertex after Reserve (a block only); Advance counts what was written.
		SParticleVertex* Next() { return m_pkTarget->data() + m_uUsed; }
		void             Advance(size_t uVertices) { m_uUsed += uVertices; }
		void Flush()	// the immediate buffer drawn and emptied
		{
			if (m_pkTarget)
				return;
			// FlushParticleVertices draws size() vertices, so the size is first cut to the written
			// ones. The buffer is then opened again, which sets m_uUsed to 0 and leaves the
			// destructor a matching state.
			EndImmediateParticleWrites(m_uUsed);
			FlushParticleVertices();
			m_pkImmediate = &BeginImmediateParticleWrites(&m_uUsed);
		}
		size_t Used() const { return m_uUsed; }

	private:
		TParticleVertexBlock* m_pkTarget    = nullptr;
		TParticleVertexBlock* m_pkImmediate = nullptr;
		size_t                m_uUsed       = 0;
	};
}

void CParticleSystemInstance::__RenderParticles(ERenderMode eMode)
{
	const CParticleProperty& P        = *m_pParticleProperty;
	const uint8_t            c_byType = P.m_byBillboardType;
	if (c_byType > CParticleProperty::BILLBOARD_TYPE_3FACE)
		return;
	const bool     c_bPrepare = eMode == RENDER_PREPARE;
	const SMatrix* c_pkMatrix = P.IsAttached() ? m_pkGlobalMatrix : nullptr;
	// Only the translation row enters the view test. An unattached system, or one without a
	// matrix, uses a zero shift.
	const SVector3 c_v3Shift  = c_pkMatrix ? SVector3(c_pkMatrix->m[3][0], c_pkMatrix->m[3][1], c_pkMatrix->m[3][2]) : SVector3(0.0f, 0.0f, 0.0f);
	const CParticleViewTest c_kView(CScreen::GetFrustum());
	SEffectThreadStatsSlot* pkSlot = c_bPrepare ? EffectThreadStatsSlot() : nullptr;
	// The smaller count bounds the loop, so neither a texture without a list nor a list without a
	// texture is visited.
	const size_t c_uTextures = std::min(P.GetTextureCount(), m_kVec_kParticleList.size());
	const size_t c_uQuadsPerParticle = c_byType == CParticleProperty::BILLBOARD_TYPE_2FACE ? 2 : c_byType == CParticleProperty::BILLBOARD_TYPE_3FACE ? 3 : 1;
	// The axes of an unturned, unstretched particle: the camera's up and -cross, or for the
	// upright types the horizontal right and the world's up.
	const bool c_bFastPath = c_bPrepare && !pkSlot && c_uQuadsPerParticle == 1 && !P.m_bStretchFlag && c_byType != CParticleProperty::BILLBOARD_TYPE_LIE;
	const SParticleBillboardVectors& c_rkVectors = GetParticleBillboardVectors();
	const bool     c_bUpright = c_byType == CParticleProperty::BILLBOARD_TYPE_Y;
	const SVector3 c_v3PlainA = c_bUpright ? c_rkVectors.v3Right : c_rkVectors.v3Up;
	const SVector3 c_v3PlainB = c_bUpright ? c_rkVectors.v3WorldUp : -c_rkVectors.v3Cross;
	// A view holding the box of every particle leaves out their tests (none of them would fail).
	const bool c_bTested = !m_kBounds.bKnown || !c_kView.HoldsBox(m_kBounds, c_v3Shift);

	// One pass per texture. In a preparation, each pass reached adds one end mark, in texture
	// order; __DrawPrepared uses the mark's index as the texture index.
	for (size_t k = 0; k < c_uTextures; ++k)
	{
		if (!c_bPrepare)
			__SetTexture(k);
		else if (m_bMerged)
			SelectParticleMergeBucket(m_pData, uint32_t(k));

		const TParticleList&  c_rkList = m_kVec_kParticleList[k];
		// Read after the selection above, which replaces the thread's target for a merged system.
		TParticleVertexBlock* pkTarget = c_bPrepare ? GetParticleVertexTarget() : nullptr;
		CParticleQuadSink     kSink(pkTarget);
		// Ten particles of the three-face type reserve 30 quads, that is 120 vertices. A list cut
		// short by the view test writes fewer, and the sink trims the rest.
		kSink.Reserve(c_rkList.size() * c_uQuadsPerParticle);
		// The end marks count the own block (a merged run writes a bucket and leaves it empty).
		auto OwnCount = [&] { return int32_t(pkTarget == &m_kVec_kPreparedVertex ? kSink.Used() : m_kVec_kPreparedVertex.size()); };
		// Taken only without statistics, stretching, several faces or the lying type. The general
		// loop below handles those cases and all immediate drawing.
		if (c_bFastPath)
		{
			// One quad a particle, unmeasured, into the block: the unturned particles' axes
			// found once, the vertices written straight into the block.
			SParticleVertex* pkOut   = kSink.Next();
			SParticleVertex* pkStart = pkOut;
			// The walk of the list, compiled with the view test and without it; false when a
			// particle outside ended the system's drawing.
			auto Walk = [&](auto c_bTest) __attribute__((always_inline)) {
				for (const CParticleInstance& c_rkParticle : c_rkList)
				{
					// Settled at compile time, so the untested version of the loop carries no
					// branch for it.
					if constexpr (decltype(c_bTest)::value)
						if (c_kView.IsOutside(c_rkParticle.m_v3Position + c_v3Shift, c_rkParticle.GetCullRadius()) && !m_bIgnoreFrustum)
							return false;
					// Without rotation the axes are the same for all particles of the system, so
					// they are not worked out again here.
					if (c_rkParticle.m_fRotation == 0.0f)
						c_rkParticle.WriteQuadWithAxes(c_pkMatrix, c_v3PlainA, c_v3PlainB, pkOut);
					else
						c_rkParticle.WriteQuad(c_pkMatrix, pkOut);
					pkOut += 4;
				}
				return true;
			};
			const bool c_bWhole = c_bTested ? Walk(std::true_type()) : Walk(std::false_type());
			// Must come before OwnCount, which reads the sink's count. Quads written ahead of an
			// outside particle are kept.
			kSink.Advance(size_t(pkOut - pkStart));
			m_kVec_iEndMark.push_back(OwnCount());
			if (!c_bWhole)
				return;
			continue;
		}
		for (const CParticleInstance& c_rkParticle : c_rkList)
		{
			const uint64_t c_qwTest = pkSlot ? platform::ReadCycleCounter() : 0;
			const bool     c_bOutside = c_bTested && c_kView.IsOutside(c_rkParticle.m_v3Position + c_v3Shift, c_rkParticle.GetCullRadius());
			const uint64_t c_qwQuad = pkSlot ? platform::ReadCycleCounter() : 0;
			if (pkSlot)
			{
				pkSlot->aqwCounter[STAT_VIEW_TEST_CYCLES] += c_qwQuad - c_qwTest;
				++pkSlot->aqwCounter[STAT_PARTICLES_PREPARED];
			}
			// The first particle outside ends this system's drawing for the frame.
			if (c_bOutside && !m_bIgnoreFrustum)
			{
				// The quads before this particle are still shown: a preparation closes the current
				// texture's range with a mark, an immediate draw flushes them. The textures that
				// follow get neither.
				if (c_bPrepare)
					m_kVec_iEndMark.push_back(OwnCount());
				else
					kSink.Flush();
				return;
			}
			SVector3 av3Corners[4];
			uint64_t qwWrite = 0;	// the vertex writes' cycles, measured
			auto Emit = [&](const SVector3* c_pv3) __attribute__((always_inline)) {
				const uint64_t c_qwStart = pkSlot ? platform::ReadCycleCounter() : 0;
				kSink.Quad(c_pv3, c_rkParticle.m_dcColor);
				if (pkSlot)
				{
					qwWrite += platform::ReadCycleCounter() - c_qwStart;
					++pkSlot->aqwCounter[STAT_QUADS_WRITTEN];
				}
			};
			switch (c_byType)
			{
			// Two quads, at -30 and 30 degrees, so they stand 60 degrees apart; the three-face
			// type below uses 0, -60 and 60.
			case CParticleProperty::BILLBOARD_TYPE_2FACE:
				c_rkParticle.ComputeTurnedQuad(c_pkMatrix, -30.0f, av3Corners);
				Emit(av3Corners);
				c_rkParticle.ComputeTurnedQuad(c_pkMatrix, 30.0f, av3Corners);
				Emit(av3Corners);
				break;
			case CParticleProperty::BILLBOARD_TYPE_3FACE:
				c_rkParticle.ComputeQuad(c_pkMatrix, av3Corners);
				Emit(av3Corners);
				c_rkParticle.ComputeTurnedQuad(c_pkMatrix, -60.0f, av3Corners);
				Emit(av3Corners);
				c_rkParticle.ComputeTurnedQuad(c_pkMatrix, 60.0f, av3Corners);
				Emit(av3Corners);
				break;
			default:
				c_rkParticle.ComputeQuad(c_pkMatrix, av3Corners);
				Emit(av3Corners);
				break;
			}
			if (pkSlot)
			{
				pkSlot->aqwCounter[STAT_VERTEX_WRITE_CYCLES] += qwWrite;
				// Counted from the end of the view test, so this figure includes the write cycles
				// added above it.
				pkSlot->aqwCounter[STAT_QUAD_CYCLES] += platform::ReadCycleCounter() - c_qwQuad;
			}
		}
		// In immediate mode the flush has to happen before the next pass binds another texture.
		if (c_bPrepare)
			m_kVec_iEndMark.push_back(OwnCount());
		else
			kSink.Flush();
	}
}

void CParticleSystemInstance::PrepareRender()
{
	if (!m_isStart || !m_pParticleProperty)
		return;
	SEffectThreadStatsSlot* pkSlot  = EffectThreadStatsSlot();
	const uint64_t          c_qwStart = pkSlot ? platform::ReadCycleCounter() : 0;
	// The block was drawn by reference in this very frame, so its vertices must outlive the
	// rewrite below; it is parked and the system starts on an empty one. Otherwise the storage is
	// reused.
	if (m_dwDrawnFrame != 0 && m_dwDrawnFrame == CGraphicDevice::GetFrameCounter() + 1)
		KeepVertexBlockForFrame(m_kVec_kPreparedVertex);
	// Zero means not drawn since the last preparation. The stored value is the frame counter plus
	// one, so that frame 0 can be told from it.
	m_dwDrawnFrame = 0;
	m_kVec_kPreparedVertex.clear();
	m_kVec_iEndMark.clear();

	// The default target; for a merged system __RenderParticles switches to a bucket per texture
	// and this block stays empty.
	SetParticleVertexTarget(&m_kVec_kPreparedVertex);
	__RenderParticles(RENDER_PREPARE);
	m_dwPreparedStamp = GetParticlePrepareGeneration();
	// Reset so that later quads from this thread do not land in this system's block or in a merge
	// bucket.
	SetParticleVertexTarget(nullptr);
	if (pkSlot)
	{
		pkSlot->aqwCounter[STAT_PREPARE_CYCLES] += platform::ReadCycleCounter() - c_qwStart;
		++pkSlot->aqwCounter[STAT_SYSTEMS_PREPARED];
	}
}

void CParticleSystemInstance::__DrawPrepared()
{
	SParticleDrawCounters& rkCounters = GetParticleDrawCounters();
	size_t uPrevious = 0;
	for (size_t k = 0; k < m_kVec_iEndMark.size(); ++k)
	{
		// The marks are running totals. Marks 40, 40, 100 draw vertices 0 to 39 with texture 0,
		// nothing with texture 1 and 40 to 99 with texture 2. The clamp keeps a mark within the
		// block.
		const size_t c_uMark = std::min(size_t(std::max(0, m_kVec_iEndMark[k])), m_kVec_kPreparedVertex.size());
		__SetTexture(k);
		if (c_uMark > uPrevious)
			DrawStableChunks(m_kVec_kPreparedVertex.data() + uPrevious, c_uMark - uPrevious,
			                 [&rkCounters](uint32_t uChunk) { rkCounters.qwSingleVertices += uChunk; });
		uPrevious = std::max(uPrevious, c_uMark);
	}
	// Records that draws refer to the block, so that a second PrepareRender in the same frame
	// parks it and does not overwrite it.
	if (!m_kVec_kPreparedVertex.empty())
		m_dwDrawnFrame = CGraphicDevice::GetFrameCounter() + 1;
}

// Called on one system for its whole group: its property and images serve the vertices of all
// systems merged under the same data. SnapshotParticleMergeTables has to run before it.
void CParticleSystemInstance::RenderMerged()
{
	ProfileScope kZone("EffectR::Particle");
	if (!m_pParticleProperty || !CStateManager::IsInstance())
		return;
	CStateSaveGuard kStates;
	__BeginRenderStates(kStates, *m_pParticleProperty);
	SParticleDrawCounters& rkCounters = GetParticleDrawCounters();
	++rkCounters.qwMergedGroups;
	// The visitor is a plain function pointer and cannot capture, so its state travels through the
	// context pointer.
	struct SVisit
	{
		const CParticleSystemInstance* c_pkSystem;
		size_t                         k;
		bool                           bTextureSet;
		SParticleDrawCounters*         pkCounters;
	};
	for (size_t k = 0; k < m_pParticleProperty->GetTextureCount(); ++k)
	{
		SVisit kVisit{this, k, false, &rkCounters};
		ForEachParticleMergeBucket(m_pData, uint32_t(k), [](void* pvContext, const TParticleVertexBlock& c_rkBlock) {
			SVisit& rkVisit = *static_cast<SVisit*>(pvContext);
			// Bound at the first bucket that has vertices, so a texture with nothing to draw
			// causes no state change, and further threads' buckets reuse the binding.
			if (!rkVisit.bTextureSet)
			{
				rkVisit.c_pkSystem->__SetTexture(rkVisit.k);
				rkVisit.bTextureSet = true;
			}
			DrawStableChunks(c_rkBlock.data(), c_rkBlock.size(), [&rkVisit](uint32_t uChunk) {
				// Counts chunks, not buckets: a bucket of 20000 vertices adds two draws.
				++rkVisit.pkCounters->qwMergedDraws;
				rkVisit.pkCounters->qwMergedVertices += uChunk;
			});
		}, &kVisit);
	}
	__EndRenderStates(kStates);
}
