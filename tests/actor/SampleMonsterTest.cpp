// The sample "monster" archive of the build: its race loads on first demand through the race
// manager with every motion of its list, and its attack motion carries an event of every type.
#include "actor/RaceData.h"
#include "actor/RaceManager.h"
#include "actor/RaceMotionData.h"
#include "actor/RaceMotionTable.h"
#include "base/ResourceManager.h"
#include "base/TextFileLoader.h"
#include "base/UldaPackManager.h"
#include "model/GraphicThing.h"
#include <filesystem>

#include <gtest/gtest.h>

#include <set>

TEST(SampleMonster, TheWolfLoadsFromTheSampleArchive)
{
	const std::string c_strKey = std::string(K4_BINARY_DIR) + "/data/pack/monster";
	// The sample archive is optional: without its .pck the test is skipped, not failed.
	if (!std::filesystem::exists(c_strKey + ".pck"))
		GTEST_SKIP() << "no sample data in this build";
	CUldaPackManager kPacks;
	kPacks.SetSearchMode(PACK_SEARCH_PACK_FIRST);
	ASSERT_TRUE(kPacks.RegisterPack(c_strKey.c_str(), "*"));
	{
		// The inner block ends the race and resource managers while the pack manager still exists.
		// Locals die in reverse order, so the races go before the resources.
		CResourceManager kResources;
		RegisterGraphicThingFactory(kResources);
		CRaceManager kRaces;
		kRaces.RegisterRaceName(101, "wolf");
		CRaceData* pkRace = nullptr;
		// Registering tied 101 to a name; this request is what makes the manager load the race.
		ASSERT_TRUE(kRaces.GetRaceDataPointer(101, &pkRace));
		ASSERT_NE(pkRace->GetShapeDataPointer(0), nullptr);
		EXPECT_EQ(pkRace->GetShapeDataPointer(0)->m_stModelFileName, "d:/vesk work/monster/wolf/wolf.gr2");
		// The body sphere and the defending sphere the player's attacks must meet.
		ASSERT_EQ(pkRace->GetAttachingDataCount(), 2u);
		for (uint32_t i = 0; i < 2; ++i)
		{
			const NRaceData::SAttachingData* c_pkData = pkRace->GetAttachingDataEntry(i);
			ASSERT_TRUE(c_pkData && c_pkData->pCollisionData) << i;
			// Entry 0 must have collision type 1 and entry 1 type 3, each with one sphere.
			EXPECT_EQ(c_pkData->pCollisionData->iCollisionType, i == 0 ? 1 : 3) << i;
			EXPECT_EQ(c_pkData->pCollisionData->SphereDataVector.size(), 1u) << i;
		}
		for (uint16_t wIndex : {MOTION_WAIT, MOTION_RUN, MOTION_NORMAL_ATTACK, MOTION_DAMAGE, MOTION_SPAWN})
		{
			uint32_t dwKey = 0;
			EXPECT_TRUE(pkRace->GetMotionKey(MOTION_MODE_GENERAL, wIndex, &dwKey)) << wIndex;
			const CRaceData::TMotionVector* pkVariants = nullptr;
			// An assertion, because the next line dereferences the pointer it fills in.
			ASSERT_TRUE(pkRace->GetMotionVectorPointer(MOTION_MODE_GENERAL, wIndex, &pkVariants));
			ASSERT_NE((*pkVariants)[0].pMotion, nullptr);
		}
		CRaceMotionData* pkAttack = nullptr;
		ASSERT_TRUE(pkRace->GetMotionDataPointer(MOTION_MODE_GENERAL, MOTION_NORMAL_ATTACK, 0, &pkAttack));
		// The set folds repeated events of one type together, so only which types occur matters,
		// not how often or in what order.
		std::set<int> kTypes;
		for (const auto& c_rkEvent : pkAttack->GetMotionEvents())
			kTypes.insert(c_rkEvent->iType);
		// Equality works both ways: a missing type fails, and so does an extra one such as 3.
		EXPECT_EQ(kTypes, (std::set<int>{1, 2, 4, 5, 6, 7, 8, 9, 10}));
		EXPECT_TRUE(pkAttack->isAttackingMotionData());
		EXPECT_TRUE(pkAttack->IsAttackingMotion());
		CRaceMotionData* pkWait = nullptr;
		ASSERT_TRUE(pkRace->GetMotionDataPointer(MOTION_MODE_GENERAL, MOTION_WAIT, 0, &pkWait));
		EXPECT_TRUE(pkWait->IsLoopMotion());
		// The races are emptied before the resource map they draw on is destroyed.
		kRaces.ClearRaces();
		kResources.BeginShutdown();
		kResources.__DestroyResourceMap();
	}
	// Runs after the block, when the managers that loaded through the text files are gone.
	ClearTextFileLoaderCache();
}
