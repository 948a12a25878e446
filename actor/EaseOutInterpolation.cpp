/*
 * Moves a value by stepping a speed that a constant deceleration wears down. Setup must come
 * before the steps.
 */
#include "actor/EaseOutInterpolation.h"

#include <cfloat>
#include <cmath>

void CEaseOutInterpolation::Initialize()
{
	m_fRemainingTime = 0.0f;
	m_fValue         = 0.0f;
	m_fSpeed         = 0.0f;
	m_fAcceleration  = 0.0f;
	m_fStartValue    = 0.0f;
	m_fPreviousValue = 0.0f;
}

void CEaseOutInterpolation::Setup(float fStart, float fEnd, float fDuration)
{
	if (std::fabs(fDuration) < FLT_EPSILON)
		fDuration = 0.01f;

	m_fValue         = fStart;
	m_fStartValue    = fStart;
	m_fPreviousValue = fStart;
	m_fRemainingTime = fDuration;

	// Twice the distance over the duration is the start speed whose linear fall to 0 covers it.
	float fDoubleDistance = 2.0f * (fEnd - fStart);
	// From 0 to 100 in 2 s: speed 100, acceleration -50.
	m_fSpeed              = fDoubleDistance / fDuration;
	m_fAcceleration       = -fDoubleDistance / (fDuration * fDuration);
}

void CEaseOutInterpolation::Interpolate(float fElapsedTime)
{
	m_fPreviousValue = m_fValue;
	m_fRemainingTime -= fElapsedTime;
	// Speed changes first, so the step uses its new value: with those numbers 0.5 s gives 75, then
	// 37.5.
	m_fSpeed += m_fAcceleration * fElapsedTime;
	m_fValue += m_fSpeed * fElapsedTime;

	if (!IsPlaying())
	{
		// Clearing both makes GetDelta 0 after the end.
		m_fValue         = 0.0f;
		m_fPreviousValue = 0.0f;
	}
}
