// One frame of 300 sample wolves as characters (the command queue, movement, damage numbers,
// then the actor's steps, transform and the deform with its distance skip) against the same
// actors stepped alone through the actor's loop.
// Report the ratio CharacterFrame / ActorFrame.
#include "actor/ActorInstance.h"
#include "actor/RaceManager.h"
#include "base/ResourceManager.h"
#include "base/TextFileLoader.h"
#include "base/Timer.h"
#include "base/UldaPackManager.h"
#include "game/CharacterWorkerPool.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "graphics/Camera.h"
#include "graphics/GraphicImage.h"
#include "model/GraphicThing.h"

#include "bench/SampleMonsterWorld.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace
{
	// Times the same wolves as bare actors and as full characters, both laid out by Place and both
	// run one wolf at a time through all steps. The six steps from UpdatePhysics to MotionProcess
	// are the same calls on the actor in both loops. The ratio therefore shows the cost of the
	// character's Update, of its own Transform and Deform in place of the actor's, and of the
	// per-frame counters.
	constexpr int c_iCharacters = 300;

	struct SWorld : benchsupport::SSampleMonsterWorld
	{
		// This body runs before kManager and the base are destroyed, so Destroy is called while
		// the races and resources still exist. After a full CharacterFrame it is the second call
		// of Destroy.
		~SWorld() { kManager.Destroy(); }
		CPythonCharacterManager kManager;
	};

	void Place(CActorInstance& rkActor, int i) { rkActor.SetPosition(float(i % 20) * 150.0f, float(i / 20) * -150.0f, 0.0f); }

	void ActorFrame(benchmark::State& rkState)
	{
		SWorld kWorld;
		std::vector<std::unique_ptr<CActorInstance>> vecActors;
		for (int i = 0; kWorld.bReady && i < c_iCharacters; ++i)
		{
			auto pk = std::make_unique<CActorInstance>();
			pk->SetActorType(CActorInstance::TYPE_ENEMY);
			pk->SetEventHandler(IActorEventHandler::GetEmptyPtr());
			if (!pk->SetRace(101))
				break;
			pk->SetShape(0);
			pk->RefreshActorInstance();
			Place(*pk, i);
			pk->SetWaitMotion(0.0f);
			vecActors.push_back(std::move(pk));
		}
		// A failed SetRace or an unready archive leaves a short list. Failing at i = 120 would
		// leave 120 wolves, whose time would still be counted as 300 items, so anything but the
		// full crowd is refused.
		if (vecActors.size() != size_t(c_iCharacters))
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
		rkState.SetItemsProcessed(rkState.iterations() * c_iCharacters);
		vecActors.clear();
		DestroyModelInstancePools();
	}

	void CharacterFrame(benchmark::State& rkState)
	{
		SWorld kWorld;
		std::vector<std::unique_ptr<CInstanceBase>> vecCharacters;
		for (int i = 0; kWorld.bReady && i < c_iCharacters; ++i)
		{
			CInstanceBase::SCreateRecord kRecord;
			kRecord.m_bType  = CActorInstance::TYPE_ENEMY;
			kRecord.m_dwVID  = uint32_t(i + 1);
			kRecord.m_dwRace = 101;
			// Only the first wolf, VID 1, is marked as main; the VIDs run from 1 to 300.
			kRecord.m_isMain = i == 0;
			auto pk = std::make_unique<CInstanceBase>();
			// The manager gets a raw pointer while ownership stays here; moving the unique_ptr
			// into the vector later does not change the object's address.
			kWorld.kManager.RegisterInstance(kRecord.m_dwVID, pk.get());
			if (!pk->Create(kRecord))
				break;
			Place(pk->GetActorInstanceRef(), i);
			vecCharacters.push_back(std::move(pk));
		}
		if (vecCharacters.size() != size_t(c_iCharacters))
		{
			rkState.SkipWithError("no sample data");
			return;
		}
		for (auto _ : rkState)
		{
			kWorld.kTimer.Advance();
			// No worker pool object is made here, so the loop advances the static counter itself,
			// once per frame and before the first wolf, so that the whole crowd sees one value.
			CCharacterWorkerPool::SetDeformFrameCounter(CCharacterWorkerPool::GetDeformFrameCounter() + 1);
			CInstanceBase::ResetPerFrameCount();
			for (auto& rpk : vecCharacters)
			{
				CActorInstance& a = rpk->GetActorInstanceRef();
				rpk->Update();
				a.UpdatePhysics();
				a.RotationProcess();
				a.ProcessAttacking();
				a.MovementProcess();
				a.UpdateAdvancingPointInstance();
				a.MotionProcess(false);
				rpk->Transform();
				rpk->Deform();
			}
		}
		rkState.SetItemsProcessed(rkState.iterations() * c_iCharacters);
		// The manager was given raw pointers, so it is destroyed while the characters are still
		// alive; the model pools go last, after the instances.
		kWorld.kManager.Destroy();
		vecCharacters.clear();
		DestroyModelInstancePools();
	}
}

BENCHMARK(ActorFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(CharacterFrame)->Unit(benchmark::kMicrosecond);
