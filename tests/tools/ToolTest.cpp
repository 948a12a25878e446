// The pack tool end to end: keygen, build (a folder and a list file), list and cat (which read
// through the client's own reader), wcoz, and the names the builder refuses.
#include "base/LZObject.h"
#include "base/PackKeys.h"

#include "platform/File.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef K4PACK_PATH
#error "K4PACK_PATH names the tool under test"
#endif

namespace
{
	// Runs the tool through the shell, so arguments need shell quoting. Every run replaces err.txt
	// and its output file, so a test must read them before the next run. The result is the exit
	// code, or -1 when the command did not exit normally.
	int RunTool(const std::string& c_rstrArgs, const char* c_szOut = "out.txt")
	{
		std::string strCommand = std::string(K4PACK_PATH) + " " + c_rstrArgs + " >" + c_szOut + " 2>err.txt";
		int iStatus = std::system(strCommand.c_str());
		return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
	}

	std::string ReadText(const char* c_szName)
	{
		// A missing file gives a marker text instead of "", so it cannot pass for the empty file
		// that the round trip packs.
		std::vector<uint8_t> k;
		if (!platform::ReadWholeFile(c_szName, k))
			return "<missing>";
		return std::string(k.begin(), k.end());
	}

	void WriteText(const std::string& c_rstrName, const std::string& c_rstrText)
	{
		// A bare name such as list.txt has an empty parent path, which must not reach
		// create_directories.
		std::filesystem::path kParent = std::filesystem::path(c_rstrName).parent_path();
		if (!kParent.empty())
			std::filesystem::create_directories(kParent);
		// In a helper, a failed ASSERT marks the test as failed but returns only from this
		// function; the calling test runs on.
		ASSERT_TRUE(platform::WriteFileAtomic(c_rstrName.c_str(), c_rstrText.data(), c_rstrText.size()));
	}

	// Repeatable bytes that include zeros, so any handling as C text would cut them short. The
	// shift changes the pattern every 8 bytes: at i = 8, 1048 ^ 1 = 1049, whose low byte is 25.
	std::string Binary(size_t uSize)
	{
		std::string str(uSize, '\0');
		for (size_t i = 0; i < uSize; ++i)
			str[i] = char((i * 131) ^ (i >> 3));
		return str;
	}
}

TEST(PackTool, FolderRoundTripsByteForByte)
{
	// Since keygen refuses an existing file, each test that starts this way needs a working folder
	// without keys.txt.
	ASSERT_EQ(RunTool("keygen keys.txt"), 0);
	EXPECT_NE(RunTool("keygen keys.txt"), 0);	// never overwritten
	// The names cover a nested folder, a drive-like prefix with a space, an empty file and a file
	// at the root.
	std::vector<std::pair<std::string, std::string>> kFiles = {
		{"ui/a.txt", "alpha\n"},
		{"ui/deep/b.bin", Binary(200000)},
		{"d:/vesk work/ui/c.png", Binary(70000)},
		{"empty.txt", ""},
		{"root.txt", "no folder"},
	};
	for (const auto& c_rkFile : kFiles)
		WriteText("src/" + c_rkFile.first, c_rkFile.second);

	ASSERT_EQ(RunTool("build --keys keys.txt --store .png out.pck src"), 0) << ReadText("err.txt");
	ASSERT_EQ(RunTool("list --keys keys.txt out.pck"), 0) << ReadText("err.txt");
	std::string strList = ReadText("out.txt");
	// --store .png keeps this file as it is: both sizes are 70000 and the first flag is "-", while
	// b.bin below, packed without that option, shows "z".
	EXPECT_NE(strList.find("70000      70000 -e d:/vesk work/ui/c.png"), std::string::npos) << strList;
	EXPECT_NE(strList.find("ze ui/deep/b.bin"), std::string::npos) << strList;
	for (const auto& c_rkFile : kFiles)
	{
		// The quotes keep the name with a space together in the shell.
		ASSERT_EQ(RunTool("cat --keys keys.txt out.pck \"" + c_rkFile.first + "\" -o got.bin"), 0)
		    << c_rkFile.first << ReadText("err.txt");
		EXPECT_EQ(ReadText("got.bin"), c_rkFile.second) << c_rkFile.first;
	}
	// The client asks in any case and with "\": the manager converts the name.
	ASSERT_EQ(RunTool("cat --keys keys.txt out.pck UI\\\\A.TXT", "got.txt"), 0) << ReadText("err.txt");
	// The C++ literal leaves two backslashes and the shell turns them into one, so the tool was
	// asked for UI\A.TXT.
	EXPECT_EQ(ReadText("got.txt"), "alpha\n");
	EXPECT_NE(RunTool("cat --keys keys.txt out.pck ui/none.txt"), 0);

	// Other keys: the signature check refuses the archive.
	ASSERT_EQ(RunTool("keygen other.txt"), 0);
	EXPECT_NE(RunTool("list --keys other.txt out.pck"), 0);
	// The exit code alone could hide some other failure, so the reader's own message is matched to
	// prove that the signature was the reason.
	EXPECT_NE(ReadText("err.txt").find("CPackFile::Load - imza gecersiz, pack reddedildi: out.pck"), std::string::npos);
}

