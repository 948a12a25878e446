// The image writer: its block encoders checked against the rendering layer's CPU decoders, the
// containers against the client's own readers, and the ".sub" and atlas output.
#include "tools/k4image/ImagePatterns.h"
#include "tools/k4image/ImageWriter.h"

#include "base/ImageFile.h"
#include "platform/gfx/GfxTextureDecode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
	// The largest channel difference between a block and its decoded texels.
	int BlockError(const uint8_t* c_pA, const uint8_t* c_pB, bool bAlpha)
	{
		int iMax = 0;
		for (int i = 0; i < 16; ++i)
			for (int c = 0; c < (bAlpha ? 4 : 3); ++c)
				iMax = std::max(iMax, std::abs(int(c_pA[i * 4 + c]) - int(c_pB[i * 4 + c])));
		return iMax;
	}

	void FillBlock(uint8_t* p, uint32_t dwSeed)
	{
		for (int i = 0; i < 16; ++i)
		{
			p[i * 4 + 0] = uint8_t(dwSeed * 37 + uint32_t(i) * 3);
			p[i * 4 + 1] = uint8_t(dwSeed * 11 + 40);
			p[i * 4 + 2] = uint8_t(200 - dwSeed * 5);
			p[i * 4 + 3] = uint8_t(i < 8 ? 255 : 64);
		}
	}
}

TEST(ImageWriter, BlockEncodersDecodeBackWithinTheirFormatsPrecision)
{
	struct SCase
	{
		const char* c_szName;
		void (*pfnEncode)(const uint8_t*, uint8_t*);
		int  iTolerance;
		bool bAlpha;
	};
	const SCase c_akCases[] = {
		{"DXT1", EncodeDXT1Block, 24, false},
		{"DXT3", EncodeDXT3Block, 24, true},
		{"DXT5", EncodeDXT5Block, 24, true},
		{"ETC2", EncodeETC2Block, 40, false},
		{"ASTC", EncodeASTC4x4Block, 40, true},	// one colour per block: the block's mean
	};
	for (const SCase& c : c_akCases)
		for (uint32_t dwSeed = 0; dwSeed < 6; ++dwSeed)
		{
			uint8_t abyBlock[64], abyEncoded[16] = {}, abyDecoded[64] = {};
			FillBlock(abyBlock, dwSeed);
			c.pfnEncode(abyBlock, abyEncoded);
			const std::string c_strName = c.c_szName;
			if (c_strName == "DXT1")
				gfx::DecodeBC1(abyEncoded, abyDecoded, false);
			else if (c_strName == "DXT3")
				gfx::DecodeBC2(abyEncoded, abyDecoded);
			else if (c_strName == "DXT5")
				gfx::DecodeBC3(abyEncoded, abyDecoded);
			else if (c_strName == "ETC2")
				gfx::DecodeETC2(abyEncoded, abyDecoded);
			else
				ASSERT_TRUE(gfx::DecodeASTC4x4(abyEncoded, abyDecoded)) << "illegal ASTC block";
			if (c_strName == "ASTC")
			{
				// Every texel is the mean of the block.
				for (int ch = 0; ch < 4; ++ch)
				{
					int iSum = 0;
					for (int i = 0; i < 16; ++i)
						iSum += abyBlock[i * 4 + ch];
					for (int i = 0; i < 16; ++i)
						EXPECT_NEAR(abyDecoded[i * 4 + ch], (iSum + 8) / 16, 1) << "channel " << ch;
				}
			}
			else
				EXPECT_LE(BlockError(abyBlock, abyDecoded, c.bAlpha), c.iTolerance) << c.c_szName << " seed " << dwSeed;
		}
	// A flat block comes back exact in every format (ETC2 within its 4-bit base and modifier).
	uint8_t abyFlat[64];
	for (int i = 0; i < 16; ++i)
	{
		abyFlat[i * 4 + 0] = 0x88;
		abyFlat[i * 4 + 1] = 0x44;
		abyFlat[i * 4 + 2] = 0xCC;
		abyFlat[i * 4 + 3] = 0xFF;
	}
	uint8_t abyEncoded[16], abyDecoded[64];
	EncodeETC2Block(abyFlat, abyEncoded);
	gfx::DecodeETC2(abyEncoded, abyDecoded);
	EXPECT_LE(BlockError(abyFlat, abyDecoded, false), 2);
}

