// An area block drawn through the state cache, the inline bridge and the rendering layer on
// llvmpipe, headless: a building and a dungeon block read from the block's "AreaData.txt" by
// their properties, written by the map, model and image writers, compared with a golden image.
#include "tests/graphics/ImageTestSupport.h"
#include "tests/world/render/AreaObjectFixture.h"

#include "base/PropertyManager.h"
#include "graphics/AttributeData.h"
#include "graphics/CollisionInstance.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GraphicThing.h"
#include "model/GraphicThingInstance.h"
#include "model/GrannyModelInstance.h"
#include "tools/k4map/AreaWriter.h"
#include "tools/k4model/ModelWriter.h"
#include "world/Area.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace imagetest;
using namespace areatest;

namespace
{
	// The parameter picks the skin path, so each test body runs once per path and both runs are
	// held to the same golden image.
	class CAreaRenderTest : public CImageTest, public ::testing::WithParamInterface<int>
	{
	protected:
		void SetUp() override
		{
			rendertest::UseSkinPath(GetParam());
			// The base set-up has to come before the factories are registered, because
			// m_pkResources is used there.
			CImageTest::SetUp();
			SetModelDecisionsForTest(0, GetParam());
			RegisterGraphicThingFactory(*m_pkResources);
			CAttributeData::RegisterResourceFactory();
			// The tests set no light; with lighting off the quads show the colours of their
			// textures.
			STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);
			// Without culling, neither the winding of a quad nor a rotation can make it vanish.
			STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
		}
		void TearDown() override
		{
			// Areas, pools and buffers are released while the base fixture still stands; its own
			// TearDown comes last, as its SetUp came before the registrations.
			CArea::DestroySystem();
			DestroyModelInstancePools();
			DestroyDynamicPNTBuffers();
			DestroyCollisionInstancePools();
			m_kProperties.Clear();
			// SetUp forced both decisions; they are put back here with the skin path so that the
			// next test does not inherit them.
			SetModelDecisionsForTest(-1, -1);
			rendertest::UseSkinPath(0);
			CImageTest::TearDown();
		}

		CPropertyManager m_kProperties;
		CCameraManager   m_kCameras;
		CScreen          m_kScreen;
	};
}

TEST_P(CAreaRenderTest, BuildingAndDungeonBlockOfOneBlock)
{
	WriteBytes("red.png", WriteImage(Solid(4, 4, 0xFFC03030), IMAGE_WRITE_PNG));
	WriteBytes("dungeon/quadrants.png", WriteImage(Quadrants(8, 8), IMAGE_WRITE_PNG));	// beside its model
	WriteBytes("house.gr2", K4Model::WriteContainer(QuadModel(-6, 0, 6, 10, "red.png")));
	// The material names the image without a folder, so the room shows its quadrants only if the
	// name is looked up in the model's own folder.
	WriteBytes("dungeon/room.gr2", K4Model::WriteContainer(QuadModel(-8, -8, 8, 8, "quadrants.png")));
	WriteText("property/1.prp", Property(1, "Building", "BuildingFile\thouse.gr2\r\n"));
	WriteText("property/2.prp", Property(2, "DungeonBlock", "dungeonblockfile\tdungeon/room.gr2\r\n"));
	// Both properties must be registered before the area loads, since its objects name them only
	// by number: 1 for the house, 2 for the room.
	ASSERT_TRUE(m_kProperties.Register("property/1.prp"));
	ASSERT_TRUE(m_kProperties.Register("property/2.prp"));
	K4Map::SAreaFile kFile;
	K4Map::SAreaObject kHouse, kRoom;
	kHouse.dwPropertyCRC = 1;
	// The house quad spans x -6 to 6, so this places it at x 0 to 12; the z of 1 lifts it above
	// the room where the two overlap.
	kHouse.afPosition[0] = 6.0f;
	kHouse.afPosition[2] = 1.0f;
	kRoom.dwPropertyCRC  = 2;
	kRoom.afPosition[0]  = -6.0f;
	kRoom.eRotation      = K4Map::SAreaObject::ROTATION_Z;
	// Turned by 45 degrees, the 16 by 16 room reaches 8 * 1.414 = 11.3 from its centre, so at x -6
	// its left corner lies near -17.3.
	kRoom.aiRotation[2]  = 45;
	kFile.vecObjects = {kHouse, kRoom};
	WriteText("map/000000/AreaData.txt", K4Map::WriteAreaData(kFile));

	CArea* pkArea = CArea::New();
	// What loading writes to stderr is caught and dropped; the list sizes below tell whether the
	// objects arrived.
	testing::internal::CaptureStderr();
	pkArea->Load("map/000000/");
	testing::internal::GetCapturedStderr();
	ASSERT_EQ(pkArea->GetBuildingList().size(), 1u);
	ASSERT_EQ(pkArea->GetDungeonList().size(), 1u);

	BeginFrame(0xFF101010);
	// From a height of 30, a 60 degree view shows 30 * tan(30) = 17.3 units to each side of the
	// origin, just enough for the room's left corner.
	m_kScreen.SetPerspective(60.0f, 1.0f, 1.0f, 200.0f);
	ASSERT_TRUE(m_kScreen.SetEyeCamera(0, 0, 30, 0, 0, 0, 0, 1, 0));
	// Only the first of the nine slots is set and the others are null, so the pass has to skip
	// empty slots.
	CArea* const c_apkAreas[9] = {pkArea};
	CArea::RenderAreaPass(c_apkAreas, 9, {});
	EXPECT_TRUE(rendertest::MatchesGolden(EndFrameAndCapture(), "area_building_dungeon"));
	CArea::Delete(pkArea);
}

