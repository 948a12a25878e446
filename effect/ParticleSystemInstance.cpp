/*
 * Runs one particle system: it ages and moves the live particles, drops the dead and emits new
 * ones. There is one particle list per texture frame, and a second set of lists where particles
 * wait when their frame has changed. OnUpdate handles the cycle, walks the lists, emits through
 * Update and then joins the waiting particles to their new frame's list. The live count, the mask
 * of needed steps and the bounds are kept up along the way, so a particle must be added through
 * __Append or account for all three itself.
 */
#include "effect/ParticleSystemInstance.h"

#include "base/Random.h"
#include "effect/ParticleInstance.h"
#include "effect/ParticlePool.h"
#include "effect/ParticleStatistics.h"
#include "effect/ParticleSystemData.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicImageInstance.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <atomic>
#include <mutex>

namespace
{
	std::mutex s_kImageInstanceMutex;	// guards only the append of a system's texture instances

	constexpr float c_fRadianToDegree = 57.29577951308232f;

	uint64_t SteadyNs()
	{
		return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
	}

	std::atomic<uint32_t> s_dwHeldParticleRecords{0};	// room of every system's lists
}

uint32_t CParticleSystemInstance::GetHeldParticleRecordCount()
{
	return s_dwHeldParticleRecords.load(std::memory_order_relaxed);
}

// Counts the room reserved, not the particles alive, because that is what the shared total of held
// records tracks.
size_t CParticleSystemInstance::GetParticleRecordCapacity() const
{
	size_t uRoom = 0;
	for (const TParticleList& c_rkList : m_kVec_kParticleList)
		uRoom += c_rkList.capacity();
	return uRoom;
}

// Doubles the room, with at least 16, but stops at the emission maximum. With a maximum of 100 a
// list filled one by one goes 16, 32, 64, 100. A need above the maximum is still met, so after
// this call the requested records fit.
void CParticleSystemInstance::__Grow(TParticleList& rkList, size_t uNeeded)
{
	const size_t c_uBefore = rkList.capacity();
	if (uNeeded <= c_uBefore)
		return;
	const size_t c_uLimit = m_pEmitterProperty ? size_t(m_pEmitterProperty->m_dwMaxEmissionCount) : 0;
	size_t uRoom = std::max<size_t>(uNeeded, std::max<size_t>(16, 2 * c_uBefore));
	if (uRoom > c_uLimit)
		uRoom = std::max(uNeeded, c_uLimit);
	rkList.Reserve(uRoom);
	// Adds what the list really gained, so that __ReleaseLists can later subtract the same
	// capacity.
	s_dwHeldParticleRecords.fetch_add(uint32_t(rkList.capacity() - c_uBefore), std::memory_order_relaxed);
}

void CParticleSystemInstance::__Append(TParticleList& rkList, const CParticleInstance& c_rkParticle)
{
	if (!rkList.HasRoom())
		__Grow(rkList, rkList.size() + 1);
	rkList.PushBack(c_rkParticle);
	// The mask gathers the steps of all particles added, and it selects the walk in
	// __MoveParticles. A particle added without this could miss one of its steps.
	m_byStepMask = uint8_t(m_byStepMask | c_rkParticle.GetStepMask());
	m_kBounds.Add(c_rkParticle.m_v3Position, c_rkParticle.GetCullRadius());
}

void CParticleSystemInstance::__ReleaseLists()
{
	// Must come before the clear, after which the lists' capacity can no longer be read.
	s_dwHeldParticleRecords.fetch_sub(uint32_t(GetParticleRecordCapacity()), std::memory_order_relaxed);
	m_kVec_kParticleList.clear();
	m_byStepMask = 0;
	m_kBounds    = SParticleBounds();
}

CParticleSystemInstance::~CParticleSystemInstance()
{
	// A virtual call in a destructor runs this class's own version, so the lists and image
	// instances are released here whatever a derived class does.
	OnDestroy();
}

CDynamicPool<CParticleSystemInstance>& CParticleSystemInstance::GetPool()
{
	static CDynamicPool<CParticleSystemInstance> s_kPool;
	return s_kPool;
}

CParticleSystemInstance* CParticleSystemInstance::New()
{
	return GetPool().Alloc();
}

