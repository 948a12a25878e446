// The chat insult list of the game stream, read through the pack manager.
#include "stream/PythonNetworkStream.h"

#include "base/UldaPackManager.h"
#include "platform/File.h"
#include "platform/Spawn.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

	// Set in the child the case below starts of this program.
	const char c_szNoPacksChild[] = "K4_INSULT_LIST_NO_PACKS_CHILD";

	bool ReadsNothingWithoutAPackManager()
	{
		CPythonNetworkStream kStream;
		WriteText("insult.txt", "first\nsecond");
		return !CUldaPackManager::IsInstance() && !kStream.LoadInsultList("insult.txt") && kStream.GetInsultList().empty();
	}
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
	if (std::getenv(c_szNoPacksChild))
		platform::ExitProcessNow(ReadsNothingWithoutAPackManager() ? 0 : 1);
	// Without a pack manager nothing is read. The script host of this program publishes one for
	// the rest of the process once a case ran a script, so a fresh start of the program shows it.
	setenv(c_szNoPacksChild, "1", 1);
	const int c_iChild = platform::SpawnProgram(platform::GetExecutablePath(),
		{"k4_stream_tests", "--gtest_filter=InsultList.UnreadableFileKeepsTheCurrentList"});
	unsetenv(c_szNoPacksChild);
	ASSERT_GT(c_iChild, 0);
	EXPECT_EQ(platform::WaitProgram(c_iChild), 0) << "a stream without a pack manager read the list";

	CPythonNetworkStream kStream;
	WriteText("insult.txt", "first\nsecond");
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