TEST(ImageWriter, ContainersReadBackThroughTheClientsImageEntry)
{
	SRGBAImage k;
	ASSERT_TRUE(MakePattern("gradient", 20, 12, &k));
	for (EImageWriteFormat e : {IMAGE_WRITE_PNG, IMAGE_WRITE_TGA, IMAGE_WRITE_BMP, IMAGE_WRITE_JPEG})
	{
		const std::vector<uint8_t> c_vec = WriteImage(k, e);
		SDecodedImage kDecoded;
		const char* c_szReason = nullptr;
		ASSERT_TRUE(DecodeImage(c_vec.data(), uint32_t(c_vec.size()), 0, &kDecoded, &c_szReason)) << int(e) << c_szReason;
		EXPECT_EQ(kDecoded.uWidth, 20u);
		EXPECT_EQ(kDecoded.uHeight, 12u);
		const int iTolerance = e == IMAGE_WRITE_JPEG ? 24 : 0;
		const uint8_t* c_p = &kDecoded.vecLevels[0][(5 * 20 + 7) * 4];	// BGRA
		EXPECT_NEAR(c_p[2], k.At(7, 5)[0], iTolerance) << int(e);
		EXPECT_NEAR(c_p[1], k.At(7, 5)[1], iTolerance) << int(e);
	}
	// The uncompressed DDS with its chain: every level decodes, level 1 is the box filter's.
	const std::vector<uint8_t> c_vecDDS = WriteImage(k, IMAGE_WRITE_DDS_ARGB, true);
	SDecodedImage kDDS;
	const char* c_szReason = nullptr;
	ASSERT_TRUE(DecodeDDS(c_vecDDS.data(), c_vecDDS.size(), 0, 4096, &kDDS, &c_szReason)) << c_szReason;
	EXPECT_EQ(kDDS.vecLevels.size(), FullChainLength(20, 12));
	EXPECT_EQ(kDDS.vecLevels[0][(5 * 20 + 7) * 4 + 2], k.At(7, 5)[0]);
	// Block-compressed DDS and KTX sizes: header plus each level's blocks.
	EXPECT_EQ(WriteImage(k, IMAGE_WRITE_DDS_DXT1, false).size(), 128u + 5 * 3 * 8);
	EXPECT_EQ(WriteImage(k, IMAGE_WRITE_DDS_DXT5, false).size(), 128u + 5 * 3 * 16);
	EXPECT_EQ(WriteImage(k, IMAGE_WRITE_KTX_ETC2, false).size(), 64u + 4 + 5 * 3 * 8);
	EXPECT_EQ(WriteImage(k, IMAGE_WRITE_KTX_ASTC, false).size(), 64u + 4 + 5 * 3 * 16);
	EXPECT_TRUE(WriteImage(SRGBAImage(), IMAGE_WRITE_PNG).empty());
}

// JPEG to BGRA: the colour key's pixels become 0, a frame wider than a picture may be is refused
// from its header, a file cut inside its header and a Huffman table of too many codes are refused.
TEST(ImageWriter, JpegDecodesToBgraWithTheColourKeyAndItsLimits)
{
	SRGBAImage k(64, 32);
	for (uint32_t y = 0; y < 32; ++y)
		for (uint32_t x = 0; x < 64; ++x)
			k.Set(x, y, x < 32 ? 0xFF000000u : 0xFFFF0000u);	// opaque black | opaque red (ARGB)
	const std::vector<uint8_t> c_vec = WriteImage(k, IMAGE_WRITE_JPEG);
	SDecodedImage kDecoded;
	const char*   c_szReason = nullptr;
	ASSERT_TRUE(DecodeImage(c_vec.data(), uint32_t(c_vec.size()), 0xFF000000u, &kDecoded, &c_szReason)) << c_szReason;
	ASSERT_EQ(kDecoded.vecLevels.size(), 1u);
	ASSERT_EQ(kDecoded.vecLevels[0].size(), 64u * 32u * 4u);
	const uint8_t* c_pBlack = &kDecoded.vecLevels[0][(16 * 64 + 8) * 4];
	const uint8_t* c_pRed   = &kDecoded.vecLevels[0][(16 * 64 + 56) * 4];
	EXPECT_EQ(c_pBlack[0] | c_pBlack[1] | c_pBlack[2] | c_pBlack[3], 0) << "the key's pixels are cleared";
	EXPECT_NEAR(c_pRed[2], 255, 8);
	EXPECT_NEAR(c_pRed[0], 0, 8);
	EXPECT_EQ(c_pRed[3], 255);

	// The frame header's width made 20480.
	std::vector<uint8_t> kWide = c_vec;
	size_t uFrame = 0;
	for (size_t i = 2; i + 9 < kWide.size() && !uFrame; ++i)
		if (kWide[i] == 0xFF && kWide[i + 1] == 0xC0)
			uFrame = i;
	ASSERT_NE(uFrame, 0u);
	kWide[uFrame + 7] = 0x50;
	kWide[uFrame + 8] = 0x00;
	SDecodedImage kRefused;
	c_szReason = nullptr;
	EXPECT_FALSE(DecodeImage(kWide.data(), uint32_t(kWide.size()), 0, &kRefused, &c_szReason));
	EXPECT_STREQ(c_szReason, "boyut cok buyuk");
	EXPECT_TRUE(kRefused.vecLevels.empty());

	c_szReason = nullptr;
	EXPECT_FALSE(DecodeImage(c_vec.data(), 24, 0, &kRefused, &c_szReason));
	EXPECT_NE(c_szReason, nullptr);

	// A Huffman table stating more than 256 codes (the decoder has room for 256) is refused.
	std::vector<uint8_t> kHuffman = c_vec;
	size_t uTable = 0;
	for (size_t i = 2; i + 21 < kHuffman.size() && !uTable; ++i)
		if (kHuffman[i] == 0xFF && kHuffman[i + 1] == 0xC4)
			uTable = i;
	ASSERT_NE(uTable, 0u);
	for (size_t i = 0; i < 16; ++i)
		kHuffman[uTable + 5 + i] = 0xFF;
	c_szReason = nullptr;
	EXPECT_FALSE(DecodeImage(kHuffman.data(), uint32_t(kHuffman.size()), 0, &kRefused, &c_szReason));
	EXPECT_STREQ(c_szReason, "JPEG Huffman tablosu bozuk");
}

