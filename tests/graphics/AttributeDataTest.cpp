/*
 * Writes collision shapes and height point sets into byte images with the attribute writer, loads
 * them back through CAttributeData and compares the fields, which holds writer and reader to one
 * layout. Truncated images and patched header counts probe the refusals, with stderr captured
 * around those loads. The height test hangs loaded data on a CAttributeInstance, which is given
 * its object and then a world matrix through RefreshObject before it is asked for heights, radius
 * and picking. Last, a resource manager has to produce the type from a file extension.
 */
#include "MathTestUtil.h"

#include "graphics/AttributeData.h"
#include "graphics/AttributeInstance.h"
#include "base/ResourceManager.h"
#include "tools/attrwriter/AttributeWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	// Position and rotation are the same for each shape, so records differ only in type, name and
	// dimensions.
	SCollisionShapeRecord Shape(uint32_t dwType, const char* c_szName, float d0, float d1, float d2)
	{
		SCollisionShapeRecord r;
		r.dwType = dwType;
		std::strncpy(r.szName, c_szName, sizeof(r.szName) - 1);
		r.v3Position = SVector3(1.5f, -2.0f, 3.0f);
		r.afDimensions[0] = d0;
		r.afDimensions[1] = d1;
		r.afDimensions[2] = d2;
		r.qRotation = SQuaternion{0.1f, 0.2f, 0.3f, 0.9f};
		return r;
	}

	// One shape of every stored layout and two height sets (a 200 x 200 square at z = 100).
	struct AttributeFixture : testing::Test
	{
		CStaticCollisionDataVector kShapes;
		CHeightDataVector          kSets;

		void SetUp() override
		{
			// Type 9 lies outside the stored layouts and has no dimensions, so its record takes
			// the bare 64 bytes and must still survive the round trip.
			kShapes = {Shape(0, "plane", 10, 20, 0), Shape(1, "box", 1, 2, 3), Shape(2, "sphere", 5, 0, 0),
			           Shape(3, "cylinder", 4, 8, 0), Shape(4, "aabb", 1, 1, 1), Shape(5, "obb", 2, 3, 4),
			           Shape(9, "unknown", 0, 0, 0)};
			SHeightTriangleSet a;
			std::strncpy(a.szName, "floor", sizeof(a.szName) - 1);
			a.kVec_v3Point = {{-100, -100, 100}, {100, -100, 100}, {-100, 100, 100},
			                  {100, -100, 100}, {100, 100, 100}, {-100, 100, 100}};
			// A set without points is legal: it takes 36 bytes in the file and counts as a height
			// set after loading.
			SHeightTriangleSet b;
			std::strncpy(b.szName, "empty", sizeof(b.szName) - 1);
			kSets = {a, b};
		}
	};
}

TEST_F(AttributeFixture, WrittenDataReadsBack)
{
	std::vector<uint8_t> kFile = WriteAttributeData(kShapes, kSets);
	// Header 22; records 64 + 4 · dimensions; height sets 36 + 12 · points.
	EXPECT_EQ(kFile.size(), 22u + 7 * 64 + 4 * (2 + 3 + 1 + 2 + 3 + 3 + 0) + 36 + 6 * 12 + 36);
	CAttributeData kData;
	ASSERT_TRUE(kData.LoadFromMemory(kFile.data(), kFile.size()));
	ASSERT_EQ(kData.GetCollisionData().size(), kShapes.size());
	for (size_t i = 0; i < kShapes.size(); ++i)
	{
		const SCollisionShapeRecord& r = kData.GetCollisionData()[i];
		SCOPED_TRACE(kShapes[i].szName);
		EXPECT_STREQ(r.szName, kShapes[i].szName);
		EXPECT_EQ(r.dwType, kShapes[i].dwType);
		ExpectNear(r.v3Position, kShapes[i].v3Position);
		EXPECT_FLOAT_EQ(r.qRotation.w, 0.9f);
		// The number of stored dimensions depends on the type: a sphere stores one, a box three.
		// The reader has to use the same count as the writer, or the records that follow would be
		// read from the wrong offset.
		size_t n = CAttributeData::GetDimensionCount(r.dwType);
		for (size_t d = 0; d < 3; ++d)
			EXPECT_FLOAT_EQ(r.afDimensions[d], d < n ? kShapes[i].afDimensions[d] : 0.0f);	// unstored ones stay 0
	}
	ASSERT_EQ(kData.GetHeightDataCount(), 2u);
	EXPECT_EQ(kData.GetHeightDataPointer(0)->kVec_v3Point.size(), 6u);
	EXPECT_EQ(kData.GetHeightDataPointer(2), nullptr);
	EXPECT_FLOAT_EQ(kData.GetMaximumExtent(), 150.0f);	// largest coordinate plus 50
}

