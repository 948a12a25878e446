// The sample map of the sample packs, written by the map writer and loaded as the client does.
#include "tests/world/MapTestSupport.h"
#include "tools/k4map/SampleMap.h"
#include "world/EnvironmentData.h"
#include "world/MapManager.h"
#include "world/MapOutdoor.h"
#include "world/Terrain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

TEST(MapSample, TheSampleMapLoadsWithItsEnvironmentAndTextures)
{
	std::string strError;
	ASSERT_TRUE(MapWriter::WriteSampleMap("sample_a1", "src", &strError)) << strError;
	maptest::CMapWorld kWorld;
	for (const auto& c_rkEntry : std::filesystem::recursive_directory_iterator("src"))
		if (c_rkEntry.is_regular_file())
		{
			std::ifstream kIn(c_rkEntry.path(), std::ios::binary);
			kWorld.AddFile(std::filesystem::relative(c_rkEntry.path(), "src").generic_string(),
			               std::string((std::istreambuf_iterator<char>(kIn)), std::istreambuf_iterator<char>()));
		}
	ASSERT_TRUE(kWorld.Seal());

	CMapManager kManager;
	const std::string c_strErrors = maptest::ErrorsOf([&] { EXPECT_TRUE(kManager.LoadMap("sample_a1", 25600.0f, 25600.0f, 0.0f)); });
	ASSERT_TRUE(kManager.IsMapReady()) << c_strErrors;
	EXPECT_EQ(c_strErrors.find("RegisterEnvironmentData"), std::string::npos) << "\"a1.msenv\" is found: " << c_strErrors;
	EXPECT_EQ(c_strErrors.find("RAW_LoadTileMap ERROR"), std::string::npos) << c_strErrors;
	EXPECT_EQ(c_strErrors.find("LoadHeightMap ERROR"), std::string::npos) << c_strErrors;

	CMapOutdoor& rkMap = kManager.GetMapOutdoorRef();
	EXPECT_EQ(rkMap.GetEnvironmentDataName(), "d:/vesk work/environment/a1.msenv");
	EXPECT_EQ(rkMap.GetLoadedTerrains().size(), 4u);
	EXPECT_EQ(rkMap.GetLoadedAreas().size(), 4u);
	EXPECT_EQ(rkMap.GetTextureSet().GetTextureCount(), 4u) << "the placeholder and three ground textures";
	EXPECT_EQ(rkMap.GetTextureSet().GetTexture(3).strFileName, "d:/vesk work/terrain/sample_a1/rock.png");
	ASSERT_NE(kManager.GetCurrentEnvironmentData(), nullptr);
	EXPECT_EQ(kManager.GetCurrentEnvironmentData()->SkyBoxGradientColorVector.size(), 3u);

	// The hill's top where the four blocks meet, the lake's floor lower in block (0, 0).
	const float c_fTop  = kManager.GetTerrainHeight(25600.0f, 25600.0f);
	const float c_fLake = kManager.GetTerrainHeight(40.0f * 200.0f, 40.0f * 200.0f);
	EXPECT_GT(c_fTop, c_fLake);
	EXPECT_NEAR(c_fTop, 0.5f * 3200.0f, 20.0f);
	EXPECT_TRUE(kManager.TestAttribute(60.0f * 100.0f, 60.0f * 100.0f, 2)) << "water bit over the lake";
	EXPECT_FALSE(kManager.TestAttribute(200.0f * 100.0f, 200.0f * 100.0f, 2));
}

// The water's animation textures (the sample writes all 30): a map whose packs lack one names it
// (and how many are missing) in one line and still loads; the water pass shows the frame before
// a missing one. Loose files under the global data folder serve them as well.
TEST(MapSample, AMissingWaterTextureIsNamedOnce)
{
	struct SCase
	{
		const char* c_szName;
		int         iMissing;	// 0: none, -1: all, else that frame
		const char* c_szLine;
		bool        bLoose = false;	// the textures as loose files under the global data folder
	};
	const SCase c_akCases[] = {
		{"no water textures", -1, "CMapOutdoor: the water texture d:/vesk work/special/water/01.dds is missing (30 of 30 missing)"},
		{"frame 7 missing", 7, "CMapOutdoor: the water texture d:/vesk work/special/water/07.dds is missing (1 of 30 missing)"},
		{"every frame", 0, nullptr},
		{"every frame, loose", 0, nullptr, true},
	};
	std::string strError;
	ASSERT_TRUE(MapWriter::WriteSampleMap("sample_a1", "src", &strError)) << strError;
	for (const SCase& c : c_akCases)
	{
		std::filesystem::remove_all("pack");	// each case seals its own archive
		std::filesystem::remove_all("d:/vesk work/special/water");	// and finds loose textures only when it writes them
		maptest::CMapWorld kWorld;
		int iWater = 0;
		for (const auto& c_rkEntry : std::filesystem::recursive_directory_iterator("src"))
			if (c_rkEntry.is_regular_file())
			{
				const std::string c_strName = std::filesystem::relative(c_rkEntry.path(), "src").generic_string();
				char szMissing[32];
				std::snprintf(szMissing, sizeof(szMissing), "special/water/%02d.dds", c.iMissing);
				const bool c_bWater = c_strName.find("special/water/") != std::string::npos;
				if (c_bWater && (c.iMissing < 0 || c_strName.find(szMissing) != std::string::npos))
					continue;
				iWater += c_bWater ? 1 : 0;
				if (c_bWater && c.bLoose)
				{
					std::filesystem::create_directories(std::filesystem::path(c_strName).parent_path());
					std::filesystem::copy_file(c_rkEntry.path(), c_strName, std::filesystem::copy_options::overwrite_existing);
					continue;
				}
				std::ifstream kIn(c_rkEntry.path(), std::ios::binary);
				kWorld.AddFile(c_strName, std::string((std::istreambuf_iterator<char>(kIn)), std::istreambuf_iterator<char>()));
			}
		EXPECT_EQ(iWater, c.iMissing < 0 ? 0 : c.iMissing == 0 ? 30 : 29) << c.c_szName;
		ASSERT_TRUE(kWorld.Seal()) << c.c_szName;
		CMapManager kManager;
		const std::string c_strErrors = maptest::ErrorsOf([&] { EXPECT_TRUE(kManager.LoadMap("sample_a1", 25600.0f, 25600.0f, 0.0f)); });
		ASSERT_TRUE(kManager.IsMapReady()) << c.c_szName << ": " << c_strErrors;
		if (c.c_szLine)
			EXPECT_NE(c_strErrors.find(c.c_szLine), std::string::npos) << c.c_szName << ": " << c_strErrors;
		else
			EXPECT_EQ(c_strErrors.find("water texture"), std::string::npos) << c.c_szName << ": " << c_strErrors;
	}
	std::filesystem::remove_all("d:/vesk work/special/water");
}
