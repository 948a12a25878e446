// The immediate primitives of the screen drawn through the state cache and the bridge onto
// llvmpipe: the vertices each one builds, the stage guard, the cube's WORLD transform, the
// circle, and a golden scene under a perspective and an orthographic camera.
#include "tests/graphics/RenderFixture.h"

#include "render_bridge/BgfxBuffer.h"
#include "render_bridge/BgfxTexture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using namespace rendertest;

namespace
{
	// Has to match the leading bytes of SPDTVertex, because StreamPositions copies them over it
	// directly.
	struct SXYZ { float x, y, z; };

	// The positions of the first uCount vertices of stream 0.
	std::vector<SXYZ> StreamPositions(uint32_t uCount)
	{
		std::vector<SXYZ> vec;
		// An unbound or too small buffer gives an empty vector, so callers assert on the size
		// before they index it.
		SBgfxBuffer* pk = STATEMANAGER.GetStream(0).pkBuffer;
		if (!pk || pk->GetSize() < uCount * sizeof(SPDTVertex))
			return vec;
		vec.resize(uCount);
		// The step is a whole SPDTVertex, but just the position at its start is copied.
		for (uint32_t i = 0; i < uCount; ++i)
			std::memcpy(&vec[i], pk->GetMirror() + i * sizeof(SPDTVertex), sizeof(SXYZ));
		return vec;
	}

	class PrimitiveRender : public CSceneRenderTest
	{
	protected:
		// gtest constructs the fixture before it calls SetUp, so the size is already in place
		// there.
		PrimitiveRender() { m_uWidth = m_uHeight = 128; }
	};

