// Trees at distance drawn through the forest pass, the state cache and the inline bridge on
// llvmpipe, headless: beyond nine tree heights only the billboards of the two trees remain,
// each cut from its composite image (written by the image writer), compared with a golden image;
// and the leaves' alpha test of the plain and the shadow-style passes.
#include "tests/graphics/ImageTestSupport.h"
#include "tests/world/TreeTestSupport.h"

#include "base/CRC32.h"
#include "world/SpeedTreeForestDirectX8.h"
#include "world/SpeedTreeWrapper.h"
#include "world/treekit/SpeedTreeRT.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace imagetest;

namespace
{
	// The top-left quarter: a crown over a trunk; the rest clear (a wrapped sample shows nothing).
	SRGBAImage Composite(uint32_t dwCrown, uint32_t dwTrunk)
	{
		SRGBAImage k = Solid(32, 32, 0x00204020);
		for (uint32_t y = 0; y < 16; ++y)
			for (uint32_t x = 0; x < 16; ++x)
			{
				const bool     c_bTrunk = y >= 11 && x >= 6 && x < 10;
				const bool     c_bCrown = !c_bTrunk && y < 11 && (x - 8) * (x - 8) + (y - 6) * (y - 6) < 30;
				const uint32_t c_dw     = c_bTrunk ? dwTrunk : c_bCrown ? dwCrown : 0x00000000;
				uint8_t* p = &k.vecPixels[(size_t(y) * k.uWidth + x) * 4];
				p[0] = uint8_t(c_dw >> 16);
				p[1] = uint8_t(c_dw >> 8);
				p[2] = uint8_t(c_dw);
				p[3] = uint8_t(c_dw >> 24);
			}
		return k;
	}

	class CTreeRenderTest : public CImageTest
	{
	protected:
		CCameraManager m_kCameras;
		CScreen        m_kScreen;
	};
}

TEST_F(CTreeRenderTest, BillboardsOfTwoTreesAtDistance)
{
	CSpeedTreeRT::ResetProcessSettings();
	STreeDescription kOak = treetest::Oak();
	STreeDescription kFir = treetest::Fir();
	kOak.kBillboard.afRegion[0] = kFir.kBillboard.afRegion[0] = 0.0f;
	kOak.kBillboard.afRegion[1] = kFir.kBillboard.afRegion[1] = 0.0f;
	kOak.kBillboard.afRegion[2] = kFir.kBillboard.afRegion[2] = 0.5f;
	kOak.kBillboard.afRegion[3] = kFir.kBillboard.afRegion[3] = 0.5f;
	WriteText("tree/oak.spt", treetest::TreeFile(kOak));
	WriteText("tree/fir.spt", treetest::TreeFile(kFir));
	WriteBytes("tree/oak_leaves.dds", WriteImage(Composite(0xFF30A030, 0xFF704020), IMAGE_WRITE_DDS_ARGB));
	WriteBytes("tree/fir_needles.dds", WriteImage(Composite(0xFF106040, 0xFF503018), IMAGE_WRITE_DDS_ARGB));

	CSpeedTreeForestDirectX8 kForest;
	ASSERT_TRUE(kForest.CreateInstance(-900, 0, 0, GetCaseCRC32("tree/oak.spt", 12), "tree/oak.spt"));
	ASSERT_TRUE(kForest.CreateInstance(900, 0, 0, GetCaseCRC32("tree/fir.spt", 12), "tree/fir.spt"));

	BeginFrame(0xFF8090C0);
	STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 1);
	STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
	m_kScreen.SetPerspective(9.0f, 1.0f, 100.0f, 100000.0f);
	ASSERT_TRUE(m_kScreen.SetEyeCamera(0, -14000, 450, 0, 0, 450, 0, 0, 1));
	kForest.Render(CSpeedTreeForestDirectX8::RENDER_ALL);
	EXPECT_TRUE(rendertest::MatchesGolden(EndFrameAndCapture(), "tree_billboards_far"));
	kForest.Clear();
	CSpeedTreeRT::ResetProcessSettings();
}

// The shadow-style passes test the leaves' alpha at greater-or-equal: leaves whose composite
// alpha is exactly the near leaves' reference (84) vanish in the plain pass and show in both.
TEST_F(CTreeRenderTest, ShadowStylePassesKeepLeavesAtTheirReference)
{
	CSpeedTreeRT::ResetProcessSettings();
	WriteText("tree/oak.spt", treetest::TreeFile(treetest::Oak()));
	WriteBytes("tree/oak_leaves.dds", WriteImage(Solid(16, 16, 0x5430C030), IMAGE_WRITE_DDS_ARGB));
	CSpeedTreeForestDirectX8 kForest;
	ASSERT_TRUE(kForest.CreateInstance(0, 0, 0, GetCaseCRC32("tree/oak.spt", 12), "tree/oak.spt"));
	auto LeafPixels = [&](uint32_t dwFlags) {
		BeginFrame(0xFF000000);
		STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 1);
		STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
		m_kScreen.SetPerspective(40.0f, 1.0f, 100.0f, 20000.0f);
		EXPECT_TRUE(m_kScreen.SetEyeCamera(0, -2500, 450, 0, 0, 450, 0, 0, 1));
		kForest.Render(dwFlags);
		const rendertest::SRGBImage c_kImage = EndFrameAndCapture();
		uint32_t uLit = 0;
		for (uint32_t y = 0; y < c_kImage.uHeight; ++y)
			for (uint32_t x = 0; x < c_kImage.uWidth; ++x)
				uLit += c_kImage.At(x, y)[1] > 0x20 ? 1u : 0u;
		return uLit;
	};
	using F = CSpeedTreeForestDirectX8;
	EXPECT_EQ(LeafPixels(F::RENDER_LEAVES), 0u) << "plain: alpha 84 is not greater than 84";
	EXPECT_GT(LeafPixels(F::RENDER_LEAVES | F::RENDER_SHADOW_MASK), 0u) << "0x40";
	EXPECT_GT(LeafPixels(F::RENDER_LEAVES | F::RENDER_SHADOW), 0u) << "0x20";
	EXPECT_EQ(LeafPixels(F::RENDER_LEAVES), 0u) << "plain again: the pass gave the function back";
	kForest.Clear();
	CSpeedTreeRT::ResetProcessSettings();
}
