// The mini-map and the atlas drawn on llvmpipe over the map writer's sample map: the 3 x 3 block
// pictures through the round mask with an NPC, a warp and a party mark, and the atlas picture
// with its NPC and warp points, a waypoint and a guild area. Compared with golden images.
#include "tests/graphics/ImageTestSupport.h"
#include "tests/world/MapTestSupport.h"

#include "graphics/GraphicSubImage.h"
#include "tools/k4image/ImagePatterns.h"
#include "tools/k4map/SampleMap.h"
#include "world/Area.h"
#include "world/MapOutdoor.h"
#include "world/PythonBackground.h"
#include "world/PythonMiniMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace imagetest;

namespace
{
	// Held at one value, so a blinking mark looks the same on each run and the golden pictures
	// stay stable.
	uint32_t s_dwNow = 1000;	// the atlas player mark is shown at odd half seconds
	uint32_t FakeClock() { return s_dwNow; }

	using SCharacter = IMiniMapCharacterSource::SCharacter;

	// Stands in for the game's characters: a test fills kMain and vecOthers before it calls Update
	// or UpdateAtlas, and the mini-map asks this object through the interface.
	class CFewCharacters : public IMiniMapCharacterSource
	{
	public:
		bool GetMainCharacter(SCharacter* pkOut) override
		{
			*pkOut = kMain;
			return true;
		}
		// Overwrites the caller's list instead of appending to it.
		void GetCharacters(std::vector<SCharacter>* pvecOut) override { *pvecOut = vecOthers; }
		// Looking up a single character finds nobody, so the party mark has to live on the
		// position passed to AddMark.
		bool GetCharacter(uint32_t, SCharacter*) override { return false; }
		uint32_t GetIndexedNameColor(uint32_t dwIndex) override
		{
			// Each kind of mark gets its own colour, so a mix-up shows in the golden picture; an
			// index not listed comes out white.
			switch (dwIndex)
			{
				case 1:  return 0xFFFFE060;	// NPC
				case 52: return 0xFF60A0FF;	// warp
				case 51: return 0xFF60FF60;	// party
				default: return 0xFFFFFFFF;
			}
		}
		bool  GetGuildName(uint32_t, std::string*) override { return false; }
		// A fixed angle other than zero, so whatever follows the camera's rotation is drawn turned
		// and the same on each run.
		float GetCameraRotation() override { return 30.0f; }

		SCharacter              kMain;
		std::vector<SCharacter> vecOthers;
	};

