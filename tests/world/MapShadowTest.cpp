// The map's character-shadow receivers and camera blockers over the sphere tree: objects of every
// kind placed around a player and a camera, the selection rules, the capacities and the order.
#include "graphics/Camera.h"
#include "graphics/CullingManager.h"
#include "graphics/StateManager.h"
#include "tests/graphics/TestObject.h"
#include "tests/world/MapTestSupport.h"
#include "world/MapFunctors.h"
#include "world/MapOutdoor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace
{
	// A scene object of a chosen kind with collision spheres and a height answer inside a circle
	// of the map plane (x, |y|).
	class CKindObject : public CTestObject
	{
	public:
		// The centre is given to the culling sphere and to the object's position alike, so both
		// describe the same place.
		CKindObject(uint32_t dwType, const SVector3& c_rkCenter, float fRadius) : CTestObject(c_rkCenter, fRadius), m_dwType(dwType)
		{
			SetPosition(c_rkCenter);
		}
		uint32_t GetType() const override { return m_dwType; }
		// An object answers only after AnswerHeightAround, since the radius starts at 0. The rim
		// counts as inside: with the centre (1000, 1000) and radius 5, the point (1004, 1003)
		// gives 16 + 9 = 25, which is not greater than 25. Outside the circle *pfHeight is left
		// alone.
		bool OnGetObjectHeight(float x, float y, float* pfHeight) override
		{
			const float dx = x - m_fHeightX, dy = y - m_fHeightY;
			if (m_fHeightRadius <= 0.0f || dx * dx + dy * dy > m_fHeightRadius * m_fHeightRadius)
				return false;
			*pfHeight = 10.0f;
			return true;
		}
		// The identity matrix leaves the record where it is, so c_rkCenter is a world position and
		// not relative to the object.
		void AddSphere(const SVector3& c_rkCenter, float fRadius)
		{
			SCollisionShapeRecord k;
			k.dwType          = COLLISION_TYPE_SPHERE;
			k.v3Position      = c_rkCenter;
			k.afDimensions[0] = fRadius;
			BuildCollisionData(k, SMatrix::Identity());
		}
		// Takes the map's y, which is the world's y with its sign turned: the player at y -1000 is
		// asked for at 1000.
		void AnswerHeightAround(float x, float fMapY, float fRadius)
		{
			m_fHeightX      = x;
			m_fHeightY      = fMapY;
			m_fHeightRadius = fRadius;
		}

		uint32_t m_dwType;
		float    m_fHeightX = 0.0f, m_fHeightY = 0.0f, m_fHeightRadius = 0.0f;
	};

	const SVector3 c_kPlayer(1000.0f, -1000.0f, 0.0f);
	const SVector3 c_kLight(CMapOutdoor::SHADOW_LIGHT_X, CMapOutdoor::SHADOW_LIGHT_Y, CMapOutdoor::SHADOW_LIGHT_Z);

	// The fixture owns the objects, while the map's lists hold bare pointers to them. Every object
	// a test places has to live until the map is cleared.
	class MapShadow : public testing::Test
	{
	protected:
		void TearDown() override
		{
			// The order matters: first the map lets go of its pointers, then the objects die and
			// give up their collision data, and last the pools behind that data are destroyed.
			m_kMap.Clear();
			m_vecObjects.clear();
			DestroyCollisionInstancePools();
		}

		// The culling manager is updated after each registration, so that the next query finds the
		// new sphere. The returned pointer stays good when the vector grows, because only the
		// unique_ptrs move, and ends with m_vecObjects.clear().
		CKindObject* Place(uint32_t dwType, const SVector3& c_rkCenter, float fRadius = 60.0f)
		{
			m_vecObjects.push_back(std::make_unique<CKindObject>(dwType, c_rkCenter, fRadius));
			m_vecObjects.back()->RegisterCullingSphere();
			m_kCulling.Update();
			return m_vecObjects.back().get();
		}
		// A building with one collision sphere of radius 30 at its centre.
		CKindObject* PlaceSolid(uint32_t dwType, const SVector3& c_rkCenter)
		{
			// Place registers the culling sphere of radius 60, which encloses the collision sphere
			// of 30. The tree search therefore finds the object wherever its collision sphere
			// could be met.
			CKindObject* pk = Place(dwType, c_rkCenter);
			pk->AddSphere(c_rkCenter, 30.0f);
			return pk;
		}
		void Look(const SVector3& c_rkEye, const SVector3& c_rkTarget)
		{
			m_kCameras.GetCurrentCamera()->SetViewParams(c_rkEye, c_rkTarget, SVector3(0.0f, 0.0f, 1.0f));
		}
		// For comparisons that leave the order open. Blockers are compared as a list instead,
		// because their order is part of the rule.
		static std::set<const CGraphicObjectInstance*> AsSet(const std::vector<CGraphicObjectInstance*>& c_rk)
		{
			return std::set<const CGraphicObjectInstance*>(c_rk.begin(), c_rk.end());
		}

		// Members are destroyed from the last to the first, so the objects go before the map and
		// the culling manager they are registered with.
		CCullingManager                           m_kCulling;
		CCameraManager                            m_kCameras;
		CMapOutdoor                               m_kMap;
		std::vector<std::unique_ptr<CKindObject>> m_vecObjects;
	};
}

