// Patch geometry and water triangles, and the three level-of-detail index patterns.
#include "tests/world/TerrainTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

namespace
{
	// Twice the area (in cells) of every non-degenerate triangle of a pattern, summed.
	double CoveredCells(const std::vector<uint16_t>& c_rvec, bool bStrip)
	{
		auto Area = [](uint16_t a, uint16_t b, uint16_t c) {
			const double ax = a % 17, ay = a / 17, bx = b % 17, by = b / 17, cx = c % 17, cy = c / 17;
			return std::fabs((bx - ax) * (cy - ay) - (cx - ax) * (by - ay)) * 0.5;
		};
		double d = 0.0;
		if (bStrip)
			for (size_t i = 2; i < c_rvec.size(); ++i)
				d += Area(c_rvec[i - 2], c_rvec[i - 1], c_rvec[i]);
		else
			for (size_t i = 0; i + 2 < c_rvec.size(); i += 3)
				d += Area(c_rvec[i], c_rvec[i + 1], c_rvec[i + 2]);
		return d;
	}
}

TEST(TerrainLod, IndexPatterns)
{
	struct SCase { int iLod; size_t uCount; bool bStrip; };
	const SCase c_akCases[] = {{0, 574, true}, {1, 648, false}, {2, 552, false}};
	for (const SCase& c : c_akCases)
	{
		std::vector<uint16_t> vec;
		BuildTerrainLodIndices(c.iLod, &vec);
		EXPECT_EQ(vec.size(), c.uCount) << c.iLod;
		EXPECT_LE(vec.size(), size_t(TERRAIN_INDEX_CAPACITY));
		EXPECT_EQ(IsTerrainLodStrip(c.iLod), c.bStrip);
		const std::set<uint16_t> setUsed(vec.begin(), vec.end());
		EXPECT_LT(*setUsed.rbegin(), 289);
		// Every level keeps the 17 vertices of each patch edge: neighbours of any level meet.
		for (int k = 0; k <= 16; ++k)
		{
			EXPECT_TRUE(setUsed.count(uint16_t(k))) << "top " << k << " lod " << c.iLod;
			EXPECT_TRUE(setUsed.count(uint16_t(16 * 17 + k))) << "bottom " << k << " lod " << c.iLod;
			EXPECT_TRUE(setUsed.count(uint16_t(k * 17))) << "left " << k << " lod " << c.iLod;
			EXPECT_TRUE(setUsed.count(uint16_t(k * 17 + 16))) << "right " << k << " lod " << c.iLod;
		}
		// The triangles cover the patch's 256 cells exactly once.
		EXPECT_DOUBLE_EQ(CoveredCells(vec, c.bStrip), 256.0) << c.iLod;
	}
}

TEST(TerrainLod, GroupOrderAndJoins)
{
	std::vector<uint16_t> vec;
	BuildTerrainLodIndices(0, &vec);
	// Row 0 left to right, the doubled join, then row 1 from its right end.
	EXPECT_EQ(std::vector<uint16_t>(vec.begin(), vec.begin() + 4), (std::vector<uint16_t>{0, 17, 1, 18}));
	EXPECT_EQ(std::vector<uint16_t>(vec.begin() + 32, vec.begin() + 40), (std::vector<uint16_t>{16, 33, 33, 33, 50, 33, 49, 32}));
	BuildTerrainLodIndices(1, &vec);
	// The first group is the top-left corner fan, the second a top-edge fan at column 2.
	EXPECT_EQ(std::vector<uint16_t>(vec.begin(), vec.begin() + 6), (std::vector<uint16_t>{0, 17, 18, 17, 34, 18}));
	EXPECT_EQ(std::vector<uint16_t>(vec.begin() + 18, vec.begin() + 21), (std::vector<uint16_t>{2, 36, 20}));
	BuildTerrainLodIndices(2, &vec);
	EXPECT_EQ(std::vector<uint16_t>(vec.begin(), vec.begin() + 3), (std::vector<uint16_t>{0, 17, 18}));
}

