// The collision display drawn on llvmpipe, headless: the map manager's RenderCollision over the
// sample map whose block (0, 1) holds a building with one shape of each kind (sphere, cylinder,
// upright plane, axis-aligned box, oriented box) from its attribute file, and a building without
// one, shown by its stand-in box. Fixtures come from the map, model and attribute writers.
#include "tests/graphics/RenderFixture.h"
#include "tests/world/MapTestSupport.h"
#include "tests/world/render/AreaObjectFixture.h"

#include "base/ResourceManager.h"
#include "graphics/AttributeData.h"
#include "graphics/CollisionInstance.h"
#include "graphics/GraphicDevice.h"
#include "graphics/StateManager.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GrannyModel.h"
#include "model/GraphicThing.h"
#include "model/GraphicThingInstance.h"
#include "tools/attrwriter/AttributeWriter.h"
#include "tools/k4map/AreaWriter.h"
#include "tools/k4model/ModelWriter.h"
#include "world/Area.h"
#include "world/MapManager.h"
#include "world/MapOutdoor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace areatest;

namespace
{
	// The number ties a placed building to its property: SetUp writes it into the area object and
	// into the .prb text, and the two must stay equal.
	constexpr uint32_t    c_dwShapes  = 4200001;
	constexpr uint32_t    c_dwPlain   = 4200002;
	constexpr const char* c_szShapes  = "d:/vesk work/collision/shapes.gr2";
	constexpr const char* c_szPlain   = "d:/vesk work/collision/plain.gr2";

	// What the dimensions mean depends on the type: the sphere gives one, the cylinder and the
	// plane two, the boxes three, and the rest stay zero. The rotation isn't set here, so a turned
	// shape sets qRotation on the returned record.
	SCollisionShapeRecord Shape(ECollisionType eType, SVector3 kAt, float a, float b = 0.0f, float c = 0.0f)
	{
		SCollisionShapeRecord k;
		k.dwType          = eType;
		k.v3Position      = kAt;
		k.afDimensions[0] = a;
		k.afDimensions[1] = b;
		k.afDimensions[2] = c;
		return k;
	}

	// A roof quad whose bone binding spans the box: the bounds that make the stand-in box.
	K4Model::SContainer BoxModel(const SVector3& c_rkMin, const SVector3& c_rkMax)
	{
		K4Model::SContainer k = QuadModel(c_rkMin.x, c_rkMin.y, c_rkMax.x, c_rkMax.y, "none.png");
		// Replaces the flat quad's binding, so the bounds reach from the lowest to the highest
		// corner although the mesh has no walls.
		k.vecMeshes[0].vecBindings = {{"root", {c_rkMin.x, c_rkMin.y, c_rkMin.z}, {c_rkMax.x, c_rkMax.y, c_rkMax.z}}};
		// Lifts the quad to the top of the box; for the plain building that is z = 300.
		for (K4Model::SVertex& rkVertex : k.vecMeshes[0].vecVertices)
			rkVertex.afPosition[2] = c_rkMax.z;
		return k;
	}

