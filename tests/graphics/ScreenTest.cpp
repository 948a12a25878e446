// The screen toolbox over the render-state cache and the camera manager, without a device:
// projections, view, frustum, picking, projection to the screen, colours, the matrix stack,
// the preset lights, and every camera operation refusing to run without a current camera.
#include "graphics/Screen.h"

#include "graphics/Camera.h"
#include "graphics/StateManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
	constexpr float EPS = 1e-4f;

	// CGraphicBase keeps its values in statics that outlive a test, so SetUp writes a known
	// viewport, identity matrices and a fresh matrix stack before each one. Tests may therefore
	// overwrite those statics without restoring them.
	class ScreenTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			CGraphicBase::ms_iWidth = 800;
			CGraphicBase::ms_iHeight = 600;
			CGraphicBase::ms_kViewport = SGraphicViewport{0, 0, 800, 600, 0.0f, 1.0f};
			CGraphicBase::ms_kWorldSnapshot = SMatrix::Identity();
			CGraphicBase::ms_kView = SMatrix::Identity();
			CGraphicBase::ms_kInverseView = SMatrix::Identity();
			// The static points into this fixture's own vector, so TearDown has to clear it before
			// the vector is destroyed.
			CGraphicBase::ms_pvecMatrixStack = &m_vecStack;
			// One identity entry, because the stack test reads and writes back(), which needs a
			// non-empty vector.
			m_vecStack.assign(1, SMatrix::Identity());
			// The projection also lands in the state cache. The ortho test relies on the 30
			// degrees and the near distance of 10 given here.
			m_kScreen.SetPerspective(30.0f, 800.0f / 600.0f, 10.0f, 10000.0f);
		}
		void TearDown() override { CGraphicBase::ms_pvecMatrixStack = nullptr; }

		// Eye (0, -100, 100) looking at the origin, z up.
		void LookDown() { ASSERT_TRUE(m_kScreen.SetEyeCamera(0, -100, 100, 0, 0, 0, 0, 0, 1)); }

		CStateManager        m_kStates;
		CCameraManager       m_kCameras;
		CScreen              m_kScreen;
		std::vector<SMatrix> m_vecStack;
	};

	TEST_F(ScreenTest, PerspectiveStoresItsValuesAndSetsTheProjection)
	{
		m_kScreen.SetPerspective(30.0f, 1.333f, 100.0f, 10000.0f);
		EXPECT_EQ(CGraphicBase::ms_fFieldOfView, 30.0f);
		EXPECT_EQ(CGraphicBase::ms_fAspect, 1.333f);
		EXPECT_EQ(CGraphicBase::ms_fNearY, 100.0f);
		EXPECT_EQ(CGraphicBase::ms_fFarY, 10000.0f);
		SMatrix k;
		STATEMANAGER.GetTransform(D3DTS_PROJECTION, &k);
		// With row vectors, w becomes z * m[2][3] + m[3][3] = -z, so a point at view z = -5 is
		// divided by 5: the view looks down its negative z axis.
		EXPECT_EQ(k.m[2][3], -1.0f);
		EXPECT_EQ(k.m[3][3], 0.0f);
		EXPECT_TRUE(k == CGraphicBase::ms_kProjection);
	}

	TEST_F(ScreenTest, OrthoKeepsThePerspectiveValues)
	{
		m_kScreen.SetOrtho3d(64.0f, 32.0f, 1.0f, 100.0f);
		// Still the values from SetUp: the near distance of 1 passed to the ortho call must not
		// replace the stored 10.
		EXPECT_EQ(CGraphicBase::ms_fFieldOfView, 30.0f);
		EXPECT_EQ(CGraphicBase::ms_fNearY, 10.0f);
		SMatrix k;
		STATEMANAGER.GetTransform(D3DTS_PROJECTION, &k);
		// A width of 64 is scaled by 2/64, which takes x = 32 to 1, the edge of clip space.
		EXPECT_NEAR(k.m[0][0], 2.0f / 64.0f, EPS);
		EXPECT_NEAR(k.m[1][1], 2.0f / 32.0f, EPS);
		EXPECT_EQ(k.m[3][3], 1.0f);
	}

	TEST_F(ScreenTest, UpdateViewMatrixCopiesTheCurrentCamera)
	{
		LookDown();
		const CCamera* c_pk = m_kCameras.GetCurrentCamera();
		SMatrix kView, kProduct;
		STATEMANAGER.GetTransform(D3DTS_VIEW, &kView);
		EXPECT_TRUE(kView == c_pk->GetViewMatrix());
		EXPECT_TRUE(CGraphicBase::ms_kView == c_pk->GetViewMatrix());
		MatrixMultiply(&kProduct, CGraphicBase::ms_kView, CGraphicBase::ms_kInverseView);
		for (int r = 0; r < 4; ++r)
			for (int c = 0; c < 4; ++c)
				EXPECT_NEAR(kProduct.m[r][c], r == c ? 1.0f : 0.0f, EPS);
	}

	// Every operation that needs the current camera does nothing (or reports false) without one.
	TEST_F(ScreenTest, OperationsNeedingACameraRefuseWithoutOne)
	{
		LookDown();
		// Done while a camera still exists, so that a picking ray is already stored when
		// GetCursorPosition has to refuse.
		m_kScreen.SetCursorPosition(400, 300);
		m_kCameras.SetCurrentCamera(200);	// a number that does not exist
		ASSERT_EQ(m_kCameras.GetCurrentCamera(), nullptr);
		// Taken after the camera is gone and shared by every case, so a change made by one case
		// also fails the cases after it.
		const SMatrix c_kView = CGraphicBase::ms_kView;
		const uint32_t c_uRing = CGraphicBase::ms_uPDTRingPosition;
		// bReports is false for void operations. Their wrappers return true only to fit the
		// signature, and that result is not checked.
		struct SCase { const char* c_szName; bool bReports; std::function<bool()> fn; };
		// Marker values: a refused GetCursorPosition must leave its outputs unwritten, which is
		// checked after the loop.
		float x = 7, y = 7, z = 7;
		const std::vector<SCase> c_vecCases = {
			{"UpdateViewMatrix", false, [&] { m_kScreen.UpdateViewMatrix(); return true; }},
			{"BuildViewFrustum", true, [&] { return m_kScreen.BuildViewFrustum(); }},
			{"GetCursorPosition", true, [&] { return m_kScreen.GetCursorPosition(&x, &y, &z); }},
			{"SetAroundCamera", true, [&] { return m_kScreen.SetAroundCamera(100, 10, 20, 5); }},
			{"SetEyeCamera", true, [&] { return m_kScreen.SetEyeCamera(1, 2, 3, 0, 0, 0, 0, 0, 1); }},
			{"RenderCircle3d", false, [&] { m_kScreen.RenderCircle3d(0, 0, 0, 10, 8); return true; }},
		};
		for (const SCase& c_rk : c_vecCases)
		{
			SCOPED_TRACE(c_rk.c_szName);
			const bool c_bResult = c_rk.fn();
			if (c_rk.bReports)
			{
				EXPECT_FALSE(c_bResult);
			}
			EXPECT_TRUE(CGraphicBase::ms_kView == c_kView);
			EXPECT_EQ(CGraphicBase::ms_uPDTRingPosition, c_uRing);
		}
		EXPECT_EQ(x, 7.0f);
		EXPECT_EQ(y, 7.0f);
		EXPECT_EQ(z, 7.0f);
	}

	TEST_F(ScreenTest, CursorAtTheCentrePicksAlongTheView)
	{
		LookDown();
		m_kScreen.SetCursorPosition(400, 300);
		const SPickingRay& c_rk = CScreen::GetPickingRay();
		const CCamera* c_pk = m_kCameras.GetCurrentCamera();
		const SMatrix& c_rkInv = CGraphicBase::ms_kInverseView;
		// At the centre of 800 x 600 the sideways offsets vanish and only the third row of the
		// inverse view remains. That axis points from the scene back to the eye, about (0, -0.707,
		// 0.707), so v3PickDirection is opposite to v3RayDirection.
		EXPECT_NEAR(c_rk.v3PickDirection.x, c_rkInv.m[2][0], EPS);
		EXPECT_NEAR(c_rk.v3PickDirection.y, c_rkInv.m[2][1], EPS);
		EXPECT_NEAR(c_rk.v3PickDirection.z, c_rkInv.m[2][2], EPS);
		EXPECT_NEAR(c_rk.v3RayDirection.x, c_pk->GetView().x, EPS);
		EXPECT_NEAR(c_rk.v3RayDirection.y, c_pk->GetView().y, EPS);
		EXPECT_NEAR(c_rk.v3RayDirection.z, c_pk->GetView().z, EPS);
		EXPECT_NEAR(c_rk.v3PickOrigin.y, -100.0f, 1e-3f);
		EXPECT_NEAR(c_rk.v3PickOrigin.z, 100.0f, 1e-3f);
		EXPECT_EQ(c_rk.fRayLength, 51200.0f);
		// The end lies near y = 36104, where neighbouring floats are about 0.004 apart, so EPS
		// would be too strict.
		EXPECT_NEAR(c_rk.v3RayEnd.y, -100.0f + c_rk.v3RayDirection.y * 51200.0f, 0.05f);

		float x = 1, y = 1, z = 1;
		ASSERT_TRUE(m_kScreen.GetCursorPosition(&x, &y, &z));
		// From (0, -100, 100) the ray drops 100 while it advances 100 in y, so it reaches height 0
		// at the origin.
		EXPECT_NEAR(x, 0.0f, 1e-2f);
		EXPECT_NEAR(y, 0.0f, 1e-2f);
		EXPECT_NEAR(z, 0.0f, 1e-2f);
	}

	TEST_F(ScreenTest, ProjectingTheTargetGivesTheViewportCentre)
	{
		struct SCase { const char* c_szName; SGraphicViewport kViewport; float fX, fY; };
		// The target is on the view axis, so it projects to the viewport's centre whatever its
		// aspect: 100 + 200/2 = 200 and 50 + 100/2 = 100 for the offset one.
		const SCase c_akCases[] = {
			{"whole screen", {0, 0, 800, 600, 0.0f, 1.0f}, 400.0f, 300.0f},
			{"offset viewport", {100, 50, 200, 100, 0.0f, 1.0f}, 200.0f, 100.0f},
		};
		LookDown();
		for (const SCase& c : c_akCases)
		{
			SCOPED_TRACE(c.c_szName);
			CGraphicBase::ms_kViewport = c.kViewport;
			float x = 0, y = 0, z = 0;
			m_kScreen.ProjectPosition(0, 0, 0, &x, &y, &z);
			EXPECT_NEAR(x, c.fX, 1e-2f);
			EXPECT_NEAR(y, c.fY, 1e-2f);
			// Strictly between the planes: the target is about 141 from the eye, with near at 10
			// and far at 10000.
			EXPECT_GT(z, 0.0f);
			EXPECT_LT(z, 1.0f);
		}
	}

	TEST_F(ScreenTest, FrustumContainsTheTargetAndNotWhatIsBehind)
	{
		LookDown();
		// Must come before GetFrustum, which hands out the frustum stored by this call.
		ASSERT_TRUE(m_kScreen.BuildViewFrustum());
		EXPECT_NE(CScreen::GetFrustum().ViewVolumeTest(SVector3{0, 0, 0}, 5.0f), CFrustum::VIEW_OUTSIDE);
		// This point continues the line of sight about 424 units behind the eye, far more than the
		// radius of 5 can bridge.
		EXPECT_EQ(CScreen::GetFrustum().ViewVolumeTest(SVector3{0, -400, 400}, 5.0f), CFrustum::VIEW_OUTSIDE);
	}

	TEST_F(ScreenTest, AroundCameraSnapshotsTheWorld)
	{
		SMatrix kWorld;
		MatrixTranslation(&kWorld, 5, 6, 7);
		// Set before the camera call, which takes the snapshot. SetUp left the snapshot at
		// identity, so a missed copy would show.
		STATEMANAGER.SetTransform(D3DTS_WORLD, &kWorld);
		ASSERT_TRUE(m_kScreen.SetAroundCamera(1000, 0, 0, 50));
		const CCamera* c_pk = m_kCameras.GetCurrentCamera();
		EXPECT_NEAR(c_pk->GetTarget().z, 50.0f, EPS);
		EXPECT_TRUE(CGraphicBase::ms_kWorldSnapshot == kWorld);
		SMatrix kExpected;
		// World comes first because vectors are rows. Exact comparison works as long as both sides
		// multiply the same matrices in this order.
		MatrixMultiply(&kExpected, kWorld, CGraphicBase::ms_kView);
		EXPECT_TRUE(CGraphicBase::ms_kWorldView == kExpected);
	}

	TEST_F(ScreenTest, GammaChangesNothing)
	{
		const uint32_t c_uVersion = STATEMANAGER.GetVersionCounter();
		const uint32_t c_dwDiffuse = CGraphicBase::ms_dwDiffuseColor;
		const SMatrix c_kProj = CGraphicBase::ms_kProjection;
		m_kScreen.SetGamma(2.0f);
		EXPECT_EQ(STATEMANAGER.GetVersionCounter(), c_uVersion);
		EXPECT_EQ(CGraphicBase::ms_dwDiffuseColor, c_dwDiffuse);
		EXPECT_TRUE(CGraphicBase::ms_kProjection == c_kProj);
	}

	TEST_F(ScreenTest, DiffuseColourIsPackedARGB)
	{
		struct SCase { float r, g, b, a; uint32_t dwExpected; };
		const SCase c_akCases[] = {
			{1, 0, 0, 1, 0xFFFF0000},
			{0, 1, 0, 0.5f, 0x7F00FF00},
			{0, 0, 1, 0, 0x000000FF},
		};
		for (const SCase& c : c_akCases)
		{
			// Channels are truncated, not rounded: 0.5 * 255 = 127.5 gives 0x7F. Alpha takes the
			// top byte, then red, green and blue.
			m_kScreen.SetDiffuseColor(c.r, c.g, c.b, c.a);
			EXPECT_EQ(CGraphicBase::ms_dwDiffuseColor, c.dwExpected);
		}
	}

	TEST_F(ScreenTest, TranslateMatrixStackAppliesAfterTheTop)
	{
		MatrixScaling(&m_vecStack.back(), 2, 2, 2);
		m_kScreen.TranslateMatrixStack(1, 2, 3);
		SVector3 k;
		// Scaling comes first, then the move: 1 * 2 + 1 = 3, and likewise 4 and 5. The opposite
		// order would give 4, 6 and 8.
		Vec3TransformCoord(&k, SVector3{1, 1, 1}, m_vecStack.back());
		EXPECT_NEAR(k.x, 3.0f, EPS);
		EXPECT_NEAR(k.y, 4.0f, EPS);
		EXPECT_NEAR(k.z, 5.0f, EPS);
		CGraphicBase::ms_pvecMatrixStack = nullptr;
		m_kScreen.TranslateMatrixStack(1, 2, 3);	// no stack: nothing
	}

	TEST_F(ScreenTest, OmniLightPresets)
	{
		m_kScreen.SetOmniLight();
		SD3DMaterial kMat;
		STATEMANAGER.GetMaterial(&kMat);
		EXPECT_EQ(kMat.Ambient.r, 0.3f);
		EXPECT_EQ(kMat.Emissive.g, 0.1f);
		const std::vector<SD3DLight>& c_rvec = STATEMANAGER.GetLights();
		// An ASSERT, because the checks below index both lights.
		ASSERT_GE(c_rvec.size(), 2u);
		// In Direct3D type 2 is a spot light and type 1 a point light. The spot's Phi of 0.785398
		// is a quarter of pi, a full outer cone of 45 degrees.
		EXPECT_EQ(c_rvec[0].Type, 2);
		EXPECT_EQ(c_rvec[0].Range, 500.0f);
		EXPECT_EQ(c_rvec[0].Attenuation1, 0.005f);
		EXPECT_NEAR(c_rvec[0].Phi, 0.785398f, EPS);
		EXPECT_EQ(c_rvec[1].Type, 1);
		EXPECT_EQ(c_rvec[1].Position.y, 200.0f);
		EXPECT_EQ(c_rvec[1].Attenuation0, 0.1f);
		EXPECT_NE(STATEMANAGER.GetLightEnables()[0], 0u);
		EXPECT_NE(STATEMANAGER.GetLightEnables()[1], 0u);
	}
}
