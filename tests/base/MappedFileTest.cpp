/*
 * Checks which byte ranges of a file can be mapped or read, what a refusal leaves behind, and that
 * file sizes and CRCs agree with an independent reference. The tests write the files they need by
 * relative name, open them through CMappedFile or the platform calls below it, and compare the
 * bytes they get with the bytes written. Range tests run under a fixture that fixes the mapping
 * granularity, because a view can only start on a granule. The last test changes files while they
 * are open, with a second thread resizing one during reads.
 */
#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/FileUtil.h"
#include "base/MappedFile.h"
#include "FileTestUtil.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	// Maps with the granularity the offsets below assume, and gives the system's back after.
	class MappedFileView : public testing::Test
	{
	protected:
		// With the granule fixed at 65536, the offsets 65535, 65536 and 70000 lie just before, on
		// and past a boundary on any system.
		void SetUp() override    { platform::SetAllocationGranularity(65536); }
		void TearDown() override { platform::SetAllocationGranularity(0); }
	};
}

TEST_F(MappedFileView, RangesInsideAndOutsideTheFile)
{
	// 200000 bytes reach past three whole granules (3 * 65536 = 196608), so the whole-file case
	// crosses several boundaries.
	const std::string c_strBytes = MakePatternBytes(200000);
	WriteTestFile("big.bin", c_strBytes);
	WriteTestFile("small.bin", MakePatternBytes(120));

	struct SCase
	{
		const char* c_szName;
		const char* c_szFile;
		// Offset and size are passed to Map as they stand. A size of 0 asks for the whole file and
		// is accepted only with offset 0: {0, 0} maps all 120 bytes of the small file, {10, 0} is
		// refused.
		uint32_t    dwOffset;
		uint32_t    dwSize;
		uint32_t    dwExpected;	// mapped size, 0 for a refusal
	};
	// In the wrap case 0xFFFFFF00 + 0x200 is 0x100 in 32 bits, which would look like an end at
	// byte 256, well inside the big file. The sum has to be checked in a wider type or by
	// subtraction.
	const SCase c_akCases[] = {
		{"past the end of a small file", "small.bin", 100, 50, 0},
		{"exactly to the end", "small.bin", 100, 20, 20},
		{"whole small file", "small.bin", 0, 0, 120},
		{"offset past a granule", "big.bin", 70000, 1000, 1000},
		{"offset on a granule", "big.bin", 65536, 10, 10},
		{"one byte before a granule", "big.bin", 65535, 2, 2},
		{"whole big file", "big.bin", 0, 0, 200000},
		{"32-bit wrap of offset plus size", "big.bin", 0xFFFFFF00u, 0x200, 0},
		{"whole file from an offset", "big.bin", 10, 0, 0},
	};
	for (const SCase& c : c_akCases)
	{
		// A new object for each row keeps the view of one case from hiding a failure in the next.
		CMappedFile kFile;
		ASSERT_TRUE(kFile.Open(c.c_szFile)) << c.c_szName;
		const void* c_pvData = nullptr;
		EXPECT_EQ(kFile.Map(&c_pvData, c.dwOffset, c.dwSize), c.dwExpected) << c.c_szName;
		if (!c.dwExpected)
		{
			EXPECT_EQ(kFile.Size(), 0u) << c.c_szName;
			continue;
		}
		ASSERT_NE(c_pvData, nullptr) << c.c_szName;
		EXPECT_EQ(kFile.Size(), c.dwExpected) << c.c_szName;
		// The small file's bytes are made again here, which relies on MakePatternBytes giving the
		// same bytes for the same length.
		const std::string c_strWhole = std::string(c.c_szFile) == "big.bin" ? c_strBytes : MakePatternBytes(120);
		// Comparing from dwOffset proves that the pointer is the requested byte and not the start
		// of the granule the view was rounded down to.
		EXPECT_EQ(std::memcmp(c_pvData, c_strWhole.data() + c.dwOffset, c.dwExpected), 0) << c.c_szName;
	}
}

