#include "base/UldaPackManager.h"
#include "FileTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(UldaPackManager, ReadsLooseFilesBelowTheWorkingFolder)
{
	std::filesystem::create_directories("locale/tr");
	WriteTestFile("locale/tr/insult.txt", "abc");
	CUldaPackManager kManager;
	EXPECT_EQ(CUldaPackManager::InstancePtr(), &kManager);

	for (const char* c_szName : {"locale/tr/insult.txt", "locale\\tr\\insult.txt", "./locale/tr/insult.txt"})
	{
		CMappedFile kFile;
		const void* c_pvData = nullptr;
		ASSERT_TRUE(kManager.Get(kFile, c_szName, &c_pvData)) << c_szName;
		EXPECT_EQ(std::string(static_cast<const char*>(c_pvData), kFile.Size()), "abc") << c_szName;
		EXPECT_TRUE(kManager.IsExist(c_szName)) << c_szName;
	}

	CMappedFile kFile;
	const void* c_pvData = nullptr;
	ASSERT_TRUE(kManager.Get(kFile, "locale/tr/insult.txt", &c_pvData));
	EXPECT_FALSE(kManager.Get(kFile, "missing.txt", &c_pvData));
	EXPECT_EQ(kFile.Size(), 0u) << "a failed read leaves no stale data";
	EXPECT_EQ(c_pvData, nullptr);
	EXPECT_FALSE(kManager.IsExist("missing.txt"));
}

TEST(UldaPackManager, RefusesNamesOutsideTheClientFolder)
{
	std::filesystem::create_directories("inner");
	WriteTestFile("secret.txt", "no");
	CUldaPackManager kManager;
	for (const char* c_szName : {"/etc/passwd", "\\etc\\passwd", "../secret.txt", "inner/../../secret.txt", "inner\\..\\..\\secret.txt", ".."})
	{
		CMappedFile kFile;
		const void* c_pvData = nullptr;
		CaptureStderr();
		EXPECT_FALSE(kManager.Get(kFile, c_szName, &c_pvData)) << c_szName;
		EXPECT_FALSE(kManager.IsExistOnDisk(c_szName)) << c_szName;
		const std::string c_strErr = GetCapturedStderr();
		EXPECT_NE(c_strErr.find("SYSERR: CUldaPackManager: refused file name"), std::string::npos) << c_szName;
	}
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	EXPECT_FALSE(kManager.Get(kFile, "", &c_pvData));
	EXPECT_FALSE(kManager.Get(kFile, nullptr, &c_pvData));
}
