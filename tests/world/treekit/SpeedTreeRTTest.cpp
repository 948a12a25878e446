// The tree layer over the sample trees of the tree writer: the growth is a function of the seed,
// levels of detail shrink and share one strip, collision objects scale with the tree, and the
// calls the tree wrapper makes each frame (level of detail, camera, wind, instances) answer as
// it reads them.
#include "tools/k4tree/TreeWriter.h"
#include "world/treekit/SpeedTreeRT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
	// Camera, time, lights, texture flip and wind matrix count are static in CSpeedTreeRT, so
	// every tree in the process sees them. The fixture resets them on both sides of each test,
	// which lets a test switch on the texture flip or camera-facing leaves without undoing it.
	class SpeedTreeRTTest : public testing::Test
	{
	protected:
		void SetUp() override { CSpeedTreeRT::ResetProcessSettings(); }
		void TearDown() override { CSpeedTreeRT::ResetProcessSettings(); }
	};

	// Writes the description out as text and parses that, so the tests go through the same loader
	// as a file's bytes would. The tree is not computed yet: sizes, lighting methods or a matrix
	// can still be applied before Compute. A parse failure is reported but the tree is still
	// returned.
	std::unique_ptr<CSpeedTreeRT> Loaded(const STreeDescription& c_rkTree)
	{
		auto pkTree = std::make_unique<CSpeedTreeRT>();
		const std::string c_strText = TreeWriter::DescriptionText(c_rkTree);
		EXPECT_TRUE(pkTree->LoadTree(reinterpret_cast<const uint8_t*>(c_strText.data()), uint32_t(c_strText.size())))
		    << CSpeedTreeRT::GetCurrentError();
		return pkTree;
	}

	// Loads and computes without a transform. Two calls with the same description and seed are
	// expected to give equal trees, and several tests compare such pairs. With bComposite set, the
	// branches come as one joined strip; without it, as one strip per branch.
	std::unique_ptr<CSpeedTreeRT> Grown(const STreeDescription& c_rkTree, int32_t iSeed = 1, bool bComposite = true)
	{
		auto pkTree = Loaded(c_rkTree);
		EXPECT_TRUE(pkTree->Compute(nullptr, iSeed, bComposite)) << CSpeedTreeRT::GetCurrentError();
		return pkTree;
	}

	// Every number of a part's geometry at one level, for comparing two growths.
	std::vector<float> Dump(const CSpeedTreeRT::SGeometry::SIndexed& c_rk)
	{
		// The numbers are copied out, so a dump stays valid for comparison after the tree behind
		// the pointers is computed again.
		std::vector<float> vec;
		for (size_t i = 0; i < size_t(c_rk.m_usVertexCount) * 3; ++i)
			vec.push_back(c_rk.m_pCoords[i]);
		for (size_t i = 0; i < size_t(c_rk.m_usVertexCount) * 2; ++i)
			vec.push_back(c_rk.m_pTexCoords0[i]), vec.push_back(c_rk.m_pTexCoords1[i]);
		for (size_t i = 0; i < c_rk.m_usVertexCount; ++i)
			vec.push_back(float(c_rk.m_pColors[i]));
		for (uint16_t s = 0; s < c_rk.m_usNumStrips; ++s)
			for (uint16_t i = 0; i < c_rk.m_pStripLengths[s]; ++i)
				vec.push_back(c_rk.m_pStrips[s][i]);
		return vec;
	}
	// Each leaf adds 3 centre, 16 corner, 8 texture and 1 colour value, 28 in all; the instance
	// test counts on that size.
	std::vector<float> Dump(const CSpeedTreeRT::SGeometry::SLeaf& c_rk)
	{
		std::vector<float> vec;
		for (size_t i = 0; i < c_rk.m_usLeafCount; ++i)
		{
			vec.insert(vec.end(), c_rk.m_pCenterCoords + i * 3, c_rk.m_pCenterCoords + i * 3 + 3);
			vec.insert(vec.end(), c_rk.m_pLeafMapCoords[i], c_rk.m_pLeafMapCoords[i] + 16);
			vec.insert(vec.end(), c_rk.m_pLeafMapTexCoords[i], c_rk.m_pLeafMapTexCoords[i] + 8);
			vec.push_back(float(c_rk.m_pColors[i]));
		}
		return vec;
	}
	// Joins branches, fronds, the first leaf set and the bounding box into one vector, so that a
	// single comparison covers the whole tree. The order is fixed, since vectors are compared
	// position by position.
	std::vector<float> DumpTree(CSpeedTreeRT& rkTree)
	{
		CSpeedTreeRT::SGeometry kGeometry;
		rkTree.GetGeometry(kGeometry);
		std::vector<float> vec = Dump(kGeometry.m_sBranches);
		for (const std::vector<float>& c_rvec : {Dump(kGeometry.m_sFronds), Dump(kGeometry.m_sLeaves0)})
			vec.insert(vec.end(), c_rvec.begin(), c_rvec.end());
		float afBox[6];
		rkTree.GetBoundingBox(afBox);
		vec.insert(vec.end(), afBox, afBox + 6);
		return vec;
	}

	// Index count of the first strip of one part at one level, with iPart 0 for branches and 1 for
	// fronds. A part without strips gives 0 and its length array is not read.
	uint16_t StripLength(CSpeedTreeRT& rkTree, int iPart, int iLevel)
	{
		CSpeedTreeRT::SGeometry kGeometry;
		rkTree.GetGeometry(kGeometry, iPart == 0 ? CSpeedTreeRT::GEOMETRY_BRANCHES : CSpeedTreeRT::GEOMETRY_FRONDS, iPart == 0 ? iLevel : -1,
		                   iPart == 1 ? iLevel : -1);
		const CSpeedTreeRT::SGeometry::SIndexed& c_rk = iPart == 0 ? kGeometry.m_sBranches : kGeometry.m_sFronds;
		return c_rk.m_usNumStrips ? c_rk.m_pStripLengths[0] : 0;
	}
}

