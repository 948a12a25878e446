/*
 * Tests the manager that finds files by name in pack archives and among loose files below the
 * working folder. The fixture tests write small archives, register them and mostly read back
 * through Read, with the search mode deciding which source is asked first; the root archive
 * follows stricter rules. ReadPackIndexFile is not handed a manager, so the list tests construct a
 * new one right before calling it and check the results there. Paths are relative and files stay
 * behind between tests, so a test that needs a file absent removes it first.
 */
#include "base/MappedFile.h"
#include "base/PackFile.h"
#include "base/UldaPackManager.h"

#include "platform/File.h"
#include "tools/packwriter/PackWriter.h"

#include "tests/base/PackTestKeys.h"
#include "FileTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	using TFiles = std::vector<std::pair<std::string, std::string>>;	// name, bytes

	// The ASSERT macros return from this helper only, and they need it to be void. A failed write
	// marks the test as failed, but the caller runs on.
	void WritePack(const SPackKeySet& c_rkKeys, const char* c_szPath, const TFiles& c_rkFiles,
	               uint8_t byFlags = PACK_FLAG_COMPRESSED | PACK_FLAG_ENCIPHERED)
	{
		CPackWriter kWriter(c_rkKeys, 3);
		std::string strError;
		for (const auto& c_rkFile : c_rkFiles)
			ASSERT_TRUE(kWriter.AddEntry(c_rkFile.first, c_rkFile.second.data(), c_rkFile.second.size(), byFlags, &strError))
			    << strError;
		ASSERT_TRUE(kWriter.Write(c_szPath, &strError)) << strError;
	}

	// An archive of hand-made records (names the writer refuses, names listed twice).
	void WriteRawPack(const SPackKeySet& c_rkKeys, const char* c_szPath, const TFiles& c_rkFiles)
	{
		// Room for the header is kept at the front, and the entry data is stored behind it. The
		// index grows in a buffer of its own, and SealPack comes last because it takes the
		// finished data, the finished index and the entry count.
		std::vector<uint8_t> kFile(PACK_HEADER_SIZE, 0), kIndex;
		for (const auto& c_rkFile : c_rkFiles)
		{
			SPackRecord kRecord;
			kRecord.strName = c_rkFile.first;
			// With flags 0 the bytes are neither compressed nor enciphered. The record is passed
			// through here before it is appended to the index, so these two calls must keep their
			// order.
			ASSERT_TRUE(StorePackEntryData(kFile, c_rkFile.second.data(), c_rkFile.second.size(), 0, 3, c_rkKeys, kRecord));
			AppendPackRecord(kIndex, kRecord);
		}
		ASSERT_TRUE(SealPack(kFile, kIndex, uint32_t(c_rkFiles.size()), c_rkKeys));
		ASSERT_TRUE(platform::WriteFileAtomic(c_szPath, kFile.data(), kFile.size()));
	}

	void WriteText(const char* c_szPath, const std::string& c_rstrText)
	{
		ASSERT_TRUE(platform::WriteFileAtomic(c_szPath, c_rstrText.data(), c_rstrText.size()));
	}

	std::string Read(CUldaPackManager& rkManager, const char* c_szName)
	{
		CMappedFile kFile;
		const void* c_pvData = nullptr;
		if (!rkManager.Get(kFile, c_szName, &c_pvData))
			return "<none>";
		return std::string(static_cast<const char*>(c_pvData), kFile.Size());
	}

	class CUldaPackManagerTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			// The folders must exist before a test writes archives or loose files into them.
			platform::CreateDirectory("pack");
			platform::CreateDirectory("ui");
		}

		// Declared before the manager, so the keys are constructed first and destroyed last.
		CTestPackKeys    m_kKeys;
		CUldaPackManager m_kManager;
	};
}

