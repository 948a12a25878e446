// The character shadow and the camera blockers drawn on llvmpipe, headless: a test caster (a
// square standing in for a character) drawn into the map's shadow target and thrown onto a
// terrain block and onto a dungeon block, and a building between the camera and the player
// faded by the blocker image. Fixtures come from the map, model and image writers.
#include "tests/graphics/ImageTestSupport.h"
#include "tests/world/TerrainTestSupport.h"
#include "tests/world/render/AreaObjectFixture.h"

#include "base/PropertyManager.h"
#include "graphics/AttributeData.h"
#include "graphics/CollisionInstance.h"
#include "graphics/CullingManager.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageTexture.h"
#include "graphics/GraphicRenderTargetTexture.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GraphicThing.h"
#include "model/GraphicThingInstance.h"
#include "tools/k4map/AreaWriter.h"
#include "tools/k4model/ModelWriter.h"
#include "world/Area.h"
#include "world/DungeonBlock.h"
#include "world/MapOutdoor.h"
#include "world/TerrainPass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <fstream>
#include <memory>

using namespace imagetest;
using namespace areatest;
using rendertest::MatchesGolden;
using rendertest::SRGBImage;

namespace
{
	// The map's dynamic shadow scale: the 2550-unit light view into the texture.
	SMatrix ShadowScale()
	{
		// Maps light-view x from -1275..1275 to 0..1: x = 0 gives 0.5 and x = 1275 gives 1. The
		// scale for y is negative because texture rows run downwards, so y = 1275 is the top row.
		SMatrix k;
		MatrixScaling(&k, 1.0f / 2550.0f, -1.0f / 2550.0f, 1.0f);
		k.m[3][0] = k.m[3][1] = 0.5f;
		return k;
	}

	// A plain average of the three channels, enough to compare lit with shadowed ground of one
	// colour.
	int Luma(const uint8_t* c_p) { return (int(c_p[0]) + int(c_p[1]) + int(c_p[2])) / 3; }

