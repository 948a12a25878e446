// A long "item_list.txt" (200000 lines of new vnums, in a shuffled order) read into the item table
// (ItemListLoad) against reading the same file through the same text reader and splitting every
// line, without the table (ItemListRead), in one run: the ratio of the two lines is what the
// table costs over the file itself, and it stays a small constant however long the list grows.
#include "BenchSupport.h"

#include "base/MappedFile.h"
#include "base/MemoryTextFileLoader.h"
#include "game/ItemManager.h"
#include "game/PackTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <random>

namespace
{
	enum { LIST_LINES = 200000 };

	struct SWorld
	{
		SWorld()
		{
			benchsupport::MakePackKeys(kKeys);
			benchsupport::EnterScratchFolder("k4_bench_item_list", true);
			std::vector<uint32_t> kVnums(LIST_LINES);
			std::iota(kVnums.begin(), kVnums.end(), 10u);
			std::shuffle(kVnums.begin(), kVnums.end(), std::mt19937(5));
			std::ofstream kOut("item_list.txt", std::ios::binary);
			for (uint32_t dwVnum : kVnums)
			{
				char szLine[96];
				std::snprintf(szLine, sizeof(szLine), "%u\tETC\ticon/item/%05u.tga\n", dwVnum, dwVnum % 100000);
				kOut << szLine;
			}
			bWritten = bool(kOut.flush());
			// A first load here: the definitions' pool then outlives this world at exit.
			bLoaded = bWritten && kItemManager.LoadItemList("item_list.txt");
		}
		~SWorld() { benchsupport::DropPackKeys(kKeys); }

		SPackKeySet      kKeys;
		CUldaPackManager kPacks;
		CItemManager     kItemManager;
		bool             bWritten = false;
		bool             bLoaded  = false;
	};

	SWorld& World()
	{
		static SWorld s_kWorld;
		return s_kWorld;
	}

	void ItemListLoad(benchmark::State& rkState)
	{
		SWorld& w = World();
		for (auto _ : rkState)
		{
			w.kItemManager.Destroy();
			if (!w.bLoaded || !w.kItemManager.LoadItemList("item_list.txt") || w.kItemManager.GetItemMap().size() != LIST_LINES)
			{
				rkState.SkipWithError("the item list did not load");
				break;
			}
		}
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * LIST_LINES);
	}

	// The file alone: mapped, split into lines and fields, the vnum of each line read.
	void ItemListRead(benchmark::State& rkState)
	{
		SWorld& w = World();
		for (auto _ : rkState)
		{
			CMappedFile kFile;
			CMemoryTextFileLoader kText;
			if (!w.bWritten || !OpenPackText("item_list.txt", kFile, &kText))
			{
				rkState.SkipWithError("the item list cannot be read");
				break;
			}
			TTokenVector kTokens;
			uint64_t qwSum = 0;
			for (uint32_t i = 0; i < kText.GetLineCount(); ++i)
				if (kText.SplitLine(i, kTokens, "\t") && !kTokens.empty())
					qwSum += std::strtoul(kTokens[0].c_str(), nullptr, 10);
			benchmark::DoNotOptimize(qwSum);
		}
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * LIST_LINES);
	}
}

BENCHMARK(ItemListLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(ItemListRead)->Unit(benchmark::kMillisecond);