TEST_F(MapShadow, HeightDataReceiversStandUnderTheFootOrAlongTheLight)
{
	Look(SVector3(1000.0f, -60000.0f, 0.0f), SVector3(1000.0f, -59000.0f, 0.0f));	// no blocker near
	// The second point lies at the foot plus twice the light's x and y.
	const float c_fAlongX = c_kPlayer.x + 2.0f * c_kLight.x, c_fAlongMapY = -(c_kPlayer.y + 2.0f * c_kLight.y);
	// Three objects share the player's place, so the range test lets them all through and only the
	// circle in which each answers a height tells them apart.
	CKindObject* pkFoot  = Place(MAP_OBJECT_TYPE_THING, c_kPlayer);
	pkFoot->AnswerHeightAround(c_kPlayer.x, -c_kPlayer.y, 5.0f);
	CKindObject* pkAlong = Place(MAP_OBJECT_TYPE_THING, c_kPlayer);
	pkAlong->AnswerHeightAround(c_fAlongX, c_fAlongMapY, 5.0f);
	CKindObject* pkElsewhere = Place(MAP_OBJECT_TYPE_THING, c_kPlayer);
	pkElsewhere->AnswerHeightAround(c_kPlayer.x + 500.0f, -c_kPlayer.y, 5.0f);
	// Lies 3000 units from the player. Its huge circle would cover the foot, so its absence from
	// the list can only come from the range test.
	CKindObject* pkFar = Place(MAP_OBJECT_TYPE_THING, SVector3(4000.0f, -1000.0f, 0.0f));
	pkFar->AnswerHeightAround(c_kPlayer.x, -c_kPlayer.y, 5000.0f);	// would answer, but the range test misses it

	m_kMap.__UpdateShadowReceiversAndBlockers(c_kPlayer);
	EXPECT_EQ(AsSet(m_kMap.GetShadowReceiverList()), (std::set<const CGraphicObjectInstance*>{pkFoot, pkAlong}));
	EXPECT_TRUE(m_kMap.IsShadowReceiver(pkFoot));
	EXPECT_FALSE(m_kMap.IsShadowReceiver(pkElsewhere));
	EXPECT_TRUE(m_kMap.GetPCBlockerList().empty());

	m_kCameras.SetCurrentCamera(200);	// no current camera: both lists are emptied and stay so
	m_kMap.__UpdateShadowReceiversAndBlockers(c_kPlayer);
	EXPECT_TRUE(m_kMap.GetShadowReceiverList().empty());
}

TEST_F(MapShadow, TheHundredAndFirstHeightReceiverIsCountedNotKept)
{
	// The functor is called by hand here, so these objects need no culling sphere and no place in
	// the tree.
	std::vector<std::unique_ptr<CKindObject>> vecObjects;
	FGetShadowReceiverFromHeightData kReceiver(0.0f, -100.0f, 50.0f, -75.0f);
	EXPECT_FLOAT_EQ(kReceiver.m_fFromY, 100.0f) << "the points' y are made positive";
	for (int i = 0; i < 101; ++i)
	{
		vecObjects.push_back(std::make_unique<CKindObject>(MAP_OBJECT_TYPE_THING, SVector3(), 1.0f));
		// The circle is centred on the functor's first point after the turn of its sign, (0, 100),
		// so every object answers and only the capacity can refuse one.
		vecObjects.back()->AnswerHeightAround(0.0f, 100.0f, 1.0f);
		kReceiver(vecObjects.back().get());
	}
	// Objects 0 to 99 fill the array and the call with i = 100 raises only the overflow. The scan
	// of the whole array below shows that the last object replaced no other.
	EXPECT_EQ(kReceiver.m_dwCount, 100u);
	EXPECT_EQ(kReceiver.m_dwOverflow, 1u);
	EXPECT_EQ(kReceiver.m_apkObject[99], vecObjects[99].get());
	EXPECT_EQ(std::count(std::begin(kReceiver.m_apkObject), std::end(kReceiver.m_apkObject), vecObjects[100].get()), 0);
}

