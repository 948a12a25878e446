/*
 * Checks how integer and flag settings are read from ini text, from a bgfx.ini in the working
 * folder and from the environment. The first test feeds text straight to the parser, so it needs
 * no file. The other two write bgfx.ini into the current folder and read it back through the calls
 * that open it. The flag test also sets an environment variable, which its fixture removes
 * afterwards so that it cannot reach other tests.
 */
#include "base/BgfxIni.h"
#include "FileTestUtil.h"

#include "platform/Env.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
	// The default of -99 is a number that no case stores, so a result of -99 can only mean that
	// the default was returned.
	int32_t Read(const std::string& c_rstrText, const char* c_szSection, const char* c_szKey, int32_t iDefault = -99)
	{
		return Bgfx::ReadProfileInt(c_rstrText.data(), c_rstrText.size(), c_szSection, c_szKey, iDefault);
	}

	// Leaves the variable as it found it (unset) after the test.
	class BgfxSwitch : public testing::Test
	{
	protected:
		void TearDown() override { platform::SetEnv("K4_TEST_FLAG", nullptr); }
	};
}

TEST(BgfxIni, ProfileRules)
{
	struct SCase
	{
		// Printed when a case fails, since the loop below reports every row from the same line.
		const char* c_szName;
		std::string strText;
		const char* c_szSection;
		const char* c_szKey;
		int32_t     iExpected;
	};
	// A key without a value and a value without digits differ: "K4_A=" gives the default -99,
	// while "K4_A=abc" and "K4_A=+4" give 0. Long numbers keep their low 32 bits: 4294967297 is
	// 2^32 + 1 and reads as 1. A repeated section is searched as well, but the earliest matching
	// key wins.
	const SCase c_akCases[] = {
		{"plain value", "[bgfx]\nK4_A=5\n", "bgfx", "K4_A", 5},
		{"sections and keys in any case", "[BGFX]\nk4_a=5\n", "bgfx", "K4_A", 5},
		{"white space trimmed", "  [ bgfx ]  \r\n   K4_A   =   42   \r\n", "bgfx", "K4_A", 42},
		{"CR LF lines", "[other]\r\nK4_A=1\r\n[bgfx]\r\nK4_A=2\r\n", "bgfx", "K4_A", 2},
		{"first matching key wins", "[bgfx]\nK4_A=1\nk4_a=2\n", "bgfx", "K4_A", 1},
		{"first key over a repeated section", "[bgfx]\nK4_B=1\n[bgfx]\nK4_A=3\nK4_B=4\n", "bgfx", "K4_B", 1},
		{"key found in a later repeat of the section", "[bgfx]\nK4_B=1\n[other]\nK4_A=9\n[bgfx]\nK4_A=3\n", "bgfx", "K4_A", 3},
		{"comment lines", "[bgfx]\n;K4_A=1\n  ; K4_A=2\nK4_A=3\n", "bgfx", "K4_A", 3},
		{"leading digits", "[bgfx]\nK4_A=12abc\n", "bgfx", "K4_A", 12},
		{"minus allowed", "[bgfx]\nK4_A=-3\n", "bgfx", "K4_A", -3},
		{"no digits read as 0", "[bgfx]\nK4_A=abc\n", "bgfx", "K4_A", 0},
		{"plus is not a sign", "[bgfx]\nK4_A=+4\n", "bgfx", "K4_A", 0},
		{"trailing comment after a number", "[bgfx]\nK4_A=1 ; on\n", "bgfx", "K4_A", 1},
		{"quoted value", "[bgfx]\nK4_A=\"7\"\n", "bgfx", "K4_A", 7},
		{"empty value gives the default", "[bgfx]\nK4_A=\n", "bgfx", "K4_A", -99},
		{"missing key", "[bgfx]\nK4_B=1\n", "bgfx", "K4_A", -99},
		{"missing section", "[other]\nK4_A=1\n", "bgfx", "K4_A", -99},
		{"keys before any section", "K4_A=1\n[bgfx]\n", "bgfx", "K4_A", -99},
		{"line without '=' is no key", "[bgfx]\nK4_A\nK4_A=8\n", "bgfx", "K4_A", 8},
		{"key is the whole name", "[bgfx]\nK4_AB=1\n", "bgfx", "K4_A", -99},
		{"broken section header keeps no section", "[bgfx]\n[oops\nK4_A=6\n", "bgfx", "K4_A", 6},
		{"UTF-8 byte order mark", "\xEF\xBB\xBF[bgfx]\nK4_A=11\n", "bgfx", "K4_A", 11},
		{"no final line end", "[bgfx]\nK4_A=13", "bgfx", "K4_A", 13},
		{"32-bit wrap of long numbers", "[bgfx]\nK4_A=4294967297\n", "bgfx", "K4_A", 1},
		{"empty text", "", "bgfx", "K4_A", -99},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(Read(c.strText, c.c_szSection, c.c_szKey), c.iExpected) << c.c_szName;

	// A null text gives the default even though a length of 10 is passed with it.
	EXPECT_EQ(Bgfx::ReadProfileInt(nullptr, 10, "bgfx", "K4_A", 4), 4);
}

TEST(BgfxIni, ReadsTheFileOfTheWorkingFolder)
{
	// Needs a working folder without bgfx.ini, so these two checks must come before the first
	// write.
	EXPECT_EQ(Bgfx::ReadIntSetting("K4_BGFX_WORKERS"), 0) << "no file: the default";
	// With the file missing, the caller's own default comes back, here -1 instead of 0.
	EXPECT_EQ(Bgfx::ReadIniInt("bgfx.ini", "bgfx", "K4_BGFX_WORKERS", -1), -1);

	WriteTestFile("bgfx.ini", "[bgfx]\r\nK4_BGFX_WORKERS=3\r\n");
	EXPECT_EQ(Bgfx::ReadIntSetting("K4_BGFX_WORKERS"), 3);
	EXPECT_EQ(Bgfx::ReadIniInt("bgfx.ini", "bgfx", "K4_OTHER", -1), -1);

	// An absolute path reaches the same file as the bare name does.
	const std::string c_strAbsolute = platform::GetCurrentDirectory() + "/bgfx.ini";
	EXPECT_EQ(Bgfx::ReadIniInt(c_strAbsolute.c_str(), "bgfx", "K4_BGFX_WORKERS", -1), 3);

	// The new value must show at once; a reader that kept the first result would still give 3.
	WriteTestFile("bgfx.ini", "[bgfx]\nK4_BGFX_WORKERS=5\n");
	EXPECT_EQ(Bgfx::ReadIntSetting("K4_BGFX_WORKERS"), 5) << "read again on every call";
}

TEST_F(BgfxSwitch, EnvironmentAndIniDecideFlags)
{
	struct SCase
	{
		const char* c_szName;
		const char* c_szIni;	// null: no file
		const char* c_szEnv;	// null: unset
		bool        bExpected;
	};
	// The two sources follow different rules. The ini value must be exactly 1, so "10" is off. The
	// variable turns the flag on when it starts with 1 and has at most 7 characters: "1000000"
	// counts, "10000000" does not. The variable can only turn the flag on: with "0" or an empty
	// value the ini still decides.
	const SCase c_akCases[] = {
		{"no file, no variable", nullptr, nullptr, false},
		{"ini 1", "1", nullptr, true},
		{"ini 10 is not exactly 1", "10", nullptr, false},
		{"ini 2", "2", nullptr, false},
		{"ini 0", "0", nullptr, false},
		{"environment 1 over ini 0", "0", "1", true},
		{"environment 1 without a file", nullptr, "1", true},
		{"environment 10 starts with 1", nullptr, "10", true},
		{"environment 0 leaves the ini", "1", "0", true},
		{"environment 0 and no ini", nullptr, "0", false},
		{"environment of 8 characters leaves the ini", "0", "10000000", false},
		{"environment of 7 characters", "0", "1000000", true},
		{"empty environment value", "1", "", true},
	};
	for (const SCase& c : c_akCases)
	{
		// Each case starts without a file, otherwise the rows with a null ini would read the one
		// left by the row before.
		platform::RemoveFile("bgfx.ini");
		if (c.c_szIni)
			WriteTestFile("bgfx.ini", std::string("[bgfx]\nK4_TEST_FLAG=") + c.c_szIni + "\n");
		// A null value unsets the variable, which also clears what the previous case set.
		platform::SetEnv("K4_TEST_FLAG", c.c_szEnv);
		EXPECT_EQ(Bgfx::ReadFlagSetting("K4_TEST_FLAG"), c.bExpected) << c.c_szName;
	}
}
