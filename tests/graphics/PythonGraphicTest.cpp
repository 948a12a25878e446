// The script graphics object over the state cache, the camera manager and a fixed-step timer,
// without a device: the state stack, viewports, the script camera and its shake, the render
// presets, the matrix stack and projection to viewport pixels.
#include "graphics/PythonGraphic.h"

#include "base/Timer.h"
#include "graphics/Camera.h"
#include "graphics/StateManager.h"
#include "render_bridge/BgfxBridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
	// The depth range is expected to be 0 to 1 whatever the rectangle.
	void ExpectViewport(const SGraphicViewport& v, int32_t x, int32_t y, int32_t w, int32_t h)
	{
		EXPECT_EQ(v.iX, x);
		EXPECT_EQ(v.iY, y);
		EXPECT_EQ(v.iWidth, w);
		EXPECT_EQ(v.iHeight, h);
		EXPECT_EQ(v.fMinZ, 0.0f);
		EXPECT_EQ(v.fMaxZ, 1.0f);
	}

	// Builds the objects the script graphics need and fills the static fields of CGraphicBase with
	// known values. Those statics outlive a test, so SetUp writes them anew each time and nothing
	// depends on the order of the tests.
	class PythonGraphicTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// The tests move the clock themselves, so the end of a shake does not hang on real
			// time.
			m_kTimer.SetFixedStep();
			m_kTimer.AdjustTime(5000);
			CGraphicBase::ms_iWidth = 800;
			CGraphicBase::ms_iHeight = 600;
			// The back buffer differs from the 800 by 600 interface size on purpose of comparison:
			// code that takes one for the other gives wrong numbers.
			CGraphicBase::ms_iBackBufferWidth = 1024;
			CGraphicBase::ms_iBackBufferHeight = 768;
			CGraphicBase::ms_kViewport = SGraphicViewport{0, 0, 1024, 768, 0.0f, 1.0f};
			CGraphicBase::ms_kWorldSnapshot = SMatrix::Identity();
			CGraphicBase::ms_kView = SMatrix::Identity();
			CGraphicBase::ms_pvecMatrixStack = &m_vecStack;
			m_vecStack.assign(1, SMatrix::Identity());
			m_kGraphic.InitScreenEffect();
		}
		void TearDown() override
		{
			// The pointer refers to a member of this fixture and would dangle once the fixture is
			// destroyed.
			CGraphicBase::ms_pvecMatrixStack = nullptr;
			Bgfx::SetViewportOverride(SBgfxViewport{});
			// The shake values are static, so one left running would carry over into the next
			// test.
			m_kGraphic.InitScreenEffect();
		}

		// Dereferences the current camera, so call it only while there is one.
		const CCamera& Camera() const { return *m_kCameras.GetCurrentCamera(); }

		CTimer               m_kTimer;
		// The tests reach the state cache through STATEMANAGER rather than by this name. Members
		// are built in this order and destroyed in reverse, so it exists for the whole life of
		// m_kGraphic.
		CStateManager        m_kStates;
		CCameraManager       m_kCameras;
		std::vector<SMatrix> m_vecStack;
		CPythonGraphic       m_kGraphic;
	};

	TEST_F(PythonGraphicTest, PopStateRestoresThePushedProjection)
	{
		m_kGraphic.SetPerspective(30.0f, 4.0f / 3.0f, 100.0f, 10000.0f);
		const SMatrix c_kPerspective = CGraphicBase::ms_kProjection;
		m_kGraphic.PushState();
		m_kGraphic.SetOrtho2d(800.0f, 600.0f, 1000.0f);
		// If both projections were equal, the check after the pop would prove nothing.
		ASSERT_FALSE(CGraphicBase::ms_kProjection == c_kPerspective);

		m_kGraphic.PopState();
		EXPECT_TRUE(CGraphicBase::ms_kProjection == c_kPerspective);
		SMatrix k;
		// The projection is kept twice, in the static field and in the state cache, and a pop has
		// to bring back both.
		STATEMANAGER.GetTransform(D3DTS_PROJECTION, &k);
		EXPECT_TRUE(k == c_kPerspective);

		// An empty stack: nothing changes.
		m_kGraphic.SetOrtho2d(800.0f, 600.0f, 1000.0f);
		const SMatrix c_kOrtho = CGraphicBase::ms_kProjection;
		m_kGraphic.PopState();
		EXPECT_TRUE(CGraphicBase::ms_kProjection == c_kOrtho);
	}

	TEST_F(PythonGraphicTest, ViewportIsSetInPixelsAndRestoredOneLevel)
	{
		const float w = float(CGraphicBase::ms_iBackBufferWidth), h = float(CGraphicBase::ms_iBackBufferHeight);
		m_kGraphic.SetViewport(w * 0.5f, h * 0.5f, w * 0.5f, h * 0.5f);
		ExpectViewport(CGraphicBase::ms_kViewport, 512, 384, 512, 384);
		SBgfxViewport kBridge;
		// The bridge must receive the same rectangle as the static field, or drawing and
		// projection would disagree.
		Bgfx::GetCurrentViewport(&kBridge);
		EXPECT_EQ(kBridge.dwX, 512u);
		EXPECT_EQ(kBridge.dwY, 384u);
		EXPECT_EQ(kBridge.dwWidth, 512u);
		EXPECT_EQ(kBridge.dwHeight, 384u);
		m_kGraphic.RestoreViewport();
		ExpectViewport(CGraphicBase::ms_kViewport, 0, 0, 1024, 768);

		// A second set overwrites the kept one.
		m_kGraphic.SetViewport(10.7f, 20.2f, 100.9f, 50.0f);
		ExpectViewport(CGraphicBase::ms_kViewport, 10, 20, 100, 50);
		// This call keeps (10, 20, 100, 50), so the restore returns there and not to the full back
		// buffer.
		m_kGraphic.SetViewport(0.0f, 0.0f, 64.0f, 64.0f);
		m_kGraphic.RestoreViewport();
		ExpectViewport(CGraphicBase::ms_kViewport, 10, 20, 100, 50);
	}

	TEST_F(PythonGraphicTest, ViewportRefusesNegativeAndNonFinitePixels)
	{
		const float c_fNaN = std::numeric_limits<float>::quiet_NaN(), c_fInf = std::numeric_limits<float>::infinity();
		// Converting NaN or an infinity to an integer is undefined in C++, so the values have to
		// be limited before the cast. Negative values and NaN become 0; for +infinity the test
		// asks only for a positive width.
		m_kGraphic.SetViewport(-5.0f, c_fNaN, c_fInf, -c_fInf);
		EXPECT_EQ(CGraphicBase::ms_kViewport.iX, 0);
		EXPECT_EQ(CGraphicBase::ms_kViewport.iY, 0);
		EXPECT_GT(CGraphicBase::ms_kViewport.iWidth, 0);
		EXPECT_EQ(CGraphicBase::ms_kViewport.iHeight, 0);
	}

	TEST_F(PythonGraphicTest, PositionCameraPutsTheTargetOnThePointWithThePitchLimited)
	{
		// The first call sits exactly on the limit of 80 degrees and supplies the eye position
		// that the call with 120 must reproduce.
		m_kGraphic.SetPositionCamera(100.0f, 200.0f, 300.0f, 1000.0f, 80.0f, 30.0f);
		const SVector3 c_kEyeAt80 = Camera().GetEye();
		EXPECT_NEAR(Camera().GetPitch(), 80.0f, 1e-3f);

		m_kGraphic.SetPositionCamera(100.0f, 200.0f, 300.0f, 1000.0f, 120.0f, 30.0f);
		EXPECT_NEAR(Camera().GetPitch(), 80.0f, 1e-3f);
		EXPECT_NEAR(Camera().GetDistance(), 1000.0f, 1e-2f);
		EXPECT_FLOAT_EQ(Camera().GetTarget().x, 100.0f);
		EXPECT_FLOAT_EQ(Camera().GetTarget().y, 200.0f);
		EXPECT_FLOAT_EQ(Camera().GetTarget().z, 300.0f);
		EXPECT_NEAR(Camera().GetEye().x, c_kEyeAt80.x, 1e-3f);
		EXPECT_NEAR(Camera().GetEye().y, c_kEyeAt80.y, 1e-3f);
		EXPECT_NEAR(Camera().GetEye().z, c_kEyeAt80.z, 1e-3f);
		EXPECT_TRUE(CGraphicBase::ms_kView == Camera().GetViewMatrix());

		// Without a current camera nothing is placed.
		m_kCameras.SetCurrentCamera(9);
		m_kGraphic.SetPositionCamera(0.0f, 0.0f, 0.0f, 500.0f, 10.0f, 0.0f);
		EXPECT_TRUE(CGraphicBase::ms_kView == m_kCameras.GetCamera(1)->GetViewMatrix());
	}

	TEST_F(PythonGraphicTest, ShakeMovesTheTargetByTenthsBelowThePowerUntilTheEndTime)
	{
		m_kGraphic.SetScreenShake(m_kTimer.GetMilliseconds() + 1000, 50);
		float fLargest = 0.0f;
		for (int i = 0; i < 200; ++i)
		{
			// The camera aims at the origin, so the target read back is the shake offset itself.
			m_kGraphic.SetPositionCamera(0.0f, 0.0f, 0.0f, 1000.0f, 30.0f, 0.0f);
			for (float f : {Camera().GetTarget().x, Camera().GetTarget().y, Camera().GetTarget().z})
			{
				// A power of 50 allows 0 to 49 tenths on each axis, that is 0.0 to 4.9 and never
				// negative.
				ASSERT_GE(f, 0.0f);
				ASSERT_LE(f, 4.9f + 1e-4f);
				ASSERT_NEAR(f * 10.0f, std::round(f * 10.0f), 1e-3f);	// whole tenths
				fLargest = std::max(fLargest, f);
			}
		}
		// 200 rounds of three axes give 600 samples, enough to expect one from the upper end of
		// the range.
		EXPECT_GT(fLargest, 4.0f);	// tenths, not whole units

		m_kTimer.AdjustTime(1000);	// the end time itself is past the shake
		m_kGraphic.SetPositionCamera(0.0f, 0.0f, 0.0f, 1000.0f, 30.0f, 0.0f);
		EXPECT_EQ(Camera().GetTarget().x, 0.0f);
		EXPECT_EQ(Camera().GetTarget().y, 0.0f);
		EXPECT_EQ(Camera().GetTarget().z, 0.0f);

		m_kGraphic.SetScreenShake(m_kTimer.GetMilliseconds() + 1000, 50);
		// Ends a shake whose end time is still ahead.
		m_kGraphic.InitScreenEffect();
		EXPECT_EQ(CPythonGraphic::GetShakeEndTime(), 0u);
		EXPECT_EQ(CPythonGraphic::GetShakePower(), 0);
	}

	TEST_F(PythonGraphicTest, RenderPresetsReadBackFromTheStateCache)
	{
		struct SCase { const char* c_szName; std::function<uint32_t()> fnRead; uint32_t dwInterface, dwGame; };
		// These helpers return a callable that reads the state when it is called, so one table
		// serves both presets. The inner lambdas capture by value, because the parameters are gone
		// by the time they run.
		auto rs   = [](uint32_t s) { return [s] { return STATEMANAGER.GetRenderState(s); }; };
		auto samp = [](uint32_t s) { return [s] { return STATEMANAGER.GetSamplerState(0, s); }; };
		auto tss  = [](uint32_t st, uint32_t s) { return [st, s] { uint32_t v = 0; STATEMANAGER.GetTextureStageState(st, s, &v); return v; }; };
		const SCase c_akCases[] = {
			{"min filter", samp(D3DSAMP_MINFILTER), 0, 2},
			{"mag filter", samp(D3DSAMP_MAGFILTER), 0, 2},
			{"mip filter", samp(D3DSAMP_MIPFILTER), 0, 2},
			{"alpha blend", rs(D3DRS_ALPHABLENDENABLE), 1, 0},
			{"lighting", rs(D3DRS_LIGHTING), 0, 1},
			{"source blend", rs(D3DRS_SRCBLEND), 5, 5},
			{"destination blend", rs(D3DRS_DESTBLEND), 6, 6},
			{"stage 0 colour arg 1", tss(0, D3DTSS_COLORARG1), 2, 2},
			{"stage 0 colour arg 2", tss(0, D3DTSS_COLORARG2), 1, 1},
			{"stage 0 colour op", tss(0, D3DTSS_COLOROP), 4, 4},
			{"stage 0 alpha arg 1", tss(0, D3DTSS_ALPHAARG1), 2, 2},
			{"stage 0 alpha arg 2", tss(0, D3DTSS_ALPHAARG2), 1, 1},
			{"stage 0 alpha op", tss(0, D3DTSS_ALPHAOP), 4, 4},
			{"stage 1 colour op", tss(1, D3DTSS_COLOROP), 1, 1},
			{"stage 1 alpha op", tss(1, D3DTSS_ALPHAOP), 1, 1},
		};
		// View and world start from a translation, so finding the identity later proves that the
		// preset wrote it.
		SMatrix kTranslated;
		MatrixTranslation(&kTranslated, 1.0f, 2.0f, 3.0f);
		for (uint32_t dwSlot : {uint32_t(D3DTS_VIEW), uint32_t(D3DTS_WORLD)})
			STATEMANAGER.SetTransform(dwSlot, &kTranslated);

		m_kGraphic.SetInterfaceRenderState();
		for (const SCase& c : c_akCases)
			EXPECT_EQ(c.fnRead(), c.dwInterface) << "interface: " << c.c_szName;
		SMatrix kExpected, k;
		// The interface projection spans the 800 by 600 interface size, not the back buffer, with
		// the origin at the upper left.
		MatrixOrthoOffCenter(&kExpected, 0.0f, 800.0f, 600.0f, 0.0f, 0.0f, m_kGraphic.GetOrthoDepth());
		STATEMANAGER.GetTransform(D3DTS_PROJECTION, &k);
		EXPECT_TRUE(k == kExpected);
		EXPECT_EQ(m_kGraphic.GetOrthoDepth(), 1000.0f);
		for (uint32_t dwSlot : {uint32_t(D3DTS_VIEW), uint32_t(D3DTS_WORLD)})
		{
			STATEMANAGER.GetTransform(dwSlot, &k);
			EXPECT_TRUE(k == SMatrix::Identity()) << "slot " << dwSlot;
		}

		// Runs on top of the interface preset: the three filters, alpha blending and lighting have
		// to change, and the other rows have to hold.
		m_kGraphic.SetGameRenderState();
		for (const SCase& c : c_akCases)
			EXPECT_EQ(c.fnRead(), c.dwGame) << "game: " << c.c_szName;
	}

	TEST_F(PythonGraphicTest, MatrixStackKeepsItsLastMatrixAndRotatesTheTop)
	{
		// Popping the last matrix is ignored, so the stack keeps a top to read.
		m_kGraphic.PopMatrix();
		ASSERT_EQ(m_vecStack.size(), 1u);

		m_kGraphic.PushMatrix();
		// The angle is in degrees and the axis need not have unit length: 90 about (0, 0, 2) takes
		// x to y without scaling. Only the pushed matrix turns; the one below stays the identity.
		m_kGraphic.RotateMatrixStack(90.0f, 0.0f, 0.0f, 2.0f);
		ASSERT_EQ(m_vecStack.size(), 2u);
		SVector3 p;
		Vec3TransformCoord(&p, SVector3{1.0f, 0.0f, 0.0f}, m_vecStack.back());
		EXPECT_NEAR(p.x, 0.0f, 1e-5f);
		EXPECT_NEAR(p.y, 1.0f, 1e-5f);
		EXPECT_TRUE(m_vecStack.front() == SMatrix::Identity());

		m_kGraphic.PopMatrix();
		ASSERT_EQ(m_vecStack.size(), 1u);
		EXPECT_TRUE(m_vecStack.back() == SMatrix::Identity());

		SetIdentityWorldTransform();
		SMatrix k;
		STATEMANAGER.GetTransform(D3DTS_WORLD, &k);
		EXPECT_TRUE(k == SMatrix::Identity());
	}

	TEST_F(PythonGraphicTest, ProjectionUnderTheInterfaceOrthoGivesViewportPixels)
	{
		struct SCase { SGraphicViewport kViewport; float fX, fY; };
		// In the full viewport the interface point is its own pixel. In the second one it is
		// halved to (100, 75) and moved by the corner (100, 50), giving (200, 125).
		const SCase c_akCases[] = {
			{{0, 0, 800, 600, 0.0f, 1.0f}, 200.0f, 150.0f},
			{{100, 50, 400, 300, 0.0f, 1.0f}, 200.0f, 125.0f},
		};
		m_kGraphic.SetOrtho2d(800.0f, 600.0f, 1000.0f);
		for (const SCase& c : c_akCases)
		{
			// Written directly to the field that the projection reads. SetUp left the view and
			// world as identity, so only the orthographic projection and this rectangle act on the
			// point.
			CGraphicBase::ms_kViewport = c.kViewport;
			float x = 0.0f, y = 0.0f;
			m_kGraphic.ProjectPosition(200.0f, 150.0f, 0.0f, &x, &y);
			EXPECT_NEAR(x, c.fX, 1e-3f);
			EXPECT_NEAR(y, c.fY, 1e-3f);
		}
	}
}
