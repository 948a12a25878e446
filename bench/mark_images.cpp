// The mark manager's LoadAllImages of five pages (each read, decoded and cut into 80 blocks
// compressed with LZO1X-999: 400 blocks) against decoding the same five files alone: compare
// LoadAllImages with DecodeOnly of the same run (the ratio is the cost of the blocks).
#include "social/GuildMarkManager.h"

#include "platform/File.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{
	// Five pages of marks in a scratch folder, made once: every mark a noisy picture, as a full
	// server's pages are.
	void MakePages()
	{
		static bool s_bMade = false;
		if (s_bMade)
			return;
		s_bMade = true;
		const std::filesystem::path c_kFolder = std::filesystem::temp_directory_path() / "k4_bench_mark_images";
		std::filesystem::create_directories(c_kFolder / "mark");
		std::filesystem::current_path(c_kFolder);
		std::mt19937 kRng(11);
		std::vector<uint32_t> kPixels(size_t(GUILD_MARK_IMAGE_SIDE) * GUILD_MARK_IMAGE_SIDE);
		for (uint32_t i = 0; i < GUILD_MARK_IMAGE_COUNT; ++i)
		{
			for (uint32_t& rdw : kPixels)
				rdw = 0xFF000000u | (kRng() & 0x00F0F0F0u);
			WriteTGAFile(("mark/bench_" + std::to_string(i) + ".tga").c_str(), kPixels.data(), GUILD_MARK_IMAGE_SIDE,
			             GUILD_MARK_IMAGE_SIDE);
		}
	}

	void LoadAllImages(benchmark::State& rkState)
	{
		MakePages();
		for (auto _ : rkState)
		{
			CGuildMarkManager kMarks;
			kMarks.SetMarkImageName("bench");
			for (uint32_t i = 0; i < GUILD_MARK_IMAGE_COUNT; ++i)
				kMarks.AddMarkIDByGuildID(i + 1, i * GUILD_MARKS_PER_IMAGE);
			kMarks.LoadAllImages();
			benchmark::DoNotOptimize(kMarks.GetImageCount());
		}
	}

	void DecodeOnly(benchmark::State& rkState)
	{
		MakePages();
		std::vector<uint32_t> kPixels;
		for (auto _ : rkState)
		{
			for (uint32_t i = 0; i < GUILD_MARK_IMAGE_COUNT; ++i)
			{
				uint32_t dwWidth = 0, dwHeight = 0;
				LoadImageRGBA(("mark/bench_" + std::to_string(i) + ".tga").c_str(), kPixels, dwWidth, dwHeight);
				benchmark::DoNotOptimize(kPixels.data());
			}
		}
	}
}

BENCHMARK(DecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadAllImages)->Unit(benchmark::kMillisecond);
