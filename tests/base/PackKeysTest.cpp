/*
 * Takes a pack key set from generation through its text form to the builders that hand out the
 * keys. A set is generated, formatted as lines of a name and a value, parsed back and made the key
 * source, after which the Build functions must yield its bytes. That source outlives a single
 * test, so the tests that set one end by passing nullptr, which returns the builders to the tables
 * compiled into the build. The others check the permuted and masked form of those tables and the
 * refusal of malformed key files.
 */
#include "base/PackKeyFile.h"
#include "base/PackKeyTables.h"
#include "base/PackKeys.h"

#include "platform/File.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(PackKeys, KeyFileRoundTripsAndBecomesTheKeySource)
{
	ASSERT_TRUE(InitSodiumOnce());
	SPackKeySet kKeys, kRead;
	ASSERT_TRUE(GeneratePackKeySet(kKeys));
	std::string strText = FormatPackKeyFile(kKeys, true);
	ASSERT_TRUE(ParsePackKeyFile(strText.data(), strText.size(), kRead, nullptr));
	// The whole struct is compared, flags included, so a field that the text does not carry shows
	// up here once its value differs.
	EXPECT_EQ(std::memcmp(&kKeys, &kRead, sizeof(kKeys)), 0);

	// Without the seed the text must still be a complete key source, since the builders below need
	// only the archive, public and object keys.
	std::string strPublic = FormatPackKeyFile(kKeys, false);
	EXPECT_EQ(strPublic.find("seed"), std::string::npos);
	ASSERT_TRUE(platform::WriteFileAtomic("k.txt", strPublic.data(), strPublic.size()));
	ASSERT_TRUE(LoadPackKeySource("k.txt"));
	uint8_t abyArchive[32], abyPublic[32];
	uint32_t adwObject[4];
	BuildPackKey(abyArchive);
	BuildPackPublicKey(abyPublic);
	BuildObjectKey(adwObject);
	EXPECT_EQ(std::memcmp(abyArchive, kKeys.abyArchiveKey, 32), 0);
	EXPECT_EQ(std::memcmp(abyPublic, kKeys.abyPublicKey, 32), 0);
	// The four words are read from the key bytes in little-endian order whatever the host: bytes
	// 01 02 03 04 become 0x04030201.
	EXPECT_EQ(adwObject[0], uint32_t(kKeys.abyObjectKey[0]) | uint32_t(kKeys.abyObjectKey[1]) << 8 |
	                            uint32_t(kKeys.abyObjectKey[2]) << 16 | uint32_t(kKeys.abyObjectKey[3]) << 24);
	SetPackKeySource(nullptr);
	BuildPackKey(abyArchive);	// back to the build's tables
	// The generated key is random, so equal bytes would mean that the file's key is still the
	// source.
	EXPECT_NE(std::memcmp(abyArchive, kKeys.abyArchiveKey, 32), 0);
}

TEST(PackKeys, LocaleAddressKeyIsOptional)
{
	ASSERT_TRUE(InitSodiumOnce());
	SPackKeySet kKeys, kRead;
	ASSERT_TRUE(GeneratePackKeySet(kKeys));
	ASSERT_TRUE(kKeys.bHasLocaleAddrKey);
	std::string strText = FormatPackKeyFile(kKeys, false);
	size_t uLine = strText.find("localeaddr ");
	ASSERT_NE(uLine, std::string::npos);
	// Joins the text before the line to the text after its '\n', so the remaining lines stay
	// intact and the parser sees a key that is absent, not malformed.
	std::string strOld = strText.substr(0, uLine) + strText.substr(strText.find('\n', uLine) + 1);	// an older key file
	ASSERT_TRUE(ParsePackKeyFile(strOld.data(), strOld.size(), kRead, nullptr));
	EXPECT_FALSE(kRead.bHasLocaleAddrKey);

	// Starts from non-zero words, so the zeros expected below can only have been written by the
	// failing builder.
	uint32_t adwKey[4] = {1, 2, 3, 4};
	SetPackKeySource(&kRead);
	EXPECT_FALSE(BuildLocaleAddrKey(adwKey));
	EXPECT_EQ(adwKey[0] | adwKey[1] | adwKey[2] | adwKey[3], 0u);
	SetPackKeySource(&kKeys);
	EXPECT_TRUE(BuildLocaleAddrKey(adwKey));
	// The last word comes from bytes 12 to 15, which shows that the builder reaches the end of the
	// 16-byte key.
	EXPECT_EQ(adwKey[3], uint32_t(kKeys.abyLocaleAddrKey[12]) | uint32_t(kKeys.abyLocaleAddrKey[13]) << 8 |
	                         uint32_t(kKeys.abyLocaleAddrKey[14]) << 16 | uint32_t(kKeys.abyLocaleAddrKey[15]) << 24);
	SetPackKeySource(nullptr);
	// Compared with the build's flag instead of a fixed value, so the test holds for builds with
	// and without this key.
	EXPECT_EQ(BuildLocaleAddrKey(adwKey), g_bHasLocaleAddrKey);	// the build's own
}

