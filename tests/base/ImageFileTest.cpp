// The image entry: DDS headers and levels, the picture header query and decoding, the chain
// length and the box filter.
#include "base/ImageFile.h"

#include "base/ByteReader.h"
#include "tests/base/DdsFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
	// A bottom-up 24-bit BMP of w x h grey pixels (rows padded to four bytes).
	std::vector<uint8_t> Bmp(uint32_t w, uint32_t h)
	{
		const uint32_t c_uRow = (w * 3 + 3) & ~3u;
		std::vector<uint8_t> v;
		CByteWriter k(v);
		k.Write("BM", 2);
		k.WriteU32(54 + c_uRow * h);
		k.WriteU32(0);
		k.WriteU32(54);
		k.WriteU32(40);
		k.WriteI32(int32_t(w));
		k.WriteI32(int32_t(h));
		k.WriteU16(1);
		k.WriteU16(24);
		k.WriteU32(0);
		k.WriteU32(c_uRow * h);
		k.WriteZeros(16);
		for (uint32_t y = 0; y < h; ++y)
		{
			for (uint32_t x = 0; x < w * 3; ++x)
				k.WriteU8(0x80);
			k.WriteZeros(c_uRow - w * 3);
		}
		return v;
	}

	// An uncompressed 32-bit TGA header (no pixels needed for the header query).
	std::vector<uint8_t> TgaHeader(uint16_t w, uint16_t h)
	{
		std::vector<uint8_t> v;
		CByteWriter k(v);
		k.WriteU8(0);
		k.WriteU8(0);
		k.WriteU8(2);
		k.WriteZeros(9);
		k.WriteU16(w);
		k.WriteU16(h);
		k.WriteU8(32);
		k.WriteU8(8);
		k.WriteZeros(size_t(w) * h * 4);
		return v;
	}

	TEST(ImageFile, ChainLengths)
	{
		EXPECT_EQ(FullChainLength(256, 256), 9u);
		EXPECT_EQ(FullChainLength(1, 1), 1u);
		EXPECT_EQ(FullChainLength(256, 4), 9u);
		EXPECT_EQ(FullChainLength(3, 5), 3u);
	}

	TEST(ImageFile, InfoFromTheHeaderAlone)
	{
		ddstest::SDdsHeader kDds;
		kDds.uWidth  = 640;
		kDds.uHeight = 480;
		const std::vector<uint8_t> c_kDds = ddstest::MakeDds(kDds, {});	// no pixels: the header answers anyway
		std::vector<uint8_t>       kShortDds(c_kDds.begin(), c_kDds.begin() + 100);
		ddstest::SDdsHeader kHuge;
		kHuge.uWidth = kHuge.uHeight = 0x10000;
		const std::vector<uint8_t> c_kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
		                                     0, 0, 1, 44, 0, 0, 0, 17, 8, 6, 0, 0, 0};
		const std::vector<uint8_t> c_kJunk = {1, 2, 3, 4, 5};
		struct SCase
		{
			const char*          c_szName;
			std::vector<uint8_t> kData;
			bool                 bImage, bPicture;
			EImageFileFormat     eFormat;
			uint32_t             uWidth, uHeight;
		} const c_akCases[] = {
			{"dds", c_kDds, true, false, IMAGE_FILE_DDS, 640, 480},
			{"dds sides as stored", ddstest::MakeDds(kHuge, {}), true, false, IMAGE_FILE_DDS, 0x10000, 0x10000},
			{"dds cut in its header", kShortDds, false, false, IMAGE_FILE_NONE, 0, 0},
			{"png header", c_kPng, true, true, IMAGE_FILE_PNG, 300, 17},
			{"bmp", Bmp(5, 3), true, true, IMAGE_FILE_BMP, 5, 3},
			{"tga", TgaHeader(7, 2), true, true, IMAGE_FILE_TGA, 7, 2},
			{"junk", c_kJunk, false, false, IMAGE_FILE_NONE, 0, 0},
			{"empty", {}, false, false, IMAGE_FILE_NONE, 0, 0},
		};
		for (const SCase& c : c_akCases)
		{
			SImageFileInfo kImage, kPicture;
			EXPECT_EQ(GetImageFileInfo(c.kData.data(), c.kData.size(), &kImage), c.bImage) << c.c_szName;
			EXPECT_EQ(kImage.eFormat, c.eFormat) << c.c_szName;
			EXPECT_EQ(kImage.uWidth, c.uWidth) << c.c_szName;
			EXPECT_EQ(kImage.uHeight, c.uHeight) << c.c_szName;
			EXPECT_EQ(GetPictureInfo(c.kData.data(), c.kData.size(), &kPicture), c.bPicture) << c.c_szName;
			EXPECT_EQ(IsDDSFile(c.kData.data(), c.kData.size()), c.eFormat == IMAGE_FILE_DDS || c.kData == kShortDds) << c.c_szName;
		}
	}

	TEST(ImageFile, PicturesDecodeToBgraWithinTheSizeLimit)
	{
		SDecodedImage k;
		const char*   c_szReason = nullptr;
		const std::vector<uint8_t> c_kBmp = Bmp(5, 3);
		ASSERT_TRUE(DecodeImage(c_kBmp.data(), uint32_t(c_kBmp.size()), 0, &k, &c_szReason));
		EXPECT_EQ(k.uWidth, 5u);
		EXPECT_EQ(k.uHeight, 3u);
		ASSERT_EQ(k.vecLevels.size(), 1u);
		std::vector<uint8_t> kGrey;
		for (int i = 0; i < 5 * 3; ++i)
			kGrey.insert(kGrey.end(), {0x80, 0x80, 0x80, 0xFF});
		EXPECT_EQ(k.vecLevels[0], kGrey);

		// A header claiming a side above the limit is refused before any pixel is decoded.
		std::vector<uint8_t> kWide = Bmp(1, 1);
		CByteWriter(kWide.data() + 18, 4).WriteI32(int32_t(IMAGE_MAX_PICTURE_SIDE) + 1);
		EXPECT_FALSE(DecodeImage(kWide.data(), uint32_t(kWide.size()), 0, &k, &c_szReason));
		EXPECT_STREQ(c_szReason, "boyut cok buyuk");
		EXPECT_FALSE(DecodeImage(nullptr, 10, 0, &k, &c_szReason));
		EXPECT_STREQ(c_szReason, "bos veri");
		const uint8_t abyJunk[16] = {1, 2, 3};
		c_szReason = nullptr;
		EXPECT_FALSE(DecodeImage(abyJunk, sizeof(abyJunk), 0, &k, &c_szReason));
		EXPECT_NE(c_szReason, nullptr);
	}

	using ddstest::MakeDds;
	using ddstest::SDdsHeader;

	TEST(ImageFileDds, LevelsAreReadUpToTheDataPresent)
	{
		struct SCase { const char* c_szName; uint32_t w, h, uMips, uLevelsWritten; size_t uCut; size_t uWantLevels; };
		const SCase akCases[] = {
			{"one_by_one_mip_count_0", 1, 1, 0, 1, 0, 1},
			{"256_with_3_levels", 256, 256, 3, 3, 0, 3},
			{"ends_in_level_2", 16, 16, 5, 5, 16 * 16 * 4 + 8 * 8 * 4 + 10, 2},
			{"mip_count_beyond_chain", 4, 4, 12, 3, 0, 3},
		};
		for (const SCase& c : akCases)
		{
			SCOPED_TRACE(c.c_szName);
			SDdsHeader h;
			h.uWidth = c.w;
			h.uHeight = c.h;
			h.uMips = c.uMips;
			std::vector<uint8_t> vecPixels = ddstest::ChainPixels(c.w, c.h, c.uLevelsWritten);
			if (c.uCut)
				vecPixels.resize(c.uCut);
			std::vector<uint8_t> v = MakeDds(h, vecPixels);
			SDecodedImage k;
			const char* c_szReason = nullptr;
			ASSERT_TRUE(DecodeDDS(v.data(), v.size(), 0, 16384, &k, &c_szReason));
			EXPECT_EQ(k.vecLevels.size(), c.uWantLevels);
			EXPECT_EQ(k.uWidth, c.w);
			EXPECT_EQ(k.vecLevels[0].size(), size_t(c.w) * c.h * 4);
			if (k.vecLevels.size() > 1)
			{
				EXPECT_EQ(k.vecLevels[1][0], 32);	// level 1 was filled with 32
			}
		}
	}

	TEST(ImageFileDds, BadFilesAreRefusedWithTheirReason)
	{
		struct SCase { const char* c_szName; SDdsHeader h; size_t uPixels; size_t uTotal; const char* c_szReason; };
		SDdsHeader kHuge;
		kHuge.uWidth = kHuge.uHeight = 0x10000;	// 2^32 pixels: a 32-bit product would wrap to 0
		SDdsHeader kOver;
		kOver.uWidth = 20000;
		kOver.uHeight = 4;
		SDdsHeader kZero;
		kZero.uWidth = 0;
		SDdsHeader kDxt;
		kDxt.uPFFlags = 0x4;
		kDxt.uFourCC = 0x31545844;
		SDdsHeader kBits;
		kBits.uBits = 12;
		SDdsHeader kNoColour;
		kNoColour.uPFFlags = 0;
		const SCase akCases[] = {
			{"short_header", SDdsHeader{}, 0, 100, "DDS basligi eksik"},
			{"no_pixel_data", SDdsHeader{}, 0, 0, "DDS verisi eksik"},
			{"three_of_four_bytes", SDdsHeader{}, 3, 0, "DDS verisi eksik"},
			{"huge_side_refused_before_allocation", kHuge, 16, 0, "DDS boyutu cok buyuk"},
			{"over_the_device_limit", kOver, 16, 0, "DDS boyutu cok buyuk"},
			{"zero_width", kZero, 4, 0, "desteklenmeyen DDS formati"},
			{"block_compressed", kDxt, 8, 0, "desteklenmeyen DDS formati"},
			{"odd_bit_count", kBits, 8, 0, "desteklenmeyen DDS formati"},
			{"no_channel_flags", kNoColour, 4, 0, "desteklenmeyen DDS formati"},
		};
		for (const SCase& c : akCases)
		{
			SCOPED_TRACE(c.c_szName);
			std::vector<uint8_t> v = MakeDds(c.h, std::vector<uint8_t>(c.uPixels, 0x55));
			if (c.uTotal)
				v.resize(c.uTotal);
			SDecodedImage k;
			const char* c_szReason = nullptr;
			EXPECT_FALSE(DecodeDDS(v.data(), v.size(), 0, 16384, &k, &c_szReason));
			ASSERT_NE(c_szReason, nullptr);
			EXPECT_STREQ(c_szReason, c.c_szReason);
		}
	}

	TEST(ImageFileDds, ChannelMasksScaleAndColourKeyClears)
	{
		// R5G6B5 through masks: full red, full green, full blue, a mid grey.
		SDdsHeader h;
		h.uWidth = 4;
		h.uBits = 16;
		h.uPFFlags = 0x40;
		h.dwR = 0xF800;
		h.dwG = 0x7E0;
		h.dwB = 0x1F;
		h.dwA = 0;
		const uint16_t aw[4] = {0xF800, 0x07E0, 0x001F, 0x8410};
		std::vector<uint8_t> vecPx(8);
		std::memcpy(vecPx.data(), aw, 8);
		SDecodedImage k;
		ASSERT_TRUE(DecodeDDS(MakeDds(h, vecPx).data(), 128 + 8, 0, 16384, &k, nullptr));
		const std::vector<uint8_t>& p = k.vecLevels[0];	// BGRA
		EXPECT_EQ(p[2], 255); EXPECT_EQ(p[1], 0);   EXPECT_EQ(p[0], 0);   EXPECT_EQ(p[3], 255);
		EXPECT_EQ(p[6], 0);   EXPECT_EQ(p[5], 255); EXPECT_EQ(p[4], 0);
		EXPECT_EQ(p[8], 255); EXPECT_EQ(p[10], 0);
		EXPECT_EQ(p[14], 132); EXPECT_EQ(p[13], 130);	// 16/31 and 32/63 rounded

		// Luminance with alpha (code 51) and the colour key on an A8R8G8B8 file.
		SDdsHeader hL;
		hL.uWidth = 1;
		hL.uPFFlags = 0x4;
		hL.uFourCC = 51;
		const uint8_t abyL[2] = {200, 100};
		ASSERT_TRUE(DecodeDDS(MakeDds(hL, std::vector<uint8_t>(abyL, abyL + 2)).data(), 130, 0, 16384, &k, nullptr));
		EXPECT_EQ(k.vecLevels[0], (std::vector<uint8_t>{200, 200, 200, 100}));

		SDdsHeader hK;
		hK.uWidth = 2;
		const uint8_t abyK[8] = {0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x80};	// magenta opaque, magenta half
		ASSERT_TRUE(DecodeDDS(MakeDds(hK, std::vector<uint8_t>(abyK, abyK + 8)).data(), 136, 0xFFFF00FF, 16384, &k, nullptr));
		EXPECT_EQ(k.vecLevels[0], (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0x00, 0xFF, 0x80}));
	}

	TEST(ImageFileDds, BoxFilterAveragesFourPixels)
	{
		std::vector<uint8_t> v = {0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 255, 255, 255, 255};
		std::vector<uint8_t> r = HalveBGRA8(v, 2, 2);
		ASSERT_EQ(r.size(), 4u);
		EXPECT_EQ(r[0], (0 + 4 + 8 + 255 + 2) >> 2);
		std::vector<uint8_t> r1 = HalveBGRA8(std::vector<uint8_t>{10, 10, 10, 10, 20, 20, 20, 20}, 1, 2);
		EXPECT_EQ(r1.size(), 4u);
		EXPECT_EQ(r1[0], 15);
	}
}