	// Holds what the terrain and the object tests share: the camera, the caster, the shadow target
	// and the loading of an area. The parameter is the skin path, as it is set for the models.
	class ShadowRender : public CImageTest, public ::testing::WithParamInterface<int>
	{
	protected:
		void SetUp() override
		{
			rendertest::UseSkinPath(GetParam());
			CImageTest::SetUp();
			SetModelDecisionsForTest(0, GetParam());
			RegisterGraphicThingFactory(*m_pkResources);
			CAttributeData::RegisterResourceFactory();
			// Without lighting, vertex and texture colours reach the picture unchanged, so a
			// darker spot is the shadow's doing.
			STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);
			STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
			STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, 0);
			STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 1);
		}
		void TearDown() override
		{
			// From users to what they use: the map, then the area system, then the pools that
			// instances come from, and the graphics last.
			m_pkMap.reset();
			CArea::DestroySystem();
			DestroyModelInstancePools();
			DestroyDynamicPNTBuffers();
			DestroyCollisionInstancePools();
			m_kProperties.Clear();
			SetModelDecisionsForTest(-1, -1);
			rendertest::UseSkinPath(0);
			CImageTest::TearDown();
		}

		// The camera of the scene: the current camera, the view and a 60-degree projection.
		void Look(const SVector3& c_rkEye, const SVector3& c_rkTarget, float fNear, float fFar)
		{
			// The camera object is set as well as the view transform, because map code may ask the
			// current camera; the blocker test takes its distance from it.
			CCamera* pkCamera = m_kCameras.GetCurrentCamera();
			pkCamera->SetViewParams(c_rkEye, c_rkTarget, SVector3(0.0f, 0.0f, 1.0f));
			STATEMANAGER.SetTransform(D3DTS_VIEW, &pkCamera->GetViewMatrix());
			SMatrix kProjection;
			// The angle is turned into radians, and the aspect of 1 fits a square target.
			MatrixPerspectiveFov(&kProjection, 60.0f * 3.14159265f / 180.0f, 1.0f, fNear, fFar);
			STATEMANAGER.SetTransform(D3DTS_PROJECTION, &kProjection);
		}

		// The stand-in character: a square fHalf each way at the point, drawn into the shadow
		// target with the stages the pass set.
		static void DrawCaster(const SVector3& c, float fHalf)
		{
			// Strip order: two corners at the low y, then two at the high y, which gives two
			// triangles covering the square.
			const rendertest::SPDVertex c_akQuad[4] = {{c.x - fHalf, c.y - fHalf, c.z, 0xFFFFFFFF},
			                                           {c.x + fHalf, c.y - fHalf, c.z, 0xFFFFFFFF},
			                                           {c.x - fHalf, c.y + fHalf, c.z, 0xFFFFFFFF},
			                                           {c.x + fHalf, c.y + fHalf, c.z, 0xFFFFFFFF}};
			// The corners are already in world space, so a world matrix left by an earlier draw
			// must not move them.
			const SMatrix c_kIdentity = SMatrix::Identity();
			STATEMANAGER.SetTransform(D3DTS_WORLD, &c_kIdentity);
			STATEMANAGER.SetTexture(0, nullptr);
			STATEMANAGER.SetFVF(rendertest::PD_FVF);
			STATEMANAGER.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, c_akQuad, sizeof(rendertest::SPDVertex));
		}

		// The caster into a new 512 target around the camera's target.
		void CastShadow(const SVector3& c_rkCaster, float fHalf)
		{
			// The map and its shadow target are made at the first call and kept, so a test with
			// several frames goes on drawing into the same target.
			if (!m_pkMap)
				m_pkMap = std::make_unique<CMapOutdoor>();
			if (!m_pkMap->GetCharacterShadowTexture())
			{
				ASSERT_TRUE(m_pkMap->CreateCharacterShadowTexture());
			}
			// The factor, the view and the projection are noted before the pass, to be compared
			// after it ends. The terrain or the area is drawn next with this same camera, so a
			// leftover light view would spoil the scene.
			const uint32_t c_dwFactor = STATEMANAGER.GetRenderState(D3DRS_TEXTUREFACTOR);
			SMatrix kView, kProjection, kAfter;
			STATEMANAGER.GetTransform(D3DTS_VIEW, &kView);
			STATEMANAGER.GetTransform(D3DTS_PROJECTION, &kProjection);
			// A failed assertion leaves just this helper; the calling test goes on.
			ASSERT_TRUE(m_pkMap->BeginRenderCharacterShadowToTexture());
			EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_TEXTUREFACTOR), 0xFF808080u) << "the casters draw grey";
			// Has to stand between Begin and End, while the shadow target and the light's view are
			// set.
			DrawCaster(c_rkCaster, fHalf);
			m_pkMap->EndRenderCharacterShadowToTexture();
			EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_TEXTUREFACTOR), c_dwFactor) << "the factor is restored";
			STATEMANAGER.GetTransform(D3DTS_VIEW, &kAfter);
			// Compared byte for byte: the saved matrix itself must come back, not one computed
			// anew with small differences.
			EXPECT_EQ(std::memcmp(&kAfter, &kView, sizeof(SMatrix)), 0) << "the camera's view is restored";
			STATEMANAGER.GetTransform(D3DTS_PROJECTION, &kAfter);
			EXPECT_EQ(std::memcmp(&kAfter, &kProjection, sizeof(SMatrix)), 0) << "the projection is restored";
		}

		// Writes the objects as the area's data file and loads it. Properties must be registered
		// before the call, as the objects refer to them by number; the caller gives the area back
		// with CArea::Delete.
		CArea* LoadArea(const K4Map::SAreaFile& c_rkFile)
		{
			WriteText("map/000000/AreaData.txt", K4Map::WriteAreaData(c_rkFile));
			CArea* pkArea = CArea::New();
			// Keeps what loading prints out of the test's output. GoogleTest allows one stderr
			// capture at a time, so each capture has to be ended by the matching Get call.
			testing::internal::CaptureStderr();
			pkArea->Load("map/000000/");
			testing::internal::GetCapturedStderr();
			return pkArea;
		}

		CPropertyManager             m_kProperties;
		CCameraManager               m_kCameras;
		CScreen                      m_kScreen;
		// Null until CastShadow or the blocker test makes it.
		std::unique_ptr<CMapOutdoor> m_pkMap;
	};

	// Adds one flat green block under the shared fixture, so the terrain pass has ground to throw
	// the shadow on.
	class ShadowTerrainRender : public ShadowRender
	{
	protected:
		void SetUp() override
		{
			m_uWidth = m_uHeight = 96;
			// The temporary stream closes at the end of the statement, so the settings are on disk
			// before the base SetUp starts the graphics.
			std::ofstream("bgfx.ini", std::ios::trunc) << "[bgfx]\nK4_BGFX_NOTERRAINBATCH=1\n";
			ShadowRender::SetUp();
			// A static pointer to a member of this fixture; TearDown must clear it, or it would
			// dangle into the next test.
			CTerrain::SetTextureSet(&m_kSet);
			const uint32_t c_dwGreen = 0xFF40A040, c_dwWhite = 0xFFFFFFFF;
			// Entry 0 stays null; the ground's tile is entry 1.
			m_kSet.m_vecTextures.resize(2, nullptr);
			m_kSet.m_vecMatrices.resize(2);
			// One green pixel gives the whole ground the same colour, so differences in brightness
			// come from the shadow.
			m_kTile.CreateFromPixels(1, 1, &c_dwGreen);
			m_kSet.m_vecTextures[1] = &m_kTile;
			MatrixScaling(&m_kSet.m_vecMatrices[1], 1.0f / 3200.0f, -1.0f / 3200.0f, 0.0f);
			m_kWhite.CreateFromPixels(1, 1, &c_dwWhite);
			// An all-white static shadow map, written before the block is loaded, so the
			// character's shadow alone darkens the ground.
			WriteBytes(k4map::GetBlockFolder("map", 1, 1) + "/shadowmap.dds", WriteImage(Solid(8, 8, 0xFFFFFFFF), IMAGE_WRITE_DDS_ARGB));
			k4map::STerrainBlockDesc kDesc;
			// The same height everywhere: no slope changes the shape of the shadow.
			kDesc.fnHeight = [](int, int) { return uint16_t(200); };
			m_pkBlock      = k4test::LoadTestBlock(1, 1, kDesc, 1.0f);
			ASSERT_TRUE(m_pkBlock);
			// Slot 4 is the middle of the 3 x 3 window: row 1 * 3 + column 1. The other eight stay
			// null.
			m_apkSlots[4] = m_pkBlock.get();
			SMatrix kSplat, kStatic;
			// Works out to 1 / 25600, since 2 * 16 / (3200 * 256) = 32 / 819200, so both matrices
			// stretch one texture over one block.
			MatrixScaling(&kSplat, 2.0f / 3200.0f * 16.0f / 256.0f, -2.0f / 3200.0f * 16.0f / 256.0f, 0.0f);
			MatrixScaling(&kStatic, 1.0f / 25600.0f, -1.0f / 25600.0f, 0.0f);
			m_kPass.SetShadowMatrices(kSplat, kStatic);
			m_kPass.SetWhiteTexture(&m_kWhite);
			ASSERT_TRUE(m_kPass.CreatePatchProxyList(32));
			ASSERT_TRUE(m_kPass.BuildQuadTree());
			// Comes last, as it needs the patches and the quad tree built above and the block in
			// its slot.
			m_kPass.UpdateVisiblePatches(64, 64, Window());
		}
		void TearDown() override
		{
			// The pass holds pointers to the textures, so it is destroyed before them, and the
			// textures before the base class ends the graphics.
			m_kPass.Destroy();
			m_pkBlock.reset();
			CTerrain::SetTextureSet(nullptr);
			m_kWhite.Destroy();
			m_kTile.Destroy();
			ShadowRender::TearDown();
		}
		// The window borrows the slot array and m_pkBlock owns the block, so a window must not
		// outlive the fixture.
		STerrainWindow Window() const { return STerrainWindow{m_apkSlots, 1, 1, 3, 3}; }

		k4test::CFakeTextureSet   m_kSet{2};
		CGraphicImageTexture      m_kTile, m_kWhite;
		std::unique_ptr<CTerrain> m_pkBlock;
		CTerrain*                 m_apkSlots[9] = {};
		CTerrainPass              m_kPass;
	};
}

