// The camera's per-frame step: rotation by the velocities, zoom within the distance limits, the
// damping of the velocities, the published zoom percentage, the wheel and the distance setting.
#include "graphics/Camera.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
	// A camera at distance d on the -y side of the origin, z up; the maximum distance back at
	// its start value afterwards.
	struct CameraUpdate : testing::Test
	{
		CCamera kCamera;
		void Place(float d) { kCamera.SetViewParams(SVector3(0, -d, 0), SVector3(0, 0, 0), SVector3(0, 0, 1)); }
		void SetUp() override { Place(1000.0f); }
		// The limit is set through a free function and outlives the camera. Without this reset,
		// the 100 or 3000 set by the table below would carry over into later cases.
		void TearDown() override { SetCameraMaxDistance(2500.0f); }
	};

	TEST_F(CameraUpdate, ZoomVelocityIsAppliedThenHalvedUntilBelowOne)
	{
		kCamera.SetZoomVelocity(3.0f);
		// Starting at 1000, the first step subtracts 3 and halves the velocity to 1.5. The second
		// subtracts 1.5, and the next half, 0.75, is under one and becomes 0, so the third step
		// leaves the eye alone.
		const float c_afDistance[] = {997.0f, 995.5f, 995.5f};
		const float c_afVelocity[] = {1.5f, 0.0f, 0.0f};
		for (int i = 0; i < 3; ++i)
		{
			kCamera.ProcessZoomStep();
			EXPECT_NEAR(kCamera.GetDistance(), c_afDistance[i], 1e-2f) << "frame " << i;
			EXPECT_EQ(kCamera.GetZoomVelocity(), c_afVelocity[i]) << "frame " << i;
		}
	}

	TEST_F(CameraUpdate, DistanceStaysWithinTheLimitsAndSetsThePercentage)
	{
		EXPECT_EQ(GetCameraMaxDistance(), 2500.0f);
		struct SCase { const char* c_szName; float fMax, fStart, fZoom, fDistance, fPercentage; };
		// The minimum is 200. The percentage runs from 150 there down to 100 at the maximum: 1350
		// is midway between 200 and 2500 and gives 125. With a maximum below the minimum, the
		// minimum wins and the percentage stays at 100.
		const SCase c_akCases[] = {
			{"closer than the minimum", 2500.0f, 300.0f, 500.0f, 200.0f, 150.0f},
			{"farther than the maximum", 2500.0f, 1000.0f, -5000.0f, 2500.0f, 100.0f},
			{"half way", 2500.0f, 1350.0f, 0.0f, 1350.0f, 125.0f},
			{"a raised maximum", 3000.0f, 1000.0f, -5000.0f, 3000.0f, 100.0f},
			{"a maximum below the minimum", 100.0f, 1000.0f, 0.0f, 200.0f, 100.0f},
		};
		for (const SCase& c : c_akCases)
		{
			SCOPED_TRACE(c.c_szName);
			SetCameraMaxDistance(c.fMax);
			Place(c.fStart);
			kCamera.SetZoomVelocity(c.fZoom);
			kCamera.ProcessZoomStep();
			EXPECT_NEAR(kCamera.GetDistance(), c.fDistance, 1e-2f);
			EXPECT_NEAR(kCamera.GetZoomPercentage(), c.fPercentage, 1e-3f);
		}
		// A NaN is ignored, so the 100 set by the last row of the table is still in force.
		SetCameraMaxDistance(std::numeric_limits<float>::quiet_NaN());
		EXPECT_EQ(GetCameraMaxDistance(), 100.0f);
	}

	TEST_F(CameraUpdate, PitchAndRollVelocitiesTurnTheEyeAndDecay)
	{
		kCamera.SetPitchVelocity(10.0f);
		kCamera.SetRollVelocity(-3.0f);
		kCamera.ProcessZoomStep();
		// The full velocity turns the eye before it is halved: pitch goes 0, 10, 15. The roll
		// velocity goes -3, -1.5, then 0, because 0.75 in size is below one.
		EXPECT_NEAR(kCamera.GetPitch(), 10.0f, 1e-3f);
		EXPECT_NEAR(kCamera.GetRoll(), -3.0f, 1e-3f);
		EXPECT_NEAR(kCamera.GetDistance(), 1000.0f, 1e-2f);
		EXPECT_EQ(kCamera.GetPitchVelocity(), 5.0f);
		EXPECT_EQ(kCamera.GetRollVelocity(), -1.5f);
		kCamera.ProcessZoomStep();
		EXPECT_NEAR(kCamera.GetPitch(), 15.0f, 1e-3f);
		EXPECT_EQ(kCamera.GetPitchVelocity(), 2.5f);
		EXPECT_EQ(kCamera.GetRollVelocity(), 0.0f);
	}

	TEST_F(CameraUpdate, WheelSetsTheZoomVelocityByTheCameraSpeedUnlessLocked)
	{
		kCamera.ZoomByWheel(120);
		// The wheel delta is multiplied by the camera speed: 120 at 0.3 gives 36, and -10 at the
		// doubled 0.6 gives -6. The new value replaces the old velocity; adding would have left
		// 30.
		EXPECT_NEAR(kCamera.GetZoomVelocity(), 36.0f, 1e-4f);
		kCamera.SetDragSpeed(2.0f);
		kCamera.ZoomByWheel(-10);
		EXPECT_NEAR(kCamera.GetZoomVelocity(), -6.0f, 1e-4f);
		kCamera.Lock();
		kCamera.ZoomByWheel(120);
		EXPECT_NEAR(kCamera.GetZoomVelocity(), -6.0f, 1e-4f);
	}

	TEST_F(CameraUpdate, DistanceSettingIsTheTargetHeight)
	{
		EXPECT_EQ(kCamera.GetDistanceSetting(), 100.0f);
		kCamera.SetDistanceSetting(150.0f);
		EXPECT_EQ(kCamera.GetDistanceSetting(), 150.0f);
		EXPECT_EQ(kCamera.GetTargetHeight(), 150.0f);
		// Changing the setting leaves the distance from eye to target as it was.
		EXPECT_NEAR(kCamera.GetDistance(), 1000.0f, 1e-2f);
	}
}
