// The map's height queries over terrain and objects, its flags and its special effects.
#include "effect/EffectManager.h"
#include "graphics/CullingManager.h"
#include "tests/graphics/TestObject.h"
#include "tests/world/MapTestSupport.h"
#include "world/EnvironmentData.h"
#include "world/MapOutdoor.h"

#include <gtest/gtest.h>

namespace
{
	class MapQuery : public testing::Test
	{
	protected:
		// Puts an object with a fixed height at a world position and updates the culling manager
		// so that the next height query can find it. The vector holds pointers, so the one
		// returned stays good when more objects are added; a test may change the object's height
		// through it.
		CTestObject* Place(float x, float y, float fHeight)
		{
			m_vecObjects.push_back(std::make_unique<CTestObject>(SVector3(x, y, 0.0f), 300.0f));
			m_vecObjects.back()->m_bHasHeight = true;
			m_vecObjects.back()->m_fHeight    = fHeight;
			m_vecObjects.back()->RegisterCullingSphere();
			m_kCulling.Update();
			return m_vecObjects.back().get();
		}

		// Declared first so that it is destroyed last, after the objects registered with it.
		CCullingManager                          m_kCulling;
		std::vector<std::unique_ptr<CTestObject>> m_vecObjects;
		CMapOutdoor                              m_kMap;	// no blocks: the terrain answers 0
	};
}

TEST_F(MapQuery, HeightIsTheHigherOfObjectsAndTerrain)
{
	Place(1000.0f, -1000.0f, 300.0f);	// world y is the negated map y
	Place(5000.0f, -5000.0f, -120.0f);
	struct SCase
	{
		const char* c_szName;
		float       x, y, fHeight;
	};
	// With no block loaded the terrain counts as 0. The object at 300 is higher and wins; the one
	// at -120 is found as well, but loses to the terrain.
	const SCase c_akCases[] = {
		{"an object over an unloaded block", 1000.0f, 1000.0f, 300.0f},
		{"no object: the terrain", 9000.0f, 9000.0f, 0.0f},
		{"an object below the terrain", 5000.0f, 5000.0f, 0.0f},
	};
	for (const SCase& c_rk : c_akCases)
		EXPECT_FLOAT_EQ(m_kMap.GetHeight(c_rk.x, c_rk.y), c_rk.fHeight) << c_rk.c_szName;
	m_kMap.SetDungeonMap(true);
	// The same point answered 300 a moment ago, so the flag alone makes the difference.
	EXPECT_FLOAT_EQ(m_kMap.GetHeight(1000.0f, 1000.0f), 0.0f) << "a dungeon map ignores objects";
}

TEST_F(MapQuery, TheHeightCacheKeepsSixteenUnitCells)
{
	// The test changes this object's height without telling the map. An old value coming back then
	// proves that it was read from the cache, a new one that it was computed.
	CTestObject* pkObject = Place(1000.0f, -1000.0f, 300.0f);
	EXPECT_FLOAT_EQ(m_kMap.GetCacheHeight(1000.0f, 1000.0f), 300.0f) << "cache off: computed";
	pkObject->m_fHeight = 400.0f;
	EXPECT_FLOAT_EQ(m_kMap.GetCacheHeight(1000.0f, 1000.0f), 400.0f) << "cache off: nothing was kept";

	m_kMap.Update(0.0f, 0.0f, 0.0f);	// turns the cache on
	ASSERT_TRUE(m_kMap.IsHeightCacheEnabled());
	EXPECT_FLOAT_EQ(m_kMap.GetCacheHeight(1000.0f, 1000.0f), 400.0f);
	pkObject->m_fHeight = 500.0f;
	EXPECT_FLOAT_EQ(m_kMap.GetCacheHeight(1005.0f, 1002.0f), 400.0f) << "same 16-unit cell";
	EXPECT_FLOAT_EQ(m_kMap.GetCacheHeight(1020.0f, 1000.0f), 500.0f) << "next cell";
	EXPECT_FLOAT_EQ(m_kMap.GetCacheHeight(-10.0f, 1000.0f), 0.0f) << "outside 0..480000: not cached";
	// Clearing also turns the cache off, so heights are computed again until the next Update.
	m_kMap.__ClearHeightCache();
	EXPECT_FALSE(m_kMap.IsHeightCacheEnabled());
	EXPECT_FLOAT_EQ(m_kMap.GetCacheHeight(1000.0f, 1000.0f), 500.0f);

	// A bucket of 200 keys starts again empty: 201 keys of one bucket (x / 16 steps of 100).
	m_kMap.Update(0.0f, 0.0f, 0.0f);
	EXPECT_FLOAT_EQ(m_kMap.GetCacheHeight(1000.0f, 1000.0f), 500.0f);
	pkObject->m_fHeight = 600.0f;
	// Each step of 1600 is 100 cells, so x gives cells 62, 162 and so on to 20062, which share a
	// bucket. The last x is 321000, still inside the cached range. Together with the key stored
	// above this makes 201, one more than a bucket holds.
	for (int i = 1; i <= 200; ++i)
		m_kMap.GetCacheHeight(1000.0f + 1600.0f * float(i), 1000.0f);
	// Had the first key survived, this would return the stored 500.
	EXPECT_FLOAT_EQ(m_kMap.GetCacheHeight(1000.0f, 1000.0f), 600.0f) << "the bucket was emptied";
}