TEST(UldaPackManager, ReadsLooseFilesBelowTheWorkingFolder)
{
	std::filesystem::create_directories("locale/tr");
	WriteTestFile("locale/tr/insult.txt", "abc");
	CUldaPackManager kManager;
	EXPECT_EQ(CUldaPackManager::InstancePtr(), &kManager);

	// Backslashes and a leading "./" must reach the same file as the plain spelling.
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
	// This read succeeds on purpose: it fills kFile and the pointer, so the failed read after it
	// has something to clear.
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
	// A climb is judged over the whole name: in "inner/../../secret.txt" the first ".." only
	// returns to the start, and the second one leaves the folder. Backslashes count as separators
	// here too.
	for (const char* c_szName : {"/etc/passwd", "\\etc\\passwd", "../secret.txt", "inner/../../secret.txt", "inner\\..\\..\\secret.txt", ".."})
	{
		CMappedFile kFile;
		const void* c_pvData = nullptr;
		CaptureStderr();
		EXPECT_FALSE(kManager.Get(kFile, c_szName, &c_pvData)) << c_szName;
		EXPECT_FALSE(kManager.IsExistOnDisk(c_szName)) << c_szName;
		const std::string c_strErr = GetCapturedStderr();
		// The climbing names point above the working folder, where the test puts no file, so a
		// false result alone would prove little. The logged line shows that the name itself was
		// refused.
		EXPECT_NE(c_strErr.find("SYSERR: CUldaPackManager: refused file name"), std::string::npos) << c_szName;
	}
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	EXPECT_FALSE(kManager.Get(kFile, "", &c_pvData));
	EXPECT_FALSE(kManager.Get(kFile, nullptr, &c_pvData));
}

TEST_F(CUldaPackManagerTest, SearchModeChoosesArchiveOrDiskFirst)
{
	WritePack(m_kKeys.Get(), "pack/ui.pck", {{"ui/button.tga", "from pack"}, {"ui/only.tga", "packed"}});
	WriteText("ui/button.tga", "from disk");
	// Archives are registered without the ".pck" ending that the written file carries.
	ASSERT_TRUE(m_kManager.RegisterPack("pack/ui", "*"));

	// A new manager asks the disk first, so tests that want the archive's copy have to switch the
	// mode themselves.
	EXPECT_EQ(m_kManager.GetSearchMode(), PACK_SEARCH_DISK_FIRST);
	EXPECT_EQ(Read(m_kManager, "ui/button.tga"), "from disk");
	EXPECT_EQ(Read(m_kManager, "ui/only.tga"), "packed");	// the other source when the first has none
	m_kManager.SetSearchMode(PACK_SEARCH_PACK_FIRST);
	EXPECT_EQ(Read(m_kManager, "ui/button.tga"), "from pack");
	EXPECT_TRUE(m_kManager.IsExist("ui/only.tga"));
	EXPECT_TRUE(m_kManager.IsExistInPack("UI\\ONLY.TGA"));
	EXPECT_FALSE(m_kManager.IsExistOnDisk("ui/only.tga"));
	EXPECT_FALSE(m_kManager.IsExist("ui/none.tga"));
}

TEST_F(CUldaPackManagerTest, NamesAreConvertedAndBareNamesGoToTheRoot)
{
	// Both archives hold bare.txt and ui/button.tga with different contents, so the text that
	// comes back tells which archive was asked.
	WritePack(m_kKeys.Get(), "pack/ui.pck", {{"ui/button.tga", "button"}, {"bare.txt", "listed"}, {"d:/vesk work/a.png", "drive"}});
	WritePack(m_kKeys.Get(), "pack/root.pck", {{"bare.txt", "root"}, {"ui/button.tga", "root button"}});
	ASSERT_TRUE(m_kManager.RegisterPack("pack/ui", ""));
	m_kManager.RegisterRootPack("pack/root");
	m_kManager.SetSearchMode(PACK_SEARCH_PACK_FIRST);

	EXPECT_EQ(Read(m_kManager, "UI\\Button.TGA"), "button");
	EXPECT_EQ(Read(m_kManager, "ui/button.tga"), "button");
	EXPECT_EQ(Read(m_kManager, "BARE.TXT"), "root");	// no separator: the root archive only
	EXPECT_EQ(Read(m_kManager, "D:\\Vesk Work\\A.png"), "drive");
	std::string strConverted;
	// The result counts separators of either kind: the backslash after "D:" and the slash before
	// "A.png" make 2. The converted name has lower-case letters and forward slashes only.
	EXPECT_EQ(CUldaPackManager::ConvertFileName("D:\\Vesk Work/A.png", strConverted), 2u);
	EXPECT_EQ(strConverted, "d:/vesk work/a.png");
}

