// The ground items over a flat model written by the model writer, on a fixed clock: the fall's
// heights and its landing, the rest pose on the flattest side, the close-item searches with their
// ties and owners, the sounds' indices and kinds, the pool, and the VID already on the ground.
#include "base/Random.h"
#include "base/ResourceManager.h"
#include "base/TextFileLoader.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "game/ItemManager.h"
#include "game/PythonItem.h"
#include "game/PythonPlayer.h"
#include "graphics/Camera.h"
#include "graphics/Screen.h"
#include "graphics/StateManager.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GraphicThing.h"
#include "tests/effect/EffectTestEnvironment.h"
#include "tools/k4model/ModelWriter.h"
#include "tools/k4proto/ProtoWriter.h"
#include "ui/AbstractBackground.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
	// The model is stored in the environment and named by each item definition through this one
	// constant, because the two paths have to match.
	const std::string c_strFlatModel = "d:/vesk work/item/flat.gr2";
	enum { VNUM_SWORD = 10, VNUM_BOW = 20, VNUM_BODY = 30, VNUM_EARRING = 40, VNUM_POTION = 50, VNUM_FLAT = 60 };

	// A rigid plate 20 x 12 x 2 around its own origin on one bone: its thinnest side is z and its
	// box centre is the origin.
	K4Model::SContainer FlatPlate(float fHalfX, float fHalfY, float fHalfZ)
	{
		K4Model::SContainer k;
		K4Model::SSkeleton s;
		K4Model::SBone b;
		b.strName = "root";
		s.vecBones = {b};
		k.vecSkeletons.push_back(s);
		K4Model::SMaterial kMaterial;
		kMaterial.strTexture1 = kMaterial.strMatch1 = "plate.tga";
		k.vecMaterials.push_back(kMaterial);
		K4Model::SMesh m;
		m.strName = "plate";
		// Bit 0 of i picks the sign of x and bit 1 that of y: with halves 10 and 6, i = 1 gives
		// (10, -6) and i = 2 gives (-10, 6).
		for (int i = 0; i < 4; ++i)
		{
			K4Model::SVertex v;
			v.afPosition[0] = (i & 1) ? fHalfX : -fHalfX;
			v.afPosition[1] = (i & 2) ? fHalfY : -fHalfY;
			v.afPosition[2] = 0.0f;
			m.vecVertices.push_back(v);
		}
		// The two triangles share the edge 1-2 and wind the same way, counterclockwise seen from
		// +z.
		m.vecIndices = {0, 1, 2, 2, 1, 3};
		m.vecMaterials = {0};
		// The thickness exists only in this bone box, since the vertices lie at z = 0. Halves of
		// 10, 6 and 1 make z the thinnest side, which the rest pose test relies on.
		m.vecBindings = {{"root", {-fHalfX, -fHalfY, -fHalfZ}, {fHalfX, fHalfY, fHalfZ}}};
		k.vecMeshes.push_back(m);
		K4Model::SModel kModel;
		kModel.strName = "plate";
		kModel.vecMeshes = {0};
		k.vecModels.push_back(kModel);
		k.bWriteAnimChunk = false;
		return k;
	}

	// A map whose ground lies at a fixed height with a chosen normal.
	class CSlope : public IBackground
	{
	public:
		bool        IsMapReady() override                 { return true; }
		bool        IsBlock(int, int) override            { return false; }
		const char* GetCurrentMapName() override          { return "slope"; }
		float       GetHeight(float, float) override      { return m_fHeight; }
		bool        GetTerrainNormal(int32_t, int32_t, SVector3* pkNormal) override
		{
			// Without a normal of its own the map answers false and leaves pkNormal untouched, so
			// the caller has to supply the direction itself.
			if (!m_bNormal)
				return false;
			*pkNormal = m_kNormal;
			return true;
		}

		float    m_fHeight = 250.0f;
		bool     m_bNormal = false;
		SVector3 m_kNormal = SVector3(0.0f, 0.0f, 1.0f);
	};

	class CGroundItems : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// Time then moves only when a test adjusts the clock, which keeps the fall's heights
			// exact.
			m_kTimer.SetFixedStep();
			RegisterGraphicThingFactory(CResourceManager::Instance());
			CUldaPackManager::Instance().SetSearchMode(PACK_SEARCH_PACK_FIRST);
			// The model has to be in the environment before Seal, and sealed before a test creates
			// the first item that uses it.
			m_kEnvironment.AddFile(c_strFlatModel, K4Model::WriteContainer(FlatPlate(10.0f, 6.0f, 1.0f)));
			ASSERT_TRUE(m_kEnvironment.Seal());
			struct SDefinition { uint32_t dwVnum; uint8_t bType, bSubType; };
			const SDefinition c_akItems[] = {
				{VNUM_SWORD, ITEM_TYPE_WEAPON, 0}, {VNUM_BOW, ITEM_TYPE_WEAPON, 2}, {VNUM_BODY, ITEM_TYPE_ARMOR, 0},
				{VNUM_EARRING, ITEM_TYPE_ARMOR, 6}, {VNUM_POTION, ITEM_TYPE_USE, 0}, {VNUM_FLAT, ITEM_TYPE_MATERIAL, 0},
			};
			// The items differ in type and subtype but share one model, so the sound and look
			// tests can tell them apart while the geometry stays the same.
			for (const SDefinition& c : c_akItems)
			{
				CItemData* pk = m_kItems.FindOrCreateItemData(c.dwVnum);
				pk->SetRecord(ProtoWriter::MakeItem(c.dwVnum, "item", "Esya", c.bType, c.bSubType));
				pk->SetFileNames("", c_strFlatModel.c_str());
			}
		}

		void TearDown() override
		{
			// The ground items hold model instances, so they are given up before the item
			// definitions and the shared pools behind them are destroyed.
			m_kGround.Destroy();
			m_kItems.Destroy();
			CItemData::DestroyPool();
			DestroyModelInstancePools();
			DestroyDynamicPNTBuffers();
			ClearTextFileLoaderCache();
		}

		// The VID must be on the ground. The reference is to the live instance, so values read
		// through it follow later updates; it is good only until the item is deleted.
		const CPythonItem::SGroundItemInstance& Item(uint32_t dwVID) const
		{
			const CPythonItem::SGroundItemInstance* c_pk = m_kGround.FindItem(dwVID);
			EXPECT_NE(c_pk, nullptr);
			return *c_pk;
		}

		// Moves the clock to ms after the fall began and runs one frame.
		void At(uint32_t dwStart, uint32_t dwMilliseconds)
		{
			// The reset makes the adjustment count from zero instead of adding to the previous
			// frame's time: At(1000, 150) sets the clock to 1150.
			m_kTimer.ResetTime();
			m_kTimer.AdjustTime(dwStart + dwMilliseconds);
			m_kGround.Update(0, 0);
		}

		CTimer                   m_kTimer;
		effecttest::CEnvironment m_kEnvironment;
		CItemManager             m_kItems;
		CPythonItem              m_kGround;
	};
}

