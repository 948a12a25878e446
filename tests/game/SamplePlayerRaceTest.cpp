// The sample "pc" archive of the build: the player race loads by its folder with both shapes,
// its hairs and the general motions of its list (one of each kind the list names), the other
// modes' motion files load too, the horse race loads by its name through the search paths, and
// every damage-number glyph and character effect the archive promises is there.
#include "actor/RaceData.h"
#include "actor/RaceManager.h"
#include "actor/RaceMotionData.h"
#include "actor/RaceMotionTable.h"
#include "base/ResourceManager.h"
#include "base/TextFileLoader.h"
#include "base/UldaPackManager.h"
#include "model/GraphicThing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

TEST(SamplePlayerRace, TheRaceTheHorseTheGlyphsAndTheEffectsAreInTheArchive)
{
	const std::string c_strKey = std::string(K4_BINARY_DIR) + "/data/pack/pc";
	if (!std::filesystem::exists(c_strKey + ".pck"))
		GTEST_SKIP() << "no sample data in this build";
	{
		CUldaPackManager kPacks;
		kPacks.SetSearchMode(PACK_SEARCH_PACK_FIRST);
		ASSERT_TRUE(kPacks.RegisterPack(c_strKey.c_str(), "*"));
		CResourceManager kResources;
		RegisterGraphicThingFactory(kResources);
		CRaceManager kRaces;
		kRaces.RegisterRaceName(0, "#d:/vesk work/pc/sample/");
		kRaces.RegisterRaceName(20101, "horse");

		CRaceData* pkRace = nullptr;
		ASSERT_TRUE(kRaces.GetRaceDataPointer(0, &pkRace));
		ASSERT_NE(pkRace->GetShapeDataPointer(0), nullptr);
		ASSERT_NE(pkRace->GetShapeDataPointer(1), nullptr) << "the armour's shape";
		EXPECT_EQ(pkRace->GetShapeDataPointer(1)->m_stModelFileName, "d:/vesk work/pc/sample/armour.gr2");
		for (uint32_t dwHair : {0u, 1u, 2u})
			EXPECT_NE(pkRace->GetHairDataPointer(dwHair), nullptr) << dwHair;
		EXPECT_EQ(pkRace->GetHairDataPointer(3), nullptr);
		for (uint16_t wIndex : {MOTION_WAIT, MOTION_WALK, MOTION_RUN, MOTION_NORMAL_ATTACK, MOTION_DAMAGE, MOTION_DEAD, MOTION_SPAWN})
		{
			const CRaceData::TMotionVector* pkVariants = nullptr;
			ASSERT_TRUE(pkRace->GetMotionVectorPointer(MOTION_MODE_GENERAL, wIndex, &pkVariants)) << wIndex;
			ASSERT_EQ(pkVariants->size(), 1u) << wIndex;
			EXPECT_NE((*pkVariants)[0].pMotion, nullptr) << wIndex;
		}
		CRaceMotionData* pkAttack = nullptr;
		ASSERT_TRUE(pkRace->GetMotionDataPointer(MOTION_MODE_GENERAL, MOTION_NORMAL_ATTACK, 0, &pkAttack));
		EXPECT_TRUE(pkAttack->isAttackingMotionData());
		// The modes a registration script fills from the race's other motion files.
		pkRace->RegisterMotionMode(MOTION_MODE_ONEHAND_SWORD);
		pkRace->RegisterMotionMode(MOTION_MODE_HORSE);
		for (const char* c_szMode : {"onehand_", "horse_"})
			for (const char* c_szMotion : {"wait", "walk", "run", "attack", "damage", "die"})
			{
				const std::string c_strFile = std::string("d:/vesk work/pc/sample/") + c_szMode + c_szMotion + ".msd";
				EXPECT_NE(pkRace->RegisterMotionData(std::string(c_szMode) == "horse_" ? MOTION_MODE_HORSE : MOTION_MODE_ONEHAND_SWORD, MOTION_WAIT,
				                                     c_strFile.c_str()),
				          nullptr)
				    << c_strFile;
			}

		CRaceData* pkHorse = nullptr;
		ASSERT_TRUE(kRaces.GetRaceDataPointer(20101, &pkHorse)) << "found among the NPC folders";
		ASSERT_NE(pkHorse->GetShapeDataPointer(0), nullptr);
		EXPECT_EQ(pkHorse->GetShapeDataPointer(0)->m_stModelFileName, "d:/vesk work/npc/horse/horse.gr2");
		uint32_t dwKey = 0;
		EXPECT_TRUE(pkHorse->GetMotionKey(MOTION_MODE_GENERAL, MOTION_RUN, &dwKey));

		for (const char* c_szPrefix : {"damage_", "poison_", "target_", "target_crit_", "target_pen_", "target_crit_pen_"})
			for (const char* c_szGlyph : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "dot"})
			{
				const std::string c_strFile = std::string("d:/vesk work/effect/affect/damagevalue/") + c_szPrefix + c_szGlyph + ".dds";
				EXPECT_TRUE(kPacks.IsExist(c_strFile.c_str())) << c_strFile;
			}
		for (const char* c_szEffect : {"dust.mse", "hit.mse", "damage.mse", "miss.mse", "affect.mse", "affect.mde", "spark.png", "ring.png"})
			EXPECT_TRUE(kPacks.IsExist((std::string("d:/vesk work/effect/pc/") + c_szEffect).c_str())) << c_szEffect;

		kRaces.ClearRaces();
		kResources.BeginShutdown();
		kResources.__DestroyResourceMap();
	}
	ClearTextFileLoaderCache();
}