// A building whose model holds an ordinary mesh and a two-texture one: the opaque pass draws
// the ordinary mesh, the blended pass the two-texture mesh, each once.
TEST_P(CAreaRenderTest, ABuildingWithATwoTextureMeshDrawsEachMeshInThePassOfItsMaterial)
{
	WriteBytes("red.png", WriteImage(Solid(4, 4, 0xFFC03030), IMAGE_WRITE_PNG));
	WriteBytes("green.png", WriteImage(Solid(4, 4, 0xFF30C030), IMAGE_WRITE_PNG));
	WriteBytes("blue.png", WriteImage(Solid(4, 4, 0xFF3030C0), IMAGE_WRITE_PNG));
	// The two quads cover x -12 to -2 and 2 to 12, so a gap of 4 keeps their pixels apart.
	K4Model::SContainer kModel = QuadModel(-12, -4, -2, 6, "red.png");
	K4Model::SContainer kSecond = QuadModel(2, -4, 12, 6, "green.png");
	K4Model::SMaterial  kTwoTextures = kSecond.vecMaterials[0];
	kTwoTextures.strTexture2 = kTwoTextures.strMatch2 = "blue.png";	// a second image that loads: a two-texture material
	kModel.vecMaterials.push_back(kTwoTextures);
	// The copied mesh keeps its binding to bone "root", which the first model's skeleton has as
	// well.
	K4Model::SMesh kMesh = kSecond.vecMeshes[0];
	kMesh.strName      = "glass";
	// Index 1 is the material pushed above; index 0 stays the red one.
	kMesh.vecMaterials = {1};
	kModel.vecMeshes.push_back(kMesh);
	// The model must list the added mesh too, as its own list so far names only mesh 0.
	kModel.vecModels[0].vecMeshes = {0, 1};
	WriteBytes("house.gr2", K4Model::WriteContainer(kModel));
	WriteText("property/1.prp", Property(1, "Building", "BuildingFile\thouse.gr2\r\n"));
	ASSERT_TRUE(m_kProperties.Register("property/1.prp"));
	K4Map::SAreaFile   kFile;
	K4Map::SAreaObject kHouse;
	kHouse.dwPropertyCRC = 1;
	kFile.vecObjects     = {kHouse};
	WriteText("map/000000/AreaData.txt", K4Map::WriteAreaData(kFile));

	CArea* pkArea = CArea::New();
	testing::internal::CaptureStderr();
	pkArea->Load("map/000000/");
	testing::internal::GetCapturedStderr();
	ASSERT_EQ(pkArea->GetBuildingList().size(), 1u);

	BeginFrame(0xFF101010);
	m_kScreen.SetPerspective(60.0f, 1.0f, 1.0f, 200.0f);
	ASSERT_TRUE(m_kScreen.SetEyeCamera(0, 0, 30, 0, 0, 0, 0, 1, 0));
	CArea* const c_apkAreas[9] = {pkArea};
	CArea::RenderAreaPass(c_apkAreas, 9, {});
	// The blended pass runs after the opaque one, into the same frame; without it the second mesh
	// would be missing from the shot.
	CArea::RenderBlendPass(c_apkAreas, 9);
	const rendertest::SRGBImage c_kShot = EndFrameAndCapture();
	int iRed = 0, iSecond = 0;
	for (uint32_t y = 0; y < c_kShot.uHeight; ++y)
		for (uint32_t x = 0; x < c_kShot.uWidth; ++x)
		{
			const uint8_t* c = c_kShot.At(x, y);
			// The red image's C0 30 30 passes this test, while the clear colour 10 10 10 passes
			// neither this one nor the next.
			if (c[0] > 0x90 && c[1] < 0x60 && c[2] < 0x60)
				++iRed;
			else if (c[1] > 0x90)	// whatever its material makes of the pair, not the clear colour
				++iSecond;
		}
	// Each 10 by 10 quad fills about a twelfth of the 34.6 units the view spans both ways, so 100
	// pixels is a low floor; the golden image checks the exact shape.
	EXPECT_GT(iRed, 100) << "the ordinary mesh in the opaque pass";
	EXPECT_GT(iSecond, 100) << "the two-texture mesh in the blended pass";
	EXPECT_TRUE(rendertest::MatchesGolden(c_kShot, "area_building_two_materials"));
	CArea::Delete(pkArea);
}