TEST_F(CGroundItems, AFallStartsAHundredAboveRestPeaksAtAThirdAndLandsOnce)
{
	// Constructing the map is enough for the ground items to find it; it is not passed to them. It
	// must outlive the calls that ask for heights.
	CSlope kMap;
	m_kTimer.ResetTime();
	m_kTimer.AdjustTime(1000);
	m_kGround.CreateItem(7, VNUM_FLAT, 100.0f, 200.0f, 0.0f, true);
	const CPythonItem::SGroundItemInstance& c_rk = Item(7);
	// Later checks follow a fall in progress, so an item already landed ends the test here.
	ASSERT_FALSE(c_rk.bAnimEnded);
	EXPECT_EQ(c_rk.dwStartTime, 1000u);
	EXPECT_EQ(c_rk.dwEndTime, 1300u);
	// The rest point is the ground 10 above the map's height, y turned into the world's.
	EXPECT_FLOAT_EQ(c_rk.v3EndPosition.x, 100.0f);
	EXPECT_FLOAT_EQ(c_rk.v3EndPosition.y, -200.0f);
	EXPECT_FLOAT_EQ(c_rk.v3EndPosition.z, 260.0f);
	EXPECT_NEAR(Vec3Length(c_rk.v3Center), 0.0f, 1e-4f);	// the plate's box is centred on its origin

	struct SCase { uint32_t dwMs; float fLift; bool bLanded; };
	// The lifts fit 100 + 200t - 300t², where t is the elapsed time divided by 300 ms. At 100 ms t
	// is 1/3, giving 100 + 66.667 - 33.333 = 133.333, the peak; at 150 ms it is 125. Landing needs
	// the clock past the end: at 300 ms the lift is already 0 but bAnimEnded is still false, and
	// 301 ms sets it. The times rise because a landed item does not fall again.
	const SCase c_akCases[] = {{0, 100.0f, false}, {100, 133.333f, false}, {150, 125.0f, false}, {300, 0.0f, false}, {301, 0.0f, true}, {400, 0.0f, true}};
	for (const SCase& c : c_akCases)
	{
		At(1000, c.dwMs);
		EXPECT_NEAR(c_rk.ThingInstance.GetPosition().z - 260.0f, c.fLift, 0.01f) << c.dwMs << " ms";
		EXPECT_EQ(c_rk.bAnimEnded, c.bLanded) << c.dwMs << " ms";
	}
	// Landed, the plate lies with its rest rotation at the rest point and moves no more.
	EXPECT_NEAR(c_rk.ThingInstance.GetPosition().x, 100.0f, 1e-3f);
	EXPECT_NEAR(c_rk.ThingInstance.GetPosition().y, -200.0f, 1e-3f);
}

