// The map tool end to end: its usage, an environment file, and the sample map with every file
// under the lower-case names the packs hold, built into an archive by the pack tool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef K4PACK_PATH
#error "K4PACK_PATH names the pack tool"
#endif
#ifndef K4MAP_PATH
#error "K4MAP_PATH names the tool under test"
#endif

namespace
{
	// Runs either tool through the shell and returns its exit code, or -1 when the command did not
	// exit normally. Spaces in the arguments separate words. Each run overwrites out.txt and
	// err.txt in the working directory.
	int RunMapTool(const std::string& c_rstrTool, const std::string& c_rstrArgs)
	{
		const std::string c_strCommand = c_rstrTool + " " + c_rstrArgs + " >out.txt 2>err.txt";
		const int c_iStatus = std::system(c_strCommand.c_str());
		return WIFEXITED(c_iStatus) ? WEXITSTATUS(c_iStatus) : -1;
	}
}

TEST(MapTool, UsageAndUnknownSamples)
{
	// Code 2 stands for a wrong command line, code 1 for a well-formed one naming an unknown
	// sample, which must leave no folder behind.
	EXPECT_EQ(RunMapTool(K4MAP_PATH, ""), 2);
	EXPECT_EQ(RunMapTool(K4MAP_PATH, "sample"), 2);
	EXPECT_EQ(RunMapTool(K4MAP_PATH, "sample nowhere out"), 1);
	EXPECT_FALSE(std::filesystem::exists("out/nowhere"));
}

TEST(MapTool, TheSampleMapPacks)
{
	// The later steps read what this run and the next write, hence ASSERT: file_size throws on a
	// missing file.
	ASSERT_EQ(RunMapTool(K4MAP_PATH, "environment env/a.msenv"), 0);
	EXPECT_GT(std::filesystem::file_size("env/a.msenv"), 100u);
	ASSERT_EQ(RunMapTool(K4MAP_PATH, "sample sample_a1 src"), 0);
	for (const char* c_szFile : {"sample_a1/mapproperty.txt", "sample_a1/setting.txt", "textureset/sample_a1.txt",
	                             "d:/vesk work/environment/a1.msenv", "sample_a1/000000/areaproperty.txt", "sample_a1/001001/height.raw",
	                             "sample_a1/000001/areadata.txt", "property/sample_a1/house.prb",
	                             "d:/vesk work/building/sample_a1/house_lod_01.gr2", "d:/vesk work/terrain/sample_a1/rock.png"})
		EXPECT_TRUE(std::filesystem::exists(std::string("src/") + c_szFile)) << c_szFile;
	// The iterator visits folders as well as files, so testing the last part of each path covers
	// every name below src.
	for (const auto& c_rkEntry : std::filesystem::recursive_directory_iterator("src"))
		for (char c : c_rkEntry.path().filename().string())
			EXPECT_FALSE(c >= 'A' && c <= 'Z') << c_rkEntry.path();
	// The keys must exist before the build reads them.
	EXPECT_EQ(RunMapTool(K4PACK_PATH, "keygen keys.txt"), 0);
	EXPECT_EQ(RunMapTool(K4PACK_PATH, "build --keys keys.txt map.pck src"), 0);
}