// The manager's own table keeps the first record of a name inside one archive; the archive's
// name table (FindEntry, the root archive's lookups) keeps the later one.
TEST_F(CUldaPackManagerTest, EarlierArchiveWinsAndFirstRecordWinsInsideOne)
{
	WritePack(m_kKeys.Get(), "pack/a.pck", {{"x/same.txt", "from a"}});
	WritePack(m_kKeys.Get(), "pack/b.pck", {{"x/same.txt", "from b"}, {"x/b.txt", "b"}});
	WriteRawPack(m_kKeys.Get(), "pack/c.pck", {{"y/twice.txt", "first"}, {"y/twice.txt", "second"}});
	ASSERT_TRUE(m_kManager.RegisterPack("pack/a", ""));
	ASSERT_TRUE(m_kManager.RegisterPack("pack/b", ""));
	ASSERT_TRUE(m_kManager.RegisterPack("pack/c", ""));
	m_kManager.SetSearchMode(PACK_SEARCH_PACK_FIRST);
	// pack/a was registered before pack/b, so its copy of the shared name stays, while pack/b
	// still adds the names that pack/a lacks.
	EXPECT_EQ(Read(m_kManager, "x/same.txt"), "from a");
	EXPECT_EQ(Read(m_kManager, "x/b.txt"), "b");
	EXPECT_EQ(Read(m_kManager, "y/twice.txt"), "first");
	EXPECT_EQ(m_kManager.GetPack("pack/c")->FindEntry("y/twice.txt"), &m_kManager.GetPack("pack/c")->GetEntries()[1]);
}

TEST_F(CUldaPackManagerTest, RegisteringTwiceKeepsTheFirstArchive)
{
	WritePack(m_kKeys.Get(), "pack/a.pck", {{"x/a.txt", "a"}});
	ASSERT_TRUE(m_kManager.RegisterPack("pack/a", ""));
	CPackFile* pkFirst = m_kManager.GetPack("pack/a");
	// The file is replaced while its archive is registered. That x/a.txt can still be found
	// afterwards shows that the second call succeeded without loading the new content.
	WritePack(m_kKeys.Get(), "pack/a.pck", {{"x/other.txt", "b"}});
	EXPECT_TRUE(m_kManager.RegisterPack("pack/a", ""));
	EXPECT_EQ(m_kManager.GetPack("pack/a"), pkFirst);
	EXPECT_NE(pkFirst->FindEntry("x/a.txt"), nullptr);
	EXPECT_FALSE(m_kManager.RegisterPack("pack/absent", ""));
	// A failed registration leaves no entry behind.
	EXPECT_EQ(m_kManager.GetPack("pack/absent"), nullptr);
}

TEST_F(CUldaPackManagerTest, PrefixSearchIgnoresCaseAndFollowsSortedKeys)
{
	// The registration order is zeta, property, alpha, yet the names come back with alpha's first,
	// because the archives are walked by sorted key. Stored names keep their case in the result,
	// and "prop" is shorter than the prefix and does not match.
	WriteRawPack(m_kKeys.Get(), "pack/zeta.pck", {{"property/z1", "z"}, {"other/p", "o"}});
	WriteRawPack(m_kKeys.Get(), "pack/alpha.pck", {{"Property/A1", "a"}, {"PROPERTY/a2", "a"}, {"prop", "short"}});
	WriteRawPack(m_kKeys.Get(), "pack/property.pck", {{"property/skipped", "s"}});
	ASSERT_TRUE(m_kManager.RegisterPack("pack/zeta", ""));
	ASSERT_TRUE(m_kManager.RegisterPack("pack/property", ""));
	ASSERT_TRUE(m_kManager.RegisterPack("pack/alpha", ""));
	std::vector<std::string> kNames;
	// The last argument names an archive to leave out, so property/skipped is not listed.
	m_kManager.GetFileNamesByPrefix("property/", kNames, "pack/property");
	EXPECT_EQ(kNames, (std::vector<std::string>{"Property/A1", "PROPERTY/a2", "property/z1"}));
	kNames.clear();
	// With null no archive is left out: two names from alpha, one from property and one from zeta
	// make 4. The list is emptied first so that the count covers this call alone.
	m_kManager.GetFileNamesByPrefix("PROPERTY/", kNames, nullptr);
	EXPECT_EQ(kNames.size(), 4u);
}

