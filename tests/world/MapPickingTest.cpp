// Picking on the outdoor map: the terrain march over a block the map writer lays out, a roof's
// height data met by the ray, the nearer of the two, and dungeon maps that ignore objects.
#include "graphics/AttributeData.h"
#include "graphics/AttributeInstance.h"
#include "graphics/CullingManager.h"
#include "graphics/ScreenMath.h"
#include "tests/graphics/TestObject.h"
#include "tests/world/MapTestSupport.h"
#include "tools/attrwriter/AttributeWriter.h"
#include "tools/k4map/MapWriter.h"
#include "tools/k4map/TerrainWriter.h"
#include "world/MapFunctors.h"
#include "world/MapOutdoor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
	// The middle of a block 25600 units wide. World y is the negated map y, so positions and rays
	// use -c_fCentre for y while GetTerrainHeight takes the positive value.
	const float c_fCentre = 12800.0f;

	// A building whose height data is a 200 x 200 square at its own height.
	class CRoof : public CTestObject
	{
	public:
		// The order matters: the transform is computed from the new position before RefreshObject
		// reads it, and the height instance is complete before the roof registers its sphere and
		// can be found by a query.
		CRoof(const SVector3& c_rkAt, CAttributeData* pkData) : CTestObject(c_rkAt, 150.0f)
		{
			SetPosition(c_rkAt);
			UpdateTransform();
			m_kHeight.SetObjectPointer(pkData);
			m_kHeight.RefreshObject(GetTransform());
			SetHeightInstance(&m_kHeight);
			RegisterCullingSphere();
		}
		// Leaves the culling manager first, so no query can reach the roof while its height
		// instance is being cleared. The manager must still exist at this point.
		~CRoof() override
		{
			UnregisterCullingSphere();
			m_kHeight.Clear();
		}
		// The pick takes buildings by their type, so the test object has to answer as a thing to
		// be considered.
		uint32_t GetType() const override { return MAP_OBJECT_TYPE_THING; }
		// The height is set far below any ground used here before the instance is asked, so a miss
		// can't leave the caller's old value standing as a roof height.
		bool OnGetObjectHeight(float x, float y, float* pfHeight) override
		{
			*pfHeight = -100000.0f;
			return m_kHeight.GetHeight(x, y, pfHeight);
		}

		CAttributeInstance m_kHeight;
	};

	class MapPicking : public testing::Test
	{
	protected:
		// Builds a map of one flat block and loads it, then prepares the roof's height data, which
		// the tests share through PlaceRoof. Files have to be added before Seal, and Seal has to
		// come before Load.
		void SetUp() override
		{
			MapWriter::SMapSetting kSetting;
			kSetting.iMapSizeX     = 1;
			kSetting.iMapSizeY     = 1;
			kSetting.iViewRadius   = 32;
			kSetting.strTextureSet = "pick.txt";
			m_kWorld.AddFile("textureset/pick.txt", MapWriter::TextureSetText({}));
			m_kWorld.AddFile("maps/pick/setting.txt", MapWriter::SettingText(kSetting));
			const std::string c_strBlock = MapWriter::BlockFolder("maps/pick", 0, 0);
			m_kWorld.AddFile(c_strBlock + "AreaProperty.txt", MapWriter::AreaPropertyText("block"));
			// Each height sample has the same value, so the ground is level and m_fGround, read at
			// the centre, also holds 10 units beside it where the ray of Drop falls.
			const std::vector<uint8_t> c_vecHeight = k4map::BuildHeightFile([](int, int) { return uint16_t(800); });
			m_kWorld.AddFile(c_strBlock + "height.raw", std::string(c_vecHeight.begin(), c_vecHeight.end()));
			ASSERT_TRUE(m_kWorld.Seal());

			m_kMap.SetName("maps\\pick");
			maptest::ErrorsOf([&] { ASSERT_TRUE(m_kMap.Load(c_fCentre, -c_fCentre, 0.0f)); });
			m_fGround = m_kMap.GetTerrainHeight(c_fCentre, c_fCentre);
			// A map without a block answers 0 for the terrain, so a height over 100 also proves
			// that the block was really loaded.
			ASSERT_GT(m_fGround, 100.0f);

			SHeightTriangleSet kSquare;
			std::strncpy(kSquare.szName, "roof", sizeof(kSquare.szName) - 1);
			// Two triangles that share the edge from (100, -100) to (-100, 100). The points are
			// relative to the roof, whose transform carries them to its place and height.
			kSquare.kVec_v3Point = {{-100, -100, 0}, {100, -100, 0}, {-100, 100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}};
			const std::vector<uint8_t> c_vecData = WriteAttributeData({}, {kSquare});
			ASSERT_TRUE(m_kRoofData.LoadFromMemory(c_vecData.data(), c_vecData.size()));
			m_kRoofData.AddRef();	// held by the test, so the instances never free it
		}
		void TearDown() override
		{
			// The roof goes first, while the culling manager and the height data it refers to
			// still exist.
			m_pkRoof.reset();
			m_kMap.Clear();
		}

		void PlaceRoof(float fAboveGround)
		{
			// The roof registers its sphere in the constructor. The culling update comes after
			// that, so the pick that follows works with the new roof.
			m_pkRoof = std::make_unique<CRoof>(SVector3(c_fCentre, -c_fCentre, m_fGround + fAboveGround), &m_kRoofData);
			m_kCulling.Update();
		}
		// A straight drop from 1000 above the ground to 1000 below it at the block's centre.
		SPickingRay Drop() const
		{
			SPickingRay k;
			// The ray falls at (10, -10) from the roof's middle, well inside the square and
			// exactly on the edge its two triangles share.
			k.v3RayOrigin    = SVector3(c_fCentre + 10.0f, -c_fCentre - 10.0f, m_fGround + 1000.0f);
			k.v3RayEnd       = SVector3(c_fCentre + 10.0f, -c_fCentre - 10.0f, m_fGround - 1000.0f);
			k.v3RayDirection = SVector3(0.0f, 0.0f, -1.0f);
			// Has to agree with the two end points: from 1000 above to 1000 below is 2000. A test
			// that moves the end must change the length too.
			k.fRayLength     = 2000.0f;
			return k;
		}

		maptest::CMapWorld         m_kWorld;
		// Members are destroyed in reverse order, so the roof goes before its data, and the
		// culling manager outlives the roof, whose destructor unregisters from it.
		CCullingManager            m_kCulling;
		CMapOutdoor                m_kMap;
		CAttributeData             m_kRoofData;
		std::unique_ptr<CRoof>     m_pkRoof;
		float                      m_fGround = 0.0f;
	};
}