TEST_F(SpeedTreeRTTest, TheSameSeedGrowsTheSameTreeAndAnotherSeedAnother)
{
	// The two trees exercise different parts: the broadleaf has no frond levels, while the pine
	// has three.
	for (const STreeDescription& c_rkTree : {TreeWriter::BroadleafTree(), TreeWriter::PineTree()})
	{
		auto pkA = Grown(c_rkTree, 7), pkB = Grown(c_rkTree, 7), pkC = Grown(c_rkTree, 8);
		const std::vector<float> c_vecA = DumpTree(*pkA);
		// A minimum size, because two empty dumps would also compare equal.
		EXPECT_GT(c_vecA.size(), 1000u);
		EXPECT_EQ(c_vecA, DumpTree(*pkB));
		EXPECT_NE(c_vecA, DumpTree(*pkC));
		// Growing again on the same object gives the same tree too.
		ASSERT_TRUE(pkA->Compute(nullptr, 7, true));
		// Compute must replace the earlier growth and start the random sequence afresh; appended
		// geometry or a continued sequence would show up here.
		EXPECT_EQ(c_vecA, DumpTree(*pkA));
	}
}

TEST_F(SpeedTreeRTTest, CoarserLevelsHaveFewerIndicesAndLeavesAndStartTheSameStrip)
{
	// The level counts expected for each tree. A count of 0, as for the broadleaf's fronds, makes
	// the level loop below run no times for that part.
	struct SCase
	{
		const char*      c_szName;
		STreeDescription kTree;
		int              iBranchLods, iFrondLods, iLeafLods;
	};
	const SCase c_akCases[] = {
		{"broadleaf", TreeWriter::BroadleafTree(), 3, 0, 3},
		{"pine", TreeWriter::PineTree(), 2, 3, 2},
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		auto pkTree = Grown(c_rkCase.kTree);
		EXPECT_EQ(pkTree->GetNumBranchLodLevels(), c_rkCase.iBranchLods) << c_rkCase.c_szName;
		EXPECT_EQ(pkTree->GetNumFrondLodLevels(), c_rkCase.iFrondLods) << c_rkCase.c_szName;
		EXPECT_EQ(pkTree->GetNumLeafLodLevels(), c_rkCase.iLeafLods) << c_rkCase.c_szName;

		for (int iPart = 0; iPart < 2; ++iPart)
		{
			const int c_iLevels = iPart == 0 ? pkTree->GetNumBranchLodLevels() : pkTree->GetNumFrondLodLevels();
			CSpeedTreeRT::SGeometry kFull;
			// Level 0 of both parts is the reference that every coarser level is compared with.
			pkTree->GetGeometry(kFull, CSpeedTreeRT::GEOMETRY_ALL, 0, 0);
			const CSpeedTreeRT::SGeometry::SIndexed& c_rkFull = iPart == 0 ? kFull.m_sBranches : kFull.m_sFronds;
			for (int l = 0; l < c_iLevels; ++l)
			{
				CSpeedTreeRT::SGeometry kLevel;
				pkTree->GetGeometry(kLevel, CSpeedTreeRT::GEOMETRY_ALL, iPart == 0 ? l : -1, iPart == 1 ? l : -1);
				const CSpeedTreeRT::SGeometry::SIndexed& c_rk = iPart == 0 ? kLevel.m_sBranches : kLevel.m_sFronds;
				ASSERT_EQ(c_rk.m_usNumStrips, 1) << c_rkCase.c_szName << " part " << iPart << " level " << l;
				EXPECT_EQ(c_rk.m_nDiscreteLodLevel, l);
				// Levels share the vertices as well as the indices, so a coarser level differs
				// only in how much of the strip it uses.
				EXPECT_EQ(c_rk.m_usVertexCount, c_rkFull.m_usVertexCount);
				EXPECT_EQ(c_rk.m_pStrips[0], c_rkFull.m_pStrips[0]);	// one index buffer serves every level
				if (l > 0)
				{
					// Strictly shorter, so each further level really saves indices. Level 0 has no
					// finer neighbour to compare with and is skipped.
					EXPECT_LT(StripLength(*pkTree, iPart, l), StripLength(*pkTree, iPart, l - 1)) << c_rkCase.c_szName << " part " << iPart;
				}
				// An index at or above the vertex count would make the draw read past the vertex
				// arrays.
				for (uint16_t i = 0; i < c_rk.m_pStripLengths[0]; ++i)
					ASSERT_LT(c_rk.m_pStrips[0][i], c_rk.m_usVertexCount);
			}
		}

		// Starts at the largest 16-bit value so that level 0 passes with any smaller leaf count;
		// after that each level must have strictly fewer leaves than the one before.
		uint16_t wPrevious = 0xFFFF;
		for (int l = 0; l < pkTree->GetNumLeafLodLevels(); ++l)
		{
			CSpeedTreeRT::SGeometry kGeometry;
			// Asking for a leaf level by number gives that one level in the first set and leaves
			// the second set inactive.
			pkTree->GetGeometry(kGeometry, CSpeedTreeRT::GEOMETRY_LEAVES, -1, -1, l);
			EXPECT_TRUE(kGeometry.m_sLeaves0.m_bIsActive);
			EXPECT_FALSE(kGeometry.m_sLeaves1.m_bIsActive);
			EXPECT_EQ(kGeometry.m_sLeaves0.m_nDiscreteLodLevel, l);
			EXPECT_LT(kGeometry.m_sLeaves0.m_usLeafCount, wPrevious) << c_rkCase.c_szName << " leaf level " << l;
			EXPECT_LE(kGeometry.m_sLeaves0.m_usLeafCount, 2730) << "within the wrapper's leaf scratch";
			wPrevious = kGeometry.m_sLeaves0.m_usLeafCount;
		}
	}
}