TEST_F(CUldaPackManagerTest, BrokenEntryFallsBackToDiskAndEmptyEntryReadsEmpty)
{
	// Flags 0 store the bytes as they are, and the first entry's data begins right behind the
	// header, so the change below hits ui/a.txt and nothing else.
	WritePack(m_kKeys.Get(), "pack/a.pck", {{"ui/a.txt", "packed a"}, {"ui/empty.txt", ""}}, 0);
	std::vector<uint8_t> kBytes;
	ASSERT_TRUE(platform::ReadWholeFile("pack/a.pck", kBytes));
	kBytes[PACK_HEADER_SIZE] ^= 1;	// the first stored byte: the digest no longer matches
	ASSERT_TRUE(platform::WriteFileAtomic("pack/a.pck", kBytes.data(), kBytes.size()));
	WriteText("ui/a.txt", "disk a");
	// Registering still succeeds, because the damage is in the entry data and not in the index. It
	// only shows when the entry is read.
	ASSERT_TRUE(m_kManager.RegisterPack("pack/a", ""));
	m_kManager.SetSearchMode(PACK_SEARCH_PACK_FIRST);

	CaptureStderr();
	// For an ordinary archive, an entry that fails its digest is treated like one that is absent:
	// the manager goes on to the disk. The root archive behaves differently, as a later test
	// shows.
	EXPECT_EQ(Read(m_kManager, "ui/a.txt"), "disk a");
	EXPECT_NE(GetCapturedStderr().find("CPackFile::Get - dosya ozeti uyusmuyor, reddedildi: ui/a.txt (pack/a.pck)"),
	          std::string::npos);

	CMappedFile kFile;
	const void* c_pvData = nullptr;
	ASSERT_TRUE(m_kManager.GetFromPack(kFile, "ui/empty.txt", &c_pvData));
	EXPECT_EQ(kFile.Size(), 0u);
	// An empty entry counts as found: the size is 0, but the pointer is set and leads to a zero
	// byte, so it can be read as an empty C string.
	ASSERT_NE(c_pvData, nullptr);
	EXPECT_EQ(*static_cast<const char*>(c_pvData), '\0');
}