// The item and monster table keys: generated with the set, written and read back, and absent
// from key files written before them (the builders then answer false with zeros).
TEST(PackKeys, GameTableKeysAreOptional)
{
	ASSERT_TRUE(InitSodiumOnce());
	SPackKeySet kKeys, kRead;
	ASSERT_TRUE(GeneratePackKeySet(kKeys));
	ASSERT_TRUE(kKeys.bHasItemTableKey && kKeys.bHasMobTableKey);
	EXPECT_NE(std::memcmp(kKeys.abyItemTableKey, kKeys.abyMobTableKey, 16), 0);
	std::string strText = FormatPackKeyFile(kKeys, false);
	std::string strOld;
	for (size_t uPos = 0; uPos < strText.size();)
	{
		// Relies on every line ending in '\n'; for a last line without one, npos + 1 wraps to 0
		// and the loop would start over.
		const size_t c_uEnd = strText.find('\n', uPos) + 1;
		const std::string c_strLine = strText.substr(uPos, c_uEnd - uPos);
		// rfind with position 0 can match only at the start of the line, which makes it a prefix
		// test.
		if (c_strLine.rfind("itemproto ", 0) != 0 && c_strLine.rfind("mobproto ", 0) != 0)
			strOld += c_strLine;
		uPos = c_uEnd;
	}
	// Guards the filter itself: had the line names changed, nothing would be removed and the
	// checks below would test the full file.
	ASSERT_NE(strOld, strText);
	ASSERT_TRUE(ParsePackKeyFile(strOld.data(), strOld.size(), kRead, nullptr));
	EXPECT_FALSE(kRead.bHasItemTableKey);
	EXPECT_FALSE(kRead.bHasMobTableKey);

	uint32_t adwItem[4] = {1, 2, 3, 4}, adwMob[4] = {1, 2, 3, 4};
	SetPackKeySource(&kRead);
	EXPECT_FALSE(BuildItemTableKey(adwItem));
	EXPECT_FALSE(BuildMobTableKey(adwMob));
	EXPECT_EQ(adwItem[0] | adwItem[3] | adwMob[0] | adwMob[3], 0u);
	// Parses into the same object whose flags were just false, so the parser has to set them
	// again.
	ASSERT_TRUE(ParsePackKeyFile(strText.data(), strText.size(), kRead, nullptr));
	SetPackKeySource(&kRead);
	EXPECT_TRUE(BuildItemTableKey(adwItem));
	EXPECT_TRUE(BuildMobTableKey(adwMob));
	EXPECT_EQ(adwItem[0], uint32_t(kKeys.abyItemTableKey[0]) | uint32_t(kKeys.abyItemTableKey[1]) << 8 |
	                          uint32_t(kKeys.abyItemTableKey[2]) << 16 | uint32_t(kKeys.abyItemTableKey[3]) << 24);
	EXPECT_EQ(adwMob[3], uint32_t(kKeys.abyMobTableKey[12]) | uint32_t(kKeys.abyMobTableKey[13]) << 8 |
	                         uint32_t(kKeys.abyMobTableKey[14]) << 16 | uint32_t(kKeys.abyMobTableKey[15]) << 24);
	SetPackKeySource(nullptr);
	EXPECT_EQ(BuildItemTableKey(adwItem), g_bHasItemTableKey);	// the build's own
	EXPECT_EQ(BuildMobTableKey(adwMob), g_bHasMobTableKey);

	// Appends a second copy of the itemproto line alone, its '\n' included, so the repetition is
	// the only thing wrong with the text.
	const std::string c_strRepeated = strText + strText.substr(strText.find("itemproto "), strText.find('\n', strText.find("itemproto ")) -
	                                                                                        strText.find("itemproto ") + 1);
	EXPECT_FALSE(ParsePackKeyFile(c_strRepeated.data(), c_strRepeated.size(), kRead, nullptr));
}