TEST_F(CGroundItems, TheRestPoseLaysTheThinnestSideOnTheNormal)
{
	CSlope kMap;
	for (int iSeed = 1; iSeed <= 40; ++iSeed)
	{
		// Each round gets another random tilt. The seed number also serves as the VID, which must
		// be new each time because a VID already on the ground creates nothing.
		SetRandomSeed(iSeed * 7919);
		m_kGround.CreateItem(uint32_t(iSeed), VNUM_FLAT, 0.0f, 0.0f, 0.0f, true);
		// The final rotation is chosen when the item is created, so it can be read without running
		// the fall.
		const SQuaternion& q = Item(uint32_t(iSeed)).qEnd;
		ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w)) << iSeed;
		// The plate's thin axis (z) ends up within the random tilt of the vertical, up or down.
		SMatrix kRotation;
		MatrixRotationQuaternion(&kRotation, q);
		SVector3 kThin;
		Vec3TransformNormal(&kThin, SVector3(0.0f, 0.0f, 1.0f), kRotation);
		// The absolute value accepts the plate lying on either face. A bound of 0.95 allows a tilt
		// of about 18 degrees, since cos 18.2° is roughly 0.95.
		EXPECT_GT(std::fabs(kThin.z) / Vec3Length(kThin), 0.95f) << iSeed;
	}
}

TEST_F(CGroundItems, TheShortestArcOfOppositeVectorsIsAHalfTurnNotANaN)
{
	struct SCase { SVector3 kFrom, kTo; };
	// For the two opposite pairs the cross product is zero and gives no axis, which is where a
	// plain formula divides by zero. The equal pair needs no turn and the fourth a quarter turn.
	// The last is nearly opposite and about 3 long, so it also covers input that is not of unit
	// length.
	const SCase c_akCases[] = {
		{SVector3(0, 0, -1), SVector3(0, 0, 1)},
		{SVector3(1, 0, 0), SVector3(-1, 0, 0)},
		{SVector3(0, 0, 1), SVector3(0, 0, 1)},
		{SVector3(1, 0, 0), SVector3(0, 1, 0)},
		{SVector3(0.05f, -0.02f, -3.0f), SVector3(0, 0, 1)},
	};
	for (const SCase& c : c_akCases)
	{
		const SQuaternion q = CPythonItem::RotationArc(c.kFrom, c.kTo);
		ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
		SMatrix kRotation;
		MatrixRotationQuaternion(&kRotation, q);
		SVector3 kTurned;
		// A rotation keeps lengths, so both directions are normalised before they are compared.
		// Only the turned direction is checked, because for opposite vectors a half turn about any
		// perpendicular axis is correct.
		Vec3TransformNormal(&kTurned, Vec3Normalized(c.kFrom), kRotation);
		const SVector3 c_kTo = Vec3Normalized(c.kTo);
		EXPECT_NEAR(kTurned.x, c_kTo.x, 1e-3f);
		EXPECT_NEAR(kTurned.y, c_kTo.y, 1e-3f);
		EXPECT_NEAR(kTurned.z, c_kTo.z, 1e-3f);
	}
}

