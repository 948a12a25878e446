// The player's frame over 100 and 1000 sample wolves: its update with a reserved attack on a far
// wolf (the approach step, the pacing, the guild area and the sync flush), and the circle-target
// collection of an area skill, against the same distance tests and the nearest-first sort over
// a plain array of positions.
// Report the ratios PlayerUpdate / PlainDistances and CircleTargets / PlainDistances per count.
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonPlayer.h"
#include "game/PythonPlayerEventHandler.h"

#include "bench/SampleMonsterWorld.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
	constexpr float c_fRange = 600.0f;

	struct SWorld : benchsupport::SSampleMonsterWorld
	{
		explicit SWorld(int iCount)
		{
			for (int i = 0; bReady && i <= iCount; ++i)
			{
				CInstanceBase::SCreateRecord kRecord;
				kRecord.m_bType  = i == 0 ? CActorInstance::TYPE_PC : CActorInstance::TYPE_ENEMY;
				kRecord.m_dwVID  = uint32_t(i + 1);
				kRecord.m_dwRace = 101;
				kRecord.m_lPosX  = (i % 32) * 120;
				kRecord.m_lPosY  = (i / 32) * 120;
				auto pk = std::make_unique<CInstanceBase>();
				kManager.RegisterInstance(kRecord.m_dwVID, pk.get());
				if (!pk->Create(kRecord))
					break;
				vecCharacters.push_back(std::move(pk));
			}
			bComplete = int(vecCharacters.size()) == iCount + 1;
			if (bComplete)
				kPlayer.SetMainCharacterIndex(1);
		}
		~SWorld()
		{
			kPlayer.Clear();
			kManager.Destroy();
			vecCharacters.clear();
			DestroyModelInstancePools();
		}
		CPythonCharacterManager                     kManager;
		CPythonPlayer                               kPlayer;
		std::vector<std::unique_ptr<CInstanceBase>> vecCharacters;
		bool                                        bComplete = false;
	};

	void PlayerUpdate(benchmark::State& rkState)
	{
		SWorld kWorld(int(rkState.range(0)));
		if (!kWorld.bComplete)
		{
			rkState.SkipWithError("no sample data");
			return;
		}
		const uint32_t c_dwFar = uint32_t(kWorld.vecCharacters.size());
		for (auto _ : rkState)
		{
			kWorld.kTimer.Advance();
			if (kWorld.kPlayer.GetReservedAction() != CPythonPlayer::RESERVED_ATTACK)
				kWorld.kPlayer.__OnPressInstance(c_dwFar, false, false);
			kWorld.kPlayer.Update();
		}
		rkState.SetItemsProcessed(rkState.iterations());
	}

	void CircleTargets(benchmark::State& rkState)
	{
		SWorld kWorld(int(rkState.range(0)));
		if (!kWorld.bComplete)
		{
			rkState.SkipWithError("no sample data");
			return;
		}
		CInstanceBase& rkMain = *kWorld.vecCharacters[0];
		std::vector<CInstanceBase*> vecTargets;
		for (auto _ : rkState)
		{
			vecTargets.clear();
			kWorld.kPlayer.__GetCircleTargets(rkMain, c_fRange, &vecTargets);
			benchmark::DoNotOptimize(vecTargets.data());
		}
		rkState.counters["targets"] = double(vecTargets.size());
		rkState.SetItemsProcessed(rkState.iterations() * rkState.range(0));
	}

	// The baseline: the same positions in a plain array, the range test and the sort.
	void PlainDistances(benchmark::State& rkState)
	{
		const int c_iCount = int(rkState.range(0));
		std::vector<std::pair<float, float>> vecPositions;
		for (int i = 1; i <= c_iCount; ++i)
			vecPositions.emplace_back(float((i % 32) * 120), float((i / 32) * 120));
		std::vector<std::pair<float, int>> vecFound;
		for (auto _ : rkState)
		{
			vecFound.clear();
			for (int i = 0; i < c_iCount; ++i)
			{
				const float c_fDistance = std::sqrt(vecPositions[i].first * vecPositions[i].first + vecPositions[i].second * vecPositions[i].second);
				if (c_fDistance < c_fRange)
					vecFound.emplace_back(c_fDistance, i);
			}
			std::stable_sort(vecFound.begin(), vecFound.end());
			benchmark::DoNotOptimize(vecFound.data());
		}
		rkState.SetItemsProcessed(rkState.iterations() * c_iCount);
	}
}

BENCHMARK(PlainDistances)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlayerUpdate)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(CircleTargets)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
