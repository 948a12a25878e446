// Block streaming: the 3 x 3 loads, the slots, far blocks and the slow deletion (fake clock).
#include "tests/world/MapTestSupport.h"
#include "tools/k4map/MapWriter.h"
#include "world/Area.h"
#include "world/MapOutdoor.h"
#include "world/Terrain.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
	// The tests move this by hand, so a garbage period passes only when a step adds to it, not
	// with real time.
	uint32_t s_dwNow = 0;
	uint32_t FakeClock() { return s_dwNow; }

	// A block is eight patches wide (25600 / 3200), so patch columns inside a block run from 0 to
	// 7.
	const float c_fBlock = 25600.0f;
	const float c_fPatch = 3200.0f;

	// A map of iX x iY blocks whose folders hold only their "AreaProperty.txt".
	class MapStream : public testing::Test
	{
	protected:
		// The clock and the garbage timer are static in CMapOutdoor and outlive any single map, so
		// each test starts them afresh here and TearDown puts them back.
		void SetUp() override
		{
			s_dwNow = 1000;
			CMapOutdoor::SetGarbageClock(FakeClock);
			CMapOutdoor::ResetGarbageTimer();
		}

		void TearDown() override
		{
			// The map goes while the fake clock is still installed. The timer is reset last, so
			// that no time taken from the fake clock reaches the next test.
			m_pkMap.reset();
			CMapOutdoor::SetGarbageClock(nullptr);
			CMapOutdoor::ResetGarbageTimer();
		}

		void Build(int iX, int iY)
		{
			MapWriter::SMapSetting kSetting;
			kSetting.iMapSizeX     = iX;
			kSetting.iMapSizeY     = iY;
			kSetting.iViewRadius   = 32;
			kSetting.strTextureSet = "stream.txt";
			m_kWorld.AddFile("textureset/stream.txt", MapWriter::TextureSetText({}));
			m_kWorld.AddFile("maps/stream/setting.txt", MapWriter::SettingText(kSetting));
			for (int x = 0; x < iX; ++x)
				for (int y = 0; y < iY; ++y)
					m_kWorld.AddFile(MapWriter::BlockFolder("maps/stream", unsigned(x), unsigned(y)) + "AreaProperty.txt",
					                 MapWriter::AreaPropertyText("block"));
			ASSERT_TRUE(m_kWorld.Seal());
			m_pkMap = std::make_unique<CMapOutdoor>();
			m_pkMap->SetName("maps\\stream");
		}

		void Load(float x, float y)
		{
			// The captured error lines are dropped, as the blocks lack their other files. A failed
			// ASSERT ends only the lambda, so the timer reset below still runs.
			maptest::ErrorsOf([&] { ASSERT_TRUE(m_pkMap->Load(x, y, 0.0f)); });
			// Load's Destroy took the garbage time: start the periods from the fake clock.
			CMapOutdoor::ResetGarbageTimer();
		}

		void Walk(float x, float y) { maptest::ErrorsOf([&] { m_pkMap->Update(x, y, 0.0f); }); }

		// The set ignores the order of the vector and merges blocks of one column, so it names
		// single blocks only on maps one block high.
		static std::set<int> Columns(const std::vector<CTerrain*>& c_rvec)
		{
			std::set<int> k;
			for (CTerrain* p : c_rvec)
				k.insert(p->GetX());
			return k;
		}

		static std::set<int> AreaColumns(const std::vector<CArea*>& c_rvec)
		{
			std::set<int> k;
			for (CArea* p : c_rvec)
			{
				uint16_t x, y;
				p->GetCoordinate(&x, &y);
				k.insert(x);
			}
			return k;
		}

		// Walks from block 0 to block 11 of a 12 x 1 map and back into block 5, at patch column iColumn.
		void WalkOutAndBack(int iColumn)
		{
			Build(12, 1);
			Load(100.0f, -100.0f);
			// Load in block 0 brought blocks 0 and 1. Each step then adds the next eastern
			// neighbour: x = 1 loads block 2, and x = 10 loads block 11.
			for (int x = 1; x < 12; ++x)
				Walk(float(x) * c_fBlock + 100.0f, -100.0f);
			// Walking east in patch column 0 only ever releases blocks east of the player: none.
			ASSERT_EQ(m_pkMap->GetLoadedTerrains().size(), 12u);
			ASSERT_TRUE(m_pkMap->GetGarbageTerrains().empty());
			// One jump back into block 5: its neighbours are loaded, the new patch collects.
			Walk(5.0f * c_fBlock + float(iColumn) * c_fPatch + 100.0f, -100.0f);
		}

		maptest::CMapWorld           m_kWorld;
		std::unique_ptr<CMapOutdoor> m_pkMap;
	};
}

