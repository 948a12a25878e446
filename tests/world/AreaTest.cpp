/*
 * Checks how an area turns its text records into placed objects: buildings, effects and trees. The
 * first tests feed token lists and key maps straight to the parsers. The others describe a small
 * map in a CAreaWorld, seal it and let CArea load it, so all files must be added before Seal and
 * Load comes after. They then look at the records, the instances and the lists the area derives
 * from them, and at what changes on reload, Clear, portal refresh, effect rendering and camera
 * moves. ErrorsOf runs a step and returns the errors it logged, which many tests simply drop.
 */
#include "effect/EffectInstance.h"
#include "model/GrannyLODController.h"
#include "model/GrannyModelInstance.h"
#include "graphics/AttributeData.h"
#include "graphics/AttributeInstance.h"
#include "graphics/Camera.h"
#include "model/GraphicThingInstance.h"
#include "tests/world/AreaTestSupport.h"
#include "tools/attrwriter/AttributeWriter.h"
#include "world/Area.h"
#include "world/DungeonBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using areatest::CAreaWorld;
using areatest::ErrorsOf;

namespace
{
	// Cuts at every single space, so two spaces in a row give an empty token between them: "a  b"
	// becomes "a", "", "b". A trailing space adds no token, and an empty string gives an empty
	// list.
	std::vector<std::string> Split(const std::string& c_rstr)
	{
		std::vector<std::string> k;
		size_t u = 0;
		while (u < c_rstr.size())
		{
			const size_t e = c_rstr.find(' ', u);
			k.push_back(c_rstr.substr(u, e == std::string::npos ? std::string::npos : e - u));
			if (e == std::string::npos)
				break;
			u = e + 1;
		}
		return k;
	}

	const char c_szBlock[] = "testmap\\001002\\";

	// Packs store names with '/'; the map asks with its own separators.
	std::string BlockFile(const char* c_szName) { return std::string("testmap/001002/") + c_szName; }

	K4Map::SAreaObject Object(uint32_t dwCRC, float fx = 0.0f, float fy = 0.0f)
	{
		K4Map::SAreaObject k;
		k.afPosition[0] = fx;
		k.afPosition[1] = fy;
		k.dwPropertyCRC = dwCRC;
		return k;
	}

	// Finds the uNth instance of a type, counting from 0, or null if there are fewer. The
	// countdown stands last in the condition, so it only moves on instances whose type matches.
	// The tests use type 1 for trees, 2 for buildings and 3 for effects.
	const CArea::SObjectInstance* InstanceOfType(const CArea& c_rkArea, uint32_t dwType, size_t uNth = 0)
	{
		for (size_t i = 0; i < c_rkArea.GetObjectCount(); ++i)
		{
			const CArea::SObjectInstance* c_pk = nullptr;
			if (c_rkArea.GetObjectInstancePointer(i, &c_pk) && c_pk->dwType == dwType && uNth-- == 0)
				return c_pk;
		}
		return nullptr;
	}
}

