/*
 * Checks opening, writing, sizes and name handling of CFileBase against real files in the working
 * folder.
 */
#include "base/FileBase.h"
#include "FileTestUtil.h"

#include <gtest/gtest.h>

#include <string>

TEST(FileBase, ReadOnlyOpenNeedsAnExistingFile)
{
	CFileBase kFile;
	// The same object is used again below, so a failed open must leave it closed and ready for
	// another Create.
	EXPECT_FALSE(kFile.Create("missing.bin", CFileBase::FILEMODE_READ));
	EXPECT_FALSE(kFile.IsOpen());
	EXPECT_EQ(kFile.GetSize(), 0u);

	WriteTestFile("five.bin", "12345");
	ASSERT_TRUE(kFile.Create("five.bin", CFileBase::FILEMODE_READ));
	EXPECT_EQ(kFile.GetSize(), 5u);
	EXPECT_STREQ(kFile.GetFileName(), "five.bin");
	EXPECT_FALSE(kFile.Write("x", 1)) << "a read-only handle refuses writes";
	kFile.Close();
	EXPECT_EQ(kFile.GetSize(), 0u);
}

TEST(FileBase, WriteModeCreatesAndWriteUpdatesTheSize)
{
	{
		CFileBase kFile;
		ASSERT_TRUE(kFile.Create("new.bin", CFileBase::FILEMODE_WRITE));
		EXPECT_EQ(kFile.GetSize(), 0u);
		ASSERT_TRUE(kFile.Write("abcdef", 6));
		EXPECT_EQ(kFile.GetSize(), 6u);
		ASSERT_TRUE(kFile.Write("gh", 2));
		EXPECT_EQ(kFile.GetSize(), 8u);
	}	// the destructor closes
	// A second object opens the file after the first has closed it, so the size 6 + 2 = 8 comes
	// from the disk and not from the writer's own count.
	CFileBase kReread;
	ASSERT_TRUE(kReread.Create("new.bin", CFileBase::FILEMODE_READ));
	EXPECT_EQ(kReread.GetSize(), 8u);
}

TEST(FileBase, LongNamesAreCutTo259Characters)
{
	const std::string c_strName(400, 'n');
	CFileBase kFile;
	EXPECT_FALSE(kFile.Create(c_strName.c_str(), CFileBase::FILEMODE_READ));
	// The cut name is kept even though the open failed.
	EXPECT_EQ(std::string(kFile.GetFileName()), std::string(259, 'n'));
}

TEST(FileBase, FoldersAreNotFiles)
{
	CFileBase kFile;
	EXPECT_FALSE(kFile.Create(".", CFileBase::FILEMODE_READ));
}
