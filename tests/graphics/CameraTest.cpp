#include "MathTestUtil.h"

#include "graphics/Camera.h"

#include "platform/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	int CountOf(const std::string& strText, const std::string& strWord)
	{
		int n = 0;
		for (size_t i = strText.find(strWord); i != std::string::npos; i = strText.find(strWord, i + 1))
			++n;
		return n;
	}

	// A camera at (0, -1000, 0) looking at the origin with z up.
	struct CameraFixture : testing::Test
	{
		CCamera kCamera;
		void SetUp() override
		{
			kCamera.SetViewParams(SVector3(0, -1000, 0), SVector3(0, 0, 0), SVector3(0, 0, 1));
		}
	};
}

TEST(Camera, StartsValidAndLooksDown)
{
	CCamera kCamera;
	EXPECT_TRUE(kCamera.HasLastGood());
	ExpectNear(kCamera.GetView(), SVector3(0, 0, -1));
	EXPECT_FLOAT_EQ(kCamera.GetDistance(), 1.0f);
	EXPECT_FALSE(kCamera.IsLocked());
	EXPECT_FALSE(kCamera.IsDragging());
}

TEST_F(CameraFixture, DerivedValuesOfALevelView)
{
	ExpectNear(kCamera.GetView(), SVector3(0, 1, 0));
	ExpectNear(kCamera.GetCross(), SVector3(-1, 0, 0));	// up × view
	ExpectNear(kCamera.GetUp(), SVector3(0, 0, 1));
	EXPECT_NEAR(kCamera.GetPitch(), 0.0f, 1e-3f);
	EXPECT_NEAR(kCamera.GetRoll(), 0.0f, 1e-3f);
	EXPECT_FLOAT_EQ(kCamera.GetDistance(), 1000.0f);

	// The inverse view matrix takes view space back; the billboard matrix has no translation.
	SMatrix kProduct;
	MatrixMultiply(&kProduct, kCamera.GetViewMatrix(), kCamera.GetInverseViewMatrix());
	ExpectNear(kProduct, SMatrix{}, 1e-3f);
	EXPECT_EQ(kCamera.GetBillboardMatrix()(3, 1), 0.0f);

	// Probe rays: 1 straight down from the eye, 7 from the target back to the eye.
	ExpectNear(kCamera.GetRay(0).v3Direction, SVector3(0, 0, -1));
	EXPECT_FLOAT_EQ(kCamera.GetRay(0).fLength, 100.0f);
	ExpectNear(kCamera.GetRay(6).v3End, SVector3(0, -1000, 0), 1e-2f);
	ExpectNear(kCamera.GetRay(5).v3Start, SVector3(0, 0, 0));

	kCamera.SetViewParams(SVector3(-1000, 0, 0), SVector3(0, 0, 0), SVector3(0, 0, 1));
	EXPECT_NEAR(kCamera.GetRoll(), 90.0f, 1e-3f);	// looking along +x
	kCamera.SetViewParams(SVector3(0, -1000, 1000), SVector3(0, 0, 0), SVector3(0, 0, 1));
	EXPECT_NEAR(kCamera.GetPitch(), 45.0f, 1e-3f);	// looking down
}

TEST_F(CameraFixture, MovesAndZooms)
{
	kCamera.MoveFront(10);
	ExpectNear(kCamera.GetEye(), SVector3(0, -990, 0));
	kCamera.MoveSide(5);
	ExpectNear(kCamera.GetTarget(), SVector3(-5, 10, 0));
	kCamera.MoveVertical(7);
	EXPECT_FLOAT_EQ(kCamera.GetEye().z, 7);
	kCamera.Move(SVector3(5, -10, -7));
	ExpectNear(kCamera.GetTarget(), SVector3(0, 0, 0));

	SMatrix kBefore = kCamera.GetViewMatrix();
	kCamera.Zoom(1.0f);
	EXPECT_EQ(kCamera.GetViewMatrix(), kBefore);
	kCamera.Zoom(0.5f);
	EXPECT_FLOAT_EQ(kCamera.GetDistance(), 500.0f);
}

TEST_F(CameraFixture, LockedCameraIgnoresEveryMove)
{
	kCamera.Lock();
	kCamera.SetEye(SVector3(5, 5, 5));
	kCamera.Move(SVector3(1, 1, 1));
	kCamera.Zoom(0.5f);
	kCamera.RotateEyeAroundTarget(10, 10);
	kCamera.BeginDrag(1, 1);
	ExpectNear(kCamera.GetEye(), SVector3(0, -1000, 0));
	EXPECT_FALSE(kCamera.IsDragging());
	EXPECT_FALSE(kCamera.EndDrag());
	kCamera.Unlock();
	kCamera.Zoom(0.5f);
	EXPECT_FLOAT_EQ(kCamera.GetDistance(), 500.0f);
}

