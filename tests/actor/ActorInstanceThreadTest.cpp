// The parallel frame path of many actors on worker threads against the serial frame: the level
// of detail and clock update, then the parallel transform, then the main thread's finish.
#include "actor/ActorInstance.h"
#include "tests/actor/ActorHarness.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
	// Runs fn on every actor of the list, the list split over the threads.
	template <typename F>
	void OnThreads(std::vector<std::unique_ptr<CActorInstance>>& rkActors, unsigned uThreads, F fn)
	{
		std::vector<std::thread> vecThreads;
		for (unsigned t = 0; t < uThreads; ++t)
			vecThreads.emplace_back([&, t] {
				for (size_t i = t; i < rkActors.size(); i += uThreads)
					fn(*rkActors[i]);
			});
		for (std::thread& rk : vecThreads)
			rk.join();
	}
}

TEST(ActorThreads, TwoHundredFiftySixActorsOnFourThreadsEqualTheSerialFrame)
{
	actortest::CActorWorld kWorld;
	if (!kWorld.HasSample())
		GTEST_SKIP() << "no sample data in this build";
	std::vector<std::unique_ptr<CActorInstance>> vecSerial, vecParallel;
	for (uint32_t i = 0; i < 256; ++i)
	{
		const float x = float(i % 16) * 150.0f, y = float(i / 16) * -150.0f;
		vecSerial.push_back(kWorld.NewWolf(i + 1, x, y));
		vecParallel.push_back(kWorld.NewWolf(i + 1, x, y));
		ASSERT_TRUE(vecSerial.back() && vecParallel.back());
		// Some move, some fade, one set of both alike.
		for (auto* pk : {vecSerial.back().get(), vecParallel.back().get()})
		{
			pk->AddPositionOffset(float(i % 3), 0.0f, 0.0f);
			if (i % 4 == 0)
			{
				pk->SetAlpha(0.0f);
				pk->BlendAlphaValue(1.0f, 0.5f);
			}
		}
	}
	for (int iFrame = 0; iFrame < 40; ++iFrame)
	{
		kWorld.Timer().Advance();
		for (auto& rpk : vecSerial)
		{
			rpk->MotionProcess(false);
			rpk->Transform();
		}
		for (auto& rpk : vecParallel)
			rpk->MotionProcess(false);
		OnThreads(vecParallel, 4, [](CActorInstance& rk) { rk.UpdateLODAndTimeParallel(); });
		for (auto& rpk : vecParallel)
			ASSERT_TRUE(rpk->CanTransformInParallel());
		OnThreads(vecParallel, 4, [](CActorInstance& rk) { rk.TransformParallel(); });
		for (auto& rpk : vecParallel)
			rpk->TransformFinish();
		for (size_t i = 0; i < vecSerial.size(); ++i)
		{
			const CActorInstance& s = *vecSerial[i];
			const CActorInstance& p = *vecParallel[i];
			ASSERT_EQ(s.GetLocalTime(), p.GetLocalTime()) << "actor " << i << " frame " << iFrame;
			ASSERT_TRUE(s.GetTransform() == p.GetTransform()) << "actor " << i << " frame " << iFrame;
			ASSERT_EQ(s.GetCurrentMotion().dwcurFrame, p.GetCurrentMotion().dwcurFrame);
			ASSERT_EQ(s.GetCurrentMotionKey(), p.GetCurrentMotionKey());
			ASSERT_EQ(s.GetAlpha(), p.GetAlpha());
			ASSERT_EQ(s.GetRenderMode(), p.GetRenderMode());
			ASSERT_FALSE(p.IsSkipNextUpdate());
		}
	}
}