TEST_F(MappedFileView, ViewStartsAtTheGranuleBelowTheOffset)
{
	WriteTestFile("big.bin", MakePatternBytes(200000));
	platform::SFile*    pkFile    = platform::OpenFile("big.bin", false);
	platform::SMapping* pkMapping = platform::CreateFileMapping(pkFile, 200000);
	ASSERT_NE(pkMapping, nullptr);

	void*       pvBase  = nullptr;
	size_t      uLength = 0;
	// Offset 70000 is rounded down to the granule at 65536, so the view begins 70000 - 65536 =
	// 4464 bytes early and is 4464 + 100 = 4564 bytes long. The returned pointer is the requested
	// byte; pvBase and uLength describe the real view.
	const void* c_pvData = MapFileView(pkMapping, 70000, 100, &pvBase, &uLength);
	ASSERT_NE(c_pvData, nullptr);
	EXPECT_EQ(static_cast<const uint8_t*>(c_pvData) - static_cast<const uint8_t*>(pvBase), 4464);
	EXPECT_EQ(uLength, 4464u + 100u);
	// The last byte of a 65537-byte pattern stands for byte 65536 of the file, so the pattern must
	// not depend on the length asked for.
	EXPECT_EQ(*static_cast<const uint8_t*>(pvBase), static_cast<uint8_t>(MakePatternBytes(65537)[65536]));
	// Unmapping takes the base and the full length, not the pointer to the data, which lies inside
	// the view.
	EXPECT_TRUE(platform::UnmapView(pvBase, uLength));

	// 199990 + 100 is 200090, 90 bytes past the mapping. The base is set to null on refusal, so a
	// caller cannot unmap the earlier view a second time.
	EXPECT_EQ(MapFileView(pkMapping, 199990, 100, &pvBase, &uLength), nullptr) << "past the mapping";
	EXPECT_EQ(pvBase, nullptr);
	// Released in the reverse order of creation: view, mapping, file.
	platform::CloseFileMapping(pkMapping);
	platform::CloseFile(pkFile);
}

TEST(MappedFile, ReadStopsExactlyAtTheEnd)
{
	WriteTestFile("ten.bin", "0123456789");
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	ASSERT_TRUE(kFile.Create("ten.bin", &c_pvData, 0, 0));
	char szBuf[16] = {};
	ASSERT_TRUE(kFile.Read(szBuf, 4));
	EXPECT_EQ(std::string(szBuf, 4), "0123");
	EXPECT_EQ(static_cast<const char*>(kFile.GetCurrentSeekPoint()), static_cast<const char*>(c_pvData) + 4);

	// Six bytes remain after the first read. A read that asks for seven copies no partial result
	// that counts: it fails and leaves the position at 4, so the read of six after it still
	// succeeds.
	EXPECT_FALSE(kFile.Read(szBuf, 7)) << "one byte more than remains";
	EXPECT_EQ(kFile.GetSeekPosition(), 4u);
	ASSERT_TRUE(kFile.Read(szBuf, 6));
	EXPECT_EQ(std::string(szBuf, 6), "456789");
	EXPECT_EQ(kFile.GetSeekPosition(), 10u);
	EXPECT_FALSE(kFile.Read(szBuf, 1));
	EXPECT_TRUE(kFile.Read(szBuf, 0));
	// The position is 10 here, and 10 + 0xFFFFFFFF wraps to 9, which would pass a 32-bit check
	// against the size of 10.
	EXPECT_FALSE(kFile.Read(szBuf, 0xFFFFFFFFu)) << "no 32-bit wrap of position plus count";
}

TEST(MappedFile, CreateFailsForMissingAndEmptyFiles)
{
	CMappedFile kFile;
	// Starts as a non-null value so that the null check below proves the failed Create wrote to
	// it.
	const void* c_pvData = reinterpret_cast<const void*>(1);
	EXPECT_FALSE(kFile.Create("missing.bin", &c_pvData, 0, 0));
	EXPECT_EQ(c_pvData, nullptr);

	WriteTestFile("empty.bin", "");
	EXPECT_FALSE(kFile.Create("empty.bin", &c_pvData, 0, 0));
	EXPECT_TRUE(kFile.IsOpen()) << "the handle stays until Close";
	EXPECT_EQ(kFile.Size(), 0u);
	kFile.Close();
	EXPECT_FALSE(kFile.IsOpen());
}

