// The dynamic PNT buffer pool: filling the classes, taking and giving back, the empty buffer and
// the destruction that leaves nothing behind.
#include "model/DynamicPNTBuffers.h"

#include "graphics/GraphicVertexBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
	// The tests drive one shared pool through free functions: they create buffers per class, take
	// and give back, and compare the counts left. A class count covers only buffers waiting in the
	// pool, so it drops on a take and recovers on a give-back. Because the pool outlives a test,
	// teardown destroys it and the next test starts with zero counts.
	class CDynamicPNTBuffersTest : public ::testing::Test
	{
	protected:
		void TearDown() override { DestroyDynamicPNTBuffers(); }

		// One entry per class in index order, so a single comparison also catches a change in a
		// class the test did not touch.
		static std::vector<int> Counts()
		{
			std::vector<int> vec;
			for (int i = 0; i < DYNAMIC_PNT_CLASS_COUNT; ++i)
				vec.push_back(GetDynamicPNTBufferCount(i));
			return vec;
		}

		// A failed ASSERT here returns only from this helper; the calling test carries on.
		static void CreateOneOfEachClass()
		{
			std::vector<SDynamicPNTClassCount> vec;
			for (int i = 0; i < DYNAMIC_PNT_CLASS_COUNT; ++i)
				vec.push_back({i, 1});
			ASSERT_TRUE(CreateDynamicPNTBuffers(vec.data(), int(vec.size())));
		}
	};
}

TEST_F(CDynamicPNTBuffersTest, TheApplicationsRequestFillsItsClasses)
{
	// Each pair is class index and buffer count; classes left out, such as 4, must stay at zero.
	const SDynamicPNTClassCount c_akCounts[] = {{0, 40}, {1, 20}, {2, 20}, {3, 40}, {5, 20}};
	ASSERT_TRUE(CreateDynamicPNTBuffers(c_akCounts, 5));
	EXPECT_EQ(Counts(), (std::vector<int>{40, 20, 20, 40, 0, 20, 0, 0, 0}));

	// Class i holds (i + 1) * 500 vertices, so 1800 passes class 2 (1500) and lands in class 3
	// (2000).
	CGraphicVertexBuffer* pkBuffer = TakeDynamicPNTBuffer(1800);
	ASSERT_NE(pkBuffer, nullptr);
	EXPECT_EQ(pkBuffer->GetVertexCount(), 2000u);
	EXPECT_EQ(pkBuffer->GetVertexSize(), 32u);	// position, normal, one texture pair
	ASSERT_TRUE(pkBuffer->HasDeviceBuffer());
	EXPECT_EQ(GetDeviceBufferSize(pkBuffer->GetDeviceBuffer()), 2000u * 32u);
	GiveBackDynamicPNTBuffer(pkBuffer);
	EXPECT_EQ(GetDynamicPNTBufferCount(3), 40);
}

TEST_F(CDynamicPNTBuffersTest, TakeUsesTheSmallestClassThatHoldsTheCount)
{
	CreateOneOfEachClass();
	struct SCase { uint32_t uVertices; int iClass; };
	// The values sit on the class edges: 500 still fits class 0, 501 needs class 1, and 2501
	// passes class 4 (2500) into class 5.
	const SCase c_akCases[] = {{1, 0}, {500, 0}, {501, 1}, {1000, 1}, {2501, 5}, {4499, 8}, {4500, 8}};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.uVertices);
		CGraphicVertexBuffer* pkBuffer = TakeDynamicPNTBuffer(c.uVertices);
		ASSERT_NE(pkBuffer, nullptr);
		EXPECT_EQ(pkBuffer->GetVertexCount(), uint32_t(c.iClass + 1) * 500u);
		EXPECT_EQ(GetDynamicPNTBufferCount(c.iClass), 0);
		EXPECT_EQ(TakeDynamicPNTBuffer(c.uVertices), nullptr);	// the class is empty now
		GiveBackDynamicPNTBuffer(pkBuffer);
		EXPECT_EQ(GetDynamicPNTBufferCount(c.iClass), 1);
	}
	// One more than the largest class holds: (8 + 1) * 500 = 4500.
	EXPECT_EQ(TakeDynamicPNTBuffer(4501), nullptr);
	EXPECT_EQ(Counts(), std::vector<int>(DYNAMIC_PNT_CLASS_COUNT, 1));
}

