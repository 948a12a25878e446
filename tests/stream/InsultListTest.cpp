// The chat insult list of the game stream, read through the pack manager.
#include "stream/PythonNetworkStream.h"

#include "base/UldaPackManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
	void WriteText(const char* c_szName, const std::string& c_rstrBytes)
	{
		const std::filesystem::path kFolder = std::filesystem::path(c_szName).parent_path();
		if (!kFolder.empty())
			std::filesystem::create_directories(kFolder);
		std::ofstream kOut(c_szName, std::ios::binary | std::ios::trunc);
		kOut.write(c_rstrBytes.data(), std::streamsize(c_rstrBytes.size()));
	}

	using TWords = std::vector<std::string>;
}

TEST(InsultList, EveryNonEmptyLineBecomesAWord)
{
	struct SCase
	{
		const char* c_szName;
		std::string strBytes;
		TWords      kWords;
	};
	const SCase c_akCases[] = {
		{"line ends of every kind",      "one\r\ntwo\nthree\rfour",   {"one", "two", "three", "four"}},
		{"empty lines are skipped",      "\r\n\r\n\r\nbad word\r\n\r\n", {"bad word"}},
		{"code page bytes are kept",     "k\xFC\xFE\xFCr\r\n\xC7ok", {"k\xFC\xFE\xFCr", "\xC7ok"}},
	};
	CUldaPackManager     kPacks;
	CPythonNetworkStream kStream;
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		WriteText("locale/tr/insult.txt", "old\nwords\n");
		ASSERT_TRUE(kStream.LoadInsultList("locale/tr/insult.txt"));
		WriteText("locale/tr/insult.txt", c.strBytes);
		ASSERT_TRUE(kStream.LoadInsultList("locale/tr/insult.txt"));
		EXPECT_EQ(kStream.GetInsultList(), c.kWords);
	}
}

TEST(InsultList, UnreadableFileKeepsTheCurrentList)
{
	CPythonNetworkStream kStream;
	WriteText("insult.txt", "first\nsecond");
	EXPECT_FALSE(kStream.LoadInsultList("insult.txt"));	// no pack manager yet
	EXPECT_TRUE(kStream.GetInsultList().empty());

	CUldaPackManager kPacks;
	ASSERT_TRUE(kStream.LoadInsultList("insult.txt"));
	for (const char* c_szName : {"missing.txt", "../insult.txt", "/etc/passwd", ""})
	{
		SCOPED_TRACE(c_szName);
		EXPECT_FALSE(kStream.LoadInsultList(c_szName));
		EXPECT_EQ(kStream.GetInsultList(), (TWords{"first", "second"}));
	}
	EXPECT_FALSE(kStream.LoadInsultList(nullptr));
}