TEST_F(MapPicking, TheNearerOfRoofAndTerrainWins)
{
	struct SCase
	{
		const char* c_szName;
		bool        bRoof;
		float       fRoofAbove;
		bool        bDungeon;
		bool        bRoofPicked;
	};
	// The roof wins only when the ray meets it before the ground. At +20 it is met after 980 units
	// and the ground after 1000; at -20 it would be met after 1020, so the terrain answers.
	const SCase c_akCases[] = {
		{"a roof 20 units over the ground", true, 20.0f, false, true},
		{"a roof under the ground", true, -20.0f, false, false},
		{"no roof", false, 0.0f, false, false},
		{"a dungeon map ignores the roof", true, 20.0f, true, false},
	};
	for (const SCase& c_rk : c_akCases)
	{
		// Without this the "no roof" case would still find the roof of the case before it.
		m_pkRoof.reset();
		if (c_rk.bRoof)
			PlaceRoof(c_rk.fRoofAbove);
		// Set in every case, because the flag stays on the map from one pick to the next.
		m_kMap.SetDungeonMap(c_rk.bDungeon);
		SVector3 kPoint;
		ASSERT_TRUE(m_kMap.GetPickingPoint(Drop(), &kPoint)) << c_rk.c_szName;
		EXPECT_FLOAT_EQ(kPoint.x, c_fCentre + 10.0f) << c_rk.c_szName;
		if (c_rk.bRoofPicked)
			EXPECT_FLOAT_EQ(kPoint.z, m_fGround + c_rk.fRoofAbove) << c_rk.c_szName;
		else
		{
			// The march tests separate samples and stops at the first one that isn't over the
			// ground, so the point may lie a little below the surface. With steps of 5 near the
			// ground, it is less than 5 below.
			EXPECT_LE(kPoint.z, m_fGround) << c_rk.c_szName;
			EXPECT_GT(kPoint.z, m_fGround - 5.0f) << c_rk.c_szName << ": within the last step";
		}
	}
}