void CParticleSystemInstance::Delete(CParticleSystemInstance* pkInstance)
{
	if (!pkInstance)
		return;
	// Resources are given back before the object returns to the pool, where it may be handed out
	// again.
	pkInstance->Destroy();
	GetPool().Free(pkInstance);
}

void CParticleSystemInstance::DestroyPool()
{
	GetPool().Destroy();
	GetParticlePool().Destroy();
}

// True only for a fixed destination blend of 2, a source blend of 1 to 6, a colour operation of 2
// to 13 and fewer than 4096 live particles. The answer can therefore change from one update to the
// next.
bool CParticleSystemInstance::CanMerge() const
{
	const CParticleProperty* c_pkProperty = m_pParticleProperty;
	return c_pkProperty && c_pkProperty->m_byDestBlendType == 2 && m_dwCurrentEmissionCount < 4096 && c_pkProperty->m_bySrcBlendType >= 1 &&
	       c_pkProperty->m_bySrcBlendType <= 6 && c_pkProperty->m_byColorOperationType >= 2 && c_pkProperty->m_byColorOperationType <= 13;
}

void CParticleSystemInstance::OnSetDataPointer(const CEffectElementBase* c_pkElement)
{
	m_pData = static_cast<const CParticleSystemData*>(c_pkElement);
	m_pParticleProperty = m_pData ? m_pData->GetParticlePropertyPointer() : nullptr;
	m_pEmitterProperty  = m_pData ? m_pData->GetEmitterPropertyPointer() : nullptr;
	m_dwCurrentEmissionCount = 0;
	m_iLoopCount     = m_pEmitterProperty ? m_pEmitterProperty->m_iLoopCount : 0;
	m_fParticleScale = 1.0f;
	if (!m_pParticleProperty)
		return;

	// A property without textures still walks one list, so its particles age and die.
	const size_t c_uPrimary = std::max<size_t>(m_pParticleProperty->GetTextureCount(), 1);
	__ReleaseLists();
	// For n frames, lists 0 to n-1 hold the particles by frame, n to 2n-1 those that changed
	// frame, and two more follow. Three textures give 8 lists, and elsewhere (8 - 2) / 2 gives
	// back the 3.
	m_kVec_kParticleList.resize(2 * c_uPrimary + 2);
	for (CGraphicImage* pkImage : m_pParticleProperty->m_ImageVector)
	{
		// An instance is made even for an empty image entry, so that the index in this vector
		// stays equal to the frame index.
		CGraphicImageInstance* pkInstance = CGraphicImageInstance::New();
		if (pkImage)
			pkInstance->SetImage(pkImage);
		std::lock_guard<std::mutex> kLock(s_kImageInstanceMutex);
		m_kVec_pkImageInstance.push_back(pkInstance);
	}
}

void CParticleSystemInstance::OnInitialize()
{
	m_fEmissionResidue       = 0.0f;
	m_fParticleScale         = 1.0f;
	m_dwCurrentEmissionCount = 0;
	m_iLoopCount             = 0;
	m_bMerged                = false;
}

void CParticleSystemInstance::OnDestroy()
{
	__ReleaseLists();
	for (CGraphicImageInstance* pkImage : m_kVec_pkImageInstance)
		CGraphicImageInstance::Delete(pkImage);
	m_kVec_pkImageInstance.clear();
	// A block the bridge reads by reference this frame is parked until a later frame.
	if (m_dwDrawnFrame != 0 && m_dwDrawnFrame == CGraphicDevice::GetFrameCounter() + 1)
		KeepVertexBlockForFrame(m_kVec_kPreparedVertex);
	TParticleVertexBlock().swap(m_kVec_kPreparedVertex);
	m_kVec_iEndMark.clear();
	m_dwPreparedStamp        = 0;
	m_dwDrawnFrame           = 0;
	m_dwCurrentEmissionCount = 0;
	m_pData                  = nullptr;
	m_pParticleProperty      = nullptr;
	m_pEmitterProperty       = nullptr;
}

