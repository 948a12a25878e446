// The seasonal decoration tree: the level picks the tree, the map's setting gives its place,
// level 0 and the snow map remove it, a warp re-applies it and a new level replaces the old tree.
#include "base/CRC32.h"
#include "tests/world/MapFrontSupport.h"
#include "tools/k4tree/TreeWriter.h"
#include "world/MapOutdoor.h"
#include "world/PythonBackground.h"
#include "world/SpeedTreeWrapper.h"

#include <gtest/gtest.h>

#include <cstring>

using fronttest::Named;

namespace
{
	// The forest's main-tree map is keyed by this CRC of the file name, so the test can look up
	// the tree that a level should have used.
	uint32_t TreeCRC(const char* c_szName) { return GetCaseCRC32(c_szName, std::strlen(c_szName)); }
}

TEST(BackgroundXMasTree, TheLevelPicksTheTreeAndTheMapItsPlace)
{
	fronttest::CFrontWorld kWorld;
	// Each file gets the same pine, so the trees differ by file name alone and the test has to
	// tell them apart by their entry in the forest.
	for (const char* c_szTree : CPythonBackground::ms_c_aszXMasTreeFileName)
		kWorld.AddFile(c_szTree, TreeWriter::DescriptionText(TreeWriter::PineTree()));
	kWorld.AddMap(Named("snowy").XMasTree({500.0f, 600.0f, 20.0f}));
	// The snow map has a tree place just like "snowy", so a missing tree there can't be blamed on
	// a missing place.
	kWorld.AddMap(Named("map_n_snowm_01").XMasTree({500.0f, 600.0f, 20.0f}));
	kWorld.AddMap(Named("bare"));
	// The maps lie side by side, 25600 units apart in x. Warps to x = 100, 25700 and 51300
	// therefore each land 100 units inside one of them.
	kWorld.AddAtlas("snowy", 0, 0, 1, 1);
	kWorld.AddAtlas("map_n_snowm_01", 25600, 0, 1, 1);
	kWorld.AddAtlas("bare", 51200, 0, 1, 1);
	ASSERT_TRUE(kWorld.Seal());
	CEffectManager    kEffects;
	CCullingManager   kCulling;
	CPythonBackground kBackground(fronttest::c_szLocale);

	kBackground.SetXMasTree(2);
	EXPECT_EQ(kBackground.GetXMasTreeLevel(), 0u) << "no map object: nothing is kept";
	maptest::ErrorsOf([&] { kBackground.Initialize(); });

	struct SStep
	{
		const char* c_szName;
		uint32_t    dwWarpX;	// 0: no warp in this step
		int         iLevel;		// -1: no level set in this step
		int         iTree;		// the tree placed (0..2), -1 none
	};
	// The steps run in order on one background and build on each other. The last row sets no
	// level, yet expects the third tree: level 3 from the fifth row has to survive the two maps
	// without a tree.
	const SStep c_akSteps[] = {
		{"level 1", 100, 1, 0},
		{"level 2 replaces it", 0, 2, 1},
		{"level 7 takes the third", 0, 7, 2},
		{"level 0 removes it", 0, 0, -1},
		{"level 3 again", 0, 3, 2},
		{"the snow map has none", 25700, -1, -1},
		{"a map without a place has none", 51300, -1, -1},
		{"back on its map the level is re-applied", 100, -1, 2},
	};
	for (const SStep& c : c_akSteps)
	{
		if (c.dwWarpX)
			maptest::ErrorsOf([&] { ASSERT_TRUE(kBackground.Warp(c.dwWarpX, 100)) << c.c_szName; });
		if (c.iLevel >= 0)
			maptest::ErrorsOf([&] { kBackground.SetXMasTree(uint32_t(c.iLevel)); });
		CSpeedTreeWrapper* pkTree = kBackground.GetMapOutdoorRef().GetSpecialTree();
		if (c.iTree < 0)
		{
			EXPECT_EQ(pkTree, nullptr) << c.c_szName;
			EXPECT_EQ(kBackground.GetMapOutdoorRef().GetSpecialTreeEffect(), -1) << c.c_szName;
			continue;
		}
		ASSERT_NE(pkTree, nullptr) << c.c_szName;
		const auto& c_rkMainTrees = kBackground.GetTreeForest().GetMainTreeMap();
		const auto  c_it = c_rkMainTrees.find(TreeCRC(CPythonBackground::ms_c_aszXMasTreeFileName[c.iTree]));
		ASSERT_NE(c_it, c_rkMainTrees.end()) << c.c_szName;
		// Comparing the main tree's pointer shows which file the instance came from, which its
		// position can't tell.
		EXPECT_EQ(pkTree->GetMainTree(), c_it->second) << c.c_szName;
		EXPECT_EQ(pkTree->GetPosition(), SVector3(500.0f, 600.0f, 20.0f)) << c.c_szName;
		EXPECT_EQ(kBackground.GetTreeForest().GetInstanceCount(), 1u) << c.c_szName << ": one tree at a time";
	}
	EXPECT_EQ(kBackground.GetXMasTreeLevel(), 3u);
}
