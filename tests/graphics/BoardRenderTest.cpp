// Interface boards drawn through the batch, the state cache and the bridge onto llvmpipe, in
// front of a perspective primitive scene: a depth pass lets a board appended behind another,
// but drawn after it, stay hidden where they overlap.
#include "tests/graphics/RenderFixture.h"

#include "graphics/BoardBatch.h"
#include "graphics/GraphicTexture.h"

#include <vector>

using namespace rendertest;

namespace
{
	class BoardRender : public CSceneRenderTest
	{
	protected:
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

		ASSERT_TRUE(BeginCubeOnFloor(0.8f, 0.8f, 0.2f));

		// Boards: one unit a pixel, centred, y up; view z 0 to -10 (nearer is closer to 0).
		SetInterfaceView();
		STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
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
			SetInterfaceView();
			STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 0);
			STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
			STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
			STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
			STATEMANAGER.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
			ResetBoardImageCount();
			ASSERT_TRUE(BeginBoardPass(c.bDepth));
			Board(&kBlue, -4, -8, 20, 8, -5.0f);
			Board(&kRed, -20, -8, 4, 8, -1.0f);
			EndBoardPass();
			EXPECT_EQ(0u, STATEMANAGER.GetRenderState(D3DRS_ZENABLE));
			SRGBImage k = EndFrameAndCapture();
			ASSERT_FALSE(k.vecRGB.empty());
			EXPECT_NEAR(k.At(32, 32)[0], c.r, 3);
			EXPECT_NEAR(k.At(32, 32)[2], c.b, 3);
		}
	}
}