namespace
{
	class TerrainPatchBuild : public testing::Test
	{
	protected:
		void SetUp() override { CTerrain::SetTextureSet(&m_kSet); }
		void TearDown() override { CTerrain::SetTextureSet(nullptr); }
		CUldaPackManager        m_kPacks;
		k4test::CFakeTextureSet m_kSet{4};
	};
}

TEST_F(TerrainPatchBuild, VerticesBoundsAndType)
{
	k4map::STerrainBlockDesc kDesc;
	kDesc.fnHeight = [](int sx, int sy) { return uint16_t(sx + 2 * sy); };
	auto pkTerrain = k4test::LoadTestBlock(1, 2, kDesc, 2.0f);
	ASSERT_TRUE(pkTerrain);
	CTerrainPatch* pkPatch = pkTerrain->GetTerrainPatchPtr(3, 5);
	ASSERT_NE(pkPatch, nullptr);
	EXPECT_FALSE(pkPatch->IsNeedUpdate());
	EXPECT_EQ(pkPatch->GetMinX(), 25600.0f + 3 * 3200.0f);
	EXPECT_EQ(pkPatch->GetMaxX(), 25600.0f + 4 * 3200.0f);
	EXPECT_EQ(pkPatch->GetMinY(), 51200.0f + 5 * 3200.0f);
	const std::span<const SPatchVertex> c_rvec = pkPatch->GetVertices();
	ASSERT_EQ(c_rvec.size(), 289u);
	// Vertex (column 2, row 1) of the patch is block vertex (50, 81) = sample (51, 82).
	const SPatchVertex& v = c_rvec[1 * 17 + 2];
	EXPECT_EQ(v.x, 25600.0f + 3 * 3200.0f + 400.0f);
	EXPECT_EQ(v.y, -(51200.0f + 5 * 3200.0f + 200.0f));
	EXPECT_EQ(v.z, float(51 + 2 * 82) * 2.0f);
	EXPECT_EQ(pkPatch->GetMinZ(), c_rvec.front().z);
	EXPECT_EQ(pkPatch->GetMaxZ(), c_rvec.back().z);
	EXPECT_EQ(pkPatch->GetType(), CTerrainPatch::PATCH_TYPE_PLAIN);
	EXPECT_FALSE(pkPatch->IsWaterExist());	// no water layer: no buffer, no faces
	EXPECT_EQ(pkPatch->GetWaterFaceCount(), 0u);

	// A steep slope: the normals' z fall below 0.5.
	kDesc.fnHeight = [](int sx, int) { return uint16_t(sx * 400); };
	pkTerrain = k4test::LoadTestBlock(0, 0, kDesc, 1.0f);
	EXPECT_EQ(pkTerrain->GetTerrainPatchPtr(0, 0)->GetType(), CTerrainPatch::PATCH_TYPE_CLIFF);
	kDesc.fnHeight = [](int sx, int) { return uint16_t(sx * 150); };	// normal z about 0.8: medium
	pkTerrain = k4test::LoadTestBlock(0, 1, kDesc, 1.0f);
	EXPECT_EQ(pkTerrain->GetTerrainPatchPtr(0, 0)->GetType(), CTerrainPatch::PATCH_TYPE_HILL);
}

