// The camera setting file: the four lines as written, read back through the group text loader,
// and the names and contents that are refused.
#include "app/CameraSettingFile.h"

#include "base/UldaPackManager.h"

#include "platform/File.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
	std::string Read(const char* c_szName)
	{
		std::vector<uint8_t> k;
		platform::ReadWholeFile(c_szName, k);
		return std::string(k.begin(), k.end());
	}

	// Each field has its own value, so two swapped fields show up. The fractions are sums of
	// powers of two, which a float holds exactly, so the six printed decimals lose nothing on the
	// way out and back.
	SCameraSetting Sample()
	{
		SCameraSetting k;
		k.fCenterX = 12800.5f;
		k.fCenterY = -25600.25f;
		k.fCenterZ = 310.75f;
		k.fOffsetUp = 1.5f;
		k.fOffsetView = -2.75f;
		k.fOffsetCross = 0.125f;
		k.fRotation = 359.5f;
		k.fPitch = 22.0f;
		k.fDistance = 1800.0f;
		return k;
	}

	// Both arrays list the fields in the same order, and the index printed on a failure names the
	// field: 6 is the rotation, 8 the distance.
	void ExpectEqual(const SCameraSetting& a, const SCameraSetting& b)
	{
		const float c_afA[] = {a.fCenterX, a.fCenterY, a.fCenterZ, a.fOffsetUp, a.fOffsetView, a.fOffsetCross, a.fRotation, a.fPitch, a.fDistance};
		const float c_afB[] = {b.fCenterX, b.fCenterY, b.fCenterZ, b.fOffsetUp, b.fOffsetView, b.fOffsetCross, b.fRotation, b.fPitch, b.fDistance};
		for (int i = 0; i < 9; ++i)
			EXPECT_FLOAT_EQ(c_afA[i], c_afB[i]) << i;
	}
}

TEST(CameraSettingFile, WritesFourLinesAndReadsThemBack)
{
	// Not named again in the test: the two tests that load by file name keep one alive around
	// their calls, while those that parse from memory do without.
	CUldaPackManager kPacks;
	ASSERT_TRUE(platform::CreateDirectory("cam"));
	ASSERT_TRUE(SaveCameraSettingFile("cam/setting.txt", Sample()));
	// CameraSetting holds distance, pitch and rotation in that order. The Line entry repeats the
	// nine values cut to whole numbers, so 310.75 becomes 310 and -2.75 becomes -2.
	EXPECT_EQ(Read("cam/setting.txt"),
	          "CenterPos 12800.500000 -25600.250000 310.750000\n"
	          "CameraSetting 1800.000000 22.000000 359.500000\n"
	          "CmrPos 1.500000 -2.750000 0.125000\n"
	          "Line \"x;12800|y;-25600|z;310|distance;1800|pitch;22|rot;359|up;1|view;-2|cross;0\"\n");
	std::vector<platform::SDirEntry> kEntries;
	ASSERT_TRUE(platform::ListDirectory("cam/*", kEntries));
	EXPECT_EQ(kEntries.size(), 3u);	// ".", ".." and the file: no temporary left behind

	SCameraSetting kRead;
	// Saved with a forward slash and loaded with a backslash: both separators must reach the same
	// file.
	ASSERT_TRUE(LoadCameraSettingFile("cam\\setting.txt", &kRead));
	ExpectEqual(kRead, Sample());

	ASSERT_TRUE(SaveCameraSettingFile("cam/setting.txt", SCameraSetting()));	// an existing file is replaced
	ASSERT_TRUE(LoadCameraSettingFile("cam/setting.txt", &kRead));
	ExpectEqual(kRead, SCameraSetting());
}

TEST(CameraSettingFile, LineValuesTruncateAndStayInTheIntegerRange)
{
	// Truncation goes toward zero, so -2.75 gives -2 and 0.999 gives 0. Converting an out-of-range
	// float or a NaN to int is undefined in C++, so 1e20 and -1e20 have to be clamped to the int
	// limits and NaN turned into 0 before the cast.
	SCameraSetting k;
	k.fCenterX = -2.75f;
	k.fCenterY = 1e20f;
	k.fCenterZ = -1e20f;
	k.fOffsetUp = NAN;
	k.fDistance = 0.999f;
	std::string strText = FormatCameraSettingFile(k);
	std::string strLine = strText.substr(strText.find("Line "));
	EXPECT_EQ(strLine, "Line \"x;-2|y;2147483647|z;-2147483648|distance;0|pitch;0|rot;0|up;0|view;0|cross;0\"\n");
}

