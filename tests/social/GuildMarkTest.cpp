// The mark images: positions of mark ids, the guild -> mark table, the TGA writer and reader,
// the blank-file fallback and its size checks, the block store's safe decompression, the
// image file names and the symbol prefix.
#include "social/GuildMarkManager.h"

#include "base/CRC32.h"
#include "platform/File.h"
#include "tools/k4image/ImageWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <lzo/lzo1x.h>

#include <string>
#include <vector>

namespace
{
	bool Has(const std::string& c_rstrText, const std::string& c_rstrPart) { return c_rstrText.find(c_rstrPart) != std::string::npos; }

	// The image's pixels where every value tells its place.
	std::vector<uint32_t> PlacePixels()
	{
		std::vector<uint32_t> kPixels(size_t(GUILD_MARK_IMAGE_SIDE) * GUILD_MARK_IMAGE_SIDE);
		for (uint32_t y = 0; y < GUILD_MARK_IMAGE_SIDE; ++y)
			for (uint32_t x = 0; x < GUILD_MARK_IMAGE_SIDE; ++x)
				kPixels[size_t(y) * GUILD_MARK_IMAGE_SIDE + x] = 0x80000000u | (y << 12) | x;
		return kPixels;
	}

	// Packs test data with LZO1X-1, the counterpart of what CopyBlockFromCompressedData unpacks.
	// Failures here are only EXPECTs, because ASSERT cannot be used in a function that returns a
	// value.
	std::vector<uint8_t> Compress(const std::vector<uint8_t>& c_rkRaw)
	{
		// LZO needs lzo_init before any other call; repeating it on each use does no harm.
		EXPECT_EQ(lzo_init(), LZO_E_OK);
		// Data that does not compress grows, so the output gets LZO's worst case: for 12288 bytes
		// that is 12288 + 768 + 67 = 13123.
		std::vector<uint8_t> kWork(LZO1X_1_MEM_COMPRESS), kOut(c_rkRaw.size() + c_rkRaw.size() / 16 + 67);
		lzo_uint uOut = kOut.size();
		EXPECT_EQ(lzo1x_1_compress(c_rkRaw.data(), c_rkRaw.size(), kOut.data(), &uOut, kWork.data()), LZO_E_OK);
		// uOut went in as the capacity and came back as the length written, so the spare tail is
		// cut off here.
		kOut.resize(uOut);
		return kOut;
	}
}

TEST(GuildMarkIds, PlaceInTheImages)
{
	// A mark is 16 x 12 pixels, 32 to a row and 40 rows to an image, which makes 1280 per image.
	// Mark 1279 is column 31, row 39, so x = 31 * 16 = 496 and y = 39 * 12 = 468. Mark 1280 starts
	// image 1, and 6399 is the last slot of image 4.
	struct SCase { uint32_t dwMark, dwImage, dwX, dwY; } c_akCases[] = {
		{0, 0, 0, 0}, {31, 0, 496, 0}, {32, 0, 0, 12}, {1279, 0, 496, 468}, {1280, 1, 0, 0}, {6399, 4, 496, 468},
	};
	for (const SCase& c : c_akCases)
	{
		// 99 is not an expected value in any case, so an output the call leaves unwritten fails
		// the check.
		uint32_t dwImage = 99, dwX = 99, dwY = 99;
		CGuildMarkManager::GetMarkPosition(c.dwMark, &dwImage, &dwX, &dwY);
		EXPECT_EQ(dwImage, c.dwImage) << c.dwMark;
		EXPECT_EQ(dwX, c.dwX) << c.dwMark;
		EXPECT_EQ(dwY, c.dwY) << c.dwMark;
	}
}