// The walk itself. The mask of steps and the turn are template arguments, so the choice of steps
// is made once for a walk and not again for each particle.
template <uint8_t byMask, bool bTurn>
void CParticleSystemInstance::__MoveParticles(float e, const SParticleTurn& c_rkTurn, SEffectThreadStatsSlot* pkSlot)
{
	const SParticleStepTables c_kTables(*m_pParticleProperty);
	SParticleLifeDivider      kDivider;
	const size_t c_uPrefetch = size_t(std::max(GetParticlePrefetchDistance(), 1));
	const size_t c_uPrimary = m_kVec_kParticleList.size() >= 2 ? (m_kVec_kParticleList.size() - 2) / 2 : 0;
	SParticleBounds kKept;	// the kept particles' (the moved ones are added as they are moved)
	for (size_t k = 0; k < c_uPrimary; ++k)
	{
		// The kept particles close up behind the dead ones before the first survivor, which
		// are dropped by moving the list's start.
		TParticleList&     rkList   = m_kVec_kParticleList[k];
		CParticleInstance* pkFirst  = rkList.data();
		const size_t       c_uCount = rkList.size();
		size_t             uSkipped = 0, uKept = 0;
		// Closes the gaps in one pass. For dead, alive, dead, alive: the first is skipped, record
		// 1 stays in place, record 3 is copied to slot 2, and Keep(1, 2) leaves slots 1 and 2.
		for (size_t j = 0; j < c_uCount; ++j)
		{
			CParticleInstance& rkParticle = pkFirst[j];
			// Keeps the address within the list; the second argument of the prefetch announces a
			// write.
			if (j + c_uPrefetch < c_uCount)	// both lines of the record D ahead
			{
				const char* c_pcAhead = reinterpret_cast<const char*>(pkFirst + j + c_uPrefetch);
				__builtin_prefetch(c_pcAhead, 1);
				__builtin_prefetch(c_pcAhead + sizeof(CParticleInstance) - 1, 1);
			}
			if (!rkParticle.UpdateWith<byMask, bTurn>(c_kTables, e, c_rkTurn, kDivider))
			{
				if (pkSlot)
					++pkSlot->aqwCounter[STAT_PARTICLES_REMOVED];
				--m_dwCurrentEmissionCount;
				// Only losses before the first survivor can be dropped by moving the start; later
				// gaps are closed by copying.
				if (uKept == 0)
					++uSkipped;
				continue;
			}
			const size_t c_uFrame = rkParticle.m_byFrameIndex;
			// A frame index beyond the lists is treated as no change and set back to this list's
			// number, so a particle's index always names a list that exists.
			if (c_uFrame == k || c_uFrame >= c_uPrimary)
			{
				rkParticle.m_byFrameIndex = uint8_t(k);
				kKept.Add(rkParticle.m_v3Position, rkParticle.GetCullRadius());
				// Until the first gap behind a survivor the target is the record itself, and no
				// copy is needed.
				if (uSkipped + uKept != j)
					pkFirst[uSkipped + uKept] = rkParticle;
				++uKept;
			}
			else
			{
				// Parked in the second half and not put straight into its frame's list, which may
				// still be ahead in this walk: the particle would then move twice in one update.
				// It also means that list k never grows here, so pkFirst stays valid.
				__Append(m_kVec_kParticleList[c_uPrimary + c_uFrame], rkParticle);
				if (uKept == 0)
					++uSkipped;
			}
		}
		rkList.Keep(uSkipped, uKept);
	}
	m_kBounds.Add(kKept);
}

void CParticleSystemInstance::__MoveParticles(float e, const SParticleTurn& c_rkTurn, SEffectThreadStatsSlot* pkSlot)
{
	using P = CParticleInstance;
	const bool c_bTurn = c_rkTurn.fAngularVelocity != 0.0f;
	m_kBounds = SParticleBounds();	// the walk meets every particle
	// Packs both choices into one number: mask 5 with a turn is 5 * 2 + 1 = 11. Each value leads
	// to its own instance of the walk above.
	switch ((m_byStepMask & P::STEP_ALL) * 2 + (c_bTurn ? 1 : 0))
	{
#define K4_PARTICLE_MOVE_CASE(MASK)                                                  \
	case (MASK) * 2:     __MoveParticles<(MASK), false>(e, c_rkTurn, pkSlot); break; \
	case (MASK) * 2 + 1: __MoveParticles<(MASK), true>(e, c_rkTurn, pkSlot); break;
		K4_PARTICLE_MOVE_CASE(0)
		K4_PARTICLE_MOVE_CASE(1)
		K4_PARTICLE_MOVE_CASE(2)
		K4_PARTICLE_MOVE_CASE(3)
		K4_PARTICLE_MOVE_CASE(4)
		K4_PARTICLE_MOVE_CASE(5)
		K4_PARTICLE_MOVE_CASE(6)
		K4_PARTICLE_MOVE_CASE(7)
#undef K4_PARTICLE_MOVE_CASE
	default:
		break;
	}
}

