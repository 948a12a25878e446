// The terrain pass without a device: patch proxies bound around the player, the quadtree and its
// collection, level-of-detail steps, the window-level queries and the guild-area masks.
#include "tests/world/TerrainTestSupport.h"

#include "graphics/Frustum.h"
#include "graphics/StateManager.h"
#include "world/TerrainPass.h"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <set>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	// Nine blocks around block (1, 1) of a 3 x 3 map (heights 0 unless a block is loaded).
	class TerrainWindow : public testing::Test
	{
	protected:
		// Runs before every test, so each one starts with nine flat blocks and can replace or
		// remove some without affecting the next.
		void SetUp() override
		{
			CTerrain::SetTextureSet(&m_kSet);
			for (int i = 0; i < 9; ++i)
				Place(i);
		}
		// The texture set is registered through a static call and lives in this fixture, so the
		// registration must be cleared before the fixture and its m_kSet are destroyed.
		void TearDown() override { CTerrain::SetTextureSet(nullptr); }

		// Fills one slot, replacing the block already there. Without a description the block is
		// put together by hand and stays flat; with one, LoadTestBlock builds it from the
		// description.
		void Place(int iSlot, const k4map::STerrainBlockDesc* c_pkDesc = nullptr)
		{
			// Slots run row by row: slot 5 gives bx = 2, by = 1, and the centre block (1, 1) is
			// slot 4.
			const int bx = iSlot % 3, by = iSlot / 3;
			if (c_pkDesc)
				m_apkBlocks[iSlot] = k4test::LoadTestBlock(bx, by, *c_pkDesc);
			else
			{
				m_apkBlocks[iSlot] = std::make_unique<CTerrain>();
				m_apkBlocks[iSlot]->SetCoordinate(uint16_t(bx), uint16_t(by));
				m_apkBlocks[iSlot]->BuildPatches();
				m_apkBlocks[iSlot]->SetReady(true);
			}
			// Assigning to the owning pointer destroyed the previous block, so the raw slot must
			// be refreshed here or it would dangle.
			m_apkSlots[iSlot] = m_apkBlocks[iSlot].get();
		}
		void Remove(int iSlot)
		{
			// The slot is cleared before its block is destroyed, so it never points at a dead
			// block. A null slot stands for a block that is not loaded.
			m_apkSlots[iSlot] = nullptr;
			m_apkBlocks[iSlot].reset();
		}
		// The window refers to the slot array instead of copying it, so a window taken earlier
		// sees later Place and Remove calls.
		STerrainWindow Window() const { return STerrainWindow{m_apkSlots, 1, 1, 3, 3}; }

		CUldaPackManager          m_kPacks;
		k4test::CFakeTextureSet   m_kSet{4};
		// Owns the blocks. Declared after m_kSet, so the blocks are destroyed before the texture
		// set.
		std::unique_ptr<CTerrain> m_apkBlocks[9];
		// Non-owning view of m_apkBlocks in the form STerrainWindow takes; both arrays must change
		// together.
		CTerrain*                 m_apkSlots[9] = {};
	};
}