TEST_F(MapShadow, CollisionReceiversAreNeverTreesActorsOrEffects)
{
	Look(SVector3(1000.0f, -60000.0f, 0.0f), SVector3(1000.0f, -59000.0f, 0.0f));
	// Shapes along the light from the player: 1.5 lights out lies inside the moving sphere.
	const SVector3 c_kOnLight = c_kPlayer + c_kLight * 1.5f;
	struct SCase
	{
		const char* c_szName;
		uint32_t    dwType;
		SVector3    kAt;
		bool        bReceiver;
	};
	// Trees, actors and effects are ruled out by kind. Any other value passes, as the made-up type
	// in the second case shows, and then the place decides: the last case lies on the opposite
	// side of the player from the light.
	const SCase c_akCases[] = {
		{"a building on the light", MAP_OBJECT_TYPE_THING, c_kOnLight, true},
		{"some other object on the light", 0x12345678u, c_kOnLight, true},
		{"a tree on the light", MAP_OBJECT_TYPE_TREE, c_kOnLight, false},
		{"an actor on the light", MAP_OBJECT_TYPE_ACTOR, c_kOnLight, false},
		{"an effect on the light", MAP_OBJECT_TYPE_EFFECT, c_kOnLight, false},
		{"a building on the far side of the player", MAP_OBJECT_TYPE_THING, c_kPlayer - c_kLight * 2.0f, false},
	};
	// Keeps the order of the table, so index i means the same case in both. All objects are placed
	// before the one collection, five of them at the same point.
	std::vector<CKindObject*> vecPlaced;
	for (const SCase& c_rk : c_akCases)
		vecPlaced.push_back(PlaceSolid(c_rk.dwType, c_rk.kAt));
	m_kMap.__UpdateShadowReceiversAndBlockers(c_kPlayer);
	for (size_t i = 0; i < vecPlaced.size(); ++i)
		EXPECT_EQ(m_kMap.IsShadowReceiver(vecPlaced[i]), c_akCases[i].bReceiver) << c_akCases[i].c_szName;

	// A later collection adds only what is not listed yet.
	const size_t c_uCount = m_kMap.GetShadowReceiverList().size();
	// Unlike the full update, this call doesn't empty the list first. An unchanged count means
	// that objects already listed are not added again.
	m_kMap.CollectShadowReceivers(c_kPlayer, c_kLight);
	EXPECT_EQ(m_kMap.GetShadowReceiverList().size(), c_uCount);
}

