// The interface's stand-in for a missing map: with no map published it answers as a world with
// no map and nothing in it, and it never publishes itself, so the interface's callers that ask
// for the published map still find none. The other seams have no stand-in in the interface.
#include "ui/AbstractIconSource.h"
#include "ui/AbstractCharacterManager.h"
#include "ui/AbstractPlayer.h"
#include "ui/AbstractChat.h"
#include "ui/EmptyWorld.h"

#include <gtest/gtest.h>

namespace
{
	IBackground& Map() { return IBackground::InstanceOr<CEmptyWorldBackground>(); }

	TEST(EmptyWorldTest, TheStandInAnswersWithoutBeingPublished)
	{
		ASSERT_FALSE(IBackground::IsInstance());
		IBackground& rkStandIn = Map();
		EXPECT_FALSE(IBackground::IsInstance()) << "the stand-in is never the published map";
		EXPECT_EQ(&Map(), &rkStandIn) << "one stand-in for the process";
		EXPECT_FALSE(IAbstractPlayer::IsInstance());
		EXPECT_FALSE(IAbstractCharacterManager::IsInstance());
		EXPECT_FALSE(IAbstractChat::IsInstance());
		EXPECT_FALSE(IAbstractIconSource::IsInstance());
	}

	TEST(EmptyWorldTest, AnswersAsAWorldWithNothingInIt)
	{
		IBackground& rkMap = Map();
		EXPECT_FALSE(rkMap.IsMapReady());
		EXPECT_FALSE(rkMap.IsBlock(10, 10));
		EXPECT_STREQ(rkMap.GetCurrentMapName(), "");
		EXPECT_EQ(rkMap.GetHeight(100.0f, 100.0f), 0.0f);
		EXPECT_FALSE(rkMap.IsAttrOn(1, 1, 1));
		float fX = 7.0f, fY = 7.0f, fZ = 7.0f;
		EXPECT_FALSE(rkMap.GetPickingPoint(&fX, &fY, &fZ));
		EXPECT_EQ(fX, 7.0f) << "no point: the output stays";
		EXPECT_EQ(rkMap.GetGuildAreaID(100.0f, 100.0f), -1);
		int32_t lX = 5, lY = 6;
		rkMap.LocalToGlobalPosition(&lX, &lY);
		EXPECT_EQ(lX, 5);
		EXPECT_EQ(lY, 6);
		EXPECT_EQ(rkMap.GetMiniMapScriptWindow(), nullptr);
	}

	// A published map takes the stand-in's place while it lives.
	TEST(EmptyWorldTest, APublishedMapIsAnsweredInsteadWhileItLives)
	{
		class CReadyMap : public CEmptyWorldBackground
		{
		public:
			bool IsMapReady() override { return true; }
		};
		{
			CReadyMap kMap;
			EXPECT_EQ(IBackground::InstancePtr(), &kMap);
			EXPECT_TRUE(Map().IsMapReady());
		}
		EXPECT_FALSE(IBackground::IsInstance());
		EXPECT_FALSE(Map().IsMapReady());
	}
}
