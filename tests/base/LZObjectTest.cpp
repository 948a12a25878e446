/*
 * Builds WCOZ blocks with the pack writer, decodes them through CLZO into an LZObject, and
 * compares both the bytes and the lines written to stderr. The helpers make repeatable data, wrap
 * it with or without a key, and overwrite single header words so that one rule at a time is
 * broken. In the header, offset 4 holds the enciphered size, 8 the compressed size and 12 the real
 * size; an inner magic follows at 16, and a plain stream starts at 20. Further tests cover the
 * buffer pool shared by LZObjects, which is why they compare free counts before and after instead
 * of expecting fixed numbers.
 */
#include "base/ByteReader.h"
#include "base/LZObject.h"
#include "base/Xtea.h"

#include "tools/packwriter/PackWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	// XTEA takes a 128-bit key, hence four words. The second key only has to differ from the
	// first.
	const uint32_t c_adwKey[4]   = {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u};
	const uint32_t c_adwOther[4] = {1, 2, 3, 4};

	// The shift term changes every 32 bytes, so the 256-byte cycle of i * 7 does not simply
	// repeat. Byte 32, for instance, is 224 ^ 1 = 225.
	std::vector<uint8_t> Payload(size_t uSize)
	{
		std::vector<uint8_t> k(uSize);
		for (size_t i = 0; i < uSize; ++i)
			k[i] = uint8_t((i * 7) ^ (i >> 5));
		return k;
	}

	// A null key yields a plain block. The check is an EXPECT because gtest's fatal ASSERT returns
	// without a value and cannot be used in a function that returns one.
	std::vector<uint8_t> Block(const std::vector<uint8_t>& c_rkData, const uint32_t* c_pdwKey)
	{
		std::vector<uint8_t> k;
		EXPECT_TRUE(BuildWcozBlock(c_rkData.data(), c_rkData.size(), c_pdwKey, k));
		return k;
	}

	// Overwrites four bytes in place; uAt + 4 must not exceed the size, as the subtraction is
	// unsigned and would wrap for an offset past the end.
	void PatchU32(std::vector<uint8_t>& rk, size_t uAt, uint32_t v)
	{
		CByteWriter(rk.data() + uAt, rk.size() - uAt).WriteU32(v);
	}

	// Decodes and returns the error output; bOk gets the result.
	std::string Decode(const std::vector<uint8_t>& c_rkBlock, size_t uLength, const uint32_t* c_pdwKey, bool& bOk,
	                   LZObject& rkObject)
	{
		CLZO kLZO;
		// gtest allows one stderr capture at a time, so this has to be paired with the read below
		// before another capture starts.
		CaptureStderr();
		bOk = kLZO.Decompress(rkObject, c_rkBlock.data(), uLength, c_pdwKey);
		return GetCapturedStderr();
	}
}

TEST(LZObject, PlainAndEncipheredBlocksRoundTrip)
{
	// 65535 still falls within the pooled buffer sizes and 70000 lies above them, so both kinds of
	// size are covered.
	for (size_t uSize : {size_t(1), size_t(100), size_t(8200), size_t(65535), size_t(70000)})
	{
		// The cast gives both entries of the braced list one type; with a bare nullptr the list's
		// type could not be deduced.
		for (const uint32_t* c_pdwKey : {static_cast<const uint32_t*>(nullptr), c_adwKey})
		{
			std::vector<uint8_t> kData  = Payload(uSize);
			std::vector<uint8_t> kBlock = Block(kData, c_pdwKey);
			LZObject kObject;
			bool bOk = false;
			std::string strErr = Decode(kBlock, kBlock.size(), c_pdwKey, bOk, kObject);
			ASSERT_TRUE(bOk) << uSize << " " << strErr;
			EXPECT_EQ(strErr, "");
			ASSERT_EQ(kObject.GetSize(), uSize);
			EXPECT_EQ(std::memcmp(kObject.GetBuffer(), kData.data(), uSize), 0) << uSize;
		}
	}
}

// Runs of one byte compress the furthest an LZO stream can: the bound on the real size a
// stream may claim still lets them decode.
TEST(LZObject, TheMostCompressibleDataStillDecodes)
{
	// The larger size is 4 MiB of zeros, where the ratio of real to compressed size comes close to
	// the format's maximum. A bound set too tight would refuse this valid block.
	for (size_t uSize : {size_t(4096), size_t(4) << 20})
	{
		const std::vector<uint8_t> c_kData(uSize, 0);
		std::vector<uint8_t> kBlock = Block(c_kData, nullptr);
		LZObject kObject;
		bool bOk = false;
		std::string strErr = Decode(kBlock, kBlock.size(), nullptr, bOk, kObject);
		ASSERT_TRUE(bOk) << uSize << " in " << kBlock.size() << " bytes: " << strErr;
		ASSERT_EQ(kObject.GetSize(), uSize);
		EXPECT_EQ(std::memcmp(kObject.GetBuffer(), c_kData.data(), uSize), 0);
	}
}