TEST_F(MapShadow, BlockersStandBetweenEyeAndPlayerFarthestFirst)
{
	// The eye 1000 south of the player, looking north at it.
	const SVector3 c_kEye(1000.0f, -2000.0f, 0.0f);
	struct SCase
	{
		bool bTransparentTree;
		bool bTreeBlocks;
	};
	// The same scene is built twice. Trees block only while the transparent tree setting is on.
	for (const SCase c_rk : {SCase{true, true}, SCase{false, false}})
	{
		// The first round's objects would otherwise still stand in the same places and appear as
		// additional blockers.
		m_vecObjects.clear();
		Look(c_kEye, c_kPlayer);
		m_kMap.SetTransparentTree(c_rk.bTransparentTree);
		// Seen from the eye at y -2000, this building is 200 units away, the next one 800 and the
		// tree 700. Farthest first therefore gives pkNearBoth, pkTree, pkNearEye.
		CKindObject* pkNearEye   = PlaceSolid(MAP_OBJECT_TYPE_THING, SVector3(1000.0f, -1800.0f, 0.0f));
		CKindObject* pkNearBoth  = PlaceSolid(MAP_OBJECT_TYPE_THING, SVector3(1000.0f, -1200.0f, 0.0f));
		CKindObject* pkTree      = PlaceSolid(MAP_OBJECT_TYPE_TREE, SVector3(1000.0f, -1300.0f, 0.0f));
		CKindObject* pkEffect    = PlaceSolid(MAP_OBJECT_TYPE_EFFECT, SVector3(1000.0f, -1500.0f, 0.0f));
		CKindObject* pkActor     = PlaceSolid(MAP_OBJECT_TYPE_ACTOR, SVector3(1000.0f, -1600.0f, 0.0f));
		CKindObject* pkBeyond    = PlaceSolid(MAP_OBJECT_TYPE_THING, SVector3(1000.0f, -700.0f, 0.0f));	// past the target
		CKindObject* pkAside     = PlaceSolid(MAP_OBJECT_TYPE_THING, SVector3(4000.0f, -1500.0f, 0.0f));
		// The building the player stands on receives the shadow and so is no blocker.
		CKindObject* pkUnderfoot = PlaceSolid(MAP_OBJECT_TYPE_THING, c_kPlayer);
		// The answer at the foot makes this building a receiver. Receivers have to be known before
		// blockers are chosen, or it would land in the second list.
		pkUnderfoot->AnswerHeightAround(c_kPlayer.x, -c_kPlayer.y, 5.0f);

		m_kMap.__UpdateShadowReceiversAndBlockers(c_kPlayer);
		std::vector<CGraphicObjectInstance*> vecExpected = {pkNearBoth, pkNearEye};
		if (c_rk.bTreeBlocks)
			vecExpected = {pkNearBoth, pkTree, pkNearEye};
		EXPECT_EQ(m_kMap.GetPCBlockerList(), vecExpected) << "transparent trees " << c_rk.bTransparentTree;
		// Each is left out for its own reason: the effect and the actor by kind, then one past the
		// player, one beside the line of sight and one that is already a receiver.
		for (const CKindObject* c_pk : {pkEffect, pkActor, pkBeyond, pkAside, pkUnderfoot})
			EXPECT_FALSE(m_kMap.IsPCBlocker(c_pk));
		EXPECT_TRUE(m_kMap.IsShadowReceiver(pkUnderfoot));
	}
}

TEST(MapFunctors, BlockerListsKeepFiveHundredTwelveAndCountTheRest)
{
	CCameraManager kCameras;
	// The spheres differ in nothing but their index, and the radius of 100 makes each of them meet
	// an object at the origin. The test can so count hits without placing anything.
	SMovingSphere akSphere[PCBlocker_SInstanceList::SPHERE_NUM];
	for (SMovingSphere& rk : akSphere)
		rk.fRadius = 100.0f;
	auto pkList = std::make_unique<PCBlocker_SInstanceList>(kCameras.GetCurrentCamera(), akSphere, SVector3(0.0f, 100.0f, 0.0f),
	                                                        SVector3(0.0f, 1.0f, 0.0f));
	CKindObject kTree(MAP_OBJECT_TYPE_TREE, SVector3(), 10.0f);
	kTree.AddSphere(SVector3(), 10.0f);
	// One tree is visited 515 times, and the list doesn't filter repeats: 512 entries are kept and
	// 515 - 512 = 3 are counted as overflow, while the total counts them all.
	for (int i = 0; i < 515; ++i)
		(*pkList)(&kTree);
	EXPECT_EQ(pkList->m_dwTotalCount, 515u);
	EXPECT_EQ(pkList->m_dwCount, 512u) << "a tree is taken once per visit";
	EXPECT_EQ(pkList->m_dwOverflow, 3u);

	// A building is taken once for each sphere it meets.
	auto pkBuildings = std::make_unique<PCBlocker_SInstanceList>(kCameras.GetCurrentCamera(), akSphere, SVector3(0.0f, 100.0f, 0.0f),
	                                                             SVector3(0.0f, 1.0f, 0.0f));
	CKindObject kHouse(MAP_OBJECT_TYPE_THING, SVector3(), 10.0f);
	kHouse.AddSphere(SVector3(), 10.0f);
	(*pkBuildings)(&kHouse);
	// One visit yields four entries, so the same building can stand in the list several times and
	// whoever reads it has to expect repeats.
	EXPECT_EQ(pkBuildings->m_dwCount, 4u);

	// Without a camera the functor takes nothing and doesn't even raise the total.
	auto pkNoCamera = std::make_unique<PCBlocker_SInstanceList>(nullptr, akSphere, SVector3(), SVector3(0.0f, 1.0f, 0.0f));
	(*pkNoCamera)(&kTree);
	EXPECT_EQ(pkNoCamera->m_dwTotalCount, 0u);
	// Both objects are locals and outlive the pools destroyed below, so their collision data has
	// to be given back by hand before that.
	kTree.ClearCollisionData();
	kHouse.ClearCollisionData();
	DestroyCollisionInstancePools();
}