TEST_F(CGroundItems, WithoutADropTheModelStandsAtTheGivenHeightAndIsLanded)
{
	CSlope kMap;
	// The last argument turns the fall off: the given height of 77 is used as it is and the item
	// counts as landed from the start.
	m_kGround.CreateItem(3, VNUM_FLAT, 50.0f, 60.0f, 77.0f, false);
	const CPythonItem::SGroundItemInstance& c_rk = Item(3);
	EXPECT_TRUE(c_rk.bAnimEnded);
	EXPECT_FLOAT_EQ(c_rk.ThingInstance.GetPosition().z, 77.0f);	// not the map's 250 + 10
	EXPECT_FLOAT_EQ(c_rk.ThingInstance.GetPosition().y, -60.0f);
	// Five seconds is far beyond the 300 ms of a fall, so an update that still animated this item
	// would have moved it by now.
	At(0, 5000);
	EXPECT_FLOAT_EQ(c_rk.ThingInstance.GetPosition().z, 77.0f);
}

// A plate lying still at (100, -200, 50), seen from above and behind on an 800 x 600 screen: the
// picking ray of a pointer on the plate picks its VID, one beside it picks nothing (no labels here).
TEST_F(CGroundItems, ThePointerOnTheModelPicksItsVIDAndBesideItNothing)
{
	CSlope         kMap;
	CStateManager  kStates;
	CCameraManager kCameras;
	CScreen        kScreen;
	std::vector<SMatrix> vecStack(1, SMatrix::Identity());
	// No window or device sets these shared values here, so the test fills in the screen size,
	// viewport and matrices that projection and picking need.
	CGraphicBase::ms_iWidth          = 800;
	CGraphicBase::ms_iHeight         = 600;
	CGraphicBase::ms_kViewport       = SGraphicViewport{0, 0, 800, 600, 0.0f, 1.0f};
	CGraphicBase::ms_kWorldSnapshot  = SMatrix::Identity();
	CGraphicBase::ms_pvecMatrixStack = &vecStack;
	kScreen.SetPerspective(30.0f, 800.0f / 600.0f, 10.0f, 10000.0f);
	// The eye is 300 behind and 300 above the plate, so it looks down at 45 degrees. The target's
	// y is -200 because the item's server y of 200 is negated in the world.
	ASSERT_TRUE(kScreen.SetEyeCamera(100, -500, 350, 100, -200, 50, 0, 0, 1));
	m_kGround.CreateItem(9, VNUM_FLAT, 100.0f, 200.0f, 50.0f, false);
	float fX = 0.0f, fY = 0.0f, fZ = 0.0f;
	// Projecting the plate's centre gives the pixel the cases are offset from, so they do not
	// depend on hand-computed screen coordinates.
	kScreen.ProjectPosition(100.0f, -200.0f, 50.0f, &fX, &fY, &fZ);
	const int c_iX = int(fX), c_iY = int(fY);

	struct SCase { const char* c_szWhere; int dx, dy; bool bPicked; };
	// The final case returns to the plate after two misses, which shows that an earlier result
	// does not stick.
	const SCase c_akCases[] = {
		{"on its middle", 0, 0, true}, {"on its left half", -4, 0, true}, {"on its near edge", 0, 2, true},
		{"beside it", 120, 0, false}, {"above it", 0, -150, false}, {"on it again", 1, 1, true},
	};
	for (const SCase& c : c_akCases)
	{
		// The screen's cursor and the update must be given the same pixel, and the pick is asked
		// for only after the update has run for it.
		kScreen.SetCursorPosition(c_iX + c.dx, c_iY + c.dy);
		m_kGround.Update(c_iX + c.dx, c_iY + c.dy);
		// Cleared for each case, so the 9 of an earlier hit cannot pass for the result of a miss.
		uint32_t dwVID = 0;
		EXPECT_EQ(m_kGround.GetPickedItemID(&dwVID), c.bPicked) << c.c_szWhere;
		EXPECT_EQ(dwVID, c.bPicked ? 9u : 0u) << c.c_szWhere;
	}
	// The matrix stack is a local of this test, so the shared pointer must not outlive it.
	CGraphicBase::ms_pvecMatrixStack = nullptr;
}