TEST(LZObject, BadBlocksAreRefusedWithTheirLine)
{
	std::vector<uint8_t> kPlain  = Block(Payload(5000), nullptr);
	std::vector<uint8_t> kCipher = Block(Payload(5000), c_adwKey);

	std::vector<uint8_t> kNotWcoz = kPlain;
	kNotWcoz[0] = 'X';
	std::vector<uint8_t> kShortClaim = kPlain;	// the stream decodes to fewer bytes than claimed
	// The data is 5000 bytes, so 5001 is one too many and 4999 below is one too few.
	PatchU32(kShortClaim, 12, 5001);
	std::vector<uint8_t> kLongClaim = kPlain;	// the stream would write beyond the real size
	PatchU32(kLongClaim, 12, 4999);
	std::vector<uint8_t> kHuge = kPlain;
	PatchU32(kHuge, 12, LZOBJECT_MAX_REAL_SIZE + 1);
	std::vector<uint8_t> kOverExpanded = kPlain;	// within the limit, beyond what the stream can hold
	PatchU32(kOverExpanded, 12, LZOBJECT_MAX_REAL_SIZE);
	std::vector<uint8_t> kStreamPastEnd = kPlain;
	// The stream starts at 20, so size - 20 is the most that fits and size - 19 overshoots by one
	// byte.
	PatchU32(kStreamPastEnd, 8, uint32_t(kPlain.size() - 19));
	std::vector<uint8_t> kAreaPastEnd = kCipher;
	// The enciphered area starts at 16, directly after the four header words, so this claims one
	// byte more than the block has.
	PatchU32(kAreaPastEnd, 4, uint32_t(kCipher.size() - 16 + 1));
	std::vector<uint8_t> kStreamPastArea = kCipher;
	PatchU32(kStreamPastArea, 8, uint32_t(kCipher.size()));
	std::vector<uint8_t> kHugeCounts = kCipher;
	// Sums on these counts must not wrap: rounding 0xFFFFFFFF up to a multiple of 8 in 32 bits
	// would give 0 and seem to fit.
	PatchU32(kHugeCounts, 4, 0xFFFFFFFFu);
	PatchU32(kHugeCounts, 8, 0xFFFFFFFFu);

	struct SCase
	{
		const char*                 c_szName;
		// Points at the vectors above, which must outlive the table and keep their size, since
		// uLength is taken when the table is built.
		const std::vector<uint8_t>* c_pkBlock;
		size_t                      uLength;
		const uint32_t*             c_pdwKey;
		const char*                 c_szLine;
	};
	// The expected text also pins the order of the checks: a block must pass the earlier ones to
	// reach its own line. LZO's -5 is its output overrun code.
	const SCase c_akCases[] = {
		{"not wcoz", &kNotWcoz, kNotWcoz.size(), nullptr, "LZObject: not a valid data"},
		{"three bytes", &kPlain, 3, nullptr, "LZObject: not a valid data"},
		{"header cut", &kPlain, 19, nullptr, "shorter than its header"},
		{"plain stream cut", &kPlain, kPlain.size() - 1, nullptr, "does not fit the block"},
		{"stream past the end", &kStreamPastEnd, kStreamPastEnd.size(), nullptr, "does not fit the block"},
		{"enciphered area cut", &kCipher, kCipher.size() - 1, c_adwKey, "does not fit the block"},
		{"area past the end", &kAreaPastEnd, kAreaPastEnd.size(), c_adwKey, "does not fit the block"},
		{"stream past the area", &kStreamPastArea, kStreamPastArea.size(), c_adwKey, "does not fit the block"},
		{"counts at the maximum", &kHugeCounts, kHugeCounts.size(), c_adwKey, "does not fit the block"},
		{"oversized real size", &kHuge, kHuge.size(), nullptr, "above the limit"},
		{"real size beyond the stream", &kOverExpanded, kOverExpanded.size(), nullptr, "cannot come from a stream"},
		{"other key", &kCipher, kCipher.size(), c_adwOther, "LZObject: key incorrect"},
		{"no key", &kCipher, kCipher.size(), nullptr, "LZObject: key incorrect"},
		{"fewer bytes than claimed", &kShortClaim, kShortClaim.size(), nullptr, "LZObject: Size differs"},
		{"more bytes than claimed", &kLongClaim, kLongClaim.size(), nullptr, "LZObject: Decompress failed : ret -5"},
	};
	for (const SCase& c : c_akCases)
	{
		LZObject kObject;
		bool bOk = true;
		std::string strErr = Decode(*c.c_pkBlock, c.uLength, c.c_pdwKey, bOk, kObject);
		EXPECT_FALSE(bOk) << c.c_szName;
		// Searches for a part of the line, so the numbers printed around it do not matter.
		EXPECT_NE(strErr.find(c.c_szLine), std::string::npos) << c.c_szName << ": " << strErr;
	}
}

