// The client's empty world behind the interface's seams: each stand-in is the published
// instance while it lives and answers as a world with no main character, no map and nothing in it.
// The chat is no stand-in: without the chat no chat seam is published.
#include "ui/AbstractIconSource.h"
#include "ui/AbstractCharacterManager.h"
#include "ui/AbstractPlayer.h"
#include "ui/AbstractChat.h"
#include "ui/EmptyWorld.h"

#include <gtest/gtest.h>

namespace
{
	TEST(EmptyWorldTest, PublishesEachSeamWhileItLives)
	{
		{
			SEmptyWorld kWorld;
			EXPECT_FALSE(IAbstractPlayer::IsInstance());	// the player subsystem's seam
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
		EXPECT_FALSE(IBackground::Instance().IsMapReady());
		EXPECT_FALSE(IBackground::Instance().IsBlock(10, 10));
		EXPECT_STREQ(IBackground::Instance().GetCurrentMapName(), "");
		float fX = 7.0f, fY = 7.0f, fZ = 7.0f;
		EXPECT_FALSE(IBackground::Instance().GetPickingPoint(&fX, &fY, &fZ));
		EXPECT_EQ(fX, 7.0f) << "no point: the output stays";
		EXPECT_EQ(IBackground::Instance().GetGuildAreaID(100.0f, 100.0f), -1);
	}
}
