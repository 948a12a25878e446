/*
 * Checks the helpers for path strings, folder creation and clamping, mostly with tables of inputs
 * and expected results. The string helpers accept both '/' and '\\' as separators, and output
 * strings are pre-filled to show whether a function replaces or appends. The folder tests work on
 * the real file system with relative paths, so they need a working directory in which folders such
 * as "made", "inside" and "d:" do not exist yet.
 */
#include "base/PathStrings.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <string>

TEST(Strings, LowerCaseChangesOnlyAsciiLetters)
{
	struct SCase { const char* c_szIn; const char* c_szLower; const char* c_szLowerSlash; };
	// '@' and '[' lie directly outside A-Z, '`' and '{' directly outside a-z, so a range that is
	// off by one would change them. Bytes such as 0xC7 are negative where char is signed, and the
	// C library's tolower is undefined for those.
	const SCase c_akCases[] = {
		{"",                      "",                      ""},
		{"ABC xyz 09",            "abc xyz 09",            "abc xyz 09"},
		{"D:\\Vesk Work\\A.GR2",  "d:\\vesk work\\a.gr2",  "d:/vesk work/a.gr2"},
		{"\xC7\xDD\xD0\xDE@[`{",  "\xC7\xDD\xD0\xDE@[`{",  "\xC7\xDD\xD0\xDE@[`{"},	// 1254 letters and the ASCII borders stay
		{"a/B\\c",                "a/b\\c",                "a/b/c"},
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		std::string strLower = c_rkCase.c_szIn;
		StringToLower(strLower);
		EXPECT_EQ(strLower, c_rkCase.c_szLower) << c_rkCase.c_szIn;

		std::string strSlash = c_rkCase.c_szIn;
		StringToLowerSlash(strSlash);
		EXPECT_EQ(strSlash, c_rkCase.c_szLowerSlash) << c_rkCase.c_szIn;

		// The char* overload works in place; the length never changes, so the string that owns the
		// buffer stays valid.
		std::string strBuffer = c_rkCase.c_szIn;
		StringToLowerSlash(strBuffer.data());
		EXPECT_EQ(strBuffer, c_rkCase.c_szLowerSlash);

		// The old content must be gone afterwards, for the empty name too.
		std::string strOut = "old";
		NormalizeFileName(c_rkCase.c_szIn, strOut);
		EXPECT_EQ(strOut, c_rkCase.c_szLowerSlash) << c_rkCase.c_szIn;
	}
	// Null is accepted and ignored; the cast is there to select the char* overload.
	StringToLower(static_cast<char*>(nullptr));
}

TEST(Paths, FileExtension)
{
	struct SCase { const char* c_szIn; const char* c_szExtension; };
	// Only a dot after the last separator counts: in "a/b.c/d" it belongs to a folder. The letter
	// case is kept.
	const SCase c_akCases[] = {
		{"x.tar.gz",              "gz"},
		{"a/b.c/d",               ""},
		{"a\\b.c\\d",             ""},
		{"name.",                 ""},
		{"noext",                 ""},
		{"",                      ""},
		{".hidden",               "hidden"},
		{"d:/vesk work/FIRE.MSE", "MSE"},
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		// The extension is appended, so "x.tar.gz" turns "pre" into "pregz" and a name without one
		// leaves "pre" as it was.
		std::string strOut = "pre";
		GetFileExtension(c_rkCase.c_szIn, std::string(c_rkCase.c_szIn).size(), strOut);
		EXPECT_EQ(strOut, std::string("pre") + c_rkCase.c_szExtension) << c_rkCase.c_szIn;
	}
	// Only the given length is looked at.
	std::string strOut;
	// The first 5 characters are "a.txt"; reading on to the terminator would give "bak".
	GetFileExtension("a.txt.bak", 5, strOut);
	EXPECT_EQ(strOut, "txt");
}

TEST(Paths, Directory)
{
	struct SCase { const char* c_szIn; const char* c_szDirectory; };
	const SCase c_akCases[] = {
		{"effect\\fire.mse",   "effect\\"},
		{"fire.mse",           ""},
		{"a/b\\c/d.txt",       "a/b\\c/"},
		{"mark/10/",           "mark/10/"},
		{"",                   ""},
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		// Unlike GetFileExtension this replaces the output, so a name without a folder leaves it
		// empty.
		std::string strOut = "old";
		GetPathDirectory(c_rkCase.c_szIn, strOut);
		EXPECT_EQ(strOut, c_rkCase.c_szDirectory) << c_rkCase.c_szIn;
	}
	// The first result is checked before the second call, so the test does not depend on it
	// outliving that call.
	const char* c_szFirst = GetPathDirectoryStatic("one/two.txt");
	EXPECT_STREQ(c_szFirst, "one/");
	EXPECT_STREQ(GetPathDirectoryStatic("three\\four\\five"), "three\\four\\");
}