TEST(MappedFile, CloseAndRemapLeaveNoStaleData)
{
	WriteTestFile("a.bin", "AAAA");
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	ASSERT_TRUE(kFile.Create("a.bin", &c_pvData, 0, 0));
	// The range {1, 2} is mapped while the whole-file view is still held, without a Close between
	// them.
	EXPECT_EQ(kFile.Map(&c_pvData, 1, 2), 2u) << "a second Map replaces the first view";
	EXPECT_EQ(std::string(static_cast<const char*>(c_pvData), 2), "AA");
	kFile.Close();
	EXPECT_EQ(kFile.Size(), 0u);
	EXPECT_EQ(kFile.GetData(), nullptr);
	EXPECT_EQ(kFile.GetCurrentSeekPoint(), nullptr);
}

TEST(MappedFile, PackBufferIsOwnedAndReleasedByClose)
{
	CMappedFile kFile;
	ASSERT_TRUE(kFile.SetPackBuffer(std::vector<uint8_t>{'p', 'a', 'c', 'k'}));
	EXPECT_TRUE(kFile.HasPackBuffer());
	ASSERT_EQ(kFile.Size(), 4u);
	char szBuf[4];
	ASSERT_TRUE(kFile.Read(szBuf, 4));
	EXPECT_EQ(std::string(szBuf, 4), "pack");
	kFile.Close();
	EXPECT_FALSE(kFile.HasPackBuffer());
	EXPECT_EQ(kFile.Size(), 0u);

	ASSERT_TRUE(kFile.SetPackBuffer({}));
	EXPECT_EQ(kFile.Size(), 0u);
	EXPECT_NE(kFile.GetData(), nullptr) << "an empty entry is an empty text, not a missing one";
}

TEST(MappedFile, WholeFileOf4GiBOrMoreIsRefused)
{
	{
		// The stream is closed at the end of this block, so the file exists and is no longer open
		// for writing when it is resized.
		std::ofstream kOut("huge.bin", std::ios::binary);
	}
	std::error_code ec;
	// The size is 4 GiB + 16, whose low 32 bits are just 16. Growing the file this way takes
	// little disk space where sparse files are supported.
	std::filesystem::resize_file("huge.bin", (uint64_t(1) << 32) + 16, ec);
	if (ec)
		GTEST_SKIP() << "no sparse files here";
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	EXPECT_FALSE(kFile.Create("huge.bin", &c_pvData, 0, 0)) << "the low 32 bits would map 16 bytes";
	EXPECT_TRUE(kFile.Open("huge.bin"));
	EXPECT_EQ(kFile.Map(&c_pvData, 0, 16), 16u) << "a part of it maps";
	kFile.Close();
	std::filesystem::remove("huge.bin", ec);
}

TEST(FileUtil, SizeAndCRCOfPaths)
{
	// The fixed seed gives the same bytes on every run, so a failure can be repeated.
	std::mt19937 kRandom(1234);
	std::string  strBytes(100000, '\0');
	for (char& c : strBytes)
		c = static_cast<char>(kRandom());
	WriteTestFile("random.bin", strBytes);
	WriteTestFile("empty.bin", "");

	// zlib's crc32 is the outside reference: the project's own CRC has to give the same value.
	const uint32_t c_dwZlib = static_cast<uint32_t>(
		crc32(0, reinterpret_cast<const Bytef*>(strBytes.data()), static_cast<uInt>(strBytes.size())));
	EXPECT_EQ(GetFileCRC32("random.bin"), c_dwZlib);
	EXPECT_EQ(GetFileSizeOfPath("random.bin"), 100000u);

	// 0 is the CRC of no bytes and also the result for a missing file or a null handle, so a
	// caller cannot tell these apart by the value.
	EXPECT_EQ(GetFileCRC32("empty.bin"), 0u);
	EXPECT_EQ(GetFileCRC32("missing.bin"), 0u);
	EXPECT_EQ(GetFileSizeOfPath("missing.bin"), 0u);
	EXPECT_EQ(GetFileSizeOfPath("empty.bin"), 0u);

	platform::SFile* pkFile = platform::OpenFile("random.bin", false);
	EXPECT_EQ(GetFileCRC32FromHandle(pkFile), c_dwZlib);
	platform::CloseFile(pkFile);
	EXPECT_EQ(GetFileCRC32FromHandle(nullptr), 0u);
}