TEST_F(TerrainWindow, ProxySideAndQuadTreeShape)
{
	CTerrainPass kPass;
	CaptureStderr();	// no device: the index buffers fail, their patterns stay counted
	kPass.CreatePatchProxyList(128);
	GetCapturedStderr();
	// The side fits 2 * R / 16 + 2, with 16 cells to a patch: 256 / 16 + 2 = 18. The other tests
	// follow the same rule: 48 gives 8, 40 gives 7 and 32 gives 6.
	EXPECT_EQ(kPass.GetPatchProxySide(), 18);
	EXPECT_EQ(kPass.GetIndexCount(0), 574u);
	EXPECT_EQ(kPass.GetIndexCount(1), 648u);
	EXPECT_EQ(kPass.GetIndexCount(2), 552u);
	uint32_t uPrim = 0;
	int32_t  iType = 0;
	kPass.SelectIndexBuffer(0, &uPrim, &iType);
	// A strip of n indices draws n - 2 triangles: 574 - 2 = 572.
	EXPECT_EQ(uPrim, 572u);
	EXPECT_EQ(iType, D3DPT_TRIANGLESTRIP);
	kPass.SelectIndexBuffer(2, &uPrim, &iType);
	// A list uses three indices for each triangle: 552 / 3 = 184.
	EXPECT_EQ(uPrim, 184u);
	EXPECT_EQ(iType, D3DPT_TRIANGLELIST);

	ASSERT_TRUE(kPass.BuildQuadTree());
	const CTerrainQuadtreeNode* c_pkRoot = kPass.GetRootNode();
	EXPECT_EQ(c_pkRoot->Size, 18);
	EXPECT_EQ(c_pkRoot->NW_Node->Size, 9);
	// An odd side splits unevenly: 9 becomes 4 in the north-west and 5 to the east, so no row or
	// column is lost.
	EXPECT_EQ(c_pkRoot->NW_Node->NW_Node->Size, 4);
	EXPECT_EQ(c_pkRoot->NW_Node->NE_Node->Size, 5);
	std::vector<const CTerrainQuadtreeNode*> vecLeaves;
	CollectQuadTreeLeaves(c_pkRoot, &vecLeaves);
	std::set<int32_t> setProxies;
	for (const CTerrainQuadtreeNode* c_pk : vecLeaves)
		setProxies.insert(c_pk->PatchNum);
	// One leaf for each proxy: 18 * 18 = 324. The set of the same size then rules out a proxy that
	// appears twice while another is missing.
	EXPECT_EQ(vecLeaves.size(), 324u);
	EXPECT_EQ(setProxies.size(), 324u);	// every proxy once

	CTerrainPass kEmpty;
	CaptureStderr();
	// The tree takes its size from the proxy list, so building it before CreatePatchProxyList must
	// fail and say so.
	EXPECT_FALSE(kEmpty.BuildQuadTree());
	EXPECT_NE(GetCapturedStderr().find("MapOutdoor::BuildQuadTree : m_wPatchCount is zero"), std::string::npos);
}

TEST_F(TerrainWindow, ProxiesBindThePatchesAroundThePlayer)
{
	struct SColumn { uint8_t bySlotColumn; int iPatchColumn; };	// slot column 9: unused
	struct SCase { int32_t R; std::vector<SColumn> vecColumns; };
	// With the player in patch column 0, a radius of 48 cells reaches three patches each way:
	// columns 5 to 7 of the left block and 0 to 2 of the centre. A radius of 40 ends inside the
	// outer patches and so touches the same six columns. The rest of the side, two proxies or one,
	// stays unbound.
	const SCase c_akCases[] = {
		{48, {{0, 5}, {0, 6}, {0, 7}, {1, 0}, {1, 1}, {1, 2}, {9, 0}, {9, 0}}},
		{40, {{0, 5}, {0, 6}, {0, 7}, {1, 0}, {1, 1}, {1, 2}, {9, 0}}},
	};
	for (const SCase& c : c_akCases)
	{
		CTerrainPass kPass;
		CaptureStderr();
		kPass.CreatePatchProxyList(c.R);
		GetCapturedStderr();
		ASSERT_EQ(size_t(kPass.GetPatchProxySide()), c.vecColumns.size()) << c.R;
		ASSERT_TRUE(kPass.BuildQuadTree());
		kPass.UpdateVisiblePatches(0, 64, Window());	// patch column 0, row 4 of the centre block
		const int32_t iSide = kPass.GetPatchProxySide();
		for (int32_t j = 0; j < iSide; ++j)
		{
			// Proxies are stored row by row, iSide to a row, so j + 2 * iSide walks along the
			// third row.
			const CTerrainPatchProxy& rk = kPass.GetPatchProxies()[j + 2 * iSide];	// a row inside the centre block row
			const SColumn&            e  = c.vecColumns[size_t(j)];
			if (e.bySlotColumn == 9)
			{
				EXPECT_FALSE(rk.isUsed()) << c.R << " column " << j;
				continue;
			}
			ASSERT_TRUE(rk.isUsed()) << c.R << " column " << j;
			// Slots 3 to 5 form the middle row of the window, so slot column 0 is the block to the
			// left and 1 is the centre.
			EXPECT_EQ(rk.GetTerrainNum(), 3 + e.bySlotColumn) << j;
			// Patch numbers run row by row with 8 to a row, so the remainder by 8 is the column
			// whatever the row.
			EXPECT_EQ(rk.GetPatchNum() % 8, e.iPatchColumn) << j;
			EXPECT_EQ(rk.GetTerrainPatchPtr(), m_apkSlots[3 + e.bySlotColumn]->GetTerrainPatchPtr(rk.GetPatchNum()));
		}
	}
}

