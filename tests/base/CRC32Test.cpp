#include "base/CRC32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
	std::vector<uint8_t> RandomBytes(size_t uSize, uint32_t dwSeed)
	{
		std::mt19937 kRng(dwSeed);
		std::vector<uint8_t> kOut(uSize);
		for (uint8_t& b : kOut)
			b = static_cast<uint8_t>(kRng());
		return kOut;
	}

	uint32_t ZlibCRC32(const void* pv, size_t uSize)
	{
		return static_cast<uint32_t>(crc32(0L, static_cast<const Bytef*>(pv), static_cast<uInt>(uSize)));
	}
}

TEST(CRC32, KnownValues)
{
	EXPECT_EQ(GetCRC32("", 0), 0u);
	EXPECT_EQ(GetCRC32(nullptr, 0), 0u);
	EXPECT_EQ(GetCRC32("123456789", 9), 0xCBF43926u);
	EXPECT_EQ(GetStringCRC32("123456789"), 0xCBF43926u);
	EXPECT_EQ(GetStringCRC32(""), 0u);
}

// Every length up to a few blocks, at every start alignment, plus a few large buffers: the
// multi-byte steps and the byte tail must agree with zlib everywhere.
TEST(CRC32, MatchesZlibOverLengthsAndAlignments)
{
	std::vector<uint8_t> kData = RandomBytes(4096 + 64, 1234);
	for (size_t uAlign = 0; uAlign < 8; ++uAlign)
		for (size_t uLength = 0; uLength <= 300; ++uLength)
			ASSERT_EQ(GetCRC32(kData.data() + uAlign, uLength), ZlibCRC32(kData.data() + uAlign, uLength))
			    << "align " << uAlign << " length " << uLength;

	for (size_t uLength : {size_t(1021), size_t(4096), size_t(65537), size_t(1 << 20) + 3})
	{
		std::vector<uint8_t> kBig = RandomBytes(uLength + 8, static_cast<uint32_t>(uLength));
		for (size_t uAlign : {size_t(0), size_t(3), size_t(7)})
			ASSERT_EQ(GetCRC32(kBig.data() + uAlign, uLength), ZlibCRC32(kBig.data() + uAlign, uLength))
			    << "align " << uAlign << " length " << uLength;
	}
}

TEST(CRC32, CaseCRCFoldsOnlyAsciiLowerCase)
{
	EXPECT_EQ(GetCaseCRC32("Data", 4), GetCRC32("DATA", 4));
	EXPECT_NE(GetCaseCRC32("Data", 4), GetCRC32("Data", 4));
	const char c_szTurkish[] = "\xE7\xFD" "ab{`";	// 0xE7 and 0xFD stay; '{' and '`' border 'a'..'z'
	EXPECT_EQ(GetCaseCRC32(c_szTurkish, 6), GetCRC32("\xE7\xFD" "AB{`", 6));
	EXPECT_EQ(GetCaseCRC32("", 0), 0u);

	// Random bytes of every value at every length: same as upper-casing by hand first.
	std::vector<uint8_t> kData = RandomBytes(600, 99);
	for (size_t uAlign = 0; uAlign < 8; ++uAlign)
		for (size_t uLength = 0; uLength <= 200; uLength += 1)
		{
			std::vector<uint8_t> kUpper(kData.begin() + uAlign, kData.begin() + uAlign + uLength);
			for (uint8_t& b : kUpper)
				if (b >= 'a' && b <= 'z')
					b = static_cast<uint8_t>(b - 32);
			ASSERT_EQ(GetCaseCRC32(kData.data() + uAlign, uLength), ZlibCRC32(kUpper.data(), kUpper.size()))
			    << "align " << uAlign << " length " << uLength;
		}
}