bool CParticleSystemInstance::OnUpdate(float e)
{
	if (!m_pEmitterProperty || !m_pParticleProperty)
		return false;
	const CEmitterProperty& E = *m_pEmitterProperty;
	SEffectThreadStatsSlot* pkSlot = EffectThreadStatsSlot();

	// 1. The cycle.
	bool bEmitting = true;
	// The end of a cycle. A loop count of 3 goes to 2, 1 and 0 and so plays three cycles; a count
	// of 0 goes to -1, is put back to 0 and never ends. Without the loop flag the first end is the
	// last.
	if (m_fLocalTime >= E.m_fCycleLength)
	{
		bool bStop = true;
		if (E.m_bCycleLoopFlag)
		{
			--m_iLoopCount;
			if (m_iLoopCount != 0)
			{
				if (m_iLoopCount < 0)
					m_iLoopCount = 0;	// endless
				// Subtracting keeps the overshoot: with a length of 1 s, a time of 1.02 goes on at
				// 0.02 and the rhythm does not drift.
				m_fLocalTime -= E.m_fCycleLength;
				bStop = false;
			}
		}
		if (bStop)
		{
			// The local time stays: every later update stops again until the last particle died.
			bEmitting    = false;
			// With 1 here, the next update counts down to 0 and stops again; a 0 would be taken
			// for an endless loop.
			m_iLoopCount = 1;
			// The system ends only when emission has stopped and the last particle has gone.
			if (m_dwCurrentEmissionCount == 0)
				return false;
		}
	}

	// 2. The turn of this update and its axis.
	float fAngularVelocity = 0.0f;
	E.GetEmittingAngularVelocity(m_fLocalTime, &fAngularVelocity);
	SVector3 v3Axis(0.0f, 0.0f, 1.0f);
	// The axis follows the effect's orientation only for particles kept in world space. Attached
	// ones stay in the effect's own space, where z is already right.
	if (fAngularVelocity != 0.0f && !m_pParticleProperty->IsAttached() && m_pkGlobalMatrix)
		Vec3TransformNormal(&v3Axis, SVector3(0.0f, 0.0f, 1.0f), *m_pkGlobalMatrix);

	// 3. Every particle moves in one walk of its list; those whose frame changed wait in the
	// second half of the lists.
	__MoveParticles(e, SParticleTurn(fAngularVelocity, v3Axis, m_pParticleProperty->IsAttached()), pkSlot);

	// 4. The emission.
	if (m_isActive && bEmitting)
	{
		// Emission comes after the walk, so a new particle is not aged or moved in the update that
		// creates it.
		if (pkSlot)
		{
			const uint64_t c_qwStart  = SteadyNs();
			const uint32_t c_dwBefore = m_dwCurrentEmissionCount;
			Update(e);
			pkSlot->aqwCounter[STAT_CREATION_NS] += SteadyNs() - c_qwStart;
			// Update only ever adds particles, so the unsigned difference cannot wrap.
			pkSlot->aqwCounter[STAT_PARTICLES_CREATED] += m_dwCurrentEmissionCount - c_dwBefore;
		}
		else
			Update(e);
	}

	// 5. Measurement.
	if (pkSlot)
	{
		++pkSlot->aqwCounter[STAT_SYSTEM_UPDATES];
		pkSlot->aqwCounter[STAT_LIVE_PARTICLES] += m_dwCurrentEmissionCount;
	}

	// 6. The particles whose frame changed join their frame's list.
	const size_t c_uPrimary = m_kVec_kParticleList.size() >= 2 ? (m_kVec_kParticleList.size() - 2) / 2 : 0;
	for (size_t k = 0; k < c_uPrimary; ++k)
	{
		TParticleList& rkMoved = m_kVec_kParticleList[c_uPrimary + k];
		if (rkMoved.empty())
			continue;
		TParticleList& rkList = m_kVec_kParticleList[k];
		for (const CParticleInstance& c_rkParticle : rkMoved)	// in the box already, unless put there from outside
			m_kBounds.Add(c_rkParticle.m_v3Position, c_rkParticle.GetCullRadius());
		// Makes room for the whole batch at once, so the append does not grow the list step by
		// step.
		__Grow(rkList, rkList.size() + rkMoved.size());
		rkList.Append(rkMoved);
		rkMoved.clear();
	}
	// Bits are only ever added to the mask, so it can shrink only when no list holds a particle
	// any more.
	if (m_byStepMask != 0 && std::all_of(m_kVec_kParticleList.begin(), m_kVec_kParticleList.end(), [](const TParticleList& c_rk) { return c_rk.empty(); }))
		m_byStepMask = 0;	// no particle is left to run a step
	// True even if the last particle died in this walk; a finished system reports its end on the
	// next update.
	return true;
}