TEST_F(TerrainWindow, ProxyRectanglesAndMissingBlocks)
{
	CTerrainPass kPass;
	CaptureStderr();
	kPass.CreatePatchProxyList(128);
	GetCapturedStderr();
	// The rectangle is in cells relative to the corner of the centre block, so negative values
	// reach into the block to the left or above.
	kPass.SetPatchProxy(0, -16, 0, 0, 16, Window());
	const CTerrainPatchProxy& rk = kPass.GetPatchProxies()[0];
	EXPECT_TRUE(rk.isUsed());
	EXPECT_EQ(rk.GetTerrainNum(), 3);	// row 1, column 0
	EXPECT_EQ(rk.GetPatchNum(), 7);		// patch column 7 of the block to the left
	// Cell 128 is one full block (8 patches of 16 cells) past the corner, so this is the first
	// patch of the diagonal neighbour (2, 2), slot 2 * 3 + 2 = 8.
	kPass.SetPatchProxy(1, 128, 128, 144, 144, Window());
	EXPECT_EQ(kPass.GetPatchProxies()[1].GetTerrainNum(), 8);
	EXPECT_EQ(kPass.GetPatchProxies()[1].GetPatchNum(), 0);

	Remove(3);
	// Starts from a cleared proxy, so the slot number checked below can only come from the call
	// that follows.
	kPass.GetPatchProxies()[2].Clear();
	kPass.SetPatchProxy(2, -16, 0, 0, 16, Window());
	EXPECT_FALSE(kPass.GetPatchProxies()[2].isUsed());
	EXPECT_EQ(kPass.GetPatchProxies()[2].GetTerrainNum(), 3);	// kept even without the block
}

TEST_F(TerrainWindow, QuadTreeBounds)
{
	CTerrainPass kPass;
	CaptureStderr();
	kPass.CreatePatchProxyList(32);	// side 6
	GetCapturedStderr();
	ASSERT_TRUE(kPass.BuildQuadTree());
	// Nothing bound: every node is a point at the origin.
	UpdateQuadTreeBounds(const_cast<CTerrainQuadtreeNode*>(kPass.GetRootNode()), kPass.GetPatchProxies(), 6);
	EXPECT_EQ(kPass.GetRootNode()->center, SVector3(0, 0, 0));
	EXPECT_EQ(kPass.GetRootNode()->radius, 0.0f);
	kPass.UpdateVisiblePatches(64, 64, Window());
	// The bound window is patches 2..5 of the centre block: x 25600 + 6400 .. 25600 + 19200.
	const CTerrainQuadtreeNode* c_pkRoot = kPass.GetRootNode();
	// The bounds run from 32000 to 44800, so the middle is 38400. Half the side is 6400, and on
	// flat ground the radius is half the diagonal, 6400 * sqrt(2).
	EXPECT_FLOAT_EQ(c_pkRoot->center.x, 25600.0f + 12800.0f);
	EXPECT_FLOAT_EQ(c_pkRoot->center.y, 25600.0f + 12800.0f);	// map y
	EXPECT_FLOAT_EQ(c_pkRoot->radius, std::sqrt(2.0f) * 6400.0f);
}

// The steps lie at R * 100 and R * 150 units and include the limit itself: 12800 is already LOD 1.
// The level rises by at most one from entry to entry, so the result depends on the order of the
// list; the cases give the keys in ascending order.
TEST(TerrainLodSteps, OneStepPerPatchNeverBack)
{
	struct SCase { int32_t R; std::vector<float> vecKeys; std::vector<uint8_t> vecLods; };
	const SCase c_akCases[] = {
		{128, {0, 12799, 12800, 19199, 19200, 30000}, {0, 0, 1, 1, 2, 2}},	// LOD 1 at 12800, LOD 2 at 19200
		{128, {20000, 20001, 25000}, {1, 2, 2}},							// the first beyond t2 only reaches LOD 1
		{64, {6400, 6400, 9600}, {1, 1, 2}},
		{128, {}, {}},
	};
	for (const SCase& c : c_akCases)
	{
		std::vector<TTerrainRenderEntry> vec;
		for (size_t i = 0; i < c.vecKeys.size(); ++i)
			vec.emplace_back(c.vecKeys[i], uint32_t(i));
		std::vector<uint8_t> vecLods;
		ComputeTerrainLods(vec, c.R, &vecLods);
		EXPECT_EQ(vecLods, c.vecLods) << c.R;
	}
}