TEST(GuildMarkIds, TheFirstIdStaysAndIdsAbove6399AreRefused)
{
	CGuildMarkManager kMarks;
	EXPECT_EQ(kMarks.GetMarkID(7), GUILD_MARK_NONE);
	EXPECT_TRUE(kMarks.AddMarkIDByGuildID(7, 1279));
	// Adding a guild that already has a mark still returns true, though the new id is dropped. The
	// return value tells whether the id is in range, not whether the table changed.
	EXPECT_TRUE(kMarks.AddMarkIDByGuildID(7, 3));
	EXPECT_EQ(kMarks.GetMarkID(7), 1279u) << "an existing entry stays";
	EXPECT_FALSE(kMarks.AddMarkIDByGuildID(8, 6400));
	EXPECT_EQ(kMarks.GetMarkID(8), GUILD_MARK_NONE);
	EXPECT_TRUE(kMarks.AddMarkIDByGuildID(9, 6399));
	// Guilds 7 and 9 count; the refused guild 8 must not leave an entry behind.
	EXPECT_EQ(kMarks.GetMarkCount(), 2u);
}

TEST(GuildMarkTGA, RoundTripKeepsPixelsAndRowOrder)
{
	const std::vector<uint32_t> c_kPixels = PlacePixels();
	ASSERT_TRUE(WriteTGAFile("page.tga", c_kPixels.data(), GUILD_MARK_IMAGE_SIDE, GUILD_MARK_IMAGE_SIDE));
	EXPECT_FALSE(platform::FileExists("page.tga.tmp")) << "the temporary name is renamed";

	std::vector<uint8_t> kFile;
	ASSERT_TRUE(platform::ReadWholeFile("page.tga", kFile));
	ASSERT_EQ(kFile.size(), 18u + 512u * 512u * 4u);
	// Type 2 is uncompressed true colour. Width and height are little-endian, so 0x00, 0x02 reads
	// as 512. Then come 32 bits per pixel and a descriptor of 0, which puts the origin at the
	// bottom left.
	const uint8_t c_abHeader[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02, 0x00, 0x02, 32, 0};
	EXPECT_EQ(std::vector<uint8_t>(kFile.begin(), kFile.begin() + 18), std::vector<uint8_t>(c_abHeader, c_abHeader + 18));
	// Rows bottom-up: the file's first row is the image's last one, as B, G, R, A.
	const uint32_t c_dwLastRowFirst = c_kPixels[size_t(511) * 512];
	EXPECT_EQ(kFile[18], uint8_t(c_dwLastRowFirst));
	EXPECT_EQ(kFile[19], uint8_t(c_dwLastRowFirst >> 8));
	EXPECT_EQ(kFile[20], uint8_t(c_dwLastRowFirst >> 16));
	EXPECT_EQ(kFile[21], uint8_t(c_dwLastRowFirst >> 24));

	std::vector<uint32_t> kRead;
	uint32_t dwWidth = 0, dwHeight = 0;
	ASSERT_TRUE(LoadImageRGBA("page.tga", kRead, dwWidth, dwHeight));
	EXPECT_EQ(dwWidth, 512u);
	EXPECT_EQ(dwHeight, 512u);
	// Equality of the whole image shows that the reader undoes the bottom-up row order of the
	// writer.
	EXPECT_TRUE(kRead == c_kPixels);
}