// A PNG chunk that states more bytes than the file holds is refused before stb_image grows its
// buffer to the stated length; a GIF's first frame decodes.
TEST(ImageFile, PngChunksOutsideTheFileAndGifFrames)
{
	std::vector<uint8_t> vecPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 3, 0, 0, 0, 2, 8, 6, 0, 0, 0,
		0x9D, 0x74, 0x66, 0x1A, 0x7F, 0xFF, 0xFF, 0xFF, 'I', 'D', 'A', 'T', 0x78, 0x9C};
	SDecodedImage k;
	const char* c_szReason = nullptr;
	EXPECT_FALSE(DecodeImage(vecPng.data(), uint32_t(vecPng.size()), 0, &k, &c_szReason));
	EXPECT_STREQ(c_szReason, "PNG parcasi dosya disinda");
	const std::vector<uint8_t> c_vecGif = {0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x00,
		0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
	SImageFileInfo kInfo;
	ASSERT_TRUE(GetPictureInfo(c_vecGif.data(), c_vecGif.size(), &kInfo));
	EXPECT_EQ(kInfo.eFormat, IMAGE_FILE_GIF);
	ASSERT_TRUE(DecodeImage(c_vecGif.data(), uint32_t(c_vecGif.size()), 0, &k, &c_szReason)) << c_szReason;
	EXPECT_EQ(k.uWidth, 1u);
	EXPECT_EQ(k.vecLevels[0][2], 0xFF);	// BGRA: red
}

