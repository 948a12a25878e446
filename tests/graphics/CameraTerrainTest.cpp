// The camera's terrain collision in the per-frame step, against a ground of the test's own: the
// ray below the eye and the ray behind it, what each asks and how each moves the eye, the
// collision state, and the empty world where nothing collides.
#include "graphics/Camera.h"
#include "graphics/CameraTerrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
	// Answers the picks in turn from a list (false when it runs out) and one height; records
	// every ray and every height point asked.
	class CScriptedGround : public ICameraTerrain
	{
	public:
		struct SAnswer { bool bHit; SVector3 kPoint; };
		bool PickAlongRay(const SPickingRay& c_rkRay, SVector3* pkPoint) override
		{
			vecRays.push_back(c_rkRay);
			if (uNext >= vecAnswers.size())
				return false;
			const SAnswer& c_rk = vecAnswers[uNext++];
			if (c_rk.bHit)
				*pkPoint = c_rk.kPoint;
			return c_rk.bHit;
		}
		float GetHeight(float x, float y) override
		{
			vecHeightAt.push_back(SVector3(x, y, 0.0f));
			return fHeight;
		}

		// One answer after another (pushed one by one: g++ 12 warns wrongly on a list assignment).
		void Answer(bool bHit, const SVector3& c_rkPoint = SVector3()) { vecAnswers.push_back(SAnswer{bHit, c_rkPoint}); }

		std::vector<SAnswer>     vecAnswers;
		size_t                   uNext = 0;
		float                    fHeight = 0.0f;
		std::vector<SPickingRay> vecRays;
		std::vector<SVector3>    vecHeightAt;
	};

	void ExpectNear(const SVector3& a, const SVector3& b, const char* c_szWhat)
	{
		EXPECT_NEAR(a.x, b.x, 1e-2f) << c_szWhat;
		EXPECT_NEAR(a.y, b.y, 1e-2f) << c_szWhat;
		EXPECT_NEAR(a.z, b.z, 1e-2f) << c_szWhat;
	}

	struct CameraTerrainStep : testing::Test
	{
		CCamera kCamera;
		// Looking up at 30 degrees from 1000 units away, low over the ground.
		void SetUp() override
		{
			const float c_fRad = 30.0f * 3.14159265f / 180.0f;
			kCamera.SetViewParams(SVector3(100.5f, -1000.0f * std::cos(c_fRad) - 0.25f, 40.0f), SVector3(100.5f, -0.25f, 40.0f + 1000.0f * std::sin(c_fRad)),
			                      SVector3(0, 0, 1));
		}
	};
}

TEST_F(CameraTerrainStep, TheEmptyWorldMeetsNothing)
{
	const SVector3 c_kEye = kCamera.GetEye();
	kCamera.ProcessZoomStep();
	ExpectNear(kCamera.GetEye(), c_kEye, "eye");
	EXPECT_EQ(kCamera.GetCollisionState(), 0);
	SVector3 kPoint(7, 7, 7);
	EXPECT_FALSE(CameraTerrain().PickAlongRay(SPickingRay(), &kPoint));
	EXPECT_EQ(kPoint.x, 7.0f);
	EXPECT_EQ(CameraTerrain().GetHeight(5.0f, 5.0f), 0.0f);
}

TEST_F(CameraTerrainStep, TheRayBelowTheEyeLiftsItOverTheGroundBehind)
{
	CScriptedGround kGround;
	kGround.Answer(true);
	kGround.Answer(false);
	kGround.fHeight    = 30.0f;
	const SVector3 c_kEye = kCamera.GetEye(), v = kCamera.GetView(), c_kUp = kCamera.GetUp();
	const float    d      = kCamera.GetCollisionDistance();
	ASSERT_EQ(d, 50.0f);
	kCamera.ProcessZoomStep();

	// The first ray asked runs from the eye down its up vector, 2d long.
	ASSERT_EQ(kGround.vecRays.size(), 2u);
	ExpectNear(kGround.vecRays[0].v3RayOrigin, c_kEye, "ray 0 origin");
	ExpectNear(kGround.vecRays[0].v3RayDirection, -c_kUp, "ray 0 direction");
	EXPECT_NEAR(kGround.vecRays[0].fRayLength, 2.0f * d, 1e-3f);
	// The height is asked 2d behind the eye, at whole units.
	ASSERT_EQ(kGround.vecHeightAt.size(), 1u);
	const SVector3 P = c_kEye - v * (2.0f * d);
	EXPECT_EQ(kGround.vecHeightAt[0].x, std::floor(P.x));
	EXPECT_EQ(kGround.vecHeightAt[0].y, std::floor(P.y));
	// Looking up, 30 + 2d v.z = 80 is above the eye (40): the eye rises, x and y kept.
	ExpectNear(kCamera.GetEye(), SVector3(c_kEye.x, c_kEye.y, 30.0f + 2.0f * d * v.z), "eye");
	// The second ray met nothing: the state ends at 0, after 1.
	EXPECT_EQ(kCamera.GetCollisionState(), 0);
	EXPECT_EQ(kCamera.GetPreviousCollisionState(), 1);
}

