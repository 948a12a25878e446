// A 2048 x 2048 JPEG into BGRA: the image entry (with and without a colour key) against
// libjpeg-turbo writing BGRA rows into one buffer by itself, the floor of a JPEG decode into
// BGRA; compare the times of the pairs (ImageEntry/N against PlainTurbo/N) from one run.
#include "base/ImageFile.h"
#include "tools/k4image/ImageWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
	// Smooth colour with some noise, as a photograph-like background compresses.
	const std::vector<uint8_t>& Jpeg(uint32_t uSide)
	{
		static std::vector<uint8_t> s_kFile;
		static uint32_t             s_uSide = 0;
		if (s_uSide != uSide)
		{
			SRGBAImage   kImage(uSide, uSide);
			std::mt19937 kRng(11);
			for (uint32_t y = 0; y < uSide; ++y)
				for (uint32_t x = 0; x < uSide; ++x)
					kImage.Set(x, y, 0xFF000000u | ((x * 255 / uSide) << 16) | ((y * 255 / uSide) << 8) | (kRng() & 0x7));
			s_kFile = WriteImage(kImage, IMAGE_WRITE_JPEG);
			s_uSide = uSide;
		}
		return s_kFile;
	}

	void ImageEntry(benchmark::State& rkState)
	{
		const std::vector<uint8_t>& c_rkFile = Jpeg(uint32_t(rkState.range(0)));
		for (auto _ : rkState)
		{
			SDecodedImage kImage;
			benchmark::DoNotOptimize(DecodeImage(c_rkFile.data(), uint32_t(c_rkFile.size()), 0, &kImage, nullptr));
		}
	}

	void ImageEntryColorKey(benchmark::State& rkState)
	{
		const std::vector<uint8_t>& c_rkFile = Jpeg(uint32_t(rkState.range(0)));
		for (auto _ : rkState)
		{
			SDecodedImage kImage;
			benchmark::DoNotOptimize(DecodeImage(c_rkFile.data(), uint32_t(c_rkFile.size()), 0xFF000000u, &kImage, nullptr));
		}
	}

	void PlainTurbo(benchmark::State& rkState)
	{
		const std::vector<uint8_t>& c_rkFile = Jpeg(uint32_t(rkState.range(0)));
		for (auto _ : rkState)
		{
			jpeg_decompress_struct kInfo;
			jpeg_error_mgr         kErrors;
			kInfo.err = jpeg_std_error(&kErrors);
			jpeg_create_decompress(&kInfo);
			jpeg_mem_src(&kInfo, c_rkFile.data(), c_rkFile.size());
			jpeg_read_header(&kInfo, TRUE);
			kInfo.out_color_space = JCS_EXT_BGRA;
			jpeg_start_decompress(&kInfo);
			std::vector<uint8_t> kPixels(size_t(kInfo.output_width) * kInfo.output_height * 4);
			while (kInfo.output_scanline < kInfo.output_height)
			{
				JSAMPROW pkRow = kPixels.data() + size_t(kInfo.output_width) * 4 * kInfo.output_scanline;
				jpeg_read_scanlines(&kInfo, &pkRow, 1);
			}
			jpeg_finish_decompress(&kInfo);
			jpeg_destroy_decompress(&kInfo);
			benchmark::DoNotOptimize(kPixels.data());
		}
	}
}

BENCHMARK(PlainTurbo)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(ImageEntry)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(ImageEntryColorKey)->Arg(2048)->Unit(benchmark::kMillisecond);
