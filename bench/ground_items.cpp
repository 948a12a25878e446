// The ground items' frame over the sample bag model of the build's "locale" archive: 1000 landed
// and 50 falling items through CPythonItem::Update (ItemsUpdate) against the update and deform of
// as many instances of the same model alone (ThingsAlone), and GetCloseItem over those items
// (CloseItem) against a plain loop over their positions with the same distance (CloseLoop).
// Report the ratios ItemsUpdate / ThingsAlone and CloseItem / CloseLoop.
#include "game/ItemManager.h"
#include "game/PythonItem.h"
#include "model/GraphicThingInstance.h"
#include "tools/k4proto/ProtoWriter.h"

#include "bench/SampleMonsterWorld.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace
{
	constexpr int         c_iLanded  = 1000;
	constexpr int         c_iFalling = 50;
	constexpr uint32_t    c_dwVnum   = 27001;
	constexpr const char* c_szBag    = "d:/vesk work/item/etc/item_bag.gr2";

	struct SWorld : benchsupport::SSampleMonsterWorld
	{
		SWorld()
		{
			const std::string c_strLocale = std::string(K4_BINARY_DIR) + "/data/pack/locale";
			bReady = bReady && std::filesystem::exists(c_strLocale + ".pck") && kPacks.RegisterPack(c_strLocale.c_str(), "*");
			if (!bReady)
				return;
			CItemData* pk = kItems.FindOrCreateItemData(c_dwVnum);
			pk->SetRecord(ProtoWriter::MakeItem(c_dwVnum, "bag", "Kese", ITEM_TYPE_USE, 0));
			pk->SetFileNames("", "");	// no model of its own: the bag
			bReady = pk->GetDropModelThing() != nullptr;
			pkModel = pk->GetDropModelThing();
		}
		~SWorld()
		{
			kGround.Destroy();
			kItems.Destroy();
			CItemData::DestroyPool();
			bDestroyModelPools = true;
		}

		// The landed items on a grid, then the falling ones created now.
		void Fill()
		{
			for (int i = 0; i < c_iLanded; ++i)
				kGround.CreateItem(uint32_t(i + 1), c_dwVnum, float(i % 40) * 100.0f, float(i / 40) * 100.0f, 0.0f, false);
			dwFallStart = kTimer.GetMilliseconds();
			for (int i = 0; i < c_iFalling; ++i)
				kGround.CreateItem(uint32_t(c_iLanded + i + 1), c_dwVnum, float(i) * 50.0f, 5000.0f, 0.0f, true);
		}

		CItemManager   kItems;
		CPythonItem    kGround;
		CGraphicThing* pkModel     = nullptr;
		uint32_t       dwFallStart = 0;
	};

	void ItemsUpdate(benchmark::State& rkState)
	{
		SWorld kWorld;
		if (!kWorld.bReady)
		{
			rkState.SkipWithError("no sample data");
			return;
		}
		kWorld.Fill();
		bool bOdd = false;
		for (auto _ : rkState)
		{
			// The falling items stay in the air: the clock swings between 100 and 200 ms of the fall.
			kWorld.kTimer.ResetTime();
			kWorld.kTimer.AdjustTime(kWorld.dwFallStart + (bOdd ? 200 : 100));
			bOdd = !bOdd;
			kWorld.kGround.Update(0, 0);
		}
		rkState.SetItemsProcessed(rkState.iterations() * (c_iLanded + c_iFalling));
	}

	void ThingsAlone(benchmark::State& rkState)
	{
		SWorld kWorld;
		if (!kWorld.bReady)
		{
			rkState.SkipWithError("no sample data");
			return;
		}
		std::vector<std::unique_ptr<CGraphicThingInstance>> vecThings;
		for (int i = 0; i < c_iLanded + c_iFalling; ++i)
		{
			auto pk = std::make_unique<CGraphicThingInstance>();
			pk->ReserveModelThing(1);
			pk->ReserveModelInstance(1);
			pk->RegisterModelThing(0, kWorld.pkModel);
			pk->SetModelInstance(0, 0, 0);
			pk->SetPosition(float(i % 40) * 100.0f, float(i / 40) * -100.0f, 0.0f);
			pk->UpdateTransform();
			vecThings.push_back(std::move(pk));
		}
		for (auto _ : rkState)
			for (auto& rpk : vecThings)
			{
				rpk->Deform();
				rpk->Update();
			}
		rkState.SetItemsProcessed(rkState.iterations() * (c_iLanded + c_iFalling));
		vecThings.clear();
	}

	std::vector<SVector3> Queries()
	{
		std::mt19937 kRng(5);
		std::vector<SVector3> vec;
		for (int i = 0; i < 256; ++i)
			vec.emplace_back(float(kRng() % 4000), float(kRng() % 2500), 0.0f);
		return vec;
	}

	void CloseItem(benchmark::State& rkState)
	{
		SWorld kWorld;
		if (!kWorld.bReady)
		{
			rkState.SkipWithError("no sample data");
			return;
		}
		kWorld.Fill();
		const std::vector<SVector3> c_vecQueries = Queries();
		size_t uAt = 0;
		for (auto _ : rkState)
		{
			uint32_t dwVID = 0;
			benchmark::DoNotOptimize(kWorld.kGround.GetCloseItem(c_vecQueries[uAt++ % c_vecQueries.size()], &dwVID, 300));
			benchmark::DoNotOptimize(dwVID);
		}
	}

	void CloseLoop(benchmark::State& rkState)
	{
		SWorld kWorld;
		if (!kWorld.bReady)
		{
			rkState.SkipWithError("no sample data");
			return;
		}
		kWorld.Fill();
		std::vector<std::pair<uint32_t, SVector3>> vecPositions;
		for (const auto& c_rkPair : kWorld.kGround.GetItemMap())
			vecPositions.emplace_back(c_rkPair.first, c_rkPair.second->v3EndPosition);
		const std::vector<SVector3> c_vecQueries = Queries();
		size_t uAt = 0;
		for (auto _ : rkState)
		{
			const SVector3& c_rk = c_vecQueries[uAt++ % c_vecQueries.size()];
			uint32_t dwBest = 0xFFFFFFFF, dwVID = 0;
			for (const auto& c_rkPair : vecPositions)
			{
				const uint32_t c_dw = CPythonItem::GetApproximateDistance(int64_t(c_rk.x) - int64_t(c_rkPair.second.x),
				                                                          int64_t(c_rk.y) + int64_t(c_rkPair.second.y));
				if (c_dw <= dwBest)
				{
					dwBest = c_dw;
					dwVID  = c_rkPair.first;
				}
			}
			benchmark::DoNotOptimize(dwVID);
		}
	}
}

BENCHMARK(ThingsAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(ItemsUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(CloseLoop)->Unit(benchmark::kNanosecond);
BENCHMARK(CloseItem)->Unit(benchmark::kNanosecond);