TEST_P(ShadowTerrainRender, ACasterThrowsItsShadowOnTheTerrain)
{
	// Heights are asked in map coordinates with y positive: 38400 = 25600 + 12800 is the middle of
	// block (1, 1). The same point is drawn at y = -38400.
	const float    c_fGround = m_pkBlock->GetHeightAt(38400, 38400);
	const SVector3 c_kTarget(38400.0f, -38400.0f, c_fGround);
	// As far back as up, 1500 units each, so the camera looks down at 45 degrees.
	Look(SVector3(38400.0f, -38400.0f - 1500.0f, c_fGround + 1500.0f), c_kTarget, 10.0f, 10000.0f);
	BeginFrame(0xFF000000);
	// A square 300 units wide, 100 above the ground; the shadow target must be filled before the
	// terrain that reads it is drawn.
	CastShadow(c_kTarget + SVector3(0.0f, 0.0f, 100.0f), 150.0f);
	// Taken after CastShadow, which creates the map and the target at its first call.
	m_kPass.SetCharacterShadowTexture(m_pkMap->GetCharacterShadowTexture()->GetBridgeTexture());
	m_kPass.SetDrawShadow(true);
	m_kPass.SetDrawCharacterShadow(true);
	// Centred on the camera's target, the point the shadow pass also draws around; a different
	// centre would shift the shadow off its caster.
	m_kPass.UpdateCharacterShadowMatrix(c_kTarget, ShadowScale());
	m_kPass.RenderTerrain(Window());
	const SRGBImage k = EndFrameAndCapture();
	EXPECT_TRUE(MatchesGolden(k, "world_character_shadow_terrain"));
	// The grey square halves the ground under it (a little along the light); the rest is lit.
	EXPECT_LT(Luma(k.At(50, 46)), Luma(k.At(8, 80)) * 2 / 3);
}