TEST_F(CGroundItems, UnknownVnumsAndVIDsAlreadyOnTheGroundCreateNothing)
{
	// No definition exists for 999. The call is refused before an object is taken from the pool,
	// which is why the created count stays at 0.
	m_kGround.CreateItem(1, 999, 0.0f, 0.0f, 0.0f, false);
	EXPECT_EQ(m_kGround.FindItem(1), nullptr);
	EXPECT_EQ(m_kGround.GetPoolCreatedCount(), 0u);

	m_kGround.CreateItem(1, VNUM_FLAT, 10.0f, 10.0f, 0.0f, false);
	m_kGround.SetOwnership(1, "Ayse");
	// Another vnum and another position under the same VID make it visible if the second call
	// replaced or moved the first item.
	m_kGround.CreateItem(1, VNUM_SWORD, 90.0f, 90.0f, 0.0f, false);
	EXPECT_EQ(m_kGround.GetItemVnum(1), uint32_t(VNUM_FLAT));	// the first stays, owner and all
	const char* c_szOwner = nullptr;
	ASSERT_TRUE(m_kGround.GetOwnership(1, &c_szOwner));
	EXPECT_STREQ(c_szOwner, "Ayse");
	EXPECT_EQ(m_kGround.GetPoolCreatedCount(), 1u);	// no second object was prepared
	EXPECT_EQ(m_kGround.GetPoolFreeCount(), 0u);

	std::string strInfo;
	m_kGround.GetInfo(&strInfo);
	EXPECT_EQ(strInfo, "Item: Inst 1, Pool 1");
	m_kGround.DeleteItem(1);
	m_kGround.DeleteItem(1);	// unknown now: nothing
	// A new VID takes the object released by the deletion, so the pool still counts one object.
	m_kGround.CreateItem(2, VNUM_FLAT, 0.0f, 0.0f, 0.0f, false);
	m_kGround.GetInfo(&strInfo);
	EXPECT_EQ(strInfo, "Item: Inst 1, Pool 1");	// the freed object came back
	EXPECT_EQ(m_kGround.GetOwnership(1, &c_szOwner), false);
	// The pointer starts at a non-empty text, so the empty owner below must have come from the
	// call.
	const char* c_szNewOwner = "x";
	ASSERT_TRUE(m_kGround.GetOwnership(2, &c_szNewOwner));
	EXPECT_STREQ(c_szNewOwner, "");	// the reused object's owner was cleared
}