TEST_F(AttributeFixture, EveryTruncationFailsCleanly)
{
	std::vector<uint8_t> kFile = WriteAttributeData(kShapes, kSets);
	// Starts at 1 because an image of no bytes counts as no file and loads successfully, which the
	// next test checks.
	for (size_t uSize = 1; uSize < kFile.size(); ++uSize)
	{
		std::vector<uint8_t> kCut(kFile.begin(), kFile.begin() + uSize);	// exactly the bytes, for ASan
		CAttributeData kData;
		CaptureStderr();
		bool bLoaded = kData.LoadFromMemory(kCut.data(), kCut.size());
		std::string strLog = GetCapturedStderr();
		if (uSize >= 22 && bLoaded)
			ADD_FAILURE() << "a cut file loaded at " << uSize;
		EXPECT_FALSE(bLoaded) << uSize;
		EXPECT_TRUE(kData.IsEmpty()) << uSize;
		EXPECT_NE(strLog.find("SYSERR"), std::string::npos) << uSize;
	}
}

TEST(AttributeData, RefusesBadHeadersAndCounts)
{
	CAttributeData kData;
	EXPECT_TRUE(kData.LoadFromMemory(nullptr, 0));	// no file: nothing to read
	EXPECT_TRUE(kData.IsEmpty());

	std::vector<uint8_t> kFile = WriteAttributeData({}, {});
	kFile[0] = 'a';
	CaptureStderr();
	EXPECT_FALSE(kData.LoadFromMemory(kFile.data(), kFile.size()));
	EXPECT_NE(GetCapturedStderr().find("AttributeData"), std::string::npos);

	// Counts far beyond the data are refused before anything is made of them.
	struct SCase { uint32_t n, m; };
	// Each pair overwrites the two counts that end the 22-byte header. {1, 0} announces one entry
	// with no bytes behind it. 0x04000000 records of 64 bytes make exactly 2^32, which wraps to 0
	// in 32 bits, so a size check done in 32-bit arithmetic would let it through.
	for (SCase c : {SCase{0xFFFFFFFFu, 0}, SCase{0, 0xFFFFFFFFu}, SCase{1, 0}, SCase{0x04000000u, 0x04000000u}})
	{
		std::vector<uint8_t> k = WriteAttributeData({}, {});
		std::memcpy(&k[14], &c.n, 4);
		std::memcpy(&k[18], &c.m, 4);
		CaptureStderr();
		EXPECT_FALSE(kData.LoadFromMemory(k.data(), k.size())) << c.n << " " << c.m;
		GetCapturedStderr();
	}

	// A point count beyond the data.
	SHeightTriangleSet s;
	s.kVec_v3Point = {{1, 2, 3}};
	std::vector<uint8_t> k = WriteAttributeData({}, {s});
	// 0x40000000 points of 12 bytes are 3 · 2^32, again 0 when cut to 32 bits.
	uint32_t dwHuge = 0x40000000u;
	// With no shapes the height set starts right after the 22-byte header, and its point count
	// follows 32 bytes into the set.
	std::memcpy(&k[22 + 32], &dwHuge, 4);
	CaptureStderr();
	EXPECT_FALSE(kData.LoadFromMemory(k.data(), k.size()));
	GetCapturedStderr();
}

// The small set alone would give 3 + 50 = 53, yet the 150 of the first load stays, through the
// reload and through Clear.
TEST_F(AttributeFixture, MaximumExtentOnlyGrows)
{
	CAttributeData kData;
	std::vector<uint8_t> kBig = WriteAttributeData(kShapes, kSets);
	ASSERT_TRUE(kData.LoadFromMemory(kBig.data(), kBig.size()));
	SHeightTriangleSet kSmall;
	kSmall.kVec_v3Point = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
	std::vector<uint8_t> kFile = WriteAttributeData({}, {kSmall});
	ASSERT_TRUE(kData.LoadFromMemory(kFile.data(), kFile.size()));
	EXPECT_EQ(kData.GetHeightDataCount(), 1u);	// a reload replaces the data
	EXPECT_FLOAT_EQ(kData.GetMaximumExtent(), 150.0f);
	kData.Clear();
	EXPECT_TRUE(kData.IsEmpty());
	EXPECT_FLOAT_EQ(kData.GetMaximumExtent(), 150.0f);
}