TEST_F(MapQuery, VisiblePartsAndFlags)
{
	for (int i = 0; i < CMapOutdoor::PART_NUM; ++i)
		EXPECT_TRUE(m_kMap.IsVisiblePart(i)) << i;
	m_kMap.SetVisiblePart(CMapOutdoor::PART_WATER, false);
	EXPECT_FALSE(m_kMap.IsVisiblePart(CMapOutdoor::PART_WATER));
	EXPECT_TRUE(m_kMap.IsVisiblePart(CMapOutdoor::PART_TREE));
	// A number far from the parts used above: hiding it has to be remembered for that number and
	// must leave the sky visible.
	m_kMap.SetVisiblePart(40, false);
	EXPECT_FALSE(m_kMap.IsVisiblePart(40));
	EXPECT_TRUE(m_kMap.IsVisiblePart(CMapOutdoor::PART_SKY));
	m_kMap.SetVisiblePart(CMapOutdoor::PART_WATER, true);
	EXPECT_TRUE(m_kMap.IsVisiblePart(CMapOutdoor::PART_WATER));

	EXPECT_TRUE(m_kMap.IsTransparentTree());
	EXPECT_EQ(m_kMap.GetShadowTextureSize(), 512u);
	EXPECT_FLOAT_EQ(m_kMap.GetShadowParams()[8], -0.001f);
	EXPECT_FLOAT_EQ(m_kMap.GetShadowParams()[12], -7.0f);
	// All three flags are moved away from their defaults first, so the checks after Clear show
	// that it really resets them.
	m_kMap.SetDungeonMap(true);
	m_kMap.EnablePortal(true);
	m_kMap.SetTransparentTree(false);
	m_kMap.Clear();
	EXPECT_FALSE(m_kMap.IsDungeonMap());
	EXPECT_FALSE(m_kMap.IsEnablePortal());
	EXPECT_TRUE(m_kMap.IsTransparentTree());
}

TEST(MapEnvironmentSlots, TreesLightsAndTheLensFlareFollowTheRecord)
{
	CMapOutdoor      kMap;
	SEnvironmentData kData;
	kData.m_fFogNearDistance         = 8000.0f;
	kData.m_fFogFarDistance          = 20000.0f;
	// Entry 1 is the light the trees are expected to take over, so it gets a value that can be
	// recognised further down.
	kData.DirLights[1].Ambient.g     = 0.25f;
	kData.bLensFlareEnable           = 1;
	// The main flare starts switched off although it has an image and a size. The map should then
	// answer an empty image and a size of 0.2, not the record's 0.9.
	kData.bMainFlareEnable           = 0;
	kData.fLensFlareMaxBrightness    = 0.6f;
	kData.strMainFlareTextureFileName = "flare.dds";
	kData.fMainFlareSize             = 0.9f;

	kMap.ApplyEnvironmentToTrees();
	EXPECT_FALSE(kMap.GetTreeEnvironment().bApplied) << "no record: nothing";
	kMap.SetEnvironmentDataPtr(&kData);
	EXPECT_EQ(kMap.GetEnvironmentDataPtr(), &kData);
	EXPECT_TRUE(kMap.GetLensFlareState().bEnabled);
	EXPECT_FALSE(kMap.GetLensFlareState().bMainFlare);
	EXPECT_FLOAT_EQ(kMap.GetLensFlareState().fMaxBrightness, 0.6f);
	EXPECT_EQ(kMap.GetLensFlareState().strFlareDirectory, "d:/vesk work/environment");
	EXPECT_TRUE(kMap.GetLensFlareState().strMainFlareImage.empty()) << "main flare off: its image is ignored";
	EXPECT_FLOAT_EQ(kMap.GetLensFlareState().fMainFlareSize, 0.2f);
	kData.bMainFlareEnable = 1;
	// The record changed behind the same pointer. Passing it again makes the map take its values
	// anew, and now the image and the size of 0.9 come through.
	kMap.ResetEnvironmentDataPtr(&kData);
	EXPECT_EQ(kMap.GetLensFlareState().strMainFlareImage, "flare.dds");
	EXPECT_FLOAT_EQ(kMap.GetLensFlareState().fMainFlareSize, 0.9f);

	// The limit is below the record's far distance of 20000, so the trees get fog from 5000 to
	// 7000 and not the record's 8000 to 20000. The limit isn't held by the map, so it is set to
	// 25600 right after the call to keep the low value from reaching other tests.
	SetFogDistanceLimit(10000.0f);
	kMap.ApplyEnvironmentToTrees();
	SetFogDistanceLimit(25600.0f);
	EXPECT_FLOAT_EQ(kMap.GetTreeEnvironment().fFogNear, 5000.0f);
	EXPECT_FLOAT_EQ(kMap.GetTreeEnvironment().fFogFar, 7000.0f);
	EXPECT_FLOAT_EQ(kMap.GetTreeEnvironment().kLight.Ambient.g, 0.25f) << "the character light";
	EXPECT_FLOAT_EQ(kMap.GetTreeEnvironment().fWindStrength, 0.2f);
	kMap.Clear();
	// The map merely points at the record, which belongs to the test; Clear has to drop the
	// pointer, since the record may go away before the map does.
	EXPECT_EQ(kMap.GetEnvironmentDataPtr(), nullptr);
}