	class CMiniMapRender : public rendertest::CRenderTest
	{
	protected:
		void SetUp() override
		{
			// The target is as large as the mask made below, so one mask pixel covers one target
			// pixel.
			m_uWidth = m_uHeight = 128;
			rendertest::CRenderTest::SetUp();
			std::string strError;
			// The sample map is written to disk first, then each regular file is copied into the
			// test world under its path relative to src, with forward slashes: src/a/b.txt becomes
			// a/b.txt.
			ASSERT_TRUE(MapWriter::WriteSampleMap("sample_a1", "src", &strError)) << strError;
			for (const auto& c_rkEntry : std::filesystem::recursive_directory_iterator("src"))
				if (c_rkEntry.is_regular_file())
				{
					// Binary mode keeps the map's bytes unchanged on platforms that translate line
					// ends.
					std::ifstream kIn(c_rkEntry.path(), std::ios::binary);
					m_kWorld.AddFile(std::filesystem::relative(c_rkEntry.path(), "src").generic_string(),
					                 std::string((std::istreambuf_iterator<char>(kIn)), std::istreambuf_iterator<char>()));
				}
			// Encodes a picture in the given format and adds it to the world under the given name.
			auto Image = [this](const std::string& c_rstrName, const SRGBAImage& c_rkImage, EImageWriteFormat eFormat) {
				const std::vector<uint8_t> c_vec = WriteImage(c_rkImage, eFormat);
				m_kWorld.AddFile(c_rstrName, std::string(c_vec.begin(), c_vec.end()));
			};
			SRGBAImage kMask, kMark;
			ASSERT_TRUE(MakePattern("disc", 128, 128, &kMask));
			// Six pixels wide: the atlas test counts on half of this, 3, when it checks where a
			// point is placed.
			ASSERT_TRUE(MakePattern("disc", 6, 6, &kMark));
			const std::string c_strUI = "d:/vesk work/ui/";
			Image(c_strUI + "minimap_image_filter.dds", kMask, IMAGE_WRITE_DDS_ARGB);
			Image(c_strUI + "minimap/whitemark.png", kMark, IMAGE_WRITE_PNG);
			// A .sub file names a picture and a rectangle in it, here the whole 6 x 6 mark. The
			// picture is named without its folder and lies beside the .sub file.
			m_kWorld.AddFile(c_strUI + "minimap/whitemark.sub", WriteSubImage("whitemark.png", 0, 0, 6, 6, true));
			Image(c_strUI + "minimap/playermark.png", Solid(8, 8, 0xFFFF3030), IMAGE_WRITE_PNG);
			m_kWorld.AddFile(c_strUI + "minimap/playermark.sub", WriteSubImage("playermark.png", 0, 0, 8, 8, true));
			Image(c_strUI + "minimap/waypoint.png", Solid(6, 6, 0xFFFFFFFF), IMAGE_WRITE_PNG);
			// Fifteen names, waypoint01 to waypoint15, share one white picture, so the steps of
			// the waypoint animation look alike.
			for (int i = 1; i <= 15; ++i)
			{
				char szName[64];
				std::snprintf(szName, sizeof(szName), "minimap/waypoint%02d.sub", i);
				m_kWorld.AddFile(c_strUI + szName, WriteSubImage("waypoint.png", 0, 0, 6, 6, true));
			}
			// Four differently coloured quarters show whether the guild area is drawn flipped or
			// turned.
			Image(c_strUI + "minimap/guildarea.png", Quadrants(10, 10), IMAGE_WRITE_PNG);
			m_kWorld.AddFile(c_strUI + "minimap/guildarea01.sub", WriteSubImage("guildarea.png", 0, 0, 10, 10, true));
			ASSERT_TRUE(m_kWorld.Seal());
			// Has to be in place before Create(), so that the .sub names can be turned into
			// images.
			CResourceManager::Instance().RegisterResourceFactory("sub", NewGraphicSubImage);

			ASSERT_TRUE(m_kBackground.LoadMap("sample_a1", 25600.0f, 25600.0f, 0.0f));
			ASSERT_TRUE(m_kBackground.IsMapReady());
			// Set before anything is drawn, so that real time doesn't get into the pictures.
			m_kMiniMap.SetClock(FakeClock);
			ASSERT_TRUE(m_kMiniMap.Create());

			SMatrix kProjection, kIdentity;
			// One unit is one pixel with y growing downwards: (0, 0) is the top left corner and
			// (128, 128) the bottom right.
			MatrixOrthoOffCenter(&kProjection, 0.0f, 128.0f, 128.0f, 0.0f, -1.0f, 1.0f);
			MatrixIdentity(&kIdentity);
			STATEMANAGER.SetTransform(D3DTS_PROJECTION, &kProjection);
			STATEMANAGER.SetTransform(D3DTS_VIEW, &kIdentity);
			STATEMANAGER.SetTransform(D3DTS_WORLD, &kIdentity);
			STATEMANAGER.SetRenderState(D3DRS_ZENABLE, 0);
			STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);
			STATEMANAGER.SetRenderState(D3DRS_FOGENABLE, 0);
			STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
			// The mask and the marks need alpha blending. The collision test also relies on this
			// value and on the cull mode above when it checks what the pass restored.
			STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
			STATEMANAGER.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
			STATEMANAGER.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
		}
		void TearDown() override
		{
			// The mini-map is taken down before the map it draws from, and both before the base
			// class ends the graphics.
			m_kMiniMap.Destroy();
			m_kBackground.DestroyEnvironmentAndMap();
			rendertest::CRenderTest::TearDown();
		}

		maptest::CMapWorld m_kWorld;
		CPythonBackground  m_kBackground;
		CPythonMiniMap     m_kMiniMap;
		CFewCharacters     m_kCharacters;	// the published character source while the fixture lives
	};

	// Sets the four fields the tests vary; others, such as bPC, are set by the caller where
	// needed.
	SCharacter Character(uint32_t dwVID, float x, float y, uint8_t byType)
	{
		SCharacter k;
		k.dwVID       = dwVID;
		k.fX          = x;
		k.fY          = y;
		k.byActorType = byType;
		return k;
	}
}

