// The water pass over the sample map's lake, drawn on llvmpipe: near water textured and blended,
// water past three quarters of the view radius plain and opaque, the frame's water statistic and
// the hidden water part; and the environment's lighting and fog put back around the terrain. The
// map comes from the map writer's sample; the clocks are fakes.
#include "tests/graphics/RenderFixture.h"
#include "tests/world/MapTestSupport.h"
#include "tools/k4map/SampleMap.h"
#include "world/EnvironmentData.h"
#include "world/MapManager.h"
#include "world/MapOutdoor.h"
#include "world/SkyClock.h"
#include "world/TerrainPass.h"
#include "world/TerrainPatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
	uint32_t s_dwGame = 0;
	uint32_t FakeGame() { return s_dwGame; }

	class WaterRender : public rendertest::CRenderTest
	{
	protected:
		WaterRender() { m_uWidth = m_uHeight = 96; }
		void SetUp() override
		{
			s_dwGame = 5000;
			SetSkyClocks(nullptr, FakeGame);
			CMapOutdoor::__ResetWaveState();
			rendertest::CRenderTest::SetUp();
			std::string strError;
			ASSERT_TRUE(MapWriter::WriteSampleMap("sample_a1", "src", &strError)) << strError;
			for (const auto& c_rkEntry : std::filesystem::recursive_directory_iterator("src"))
				if (c_rkEntry.is_regular_file())
				{
					std::ifstream kIn(c_rkEntry.path(), std::ios::binary);
					m_kWorld.AddFile(std::filesystem::relative(c_rkEntry.path(), "src").generic_string(),
					                 std::string((std::istreambuf_iterator<char>(kIn)), std::istreambuf_iterator<char>()));
				}
			ASSERT_TRUE(m_kWorld.Seal());
			m_pkManager = std::make_unique<CMapManager>();
			maptest::ErrorsOf([&] { m_pkManager->LoadMap("sample_a1", 8000.0f, 8000.0f, 0.0f); });
			ASSERT_TRUE(m_pkManager->IsMapReady());
			STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);
			STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, 0);
		}
		void TearDown() override
		{
			m_pkManager.reset();
			rendertest::CRenderTest::TearDown();
			CMapOutdoor::__ResetWaveState();
			SetSkyClocks(nullptr, nullptr);
		}

		// The faces of the water patches the terrain pass listed, split at the distance key.
		void CountListedWater(float fSplit, uint32_t* puNear, uint32_t* puFar)
		{
			CTerrainPass& rkPass = m_pkManager->GetMapOutdoorRef().GetTerrainPass();
			*puNear = *puFar = 0;
			for (const TTerrainRenderEntry& c_rkEntry : rkPass.GetRenderList())
			{
				const CTerrainPatchProxy& c_rkProxy = rkPass.GetPatchProxies()[c_rkEntry.second];
				const CTerrainPatch* c_pkPatch = c_rkProxy.GetTerrainPatchPtr();
				if (c_rkProxy.isUsed() && c_pkPatch && c_pkPatch->IsWaterExist())
					(c_rkEntry.first < fSplit ? *puNear : *puFar) += c_pkPatch->GetWaterFaceCount();
			}
		}

		// Draws the terrain and the water from the eye, looking at the lake's middle.
		rendertest::SRGBImage Draw(float fEyeX, float fEyeY, float fEyeZ)
		{
			CMapOutdoor& rkMap = m_pkManager->GetMapOutdoorRef();
			m_kScreen.SetPerspective(50.0f, 1.0f, 100.0f, 80000.0f);
			EXPECT_TRUE(m_kScreen.SetEyeCamera(fEyeX, fEyeY, fEyeZ, 8000.0f, -8000.0f, 1100.0f, 0, 0, 1));
			rkMap.Update(8000.0f, -8000.0f, 0.0f);
			BeginFrame(0xFF000000);
			rkMap.Render();
			rkMap.RenderWater();
			return EndFrameAndCapture();
		}

		maptest::CMapWorld           m_kWorld;
		std::unique_ptr<CMapManager> m_pkManager;
		CCameraManager               m_kCameras;
		CScreen                      m_kScreen;
	};
}