TEST(LZObject, RefusedHeaderAllocatesNothing)
{
	std::vector<uint8_t> kBlock = Block(Payload(100), nullptr);
	kBlock[1] = 'x';
	LZObject kObject;
	// The claimed 100 bytes would fit a pooled block, so taking one from the free list would show
	// as a lower count afterwards.
	size_t uFree = GetLZObjectPoolFreeCount();
	CaptureStderr();
	EXPECT_FALSE(kObject.BeginDecompress(kBlock.data(), kBlock.size()));
	GetCapturedStderr();
	EXPECT_EQ(kObject.GetBuffer(), nullptr);
	EXPECT_EQ(GetLZObjectPoolFreeCount(), uFree);
}

// The inner magic serves to detect a wrong key. With no key there is nothing to detect, so a plain
// block decodes whatever stands there.
TEST(LZObject, PlainBlockWithWrongInnerMagicStillDecodes)
{
	std::vector<uint8_t> kData  = Payload(300);
	std::vector<uint8_t> kBlock = Block(kData, nullptr);
	kBlock[16] = 'Q';
	LZObject kObject;
	bool bOk = false;
	Decode(kBlock, kBlock.size(), nullptr, bOk, kObject);
	ASSERT_TRUE(bOk);
	EXPECT_EQ(std::memcmp(kObject.GetBuffer(), kData.data(), kData.size()), 0);
}

TEST(LZObject, SmallBuffersTakeAndReusePoolBlocks)
{
	LZObject kSmall, kLarge;
	ASSERT_TRUE(kSmall.AllocBuffer(65535));
	uint8_t* pbyBlock = kSmall.GetBuffer();
	std::memset(pbyBlock, 1, 65536);	// a whole pooled block belongs to it (ASan checks the bound)
	kSmall.Clear();
	// Read after Clear, so the count includes the block just returned.
	size_t uFree = GetLZObjectPoolFreeCount();
	ASSERT_GE(uFree, 1u);

	ASSERT_TRUE(kLarge.AllocBuffer(65536));
	EXPECT_NE(kLarge.GetBuffer(), pbyBlock);
	EXPECT_EQ(GetLZObjectPoolFreeCount(), uFree);	// a large buffer never touches the pool
	kLarge.Clear();
	EXPECT_EQ(GetLZObjectPoolFreeCount(), uFree);

	ASSERT_TRUE(kSmall.AllocBuffer(10));
	// Other blocks may be free as well, so this holds only if the pool hands out the most recently
	// returned block first.
	EXPECT_EQ(kSmall.GetBuffer(), pbyBlock);	// the returned block is reused
	EXPECT_EQ(GetLZObjectPoolFreeCount(), uFree - 1);
}

TEST(LZObject, EncipheredSizeIsRoundedUpToWholeBlocks)
{
	uint8_t aby[24];
	for (int i = 0; i < 24; ++i)
		aby[i] = uint8_t(i);
	uint8_t abyCopy[24];
	std::memcpy(abyCopy, aby, sizeof(aby));
	// XTEA works on 8-byte blocks, so 13 bytes round up to 16, two blocks. The last 8 of the 24
	// bytes act as a guard against a third.
	EXPECT_EQ(XteaEncipherBlocks(aby, 13, c_adwKey), 16u);
	EXPECT_EQ(std::memcmp(aby + 16, abyCopy + 16, 8), 0);	// the third block is untouched
	EXPECT_NE(std::memcmp(aby, abyCopy, 16), 0);
	EXPECT_EQ(XteaDecipherBlocks(aby, 13, c_adwKey), 16u);
	EXPECT_EQ(std::memcmp(aby, abyCopy, 24), 0);

	// A block whose enciphered size is 13 needs 16 enciphered bytes after offset 16.
	std::vector<uint8_t> kBlock(32, 0);
	std::memcpy(kBlock.data(), "WCOZ", 4);
	PatchU32(kBlock, 4, 13);
	// 9 is the most that fits: the 13 enciphered bytes less the four of the inner magic.
	PatchU32(kBlock, 8, 9);
	PatchU32(kBlock, 12, 0);
	LZObject kObject;
	CaptureStderr();
	EXPECT_TRUE(kObject.BeginDecompress(kBlock.data(), 32));
	// 31 leaves 15 bytes after the header, enough for the stated 13 but not for the 16 deciphered.
	// A separate object keeps the state of kObject for the Decrypt below.
	EXPECT_FALSE(LZObject().BeginDecompress(kBlock.data(), 31));
	GetCapturedStderr();
	uint8_t abyOut[24];
	// The fill value reveals a write past the sixteenth byte.
	std::memset(abyOut, 0xEE, sizeof(abyOut));
	kObject.Decrypt(c_adwKey, abyOut);
	EXPECT_EQ(abyOut[16], 0xEE);	// exactly 16 bytes deciphered
	std::vector<uint8_t> kExpected(kBlock.begin() + 16, kBlock.end());
	XteaDecipherBlocks(kExpected.data(), 13, c_adwKey);
	EXPECT_EQ(std::memcmp(abyOut, kExpected.data(), 16), 0);
}
