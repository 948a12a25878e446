#include "base/FontFile.h"
#include "base/TextCodePage.h"
#include "base/UldaPackManager.h"

#include "platform/Env.h"
#include "platform/File.h"
#include "platform/FontRegistry.h"
#include "tools/packwriter/PackWriter.h"

#include "tests/base/PackTestKeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
	const char c_szDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

	// The installed fonts the tests know: a configuration of the Debian font folders alone.
	class CFontFileTest : public testing::Test
	{
	protected:
		void SetUp() override
		{
			std::string strFolder = std::filesystem::current_path().string();
			std::string strConfig =
				"<?xml version=\"1.0\"?>\n<fontconfig>\n"
				"<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
				"<dir>/usr/share/fonts/truetype/liberation2</dir>\n"
				"<dir>/usr/share/fonts/truetype/wqy</dir>\n"
				"<cachedir>" + strFolder + "/fontcache</cachedir>\n"
				"</fontconfig>\n";
			ASSERT_TRUE(platform::WriteFileAtomic("fonts.conf", strConfig.data(), strConfig.size()));
			ASSERT_TRUE(platform::SetEnv("FONTCONFIG_FILE", (strFolder + "/fonts.conf").c_str()));
			platform::ReloadFontRegistry();
			ResetTextCodePage();
		}
		void TearDown() override
		{
			ResetTextCodePage();
			platform::ReloadFontRegistry();
		}

		// Names without a folder live in the root archive.
		void MountRootPack(const std::vector<std::pair<std::string, std::string>>& c_rkFiles)
		{
			CPackWriter kWriter(m_kKeys.Get(), 3);
			std::string strError;
			for (const auto& c_rkFile : c_rkFiles)
				ASSERT_TRUE(kWriter.AddEntry(c_rkFile.first, c_rkFile.second.data(), c_rkFile.second.size(),
					PACK_FLAG_COMPRESSED | PACK_FLAG_ENCIPHERED, &strError)) << strError;
			ASSERT_TRUE(platform::CreateDirectory("pack") || platform::IsDirectory("pack"));
			ASSERT_TRUE(kWriter.Write("pack/root.pck", &strError)) << strError;
			ASSERT_TRUE(m_kManager.RegisterRootPack("pack/root"));
		}

		CTestPackKeys    m_kKeys;
		CUldaPackManager m_kManager;
	};
}

TEST_F(CFontFileTest, InstalledFamiliesMatchIgnoringCaseByAnyOfTheirNames)
{
	struct SCase
	{
		const char* c_szFace;
		bool        bBold;
		const char* c_szFile;		// null: not found
		int         iFaceIndex;
	};
	const SCase c_akCases[] = {
		{ "DejaVu Sans",              false, "DejaVuSans.ttf",        0 },
		{ "dejavu sans",              false, "DejaVuSans.ttf",        0 },
		{ "DejaVu Sans",              true,  "DejaVuSans-Bold.ttf",   0 },
		{ "Liberation Sans",          false, "LiberationSans-Regular.ttf", 0 },
		{ "WenQuanYi Micro Hei",      false, "wqy-microhei.ttc",      0 },
		{ "WenQuanYi Micro Hei Mono", false, "wqy-microhei.ttc",      1 },	// the second face of the collection
		{ "\xE6\x96\x87\xE6\xB3\x89\xE9\xA9\xBF\xE5\xBE\xAE\xE7\xB1\xB3\xE9\xBB\x91", false, "wqy-microhei.ttc", 0 },	// 文泉驿微米黑
		{ "DejaVu",                   false, nullptr,                 0 },	// exact names only
		{ "Arial",                    false, nullptr,                 0 },	// no substitutes
		{ "",                         false, nullptr,                 0 },
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		SCOPED_TRACE(c_rkCase.c_szFace);
		std::string strPath;
		int iFaceIndex = -1;
		bool bFound = FindInstalledFontFile(c_rkCase.c_szFace, c_rkCase.bBold, strPath, &iFaceIndex);
		ASSERT_EQ(bFound, c_rkCase.c_szFile != nullptr) << strPath;
		if (!bFound)
			continue;
		EXPECT_EQ(std::filesystem::path(strPath).filename().string(), c_rkCase.c_szFile);
		EXPECT_EQ(iFaceIndex, c_rkCase.iFaceIndex);
	}
}