TEST(GuildMarkTGA, RefusedSizesAndUnwritableNames)
{
	// Four pixels are enough for the 2 x 2 saves below. The 65536-wide call claims far more than
	// that, so it has to be refused before any pixel is read.
	const uint32_t c_adwPixel[4] = {1, 2, 3, 4};
	EXPECT_FALSE(WriteTGAFile("zero.tga", c_adwPixel, 0, 1));
	EXPECT_FALSE(WriteTGAFile("zero.tga", c_adwPixel, 1, 0));
	// TGA stores each side in 16 bits, so 65535 is the largest width and 65536 would wrap to 0.
	EXPECT_FALSE(WriteTGAFile("wide.tga", c_adwPixel, 65536, 1));
	EXPECT_FALSE(platform::FileExists("zero.tga"));
	EXPECT_FALSE(platform::FileExists("wide.tga.tmp"));
	// A folder where the file should be: the rename fails, the temporary file goes.
	ASSERT_TRUE(platform::CreateDirectory("folder.tga"));
	EXPECT_FALSE(WriteTGAFile("folder.tga", c_adwPixel, 2, 2));
	EXPECT_FALSE(platform::FileExists("folder.tga.tmp"));
	// The temporary name may carry more after ".tmp", so every entry of the working folder is
	// checked. rfind with position 0 is a prefix test: it returns 0 only when the name starts with
	// that text.
	for (const auto& c_rkEntry : std::filesystem::directory_iterator("."))
		EXPECT_NE(c_rkEntry.path().filename().string().rfind("folder.tga.tmp", 0), 0u) << c_rkEntry.path();
	// A missing parent folder makes the save fail; the writer does not create it.
	EXPECT_FALSE(WriteTGAFile("no such folder/x.tga", c_adwPixel, 2, 2));
	// The temporary name is this process's own: a leftover of a bare ".tmp" does not stop the save.
	ASSERT_TRUE(platform::CreateDirectory("busy.tga.tmp"));
	EXPECT_TRUE(WriteTGAFile("busy.tga", c_adwPixel, 2, 2));
	EXPECT_TRUE(platform::FileExists("busy.tga"));
	std::vector<uint32_t> kPixels;
	uint32_t dwWidth = 0, dwHeight = 0;
	EXPECT_FALSE(LoadImageRGBA("no such file.tga", kPixels, dwWidth, dwHeight));
	// 13 is the length of the text without its terminating zero.
	ASSERT_TRUE(platform::WriteFileAtomic("text.tga", "not a picture", 13));
	EXPECT_FALSE(LoadImageRGBA("text.tga", kPixels, dwWidth, dwHeight));
}

// An uncompressed 32-bit TGA header claiming w x h, with a few pixel bytes after it.
static std::vector<uint8_t> ClaimingTGA(uint16_t w, uint16_t h)
{
	std::vector<uint8_t> kFile = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 32, 0};
	// 64 bytes are only 16 pixels, much less than any size claimed below. A reader that trusted
	// the header would run out of data.
	kFile.resize(kFile.size() + 64, 0x55);
	return kFile;
}

TEST(GuildMarkTGA, AHugePictureIsRefusedFromItsHeader)
{
	// Each side exceeds the limit on its own once, and 513 x 1 is just one pixel past it.
	struct SCase { uint16_t w, h; } c_akCases[] = {{16000, 300}, {300, 16000}, {513, 1}};
	for (const SCase& c : c_akCases)
	{
		const std::vector<uint8_t> c_kFile = ClaimingTGA(c.w, c.h);
		ASSERT_TRUE(platform::WriteFileAtomic("huge.tga", c_kFile.data(), c_kFile.size()));
		std::vector<uint32_t> kPixels;
		uint32_t dwWidth = 0, dwHeight = 0;
		testing::internal::CaptureStderr();
		EXPECT_FALSE(LoadImageRGBA("huge.tga", kPixels, dwWidth, dwHeight));
		const std::string c_strErrors = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(Has(c_strErrors, "huge.tga is " + std::to_string(c.w) + " x " + std::to_string(c.h) + ", larger than 512 x 512"))
			<< c_strErrors;
		// The claimed size is handed back even though the load fails, so a caller must go by the
		// return value and not by a non-zero width.
		EXPECT_EQ(dwWidth, c.w);
		EXPECT_EQ(dwHeight, c.h);
		EXPECT_TRUE(kPixels.empty()) << "nothing was decoded";
	}
}

