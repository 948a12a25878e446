// Reading every entry of a generated 64 MiB archive through CUldaPackManager, against the floor
// of the same work done straight from memory (XChaCha20 and ZSTD_decompressDCtx for the
// compressed and enciphered archive, a copy for the plain one). The digest check is the reader's
// own extra work; BM_FloorDigest* adds it to the floor for comparison. Compare the rates of a
// run with each other, never with fixed numbers.
#include "base/LZObject.h"
#include "base/MappedFile.h"
#include "base/PackFile.h"
#include "base/PackKeys.h"
#include "base/UldaPackManager.h"

#include "platform/File.h"
#include "tools/packwriter/PackWriter.h"

#include <benchmark/benchmark.h>
#include <sodium.h>
#include <zstd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
	constexpr size_t c_uTotal     = 64u << 20;
	constexpr size_t c_uEntrySize = 48u << 10;	// most entries are below the pool's 64 KiB

	// One archive entry as it lies in the file, kept in memory with what is needed to decode it
	// without the manager: the nonce for deciphering and the unpacked size for checking the
	// result.
	struct SStored
	{
		std::string          strName;
		std::vector<uint8_t> kStored;
		uint32_t             dwUnpacked;
		uint8_t              abyNonce[24];
	};

	struct SBenchData
	{
		SPackKeySet                       kKeys;
		std::unique_ptr<CUldaPackManager> pkManager;
		std::vector<std::string>          kNames;
		std::vector<SStored>              kCompressed;	// the stored bytes of the first archive
		std::vector<SStored>              kPlain;
	};

	// Text-like bytes that zstd shrinks about threefold.
	std::vector<uint8_t> EntryBytes(uint32_t dwSeed, size_t uSize)
	{
		static const char* const c_aszWords[] = {"texture", "model", "bone", "alpha", "effect", "sound ", "{ ",
		                                         "} ", "0.125 ", "-3.5 ", "\n", "\t", "name ", "list ", "motion "};
		std::vector<uint8_t> k;
		k.reserve(uSize);
		// The generator is seeded from the entry number alone, so each run builds the same
		// contents and the unsigned arithmetic simply wraps.
		uint32_t x = dwSeed * 2654435761u + 1;
		while (k.size() < uSize)
		{
			x = x * 1664525u + 1013904223u;
			// The word comes from the upper bits, since the low bits of such a generator repeat
			// after a few steps. The 15 must match the number of words in the table.
			const char* c_sz = c_aszWords[(x >> 16) % 15];
			k.insert(k.end(), c_sz, c_sz + std::strlen(c_sz));
			// The low four bits pass through all 16 values in turn, so a digit follows every
			// sixteenth word and breaks up the repetition.
			if ((x & 0xF) == 0)
				k.push_back(uint8_t('0' + (x >> 8) % 10));
		}
		// The last word may overshoot the size by a few bytes, which are cut off here.
		k.resize(uSize);
		return k;
	}

	SBenchData& Data()
	{
		// The initialiser of a function static runs once even when several benchmark threads
		// arrive together; the others wait for it. The object is never deleted, so the key set
		// whose address goes to SetPackKeySource stays valid until exit.
		static SBenchData* s_pkData = [] {
			auto* pk = new SBenchData;
			InitSodiumOnce();
			GeneratePackKeySet(pk->kKeys);
			SetPackKeySource(&pk->kKeys);
			// Static because std::atexit takes a plain function pointer, so the lambda below can't
			// capture. It is constructed before the handler is registered and therefore destroyed
			// after the handler has run.
			static std::string s_strDir = (std::filesystem::temp_directory_path() / "k4bench_pack").string();
			const std::string& strDir = s_strDir;
			std::filesystem::create_directories(strDir);
			std::atexit([] {
				std::error_code ec;
				std::filesystem::remove_all(s_strDir, ec);	// the archives stay mapped until exit
			});

			for (int iArchive = 0; iArchive < 2; ++iArchive)
			{
				uint8_t byFlags = iArchive == 0 ? (PACK_FLAG_COMPRESSED | PACK_FLAG_ENCIPHERED) : 0;
				std::vector<uint8_t> kFile(PACK_HEADER_SIZE, 0), kIndex;
				std::vector<SStored>& rkStored = iArchive == 0 ? pk->kCompressed : pk->kPlain;
				// 64 MiB / 48 KiB is 1365.3, so i runs from 0 to 1365 and gives 1366 entries.
				// Their sizes go from 49152 down to 43152 bytes (i % 7 == 6), which leaves the
				// real total somewhat under 64 MiB.
				for (uint32_t i = 0; i * c_uEntrySize < c_uTotal; ++i)
				{
					std::vector<uint8_t> kBytes = EntryBytes(i, c_uEntrySize - (i % 7) * 1000);
					SPackRecord kRecord;
					// The prefix keeps the names of the two archives apart, as both are registered
					// with the same manager.
					kRecord.strName = (iArchive == 0 ? "z/" : "p/") + std::to_string(i) + ".txt";
					StorePackEntryData(kFile, kBytes.data(), kBytes.size(), byFlags, 3, pk->kKeys, kRecord);
					AppendPackRecord(kIndex, kRecord);
					SStored kCopy;
					kCopy.strName = kRecord.strName;
					// The copy runs to the end of kFile, so it must be taken before the next entry
					// is appended.
					kCopy.kStored.assign(kFile.begin() + long(kRecord.qwDataOffset), kFile.end());
					kCopy.dwUnpacked = kRecord.dwUnpackedSize;
					std::memcpy(kCopy.abyNonce, kRecord.abyNonce, 24);
					rkStored.push_back(std::move(kCopy));
				}
				SealPack(kFile, kIndex, uint32_t(rkStored.size()), pk->kKeys);
				std::string strKey = strDir + (iArchive == 0 ? "/zstd" : "/plain");
				platform::WriteFileAtomic((strKey + ".pck").c_str(), kFile.data(), kFile.size());
				if (!pk->pkManager)
					pk->pkManager = std::make_unique<CUldaPackManager>();
				if (!pk->pkManager->RegisterPack(strKey.c_str(), ""))
					std::abort();
			}
			pk->pkManager->SetSearchMode(PACK_SEARCH_PACK_FIRST);
			return pk;
		}();
		return *s_pkData;
	}

	// The thread's share of the entries.
	template <typename TFn>
	void ForShare(benchmark::State& rkState, const std::vector<SStored>& c_rkEntries, TFn&& rkFn)
	{
		size_t uBytes = 0;
		for (auto _ : rkState)
		{
			// Thread t of n takes entries t, t + n, t + 2n and so on: with 4 threads, thread 1
			// reads 1, 5, 9. The shares don't overlap and together cover the list once per
			// iteration.
			for (size_t i = size_t(rkState.thread_index()); i < c_rkEntries.size(); i += size_t(rkState.threads()))
			{
				rkFn(c_rkEntries[i]);
				// Unpacked bytes are counted for both archives, so compressed and plain rates
				// share one unit.
				uBytes += c_rkEntries[i].dwUnpacked;
			}
		}
		rkState.SetBytesProcessed(int64_t(uBytes));
	}

	void ReadThroughManager(benchmark::State& rkState, const std::vector<SStored>& c_rkEntries)
	{
		CUldaPackManager& rkManager = *Data().pkManager;
		ForShare(rkState, c_rkEntries, [&](const SStored& c_rkEntry) {
			CMappedFile kFile;
			const void* c_pvData = nullptr;
			// A failed read ends the run, as it would otherwise count as a very fast one.
			if (!rkManager.Get(kFile, c_rkEntry.strName.c_str(), &c_pvData))
				std::abort();
			benchmark::DoNotOptimize(c_pvData);
		});
	}

	void Floor(benchmark::State& rkState, const std::vector<SStored>& c_rkEntries, bool bDigest)
	{
		// Each benchmark thread runs Floor itself, so context and buffers are unshared, and their
		// allocation stays outside the timed loop.
		ZSTD_DCtx* pkContext = ZSTD_createDCtx();
		std::vector<uint8_t> kScratch(c_uEntrySize * 2), kOut(c_uEntrySize);
		uint8_t abyKey[32];
		ForShare(rkState, c_rkEntries, [&](const SStored& c_rkEntry) {
			if (bDigest)
			{
				uint8_t abyDigest[32];
				// The digest covers the stored bytes, before deciphering and unpacking.
				crypto_generichash(abyDigest, 32, c_rkEntry.kStored.data(), c_rkEntry.kStored.size(), nullptr, 0);
				benchmark::DoNotOptimize(abyDigest);
			}
			// The plain list is recognised by its address, so callers must pass the vector inside
			// Data() and not a copy of it.
			if (&c_rkEntries == &Data().kPlain)
			{
				std::memcpy(kOut.data(), c_rkEntry.kStored.data(), c_rkEntry.kStored.size());
				benchmark::DoNotOptimize(kOut.data());
				return;
			}
			// The key is built and wiped for each entry, so that cost is part of the floor.
			BuildPackKey(abyKey);
			crypto_stream_xchacha20_xor(kScratch.data(), c_rkEntry.kStored.data(), c_rkEntry.kStored.size(),
			                            c_rkEntry.abyNonce, abyKey);
			sodium_memzero(abyKey, sizeof(abyKey));
			// The stream cipher keeps the length, so the stored size is also the size of the
			// compressed input. kOut just holds the largest entry, 49152 bytes.
			size_t uDone = ZSTD_decompressDCtx(pkContext, kOut.data(), kOut.size(), kScratch.data(), c_rkEntry.kStored.size());
			if (ZSTD_isError(uDone) || uDone != c_rkEntry.dwUnpacked)
				std::abort();
		});
		ZSTD_freeDCtx(pkContext);
	}

	// Data() is evaluated as an argument, so building the archives on first use falls before the
	// timed loop.
	void BM_ReaderCompressed(benchmark::State& s)      { ReadThroughManager(s, Data().kCompressed); }
	void BM_FloorCompressed(benchmark::State& s)       { Floor(s, Data().kCompressed, false); }
	void BM_FloorDigestCompressed(benchmark::State& s) { Floor(s, Data().kCompressed, true); }
	void BM_ReaderPlain(benchmark::State& s)           { ReadThroughManager(s, Data().kPlain); }
	void BM_FloorPlain(benchmark::State& s)            { Floor(s, Data().kPlain, false); }
	void BM_FloorDigestPlain(benchmark::State& s)      { Floor(s, Data().kPlain, true); }
}

BENCHMARK(BM_FloorCompressed)->Threads(1)->Threads(2)->Threads(4)->UseRealTime()->MinTime(0.5);
// The digest floors run on one thread only; compare them with the single-thread results of the
// others.
BENCHMARK(BM_FloorDigestCompressed)->Threads(1)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_ReaderCompressed)->Threads(1)->Threads(2)->Threads(4)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_FloorPlain)->Threads(1)->Threads(2)->Threads(4)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_FloorDigestPlain)->Threads(1)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_ReaderPlain)->Threads(1)->Threads(2)->Threads(4)->UseRealTime()->MinTime(0.5);