TEST_F(MapStream, AOneByOneMapLoadsOneBlockIntoTheMiddleSlot)
{
	Build(1, 1);
	Load(25500.0f, -25500.0f);
	EXPECT_EQ(m_pkMap->GetLoadedTerrains().size(), 1u);
	EXPECT_EQ(m_pkMap->GetLoadedAreas().size(), 1u);
	// The slots are the 3 x 3 blocks around the player's block, so slot 4 is the player's own. Its
	// eight neighbours lie outside a 1 x 1 map, and their slots answer false.
	for (uint8_t i = 0; i < 9; ++i)
	{
		CTerrain* pkTerrain = nullptr;
		CArea*    pkArea    = nullptr;
		EXPECT_EQ(m_pkMap->GetTerrainPointer(i, &pkTerrain), i == 4) << int(i);
		EXPECT_EQ(m_pkMap->GetAreaPointer(i, &pkArea), i == 4) << int(i);
	}
	CTerrain* pkTerrain = nullptr;
	EXPECT_FALSE(m_pkMap->GetTerrainPointer(9, &pkTerrain));
	EXPECT_EQ(pkTerrain, nullptr);

	// A position outside the map is clamped to the border block and loads nothing new.
	Walk(90000.0f, 90000.0f);
	EXPECT_EQ(m_pkMap->GetLoadedTerrains().size(), 1u);
	int16_t sX, sY;
	m_pkMap->GetCurrentBlock(&sX, &sY);
	EXPECT_EQ(sX, 0);
	EXPECT_EQ(sY, 0);
	EXPECT_TRUE(m_pkMap->IsHeightCacheEnabled());
}

TEST_F(MapStream, SlotsAndTheSignOfY)
{
	Build(4, 4);
	Load(1.5f * c_fBlock, -1.5f * c_fBlock);
	EXPECT_EQ(m_pkMap->GetLoadedTerrains().size(), 9u);
	uint8_t byNum = 0;
	struct SCase
	{
		int  x, y;
		bool bValid;
		int  iSlot;
	};
	// With the player in block (1, 1) the slot is y * 3 + x: block (2, 0) gives 0 * 3 + 2 = 2 and
	// (0, 2) gives 2 * 3 + 0 = 6. A block two or more away on either axis has no slot. Row -1 is
	// refused as well, since only world positions drop the sign of y, not block coordinates. The
	// slot in a refused row is not read.
	const SCase c_akCases[] = {{0, 0, true, 0}, {1, 1, true, 4}, {2, 2, true, 8}, {2, 0, true, 2}, {0, 2, true, 6},
	                           {3, 1, false, 0}, {1, 3, false, 0}, {-2, 1, false, 0}, {4, 4, false, 0}, {1, 0, true, 1}, {1, -1, false, 0}};
	for (const SCase& c_rk : c_akCases)
	{
		EXPECT_EQ(m_pkMap->GetTerrainNumFromCoord(c_rk.x, c_rk.y, &byNum), c_rk.bValid) << c_rk.x << ", " << c_rk.y;
		if (c_rk.bValid)
		{
			EXPECT_EQ(byNum, c_rk.iSlot) << c_rk.x << ", " << c_rk.y;
		}
	}
	CTerrain* pkTerrain = nullptr;
	ASSERT_TRUE(m_pkMap->GetTerrainPointer(8, &pkTerrain));
	EXPECT_EQ(pkTerrain->GetX(), 2);
	EXPECT_EQ(pkTerrain->GetY(), 2);

	// Positive and negative y name the same block.
	Walk(1.5f * c_fBlock, 1.5f * c_fBlock);
	int16_t sX, sY;
	m_pkMap->GetCurrentBlock(&sX, &sY);
	EXPECT_EQ(sY, 1);
	EXPECT_EQ(m_pkMap->GetLoadedTerrains().size(), 9u);
	// Two blocks away: no slot, terrain height 0.
	EXPECT_FLOAT_EQ(m_pkMap->GetTerrainHeight(3.5f * c_fBlock, -3.5f * c_fBlock), 0.0f);
}