TEST(AreaObjectLine, TokenRules)
{
	struct SCase
	{
		const char* c_szName;
		const char* c_szLine;
		bool        bOk;
		float       afRotation[3];
		float       fHeightBias;
		uint8_t     abyPortal[8];
	};
	// The tokens are x, y, z and the property CRC, then optionally the rotation, the height bias
	// and up to eight portals. A refused portal leaves a 0 in its slot and the rest do not move
	// up: "0 256 -1 9 255" gives 0, 0, 0, 9, 255.
	const SCase c_akCases[] = {
		{"position and crc only", "1 2 3 77", true, {0, 0, 0}, 0, {}},
		{"one rotation turns about z", "1 2 3 77 90", true, {0, 0, 90}, 0, {}},
		{"three rotations joined by #", "1 2 3 77 10#20#30", true, {10, 20, 30}, 0, {}},
		{"height bias", "1 2 3 77 0 12.5", true, {0, 0, 0}, 12.5f, {}},
		{"eight portals and a ninth ignored", "1 2 3 77 0 0 1 2 3 4 5 6 7 8 9", true, {0, 0, 0}, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
		{"portals outside 1..255 refused, each keeps its place", "1 2 3 77 0 0 0 256 -1 9 255", true, {0, 0, 0}, 0, {0, 0, 0, 9, 255}},
		{"a 0 between portals keeps its place", "1 2 3 77 0 0 3 0 7", true, {0, 0, 0}, 0, {3, 0, 7}},
		{"three tokens skipped", "1 2 3", false, {0, 0, 0}, 0, {}},
		{"a position of nan refused", "nan 2 3 77", false, {0, 0, 0}, 0, {}},
		{"a position of inf refused", "1 -inf 3 77", false, {0, 0, 0}, 0, {}},
		{"a position past the float range refused", "1 2 1e999 77", false, {0, 0, 0}, 0, {}},
		{"a height bias of nan refused", "1 2 3 77 0 nan", false, {0, 0, 0}, 0, {}},
	};
	for (const SCase& c_rk : c_akCases)
	{
		SCOPED_TRACE(c_rk.c_szName);
		CArea::SObjectData kData;
		ErrorsOf([&] { EXPECT_EQ(c_rk.bOk, CArea::ParseObjectLine(Split(c_rk.c_szLine), &kData)); });
		// The contents of kData are checked only for accepted lines; nothing is promised about
		// them after a refusal.
		if (!c_rk.bOk)
			continue;
		EXPECT_FLOAT_EQ(kData.fx, 1.0f);
		EXPECT_EQ(kData.dwCRC, 77u);
		for (int i = 0; i < 3; ++i)
			EXPECT_FLOAT_EQ(kData.fRotation[i], c_rk.afRotation[i]);
		EXPECT_FLOAT_EQ(kData.fHeightBias, c_rk.fHeightBias);
		// Compares all eight slots, so the ones the line does not mention must be 0 as well.
		EXPECT_EQ(0, std::memcmp(kData.abyPortalID, c_rk.abyPortal, 8));
	}
}

TEST(AreaObjectLine, AmbienceTokenRules)
{
	CArea::SObjectData kData;
	// Four tokens are enough for an object, but an ambience also needs its range as the fifth. The
	// sixth, the full-volume share, is optional and reads as 0 when absent.
	EXPECT_FALSE(CArea::ParseAmbienceLine(Split("1 2 3 77"), &kData));
	ASSERT_TRUE(CArea::ParseAmbienceLine(Split("1 2 3 77 500"), &kData));
	EXPECT_EQ(kData.iRange, 500);
	EXPECT_FLOAT_EQ(kData.fMaxVolumeAreaPercentage, 0.0f);
	ASSERT_TRUE(CArea::ParseAmbienceLine(Split("1 2 3 77 500 0.25"), &kData));
	EXPECT_FLOAT_EQ(kData.fMaxVolumeAreaPercentage, 0.25f);
	for (const char* c_szLine : {"nan 2 3 77 500", "1 inf 3 77 500", "1 2 3 77 500 nan"})
		EXPECT_FALSE(CArea::ParseAmbienceLine(Split(c_szLine), &kData)) << c_szLine;
}

TEST(AreaObjectData, KeysCountsAndFormatLines)
{
	CAreaWorld kWorld;
	// Property 10 is the only one registered. Its type builds nothing of its own, which is enough
	// for a record to be kept, while CRC 11 below is unknown and is dropped.
	kWorld.AddProperty(10, "None", {});
	ASSERT_TRUE(kWorld.Seal());
	const auto Line = [](const char* c_sz) { return Split(c_sz); };

	struct SCase
	{
		const char*     c_szName;
		TTokenVectorMap kMap;
		bool            bOk;
		size_t          uRecords;
		const char*     c_szError;
	};
	// The count is an upper limit, not a promise. Keys past it are ignored, a missing key skips
	// one object, and a count far above the keys present must not lead to a loop of that length.
	// 2147483647 still fits a signed 32-bit integer and passes, while 2147483648 does not and is
	// reported, though its two records are still read.
	const SCase c_akCases[] = {
		{"count 3 reads object000..002, not object003",
		 {{"areadatafile", {}}, {"objectcount", {"3"}}, {"object000", Line("0 0 0 10")}, {"object001", Line("0 0 0 10")},
		  {"object002", Line("0 0 0 10")}, {"object003", Line("0 0 0 10")}},
		 true, 3, nullptr},
		{"a missing key in the middle skips only that object",
		 {{"areadatafile", {}}, {"objectcount", {"3"}}, {"object000", Line("0 0 0 10")}, {"object002", Line("0 0 0 10")}}, true, 2, nullptr},
		{"a huge count ends with the keys", {{"areadatafile", {}}, {"objectcount", {"2147483647"}}, {"object000", Line("0 0 0 10")}}, true, 1, nullptr},
		{"a count of 2^31 is named and the records present are read",
		 {{"areadatafile", {}}, {"objectcount", {"2147483648"}}, {"object000", Line("0 0 0 10")}, {"object001", Line("0 0 0 10")}}, true, 2,
		 "File Format t.txt: objectcount 2147483648 is more than the file holds; its 2 records are read"},
		{"a place that is not a number drops the object with a line naming the file",
		 {{"areadatafile", {}}, {"objectcount", {"2"}}, {"object000", Line("nan 0 0 10")}, {"object001", Line("0 0 0 10")}}, true, 1,
		 "File Format t.txt ERROR (object000: a position or height that is not a finite number)"},
		{"an unknown property is dropped", {{"areadatafile", {}}, {"objectcount", {"1"}}, {"object000", Line("0 0 0 11")}}, true, 0,
		 "CArea::LoadObject Property(11) Load ERROR"},
		{"a short line is skipped with the format line", {{"areadatafile", {}}, {"objectcount", {"1"}}, {"object000", Line("0 0 10")}}, true, 0,
		 "File Format t.txt ERROR (object000: 3 tokens"},
		{"no header", {{"objectcount", {"1"}}}, false, 0, " CArea::__LoadObject File Format t.txt ERROR 1"},
		{"no count", {{"areadatafile", {}}}, false, 0, " CArea::__LoadObject File Format t.txt ERROR 2"},
	};
	for (const SCase& c_rk : c_akCases)
	{
		SCOPED_TRACE(c_rk.c_szName);
		// A fresh area for each case, so the object count comes from this map alone.
		CArea kArea;
		const std::string c_strErrors = ErrorsOf([&] { EXPECT_EQ(c_rk.bOk, kArea.LoadObjectData(c_rk.kMap, "t.txt")); });
		EXPECT_EQ(kArea.GetObjectCount(), c_rk.uRecords);
		// A null text means that no error line is looked for, not that none may be logged.
		if (c_rk.c_szError)
		{
			EXPECT_NE(c_strErrors.find(c_rk.c_szError), std::string::npos) << c_strErrors;
		}
	}

	CArea kArea;
	// Ambience uses the same key scheme. The first line has four tokens and is dropped with a
	// message giving its key, and the second is read, so one object remains.
	const std::string c_strErrors = ErrorsOf([&] {
		EXPECT_TRUE(kArea.LoadAmbienceData({{"areaambiencedatafile", {}}, {"objectcount", {"2"}}, {"object000", Line("0 0 0 10")},
		                                     {"object001", Line("0 0 0 10 300")}},
		                                    "a.txt"));
	});
	EXPECT_EQ(kArea.GetObjectCount(), 1u);
	EXPECT_NE(c_strErrors.find("(object000: 4 tokens, 5 needed)"), std::string::npos) << c_strErrors;
	const std::string c_strHeader = ErrorsOf([&] { EXPECT_FALSE(kArea.LoadAmbienceData({{"objectcount", {"1"}}}, "a.txt")); });
	EXPECT_NE(c_strHeader.find(" CArea::__LoadAmbience File Format a.txt ERROR 1"), std::string::npos);
}

TEST(AreaLoad, BuildingsWithLevelsOfDetailPortalsAndTheStandInBox)
{
	CAreaWorld kWorld;
	const float c_afMin[3] = {-50, -20, 0}, c_afMax[3] = {50, 20, 30};
	kWorld.AddBoxModel("d:/vesk work/house.gr2", c_afMin, c_afMax);
	kWorld.AddBoxModel("d:/vesk work/house_lod_01.gr2", c_afMin, c_afMax);
	kWorld.AddBoxModel("d:/vesk work/house_lod_02.gr2", c_afMin, c_afMax);
	kWorld.AddBoxModel("d:/vesk work/dungeon/hall.gr2", c_afMin, c_afMax);
	kWorld.AddBuilding(100, "d:/vesk work/house.gr2", true);
	kWorld.AddBuilding(200, "d:/vesk work/dungeon/hall.gr2");
	K4Map::SAreaFile kFile;
	kFile.vecObjects = {Object(100, 10, 20), Object(100, 500, 20), Object(200)};
	// Only the first house gets a rotation and portals, so the checks below can tell it from the
	// second, which shares its property.
	kFile.vecObjects[0].eRotation  = K4Map::SAreaObject::ROTATION_ALL;
	kFile.vecObjects[0].aiRotation[2] = 90;
	kFile.vecObjects[0].vecPortals = {3, 7};
	kWorld.AddFile(BlockFile("AreaData.txt"), K4Map::WriteAreaData(kFile));
	ASSERT_TRUE(kWorld.Seal());

	// Areas obtained from New go back through Delete, as at the end of this test.
	CArea* pkArea = CArea::New();
	ErrorsOf([&] { EXPECT_TRUE(pkArea->Load(c_szBlock)); });
	ASSERT_EQ(pkArea->GetObjectCount(), 3u);
	ASSERT_EQ(pkArea->GetBuildingList().size(), 3u);
	// Three buildings but two shadows: the two houses use the property that was added with the
	// extra true, the hall does not.
	EXPECT_EQ(pkArea->GetShadowList().size(), 2u);

	const CArea::SObjectInstance* c_pkHouse = InstanceOfType(*pkArea, 2, 0);
	ASSERT_TRUE(c_pkHouse && c_pkHouse->pThingInstance);
	CGraphicThingInstance* pkThing = c_pkHouse->pThingInstance;
	EXPECT_EQ(pkThing->GetPortal(0), 3);
	EXPECT_EQ(pkThing->GetPortal(1), 7);
	EXPECT_EQ(pkThing->GetPortal(2), 0);
	EXPECT_FLOAT_EQ(pkThing->GetRotation().z, 90.0f);
	ASSERT_EQ(pkThing->GetPartCount(), 1u);
	EXPECT_EQ(pkThing->GetPart(0)->GetLODCount(), 3u);	// the model and two lower details; the third is missing
	EXPECT_EQ(pkArea->GetBuildingCRC(pkThing), 100u);

	// No attribute file: each house has its own stand-in box; the shared resource stays empty.
	for (size_t n = 0; n < 2; ++n)
	{
		const CArea::SObjectInstance* c_pk = InstanceOfType(*pkArea, 2, n);
		ASSERT_TRUE(c_pk && c_pk->pAttributeInstance);
		ASSERT_EQ(c_pk->kVec_kDummyCollision.size(), 1u);
		// The box follows the model's bounds from (-50, -20, 0) to (50, 20, 30). The half sizes
		// are 50, 20 and 15, and the centre lies at z = (0 + 30) / 2 = 15.
		const SCollisionShapeRecord& c_rkBox = c_pk->kVec_kDummyCollision[0];
		EXPECT_EQ(c_rkBox.dwType, uint32_t(COLLISION_TYPE_OBB));
		EXPECT_STREQ(c_rkBox.szName, "DummyCollisionOBB");
		EXPECT_FLOAT_EQ(c_rkBox.afDimensions[0], 50.0f);
		EXPECT_FLOAT_EQ(c_rkBox.afDimensions[1], 20.0f);
		EXPECT_FLOAT_EQ(c_rkBox.afDimensions[2], 15.0f);
		EXPECT_FLOAT_EQ(c_rkBox.v3Position.z, 15.0f);
		EXPECT_EQ(c_pk->pThingInstance->GetCollisionInstanceCount(), 1u);
		EXPECT_TRUE(c_pk->pAttributeInstance->GetObjectPointer()->GetCollisionData().empty());
	}
	// Under a "dungeon" folder no box is made and no attribute instance kept.
	const CArea::SObjectInstance* c_pkHall = InstanceOfType(*pkArea, 2, 2);
	// The records are sorted by CRC, so the hall with 200 comes after both houses with 100 and is
	// building number 2.
	ASSERT_TRUE(c_pkHall && c_pkHall->pThingInstance);
	EXPECT_EQ(c_pkHall->pAttributeInstance, nullptr);
	EXPECT_TRUE(c_pkHall->kVec_kDummyCollision.empty());
	EXPECT_EQ(c_pkHall->pThingInstance->GetCollisionInstanceCount(), 0u);

	// Loading again gives the same area, not a second box per object.
	ErrorsOf([&] { pkArea->Load(c_szBlock); });
	// Looked up again after the second load, since pointers into the area from the first load must
	// not be relied on.
	const CArea::SObjectInstance* c_pkAgain = InstanceOfType(*pkArea, 2, 0);
	ASSERT_TRUE(c_pkAgain);
	EXPECT_EQ(c_pkAgain->kVec_kDummyCollision.size(), 1u);
	EXPECT_EQ(c_pkAgain->pThingInstance->GetCollisionInstanceCount(), 1u);
	CArea::Delete(pkArea);
}

TEST(AreaLoad, PortalModeListsOnlyObjectsOfShownPortals)
{
	CAreaWorld kWorld;
	const float c_afMin[3] = {0, 0, 0}, c_afMax[3] = {10, 10, 10};
	kWorld.AddBoxModel("d:/vesk work/a.gr2", c_afMin, c_afMax);
	kWorld.AddBuilding(100, "d:/vesk work/a.gr2");
	K4Map::SAreaFile kFile;
	kFile.vecObjects = {Object(100), Object(100), Object(100)};
	// The first object belongs to portal 5, the second to 6 and 5, and the third to none. Portal 6
	// therefore shows one building and portal 5 shows two.
	kFile.vecObjects[0].vecPortals = {5};
	kFile.vecObjects[1].vecPortals = {6, 5};
	kWorld.AddFile(BlockFile("AreaData.txt"), K4Map::WriteAreaData(kFile));
	// A folder name beyond 64 characters is read whole.
	const std::string c_strLong = "maps/" + std::string(70, 'x') + "/001002/";
	kWorld.AddFile(c_strLong + "AreaData.txt", K4Map::WriteAreaData(kFile));
	ASSERT_TRUE(kWorld.Seal());

	CArea kArea;
	ErrorsOf([&] { kArea.Load(c_strLong.c_str()); });
	ASSERT_EQ(kArea.GetObjectCount(), 3u);
	// Loading another block into the same area replaces the first one, so the counts below are for
	// three objects and not six.
	ErrorsOf([&] { kArea.Load(c_szBlock); });
	struct SCase
	{
		const char*      c_szName;
		bool             bPortal;
		std::vector<int> vecShown;
		size_t           uBuildings;
	};
	const SCase c_akCases[] = {
		{"outside portal mode every building", false, {}, 3},
		{"portal mode, nothing shown", true, {}, 0},
		{"portal 6 shows the second", true, {6}, 1},
		{"portal 5 shows both with it; none without portals", true, {5}, 2},
	};
	for (const SCase& c_rk : c_akCases)
	{
		SCOPED_TRACE(c_rk.c_szName);
		kArea.EnablePortal(c_rk.bPortal);
		// All cases share one area, so the ids of the case before are removed first. The building
		// list is then rebuilt by RefreshPortal, which has to come after the mode and the ids are
		// set.
		kArea.ClearPortal();
		for (int i : c_rk.vecShown)
			kArea.AddShowingPortalID(i);
		kArea.RefreshPortal();
		EXPECT_EQ(kArea.GetBuildingList().size(), c_rk.uBuildings);
	}
}

TEST(AreaLoad, EffectKeysCountPerAreaAndTreesWaitForTheForest)
{
	CAreaWorld kWorld;
	kWorld.AddEffect(30, "d:/vesk work/effect/c.mse");
	kWorld.AddEffect(10, "d:/vesk work/effect/a.mse");
	kWorld.AddEffect(20, "d:/vesk work/effect/b.mse");
	kWorld.AddTree(40, "d:/vesk work/tree/t.spt");
	K4Map::SAreaFile kFile;
	// The CRCs are deliberately out of order, with the tree between the effects, so that neither
	// the order in the file nor the tree can pass for the source of the keys.
	kFile.vecObjects = {Object(30), Object(10), Object(40), Object(20)};
	kWorld.AddFile(BlockFile("AreaData.txt"), K4Map::WriteAreaData(kFile));
	ASSERT_TRUE(kWorld.Seal());

	CArea kArea;
	ErrorsOf([&] { kArea.Load(c_szBlock); });
	ASSERT_EQ(kArea.GetObjectCount(), 4u);
	// Records go by property CRC: the effects of 10, 20 and 30 get the keys 0, 1 and 2.
	for (size_t i = 0; i < 3; ++i)
	{
		const CArea::SObjectData* c_pkData = nullptr;
		const CArea::SObjectInstance* c_pk = nullptr;
		ASSERT_TRUE(kArea.GetObjectDataPointer(i, &c_pkData) && kArea.GetObjectInstancePointer(i, &c_pk));
		// The expected CRC follows from the index: 0, 1 and 2 give 10, 20 and 30. The tree's 40
		// sorts last and stays outside this loop.
		EXPECT_EQ(c_pkData->dwCRC, 10u * (i + 1));
		EXPECT_EQ(c_pk->dwType, 3u);
		EXPECT_EQ(c_pk->iEffectKey, int32_t(i));
	}
	EXPECT_EQ(kArea.GetEffectCount(), 3u);
	const CArea::SObjectInstance* c_pkTree = InstanceOfType(kArea, 1);
	// The tree's record and type are there, but no tree has been built and the list is empty. Code
	// that walks the instances must expect a null pTree.
	ASSERT_TRUE(c_pkTree);
	EXPECT_EQ(c_pkTree->pTree, nullptr);
	EXPECT_TRUE(kArea.GetTreeList().empty());

	kArea.Clear();
	EXPECT_EQ(kArea.GetEffectCount(), 0u);
	EXPECT_EQ(kArea.GetObjectCount(), 0u);
}

TEST(AreaLoad, FinishedEffectsLeaveTheTableOnceAndTheObjectsKeepTheirKeys)
{
	CAreaWorld kWorld;
	kWorld.AddEffect(10, "d:/vesk work/effect/once.mse");
	kWorld.AddEffect(20, "d:/vesk work/effect/loop.mse");
	K4Map::SAreaFile kFile;
	kFile.vecObjects = {Object(10), Object(20)};
	kWorld.AddFile(BlockFile("AreaData.txt"), K4Map::WriteAreaData(kFile));
	ASSERT_TRUE(kWorld.Seal());

	CArea kArea;
	ErrorsOf([&] { kArea.Load(c_szBlock); });
	ASSERT_EQ(kArea.GetEffectCount(), 2u);
	kWorld.Step(0.05f);
	// Rendering is also the point where finished effects are taken out of the table. Neither has
	// finished yet, so both stay.
	ErrorsOf([&] { kArea.RenderEffect(); });
	EXPECT_EQ(kArea.GetEffectCount(), 2u);
	// Key 0 is the effect with CRC 10, the lower of the two. It is ended by hand, and the next
	// step and render then remove it.
	kArea.GetEffectTable().at(0)->Deactivate();
	kWorld.Step(0.1f);
	ErrorsOf([&] { kArea.RenderEffect(); });
	ASSERT_EQ(kArea.GetEffectCount(), 1u);
	EXPECT_EQ(kArea.GetEffectTable().begin()->first, 1);	// the looping one keeps key 1
	const CArea::SObjectInstance* c_pkOnce = nullptr;
	ASSERT_TRUE(kArea.GetObjectInstancePointer(0, &c_pkOnce));
	// The object keeps key 0 although the table no longer has it. A lookup by iEffectKey must
	// therefore allow for a missing entry.
	EXPECT_EQ(c_pkOnce->iEffectKey, 0);
	kArea.Clear();	// the finished one is not released a second time
	EXPECT_EQ(kArea.GetEffectCount(), 0u);
}

TEST(AreaLoad, ABuildingWithItsAttributeFileUsesItsShapesAndHeights)
{
	CAreaWorld kWorld;
	const float c_afMin[3] = {-50, -50, 0}, c_afMax[3] = {50, 50, 30};
	kWorld.AddBoxModel("d:/vesk work/tower.gr2", c_afMin, c_afMax);
	SCollisionShapeRecord kSphere;
	kSphere.dwType = COLLISION_TYPE_SPHERE;
	kSphere.afDimensions[0] = 40.0f;
	SHeightTriangleSet kRoof;
	kRoof.kVec_v3Point = {SVector3(-50, -50, 30), SVector3(50, -50, 30), SVector3(0, 50, 30)};
	// The attribute file is found by the model's full name with ".mdatr" added. It holds one
	// sphere and a flat roof triangle at height 30.
	kWorld.AddFile("d:/vesk work/tower.gr2.mdatr", WriteAttributeData({kSphere}, {kRoof}));
	kWorld.AddBuilding(100, "d:/vesk work/tower.gr2");
	K4Map::SAreaFile kFile;
	kFile.vecObjects = {Object(100, 1000, 2000)};
	kWorld.AddFile(BlockFile("AreaData.txt"), K4Map::WriteAreaData(kFile));
	ASSERT_TRUE(kWorld.Seal());

	CArea kArea;
	ErrorsOf([&] { kArea.Load(c_szBlock); });
	const CArea::SObjectInstance* c_pk = InstanceOfType(kArea, 2);
	ASSERT_TRUE(c_pk && c_pk->pAttributeInstance && c_pk->pThingInstance);
	EXPECT_TRUE(c_pk->kVec_kDummyCollision.empty());
	ASSERT_EQ(c_pk->pThingInstance->GetCollisionInstanceCount(), 1u);
	EXPECT_EQ(c_pk->pThingInstance->GetCollisionInstance(0)->GetType(), uint32_t(COLLISION_TYPE_SPHERE));
	EXPECT_EQ(c_pk->pThingInstance->GetHeightInstance(), c_pk->pAttributeInstance);
	// Starts at -1, so an untouched value cannot be mistaken for a height.
	float fHeight = -1.0f;
	// The record's y of 2000 is asked for as -2000, since the sign of y differs between the file
	// and this query. The point is the building's own origin, which lies inside the roof triangle,
	// so the answer is 30.
	EXPECT_TRUE(c_pk->pThingInstance->GetObjectHeight(1000.0f, -2000.0f, &fHeight));
	EXPECT_FLOAT_EQ(fHeight, 30.0f);
}

TEST(AreaUpdate, ALevelOfDetailSwitchPosesTheBuildingAtItsPlace)
{
	CAreaWorld kWorld;
	const float c_afMin[3] = {-5, -5, 0}, c_afMax[3] = {5, 5, 5};
	kWorld.AddBoxModel("d:/vesk work/hut.gr2", c_afMin, c_afMax);
	kWorld.AddBoxModel("d:/vesk work/hut_lod_01.gr2", c_afMin, c_afMax);
	kWorld.AddBuilding(100, "d:/vesk work/hut.gr2");
	K4Map::SAreaFile kFile;
	kFile.vecObjects = {Object(100, 4000, 0)};
	kWorld.AddFile(BlockFile("AreaData.txt"), K4Map::WriteAreaData(kFile));
	ASSERT_TRUE(kWorld.Seal());

	// The area is not handed a camera. Its Update depends on the current one, so the manager has
	// to exist before the area is updated.
	CCameraManager kCameras;
	CArea          kArea;
	ErrorsOf([&] { kArea.Load(c_szBlock); });
	ASSERT_EQ(kArea.GetBuildingList().size(), 1u);
	CGraphicThingInstance* pkThing = kArea.GetBuildingList()[0];
	CCamera* pkCamera = kCameras.GetCurrentCamera();
	ASSERT_NE(pkCamera, nullptr);
	pkCamera->SetViewParams(SVector3{4000, -600, 100}, SVector3{4000, 0, 0}, SVector3{0, 1, 0});	// looking at it: full detail
	kArea.Update();
	const CGrannyModelInstance* c_pkFull = pkThing->GetPart(0)->GetModelInstance();
	// The full model is the last entry of the detail list, not the first, so its index is the
	// count minus one.
	ASSERT_EQ(c_pkFull, pkThing->GetPart(0)->GetLODInstance(pkThing->GetPart(0)->GetLODCount() - 1));
	pkCamera->SetViewParams(SVector3{0, 0, 100}, SVector3{0, 0, 0}, SVector3{0, 1, 0});	// 4000 away: the lower detail
	kArea.Update();
	const CGrannyModelInstance* c_pkLow = pkThing->GetPart(0)->GetModelInstance();
	ASSERT_NE(c_pkLow, c_pkFull);
	// The lower model was not in use before this update. It must be posed in the same update that
	// selects it, or it would have no matrices to draw with.
	ASSERT_TRUE(c_pkLow->HasMeshMatrices());
	// The translation is in the fourth row, so (3, 0) is x. 4000 is the building's place in the
	// record; a model left unplaced would give 0.
	EXPECT_FLOAT_EQ(c_pkLow->GetMeshMatrix(0)(3, 0), 4000.0f);
}