TEST_P(ShadowTerrainRender, AShadowLeavesTheGroundWhenItsCasterLeavesTheLightBox)
{
	// Frame by frame: a caster, then none twice (the first clears the target, the second finds
	// it clear and leaves it as it is), then the caster again.
	const float    c_fGround = m_pkBlock->GetHeightAt(38400, 38400);
	const SVector3 c_kTarget(38400.0f, -38400.0f, c_fGround);
	Look(SVector3(38400.0f, -38400.0f - 1500.0f, c_fGround + 1500.0f), c_kTarget, 10.0f, 10000.0f);
	m_kPass.SetDrawShadow(true);
	m_kPass.SetDrawCharacterShadow(true);
	m_kPass.UpdateCharacterShadowMatrix(c_kTarget, ShadowScale());
	// The first frame must have a caster, because CastShadow makes the map and target that the
	// empty frames then use.
	const bool c_abCaster[] = {true, false, false, true};
	for (size_t i = 0; i < std::size(c_abCaster); ++i)
	{
		BeginFrame(0xFF000000);
		if (c_abCaster[i])
			CastShadow(c_kTarget + SVector3(0.0f, 0.0f, 100.0f), 150.0f);
		else
		{
			// False says that there is no caster; Begin and End still run as a pair.
			ASSERT_TRUE(m_pkMap->BeginRenderCharacterShadowToTexture(false));
			m_pkMap->EndRenderCharacterShadowToTexture();
		}
		m_kPass.SetCharacterShadowTexture(m_pkMap->GetCharacterShadowTexture()->GetBridgeTexture());
		m_kPass.RenderTerrain(Window());
		const SRGBImage k = EndFrameAndCapture();
		// The last frame is held to the same picture as the first, so skipping the clear must not
		// stop the shadow from coming back.
		EXPECT_TRUE(MatchesGolden(k, c_abCaster[i] ? "world_character_shadow_terrain" : "world_character_shadow_terrain_none")) << i;
		// The two limits leave a gap: below 2/3 of the open ground counts as shadowed, above 5/6
		// as lit, and anything between fails either way.
		if (c_abCaster[i])
			EXPECT_LT(Luma(k.At(50, 46)), Luma(k.At(8, 80)) * 2 / 3) << i;
		else
			EXPECT_GT(Luma(k.At(50, 46)), Luma(k.At(8, 80)) * 5 / 6) << i << ": the ground under the caster is lit";
	}
}