// Compares the tree walk with a direct test of each leaf, from two sides: a leaf whose sphere is
// outside must not be collected, and a leaf whose centre is inside must be. Leaves that only touch
// the edge of the view are left open, as the spheres of their parents may decide differently.
TEST_F(TerrainWindow, CollectionAgreesWithTestingEveryProxy)
{
	CTerrainPass kPass;
	CaptureStderr();
	kPass.CreatePatchProxyList(128);
	GetCapturedStderr();
	ASSERT_TRUE(kPass.BuildQuadTree());
	kPass.UpdateVisiblePatches(64, 64, Window());
	// A camera above the centre block looking north-east and down.
	SMatrix kView, kProjection, kViewProj;
	// The middle of block (1, 1), 25600 + 12800 = 38400, which matches cell (64, 64) passed above.
	// World y is negative where map y is positive.
	const SVector3 kEye(38400.0f, -38400.0f, 3000.0f);
	MatrixLookAt(&kView, kEye, SVector3(50000.0f, -20000.0f, 0.0f), SVector3(0, 0, 1));
	MatrixPerspectiveFov(&kProjection, 0.8f, 1.333f, 100.0f, 40000.0f);
	MatrixMultiply(&kViewProj, kView, kProjection);
	CFrustum kFrustum;
	kFrustum.BuildViewFrustum(kViewProj);
	std::vector<TTerrainRenderEntry> vecTree;
	CollectVisiblePatches(kPass.GetRootNode(), kFrustum.GetPlanes(), true, kPass.GetPatchProxies(), kEye.x, kEye.y, &vecTree);
	ASSERT_FALSE(vecTree.empty());
	std::set<uint32_t> setTree;
	for (const auto& e : vecTree)
		setTree.insert(e.second);
	std::vector<const CTerrainQuadtreeNode*> vecLeaves;
	CollectQuadTreeLeaves(kPass.GetRootNode(), &vecLeaves);
	size_t uInside = 0;
	for (const CTerrainQuadtreeNode* c_pk : vecLeaves)
	{
		if (!kPass.GetPatchProxies()[c_pk->PatchNum].isUsed())
			continue;
		const int iLeaf = IsSphereInFrustum(kFrustum.GetPlanes(), c_pk->center, c_pk->radius);
		if (iLeaf == 0)
		{
			EXPECT_FALSE(setTree.count(uint32_t(c_pk->PatchNum))) << c_pk->PatchNum;	// the tree finds no more
		}
		// With radius 0 the sphere shrinks to the leaf's centre point, a stricter condition than
		// the sphere merely touching the view.
		if (IsSphereInFrustum(kFrustum.GetPlanes(), c_pk->center, 0.0f) == 2)
		{
			++uInside;
			EXPECT_TRUE(setTree.count(uint32_t(c_pk->PatchNum))) << c_pk->PatchNum;	// and misses none inside
		}
	}
	// Guards against an empty comparison: if no leaf were inside, the loop above would pass
	// without checking anything.
	EXPECT_GT(uInside, 10u);
	// Keys: the larger axis distance to the eye.
	for (const auto& e : vecTree)
	{
		const SVector3& c = kPass.GetPatchProxies()[e.second].GetCenterPosition();
		// Patch centres hold map y and the eye holds world y with the opposite sign, so the sum is
		// the distance along y.
		EXPECT_FLOAT_EQ(e.first, std::max(std::fabs(c.x - kEye.x), std::fabs(c.y + kEye.y)));
	}
}