	// The parameter is the skin path, 0 or 1, handed both to UseSkinPath and to the model
	// decisions, so both paths are held to the same golden picture.
	class CollisionRender : public rendertest::CRenderTest, public ::testing::WithParamInterface<int>
	{
	protected:
		// Set in the constructor so that the size is in place before the base SetUp runs.
		CollisionRender() { m_uWidth = m_uHeight = 96; }
		void SetUp() override
		{
			rendertest::UseSkinPath(GetParam());
			rendertest::CRenderTest::SetUp();
			SetModelDecisionsForTest(0, GetParam());
			// Block (0, 1) holds our two buildings only, in the drawing frame (y negated).
			K4Map::SAreaFile kArea;
			// Blocks are 25600 units wide, so the map point (6000, 31600) lies 6000 units into
			// block (0, 1) both ways. Written in the drawing frame it becomes (6000, -31600).
			K4Map::SAreaObject kShapes, kPlain;
			kShapes.dwPropertyCRC = c_dwShapes;
			kShapes.afPosition[0] = 6000.0f;
			kShapes.afPosition[1] = -31600.0f;
			kShapes.afPosition[2] = 1000.0f;
			kPlain.dwPropertyCRC  = c_dwPlain;
			kPlain.afPosition[0]  = 6000.0f;
			kPlain.afPosition[1]  = -30800.0f;
			kPlain.afPosition[2]  = 1000.0f;
			kPlain.eRotation      = K4Map::SAreaObject::ROTATION_Z;
			kPlain.aiRotation[2]  = 30;
			kArea.vecObjects = {kShapes, kPlain};
			std::string strError;
			ASSERT_TRUE(maptest::AddSampleMap(m_kWorld, "src", K4Map::WriteAreaData(kArea), &strError)) << strError;
			// One shape of each kind in a row along x; the plane stands upright facing -y.
			SCollisionShapeRecord kPlane = Shape(COLLISION_TYPE_PLANE, {0.0f, 0.0f, 250.0f}, 300.0f, 400.0f);
			// A quaternion holds half the angle: sin and cos of pi/4, about 0.707 each, make a
			// quarter turn about x. That takes the z axis to -y, towards the camera of the test.
			kPlane.qRotation = SQuaternion{std::sin(0.25f * 3.14159265f), 0.0f, 0.0f, std::cos(0.25f * 3.14159265f)};
			// Positions are relative to the building: the sphere's (-800, 0, 250) lands at (5200,
			// -31600, 1250) in the drawing frame.
			const CStaticCollisionDataVector c_kShapes = {
				Shape(COLLISION_TYPE_SPHERE, {-800.0f, 0.0f, 250.0f}, 180.0f),
				Shape(COLLISION_TYPE_CYLINDER, {-400.0f, 0.0f, 0.0f}, 110.0f, 500.0f),
				kPlane,
				Shape(COLLISION_TYPE_AABB, {400.0f, 0.0f, 200.0f}, 140.0f, 140.0f, 200.0f),
				Shape(COLLISION_TYPE_BOX, {0.0f, 0.0f, 800.0f}, 100.0f, 100.0f, 100.0f),	// read, makes no shape
			};
			const std::vector<uint8_t> c_vecAttributes = WriteAttributeData(c_kShapes, {});
			m_kWorld.AddFile(std::string(c_szShapes) + ".mdatr", std::string(c_vecAttributes.begin(), c_vecAttributes.end()));
			const std::vector<uint8_t> c_vecShapes = K4Model::WriteContainer(QuadModel(-50, -50, 50, 50, "none.png"));
			const std::vector<uint8_t> c_vecPlain  = K4Model::WriteContainer(BoxModel({-150.0f, -100.0f, 0.0f}, {150.0f, 100.0f, 300.0f}));
			m_kWorld.AddFile(c_szShapes, std::string(c_vecShapes.begin(), c_vecShapes.end()));
			m_kWorld.AddFile(c_szPlain, std::string(c_vecPlain.begin(), c_vecPlain.end()));
			// The model path is quoted because it contains a space.
			m_kWorld.AddFile("property/collision/shapes.prb", Property(c_dwShapes, "Building", std::string("BuildingFile\t\"") + c_szShapes + "\"\r\n"));
			m_kWorld.AddFile("property/collision/plain.prb", Property(c_dwPlain, "Building", std::string("BuildingFile\t\"") + c_szPlain + "\"\r\n"));
			// Every file has to be added before this call; the map and the properties are read
			// afterwards.
			ASSERT_TRUE(m_kWorld.Seal());
			// Both factories are registered before the map loads, since loading the buildings asks
			// for their models and attribute data.
			RegisterGraphicThingFactory(CResourceManager::Instance());
			CAttributeData::RegisterResourceFactory();
			m_pkManager = std::make_unique<CMapManager>();
			// Properties come before LoadMap too: the area objects carry just the number, and the
			// property supplies the model path.
			for (const char* c_szProperty : {"property/collision/shapes.prb", "property/collision/plain.prb"})
				ASSERT_TRUE(m_pkManager->GetPropertyManager().Register(c_szProperty)) << c_szProperty;
			// LoadMap takes map coordinates with y positive, so this is the spot of the building
			// with the shapes. The messages are kept to explain a failed assertion later.
			m_strErrors = maptest::ErrorsOf([&] { m_pkManager->LoadMap("sample_a1", 6000.0f, 31600.0f, 0.0f); });
			ASSERT_TRUE(m_pkManager->IsMapReady()) << m_strErrors;
			STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, 0);
			STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 1);
		}
		void TearDown() override
		{
			// The map goes first, because its buildings hold model and collision instances that
			// must be released before the pools below are destroyed.
			m_pkManager.reset();
			DestroyModelInstancePools();
			DestroyDynamicPNTBuffers();
			DestroyCollisionInstancePools();
			// Drops the choices made in SetUp, so that they don't leak into the next test in the
			// process.
			SetModelDecisionsForTest(-1, -1);
			rendertest::UseSkinPath(0);
			rendertest::CRenderTest::TearDown();
		}

		// The shapes of the window areas' buildings.
		std::vector<uint32_t> ShapeTypes() const
		{
			// A slot without an area is skipped. The list is sorted so that the result doesn't
			// hang on the order in which areas and buildings were loaded.
			std::vector<uint32_t> vec;
			CArea* pkArea = nullptr;
			for (uint8_t i = 0; i < CMapOutdoor::AROUND_AREA_NUM; ++i)
				if (m_pkManager->GetMapOutdoorRef().GetAreaPointer(i, &pkArea) && pkArea)
					for (const CGraphicThingInstance* c_pkThing : pkArea->GetBuildingList())
						for (size_t s = 0; s < c_pkThing->GetCollisionInstanceCount(); ++s)
							vec.push_back(c_pkThing->GetCollisionInstance(s)->GetType());
			std::sort(vec.begin(), vec.end());
			return vec;
		}

		maptest::CMapWorld           m_kWorld;
		std::unique_ptr<CMapManager> m_pkManager;
		// What LoadMap reported, printed when the map isn't ready or the shape list is wrong.
		std::string                  m_strErrors;
		CCameraManager               m_kCameras;
		CScreen                      m_kScreen;
	};
}

