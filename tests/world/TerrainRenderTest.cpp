// The terrain pass drawn on llvmpipe through the state cache, the bridge and its layer: a near
// view of three splatted layers with the static shadow, a far view with fogged far patches, the
// three levels of detail in wireframe and the guild-area overlay at two pulse times.
#include "tests/graphics/ImageTestSupport.h"
#include "tests/world/TerrainTestSupport.h"

#include "graphics/GraphicDevice.h"
#include "graphics/GraphicImageTexture.h"
#include "graphics/StateManager.h"
#include "world/TerrainPass.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdlib>
#include <fstream>

using namespace rendertest;

namespace
{
	class TerrainRender : public imagetest::CImageTest
	{
	protected:
		void SetUp() override
		{
			m_uWidth = m_uHeight = m_uSide;
			std::ofstream f("bgfx.ini", std::ios::trunc);
			f << "[bgfx]\n" << (m_bBatch ? "" : "K4_BGFX_NOTERRAINBATCH=1\n") << (m_bGeneric ? "K4_GENERIC_PROGRAMS=1\n" : "");
			f.close();
			imagetest::CImageTest::SetUp();
			CTerrain::SetTextureSet(&m_kSet);
			const uint32_t adwColors[4] = {0xFF000000, 0xFFC03020, 0xFF30A040, 0xFF2040C0};
			m_kSet.m_vecTextures.resize(4, nullptr);
			m_kSet.m_vecMatrices.resize(4);
			for (int i = 1; i < 4; ++i)
			{
				m_akTiles[i].CreateFromPixels(1, 1, &adwColors[i]);
				m_kSet.m_vecTextures[size_t(i)] = &m_akTiles[i];
				MatrixScaling(&m_kSet.m_vecMatrices[size_t(i)], 1.0f / 3200.0f, -1.0f / 3200.0f, 0.0f);
			}
			const uint32_t dwWhite = 0xFFFFFFFF;
			m_kWhite.CreateFromPixels(1, 1, &dwWhite);

			// The shadow texture: the east half of the block in shade.
			SRGBAImage kShadow(16, 16);
			for (uint32_t y = 0; y < 16; ++y)
				for (uint32_t x = 0; x < 16; ++x)
					kShadow.Set(x, y, x < 8 ? 0xFFFFFFFF : 0xFF707070);
			imagetest::WriteBytes(k4map::GetBlockFolder("map", 1, 1) + "/shadowmap.dds", WriteImage(kShadow, IMAGE_WRITE_DDS_ARGB));
			k4map::STerrainBlockDesc kDesc;
			kDesc.fnHeight   = [](int sx, int sy) { return uint16_t(200 + ((sx * 7 + sy * 5) % 40)); };
			kDesc.byBaseTile = 1;
			kDesc.vecTiles   = {{0, 0, 128, 257, 2}, {60, 100, 200, 160, 3}};
			kDesc.vecWaterHeights = {600};			// a pond over 4 x 4 cells of patch (4, 4)
			kDesc.vecWater        = {{64, 64, 67, 67, 0}};
			m_pkBlock        = k4test::LoadTestBlock(1, 1, kDesc, 1.0f);
			ASSERT_TRUE(m_pkBlock);
			m_apkSlots[4] = m_pkBlock.get();

			// The pass over a view radius of 32 cells (6 x 6 proxies) around the block's centre.
			MatrixScaling(&m_kSplatAlpha, 2.0f * (1.0f / 3200.0f) * 16.0f / 256.0f, -(2.0f * (1.0f / 3200.0f) * 16.0f / 256.0f), 0.0f);
			m_kSplatAlpha.m[3][0] = m_kSplatAlpha.m[3][1] = 4.6f / 3200.0f;
			MatrixScaling(&m_kStaticShadow, 1.0f / 25600.0f, -1.0f / 25600.0f, 0.0f);
			m_kPass.SetShadowMatrices(m_kSplatAlpha, m_kStaticShadow);
			m_kPass.SetWhiteTexture(&m_kWhite);
			ASSERT_TRUE(m_kPass.CreatePatchProxyList(32));
			ASSERT_TRUE(m_kPass.BuildQuadTree());
			m_kPass.UpdateVisiblePatches(64, 64, Window());

			STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
			STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 1);
			STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, 0);
		}
		void TearDown() override
		{
			m_kPass.Destroy();
			m_pkBlock.reset();
			CTerrain::SetTextureSet(nullptr);
			m_kWhite.Destroy();
			for (CGraphicImageTexture& t : m_akTiles)
				t.Destroy();
			imagetest::CImageTest::TearDown();
		}
		STerrainWindow Window() const { return STerrainWindow{m_apkSlots, 1, 1, 3, 3}; }

		// A camera south of the block's centre looking north and down at it.
		void SetCamera(float fBack, float fHeight)
		{
			SMatrix kView, kProjection;
			MatrixLookAt(&kView, SVector3(38400.0f, -38400.0f + fBack, fHeight), SVector3(38400.0f, -38400.0f - 2000.0f, 0.0f), SVector3(0, 0, 1));
			MatrixPerspectiveFov(&kProjection, 1.0f, 1.0f, 100.0f, 60000.0f);
			STATEMANAGER.SetTransform(D3DTS_VIEW, &kView);
			STATEMANAGER.SetTransform(D3DTS_PROJECTION, &kProjection);
		}

		bool                      m_bBatch = false;
		bool                      m_bGeneric = false;	// K4_GENERIC_PROGRAMS=1
		uint32_t                  m_uSide  = 96;
		k4test::CFakeTextureSet   m_kSet{4};
		CGraphicImageTexture      m_akTiles[8];
		CGraphicImageTexture      m_kWhite;
		std::unique_ptr<CTerrain> m_pkBlock;
		CTerrain*                 m_apkSlots[9] = {};
		CTerrainPass              m_kPass;
		SMatrix                   m_kSplatAlpha, m_kStaticShadow;
	};

	class TerrainWireRender : public TerrainRender
	{
	protected:
		void SetUp() override
		{
			m_uSide = 192;
			TerrainRender::SetUp();
		}
	};

	class TerrainBatchRender : public TerrainRender
	{
	protected:
		void SetUp() override
		{
			m_bBatch = true;
			TerrainRender::SetUp();
		}
	};
}

