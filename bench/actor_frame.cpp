// One frame of 300 sample wolves through the actor's steps (physics, rotation, attacks, movement,
// body spheres, motion events, transform, defending spheres, CPU deform) against the
// thing-instance update, transform and deform of the same models alone.
// Report the ratio ActorFrame / ThingFrame.
#include "actor/ActorInstance.h"
#include "actor/RaceData.h"
#include "actor/RaceManager.h"
#include "base/ResourceManager.h"
#include "base/TextFileLoader.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "graphics/Camera.h"
#include "graphics/GraphicImage.h"
#include "model/GraphicThing.h"
#include "model/GraphicThingInstance.h"

#include "bench/SampleMonsterWorld.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace
{
	// Builds the same crowd twice, as actors and as bare thing instances, and times a frame loop
	// over each. Each benchmark has its own world, which must exist before the crowd is made and
	// outlive it, so the crowd is declared second and cleared before the function returns. The
	// timed loop advances the timer once, then takes one wolf through all its steps before turning
	// to the next.
	constexpr int c_iActors = 300;

	using SWorld = benchsupport::SSampleMonsterWorld;

	// A failed SetRace drops the wolves made so far and returns an empty list, so the caller need
	// only test for empty. The grid has 20 to a row: i = 45 is column 5, row 2, placed at x = 750,
	// y = -300.
	std::vector<std::unique_ptr<CActorInstance>> Wolves()
	{
		std::vector<std::unique_ptr<CActorInstance>> vec;
		for (int i = 0; i < c_iActors; ++i)
		{
			auto pk = std::make_unique<CActorInstance>();
			pk->SetActorType(CActorInstance::TYPE_ENEMY);
			pk->SetEventHandler(IActorEventHandler::GetEmptyPtr());
			if (!pk->SetRace(101))
				return {};
			pk->SetShape(0);
			pk->RefreshActorInstance();
			pk->SetPosition(float(i % 20) * 150.0f, float(i / 20) * -150.0f, 0.0f);
			pk->SetWaitMotion(0.0f);
			vec.push_back(std::move(pk));
		}
		return vec;
	}

	void ActorFrame(benchmark::State& rkState)
	{
		SWorld kWorld;
		auto vecActors = Wolves();
		if (!kWorld.bReady || vecActors.empty())
		{
			rkState.SkipWithError("no sample data");
			return;
		}
		for (auto _ : rkState)
		{
			kWorld.kTimer.Advance();
			for (auto& rpk : vecActors)
			{
				rpk->UpdatePhysics();
				rpk->RotationProcess();
				rpk->ProcessAttacking();
				rpk->MovementProcess();
				rpk->UpdateAdvancingPointInstance();
				rpk->MotionProcess(false);
				rpk->Transform();
				rpk->Deform();
			}
		}
		rkState.SetItemsProcessed(rkState.iterations() * c_iActors);
		vecActors.clear();
	}

	void ThingFrame(benchmark::State& rkState)
	{
		SWorld kWorld;
		CRaceData* pkRace = nullptr;
		// The race is looked up only when the archive is ready, and pkRace is used below only once
		// the lookup has succeeded.
		if (!kWorld.bReady || !kWorld.kRaces.GetRaceDataPointer(101, &pkRace))
		{
			rkState.SkipWithError("no sample data");
			return;
		}
		CGraphicThing* pkModel = dynamic_cast<CGraphicThing*>(kWorld.kResources.GetResourcePointer(pkRace->GetShapeDataPointer(0)->m_stModelFileName.c_str()));
		const CRaceData::TMotionVector* pkWait = nullptr;
		pkRace->GetMotionVectorPointer(1, 1, &pkWait);
		std::vector<std::unique_ptr<CGraphicThingInstance>> vecThings;
		for (int i = 0; i < c_iActors; ++i)
		{
			auto pk = std::make_unique<CGraphicThingInstance>();
			pk->ReserveModelThing(1);
			pk->ReserveModelInstance(1);
			pk->RegisterModelThing(0, pkModel);
			pk->SetModelInstance(0, 0, 0);
			// With no motion list, or an empty one, the thing is left without a motion; otherwise
			// the first entry is registered under key 1, the key SetMotion then names.
			if (pkWait && !pkWait->empty())
			{
				pk->RegisterMotionThing(1, (*pkWait)[0].pMotion);
				pk->SetMotion(1, 0.0f, 0, 1.0f);
			}
			pk->SetPosition(float(i % 20) * 150.0f, float(i / 20) * -150.0f, 0.0f);
			vecThings.push_back(std::move(pk));
		}
		for (auto _ : rkState)
		{
			kWorld.kTimer.Advance();
			for (auto& rpk : vecThings)
			{
				rpk->Update();
				rpk->UpdateTransform();
				rpk->Deform();
			}
		}
		rkState.SetItemsProcessed(rkState.iterations() * c_iActors);
		vecThings.clear();
		// bDestroyModelPools is still false here, so the world's destructor skips the pools; they
		// go now, after the instances.
		DestroyModelInstancePools();
	}
}

BENCHMARK(ThingFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(ActorFrame)->Unit(benchmark::kMicrosecond);