TEST_F(WaterRender, NearWaterIsTexturedAndBlended)
{
	const rendertest::SRGBImage c_kImage = Draw(8000.0f, -8000.0f + 3000.0f, 4500.0f);
	uint32_t uNear = 0, uFar = 0;
	CountListedWater(0.75f * 128.0f * 200.0f, &uNear, &uFar);
	ASSERT_GT(uNear, 0u);
	EXPECT_EQ(uFar, 0u);
	EXPECT_EQ(m_pkManager->GetMapOutdoorRef().GetWaterFaceCount(), uNear);
	EXPECT_TRUE(rendertest::MatchesGolden(c_kImage, "world_water_near"));

	m_pkManager->GetMapOutdoorRef().SetVisiblePart(CMapOutdoor::PART_WATER, false);
	Draw(8000.0f, -8000.0f + 3000.0f, 4500.0f);
	EXPECT_EQ(m_pkManager->GetMapOutdoorRef().GetWaterFaceCount(), 0u) << "the water part hidden";
}

TEST_F(WaterRender, WaterPastThreeQuartersOfTheViewRadiusIsPlain)
{
	// 26000 units away along x: every water patch's distance key is past 19200.
	const rendertest::SRGBImage c_kImage = Draw(8000.0f + 26000.0f, -8000.0f, 6000.0f);
	uint32_t uNear = 0, uFar = 0;
	CountListedWater(0.75f * 128.0f * 200.0f, &uNear, &uFar);
	ASSERT_GT(uFar, 0u);
	EXPECT_EQ(uNear, 0u);
	EXPECT_EQ(m_pkManager->GetMapOutdoorRef().GetWaterFaceCount(), uFar);
	EXPECT_TRUE(rendertest::MatchesGolden(c_kImage, "world_water_far"));
}

// The terrain pass inside the environment saves and restores lighting and fog itself; the
// environment's end must still put back the values from before its beginning.
TEST_F(WaterRender, TheEnvironmentPutsBackLightingAndFogAroundTheTerrain)
{
	SEnvironmentData kEnvironment;
	kEnvironment.bFogEnable = 1;
	m_pkManager->SetEnvironmentData(&kEnvironment);
	m_pkManager->BeginEnvironment();
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_LIGHTING), 1u);
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_FOGENABLE), 1u);
	Draw(8000.0f, -8000.0f + 3000.0f, 4500.0f);
	m_pkManager->EndEnvironment();
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_LIGHTING), 0u);
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_FOGENABLE), 0u);
}

// The terrain pass runs while the terrain part (bit 0) shows and the map's setting does not say
// "TerrainVisible 0"; a frame that leaves it out counts no terrain patch and leaves the water
// pass no list of an earlier frame.
TEST_F(WaterRender, TheTerrainPartAndTheMapSettingHideTheTerrain)
{
	CMapOutdoor& rkMap = m_pkManager->GetMapOutdoorRef();
	auto DrawnPatches = [&] {
		Draw(8000.0f, -8000.0f + 3000.0f, 4500.0f);
		int32_t iPatches = -1, iSplats = -1;
		float   fMean = 0.0f;
		rkMap.GetTerrainPass().GetRenderedSplatInfo(&iPatches, &iSplats, &fMean);
		return iPatches;
	};
	ASSERT_GT(DrawnPatches(), 0);
	rkMap.SetVisiblePart(CMapOutdoor::PART_TERRAIN, false);
	EXPECT_EQ(DrawnPatches(), 0) << "the terrain part hidden";
	EXPECT_EQ(rkMap.GetWaterFaceCount(), 0u) << "no list of the frame before for the water";
	rkMap.SetVisiblePart(CMapOutdoor::PART_TERRAIN, true);
	EXPECT_GT(DrawnPatches(), 0);

	// The same setting with "TerrainVisible 0", read from a loose file.
	std::ifstream kIn("src/sample_a1/setting.txt", std::ios::binary);	// the writer names files in lower case
	std::string   strSetting((std::istreambuf_iterator<char>(kIn)), std::istreambuf_iterator<char>());
	ASSERT_FALSE(strSetting.empty());
	std::filesystem::create_directories("hidden");
	std::ofstream("hidden/Setting.txt", std::ios::binary) << strSetting << "TerrainVisible\t0\r\n";
	maptest::ErrorsOf([&] { EXPECT_TRUE(rkMap.LoadSetting("hidden/Setting.txt")); });
	ASSERT_FALSE(rkMap.IsTerrainVisibleSetting());
	EXPECT_EQ(DrawnPatches(), 0) << "the map's setting hides the terrain";
}