TEST_F(TerrainRender, NearViewThreeLayersAndShadow)
{
	ASSERT_EQ(m_kPass.GetTerrainBatchLayerCount(), 0);
	SetCamera(6000.0f, 5000.0f);
	m_kPass.SetFog(true, 0xFF8090A0, 50000.0f, 60000.0f);
	m_kPass.SetDrawShadow(true);
	BeginFrame(0xFF000000);
	const uint32_t c_uFacesBefore = STATEMANAGER.GetFaceCount();
	m_kPass.RenderTerrain(Window());
	const uint32_t c_uFaces = STATEMANAGER.GetFaceCount() - c_uFacesBefore;	// the scene's count, app.GetFaceCount's
	const SRGBImage k = EndFrameAndCapture();
	EXPECT_TRUE(MatchesGolden(k, "world_terrain_near"));
	int32_t iPatches = 0, iSplats = 0;
	float   fMean = 0.0f;
	const std::vector<uint32_t>& c_rvecDrawn = m_kPass.GetRenderedSplatInfo(&iPatches, &iSplats, &fMean);
	EXPECT_EQ(c_rvecDrawn, (std::vector<uint32_t>{1, 2, 3}));
	EXPECT_GT(iPatches, 0);
	EXPECT_GE(c_uFaces, uint32_t(iSplats) * 2u) << "every layer's draw of a patch adds its triangles";
	EXPECT_GT(fMean, 1.0f);	// layers plus the shadow per patch, squared
	// The static shadow darkens the east half of the block (the left of this southward view).
	EXPECT_NEAR(k.At(5, 60)[2], 192 * 0x70 / 255, 3);
	EXPECT_NEAR(k.At(90, 60)[2], 192, 3);

	// The splat limit ends the pass: the far patches are not drawn.
	m_kPass.SetSplatLimit(5);
	BeginFrame(0xFF000000);
	m_kPass.RenderTerrain(Window());
	EndFrameAndCapture();
	int32_t iLimitedPatches = 0;
	m_kPass.GetRenderedSplatInfo(&iLimitedPatches, &iSplats, &fMean);
	EXPECT_GE(iSplats, 5);
	EXPECT_LE(iSplats, 5 + 4);	// the patch that reached it finishes its layers and shadow
	EXPECT_LT(iLimitedPatches, iPatches);
}