TEST(GuildMarkImage, MissingFileIsCreatedBlank)
{
	CGuildMarkImage kImage;
	// A missing file counts as success: Load writes a blank image under that name and keeps it in
	// memory.
	ASSERT_TRUE(kImage.Load("blank.tga"));
	EXPECT_TRUE(platform::FileExists("blank.tga"));
	uint32_t adwCRC[GUILD_MARK_BLOCK_COUNT];
	kImage.GetBlockCRCList(adwCRC);
	const std::vector<uint8_t> c_kZeros(GUILD_MARK_BLOCK_BYTES, 0);
	// A block's CRC covers its 12288 raw pixel bytes (64 x 48 x 4), so a blank block has the CRC
	// of that many zeros.
	for (uint32_t dwCRC : adwCRC)
		EXPECT_EQ(dwCRC, GetCRC32(c_kZeros.data(), c_kZeros.size()));
}

TEST(GuildMarkImage, WrongSizesKeepTheImageBlankWithTheirLine)
{
	// Only one side is wrong in each case, so each message is reached separately.
	struct SCase { uint32_t w, h; const char* c_szLine; } c_akCases[] = {
		{511, 512, "width must be 512"},
		{512, 511, "height must be 512"},
	};
	for (const SCase& c : c_akCases)
	{
		SRGBAImage kPicture(c.w, c.h);
		// A non-zero fill makes any pixel taken over from the refused picture visible in the
		// checks for zero below.
		for (uint8_t& rby : kPicture.vecPixels)
			rby = 0x7F;
		ASSERT_TRUE(WriteImageFile("odd.png", kPicture, IMAGE_WRITE_PNG));
		CGuildMarkImage kImage;
		testing::internal::CaptureStderr();
		EXPECT_FALSE(kImage.Load("odd.png"));
		const std::string c_strErrors = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(Has(c_strErrors, std::string("CGuildMarkImage: odd.png ") + c.c_szLine)) << c_strErrors;
		EXPECT_EQ(kImage.GetPixels()[0], 0u);
		uint32_t adwCRC[GUILD_MARK_BLOCK_COUNT];
		kImage.GetBlockCRCList(adwCRC);
		const std::vector<uint8_t> c_kZeros(GUILD_MARK_BLOCK_BYTES, 0);
		EXPECT_EQ(adwCRC[0], GetCRC32(c_kZeros.data(), c_kZeros.size())) << "the blocks of the blank image";
	}
}

TEST(GuildMarkImage, BlocksDecompressSafely)
{
	CGuildMarkImage kImage;
	// Starts from a blank image, so the CRCs noted next are those of empty blocks.
	kImage.Load("blocks.tga");
	uint32_t adwBefore[GUILD_MARK_BLOCK_COUNT];
	kImage.GetBlockCRCList(adwBefore);

	// A good block lands at its place (block 9: x 64, y 48) and its CRC follows.
	std::vector<uint8_t> kRaw(GUILD_MARK_BLOCK_BYTES);
	for (size_t i = 0; i < kRaw.size(); ++i)
		kRaw[i] = uint8_t(i * 7);
	const std::vector<uint8_t> c_kGood = Compress(kRaw);
	ASSERT_TRUE(kImage.CopyBlockFromCompressedData(9, c_kGood.data(), uint32_t(c_kGood.size())));
	// Blocks lie 8 to a row, so block 9 is column 1, row 1. The first four bytes 0, 7, 14, 21 form
	// the pixel 0x150E0700, lowest byte first.
	EXPECT_EQ(kImage.GetPixels()[size_t(48) * 512 + 64], uint32_t(kRaw[0]) | uint32_t(kRaw[1]) << 8 | uint32_t(kRaw[2]) << 16 | uint32_t(kRaw[3]) << 24);
	EXPECT_EQ(kImage.GetBlock(9).crc, GetCRC32(kRaw.data(), kRaw.size()));
	EXPECT_EQ(kImage.GetBlock(9).sizeCompBuf, c_kGood.size());

	// A block must unpack to exactly 12288 bytes. One byte less unpacks but fails the size check;
	// one byte more does not fit the output, so the decompressor itself reports the error. Block
	// 80 is one past the last index, 79, and has no message to compare.
	struct SCase { const char* c_szName; uint32_t dwBlock; std::vector<uint8_t> kData; const char* c_szLine; } c_akCases[] = {
		{"a 12287-byte block", 3, Compress(std::vector<uint8_t>(12287, 5)), "image corrupted, decompressed size = 12287"},
		{"a 12289-byte block", 3, Compress(std::vector<uint8_t>(12289, 5)), "cannot decompress"},
		{"garbage", 3, std::vector<uint8_t>(40, 0xEE), "cannot decompress, compressed size = 40"},
		{"a cut stream", 3, std::vector<uint8_t>(c_kGood.begin(), c_kGood.begin() + 100), "cannot decompress"},
		{"block 80", 80, c_kGood, nullptr},
	};
	for (const SCase& c : c_akCases)
	{
		testing::internal::CaptureStderr();
		EXPECT_FALSE(kImage.CopyBlockFromCompressedData(c.dwBlock, c.kData.data(), uint32_t(c.kData.size()))) << c.c_szName;
		const std::string c_strErrors = testing::internal::GetCapturedStderr();
		if (c.c_szLine)
		{
			EXPECT_TRUE(Has(c_strErrors, c.c_szLine)) << c.c_szName << ": " << c_strErrors;
		}
		// Block 3 was not touched by the good copy into block 9, so its CRC must still be the one
		// noted after loading.
		EXPECT_EQ(kImage.GetBlock(3).crc, adwBefore[3]) << c.c_szName << ": the block keeps its old CRC";
	}
}

