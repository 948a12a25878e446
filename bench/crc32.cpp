// Our CRC-32 against zlib's on the same buffers: compare the bytes-per-second of the pairs
// (Ours/N against Zlib/N) from one run.
#include "base/CRC32.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
	// Grows one shared buffer on demand and never shrinks it, so the vector can be longer than
	// uSize and callers must pass their own size on. Growing may move the data, so a pointer from
	// an earlier call must not be kept.
	const std::vector<uint8_t>& Buffer(size_t uSize)
	{
		static std::vector<uint8_t> s_kData;
		if (s_kData.size() < uSize)
		{
			// The fixed seed and the refill from index 0 keep the prefix stable: growing from 64
			// to 4096 leaves the first 64 bytes as they were.
			std::mt19937 kRng(7);
			s_kData.resize(uSize);
			for (uint8_t& b : s_kData)
				b = static_cast<uint8_t>(kRng());
		}
		return s_kData;
	}

	void Ours(benchmark::State& rkState)
	{
		const size_t c_uSize = static_cast<size_t>(rkState.range(0));
		// Fetched before the loop, so filling the buffer is not timed.
		const uint8_t* c_pbyData = Buffer(c_uSize).data();
		for (auto _ : rkState)
			benchmark::DoNotOptimize(GetCRC32(c_pbyData, c_uSize));
		rkState.SetBytesProcessed(static_cast<int64_t>(rkState.iterations()) * static_cast<int64_t>(c_uSize));
	}

	void OursCase(benchmark::State& rkState)
	{
		const size_t c_uSize = static_cast<size_t>(rkState.range(0));
		const uint8_t* c_pbyData = Buffer(c_uSize).data();
		for (auto _ : rkState)
			benchmark::DoNotOptimize(GetCaseCRC32(c_pbyData, c_uSize));
		rkState.SetBytesProcessed(static_cast<int64_t>(rkState.iterations()) * static_cast<int64_t>(c_uSize));
	}

	void Zlib(benchmark::State& rkState)
	{
		const size_t c_uSize = static_cast<size_t>(rkState.range(0));
		const uint8_t* c_pbyData = Buffer(c_uSize).data();
		// The cast to uInt loses nothing at the sizes registered below, at most 1048576.
		for (auto _ : rkState)
			benchmark::DoNotOptimize(crc32(0L, c_pbyData, static_cast<uInt>(c_uSize)));
		rkState.SetBytesProcessed(static_cast<int64_t>(rkState.iterations()) * static_cast<int64_t>(c_uSize));
	}
}

BENCHMARK(Ours)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(Zlib)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(OursCase)->Arg(64)->Arg(4096)->Arg(1 << 20);