TEST_F(TerrainBatchRender, BatchedLayersMatchThePerLayerDraw)
{
	if (!CGraphicDevice::IsTerrainBatchAvailable())
		GTEST_SKIP() << "no terrain batch program";
	EXPECT_EQ(m_kPass.GetTerrainBatchLayerCount(), 6);
	SetCamera(6000.0f, 5000.0f);
	m_kPass.SetFog(true, 0xFF8090A0, 50000.0f, 60000.0f);
	m_kPass.SetDrawShadow(true);
	BeginFrame(0xFF000000);
	m_kPass.RenderTerrain(Window());
	const SRGBImage k = EndFrameAndCapture();
	// The batch blends in its own program: equal to the per-layer draw but for a few texels on
	// the layer borders.
	SRGBAImage kGolden;
	ASSERT_TRUE(ReadImageFile(std::string(K4_SOURCE_DIR) + "/tests/graphics/golden/world_terrain_near.png", &kGolden));
	ASSERT_EQ(kGolden.uWidth, k.uWidth);
	size_t uOff = 0;
	int    iWorst = 0;
	for (uint32_t y = 0; y < k.uHeight; ++y)
		for (uint32_t x = 0; x < k.uWidth; ++x)
			for (int c = 0; c < 3; ++c)
			{
				const int d = std::abs(int(k.At(x, y)[c]) - int(kGolden.At(x, y)[c]));
				uOff += d > 12;
				iWorst = std::max(iWorst, d);
			}
	EXPECT_LT(uOff, k.vecRGB.size() / 100) << "worst " << iWorst;
	EXPECT_LE(iWorst, 96);
}

TEST_F(TerrainRender, FarViewDrawsFarPatchesInTheFogColour)
{
	SetCamera(6000.0f, 5000.0f);
	m_kPass.SetFog(true, 0xFF8090A0, 4000.0f, 4000.0f);	// near ends at 800, far starts at 5600
	BeginFrame(0xFF000000);
	m_kPass.RenderTerrain(Window());
	const SRGBImage k = EndFrameAndCapture();
	EXPECT_TRUE(MatchesGolden(k, "world_terrain_far"));
	// The far rows (the upper part of the ground) are flat fog colour.
	uint32_t uFogged = 0;
	for (uint32_t y = 0; y < k.uHeight / 2; ++y)
	{
		const uint8_t* c_p = k.At(48, y);
		uFogged += c_p[0] == 0x80 && c_p[1] == 0x90 && c_p[2] == 0xA0;
	}
	EXPECT_GT(uFogged, 4u);
}

TEST_F(TerrainWireRender, ThreeLevelsOfDetailInWireframe)
{
	SetCamera(3000.0f, 6000.0f);
	m_kSet.SetCount(1);	// no layer: only the wireframe shows
	m_kPass.SetWireFrame(true);
	m_kPass.SetFog(false, 0, 0, 0);
	BeginFrame(0xFF000000);
	m_kPass.RenderTerrain(Window());
	const SRGBImage k = EndFrameAndCapture();
	EXPECT_TRUE(MatchesGolden(k, "world_terrain_wireframe"));
	const std::vector<uint8_t>& c_rvecLods = m_kPass.GetDrawnLods();
	ASSERT_FALSE(c_rvecLods.empty());
	EXPECT_EQ(c_rvecLods.front(), 0);
	EXPECT_EQ(c_rvecLods.back(), 2);
	EXPECT_NE(std::find(c_rvecLods.begin(), c_rvecLods.end(), 1), c_rvecLods.end());
}

TEST_F(TerrainRender, MarkedAreaPulses)
{
	SetCamera(6000.0f, 5000.0f);
	VisibleMarkedArea(Window(), {{30000, -30000, 40000, -40000}});
	ASSERT_TRUE(m_pkBlock->IsMarked());
	const char* const c_aszGolden[2] = {"world_terrain_marked_0", "world_terrain_marked_1500"};
	const uint32_t    c_adwTime[2]   = {1000, 2500};
	SRGBImage         akShot[2];
	for (int i = 0; i < 2; ++i)
	{
		BeginFrame(0xFF000000);
		m_kPass.RenderTerrain(Window());
		m_kPass.RenderMarkedArea(Window(), c_adwTime[i]);
		akShot[i] = EndFrameAndCapture();
		EXPECT_TRUE(MatchesGolden(akShot[i], c_aszGolden[i])) << i;
	}
	EXPECT_NE(akShot[0].vecRGB, akShot[1].vecRGB);	// 0.35 at the start, 0.1 half a period later
	ClearTerrainMarks(Window());
	EXPECT_FALSE(m_pkBlock->IsMarked());
}

