// The image entry's layout, container by container: each file the image writer makes answers its
// format, size, level count and the bytes of each level; broken headers answer why.
#include "base/ImageFile.h"

#include "tools/k4image/ImageWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
	// Red grows with x and green with y in steps of 16, over constant blue and full alpha. Sides
	// must stay at 16 or less: x = 15 gives 240, but x = 16 would give 256 and spill into the
	// alpha byte.
	SRGBAImage LayoutPicture(uint32_t w, uint32_t h)
	{
		SRGBAImage k(w, h);
		for (uint32_t y = 0; y < h; ++y)
			for (uint32_t x = 0; x < w; ++x)
				k.Set(x, y, 0xff000000u | (x * 16) << 16 | (y * 16) << 8 | 0x40);
		return k;
	}

	// Computes the expected size independently of the reader. Each side is halved per level, held
	// at 1 or more, then rounded up to whole 4 x 4 blocks. For 16 x 8 with 8-byte blocks the
	// levels take 64, 16, 8, 8 and 8 bytes: even the 1 x 1 level costs a full block.
	uint64_t LayoutBlockBytes(uint32_t w, uint32_t h, uint32_t uLevel, uint32_t uBlock)
	{
		const uint64_t c_qwW = std::max<uint32_t>(1, w >> uLevel), c_qwH = std::max<uint32_t>(1, h >> uLevel);
		return ((c_qwW + 3) / 4) * ((c_qwH + 3) / 4) * uBlock;
	}

	struct SLayoutCase
	{
		EImageWriteFormat eWrite;
		bool              bMips;
		EImageFileFormat  eFormat;
		// 0 goes with uBlockBytes 0, as such a level has no block format to name.
		uint32_t          dwFourCC;
		uint32_t          uBlockBytes;	// 0: decoded to BGRA8
		uint32_t          uLevels;
	};

	// 16 x 8 has a full chain of five levels: 16x8, 8x4, 4x2, 2x1, 1x1.
	const SLayoutCase c_akLayoutCases[] = {
		{IMAGE_WRITE_PNG,      false, IMAGE_FILE_PNG,  0,            0,  1},
		{IMAGE_WRITE_TGA,      false, IMAGE_FILE_TGA,  0,            0,  1},
		{IMAGE_WRITE_BMP,      false, IMAGE_FILE_BMP,  0,            0,  1},
		{IMAGE_WRITE_JPEG,     false, IMAGE_FILE_JPEG, 0,            0,  1},
		{IMAGE_WRITE_DDS_ARGB, false, IMAGE_FILE_DDS,  0,            0,  1},
		{IMAGE_WRITE_DDS_ARGB, true,  IMAGE_FILE_DDS,  0,            0,  5},
		{IMAGE_WRITE_DDS_DXT1, false, IMAGE_FILE_DDS,  FOURCC_DXT1,  8,  1},
		{IMAGE_WRITE_DDS_DXT1, true,  IMAGE_FILE_DDS,  FOURCC_DXT1,  8,  5},
		{IMAGE_WRITE_DDS_DXT3, true,  IMAGE_FILE_DDS,  FOURCC_DXT3,  16, 5},
		{IMAGE_WRITE_DDS_DXT5, true,  IMAGE_FILE_DDS,  FOURCC_DXT5,  16, 5},
		{IMAGE_WRITE_KTX_ETC2, false, IMAGE_FILE_KTX,  FOURCC_ETC2,  8,  1},
		{IMAGE_WRITE_KTX_ETC2, true,  IMAGE_FILE_KTX,  FOURCC_ETC2,  8,  5},
		{IMAGE_WRITE_KTX_ASTC, true,  IMAGE_FILE_KTX,  FOURCC_AS44,  16, 5},
	};
}

