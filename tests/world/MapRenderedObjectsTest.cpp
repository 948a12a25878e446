// The map's rendered-object statistics over the sample map whose block (0, 1) holds two houses
// of one property and a dungeon block of ours (model and property writers): the area pass
// counts what it drew and the properties it came from, every frame anew, and the map manager
// answers the map's counts; the effect pass over an effect placed on the same block.
#include "base/ResourceManager.h"
#include "effect/EffectInstance.h"
#include "effect/EffectManager.h"
#include "graphics/AttributeData.h"
#include "graphics/CollisionInstance.h"
#include "graphics/StateManager.h"
#include "model/GraphicThing.h"
#include "model/GraphicThingInstance.h"
#include "tests/world/MapTestSupport.h"
#include "tests/world/render/AreaObjectFixture.h"
#include "tools/k4map/AreaWriter.h"
#include "world/Area.h"
#include "world/DungeonBlock.h"
#include "world/MapManager.h"
#include "world/MapOutdoor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace maptest;

namespace
{
	// The two numbers the map reports, kept together so that a case can compare them in one check.
	struct SCounts
	{
		uint32_t dwObjects = 0, dwProperties = 0;
		bool operator==(const SCounts&) const = default;
	};
	// Lets a failed comparison print both numbers as a pair instead of raw bytes.
	std::ostream& operator<<(std::ostream& rkOut, const SCounts& c_rk) { return rkOut << "(" << c_rk.dwObjects << ", " << c_rk.dwProperties << ")"; }
}

