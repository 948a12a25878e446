// The blending modes of expanded image instances drawn on llvmpipe: each mode's colour over a
// known background, and a mode drawn while the interface's image batch is open lands above the
// images batched before it.
#include "tests/graphics/ImageTestSupport.h"

#include "graphics/BoardBatch.h"
#include "graphics/GraphicExpandedImageInstance.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/PythonGraphic.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>

using namespace imagetest;

namespace
{
	class ImageModeRender : public CImageTest
	{
	protected:
		ImageModeRender() { m_uWidth = 128; m_uHeight = 64; }
		void SetUp() override
		{
			CImageTest::SetUp();
			WriteBytes("img/under.png", WriteImage(Solid(128, 64, 0xFF804000), IMAGE_WRITE_PNG));	// 0.5, 0.25, 0
			WriteBytes("img/over.png", WriteImage(Solid(24, 24, 0xFF8080FF), IMAGE_WRITE_PNG));		// 0.5, 0.5, 1
			WriteBytes("img/white.png", WriteImage(Solid(24, 24, 0xFFFFFFFF), IMAGE_WRITE_PNG));
		}

		CPythonGraphic m_kGraphic;
	};

	::testing::AssertionResult Near(const uint8_t* c_pRGB, int r, int g, int b)
	{
		if (std::abs(c_pRGB[0] - r) <= 3 && std::abs(c_pRGB[1] - g) <= 3 && std::abs(c_pRGB[2] - b) <= 3)
			return ::testing::AssertionSuccess();
		return ::testing::AssertionFailure() << "got " << int(c_pRGB[0]) << "," << int(c_pRGB[1]) << "," << int(c_pRGB[2]) << " want " << r << ","
		                                     << g << "," << b;
	}
}

// Over (128, 64, 0): mode 0 covers; modes 1 and 2 add the source scaled by what is missing of the
// destination (128 x 127 / 255 + 128 = 192, 128 x 191 / 255 + 64 = 160, 255); mode 3 multiplies
// (128 x 128 / 255 = 64, 64 x 128 / 255 = 32, 0); an unknown mode leaves the blending as it is.
TEST_F(ImageModeRender, EachModeBlendsAsItSaysOverTheBackground)
{
	CGraphicImageInstance* pkUnder = CGraphicImageInstance::NewFromFile("img/under.png");
	ASSERT_NE(pkUnder, nullptr);
	struct SCase { int iMode; int r, g, b; };
	const SCase c_akCases[] = {{0, 128, 128, 255}, {1, 192, 160, 255}, {2, 192, 160, 255}, {3, 64, 32, 0}, {7, 128, 128, 255}};
	std::vector<CGraphicExpandedImageInstance*> vecOver;
	for (size_t i = 0; i < std::size(c_akCases); ++i)
	{
		CGraphicExpandedImageInstance* pk = CGraphicExpandedImageInstance::New();
		pk->SetImage(Image("img/over.png"));
		pk->SetPosition(float(i * 25), 20.0f);
		pk->SetRenderingMode(c_akCases[i].iMode);
		vecOver.push_back(pk);
	}
	BeginFrame(0xFF000000);
	m_kGraphic.SetInterfaceRenderState();
	pkUnder->Render();
	for (CGraphicExpandedImageInstance* pk : vecOver)
		pk->Render();
	// The blend states each mode changed are put back: a plain image drawn last still covers.
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_SRCBLEND), uint32_t(D3DBLEND_SRCALPHA));
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_DESTBLEND), uint32_t(D3DBLEND_INVSRCALPHA));
	const rendertest::SRGBImage c_kShot = EndFrameAndCapture();
	for (size_t i = 0; i < std::size(c_akCases); ++i)
		EXPECT_TRUE(Near(c_kShot.At(uint32_t(i * 25 + 12), 32), c_akCases[i].r, c_akCases[i].g, c_akCases[i].b)) << "mode " << c_akCases[i].iMode;
	EXPECT_TRUE(Near(c_kShot.At(12, 5), 128, 64, 0));	// the background around them
	EXPECT_TRUE(rendertest::MatchesGolden(c_kShot, "image_expanded_modes"));
	for (CGraphicExpandedImageInstance* pk : vecOver)
		CGraphicExpandedImageInstance::Delete(pk);
	CGraphicImageInstance::Delete(pkUnder);
}

// With the image batch open a white square is batched; the modulating and the mirrored instance
// draw at once and must not be covered when the batch is drawn after them.
TEST_F(ImageModeRender, ADirectDrawInsideTheBatchLandsAboveWhatWasBatchedBeforeIt)
{
	CGraphicImageInstance* pkWhite = CGraphicImageInstance::NewFromFile("img/white.png");
	ASSERT_NE(pkWhite, nullptr);
	pkWhite->SetPosition(10.0f, 10.0f);
	CGraphicExpandedImageInstance* pkModulate = CGraphicExpandedImageInstance::New();
	pkModulate->SetImage(Image("img/over.png"));
	pkModulate->SetPosition(10.0f, 10.0f);
	pkModulate->SetRenderingMode(CGraphicExpandedImageInstance::RENDERING_MODE_MODULATE);
	CGraphicExpandedImageInstance* pkMirrored = CGraphicExpandedImageInstance::New();
	pkMirrored->SetImage(Image("img/over.png"));
	pkMirrored->SetPosition(84.0f, 10.0f);
	pkMirrored->SetScale(-1.0f, 1.0f);	// spans 60..84
	CGraphicImageInstance* pkAfter = CGraphicImageInstance::NewFromFile("img/white.png");
	ASSERT_NE(pkAfter, nullptr);
	pkAfter->SetPosition(96.0f, 30.0f);

	BeginFrame(0xFF804000);
	m_kGraphic.SetInterfaceRenderState();
	STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
	BeginBoardImageBatch();
	pkWhite->Render();
	pkModulate->Render();
	EXPECT_TRUE(IsBoardImageBatchActive());	// open again after the direct draw
	pkMirrored->Render();
	pkAfter->Render();
	FlushBoardImageBatch();
	const rendertest::SRGBImage c_kShot = EndFrameAndCapture();

	EXPECT_TRUE(Near(c_kShot.At(20, 20), 128, 128, 255)) << "white modulated by the instance above it";
	EXPECT_TRUE(Near(c_kShot.At(72, 20), 128, 128, 255)) << "the mirrored instance over the background";
	EXPECT_TRUE(Near(c_kShot.At(104, 40), 255, 255, 255)) << "batched after the direct draws";
	EXPECT_TRUE(Near(c_kShot.At(40, 50), 128, 64, 0)) << "the background";
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_CULLMODE), uint32_t(D3DCULL_CW));
	CGraphicImageInstance::Delete(pkAfter);
	CGraphicExpandedImageInstance::Delete(pkMirrored);
	CGraphicExpandedImageInstance::Delete(pkModulate);
	CGraphicImageInstance::Delete(pkWhite);
}
