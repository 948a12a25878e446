// The client's empty world behind the interface's seams: each stand-in is the published
// instance while it lives and answers as a world with no main character, no map and nothing in it.
// The chat is no stand-in: without the chat no chat seam is published.
#include "ui/AbstractIconSource.h"
#include "ui/AbstractCharacterManager.h"
#include "ui/AbstractChat.h"
#include "ui/EmptyWorld.h"

#include <gtest/gtest.h>

namespace
{
	TEST(EmptyWorldTest, PublishesEachSeamWhileItLives)
	{
		{
			SEmptyWorld kWorld;
			EXPECT_EQ(IAbstractPlayer::InstancePtr(), &kWorld.kPlayer);
			EXPECT_FALSE(IAbstractCharacterManager::IsInstance());	// the character manager's seam
			EXPECT_FALSE(IAbstractChat::IsInstance());	// the chat's own seam
			EXPECT_EQ(IBackground::InstancePtr(), &kWorld.kBackground);
			EXPECT_FALSE(IAbstractIconSource::IsInstance());	// the game tables give the icons
		}
		EXPECT_FALSE(IAbstractPlayer::IsInstance());
		EXPECT_FALSE(IAbstractCharacterManager::IsInstance());
		EXPECT_FALSE(IAbstractChat::IsInstance());
		EXPECT_FALSE(IBackground::IsInstance());
	}

	TEST(EmptyWorldTest, AnswersAsAWorldWithNothingInIt)
	{
		SEmptyWorld kWorld;
		IAbstractPlayer& rkPlayer = IAbstractPlayer::Instance();
		EXPECT_FALSE(rkPlayer.HasMainCharacter());
		EXPECT_EQ(rkPlayer.GetMainCharacterIndex(), 0u);
		EXPECT_FALSE(rkPlayer.MoveToTouchDirection(90.0f));
		EXPECT_EQ(rkPlayer.GetTargetVID(), 0u);
		EXPECT_EQ(rkPlayer.GetStatus(IAbstractPlayer::POINT_HP), 0u);
		int iType = -1, iPosition = -1;
		EXPECT_FALSE(rkPlayer.GetLocalQuickSlotData(3, &iType, &iPosition));
		EXPECT_EQ(iType, int(IAbstractPlayer::QUICK_SLOT_EMPTY));
		EXPECT_EQ(iPosition, 0);
		EXPECT_EQ(rkPlayer.GetItemIndex(IAbstractPlayer::INVENTORY_WINDOW, IAbstractPlayer::WEAPON_CELL), 0u);

		EXPECT_FALSE(IBackground::Instance().IsMapReady());
		uint32_t dwSlot = 7;
		EXPECT_FALSE(rkPlayer.GetSkillSlotIndex(1, &dwSlot));
		EXPECT_EQ(dwSlot, 7u);
		EXPECT_EQ(rkPlayer.GetSkillLevel(0), 0);
	}
}