TEST(GuildMarkManager, ImagesLoadOnlyWhereMarksAreAndSaveUnderTheirNames)
{
	CGuildMarkManager kMarks;
	EXPECT_TRUE(platform::IsDirectory("mark"));
	ASSERT_TRUE(kMarks.SetMarkImageName("10"));
	// Both ids fall into image 1, which holds 1280 to 2559. The marks must be in the table before
	// LoadAllImages, since the table decides which images are loaded.
	kMarks.AddMarkIDByGuildID(1, 1280);
	kMarks.AddMarkIDByGuildID(2, 2000);
	kMarks.LoadAllImages();
	EXPECT_EQ(kMarks.GetLoadedImageIndices(), std::vector<uint32_t>{1});
	EXPECT_TRUE(platform::FileExists("mark/10_1.tga"));
	EXPECT_FALSE(platform::FileExists("mark/10_0.tga"));

	uint32_t adwCRC[GUILD_MARK_BLOCK_COUNT];
	testing::internal::CaptureStderr();
	// Image 0 has a valid index but was not loaded, so its CRC list is refused.
	EXPECT_FALSE(kMarks.GetBlockCRCList(0, adwCRC));
	EXPECT_TRUE(Has(testing::internal::GetCapturedStderr(), "invalid idx 0"));
	EXPECT_TRUE(kMarks.GetBlockCRCList(1, adwCRC));

	std::string strName;
	// 6400 ids at 1280 per image give five images, 0 to 4, so 5 is the first index without a name.
	EXPECT_FALSE(kMarks.GetImageFileName(5, strName));
	ASSERT_TRUE(kMarks.GetImageFileName(4, strName));
	EXPECT_EQ(strName, "mark/10_4.tga");
	// A long base name is never cut to a fixed buffer.
	const std::string c_strLong(120, 'n');
	ASSERT_TRUE(kMarks.SetMarkImageName(c_strLong.c_str()));
	ASSERT_TRUE(kMarks.GetImageFileName(2, strName));
	EXPECT_EQ(strName, "mark/" + c_strLong + "_2.tga");

	// A save that cannot write: its line.
	ASSERT_TRUE(kMarks.SetMarkImageName("10"));
	ASSERT_TRUE(platform::RemoveFile("mark/10_1.tga"));
	ASSERT_TRUE(platform::CreateDirectory("mark/10_1.tga"));
	testing::internal::CaptureStderr();
	kMarks.SaveMarkImage(1);
	EXPECT_TRUE(Has(testing::internal::GetCapturedStderr(), "mark/10_1.tga Save failed"));
}

