// Screenshots without a device: the name from a fixed clock, the documents folder of a temporary
// home, the refused prefixes, and the JPEG routine the bridge calls.
#include "graphics/ScreenShot.h"

#include "base/ImageFile.h"
#include "platform/Env.h"
#include "platform/File.h"
#include "platform/UserFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace
{
	// Follows a screenshot from its name to its file: the time becomes a name, a prefix or the
	// user's documents folder becomes a path, the path is claimed by creating the file, and the
	// JPEG is written. This fixed time, 7 March 09:05:02, stands in for the clock where a test
	// needs a known name. The tests work on real files in the current folder, and the one about
	// the documents folder points HOME at a folder there.
	SScreenShotTime SeventhOfMarch() { return {3, 7, 9, 5, 2}; }

	// HOME (and no XDG_CONFIG_HOME) for one test.
	class CHome
	{
	public:
		explicit CHome(const std::string& c_strFolder)
		{
			// The flags tell a variable that was not set from one that was empty, so the
			// destructor can put back exactly what it found.
			m_bHadHome = platform::GetEnv("HOME", m_strHome);
			m_bHadConfig = platform::GetEnv("XDG_CONFIG_HOME", m_strConfig);
			fs::create_directories(c_strFolder);
			platform::SetEnv("HOME", fs::absolute(c_strFolder).c_str());
			// With this out of the way the user directories file is looked for under HOME, where
			// the test writes home/.config/user-dirs.dirs.
			platform::SetEnv("XDG_CONFIG_HOME", nullptr);
		}
		~CHome()
		{
			platform::SetEnv("HOME", m_bHadHome ? m_strHome.c_str() : nullptr);
			platform::SetEnv("XDG_CONFIG_HOME", m_bHadConfig ? m_strConfig.c_str() : nullptr);
		}

	private:
		std::string m_strHome, m_strConfig;
		bool        m_bHadHome = false, m_bHadConfig = false;
	};
}

TEST(ScreenShot, NamesComeFromTheLocalTime)
{
	// Each field is padded to two digits and the year is left out, so 3, 7, 9, 5, 2 becomes
	// 0307_090502.
	SetScreenShotClock(SeventhOfMarch);
	EXPECT_EQ(MakeScreenShotFileName(GetScreenShotTime()), "0307_090502.jpg");
	EXPECT_EQ(MakeScreenShotFileName({12, 31, 23, 59, 59}), "1231_235959.jpg");
	// Null brings back the real clock, also for the tests that follow. Its date is unknown here,
	// so only the month's range is checked.
	SetScreenShotClock(nullptr);
	const SScreenShotTime c_kNow = GetScreenShotTime();
	EXPECT_GE(c_kNow.iMonth, 1);
	EXPECT_LE(c_kNow.iMonth, 12);
}

// A shot's name is taken by making its file: whatever holds a name already (an earlier shot,
// another client's, a link, a folder) moves the shot to the next serial and is left as it is.
TEST(ScreenShot, AShotTakesTheFirstNameNothingHolds)
{
	const SScreenShotTime c_kLeap = {2, 29, 1, 2, 3};
	// Serial 0 adds nothing to the name; later serials add an underscore and the number.
	EXPECT_EQ(MakeScreenShotFileName(c_kLeap, 0), "0229_010203.jpg");
	EXPECT_EQ(MakeScreenShotFileName(c_kLeap, 2), "0229_010203_2.jpg");
	fs::create_directories("shots");
	std::vector<std::string> kTaken;
	for (int i = 0; i < 3; ++i)
	{
		std::string str;
		// The time is the same on each pass, so only the file made by the pass before pushes the
		// next claim to serial 1 and then 2.
		ASSERT_TRUE(ClaimScreenShotPath("shots/", c_kLeap, &str));
		kTaken.push_back(str);
	}
	EXPECT_EQ(kTaken, std::vector<std::string>({"shots/0229_010203.jpg", "shots/0229_010203_1.jpg", "shots/0229_010203_2.jpg"}));
	for (const std::string& c_rstr : kTaken)
		EXPECT_TRUE(fs::is_regular_file(c_rstr)) << c_rstr;

	// Serials 0, 1 and 2 of this second are held by a file with content, a link to nothing and a
	// folder, which leaves serial 3.
	std::ofstream("shots/0229_010204.jpg") << "another client's";
	fs::create_symlink("nowhere", "shots/0229_010204_1.jpg");
	fs::create_directories("shots/0229_010204_2.jpg");
	std::string str;
	ASSERT_TRUE(ClaimScreenShotPath("shots/", {2, 29, 1, 2, 4}, &str));
	EXPECT_EQ(str, "shots/0229_010204_3.jpg");
	std::ifstream kOther("shots/0229_010204.jpg");
	EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kOther), {}), "another client's");
	EXPECT_TRUE(fs::is_symlink("shots/0229_010204_1.jpg"));
	// Creating a file through the dangling link would have made its target, so this shows the link
	// was not followed.
	EXPECT_FALSE(fs::exists("nowhere"));

	// No file can be made: a missing folder, a path past the limit.
	EXPECT_FALSE(ClaimScreenShotPath("missing/", c_kLeap, &str));
	// The path is filled in even on failure, with the name of serial 0.
	EXPECT_EQ(str, "missing/0229_010203.jpg");
	// The name has 15 characters, so this prefix makes the path one longer than the limit.
	EXPECT_FALSE(ClaimScreenShotPath(std::string(SCREENSHOT_PATH_MAX - 14, 's'), c_kLeap, &str));
}