TEST_F(SpeedTreeRTTest, SeparateStripsAreOnePerBranchAndCoverTheJoinedOnesTriangles)
{
	// The same seed gives both trees the same branches, so the strip layout is the only difference
	// between them.
	auto pkJoined = Grown(TreeWriter::BroadleafTree(), 3, true), pkSeparate = Grown(TreeWriter::BroadleafTree(), 3, false);
	CSpeedTreeRT::SGeometry kJoined, kSeparate;
	pkJoined->GetGeometry(kJoined, CSpeedTreeRT::GEOMETRY_BRANCHES);
	pkSeparate->GetGeometry(kSeparate, CSpeedTreeRT::GEOMETRY_BRANCHES);
	ASSERT_GT(kSeparate.m_sBranches.m_usNumStrips, 10);
	size_t uSeparate = 0;
	for (uint16_t s = 0; s < kSeparate.m_sBranches.m_usNumStrips; ++s)
		uSeparate += kSeparate.m_sBranches.m_pStripLengths[s];
	// Joining adds two or three degenerate indices between branches.
	const size_t c_uJoined = kJoined.m_sBranches.m_pStripLengths[0];
	// N strips have N - 1 joins. With 11 strips, for example, the joined strip must be 20 to 30
	// indices longer than the separate ones together.
	EXPECT_GE(c_uJoined, uSeparate + 2 * (kSeparate.m_sBranches.m_usNumStrips - 1u));
	EXPECT_LE(c_uJoined, uSeparate + 3 * (kSeparate.m_sBranches.m_usNumStrips - 1u));
	// A coarser level has fewer branches.
	CSpeedTreeRT::SGeometry kCoarse;
	// Level 2 is the coarsest of the broadleaf's three branch levels.
	pkSeparate->GetGeometry(kCoarse, CSpeedTreeRT::GEOMETRY_BRANCHES, 2);
	EXPECT_EQ(kCoarse.m_sBranches.m_usNumStrips, 1);	// the trunk alone
}

// Computes each strip triangle's own normal from its corner order and compares it with the stored
// vertex normals. If the winding were turned round, back-face culling would show the inside of the
// branches.
TEST_F(SpeedTreeRTTest, BranchTrianglesFaceOutward)
{
	auto pkTree = Grown(TreeWriter::BroadleafTree());
	CSpeedTreeRT::SGeometry kGeometry;
	pkTree->GetGeometry(kGeometry, CSpeedTreeRT::GEOMETRY_BRANCHES);
	const CSpeedTreeRT::SGeometry::SIndexed& c_rk = kGeometry.m_sBranches;
	const uint16_t* c_pStrip = c_rk.m_pStrips[0];
	size_t uFaces = 0, uInward = 0;
	// The sum i + 2 is worked out as int, so a strip of fewer than three indices gives no triangle
	// instead of wrapping round.
	for (uint16_t i = 0; i + 2 < c_rk.m_pStripLengths[0]; ++i)
	{
		// Odd triangles of a strip run the other way round.
		const uint16_t a = c_pStrip[i], b = c_pStrip[i % 2 ? i + 2 : i + 1], c = c_pStrip[i % 2 ? i + 1 : i + 2];
		// Triangles with a repeated index are the ones that join two branches; they have no area
		// and so no direction.
		if (a == b || b == c || a == c)
			continue;
		const float* pa = c_rk.m_pCoords + a * 3;
		const float* pb = c_rk.m_pCoords + b * 3;
		const float* pc = c_rk.m_pCoords + c * 3;
		const float u[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]}, v[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
		// Cross product of the two edges: u = (1, 0, 0) and v = (0, 1, 0) give n = (0, 0, 1). Its
		// length is twice the triangle's area, which is why a very short one is skipped below.
		const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
		if (std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) < 1e-3f)
			continue;	// a ring shrunk to a point
		// Sums the dot products with the normals of all three corners. Only the sign matters, so
		// the sum serves as well as their average and needs no division.
		float fDot = 0.0f;
		for (uint16_t k : {a, b, c})
			for (int j = 0; j < 3; ++j)
				fDot += n[j] * c_rk.m_pNormals[k * 3 + j];
		++uFaces;
		uInward += fDot < 0.0f;
	}
	// Proves that the skips above did not leave the inward count at zero for want of triangles.
	EXPECT_GT(uFaces, 500u);
	EXPECT_EQ(uInward, 0u);
}