TEST(MapEffects, AKeyPlacesOneEffectAndDeletingForgetsIt)
{
	maptest::CMapWorld kWorld;
	kWorld.AddFile("d:/vesk work/effect/map/ring.mse", effecttest::RingScript(0.1f, true));
	kWorld.AddMeshFiles("d:/vesk work/effect/map/");
	ASSERT_TRUE(kWorld.Seal());
	// Created before the map and so destroyed after it, because the map creates and destroys its
	// effects through this manager.
	CEffectManager kEffects;
	CMapOutdoor    kMap;
	kMap.CreateSpecialEffect(7, 100.0f, 200.0f, 0.0f, "d:/vesk work/effect/map/ring.mse");
	ASSERT_EQ(kMap.GetSpecialEffects().count(7), 1u);
	const uint32_t c_dwFirst = kMap.GetSpecialEffects().at(7);
	EXPECT_TRUE(kEffects.IsAliveEffectInstance(c_dwFirst));
	// The same key at another place: the instance number has to stay the same, otherwise the first
	// effect would be left running with no key to delete it by.
	kMap.CreateSpecialEffect(7, 300.0f, 200.0f, 0.0f, "d:/vesk work/effect/map/ring.mse");
	EXPECT_EQ(kMap.GetSpecialEffects().at(7), c_dwFirst) << "a live instance is moved, not made again";

	kMap.DeleteSpecialEffect(7);
	EXPECT_FALSE(kEffects.IsAliveEffectInstance(c_dwFirst));
	EXPECT_EQ(kMap.GetSpecialEffects().count(7), 0u) << "the key is forgotten with its instance";
	// Key 8 was never created. Deleting it must do nothing, and the map goes on to create key 9 as
	// usual.
	kMap.DeleteSpecialEffect(8);
	kMap.CreateSpecialEffect(9, 0.0f, 0.0f, 0.0f, "d:/vesk work/effect/map/ring.mse");
	const uint32_t c_dwNine = kMap.GetSpecialEffects().at(9);
	kMap.Clear();
	EXPECT_FALSE(kEffects.IsAliveEffectInstance(c_dwNine)) << "Initialize destroys the map's effects";
	EXPECT_TRUE(kMap.GetSpecialEffects().empty());
}

TEST(MapSeams, TheCollapsedFanOfRowZeroAndColumnTwo)
{
	uint16_t awIndices[40] = {};
	// Starting at 2 shows that the fan is written from the given position on and that entries
	// before it stay untouched.
	uint32_t uPos = 2;
	ASSERT_TRUE(CMapOutdoor::__AddIndexFanCollapsedRow0Col2(awIndices, std::size(awIndices), &uPos, 100, 17));
	EXPECT_EQ(uPos, 20u);
	// Six triangles around vertex 118, the middle of a 3 x 3 patch: 100 + 17 + 1, with 17 vertices
	// to a row. Vertices 101 and 119, the middles of row 0 and column 2, don't appear. One
	// triangle spans 100 to 102 and another 102 to 136, so these two edges meet a neighbour with
	// half as many vertices without a gap.
	const uint16_t c_awExpected[18] = {100, 117, 118, 117, 134, 118, 118, 134, 135, 118, 135, 136, 136, 102, 118, 102, 100, 118};
	for (int i = 0; i < 18; ++i)
		EXPECT_EQ(awIndices[2 + i], c_awExpected[i]) << i;
	EXPECT_EQ(awIndices[0], 0);
	// The fan needs 18 entries and 40 - 23 leaves 17. The call has to refuse before writing
	// anything, so neither the position nor the buffer may change.
	uPos = 23;
	EXPECT_FALSE(CMapOutdoor::__AddIndexFanCollapsedRow0Col2(awIndices, std::size(awIndices), &uPos, 0, 17)) << "17 left: refused";
	EXPECT_EQ(uPos, 23u);
	EXPECT_EQ(awIndices[23], 0);
}