TEST_F(CFontFileTest, PackFontsComeFirstAndReadOnce)
{
	MountRootPack({ { "dejavu sans.ttf", "pack font bytes" }, { "tahoma.otf", "otf" } });

	std::string strPath;
	int iFaceIndex = -1;
	ASSERT_TRUE(ResolveFontFacePath("DejaVu Sans", strPath, &iFaceIndex));
	EXPECT_EQ(strPath, "pack:dejavu sans.ttf");
	EXPECT_EQ(iFaceIndex, 0);
	ASSERT_TRUE(ResolveFontFacePath("Tahoma", strPath));
	EXPECT_EQ(strPath, "pack:tahoma.otf");
	ASSERT_TRUE(ResolveFontFacePath("Liberation Sans", strPath));
	EXPECT_EQ(std::filesystem::path(strPath).filename().string(), "LiberationSans-Regular.ttf");
	EXPECT_FALSE(ResolveFontFacePath("No Such Face", strPath));

	const std::vector<uint8_t>* c_pkBytes = LoadFontFileBytes("pack:dejavu sans.ttf");
	ASSERT_NE(c_pkBytes, nullptr);
	EXPECT_EQ(std::string(c_pkBytes->begin(), c_pkBytes->end()), "pack font bytes");
	EXPECT_EQ(LoadFontFileBytes("pack:dejavu sans.ttf"), c_pkBytes);	// cached

	const std::vector<uint8_t>* c_pkDisk = LoadFontFileBytes(c_szDejaVuSans);
	ASSERT_NE(c_pkDisk, nullptr);
	EXPECT_GT(c_pkDisk->size(), 100000u);
	EXPECT_EQ(LoadFontFileBytes(c_szDejaVuSans), c_pkDisk);

	EXPECT_EQ(LoadFontFileBytes("pack:missing.ttf"), nullptr);
	EXPECT_EQ(LoadFontFileBytes("missing-font.ttf"), nullptr);
	EXPECT_EQ(LoadFontFileBytes(""), nullptr);
	ASSERT_TRUE(platform::WriteFileAtomic("missing-font.ttf", "late", 4));
	const std::vector<uint8_t>* c_pkLate = LoadFontFileBytes("missing-font.ttf");	// a failure was not cached
	ASSERT_NE(c_pkLate, nullptr);
	EXPECT_EQ(c_pkLate->size(), 4u);
}

TEST_F(CFontFileTest, FaceTableTakesTheFirstAvailableCandidate)
{
	// Neither Korean face: the previous default face stays and the code page is still set.
	EXPECT_FALSE(SetTextCodePage(949));
	EXPECT_EQ(GetTextCodePage(), 949u);
	EXPECT_STREQ(GetDefaultFontName(), "");

	// The packs hold the second candidate, then (in a new root archive) the first, a native name.
	MountRootPack({ { "gulimche.ttf", "x" }, { "arial.ttf", "x" }, { "tahoma.ttf", "x" } });
	EXPECT_TRUE(SetTextCodePage(949));
	EXPECT_STREQ(GetDefaultFontName(), "GulimChe");
	EXPECT_EQ(GetDefaultFontNameByCodePage(1254), "Arial");
	EXPECT_EQ(GetDefaultFontNameByCodePage(1256), "Tahoma");
	EXPECT_EQ(GetDefaultFontNameByCodePage(12345), "Arial");

	MountRootPack({ { "gulimche.ttf", "x" }, { "\xB1\xBC\xB8\xB2\xC3\xBC.ttc", "x" } });
	EXPECT_TRUE(SetTextCodePage(949));
	EXPECT_STREQ(GetDefaultFontName(), "\xB1\xBC\xB8\xB2\xC3\xBC");

	// Without a fitting face the last chosen one stays.
	EXPECT_EQ(GetDefaultFontNameByCodePage(932), "\xB1\xBC\xB8\xB2\xC3\xBC");
}

