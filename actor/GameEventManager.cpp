/*
 * Turns screen-waving events into a timed screen shake when their actor is close enough to a kept
 * centre point. Both event methods measure from that centre, so it has to be set before the events
 * are handled; until then it is the origin. The shake goes out as an absolute end time in
 * milliseconds.
 */
#include "actor/GameEventManager.h"

#include "actor/ActorInstanceInterface.h"
#include "base/Timer.h"
#include "graphics/PythonGraphic.h"

#include <cmath>

namespace
{
	// The longest shake an event may ask for; keeps the end time well inside the clock's range.
	constexpr double c_dMaxShakeMs = 86400000.0;

	uint32_t NowMs() { return CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : ElapsedMSec(); }

	// Seconds from a motion file to whole milliseconds: a negative or non-finite time is none.
	uint32_t DurationMs(float fSeconds)
	{
		const double c_dMs = double(fSeconds) * 1000.0;
		// Written as a negated test so that NaN, which fails every comparison, also gives 0.
		if (!(c_dMs > 0.0))
			return 0;
		// The cap comes before the cast, because converting a double beyond uint32_t's range is
		// undefined.
		return uint32_t(std::fmin(c_dMs, c_dMaxShakeMs));
	}
}

void CGameEventManager::SetCenterPosition(float x, float y, float z)
{
	m_fCenterX = x;
	m_fCenterY = -y;
	m_fCenterZ = z;
}

void CGameEventManager::GetCenterPosition(float* x, float* y, float* z) const
{
	*x = m_fCenterX;
	*y = m_fCenterY;
	*z = m_fCenterZ;
}

void CGameEventManager::Update()
{
}

void CGameEventManager::ProcessEventScreenWaving(float fActorX, float fActorY, float fActorZ, float fDuringSec, int iPower,
                                                 float fAffectingRange)
{
	const float dx = fActorX - m_fCenterX, dy = fActorY - m_fCenterY, dz = fActorZ - m_fCenterZ;
	if (!(dx * dx + dy * dy + dz * dz <= fAffectingRange * fAffectingRange))
		return;
	CPythonGraphic::SetScreenShake(NowMs() + DurationMs(fDuringSec), iPower);
}

void CGameEventManager::ApplyScreenWaving(const IActorInstance& c_rkActor, float fDuringTime, int iPower, int iAffectingRange)
{
	const SVector3& c_rkPosition = c_rkActor.GetPosition();
	const double    c_dx = double(c_rkPosition.x) - m_fCenterX, c_dy = double(c_rkPosition.y) - m_fCenterY,
	                c_dz = double(c_rkPosition.z) - m_fCenterZ;
	// Widened before multiplying: 50000 squared is 2500000000, too large for a 32-bit int.
	const int64_t   c_iRangeSq = int64_t(iAffectingRange) * int64_t(iAffectingRange);
	if (!(c_dx * c_dx + c_dy * c_dy + c_dz * c_dz <= double(c_iRangeSq)))
		return;
	CPythonGraphic::SetScreenShake(NowMs() + DurationMs(fDuringTime), iPower);
}
