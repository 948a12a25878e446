// The sound file system over registered bytes and its fall-back, and the sound scripts.
#include "sound/SoundData.h"
#include "sound/SoundFileSystem.h"
#include "sound/SoundScript.h"

#include "base/TextFileLoader.h"
#include "base/UldaPackManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

using namespace platform::audio;

namespace
{
	// Exercises the SoundFS calls over a file registered in memory and over files on disk, then
	// the loading of sound scripts and their conversion to frames. The fixture registers ten bytes
	// as mem.wav, where the byte at offset n holds n + 1, so a value read tells where it came
	// from. An open finds registered bytes by name, and a name that is not registered falls back
	// to disk if its form is allowed. The register belongs to no file system object, so TearDown
	// has to empty it for the next test.
	class SoundFileSystem : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			InitSoundFileSystem(&m_kVfs);
			RegisterSoundFileBytes("mem.wav", std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
		}
		void TearDown() override { ClearSoundFileBytes(); }

		// A failed open is recorded without ending the test, so the caller still gets a pointer
		// that may be null.
		TVfsFile Open(const char* c_szName)
		{
			TVfsFile pFile = nullptr;
			EXPECT_EQ(SoundFS_Open(&m_kVfs, c_szName, OPEN_MODE_READ, &pFile), RESULT_SUCCESS);
			return pFile;
		}

		SSoundFileSystem m_kVfs;
	};
}

TEST_F(SoundFileSystem, SeeksAndReadsAtTheEdges)
{
	TVfsFile pFile = Open("mem.wav");
	ASSERT_NE(pFile, nullptr);
	uint8_t ab[16];
	// Starts at a value no read here can give, so the later check for 0 proves that the read wrote
	// it.
	size_t uRead = 99;
	struct SCase { const char* c_szName; int64_t i64Offset; ESeekOrigin eOrigin; int iResult; int64_t i64Cursor; };
	// The cases share one open file and run in order, each starting from the cursor the last one
	// left. A refused seek must not move it: 10 - 11 gives -1 and the cursor stays at 10. From
	// there -4 from the end gives 6, and 2 more gives 8. The extreme offsets would overflow a
	// plain signed addition, so they must be refused before the sum is formed.
	const SCase c_akCases[] = {
		{"to the length", 10, SEEK_ORIGIN_START, RESULT_SUCCESS, 10},
		{"one beyond", 11, SEEK_ORIGIN_START, RESULT_BAD_SEEK, 10},
		{"before the start", -11, SEEK_ORIGIN_END, RESULT_BAD_SEEK, 10},
		{"from the end", -4, SEEK_ORIGIN_END, RESULT_SUCCESS, 6},
		{"from the cursor", 2, SEEK_ORIGIN_CURRENT, RESULT_SUCCESS, 8},
		{"overflowing forward", std::numeric_limits<int64_t>::max(), SEEK_ORIGIN_CURRENT, RESULT_BAD_SEEK, 8},
		{"overflowing backward", std::numeric_limits<int64_t>::min(), SEEK_ORIGIN_CURRENT, RESULT_BAD_SEEK, 8},
		{"overflowing from the end", std::numeric_limits<int64_t>::max(), SEEK_ORIGIN_END, RESULT_BAD_SEEK, 8},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		EXPECT_EQ(SoundFS_Seek(&m_kVfs, pFile, c.i64Offset, c.eOrigin), c.iResult);
		int64_t i64Cursor = -1;
		EXPECT_EQ(SoundFS_Tell(&m_kVfs, pFile, &i64Cursor), RESULT_SUCCESS);
		EXPECT_EQ(i64Cursor, c.i64Cursor);
	}
	ASSERT_EQ(SoundFS_Seek(&m_kVfs, pFile, 10, SEEK_ORIGIN_START), RESULT_SUCCESS);
	EXPECT_EQ(SoundFS_Read(&m_kVfs, pFile, ab, 4, &uRead), RESULT_AT_END);
	EXPECT_EQ(uRead, 0u);
	EXPECT_EQ(SoundFS_Read(&m_kVfs, pFile, ab, 0, &uRead), RESULT_SUCCESS);	// 0 bytes at the end
	ASSERT_EQ(SoundFS_Seek(&m_kVfs, pFile, 7, SEEK_ORIGIN_START), RESULT_SUCCESS);
	// Three bytes remain from offset 7, so a request for 16 succeeds with a short count. The end
	// is reported only when bytes were wanted and none were left, as in the read of 4 above.
	EXPECT_EQ(SoundFS_Read(&m_kVfs, pFile, ab, 16, &uRead), RESULT_SUCCESS);
	EXPECT_EQ(uRead, 3u);
	EXPECT_EQ(ab[0], 8);
	SFileInfo kInfo;
	EXPECT_EQ(SoundFS_Info(&m_kVfs, pFile, &kInfo), RESULT_SUCCESS);
	EXPECT_EQ(kInfo.u64SizeInBytes, 10u);
	EXPECT_EQ(SoundFS_Close(&m_kVfs, pFile), RESULT_SUCCESS);
}