TEST_F(MapStream, MovingInsideABlockNeverLoadsAndAPatchChangeRecomputes)
{
	Build(3, 3);
	Load(1.5f * c_fBlock, -1.5f * c_fBlock);
	const size_t c_uCreated = m_pkMap->GetLoadedTerrains().size();
	int32_t lX, lY;
	m_pkMap->GetCenterPatch(&lX, &lY);
	EXPECT_EQ(lX, 4);
	// The centre patch counts within the block: 12800 / 3200 = 4 before the step, and 16100 / 3200
	// = 5.03, so 5, after it. The player is still in block 1, so no load is due.
	Walk(1.5f * c_fBlock + 3300.0f, -1.5f * c_fBlock);
	m_pkMap->GetCenterPatch(&lX, &lY);
	EXPECT_EQ(lX, 5);
	EXPECT_EQ(lY, 4);
	EXPECT_EQ(m_pkMap->GetLoadedTerrains().size(), c_uCreated);
	EXPECT_TRUE(m_pkMap->GetGarbageTerrains().empty()) << "nine blocks never collect";
}

// Patch column 4 begins at cell 64, at 16 cells a patch. From there the collection releases blocks
// more than one east of the player (7 and up) and leaves 0 to 3 loaded, although they are just as
// far out.
TEST_F(MapStream, CellSixtyFourReleasesTheEastSide)
{
	WalkOutAndBack(4);
	EXPECT_EQ(Columns(m_pkMap->GetGarbageTerrains()), std::set<int>({7, 8, 9, 10, 11}));
	EXPECT_EQ(Columns(m_pkMap->GetLoadedTerrains()), std::set<int>({0, 1, 2, 3, 4, 5, 6}));
	EXPECT_EQ(AreaColumns(m_pkMap->GetGarbageAreas()), std::set<int>({7, 8, 9, 10, 11}));
}

