// The camera meeting a real map: the map manager answers the camera's ground (ray picks over the
// terrain march, heights), the ray below the eye lifts a camera that looks up from low over the
// ground, the ray from the target to below the eye pushes it forward off the ground, and a camera
// high above meets nothing.
#include "graphics/Camera.h"
#include "graphics/CameraTerrain.h"
#include "tests/world/MapFrontSupport.h"
#include "world/MapManager.h"

#include <gtest/gtest.h>

#include <cmath>

using fronttest::Named;

namespace
{
	class MapCameraTerrain : public testing::Test
	{
	protected:
		void SetUp() override
		{
			fronttest::SMap kMap = Named("camhill");
			kMap.wHeight = 800;
			m_kWorld.AddMap(kMap);
			ASSERT_TRUE(m_kWorld.Seal());
			bool bLoaded = false;
			const std::string c_strErrors = maptest::ErrorsOf([&] { bLoaded = m_kManager.LoadMap("camhill", 12800.0f, 12800.0f, 0.0f); });
			ASSERT_TRUE(bLoaded) << c_strErrors;
			m_fGround = m_kManager.GetHeight(12800.0f, -12800.0f);
			ASSERT_GT(m_fGround, 100.0f);
		}

		// A camera at (12800, -12800 - back, ground + fEyeHeight) looking at a point pitched up by
		// fPitchDeg 1000 units ahead.
		void Place(float fEyeHeight, float fPitchDeg)
		{
			const float c_fRad = fPitchDeg * 3.14159265f / 180.0f;
			const SVector3 c_kEye(12800.0f, -12800.0f, m_fGround + fEyeHeight);
			m_kCamera.SetViewParams(c_kEye, c_kEye + SVector3(0.0f, 1000.0f * std::cos(c_fRad), 1000.0f * std::sin(c_fRad)), SVector3(0, 0, 1));
		}

		fronttest::CFrontWorld  m_kWorld;
		fronttest::CApplication m_kApplication;
		CEffectManager          m_kEffects;
		CCullingManager         m_kCulling;
		CMapManager             m_kManager;
		CCamera                 m_kCamera;
		float                   m_fGround = 0.0f;
	};
}

TEST_F(MapCameraTerrain, TheMapManagerIsTheCamerasGround)
{
	EXPECT_EQ(&CameraTerrain(), static_cast<ICameraTerrain*>(&m_kManager));
	EXPECT_EQ(CameraTerrain().GetHeight(12800.0f, -12800.0f), m_fGround);
}

TEST_F(MapCameraTerrain, TheRayBelowTheEyeLiftsALowCameraLookingUp)
{
	Place(30.0f, 30.0f);
	const SVector3 c_kEye = m_kCamera.GetEye(), v = m_kCamera.GetView();
	const float    d      = m_kCamera.GetCollisionDistance();
	m_kCamera.ProcessZoomStep();
	// The ray below the eye meets the flat ground: the eye goes up to ground + 2d v.z (above the
	// eye at ground + 30), x and y kept. From there the ray behind the eye no longer reaches the
	// ground, so the step ends in state 0 after 1.
	EXPECT_NEAR(m_kCamera.GetEye().z, m_fGround + 2.0f * d * v.z, 0.5f);
	EXPECT_GT(m_kCamera.GetEye().z, c_kEye.z);
	EXPECT_NEAR(m_kCamera.GetEye().x, c_kEye.x, 1e-3f);
	EXPECT_NEAR(m_kCamera.GetEye().y, c_kEye.y, 1e-2f);
	EXPECT_EQ(m_kCamera.GetCollisionState(), 0);
	EXPECT_EQ(m_kCamera.GetPreviousCollisionState(), 1);
}

TEST_F(MapCameraTerrain, TheRayFromTheTargetPushesALowCameraForwardOffTheGround)
{
	// At 20 degrees up from 30 over the ground the ray below the eye lifts it to 2d v.z (34 units)
	// over the ground; from there the ray from the target to d below the eye still meets the
	// ground, about 60 units from the eye, between the eye and the character: the eye goes 2d in
	// front of that point, on towards the target, at the same height over the ground.
	Place(30.0f, 20.0f);
	const SVector3 c_kEye = m_kCamera.GetEye(), v = m_kCamera.GetView();
	const float    d      = m_kCamera.GetCollisionDistance();
	m_kCamera.ProcessZoomStep();
	EXPECT_EQ(m_kCamera.GetCollisionState(), 1);
	EXPECT_NEAR(m_kCamera.GetEye().z, m_fGround + 2.0f * d * v.z, 6.0f);	// the march finds the ground within its step
	EXPECT_GT(m_kCamera.GetEye().y, c_kEye.y + 100.0f) << "moved forward, toward the character";
	EXPECT_NEAR(m_kCamera.GetEye().x, c_kEye.x, 1e-2f);

	// Steep and higher: neither ray meets the ground (the ray behind the eye would have).
	Place(35.0f, 75.0f);
	const SVector3 c_kSteep = m_kCamera.GetEye();
	m_kCamera.ProcessZoomStep();
	EXPECT_EQ(m_kCamera.GetCollisionState(), 0);
	EXPECT_NEAR(m_kCamera.GetEye().y, c_kSteep.y, 1e-2f);
	EXPECT_NEAR(m_kCamera.GetEye().z, c_kSteep.z, 1e-2f);
}

TEST_F(MapCameraTerrain, ACameraHighAboveMeetsNothing)
{
	Place(600.0f, -30.0f);
	const SVector3 c_kEye = m_kCamera.GetEye();
	m_kCamera.ProcessZoomStep();
	EXPECT_EQ(m_kCamera.GetCollisionState(), 0);
	EXPECT_NEAR(m_kCamera.GetEye().x, c_kEye.x, 1e-3f);
	EXPECT_NEAR(m_kCamera.GetEye().y, c_kEye.y, 1e-3f);
	EXPECT_NEAR(m_kCamera.GetEye().z, c_kEye.z, 1e-3f);
}
