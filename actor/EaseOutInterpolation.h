#pragma once
// A value easing from a start to an end over a duration: it starts at twice the mean speed and
// its speed falls linearly to 0 when the duration is over. The push curves of an actor are two
// of these, one per horizontal axis.
class CEaseOutInterpolation
{
public:
	CEaseOutInterpolation()          = default;
	virtual ~CEaseOutInterpolation() = default;

	void  Initialize();											// stopped, everything 0
	// A duration shorter than the float epsilon (0 included) plays over 0.01 s, so the speed
	// stays finite.
	void  Setup(float fStart, float fEnd, float fDuration);
	// One step; once the time is used up the value and its previous value are both 0.
	void  Interpolate(float fElapsedTime);

	bool  IsPlaying() const        { return m_fRemainingTime > 0.0f; }
	float GetValue() const         { return m_fValue; }
	float GetDelta() const         { return m_fValue - m_fPreviousValue; }
	float GetRemainingTime() const { return m_fRemainingTime; }

private:
	float m_fRemainingTime = 0.0f;
	float m_fValue         = 0.0f;
	float m_fSpeed         = 0.0f;
	float m_fAcceleration  = 0.0f;
	float m_fStartValue    = 0.0f;
	float m_fPreviousValue = 0.0f;
};