TEST(PackTool, ListFileChoosesNamesAndFlags)
{
	ASSERT_EQ(RunTool("keygen keys.txt"), 0);
	WriteText("in/one.txt", "one");
	WriteText("in/two.txt", "two two");
	// Fields are separated by tabs; the "#" line and the blank line are skipped. Flags "-" list as
	// "--" and "z" as "z-", while a line without flags gets the default "ze". One source may be
	// packed under two names.
	WriteText("list.txt", "# source, name, flags\nin/one.txt\tetc/1.txt\t-\nin/two.txt\tetc/2.txt\tz\n\nin/one.txt\tetc/3.txt\n");
	ASSERT_EQ(RunTool("build --keys keys.txt --list list.txt l.pck"), 0) << ReadText("err.txt");
	ASSERT_EQ(RunTool("list --keys keys.txt l.pck"), 0);
	std::string strList = ReadText("out.txt");
	EXPECT_NE(strList.find("-- etc/1.txt"), std::string::npos) << strList;
	EXPECT_NE(strList.find("z- etc/2.txt"), std::string::npos) << strList;
	EXPECT_NE(strList.find("ze etc/3.txt"), std::string::npos) << strList;
	ASSERT_EQ(RunTool("cat --keys keys.txt l.pck etc/2.txt"), 0);
	EXPECT_EQ(ReadText("out.txt"), "two two");
}

TEST(PackTool, BuildRefusesBadNames)
{
	ASSERT_EQ(RunTool("keygen keys.txt"), 0);
	WriteText("in/x.txt", "x");
	struct SCase
	{
		const char* c_szList;
		const char* c_szReason;
	};
	// Each list breaks one rule, and the second field is a piece of the message expected for it,
	// so a refusal for the wrong reason fails too.
	const SCase c_akCases[] = {
		{"in/x.txt\tetc/X.txt\n", "upper-case"},
		{"in/x.txt\tetc\\x.txt\n", "never \"\\\""},
		{"in/x.txt\tetc/x.txt\nin/x.txt\tetc/x.txt\n", "listed twice"},
		{"in/x.txt\t\n", "1 to 1024 bytes"},
		{"in/x.txt\tetc/x.txt\tq\n", "expected SOURCE"},
		{"in/absent.txt\tetc/x.txt\n", "cannot read"},
	};
	for (const SCase& c : c_akCases)
	{
		WriteText("bad.txt", c.c_szList);
		EXPECT_NE(RunTool("build --keys keys.txt --list bad.txt bad.pck"), 0) << c.c_szList;
		EXPECT_NE(ReadText("err.txt").find(c.c_szReason), std::string::npos) << c.c_szList << ReadText("err.txt");
		// Checked after every case, because a refused build must leave no archive behind, not even
		// a partial one.
		EXPECT_FALSE(platform::FileExists("bad.pck")) << c.c_szList;
	}
	// With a folder build the names come from the disk, so the upper-case rule must catch the
	// folder "Ui" as well.
	WriteText("upper/Ui/a.txt", "a");
	EXPECT_NE(RunTool("build --keys keys.txt u.pck upper"), 0);
	// A key file without the signing seed cannot build.
	std::string strKeys = ReadText("keys.txt");
	// Keeps everything before the seed entry. If that entry were not found, the whole file would
	// be copied and the build refusal below would not happen.
	WriteText("public.txt", strKeys.substr(0, strKeys.find("seed ")));
	EXPECT_NE(RunTool("build --keys public.txt p.pck in"), 0);
	EXPECT_NE(ReadText("err.txt").find("no signing seed"), std::string::npos);
	EXPECT_EQ(RunTool("list --keys public.txt bad.pck"), 1);	// readers need no seed (and bad.pck is absent)
}

