// The item, monster and skill tables' lookups against plain containers of the same keys, in one
// run: exact lookups of random present keys (Items/Monsters against SortedVector and UnorderedMap
// of the same vnums; Skills against SkillSortedVector and SkillUnorderedMap of the same skill
// indices), and lookups that fall into one of 50 range items (ItemRanges against
// RangeWalk, the same walk over a plain vector). Compare the times of each group's lines.
#include "BenchSupport.h"

#include "base/LZObject.h"
#include "game/ItemManager.h"
#include "game/PythonNonPlayer.h"
#include "game/PythonSkill.h"
#include "tools/k4proto/ProtoWriter.h"
#include "tools/k4proto/SkillFiles.h"

#include <algorithm>
#include <random>
#include <unordered_map>

namespace
{
	// QUERIES keys are drawn before timing starts and each iteration looks all of them up, so a
	// reported time covers 4096 lookups, not one. RANGE_SPAN is how many vnums a range item
	// covers, its start included.
	enum { TABLE_SIZE = 20000, RANGE_ITEMS = 50, RANGE_SPAN = 10, SKILLS = 200, QUERIES = 4096 };

	// The data shared by all the benchmarks here. The plain containers hold pointers into kVnums
	// and kSkillIndices, so those two vectors must not grow, and the object must not be copied,
	// once the constructor has filled them.
	struct SWorld
	{
		SWorld()
		{
			// The keys come first because the item and mob table keys are derived from them
			// further down.
			benchsupport::MakePackKeys(kKeys);
			benchsupport::EnterScratchFolder("k4_bench_game_tables", true);
			// The fixed seed gives the same vnums and queries on each run, so times of different
			// runs stay comparable.
			std::mt19937 kRng(11);
			std::vector<SItemTable> kItems;
			std::vector<TMobTable>  kMobs;
			uint32_t dwVnum = 100;
			for (uint32_t i = 0; i < TABLE_SIZE; ++i)
			{
				// Steps of 1 to 20 keep the vnums unique and ascending but with gaps. kSorted
				// relies on this order, as nothing sorts it later.
				dwVnum += 1 + kRng() % 20;
				kVnums.push_back(dwVnum);
				kItems.push_back(ProtoWriter::MakeItem(dwVnum, "item", "item", ITEM_TYPE_USE, 0));
				kMobs.push_back(ProtoWriter::MakeMob(dwVnum, "mob", 0, 0, 1, 0, 0));
			}
			// The range items lie above every exact vnum, RANGE_SPAN apart.
			for (uint32_t i = 0; i < RANGE_ITEMS; ++i)
			{
				// With a last exact vnum of 200000 the range items start at 200100, 200200 and so
				// on, 100 apart. Each covers ten numbers, such as 200100 to 200109, so no two
				// ranges overlap.
				SItemTable kRange = ProtoWriter::MakeItem(dwVnum + 100 + i * 100, "range", "range", ITEM_TYPE_USE, 0);
				kRange.dwVnumRange = RANGE_SPAN;
				kRangeStarts.push_back(kRange.dwVnum);
				kItems.push_back(kRange);
			}
			uint32_t adwItemKey[4], adwMobKey[4];
			ProtoWriter::ItemTableKey(kKeys, adwItemKey);
			ProtoWriter::MobTableKey(kKeys, adwMobKey);
			std::string strItems, strMobs, strError;
			ProtoWriter::ItemProtoBytes(kItems, ProtoWriter::ITEM_PROTO_EXTENDED, adwItemKey, &strItems);
			ProtoWriter::MobProtoBytes(kMobs, adwMobKey, &strMobs);
			ProtoWriter::WriteFile("item_proto", strItems, &strError);
			ProtoWriter::WriteFile("mob_proto", strMobs, &strError);
			// The && stops at the first failure, so one table that does not load makes Items,
			// Monsters and ItemRanges all skip.
			bLoaded = kItemManager.LoadItemTable("item_proto") && kNonPlayer.LoadNonPlayerData("mob_proto");

			for (uint32_t i = 0; i < QUERIES; ++i)
			{
				// Taken from the present vnums, so each of these lookups is a hit; the same vnum
				// may come up more than once.
				kQueries.push_back(kVnums[kRng() % kVnums.size()]);
				// The offset is 1 to 9, never 0: the start itself would be found as an exact vnum
				// and not exercise the range search. For a start of 200100 the queries run from
				// 200101 to 200109.
				kRangeQueries.push_back(kRangeStarts[kRng() % RANGE_ITEMS] + 1 + kRng() % (RANGE_SPAN - 1));
			}
			// The loop variable has to be a reference, because its address is stored: it must be
			// that of the element in kVnums, not of a copy that ends with the loop pass. Walking
			// in ascending order leaves kSorted ready for a binary search.
			for (const uint32_t& c_rdwVnum : kVnums)
			{
				kSorted.push_back({c_rdwVnum, &c_rdwVnum});
				kUnordered.emplace(c_rdwVnum, &c_rdwVnum);
			}

			// The skill table: SKILLS definitions at scattered indices, registered from memory.
			std::vector<SSkillDescRecord> kSkills;
			uint32_t dwSkill = 0;
			for (uint32_t i = 0; i < SKILLS; ++i)
			{
				// Steps of 1 to 5 spread 200 unique indices over at most 1000 numbers, again
				// ascending for the binary search.
				dwSkill += 1 + kRng() % 5;
				SSkillDescRecord kRecord;
				kRecord.dwIndex = dwSkill;
				kRecord.strJob  = "WARRIOR";
				kRecord.strName = "skill";
				kRecord.strIcon = "skill";
				kSkills.push_back(kRecord);
				kSkillIndices.push_back(dwSkill);
			}
			const std::string c_strSkillDesc = WriteSkillDesc(kSkills);
			// The count is checked as well as the result: the indices are all different, so a
			// smaller map means that records were dropped and some queries would time misses.
			bSkillsLoaded = kSkill.RegisterSkillDescFromMemory("SkillDesc.txt", c_strSkillDesc.data(), uint32_t(c_strSkillDesc.size()))
			             && kSkill.GetSkillDataMap().size() == SKILLS;
			for (uint32_t i = 0; i < QUERIES; ++i)
				kSkillQueries.push_back(kSkillIndices[kRng() % kSkillIndices.size()]);
			for (const uint32_t& c_rdwIndex : kSkillIndices)
			{
				kSkillSorted.push_back({c_rdwIndex, &c_rdwIndex});
				kSkillUnordered.emplace(c_rdwIndex, &c_rdwIndex);
			}
		}
		// The body runs before the members are destroyed, so kKeys is still alive here.
		~SWorld() { benchsupport::DropPackKeys(kKeys); }

