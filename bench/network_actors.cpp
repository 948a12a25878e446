// The network actor list's per-frame step over thousands of records: CNetworkActorManager::Update
// walks the records and the character manager's instances together (one pass over each map)
// against a walk that looks each record's instance up by VID. Compare Walked/N with
// LookedUp/N of one run (items are records per second).
#include "stream/NetworkActorManager.h"
#include "base/Timer.h"
#include "game/PythonCharacterManager.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
	// N records with a character each (registered unbuilt: the walk never builds one) and N / 4
	// far records that wait without one, VIDs interleaved.
	struct SActorWorld
	{
		explicit SActorWorld(int iRecords)
		{
			kActors.SetMainVID(0xFFFFFFF0u);
			for (int i = 0; i < iRecords + iRecords / 4; ++i)
			{
				// Every record comes in far away; those with a character are then put near it.
				SNetworkActorRecord kRecord;
				kRecord.m_dwVID  = uint32_t(1000 + 3 * i);
				kRecord.m_lCurX = kRecord.m_lSrcX = kRecord.m_lDstX = 900000;
				kActors.AppendActor(kRecord);
				if (i % 5 == 4)
					continue;
				kCharacters.RegisterInstance(kRecord.m_dwVID);
				kActors.SyncActor(kRecord.m_dwVID, 1000 + i, 0, true, false, false);
			}
		}
		~SActorWorld() { kCharacters.Destroy(); }

		CPythonCharacterManager kCharacters;
		CNetworkActorManager    kActors;
	};

	// The baseline: the same step with one map search per record.
	void UpdateByLookup(CNetworkActorManager& rkActors, CPythonCharacterManager& rkCharacters)
	{
		const uint32_t c_dwNow = ElapsedMSec();
		for (const auto& c_rkPair : rkActors.GetActorMap())
		{
			SNetworkActorRecord& rkRecord = const_cast<SNetworkActorRecord&>(c_rkPair.second);
			rkRecord.AdvanceMovement(c_dwNow);
			if (rkCharacters.GetInstancePtr(c_rkPair.first) || !rkActors.__IsInView(rkRecord))
				continue;
			rkActors.__AppendCharacterManagerActor(rkRecord);
		}
	}

	void Walked(benchmark::State& rkState)
	{
		SActorWorld w(int(rkState.range(0)));
		for (auto _ : rkState)
			w.kActors.Update();
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * int64_t(w.kActors.GetActorMap().size()));
	}

	void LookedUp(benchmark::State& rkState)
	{
		SActorWorld w(int(rkState.range(0)));
		for (auto _ : rkState)
			UpdateByLookup(w.kActors, w.kCharacters);
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * int64_t(w.kActors.GetActorMap().size()));
	}
}

BENCHMARK(Walked)->Arg(1000)->Arg(4000)->Arg(16000);
BENCHMARK(LookedUp)->Arg(1000)->Arg(4000)->Arg(16000);