TEST(PackKeys, TablesAssembleWhatTheGeneratorScrambled)
{
	uint8_t abyKey[32];
	// The cast wraps modulo 256 (i = 7 gives 270, stored as 14). As 37 is odd, the 32 bytes all
	// differ and a misplaced one is noticed.
	for (int i = 0; i < 32; ++i)
		abyKey[i] = uint8_t(i * 37 + 11);
	SPackKeyTable kTable;
	for (int i = 0; i < 32; ++i)
	{
		// 13 has no factor in common with 32, so each slot from 0 to 31 occurs exactly once (5,
		// 18, 31, 12, ...). A repeated slot would lose a key byte.
		kTable.abyPermutation[i] = uint8_t((i * 13 + 5) % 32);
		kTable.abyMask[i]        = uint8_t(0xA5 ^ (i * 3));
	}
	ScramblePackKey(abyKey, kTable);
	EXPECT_NE(std::memcmp(kTable.abySource, abyKey, 32), 0);	// the key does not stand whole in the table
	uint8_t abyOut[32];
	AssemblePackKey(kTable, abyOut);
	EXPECT_EQ(std::memcmp(abyOut, abyKey, 32), 0);
}

TEST(PackKeys, BadKeyFilesAreRefused)
{
	ASSERT_TRUE(InitSodiumOnce());
	SPackKeySet kKeys, kOther;
	ASSERT_TRUE(GeneratePackKeySet(kKeys));
	ASSERT_TRUE(GeneratePackKeySet(kOther));
	std::string strGood = FormatPackKeyFile(kKeys, true);
	std::string strOtherSeed = FormatPackKeyFile(kOther, true);
	// Joins the lines of one set to the seed of another. Each line is well formed by itself, so
	// the refusal has to come from comparing the seed with the keys.
	std::string strWrongSeed = strGood.substr(0, strGood.find("seed ")) + strOtherSeed.substr(strOtherSeed.find("seed "));
	std::string strShortHex = strGood;
	// Drops the last digit of the archive key, leaving 63 of the 64 that 32 bytes need.
	strShortHex.erase(strShortHex.find('\n', strShortHex.find("archive ")) - 1, 1);
	struct SCase
	{
		const char* c_szName;
		std::string strText;
	};
	// The repeated cases append the good text from the named line on, so that line occurs twice.
	// An optional key may be missing but not malformed: "localeaddr 0011" holds 2 bytes instead of
	// 16.
	const SCase c_akCases[] = {
		{"empty", ""},
		{"no object key", strGood.substr(0, strGood.find("object "))},
		{"seed of another key", strWrongSeed},
		{"hex one digit short", strShortHex},
		{"repeated key", strGood + strGood.substr(strGood.find("archive "))},
		{"repeated locale address key", strGood + strGood.substr(strGood.find("localeaddr "))},
		{"locale address key too short", strGood.substr(0, strGood.find("localeaddr ")) + "localeaddr 0011\n"},
		{"unknown name", strGood + "secret 00\n"},
		{"no value", strGood + "archive\n"},
		{"not hex", "archive " + std::string(64, 'g') + "\n"},
	};
	for (const SCase& c : c_akCases)
	{
		SPackKeySet kRead;
		std::string strError;
		EXPECT_FALSE(ParsePackKeyFile(c.strText.data(), c.strText.size(), kRead, &strError)) << c.c_szName;
		EXPECT_FALSE(strError.empty()) << c.c_szName;
		// Some cases hold a valid seed before the bad line, such as the one with the unknown name;
		// a refused file must not leave it marked as present.
		EXPECT_FALSE(kRead.bHasSignSeed) << c.c_szName;
	}
	// Capturing has to start before the call, and it also keeps the expected message out of the
	// test's own output.
	CaptureStderr();
	EXPECT_FALSE(LoadPackKeySource("absent.txt"));
	EXPECT_NE(GetCapturedStderr().find("LoadPackKeySource: cannot read the key file absent.txt"), std::string::npos);
}