// Checks that the described shapes are multiplied by grown size over described size. For 1800 the
// factor is 1800 / 900 = 2, so the cylinder's 30 and 540 become 60 and 1080, and the sphere's
// height of 700 becomes 1400.
TEST_F(SpeedTreeRTTest, CollisionObjectsScaleWithTheGrownTree)
{
	struct SCase
	{
		float fSize;
		float fScale;	// of the described 900
	};
	const SCase c_akCases[] = {{900.0f, 1.0f}, {1800.0f, 2.0f}, {450.0f, 0.5f}};
	for (const SCase& c_rkCase : c_akCases)
	{
		auto pkTree = Loaded(TreeWriter::BroadleafTree());
		// The size has to be set before Compute, because the collision objects are made at growth.
		pkTree->SetTreeSize(c_rkCase.fSize, 0.0f);
		ASSERT_TRUE(pkTree->Compute(nullptr, 1, true));
		ASSERT_EQ(pkTree->GetCollisionObjectCount(), 2);
		CSpeedTreeRT::ECollisionObjectType eType;
		float afPosition[3], afDimensions[3];
		ASSERT_TRUE(pkTree->GetCollisionObject(0, eType, afPosition, afDimensions));
		EXPECT_EQ(eType, CSpeedTreeRT::CO_CYLINDER);
		EXPECT_FLOAT_EQ(afDimensions[0], 30.0f * c_rkCase.fScale);
		EXPECT_FLOAT_EQ(afDimensions[1], 540.0f * c_rkCase.fScale);
		ASSERT_TRUE(pkTree->GetCollisionObject(1, eType, afPosition, afDimensions));
		EXPECT_EQ(eType, CSpeedTreeRT::CO_SPHERE);
		EXPECT_FLOAT_EQ(afPosition[2], 700.0f * c_rkCase.fScale);
		EXPECT_FLOAT_EQ(afDimensions[0], 300.0f * c_rkCase.fScale);
		// Index 2 is the first past the end of two objects. The dimensions still hold the sphere's
		// values before the first bad call, so the zero shows that a refused call clears its
		// output.
		for (int iBad : {-1, 2, 1000})
		{
			EXPECT_FALSE(pkTree->GetCollisionObject(iBad, eType, afPosition, afDimensions));
			EXPECT_EQ(afDimensions[0], 0.0f);
		}
	}
	// Before Compute there are none.
	auto pkTree = Loaded(TreeWriter::PineTree());
	EXPECT_EQ(pkTree->GetCollisionObjectCount(), 0);
}

TEST_F(SpeedTreeRTTest, TheTransformMovesTheGeometryAndItsBox)
{
	auto pkPlain = Grown(TreeWriter::PineTree(), 5);
	auto pkMoved = Loaded(TreeWriter::PineTree());
	// Row-vector layout: the translation stands in the last row, elements 12 to 14, and the rest
	// is the identity.
	const float c_afMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, -50, 10, 1};
	ASSERT_TRUE(pkMoved->Compute(c_afMatrix, 5, true));
	float afPlain[6], afMoved[6];
	pkPlain->GetBoundingBox(afPlain);
	pkMoved->GetBoundingBox(afMoved);
	const float c_afShift[3] = {100.0f, -50.0f, 10.0f};
	// The box holds three minimums followed by three maximums, so i % 3 picks the axis: entry 4,
	// the upper y, moves by -50. The tolerance covers rounding at the shifted coordinates.
	for (int i = 0; i < 6; ++i)
		EXPECT_NEAR(afMoved[i], afPlain[i] + c_afShift[i % 3], 1e-2f) << i;
	CSpeedTreeRT::ECollisionObjectType eType;
	float afPosition[3], afDimensions[3];
	ASSERT_TRUE(pkMoved->GetCollisionObject(0, eType, afPosition, afDimensions));
	// The collision objects take the transform too; otherwise a moved tree would block the way at
	// its old place.
	EXPECT_FLOAT_EQ(afPosition[0], 100.0f);
	// The tree stands on its root: the box starts at the ground and is as tall as it grew.
	EXPECT_LE(afPlain[2], 0.0f);
	// The box may reach below the ground, but by less than 300.
	EXPECT_GT(afPlain[2], -300.0f);
	EXPECT_GT(afPlain[5], 800.0f);
}

TEST_F(SpeedTreeRTTest, WhatTheWrapperReadsAfterLoading)
{
	auto pkTree = Loaded(TreeWriter::BroadleafTree());
	CSpeedTreeRT::STextures kTextures;
	pkTree->GetTextures(kTextures);
	EXPECT_EQ(kTextures.m_strBranchTextureFilename, "broadleaf_bark");
	EXPECT_EQ(kTextures.m_strCompositeFilename, "broadleaf_composite");
	EXPECT_EQ(kTextures.m_strSelfShadowFilename, "broadleaf_shadow");
	EXPECT_EQ(kTextures.m_vecLeafTextureFilenames, (std::vector<std::string>{"broadleaf_leaf_a", "broadleaf_leaf_b"}));
	// The material power is the default until the tree is computed.
	EXPECT_EQ(pkTree->GetBranchMaterial().fShininess, 5.0f);
	// A tree that was loaded but not computed gives a null instance and an error text, so a caller
	// has to check the pointer.
	EXPECT_EQ(pkTree->MakeInstance(), nullptr);
	EXPECT_NE(std::string(CSpeedTreeRT::GetCurrentError()).find("not computed"), std::string::npos);
}