namespace
{
	// A bottom-up run-length BMP: the file and info headers, the palette (0x00RRGGBB words) and
	// the coded data as given.
	std::vector<uint8_t> RleBmp(uint32_t uCompression, uint16_t wBits, int32_t iWidth, int32_t iHeight, const std::vector<uint32_t>& c_rkPalette,
	                            const std::vector<uint8_t>& c_rkData)
	{
		std::vector<uint8_t> v;
		CByteWriter k(v);
		const uint32_t c_uOffset = 14 + 40 + 4 * uint32_t(c_rkPalette.size());
		k.Write("BM", 2);
		k.WriteU32(c_uOffset + uint32_t(c_rkData.size()));
		k.WriteU32(0);
		k.WriteU32(c_uOffset);
		k.WriteU32(40);
		k.WriteI32(iWidth);
		k.WriteI32(iHeight);
		k.WriteU16(1);
		k.WriteU16(wBits);
		k.WriteU32(uCompression);
		k.WriteU32(uint32_t(c_rkData.size()));
		k.WriteZeros(8);
		k.WriteU32(uint32_t(c_rkPalette.size()));
		k.WriteU32(0);
		for (uint32_t dwColor : c_rkPalette)
			k.WriteU32(dwColor);
		k.Write(c_rkData.data(), c_rkData.size());
		return v;
	}