TEST(MapRenderedObjects, TheAreaPassCountsWhatItDrewEveryFrame)
{
	const uint32_t c_dwHouse   = 4300001;
	const uint32_t c_dwDungeon = 4300002;
	// Block (0, 1), around the start: two houses of one property and the dungeon block.
	K4Map::SAreaFile kArea;
	// World y is negative, and block (0, 1) covers -25600 to -51200. At -31600 and -40000 the
	// three objects all lie inside it.
	K4Map::SAreaObject kHouse;
	kHouse.dwPropertyCRC = c_dwHouse;
	kHouse.afPosition[0] = 6000.0f;
	kHouse.afPosition[1] = -31600.0f;
	kHouse.afPosition[2] = 1000.0f;
	// The copy keeps the property's CRC and changes x alone. That gives two objects of one
	// property, the case in which the two counts differ.
	K4Map::SAreaObject kSecondHouse = kHouse;
	kSecondHouse.afPosition[0] = 9000.0f;
	K4Map::SAreaObject kDungeon;
	kDungeon.dwPropertyCRC = c_dwDungeon;
	kDungeon.afPosition[0] = 12800.0f;
	kDungeon.afPosition[1] = -40000.0f;
	kArea.vecObjects = {kHouse, kSecondHouse, kDungeon};

	CMapWorld kWorld;
	std::string strError;
	ASSERT_TRUE(AddSampleMap(kWorld, "src", K4Map::WriteAreaData(kArea), &strError)) << strError;
	const std::vector<uint8_t> c_vecHouse = K4Model::WriteContainer(areatest::QuadModel(-300, -300, 300, 300, "none.png"));
	const std::vector<uint8_t> c_vecRoom  = K4Model::WriteContainer(areatest::QuadModel(-800, -800, 800, 800, "none.png"));
	kWorld.AddFile("d:/vesk work/counted/house.gr2", std::string(c_vecHouse.begin(), c_vecHouse.end()));
	kWorld.AddFile("d:/vesk work/counted/room.gr2", std::string(c_vecRoom.begin(), c_vecRoom.end()));
	kWorld.AddFile("property/counted/house.prb", areatest::Property(c_dwHouse, "Building", "BuildingFile\t\"d:/vesk work/counted/house.gr2\"\r\n"));
	kWorld.AddFile("property/counted/room.prd", areatest::Property(c_dwDungeon, "DungeonBlock", "dungeonblockfile\t\"d:/vesk work/counted/room.gr2\"\r\n"));
	ASSERT_TRUE(kWorld.Seal());
	// Both registrations have to come before LoadMap, which loads the models and their height data
	// through the resource manager.
	RegisterGraphicThingFactory(CResourceManager::Instance());
	CAttributeData::RegisterResourceFactory();
	CStateManager kStates;
	{
		// The manager lives in a scope of its own, so its map and the model instances are gone
		// before the pools are destroyed at the end of the test.
		CMapManager kManager;
		for (const char* c_szProperty : {"property/counted/house.prb", "property/counted/room.prd"})
			ASSERT_TRUE(kManager.GetPropertyManager().Register(c_szProperty)) << c_szProperty;
		// The start is given in map coordinates with y positive, so 31600 here is the -31600 of
		// the houses.
		const std::string c_strErrors = ErrorsOf([&] { EXPECT_TRUE(kManager.LoadMap("sample_a1", 6000.0f, 31600.0f, 0.0f)); });
		ASSERT_TRUE(kManager.IsMapReady()) << c_strErrors;
		CMapOutdoor& rkMap = kManager.GetMapOutdoorRef();

		std::vector<CGraphicThingInstance*> kVec_pkHouse;
		std::vector<CDungeonBlock*>         kVec_pkDungeon;
		for (uint8_t i = 0; i < CMapOutdoor::AROUND_AREA_NUM; ++i)
		{
			CArea* pkArea = nullptr;
			// Not every place around the start has an area, as the map ends there; such places are
			// skipped.
			if (!rkMap.GetAreaPointer(i, &pkArea) || !pkArea)
				continue;
			// The lists are copied as plain pointers. The objects still belong to their areas and
			// are valid only as long as the map is loaded.
			kVec_pkHouse.insert(kVec_pkHouse.end(), pkArea->GetBuildingList().begin(), pkArea->GetBuildingList().end());
			kVec_pkDungeon.insert(kVec_pkDungeon.end(), pkArea->GetDungeonList().begin(), pkArea->GetDungeonList().end());
		}
		// Checked before the cases run, because they index both lists directly.
		ASSERT_EQ(kVec_pkHouse.size(), 2u) << c_strErrors;
		ASSERT_EQ(kVec_pkDungeon.size(), 1u) << c_strErrors;

		// Reads the counts from the map and from the manager and requires them to agree, so each
		// case below checks both ways of asking.
		auto Counts = [&] {
			SCounts k, kManagerCounts;
			rkMap.GetRenderedObjectInfo(&k.dwObjects, &k.dwProperties);
			kManager.GetRenderedGraphicThingInstanceNum(&kManagerCounts.dwObjects, &kManagerCounts.dwProperties);
			EXPECT_EQ(kManagerCounts, k) << "the manager answers the map's counts";
			return k;
		};
		// A set, because the order of drawing isn't part of the promise. It would hide an object
		// listed twice, but the object count checked beside it would then be too high.
		auto Drawn = [&] {
			uint32_t a, b;
			const auto& c_rkList = rkMap.GetRenderedObjectInfo(&a, &b);
			return std::set<const CGraphicObjectInstance*>(c_rkList.begin(), c_rkList.end());
		};
		EXPECT_EQ(Counts(), (SCounts{0, 0})) << "before the first frame";

		struct SCase
		{
			const char* c_szName;
			bool        bFirstHouse, bSecondHouse, bDungeon, bObjectPart;
			SCounts     kCounts;
		};
		// The cases are successive frames of one map. Three objects of two properties give {3, 2};
		// without the dungeon block the two houses share a property and give {2, 1}. The frames
		// with {0, 0} would fail if counts were carried over from the frame before.
		const SCase c_akCases[] = {
			{"everything shown", true, true, true, true, {3, 2}},
			{"one house hidden", false, true, true, true, {2, 2}},
			{"only the dungeon block", false, false, true, true, {1, 1}},
			{"two houses of one property", true, true, false, true, {2, 1}},
			{"nothing shown", false, false, false, true, {0, 0}},
			{"the object part hidden", true, true, true, false, {0, 0}},
			{"shown again", true, true, true, true, {3, 2}},
		};
		for (const SCase& c_rk : c_akCases)
		{
			// Each case sets all three objects and the part, so none depends on what the one
			// before it left hidden.
			c_rk.bFirstHouse ? kVec_pkHouse[0]->Show() : kVec_pkHouse[0]->Hide();
			c_rk.bSecondHouse ? kVec_pkHouse[1]->Show() : kVec_pkHouse[1]->Hide();
			c_rk.bDungeon ? kVec_pkDungeon[0]->Show() : kVec_pkDungeon[0]->Hide();
			rkMap.SetVisiblePart(CMapOutdoor::PART_OBJECT, c_rk.bObjectPart);
			ErrorsOf([&] { rkMap.Render(); });
			EXPECT_EQ(Counts(), c_rk.kCounts) << c_rk.c_szName;
			// With the object part hidden the expected set stays empty, even though the objects
			// themselves are shown in that case.
			std::set<const CGraphicObjectInstance*> kExpected;
			if (c_rk.bObjectPart)
			{
				if (c_rk.bFirstHouse)
					kExpected.insert(kVec_pkHouse[0]);
				if (c_rk.bSecondHouse)
					kExpected.insert(kVec_pkHouse[1]);
				if (c_rk.bDungeon)
					kExpected.insert(kVec_pkDungeon[0]);
			}
			EXPECT_EQ(Drawn(), kExpected) << c_rk.c_szName;
		}

		// The list names the map's objects: it goes when the areas go.
		kManager.DestroyEnvironmentAndMap();
		// Asked through the manager, since rkMap and the collected pointers must not be used once
		// the map is destroyed.
		SCounts kAfter;
		kManager.GetRenderedGraphicThingInstanceNum(&kAfter.dwObjects, &kAfter.dwProperties);
		EXPECT_EQ(kAfter, (SCounts{0, 0})) << "without a map";
	}
	// The pools go last, after the manager's scope has closed and given back the instances taken
	// from them.
	DestroyModelInstancePools();
	DestroyCollisionInstancePools();
}

