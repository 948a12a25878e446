#pragma once
// The running form of one particle element: its emission cycle, the live particles grouped by
// texture frame (list k holds the particles showing frame k; lists T to 2T - 1 collect those
// whose frame changed during an update), and its drawing, immediate or prepared on a worker.
// A list holds its particles by value, one contiguous array walked in order: an update touches
// each particle once, with no pointer to follow and no pool call per birth or death.
#include "base/Pool.h"
#include "effect/EffectElementBaseInstance.h"
#include "effect/ParticleInstance.h"
#include "effect/ParticleRender.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

class CEmitterProperty;
class CGraphicImageInstance;
class CParticleProperty;
class CParticleSystemData;
class CStateSaveGuard;
struct SEffectThreadStatsSlot;

// One list's particles by value in one array, in order. The oldest die first, so a death at the
// front moves the list's start instead of every later particle; the dead room is taken back when
// the array would otherwise grow.
class CParticleList
{
public:
	size_t                   size() const     { return m_vecRecords.size() - m_uHead; }
	bool                     empty() const    { return size() == 0; }
	size_t                   capacity() const { return m_vecRecords.capacity(); }
	CParticleInstance*       data()           { return m_vecRecords.data() + m_uHead; }
	const CParticleInstance* data() const     { return m_vecRecords.data() + m_uHead; }
	CParticleInstance*       begin()          { return data(); }
	CParticleInstance*       end()            { return data() + size(); }
	const CParticleInstance* begin() const    { return data(); }
	const CParticleInstance* end() const      { return data() + size(); }
	CParticleInstance&       operator[](size_t i)       { return data()[i]; }
	const CParticleInstance& operator[](size_t i) const { return data()[i]; }

	bool HasRoom() const { return m_vecRecords.size() < m_vecRecords.capacity() || m_uHead != 0; }
	void Reserve(size_t uRecords) { __Compact(); m_vecRecords.reserve(uRecords); }	// room for that many records
	void PushBack(const CParticleInstance& c_rkParticle)	// within the room (HasRoom or Reserve first)
	{
		if (m_vecRecords.size() == m_vecRecords.capacity())
			__Compact();
		m_vecRecords.push_back(c_rkParticle);
	}
	void Append(const CParticleList& c_rkOther)	// within the room
	{
		if (m_vecRecords.capacity() - m_vecRecords.size() < c_rkOther.size())
			__Compact();
		m_vecRecords.insert(m_vecRecords.end(), c_rkOther.begin(), c_rkOther.end());
	}
	// Keeps particles [uFirst, uFirst + uCount) of the list.
	void Keep(size_t uFirst, size_t uCount)
	{
		m_uHead += uFirst;
		m_vecRecords.resize(m_uHead + uCount);
		if (uCount == 0)
			clear();
	}
	void clear()
	{
		m_vecRecords.clear();
		m_uHead = 0;
	}

private:
	void __Compact()
	{
		if (m_uHead == 0)
			return;
		m_vecRecords.erase(m_vecRecords.begin(), m_vecRecords.begin() + std::ptrdiff_t(m_uHead));
		m_uHead = 0;
	}

	std::vector<CParticleInstance> m_vecRecords;
	size_t                         m_uHead = 0;	// records before it are dead
};

// The box of the positions of a system's particles and the least of their view radii: every
// particle in the lists lies in it, so a view that holds the whole box holds each particle and
// the drawing leaves out their tests. Made anew by each update's walk (kept or moved particles)
// and grown by the emission; a particle changed from outside makes it unknown until then.
struct SParticleBounds
{
	SVector3 v3Min{INFINITY, INFINITY, INFINITY};
	SVector3 v3Max{-INFINITY, -INFINITY, -INFINITY};
	float    fMinRadius = INFINITY;
	bool     bKnown     = true;

	// A coordinate or radius that is not a number is left out: such a particle is never outside.
	__attribute__((always_inline)) void Add(const SVector3& c_rv3, float fRadius)
	{
		v3Min.x = c_rv3.x < v3Min.x ? c_rv3.x : v3Min.x;
		v3Min.y = c_rv3.y < v3Min.y ? c_rv3.y : v3Min.y;
		v3Min.z = c_rv3.z < v3Min.z ? c_rv3.z : v3Min.z;
		v3Max.x = c_rv3.x > v3Max.x ? c_rv3.x : v3Max.x;
		v3Max.y = c_rv3.y > v3Max.y ? c_rv3.y : v3Max.y;
		v3Max.z = c_rv3.z > v3Max.z ? c_rv3.z : v3Max.z;
		fMinRadius = fRadius < fMinRadius ? fRadius : fMinRadius;
	}
	void Add(const SParticleBounds& c_rkOther)
	{
		v3Min      = SVector3(std::min(v3Min.x, c_rkOther.v3Min.x), std::min(v3Min.y, c_rkOther.v3Min.y), std::min(v3Min.z, c_rkOther.v3Min.z));
		v3Max      = SVector3(std::max(v3Max.x, c_rkOther.v3Max.x), std::max(v3Max.y, c_rkOther.v3Max.y), std::max(v3Max.z, c_rkOther.v3Max.z));
		fMinRadius = std::min(fMinRadius, c_rkOther.fMinRadius);
	}
};