TEST(MapFunctors, PortalIdsStopAtTheFirstZero)
{
	struct SCase
	{
		uint8_t       abyPortal[8];
		std::set<int> kExpected;
	};
	// The zero ends the list and is not just skipped: in the first case the 7 behind it is never
	// read as an id. The result is a set, so the repeated 5 appears once.
	const SCase c_akCases[] = {
		{{3, 0, 7, 0, 0, 0, 0, 0}, {3}},
		{{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
		{{0, 9, 9, 9, 9, 9, 9, 9}, {}},
		{{5, 5, 6, 0, 0, 0, 0, 0}, {5, 6}},
	};
	for (const SCase& c_rk : c_akCases)
	{
		CTestObject kObject;
		for (uint32_t i = 0; i < 8; ++i)
			kObject.SetPortal(i, c_rk.abyPortal[i]);
		// A new functor for each object, so that ids gathered in one case can't appear in the
		// next.
		FGetPortalID kPortal;
		kPortal(&kObject);
		EXPECT_EQ(kPortal.m_kSet_iPortalID, c_rk.kExpected);
	}
}

TEST_F(MapShadow, TheShadowTargetHalvesDownToNoneWhenItCannotBeMade)
{
	// No device here: every size fails and the next smaller one is tried, down to 128 (none).
	m_kMap.SetShadowTextureSize(1024);
	// Starts as true, so the false expected below must have been set by the call.
	bool bMade = true;
	const std::string c_strErrors = maptest::ErrorsOf([&] { bMade = m_kMap.CreateCharacterShadowTexture(); });
	EXPECT_FALSE(bMade);
	// The size goes from 1024 to 512 to 256, each with its own error, and stops at 128. That value
	// stands for no target, so it is not tried and no error names it.
	EXPECT_EQ(m_kMap.GetShadowTextureSize(), 128u);
	EXPECT_EQ(m_kMap.GetCharacterShadowTexture(), nullptr);
	for (const char* c_szSize : {"failed at size 1024 ", "failed at size 512 ", "failed at size 256 "})
		EXPECT_NE(c_strErrors.find(c_szSize), std::string::npos) << c_szSize;
	EXPECT_EQ(c_strErrors.find("failed at size 128 "), std::string::npos);

	// Without a target the pass does not begin and leaves the frame's camera and states on the
	// device (the background ends only a pass that began).
	Look(SVector3(0.0f, -100.0f, 100.0f), SVector3());
	{
		CStateManager kState;
		SMatrix kView, kProjection;
		MatrixLookAt(&kView, SVector3(0.0f, -100.0f, 100.0f), SVector3(), SVector3(0.0f, 0.0f, 1.0f));
		MatrixPerspectiveFov(&kProjection, 1.0f, 1.0f, 10.0f, 5000.0f);
		// The view, the projection and two render states get known values, so that a pass which
		// changed them and failed afterwards would be noticed.
		kState.SetTransform(D3DTS_VIEW, &kView);
		kState.SetTransform(D3DTS_PROJECTION, &kProjection);
		kState.SetRenderState(D3DRS_LIGHTING, 1);
		kState.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF102030);
		// The counter catches any write to the states, including one that is undone later. The
		// comparisons below name the values that matter to the frame.
		const uint32_t c_uBefore = kState.GetVersionCounter();
		EXPECT_FALSE(m_kMap.BeginRenderCharacterShadowToTexture());
		EXPECT_EQ(kState.GetVersionCounter(), c_uBefore) << "no state is touched";
		SMatrix kNow;
		kState.GetTransform(D3DTS_VIEW, &kNow);
		EXPECT_EQ(std::memcmp(&kNow, &kView, sizeof(kNow)), 0) << "the camera's view stays";
		kState.GetTransform(D3DTS_PROJECTION, &kNow);
		EXPECT_EQ(std::memcmp(&kNow, &kProjection, sizeof(kNow)), 0) << "the camera's projection stays";
		EXPECT_EQ(kState.GetRenderState(D3DRS_LIGHTING), 1u);
		EXPECT_EQ(kState.GetRenderState(D3DRS_TEXTUREFACTOR), 0xFF102030u);
		m_kMap.EndRenderCharacterShadowToTexture();	// an end without a begin changes nothing either
		EXPECT_EQ(kState.GetVersionCounter(), c_uBefore);

		// A size chosen afterwards (a shadow level) asks for the target again at the next pass,
		// once: the pass after it tries nothing more.
		m_kMap.SetShadowTextureSize(1024);
		// The failed attempt leaves the size at 128 again, and this is what keeps the next pass
		// from trying once more and reporting the same errors every frame.
		std::string strRetry = maptest::ErrorsOf([&] { EXPECT_FALSE(m_kMap.BeginRenderCharacterShadowToTexture()); });
		EXPECT_NE(strRetry.find("failed at size 1024 "), std::string::npos) << strRetry;
		EXPECT_EQ(m_kMap.GetShadowTextureSize(), 128u);
		strRetry = maptest::ErrorsOf([&] { EXPECT_FALSE(m_kMap.BeginRenderCharacterShadowToTexture()); });
		EXPECT_EQ(strRetry.find("failed"), std::string::npos) << strRetry;
		m_kMap.SetShadowTextureSize(128);	// the size it has: no new attempt
		strRetry = maptest::ErrorsOf([&] { EXPECT_FALSE(m_kMap.BeginRenderCharacterShadowToTexture()); });
		EXPECT_EQ(strRetry.find("failed"), std::string::npos) << strRetry;
	}

	// The graphics option asks for none at all: nothing is tried.
	CGraphicBase::ms_bLowTextureMemory = true;
	// The flag is a static shared by all tests of the program, so it is set only around this
	// attempt and put back before the checks that follow.
	m_kMap.SetShadowTextureSize(2048);
	EXPECT_EQ(maptest::ErrorsOf([&] { bMade = m_kMap.CreateCharacterShadowTexture(); }).find("failed"), std::string::npos);
	CGraphicBase::ms_bLowTextureMemory = false;
	EXPECT_FALSE(bMade);
	EXPECT_EQ(m_kMap.GetShadowTextureSize(), 128u);
}

TEST_F(MapShadow, TheBlockerPassShowsAndDrawsEachBlockerAndRestoresTheStates)
{
	CStateManager kState;
	const uint32_t c_uBefore = kState.GetVersionCounter();
	// Runs on an empty list first: the pass has to leave before it saves or sets any state.
	m_kMap.RenderPCBlocker();
	EXPECT_EQ(kState.GetVersionCounter(), c_uBefore) << "no blocker: no state is touched";

	const SVector3 c_kEye(1000.0f, -2000.0f, 0.0f);
	Look(c_kEye, c_kPlayer);
	CKindObject* pkNear = PlaceSolid(MAP_OBJECT_TYPE_THING, SVector3(1000.0f, -1800.0f, 0.0f));
	CKindObject* pkFar  = PlaceSolid(MAP_OBJECT_TYPE_THING, SVector3(1000.0f, -1200.0f, 0.0f));
	// Called directly, without the receivers' step. The last argument equals the distance from the
	// eye to the player, 2000 - 1000 = 1000.
	m_kMap.__CollectPCBlockers(c_kEye, c_kPlayer, 1000.0f);
	ASSERT_EQ(m_kMap.GetPCBlockerList().size(), 2u);
	pkNear->Hide();	// as the area pass left them
	pkFar->Hide();

	// Read after the empty pass and before the real one, so the comparisons at the end need no
	// assumption about the default values.
	const uint32_t c_dwBlend = kState.GetRenderState(D3DRS_ALPHABLENDENABLE);
	uint32_t dwStage1Alpha = 0, dwStage1Coords = 0;
	kState.GetTextureStageState(1, D3DTSS_ALPHAOP, &dwStage1Alpha);
	kState.GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &dwStage1Coords);
	m_kMap.RenderPCBlocker();
	for (const CKindObject* c_pk : {pkNear, pkFar})
	{
		// Both objects were hidden, so being shown now is the work of the pass. The two counters
		// tell the blocker slot from the other draw slot: one draw in the first, none in the
		// second.
		EXPECT_TRUE(c_pk->IsShow());
		EXPECT_EQ(c_pk->m_iPass8Count, 1) << "drawn once in the blocker slot";
		EXPECT_EQ(c_pk->m_iPass5Count, 0);
	}
	EXPECT_EQ(kState.GetRenderState(D3DRS_ALPHABLENDENABLE), c_dwBlend);
	uint32_t dw = 0;
	// Stage 1 is checked for its alpha operation and its coordinate index. If either stayed
	// changed, whatever is drawn after the blockers would inherit it.
	kState.GetTextureStageState(1, D3DTSS_ALPHAOP, &dw);
	EXPECT_EQ(dw, dwStage1Alpha);
	kState.GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &dw);
	EXPECT_EQ(dw, dwStage1Coords);
}