// Creates the particles due for e seconds. The values from the emitter tables are the same for the
// whole call, while position, velocity, rotation and starting frame are drawn for each particle.
void CParticleSystemInstance::Update(float e)
{
	if (!m_pEmitterProperty || !m_pParticleProperty || !m_pData || m_kVec_kParticleList.empty())
		return;
	const CEmitterProperty&  E = *m_pEmitterProperty;
	const CParticleProperty& P = *m_pParticleProperty;
	const float              t = m_fLocalTime;

	// 1.-2. How many: the carry keeps the fraction. Values that are not finite, or counts past
	// the maximum, are clamped before they become integers.
	float fRate = 0.0f;
	E.GetEmissionCountPerSecond(t, &fRate);
	const float c_fLimit = 2147483648.0f;	// 2^31: beyond it no fraction is left to carry
	const float c_fAcc   = e * fRate + m_fEmissionResidue;
	int64_t     n        = 0;
	if (!std::isfinite(c_fAcc) || c_fAcc <= -c_fLimit)
		m_fEmissionResidue = 0.0f;
	else if (c_fAcc >= c_fLimit)
	{
		n                  = int64_t(E.m_dwMaxEmissionCount);
		m_fEmissionResidue = 0.0f;
	}
	else
	{
		// For 0.02 s at 120 per second with 0.3 carried over the sum is 2.7: two particles now and
		// 0.7 kept. Without the carry, low rates at short time steps would never emit.
		n                  = int64_t(c_fAcc);
		m_fEmissionResidue = c_fAcc - float(n);
	}
	// With a maximum of 100, 98 alive and 5 due, the excess is 3 and 2 are created. The excess is
	// dropped and not carried, so no burst follows when room appears.
	const int64_t c_iExcess = std::max<int64_t>(0, n + int64_t(m_dwCurrentEmissionCount) - int64_t(E.m_dwMaxEmissionCount));
	const int64_t c_iCreate = n - c_iExcess;
	if (c_iCreate <= 0)
		return;

	// 3. A zero lifetime creates nothing (nor does one that is not a number).
	float fLife = 0.0f;
	E.GetLifeTime(t, &fLife);
	if (fLife == 0.0f || !std::isfinite(fLife))
		return;

	// 4. Evaluated once for the whole call.
	float s = 0.0f, dx = 0.0f, dy = 0.0f, dz = 0.0f, v = 0.0f, sx = 0.0f, sy = 0.0f;
	E.GetEmittingSize(t, &s);
	const SVector3 c_v3Position = m_pData->GetPosition(t);
	E.GetEmittingDirectionX(t, &dx);
	E.GetEmittingDirectionY(t, &dy);
	E.GetEmittingDirectionZ(t, &dz);
	E.GetEmittingVelocity(t, &v);
	E.GetSizeX(t, &sx);
	E.GetSizeY(t, &sy);

	// 5. Flat particles follow the effect's yaw.
	float fYaw = 0.0f;
	if (P.m_byBillboardType == CParticleProperty::BILLBOARD_TYPE_LIE && m_pkGlobalMatrix)
	{
		const float a = m_pkGlobalMatrix->m[0][1], b = m_pkGlobalMatrix->m[1][1], c = m_pkGlobalMatrix->m[2][1];
		// Near 0 both arguments of atan2 vanish and the angle means nothing, so the yaw stays 0.
		// The max keeps rounding from putting a negative number under the root.
		if (std::sqrt(std::max(0.0f, 1.0f - c * c)) >= 0.00001f)
			fYaw = std::atan2(-a, b) * c_fRadianToDegree;
	}

	// Attached particles are left in the effect's own space; the others are placed in the world
	// once, at birth, and do not follow the effect afterwards.
	const bool     c_bTransform = m_pkGlobalMatrix && !P.IsAttached();
	const size_t   c_uTextures  = P.GetTextureCount();
	const float    R            = E.m_fEmittingRadius;
	const SVector3 c_v3Size     = E.m_v3EmittingSize;
	SVector3       v3Direction(dx, dy, dz);
	if (c_bTransform)
		Vec3TransformNormal(&v3Direction, v3Direction, *m_pkGlobalMatrix);
	const size_t c_uPrimary = (m_kVec_kParticleList.size() - 2) / 2;
	if (c_uPrimary <= 1)	// every new particle goes to list 0: room for them all at once
		__Grow(m_kVec_kParticleList[0], m_kVec_kParticleList[0].size() + size_t(c_iCreate));
	CParticleInstance kFirst;	// the steps of the call's first particle
	bool              bFirst = true;

	for (int64_t i = 0; i < c_iCreate; ++i)
	{
		CParticleInstance  kNew;
		CParticleInstance* p = &kNew;
		p->m_pParticleProperty = &P;
		p->m_fLifeTime         = fLife;
		p->m_fLastLifeTime     = fLife;

		SVector3 v3Offset(0.0f, 0.0f, 0.0f);
		switch (E.m_byEmitterShape)
		{
		case CEmitterProperty::EMITTER_SHAPE_ELLIPSE:
		case CEmitterProperty::EMITTER_SHAPE_SPHERE:
		{
			SVector3 v3Unit;
			// A random point in a cube of side 1000 around the origin, normalised below to give a
			// direction; only a sphere draws a z.
			v3Unit.x = 1000.0f * ParticleRandomFraction() - 500.0f;
			v3Unit.y = 1000.0f * ParticleRandomFraction() - 500.0f;
			if (E.m_byEmitterShape == CEmitterProperty::EMITTER_SHAPE_SPHERE)
				v3Unit.z = 1000.0f * ParticleRandomFraction() - 500.0f;
			Vec3Normalize(&v3Unit, v3Unit);
			// With s = 10 and R = 50 the edge flag puts every particle at 60; without it a
			// fraction of 0.5 gives 35.
			const float c_fRadius = E.GetEmitFromEdgeFlag() ? s + R : s + ParticleRandomFraction() * R;
			v3Offset = v3Unit * c_fRadius;
			break;
		}
		case CEmitterProperty::EMITTER_SHAPE_SQUARE:
			// Centred on the emitter and shifted by s on each axis: size 100, fraction 0.75 and s
			// = 10 give 75 - 50 + 10 = 35.
			v3Offset.x = ParticleRandomFraction() * c_v3Size.x - c_v3Size.x / 2.0f + s;
			v3Offset.y = ParticleRandomFraction() * c_v3Size.y - c_v3Size.y / 2.0f + s;
			v3Offset.z = ParticleRandomFraction() * c_v3Size.z - c_v3Size.z / 2.0f + s;
			break;
		default:
			break;
		}

		p->m_v3Position      = v3Offset + c_v3Position;
		// The emitter's centre. It is transformed together with the position, so the difference of
		// the two below is a direction in the same space as the velocity.
		p->m_v3StartPosition = c_v3Position;
		if (c_bTransform)
		{
			Vec3TransformCoord(&p->m_v3Position, p->m_v3Position, *m_pkGlobalMatrix);
			Vec3TransformCoord(&p->m_v3StartPosition, p->m_v3StartPosition, *m_pkGlobalMatrix);
		}

		SVector3 v3Velocity(0.0f, 0.0f, 0.0f);
		if (E.m_byEmitterAdvancedType == CEmitterProperty::EMITTER_ADVANCED_TYPE_INNER)
			v3Velocity = Vec3Normalized(p->m_v3Position - p->m_v3StartPosition) * -100.0f;
		else if (E.m_byEmitterAdvancedType == CEmitterProperty::EMITTER_ADVANCED_TYPE_OUTER)
		{
			// A point emitter has no offset from its centre and so no outward direction; a random
			// one takes its place.
			if (E.m_byEmitterShape == CEmitterProperty::EMITTER_SHAPE_POINT)
			{
				v3Velocity.x = 200.0f * ParticleRandomFraction() - 100.0f;
				v3Velocity.y = 200.0f * ParticleRandomFraction() - 100.0f;
				v3Velocity.z = 200.0f * ParticleRandomFraction() - 100.0f;
			}
			else
				v3Velocity = Vec3Normalized(p->m_v3Position - p->m_v3StartPosition) * 100.0f;
		}
		v3Velocity += v3Direction;
		const SVector3& c_rv3Spread = E.m_v3EmittingDirection;
		// Spreads the direction evenly around its value: 0.2 with a fraction of 0.75 adds (0.15 -
		// 0.1) * 1000 = 50. An axis with no spread draws no random number.
		if (c_rv3Spread.x > 0.0f)
			v3Velocity.x += (ParticleRandomFraction() * c_rv3Spread.x - c_rv3Spread.x / 2.0f) * 1000.0f;
		if (c_rv3Spread.y > 0.0f)
			v3Velocity.y += (ParticleRandomFraction() * c_rv3Spread.y - c_rv3Spread.y / 2.0f) * 1000.0f;
		if (c_rv3Spread.z > 0.0f)
			v3Velocity.z += (ParticleRandomFraction() * c_rv3Spread.z - c_rv3Spread.z / 2.0f) * 1000.0f;
		// The speed scales everything gathered above, so a speed of 0 leaves the particle at rest
		// whatever its direction.
		p->m_v3Velocity = v3Velocity * v;

		p->m_v2HalfSize = SVector2{sx * m_fParticleScale, sy * m_fParticleScale};
		const float c_fBegin = float(P.m_wRotationRandomStartingBegin), c_fEnd = float(P.m_wRotationRandomStartingEnd);
		// Begin 0, end 360 and a fraction of 0.25 give 90, to which the yaw of flat particles is
		// added.
		p->m_fRotation = c_fBegin + ParticleRandomFraction() * (c_fEnd - c_fBegin) + fYaw;

		p->m_byFrameIndex           = 0;
		p->m_byTextureAnimationType = P.m_byTexAniType;
		if (c_uTextures > 1)
		{
			if (p->m_byTextureAnimationType == CParticleProperty::TEXTURE_ANIMATION_TYPE_RANDOM_DIRECTION)
			{
				// The random direction is settled once at birth, so the particle carries a plain
				// clockwise or counter-clockwise type from here on.
				if (ParkMillerRandom() & 1)
					p->m_byTextureAnimationType = CParticleProperty::TEXTURE_ANIMATION_TYPE_CW;
				else
				{
					p->m_byTextureAnimationType = CParticleProperty::TEXTURE_ANIMATION_TYPE_CCW;
					// Counter-clockwise starts at the last frame. The index is one byte, so at
					// most 256 textures can be addressed, here and in the random start below.
					p->m_byFrameIndex           = uint8_t(std::min<size_t>(c_uTextures, 256) - 1);
				}
			}
			if (P.m_bTexAniRandomStartFrameFlag)
				p->m_byFrameIndex = uint8_t(ParticleRandom() % std::min<size_t>(c_uTextures, 256));
		}

		// Places the previous position one step back along the velocity, as if the particle had
		// already been moving.
		p->m_v3LastPosition = p->m_v3Position - p->m_v3Velocity * e;
		// At birth the age ratio is 0, so the first point of each table is taken; an empty table
		// gives 0.
		p->m_v2Scale.x = P.m_TimeEventScaleX.empty() ? 0.0f : P.m_TimeEventScaleX.front().m_Value;
		p->m_v2Scale.y = P.m_TimeEventScaleY.empty() ? 0.0f : P.m_TimeEventScaleY.front().m_Value;
		p->m_dcColor   = P.m_TimeEventColor.empty() ? 0 : P.m_TimeEventColor.front().m_Value;

		// The steps are worked out once and copied to the rest of the call, whose particles share
		// the same property and lifetime.
		if (bFirst)
		{
			p->SetupSteps();
			kFirst = kNew;
			bFirst = false;
		}
		else
			p->CopySteps(kFirst);

		// A frame without a list falls back to 0, and the index is rewritten to match, so that the
		// next walk does not take the particle for one that changed frame.
		const size_t c_uList = p->m_byFrameIndex < c_uPrimary ? p->m_byFrameIndex : 0;
		p->m_byFrameIndex    = uint8_t(c_uList);
		__Append(m_kVec_kParticleList[c_uList], kNew);
		// __Append leaves the live count alone, because the walk also uses it for particles that
		// only change list; a new one is counted here.
		++m_dwCurrentEmissionCount;
	}
}
