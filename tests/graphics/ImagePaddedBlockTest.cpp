// Block-compressed images whose sides are not whole 4 x 4 blocks: the texture is stored rounded
// up (85 x 93 as 88 x 96), the picture keeps its own size for layout, and texture coordinates
// 0..1 end where the picture ends in the stored texture, not at its padded edge, on every
// drawing path: the programs scale them by the texture's fit (clamped or repeating inside the
// picture).
#include "tests/graphics/ImageTestSupport.h"

#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/GraphicImageTexture.h"
#include "graphics/PythonGraphic.h"
#include "render_bridge/BgfxRenderState.h"
#include "render_bridge/BgfxTexture.h"
#include "tools/k4image/ImagePatterns.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace
{
	class ImagePaddedBlock : public CImageTest
	{
	protected:
		ImagePaddedBlock() { m_uWidth = 128; m_uHeight = 128; }
	};

	// 8-pixel cells: every 4 x 4 block holds one colour, so the compressed picture is exact up
	// to the 565 rounding and a cell edge shows where the quad samples.
	SRGBAImage Checker(uint32_t w, uint32_t h)
	{
		SRGBAImage k;
		EXPECT_TRUE(MakePattern("checker", w, h, &k));
		return k;
	}

	bool IsLightCell(const uint8_t* c_pRGB) { return c_pRGB[0] > 160 && c_pRGB[1] > 160 && c_pRGB[2] > 160; }
	bool IsDarkCell(const uint8_t* c_pRGB) { return c_pRGB[0] < 90 && c_pRGB[1] < 90 && c_pRGB[2] > 90; }
}