TEST_F(SpeedTreeRTTest, StaticLightingBakesLightZeroAndTheFlipTurnsTextures)
{
	// Must be grown before the light and the flip are set, as it supplies the unlit colours and
	// unflipped coordinates. Both trees use seed 1, which makes their vertices match one to one.
	auto pkDynamic = Grown(TreeWriter::PineTree());
	const float c_afFromAbove[16] = {0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};	// no ambient
	ASSERT_TRUE(CSpeedTreeRT::SetLightAttributes(0, c_afFromAbove));
	// Valid light indices end at MAX_LIGHTS - 1; the count itself is refused.
	EXPECT_FALSE(CSpeedTreeRT::SetLightAttributes(CSpeedTreeRT::MAX_LIGHTS, c_afFromAbove));
	CSpeedTreeRT::SetTextureFlip(true);
	auto pkStatic = Loaded(TreeWriter::PineTree());
	// Chosen between loading and Compute, since the light is baked into the vertex colours at
	// growth.
	pkStatic->SetBranchLightingMethod(CSpeedTreeRT::LIGHT_STATIC);
	ASSERT_TRUE(pkStatic->Compute(nullptr, 1, true));

	CSpeedTreeRT::SGeometry kDynamic, kStatic;
	pkDynamic->GetGeometry(kDynamic, CSpeedTreeRT::GEOMETRY_BRANCHES);
	pkStatic->GetGeometry(kStatic, CSpeedTreeRT::GEOMETRY_BRANCHES);
	ASSERT_EQ(kDynamic.m_sBranches.m_usVertexCount, kStatic.m_sBranches.m_usVertexCount);
	size_t uChecked = 0;
	for (size_t i = 0; i < kStatic.m_sBranches.m_usVertexCount; ++i)
	{
		const float    c_fUp   = kStatic.m_sBranches.m_pNormals[i * 3 + 2];
		// Red sits in bits 16 to 23 of the packed colour: 0xFF804020 gives 0x80, which is 128.
		const uint32_t c_dwRed = (kStatic.m_sBranches.m_pColors[i] >> 16) & 0xFF, c_dwBase = (kDynamic.m_sBranches.m_pColors[i] >> 16) & 0xFF;
		// With the light straight above and no ambient, the brightness factor is the normal's z. A
		// base of 200 with z = 0.5 gives 100, and a normal pointing down gives 0. The tolerance
		// allows for rounding to whole colour steps.
		EXPECT_NEAR(float(c_dwRed), float(c_dwBase) * std::max(0.0f, c_fUp), 1.5f) << i;
		// The flip mirrors v alone, so 0.25 becomes 0.75, while u stays as it was.
		EXPECT_FLOAT_EQ(kStatic.m_sBranches.m_pTexCoords0[i * 2 + 1], 1.0f - kDynamic.m_sBranches.m_pTexCoords0[i * 2 + 1]);
		EXPECT_EQ(kStatic.m_sBranches.m_pTexCoords0[i * 2], kDynamic.m_sBranches.m_pTexCoords0[i * 2]);
		++uChecked;
	}
	EXPECT_GT(uChecked, 100u);
}

TEST_F(SpeedTreeRTTest, LevelOfDetailFollowsTheCameraDistanceBetweenTheLimits)
{
	auto pkTree = Grown(TreeWriter::PineTree());
	// A tree 10 high gets the limits 20 and 90.
	pkTree->SetLodLimits(20.0f, 90.0f);
	pkTree->SetTreePosition(1000.0f, 2000.0f, 0.0f);
	struct SCase
	{
		float fDistance;
		float fLevel;
	};
	// Between the limits the level falls linearly as (far - distance) / (far - near): at 55 it is
	// (90 - 55) / (90 - 20) = 0.5. Outside them it is held at 1 or 0.
	const SCase c_akCases[] = {{0.0f, 1.0f}, {20.0f, 1.0f}, {55.0f, 0.5f}, {90.0f, 0.0f}, {500.0f, 0.0f}};
	const float c_afDirection[3] = {0.0f, 1.0f, 0.0f};
	for (const SCase& c_rkCase : c_akCases)
	{
		// The camera moves along x while looking along y, so the level has to come from the
		// distance and not from the depth along the view.
		const float c_afCamera[3] = {1000.0f + c_rkCase.fDistance, 2000.0f, 0.0f};
		CSpeedTreeRT::SetCamera(c_afCamera, c_afDirection);
		pkTree->ComputeLodLevel();
		EXPECT_FLOAT_EQ(pkTree->GetLodLevel(), c_rkCase.fLevel) << c_rkCase.fDistance;
	}
	// Limits that meet switch at the near one instead of dividing by nothing.
	pkTree->SetLodLimits(50.0f, 50.0f);
	for (const SCase& c_rkCase : {SCase{49.0f, 1.0f}, SCase{51.0f, 0.0f}})
	{
		const float c_afCamera[3] = {1000.0f, 2000.0f + c_rkCase.fDistance, 0.0f};
		CSpeedTreeRT::SetCamera(c_afCamera, c_afDirection);
		pkTree->ComputeLodLevel();
		EXPECT_EQ(pkTree->GetLodLevel(), c_rkCase.fLevel);
	}
	// NaN fails every comparison, so an ordinary range check can let it through. The last camera
	// distance left the level at 0, so the 1 read here was set by this call.
	pkTree->SetLodLevel(std::nanf(""));
	EXPECT_EQ(pkTree->GetLodLevel(), 1.0f);
	pkTree->SetLodLevel(7.0f);
	EXPECT_EQ(pkTree->GetLodLevel(), 1.0f);
}