TEST_F(CameraFixture, RotationClampsThePitchAt80Degrees)
{
	kCamera.RotateEyeAroundTarget(70, 0);
	EXPECT_NEAR(kCamera.GetPitch(), 70.0f, 1e-2f);
	kCamera.RotateEyeAroundTarget(30, 0);	// only 10 more
	EXPECT_NEAR(kCamera.GetPitch(), 80.0f, 1e-2f);
	EXPECT_NEAR(kCamera.GetDistance(), 1000.0f, 1e-1f);
	kCamera.RotateEyeAroundTarget(-200, 0);
	EXPECT_NEAR(kCamera.GetPitch(), -80.0f, 1e-2f);
}

TEST_F(CameraFixture, RollRotatesTheEyeAboutTheVerticalOnce)
{
	kCamera.RotateEyeAroundTarget(0, 30);
	EXPECT_NEAR(kCamera.GetRoll(), 30.0f, 1e-2f);	// the view turned by 30 degrees, counted once
	EXPECT_NEAR(kCamera.GetEye().x, -1000 * std::sin(30 * c_fDegToRad), 1e-1f);
	kCamera.RotateEyeAroundTarget(0, 30);
	EXPECT_NEAR(kCamera.GetRoll(), 60.0f, 1e-2f);
}

TEST_F(CameraFixture, InvalidInputFallsBackToTheLastGoodState)
{
	struct SCase { const char* c_szName; SVector3 kEye, kTarget, kUp; int iReason; };
	const float fNan = std::nanf("");
	const SCase aCases[] = {
		{"eye not finite", {fNan, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1},
		{"target not finite", {0, -10, 0}, {0, INFINITY, 0}, {0, 0, 1}, 2},
		{"up not finite", {0, -10, 0}, {0, 0, 0}, {0, fNan, 1}, 3},
		{"eye on target", {1, 1, 1}, {1, 1, 1}, {0, 0, 1}, 4},
		{"no up", {0, -10, 0}, {0, 0, 0}, {0, 0, 0.00001f}, 5},
		{"up along the view", {0, 0, 10}, {0, 0, 0}, {0, 0, 1}, 6},
	};
	for (const SCase& c : aCases)
	{
		SCOPED_TRACE(c.c_szName);
		EXPECT_EQ(CCamera::CheckViewParams(c.kEye, c.kTarget, c.kUp), c.iReason);
		kCamera.SetViewParams(SVector3(0, -1000, 0), SVector3(0, 0, 0), SVector3(0, 0, 1));
		kCamera.SetViewParams(c.kEye, c.kTarget, c.kUp);
		EXPECT_TRUE(IsFiniteVector(kCamera.GetEye()));
		EXPECT_TRUE(IsFiniteFloat(kCamera.GetViewMatrix()(3, 2)));
		EXPECT_GE(kCamera.GetDistance(), 0.01f);
	}
	// A bad target alone keeps the last good offset around the last good target.
	kCamera.SetViewParams(SVector3(0, -1000, 0), SVector3(0, 0, 0), SVector3(0, 0, 1));
	kCamera.SetTarget(SVector3(fNan, 0, 0));
	ExpectNear(kCamera.GetEye(), SVector3(0, -1000, 0));
	// Eye on target with a valid target: the eye keeps its offset from the new target.
	kCamera.SetViewParams(SVector3(50, 50, 50), SVector3(50, 50, 50), SVector3(0, 0, 1));
	ExpectNear(kCamera.GetEye(), SVector3(50, -950, 50));
	ExpectNear(kCamera.GetTarget(), SVector3(50, 50, 50));
}

// The limit is one line in 5 s of the program clock, shared by every camera: the case runs on a
// fixed clock of its own, and a first bad call more than 5 s before its own ones leaves any line
// of an earlier case (or repetition) behind the interval.
TEST(CameraLog, InvalidLinesAreRateLimited)
{
	const uint32_t c_dwStart = platform::TimeGetTime() + 6000;
	platform::SetFixedFrameStep(16);
	platform::SetFixedFrameNow(c_dwStart - 5001);
	CCamera kCamera;
	CaptureStderr();
	kCamera.SetViewParams(SVector3(5, 5, 5), SVector3(5, 5, 5), SVector3(0, 0, 1));
	GetCapturedStderr();
	platform::SetFixedFrameNow(c_dwStart);
	CaptureStderr();
	kCamera.SetViewParams(SVector3(1, 1, 1), SVector3(1, 1, 1), SVector3(0, 0, 1));
	kCamera.SetViewParams(SVector3(2, 2, 2), SVector3(2, 2, 2), SVector3(0, 0, 1));
	kCamera.SetViewParams(SVector3(0, 0, 10), SVector3(0, 0, 0), SVector3(0, 0, 1));
	std::string strLog = GetCapturedStderr();
	EXPECT_EQ(CountOf(strLog, "CAMERA_NAN"), 1) << strLog;
	EXPECT_NE(strLog.find("CAMERA_NAN reason=4 eye(1.000000 1.000000 1.000000)"), std::string::npos) << strLog;
	EXPECT_NE(strLog.find("lastGood=1"), std::string::npos);
	// After the interval the next line counts those left out (the second call's).
	platform::SetFixedFrameNow(c_dwStart + 5001);
	CaptureStderr();
	kCamera.SetViewParams(SVector3(3, 3, 3), SVector3(3, 3, 3), SVector3(0, 0, 1));
	strLog = GetCapturedStderr();
	platform::SetFixedFrameStep(0);
	EXPECT_EQ(CountOf(strLog, "CAMERA_NAN"), 1) << strLog;
	EXPECT_EQ(strLog.find("skipped=0"), std::string::npos) << strLog;
}

TEST(CameraDrag, ModesLimitTheDeltas)
{
	struct SCase { int iMode; int dx, dy; float fRollVelocity, fPitchVelocity; };
	const SCase aCases[] = {
		{CCamera::MODE_FREE, 10, -10, 3.0f, -3.0f},
		{CCamera::MODE_PITCH_POSITIVE, 10, -10, 3.0f, 0.0f},
		{CCamera::MODE_ROLL_NEGATIVE, 10, 10, 0.0f, 3.0f},
		{CCamera::MODE_ROLL_POSITIVE, -10, 10, 0.0f, 3.0f},
		{CCamera::MODE_ROLL_POSITIVE, 10, 0, 3.0f, 0.0f},
	};
	for (const SCase& c : aCases)
	{
		CCamera kCamera;
		kCamera.SetCameraMode(c.iMode);
		kCamera.BeginDrag(100, 100);
		int ax = 0, ay = 0;
		EXPECT_TRUE(kCamera.ProcessDragInput(100 + c.dx, 100 + c.dy, &ax, &ay));
		EXPECT_EQ(ax, 100);
		EXPECT_EQ(ay, 100);
		EXPECT_FLOAT_EQ(kCamera.GetRollVelocity(), c.fRollVelocity) << c.iMode;
		EXPECT_FLOAT_EQ(kCamera.GetPitchVelocity(), c.fPitchVelocity) << c.iMode;
		EXPECT_TRUE(kCamera.EndDrag());	// 10 pixels · 0.3 covered more than one degree
	}
}

TEST(CameraDrag, WithoutADragOnlyTheAnchorMoves)
{
	CCamera kCamera;
	int ax = 0, ay = 0;
	EXPECT_FALSE(kCamera.ProcessDragInput(7, 8, &ax, &ay));
	EXPECT_EQ(ax, 7);
	EXPECT_EQ(ay, 8);
	kCamera.BeginDrag(0, 0);
	kCamera.ProcessDragInput(2, 2, &ax, &ay);	// 0.6 and 0.6 degrees: under one in total
	EXPECT_FALSE(kCamera.EndDrag());
	kCamera.SetDragSpeed(2.0f);
	EXPECT_FLOAT_EQ(kCamera.GetCameraSpeed(), 0.6f);
}

TEST(CameraManager, CurrentPreviousAndMissingCameras)
{
	CCameraManager kManager;
	EXPECT_EQ(kManager.GetCurrentCameraNum(), 1);
	EXPECT_FALSE(kManager.CreateCamera(3));
	EXPECT_TRUE(kManager.CreateCamera(9));

	CCamera* pkOne = kManager.GetCurrentCamera();
	kManager.SetCurrentCamera(2);
	EXPECT_EQ(kManager.GetCurrentCameraNum(), 2);
	kManager.RestoreCamera();
	EXPECT_EQ(kManager.GetCurrentCamera(), pkOne);
	kManager.RestoreCamera();	// the previous camera was forgotten
	EXPECT_EQ(kManager.GetCurrentCamera(), nullptr);
	EXPECT_EQ(kManager.GetCurrentCameraNum(), 0);

	kManager.SetCurrentCamera(1);
	kManager.SetCurrentCamera(42);	// no such camera
	EXPECT_EQ(kManager.GetCurrentCamera(), nullptr);
	float d = 1, p = 1, r = 1, z = 1;
	EXPECT_FALSE(GetCurrentCameraValues(&d, &p, &r, &z));
	EXPECT_EQ(d, 0.0f);
	EXPECT_TRUE(kManager.CreateCamera(42));	// asking for it left no empty entry behind

	kManager.SetCurrentCamera(1);
	kManager.GetCurrentCamera()->SetViewParams(SVector3(0, -500, 300), SVector3(0, 0, 300), SVector3(0, 0, 1));
	EXPECT_TRUE(GetCurrentCameraValues(&d, &p, &r, &z));
	EXPECT_FLOAT_EQ(d, 500);
	EXPECT_FLOAT_EQ(z, 300);
}