TEST_F(ImagePaddedBlock, CoordinatesUseTheStoredSizeAndLayoutTheImageSize)
{
	struct SCase
	{
		const char*       c_szName;
		EImageWriteFormat eFormat;
		uint32_t          w, h;
		uint32_t          uStoredW, uStoredH;
	};
	const SCase c_akCases[] = {
		{"img/dxt1_85x93.dds", IMAGE_WRITE_DDS_DXT1, 85, 93, 88, 96},
		{"img/dxt5_85x93.dds", IMAGE_WRITE_DDS_DXT5, 85, 93, 88, 96},
		{"img/dxt5_1x2.dds", IMAGE_WRITE_DDS_DXT5, 1, 2, 4, 4},
		{"img/etc2_85x93.dds", IMAGE_WRITE_KTX_ETC2, 85, 93, 88, 96},	// KTX bytes are known by content
		{"img/astc_85x93.dds", IMAGE_WRITE_KTX_ASTC, 85, 93, 88, 96},
		{"img/dxt5_84x92.dds", IMAGE_WRITE_DDS_DXT5, 84, 92, 84, 92},	// whole blocks: nothing changes
	};
	for (const SCase& c : c_akCases)
	{
		const std::vector<uint8_t> c_vec = WriteImage(Checker(c.w, c.h), c.eFormat);
		ASSERT_FALSE(c_vec.empty()) << c.c_szName;
		CGraphicImageTexture kTexture;
		kTexture.SetFileName(c.c_szName);
		ASSERT_TRUE(kTexture.CreateFromMemory(uint32_t(c_vec.size()), c_vec.data())) << c.c_szName;
		EXPECT_EQ(kTexture.GetImageDescWidth(), int32_t(c.w)) << c.c_szName;
		EXPECT_EQ(kTexture.GetImageDescHeight(), int32_t(c.h)) << c.c_szName;
		EXPECT_EQ(kTexture.GetBridgeTexture()->GetWidth(), c.uStoredW) << c.c_szName;
		EXPECT_EQ(kTexture.GetBridgeTexture()->GetHeight(), c.uStoredH) << c.c_szName;
		EXPECT_EQ(kTexture.GetBridgeTexture()->GetContentWidth(), c.w) << c.c_szName;
		EXPECT_EQ(kTexture.GetBridgeTexture()->GetContentHeight(), c.h) << c.c_szName;
		// Clamped it fits inside the picture; repeating, the same share with the sign of a wrap.
		float afFit[2] = {0, 0};
		Bgfx::GetTextureFit(kTexture.GetBridgeTexture(), BGFX_SAMPLER_U_CLAMP | BGFX_SAMPLER_V_CLAMP, afFit);
		EXPECT_FLOAT_EQ(afFit[0], float(c.w) / float(c.uStoredW)) << c.c_szName;
		EXPECT_FLOAT_EQ(afFit[1], float(c.h) / float(c.uStoredH)) << c.c_szName;
		Bgfx::GetTextureFit(kTexture.GetBridgeTexture(), BGFX_SAMPLER_NONE, afFit);
		EXPECT_FLOAT_EQ(afFit[0], c.w == c.uStoredW ? 1.0f : -float(c.w) / float(c.uStoredW)) << c.c_szName;
		EXPECT_FLOAT_EQ(afFit[1], c.h == c.uStoredH ? 1.0f : -float(c.h) / float(c.uStoredH)) << c.c_szName;

		// The instance lays the image out at its own size and samples only the picture.
		WriteBytes(c.c_szName, c_vec);
		CGraphicImageInstance* pk = CGraphicImageInstance::NewFromFile(c.c_szName);
		ASSERT_NE(pk, nullptr) << c.c_szName;
		ASSERT_FALSE(pk->IsEmpty()) << c.c_szName;
		EXPECT_EQ(pk->GetWidth(), int32_t(c.w)) << c.c_szName;
		EXPECT_EQ(pk->GetHeight(), int32_t(c.h)) << c.c_szName;
		CGraphicImageInstance::Delete(pk);
	}

	// A low-memory device drops the top level of a world texture: 85 x 93 keeps level 1 (42 x 46,
	// stored 44 x 48), and the picture still ends at 42 / 44 and 46 / 48.
	const std::vector<uint8_t> c_vecMips = WriteImage(Checker(85, 93), IMAGE_WRITE_DDS_DXT5, true);
	CGraphicBase::ms_bLowTextureMemory = true;
	CGraphicImageTexture kWorld;
	kWorld.SetFileName("d:/vesk work/monster/odd.dds");
	const bool c_bMade = kWorld.CreateFromMemory(uint32_t(c_vecMips.size()), c_vecMips.data());
	CGraphicBase::ms_bLowTextureMemory = false;
	ASSERT_TRUE(c_bMade);
	EXPECT_EQ(kWorld.GetBridgeTexture()->GetWidth(), 44u);
	EXPECT_EQ(kWorld.GetBridgeTexture()->GetHeight(), 48u);
	EXPECT_EQ(kWorld.GetImageDescWidth(), 85);
	float afWorld[2] = {0, 0};
	Bgfx::GetTextureFit(kWorld.GetBridgeTexture(), BGFX_SAMPLER_U_CLAMP | BGFX_SAMPLER_V_BORDER, afWorld);
	EXPECT_NEAR(afWorld[0], 42.0f / 44.0f, 1e-6f);
	EXPECT_NEAR(afWorld[1], 46.0f / 48.0f, 1e-6f);

	// Textures that are no block format are never padded.
	CGraphicImageTexture kLockable;
	ASSERT_TRUE(kLockable.Create(85, 93, CGraphicImageTexture::D3DFMT_A8R8G8B8));
	float afPlain[2] = {0, 0};
	Bgfx::GetTextureFit(kLockable.GetBridgeTexture(), BGFX_SAMPLER_NONE, afPlain);
	EXPECT_FLOAT_EQ(afPlain[0], 1.0f);
	EXPECT_FLOAT_EQ(afPlain[1], 1.0f);
	const std::vector<uint8_t> c_vecPng = WriteImage(Checker(85, 93), IMAGE_WRITE_PNG);
	CGraphicImageTexture kPng;
	ASSERT_TRUE(kPng.CreateFromMemory(uint32_t(c_vecPng.size()), c_vecPng.data()));
	Bgfx::GetTextureFit(kPng.GetBridgeTexture(), BGFX_SAMPLER_NONE, afPlain);
	EXPECT_FLOAT_EQ(afPlain[0], 1.0f);
	EXPECT_EQ(kPng.GetBridgeTexture()->GetContentWidth(), 85u);
}

// The 85 x 93 DXT5 checker drawn at its own size through the interface's drawing path: the last
// cells end at the picture's edge. Sampling the padded texture as if it were 85 x 93 would squeeze
// 88 columns into 85 and move the cell edges near the right and bottom by up to three pixels.
TEST_F(ImagePaddedBlock, GoldenOfAnOddSizedDXT5PictureDrawnWhole)
{
	WriteBytes("img/odd.dds", WriteImage(Checker(85, 93), IMAGE_WRITE_DDS_DXT5));
	CGraphicImageInstance* pk = CGraphicImageInstance::NewFromFile("img/odd.dds");
	ASSERT_NE(pk, nullptr);
	ASSERT_FALSE(pk->IsEmpty());
	const int c_iX = 16, c_iY = 12;
	pk->SetPosition(float(c_iX), float(c_iY));

	CPythonGraphic kGraphic;
	BeginFrame(0xFF000000);
	kGraphic.SetInterfaceRenderState();
	pk->Render();
	const rendertest::SRGBImage c_kShot = EndFrameAndCapture();
	CGraphicImageInstance::Delete(pk);
	ASSERT_EQ(c_kShot.uWidth, 128u);

	// Picture column 78 lies in cell 9 (72..79), row 86 in cell 10 (80..87).
	EXPECT_TRUE(IsLightCell(c_kShot.At(c_iX + 78, c_iY + 2))) << "cell (9, 0)";
	EXPECT_TRUE(IsDarkCell(c_kShot.At(c_iX + 2, c_iY + 86))) << "cell (0, 10)";
	EXPECT_TRUE(IsDarkCell(c_kShot.At(c_iX + 82, c_iY + 2))) << "cell (10, 0)";
	EXPECT_TRUE(IsLightCell(c_kShot.At(c_iX + 82, c_iY + 90))) << "cell (10, 11)";
	// The quad covers 85 x 93 pixels and nothing beyond.
	EXPECT_TRUE(IsLightCell(c_kShot.At(c_iX + 84, c_iY + 92)) || IsDarkCell(c_kShot.At(c_iX + 84, c_iY + 92)));
	const uint8_t* c_pOutside = c_kShot.At(c_iX + 86, c_iY + 40);
	EXPECT_LT(c_pOutside[0] + c_pOutside[1] + c_pOutside[2], 10);
	c_pOutside = c_kShot.At(c_iX + 40, c_iY + 94);
	EXPECT_LT(c_pOutside[0] + c_pOutside[1] + c_pOutside[2], 10);
	EXPECT_TRUE(rendertest::MatchesGolden(c_kShot, "image_dxt5_85x93", 4));
}