	std::vector<uint8_t> Pixels(std::initializer_list<std::vector<uint8_t>> kRows)
	{
		std::vector<uint8_t> v;
		for (const std::vector<uint8_t>& c_rk : kRows)
			v.insert(v.end(), c_rk.begin(), c_rk.end());
		return v;
	}
}

// 8-bit and 4-bit run-length bitmaps decode: runs, literal stretches with their padding, the end
// of a row, a jump and the end of the picture; pixels no run reaches stay transparent.
TEST(ImageFile, RunLengthBitmapsDecode)
{
	const std::vector<uint32_t> c_kPalette = {0x00FF0000, 0x000000FF};	// red, blue
	const std::vector<uint8_t>  R = {0, 0, 255, 255}, B = {255, 0, 0, 255}, N = {0, 0, 0, 0};
	auto Row = [](std::initializer_list<std::vector<uint8_t>> k) { return Pixels(k); };
	struct SCase
	{
		const char*          c_szName;
		std::vector<uint8_t> kFile;
		uint32_t             uWidth, uHeight;
		std::vector<uint8_t> kPixels;	// BGRA, top row first
	} const c_akCases[] = {
		// Bottom row: a run of four blue; top row: a literal red, blue, red (one pad byte), then
		// the end of the picture with the last pixel unreached.
		{"rle8 run and literal", RleBmp(1, 8, 4, 2, c_kPalette, {4, 1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 1}), 4, 2,
			Pixels({Row({R, B, R, N}), Row({B, B, B, B})})},
		// A jump from the bottom-left corner one right and one up, one blue pixel, the end.
		{"rle8 delta", RleBmp(1, 8, 3, 3, c_kPalette, {0, 2, 1, 1, 1, 1, 0, 1}), 3, 3,
			Pixels({Row({N, N, N}), Row({N, B, N}), Row({N, N, N})})},
		// A run alternates its two nibbles (high first); a literal of three takes two bytes, a
		// whole word, so no pad follows it.
		{"rle4 run and literal", RleBmp(2, 4, 4, 2, c_kPalette, {4, 0x01, 0, 0, 0, 3, 0x10, 0x10, 0, 1}), 4, 2,
			Pixels({Row({B, R, B, N}), Row({R, B, R, B})})},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		SDecodedImage k;
		const char*   c_szReason = nullptr;
		ASSERT_TRUE(DecodeImage(c.kFile.data(), uint32_t(c.kFile.size()), 0, &k, &c_szReason)) << c_szReason;
		EXPECT_EQ(k.uWidth, c.uWidth);
		EXPECT_EQ(k.uHeight, c.uHeight);
		ASSERT_EQ(k.vecLevels.size(), 1u);
		EXPECT_EQ(k.vecLevels[0], c.kPixels);
		SImageFileInfo kInfo;
		ASSERT_TRUE(GetPictureInfo(c.kFile.data(), c.kFile.size(), &kInfo));
		EXPECT_EQ(kInfo.eFormat, IMAGE_FILE_BMP);
		EXPECT_EQ(kInfo.uWidth, c.uWidth);
		EXPECT_EQ(kInfo.uHeight, c.uHeight);
	}
	// The colour key clears the pixels of its colour (blue here).
	const std::vector<uint8_t> c_kRuns = RleBmp(1, 8, 2, 1, c_kPalette, {1, 0, 1, 1, 0, 1});
	SDecodedImage k;
	const char*   c_szReason = nullptr;
	ASSERT_TRUE(DecodeImage(c_kRuns.data(), uint32_t(c_kRuns.size()), 0xFF0000FF, &k, &c_szReason)) << c_szReason;
	EXPECT_EQ(k.vecLevels[0], Pixels({R, N}));
}

