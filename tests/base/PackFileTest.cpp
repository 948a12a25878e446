/*
 * Checks that a pack archive is accepted only when its header, index position, signature and index
 * records all hold, and that an entry is handed out only when its stored bytes match its digest
 * and unpack to the recorded size. Archives are built in memory, either by CPackWriter or by
 * hand-made records that are then sealed, written to t.pck and loaded from there. Damage done
 * after sealing tests the outer checks; false values sealed in with a valid signature reach the
 * index parser and the entry decoder. Standard error is captured around loads and reads, so the
 * tests can tell which check refused.
 */
#include "base/ByteReader.h"
#include "base/LZObject.h"
#include "base/MappedFile.h"
#include "base/PackFile.h"
#include "base/PackKeys.h"

#include "platform/File.h"
#include "tools/packwriter/PackWriter.h"

#include "tests/base/PackTestKeys.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	// Returns void because GoogleTest's ASSERT macros can only be used in functions that return
	// nothing. A failure here ends the helper, not the test that called it.
	void WriteBytes(const char* c_szName, const std::vector<uint8_t>& c_rk)
	{
		ASSERT_TRUE(platform::WriteFileAtomic(c_szName, c_rk.data(), c_rk.size()));
	}

	// The standard fixture: three entries covering every flag combination.
	std::vector<uint8_t> SamplePack(const SPackKeySet& c_rkKeys)
	{
		CPackWriter kWriter(c_rkKeys);
		// Every seventh byte is a letter taken from its own index and the rest are x: index 0
		// gives a, index 7 gives h, so the text starts axxxxxxh. It compresses well, yet a shifted
		// or repeated part would show.
		std::string strBig(50000, 'x');
		for (size_t i = 0; i < strBig.size(); i += 7)
			strBig[i] = char('a' + i % 26);
		// The entries are stored plain, compressed and enciphered, enciphered only, and compressed
		// only, in this order.
		EXPECT_TRUE(kWriter.AddEntry("ui/a.txt", "alpha", 5, 0, nullptr));
		EXPECT_TRUE(kWriter.AddEntry("ui/b.txt", strBig.data(), strBig.size(), PACK_FLAG_COMPRESSED | PACK_FLAG_ENCIPHERED, nullptr));
		EXPECT_TRUE(kWriter.AddEntry("d:/vesk work/c.txt", "gamma", 5, PACK_FLAG_ENCIPHERED, nullptr));
		EXPECT_TRUE(kWriter.AddEntry("z.txt", strBig.data(), 1000, PACK_FLAG_COMPRESSED, nullptr));
		std::vector<uint8_t> kOut;
		EXPECT_TRUE(kWriter.Build(kOut, nullptr));
		return kOut;
	}

	// A signed archive whose index is made by hand: pfnRecords appends records (and data).
	std::vector<uint8_t> RawPack(const SPackKeySet& c_rkKeys, uint32_t dwCount,
	                             const std::function<void(std::vector<uint8_t>&, std::vector<uint8_t>&)>& c_rkRecords)
	{
		// Room for the header is set aside first, so that entry data is appended behind it and the
		// offsets kept in the records stay right once SealPack completes the file.
		std::vector<uint8_t> kFile(PACK_HEADER_SIZE, 0), kIndex;
		c_rkRecords(kFile, kIndex);
		// The count comes from the caller and not from the records appended, so a test can seal a
		// count that does not match them.
		EXPECT_TRUE(SealPack(kFile, kIndex, dwCount, c_rkKeys));
		return kFile;
	}

	// Appends the data to the file and returns the record that describes it, without adding it to
	// the index. The caller can falsify fields of the record before AppendPackRecord, and the seal
	// will then cover the false values.
	SPackRecord Stored(std::vector<uint8_t>& rkFile, const SPackKeySet& c_rkKeys, const std::string& c_rstrName,
	                   const std::string& c_rstrData, uint8_t byFlags)
	{
		SPackRecord kRecord;
		kRecord.strName = c_rstrName;
		EXPECT_TRUE(StorePackEntryData(rkFile, c_rstrData.data(), c_rstrData.size(), byFlags, 3, c_rkKeys, kRecord));
		return kRecord;
	}

	struct SLoadResult
	{
		bool        bLoaded;
		std::string strError;
	};

	SLoadResult LoadBytes(CPackFile& rkPack, const std::vector<uint8_t>& c_rkBytes)
	{
		// Every archive goes to the same name, which is why the expected error lines all end in
		// t.pck. Writing happens before the capture starts, so strError holds only what Load
		// printed.
		WriteBytes("t.pck", c_rkBytes);
		CaptureStderr();
		bool bOk = rkPack.Load("t.pck");
		return {bOk, GetCapturedStderr()};
	}

	// Returns the entry's bytes when bOk comes back true and the captured error text when it is
	// false, so check bOk before comparing the result.
	std::string ReadAll(const CPackFile& c_rkPack, const char* c_szName, bool& bOk)
	{
		LZObject kOut;
		CaptureStderr();
		bOk = c_rkPack.ReadEntry(c_rkPack.FindEntry(c_szName), kOut);
		std::string strErr = GetCapturedStderr();
		return bOk ? std::string(reinterpret_cast<const char*>(kOut.GetBuffer()), kOut.GetBufferSize()) : strErr;
	}

	// Deciphers the index of a sealed file in place, applies pfnEdit, and enciphers it again.
	void EditIndex(std::vector<uint8_t>& rkFile, const SPackKeySet& c_rkKeys, const std::function<void(uint8_t*)>& c_rkEdit)
	{
		SPackHeader kHeader;
		ParsePackHeader(rkFile.data(), kHeader);
		uint8_t* pbyIndex = rkFile.data() + kHeader.qwIndexOffset;
		// XChaCha20 XORs the data with a key stream, so the same call with the same nonce and key
		// deciphers here and enciphers again below. The signature is not renewed, so an edited
		// index must fail the signature check.
		crypto_stream_xchacha20_xor(pbyIndex, pbyIndex, kHeader.dwIndexSize, kHeader.abyIndexNonce, c_rkKeys.abyArchiveKey);
		c_rkEdit(pbyIndex);
		crypto_stream_xchacha20_xor(pbyIndex, pbyIndex, kHeader.dwIndexSize, kHeader.abyIndexNonce, c_rkKeys.abyArchiveKey);
	}

	// Overwrites an iBytes-wide field (2, 4 or 8) of a file in place.
	void PatchField(uint8_t* p, uint64_t v, int iBytes)
	{
		// The writer is given exactly the width of the field, so the bytes next to it stay as they
		// were.
		CByteWriter kField(p, size_t(iBytes));
		if (iBytes == 2)
			kField.WriteU16(uint16_t(v));
		else if (iBytes == 4)
			kField.WriteU32(uint32_t(v));
		else
			kField.WriteU64(v);
	}

	// The checks run in this order, and the first to fail gives the only line: header, position of
	// the index within the file, signature, then the index records. So an index size that points
	// past the end is reported as unreadable and not as a bad signature.
	const char c_szBadHeader[] = "CPackFile::Load - gecersiz baslik: t.pck";
	const char c_szNoIndex[]   = "CPackFile::Load - index okunamadi: t.pck";
	const char c_szBadSign[]   = "CPackFile::Load - imza gecersiz, pack reddedildi: t.pck";
	const char c_szBadIndex[]  = "CPackFile::Load - index bozuk: t.pck";
}

