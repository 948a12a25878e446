// The player's click on the ground: the main character walks to a point at least the minimum
// click distance away and the pick effect (the one slot of the player's effect table) shows
// there, turned into the world; a nearer point moves nothing and shows nothing. The effect table
// takes slot 0 only. The click's walk ends at the point; the keys' walk in a direction takes
// over a walk to a point.
#include "tests/game/CharacterHarness.h"

#include "base/Debug.h"
#include "effect/EffectInstance.h"
#include "game/PythonPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(CharacterPlayerClick, TheGroundClickWalksThereAndShowsThePickEffect)
{
	chartest::CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CPythonPlayer kPlayer;
	EXPECT_FALSE(kPlayer.RegisterEffect(1, "effect/ring.mse")) << "only slot 0";
	EXPECT_EQ(kPlayer.GetPickEffectID(), 0u);
	const bool c_bEffects = std::filesystem::exists(std::string(K4_BINARY_DIR) + "/data/pack/effect.pck");
	if (c_bEffects)
	{
		ASSERT_TRUE(kPlayer.RegisterEffect(CPythonPlayer::EFFECT_PICK, "effect/ring.mse"));
	}

	auto kRecord = chartest::CCharacterWorld::Record(1, 100, 200);
	kRecord.m_isMain = 1;
	CInstanceBase* pkMain = kWorld.Spawn(kRecord);
	ASSERT_NE(pkMain, nullptr);
	uint32_t dwItem = 7;
	EXPECT_FALSE(kPlayer.__GetPickedItemID(&dwItem)) << "no ground item lies under the cursor";
	EXPECT_EQ(dwItem, 7u);	// untouched

	// 39 units away: too near to move.
	const size_t c_uBefore = kWorld.Actors().Effects().GetInstanceCount();
	EXPECT_FALSE(kPlayer.__OnClickGround(*pkMain, SVector3(139.0f, 200.0f, 0.0f)));
	EXPECT_FALSE(pkMain->IsWalking());
	EXPECT_EQ(kWorld.Actors().Effects().GetInstanceCount(), c_uBefore);

	// 40 units away: it walks, and the effect stands at the point with y turned into the world.
	EXPECT_TRUE(kPlayer.__OnClickGround(*pkMain, SVector3(100.0f, 240.0f, 5.0f)));
	EXPECT_TRUE(pkMain->IsWalking());
	if (c_bEffects)
	{
		ASSERT_EQ(kWorld.Actors().Effects().GetInstanceCount(), c_uBefore + 1);
		const uint32_t c_dwIndex = kPlayer.__ShowPickedEffect(SVector3(10.0f, 20.0f, 30.0f));
		ASSERT_NE(c_dwIndex, 0u);
		ASSERT_TRUE(kWorld.Actors().Effects().SelectEffectInstance(c_dwIndex));
		const SMatrix& c_rkAt = kWorld.Actors().Effects().GetSelectedInstance()->GetGlobalMatrix();
		EXPECT_EQ(c_rkAt.m[3][0], 10.0f);
		EXPECT_EQ(c_rkAt.m[3][1], -20.0f);
		EXPECT_EQ(c_rkAt.m[3][2], 30.0f);
	}

	// A dead character moves nowhere and shows nothing.
	pkMain->Die();
	const size_t c_uDead = kWorld.Actors().Effects().GetInstanceCount();
	EXPECT_FALSE(kPlayer.__OnClickGround(*pkMain, SVector3(900.0f, 900.0f, 0.0f)));
	EXPECT_EQ(kWorld.Actors().Effects().GetInstanceCount(), c_uDead);
}

TEST(CharacterPlayerClick, TheGroundClickWalkEndsAtThePointAndTheKeysTakeOverAWalkThere)
{
	chartest::CCharacterWorld kWorld;
	K4_NEED_CHARACTER_SAMPLE(kWorld);
	CPythonPlayer kPlayer;
	auto kRecord = chartest::CCharacterWorld::Record(1, 100, 200);
	kRecord.m_isMain = 1;
	CInstanceBase* pkMain = kWorld.Spawn(kRecord);
	ASSERT_NE(pkMain, nullptr);
	chartest::CHarness kHarness(kWorld);
	kHarness.Add("main", *pkMain);
	kHarness.SetRunStep(6.0f);
	const auto PixelX = [&] { SVector3 k; pkMain->GetPixelPosition(&k); return k.x; };
	const auto PixelY = [&] { SVector3 k; pkMain->GetPixelPosition(&k); return k.y; };

	// 300 units at 6 a frame: the walk ends within a step past the point and stays there.
	ASSERT_TRUE(kPlayer.__OnClickGround(*pkMain, SVector3(400.0f, 200.0f, 0.0f)));
	const std::vector<std::string> c_vecWalk = kHarness.Run(120);
	EXPECT_FALSE(pkMain->IsWalking()) << chartest::Join(c_vecWalk, "\n");
	EXPECT_FALSE(pkMain->IsGoing());
	EXPECT_NEAR(PixelX(), 400.0f, 6.5f) << chartest::Join(c_vecWalk, "\n");
	EXPECT_NEAR(PixelY(), 200.0f, 0.5f);
	EXPECT_EQ(chartest::With(c_vecWalk, "stop walking").size(), 1u) << chartest::Join(c_vecWalk, "\n");

	// Walking to a point 600 units away, the keys turn it (rotation 0: pixel y grows) after 10
	// frames: it goes on that way, past the click's distance, and stops only when told.
	ASSERT_TRUE(kPlayer.__OnClickGround(*pkMain, SVector3(PixelX() - 600.0f, 200.0f, 0.0f)));
	kHarness.Run(10);
	ASSERT_TRUE(pkMain->IsWalking());
	pkMain->MoveInDirection(0.0f);
	EXPECT_FALSE(pkMain->IsGoing());
	const float c_fTurnedAtY = PixelY();
	const std::vector<std::string> c_vecKeys = kHarness.Run(120);
	EXPECT_TRUE(pkMain->IsWalking()) << chartest::Join(c_vecKeys, "\n");
	EXPECT_NEAR(pkMain->GetActorInstanceRef().GetAdvancingRotation(), 0.0f, 0.5f);
	EXPECT_GT(PixelY() - c_fTurnedAtY, 600.0f) << chartest::Join(c_vecKeys, "\n");
	pkMain->Stop();
	EXPECT_FALSE(pkMain->IsWalking());
}
