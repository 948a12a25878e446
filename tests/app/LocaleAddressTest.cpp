// The locale address file: the writer and the reader agree, the length field is held to the
// deciphered blocks, and the key is the build's (here the test's own).
#include "app/LocaleAddress.h"

#include "base/PackKeys.h"
#include "base/Xtea.h"

#include "platform/File.h"

#include "tests/base/PackTestKeys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	// The key for the tests that call the cipher functions directly; LoadLocaleAddrFile takes its
	// key from the current key set instead.
	const uint32_t c_adwKey[4] = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};

	// The first byte becomes the lowest: bytes 01 02 03 04 give the word 0x04030201. Each byte is
	// widened to uint32_t before its shift, as a shift by 24 in a signed int could reach the sign
	// bit.
	void WordsOf(const uint8_t (&c_abyKey)[16], uint32_t (&adwOut)[4])
	{
		for (int i = 0; i < 4; ++i)
			adwOut[i] = uint32_t(c_abyKey[i * 4]) | uint32_t(c_abyKey[i * 4 + 1]) << 8 | uint32_t(c_abyKey[i * 4 + 2]) << 16 |
			            uint32_t(c_abyKey[i * 4 + 3]) << 24;
	}

	// A file of uBlocks enciphered 8-byte blocks whose length field says dwLength, cut to uSize.
	std::vector<uint8_t> Crafted(uint32_t dwLength, size_t uBlocks, size_t uSize)
	{
		// Letters by position make the payload predictable: bytes 4 to 7 are "efgh", which the
		// tests look for after deciphering.
		std::vector<uint8_t> kPlain(uBlocks * 8);
		for (size_t i = 0; i < kPlain.size(); ++i)
			kPlain[i] = uint8_t('a' + i % 26);
		// The length field takes the place of the first four letters, lowest byte first, so 20 is
		// stored as 14 00 00 00. Nothing ties it to the real size, which lets a case lie about it.
		for (int i = 0; i < 4; ++i)
			kPlain[i] = uint8_t(dwLength >> (i * 8));
		// The whole blocks are enciphered before the cut, so a shortened file ends within a cipher
		// block, as a truncated real file would.
		XteaEncipherBlocks(kPlain.data(), uint32_t(kPlain.size()), c_adwKey);
		kPlain.resize(uSize);
		return kPlain;
	}

	// A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
	void Write(const char* c_szName, const std::vector<uint8_t>& c_rkBytes)
	{
		ASSERT_TRUE(platform::WriteFileAtomic(c_szName, c_rkBytes.data(), c_rkBytes.size()));
	}
}

// With the four-byte length field in front, 4 payload bytes fill one block of 8 and 5 need a
// second one. The lengths cover both sides of such a bound, and the empty payload.
TEST(LocaleAddress, PayloadsOfEveryBlockRemainderRoundTrip)
{
	for (uint32_t dwLength : {0u, 1u, 3u, 4u, 5u, 12u, 13u, 100u})
	{
		std::string strPayload;
		// The bytes go through the whole range: at i = 73 the value is 512, stored as 0, so the
		// 100-byte payload has a zero in the middle and would be cut by code that treats it as a C
		// string.
		for (uint32_t i = 0; i < dwLength; ++i)
			strPayload += char(i * 7 + 1);
		std::vector<uint8_t> kFile = EncipherLocaleAddr(strPayload.data(), dwLength, c_adwKey);
		EXPECT_EQ(kFile.size() % 8, 0u);
		// The old text must be replaced even by an empty payload, where strOut has to end up
		// empty.
		std::string strOut = "untouched";
		ASSERT_TRUE(DecipherLocaleAddr(kFile.data(), kFile.size(), c_adwKey, strOut)) << dwLength;
		EXPECT_EQ(strOut, strPayload) << dwLength;
	}
}

// The length is accepted only if it and its four-byte field fit the deciphered blocks: in one
// block 4 + 4 = 8 fits and 5 + 4 = 9 does not. For 0xFFFFFFFC the same sum wraps to 0 in 32 bits,
// so a check that adds first would accept it.
TEST(LocaleAddress, LengthFieldMustFitTheDecipheredBlocks)
{
	struct SCase
	{
		const char* c_szName;
		uint32_t    dwLength;
		size_t      uBlocks, uSize;
		bool        bOk;
	} const c_akCases[] = {
		{"one block, whole", 4, 1, 8, true},
		{"one block, one byte over", 5, 1, 8, false},
		{"three blocks, whole", 20, 3, 24, true},
		// 17 bytes decipher as 24 (rounded up to 8) in a 32-byte buffer: 20 bytes fit, 21 do not.
		{"partial last block, at the bound", 20, 3, 17, true},
		{"partial last block, past the bound", 21, 3, 17, false},
		{"length of all ones", 0xFFFFFFFFu, 2, 16, false},
		{"length that wraps when the field is added", 0xFFFFFFFCu, 2, 16, false},
		{"empty file", 0, 1, 0, false},
	};
	for (const SCase& c : c_akCases)
	{
		std::vector<uint8_t> kFile = Crafted(c.dwLength, c.uBlocks, c.uSize);
		std::string strOut = "untouched";
		EXPECT_EQ(DecipherLocaleAddr(kFile.data(), kFile.size(), c_adwKey, strOut), c.bOk) << c.c_szName;
		if (c.bOk)
		{
			ASSERT_EQ(strOut.size(), c.dwLength) << c.c_szName;
			// The field replaced "abcd", so the payload starts with the fifth letter.
			EXPECT_EQ(strOut.substr(0, 4), "efgh") << c.c_szName;	// the first block's payload
		}
		else
			EXPECT_EQ(strOut, "untouched") << c.c_szName;
	}
}