// The start sets the code page at once and chooses its face at the first request for it: a face
// that came into the packs after the start is the one chosen, both when the default face is
// asked for and when a code page without a face of its own falls back to it.
TEST_F(CFontFileTest, TheStartChoosesTheDefaultFaceAtItsFirstRequest)
{
	SetTextCodePageDeferred(949);
	EXPECT_EQ(GetTextCodePage(), 949u);
	MountRootPack({ { "gulimche.ttf", "x" } });
	EXPECT_STREQ(GetDefaultFontName(), "GulimChe");
	MountRootPack({ { "\xB1\xBC\xB8\xB2\xC3\xBC.ttc", "x" } });
	EXPECT_STREQ(GetDefaultFontName(), "GulimChe");	// chosen once, as SetTextCodePage chooses

	ResetTextCodePage();
	SetTextCodePageDeferred(1254);
	MountRootPack({ { "arial.ttf", "x" } });
	EXPECT_EQ(GetDefaultFontNameByCodePage(932), "Arial");	// no Japanese face: the start's face
	EXPECT_STREQ(GetDefaultFontName(), "Arial");

	// No face at the first request either: none, and the code page stays.
	ResetTextCodePage();
	MountRootPack({ { "other.ttf", "x" } });
	SetTextCodePageDeferred(949);
	EXPECT_STREQ(GetDefaultFontName(), "");
	EXPECT_EQ(GetTextCodePage(), 949u);
}

TEST_F(CFontFileTest, InstalledFamiliesCountOnlyWhenTheyCoverTheCodePage)
{
	EXPECT_TRUE(IsFontFaceAvailable("DejaVu Sans", 1251));
	EXPECT_TRUE(IsFontFaceAvailable("DejaVu Sans", 1256));			// it has Arabic letters
	EXPECT_FALSE(IsFontFaceAvailable("Liberation Sans", 1256));		// it has none
	EXPECT_TRUE(IsFontFaceAvailable("WenQuanYi Micro Hei", 949));
	EXPECT_FALSE(IsFontFaceAvailable("DejaVu Sans", 949));
	// A native name of the code page reaches the registry as UTF-8: 文泉驿微米黑 as code page 936.
	EXPECT_TRUE(IsFontFaceAvailable("\xCE\xC4\xC8\xAA\xE6\xE4\xCE\xA2\xC3\xD7\xBA\xDA", 936));
	EXPECT_FALSE(IsFontFaceAvailable("", 1254));
}

// Answers are kept per name until the configuration is read again: then a face that left the
// folders is gone, and one that came is found.
TEST_F(CFontFileTest, AReloadedConfigurationAnswersAnew)
{
	std::string strPath;
	ASSERT_TRUE(FindInstalledFontFile("DejaVu Sans", false, strPath));
	ASSERT_TRUE(FindInstalledFontFile("DejaVu Sans", false, strPath));	// a kept answer, the same
	EXPECT_EQ(std::filesystem::path(strPath).filename().string(), "DejaVuSans.ttf");
	EXPECT_FALSE(FindInstalledFontFile("No Such Face", false, strPath));

	const std::string c_strFolder = std::filesystem::current_path().string();
	const std::string c_strOnlyLiberation =
		"<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>/usr/share/fonts/truetype/liberation2</dir>\n"
		"<cachedir>" + c_strFolder + "/fontcache</cachedir>\n</fontconfig>\n";
	ASSERT_TRUE(platform::WriteFileAtomic("fonts.conf", c_strOnlyLiberation.data(), c_strOnlyLiberation.size()));
	platform::ReloadFontRegistry();
	EXPECT_FALSE(FindInstalledFontFile("DejaVu Sans", false, strPath));
	EXPECT_TRUE(FindInstalledFontFile("Liberation Sans", false, strPath));
	EXPECT_TRUE(IsFontFaceAvailable("Liberation Sans", 1254));
	EXPECT_FALSE(IsFontFaceAvailable("DejaVu Sans", 1251));
}