// Cut, damaged or impossible pictures are refused with their reason, never decoded from the
// zeros past their end; the whole files decode.
TEST(ImageFile, CutAndDamagedPicturesAreRefused)
{
	const std::vector<uint32_t> c_kPalette = {0x00FF0000, 0x000000FF};
	const std::vector<uint8_t>  c_kGif = {0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x00,
		0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
	std::vector<uint8_t> kRleTga;
	const std::vector<uint8_t> c_kRgba(16 * 16 * 4, 0x7F);
	ASSERT_TRUE(EncodePicture(IMAGE_FILE_TGA, c_kRgba.data(), 16, 16, 4, 0, &kRleTga));
	ASSERT_GT(kRleTga[2], 8) << "the writer codes runs";
	const std::vector<uint8_t> c_kTga = TgaHeader(7, 2);
	ddstest::SDdsHeader kDds;
	kDds.uWidth = kDds.uHeight = 4;
	std::vector<uint8_t> kFlippedDds = ddstest::MakeDds(kDds, std::vector<uint8_t>(4 * 4 * 4, 0x11));
	kFlippedDds[3] ^= 0x40;	// "DDS " becomes "DDS`": no longer a DDS file, and no picture either
	auto Cut = [](const std::vector<uint8_t>& c_rk, size_t uSize) { return std::vector<uint8_t>(c_rk.begin(), c_rk.begin() + std::ptrdiff_t(uSize)); };
	const std::vector<uint8_t> c_kRle8 = RleBmp(1, 8, 4, 2, c_kPalette, {4, 1, 0, 0, 4, 0, 0, 1});
	struct SCase
	{
		const char*          c_szName;
		std::vector<uint8_t> kFile;
		const char*          c_szReason;	// null: decodes
	} const c_akCases[] = {
		{"whole tga", c_kTga, nullptr},
		{"tga cut to 30 bytes", Cut(c_kTga, 30), "TGA verisi eksik"},
		{"tga cut in its header", Cut(c_kTga, 12), "TGA basligi eksik"},
		{"whole run-length tga", kRleTga, nullptr},
		{"run-length tga cut in its packets", Cut(kRleTga, kRleTga.size() / 2), "TGA verisi eksik"},
		{"whole gif", c_kGif, nullptr},
		{"gif cut to 20 bytes", Cut(c_kGif, 20), "GIF karesi eksik"},
		{"gif cut in its coded data", Cut(c_kGif, 31), "GIF karesi eksik"},
		{"dds with a flipped magic", kFlippedDds, "TGA basligi gecersiz"},
		{"whole rle8", c_kRle8, nullptr},
		{"rle8 cut before its last row", Cut(c_kRle8, c_kRle8.size() - 4), "BMP RLE verisi eksik"},
		{"rle8 of 16 bits", RleBmp(1, 16, 4, 2, c_kPalette, {0, 1}), "BMP RLE basligi gecersiz"},
		{"rle8 top-down", RleBmp(1, 8, 4, -2, c_kPalette, {0, 1}), "BMP RLE basligi gecersiz"},
		{"rle4 of 300 colours", RleBmp(2, 4, 4, 2, std::vector<uint32_t>(300, 0), {0, 1}), "BMP RLE basligi gecersiz"},
		{"rle8 of 20000 x 20000", RleBmp(1, 8, 20000, 20000, c_kPalette, {0, 1}), "BMP RLE basligi gecersiz"},
		{"rle8 palette past the file", Cut(RleBmp(1, 8, 4, 2, std::vector<uint32_t>(256, 0), {}), 100), "BMP paleti eksik"},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		SDecodedImage k;
		const char*   c_szReason = nullptr;
		const bool    c_bOk = DecodeImage(c.kFile.data(), uint32_t(c.kFile.size()), 0, &k, &c_szReason);
		EXPECT_EQ(c_bOk, c.c_szReason == nullptr) << (c_szReason ? c_szReason : "");
		if (c.c_szReason)
		{
			EXPECT_STREQ(c_szReason, c.c_szReason);
		}
	}
}

namespace
{
	// A 16 x 16 picture of four 8 x 8 quadrants (black, white above; red, blue below) as a JPEG of
	// full chroma at quality 100: every quadrant is one block, so it decodes to its own colour.
	std::vector<uint8_t> QuadrantJpeg()
	{
		const uint8_t c_aabyColors[4][3] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
		std::vector<uint8_t> vecRgb(16 * 16 * 3), vecJpeg;
		for (uint32_t y = 0; y < 16; ++y)
			for (uint32_t x = 0; x < 16; ++x)
				std::memcpy(&vecRgb[(y * 16 + x) * 3], c_aabyColors[(y / 8) * 2 + x / 8], 3);
		EncodePicture(IMAGE_FILE_JPEG, vecRgb.data(), 16, 16, 3, 100, &vecJpeg);
		return vecJpeg;
	}

	// The offset of a JPEG's baseline frame header (its marker), or 0.
	size_t FrameHeaderAt(const std::vector<uint8_t>& c_rkJpeg)
	{
		for (size_t i = 2; i + 9 < c_rkJpeg.size(); ++i)
			if (c_rkJpeg[i] == 0xFF && c_rkJpeg[i + 1] == 0xC0)
				return i;
		return 0;
	}
}

// A JPEG decodes into BGRA rows, top row first, opaque; the colour key clears the pixels of its
// colour (only an opaque key can match a JPEG's pixels) and nothing else.
TEST(ImageFile, JpegDecodesToBgraWithTheColourKey)
{
	const std::vector<uint8_t> c_kJpeg = QuadrantJpeg();
	ASSERT_GT(c_kJpeg.size(), 100u);
	SImageFileInfo kInfo;
	ASSERT_TRUE(GetPictureInfo(c_kJpeg.data(), c_kJpeg.size(), &kInfo));
	EXPECT_EQ(kInfo.eFormat, IMAGE_FILE_JPEG);
	// B, G, R, A of each quadrant's pixels.
	const uint8_t c_aabyBgra[4][4] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}};
	struct SCase
	{
		const char* c_szName;
		uint32_t    dwKey;
		int         iClearedQuadrant;	// -1: none
	} const c_akCases[] = {
		{"no key", 0, -1},
		{"opaque black key", 0xFF000000u, 0},
		{"opaque white key", 0xFFFFFFFFu, 1},
		{"black key of alpha 0x7F", 0x7F000000u, -1},
		{"opaque key of a colour not there", 0xFF00FF00u, -1},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		SDecodedImage k;
		const char*   c_szReason = nullptr;
		ASSERT_TRUE(DecodeImage(c_kJpeg.data(), uint32_t(c_kJpeg.size()), c.dwKey, &k, &c_szReason)) << c_szReason;
		ASSERT_EQ(k.uWidth, 16u);
		ASSERT_EQ(k.uHeight, 16u);
		ASSERT_EQ(k.vecLevels.size(), 1u);
		ASSERT_EQ(k.vecLevels[0].size(), 16u * 16u * 4u);
		int iWrong = 0;
		for (uint32_t y = 0; y < 16; ++y)
			for (uint32_t x = 0; x < 16; ++x)
			{
				const int      c_iQuadrant = int((y / 8) * 2 + x / 8);
				const uint8_t* c_pbyPixel  = &k.vecLevels[0][(y * 16 + x) * 4];
				for (int i = 0; i < 4; ++i)
				{
					const int c_iWant = c_iQuadrant == c.iClearedQuadrant ? 0 : c_aabyBgra[c_iQuadrant][i];
					iWrong += std::abs(int(c_pbyPixel[i]) - c_iWant) > (c_iQuadrant == c.iClearedQuadrant || i == 3 ? 0 : 3);
				}
			}
		EXPECT_EQ(iWrong, 0);
	}
}