TEST(Paths, GlobalFileName)
{
	EXPECT_TRUE(IsGlobalFileName("d:/vesk work/a.gr2"));
	EXPECT_FALSE(IsGlobalFileName("vesk work/a.gr2"));
	EXPECT_FALSE(IsGlobalFileName(nullptr));
}

TEST(Paths, ExecutableAndProcessors)
{
	std::string strPath = GetExecutablePath();
	ASSERT_FALSE(strPath.empty());
	EXPECT_EQ(strPath[0], '/');
	EXPECT_TRUE(platform::FileExists(strPath.c_str()));
	EXPECT_GE(GetProcessorCount(), 1);
}

TEST(Directories, CreateOnlyWhenMissing)
{
	EXPECT_TRUE(CreateDirectoryIfMissing("made"));
	EXPECT_TRUE(platform::IsDirectory("made"));
	// True means that this call made the folder. An existing folder and a missing parent both give
	// false, so the result alone does not tell them apart.
	EXPECT_FALSE(CreateDirectoryIfMissing("made"));
	EXPECT_FALSE(CreateDirectoryIfMissing("no/such/parent"));
}

TEST(Directories, MakeEveryFolderBeforeTheLastSeparator)
{
	EXPECT_TRUE(MakeDirectories("mark/10/"));
	EXPECT_TRUE(platform::IsDirectory("mark"));
	EXPECT_TRUE(platform::IsDirectory("mark/10"));

	EXPECT_TRUE(MakeDirectories("pic\\20\\x.tga"));
	EXPECT_TRUE(platform::IsDirectory("pic/20"));
	EXPECT_FALSE(platform::FileExists("pic/20/x.tga"));

	EXPECT_TRUE(MakeDirectories("a//b/c"));	// an empty component is passed over
	EXPECT_TRUE(platform::IsDirectory("a/b"));

	// Null, an empty path and a bare file name contain no folder to make, which counts as success.
	EXPECT_TRUE(MakeDirectories(nullptr));
	EXPECT_TRUE(MakeDirectories(""));
	EXPECT_TRUE(MakeDirectories("file.txt"));
}

TEST(Directories, OutsidePathsAreRefused)
{
	// The folder exists so that "inside/.." would resolve; the refusal then comes from the ".."
	// and not from a missing folder.
	ASSERT_TRUE(platform::CreateDirectory("inside"));
	EXPECT_FALSE(MakeDirectories("inside/../escaped/x.txt"));
	EXPECT_FALSE(platform::IsDirectory("escaped"));
	EXPECT_FALSE(MakeDirectories("../up/x.txt"));
	EXPECT_FALSE(MakeDirectories("/tmp/k4-absolute-test/x.txt"));
	EXPECT_FALSE(platform::IsDirectory("/tmp/k4-absolute-test"));
	// A leading backslash makes a path absolute just as '/' does.
	EXPECT_FALSE(MakeDirectories("\\tmp\\k4-absolute-test\\x.txt"));
}

TEST(Directories, DrivePrefixIsKeptButNotCreated)
{
	// "d:" is an ordinary folder name here; the prefix itself is never made.
	EXPECT_TRUE(MakeDirectories("d:/game/x.txt"));
	EXPECT_FALSE(platform::IsDirectory("d:"));
	// Success alone does not prove that the folder exists: without "d:" the call above returned
	// true and left no "d:" behind. Once it is there, the same call makes "game" inside it.
	ASSERT_TRUE(platform::CreateDirectory("d:"));
	EXPECT_TRUE(MakeDirectories("d:/game/x.txt"));
	EXPECT_TRUE(platform::IsDirectory("d:/game"));
}

TEST(Clamp, RaisesThenLowers)
{
	struct SCase { int iMin, iValue, iMax, iResult; };
	// When the bounds are reversed the maximum has no effect: (5, 9, 1) gives 9, where lowering to
	// the maximum would give 1. With ordered bounds (1, 7, 5) gives 5 and (1, -4, 5) gives 1.
	const SCase c_akCases[] = {
		{5, 3, 1, 5},		// maximum below minimum: the larger of minimum and value
		{5, 9, 1, 9},
		{1, 7, 5, 5},
		{1, -4, 5, 1},
		{1, 3, 5, 3},
		{2, 2, 2, 2},
	};
	for (const SCase& c_rkCase : c_akCases)
		EXPECT_EQ(Clamp(c_rkCase.iMin, c_rkCase.iValue, c_rkCase.iMax), c_rkCase.iResult)
		    << c_rkCase.iMin << " " << c_rkCase.iValue << " " << c_rkCase.iMax;
}