// The root archive's entries are checked against its signed index at the start; one that fails
// (then or at a later read) is never stood in for by a loose file of its name, while a name the
// root archive does not hold still comes from the disk.
TEST_F(CUldaPackManagerTest, RootEntryThatFailsIsNotReadFromTheDisk)
{
	WritePack(m_kKeys.Get(), "pack/root.pck", {{"system", "print('signed')\n"}, {"empty.txt", ""}, {"other.txt", "root other"}});
	ASSERT_TRUE(m_kManager.RegisterRootPack("pack/root"));
	m_kManager.SetSearchMode(PACK_SEARCH_PACK_FIRST);
	EXPECT_TRUE(m_kManager.VerifyRootPack());
	// This loose file shares its name with a root entry, while loose.txt exists on the disk only.
	// Together they show which names may come from the disk.
	WriteText("system", "open('ran.txt', 'w').write('loose')\n");
	WriteText("loose.txt", "disk loose");
	EXPECT_EQ(Read(m_kManager, "system"), "print('signed')\n");
	EXPECT_EQ(Read(m_kManager, "loose.txt"), "disk loose");

	std::vector<uint8_t> kBytes;
	ASSERT_TRUE(platform::ReadWholeFile("pack/root.pck", kBytes));
	kBytes[PACK_HEADER_SIZE] ^= 1;	// the first entry's first stored byte
	ASSERT_TRUE(platform::WriteFileAtomic("pack/root.pck", kBytes.data(), kBytes.size()));
	// A second manager loads the changed file from scratch, while m_kManager registered the
	// archive before the change.
	CUldaPackManager kManager;
	ASSERT_TRUE(kManager.RegisterRootPack("pack/root"));	// the signed index is intact
	kManager.SetSearchMode(PACK_SEARCH_PACK_FIRST);
	CaptureStderr();
	// One bad entry makes the check of the whole archive fail, but it blocks only itself:
	// other.txt and empty.txt are still served below.
	EXPECT_FALSE(kManager.VerifyRootPack());
	EXPECT_EQ(Read(kManager, "system"), "<none>");
	const std::string c_strErr = GetCapturedStderr();
	EXPECT_NE(c_strErr.find("CPackFile::Get - dosya ozeti uyusmuyor, reddedildi: system (pack/root.pck)"), std::string::npos) << c_strErr;
	EXPECT_EQ(Read(kManager, "other.txt"), "root other");
	EXPECT_EQ(Read(kManager, "empty.txt"), "");
	EXPECT_EQ(Read(kManager, "loose.txt"), "disk loose");
}

TEST_F(CUldaPackManagerTest, RootFailureKeepsThePreviousRoot)
{
	WritePack(m_kKeys.Get(), "pack/root.pck", {{"a.txt", "root a"}});
	ASSERT_TRUE(m_kManager.RegisterRootPack("pack/root"));
	CaptureStderr();
	// The new root takes the place of the old one only if it loads, so a.txt still comes from
	// pack/root afterwards.
	EXPECT_FALSE(m_kManager.RegisterRootPack("pack/nothere"));
	EXPECT_NE(GetCapturedStderr().find("pack/nothere.pck: Pack file does not exist"), std::string::npos);
	m_kManager.SetSearchMode(PACK_SEARCH_PACK_FIRST);
	EXPECT_EQ(Read(m_kManager, "a.txt"), "root a");
}