		SPackKeySet                      kKeys;
		CUldaPackManager                 kPacks;
		CLZO                             kLZO;
		CItemManager                     kItemManager;
		CPythonNonPlayer                 kNonPlayer;
		CPythonSkill                     kSkill;
		bool                             bLoaded = false;
		bool                             bSkillsLoaded = false;
		std::vector<uint32_t>            kVnums, kRangeStarts, kQueries, kRangeQueries;
		std::vector<uint32_t>            kSkillIndices, kSkillQueries;
		std::vector<std::pair<uint32_t, const void*>>           kSorted, kSkillSorted;
		std::unordered_map<uint32_t, const void*>               kUnordered, kSkillUnordered;
	};

	SWorld& World()
	{
		// Built on the first call, whichever benchmark makes it. Each benchmark calls World()
		// ahead of its timed loop, so the set-up is not measured.
		static SWorld s_kWorld;
		return s_kWorld;
	}

	void Items(benchmark::State& rkState)
	{
		SWorld& w = World();
		// An error reported before the loop makes the loop run no iterations, so no return is
		// needed.
		if (!w.bLoaded)
			rkState.SkipWithError("the tables did not load");
		for (auto _ : rkState)
			for (uint32_t v : w.kQueries)
			{
				CItemData* pkData = nullptr;
				w.kItemManager.GetItemDataPointer(v, &pkData);
				// Makes the result count as used, so that the compiler cannot drop the lookup.
				benchmark::DoNotOptimize(pkData);
			}
		// Gives lookups per second, which can be compared between groups directly.
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * QUERIES);
	}

	void Monsters(benchmark::State& rkState)
	{
		SWorld& w = World();
		if (!w.bLoaded)
			rkState.SkipWithError("the tables did not load");
		// The mob table was built from the same vnums as the item table, so the item queries serve
		// here too.
		for (auto _ : rkState)
			for (uint32_t v : w.kQueries)
				benchmark::DoNotOptimize(w.kNonPlayer.GetTable(v));
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * QUERIES);
	}

	void SortedVector(benchmark::State& rkState)
	{
		SWorld& w = World();
		for (auto _ : rkState)
			for (uint32_t v : w.kQueries)
			{
				// lower_bound gives the first entry not below v, which may be a larger key or the
				// end; the line after it therefore checks both before taking the value. 20000
				// entries need about 15 comparisons.
				const auto c_it = std::lower_bound(w.kSorted.begin(), w.kSorted.end(), v,
				                                   [](const std::pair<uint32_t, const void*>& e, uint32_t k) { return e.first < k; });
				benchmark::DoNotOptimize(c_it != w.kSorted.end() && c_it->first == v ? c_it->second : nullptr);
			}
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * QUERIES);
	}

	void UnorderedMap(benchmark::State& rkState)
	{
		SWorld& w = World();
		for (auto _ : rkState)
			for (uint32_t v : w.kQueries)
			{
				const auto c_it = w.kUnordered.find(v);
				benchmark::DoNotOptimize(c_it != w.kUnordered.end() ? c_it->second : nullptr);
			}
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * QUERIES);
	}

	void Skills(benchmark::State& rkState)
	{
		SWorld& w = World();
		if (!w.bSkillsLoaded)
			rkState.SkipWithError("the skill table did not load");
		for (auto _ : rkState)
			for (uint32_t v : w.kSkillQueries)
			{
				const CPythonSkill::SSkillData* pkData = nullptr;
				w.kSkill.GetSkillData(v, &pkData);
				benchmark::DoNotOptimize(pkData);
			}
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * QUERIES);
	}

	void SkillSortedVector(benchmark::State& rkState)
	{
		SWorld& w = World();
		for (auto _ : rkState)
			for (uint32_t v : w.kSkillQueries)
			{
				// The same search as in SortedVector, but over 200 entries, which takes about 8
				// comparisons.
				const auto c_it = std::lower_bound(w.kSkillSorted.begin(), w.kSkillSorted.end(), v,
				                                   [](const std::pair<uint32_t, const void*>& e, uint32_t k) { return e.first < k; });
				benchmark::DoNotOptimize(c_it != w.kSkillSorted.end() && c_it->first == v ? c_it->second : nullptr);
			}
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * QUERIES);
	}

	void SkillUnorderedMap(benchmark::State& rkState)
	{
		SWorld& w = World();
		for (auto _ : rkState)
			for (uint32_t v : w.kSkillQueries)
			{
				const auto c_it = w.kSkillUnordered.find(v);
				benchmark::DoNotOptimize(c_it != w.kSkillUnordered.end() ? c_it->second : nullptr);
			}
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * QUERIES);
	}

	void ItemRanges(benchmark::State& rkState)
	{
		SWorld& w = World();
		if (!w.bLoaded)
			rkState.SkipWithError("the tables did not load");
		// No query equals a stored vnum, so an answer can only come from the range a query falls
		// into.
		for (auto _ : rkState)
			for (uint32_t v : w.kRangeQueries)
			{
				CItemData* pkData = nullptr;
				w.kItemManager.GetItemDataPointer(v, &pkData);
				benchmark::DoNotOptimize(pkData);
			}
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * QUERIES);
	}

	// The same answer from a plain vector: a binary search for the exact vnum (a miss), then the
	// walk over the range items in load order.
	void RangeWalk(benchmark::State& rkState)
	{
		SWorld& w = World();
		for (auto _ : rkState)
			for (uint32_t v : w.kRangeQueries)
			{
				// kSorted holds the exact vnums only and the queries lie above them all, so this
				// search ends at end() and the walk below does the rest.
				const auto c_it = std::lower_bound(w.kSorted.begin(), w.kSorted.end(), v,
				                                   [](const std::pair<uint32_t, const void*>& e, uint32_t k) { return e.first < k; });
				const void* c_pv = c_it != w.kSorted.end() && c_it->first == v ? c_it->second : nullptr;
				// Stops at the first range that holds v. Both bounds leave out their end value: a
				// start of 200100 matches 200101 to 200109, but neither 200100 nor 200110. The sum
				// is made in 64 bits so that a start near the top of uint32_t cannot wrap round.
				for (size_t i = 0; !c_pv && i < w.kRangeStarts.size(); ++i)
					if (w.kRangeStarts[i] < v && uint64_t(v) < uint64_t(w.kRangeStarts[i]) + RANGE_SPAN)
						c_pv = &w.kRangeStarts[i];
				benchmark::DoNotOptimize(c_pv);
			}
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * QUERIES);
	}
}

BENCHMARK(Items);
BENCHMARK(Monsters);
BENCHMARK(SortedVector);
BENCHMARK(UnorderedMap);
BENCHMARK(Skills);
BENCHMARK(SkillSortedVector);
BENCHMARK(SkillUnorderedMap);
BENCHMARK(ItemRanges);
BENCHMARK(RangeWalk);