TEST_P(ShadowRender, ACasterThrowsItsShadowOnADungeonBlock)
{
	// Four coloured quarters, so the checks can aim at the red one and read its red channel.
	WriteBytes("dungeon/quadrants.png", WriteImage(Quadrants(8, 8), IMAGE_WRITE_PNG));
	WriteBytes("dungeon/room.gr2", K4Model::WriteContainer(QuadModel(-600, -600, 600, 600, "quadrants.png")));
	WriteText("property/2.prp", Property(2, "DungeonBlock", "dungeonblockfile\tdungeon/room.gr2\r\n"));
	// The number 2 has to match dwPropertyCRC below, and the registration has to come before
	// LoadArea.
	ASSERT_TRUE(m_kProperties.Register("property/2.prp"));
	K4Map::SAreaFile kFile;
	K4Map::SAreaObject kRoom;
	kRoom.dwPropertyCRC = 2;
	kFile.vecObjects    = {kRoom};
	CArea* pkArea = LoadArea(kFile);
	ASSERT_EQ(pkArea->GetDungeonList().size(), 1u);
	CDungeonBlock* pkBlock = pkArea->GetDungeonList()[0];

	const SVector3 c_kTarget(0.0f, 0.0f, 0.0f);
	Look(SVector3(0.0f, -900.0f, 900.0f), c_kTarget, 10.0f, 5000.0f);
	BeginFrame(0xFF101010);
	// The square reaches from -270 to -30 on both axes, inside one quarter of a room that spans
	// -600 to 600.
	CastShadow(SVector3(-150.0f, -150.0f, 100.0f), 120.0f);	// over the red quadrant
	// Used for its matrix alone, so it needs none of the patches or textures of a terrain pass.
	CTerrainPass kMatrices;	// the character-shadow matrix the map's frame computes
	kMatrices.UpdateCharacterShadowMatrix(c_kTarget, ShadowScale());
	// The pass gets the address of this list, so the list must live until RenderAreaPass returns.
	const std::vector<CGraphicObjectInstance*> c_kReceivers = {pkBlock};
	SAreaShadowReceiverPass kShadow;
	kShadow.pkVec_pkReceiver     = &c_kReceivers;
	kShadow.pkShadowTexture      = m_pkMap->GetCharacterShadowTexture()->GetBridgeTexture();
	kShadow.kShadowMatrix        = kMatrices.GetCharacterShadowMatrix();
	kShadow.bDrawShadow          = true;
	kShadow.bDrawCharacterShadow = true;
	// The remaining eight slots are null, as for neighbours that aren't loaded.
	CArea* const c_apkAreas[9] = {pkArea};
	SAreaRenderedObjects kRendered;
	kRendered.dwObjectNum = 99;	// the pass starts the statistics anew
	CArea::RenderAreaPass(c_apkAreas, 9, {}, &kShadow, &kRendered);
	const SRGBImage k = EndFrameAndCapture();
	EXPECT_TRUE(MatchesGolden(k, "world_character_shadow_dungeon"));
	// Drawn by the dungeon pass and again as a receiver: listed twice, counted once.
	EXPECT_EQ(kRendered.kVec_pkObject, (std::vector<const CGraphicObjectInstance*>{pkBlock, pkBlock}));
	EXPECT_EQ(kRendered.dwObjectNum, 1u);
	EXPECT_EQ(kRendered.dwPropertyNum, 1u);
	EXPECT_TRUE(pkBlock->IsShow()) << "the receiver is shown again after the pass";
	// The red quadrant is halved under the caster and untouched beside it.
	EXPECT_LT(k.At(26, 38)[0], 0xA0);
	// Full red beside the caster shows that the receiver pass darkens just where the shadow falls.
	EXPECT_GT(k.At(12, 38)[0], 0xE0);
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_ALPHABLENDENABLE), 0u) << "the block's blend is restored";
	// The area goes back before TearDown destroys the area system and the pools.
	CArea::Delete(pkArea);
}

