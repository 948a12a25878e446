/*
 * Runs directory walks over a small tree in the working folder and checks which entries reach the
 * callbacks, with which path text, and what stops a walk. CRecordingDir stores the callback
 * arguments while Create runs, so the results can be compared once Create returns. Its lists only
 * grow, which is why a fresh object is used for each walk. ListDirectory is checked separately,
 * without callbacks.
 */
#include "base/Dir.h"
#include "FileTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
	// Records every call; stops the walk at the name given.
	class CRecordingDir : public CDir
	{
	public:
		std::vector<std::string> m_kVec_strFiles;
		std::vector<std::string> m_kVec_strFolders;
		std::string              m_strStopAt;
		bool                     m_bFolderFlagSeen = false;

	protected:
		bool OnFolder(const char* c_szFilter, const char* c_szPath, const char* c_szName) override
		{
			// The flag is read during the callback because it tells the kind of the entry being
			// reported; after a walk that found nothing it is false.
			m_bFolderFlagSeen = IsFolder();
			m_kVec_strFolders.push_back(std::string(c_szFilter) + "|" + c_szPath + c_szName);
			// Returning false ends the walk and makes Create return false. The entry is recorded
			// first, so the stopping name is in the list too.
			return m_strStopAt != c_szName;
		}
		bool OnFile(const char* c_szPath, const char* c_szName) override
		{
			EXPECT_FALSE(IsFolder());
			m_kVec_strFiles.push_back(std::string(c_szPath) + c_szName);
			return m_strStopAt != c_szName;
		}
	};

	std::vector<std::string> Sorted(std::vector<std::string> v)
	{
		// Directory order is not defined, so lists are compared sorted. Byte order puts capitals
		// first: "X.PRT" comes before "a.b.prt".
		std::sort(v.begin(), v.end());
		return v;
	}

	void MakeTree()
	{
		// x.prt and X.PRT are two files only on a file system that tells case apart.
		std::filesystem::create_directories("root/sub");
		std::filesystem::create_directories("root/.git");
		for (const char* c_szName : {"x.prt", "y.pra", "X.PRT", "z.txt", "a.b.prt", ".hidden.prt", "readme"})
			WriteTestFile(std::string("root/") + c_szName, "1");
	}
}

TEST(Dir, FilterRules)
{
	MakeTree();
	struct SCase
	{
		const char*              c_szName;
		const char*              c_szFilter;
		bool                     bCheckExtension;
		std::vector<std::string> kExpected;
	};
	// The extension begins after the first dot, so "a.b.prt" has "b.prt" and fails the filter
	// "prt". A single extension ignores case, while a list separated by semicolons does not.
	// "readme" and ".hidden.prt" are left out even without the extension check.
	const SCase c_akCases[] = {
		{"every named file without the check", "*.*", false,
		 {"root\\X.PRT", "root\\a.b.prt", "root\\x.prt", "root\\y.pra", "root\\z.txt"}},
		{"two extensions, exact case", "prt;pra", true, {"root\\x.prt", "root\\y.pra"}},
		{"one extension, any case", "prt", true, {"root\\X.PRT", "root\\x.prt"}},
		{"extension after the first dot", "b.prt", true, {"root\\a.b.prt"}},
		{"nothing matches", "wav", true, {}},
	};
	for (const SCase& c : c_akCases)
	{
		CRecordingDir kDir;
		EXPECT_TRUE(kDir.Create(c.c_szFilter, "root", c.bCheckExtension)) << c.c_szName;
		EXPECT_EQ(Sorted(kDir.m_kVec_strFiles), c.kExpected) << c.c_szName;
		EXPECT_EQ(kDir.m_kVec_strFolders, std::vector<std::string>{std::string(c.c_szFilter) + "|root\\sub"})
			<< c.c_szName << ": dot-named folders are skipped";
		EXPECT_TRUE(kDir.m_bFolderFlagSeen) << c.c_szName;
	}
}

TEST(Dir, PathsWithASeparatorAndTheWorkingFolder)
{
	MakeTree();
	// A separator already at the end of the path is kept as it is; only a bare "root" gets a
	// backslash. An empty path adds nothing before the names.
	CRecordingDir kSlash;
	EXPECT_TRUE(kSlash.Create("txt", "root/", true));
	EXPECT_EQ(kSlash.m_kVec_strFiles, std::vector<std::string>{"root/z.txt"});

	CRecordingDir kBackslash;
	EXPECT_TRUE(kBackslash.Create("txt", "root\\", true));
	EXPECT_EQ(kBackslash.m_kVec_strFiles, std::vector<std::string>{"root\\z.txt"});

	WriteTestFile("top.txt", "1");
	CRecordingDir kHere;
	EXPECT_TRUE(kHere.Create("txt", "", true));
	EXPECT_EQ(kHere.m_kVec_strFiles, std::vector<std::string>{"top.txt"});
	EXPECT_EQ(kHere.m_kVec_strFolders, std::vector<std::string>{"txt|root"});
}

TEST(Dir, ACallbackStopsTheWalk)
{
	MakeTree();
	CRecordingDir kDir;
	kDir.m_strStopAt = "sub";
	EXPECT_FALSE(kDir.Create("*.*", "root", false));

	CRecordingDir kFiles;
	kFiles.m_strStopAt = "z.txt";
	EXPECT_FALSE(kFiles.Create("txt", "root", true));
	EXPECT_EQ(kFiles.m_kVec_strFiles, std::vector<std::string>{"root\\z.txt"});
}

TEST(Dir, MissingFolderCallsNothing)
{
	CRecordingDir kDir;
	// A missing folder is no failure for Create, as no callback stopped the walk. ListDirectory
	// does report it, by returning false.
	EXPECT_TRUE(kDir.Create("*.*", "no/such/folder", false));
	EXPECT_TRUE(kDir.m_kVec_strFiles.empty());
	EXPECT_TRUE(kDir.m_kVec_strFolders.empty());
	EXPECT_FALSE(kDir.IsFolder());
}

TEST(Dir, ListDirectoryGivesEntriesWithTheirKind)
{
	MakeTree();
	TDirEntryList kEntries;
	ASSERT_TRUE(ListDirectory("root\\*.*", kEntries));
	bool bSubIsFolder = false, bFileIsFile = false;
	for (const SDirEntry& e : kEntries)
	{
		if (e.strName == "sub")
			bSubIsFolder = e.bIsDirectory;
		if (e.strName == "x.prt")
			bFileIsFile = !e.bIsDirectory;
	}
	EXPECT_TRUE(bSubIsFolder);
	EXPECT_TRUE(bFileIsFile);
	// The list still holds the entries of the first call, so this also shows that a failed call
	// empties it.
	EXPECT_FALSE(ListDirectory("nowhere\\*.*", kEntries));
	EXPECT_TRUE(kEntries.empty());
}
