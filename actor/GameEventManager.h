#pragma once
// The game event manager: the centre the game events are measured from (the player's position)
// and the screen-waving motion events that shake the script camera near it. The per-frame
// update does nothing.
#include "base/Singleton.h"

class IActorInstance;

class CGameEventManager : public CSingleton<CGameEventManager>
{
public:
	CGameEventManager() = default;
	~CGameEventManager() override = default;

	// Takes a position in game form (y grows to the south) and keeps it in drawing form (x, -y, z).
	void SetCenterPosition(float x, float y, float z);
	void GetCenterPosition(float* x, float* y, float* z) const;	// the kept (drawing form) values
	void Update();

	// A screen-waving motion event of an actor at (x, y, z), in the drawing form the actor keeps
	// its position in (the same form as the kept centre). Within the affecting range of the
	// centre (the edge included) the script camera shakes with the power for the duration.
	void ProcessEventScreenWaving(float fActorX, float fActorY, float fActorZ, float fDuringSec, int iPower, float fAffectingRange);

	// The screen-waving motion event of an actor, at its current position: within the event's
	// affecting range of the centre (the edge included; a range of 0 only at the centre itself)
	// the shake restarts with the event's power and duration; a farther actor changes nothing.
	// The range is squared in 64 bits, so no range overflows.
	void ApplyScreenWaving(const IActorInstance& c_rkActor, float fDuringTime, int iPower, int iAffectingRange);
	template <typename TScreenWavingEvent>
	void ApplyScreenWaving(const IActorInstance& c_rkActor, const TScreenWavingEvent& c_rkEvent)
	{
		ApplyScreenWaving(c_rkActor, c_rkEvent.fDuringTime, c_rkEvent.iPower, c_rkEvent.iAffectingRange);
	}

private:
	float m_fCenterX = 0.0f;
	float m_fCenterY = 0.0f;
	float m_fCenterZ = 0.0f;
};
