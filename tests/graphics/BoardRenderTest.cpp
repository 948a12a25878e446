// Interface boards drawn through the batch, the state cache and the bridge onto llvmpipe, in
// front of a perspective primitive scene: a depth pass lets a board appended behind another,
// but drawn after it, stay hidden where they overlap.
#include "tests/graphics/RenderFixture.h"

#include "graphics/BoardBatch.h"
#include "graphics/Camera.h"
#include "graphics/GraphicTexture.h"
#include "graphics/Screen.h"

#include <vector>

using namespace rendertest;

namespace
{
	enum : uint32_t
	{
		RS_ZENABLE = 7, RS_ZWRITEENABLE = 14, RS_CULLMODE = 22, RS_LIGHTING = 137,
		TSS_COLOROP = 1, TSS_COLORARG1 = 2, TSS_COLORARG2 = 3, TSS_ALPHAOP = 4, TSS_ALPHAARG1 = 5, TSS_ALPHAARG2 = 6,
		TOP_MODULATE = 4, TA_DIFFUSE = 0, TA_TEXTURE = 2,
	};

	class BoardRender : public CRenderTest
	{
	protected:
		void SetUp() override
		{
			CRenderTest::SetUp();
			STATEMANAGER.SetRenderState(RS_CULLMODE, 1);
			STATEMANAGER.SetRenderState(RS_LIGHTING, 0);
		}

		// A board of one texture from (x0, y0) to (x1, y1) at depth z.
		static void Board(const CGraphicTexture* c_pk, float x0, float y0, float x1, float y1, float z, uint32_t dwColor = 0xFFFFFFFF)
		{
			AppendBoardImage(c_pk, V(x0, y0, z, dwColor, 0, 0), V(x1, y0, z, dwColor, 1, 0), V(x0, y1, z, dwColor, 0, 1),
			                 V(x1, y1, z, dwColor, 1, 1));
		}

		static bool Solid(CGraphicTexture* pk, uint32_t dwARGB)
		{
			const std::vector<uint32_t> c_vec(16, dwARGB);
			return pk->CreateFromPixels(4, 4, c_vec.data());
		}

		CCameraManager m_kCameras;
		CScreen        m_kScreen;
	};

	TEST_F(BoardRender, TextureFromPixelsHasSizeAndBridgeObject)
	{
		CGraphicTexture k;
		ASSERT_TRUE(Solid(&k, 0xFFFF0000));
		EXPECT_FALSE(k.IsEmpty());
		EXPECT_TRUE(k.IsValid());
		EXPECT_EQ(4, k.GetImageDescWidth());
		EXPECT_EQ(4, k.GetImageDescHeight());
		k.SetTextureStage(0);
		EXPECT_EQ(k.GetBridgeTexture(), STATEMANAGER.GetTexture(0));
		STATEMANAGER.SetTexture(0, nullptr);
		k.Destroy();
		EXPECT_TRUE(k.IsEmpty());
		EXPECT_FALSE(k.IsValid());
		EXPECT_EQ(0, k.GetImageDescWidth());
	}