// The same checker on the world's drawing path: a quad over the whole 128 x 128 target with
// coordinates 0..1 (clamped) and 0..2 (repeating), as models, effects, the sky and the water give
// them. Read without the fit, 0..1 would spread the 88 stored columns over the target: screen
// column 118 would show picture column 81 (cell 10) instead of 78 (cell 9), and in the repeated
// picture column 59 would show column 81 instead of 79.
TEST_F(ImagePaddedBlock, WorldCoordinatesEndAtThePicturesEdgeClampedAndRepeated)
{
	const std::vector<uint8_t> c_vec = WriteImage(Checker(85, 93), IMAGE_WRITE_DDS_DXT5);
	CGraphicImageTexture kTexture;
	kTexture.SetFileName("d:/vesk work/effect/odd.dds");
	ASSERT_TRUE(kTexture.CreateFromMemory(uint32_t(c_vec.size()), c_vec.data()));
	struct SCase
	{
		const char* c_szName;
		uint32_t    dwAddress;
		float       fRepeat;
		int         iX;
		bool        bLight;	// cell row 0: odd cells are light
	};
	const SCase c_akCases[] = {
		{"clamped, cell 9 near the right edge", 3 /* D3DTADDRESS_CLAMP */, 1.0f, 118, true},
		{"clamped, the last cell", 3, 1.0f, 126, false},
		{"repeated, cell 9 of the first copy", 1 /* D3DTADDRESS_WRAP */, 2.0f, 59, true},
		{"repeated, cell 0 of the second copy", 1, 2.0f, 66, false},
	};
	for (const SCase& c : c_akCases)
	{
		BeginFrame(0xFF000000);
		STATEMANAGER.SetRenderState(D3DRS_CULLMODE, 1);
		STATEMANAGER.SetTexture(0, kTexture.GetBridgeTexture());
		STATEMANAGER.SetSamplerState(0, D3DSAMP_MINFILTER, 1);
		STATEMANAGER.SetSamplerState(0, D3DSAMP_MAGFILTER, 1);
		STATEMANAGER.SetSamplerState(0, D3DSAMP_MIPFILTER, 0);
		STATEMANAGER.SetSamplerState(0, D3DSAMP_ADDRESSU, c.dwAddress);
		STATEMANAGER.SetSamplerState(0, D3DSAMP_ADDRESSV, c.dwAddress);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
		STATEMANAGER.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
		const SPDTVertex av[4] = {rendertest::V(-1, 1, 0.5f, 0xFFFFFFFF, 0, 0), rendertest::V(1, 1, 0.5f, 0xFFFFFFFF, c.fRepeat, 0),
		                                      rendertest::V(-1, -1, 0.5f, 0xFFFFFFFF, 0, 1), rendertest::V(1, -1, 0.5f, 0xFFFFFFFF, c.fRepeat, 1)};
		STATEMANAGER.SetFVF(PDT_FVF);
		STATEMANAGER.DrawPrimitiveUP(5, 2, av, sizeof(SPDTVertex));
		STATEMANAGER.SetTexture(0, nullptr);
		STATEMANAGER.SetSamplerState(0, D3DSAMP_ADDRESSU, 1);
		STATEMANAGER.SetSamplerState(0, D3DSAMP_ADDRESSV, 1);
		const rendertest::SRGBImage c_kShot = EndFrameAndCapture();
		const uint8_t* c_p = c_kShot.At(c.iX, 4);
		EXPECT_TRUE(c.bLight ? IsLightCell(c_p) : IsDarkCell(c_p)) << c.c_szName << ": " << int(c_p[0]) << " " << int(c_p[1]) << " " << int(c_p[2]);
	}
}