TEST(PackFile, WrittenArchiveReadsBackEveryEntry)
{
	// Load takes no key argument, so the key object must be alive before the archive is loaded and
	// stay so while it is read.
	CTestPackKeys kKeys;
	CPackFile kPack;
	SLoadResult kResult = LoadBytes(kPack, SamplePack(kKeys.Get()));
	ASSERT_TRUE(kResult.bLoaded) << kResult.strError;
	EXPECT_EQ(kResult.strError, "");
	ASSERT_EQ(kPack.GetEntries().size(), 4u);
	bool bOk = false;
	EXPECT_EQ(ReadAll(kPack, "ui/a.txt", bOk), "alpha");
	EXPECT_TRUE(bOk);
	std::string strBig = ReadAll(kPack, "ui/b.txt", bOk);
	EXPECT_TRUE(bOk);
	EXPECT_EQ(strBig.size(), 50000u);
	EXPECT_EQ(strBig.substr(0, 8), "axxxxxxh");
	EXPECT_EQ(ReadAll(kPack, "d:/vesk work/c.txt", bOk), "gamma");
	EXPECT_TRUE(bOk);
	// z.txt was made from the first 1000 bytes of the same text, so the larger entry serves as its
	// reference.
	EXPECT_EQ(ReadAll(kPack, "z.txt", bOk), strBig.substr(0, 1000));
	EXPECT_EQ(kPack.FindEntry("UI/A.TXT"), nullptr);	// names are exact bytes
	EXPECT_EQ(kPack.FindEntry("ui\\a.txt"), nullptr);
}