TEST_F(SpeedTreeRTTest, TheTreeDropsToItsBillboardsOnlyWhenAskedTo)
{
	// Expected visibility for a level of detail, with and without permission to drop to
	// billboards.
	struct SCase
	{
		const char* c_szName;
		bool        bDrop;
		float       fLevel;
		bool        bBranchesShown;	// a non-zero alpha test value
		bool        bLeaves;
		bool        bBillboard;
	};
	// At 0.15 geometry and billboard are both shown, so the tree does not vanish between the two.
	// At 0 the geometry goes only if dropping is allowed; otherwise branches and leaves stay.
	const SCase c_akCases[] = {
		{"near", true, 1.0f, true, true, false},
		{"half way", true, 0.5f, true, true, false},
		{"fading into billboards", true, 0.15f, true, true, true},
		{"far: billboards alone", true, 0.0f, false, false, true},
		{"far without dropping", false, 0.0f, true, true, false},
	};
	auto pkTree = Grown(TreeWriter::BroadleafTree());
	for (const SCase& c_rkCase : c_akCases)
	{
		// One tree runs through all the cases, so the drop setting and the level are both set
		// again each time.
		pkTree->SetDropToBillboard(c_rkCase.bDrop);
		pkTree->SetLodLevel(c_rkCase.fLevel);
		CSpeedTreeRT::SGeometry kGeometry;
		pkTree->GetGeometry(kGeometry);
		// Branches have no active flag in this check: an alpha test value of zero is what marks
		// them as hidden.
		EXPECT_EQ(kGeometry.m_sBranches.m_fAlphaTestValue != 0.0f, c_rkCase.bBranchesShown) << c_rkCase.c_szName;
		EXPECT_GE(kGeometry.m_sBranches.m_nDiscreteLodLevel, 0) << c_rkCase.c_szName;	// always a valid level
		EXPECT_EQ(kGeometry.m_sLeaves0.m_bIsActive, c_rkCase.bLeaves) << c_rkCase.c_szName;
		EXPECT_EQ(kGeometry.m_sBillboard0.m_bIsActive, c_rkCase.bBillboard) << c_rkCase.c_szName;
		// At full detail nothing fades: the finest levels, a single leaf set and the opaque alpha
		// test value.
		if (c_rkCase.fLevel == 1.0f)
		{
			EXPECT_EQ(kGeometry.m_sBranches.m_nDiscreteLodLevel, 0);
			EXPECT_EQ(kGeometry.m_sLeaves0.m_nDiscreteLodLevel, 0);
			EXPECT_FALSE(kGeometry.m_sLeaves1.m_bIsActive);
			EXPECT_EQ(kGeometry.m_sBranches.m_fAlphaTestValue, float(CSpeedTreeRT::ALPHA_TEST_OPAQUE));
		}
		if (c_rkCase.fLevel == 0.0f && c_rkCase.bDrop)
		{
			// The quad stands on the tree's base and is as tall as its box.
			float afBox[6];
			pkTree->GetBoundingBox(afBox);
			// Corners take three floats each, so element 2 is the first corner's height and
			// element 8 the third's: one at the bottom of the quad, the other at the top.
			EXPECT_FLOAT_EQ(kGeometry.m_sBillboard0.m_afCoords[2], afBox[2]);
			EXPECT_FLOAT_EQ(kGeometry.m_sBillboard0.m_afCoords[8], afBox[5]);
			EXPECT_EQ(kGeometry.m_sBillboard0.m_fAlphaTestValue, float(CSpeedTreeRT::ALPHA_TEST_OPAQUE));
			EXPECT_TRUE(kGeometry.m_sBillboard1.m_bIsActive);	// two views: the other one blends
			// A higher alpha test value cuts away more of the image, so the second view never
			// covers more strongly than the first.
			EXPECT_GE(kGeometry.m_sBillboard1.m_fAlphaTestValue, kGeometry.m_sBillboard0.m_fAlphaTestValue);
		}
	}
}

TEST_F(SpeedTreeRTTest, LeafCardsFaceTheCameraAndCarryTheirClustersImage)
{
	// Without this setting the cards need not lie square to the view, which the checks below
	// depend on.
	CSpeedTreeRT::SetCameraFacingLeaves(true);
	auto pkTree = Grown(TreeWriter::BroadleafTree());
	const float c_afPosition[3] = {0.0f, -3000.0f, 500.0f};
	const float c_afDirection[3] = {0.3f, 1.0f, -0.2f};
	CSpeedTreeRT::SetCamera(c_afPosition, c_afDirection);
	CSpeedTreeRT::SGeometry kGeometry;
	pkTree->GetGeometry(kGeometry, CSpeedTreeRT::GEOMETRY_LEAVES);
	const CSpeedTreeRT::SGeometry::SLeaf& c_rk = kGeometry.m_sLeaves0;
	ASSERT_GT(c_rk.m_usLeafCount, 100);
	// The direction is not of unit length: its length is the root of 1.13, about 1.063. Dividing
	// by it makes the dot product a true distance.
	const float c_fLength = std::sqrt(0.09f + 1.0f + 0.04f);
	for (size_t i = 0; i < c_rk.m_usLeafCount; ++i)
	{
		const float* c_pCorners = c_rk.m_pLeafMapCoords[i];
		const float* c_pTex     = c_rk.m_pLeafMapTexCoords[i];
		for (int v = 0; v < 4; ++v)
		{
			// The corners are offsets from the leaf's centre, so a card square to the view has no
			// component along the view direction. Each corner takes four floats, of which the
			// fourth must be 0.
			float fDot = 0.0f;
			for (int a = 0; a < 3; ++a)
				fDot += c_pCorners[v * 4 + a] * c_afDirection[a] / c_fLength;
			EXPECT_NEAR(fDot, 0.0f, 1e-3f);
			EXPECT_EQ(c_pCorners[v * 4 + 3], 0.0f);
		}
		// Top right, top left, bottom left, bottom right of one of the two cluster images.
		const bool c_bFirst = c_pTex[2] == 0.0f;
		// The left edge's u tells the two images apart: the first spans 0 to 0.25 and the second
		// 0.25 to 0.5, both with v from 0 to 0.25.
		const float c_fU0 = c_bFirst ? 0.0f : 0.25f, c_fU1 = c_bFirst ? 0.25f : 0.5f;
		const float c_afWant[8] = {c_fU1, 0.0f, c_fU0, 0.0f, c_fU0, 0.25f, c_fU1, 0.25f};
		for (int k = 0; k < 8; ++k)
			ASSERT_EQ(c_pTex[k], c_afWant[k]) << i;
		// Counter-clockwise towards the camera: (c1 - c0) x (c2 - c0) points back at it.
		const float e1[3] = {c_pCorners[4] - c_pCorners[0], c_pCorners[5] - c_pCorners[1], c_pCorners[6] - c_pCorners[2]};
		const float e2[3] = {c_pCorners[8] - c_pCorners[0], c_pCorners[9] - c_pCorners[1], c_pCorners[10] - c_pCorners[2]};
		const float n[3]  = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
		// For a view along +y, the corners (1,0,1), (-1,0,1), (-1,0,-1) give the normal (0,-4,0);
		// its dot product with the view is -4, so the card faces the camera.
		EXPECT_LT(n[0] * c_afDirection[0] + n[1] * c_afDirection[1] + n[2] * c_afDirection[2], 0.0f);
	}
}