TEST_F(SoundFileSystem, AnOpenFileOutlivesItsUnregistering)
{
	TVfsFile pFile = Open("mem.wav");
	// The register's entry is gone at once, but the open file must hold its own share of the bytes
	// for the read below.
	UnregisterSoundFileBytes("mem.wav");
	EXPECT_EQ(GetSoundFileBytesCount(), 0u);
	uint8_t ab[10];
	size_t uRead = 0;
	EXPECT_EQ(SoundFS_Read(&m_kVfs, pFile, ab, 10, &uRead), RESULT_SUCCESS);
	EXPECT_EQ(uRead, 10u);
	EXPECT_EQ(ab[9], 10);
	SoundFS_Close(&m_kVfs, pFile);
}

TEST_F(SoundFileSystem, WritingWideNamesAndRefusedNamesFail)
{
	// A non-null value that is never dereferenced; the refused open must overwrite it with null.
	TVfsFile pFile = reinterpret_cast<TVfsFile>(1);
	EXPECT_EQ(SoundFS_Open(&m_kVfs, "mem.wav", OPEN_MODE_WRITE, &pFile), RESULT_ACCESS_DENIED);
	EXPECT_EQ(pFile, nullptr);
	EXPECT_EQ(SoundFS_Open(&m_kVfs, nullptr, OPEN_MODE_READ, &pFile), RESULT_INVALID_ARGS);
	EXPECT_EQ(SoundFS_Open(&m_kVfs, "mem.wav", OPEN_MODE_READ, nullptr), RESULT_INVALID_ARGS);
	EXPECT_EQ(SoundFS_OpenW(&m_kVfs, L"mem.wav", OPEN_MODE_READ, &pFile), RESULT_NOT_IMPLEMENTED);
	EXPECT_EQ(SoundFS_Write(&m_kVfs, nullptr, "x", 1, nullptr), RESULT_NOT_IMPLEMENTED);
	FILE* fp = std::fopen("disk.bin", "wb");
	std::fputs("abc", fp);
	std::fclose(fp);
	struct SCase { const char* c_szName; bool bAllowed; };
	// The form of the name decides, not whether the file exists. Two dots are refused as a whole
	// path part but allowed inside a name such as a..b. A leading slash or backslash, a drive
	// letter and the empty name are refused too.
	const SCase c_akNames[] = {
		{"disk.bin", true}, {"./disk.bin", true}, {"sub/../disk.bin", false}, {"..", false}, {"../disk.bin", false},
		{"/etc/passwd", false}, {"\\x", false}, {"c:/x", false}, {"a..b", true}, {"", false},
	};
	for (const SCase& c : c_akNames)
		EXPECT_EQ(IsSoundFallbackName(c.c_szName), c.bAllowed) << c.c_szName;
	// This name was never registered, so the open is served from the disk file written above.
	TVfsFile pDisk = Open("disk.bin");
	uint8_t ab[8];
	size_t uRead = 0;
	EXPECT_EQ(SoundFS_Read(&m_kVfs, pDisk, ab, 8, &uRead), RESULT_SUCCESS);
	EXPECT_EQ(uRead, 3u);
	SoundFS_Close(&m_kVfs, pDisk);
	EXPECT_EQ(SoundFS_Open(&m_kVfs, "sub/../disk.bin", OPEN_MODE_READ, &pFile), RESULT_DOES_NOT_EXIST);
}