TEST(CameraSettingFile, NamesOutsideTheFolderAreRefused)
{
	CUldaPackManager kPacks;
	ASSERT_TRUE(SaveCameraSettingFile("ok.txt", Sample()));
	ASSERT_TRUE(platform::CreateDirectory("sub"));
	const std::string c_strAbsolute = platform::GetCurrentDirectory() + "/abs.txt";
	// The folder "sub" exists, so the names through it are refused for their ".." and not for a
	// missing folder. "sub\..\dot.txt" would even end up inside the current folder: a ".." part is
	// refused wherever it leads.
	const std::string c_aszNames[] = {c_strAbsolute, "../up.txt", "sub/../../up.txt", "sub\\..\\dot.txt", "", "nofolder/x.txt"};
	for (const std::string& c_rstrName : c_aszNames)
		EXPECT_FALSE(SaveCameraSettingFile(c_rstrName.c_str(), Sample())) << c_rstrName;
	EXPECT_FALSE(SaveCameraSettingFile(nullptr, Sample()));
	EXPECT_FALSE(platform::FileExists("abs.txt"));
	EXPECT_FALSE(platform::FileExists("dot.txt"));

	// The pitch of 7 differs from the sample's 22 and serves as a mark: a refused load must leave
	// the caller's setting untouched. The first two names lead to the existing ok.txt, so it is
	// the name that is refused.
	SCameraSetting kRead = Sample();
	kRead.fPitch = 7.0f;
	EXPECT_FALSE(LoadCameraSettingFile("sub/../ok.txt", &kRead));
	EXPECT_FALSE(LoadCameraSettingFile((platform::GetCurrentDirectory() + "/ok.txt").c_str(), &kRead));
	EXPECT_FALSE(LoadCameraSettingFile("missing.txt", &kRead));
	EXPECT_EQ(kRead.fPitch, 7.0f);
}

TEST(CameraSettingFile, AReadOnlyFileKeepsItsContents)
{
	const char c_szOld[] = "kept as it is\n";
	ASSERT_TRUE(platform::WriteFileAtomic("camera.txt", c_szOld, sizeof(c_szOld) - 1));
	namespace fs = std::filesystem;
	// On POSIX, renaming a new file over an old one needs write permission on the folder, not on
	// the old file, so a save done that way must look at the old file's permissions itself.
	const fs::perms c_eReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
	std::error_code ec;
	fs::permissions("camera.txt", c_eReadOnly, ec);
	ASSERT_FALSE(ec) << ec.message();
	EXPECT_FALSE(SaveCameraSettingFile("camera.txt", Sample()));
	EXPECT_EQ(Read("camera.txt"), c_szOld);
	EXPECT_EQ(fs::status("camera.txt").permissions() & fs::perms::mask, c_eReadOnly);
}

TEST(CameraSettingFile, EntriesNeedExactlyThreeValues)
{
	// The values 1 to 9 are all different, so a number stored in the wrong field is noticed.
	const std::string c_strCenter = "CenterPos 1 2 3\n", c_strCamera = "CameraSetting 4 5 6\n", c_strOffset = "CmrPos 7 8 9\n";
	struct SCase { const char* c_szName; std::string strText; bool bOk; } const c_akCases[] = {
		{"all three", c_strCenter + c_strCamera + c_strOffset, true},
		{"keys in any case, any order", "cmrpos 7 8 9\nCAMERASETTING 4 5 6\ncenterPOS 1 2 3\n", true},
		{"the Line entry is not needed", c_strCenter + c_strCamera + c_strOffset + "Line \"x;1\"\n", true},
		{"no centre", c_strCamera + c_strOffset, false},
		{"no camera setting", c_strCenter + c_strOffset, false},
		{"no offset", c_strCenter + c_strCamera, false},
		{"camera setting with two values", c_strCenter + "CameraSetting 4 5\n" + c_strOffset, false},
		{"offset with four values", c_strCenter + c_strCamera + "CmrPos 7 8 9 10\n", false},
		{"centre without values", "CenterPos\n" + c_strCamera + c_strOffset, false},
		{"group not closed", "Group g\n{\n" + c_strCenter + c_strCamera + c_strOffset, false},
		{"empty", "", false},
	};
	for (const SCase& c : c_akCases)
	{
		// Starting from the sample rather than from defaults lets the refused cases show that no
		// entry was stored before the faulty one was met.
		SCameraSetting kRead = Sample();
		EXPECT_EQ(LoadCameraSettingFromMemory("cam.txt", c.strText.data(), uint32_t(c.strText.size()), &kRead), c.bOk) << c.c_szName;
		if (c.bOk)
		{
			SCameraSetting kExpected;
			kExpected.fCenterX = 1; kExpected.fCenterY = 2; kExpected.fCenterZ = 3;
			kExpected.fDistance = 4; kExpected.fPitch = 5; kExpected.fRotation = 6;
			kExpected.fOffsetUp = 7; kExpected.fOffsetView = 8; kExpected.fOffsetCross = 9;
			ExpectEqual(kRead, kExpected);
		}
		else
			ExpectEqual(kRead, Sample());	// nothing applied
	}

	SCameraSetting kRead;
	// Three values are required, but they need not be clean numbers: "2x" is read up to the x as
	// 2, and -3.5e1 is -35.
	const std::string c_strWords = "CenterPos a 2x -3.5e1\nCameraSetting 4 5 6\nCmrPos 7 8 9\n";
	ASSERT_TRUE(LoadCameraSettingFromMemory("cam.txt", c_strWords.data(), uint32_t(c_strWords.size()), &kRead));
	EXPECT_EQ(kRead.fCenterX, 0.0f);	// not a number
	EXPECT_EQ(kRead.fCenterY, 2.0f);
	EXPECT_EQ(kRead.fCenterZ, -35.0f);
}