TEST_F(SpeedTreeRTTest, CpuWindMovesTheLeavesWithTimeAndStrength)
{
	auto pkTree = Grown(TreeWriter::BroadleafTree());
	CSpeedTreeRT::SGeometry kStill;
	pkTree->GetGeometry(kStill, CSpeedTreeRT::GEOMETRY_LEAVES);
	const std::vector<float> c_vecStill = Dump(kStill.m_sLeaves0);
	// Sets the process-wide time, fetches the leaves and returns a copy of their centres, so that
	// results from different times can be held side by side.
	auto CentresAt = [&](float fTime) {
		CSpeedTreeRT::SetTime(fTime);
		CSpeedTreeRT::SGeometry kGeometry;
		pkTree->GetGeometry(kGeometry, CSpeedTreeRT::GEOMETRY_LEAVES);
		return std::vector<float>(kGeometry.m_sLeaves0.m_pCenterCoords, kGeometry.m_sLeaves0.m_pCenterCoords + kGeometry.m_sLeaves0.m_usLeafCount * 3);
	};
	const std::vector<float> c_vecCentres(kStill.m_sLeaves0.m_pCenterCoords, kStill.m_sLeaves0.m_pCenterCoords + kStill.m_sLeaves0.m_usLeafCount * 3);

	// Without the CPU method the leaves stay, whatever the wind.
	pkTree->SetWindStrength(1.0f);
	EXPECT_EQ(CentresAt(3.0f), c_vecCentres);
	pkTree->SetLeafWindMethod(CSpeedTreeRT::WIND_CPU);
	// With the CPU method on but no strength, the centres must equal the still ones exactly, not
	// just nearly.
	pkTree->SetWindStrength(0.0f);
	EXPECT_EQ(CentresAt(3.0f), c_vecCentres);
	pkTree->SetWindStrength(1.0f);
	const std::vector<float> c_vecAt3 = CentresAt(3.1f), c_vecAt4 = CentresAt(4.3f);
	EXPECT_NE(c_vecAt3, c_vecCentres);
	EXPECT_NE(c_vecAt3, c_vecAt4);
	// Asked again after a later time, so any sway that built up from call to call would give a
	// different answer.
	EXPECT_EQ(CentresAt(3.1f), c_vecAt3);	// a function of the time alone
	// The largest shift along a single axis over all the leaves, not the length of the movement.
	float fMost = 0.0f;
	for (size_t i = 0; i < c_vecAt3.size(); ++i)
		fMost = std::max(fMost, std::fabs(c_vecAt3[i] - c_vecCentres[i]));
	EXPECT_GT(fMost, 1.0f);
	EXPECT_LT(fMost, 60.0f);	// a sway, not a flight

	// The wrapper's call (s, -1, -1) keeps the phase; an explicit offset is taken as it is.
	EXPECT_EQ(pkTree->SetWindStrength(0.5f, -1.0f, 2.5f), 2.5f);
	EXPECT_EQ(pkTree->GetWindStrength(), 0.5f);
	// Strength is limited to 1 at the top.
	pkTree->SetWindStrength(9.0f);
	EXPECT_EQ(pkTree->GetWindStrength(), 1.0f);
}

TEST_F(SpeedTreeRTTest, LocalMatricesStayWithinTheProcessCount)
{
	CSpeedTreeRT::SetNumWindMatrices(4);
	EXPECT_EQ(CSpeedTreeRT::GetNumWindMatrices(), 4);
	CSpeedTreeRT kTree;
	struct SCase
	{
		unsigned int uiStart, uiSpan, uiWantStart, uiWantSpan;
	};
	// With four matrices the start is held to 0 to 3 and the span to what remains after it: start
	// 2 with span 9 becomes 4 - 2 = 2, and start 7 becomes 3. A span of 0 is raised to 1, so a
	// tree always has a matrix to use.
	const SCase c_akCases[] = {{0, 4, 0, 4}, {1, 2, 1, 2}, {2, 9, 2, 2}, {7, 1, 3, 1}, {0, 0, 0, 1}};
	for (const SCase& c_rkCase : c_akCases)
	{
		kTree.SetLocalMatrices(c_rkCase.uiStart, c_rkCase.uiSpan);
		// Neither 99 is an expected result, so an output left unwritten fails the check.
		unsigned int uiStart = 99, uiSpan = 99;
		kTree.GetLocalMatrices(uiStart, uiSpan);
		EXPECT_EQ(uiStart, c_rkCase.uiWantStart);
		EXPECT_EQ(uiSpan, c_rkCase.uiWantSpan);
	}
	CSpeedTreeRT::SetNumWindMatrices(100);
	EXPECT_EQ(CSpeedTreeRT::GetNumWindMatrices(), int(CSpeedTreeRT::MAX_WIND_MATRICES));
	// At least one matrix always remains, which keeps the start limit of count - 1 from going
	// below zero.
	CSpeedTreeRT::SetNumWindMatrices(0);
	EXPECT_EQ(CSpeedTreeRT::GetNumWindMatrices(), 1);
}