TEST_F(CGroundItems, TheCloseItemIsTheNearestByTheApproximateDistanceALaterVIDWinningTies)
{
	// Server positions (x, y), kept as (x, -y); the searches take pixel positions, the server's (x, y).
	m_kGround.CreateItem(5, VNUM_FLAT, 100.0f, 0.0f, 0.0f, false);
	m_kGround.CreateItem(9, VNUM_FLAT, -100.0f, 0.0f, 0.0f, false);
	uint32_t dwVID = 0;
	// Items 5 and 9 are both 100 away on opposite sides and within the reach of 300, so only the
	// tie rule decides.
	ASSERT_TRUE(m_kGround.GetCloseItem(SVector3(0, 0, 0), &dwVID, 300));
	EXPECT_EQ(dwVID, 9u);	// a tie: the higher VID

	m_kGround.CreateItem(2, VNUM_FLAT, 0.0f, 500.0f, 0.0f, false);
	ASSERT_TRUE(m_kGround.GetCloseItem(SVector3(0, 500, 0), &dwVID, 300));
	EXPECT_EQ(dwVID, 2u);	// distance 0 beats later VIDs farther away

	m_kGround.DeleteItem(5);
	m_kGround.DeleteItem(9);
	m_kGround.DeleteItem(2);
	// The approximate distance is (400 * 246) >> 8 = 384, which lies within 500 but outside 300.
	m_kGround.CreateItem(4, VNUM_FLAT, 400.0f, 0.0f, 0.0f, false);
	EXPECT_TRUE(m_kGround.GetCloseItem(SVector3(0, 0, 0), &dwVID, 500));	// mounted reach
	EXPECT_FALSE(m_kGround.GetCloseItem(SVector3(0, 0, 0), &dwVID, 300));
	// The larger difference is weighted by 246 and the smaller by 102, whichever argument holds
	// it: 129000 >> 8 is 503, where the true distance is 500.
	EXPECT_EQ(CPythonItem::GetApproximateDistance(300, 400), uint32_t((300 * 102 + 400 * 246) >> 8));
	// The sign is dropped and the shift rounds down: 1722 >> 8 is 6, one less than the true 7.
	EXPECT_EQ(CPythonItem::GetApproximateDistance(-7, 0), uint32_t((7 * 246) >> 8));

	// With nothing on the ground the search fails however long the reach is.
	CPythonItem kEmpty;
	EXPECT_FALSE(kEmpty.GetCloseItem(SVector3(0, 0, 0), &dwVID, 100000));
}

TEST_F(CGroundItems, FarServerPositionsAreMeasuredWithoutOverflow)
{
	// 60000 apart: the square of each difference is beyond 32 bits.
	m_kGround.CreateItem(1, VNUM_FLAT, 60000.0f, 0.0f, 0.0f, false);
	// Seen from item 1, this one is 60000 away. That squared is 3,600,000,000, above the signed
	// 32-bit maximum of 2,147,483,647; wrapped, it would turn negative and pass as close.
	m_kGround.CreateItem(2, VNUM_FLAT, 0.0f, 0.0f, 0.0f, false);
	std::vector<uint32_t> vecItems;
	m_kGround.GetCloseItemVector("Ali", "Noname", SVector3(60000.0f, 0.0f, 0.0f), &vecItems);
	EXPECT_EQ(vecItems, std::vector<uint32_t>({1}));
	uint32_t dwVID = 0;
	ASSERT_TRUE(m_kGround.GetCloseItem(SVector3(60000.0f, 0.0f, 0.0f), &dwVID, 10));
	EXPECT_EQ(dwVID, 1u);
}

TEST_F(CGroundItems, TheCloseItemListTakesUnownedItemsAndThoseOfTheNameOrTheGuild)
{
	struct SCase { uint32_t dwVID; const char* c_szOwner; float x; bool bTaken; };
	const SCase c_akCases[] = {
		{1, "", 10.0f, true}, {2, "Ali", 20.0f, true}, {3, "Kurtlar", 30.0f, true}, {4, "Veli", 40.0f, false},
		{5, "", 1000.0f, false},	// at the radius: outside
		{6, "", 999.0f, true},
	};
	for (const SCase& c : c_akCases)
	{
		// The owner is set in a separate call once the item exists. An empty owner leaves the item
		// open to everyone.
		m_kGround.CreateItem(c.dwVID, VNUM_FLAT, c.x, 0.0f, 0.0f, false);
		m_kGround.SetOwnership(c.dwVID, c.c_szOwner);
	}
	std::vector<uint32_t> vecItems, vecWant;
	// The first name is the player's and the second the guild's, and a match with either takes the
	// item. Veli matches neither, so item 4 is left out although it is near.
	EXPECT_TRUE(m_kGround.GetCloseItemVector("Ali", "Kurtlar", SVector3(0, 0, 0), &vecItems));
	for (const SCase& c : c_akCases)
		if (c.bTaken)
			vecWant.push_back(c.dwVID);
	// The comparison covers the order too: the list comes back in rising VID order.
	EXPECT_EQ(vecItems, vecWant);
}

