#pragma once
// What the flying-object tests stand on: stand-in actors (a body sphere in the real culling
// tree, a virtual id, a fly-target point), buildings with collision shapes, a grid world of
// terrain heights as the map link, a handler that records its calls, and a fixture with the
// packs, the effect manager, the culling manager and the flying manager over a clock the test steps.
#include "actor/ActorInstanceInterface.h"
#include "actor/ActorWorld.h"
#include "actor/FlyEventHandler.h"
#include "actor/FlyTarget.h"
#include "actor/FlyingManager.h"
#include "effect/EffectManager.h"
#include "graphics/CullingManager.h"
#include "tests/effect/EffectTestEnvironment.h"
#include "tools/k4fly/FlyWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace flytest
{
	// An actor standing at a point, its body one sphere; it drops out of every flight and target
	// when it goes, as the actor does.
	class CTestActor : public IActorInstance, public IFlyTargetableObject
	{
	public:
		CTestActor(uint32_t dwVID, const SVector3& c_rkPosition, float fRadius);
		~CTestActor() override;

		uint32_t GetType() const override { return ACTOR_TYPE_ID; }
		void     GetBoundingSphere(SVector3* pv3Center, float* pfRadius) override;
		bool     TestCollision(const SMovingSphere& c_rkSphere) override;
		uint32_t GetVirtualID() override { return m_dwVID; }
		SVector3 GetFlyTargetPoint() override { return GetPosition(); }
		void     OnHitByFlyingObject() override { ++m_iHitCount; }

		void MoveTo(const SVector3& c_rkPosition);	// the culling sphere follows

		int m_iHitCount = 0;

	private:
		uint32_t m_dwVID;
		float    m_fRadius;
	};

	// A scene object that is no actor, with one collision sphere (a building, a rock).
	class CTestBuilding : public CGraphicObjectInstance
	{
	public:
		CTestBuilding(const SVector3& c_rkCenter, float fRadius);
		~CTestBuilding() override;

		uint32_t GetType() const override { return 0xADF21F13; }
		void     GetBoundingSphere(SVector3* pv3Center, float* pfRadius) override;
		void     OnRender() override {}
		void     OnRenderPass5() override {}
		void     OnRenderPass6() override {}
		void     OnRenderPass7() override {}
		void     OnRenderPass8() override {}
		void     OnUpdateCollisionData(const CStaticCollisionDataVector*) override {}
		void     OnUpdateHeightInstance(CAttributeInstance*) override {}
		bool     OnGetObjectHeight(float, float, float*) override { return false; }

	private:
		SVector3 m_v3Center;
		float    m_fRadius;
	};

	// Terrain in cells of 100 units, each with its own height (0 where none was set), asked at
	// map coordinates.
	class CGridWorld : public IActorWorld
	{
	public:
		void  SetCellHeight(int iCellX, int iCellY, float fHeight) { m_kMap_fHeight[{iCellX, iCellY}] = fHeight; }
		float GetTerrainHeight(float fX, float fY) override;

		std::vector<std::pair<float, float>> m_vecAsked;

	private:
		std::map<std::pair<int, int>, float> m_kMap_fHeight;
	};

	// Every call as a line, in order ("target 7", "other 7 1002", "range", "background").
	class CRecordingHandler : public IFlyEventHandler
	{
	public:
		void OnOutOfRange() override { m_vecCalls.push_back("range"); }
		void OnHitBackground() override { m_vecCalls.push_back("background"); }
		void OnHitOther(uint32_t dwEventIndex, uint32_t dwVictimVID) override
		{
			m_vecCalls.push_back("other " + std::to_string(dwEventIndex) + " " + std::to_string(dwVictimVID));
		}
		void OnHitTarget(uint32_t dwEventIndex) override { m_vecCalls.push_back("target " + std::to_string(dwEventIndex)); }

		std::vector<std::string> m_vecCalls;
	};

	constexpr const char c_szFolder[] = "d:/vesk work/effect/";

	class CFlyTest : public ::testing::Test
	{
	protected:
		void SetUp() override;
		void TearDown() override;

		// Writes the data under c_szFolder + name into a new pack and registers it; its id.
		uint32_t Register(const std::string& c_rstrName, const FlyWriter::SFlyingData& c_rkData);
		// The bomb and ring effects of c_szFolder ("bomb.mse", "ring.mse"), sealed into a pack.
		void     AddEffects();
		void     Step(float fSeconds);	// the clock moves on and the manager updates once
		size_t   EffectInstanceCount() const { return m_pkEffects->GetInstanceCount(); }

		std::unique_ptr<effecttest::CEnvironment> m_pkEnvironment;
		std::unique_ptr<CEffectManager>           m_pkEffects;
		std::unique_ptr<CCullingManager>          m_pkCulling;
		std::unique_ptr<CFlyingManager>           m_pkManager;
	};

	// The angle in degrees between two directions.
	float AngleBetween(const SVector3& a, const SVector3& b);
}