TEST_F(CMiniMapRender, TheBlocksThroughTheMaskWithMarks)
{
	// The player where the four blocks meet: a quarter of each block around the centre.
	m_kCharacters.kMain = Character(1, 25600.0f, 25600.0f, 6);
	m_kCharacters.kMain.bPC = true;
	// The NPC stands 4000 units along x and the warp 5000 units back along y, so the marks can't
	// cover each other.
	m_kCharacters.vecOthers = {Character(2, 25600.0f + 4000.0f, 25600.0f, IMiniMapCharacterSource::ACTOR_NPC),
	                           Character(3, 25600.0f, 25600.0f - 5000.0f, IMiniMapCharacterSource::ACTOR_WARP)};
	m_kMiniMap.AddMark(9, 25600.0f - 3000.0f, 25600.0f + 3000.0f);
	m_kMiniMap.SetScale(2.0f);
	m_kMiniMap.Show();
	// Sorts the characters into lists by kind, which Render then draws. Two are offered but one
	// NPC is expected, as the warp isn't counted there.
	m_kMiniMap.Update(25600.0f, 25600.0f);
	ASSERT_EQ(m_kMiniMap.GetNPCPositions().size(), 1u);
	ASSERT_EQ(m_kMiniMap.GetPartyPositions().size(), 1u);

	// Cleared to black, so a pixel the mask keeps out reads as zero.
	BeginFrame(0xFF000000);
	m_kMiniMap.Render(0.0f, 0.0f);
	const rendertest::SRGBImage k = EndFrameAndCapture();
	EXPECT_TRUE(rendertest::MatchesGolden(k, "world_minimap"));
	// Outside the round mask nothing is drawn; inside, the blocks' pictures show.
	EXPECT_EQ(k.At(1, 1)[0] + k.At(1, 1)[1] + k.At(1, 1)[2], 0);
	// (40, 40) is about 34 pixels from the centre (64, 64), inside a disc of radius 64; the (1, 1)
	// checked above is about 89 away.
	EXPECT_GT(k.At(40, 40)[1], 60);
}

TEST_F(CMiniMapRender, TheAtlasWithItsPointsAndAGuildArea)
{
	m_kCharacters.kMain = Character(1, 30000.0f, 20000.0f, 6);
	ASSERT_TRUE(m_kMiniMap.LoadAtlas());
	ASSERT_TRUE(m_kMiniMap.IsAtlas());
	// The 2 x 2 blocks span 51200 units over a picture of 128 pixels, 400 units to the pixel. This
	// waypoint falls on (25, 100), and the guild area below starts at (100, 100) and is 16 pixels
	// wide.
	m_kMiniMap.AddAtlasMark(CPythonMiniMap::TYPE_WAYPOINT_MARK, 5, 10000.0f, 40000.0f, "waypoint", 0);
	m_kMiniMap.RegisterGuildArea(77, 40000, 40000, 6400, 6400);
	// Comes after the mark and the guild area are added, so that both are there when the atlas is
	// brought up to date.
	m_kMiniMap.UpdateAtlas();
	m_kMiniMap.ShowAtlas();

	BeginFrame(0xFF000000);
	m_kMiniMap.RenderAtlas(0.0f, 0.0f);
	const rendertest::SRGBImage k = EndFrameAndCapture();
	EXPECT_TRUE(rendertest::MatchesGolden(k, "world_atlas"));
	CPythonMiniMap::SMarkInfo kInfo;
	// The point is at 12800 / 400 = 32; asking one pixel further shows that the hit area has some
	// width.
	ASSERT_TRUE(m_kMiniMap.GetAtlasInfo(32.0f + 1.0f, 32.0f + 1.0f, &kInfo));	// the NPC point at (12800, 12800)
	EXPECT_EQ(kInfo.strName, "Gatekeeper");
	// The information gives the position in hundreds of units: 12800 / 100 = 128.
	EXPECT_EQ(kInfo.iX, 128);
	// The points sit on the picture less half the white mark.
	EXPECT_FLOAT_EQ(m_kMiniMap.GetAtlasImageSizeX(), 128.0f);
	ASSERT_EQ(m_kMiniMap.GetAtlasNPCMarks().size(), 1u);
	EXPECT_FLOAT_EQ(m_kMiniMap.GetAtlasNPCMarks()[0].m_fAtlasX, 32.0f - 3.0f);
	float fWidth = 0.0f, fHeight = 0.0f;
	// Scaling changes the size reported for the atlas, 128 * 2 = 256.
	m_kMiniMap.SetAtlasScale(2.0f);
	ASSERT_TRUE(m_kMiniMap.GetAtlasSize(&fWidth, &fHeight));
	EXPECT_FLOAT_EQ(fWidth, 256.0f);
}

// The collision debug pass of the sample's areas puts back what it changes and leaves lighting on.
TEST_F(CMiniMapRender, TheCollisionPassOfTheAreasRestoresItsStates)
{
	const CMapOutdoor::TAreaPtrVector& c_rvecAreas = m_kBackground.GetMapOutdoorRef().GetLoadedAreas();
	// Without this an empty list would skip the loop and the checks below would pass with nothing
	// tested.
	ASSERT_FALSE(c_rvecAreas.empty());
	// Turned off beforehand, so the value 1 expected at the end can come only from the pass.
	STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);
	STATEMANAGER.SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF123456);
	BeginFrame(0xFF000000);
	for (CArea* pkArea : c_rvecAreas)
		pkArea->RenderCollision();
	EndFrameAndCapture();
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_ALPHABLENDENABLE), 1u);
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_CULLMODE), uint32_t(D3DCULL_NONE));
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_TEXTUREFACTOR), 0xFF123456u);
	EXPECT_EQ(STATEMANAGER.GetRenderState(D3DRS_LIGHTING), 1u);
}
