// An area block drawn through the state cache, the inline bridge and the rendering layer on
// llvmpipe, headless: a building and a dungeon block read from the block's "AreaData.txt" by
// their properties, written by the map, model and image writers, compared with a golden image.
#include "tests/graphics/ImageTestSupport.h"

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

namespace
{
	// A quad in the xy plane facing +z on bone "root", one material.
	K4Model::SContainer QuadModel(float x0, float y0, float x1, float y1, const char* c_szTexture)
	{
		K4Model::SContainer k;
		k.vecSkeletons.push_back({{K4Model::SBone{}}});
		k.vecSkeletons[0].vecBones[0].strName = "root";
		K4Model::SMaterial kMaterial;
		kMaterial.strTexture1 = kMaterial.strMatch1 = c_szTexture;
		k.vecMaterials = {kMaterial};
		K4Model::SMesh m;
		m.strName = "quad";
		const float c_af[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
		for (int i = 0; i < 4; ++i)
		{
			K4Model::SVertex v;
			v.afPosition[0] = c_af[i][0];
			v.afPosition[1] = c_af[i][1];
			v.afUV[0] = float(i & 1);
			v.afUV[1] = float(i >> 1);
			m.vecVertices.push_back(v);
		}
		m.vecIndices = {0, 2, 1, 1, 2, 3};
		m.vecMaterials = {0};
		m.vecBindings = {{"root", {x0, y0, -1}, {x1, y1, 1}}};
		k.vecMeshes = {m};
		k.vecModels.push_back({"quad", 0, 0, 7, {0}});
		k.bWriteAnimChunk = false;
		return k;
	}

	std::string Property(uint32_t dwCRC, const std::string& c_rstrType, const std::string& c_rstrLines)
	{
		return "VPRT\r\n" + std::to_string(dwCRC) + "\r\nPropertyType\t" + c_rstrType + "\r\nPropertyName\tp\r\n" + c_rstrLines;
	}

	class CAreaRenderTest : public CImageTest
	{
	protected:
		void SetUp() override
		{
			CImageTest::SetUp();
			SetModelDecisionsForTest(0, 0);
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
			CImageTest::TearDown();
		}

		CPropertyManager m_kProperties;
		CCameraManager   m_kCameras;
		CScreen          m_kScreen;
	};
}

TEST_F(CAreaRenderTest, BuildingAndDungeonBlockOfOneBlock)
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