// Block (2, 0) begins at x = 51200 and gets its own height, attribute, water and shadow, while the
// others stay flat, so each answer shows which block was asked. The attribute query takes a
// positive map y, the other queries a negative world y.
TEST_F(TerrainWindow, WindowQueries)
{
	k4map::STerrainBlockDesc kDesc;
	kDesc.fnHeight        = [](int, int) { return uint16_t(321); };
	kDesc.vecAttributes   = {{0, 0, 0, 0, TERRAIN_ATTRIBUTE_BLOCK}};
	kDesc.vecWaterHeights = {1000};
	kDesc.vecWater        = {{0, 0, 0, 0, 0}};
	kDesc.fnShadow        = [](int, int) { return uint16_t(0x7C00); };
	Place(2, &kDesc);	// block (2, 0)
	const STerrainWindow w = Window();
	EXPECT_FLOAT_EQ(GetTerrainWindowHeight(w, 51300.0f, -50.0f), 321.0f);
	EXPECT_FLOAT_EQ(GetTerrainWindowHeight(w, 100.0f, -50.0f), 0.0f);		// block (0, 0): flat
	EXPECT_FLOAT_EQ(GetTerrainWindowHeight(w, -1.0f, -50.0f), 0.0f);
	// Attribute cells are 100 units wide: 51299 is 99 units into the block and still in the marked
	// cell 0, while 51300 is already in cell 1.
	EXPECT_TRUE(TestTerrainWindowAttribute(w, 51299.0f, 99.5f, TERRAIN_ATTRIBUTE_BLOCK));
	EXPECT_FALSE(TestTerrainWindowAttribute(w, 51300.0f, 0.0f, TERRAIN_ATTRIBUTE_BLOCK));
	EXPECT_FALSE(TestTerrainWindowAttribute(w, 76800.0f, 0.0f, TERRAIN_ATTRIBUTE_BLOCK));	// beyond the map
	int32_t l = 0;
	ASSERT_TRUE(GetTerrainWindowWaterHeight(w, 51300, -100, &l));
	// The stored water height of 1000 comes back as 500 in world units.
	EXPECT_EQ(l, 500);
	CaptureStderr();
	EXPECT_FALSE(GetTerrainWindowWaterHeight(w, 100, -100, &l));	// no layer in block (0, 0)
	GetCapturedStderr();
	// The five set bits of 0x7C00 have the value 31 and widen to 31 * 8 = 248 = 0xF8, below a top
	// byte of 0xFF.
	EXPECT_EQ(GetTerrainWindowShadowMapColor(w, 51300.0f, -100.0f), 0xFFF80000u);
	EXPECT_EQ(GetTerrainWindowShadowMapColor(w, 76800.0f, -100.0f), 0xFFFFFFFFu);	// outside the window
	SVector3 n;
	EXPECT_TRUE(GetTerrainWindowNormal(w, 51300, -100, &n));
	EXPECT_FLOAT_EQ(n.z, 1.0f);
	Remove(2);
	// The window was taken before the removal, yet it sees the empty slot and answers as it does
	// outside the map.
	EXPECT_EQ(GetTerrainWindowShadowMapColor(w, 51300.0f, -100.0f), 0xFFFFFFFFu);
	EXPECT_FALSE(GetTerrainWindowNormal(w, 51300, -100, &n));
	// A block two away from the current one is not in the window.
	const STerrainWindow kFar{m_apkSlots, 0, 0, 3, 3};
	EXPECT_FLOAT_EQ(GetTerrainWindowHeight(kFar, 60000.0f, -50.0f), 0.0f);
}

