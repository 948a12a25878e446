#pragma once
// The game event manager: the centre the game events are measured from (the player's position)
// and the screen-waving motion events that shake the script camera near it. The per-frame
// update does nothing.
#include "base/Singleton.h"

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

private:
	float m_fCenterX = 0.0f;
	float m_fCenterY = 0.0f;
	float m_fCenterZ = 0.0f;
};
