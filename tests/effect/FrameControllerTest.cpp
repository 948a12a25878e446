// The frame controller: steps, loops, endless loops, the step limit and the start frame.
#include "effect/FrameController.h"

#include <gtest/gtest.h>

namespace
{
	CFrameController Make(float fFrameTime, uint32_t dwFrames, bool bLoop, int32_t iLoops)
	{
		CFrameController k;
		k.Initialize();
		k.SetMaxFrame(dwFrames);
		k.SetFrameTime(fFrameTime);
		k.SetLoopFlag(bLoop);
		k.SetLoopCount(iLoops);
		return k;
	}
}

TEST(FrameController, RunsOnceThenEnds)
{
	CFrameController k = Make(0.1f, 3, false, 0);
	k.Update(0.25f);
	EXPECT_EQ(k.GetCurrentFrame(), 2);
	EXPECT_TRUE(k.IsActive());
	k.Update(0.1f);
	EXPECT_FALSE(k.IsActive());
	EXPECT_EQ(k.GetCurrentFrame(), 0);
}

TEST(FrameController, LoopCountTwoRunsTwiceAndZeroIsEndless)
{
	CFrameController kTwice = Make(0.1f, 3, true, 2);
	int iSteps = 0;
	while (kTwice.IsActive() && iSteps < 100)
	{
		kTwice.Update(0.1001f);	// one frame a step (a hair over, so float sums cannot land on 0)
		++iSteps;
	}
	EXPECT_EQ(iSteps, 6);	// 3 frames twice

	CFrameController kEndless = Make(0.1f, 3, true, 0);
	for (int i = 0; i < 100; ++i)
		kEndless.Update(0.1f);
	EXPECT_TRUE(kEndless.IsActive());
}

TEST(FrameController, LongStepAdvancesTwentyFramesAndLeavesTheTimerNegative)
{
	CFrameController k = Make(0.1f, 1000, true, 0);
	k.Update(5.0f);
	EXPECT_EQ(k.GetCurrentFrame(), 20);
	EXPECT_LT(k.GetTimer(), 0.0f);
	k.Update(0.0f);	// the next call goes on from there
	EXPECT_EQ(k.GetCurrentFrame(), 40);

	CFrameController kZero = Make(0.0f, 1000, true, 0);	// a zero frame time is bounded by the limit
	kZero.Update(1.0f);
	EXPECT_EQ(kZero.GetCurrentFrame(), 20);
}

TEST(FrameController, StartFrameKeepsItIdleBeforeTheReferenceReachesIt)
{
	CFrameController k = Make(0.1f, 3, false, 0);
	k.SetStartFrame(4);
	for (uint32_t f = 0; f < 4; ++f)
		EXPECT_FALSE(k.IsActive(f)) << f;
	EXPECT_TRUE(k.IsActive(4));
}