TEST_F(TerrainRender, WaterPatchesDrawTheirTriangles)
{
	SetCamera(6000.0f, 5000.0f);
	BeginFrame(0xFF000000);
	m_kPass.RenderTerrain(Window());
	uint32_t uExpected = 0;
	for (int32_t i = 0; i < m_kPass.GetPatchProxySide() * m_kPass.GetPatchProxySide(); ++i)
	{
		uExpected += m_kPass.GetPatchProxies()[i].isUsed() ? m_kPass.GetPatchProxies()[i].GetWaterFaceCount() : 0;
		m_kPass.DrawPatchWater(uint32_t(i));
	}
	EndFrameAndCapture();
	EXPECT_EQ(uExpected, 4u * 4u * 2u);
	EXPECT_EQ(m_kPass.GetWaterFaceCount(), uExpected);
}

TEST_F(TerrainRender, SplatAlphaTexturesOfBothFormats)
{
	// One opaque mask texel at (10, 10): level 0 keeps half of it, its neighbours an eighth of half.
	std::vector<uint8_t> vecMask(258 * 258, 0);
	vecMask[10 * 258 + 10] = 255;
	for (bool bA8 : {true, false})
	{
		CTerrain::SetAlphaA8(bA8);
		auto pkTerrain = std::make_unique<CTerrain>();
		CGraphicImageTexture* pkTexture = pkTerrain->AddTexture32(2, vecMask.data(), 258);
		ASSERT_NE(pkTexture, nullptr) << bA8;
		EXPECT_EQ(pkTexture->GetFormat(), bA8 ? 28u : 21u);
		int32_t iPitch = 0;
		void*   pv     = nullptr;
		ASSERT_TRUE(pkTexture->Lock(&iPitch, &pv, 0));
		auto Alpha = [&](int x, int y) {
			const uint8_t* c_pRow = static_cast<const uint8_t*>(pv) + size_t(y) * size_t(iPitch);
			return bA8 ? c_pRow[x] : uint8_t(reinterpret_cast<const uint32_t*>(c_pRow)[x] >> 24);
		};
		EXPECT_EQ(Alpha(9, 9), 127) << bA8;
		EXPECT_EQ(Alpha(10, 9), 15) << bA8;
		EXPECT_EQ(Alpha(11, 11), 0) << bA8;
		pkTexture->Unlock(0);
		// Five levels, 256 down to 16.
		EXPECT_TRUE(pkTexture->Lock(&iPitch, &pv, 4)) << bA8;
		pkTexture->Unlock(4);
		EXPECT_FALSE(pkTexture->Lock(&iPitch, &pv, 5)) << bA8;
		EXPECT_EQ(pkTerrain->GetSplat(2).pkTexture, pkTexture);
	}
	CTerrain::SetAlphaA8(true);
}

// A block's splat textures are filled once: after the frame that uploads them the bridge keeps
// no CPU copy of their levels, so none can be locked again.
TEST_F(TerrainRender, SplatTexturesKeepNoCpuCopyAfterTheirUpload)
{
	k4map::STerrainBlockDesc kDesc;
	kDesc.byBaseTile = 1;
	kDesc.vecTiles   = {{0, 0, 128, 257, 2}, {60, 100, 200, 160, 3}};
	std::unique_ptr<CTerrain> pkBlock = k4test::LoadTestBlock(1, 2, kDesc, 1.0f);
	ASSERT_TRUE(pkBlock);
	std::vector<CGraphicImageTexture*> vecSplats;
	for (uint32_t i = 0; i < MAXTERRAINTEXTURES; ++i)
		if (CGraphicImageTexture* pkTexture = pkBlock->GetSplatTexture(i))
			vecSplats.push_back(pkTexture);
	ASSERT_FALSE(vecSplats.empty());
	BeginFrame(0xFF000000);
	EndFrameAndCapture();	// the upload
	for (CGraphicImageTexture* pkTexture : vecSplats)
	{
		int32_t iPitch = 0;
		void*   pvBits = nullptr;
		EXPECT_FALSE(pkTexture->Lock(&iPitch, &pvBits, 0)) << "no CPU copy left";
		EXPECT_FALSE(pkTexture->IsEmpty()) << "the texture itself stays";
	}
}