	TEST_F(BoardRender, GoldenBoardsInFrontOfPrimitiveScene)
	{
		CGraphicTexture kRed, kBlue;
		ASSERT_TRUE(Solid(&kRed, 0xFFFF0000));
		ASSERT_TRUE(Solid(&kBlue, 0xFF0000FF));

		BeginFrame(0xFF101010);
		STATEMANAGER.SetRenderState(RS_ZENABLE, 1);
		STATEMANAGER.SetRenderState(RS_ZWRITEENABLE, 1);
		m_kScreen.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
		ASSERT_TRUE(m_kScreen.SetEyeCamera(6, -10, 7, 0, 0, 0, 0, 0, 1));
		STATEMANAGER.SetTransform(TS_WORLD, &CGraphicBase::ms_kIdentity);
		m_kScreen.SetDiffuseColor(0.8f, 0.8f, 0.2f);
		m_kScreen.RenderCube(-1, -1, 0, 1, 1, 2);
		m_kScreen.SetDiffuseColor(0.2f, 0.8f, 0.2f);
		m_kScreen.RenderBar3d(-4, -4, 0, 4, 4, 0);

		// Boards: one unit a pixel, centred, y up; view z 0 to -10 (nearer is closer to 0).
		STATEMANAGER.SetTransform(TS_VIEW, &CGraphicBase::ms_kIdentity);
		STATEMANAGER.SetTransform(TS_WORLD, &CGraphicBase::ms_kIdentity);
		m_kScreen.SetOrtho3d(64.0f, 64.0f, 0.0f, 10.0f);
		STATEMANAGER.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
		STATEMANAGER.SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
		STATEMANAGER.SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
		STATEMANAGER.SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
		STATEMANAGER.SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
		STATEMANAGER.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
		ResetBoardImageCount();
		ASSERT_TRUE(BeginBoardPass(true));
		Board(&kBlue, -4, -8, 20, 8, -5.0f);	// appended first, drawn last, but behind
		Board(&kRed, -20, -8, 4, 8, -1.0f);
		Board(nullptr, -20, 14, 20, 24, -2.0f, 0xFFFFFFFF);	// diffuse only, drawn first
		EndBoardPass();
		SRGBImage k = EndFrameAndCapture();
		ASSERT_FALSE(k.vecRGB.empty());

		struct SProbe { const char* c_szName; uint32_t x, y; uint8_t r, g, b; };
		const SProbe c_akProbes[] = {
			{"red alone", 18, 32, 255, 0, 0},
			{"overlap keeps the nearer red", 32, 32, 255, 0, 0},
			{"blue alone", 46, 32, 0, 0, 255},
		};
		for (const SProbe& c : c_akProbes)
		{
			SCOPED_TRACE(c.c_szName);
			EXPECT_NEAR(k.At(c.x, c.y)[0], c.r, 3);
			EXPECT_NEAR(k.At(c.x, c.y)[1], c.g, 3);
			EXPECT_NEAR(k.At(c.x, c.y)[2], c.b, 3);
		}
		EXPECT_TRUE(MatchesGolden(k, "board_scene"));
		EXPECT_EQ(Bgfx::GetDrawCounters().uSubmitted, Bgfx::GetDrawCounters().uStateManagerDraws);
	}
	// Without depth the batch order alone decides: the texture used first is drawn last, on top.
	TEST_F(BoardRender, OverlapColourFollowsDepthOrDrawOrder)
	{
		CGraphicTexture kRed, kBlue;
		ASSERT_TRUE(Solid(&kRed, 0xFFFF0000));
		ASSERT_TRUE(Solid(&kBlue, 0xFF0000FF));
		struct SCase { const char* c_szName; bool bDepth; uint8_t r, b; };
		const SCase c_akCases[] = {{"depth: the nearer red", true, 255, 0}, {"no depth: blue, used first, drawn last", false, 0, 255}};
		for (const SCase& c : c_akCases)
		{
			SCOPED_TRACE(c.c_szName);
			BeginFrame(0xFF000000);
			STATEMANAGER.SetTransform(TS_VIEW, &CGraphicBase::ms_kIdentity);
			STATEMANAGER.SetTransform(TS_WORLD, &CGraphicBase::ms_kIdentity);
			m_kScreen.SetOrtho3d(64.0f, 64.0f, 0.0f, 10.0f);
			STATEMANAGER.SetRenderState(RS_ZENABLE, 0);
			STATEMANAGER.SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
			STATEMANAGER.SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
			STATEMANAGER.SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
			STATEMANAGER.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
			ResetBoardImageCount();
			ASSERT_TRUE(BeginBoardPass(c.bDepth));
			Board(&kBlue, -4, -8, 20, 8, -5.0f);
			Board(&kRed, -20, -8, 4, 8, -1.0f);
			EndBoardPass();
			EXPECT_EQ(0u, STATEMANAGER.GetRenderState(RS_ZENABLE));
			SRGBImage k = EndFrameAndCapture();
			ASSERT_FALSE(k.vecRGB.empty());
			EXPECT_NEAR(k.At(32, 32)[0], c.r, 3);
			EXPECT_NEAR(k.At(32, 32)[2], c.b, 3);
		}
	}
}