TEST(ScreenShot, PrefixesAreRefusedNotCut)
{
	struct SCase
	{
		std::string strPrefix;
		bool        bTaken;
	};
	// Rooted paths, a drive letter and any step up through .. are refused, with either kind of
	// slash. The last two rows sit on the length limit: 500 + 15 = 515 is taken, 501 + 15 = 516 is
	// not.
	const SCase c_akCases[] = {
		{"shots/", true}, {"", true}, {"a/b/c_", true}, {"shots\\", true},
		{"/tmp/", false}, {"\\tmp\\", false}, {"../x/", false}, {"a/../../x", false}, {"a\\..\\x", false}, {"c:/x/", false},
		{std::string(515 - 15, 's'), true}, {std::string(516 - 15, 's'), false},
	};
	for (const SCase& c : c_akCases)
	{
		std::string str = "kept";
		EXPECT_EQ(MakeScreenShotPathFromPrefix(c.strPrefix.c_str(), SeventhOfMarch(), &str), c.bTaken) << c.strPrefix.substr(0, 20);
		// An accepted prefix is joined to the name unchanged, backslash included; a refused one
		// leaves the caller's string alone.
		EXPECT_EQ(str, c.bTaken ? c.strPrefix + "0307_090502.jpg" : "kept") << c.strPrefix.substr(0, 20);
	}
}