TEST_F(TerrainBatchRender, SevenLayersAreSixAndOneWithTheShadowApart)
{
	if (!CGraphicDevice::IsTerrainBatchAvailable())
		GTEST_SKIP() << "no terrain batch program";
	m_kSet.SetCount(8);
	m_kSet.m_vecTextures.resize(8, nullptr);
	m_kSet.m_vecMatrices.resize(8);
	k4map::STerrainBlockDesc kDesc;
	kDesc.byBaseTile = 1;
	for (uint8_t i = 2; i <= 7; ++i)	// seven indices inside every patch
		for (int p = 0; p < 8; ++p)
			kDesc.vecTiles.push_back({p * 32 + 1 + (i - 2) * 4, 0, p * 32 + 3 + (i - 2) * 4, 257, i});
	m_apkSlots[4] = nullptr;
	m_pkBlock = k4test::LoadTestBlock(1, 1, kDesc, 1.0f);
	ASSERT_TRUE(m_pkBlock);
	m_apkSlots[4] = m_pkBlock.get();
	m_kPass.UpdateVisiblePatches(64, 64, Window());
	SetCamera(6000.0f, 5000.0f);
	m_kPass.SetFog(true, 0xFF8090A0, 50000.0f, 60000.0f);
	m_kPass.SetDrawShadow(true);
	BeginFrame(0xFF000000);
	m_kPass.RenderTerrain(Window());
	EndFrameAndCapture();
	int32_t iPatches = 0, iSplats = 0;
	float   fMean = 0.0f;
	m_kPass.GetRenderedSplatInfo(&iPatches, &iSplats, &fMean);
	ASSERT_GT(iPatches, 0);
	EXPECT_EQ(iSplats, iPatches * 8);	// seven layers and the shadow drawn by itself
	EXPECT_FLOAT_EQ(fMean, 64.0f);
	EXPECT_EQ(CGraphicDevice::GetInstancedCountsOfLastFrame().uTerrainDraws, uint32_t(iPatches) * 2);	// a six-layer and a one-layer batch
}

