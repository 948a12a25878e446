/*
 * Builds a small world in which flying objects can be launched, moved and made to hit something.
 * Actors and buildings enter the culling tree when constructed and leave it when destroyed, so
 * they should live between SetUp and TearDown, as locals of a test body do. Register and
 * AddEffects put generated files into the environment's pack, and Step then drives the flights.
 */
#include "tests/actor/FlyTestSupport.h"

#include "actor/FlyTrace.h"
#include "base/Random.h"

#include <cmath>

namespace flytest
{
	CTestActor::CTestActor(uint32_t dwVID, const SVector3& c_rkPosition, float fRadius) : m_dwVID(dwVID), m_fRadius(fRadius)
	{
		SetPosition(c_rkPosition);
		RegisterCullingSphere();
	}

	CTestActor::~CTestActor()
	{
		ReleaseFlyTargets();
		// An actor may outlive the manager, so the singleton is checked before it is told to
		// forget this owner.
		if (CFlyingManager::IsInstance())
			CFlyingManager::Instance().DropOwner(this);
		UnregisterCullingSphere();
	}

	void CTestActor::GetBoundingSphere(SVector3* pv3Center, float* pfRadius)
	{
		*pv3Center = GetPosition();
		*pfRadius  = m_fRadius;
	}

	bool CTestActor::TestCollision(const SMovingSphere& c_rkSphere)
	{
		// The body is built anew from the current position on each test, so it needs no update
		// after MoveTo.
		CSphereCollisionInstance kBody;
		kBody.m_v3Center = GetPosition();
		kBody.m_fRadius  = m_fRadius;
		return kBody.CollisionDynamicSphere(c_rkSphere);
	}

	void CTestActor::MoveTo(const SVector3& c_rkPosition)
	{
		SetPosition(c_rkPosition);
		RegisterCullingSphere();
	}

	CTestBuilding::CTestBuilding(const SVector3& c_rkCenter, float fRadius) : m_v3Center(c_rkCenter), m_fRadius(fRadius)
	{
		SetPosition(c_rkCenter);
		SCollisionShapeRecord kSphere;
		kSphere.dwType          = COLLISION_TYPE_SPHERE;
		kSphere.afDimensions[0] = fRadius;
		SMatrix kWorld;
		// The record gets no position of its own; the world matrix carries the sphere to its
		// centre.
		MatrixTranslation(&kWorld, c_rkCenter.x, c_rkCenter.y, c_rkCenter.z);
		BuildCollisionData(kSphere, kWorld);
		RegisterCullingSphere();
	}

	CTestBuilding::~CTestBuilding()
	{
		ClearCollisionData();
		UnregisterCullingSphere();
	}

	void CTestBuilding::GetBoundingSphere(SVector3* pv3Center, float* pfRadius)
	{
		*pv3Center = m_v3Center;
		*pfRadius  = m_fRadius;
	}

	float CGridWorld::GetTerrainHeight(float fX, float fY)
	{
		m_vecAsked.emplace_back(fX, fY);
		// floor keeps negative cells apart: x -50 gives cell -1, where a plain cast would give 0.
		// find adds no entry for an unset cell.
		auto it = m_kMap_fHeight.find({int(std::floor(fX / 100.0f)), int(std::floor(fY / 100.0f))});
		return it == m_kMap_fHeight.end() ? 0.0f : it->second;
	}

	void CFlyTest::SetUp()
	{
		m_pkEnvironment = std::make_unique<effecttest::CEnvironment>();
		m_pkEffects     = std::make_unique<CEffectManager>();
		m_pkCulling     = std::make_unique<CCullingManager>();
		m_pkManager     = std::make_unique<CFlyingManager>();
		SetRandomSeed(20261215);
	}

	void CFlyTest::TearDown()
	{
		// The flying manager goes first, while the effects and culling it works with still exist;
		// the collision pools go last.
		m_pkManager.reset();
		m_pkEffects->Destroy();
		m_pkEffects.reset();
		m_pkCulling.reset();
		m_pkEnvironment.reset();
		DestroyCollisionInstancePools();
	}

	uint32_t CFlyTest::Register(const std::string& c_rstrName, const FlyWriter::SFlyingData& c_rkData)
	{
		const std::string c_strPath = std::string(c_szFolder) + c_rstrName;
		m_pkEnvironment->AddFile(c_strPath, FlyWriter::WriteFlyingData(c_rkData));
		// EXPECT is used because ASSERT cannot return from a function with a result.
		EXPECT_TRUE(m_pkEnvironment->Seal());
		uint32_t dwID = 0;
		EXPECT_TRUE(m_pkManager->RegisterFlyingData(c_strPath.c_str(), &dwID)) << c_strPath;
		return dwID;
	}

	void CFlyTest::AddEffects()
	{
		effecttest::AddRingFiles(*m_pkEnvironment, c_szFolder);
		m_pkEnvironment->AddFile(std::string(c_szFolder) + "ring.mse", effecttest::RingScript(0.1f, true));
		m_pkEnvironment->AddFile(std::string(c_szFolder) + "bomb.mse", effecttest::RingScript(0.1f, false));
		EXPECT_TRUE(m_pkEnvironment->Seal());
	}

	void CFlyTest::Step(float fSeconds)
	{
		// The clock moves first, so the update sees the new time.
		m_pkEnvironment->Step(fSeconds);
		m_pkManager->Update();
	}

	float AngleBetween(const SVector3& a, const SVector3& b)
	{
		const float c_fCos = Vec3Dot(Vec3Normalized(a), Vec3Normalized(b));
		// Rounding can push the cosine of parallel directions just past 1, where acos gives NaN,
		// hence the clamp. A cosine of 0 gives 90 degrees.
		return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c_fCos))) / c_fDegToRad;
	}
}