TEST_F(CameraTerrainStep, AGroundBelowTheCandidateLeavesTheEye)
{
	CScriptedGround kGround;
	kGround.Answer(true);
	kGround.Answer(false);
	kGround.fHeight    = -200.0f;
	const SVector3 c_kEye = kCamera.GetEye();
	kCamera.ProcessZoomStep();
	ExpectNear(kCamera.GetEye(), c_kEye, "eye");
}

TEST_F(CameraTerrainStep, TheRayFromTheTargetKeepsTheEyeTwoDistancesInFrontOfTheGround)
{
	CScriptedGround kGround;
	const SVector3  c_kEye = kCamera.GetEye(), v = kCamera.GetView(), c_kUp = kCamera.GetUp(), c_kTarget = kCamera.GetTarget();
	const float     d      = kCamera.GetCollisionDistance();
	const SVector3  H      = c_kEye + v * 20.0f;	// met 20 units in front of the eye, between it and the character
	kGround.Answer(false);
	kGround.Answer(true, H);
	kCamera.ProcessZoomStep();
	// The second ray runs from the target to d below the eye (the sixth probe ray), so that the
	// ground between the character and the eye is met.
	ASSERT_EQ(kGround.vecRays.size(), 2u);
	const SVector3 c_kToEye = c_kEye - c_kTarget - c_kUp * d;
	ExpectNear(kGround.vecRays[1].v3RayOrigin, c_kTarget, "ray 6 origin");
	ExpectNear(kGround.vecRays[1].v3RayDirection, Vec3Normalized(c_kToEye), "ray 6 direction");
	EXPECT_NEAR(kGround.vecRays[1].fRayLength, Vec3Length(c_kToEye), 1e-2f);
	EXPECT_TRUE(kGround.vecHeightAt.empty());
	ExpectNear(kCamera.GetEye(), H + v * (2.0f * d), "eye");
	EXPECT_EQ(kCamera.GetCollisionState(), 1);
	EXPECT_EQ(kCamera.GetPreviousCollisionState(), 0);

	// A ground met 2d or more away from the eye leaves it.
	CScriptedGround kFar;
	const SVector3  c_kNow = kCamera.GetEye();
	kFar.Answer(false);
	kFar.Answer(true, c_kNow - kCamera.GetView() * (2.0f * d + 1.0f));
	kCamera.ProcessZoomStep();
	ExpectNear(kCamera.GetEye(), c_kNow, "eye after a far hit");
}

TEST_F(CameraTerrainStep, WithCollisionOffTheGroundIsNotAsked)
{
	CScriptedGround kGround;
	kGround.Answer(true);
	kGround.Answer(true, kCamera.GetEye());
	kCamera.SetCollisionEnabled(false);
	const SVector3 c_kEye = kCamera.GetEye();
	kCamera.ProcessZoomStep();
	EXPECT_TRUE(kGround.vecRays.empty());
	ExpectNear(kCamera.GetEye(), c_kEye, "eye");
}

TEST(CameraCollisionState, ANewStateMovesTheOldOneToPrevious)
{
	CCamera kCamera;
	EXPECT_EQ(kCamera.GetCollisionState(), 0);
	kCamera.SetCollisionState(1);
	EXPECT_EQ(kCamera.GetPreviousCollisionState(), 0);
	kCamera.SetCollisionState(1);	// the same state: previous untouched
	EXPECT_EQ(kCamera.GetPreviousCollisionState(), 0);
	kCamera.SetCollisionState(0);
	EXPECT_EQ(kCamera.GetCollisionState(), 0);
	EXPECT_EQ(kCamera.GetPreviousCollisionState(), 1);
}