TEST(PackTool, WcozBlocksDecodeWithTheirKey)
{
	ASSERT_EQ(RunTool("keygen keys.txt"), 0);
	std::string strData = Binary(100000) + std::string(50000, 'z');
	WriteText("data.bin", strData);
	ASSERT_EQ(RunTool("wcoz --plain data.bin plain.wcoz"), 0) << ReadText("err.txt");
	ASSERT_EQ(RunTool("wcoz --keys keys.txt data.bin keyed.wcoz"), 0) << ReadText("err.txt");
	ASSERT_EQ(RunTool("wcoz --xtea 000102030405060708090a0b0c0d0e0f data.bin hex.wcoz"), 0) << ReadText("err.txt");

	// The key source is shared by the whole process: BuildObjectKey takes its key from the file
	// loaded here, and the last line of the test puts the default source back.
	ASSERT_TRUE(LoadPackKeySource("keys.txt"));
	uint32_t adwKey[4];
	BuildObjectKey(adwKey);
	// The sixteen hex bytes are read as four little-endian words: 00 01 02 03 becomes 0x03020100.
	const uint32_t c_adwHex[4] = {0x03020100u, 0x07060504u, 0x0B0A0908u, 0x0F0E0D0Cu};
	struct SCase
	{
		const char*     c_szFile;
		const uint32_t* c_pdwKey;
	};
	CLZO kLZO;
	for (const SCase& c : {SCase{"plain.wcoz", nullptr}, SCase{"keyed.wcoz", adwKey}, SCase{"hex.wcoz", c_adwHex}})
	{
		std::vector<uint8_t> kBlock;
		ASSERT_TRUE(platform::ReadWholeFile(c.c_szFile, kBlock));
		LZObject kObject;
		ASSERT_TRUE(kLZO.Decompress(kObject, kBlock.data(), kBlock.size(), c.c_pdwKey)) << c.c_szFile;
		// The string is built with an explicit size because the data contains zero bytes.
		EXPECT_EQ(std::string(reinterpret_cast<const char*>(kObject.GetBuffer()), kObject.GetSize()), strData) << c.c_szFile;
	}
	SetPackKeySource(nullptr);
}

TEST(PackTool, BuildDataUsesTheBuildKeys)
{
	// The sample archives were built with the build's key file; the client's built-in tables
	// (the default key source) must open them.
	std::string strPack = std::string(K4_BINARY_DIR) + "/data/pack/etc.pck";
	if (!platform::FileExists(strPack.c_str()))
		GTEST_SKIP() << "no sample data in this build";
	// No --keys here, so the tool falls back on the built-in tables.
	ASSERT_EQ(RunTool("list " + strPack), 0) << ReadText("err.txt");
	EXPECT_NE(ReadText("out.txt").find("etc/info.txt"), std::string::npos);
	ASSERT_EQ(RunTool("cat " + strPack + " etc/info.txt"), 0) << ReadText("err.txt");
	// The first "etc" is the source folder of the archive, the second belongs to the name inside
	// it, etc/info.txt.
	EXPECT_EQ(ReadText("out.txt"), ReadText((std::string(K4_SOURCE_DIR) + "/data/packsrc/etc/etc/info.txt").c_str()));
}