TEST_F(CDynamicPNTBuffersTest, AnEmptyClassIsNotReplacedByALargerOne)
{
	const SDynamicPNTClassCount c_akCounts[] = {{3, 2}};
	ASSERT_TRUE(CreateDynamicPNTBuffers(c_akCounts, 1));
	// 100 vertices belong to class 0, which has no buffers here; the two in class 3 must stay put.
	EXPECT_EQ(TakeDynamicPNTBuffer(100), nullptr);
	EXPECT_EQ(GetDynamicPNTBufferCount(3), 2);
}

TEST_F(CDynamicPNTBuffersTest, ZeroVerticesGetTheEmptyBufferWhichIsNeverPooled)
{
	CreateOneOfEachClass();
	CGraphicVertexBuffer* pkEmpty = TakeDynamicPNTBuffer(0);
	ASSERT_EQ(pkEmpty, &GetEmptyDynamicPNTBuffer());
	EXPECT_FALSE(pkEmpty->HasDeviceBuffer());
	EXPECT_EQ(TakeDynamicPNTBuffer(0), pkEmpty);
	GiveBackDynamicPNTBuffer(pkEmpty);
	GiveBackDynamicPNTBuffer(nullptr);
	EXPECT_EQ(Counts(), std::vector<int>(DYNAMIC_PNT_CLASS_COUNT, 1));
}

TEST_F(CDynamicPNTBuffersTest, DestroyReleasesEveryBufferAndLeavesTheEmptyOne)
{
	const SDynamicPNTClassCount c_akCounts[] = {{0, 3}, {8, 2}};
	ASSERT_TRUE(CreateDynamicPNTBuffers(c_akCounts, 2));

	// Hold one pooled buffer's device buffer: after the destroy ours must be its last reference.
	CGraphicVertexBuffer* pkBuffer = TakeDynamicPNTBuffer(4001);
	// 4001 vertices exceed class 7 (4000), so this buffer comes from class 8.
	ASSERT_NE(pkBuffer, nullptr);
	SBgfxBuffer* pkDevice = pkBuffer->GetDeviceBuffer();
	// Taken before the destroy, this reference keeps pkDevice valid for the release below, whose
	// result of 0 shows the pool dropped its own.
	AddDeviceBufferRef(pkDevice);
	GiveBackDynamicPNTBuffer(pkBuffer);

	DestroyDynamicPNTBuffers();
	EXPECT_EQ(Counts(), std::vector<int>(DYNAMIC_PNT_CLASS_COUNT, 0));
	EXPECT_EQ(ReleaseDeviceBufferRef(pkDevice), 0u);
	EXPECT_EQ(TakeDynamicPNTBuffer(1), nullptr);
	EXPECT_EQ(TakeDynamicPNTBuffer(0), &GetEmptyDynamicPNTBuffer());
	EXPECT_FALSE(GetEmptyDynamicPNTBuffer().HasDeviceBuffer());

	DestroyDynamicPNTBuffers();	// a second destroy finds nothing to do
	EXPECT_EQ(Counts(), std::vector<int>(DYNAMIC_PNT_CLASS_COUNT, 0));
	ASSERT_TRUE(CreateDynamicPNTBuffers(c_akCounts, 2));
	EXPECT_EQ(GetDynamicPNTBufferCount(8), 2);
}

TEST_F(CDynamicPNTBuffersTest, BadRequestsAreRefused)
{
	// An index below the first class, an index one past the last class (8), and a negative count.
	const SDynamicPNTClassCount c_akBad[][1] = {{{-1, 1}}, {{9, 1}}, {{0, -1}}};
	for (const auto& c_rkBad : c_akBad)
		EXPECT_FALSE(CreateDynamicPNTBuffers(c_rkBad, 1));
	EXPECT_FALSE(CreateDynamicPNTBuffers(nullptr, 1));
	EXPECT_FALSE(CreateDynamicPNTBuffers(c_akBad[0], -1));
	EXPECT_EQ(Counts(), std::vector<int>(DYNAMIC_PNT_CLASS_COUNT, 0));
}