namespace
{
	// The counter gives each call its own file, so one script never overwrites another.
	bool LoadScript(const char* c_szText, std::vector<SSoundScriptEntry>& rkList)
	{
		static int s_iFile = 0;
		const std::string c_strName = "script" + std::to_string(s_iFile++) + ".mss";
		FILE* fp = std::fopen(c_strName.c_str(), "wb");
		std::fputs(c_szText, fp);
		std::fclose(fp);
		return LoadMotionSoundData(c_strName.c_str(), rkList);
	}
}

TEST(SoundScript, EntriesAndTheirFrames)
{
	CUldaPackManager kPacks;
	struct SCase { const char* c_szName; const char* c_szText; bool bLoads; size_t uEntries; };
	// File names may be quoted or bare, and an entry has exactly two values. The count must be
	// there, must not be negative, and must be covered by entries; a count of two billion with one
	// entry has to fail like any other missing entry.
	const SCase c_akCases[] = {
		{"count 0", "sounddatacount 0\n", true, 0},
		{"two entries", "sounddatacount 2\nsounddata00 0.5 \"a.wav\"\nsounddata01 0.5 b.wav\n", true, 2},
		{"three values", "sounddatacount 1\nsounddata00 0.5 a.wav extra\n", false, 0},
		{"missing entry", "sounddatacount 2\nsounddata00 0.5 a.wav\n", false, 0},
		{"no count", "sounddata00 0.5 a.wav\n", false, 0},
		{"negative count", "sounddatacount -3\n", false, 0},
		{"count beyond the keys", "sounddatacount 2000000000\nsounddata00 0.5 a.wav\n", false, 0},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		std::vector<SSoundScriptEntry> kList;
		EXPECT_EQ(LoadScript(c.c_szText, kList), c.bLoads);
		if (c.bLoads)
		{
			EXPECT_EQ(kList.size(), c.uEntries);
		}
	}

	struct STime { float fTime; int iFrame; };
	// Frames are cut, not rounded, and are not simply the time multiplied by 60: 0.5 s is expected
	// at 29 and 1.0 s at 59, where that product would give 30 and 60.
	const STime c_akTimes[] = {{0.0f, 0}, {0.016f, 0}, {0.017f, 1}, {0.5f, 29}, {1.0f, 59}};
	std::vector<SSoundScriptEntry> kScript;
	for (const STime& t : c_akTimes)
		kScript.push_back({t.fTime, "x.wav"});
	// Neither NaN nor 1e30 has a frame that fits an int, and converting such a float is undefined
	// in C++, so they must be dropped before the conversion.
	kScript.push_back({NAN, "nan.wav"});
	kScript.push_back({1e30f, "huge.wav"});
	std::vector<SSoundFrameEntry> kFrames;
	SoundDataToInstances(kScript, kFrames);
	ASSERT_EQ(kFrames.size(), 5u);	// the two without a finite integer frame are dropped
	for (size_t i = 0; i < 5; ++i)
		EXPECT_EQ(kFrames[i].iFrame, c_akTimes[i].iFrame) << c_akTimes[i].fTime;
	// kFrames still holds five entries here; an empty script must replace them, not append to
	// them.
	SoundDataToInstances({}, kFrames);
	EXPECT_TRUE(kFrames.empty());
	ClearTextFileLoaderCache();
}