TEST_F(MapPicking, ObjectsAloneAnswerWhereNoBlockIsLoaded)
{
	// The ray starts 1000 over the ground, so it meets this roof after 300 of its 500 units.
	PlaceRoof(700.0f);
	SPickingRay kRay = Drop();
	// A ray that ends 500 over the ground: the roof at 700 lies within it, the terrain beyond.
	kRay.v3RayEnd = SVector3(kRay.v3RayOrigin.x, kRay.v3RayOrigin.y, m_fGround + 500.0f);
	kRay.fRayLength = 500.0f;
	SVector3 kPoint;
	// GetPickingPointWithRay asks the terrain alone, while GetPickingPoint also considers objects.
	// The same ray thus fails in one and succeeds in the other.
	EXPECT_FALSE(m_kMap.GetPickingPointWithRay(kRay, &kPoint)) << "the terrain lies beyond the ray's end";
	ASSERT_TRUE(m_kMap.GetPickingPoint(kRay, &kPoint)) << "the roof lies within it";
	EXPECT_FLOAT_EQ(kPoint.z, m_fGround + 700.0f);

	m_pkRoof.reset();
	// With the roof gone neither source has an answer. The pick reports that as false and doesn't
	// fall back on the ray's end.
	EXPECT_FALSE(m_kMap.GetPickingPoint(kRay, &kPoint));
}

TEST_F(MapPicking, TheMarchStepsByTheHeightOverTheGround)
{
	struct SCase
	{
		const char* c_szName;
		float       x, fAbove;
		bool        bHit;
		float       fT;
	};
	// One sample each (search length 1): the distance travelled tells the step taken.
	const SCase c_akCases[] = {
		{"over an unloaded block: one step", -5000.0f, 1000.0f, false, 5.0f},
		{"1000 over the ground: ten steps", c_fCentre, 1000.0f, false, 50.0f},
		{"50 over the ground: one step", c_fCentre, 50.0f, false, 5.0f},
		{"under the ground: a hit where it stands", c_fCentre, -1.0f, true, 0.0f},
	};
	for (const SCase& c_rk : c_akCases)
	{
		// Each origin is given relative to the measured ground, and the end lies 1000 below it to
		// match the ray length passed to the march.
		const SVector3 c_kOrigin(c_rk.x, -c_fCentre, m_fGround + c_rk.fAbove);
		const SVector3 c_kEnd(c_rk.x, -c_fCentre, m_fGround + c_rk.fAbove - 1000.0f);
		float    t = 0.0f;
		SVector3 kPoint;
		EXPECT_EQ(m_kMap.__PickTerrainAlongRay(&t, c_kOrigin, c_kEnd, 5.0f, 1000.0f, 1.0f, &kPoint), c_rk.bHit) << c_rk.c_szName;
		// A hit leaves t at the sample that was under the ground, here the origin itself, so t
		// stays 0. A miss leaves it at the next sample to be taken.
		EXPECT_FLOAT_EQ(t, c_rk.fT) << c_rk.c_szName;
	}
}