TEST_F(TerrainWindow, MarkedAreaMasks)
{
	Remove(5);	// block (2, 1) is not loaded
	struct SCase
	{
		const char*                 c_szName;
		std::vector<SGuildAreaRect> vecRects;
		std::vector<uint32_t>       vecKeys;	// blocks with a mask: x | y << 16
		size_t                      uTexels;	// marked texels in all
	};
	// Texels are 100 units wide and both ends count: 100 to 399 covers texels 1 to 3. From 25000
	// to 25700 are texels 250 to 257, six in block 0 and two in block 1. The clamped case fills
	// rows 0 to 2 across three blocks of 256 texels.
	const SCase c_akCases[] = {
		{"one block", {{100, -100, 399, -399}}, {0}, 3 * 3},
		{"two blocks", {{25000, -100, 25700, -100}}, {0, 1}, 6 + 2},
		{"inverted", {{900, -100, 100, -200}}, {}, 0},
		{"clamped to the window", {{0, 0, 10000000, 200}}, {0, 1, 2}, 3 * 256 * 3},
		{"not loaded", {{51300, -25700, 51400, -25800}}, {}, 0},
	};
	for (const SCase& c : c_akCases)
	{
		std::vector<std::pair<uint32_t, std::vector<uint8_t>>> vecMasks;
		CollectMarkedAreaMasks(Window(), c.vecRects, &vecMasks);
		std::vector<uint32_t> vecKeys;
		size_t                uTexels = 0;
		for (const auto& p : vecMasks)
		{
			vecKeys.push_back(p.first);
			uTexels += size_t(std::count(p.second.begin(), p.second.end(), uint8_t(255)));
		}
		// Sorted so that the check does not depend on the order in which the masks are collected.
		std::sort(vecKeys.begin(), vecKeys.end());
		EXPECT_EQ(vecKeys, c.vecKeys) << c.c_szName;
		EXPECT_EQ(uTexels, c.uTexels) << c.c_szName;
	}
	std::vector<std::pair<uint32_t, std::vector<uint8_t>>> vecMasks;
	CollectMarkedAreaMasks(Window(), {{25000, -100, 25700, -100}}, &vecMasks);
	ASSERT_EQ(vecMasks.size(), 2u);
	// Picks the mask of block (0, 0) by its key, as either mask may come first.
	const auto& c_rkLeft = vecMasks[0].first == 0 ? vecMasks[0].second : vecMasks[1].second;
	EXPECT_EQ(c_rkLeft[1 * 256 + 250], 255);	// texel (250, 1) of block (0, 0)
	EXPECT_EQ(c_rkLeft[1 * 256 + 249], 0);
}

// Covers pass state that needs neither blocks nor a window, hence a plain test without the
// fixture.
TEST(TerrainPassShadow, CharacterShadowMatrixTextureSizeAndEmptyCounters)
{
	CStateManager kStates;
	const SMatrix kIdentity;
	kStates.SetTransform(D3DTS_VIEW, &kIdentity);
	CTerrainPass kPass;
	const SVector3 kTarget(1000.0f, -2000.0f, 300.0f);
	kPass.UpdateCharacterShadowMatrix(kTarget, kIdentity);
	// The light looks at the target from (-2165, -1250, 4330) away: the target lies on its axis.
	SVector3 kOut;
	Vec3TransformCoord(&kOut, kTarget, kPass.GetCharacterShadowMatrix());
	EXPECT_NEAR(kOut.x, 0.0f, 1e-2f);
	EXPECT_NEAR(kOut.y, 0.0f, 1e-2f);
	// The depth is the full length of the light's offset, about 4999.9. The absolute value leaves
	// open which way the depth axis points.
	EXPECT_NEAR(std::fabs(kOut.z), std::sqrt(2165.0f * 2165.0f + 1250.0f * 1250.0f + 4330.0f * 4330.0f), 0.5f);

	// The counters before any patch: no division by zero patches.
	int32_t iPatches = -1, iSplats = -1;
	float   fMean = -1.0f;
	EXPECT_TRUE(kPass.GetRenderedSplatInfo(&iPatches, &iSplats, &fMean).empty());
	EXPECT_EQ(iPatches, 0);
	EXPECT_EQ(iSplats, 0);
	EXPECT_EQ(fMean, 0.0f);

	EXPECT_EQ(kPass.GetShadowTextureSize(), 512u);
	kPass.SetShadowTextureSize(512);
	// Setting the size already in use requests nothing; only a real change asks for a new texture.
	EXPECT_FALSE(kPass.TakeShadowTextureRecreate());
	kPass.SetShadowTextureSize(2048);
	EXPECT_EQ(kPass.GetShadowTextureSize(), 2048u);
	EXPECT_TRUE(kPass.TakeShadowTextureRecreate());
	// Taking the request also clears it, so one size change leads to one recreation.
	EXPECT_FALSE(kPass.TakeShadowTextureRecreate());
}