// One patch further the side flips: blocks below 4 go and 7 to 11 stay. Blocks 4 to 6, the
// player's and its neighbours, survive either way.
TEST_F(MapStream, CellEightyReleasesTheWestSide)
{
	WalkOutAndBack(5);
	EXPECT_EQ(Columns(m_pkMap->GetGarbageTerrains()), std::set<int>({0, 1, 2, 3}));
	EXPECT_EQ(Columns(m_pkMap->GetLoadedTerrains()), std::set<int>({4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(MapStream, GarbageGoesOneBlockPerPeriodTerrainFirst)
{
	WalkOutAndBack(5);
	ASSERT_EQ(m_pkMap->GetGarbageTerrains().size(), 4u);
	ASSERT_EQ(m_pkMap->GetGarbageAreas().size(), 4u);
	const float c_fX = 5.0f * c_fBlock + 5.0f * c_fPatch + 100.0f;
	Walk(c_fX, -100.0f);	// takes the time
	struct SStep
	{
		uint32_t dwAdvance;
		size_t   uTerrains, uAreas;
	};
	// A deletion needs more than 60000 since the last one: exactly 60000 changes nothing, and one
	// more tick removes a terrain and restarts the period. Areas wait until the fourth terrain is
	// gone. The steps of 30000 and 30001 show that time adds up over several updates.
	const SStep c_akSteps[] = {{60000, 4, 4}, {1, 3, 4}, {60000, 3, 4}, {1, 2, 4}, {60001, 1, 4}, {60001, 0, 4}, {60001, 0, 3},
	                           {60001, 0, 2}, {30000, 0, 2}, {30001, 0, 1}, {60001, 0, 0}};
	for (size_t i = 0; i < std::size(c_akSteps); ++i)
	{
		// The position never changes here, so no new collection runs and the lists shrink through
		// the clock alone.
		s_dwNow += c_akSteps[i].dwAdvance;
		Walk(c_fX, -100.0f);
		EXPECT_EQ(m_pkMap->GetGarbageTerrains().size(), c_akSteps[i].uTerrains) << "step " << i;
		EXPECT_EQ(m_pkMap->GetGarbageAreas().size(), c_akSteps[i].uAreas) << "step " << i;
	}
}

TEST_F(MapStream, ASecondCollectionFlushesTheGarbageFirst)
{
	WalkOutAndBack(5);
	ASSERT_EQ(m_pkMap->GetGarbageTerrains().size(), 4u);
	// Into block 3, column 4: blocks 2 and 3 load afresh (garbage is never revived), ten are loaded,
	// so the old garbage is deleted at once and the east side goes.
	Walk(3.0f * c_fBlock + 4.0f * c_fPatch + 100.0f, -100.0f);
	// Blocks 0 to 3 would still be listed beside 5 to 11 if the old garbage had been kept.
	EXPECT_EQ(Columns(m_pkMap->GetGarbageTerrains()), std::set<int>({5, 6, 7, 8, 9, 10, 11}));
	EXPECT_EQ(Columns(m_pkMap->GetLoadedTerrains()), std::set<int>({2, 3, 4}));
}

TEST_F(MapStream, TerrainCounts)
{
	CMapOutdoor kMap;
	// Each axis accepts 1 to 256. One bad axis refuses the whole call, and the count keeps its
	// initial 0.
	const std::pair<int, int> c_akRefused[] = {{0, 1}, {1, 0}, {-1, 5}, {257, 1}, {1, 300}};
	for (const auto& c_rk : c_akRefused)
		EXPECT_FALSE(kMap.SetTerrainCount(c_rk.first, c_rk.second)) << c_rk.first << ", " << c_rk.second;
	int16_t sX, sY;
	kMap.GetTerrainCount(&sX, &sY);
	EXPECT_EQ(sX, 0);
	EXPECT_TRUE(kMap.SetTerrainCount(256, 1));
	kMap.GetTerrainCount(&sX, &sY);
	EXPECT_EQ(sX, 256);
	EXPECT_EQ(sY, 1);
}

TEST_F(MapStream, DestroyReturnsEveryBlock)
{
	Build(3, 3);
	Load(1.5f * c_fBlock, -1.5f * c_fBlock);
	m_pkMap->Destroy();
	EXPECT_TRUE(m_pkMap->GetLoadedTerrains().empty());
	EXPECT_TRUE(m_pkMap->GetLoadedAreas().empty());
	CTerrain* pkTerrain = nullptr;
	EXPECT_FALSE(m_pkMap->GetTerrainPointer(4, &pkTerrain));
	// The same object can be loaded again after Destroy. In corner block (0, 0) only 2 x 2 of the
	// nine blocks lie inside the map, hence four.
	Load(0.5f * c_fBlock, -0.5f * c_fBlock);
	EXPECT_EQ(m_pkMap->GetLoadedTerrains().size(), 4u);
}