TEST_F(MapPicking, TheThreeTriesShareTheDistanceTravelled)
{
	// A level ray far west of the map: no block ever answers, every sample is one step.
	SPickingRay kRay;
	kRay.v3RayOrigin = SVector3(-100000.0f, -c_fCentre, 100.0f);
	kRay.v3RayEnd    = SVector3(-80000.0f, -c_fCentre, 100.0f);
	kRay.fRayLength  = 20000.0f;
	struct STry
	{
		float fStep, fSearch, fEndT;
	};
	// The tries get coarser as they go: steps of 5 up to 5000, then of 10 from there to 10000,
	// then of 100. The last may search to 100000, but the ray ends at 20000 and so does the march.
	const STry c_akTries[] = {{5.0f, 5000.0f, 5000.0f}, {10.0f, 10000.0f, 10000.0f}, {100.0f, 100000.0f, 20000.0f}};
	// Declared outside the loop because each try goes on from the distance the one before it
	// reached. Reset to 0, the second try would search the first 5000 units again.
	float t = 0.0f;
	for (const STry& c_rk : c_akTries)
	{
		SVector3 kPoint;
		EXPECT_FALSE(m_kMap.__PickTerrainAlongRay(&t, kRay.v3RayOrigin, kRay.v3RayEnd, c_rk.fStep, kRay.fRayLength, c_rk.fSearch, &kPoint));
		EXPECT_FLOAT_EQ(t, c_rk.fEndT) << "the try stops at its search length or the ray's end";
	}
	SVector3 kPoint;
	EXPECT_FALSE(m_kMap.GetPickingPointWithRay(kRay, &kPoint));
	kRay.fRayLength = 0.0f;	// a ray of no length samples nothing
	EXPECT_FALSE(m_kMap.GetPickingPointWithRay(kRay, &kPoint));
}

TEST(MapFunctors, PickingKeepsTheNearestRoof)
{
	CAttributeData kData;
	SHeightTriangleSet kSquare;
	kSquare.kVec_v3Point = {{-100, -100, 0}, {100, -100, 0}, {-100, 100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}};
	const std::vector<uint8_t> c_vecData = WriteAttributeData({}, {kSquare});
	ASSERT_TRUE(kData.LoadFromMemory(c_vecData.data(), c_vecData.size()));
	// The data lives on the stack, so the test keeps a reference of its own. The roofs giving back
	// theirs then can't bring the count to zero and free it.
	kData.AddRef();
	{
		// Has to exist before the roofs, which register with it when constructed and unregister
		// when destroyed at the end of this scope.
		CCullingManager kCulling;
		CRoof kLow(SVector3(0, 0, 100), &kData), kHigh(SVector3(0, 0, 300), &kData), kMiddle(SVector3(0, 0, 200), &kData);
		FGetPickingPoint kPicking(SVector3(0, 0, 1000), SVector3(0, 0, -1));
		// The eye is at 1000 looking down, so the roofs lie 900, 700 and 800 away in this order.
		// The second has to replace the first, and the third must not replace the second, which a
		// functor keeping the last hit would get wrong.
		for (CGraphicObjectInstance* pk : {static_cast<CGraphicObjectInstance*>(&kLow), static_cast<CGraphicObjectInstance*>(&kHigh),
		                                   static_cast<CGraphicObjectInstance*>(&kMiddle)})
			kPicking(pk);
		ASSERT_TRUE(kPicking.m_bPicked);
		EXPECT_FLOAT_EQ(kPicking.m_v3PickingPoint.z, 300.0f) << "the first roof under the eye, whatever the order";

		CTestObject kNoHeight;	// neither a building nor with height data
		FGetPickingPoint kNone(SVector3(0, 0, 1000), SVector3(0, 0, -1));
		kNone(&kNoHeight);
		EXPECT_FALSE(kNone.m_bPicked);
	}
}