// A dungeon room whose walls carry a lightmap (a two-texture material, the second coordinate
// set in the vertices): drawn with its image and lightmap on stages 0 and 1, after a frame's
// update has advanced its model.
TEST_P(CAreaRenderTest, ALightmappedDungeonBlockIsDrawnWithItsLightmap)
{
	WriteBytes("dungeon/wall.png", WriteImage(Solid(4, 4, 0xFFE0E0E0), IMAGE_WRITE_PNG));
	WriteBytes("dungeon/light.png", WriteImage(Solid(4, 4, 0xFF808040), IMAGE_WRITE_PNG));
	K4Model::SContainer kModel = QuadModel(-8, -8, 8, 8, "wall.png");
	kModel.vecMaterials[0].strTexture2 = kModel.vecMaterials[0].strMatch2 = "light.png";
	kModel.vecModels[0].dwComponents = 15;	// both texture coordinate sets
	// The second coordinates repeat the first, so the lightmap covers the quad exactly as the wall
	// image does.
	for (K4Model::SVertex& rkVertex : kModel.vecMeshes[0].vecVertices)
		std::copy(std::begin(rkVertex.afUV), std::end(rkVertex.afUV), rkVertex.afUV2);
	WriteBytes("dungeon/room.gr2", K4Model::WriteContainer(kModel));
	WriteText("property/2.prp", Property(2, "DungeonBlock", "dungeonblockfile\tdungeon/room.gr2\r\n"));
	ASSERT_TRUE(m_kProperties.Register("property/2.prp"));
	K4Map::SAreaFile   kFile;
	K4Map::SAreaObject kRoom;
	kRoom.dwPropertyCRC = 2;
	kFile.vecObjects    = {kRoom};
	WriteText("map/000000/AreaData.txt", K4Map::WriteAreaData(kFile));

	CArea* pkArea = CArea::New();
	testing::internal::CaptureStderr();
	pkArea->Load("map/000000/");
	testing::internal::GetCapturedStderr();
	ASSERT_EQ(pkArea->GetDungeonList().size(), 1u);
	pkArea->Update();	// a frame's update

	BeginFrame(0xFF101010);
	m_kScreen.SetPerspective(60.0f, 1.0f, 1.0f, 200.0f);
	ASSERT_TRUE(m_kScreen.SetEyeCamera(0, 0, 30, 0, 0, 0, 0, 1, 0));
	CArea* const c_apkAreas[9] = {pkArea};
	// The count is reset right before the pass so that it holds this pass's triangles alone.
	ResetGrannyDrawnTriangleCount();
	CArea::RenderAreaPass(c_apkAreas, 9, {});
	EXPECT_EQ(GetGrannyDrawnTriangleCount(), 2u) << "the room's two triangles";
	const rendertest::SRGBImage c_kShot = EndFrameAndCapture();
	// The camera looks at the origin, the middle of the quad, so the centre pixel must lie on the
	// wall.
	const uint8_t* c_pbyCentre = c_kShot.At(c_kShot.uWidth / 2, c_kShot.uHeight / 2);
	// The clear colour has a red of 0x10; the wall's 0xE0 multiplied by the lightmap's 0x80 would
	// still give about 0x70.
	EXPECT_GT(c_pbyCentre[0], 0x40) << "the wall, not the clear colour";
	EXPECT_TRUE(rendertest::MatchesGolden(c_kShot, "area_dungeon_lightmapped"));
	CArea::Delete(pkArea);
}

// Tests written with TEST_P run only once they are instantiated with parameters, which happens
// here for all the tests above.
K4_ON_BOTH_SKIN_PATHS(CAreaRenderTest);