TEST_F(CUldaPackManagerTest, PackListCases)
{
	WritePack(m_kKeys.Get(), "pack/etc.pck", {{"etc/a.txt", "etc a"}});
	// No list names this archive. It is expected to load as the companion of etc, found by the
	// added "_texcache". The root archive is likewise loaded without being listed.
	WritePack(m_kKeys.Get(), "pack/etc_texcache.pck", {{"etc/t.dds", "tex"}});
	WritePack(m_kKeys.Get(), "pack/root.pck", {{"r.txt", "root"}});

	struct SCase
	{
		const char* c_szName;
		const char* c_szList;	// null: no "pack/Index"
		bool        bResult;
		// 1 in the cases whose list is read, 0 where it is missing, empty or has a bad first line.
		uint8_t     bySearchMode;
		// Null is a strict check: the error output must then be empty.
		const char* c_szLine;	// expected in the error output, or null for none
		const char* c_szFound;	// a name that must be readable from the archives (or null)
		const char* c_szAbsent;	// a name that must not be
	};
	// After the first line the list is read in pairs, a "*" line and then an archive name; a last
	// line without a partner is ignored. Blank lines between pairs are skipped, but one before
	// "PACK" is a syntax error. A missing or empty list logs an error and still returns true,
	// while a bad first line returns false. Archives that are absent or refused by name do not
	// stop the rest.
	const SCase c_akCases[] = {
		{"listed archive, companion and root", "PACK\n*\netc\n", true, 1, nullptr, "etc/t.dds", nullptr},
		{"FILE works the same", "FILE\r\n*\r\netc\r\n", true, 1, nullptr, "etc/a.txt", nullptr},
		{"first line only", "PACK", true, 1, nullptr, "r.txt", "etc/a.txt"},
		{"last line without partner", "PACK\n*\netc\n*", true, 1, nullptr, "etc/a.txt", nullptr},
		{"lower-case pack", "pack\n*\netc\n", false, 0, "Pack/Index has invalid syntax. First line must be 'PACK' or 'FILE'", nullptr, "etc/a.txt"},
		{"PACK and a blank", "PACK \n*\netc\n", false, 0, "Pack/Index has invalid syntax", nullptr, "etc/a.txt"},
		{"empty list", "", true, 0, "FATAL ERROR! File is empty: pack/Index", nullptr, "r.txt"},
		{"blank lines between the pairs", "PACK\n\n*\n \r\netc\n\n", true, 1, nullptr, "etc/t.dds", nullptr},
		{"blank first line", "\nPACK\n*\netc\n", false, 0, "Pack/Index has invalid syntax", nullptr, "etc/a.txt"},
		{"missing archive", "PACK\n*\nnothing\n*\netc\n", true, 1, "pack/nothing.pck: Pack file does not exist (listed in pack/Index)", "etc/a.txt", nullptr},
		{"name leaving the folder", "PACK\n*\n../pack/etc\n", true, 1, "Pack/Index: refused archive name ../pack/etc", "r.txt", "etc/a.txt"},
		{"no list", nullptr, true, 0, "FATAL ERROR! File not exist: pack/Index", nullptr, "r.txt"},
	};
	for (const SCase& c : c_akCases)
	{
		// Removed in each round, so the case without a list does not find the one from the round
		// before.
		platform::RemoveFile("pack/Index");
		if (c.c_szList)
			WriteText("pack/Index", c.c_szList);
		// A new manager per case keeps archives registered by an earlier case from answering the
		// lookups below.
		CUldaPackManager kManager;
		CaptureStderr();
		bool bResult = ReadPackIndexFile("pack");
		std::string strErr = GetCapturedStderr();
		EXPECT_EQ(bResult, c.bResult) << c.c_szName;
		EXPECT_EQ(kManager.GetSearchMode(), c.bySearchMode) << c.c_szName;
		if (c.c_szLine)
		{
			EXPECT_NE(strErr.find(c.c_szLine), std::string::npos) << c.c_szName << ": " << strErr;
		}
		else
		{
			EXPECT_EQ(strErr, "") << c.c_szName;
		}
		if (c.c_szFound)
		{
			EXPECT_TRUE(kManager.IsExistInPack(c.c_szFound)) << c.c_szName;
		}
		if (c.c_szAbsent)
		{
			EXPECT_FALSE(kManager.IsExistInPack(c.c_szAbsent)) << c.c_szName;
		}
	}
}

// An archive that is there but does not load stops the start-up, naming the archive; one that
// is not there is skipped as before.
TEST_F(CUldaPackManagerTest, DamagedArchivesStopTheStartUp)
{
	WritePack(m_kKeys.Get(), "pack/etc.pck", {{"etc/a.txt", "etc a"}});
	WritePack(m_kKeys.Get(), "pack/root.pck", {{"r.txt", "root"}});
	struct SCase { const char* c_szName; const char* c_szFile; const char* c_szList; const char* c_szLine; };
	// Each case damages one archive and leaves the others intact, so the expected line must name
	// exactly that file.
	const SCase c_akCases[] = {
		{"listed archive",       "pack/bad.pck",          "PACK\n*\nbad\n*\netc\n", "pack/bad.pck is damaged; reinstall the game"},
		{"its companion",        "pack/etc_texcache.pck", "PACK\n*\netc\n",         "pack/etc_texcache.pck is damaged; reinstall the game"},
		{"root archive",         "pack/root.pck",         "PACK\n",                  "pack/root.pck is damaged; reinstall the game"},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		WriteText(c.c_szFile, "K4PK not really an archive");
		WriteText("pack/Index", c.c_szList);
		{
			// The block ends the manager before the archive file below it is removed and
			// rewritten.
			CUldaPackManager kManager;
			CaptureStderr();
			EXPECT_FALSE(ReadPackIndexFile("pack"));
			const std::string c_strErr = GetCapturedStderr();
			EXPECT_NE(c_strErr.find("CPackFile::Load - gecersiz baslik: " + std::string(c.c_szFile)), std::string::npos) << c_strErr;
			EXPECT_NE(c_strErr.find(c.c_szLine), std::string::npos) << c_strErr;
			// A root archive that is there is not called missing.
			EXPECT_EQ(c_strErr.find("Pack file does not exist"), std::string::npos) << c_strErr;
		}
		// Undoes the damage before the next case. The root archive is written again each round,
		// because the last case removes it and the others need it intact.
		platform::RemoveFile(c.c_szFile);
		WritePack(m_kKeys.Get(), "pack/root.pck", {{"r.txt", "root"}});
	}
}