TEST_F(AttributeFixture, SavedFileMatchesTheImage)
{
	ASSERT_TRUE(SaveAttributeData("building.gr2.mdatr", kShapes, kSets));
	// Binary mode keeps the bytes untranslated on platforms that convert line ends.
	std::ifstream kIn("building.gr2.mdatr", std::ios::binary);
	std::vector<uint8_t> kRead((std::istreambuf_iterator<char>(kIn)), std::istreambuf_iterator<char>());
	EXPECT_EQ(kRead, WriteAttributeData(kShapes, kSets));
}

TEST_F(AttributeFixture, HeightUnderAPoint)
{
	// Declared before the instance so that it is destroyed after it; the instance is handed its
	// address.
	CAttributeData kData;
	std::vector<uint8_t> kFile = WriteAttributeData(kShapes, kSets);
	ASSERT_TRUE(kData.LoadFromMemory(kFile.data(), kFile.size()));

	CAttributeInstance kInstance;
	EXPECT_TRUE(kInstance.IsEmpty());
	float h = -1;
	EXPECT_FALSE(kInstance.GetHeight(0, 0, &h));
	kInstance.SetObjectPointer(&kData);
	SMatrix W;
	MatrixTranslation(&W, 1000, -2000, 50);	// the square now covers x 900..1100, y -2100..-1900 at z 150
	kInstance.RefreshObject(W);
	EXPECT_FALSE(kInstance.IsEmpty());
	EXPECT_FLOAT_EQ(kInstance.GetHeightRadius(), 150.0f);

	struct SCase { float x, y; bool bFound; };
	// World y is the negated argument. (1000, 2000) falls on the diagonal shared by both
	// triangles, (1099, 1901) just inside the far corner. (1120, 2000) is within the radius of 150
	// but outside the square, so the triangles themselves must reject it.
	for (SCase c : {SCase{1000, 2000, true}, SCase{1099, 1901, true}, SCase{1000, -2000, false},
	                SCase{1120, 2000, false}})
	{
		// Starts below the surface, since GetHeight keeps a value that is already higher.
		h = -1000;
		EXPECT_EQ(kInstance.GetHeight(c.x, c.y, &h), c.bFound) << c.x << " " << c.y;	// y is given negated
		if (c.bFound)
		{
			EXPECT_NEAR(h, 150.0f, 1e-3f);
		}
	}
	h = 500;	// a higher value already held stays
	EXPECT_TRUE(kInstance.GetHeight(1000, 2000, &h));
	EXPECT_FLOAT_EQ(h, 500);

	// The object stands at x 1000, so 1150 is exactly 150 away. Unlike GetHeight, this call and
	// Picking take y with its world sign.
	EXPECT_TRUE(kInstance.IsInHeight(1150, -2000));	// the radius itself counts as inside
	EXPECT_FALSE(kInstance.IsInHeight(1150.5f, -2000));

	float x = 0, y = 0;
	ASSERT_TRUE(kInstance.Picking(SVector3(950, -2050, 1000), SVector3(0, 0, -1), &x, &y));
	EXPECT_NEAR(x, 950, 1e-3f);
	EXPECT_NEAR(y, -2050, 1e-3f);
	EXPECT_FALSE(kInstance.Picking(SVector3(0, 0, 1000), SVector3(0, 0, -1), &x, &y));

	kInstance.Clear();
	EXPECT_TRUE(kInstance.IsEmpty());
	EXPECT_EQ(kInstance.GetObjectPointer(), nullptr);
}

TEST(AttributeData, ResourceOfTheMdatrExtension)
{
	// Registration depends on a living resource manager, so the same call fails before kManager is
	// constructed and succeeds after.
	EXPECT_FALSE(CAttributeData::RegisterResourceFactory());	// no resource manager yet
	CResourceManager kManager;
	ASSERT_TRUE(CAttributeData::RegisterResourceFactory());
	// The upper-case extension must find the factory too. The resource comes back not yet loaded,
	// hence empty.
	CResource* pkResource = kManager.GetTypeResourcePointer("Area/Building.gr2.MDATR");
	ASSERT_NE(pkResource, nullptr);
	EXPECT_TRUE(pkResource->IsType(CAttributeData::GetTypeId()));
	EXPECT_TRUE(pkResource->IsType(CResource::GetTypeId()));
	EXPECT_NE(dynamic_cast<CAttributeData*>(pkResource), nullptr);
	EXPECT_TRUE(pkResource->IsEmpty());
}