TEST_F(CGroundItems, SoundNamesKeepTheirIndicesAndKindsFollowTypeAndSubType)
{
	// Use sound 7 and drop sound 4 are kept, while the next index of each kind is ignored when set
	// and reads back as an empty string.
	m_kGround.SetUseSoundFileName(7, "portal.wav");
	m_kGround.SetUseSoundFileName(8, "nothing.wav");
	m_kGround.SetDropSoundFileName(4, "ear.wav");
	m_kGround.SetDropSoundFileName(5, "nothing.wav");
	EXPECT_EQ(m_kGround.GetUseSoundFileName(7), "portal.wav");
	EXPECT_EQ(m_kGround.GetUseSoundFileName(8), "");
	EXPECT_EQ(m_kGround.GetDropSoundFileName(4), "ear.wav");
	EXPECT_EQ(m_kGround.GetDropSoundFileName(5), "");

	struct SCase { uint32_t dwVnum; uint32_t dwKind; };
	// The type alone does not decide: the bow is a weapon with subtype 2 and the earring an armour
	// with subtype 6, and each gets a kind of its own. Types without a special sound fall to the
	// default.
	const SCase c_akCases[] = {
		{VNUM_SWORD, CPythonItem::DROPSOUND_WEAPON}, {VNUM_BOW, CPythonItem::DROPSOUND_BOW}, {VNUM_BODY, CPythonItem::DROPSOUND_ARMOR},
		{VNUM_EARRING, CPythonItem::DROPSOUND_ACCESSORY}, {VNUM_POTION, CPythonItem::DROPSOUND_DEFAULT},
	};
	for (const SCase& c : c_akCases)
	{
		CItemData* pk = nullptr;
		ASSERT_TRUE(m_kItems.GetItemDataPointer(c.dwVnum, &pk));
		EXPECT_EQ(CPythonItem::GetDropSoundType(*pk), c.dwKind) << c.dwVnum;
	}
	// Without a sound engine the plays do nothing; 70038 and unknown vnums are refused first.
	m_kGround.PlayUseSound(70038);
	m_kGround.PlayUseSound(12345);
	m_kGround.PlayDropSound(VNUM_SWORD);
	CPythonItem::PlayDropSound3D(9, SVector3());
}

TEST_F(CGroundItems, ChangeLookTestsFollowTheWindowType)
{
	// The look tests are static, yet their answer depends on the window type kept by the player
	// object, so one has to exist before they are called.
	CPythonPlayer kPlayer;
	CItemData* pkSword = nullptr;
	CItemData* pkEarring = nullptr;
	ASSERT_TRUE(m_kItems.GetItemDataPointer(VNUM_SWORD, &pkSword));
	ASSERT_TRUE(m_kItems.GetItemDataPointer(VNUM_EARRING, &pkEarring));
	// A missing first item is refused, while a missing second one is allowed and leaves the first
	// to be judged alone.
	EXPECT_FALSE(CPythonItem::IsPossibleChangeLook(nullptr, nullptr));
	EXPECT_TRUE(CPythonItem::IsPossibleChangeLook(pkSword, nullptr));
	EXPECT_FALSE(CPythonItem::IsPossibleChangeLook(pkEarring, nullptr));
	kPlayer.SetChangeLookWindowType(CPythonPlayer::TRANSMUTATION_TYPE_MOUNT);
	// The sword that passed before is refused now, only because the window type changed to mount.
	EXPECT_FALSE(CPythonItem::IsPossibleChangeLook(pkSword, nullptr));
	// 72326 and 72341 are both accepted as free passes. 72325, the number just below them, is
	// refused here and is the clear scroll instead.
	EXPECT_TRUE(CPythonItem::IsChangeLookFreePassYangItem(72326));
	EXPECT_TRUE(CPythonItem::IsChangeLookFreePassYangItem(72341));
	EXPECT_FALSE(CPythonItem::IsChangeLookFreePassYangItem(72325));
	EXPECT_TRUE(CPythonItem::IsChangeLookClearScroll(72325));
}