// The map's effect pass belongs to the object part: while the part is hidden the area effects
// are neither updated nor drawn (a finished one stays in its table until the part shows again).
TEST(MapEffectPass, TheAreaEffectsWaitWhileTheObjectPartIsHidden)
{
	const uint32_t c_dwEffect = 4300003;
	K4Map::SAreaFile   kArea;
	K4Map::SAreaObject kObject;
	kObject.dwPropertyCRC = c_dwEffect;
	kObject.afPosition[0] = 6000.0f;
	kObject.afPosition[1] = -31600.0f;
	kArea.vecObjects = {kObject};

	CMapWorld   kWorld;
	std::string strError;
	ASSERT_TRUE(AddSampleMap(kWorld, "src", K4Map::WriteAreaData(kArea), &strError)) << strError;
	kWorld.AddMeshFiles("d:/vesk work/effect/");
	kWorld.AddFile("d:/vesk work/effect/counted.mse", effecttest::RingScript(0.1f, true));
	kWorld.AddFile("property/counted/effect.pre", areatest::Property(c_dwEffect, "Effect", "EffectFile\t\"d:/vesk work/effect/counted.mse\"\r\n"));
	ASSERT_TRUE(kWorld.Seal());
	// Declared outside the manager's scope, so the effect manager is still there when the map's
	// areas give up their effects.
	CEffectManager kEffects;
	CStateManager  kStates;
	{
		CMapManager kManager;
		ASSERT_TRUE(kManager.GetPropertyManager().Register("property/counted/effect.pre"));
		const std::string c_strErrors = ErrorsOf([&] { EXPECT_TRUE(kManager.LoadMap("sample_a1", 6000.0f, 31600.0f, 0.0f)); });
		ASSERT_TRUE(kManager.IsMapReady()) << c_strErrors;
		CMapOutdoor& rkMap = kManager.GetMapOutdoorRef();
		CArea*       pkEffectArea = nullptr;
		// The effect's block is one of those around the start, but which index it has isn't fixed,
		// so the area is found by its effect count.
		for (uint8_t i = 0; i < CMapOutdoor::AROUND_AREA_NUM; ++i)
		{
			CArea* pkArea = nullptr;
			if (rkMap.GetAreaPointer(i, &pkArea) && pkArea && pkArea->GetEffectCount() > 0)
				pkEffectArea = pkArea;
		}
		ASSERT_NE(pkEffectArea, nullptr) << c_strErrors;
		ASSERT_EQ(pkEffectArea->GetEffectCount(), 1u);
		pkEffectArea->GetEffectTable().begin()->second->Deactivate();	// finishes at its next update
		// The step comes before both passes, so the two calls of RenderEffect differ in the part's
		// visibility and in nothing else.
		kWorld.Step(0.2f);

		rkMap.SetVisiblePart(CMapOutdoor::PART_OBJECT, false);
		ErrorsOf([&] { rkMap.RenderEffect(); });
		EXPECT_EQ(pkEffectArea->GetEffectCount(), 1u) << "not updated while the object part is hidden";
		rkMap.SetVisiblePart(CMapOutdoor::PART_OBJECT, true);
		// The same call as before, now with the part visible: it updates the area, finds the
		// effect finished and removes it from the table, so the count falls from 1 to 0.
		ErrorsOf([&] { rkMap.RenderEffect(); });
		EXPECT_EQ(pkEffectArea->GetEffectCount(), 0u) << "updated once the part shows";
	}
	DestroyModelInstancePools();
	DestroyCollisionInstancePools();
}