// Covers the whole path from a file name to the payload: the check of the name, the read, and the
// key taken from the current key set. A failure must leave the output string as it was.
TEST(LocaleAddress, FileReadWithTheKeySetsKey)
{
	CTestPackKeys kKeys;
	uint32_t adwKey[4];
	WordsOf(kKeys.Get().abyLocaleAddrKey, adwKey);
	ASSERT_TRUE(kKeys.Get().bHasLocaleAddrKey);
	// The explicit length keeps the zero byte and the text after it: 15 characters, the zero and
	// "tail" make 20.
	const std::string c_strPayload("127.0.0.1:13000\0tail", 20);
	Write("addr.bin", EncipherLocaleAddr(c_strPayload.data(), uint32_t(c_strPayload.size()), adwKey));
	Write("bad.bin", Crafted(40, 2, 16));
	Write("big.bin", std::vector<uint8_t>(LOCALE_ADDR_MAX_FILE_SIZE + 8));
	ASSERT_TRUE(platform::CreateDirectory("sub"));
	// Names the same valid file by its full path, so only the form of the name can be the reason
	// for the refusal.
	const std::string c_strAbsolute = platform::GetCurrentDirectory() + "/addr.bin";

	std::string strOut;
	ASSERT_TRUE(LoadLocaleAddrFile("addr.bin", strOut));
	EXPECT_EQ(strOut, c_strPayload);

	// A null c_szError means that the load fails without a log line. "sub" exists, so
	// "sub/../addr.bin" would lead to the valid file and is refused for its name alone.
	struct SCase { std::string strName; const char* c_szError; } const c_akCases[] = {
		{"missing.bin", nullptr},	// no file: no line
		{"bad.bin", "LoadLocaleAddr: bad.bin is not a valid locale address file"},
		{"big.bin", "LoadLocaleAddr: big.bin is not a valid locale address file"},
		{"sub", nullptr},			// a folder is not a file
		{"sub/../addr.bin", "LoadLocaleAddr: refused file name outside the client folder: sub/../addr.bin"},
		{c_strAbsolute, "LoadLocaleAddr: refused file name outside the client folder: /"},
	};
	for (const SCase& c : c_akCases)
	{
		strOut = "untouched";
		CaptureStderr();
		EXPECT_FALSE(LoadLocaleAddrFile(c.strName.c_str(), strOut)) << c.strName;
		std::string strErr = GetCapturedStderr();
		EXPECT_EQ(strOut, "untouched") << c.strName;
		if (c.c_szError)
			EXPECT_NE(strErr.find(std::string("SYSERR: ") + c.c_szError), std::string::npos) << strErr;
		else
			EXPECT_EQ(strErr, "") << c.strName;
	}

	// Another key deciphers garbage; a key set without a locale address key reads nothing.
	SPackKeySet kOther = kKeys.Get();
	// One changed bit in the key is enough: the length field deciphers to another value, and the
	// load reports an invalid file.
	kOther.abyLocaleAddrKey[0] ^= 1;
	SetPackKeySource(&kOther);
	CaptureStderr();
	EXPECT_FALSE(LoadLocaleAddrFile("addr.bin", strOut));
	EXPECT_NE(GetCapturedStderr().find("addr.bin is not a valid locale address file"), std::string::npos);
	kOther.bHasLocaleAddrKey = false;
	SetPackKeySource(&kOther);
	CaptureStderr();
	EXPECT_FALSE(LoadLocaleAddrFile("addr.bin", strOut));
	EXPECT_NE(GetCapturedStderr().find("this build has no locale address key"), std::string::npos);
}

// The tool takes its key from the key file while the loader in this process uses the key set of
// kKeys. The payload comes back only if the key survives the text form and both sides use the same
// format.
TEST(LocaleAddress, WriterToolEnciphersWithTheKeyFilesKey)
{
	CTestPackKeys kKeys;
	std::string strKeyText = FormatPackKeyFile(kKeys.Get(), false);
	ASSERT_TRUE(platform::WriteFileAtomic("keys.txt", strKeyText.data(), strKeyText.size()));
	// 15 is the length of the text with its line feed, without the terminating zero.
	ASSERT_TRUE(platform::WriteFileAtomic("payload.txt", "10.0.0.7 13000\n", 15));
	std::string strCommand = std::string(K4_LOCALEADDR_TOOL) + " --keys keys.txt payload.txt out.bin 2>err.txt";
	ASSERT_EQ(std::system(strCommand.c_str()), 0);
	std::string strOut;
	ASSERT_TRUE(LoadLocaleAddrFile("out.bin", strOut));
	EXPECT_EQ(strOut, "10.0.0.7 13000\n");

	// A key file without the locale address key is refused by the tool.
	SPackKeySet kNoAddr = kKeys.Get();
	kNoAddr.bHasLocaleAddrKey = false;
	strKeyText = FormatPackKeyFile(kNoAddr, false);
	ASSERT_TRUE(platform::WriteFileAtomic("old.txt", strKeyText.data(), strKeyText.size()));
	strCommand = std::string(K4_LOCALEADDR_TOOL) + " --keys old.txt payload.txt out2.bin 2>err.txt";
	EXPECT_NE(std::system(strCommand.c_str()), 0);
	// A refusal must come before the output is written, so that no unusable file is left behind.
	EXPECT_FALSE(platform::FileExists("out2.bin"));
}