	TEST_F(PrimitiveRender, EachPrimitiveBuildsItsVertices)
	{
		struct SCase
		{
			const char*           c_szName;
			std::function<void()> fnDraw;
			std::vector<SXYZ>     vecExpected;
		};
		// The draws are stored as callables and run later, inside the frame. The bars list the
		// left pair of corners and then the right pair. The quad swaps its two middle arguments to
		// reach the same order: corners a, b, c, d are stored as a, c, b, d. In the 3D bar z goes
		// with y, so (1, 5, 6) follows (1, 2, 3).
		const std::vector<SCase> c_vecCases = {
			{"line", [&] { m_kScreen.RenderLine(1, 2, 3, 4, 0.5f); }, {{1, 2, 0.5f}, {3, 4, 0.5f}}},
			{"box2d ends its bottom line at 21", [&] { m_kScreen.RenderBox2d(10, 10, 20, 20, 0); },
			 {{10, 10, 0}, {20, 10, 0}, {10, 10, 0}, {10, 20, 0}, {20, 10, 0}, {20, 20, 0}, {10, 20, 0}, {21, 20, 0}}},
			{"bar2d corners at -0.5 and 9.5", [&] { m_kScreen.RenderBar2d(0, 0, 10, 10, 0); },
			 {{-0.5f, -0.5f, 0}, {-0.5f, 9.5f, 0}, {9.5f, -0.5f, 0}, {9.5f, 9.5f, 0}}},
			{"bar3d", [&] { m_kScreen.RenderBar3d(1, 2, 3, 4, 5, 6); }, {{1, 2, 3}, {1, 5, 6}, {4, 2, 3}, {4, 5, 6}}},
			{"quad3d", [&] { m_kScreen.RenderQuad3d({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}); }, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}},
			{"gradation bar", [&] { m_kScreen.RenderGradationBar(0, 0, 1, 2, 3, 1, 0xFFFF0000, 0xFF0000FF); }, {{0, 0, 1}, {0, 3, 1}, {2, 0, 1}, {2, 3, 1}}},
		};
		BeginFrame();
		for (const SCase& c : c_vecCases)
		{
			SCOPED_TRACE(c.c_szName);
			// Counts are compared as differences, since the earlier cases of the frame have
			// already raised the counter. One more draw also shows that the four lines of the box
			// go out together.
			const uint32_t c_uBefore = Bgfx::GetDrawCounters().uStateManagerDraws;
			c.fnDraw();
			EXPECT_EQ(Bgfx::GetDrawCounters().uStateManagerDraws, c_uBefore + 1);
			uint32_t dwFVF = 0;
			STATEMANAGER.GetFVF(&dwFVF);
			EXPECT_EQ(dwFVF, 0x142u);
			// Stream 0 has to be read before the next case draws and puts its own vertices there.
			const std::vector<SXYZ> c_vec = StreamPositions(uint32_t(c.vecExpected.size()));
			ASSERT_EQ(c_vec.size(), c.vecExpected.size());
			// The coordinates are whole numbers or halves, which floats hold exactly, so they are
			// compared without a tolerance.
			for (size_t i = 0; i < c_vec.size(); ++i)
			{
				EXPECT_EQ(c_vec[i].x, c.vecExpected[i].x) << "vertex " << i;
				EXPECT_EQ(c_vec[i].y, c.vecExpected[i].y) << "vertex " << i;
				EXPECT_EQ(c_vec[i].z, c.vecExpected[i].z) << "vertex " << i;
			}
		}
		EndFrameAndCapture();
	}

	TEST_F(PrimitiveRender, FlatGradationBarDrawsNothing)
	{
		struct SCase { const char* c_szName; float sx, sy, ex, ey; };
		const SCase c_akCases[] = {{"no width", 5, 0, 5, 10}, {"no height", 0, 5, 10, 5}};
		BeginFrame();
		for (const SCase& c : c_akCases)
		{
			SCOPED_TRACE(c.c_szName);
			// A bar without area has to give up before it takes a ring buffer, so the ring
			// position is checked as well as the draw count.
			const uint32_t c_uRing = CGraphicBase::ms_uPDTRingPosition;
			const uint32_t c_uDraws = Bgfx::GetDrawCounters().uStateManagerDraws;
			m_kScreen.RenderGradationBar(c.sx, c.sy, 0, c.ex, c.ey, 0, 0xFFFFFFFF, 0xFF000000);
			EXPECT_EQ(CGraphicBase::ms_uPDTRingPosition, c_uRing);
			EXPECT_EQ(Bgfx::GetDrawCounters().uStateManagerDraws, c_uDraws);
		}
		EndFrameAndCapture();
	}

	TEST_F(PrimitiveRender, TexturingStageIsPureDiffuseDuringTheDrawAndRestoredAfter)
	{
		BeginFrame(0xFF000000);
		// Stage 0 is first set to multiply texture and diffuse, a setup that differs from pure
		// diffuse in each state read back below.
		STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
		m_kScreen.SetDiffuseColor(0.0f, 1.0f, 0.0f);
		m_kScreen.RenderBar3d(-1, -1, 0.5f, 1, 1, 0.5f);
		SRGBImage k = EndFrameAndCapture();
		ASSERT_FALSE(k.vecRGB.empty());
		// The frame starts from opaque black, which has no green, so 255 here shows that the bar
		// covered the pixel in its diffuse colour.
		EXPECT_NEAR(k.At(32, 32)[0], 0, 2);
		EXPECT_NEAR(k.At(32, 32)[1], 255, 2);
		uint32_t dw = 0;
		// The guard must hand back the caller's values, or later textured draws would lose their
		// texture.
		STATEMANAGER.GetTextureStageState(0, D3DTSS_COLOROP, &dw);
		EXPECT_EQ(dw, uint32_t(D3DTOP_MODULATE));
		STATEMANAGER.GetTextureStageState(0, D3DTSS_COLORARG1, &dw);
		EXPECT_EQ(dw, uint32_t(D3DTA_TEXTURE));
		STATEMANAGER.GetTextureStageState(0, D3DTSS_ALPHAOP, &dw);
		EXPECT_EQ(dw, uint32_t(D3DTOP_MODULATE));
		STATEMANAGER.GetTextureStageState(0, D3DTSS_ALPHAARG1, &dw);
		EXPECT_EQ(dw, uint32_t(D3DTA_TEXTURE));
	}

	TEST_F(PrimitiveRender, CubeLeavesTheWorldAtTheStackTop)
	{
		SMatrix kTop;
		// A top that is not the identity tells a world put back to the stack top from one merely
		// reset to the identity.
		MatrixTranslation(&kTop, 3, 4, 5);
		CGraphicBase::ms_pvecMatrixStack->back() = kTop;
		BeginFrame();
		const uint32_t c_uDraws = Bgfx::GetDrawCounters().uStateManagerDraws;
		m_kScreen.RenderCube(0, 0, 0, 1, 1, 1);
		EXPECT_EQ(Bgfx::GetDrawCounters().uStateManagerDraws, c_uDraws + 1);
		SMatrix kWorld;
		STATEMANAGER.GetTransform(D3DTS_WORLD, &kWorld);
		EXPECT_TRUE(kWorld == kTop);
		EXPECT_EQ(STATEMANAGER.GetIndices().pkBuffer, CGraphicBase::ms_apkSharedIndexBuffers[6]);
		// An indexed cube needs each corner once, so eight vertices are enough.
		const std::vector<SXYZ> c_vec = StreamPositions(8);
		ASSERT_EQ(c_vec.size(), 8u);
		// The bits of the corner number choose the far side in x, y and z: 5 is binary 101, which
		// gives (1, 0, 1).
		EXPECT_EQ(c_vec[5].x, 1.0f);	// corner 5: bits 0 and 2
		EXPECT_EQ(c_vec[5].y, 0.0f);
		EXPECT_EQ(c_vec[5].z, 1.0f);
		EndFrameAndCapture();
		// The stack is reached through a static pointer, so the translation is taken off again
		// here.
		CGraphicBase::ms_pvecMatrixStack->back() = SMatrix::Identity();
	}

	TEST_F(PrimitiveRender, FourSegmentCircleIsASquareFacingTheCamera)
	{
		// The camera looks along +y with z up, so a circle facing it lies in an xz plane and keeps
		// the y of its centre.
		ASSERT_TRUE(m_kScreen.SetEyeCamera(0, -10, 0, 0, 0, 0, 0, 0, 1));
		BeginFrame();
		const uint32_t c_uDraws = Bgfx::GetDrawCounters().uStateManagerDraws;
		m_kScreen.RenderCircle3d(1, 2, 3, 2.0f, 4);
		// Each of the four segments is a draw of its own, which is why the stream afterwards holds
		// one line of two points.
		EXPECT_EQ(Bgfx::GetDrawCounters().uStateManagerDraws, c_uDraws + 4);
		const std::vector<SXYZ> c_vec = StreamPositions(2);	// the closing line: point 3 to point 0
		ASSERT_EQ(c_vec.size(), 2u);
		// Neighbouring points are 90 degrees apart on a radius of 2, so the side of the square is
		// 2 · √2, about 2.83.
		const float c_fSide = std::sqrt((c_vec[0].x - c_vec[1].x) * (c_vec[0].x - c_vec[1].x) + (c_vec[0].y - c_vec[1].y) * (c_vec[0].y - c_vec[1].y) +
		                                (c_vec[0].z - c_vec[1].z) * (c_vec[0].z - c_vec[1].z));
		EXPECT_NEAR(c_fSide, 2.0f * std::sqrt(2.0f), 1e-4f);
		EXPECT_NEAR(c_vec[0].y, 2.0f, 1e-4f);	// in the plane facing a camera that looks along +y
		EXPECT_NEAR(c_vec[1].y, 2.0f, 1e-4f);
		EndFrameAndCapture();
		m_kScreen.RenderCircle3d(0, 0, 0, 1, 0);	// no segments: nothing
	}

	TEST_F(PrimitiveRender, NullMeshDrawsNothing)
	{
		BeginFrame();
		const uint32_t c_uDraws = Bgfx::GetDrawCounters().uStateManagerDraws;
		m_kScreen.RenderPrimitiveMesh(nullptr, nullptr, 0, 0, 0, 1, 3);
		EXPECT_EQ(Bgfx::GetDrawCounters().uStateManagerDraws, c_uDraws);
		m_kScreen.RenderCylinder(nullptr, 0, 0, 0, 1, 5, 3);
		// A null first argument does not stop RenderCylinder, which still adds one draw.
		EXPECT_EQ(Bgfx::GetDrawCounters().uStateManagerDraws, c_uDraws + 1);
		EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_FILLMODE), 3u);	// fill mode back to solid
		EndFrameAndCapture();
	}

	// Lines, outlines, bars, cubes and both debug meshes in perspective, then boxes and bars of
	// the orthographic camera in front.
	TEST_F(PrimitiveRender, GoldenSceneUnderPerspectiveAndOrtho)
	{
		// This call takes the place of BeginFrame; what follows is added to the same frame.
		ASSERT_TRUE(BeginCubeOnFloor(0.8f, 0.2f, 0.2f));
		m_kScreen.SetDiffuseColor(1.0f, 1.0f, 0.0f);
		// Five lines, at x = -4, -2, 0, 2 and 4. They are lifted to z 0.01 so that they do not
		// compete in depth with a surface at z 0.
		for (int i = -4; i <= 4; i += 2)
			m_kScreen.RenderLine3d(float(i), -4, 0.01f, float(i), 4, 0.01f);
		m_kScreen.SetDiffuseColor(0.0f, 1.0f, 1.0f);
		m_kScreen.RenderBox3d(-3, 3, 0.01f, 3, 3, 3);	// an upright outline at the back
		m_kScreen.RenderCircle3d(0, 0, 4, 1.5f, 16);
		// The colour for the meshes is set through the texture factor, not through SetDiffuseColor
		// as for the lines.
		STATEMANAGER.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF4060FF);
		m_kScreen.RenderPrimitiveMesh(CGraphicBase::ms_pkSphereMesh, nullptr, 3, -2, 1, 0.8f, 3);
		STATEMANAGER.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFF8000);
		m_kScreen.RenderCylinder(nullptr, -3, -2, 1, 0.6f, 2, 2);	// wire frame

		// Orthographic: one unit a pixel, centred, interface elements in front of the scene.
		SetInterfaceView();
		// Without the depth test the scene cannot hide the interface elements; drawing order alone
		// decides what is in front.
		STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 0);
		m_kScreen.SetDiffuseColor(0.2f, 0.2f, 0.9f);
		m_kScreen.RenderBar2d(-30, 20, -10, 30, 0);
		m_kScreen.SetDiffuseColor(1.0f, 1.0f, 1.0f);
		m_kScreen.RenderBox2d(-31, 19, -9, 30, 0);
		m_kScreen.RenderGradationBar(12, 20, 0, 30, 30, 0, 0xFFFF0000, 0xFF0000FF);
		m_kScreen.SetDiffuseColor(0.9f, 0.9f, 0.2f);
		m_kScreen.RenderRoundBar(10, -30, 30, -20, 0);
		SRGBImage k = EndFrameAndCapture();
		EXPECT_TRUE(MatchesGolden(k, "primitive_scene"));
		// As many draws were submitted as the state cache counted, so none was dropped on the way.
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, Bgfx::GetDrawCounters().uStateManagerDraws);
	}
}