TEST(GuildMarkNames, ScriptNamesStayInsideTheMarkFolder)
{
	// The guild id is padded to at least three digits, and longer ids are kept whole. This check
	// relies on the prefix still being "mark/10/".
	EXPECT_EQ(GetGuildSymbolFileName(7), "mark/10/007.jpg");
	EXPECT_EQ(GetGuildSymbolFileName(12345), "mark/10/12345.jpg");

	CGuildMarkManager kMarks;
	ASSERT_TRUE(kMarks.SetMarkImageName("10"));
	// An absolute path, a leading parent step, a path that climbs out only midway, and a backslash
	// root.
	struct SCase { const char* c_szName; } c_akCases[] = {{"/etc/x"}, {"../up"}, {"a/../../b"}, {"\\root"}};
	for (const SCase& c : c_akCases)
	{
		testing::internal::CaptureStderr();
		EXPECT_FALSE(SetGuildSymbolPath(c.c_szName)) << c.c_szName;
		EXPECT_FALSE(kMarks.SetMarkImageName(c.c_szName)) << c.c_szName;
		const std::string c_strErrors = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(Has(c_strErrors, "refusing")) << c_strErrors;
		// A refused name must leave the earlier prefix and base name in force.
		EXPECT_EQ(GetGuildSymbolPath(), "mark/10/");
		EXPECT_EQ(kMarks.GetMarkImageName(), "10");
	}
	ASSERT_TRUE(SetGuildSymbolPath("big"));
	EXPECT_EQ(GetGuildSymbolFileName(7), "mark/big/007.jpg");
	// The symbol prefix is shared by the whole process, not held by kMarks, so it is put back for
	// whatever test runs next.
	ASSERT_TRUE(SetGuildSymbolPath("10"));
}

TEST(GuildMarkImage, APageOfTheImageWriterHoldsItsMarksAtTheirIds)
{
	SRGBAImage kRed(16, 12), kBlue(16, 12);
	for (uint32_t y = 0; y < 12; ++y)
		for (uint32_t x = 0; x < 16; ++x)
		{
			// The low bytes carry the position inside the mark, so a shifted or flipped mark would
			// not match. The last pixel, x 15 and y 11, becomes 0xFFFF0B0F.
			kRed.Set(x, y, 0xFFFF0000u | (y << 8) | x);
			kBlue.Set(x, y, 0xFF0000FFu);
		}
	SRGBAImage kPage;
	// Ids are placed by their remainder modulo 1280, so 1313 lands in slot 33 of the same page as
	// 1279.
	ASSERT_TRUE(MakeMarkPage({{1279, kRed}, {1280 + 33, kBlue}}, &kPage));
	EXPECT_FALSE(MakeMarkPage({{0, SRGBAImage(17, 12)}}, &kPage));
	// The page is built again so that the file does not depend on what the refused 17-pixel-wide
	// mark left in kPage.
	ASSERT_TRUE(MakeMarkPage({{1279, kRed}, {1280 + 33, kBlue}}, &kPage));
	ASSERT_TRUE(WriteImageFile("page.tga", kPage, IMAGE_WRITE_TGA));
	CGuildMarkImage kImage;
	ASSERT_TRUE(kImage.Load("page.tga"));
	EXPECT_EQ(kImage.GetPixels()[size_t(468) * 512 + 496], 0xFFFF0000u) << "mark 1279's first pixel";
	// The mark's first pixel is at 496, 468; adding 15 and 11 gives 511, 479.
	EXPECT_EQ(kImage.GetPixels()[size_t(479) * 512 + 511], 0xFFFF0000u | (11u << 8) | 15u) << "and its last";
	EXPECT_EQ(kImage.GetPixels()[size_t(12) * 512 + 16], 0xFF0000FFu) << "mark 33 of the next page: x 16, y 12";
	EXPECT_EQ(kImage.GetPixels()[0], 0u);
}