TEST(ImageLayoutTest, EveryContainerAnswersFormatSizeLevelsAndLevelBytes)
{
	for (const SLayoutCase& c_rk : c_akLayoutCases)
	{
		SCOPED_TRACE(testing::Message() << "write format " << int(c_rk.eWrite) << (c_rk.bMips ? " with levels" : ""));
		const std::vector<uint8_t> c_vec = WriteImage(LayoutPicture(16, 8), c_rk.eWrite, c_rk.bMips);
		ASSERT_FALSE(c_vec.empty());
		SImageLayout k;
		// Fatal on failure, because the checks below read the fields this call fills in.
		ASSERT_EQ(ReadImageLayout(c_vec.data(), c_vec.size(), &k), IMAGE_LAYOUT_OK);
		EXPECT_EQ(k.eFormat, c_rk.eFormat);
		EXPECT_EQ(k.dwFourCC, c_rk.dwFourCC);
		EXPECT_EQ(k.uBlockBytes, c_rk.uBlockBytes);
		EXPECT_EQ(k.uWidth, 16u);
		EXPECT_EQ(k.uHeight, 8u);
		// Also fatal: the loop below indexes aqwLevelBytes up to this count.
		ASSERT_EQ(k.uLevels, c_rk.uLevels);
		uint64_t qwStored = 0;
		for (uint32_t i = 0; i < k.uLevels; ++i)
		{
			// Without blocks a level counts four bytes per pixel. Level 4 of 16 x 8 has 8 >> 4 = 0
			// rows, so without the clamp it would expect 0 bytes instead of 4.
			const uint64_t c_qwExpected = c_rk.uBlockBytes ? LayoutBlockBytes(16, 8, i, c_rk.uBlockBytes)
			                                               : uint64_t(std::max(1u, 16u >> i)) * std::max(1u, 8u >> i) * 4;
			EXPECT_EQ(k.aqwLevelBytes[i], c_qwExpected) << "level " << i;
			qwStored += k.uLevelPrefix + k.aqwLevelBytes[i];
		}
		// Offsets are compared with the file only for block formats; for the others the level
		// bytes are the decoded size, which says nothing about the stored length.
		if (c_rk.uBlockBytes)
		{
			// An upper bound only, since a container may hold bytes besides the prefixes and
			// levels; the data size, in contrast, must reach exactly to the end of the file.
			EXPECT_LE(uint64_t(k.uDataOffset) + qwStored, c_vec.size());
			EXPECT_EQ(uint64_t(k.uDataOffset) + k.uDataSize, c_vec.size());
		}
		if (c_rk.eFormat == IMAGE_FILE_DDS && c_rk.uBlockBytes)
		{
			EXPECT_EQ(uint64_t(k.uDataOffset) + qwStored, c_vec.size());	// DDS stores the levels back to back
		}
		if (c_rk.eFormat == IMAGE_FILE_KTX)
		{
			// KTX puts a 32-bit byte count before each level's data.
			EXPECT_EQ(k.uLevelPrefix, 4u);
		}
	}
}

TEST(ImageLayoutTest, GifAnswersItsFirstFrame)
{
	// A 1 x 1 GIF89a (the writer makes none).
	static const uint8_t c_abyGif[] = {
		'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff, 0, 0, 0,
		'!', 0xf9, 4, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};
	SImageLayout k;
	ASSERT_EQ(ReadImageLayout(c_abyGif, sizeof(c_abyGif), &k), IMAGE_LAYOUT_OK);
	EXPECT_EQ(k.eFormat, IMAGE_FILE_GIF);
	EXPECT_EQ(k.uWidth, 1u);
	EXPECT_EQ(k.uHeight, 1u);
	EXPECT_EQ(k.uLevels, 1u);
	// One pixel decoded to BGRA, not the length of the coded data.
	EXPECT_EQ(k.aqwLevelBytes[0], 4u);
}

TEST(ImageLayoutTest, BrokenHeadersAnswerWhy)
{
	SImageLayout k;
	const uint8_t c_abyNoise[200] = {1, 2, 3};
	EXPECT_EQ(ReadImageLayout(c_abyNoise, sizeof(c_abyNoise), &k), IMAGE_LAYOUT_UNKNOWN);
	EXPECT_EQ(ReadImageLayout(nullptr, 0, &k), IMAGE_LAYOUT_UNKNOWN);

	// A KTX level cut short: the walk names the level that runs past the file.
	std::vector<uint8_t> vecKTX = WriteImage(LayoutPicture(16, 8), IMAGE_WRITE_KTX_ETC2, true);
	// The last level, 1 x 1, is one 8-byte block, so losing four bytes breaks only that one;
	// levels 0 to 3 still fit and the index reported is 4.
	vecKTX.resize(vecKTX.size() - 4);
	EXPECT_EQ(ReadImageLayout(vecKTX.data(), vecKTX.size(), &k), IMAGE_LAYOUT_BAD_LEVEL);
	EXPECT_EQ(k.uBadLevel, 4u);

	// A block DDS with nothing after its header.
	std::vector<uint8_t> vecDDS = WriteImage(LayoutPicture(16, 8), IMAGE_WRITE_DDS_DXT1);
	vecDDS.resize(DDS_HEADER_SIZE);
	EXPECT_EQ(ReadImageLayout(vecDDS.data(), vecDDS.size(), &k), IMAGE_LAYOUT_DATA_OUTSIDE);
	// The size is filled in even though the call fails, so a caller can still report it.
	EXPECT_EQ(k.uWidth, 16u);

	// A block DDS whose side is 0.
	vecDDS = WriteImage(LayoutPicture(16, 8), IMAGE_WRITE_DDS_DXT5);
	// The height stays 8, so one zero side alone has to be enough for the refusal.
	std::memset(&vecDDS[16], 0, 4);	// the width
	EXPECT_EQ(ReadImageLayout(vecDDS.data(), vecDDS.size(), &k), IMAGE_LAYOUT_BAD_SIZE);
}