// The batch's programs made for each kind of draw (layer count, shadows, the tiles that fit
// whole as constants) draw the same pixels as the one generic program (K4_GENERIC_PROGRAMS=1)
// for one to six layers, without a shadow, with the terrain shadow, and with the character
// shadow too; one tile is a padded block texture (6 x 6 stored 8 x 8) that must be fitted.
TEST_F(TerrainBatchRender, ProgramsMadePerKindDrawTheGenericProgramsPixels)
{
	if (!CGraphicDevice::IsTerrainBatchAvailable())
		GTEST_SKIP() << "no terrain batch program";
	enum { SHADOW_NONE, SHADOW_TERRAIN, SHADOW_CHARACTER, SHADOW_KINDS };
	SRGBImage akShots[2][7][SHADOW_KINDS];
	uint32_t  auKeyed[2] = {};
	for (bool bGeneric : {false, true})
	{
		if (bGeneric)
		{
			TearDown();
			m_bGeneric = true;
			SetUp();
		}
		// Tile 2 a 6 x 6 DXT1 checker (stored 8 x 8), tiles 4 to 7 plain colours.
		SRGBAImage kChecker(6, 6);
		for (uint32_t y = 0; y < 6; ++y)
			for (uint32_t x = 0; x < 6; ++x)
				kChecker.Set(x, y, ((x / 2 + y / 2) % 2) != 0 ? 0xFFF0E0A0 : 0xFF402010);
		const std::vector<uint8_t> c_vecDxt = WriteImage(kChecker, IMAGE_WRITE_DDS_DXT1);
		m_akTiles[2].Destroy();
		ASSERT_TRUE(m_akTiles[2].CreateFromMemory(uint32_t(c_vecDxt.size()), c_vecDxt.data()));
		ASSERT_EQ(m_akTiles[2].GetImageDescWidth(), 6);
		const uint32_t adwColors[4] = {0xFFE0E020, 0xFF20E0E0, 0xFFE020E0, 0xFF808080};
		m_kSet.SetCount(8);
		m_kSet.m_vecTextures.resize(8, nullptr);
		m_kSet.m_vecMatrices.resize(8);
		for (int i = 4; i < 8; ++i)
		{
			m_akTiles[i].CreateFromPixels(1, 1, &adwColors[i - 4]);
			m_kSet.m_vecTextures[size_t(i)] = &m_akTiles[i];
			MatrixScaling(&m_kSet.m_vecMatrices[size_t(i)], 1.0f / 3200.0f, -1.0f / 3200.0f, 0.0f);
		}
		MatrixScaling(&m_kSet.m_vecMatrices[2], 1.0f / 800.0f, -1.0f / 800.0f, 0.0f);	// the checker repeats
		// The character shadow: a 16 x 16 texture, dark in its middle.
		SRGBAImage kCharacter(16, 16);
		for (uint32_t y = 0; y < 16; ++y)
			for (uint32_t x = 0; x < 16; ++x)
				kCharacter.Set(x, y, x >= 4 && x < 12 && y >= 4 && y < 12 ? 0xFF606060 : 0xFFFFFFFF);
		const std::vector<uint8_t> c_vecCharacter = WriteImage(kCharacter, IMAGE_WRITE_DDS_ARGB);
		CGraphicImageTexture kCharacterShadow;
		ASSERT_TRUE(kCharacterShadow.CreateFromMemory(uint32_t(c_vecCharacter.size()), c_vecCharacter.data()));
		SMatrix kShadowScale;
		MatrixScaling(&kShadowScale, 1.0f / 2550.0f, -1.0f / 2550.0f, 1.0f);
		kShadowScale.m[3][0] = kShadowScale.m[3][1] = 0.5f;

		for (int iLayers = 1; iLayers <= 6; ++iLayers)
		{
			// The base tile and iLayers - 1 more in stripes through every patch.
			k4map::STerrainBlockDesc kDesc;
			kDesc.fnHeight   = [](int sx, int sy) { return uint16_t(200 + ((sx * 7 + sy * 5) % 40)); };
			kDesc.byBaseTile = 1;
			for (int i = 2; i <= iLayers; ++i)
				for (int p = 0; p < 8; ++p)
					kDesc.vecTiles.push_back({p * 32 + 1 + (i - 2) * 6, 0, p * 32 + 5 + (i - 2) * 6, 257, uint8_t(i)});
			m_apkSlots[4] = nullptr;
			m_pkBlock = k4test::LoadTestBlock(1, 1, kDesc, 1.0f);
			ASSERT_TRUE(m_pkBlock);
			m_apkSlots[4] = m_pkBlock.get();
			m_kPass.UpdateVisiblePatches(64, 64, Window());
			SetCamera(6000.0f, 5000.0f);
			m_kPass.SetFog(true, 0xFF8090A0, 50000.0f, 60000.0f);
			for (int iShadow = 0; iShadow < SHADOW_KINDS; ++iShadow)
			{
				m_kPass.SetDrawShadow(iShadow != SHADOW_NONE);
				m_kPass.SetDrawCharacterShadow(iShadow == SHADOW_CHARACTER);
				m_kPass.SetCharacterShadowTexture(kCharacterShadow.GetBridgeTexture());
				m_kPass.UpdateCharacterShadowMatrix(SVector3(38400.0f, -38400.0f - 1500.0f, 200.0f), kShadowScale);
				BeginFrame(0xFF000000);
				m_kPass.RenderTerrain(Window());
				akShots[bGeneric][iLayers][iShadow] = EndFrameAndCapture();
				const CGraphicDevice::SInstancedCounts c_kCounts = CGraphicDevice::GetInstancedCountsOfLastFrame();
				EXPECT_GT(c_kCounts.uTerrainDraws, 0u) << iLayers << " " << iShadow;
				EXPECT_EQ(c_kCounts.uTerrainKeyedDraws, bGeneric ? 0u : c_kCounts.uTerrainDraws) << iLayers << " " << iShadow;
				auKeyed[bGeneric] += c_kCounts.uTerrainKeyedDraws;
			}
		}
		m_kPass.SetCharacterShadowTexture(nullptr);
		m_kPass.SetDrawCharacterShadow(false);
	}
	EXPECT_GT(auKeyed[0], 0u);
	for (int iLayers = 1; iLayers <= 6; ++iLayers)
		for (int iShadow = 0; iShadow < SHADOW_KINDS; ++iShadow)
		{
			const SRGBImage& c_rkKeyed = akShots[0][iLayers][iShadow];
			ASSERT_FALSE(c_rkKeyed.vecRGB.empty());
			EXPECT_TRUE(c_rkKeyed.vecRGB == akShots[1][iLayers][iShadow].vecRGB) << iLayers << " layers, shadow kind " << iShadow;
			// Each shadow kind and each added layer changes the picture: the case draws what it names.
			if (iShadow > 0)
			{
				EXPECT_NE(c_rkKeyed.vecRGB, akShots[0][iLayers][iShadow - 1].vecRGB) << iLayers << " " << iShadow;
			}
			if (iLayers > 1)
			{
				EXPECT_NE(c_rkKeyed.vecRGB, akShots[0][iLayers - 1][iShadow].vecRGB) << iLayers << " " << iShadow;
			}
		}
}
