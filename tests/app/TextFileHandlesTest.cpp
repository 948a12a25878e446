// Text files opened by scripts: lines through the pack manager, handles checked by the handle
// table, names kept inside the working folder.
#include "script/PythonHandles.h"
#include "app/TextFileHandles.h"

#include "base/UldaPackManager.h"

#include "platform/File.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	// ASSERT_TRUE returns only from this helper, so after a failed write the calling test is
	// marked failed but still runs on.
	void Write(const char* c_szName, const std::string& c_rstrText)
	{
		ASSERT_TRUE(platform::WriteFileAtomic(c_szName, c_rstrText.data(), c_rstrText.size()));
	}
}

TEST(TextFileHandles, LinesByIndexWithEmptyTextOutside)
{
	CUldaPackManager kPacks;
	// Three endings in one file: "\r\n", "\n" and none. The count of 3 and the text "first" show
	// that the carriage return is cut and that a last line without a newline still counts.
	Write("lines.txt", "first\r\nsecond\nthird");
	uint64_t qwHandle = OpenScriptTextFile("lines.txt");
	ASSERT_NE(qwHandle, 0u);
	ASSERT_EQ(GetScriptTextFileLineCount(qwHandle), 3u);
	// -1 and 3 lie just outside the valid 0 to 2. The extremes catch an index cut to 32 bits:
	// INT64_MIN would become 0 and give "first".
	struct SCase { int64_t iIndex; const char* c_szExpected; } const c_akCases[] = {
		{0, "first"}, {1, "second"}, {2, "third"}, {-1, ""}, {3, ""}, {INT64_MAX, ""}, {INT64_MIN, ""},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(GetScriptTextFileLine(qwHandle, c.iIndex), c.c_szExpected) << c.iIndex;
	EXPECT_TRUE(CloseScriptTextFile(qwHandle));
}

TEST(TextFileHandles, UnreadableOrRefusedNamesGiveAnEmptyFile)
{
	CUldaPackManager kPacks;
	Write("real.txt", "secret\n");
	ASSERT_TRUE(platform::CreateDirectory("sub"));
	const std::string c_strAbsolute = platform::GetCurrentDirectory() + "/real.txt";
	// real.txt exists and has one line, so the absolute path and "sub/../real.txt" would count 1
	// if they were let through; "sub" is a directory.
	const char* const c_aszNames[] = {"missing.txt", "sub/../real.txt", "../real.txt", c_strAbsolute.c_str(), "", "sub"};
	for (const char* c_szName : c_aszNames)
	{
		uint64_t qwHandle = OpenScriptTextFile(c_szName);
		// A failed open still gives a handle that must be closed; the line count of 0 is what the
		// script sees.
		EXPECT_NE(qwHandle, 0u) << c_szName;
		EXPECT_EQ(GetScriptTextFileLineCount(qwHandle), 0u) << c_szName;
		EXPECT_EQ(GetScriptTextFileLine(qwHandle, 0), "") << c_szName;
		EXPECT_TRUE(CloseScriptTextFile(qwHandle)) << c_szName;
	}
	const uint64_t c_qwNone = OpenScriptTextFile(nullptr);
	EXPECT_NE(c_qwNone, 0u);
	EXPECT_TRUE(CloseScriptTextFile(c_qwNone));
}

TEST(TextFileHandles, ClosedForgedAndForeignHandlesAreRefused)
{
	CUldaPackManager kPacks;
	Write("a.txt", "a\n");
	Write("b.txt", "b1\nb2\n");
	uint64_t qwFirst = OpenScriptTextFile("a.txt");
	ASSERT_TRUE(CloseScriptTextFile(qwFirst));
	uint64_t qwSecond = OpenScriptTextFile("b.txt");	// takes the freed slot with a new generation
	ASSERT_NE(qwSecond, qwFirst);
	int iOther = 0;
	uint64_t qwForeign = RegisterScriptHandle(SCRIPT_HANDLE_TEST, &iOther);

	// In order: a closed handle whose slot is in use again, two altered copies of the live one, a
	// live handle of another type, zero and all bits set.
	const uint64_t c_aqwRefused[] = {qwFirst, qwSecond + 1, qwSecond ^ (1ull << 40), qwForeign, 0, ~0ull};
	for (uint64_t qwHandle : c_aqwRefused)
	{
		EXPECT_EQ(GetScriptTextFileLineCount(qwHandle), 0u) << qwHandle;
		EXPECT_EQ(GetScriptTextFileLine(qwHandle, 0), "") << qwHandle;
		EXPECT_FALSE(CloseScriptTextFile(qwHandle)) << qwHandle;
	}
	EXPECT_EQ(ResolveScriptHandle(qwForeign, SCRIPT_HANDLE_TEST), &iOther);	// not released by the text-file close
	// The refused closes above left the live file open and whole.
	EXPECT_EQ(GetScriptTextFileLine(qwSecond, 1), "b2");
	EXPECT_TRUE(CloseScriptTextFile(qwSecond));
	EXPECT_FALSE(CloseScriptTextFile(qwSecond));
	// The table holds a pointer to the local iOther, so the entry has to go before the test
	// returns.
	EXPECT_TRUE(ReleaseScriptHandle(qwForeign));
}