TEST_F(CUldaPackManagerTest, PackListThatIsNoRegularFileStopsTheStartUp)
{
	platform::RemoveFile("pack/Index");	// an earlier case's list
	// Opening a FIFO for reading normally blocks until a writer appears, so a plain open of the
	// list would hang here instead of failing. mkfifo also fails if the name exists, hence the
	// removal before it.
	ASSERT_EQ(mkfifo("pack/Index", 0644), 0);
	{
		CUldaPackManager kManager;
		CaptureStderr();
		EXPECT_FALSE(ReadPackIndexFile("pack"));
		EXPECT_NE(GetCapturedStderr().find("FATAL ERROR! pack/Index is not a regular file"), std::string::npos);
	}
	platform::RemoveFile("pack/Index");

	// A list far larger than any list is refused unread, not called missing.
	WriteText("pack/Index", "");
	// 100 shifted by 30 is 100 GiB, which overflows an int, hence uintmax_t. The file is only
	// extended, not written, so on file systems with sparse files it takes up almost no space.
	std::filesystem::resize_file("pack/Index", uintmax_t(100) << 30);
	{
		CUldaPackManager kManager;
		CaptureStderr();
		EXPECT_FALSE(ReadPackIndexFile("pack"));
		const std::string c_strErr = GetCapturedStderr();
		// The limit in the message is 2^20 bytes, or 1 MiB.
		EXPECT_NE(c_strErr.find("FATAL ERROR! pack/Index is larger than 1048576 bytes"), std::string::npos) << c_strErr;
		EXPECT_EQ(c_strErr.find("File not exist"), std::string::npos) << c_strErr;
	}
	platform::RemoveFile("pack/Index");
}

TEST_F(CUldaPackManagerTest, ParallelReadersGetTheirOwnBytes)
{
	TFiles kFiles;
	// Sizes run from 1000 to 1000 + 63 * 1500 = 95500 bytes. The letters repeat after 26 files,
	// but the sizes do not, so bytes handed to the wrong reader always differ from those expected.
	for (int i = 0; i < 64; ++i)
		kFiles.emplace_back("t/" + std::to_string(i), std::string(size_t(1000 + i * 1500), char('a' + i % 26)));
	WritePack(m_kKeys.Get(), "pack/t.pck", kFiles);
	ASSERT_TRUE(m_kManager.RegisterPack("pack/t", ""));
	m_kManager.SetSearchMode(PACK_SEARCH_PACK_FIRST);

	// Each thread adds its mismatches to its own element, so no lock is needed. This relies on the
	// elements being int: a std::vector<bool> packs several into one word, and the threads would
	// race.
	std::vector<int> kBad(4, 0);
	std::vector<std::thread> kThreads;
	for (int t = 0; t < 4; ++t)
	{
		// t is captured by value because the loop changes it while the threads run; the rest is
		// shared by reference and outlives them. Each thread makes 5 * 64 = 320 reads through the
		// same manager.
		kThreads.emplace_back([&, t] {
			for (int iRound = 0; iRound < 5; ++iRound)
				for (const auto& c_rkFile : kFiles)
					kBad[size_t(t)] += Read(m_kManager, c_rkFile.first.c_str()) != c_rkFile.second;
		});
	}
	// Joining comes before the counts are read, and it is required in any case: destroying a
	// thread that is still joinable ends the program.
	for (std::thread& rkThread : kThreads)
		rkThread.join();
	EXPECT_EQ(kBad, std::vector<int>(4, 0));
}
