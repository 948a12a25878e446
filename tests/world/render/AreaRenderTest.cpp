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
#include "tools/k4map/AreaWriter.h"
#include "tools/k4model/ModelWriter.h"
#include "world/Area.h"

#include <gtest/gtest.h>

using namespace imagetest;
using namespace areatest;

namespace
{
	class CAreaRenderTest : public CImageTest, public ::testing::WithParamInterface<int>
	{
	protected:
		void SetUp() override
		{
			rendertest::UseSkinPath(GetParam());
			CImageTest::SetUp();
			SetModelDecisionsForTest(0, GetParam());
			RegisterGraphicThingFactory(*m_pkResources);
			CAttributeData::RegisterResourceFactory();
			STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);
			STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
		}
		void TearDown() override
		{
			CArea::DestroySystem();
			DestroyModelInstancePools();
			DestroyDynamicPNTBuffers();
			DestroyCollisionInstancePools();
			m_kProperties.Clear();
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
	WriteBytes("dungeon/room.gr2", K4Model::WriteContainer(QuadModel(-8, -8, 8, 8, "quadrants.png")));
	WriteText("property/1.prp", Property(1, "Building", "BuildingFile\thouse.gr2\r\n"));
	WriteText("property/2.prp", Property(2, "DungeonBlock", "dungeonblockfile\tdungeon/room.gr2\r\n"));
	ASSERT_TRUE(m_kProperties.Register("property/1.prp"));
	ASSERT_TRUE(m_kProperties.Register("property/2.prp"));
	K4Map::SAreaFile kFile;
	K4Map::SAreaObject kHouse, kRoom;
	kHouse.dwPropertyCRC = 1;
	kHouse.afPosition[0] = 6.0f;
	kHouse.afPosition[2] = 1.0f;
	kRoom.dwPropertyCRC  = 2;
	kRoom.afPosition[0]  = -6.0f;
	kRoom.eRotation      = K4Map::SAreaObject::ROTATION_Z;
	kRoom.aiRotation[2]  = 45;
	kFile.vecObjects = {kHouse, kRoom};
	WriteText("map/000000/AreaData.txt", K4Map::WriteAreaData(kFile));

	CArea* pkArea = CArea::New();
	testing::internal::CaptureStderr();
	pkArea->Load("map/000000/");
	testing::internal::GetCapturedStderr();
	ASSERT_EQ(pkArea->GetBuildingList().size(), 1u);
	ASSERT_EQ(pkArea->GetDungeonList().size(), 1u);

	BeginFrame(0xFF101010);
	m_kScreen.SetPerspective(60.0f, 1.0f, 1.0f, 200.0f);
	ASSERT_TRUE(m_kScreen.SetEyeCamera(0, 0, 30, 0, 0, 0, 0, 1, 0));
	CArea* const c_apkAreas[9] = {pkArea};
	CArea::RenderAreaPass(c_apkAreas, 9, {});
	EXPECT_TRUE(rendertest::MatchesGolden(EndFrameAndCapture(), "area_building_dungeon"));
	CArea::Delete(pkArea);
}

K4_ON_BOTH_SKIN_PATHS(CAreaRenderTest);