// A file another program cuts (a patcher rewriting it, a full disk) while the client holds or
// reads it: the bytes already loaded stay readable, a load after the cut fails with a line naming
// the file, and a CRC taken meanwhile is the whole file's or 0; nothing faults.
TEST(MappedFile, AFileCutWhileItIsHeldOrReadFailsTheReadNotTheClient)
{
	const std::string c_strBytes = MakePatternBytes(300000);
	WriteTestFile("cut.bin", c_strBytes);
	CMappedFile kHeld;
	const void* c_pvHeld = nullptr;
	ASSERT_TRUE(kHeld.Create("cut.bin", &c_pvHeld, 0, 0));

	// Opened before the cut but not mapped, so it remembers 300000 bytes and meets the shorter
	// file only at its first Map.
	CMappedFile kOpened;
	ASSERT_TRUE(kOpened.Open("cut.bin"));
	std::filesystem::resize_file("cut.bin", 1000);

	EXPECT_EQ(std::memcmp(c_pvHeld, c_strBytes.data(), c_strBytes.size()), 0) << "the loaded bytes outlive the cut";
	const void* c_pvData = nullptr;
	CaptureStderr();
	EXPECT_EQ(kOpened.Map(&c_pvData, 0, 0), 0u);
	EXPECT_EQ(kOpened.Map(&c_pvData, 200000, 10), 0u);
	const std::string c_strErr = GetCapturedStderr();
	EXPECT_NE(c_strErr.find("CMappedFile::Map - cut.bin is 1000 bytes, 300000 when it was opened: not read"), std::string::npos) << c_strErr;
	EXPECT_EQ(kOpened.Size(), 0u);
	EXPECT_EQ(kOpened.Map(&c_pvData, 0, 1000), 1000u) << "what is still there reads";
	EXPECT_EQ(std::memcmp(c_pvData, c_strBytes.data(), 1000), 0);

	// A file cut and grown back over and over while its CRC is taken.
	WriteTestFile("flap.bin", std::string(1 << 20, '\0'));
	// The whole file's CRC must not be 0, since 0 is what a failed read returns and the check in
	// the loop could not tell the two apart.
	const uint32_t c_dwWhole = GetFileCRC32("flap.bin");
	ASSERT_NE(c_dwWhole, 0u);
	constexpr int c_iRounds = 400;
	// The error_code overloads matter here: an exception leaving the thread's function would end
	// the whole test program.
	std::thread kCutter([] {
		for (int i = 0; i < c_iRounds; ++i)
		{
			std::error_code ec;
			std::filesystem::resize_file("flap.bin", 0, ec);
			std::filesystem::resize_file("flap.bin", 1 << 20, ec);
		}
	});
	CaptureStderr();
	for (int i = 0; i < c_iRounds; ++i)
	{
		const uint32_t c_dwCRC = GetFileCRC32("flap.bin");
		// The file grows back as zeros, the same bytes it had, so a full read always gives
		// c_dwWhole. Any third value would be the CRC of a partial read passed off as a result.
		EXPECT_TRUE(c_dwCRC == c_dwWhole || c_dwCRC == 0) << c_dwCRC;
	}
	kCutter.join();
	// A read the cut caught names the file (a file found empty is 0 with no line).
	const std::string c_strCrcErr = GetCapturedStderr();
	// Both sides must agree: either nothing was written, or what was written includes the line
	// naming the file. How often the cut hits a read depends on timing, so no count is expected.
	EXPECT_EQ(c_strCrcErr.find("GetFileCRC32 - flap.bin: ") == std::string::npos, c_strCrcErr.empty()) << c_strCrcErr;
}