TEST(ScreenShot, TheDocumentsFolderOfTheUsersDirectories)
{
	struct SCase
	{
		const char* c_szName;
		const char* c_szText;
		bool        bRead;
		const char* c_szFolder;
	};
	// The value must be quoted and either absolute or start with $HOME, and the last entry wins.
	// In the second row the trailing slash and the carriage return both drop off.
	const SCase c_akCases[] = {
		{"home relative", "XDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\n", true, "/h/Belgeler"},
		{"absolute", "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Down\"\nXDG_DOCUMENTS_DIR=\"/data/docs/\"\r\n", true, "/data/docs"},
		{"last entry", "XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"/b\"\n", true, "/b"},
		{"unquoted", "XDG_DOCUMENTS_DIR=/a\n", false, ""},
		{"empty", "XDG_DOCUMENTS_DIR=\"\"\n", false, ""},
		{"relative", "XDG_DOCUMENTS_DIR=\"docs\"\n", false, ""},
		{"missing", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", false, ""},
	};
	for (const SCase& c : c_akCases)
	{
		std::string str;
		EXPECT_EQ(platform::ReadDocumentsDirEntry(c.c_szText, "/h", &str), c.bRead) << c.c_szName;
		// The folder column means nothing for refused rows, so it is compared only after a
		// successful read.
		if (c.bRead)
		{
			EXPECT_EQ(str, c.c_szFolder) << c.c_szName;
		}
	}

	CHome kHome("home");
	const std::string c_strHome = fs::absolute("home").string();
	// No user directories file exists yet, so the answer falls back to Documents under HOME.
	EXPECT_EQ(platform::GetDocumentsFolder(), c_strHome + "/Documents");
	// The first screenshot folder request makes "RUVAK2/" (and the documents folder).
	EXPECT_FALSE(fs::exists("home/Documents/RUVAK2"));
	EXPECT_EQ(GetScreenShotFolder(), c_strHome + "/Documents/RUVAK2/");
	EXPECT_TRUE(fs::is_directory("home/Documents/RUVAK2"));
	// The second request finds the folder already there and must give the same answer.
	EXPECT_EQ(GetScreenShotFolder(), c_strHome + "/Documents/RUVAK2/");

	fs::create_directories("home/.config");
	std::ofstream("home/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\n";
	// The answer changes within one process, so the file is read again and not remembered from the
	// call above.
	EXPECT_EQ(platform::GetDocumentsFolder(), c_strHome + "/Belgeler");
	// A folder that cannot be made: a file stands where it would be.
	fs::create_directories("home/Belgeler");
	// A plain file with the folder's name blocks its creation; the result is then an empty string
	// and a logged error.
	std::ofstream("home/Belgeler/RUVAK2") << "a file";
	testing::internal::CaptureStderr();
	EXPECT_EQ(GetScreenShotFolder(), "");
	EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to create directory [" + c_strHome + "/Belgeler/RUVAK2/]"), std::string::npos);
}

TEST(ScreenShot, SaveJPEGWritesTheWholeFileOrNothing)
{
	// A failed save frees the name its shot took (an empty file), and only such a file.
	std::ofstream("claimed.jpg").close();
	std::ofstream("kept.jpg") << "not empty";
	testing::internal::CaptureStderr();
	// No pixels and a size of 0 x 0 make the save fail before there is a picture to write.
	EXPECT_FALSE(SaveJPEG("claimed.jpg", nullptr, 0, 0));
	EXPECT_FALSE(SaveJPEG("kept.jpg", nullptr, 0, 0));
	EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to save JPEG file. (claimed.jpg, 0, 0)"), std::string::npos);
	// The empty file is taken for a claim and removed, while the one with content stays.
	EXPECT_FALSE(fs::exists("claimed.jpg"));
	EXPECT_TRUE(fs::exists("kept.jpg"));

	// 8 x 4 pixels of three bytes make 96 bytes, filled with a single red.
	std::vector<uint8_t> vecRGB(8 * 4 * 3);
	for (size_t i = 0; i < vecRGB.size(); i += 3)
	{
		vecRGB[i] = 250;
		vecRGB[i + 1] = 10;
		vecRGB[i + 2] = 10;
	}
	ASSERT_TRUE(SaveJPEG("shot.jpg", vecRGB.data(), 8, 4));
	std::vector<uint8_t> vecFile;
	ASSERT_TRUE(platform::ReadWholeFile("shot.jpg", vecFile));
	SDecodedImage k;
	const char* c_szReason = nullptr;
	ASSERT_TRUE(DecodeImage(vecFile.data(), uint32_t(vecFile.size()), 0, &k, &c_szReason)) << c_szReason;
	EXPECT_EQ(k.uWidth, 8u);
	// JPEG does not keep values exactly, so a channel may be off by up to 12.
	EXPECT_NEAR(k.vecLevels[0][2], 250, 12);	// BGRA: red
	EXPECT_NEAR(k.vecLevels[0][1], 10, 12);

	fs::create_directories("taken.jpg");	// a folder stands where the file would go
	testing::internal::CaptureStderr();
	EXPECT_FALSE(SaveJPEG("taken.jpg", vecRGB.data(), 8, 4));
	EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to save JPEG file. (taken.jpg, 8, 4)"), std::string::npos);
	// The failed save must not remove what stood at that name, here a folder.
	EXPECT_TRUE(fs::is_directory("taken.jpg"));
	// Looks over the folder after the failed and the successful saves alike: none may leave a
	// temporary file behind.
	for (const auto& c_rkEntry : fs::directory_iterator("."))
		EXPECT_EQ(c_rkEntry.path().string().find(".tmp"), std::string::npos) << c_rkEntry.path();
}
