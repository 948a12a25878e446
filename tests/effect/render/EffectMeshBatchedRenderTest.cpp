// Merged effect meshes on the pre-transformed batches, forced with K4_EFFECT_NOINSTANCING where the
// device could instance them (a program of its own: the switch is read once): the picture against drawing one by
// one, batches cut at 65535 vertices with 16-bit indices, and a frame above that alone with
// 32-bit indices. Under the translation worker the batches are drawn by reference.
#include "graphics/GraphicDevice.h"
#include "tests/effect/render/EffectRenderFixture.h"

#include <gtest/gtest.h>

using namespace rendertest;
using namespace effectrendertest;

namespace
{
	class BatchedMeshRender : public CEffectRenderTest
	{
	protected:
		BatchedMeshRender() { m_strIniExtra = "K4_EFFECT_NOINSTANCING=1\n"; }
	};
}

TEST_F(BatchedMeshRender, ARunOfBatchesLooksLikeItsInstancesDrawnOneByOne)
{
	ASSERT_FALSE(IsEffectMeshInstancing());
	const uint32_t c_dwID = RegisterRing("ring", 12, 3.0f, 7.0f);
	std::vector<SVector3> vecPositions;
	for (int i = 0; i < 9; ++i)
		vecPositions.push_back(SVector3(-20.0f + 20.0f * float(i % 3), -20.0f + 20.0f * float(i / 3), 0.0f));
	const std::vector<CEffectMeshInstance*> c_vecMeshes = Create(c_dwID, vecPositions);
	ASSERT_EQ(c_vecMeshes.size(), 9u);

	uint32_t dwOneByOne = 0, dwMerged = 0;
	const SRGBImage c_kOneByOne = Draw(c_vecMeshes, false, &dwOneByOne);
	const SRGBImage c_kMerged   = Draw(c_vecMeshes, true, &dwMerged);
	EXPECT_LE(MaxDifference(c_kOneByOne, c_kMerged), 3);
	EXPECT_TRUE(MatchesGolden(c_kMerged, "effect_mesh_batched"));
	EXPECT_EQ(dwOneByOne, 9u);
	EXPECT_EQ(dwMerged, 1u);
	EXPECT_EQ(GetEffectMeshMergeStats().dwDraws, 1u);
	EXPECT_EQ(GetEffectMeshMergeStats().dwVertices, 9u * 26u);
	EXPECT_EQ(GetEffectMeshMergeStats().dwIndices, 9u * 72u);
	EXPECT_EQ(CGraphicDevice::GetInstancedCountsOfLastFrame().uEffectInstances, 0u);
}

TEST_F(BatchedMeshRender, BatchesAreCutAt65535VerticesAndAFrameAboveDrawsAlone)
{
	ASSERT_FALSE(IsEffectMeshInstancing());
	// 4999 segments: 10000 vertices a ring, six to a batch; 34999 segments: 70000 vertices.
	const uint32_t c_dwSmall = RegisterRing("small", 4999, 1.0f, 2.0f);
	const uint32_t c_dwLarge = RegisterRing("large", 34999, 1.0f, 2.0f);
	const std::vector<CEffectMeshInstance*> c_vecSmall = Create(c_dwSmall, std::vector<SVector3>(7, SVector3(0.0f, 0.0f, 1.0f)));
	const std::vector<CEffectMeshInstance*> c_vecLarge = Create(c_dwLarge, std::vector<SVector3>(2, SVector3(0.0f, 0.0f, 1.0f)));
	ASSERT_EQ(c_vecSmall.size(), 7u);
	ASSERT_EQ(c_vecLarge.size(), 2u);

	uint32_t dwDraws = 0;
	const SRGBImage c_kSmallMerged = Draw(c_vecSmall, true, &dwDraws);
	const SEffectMeshMergeStats c_kSmall = GetEffectMeshMergeStats();
	EXPECT_EQ(dwDraws, 2u);	// six rings fill 60000 vertices, the seventh opens the second batch
	EXPECT_EQ(c_kSmall.dwDraws, 2u);
	EXPECT_EQ(c_kSmall.dwVertices, 70000u);
	EXPECT_EQ(c_kSmall.dwIndices, 7u * 4999u * 6u);
	EXPECT_EQ(c_kSmall.dwDraws32, 0u);
	EXPECT_EQ(CGraphicDevice::GetDrawCounts().uBufferSkips, 0u);
	uint32_t dwOneByOne = 0;
	EXPECT_LE(MaxDifference(c_kSmallMerged, Draw(c_vecSmall, false, &dwOneByOne)), 3);
	EXPECT_EQ(dwOneByOne, 7u);

	const SRGBImage c_kLargeMerged = Draw(c_vecLarge, true, &dwDraws);
	const SEffectMeshMergeStats c_kLarge = GetEffectMeshMergeStats();
	EXPECT_EQ(dwDraws, 2u);
	EXPECT_EQ(c_kLarge.dwDraws, 2u);
	EXPECT_EQ(c_kLarge.dwDraws32, 2u);
	EXPECT_EQ(c_kLarge.dwVertices, 140000u);
	EXPECT_LE(MaxDifference(c_kLargeMerged, Draw(c_vecLarge, false, &dwOneByOne)), 3);
}
