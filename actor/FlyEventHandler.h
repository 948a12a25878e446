#pragma once
// The sink of a shooter's flying objects: the actor tells it when a shot picks its target and
// when it shoots, the flying objects tell it how each flight ends. Every slot does nothing
// unless a handler overrides it.
#include <cstdint>

class IFlyEventHandler
{
public:
	IFlyEventHandler()          = default;
	virtual ~IFlyEventHandler() = default;

	virtual void OnSetFlyTarget() {}							// the owner's fly motion is replaced
	virtual void OnShoot(uint32_t dwSkillIndex) { (void)dwSkillIndex; }	// a fly motion event fired
	virtual void OnOutOfRange() {}								// the flight ran out of its range
	virtual void OnHitBackground() {}							// it met the ground or a building
	virtual void OnHitOther(uint32_t dwEventIndex, uint32_t dwVictimVID) { (void)dwEventIndex; (void)dwVictimVID; }	// it hit another than its target
	virtual void OnHitTarget(uint32_t dwEventIndex) { (void)dwEventIndex; }	// it hit its target
};