TEST(PackFile, ArchiveOfOtherKeysIsRefused)
{
	std::vector<uint8_t> kBytes;
	{
		// The first key set is gone before the second is made, so the archive is intact but signed
		// with keys other than those in force when it loads.
		CTestPackKeys kOther;
		kBytes = SamplePack(kOther.Get());
	}
	CTestPackKeys kKeys;
	CPackFile kPack;
	SLoadResult kResult = LoadBytes(kPack, kBytes);
	EXPECT_FALSE(kResult.bLoaded);
	EXPECT_NE(kResult.strError.find(c_szBadSign), std::string::npos) << kResult.strError;
}

// Every way of damaging an archive, with the error line it must give; a refused archive is
// closed, holds no tables and no mapping (ASan's leak check covers the rest).
TEST(PackFile, TamperedArchivesAreRefused)
{
	CTestPackKeys kKeys;
	const SPackKeySet& c_rkKeys = kKeys.Get();
	const std::vector<uint8_t> c_kGood = SamplePack(c_rkKeys);
	SPackHeader kHeader;
	ParsePackHeader(c_kGood.data(), kHeader);

	// Flips a single bit in a copy, leaving c_kGood untouched for the other cases.
	auto flip = [&](size_t uAt) {
		std::vector<uint8_t> k = c_kGood;
		k[uAt] ^= 0x10;
		return k;
	};
	// Overwrites a header field after sealing. The offsets used below are 4 for the version, 8 for
	// the entry count, 12 for the index size and 16 for the index offset.
	auto field = [&](size_t uAt, uint64_t v, int iBytes) {
		std::vector<uint8_t> k = c_kGood;
		PatchField(k.data() + uAt, v, iBytes);
		return k;
	};
	// The archive is sealed correctly around the name, so only the parser's own limit decides:
	// lengths 1 to 1024 pass at both ends, 0 and 1025 are refused.
	auto named = [&](size_t uNameLength) {
		return RawPack(c_rkKeys, 1, [&](std::vector<uint8_t>& rkFile, std::vector<uint8_t>& rkIndex) {
			SPackRecord kRecord = Stored(rkFile, c_rkKeys, std::string(uNameLength, 'n'), "data", 0);
			AppendPackRecord(rkIndex, kRecord);
		});
	};
	// A negative iTrim cuts that many bytes off the end of the index, a positive one adds zero
	// bytes. This happens before sealing, so the signature holds and the parser has to notice the
	// odd length itself.
	auto sealedIndex = [&](int iTrim, uint32_t dwCount) {
		return RawPack(c_rkKeys, dwCount, [&](std::vector<uint8_t>& rkFile, std::vector<uint8_t>& rkIndex) {
			AppendPackRecord(rkIndex, Stored(rkFile, c_rkKeys, "a/one", "1", 0));
			AppendPackRecord(rkIndex, Stored(rkFile, c_rkKeys, "a/two", "22", 0));
			if (iTrim < 0)
				rkIndex.resize(rkIndex.size() - size_t(-iTrim));
			else
				rkIndex.resize(rkIndex.size() + size_t(iTrim), 0);
		});
	};
	// The entry really holds three bytes, but the record claims another place or size. The false
	// range is signed too, so only the parser's check of the range against the file can refuse it.
	auto dataAt = [&](uint64_t qwOffset, uint32_t dwSize) {
		return RawPack(c_rkKeys, 1, [&](std::vector<uint8_t>& rkFile, std::vector<uint8_t>& rkIndex) {
			SPackRecord kRecord = Stored(rkFile, c_rkKeys, "a/x", "xyz", 0);
			kRecord.qwDataOffset = qwOffset;
			kRecord.dwStoredSize = dwSize;
			AppendPackRecord(rkIndex, kRecord);
		});
	};
	std::vector<uint8_t> kIndexByte = c_kGood;
	// Byte 20 lies in the fixed part of the first record; the edit at PACK_RECORD_SIZE hits the
	// first byte of the name that follows it.
	EditIndex(kIndexByte, c_rkKeys, [](uint8_t* pbyIndex) { pbyIndex[20] ^= 1; });
	std::vector<uint8_t> kIndexName = c_kGood;
	EditIndex(kIndexName, c_rkKeys, [](uint8_t* pbyIndex) { pbyIndex[PACK_RECORD_SIZE] ^= 1; });

	struct SCase
	{
		const char*          c_szName;
		std::vector<uint8_t> kBytes;
		const char*          c_szLine;	// null: loads
	};
	// The index is the last part of the file, so a size or offset one too large runs past the end,
	// while one too small stays inside and is left to the signature. Two offsets aim at overflow:
	// ~0 - 2 plus the index size, and ~0 - 1 plus 3, which wraps to 1. The entry count is an upper
	// limit: 5 for two records loads, 1 for two records does not.
	const SCase c_akCases[] = {
		{"magic", flip(0), c_szBadHeader},
		{"version 0", field(4, 0, 4), c_szBadHeader},
		{"version 2", field(4, 2, 4), c_szBadHeader},
		{"version -1", field(4, 0xFFFFFFFFu, 4), c_szBadHeader},
		{"entry count", field(8, kHeader.dwEntryCount + 1, 4), c_szBadSign},
		{"entry count 0", field(8, 0, 4), c_szBadSign},
		{"index size one less", field(12, kHeader.dwIndexSize - 1, 4), c_szBadSign},
		{"index size past the end", field(12, kHeader.dwIndexSize + 1, 4), c_szNoIndex},
		{"index offset moved", field(16, kHeader.qwIndexOffset - 1, 8), c_szBadSign},
		{"index offset past the end", field(16, kHeader.qwIndexOffset + 1, 8), c_szNoIndex},
		{"index offset above 4 GiB", field(16, kHeader.qwIndexOffset + (uint64_t(1) << 32), 8), c_szNoIndex},
		{"index offset wraps", field(16, ~uint64_t(0) - 2, 8), c_szNoIndex},
		{"index nonce", flip(30), c_szBadSign},
		{"signature", flip(80), c_szBadSign},
		{"reserved", flip(120), c_szBadSign},
		{"deciphered index byte", kIndexByte, c_szBadSign},
		{"deciphered name byte", kIndexName, c_szBadSign},
		{"truncated by one byte", std::vector<uint8_t>(c_kGood.begin(), c_kGood.end() - 1), c_szNoIndex},
		{"truncated to 127 bytes", std::vector<uint8_t>(c_kGood.begin(), c_kGood.begin() + 127), c_szBadHeader},
		{"empty file", {}, c_szBadHeader},
		{"name length 0", named(0), c_szBadIndex},
		{"name length 1", named(1), nullptr},
		{"name length 1024", named(1024), nullptr},
		{"name length 1025", named(1025), c_szBadIndex},
		{"index one byte short", sealedIndex(-1, 2), c_szBadIndex},
		{"index one byte long", sealedIndex(1, 2), c_szBadIndex},
		{"count above the records", sealedIndex(0, 5), nullptr},
		{"count below the records", sealedIndex(0, 1), c_szBadIndex},
		{"data past the end", dataAt(200, 0xFFFFFFFFu), c_szBadIndex},
		{"data offset wraps", dataAt(~uint64_t(0) - 1, 3), c_szBadIndex},
		{"data ends at the end", dataAt(PACK_HEADER_SIZE, 3), nullptr},
	};
	for (const SCase& c : c_akCases)
	{
		CPackFile kPack;
		SLoadResult kResult = LoadBytes(kPack, c.kBytes);
		if (!c.c_szLine)
		{
			EXPECT_TRUE(kResult.bLoaded) << c.c_szName << ": " << kResult.strError;
			EXPECT_EQ(kResult.strError, "") << c.c_szName;
			continue;
		}
		EXPECT_FALSE(kResult.bLoaded) << c.c_szName;
		EXPECT_NE(kResult.strError.find(c.c_szLine), std::string::npos) << c.c_szName << ": " << kResult.strError;
		// Exactly one line end, so a refusal is reported once and not again by a later check.
		EXPECT_EQ(std::count(kResult.strError.begin(), kResult.strError.end(), '\n'), 1) << c.c_szName;
		// A refused archive drops its entries and its size but keeps the path, so the caller can
		// still name it.
		EXPECT_FALSE(kPack.IsOpen()) << c.c_szName;
		EXPECT_TRUE(kPack.GetEntries().empty()) << c.c_szName;
		EXPECT_EQ(kPack.GetFileSize(), 0u) << c.c_szName;
		EXPECT_EQ(kPack.GetPath(), "t.pck") << c.c_szName;
	}
}

