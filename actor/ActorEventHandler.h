#pragma once
// The one sink an actor reports to: moving, stopping, warping, attacking, skills, hits, affects
// and shape changes. The actor calls it synchronously on the main thread and never owns it; the
// player's own character gets the player's handler, every other actor the shared empty one. The
// slot order is fixed (thirteen events after the destructor).
#include <cstdint>

class CActorInstance;

class IActorEventHandler
{
public:
	// What slots 1 to 6, 10 and 11 receive: a map position (y grows to the south) and a rotation
	// in degrees.
	struct SState
	{
		float fX        = 0.0f;
		float fY        = 0.0f;
		float fZ        = 0.0f;
		float fRotation = 0.0f;
	};

	IActorEventHandler()          = default;
	virtual ~IActorEventHandler() = default;

	virtual void OnSyncing(const SState& c_rkState) = 0;		// 1: never sent by the actor itself
	virtual void OnWaiting(const SState& c_rkState) = 0;		// 2
	virtual void OnMoving(const SState& c_rkState) = 0;			// 3: the position is the destination
	virtual void OnMoveStart(const SState& c_rkState) = 0;		// 4
	virtual void OnStop(const SState& c_rkState) = 0;			// 5
	virtual void OnWarp(const SState& c_rkState) = 0;			// 6
	virtual void OnSetAffect(uint32_t dwAffect) = 0;			// 7
	virtual void OnResetAffect(uint32_t dwAffect) = 0;			// 8
	virtual void OnClearAffects() = 0;							// 9
	virtual void OnAttack(const SState& c_rkState, uint16_t wMotionIndex) = 0;	// 10: the rotation is the attack's target
	virtual void OnUseSkill(const SState& c_rkState, uint32_t dwSkillIndex, uint32_t dwLoopCount) = 0;	// 11
	virtual void OnHit(uint32_t dwSkillIndex, CActorInstance& rkVictim, bool isSendPacket) = 0;	// 12
	virtual void OnChangeShape() = 0;							// 13

	// The shared handler whose every slot does nothing; made on first use, kept until exit.
	static IActorEventHandler* GetEmptyPtr();
};
