#pragma once
// What the actor tests stand on: recording seams for the actor's event sink, its fly-event
// sink and the world it asks (block tests, the map name, the character manager's collision
// step), a world of packs, resources, races, cameras, effects and flights over the fixed-step
// clock, and a harness that drives actors through the per-frame steps and writes one transcript
// line a frame.
#include "actor/ActorBackground.h"
#include "actor/ActorInstance.h"
#include "actor/FlyEventHandler.h"
#include "actor/FlyingManager.h"
#include "actor/GameEventManager.h"
#include "actor/ObjectManager.h"
#include "actor/PhysicsWorld.h"
#include "actor/RaceManager.h"
#include "base/Timer.h"
#include "base/ResourceManager.h"
#include "base/UldaPackManager.h"
#include "effect/EffectManager.h"
#include "graphics/Camera.h"
#include "graphics/CullingManager.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace actortest
{
	// Every slot of the actor's event sink, one text line per call.
	class CRecordingHandler : public IActorEventHandler
	{
	public:
		void OnSyncing(const SState& s) override   { __Add("syncing", s); }
		void OnWaiting(const SState& s) override   { __Add("waiting", s); }
		void OnMoving(const SState& s) override    { __Add("moving", s); }
		void OnMoveStart(const SState& s) override { __Add("movestart", s); }
		void OnStop(const SState& s) override      { __Add("stop", s); }
		void OnWarp(const SState& s) override      { __Add("warp", s); }
		void OnSetAffect(uint32_t dw) override     { m_vecCalls.push_back("setaffect " + std::to_string(dw)); }
		void OnResetAffect(uint32_t dw) override   { m_vecCalls.push_back("resetaffect " + std::to_string(dw)); }
		void OnClearAffects() override             { m_vecCalls.push_back("clearaffects"); }
		void OnAttack(const SState& s, uint16_t w) override { __Add("attack " + std::to_string(w), s); }
		void OnUseSkill(const SState& s, uint32_t dwSkill, uint32_t dwLoop) override
		{
			__Add("useskill " + std::to_string(dwSkill) + " " + std::to_string(dwLoop), s);
		}
		void OnHit(uint32_t dwSkill, CActorInstance& rkVictim, bool isSend) override
		{
			m_vecCalls.push_back("hit " + std::to_string(dwSkill) + " vid " + std::to_string(rkVictim.GetVirtualID()) + (isSend ? " send" : ""));
		}
		void OnChangeShape() override { m_vecCalls.push_back("changeshape"); }

		std::vector<std::string> Take() { return std::exchange(m_vecCalls, {}); }
		const std::vector<std::string>& Calls() const { return m_vecCalls; }
		SState m_kLast;

	private:
		void __Add(const std::string& c_rstrName, const SState& c_rk);
		std::vector<std::string> m_vecCalls;
	};

	class CRecordingFlyHandler : public IFlyEventHandler
	{
	public:
		void OnSetFlyTarget() override       { m_vecCalls.push_back("flytarget"); }
		void OnShoot(uint32_t dw) override   { m_vecCalls.push_back("shoot " + std::to_string(dw)); }
		std::vector<std::string> Take()      { return std::exchange(m_vecCalls, {}); }

	private:
		std::vector<std::string> m_vecCalls;
	};

	// The world seams: blocked map cells of 100 units, the map name, and the collision step;
	// published (as all three) while it lives.
	class CRecordingWorld : public IPhysicsWorld, public IBackground, public IObjectManager
	{
	public:
		bool        TestBlockAt(const SVector3& c_rk) override;
		bool        IsBlock(int iX, int iY) override;
		const char* GetCurrentMapName() override { return m_strMapName.c_str(); }
		bool        IsMapReady() override        { return true; }
		void        AdjustCollisionWithOtherObjects(CActorInstance* pkActor) override;

		void BlockCell(int iCellX, int iCellY) { m_kBlocked.insert({iCellX, iCellY}); }	// map cells
		std::vector<std::string> Take() { return std::exchange(m_vecCalls, {}); }

		std::string m_strMapName;

	private:
		std::set<std::pair<int, int>> m_kBlocked;
		std::vector<std::string>      m_vecCalls;
	};

	// Packs (the sample "monster" archive when the build has it), resources with the model and
	// image factories, the race manager (race 101 the sample wolf), the cameras, culling,
	// effects, flights and game events, over the fixed-step clock (17 and 16 ms frames).
	// Gone after every member of the world: the pools their objects went back to.
	struct SWorldPools
	{
		~SWorldPools();
	};

	class CActorWorld : private SWorldPools
	{
	public:
		CActorWorld();
		~CActorWorld();

		bool HasSample() const { return m_bSample; }
		// A wolf actor (race 101, shape 0, spheres built) at the world point, waiting.
		std::unique_ptr<CActorInstance> NewWolf(uint32_t dwVID, float fX = 0.0f, float fY = 0.0f, uint32_t eType = CActorInstance::TYPE_ENEMY);
		CTimer&        Timer()  { return m_kTimer; }
		CRaceManager&  Races()  { return m_kRaces; }
		CEffectManager& Effects() { return m_kEffects; }
		CFlyingManager& Flights() { return m_kFlights; }

	private:
		CTimer             m_kTimer;
		CUldaPackManager   m_kPacks;
		std::unique_ptr<CResourceManager> m_pkResources;
		CCameraManager     m_kCameras;
		CCullingManager    m_kCulling;
		CEffectManager     m_kEffects;
		CGameEventManager  m_kGameEvents;
		CFlyingManager     m_kFlights;
		CRaceManager       m_kRaces;
		bool               m_bSample = false;
	};

	// Drives actors through the per-frame steps on the fixed clock. A frame: the clock advances,
	// then for every actor in order the steps run (physics, rotation, attacks, movement, body
	// spheres, motion, transform, deform); the line names the
	// frame, and per actor its motion index, event frame, play type, render mode and alpha, and
	// what reached the seams (handler calls, fly handler calls, world calls, new effects).
	class CHarness
	{
	public:
		explicit CHarness(CActorWorld& rkWorld) : m_rkWorld(rkWorld) {}

		void Add(const std::string& c_rstrName, CActorInstance& rkActor, CRecordingHandler* pkHandler = nullptr, CRecordingFlyHandler* pkFly = nullptr);
		void SetWorld(CRecordingWorld* pkWorld) { m_pkWorld = pkWorld; }
		void SetSerial(bool isSerial)           { m_isParallelTrio = !isSerial; }
		// A step of its own run before the motion step of every actor (the character's order).
		void AddStep(std::function<void(CActorInstance&)> fnStep) { m_vecSteps.push_back(std::move(fnStep)); }

		std::string Step();							// one frame, its transcript line
		std::vector<std::string> Run(int iFrames);	// the lines of that many frames
		uint32_t Frame() const { return m_dwFrame; }

	private:
		struct SEntry
		{
			std::string           strName;
			CActorInstance*       pkActor;
			CRecordingHandler*    pkHandler;
			CRecordingFlyHandler* pkFly;
		};
		CActorWorld&                                   m_rkWorld;
		std::vector<SEntry>                            m_vecEntries;
		std::vector<std::function<void(CActorInstance&)>> m_vecSteps;
		CRecordingWorld*                               m_pkWorld = nullptr;
		bool                                           m_isParallelTrio = false;
		uint32_t                                       m_dwFrame = 0;
	};

	std::string Join(const std::vector<std::string>& c_rvec, const char* c_szSeparator = ",");
}