class CParticleSystemInstance : public CEffectElementBaseInstance
{
public:
	using TParticleList = CParticleList;

	CParticleSystemInstance() = default;
	~CParticleSystemInstance() override;

	static CDynamicPool<CParticleSystemInstance>& GetPool();
	static CParticleSystemInstance* New();
	static void                     Delete(CParticleSystemInstance* pkInstance);	// Destroy, then back to the pool
	static void                     DestroyPool();	// every system, then every particle
	// The particle records every system's lists hold room for (the statistics line's count).
	static uint32_t                 GetHeldParticleRecordCount();

	// The emission step at the current local time, after the particles moved (it hides the
	// element's Update, which callers reach as CEffectElementBaseInstance::Update).
	void     Update(float fElapsedTime);
	uint32_t GetParticleCount() const { return m_dwCurrentEmissionCount; }

	void  SetMerged(bool bMerged)           { m_bMerged = bMerged; }
	bool  IsMerged() const                  { return m_bMerged; }
	void  SetParticleScale(float fScale)    { m_fParticleScale = fScale; }
	float GetParticleScale() const          { return m_fParticleScale; }
	float GetEmissionCarry() const          { return m_fEmissionResidue; }
	int32_t GetLoopsRemaining() const       { return m_iLoopCount; }
	// The merge test: destination blend 2, fewer than 4096 particles, source blend 1 to 6,
	// colour operation 2 to 13.
	bool  CanMerge() const;

	const CParticleSystemData* GetParticleSystemData() const { return m_pData; }
	size_t GetListCount() const { return m_kVec_kParticleList.size(); }
	const TParticleList& GetParticleList(size_t k) const { return m_kVec_kParticleList[k]; }
	// Tests: the particles may be changed through it, so each is tested against the view until the
	// next update.
	TParticleList& GetParticleList(size_t k)
	{
		m_kBounds.bKnown = false;
		return m_kVec_kParticleList[k];
	}
	const SParticleBounds& GetParticleBounds() const { return m_kBounds; }
	size_t               GetParticleRecordCapacity() const;	// room held by this system's lists

	// Drawing (on the main thread unless said otherwise).
	void PrepareRender();	// on a worker: the quads into the own block or the merge buckets
	void RenderMerged();	// every thread's buckets of this element, for a merged run
	const TParticleVertexBlock& GetPreparedVertices() const { return m_kVec_kPreparedVertex; }
	const std::vector<int32_t>& GetEndMarks() const         { return m_kVec_iEndMark; }
	uint32_t GetPreparedStamp() const                       { return m_dwPreparedStamp; }

protected:
	void OnSetDataPointer(const CEffectElementBase* c_pkElement) override;
	void OnInitialize() override;
	void OnDestroy() override;
	bool OnUpdate(float fElapsedTime) override;
	void OnRender() override;

private:
	enum ERenderMode { RENDER_DRAW, RENDER_PREPARE };
	void __RenderParticles(ERenderMode eMode);
	void __DrawPrepared();
	void __SetTexture(size_t k) const;
	static void __BeginRenderStates(CStateSaveGuard& rkStates, const CParticleProperty& c_rkProperty);
	static void __EndRenderStates(CStateSaveGuard& rkStates);
	// Appends to a list, growing it (doubling, from 16, at most to the emitter's maximum when
	// that covers the need) and counting the room in the process-wide figure.
	void __Append(TParticleList& rkList, const CParticleInstance& c_rkParticle);
	void __Grow(TParticleList& rkList, size_t uNeeded);
	void __ReleaseLists();
	// Step 3 of an update: every particle moves in one walk of its list, compiled for the steps
	// the system's particles run and for a turn or none.
	template <uint8_t byMask, bool bTurn>
	void __MoveParticles(float fElapsedTime, const SParticleTurn& c_rkTurn, SEffectThreadStatsSlot* pkSlot);
	void __MoveParticles(float fElapsedTime, const SParticleTurn& c_rkTurn, SEffectThreadStatsSlot* pkSlot);

	bool                                         m_bMerged          = false;
	float                                        m_fEmissionResidue = 0.0f;
	float                                        m_fParticleScale   = 1.0f;
	uint32_t                                     m_dwCurrentEmissionCount = 0;
	uint8_t                                      m_byStepMask       = 0;	// the steps any particle of the lists runs
	int32_t                                      m_iLoopCount       = 0;
	std::vector<TParticleList>                   m_kVec_kParticleList;
	SParticleBounds                              m_kBounds;
	std::vector<CGraphicImageInstance*>          m_kVec_pkImageInstance;
	TParticleVertexBlock                         m_kVec_kPreparedVertex;
	uint32_t                                     m_dwDrawnFrame     = 0;	// bridge frame + 1 of the last draw of the block
	std::vector<int32_t>                         m_kVec_iEndMark;
	uint32_t                                     m_dwPreparedStamp  = 0;
	const CParticleSystemData*                   m_pData            = nullptr;
	const CParticleProperty*                     m_pParticleProperty = nullptr;
	const CEmitterProperty*                      m_pEmitterProperty  = nullptr;
};