TEST_P(CollisionRender, TheShapesOfTheSampleAreaDrawnByTheManager)
{
	ASSERT_EQ(ShapeTypes(), (std::vector<uint32_t>{COLLISION_TYPE_PLANE, COLLISION_TYPE_SPHERE, COLLISION_TYPE_CYLINDER,
	                                              COLLISION_TYPE_AABB, COLLISION_TYPE_OBB}))
	    << m_strErrors;
	m_kScreen.SetPerspective(50.0f, 1.0f, 100.0f, 20000.0f);
	// The eye stands about 2320 units from its target, well between the near plane at 100 and the
	// far plane at 20000, and looks towards +y at the front of the upright plane.
	ASSERT_TRUE(m_kScreen.SetEyeCamera(6400.0f, -33300.0f, 2100.0f, 5900.0f, -31200.0f, 1250.0f, 0, 0, 1));
	STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 1);
	// A factor and a cull mode chosen beforehand, so the checks after the pass can tell a restored
	// state from one the pass left behind.
	STATEMANAGER.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF336699);
	STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
	BeginFrame(0xFF000000);
	m_kScreen.SetDiffuseColor(0.9f, 0.6f, 0.2f);	// the plane and the axis-aligned box
	m_pkManager->RenderCollision();
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_TEXTUREFACTOR), 0xFF336699u) << "the texture factor is restored";
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_CULLMODE), uint32_t(D3DCULL_CCW)) << "culling is restored";
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_FILLMODE), uint32_t(D3DFILL_SOLID));
	EXPECT_TRUE(rendertest::MatchesGolden(EndFrameAndCapture(), "world_collision_shapes"));

	// A hidden building's shapes are left out.
	CArea* pkArea = nullptr;
	// Hiding works on the instances themselves, so the manager's next pass meets the same
	// buildings with their show flag off.
	for (uint8_t i = 0; i < CMapOutdoor::AROUND_AREA_NUM; ++i)
		if (m_pkManager->GetMapOutdoorRef().GetAreaPointer(i, &pkArea) && pkArea)
			for (CGraphicThingInstance* pkThing : pkArea->GetBuildingList())
				pkThing->Hide();
	BeginFrame(0xFF000000);
	// Read after BeginFrame, so draws made in opening the frame don't count against the pass.
	const uint32_t c_uDraws = CGraphicDevice::GetDrawCounts().uStateManagerDraws;
	m_pkManager->RenderCollision();
	EXPECT_EQ(CGraphicDevice::GetDrawCounts().uStateManagerDraws, c_uDraws) << "nothing of hidden buildings";
	// Closes the frame; its picture isn't needed, as the draw count has already decided.
	EndFrameAndCapture();
}

K4_ON_BOTH_SKIN_PATHS(CollisionRender);
