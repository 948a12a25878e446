// The character code's answers to the floors below it, over the character tests' world: the
// effect module's place (the selected character's, else the main one's), the render targets'
// preview model (an always-visible instance of the race, none for a race without data) and the
// mini-map's characters (in VID order with their kinds, names and colours; no guild names).
#include "app/CharacterSeams.h"
#include "game/InstanceBase.h"
#include "tests/game/CharacterHarness.h"

#include <gtest/gtest.h>

#include <memory>

TEST(CharacterSeams, EffectsPreviewsAndMiniMapMarksComeFromTheCharacters)
{
	chartest::CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	SCharacterSeams kSeams;
	ASSERT_EQ(&EffectCharacterSource(), &kSeams.kEffects);
	ASSERT_EQ(&MiniMapCharacters(), &kSeams.kMiniMap);

	SVector3 kAt(1.0f, 2.0f, 3.0f);
	EXPECT_FALSE(kSeams.kEffects.GetMainCharacterPosition(&kAt)) << "no main character yet";
	EXPECT_FALSE(kSeams.kEffects.GetSelectedCharacterPosition(&kAt));
	IMiniMapCharacterSource::SCharacter kMark;
	EXPECT_FALSE(kSeams.kMiniMap.GetMainCharacter(&kMark));

	auto kMainRecord = chartest::CCharacterWorld::Record(5, 300, 400);
	kMainRecord.m_isMain = 1;
	ASSERT_NE(kWorld.Spawn(kMainRecord), nullptr);
	ASSERT_NE(kWorld.Spawn(chartest::CCharacterWorld::Record(9, 700, 800, CActorInstance::TYPE_ENEMY, 101)), nullptr);
	ASSERT_NE(kWorld.Spawn(chartest::CCharacterWorld::Record(2, 100, 100, CActorInstance::TYPE_NPC, 101)), nullptr);

	ASSERT_TRUE(kSeams.kEffects.GetMainCharacterPosition(&kAt));
	EXPECT_EQ(kAt.x, 300.0f);
	EXPECT_EQ(kAt.y, -400.0f) << "the world's y";
	EXPECT_FALSE(kSeams.kEffects.GetSelectedCharacterPosition(&kAt)) << "nothing selected yet";
	kWorld.Manager().SelectCharacterInstance(9);
	ASSERT_TRUE(kSeams.kEffects.GetSelectedCharacterPosition(&kAt)) << "the selected one comes first";
	EXPECT_EQ(kAt.x, 700.0f);
	EXPECT_EQ(kAt.y, -800.0f);

	ASSERT_TRUE(kSeams.kMiniMap.GetMainCharacter(&kMark));
	EXPECT_EQ(kMark.dwVID, 5u);
	EXPECT_EQ(kMark.fX, 300.0f);
	EXPECT_EQ(kMark.fY, 400.0f);
	EXPECT_TRUE(kMark.bPC);
	EXPECT_EQ(kMark.strName, "vid5");
	std::vector<IMiniMapCharacterSource::SCharacter> vecMarks;
	kSeams.kMiniMap.GetCharacters(&vecMarks);
	ASSERT_EQ(vecMarks.size(), 3u);
	EXPECT_EQ(vecMarks[0].dwVID, 2u);
	EXPECT_EQ(vecMarks[0].byActorType, IMiniMapCharacterSource::ACTOR_NPC);
	EXPECT_EQ(vecMarks[1].dwVID, 5u);
	EXPECT_EQ(vecMarks[2].dwVID, 9u);
	EXPECT_TRUE(vecMarks[2].bEnemy);
	EXPECT_EQ(vecMarks[2].byActorType, IMiniMapCharacterSource::ACTOR_MONSTER);
	EXPECT_FALSE(kSeams.kMiniMap.GetCharacter(77, &kMark));
	std::string strGuild = "kept";
	EXPECT_FALSE(kSeams.kMiniMap.GetGuildName(1, &strGuild));
	EXPECT_EQ(strGuild, "kept");
	ASSERT_TRUE(CInstanceBase::RegisterNameColor(3, 255, 0, 0));
	EXPECT_EQ(kSeams.kMiniMap.GetIndexedNameColor(3), 0xFFFF0000u);
	EXPECT_EQ(kSeams.kMiniMap.GetIndexedNameColor(68), 0xFFFFFFFFu) << "outside the table: white";
	EXPECT_EQ(kSeams.kMiniMap.GetIndexedNameColor(0xFFFFFFFFu), 0xFFFFFFFFu);

	// A preview: its own instance, always visible, in no manager.
	std::unique_ptr<IRenderTargetModel> pkModel(kSeams.kModels.CreateModel(IRenderTargetModel::INSTANCE_TYPE_NPC, 101));
	ASSERT_NE(pkModel, nullptr);
	pkModel->SetPixelPosition(0.0f, 0.0f, 0.0f);
	pkModel->Show();
	pkModel->SetLoopMotion(1, 0.1f, 1.0f);
	pkModel->Update();
	pkModel->Deform();
	EXPECT_EQ(kWorld.Manager().GetInstances().size(), 3u) << "the preview is no map character";
	EXPECT_EQ(kSeams.kModels.CreateModel(IRenderTargetModel::INSTANCE_TYPE_NPC, 9999), nullptr) << "a race without data";
	EXPECT_EQ(kSeams.kModels.CreateModel(IRenderTargetModel::INSTANCE_TYPE_NPC, -1), nullptr);
}
