#pragma once
// The sink of a shooter's flying objects: the actor tells it when a shot picks its target and
// when it shoots, the flying objects tell it how each flight ends. Every slot does nothing
// unless a handler overrides it; the slot order is fixed (slots 3 and 4 are never called).
#include <cstdint>

class IFlyEventHandler
{
public:
	IFlyEventHandler()          = default;
	virtual ~IFlyEventHandler() = default;

	virtual void OnSetFlyTarget() {}							// 1: the owner's fly motion is replaced
	virtual void OnShoot(uint32_t dwSkillIndex) { (void)dwSkillIndex; }	// 2: a fly motion event fired
	virtual void OnUnusedSlot3() {}
	virtual void OnUnusedSlot4() {}
	virtual void OnOutOfRange() {}								// 5
	virtual void OnHitBackground() {}							// 6
	virtual void OnHitOther(uint32_t dwEventIndex, uint32_t dwVictimVID) { (void)dwEventIndex; (void)dwVictimVID; }	// 7
	virtual void OnHitTarget(uint32_t dwEventIndex) { (void)dwEventIndex; }	// 8
};
