#pragma once
// The actor event handler of the player's own character. It turns what the main actor reports
// into character-state requests with their own pacing (a wait state at most every 100 ms and
// only after a move of 1 unit or more, move states at the round-trip interval), queues the
// pushed victims of its hits for the position-sync request the player flushes every frame, and
// forwards affect changes to the player. It holds the fly-event handler of normal bow shots.
// One process-wide handler, made on first use. Characters are kept by VID and looked up at
// every use. Main thread only.
#include "actor/ActorEventHandler.h"
#include "actor/FlyEventHandler.h"
#include "net/AbstractGameStream.h"

#include <cstdint>
#include <vector>

class CInstanceBase;

class CPythonPlayerEventHandler : public IActorEventHandler
{
public:
	using SSyncPositionElement = IAbstractGameStream::SSyncPositionElement;

	enum
	{
		WAIT_SEND_INTERVAL      = 100,	// ms between two wait-state requests
		MOVE_SEND_INTERVAL_INIT = 150,	// ms before the first round trip is known
		MOVE_SEND_INTERVAL_MIN  = 65,
		MOVE_SEND_INTERVAL_MAX  = 150,
		ROUND_TRIP_EXTRA        = 40,
		ROUND_TRIP_PERIOD       = 1000,	// ms between two round-trip reads
		UNPUSHABLE_RACE         = 2493,
	};

	// The bow shot's sink: reports the arrow's target and the shot. It keeps the VIDs of the
	// main instance and the target, never pointers, and resolves them at each use.
	class CNormalBowAttack_FlyEventHandler_AutoClear : public IFlyEventHandler
	{
	public:
		CNormalBowAttack_FlyEventHandler_AutoClear() = default;
		~CNormalBowAttack_FlyEventHandler_AutoClear() override = default;

		void Set(CPythonPlayerEventHandler* pkParent, CInstanceBase* pkMain, CInstanceBase* pkTarget);
		void SetTarget(CInstanceBase* pkTarget);
		uint32_t GetMainVID() const   { return m_dwMainVID; }
		uint32_t GetTargetVID() const { return m_dwTargetVID; }

		void OnSetFlyTarget() override;
		void OnShoot(uint32_t dwSkillIndex) override;

	private:
		CPythonPlayerEventHandler* m_pkParent    = nullptr;
		uint32_t                   m_dwMainVID   = 0;
		uint32_t                   m_dwTargetVID = 0;
	};

	static CPythonPlayerEventHandler& GetSingleton();

	CPythonPlayerEventHandler() = default;
	~CPythonPlayerEventHandler() override = default;

	void OnSyncing(const SState& c_rkState) override;
	void OnWaiting(const SState& c_rkState) override;
	void OnMoving(const SState& c_rkState) override;
	void OnMoveStart(const SState& c_rkState) override;
	void OnStop(const SState& c_rkState) override;
	void OnWarp(const SState& c_rkState) override;
	void OnSetAffect(uint32_t dwAffect) override;
	void OnResetAffect(uint32_t dwAffect) override;
	void OnClearAffects() override;
	void OnAttack(const SState& c_rkState, uint16_t wMotionIndex) override;
	void OnUseSkill(const SState& c_rkState, uint32_t dwMotionValue, uint32_t dwArg) override;
	void OnHit(uint32_t dwAttackType, CActorInstance& rkVictim, bool isSendPacket) override;
	void OnChangeShape() override;

	// One sync-position request with every queued element, then the queue is empty.
	void SendSyncPositions();
	const std::vector<SSyncPositionElement>& GetSyncQueue() const { return m_kSyncQueue; }

	CNormalBowAttack_FlyEventHandler_AutoClear& GetNormalBowAttackFlyEventHandler(CInstanceBase* pkMain, CInstanceBase* pkTarget);
	CNormalBowAttack_FlyEventHandler_AutoClear& GetBowHandler() { return m_kNormalBowAttack_FlyEventHandler_AutoClear; }

	// The move-state interval (ms), read from the round trip at most once a second.
	uint32_t __GetMoveSendInterval();
	// Back to the start values (tests; a new run).
	void     Reset();

private:
	// A state request; a position or rotation that is not finite sends nothing.
	void __SendState(const SState& c_rkState, uint32_t eFunc, uint32_t uArg);

	std::vector<SSyncPositionElement> m_kSyncQueue;
	uint32_t m_dwNextWaitingNotifyTime = 0;
	uint32_t m_dwNextMovingNotifyTime  = 0;
	float    m_fLastX = 0.0f, m_fLastY = 0.0f, m_fLastZ = 0.0f;
	uint32_t m_dwMoveSendInterval      = MOVE_SEND_INTERVAL_INIT;
	uint32_t m_dwNextRoundTripTime     = 0;
	bool     m_bRoundTripRead          = false;
	CNormalBowAttack_FlyEventHandler_AutoClear m_kNormalBowAttack_FlyEventHandler_AutoClear;
};

// True when now has reached the time (wrapping millisecond clocks compared by signed difference).
inline bool IsTimeReached(uint32_t dwNow, uint32_t dwTime) { return int32_t(dwNow - dwTime) >= 0; }