TEST(PackFile, MissingFileFailsWithoutMessage)
{
	CTestPackKeys kKeys;
	CPackFile kPack;
	CaptureStderr();
	// A missing archive is silent, unlike an empty file, which is refused with the bad header
	// line.
	EXPECT_FALSE(kPack.Load("absent.pck"));
	EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(PackFile, StoredByteFlipFailsTheDigestBeforeDeciphering)
{
	CTestPackKeys kKeys;
	std::vector<uint8_t> kBytes = SamplePack(kKeys.Get());
	// Loaded from the undamaged bytes just to look up where each entry's data starts; its tables
	// stay in use while t.pck is rewritten in the loop.
	CPackFile kProbe;
	ASSERT_TRUE(LoadBytes(kProbe, kBytes).bLoaded);
	for (const char* c_szName : {"ui/a.txt", "ui/b.txt", "d:/vesk work/c.txt"})
	{
		std::vector<uint8_t> kBad = kBytes;
		// The third stored byte is changed. It lies outside the index, so the signature still
		// holds and Load succeeds; the damage shows only when the entry is read.
		kBad[kProbe.FindEntry(c_szName)->qwDataOffset + 2] ^= 0x01;
		CPackFile kPack;
		ASSERT_TRUE(LoadBytes(kPack, kBad).bLoaded);	// the index is intact
		bool bOk = true;
		std::string strErr = ReadAll(kPack, c_szName, bOk);
		EXPECT_FALSE(bOk) << c_szName;
		EXPECT_NE(strErr.find(std::string("CPackFile::Get - dosya ozeti uyusmuyor, reddedildi: ") + c_szName + " (t.pck)"),
		          std::string::npos) << strErr;
		// This word belongs to the line for data that cannot be unpacked. Its absence shows that
		// the digest stopped the read before any decoding was tried.
		EXPECT_EQ(strErr.find("acilamadi"), std::string::npos);
	}
}

TEST(PackFile, EntriesThatDoNotDecodeToTheirSizeFail)
{
	CTestPackKeys kKeys;
	const SPackKeySet& c_rkKeys = kKeys.Get();
	std::vector<uint8_t> kBytes = RawPack(c_rkKeys, 4, [&](std::vector<uint8_t>& rkFile, std::vector<uint8_t>& rkIndex) {
		// The stored bytes and their digest are left as they are and only the recorded size is
		// made false: 6 bytes against 5, then 300 against 299 and 301. The digest therefore passes
		// and the size check has to refuse, whether the data unpacks to more or to less.
		SPackRecord kPlain = Stored(rkFile, c_rkKeys, "e/plain", "abcdef", 0);
		kPlain.dwUnpackedSize = 5;
		AppendPackRecord(rkIndex, kPlain);
		SPackRecord kMore = Stored(rkFile, c_rkKeys, "e/more", std::string(300, 'q'), PACK_FLAG_COMPRESSED);
		kMore.dwUnpackedSize = 299;
		AppendPackRecord(rkIndex, kMore);
		SPackRecord kFewer = Stored(rkFile, c_rkKeys, "e/fewer", std::string(300, 'q'), PACK_FLAG_COMPRESSED | PACK_FLAG_ENCIPHERED);
		kFewer.dwUnpackedSize = 301;
		AppendPackRecord(rkIndex, kFewer);
		SPackRecord kGarbage = Stored(rkFile, c_rkKeys, "e/notzstd", "not a frame", 0);
		// The flag is set after the data was stored plain, so the digest still matches and the
		// failure comes from unpacking.
		kGarbage.byFlags = PACK_FLAG_COMPRESSED;	// stored bytes that are no zstd frame
		AppendPackRecord(rkIndex, kGarbage);
	});
	CPackFile kPack;
	ASSERT_TRUE(LoadBytes(kPack, kBytes).bLoaded);
	for (const char* c_szName : {"e/plain", "e/more", "e/fewer", "e/notzstd"})
	{
		bool bOk = true;
		std::string strErr = ReadAll(kPack, c_szName, bOk);
		EXPECT_FALSE(bOk) << c_szName;
		EXPECT_NE(strErr.find(std::string("CPackFile::Get - acilamadi: ") + c_szName + " (t.pck)"), std::string::npos)
		    << strErr;
	}
}

TEST(PackFile, NameListedTwiceResolvesToTheLaterRecord)
{
	CTestPackKeys kKeys;
	const SPackKeySet& c_rkKeys = kKeys.Get();
	std::vector<uint8_t> kBytes = RawPack(c_rkKeys, 2, [&](std::vector<uint8_t>& rkFile, std::vector<uint8_t>& rkIndex) {
		AppendPackRecord(rkIndex, Stored(rkFile, c_rkKeys, "a/same", "first", 0));
		AppendPackRecord(rkIndex, Stored(rkFile, c_rkKeys, "a/same", "second", PACK_FLAG_ENCIPHERED));
	});
	CPackFile kPack;
	ASSERT_TRUE(LoadBytes(kPack, kBytes).bLoaded);
	EXPECT_EQ(kPack.GetEntries().size(), 2u);
	// Both records stay in the entry list in index order; only the lookup by name prefers the
	// later one. The two differ in flags as well, so reading back "second" shows that data and
	// flags come from the same record.
	EXPECT_EQ(kPack.FindEntry("a/same"), &kPack.GetEntries()[1]);
	bool bOk = false;
	EXPECT_EQ(ReadAll(kPack, "a/same", bOk), "second");
}

TEST(PackFile, IndexParserRefusesRecordsBeyondTheFile)
{
	// The parser alone, over hand-made deciphered bytes (as the fuzz target feeds it).
	std::vector<uint8_t> kIndex;
	SPackRecord kRecord;
	kRecord.strName      = "x/y";
	kRecord.qwDataOffset = 1000;
	kRecord.dwStoredSize = 24;
	AppendPackRecord(kIndex, kRecord);
	std::vector<SPackEntry> kEntries;
	TPackNameTable          kNames;
	// The data ends at 1000 + 24 = 1024, so a file of 1024 bytes just holds it and one of 1023
	// does not.
	EXPECT_TRUE(ParsePackIndex(kIndex.data(), kIndex.size(), 1, 1024, kEntries, kNames));
	EXPECT_FALSE(ParsePackIndex(kIndex.data(), kIndex.size(), 1, 1023, kEntries, kNames));
	EXPECT_FALSE(ParsePackIndex(kIndex.data(), kIndex.size(), 0, 1024, kEntries, kNames));
	// A huge count is harmless as long as the records present are read one by one; it must not be
	// used to reserve memory.
	EXPECT_TRUE(ParsePackIndex(kIndex.data(), kIndex.size(), 0xFFFFFFFFu, 1024, kEntries, kNames));
	// The vector is passed to several parses and still holds one entry, so a parse replaces the
	// earlier contents and does not add to them.
	EXPECT_EQ(kEntries.size(), 1u);
	// With a size of 0 the pointer is not needed, and an index without records is valid.
	EXPECT_TRUE(ParsePackIndex(nullptr, 0, 0xFFFFFFFFu, 0, kEntries, kNames));
	EXPECT_TRUE(kEntries.empty());
}

TEST(PackFile, EmptyEntryReadsEmptyWithoutItsDigest)
{
	CTestPackKeys kKeys;
	const SPackKeySet& c_rkKeys = kKeys.Get();
	std::vector<uint8_t> kBytes = RawPack(c_rkKeys, 2, [&](std::vector<uint8_t>& rkFile, std::vector<uint8_t>& rkIndex) {
		// Storing an empty string with these flags may still produce bytes, so the stored size is
		// set to 0 by hand to make the entry truly empty.
		SPackRecord kEmpty = Stored(rkFile, c_rkKeys, "e/empty", "", PACK_FLAG_COMPRESSED | PACK_FLAG_ENCIPHERED);
		kEmpty.dwStoredSize = 0;
		kEmpty.abyDigest[0] ^= 0xFF;	// never checked for an empty entry
		AppendPackRecord(rkIndex, kEmpty);
		AppendPackRecord(rkIndex, Stored(rkFile, c_rkKeys, "e/full", "full", PACK_FLAG_ENCIPHERED));
	});
	CPackFile kPack;
	ASSERT_TRUE(LoadBytes(kPack, kBytes).bLoaded);
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	ASSERT_TRUE(kPack.Get(kFile, kPack.FindEntry("e/full"), &c_pvData));
	EXPECT_EQ(std::string(static_cast<const char*>(c_pvData), kFile.Size()), "full");
	ASSERT_TRUE(kPack.Get(kFile, kPack.FindEntry("e/empty"), &c_pvData));	// replaces the previous contents
	EXPECT_EQ(kFile.Size(), 0u);
	ASSERT_NE(c_pvData, nullptr);
	// The pointer for an empty entry is not null and leads to a zero byte, so code that treats the
	// contents as text finds an empty string.
	EXPECT_EQ(*static_cast<const char*>(c_pvData), '\0');
	// Asking for a null entry fails and also clears what the file object held from the call
	// before, so old contents cannot be taken for the result.
	EXPECT_FALSE(kPack.Get(kFile, nullptr, &c_pvData));
	EXPECT_EQ(c_pvData, nullptr);
	EXPECT_EQ(kFile.Size(), 0u);
}

// An archive cut short while it is open (a patcher rewriting it in place, a full disk): each
// entry whose stored bytes now lie past the end fails with its error line, however it is read,
// and the entries before the cut still read; nothing faults.
TEST(PackFile, AnArchiveCutWhileOpenFailsTheEntriesPastTheCut)
{
	CTestPackKeys kKeys;
	CPackFile kPack;
	ASSERT_TRUE(LoadBytes(kPack, SamplePack(kKeys.Get())).bLoaded);
	// Sorted by where the data lies, so that a cut leaves the first uWhole entries whole and
	// damages the rest. The pointers lead into the pack's own entry list and stay valid because
	// the pack is not loaded again.
	std::vector<const SPackEntry*> kByOffset;
	for (const SPackEntry& c_rkEntry : kPack.GetEntries())
		kByOffset.push_back(&c_rkEntry);
	std::sort(kByOffset.begin(), kByOffset.end(), [](const SPackEntry* a, const SPackEntry* b) { return a->qwDataOffset < b->qwDataOffset; });
	ASSERT_EQ(kByOffset.size(), 4u);
	struct SCut
	{
		const char* c_szName;
		uint64_t    qwSize;
		// A cut one byte into the last entry leaves 3 whole, and one halfway through the second
		// leaves 1. The cuts must run from long to short: growing the file again would fill the
		// lost part with zeros and not with its old bytes.
		size_t      uWhole;	// how many entries (by offset) still lie wholly inside
	} const c_akCuts[] = {
		{"inside the last entry", kByOffset[3]->qwDataOffset + 1, 3},
		{"inside the second entry", kByOffset[1]->qwDataOffset + kByOffset[1]->dwStoredSize / 2, 1},
		{"to the header", PACK_HEADER_SIZE, 0},
		{"to nothing", 0, 0},
	};
	for (const SCut& c_rkCut : c_akCuts)
	{
		SCOPED_TRACE(c_rkCut.c_szName);
		std::filesystem::resize_file("t.pck", c_rkCut.qwSize);
		for (size_t i = 0; i < kByOffset.size(); ++i)
		{
			const SPackEntry* c_pkEntry = kByOffset[i];
			SCOPED_TRACE(c_pkEntry->strName);
			bool bOk = false;
			// The entry is read in three ways, through ReadEntry here and through Get and
			// VerifyEntry below, and all three must agree on whether it is still whole.
			const std::string c_strRead = ReadAll(kPack, c_pkEntry->strName.c_str(), bOk);
			CMappedFile kFile;
			const void* pvData = nullptr;
			CaptureStderr();
			const bool c_bGot = kPack.Get(kFile, c_pkEntry, &pvData);
			const bool c_bVerified = kPack.VerifyEntry(c_pkEntry);
			const std::string c_strErr = GetCapturedStderr();
			EXPECT_EQ(bOk, i < c_rkCut.uWhole);
			EXPECT_EQ(c_bGot, i < c_rkCut.uWhole);
			EXPECT_EQ(c_bVerified, i < c_rkCut.uWhole);
			if (i < c_rkCut.uWhole)
			{
				EXPECT_EQ(c_strRead.size(), c_pkEntry->dwUnpackedSize);
				EXPECT_EQ(c_strErr, "");
			}
			else
			{
				const std::string c_strLine = "CPackFile::Get - eslenemedi: " + c_pkEntry->strName;
				EXPECT_NE(c_strRead.find(c_strLine), std::string::npos) << c_strRead;
				// Get and VerifyEntry share this capture, so the check proves that at least one of
				// them printed the line. ReadEntry is checked on its own in c_strRead.
				EXPECT_NE(c_strErr.find(c_strLine), std::string::npos) << c_strErr;
				EXPECT_EQ(pvData, nullptr);
				EXPECT_EQ(kFile.Size(), 0u);
			}
		}
	}
}