TEST_P(ShadowRender, ABuildingBetweenCameraAndPlayerFades)
{
	// The blocker image: clear in the middle, opaque towards the rim.
	SRGBAImage kAlpha(16, 16);
	for (uint32_t y = 0; y < 16; ++y)
		for (uint32_t x = 0; x < 16; ++x)
		{
			// Distance from the centre (7.5, 7.5) as a share of 7.5. Pixel (7, 7) gives 0.094 and
			// alpha 24; the corner gives 1.41, which the min below holds at 1, as 1.41 * 255 = 360
			// wouldn't fit in eight bits.
			const float r = std::sqrt((float(x) - 7.5f) * (float(x) - 7.5f) + (float(y) - 7.5f) * (float(y) - 7.5f)) / 7.5f;
			kAlpha.Set(x, y, (uint32_t(std::min(1.0f, r) * 255.0f) << 24) | 0xFFFFFF);
		}
	WriteBytes("d:/vesk work/special/pcblockeralpha.dds", WriteImage(kAlpha, IMAGE_WRITE_DDS_ARGB));	// the packs look names up in lower case
	WriteBytes("red.png", WriteImage(Solid(4, 4, 0xFFC03030), IMAGE_WRITE_PNG));
	WriteBytes("house.gr2", K4Model::WriteContainer(QuadModel(-40, -30, 40, 30, "red.png")));
	WriteText("property/1.prp", Property(1, "Building", "BuildingFile\thouse.gr2\r\n"));
	ASSERT_TRUE(m_kProperties.Register("property/1.prp"));

	ASSERT_NE(CGraphicImage::Find("d:/vesk work/special/PCBlockerAlpha.dds"), nullptr);
	// Made before the area is loaded and kept to the end of the test, so it is there for the
	// building's whole life.
	CCullingManager kCulling;
	m_pkMap = std::make_unique<CMapOutdoor>();
	K4Map::SAreaFile   kFile;
	K4Map::SAreaObject kHouse;
	kHouse.dwPropertyCRC = 1;
	// With the height below this puts the house at (0, -30, 30), the midpoint between the eye (0,
	// -60, 60) and the player at the origin.
	kHouse.afPosition[1] = -30.0f;
	kHouse.afPosition[2] = 30.0f;	// a roof halfway between the eye and the player
	kFile.vecObjects = {kHouse};
	CArea* pkArea = LoadArea(kFile);
	ASSERT_EQ(pkArea->GetBuildingList().size(), 1u);
	CGraphicThingInstance* pkBuilding = pkArea->GetBuildingList()[0];
	// Runs after loading and before the search, so that the new building can be found.
	kCulling.Update();

	const SVector3 c_kPlayer(0.0f, 0.0f, 0.0f), c_kEye(0.0f, -60.0f, 60.0f);
	Look(c_kEye, c_kPlayer, 1.0f, 500.0f);
	// Eye and player are sqrt(60 * 60 + 60 * 60), about 84.9 units apart; Look has set the camera
	// first, so its distance belongs to this scene.
	m_pkMap->__CollectPCBlockers(c_kEye, c_kPlayer, m_kCameras.GetCurrentCamera()->GetDistance());
	ASSERT_EQ(m_pkMap->GetPCBlockerList(), (std::vector<CGraphicObjectInstance*>{pkBuilding}));

	// The sky has little red (0x20) and much blue (0xA0), the roof much red (0xC0) and little blue
	// (0x30), so one pixel tells which of them shows.
	BeginFrame(0xFF2040A0);
	CArea* const c_apkAreas[9] = {pkArea};
	// Blockers are handed to the area pass so that it hides them; RenderPCBlocker must follow to
	// draw them faded and show them again.
	CArea::RenderAreaPass(c_apkAreas, 9, m_pkMap->GetPCBlockerList());
	EXPECT_FALSE(pkBuilding->IsShow()) << "the area pass leaves the blocker out";
	m_pkMap->RenderPCBlocker();
	const SRGBImage k = EndFrameAndCapture();
	EXPECT_TRUE(MatchesGolden(k, "world_pc_blocker_fade"));
	EXPECT_TRUE(pkBuilding->IsShow());
	// The middle shows the sky through the roof; towards its rim the roof is red.
	EXPECT_LT(k.At(32, 32)[0], 0x60);
	EXPECT_GT(k.At(32, 32)[2], 0x80);
	// Near the edge the blocker image is opaque, so the roof's red comes through almost unmixed.
	EXPECT_GT(k.At(2, 18)[0], 0xB0);
	CArea::Delete(pkArea);
}

// Each fixture is instantiated by itself, although the second derives from the first.
K4_ON_BOTH_SKIN_PATHS(ShadowRender);
K4_ON_BOTH_SKIN_PATHS(ShadowTerrainRender);