TEST_F(SpeedTreeRTTest, InstancesShareTheGeometryAndKeepTheirOwnState)
{
	auto pkMain = Grown(TreeWriter::PineTree());
	pkMain->SetLeafWindMethod(CSpeedTreeRT::WIND_CPU);
	pkMain->SetWindStrength(1.0f);
	// The caller owns the returned instance and must delete it.
	std::unique_ptr<CSpeedTreeRT> pkInstance(pkMain->MakeInstance());
	ASSERT_TRUE(pkInstance);
	EXPECT_TRUE(pkInstance->IsInstance());
	EXPECT_FALSE(pkMain->IsInstance());
	EXPECT_EQ(pkInstance->GetNumLeafLodLevels(), pkMain->GetNumLeafLodLevels());
	EXPECT_EQ(pkInstance->GetCollisionObjectCount(), pkMain->GetCollisionObjectCount());

	CSpeedTreeRT::SGeometry kMain, kInstance;
	pkMain->GetGeometry(kMain);
	pkInstance->GetGeometry(kInstance);
	// These compare addresses, not contents: the instance points at the main tree's own vertex and
	// index arrays instead of copies.
	EXPECT_EQ(kMain.m_sBranches.m_pCoords, kInstance.m_sBranches.m_pCoords);
	EXPECT_EQ(kMain.m_sFronds.m_pStrips[0], kInstance.m_sFronds.m_pStrips[0]);

	pkInstance->SetTreePosition(10.0f, 20.0f, 30.0f);
	EXPECT_EQ(pkMain->GetTreePosition()[0], 0.0f);
	EXPECT_EQ(pkInstance->GetTreePosition()[2], 30.0f);
	pkInstance->SetWindStrength(0.0f);
	EXPECT_EQ(pkMain->GetWindStrength(), 1.0f);
	// Position, wind strength and level of detail belong to each instance; changing them must
	// leave the main tree as it was.
	pkInstance->SetLodLevel(0.0f);
	EXPECT_EQ(pkMain->GetLodLevel(), 1.0f);

	// An instance grows and loads nothing of its own.
	EXPECT_FALSE(pkInstance->Compute(nullptr, 1, true));
	const std::string c_strText = TreeWriter::DescriptionText(TreeWriter::PineTree());
	EXPECT_FALSE(pkInstance->LoadTree(reinterpret_cast<const uint8_t*>(c_strText.data()), uint32_t(c_strText.size())));

	// Dropping the per-frame arrays leaves nothing dangling: the next fetch makes them again.
	pkInstance->DeleteTransientData();
	// The level was left at 0 above, so full detail is restored before the leaves are checked.
	pkInstance->SetLodLevel(1.0f);
	pkInstance->GetGeometry(kInstance, CSpeedTreeRT::GEOMETRY_LEAVES);
	EXPECT_TRUE(kInstance.m_sLeaves0.m_bIsActive);
	// Reads every leaf array through the fresh pointers, so a missing or stale array would be
	// touched here.
	EXPECT_EQ(Dump(kInstance.m_sLeaves0).size(), size_t(kInstance.m_sLeaves0.m_usLeafCount) * 28);

	// The instance outlives its main tree.
	pkMain.reset();
	// Fetched anew after the main tree is destroyed, so the shared geometry has to live as long as
	// its last user.
	pkInstance->GetGeometry(kInstance);
	EXPECT_GT(kInstance.m_sBranches.m_usVertexCount, 0);
}

TEST_F(SpeedTreeRTTest, PartsPastTheIndexRangeAreRefused)
{
	STreeDescription kHuge = TreeWriter::BroadleafTree();
	// Makes four levels, filling added ones with a copy of level 1. At 16 sides and 32 segments a
	// branch needs at least 512 vertices, so 128 of them already make 65536, one more than a
	// 16-bit count can hold.
	kHuge.vecLevels.resize(4, kHuge.vecLevels[1]);
	for (size_t i = 1; i < 4; ++i)
	{
		kHuge.vecLevels[i].kCount    = {32.0f, 0.0f};
		kHuge.vecLevels[i].iSegments = 32;
		kHuge.vecLevels[i].iSides    = 16;
	}
	auto pkTree = Loaded(kHuge);
	// The refusal is logged to the error stream. The check on Compute is an EXPECT, so the capture
	// is ended even if it fails.
	testing::internal::CaptureStderr();
	EXPECT_FALSE(pkTree->Compute(nullptr, 1, true));
	const std::string c_strLog = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string(CSpeedTreeRT::GetCurrentError()).find("65535"), std::string::npos) << CSpeedTreeRT::GetCurrentError();
	EXPECT_NE(c_strLog.find("SYSERR"), std::string::npos);
	// A refused growth leaves no half-built tree: it counts as not computed and has no levels to
	// draw.
	EXPECT_FALSE(pkTree->IsComputed());
	EXPECT_EQ(pkTree->GetNumBranchLodLevels(), 0);
}
