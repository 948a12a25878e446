// The parallel frame path of many actors on worker threads against the serial frame: the level
// of detail and clock update, then the parallel transform, then the main thread's finish. The
// race is written by the actor and model writers, so the sanitizer trees need no sample data.
#include "actor/ActorInstance.h"
#include "base/Timer.h"
#include "graphics/Camera.h"
#include "model/DynamicPNTBuffers.h"
#include "model/GraphicThingInstance.h"
#include "tests/actor/RaceTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
	// Runs fn on every actor of the list, the list split over the threads.
	template <typename F>
	void OnThreads(std::vector<std::unique_ptr<CActorInstance>>& rkActors, unsigned uThreads, F fn)
	{
		// Thread t takes actors t, t + uThreads and so on, so no actor is touched by two threads;
		// with four threads, thread 1 gets 1, 5, 9. The list must not change size meanwhile.
		std::vector<std::thread> vecThreads;
		for (unsigned t = 0; t < uThreads; ++t)
			vecThreads.emplace_back([&, t] {
				for (size_t i = t; i < rkActors.size(); i += uThreads)
					fn(*rkActors[i]);
			});
		// Joining them all makes each call a barrier: the next phase starts only when every actor
		// has finished this one. It also keeps fn and the list alive for the threads, which hold
		// them by reference.
		for (std::thread& rk : vecThreads)
			rk.join();
	}

	std::unique_ptr<CActorInstance> NewProbe(uint32_t dwVID, float x, float y)
	{
		auto pk = std::make_unique<CActorInstance>();
		pk->SetActorType(CActorInstance::TYPE_ENEMY);
		pk->SetVirtualID(dwVID);
		pk->SetEventHandler(IActorEventHandler::GetEmptyPtr());
		// A failed load is handed back as null, because ASSERT macros cannot be used in a function
		// that returns a value; the caller asserts on the pointer.
		if (!pk->SetRace(101))
			return nullptr;
		pk->SetShape(0);
		pk->RefreshActorInstance();
		pk->SetPosition(x, y, 0.0f);
		pk->SetAlpha(1.0f);
		pk->SetWaitMotion(0.0f);
		return pk;
	}
}

TEST(ActorThreads, TwoHundredFiftySixActorsOnFourThreadsEqualTheSerialFrame)
{
	CTimer kTimer;
	// A fixed step makes the frame times independent of how fast the machine runs.
	kTimer.SetFixedStep();
	racetest::CRaceWorld kWorld;
	CCameraManager kCameras;
	const std::string c_strFolder = "d:/vesk work/monster/probe/";
	ActorWriter::SRaceDefinition kRace;
	kRace.strBaseModel = c_strFolder + "probe.gr2";
	kRace.strMotionList = "motlist.txt";
	kWorld.AddModel(c_strFolder + "probe.gr2");
	kWorld.AddFile(c_strFolder + "probe.msm", ActorWriter::WriteRaceDefinition(kRace));
	kWorld.AddMotion(c_strFolder + "wait.msd", c_strFolder + "wait.msa");
	kWorld.AddMotion(c_strFolder + "run.msd", c_strFolder + "run.msa");
	kWorld.AddFile(c_strFolder + "motlist.txt", ActorWriter::WriteMotionList({{"GENERAL", "WAIT", "wait.msd", 100}, {"GENERAL", "RUN", "run.msd", 100}}));
	ASSERT_TRUE(kWorld.Seal());
	kWorld.Races().RegisterRaceName(101, "probe");

	std::vector<std::unique_ptr<CActorInstance>> vecSerial, vecParallel;
	for (uint32_t i = 0; i < 256; ++i)
	{
		// A grid of 16 by 16 with 150 units between neighbours: actor 17 stands at (150, -150).
		const float x = float(i % 16) * 150.0f, y = float(i / 16) * -150.0f;
		vecSerial.push_back(NewProbe(i + 1, x, y));
		vecParallel.push_back(NewProbe(i + 1, x, y));
		ASSERT_TRUE(vecSerial.back() && vecParallel.back());
		// Some move, some run, some fade.
		for (auto* pk : {vecSerial.back().get(), vecParallel.back().get()})
		{
			pk->AddPositionOffset(float(i % 3), 0.0f, 0.0f);
			// The conditions overlap on purpose of coverage: actor 0 and every twentieth after it
			// both change motion and fade.
			if (i % 5 == 0)
				pk->SetLoopMotion(3, 0.1f);
			if (i % 4 == 0)
			{
				// NewProbe left the alpha at 1, so it goes to 0 first to give the fade a way to
				// go.
				pk->SetAlpha(0.0f);
				pk->BlendAlphaValue(1.0f, 0.5f);
			}
		}
	}
	for (int iFrame = 0; iFrame < 40; ++iFrame)
	{
		// Advances once for both lists, so they see the same time in a frame.
		kTimer.Advance();
		for (auto& rpk : vecSerial)
		{
			rpk->MotionProcess(false);
			rpk->Transform();
		}
		for (auto& rpk : vecParallel)
			rpk->MotionProcess(false);
		OnThreads(vecParallel, 4, [](CActorInstance& rk) { rk.UpdateLODAndTimeParallel(); });
		// Checked in every frame, since TransformFinish takes the skip flag down again and the
		// update has to raise it anew.
		for (auto& rpk : vecParallel)
			ASSERT_TRUE(rpk->CanTransformInParallel());
		OnThreads(vecParallel, 4, [](CActorInstance& rk) { rk.TransformParallel(); });
		for (auto& rpk : vecParallel)
			rpk->TransformFinish();
		for (size_t i = 0; i < vecSerial.size(); ++i)
		{
			const CActorInstance& s = *vecSerial[i];
			const CActorInstance& p = *vecParallel[i];
			// Exact equality, with no tolerance: the parallel path must give the same bits of time
			// and position as the serial one.
			ASSERT_EQ(s.GetLocalTime(), p.GetLocalTime()) << "actor " << i << " frame " << iFrame;
			ASSERT_TRUE(s.GetTransform() == p.GetTransform()) << "actor " << i << " frame " << iFrame;
			ASSERT_EQ(s.GetCurrentMotion().dwcurFrame, p.GetCurrentMotion().dwcurFrame);
			ASSERT_EQ(s.GetCurrentMotionKey(), p.GetCurrentMotionKey());
			ASSERT_EQ(s.GetAlpha(), p.GetAlpha());
			ASSERT_EQ(s.GetRenderMode(), p.GetRenderMode());
			ASSERT_FALSE(p.IsSkipNextUpdate());
		}
	}
	EXPECT_GT(vecSerial[0]->GetLocalTime(), 0.6f);
	EXPECT_EQ(vecSerial[0]->GetRenderMode(), uint32_t(CActorInstance::RENDER_MODE_NORMAL)) << "the fade ended";
	// The actors go before the pools and buffers that their model instances draw on.
	vecSerial.clear();
	vecParallel.clear();
	DestroyModelInstancePools();
	DestroyDynamicPNTBuffers();
}
