// Decoding a three-minute OGG stored in an archive, read through the pack manager into the sound
// file registry and decoded through our file system (BM_SoundFromPack), against libsndfile over a
// plain memory reader of the same bytes (BM_FloorMemory). Compare the two rates of one run.
#include "sound/SoundData.h"
#include "sound/SoundFileSystem.h"

#include "base/PackKeys.h"
#include "base/UldaPackManager.h"
#include "tools/k4sound/SoundWriter.h"
#include "tools/packwriter/PackWriter.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
	// Encodes a generated stereo tone to OGG once, keeps those bytes in memory and also stores
	// them compressed and enciphered in a temporary pack. Both benchmarks share this data through
	// Data(), which builds it on the first call. One takes the pack path in each iteration: read,
	// register under a name, decode by that name, unregister. The other hands the kept bytes to
	// libsndfile through a set of memory callbacks. Failed setup or decoding aborts the program,
	// so no rate is reported for partial work.
	struct SBenchData
	{
		SPackKeySet                       kKeys;
		std::unique_ptr<CUldaPackManager> pkManager;
		std::vector<uint8_t>              kOgg;
		SSoundFileSystem                  kVfs;
	};

	SBenchData& Data()
	{
		// The object is never deleted, so the key set and file system inside it keep their
		// addresses for the whole process, as the pointer given to SetPackKeySource requires.
		static SBenchData* s_pkData = [] {
			auto* pk = new SBenchData;
			InitSodiumOnce();
			GeneratePackKeySet(pk->kKeys);
			SetPackKeySource(&pk->kKeys);
			SoundWriter::STone kTone;
			kTone.fFrequency = 330.0f;
			kTone.fAmplitude = 0.4f;
			kTone.fSeconds = 180.0f;
			kTone.dwRate = 44100;
			kTone.dwChannels = 2;
			if (!SoundWriter::WriteTone(kTone, SoundWriter::FORMAT_OGG, pk->kOgg))
				std::abort();
			static std::string s_strDir = (std::filesystem::temp_directory_path() / "k4bench_sound").string();
			std::filesystem::create_directories(s_strDir);
			// Registered after s_strDir is constructed, so at exit the handler runs before that
			// string is destroyed. Being static, the string needs no capture.
			std::atexit([] {
				std::error_code ec;
				std::filesystem::remove_all(s_strDir, ec);
			});
			CPackWriter kWriter(pk->kKeys);
			std::string strError;
			if (!kWriter.AddEntry("sound/bench.ogg", pk->kOgg.data(), pk->kOgg.size(), PACK_FLAG_COMPRESSED | PACK_FLAG_ENCIPHERED, &strError) ||
			    !kWriter.Write((s_strDir + "/sound.pck").c_str(), &strError))
				std::abort();
			pk->pkManager = std::make_unique<CUldaPackManager>();
			// The pack is registered by its path without the ".pck" that it was written with.
			if (!pk->pkManager->RegisterPack((s_strDir + "/sound").c_str(), ""))
				std::abort();
			pk->pkManager->SetSearchMode(PACK_SEARCH_PACK_FIRST);
			InitSoundFileSystem(&pk->kVfs);
			return pk;
		}();
		return *s_pkData;
	}

	void BM_SoundFromPack(benchmark::State& rkState)
	{
		SBenchData& rk = Data();
		std::vector<int16_t> kSamples;
		for (auto _ : rkState)
		{
			TSoundFileBytes kBytes;
			if (!ReadSoundFileBytes("sound/bench.ogg", kBytes))
				std::abort();
			// The decoder is given only a name, so the bytes have to be registered before
			// DecodeAll and stay so until it returns.
			RegisterSoundFileBytes("sound/bench.ogg", kBytes);
			uint32_t dwChannels = 0, dwRate = 0;
			if (platform::audio::CDecoder::DecodeAll(&rk.kVfs, "sound/bench.ogg", kSamples, &dwChannels, &dwRate,
			                                         platform::audio::CDecoder::MAX_DECODED_BYTES, nullptr) != platform::audio::RESULT_SUCCESS)
				std::abort();
			UnregisterSoundFileBytes("sound/bench.ogg");
			benchmark::DoNotOptimize(kSamples.data());
		}
		rkState.SetBytesProcessed(int64_t(rkState.iterations()) * int64_t(kSamples.size() * sizeof(int16_t)));
	}

	// libsndfile over the bytes in memory, read to the end in the same chunk size.
	struct SMemory { const std::vector<uint8_t>* pk; sf_count_t i; };
	sf_count_t MemLength(void* pv) { return sf_count_t(static_cast<SMemory*>(pv)->pk->size()); }
	sf_count_t MemTell(void* pv) { return static_cast<SMemory*>(pv)->i; }
	// Any position from 0 to the length itself is accepted. In 1000 bytes, SEEK_END with -10 gives
	// 990, while +1 returns -1 and leaves the position as it was.
	sf_count_t MemSeek(sf_count_t iOffset, int iWhence, void* pv)
	{
		SMemory* p = static_cast<SMemory*>(pv);
		const sf_count_t iBase = iWhence == SEEK_CUR ? p->i : (iWhence == SEEK_END ? MemLength(pv) : 0);
		if (iBase + iOffset < 0 || iBase + iOffset > MemLength(pv))
			return -1;
		return p->i = iBase + iOffset;
	}
	sf_count_t MemRead(void* pvDst, sf_count_t iCount, void* pv)
	{
		SMemory* p = static_cast<SMemory*>(pv);
		// Clamps to what is left, so a read at the end returns 0. MemSeek never lets the position
		// pass the length, which keeps the remainder from going negative.
		const sf_count_t n = std::min(iCount, MemLength(pv) - p->i);
		std::memcpy(pvDst, p->pk->data() + p->i, size_t(n));
		p->i += n;
		return n;
	}
	// Fills the write slot of the callback table; the file is opened for reading only.
	sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }

	void BM_FloorMemory(benchmark::State& rkState)
	{
		SBenchData& rk = Data();
		std::vector<int16_t> kSamples;
		// Room for 4096 frames of two channels, matching the tone; more channels would need a
		// larger buffer, since sf_readf_short counts frames, not samples.
		std::vector<int16_t> kChunk(4096 * 2);
		for (auto _ : rkState)
		{
			SMemory kMemory{&rk.kOgg, 0};
			SF_VIRTUAL_IO kIo = {MemLength, MemSeek, MemRead, MemWrite, MemTell};
			SF_INFO kInfo;
			// libsndfile expects the format field to be zero when a file is opened for reading.
			std::memset(&kInfo, 0, sizeof(kInfo));
			SNDFILE* pkSnd = sf_open_virtual(&kIo, SFM_READ, &kInfo, &kMemory);
			if (!pkSnd)
				std::abort();
			// Clearing keeps the capacity, so later iterations append without growing the vector
			// again.
			kSamples.clear();
			sf_count_t n;
			// A full chunk of 4096 frames adds 8192 samples; the last, shorter one adds only what
			// was read.
			while ((n = sf_readf_short(pkSnd, kChunk.data(), 4096)) > 0)
				kSamples.insert(kSamples.end(), kChunk.begin(), kChunk.begin() + n * kInfo.channels);
			sf_close(pkSnd);
			benchmark::DoNotOptimize(kSamples.data());
		}
		// The rate counts decoded 16-bit samples, not OGG bytes: 180 s x 44100 x 2 channels x 2
		// bytes is about 31.8 million bytes per iteration.
		rkState.SetBytesProcessed(int64_t(rkState.iterations()) * int64_t(kSamples.size() * sizeof(int16_t)));
	}
}

BENCHMARK(BM_SoundFromPack)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FloorMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);