TEST(ImageWriter, SubImagesAndAtlases)
{
	EXPECT_EQ(WriteSubImage("atlas.tga", 0, 0, 32, 16, true), "title subimage\nversion 2.0\nimage atlas.tga\nleft 0\ntop 0\nright 32\nbottom 16\n");
	EXPECT_EQ(WriteSubImage("a.tga", 1, 2, 3, 4, false).find("version"), std::string::npos);
	std::vector<SRGBAImage> vecImages;
	vecImages.emplace_back(40, 10);
	vecImages.emplace_back(30, 20);
	vecImages.emplace_back(10, 5);
	vecImages[1].Set(0, 0, 0xFF123456);
	std::vector<SAtlasRect> vecRects;
	const SRGBAImage c_kAtlas = PackAtlas(vecImages, 64, &vecRects);
	ASSERT_EQ(vecRects.size(), 3u);
	EXPECT_EQ(c_kAtlas.uWidth, 64u);
	EXPECT_EQ(c_kAtlas.uHeight, 32u);	// rows of 10 and 20, rounded to a power of two
	EXPECT_EQ(vecRects[1].iLeft, 0);
	EXPECT_EQ(vecRects[1].iTop, 10);
	EXPECT_EQ(vecRects[2].iLeft, 30);
	EXPECT_EQ(c_kAtlas.At(0, 10)[0], 0x12);
}

// A button's faces against its up face: pointed at, every inner pixel is lighter in each channel
// and the rim is light; pressed, every inner pixel is darker, the top and left edges dark and the
// bottom and right ones light. The lit radio disc is paler and at least as opaque everywhere.
TEST(ImageWriter, ButtonFacesAreLighterPointedAtAndDarkerPressed)
{
	SRGBAImage kUp, kOver, kDown;
	ASSERT_TRUE(MakePattern("gradient", 80, 24, &kUp));
	ASSERT_TRUE(MakePattern("gradient_over", 80, 24, &kOver));
	ASSERT_TRUE(MakePattern("gradient_down", 80, 24, &kDown));
	int iLighter = 0, iDarker = 0;
	for (uint32_t y = 1; y + 1 < 24; ++y)
		for (uint32_t x = 1; x + 1 < 80; ++x)
			for (int c = 0; c < 3; ++c)
			{
				ASSERT_GE(kOver.At(x, y)[c], kUp.At(x, y)[c]) << x << "," << y;
				ASSERT_LE(kDown.At(x, y)[c], kUp.At(x, y)[c]) << x << "," << y;
				iLighter += kOver.At(x, y)[c] > kUp.At(x, y)[c];
				iDarker  += kDown.At(x, y)[c] < kUp.At(x, y)[c];
			}
	EXPECT_EQ(iLighter, 78 * 22 * 3);	// no channel of the gradient is white already
	EXPECT_GT(iDarker, 78 * 22 * 3 * 9 / 10);	// nor all black
	for (uint32_t x : {0u, 40u, 79u})
	{
		EXPECT_EQ(kOver.At(x, 0)[0], 0xF0);
		EXPECT_EQ(kOver.At(x, 23)[1], 0xF0);
		EXPECT_EQ(kDown.At(x, 0)[0], 0x10);
		EXPECT_EQ(kDown.At(x == 0 ? 1 : x, 23)[0], 0xA0);
	}
	EXPECT_EQ(kDown.At(0, 12)[2], 0x10);
	EXPECT_EQ(kDown.At(79, 12)[2], 0xA0);
	SRGBAImage kDisc, kLitDisc;
	ASSERT_TRUE(MakePattern("disc", 24, 24, &kDisc));
	ASSERT_TRUE(MakePattern("disc_over", 24, 24, &kLitDisc));
	for (uint32_t y = 0; y < 24; ++y)
		for (uint32_t x = 0; x < 24; ++x)
			ASSERT_GE(kLitDisc.At(x, y)[3], kDisc.At(x, y)[3]) << x << "," << y;
	EXPECT_GT(kLitDisc.At(12, 12)[0], kDisc.At(12, 12)[0]);
	EXPECT_FALSE(MakePattern("gradient_sideways", 8, 8, &kDisc));
}
