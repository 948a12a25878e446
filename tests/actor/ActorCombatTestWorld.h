#pragma once
// The world the combat and movement tests of actors share: one race (number 1) whose motions are
// written by the actor writer into the test's packs (the reaction motions in the general mode,
// whatever attack motions a test adds), a fixed-step clock, a recording event handler, a grid
// physics world, and a test actor whose sphere lists a test places by hand (the body Part builds
// them from the race's data elsewhere).
#include "actor/ActorInstance.h"
#include "actor/PhysicsWorld.h"
#include "base/Timer.h"
#include "graphics/Camera.h"
#include "tests/actor/RaceTestSupport.h"
#include "tools/k4actor/ActorWriter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CRaceData;

namespace combattest
{
	enum
	{
		RACE = 1,
	};

	// A motion data file of the given duration with combo input windows (pre-input, direct input,
	// input limit), none when all three are 0.
	ActorWriter::SMotionData ComboMotion(float fPre, float fDirect, float fLimit, float fDuration = 1.0f);

	// An attack event at the time: spheres at the local points, the attack data, the window.
	std::shared_ptr<NMotionEvent::SMotionEventDataAttack> AttackEvent(float fStart, float fDuring, const NRaceData::SAttackData& c_rkData,
	                                                                  const std::vector<std::pair<SVector3, float>>& c_rvecSpheres);

	class CTestActor : public CActorInstance
	{
	public:
		void AddBodySphere(const SVector3& c_rkLocal, float fRadius)      { __AddSphere(m_BodySphereList, c_rkLocal, fRadius); }
		void AddDefendingSphere(const SVector3& c_rkLocal, float fRadius) { __AddSphere(m_DefendingSphereList, c_rkLocal, fRadius); }
		// Every sphere at the actor's position plus its local point, previous and current alike.
		void PlaceSpheres();
		// The body spheres run from their place now to there plus the offset (a frame's movement).
		void MoveBodySpheres(const SVector3& c_rkOffset);

		void SetHitEffect(uint32_t dwEffectID)        { m_dwHitEffectID = dwEffectID; }
		void SetRaceNumber(uint32_t dwRace)           { m_dwRace = dwRace; }	// the number alone, no race data
		void SetPositionOffset(const SVector3& c_rk)  { m_kPositionOffset = c_rk; }
		void SetAttackStartMapPosition(const SVector3& c_rk) { m_kAttackStartPosition = c_rk; }
		void SetKnockBack(uint32_t dwTime, uint32_t dwVID) { m_dwKnockBackTime = dwTime; m_dwKnockBackAttackerVID = dwVID; }
		void SetMoveInputTime(uint32_t dwTime)        { m_dwMoveInputTime = dwTime; }

		size_t   GetHitVictimCount() const            { return m_HitTimeMap.size(); }
		bool     IsHitVictim(CActorInstance* pk) const { return m_HitTimeMap.count(pk) != 0; }
		uint32_t GetKnockBackTime() const             { return m_dwKnockBackTime; }
		uint32_t GetKnockBackAttackerVID() const      { return m_dwKnockBackAttackerVID; }
		bool     IsPushedByHit() const                { return m_isPushedByHit != 0; }
		bool     IsComboReserved() const              { return m_isNextComboReserved != 0; }
		bool     IsBowComboPending() const            { return m_isBowComboPending != 0; }
		float    GetBlendEndTime() const              { return m_fBlendEndTime; }
		const SVector3& GetAttackStartMapPosition() const { return m_kAttackStartPosition; }
		const SVector3& GetKnockBackStartPosition() const { return m_kKnockBackStartPosition; }

	private:
		static void __AddSphere(TCollisionPointInstanceList& rkList, const SVector3& c_rkLocal, float fRadius);
	};

	// Every event the actor sends, one line each.
	class CRecordingHandler : public IActorEventHandler
	{
	public:
		void OnSyncing(const SState&) override {}
		void OnWaiting(const SState&) override {}
		void OnMoving(const SState&) override {}
		void OnMoveStart(const SState&) override {}
		void OnStop(const SState&) override {}
		void OnWarp(const SState&) override {}
		void OnSetAffect(uint32_t) override {}
		void OnResetAffect(uint32_t) override {}
		void OnClearAffects() override {}
		void OnAttack(const SState& c_rkState, uint16_t wMotionIndex) override;
		void OnUseSkill(const SState&, uint32_t, uint32_t) override {}
		void OnHit(uint32_t dwSkillIndex, CActorInstance& rkVictim, bool isSendPacket) override;
		void OnChangeShape() override {}

		std::vector<std::string> m_vecLines;
		std::vector<CActorInstance*> m_vecVictims;
	};

	// The map blocks where the function says so (world coordinates); published while it lives.
	class CGridWorld : public IPhysicsWorld
	{
	public:
		explicit CGridWorld(std::function<bool(const SVector3&)> fnBlock);
		bool TestBlockAt(const SVector3& c_rkPosition) override { return m_fnBlock(c_rkPosition); }

	private:
		std::function<bool(const SVector3&)> m_fnBlock;
	};

	class CCombatWorld
	{
	public:
		CCombatWorld();
		~CCombatWorld();

		// Before Build: a motion of the mode under the index.
		void AddMotion(uint16_t wMode, uint16_t wIndex, const ActorWriter::SMotionData& c_rkData);
		void AddEffect(const std::string& c_rstrName) { m_kWorld.AddEffect(c_rstrName); }
		// Seals the files and builds the race with every motion added (the reaction motions too).
		void Build();

		CRaceData* Race() const { return m_pkRace; }
		// An actor of the race, waiting at the position, facing the rotation, on the empty handler.
		void Prepare(CTestActor& rkActor, const SVector3& c_rkPosition, float fRotation = 0.0f);
		// The clock moves one fixed step (16 or 17 ms); the elapsed second the hit data reads.
		void Tick() { m_kTimer.Advance(); }

	private:
		struct SPending
		{
			uint16_t    wMode, wIndex;
			std::string strFile;
		};

		racetest::CRaceWorld  m_kWorld;
		CTimer                m_kTimer;
		CCameraManager        m_kCameras;	// the level-of-detail step asks for the current camera
		std::vector<SPending> m_vecPending;
		CRaceData*            m_pkRace = nullptr;
		int                   m_iFile  = 0;
	};

	// Error lines written while the function runs.
	using racetest::ErrorsOf;
}