// Cut, damaged or oversized JPEGs are refused with their reason before any row is kept.
TEST(ImageFile, BadJpegsAreRefusedWithTheirReason)
{
	const std::vector<uint8_t> c_kJpeg = QuadrantJpeg();
	const size_t c_uFrame = FrameHeaderAt(c_kJpeg);
	ASSERT_NE(c_uFrame, 0u);
	std::vector<uint8_t> kTall = c_kJpeg;
	kTall[c_uFrame + 5] = uint8_t((IMAGE_MAX_PICTURE_SIDE + 1) >> 8);
	kTall[c_uFrame + 6] = uint8_t((IMAGE_MAX_PICTURE_SIDE + 1) & 0xFF);
	std::vector<uint8_t> kNoSize = c_kJpeg;
	kNoSize[c_uFrame + 7] = kNoSize[c_uFrame + 8] = 0;
	std::vector<uint8_t> kJunk = {0xFF, 0xD8};
	kJunk.insert(kJunk.end(), 64, 0x5A);
	std::vector<uint8_t> kNoTables(c_kJpeg.begin(), c_kJpeg.begin() + 2);
	kNoTables.insert(kNoTables.end(), c_kJpeg.begin() + std::ptrdiff_t(c_uFrame), c_kJpeg.end());	// the tables before the frame are gone
	struct SCase
	{
		const char*          c_szName;
		std::vector<uint8_t> kFile;
		const char*          c_szReason;	// null: any reason
	} const c_akCases[] = {
		{"cut in its coded data", std::vector<uint8_t>(c_kJpeg.begin(), c_kJpeg.end() - 40), "JPEG verisi eksik"},
		{"cut in its headers", std::vector<uint8_t>(c_kJpeg.begin(), c_kJpeg.begin() + std::ptrdiff_t(c_uFrame) + 4), nullptr},
		{"taller than the limit", kTall, "boyut cok buyuk"},
		{"a width of 0", kNoSize, nullptr},
		{"junk after the start marker", kJunk, nullptr},
		{"no quantisation or Huffman tables", kNoTables, nullptr},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		SDecodedImage k;
		k.uWidth = 77;
		const char* c_szReason = nullptr;
		EXPECT_FALSE(DecodeImage(c.kFile.data(), uint32_t(c.kFile.size()), 0xFF000000u, &k, &c_szReason));
		ASSERT_NE(c_szReason, nullptr);
		EXPECT_GT(std::strlen(c_szReason), 0u);
		if (c.c_szReason)
		{
			EXPECT_STREQ(c_szReason, c.c_szReason);
		}
		EXPECT_EQ(k.uWidth, 77u);
		EXPECT_TRUE(k.vecLevels.empty());
	}
}