TEST_F(TerrainPatchBuild, WaterTrianglesWhereTheLayerIsBelowTheCount)
{
	k4map::STerrainBlockDesc kDesc;
	kDesc.fnHeight        = [](int, int) { return uint16_t(100); };
	kDesc.vecWaterHeights = {250, 50};	// layer 1 lies below the ground
	// Patch (0, 0): cell (1, 1) under layer 0, cell (2, 1) under layer 1, cell (3, 1) under layer
	// 2 (the count); patch (1, 0) cell (16, 0) under layer 0.
	kDesc.vecWater = {{1, 1, 1, 1, 0}, {2, 1, 2, 1, 1}, {3, 1, 3, 1, 2}, {16, 0, 16, 0, 0}};
	auto pkTerrain = k4test::LoadTestBlock(0, 0, kDesc, 2.0f);
	ASSERT_TRUE(pkTerrain);
	const CTerrainPatch* c_pkPatch = pkTerrain->GetTerrainPatchPtr(0, 0);
	EXPECT_TRUE(c_pkPatch->IsWaterExist());
	EXPECT_EQ(c_pkPatch->GetWaterFaceCount(), 2u);
	const std::vector<SWaterVertex>& c_rvec = c_pkPatch->GetWaterVertices();
	ASSERT_EQ(c_rvec.size(), 6u);
	// Depth = 250 x 2 - 100 x 2 = 300 of the limit 400: alpha floor(0.75 x 255) = 191.
	for (const SWaterVertex& w : c_rvec)
	{
		EXPECT_EQ(w.z, 500.0f);
		EXPECT_EQ(w.dwDiffuse, 191u << 24 | 0xFFFFFF);
	}
	EXPECT_EQ(c_rvec[0].x, 200.0f);
	EXPECT_EQ(c_rvec[0].y, -200.0f);
	EXPECT_EQ(c_rvec[1].y, -400.0f);
	EXPECT_EQ(c_rvec[2].x, 400.0f);
	EXPECT_EQ(c_rvec[5].x, 400.0f);
	EXPECT_EQ(c_rvec[5].y, -400.0f);
	EXPECT_EQ(pkTerrain->GetTerrainPatchPtr(1, 0)->GetWaterFaceCount(), 2u);
	EXPECT_EQ(pkTerrain->GetTerrainPatchPtr(2, 0)->GetWaterFaceCount(), 0u);
}

TEST(TerrainPatchProxy, ClearAndWaterFaces)
{
	CTerrainPatchProxy kProxy;
	kProxy.SetUsed(true);
	kProxy.SetPatchNum(5);
	kProxy.SetTerrainNum(4);
	kProxy.Clear();
	EXPECT_FALSE(kProxy.isUsed());
	EXPECT_EQ(kProxy.GetPatchNum(), 0);
	EXPECT_EQ(kProxy.GetTerrainNum(), 255);
	EXPECT_EQ(kProxy.GetTerrainPatchPtr(), nullptr);
	EXPECT_EQ(kProxy.GetWaterFaceCount(), 0u);
}

TEST(TerrainLod, WireframeOutlinesEveryTriangleEdgeOnce)
{
	struct SCase { int iLod; size_t uEdges; };
	// LOD 0: 272 row edges, 272 column edges and a diagonal per cell.
	const SCase c_akCases[] = {{0, 272 + 272 + 256}, {1, 0}, {2, 0}};
	for (const SCase& c : c_akCases)
	{
		std::vector<uint16_t> vecLines;
		BuildTerrainLodLineIndices(c.iLod, &vecLines);
		ASSERT_EQ(vecLines.size() % 2, 0u);
		std::set<std::pair<uint16_t, uint16_t>> setEdges;
		for (size_t i = 0; i < vecLines.size(); i += 2)
		{
			EXPECT_NE(vecLines[i], vecLines[i + 1]);
			setEdges.emplace(vecLines[i], vecLines[i + 1]);
		}
		EXPECT_EQ(setEdges.size(), vecLines.size() / 2) << c.iLod;	// no edge twice
		if (c.uEdges)
		{
			EXPECT_EQ(setEdges.size(), c.uEdges);
		}
		// The patch border is outlined in full at every level: its 64 unit edges.
		size_t uBorder = 0;
		for (const auto& e : setEdges)
		{
			const int r0 = e.first / 17, c0 = e.first % 17, r1 = e.second / 17, c1 = e.second % 17;
			const bool bUnit = (r0 == r1 && std::abs(c0 - c1) == 1) || (c0 == c1 && std::abs(r0 - r1) == 1);
			const bool bOnBorder = (r0 == r1 && (r0 == 0 || r0 == 16)) || (c0 == c1 && (c0 == 0 || c0 == 16));
			uBorder += bUnit && bOnBorder;
		}
		EXPECT_EQ(uBorder, 64u) << c.iLod;
	}
}
