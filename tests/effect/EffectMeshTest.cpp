// Effect mesh files from the writer: both layouts, foreign tags, shared index blocks and identical
// frames, 32-bit indices, v negation, bounds on counts, sizes, names and indices, truncations, and
// the "mde" resource with its ".ifl" texture lists.
#include "effect/EffectMesh.h"

#include "base/ResourceManager.h"
#include "base/UldaPackManager.h"
#include "graphics/GraphicImage.h"
#include "tools/k4effect/EffectWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
	using EffectWriter::SMesh;
	using EffectWriter::SMeshFrame;

	// One triangle moved along x by fShift. Frames with different shifts differ in positions but
	// share corners and texture coordinates, which is what the tests of shared index blocks rely
	// on.
	SMeshFrame Triangle(float fShift, float fVisibility = 1.0f)
	{
		SMeshFrame k;
		k.fVisibility        = fVisibility;
		k.vecPositions       = {{0 + fShift, 0, 0}, {1 + fShift, 0, 0}, {0 + fShift, 1, 0}};
		k.vecPositionIndices = {0, 1, 2};
		k.vecTexCoords       = {{0, 0}, {1, 0.25f}, {0, 1}};
		k.vecTexCoordIndices = {0, 1, 2};
		return k;
	}

	// Takes the frames by value and moves them into the mesh, so callers can pass a braced list of
	// temporaries.
	SMesh MeshOf(std::vector<SMeshFrame> vecFrames, const char* c_szTexture = "fx/ring.dds")
	{
		SMesh k;
		k.strObjectName      = "object";
		k.strTextureFileName = c_szTexture;
		k.vecFrames          = std::move(vecFrames);
		return k;
	}

	bool Load(CEffectMesh& rkMesh, const std::vector<uint8_t>& c_rvecBytes)
	{
		return rkMesh.LoadMDE(uint32_t(c_rvecBytes.size()), c_rvecBytes.data());
	}

	// Overwrites four bytes in place without growing the vector, so uAt + 4 must lie inside it.
	// The copy goes through memcpy because the offsets used, such as 11 and 15, are not aligned
	// for an int32_t.
	void PutI32(std::vector<uint8_t>& rvec, size_t uAt, int32_t i) { std::memcpy(rvec.data() + uAt, &i, 4); }
}

// Empties the shared record pool after each test, so that no mesh records carry over into the next
// one. Meshes local to a test body are already destroyed when TearDown runs.
class EffectMeshTest : public testing::Test
{
protected:
	void TearDown() override { DestroyEffectMeshDataPool(); }
};

TEST_F(EffectMeshTest, BothLayoutsDecodeTheSameVerticesWithVNegated)
{
	// Two meshes of two frames with a different shift each, so that a reader that mixes up meshes
	// or frames gives a wrong x below.
	const std::vector<SMesh> c_vecMeshes = {MeshOf({Triangle(0, 0.5f), Triangle(2)}), MeshOf({Triangle(5), Triangle(6)})};
	for (EffectWriter::EMeshLayout eLayout : {EffectWriter::MESH_LAYOUT_EFFECTDATA, EffectWriter::MESH_LAYOUT_MDEDATA002})
	{
		CEffectMesh kMesh("fx/test.mde");
		ASSERT_TRUE(Load(kMesh, EffectWriter::WriteMesh(c_vecMeshes, eLayout))) << eLayout;
		EXPECT_FALSE(kMesh.IsEmpty());
		ASSERT_EQ(kMesh.GetMeshCount(), 2u);
		EXPECT_EQ(kMesh.GetFrameCount(), 2);
		const CEffectMesh::SEffectMeshData* c_pkData = kMesh.GetMeshDataPointer(0);
		EXPECT_STREQ(c_pkData->szObjectName, "object");
		EXPECT_STREQ(c_pkData->szDiffuseMapFileName, "fx/ring.dds");
		// Frame 1 of the first mesh is Triangle(2): its second vertex has x = 1 + 2 = 3, and its v
		// of 0.25 comes out as -0.25.
		const CEffectMesh::SEffectFrameData& c_rkFrame = c_pkData->EffectFrameDataVector[1];
		ASSERT_EQ(c_rkFrame.vecVertices.size(), 3u);
		EXPECT_FLOAT_EQ(c_rkFrame.vecVertices[1].x, 3.0f);
		EXPECT_FLOAT_EQ(c_rkFrame.vecVertices[1].u, 1.0f);
		EXPECT_FLOAT_EQ(c_rkFrame.vecVertices[1].v, -0.25f);
		EXPECT_FLOAT_EQ(c_pkData->EffectFrameDataVector[0].fVisibility, 0.5f);
		ASSERT_TRUE(c_rkFrame.pkIndex);
		// The three corners pair position and texture coordinate as (0, 0), (1, 1) and (2, 2).
		// These are three different vertices, few enough for 16-bit indices, so the 32-bit list
		// stays empty.
		EXPECT_EQ(c_rkFrame.pkIndex->m_vecIndices16, (std::vector<uint16_t>{0, 1, 2}));
		EXPECT_TRUE(c_rkFrame.pkIndex->m_vecIndices32.empty());
		EXPECT_EQ(c_rkFrame.GetDrawIndexCount(), 3u);
		EXPECT_EQ(kMesh.GetMeshDataPointer(2), nullptr);
		EXPECT_EQ(kMesh.GetTextureVectorPointer(2), nullptr);
		// Frame 0 of the second mesh opens a group of its own even with the same corners.
		EXPECT_NE(kMesh.GetMeshDataPointer(1)->EffectFrameDataVector[0].pkIndex, c_rkFrame.pkIndex);
	}
}

TEST_F(EffectMeshTest, AnotherTagIsRefused)
{
	// The last argument replaces the tag the layout would normally write; the rest of the file is
	// well formed, so the refusal can come from the tag alone.
	std::vector<uint8_t> vecBytes = EffectWriter::WriteMesh({MeshOf({Triangle(0)})}, EffectWriter::MESH_LAYOUT_MDEDATA002, "MDEData003");
	CEffectMesh kMesh("fx/other.mde");
	// The error output is captured because the message is part of the contract: it has to name the
	// file that was refused.
	testing::internal::CaptureStderr();
	EXPECT_FALSE(Load(kMesh, vecBytes));
	const std::string c_strErr = testing::internal::GetCapturedStderr();
	EXPECT_NE(c_strErr.find("SYSERR"), std::string::npos);
	EXPECT_NE(c_strErr.find("fx/other.mde"), std::string::npos);
	EXPECT_TRUE(kMesh.IsEmpty());
}

TEST_F(EffectMeshTest, SharedIndexBlockVersusIdenticalFrames)
{
	// The same three points, with corners two and three swapped in both index lists, so only the
	// corner order differs from Triangle(0).
	SMeshFrame kOtherCorners = Triangle(0);
	kOtherCorners.vecPositionIndices = {0, 2, 1};
	kOtherCorners.vecTexCoordIndices = {0, 2, 1};
	CEffectMesh kMesh("fx/frames.mde");
	// The frames have shifts 0, 1, 0, then the swapped corners, then 0 again. The swapped frame
	// splits the run of equal corners in two.
	ASSERT_TRUE(Load(kMesh, EffectWriter::WriteMesh({MeshOf({Triangle(0), Triangle(1), Triangle(0), kOtherCorners, Triangle(0)})},
	                                                 EffectWriter::MESH_LAYOUT_MDEDATA002)));
	const std::vector<CEffectMesh::SEffectFrameData>& c_rkFrames = kMesh.GetMeshDataPointer(0)->EffectFrameDataVector;
	// Same corners, different positions: one block, not identical.
	EXPECT_EQ(c_rkFrames[0].pkIndex, c_rkFrames[1].pkIndex);
	// A pkIdentical that points at its own frame means that no earlier frame in the same index
	// block has the same vertices.
	EXPECT_EQ(c_rkFrames[1].pkIdentical, &c_rkFrames[1]);
	// Same vertices and block: linked to the first.
	EXPECT_EQ(c_rkFrames[2].pkIndex, c_rkFrames[0].pkIndex);
	EXPECT_EQ(c_rkFrames[2].pkIdentical, &c_rkFrames[0]);
	// Other corners open a new block; after them the same vertices have a block of their own again.
	EXPECT_NE(c_rkFrames[3].pkIndex, c_rkFrames[2].pkIndex);
	EXPECT_NE(c_rkFrames[4].pkIndex, c_rkFrames[0].pkIndex);
	// Frame 4 holds the same data as frames 0 and 2, but sharing stops at a change of corners, so
	// it is not linked back across frame 3.
	EXPECT_EQ(c_rkFrames[4].pkIdentical, &c_rkFrames[4]);
}

TEST_F(EffectMeshTest, SeventyThousandPairsTakeThirtyTwoBitIndices)
{
	// Each corner uses its own position with the one texture coordinate, so no two pairs are equal
	// and none can be merged: 70002 pairs give 70002 vertices. That is more than the 65536 values
	// a 16-bit index can hold.
	SMeshFrame kFrame;
	const int c_iPairs = 70002;	// a multiple of three
	for (int i = 0; i < c_iPairs; ++i)
	{
		kFrame.vecPositions.push_back({float(i), 0, 0});
		kFrame.vecPositionIndices.push_back(i);
		kFrame.vecTexCoordIndices.push_back(0);
	}
	kFrame.vecTexCoords = {{0.5f, 0.5f}};
	CEffectMesh kMesh("fx/big.mde");
	ASSERT_TRUE(Load(kMesh, EffectWriter::WriteMesh({MeshOf({kFrame})}, EffectWriter::MESH_LAYOUT_EFFECTDATA)));
	const CEffectMesh::SEffectFrameData& c_rkFrame = kMesh.GetMeshDataPointer(0)->EffectFrameDataVector[0];
	EXPECT_TRUE(c_rkFrame.pkIndex->m_vecIndices16.empty());
	ASSERT_EQ(c_rkFrame.pkIndex->m_vecIndices32.size(), size_t(c_iPairs));
	EXPECT_EQ(c_rkFrame.pkIndex->m_vecIndices32.back(), uint32_t(c_iPairs - 1));
	EXPECT_EQ(c_rkFrame.vecVertices.size(), size_t(c_iPairs));
	// Whole numbers of this size are exact in a float, so the last x shows that the final vertex
	// was not wrapped or cut off.
	EXPECT_FLOAT_EQ(c_rkFrame.vecVertices.back().x, float(c_iPairs - 1));
}

TEST_F(EffectMeshTest, CountsSizesAndIndicesThatDoNotFitAreRefused)
{
	// One mesh with one frame gives fixed offsets. After the frame count at 15 come two name
	// fields of 32 and 128 bytes, so the position count is at 15 + 4 + 160 = 179. In the frame, 4
	// bytes of visibility and 3 * 12 of positions precede the position indices.
	const std::vector<uint8_t> c_vecGood = EffectWriter::WriteMesh({MeshOf({Triangle(0)})}, EffectWriter::MESH_LAYOUT_EFFECTDATA);
	// Offsets in the "EffectData" layout: M at 11, F at 15, P at 179, C at 183, T at 187, frame at 191.
	const size_t c_uFrame = 191, c_uPositionIndices = c_uFrame + 4 + 36, c_uTexIndices = c_uPositionIndices + 12 + 24;
	struct SCase { const char* c_szName; size_t uAt; int32_t iValue; };
	// Each case breaks one field. The large values also probe the size arithmetic: 0x40000000
	// corners of 4 bytes are 2^32 bytes, which would become 0 in 32 bits and seem to fit. An index
	// of 3 is the first one outside a list of three.
	const SCase c_akCases[] = {
		{"mesh count above 32767", 11, 32768},
		{"negative mesh count", 11, -1},
		{"negative frame count", 15, -1},
		{"huge frame count", 15, 0x7FFFFFFF},
		{"negative position count", 179, -5},
		{"position count past the end", 179, 0x7FFFFFFF},
		{"corner count past the end", 183, 0x40000000},
		{"position index equal to P", c_uPositionIndices + 4, 3},
		{"negative position index", c_uPositionIndices, -1},
		{"texture coordinate index equal to T", c_uTexIndices + 8, 3},
	};
	for (const SCase& c : c_akCases)
	{
		// A new copy for each case, so that the damage of one case does not reach the next.
		std::vector<uint8_t> vecBytes = c_vecGood;
		PutI32(vecBytes, c.uAt, c.iValue);
		CEffectMesh kMesh("fx/bad.mde");
		testing::internal::CaptureStderr();
		EXPECT_FALSE(Load(kMesh, vecBytes)) << c.c_szName;
		const std::string c_strErr = testing::internal::GetCapturedStderr();
		// Counting newlines checks that a refused file is reported in exactly one line, not once
		// per level of the reader.
		EXPECT_EQ(std::count(c_strErr.begin(), c_strErr.end(), '\n'), 1) << c.c_szName << ": " << c_strErr;
		EXPECT_NE(c_strErr.find("SYSERR"), std::string::npos) << c.c_szName;
		EXPECT_TRUE(kMesh.IsEmpty()) << c.c_szName;
		EXPECT_EQ(kMesh.GetMeshCount(), 0u) << c.c_szName;
	}

	// An empty file of zero meshes is a valid, drawable-nothing resource.
	std::vector<uint8_t> vecNone = c_vecGood;
	// Just the mesh count changes, so the bytes of the old mesh still follow it; leftover data
	// after the last mesh does not make the load fail.
	PutI32(vecNone, 11, 0);
	CEffectMesh kNone("fx/none.mde");
	EXPECT_TRUE(Load(kNone, vecNone));
	EXPECT_EQ(kNone.GetMeshCount(), 0u);
}

TEST_F(EffectMeshTest, EveryTruncationIsRefusedAndNamesStayInTheirFields)
{
	// Two frames, so that the cuts below also fall between frames and inside the second one.
	SMesh kMesh = MeshOf({Triangle(0), Triangle(1)});
	kMesh.strObjectName = std::string(40, 'o');			// longer than its field: cut
	kMesh.strTextureFileName = std::string(200, 't');
	for (EffectWriter::EMeshLayout eLayout : {EffectWriter::MESH_LAYOUT_EFFECTDATA, EffectWriter::MESH_LAYOUT_MDEDATA002})
	{
		const std::vector<uint8_t> c_vecBytes = EffectWriter::WriteMesh({kMesh}, eLayout);
		CEffectMesh kWhole("fx/whole.mde");
		ASSERT_TRUE(Load(kWhole, c_vecBytes));
		// The fields are 32 and 128 bytes with the terminator, so 31 and 127 characters remain of
		// the 40 and 200 given.
		EXPECT_EQ(std::strlen(kWhole.GetMeshDataPointer(0)->szObjectName), 31u);
		EXPECT_EQ(std::strlen(kWhole.GetMeshDataPointer(0)->szDiffuseMapFileName), 127u);
		// Tries each shorter length, starting from an empty buffer, so cuts fall inside the tag,
		// the counts, the names and the frame data. The full length is left out because it loads.
		for (size_t uSize = 0; uSize < c_vecBytes.size(); ++uSize)
		{
			std::vector<uint8_t> vecCut(c_vecBytes.begin(), c_vecBytes.begin() + std::ptrdiff_t(uSize));
			vecCut.shrink_to_fit();	// the reader may not look past the copy
			CEffectMesh kCut("fx/cut.mde");
			// Capturing and dropping the output keeps the expected error of each cut out of the
			// test log.
			testing::internal::CaptureStderr();
			EXPECT_FALSE(kCut.LoadMDE(uint32_t(uSize), vecCut.data())) << uSize;
			testing::internal::GetCapturedStderr();
			EXPECT_TRUE(kCut.IsEmpty()) << uSize;
		}
	}
}

TEST_F(EffectMeshTest, MdeResourceWithAnImageFileList)
{
	// The pack manager is declared first and therefore destroyed last, after the resource manager.
	CUldaPackManager kPacks;
	CResourceManager kResources;
	for (const char* c_szExtension : {"dds", "png"})
		kResources.RegisterResourceFactory(c_szExtension, NewGraphicImage);
	ASSERT_TRUE(CEffectMesh::RegisterResourceFactory());

	const std::string c_strList = EffectWriter::WriteImageFileList({"b.png", "", "a.png"});
	// The stream is a temporary: it is closed at the end of the statement, so the list is complete
	// on disk before the mesh that names it is loaded.
	std::ofstream("ring.ifl", std::ios::binary).write(c_strList.data(), std::streamsize(c_strList.size()));
	const std::vector<uint8_t> c_vecBytes = EffectWriter::WriteMesh({MeshOf({Triangle(0)}, "ring.ifl")}, EffectWriter::MESH_LAYOUT_MDEDATA002);
	std::ofstream("ring.mde", std::ios::binary).write(reinterpret_cast<const char*>(c_vecBytes.data()), std::streamsize(c_vecBytes.size()));

	CEffectMesh* pkMesh = dynamic_cast<CEffectMesh*>(kResources.GetResourcePointer("ring.mde"));
	ASSERT_NE(pkMesh, nullptr);
	EXPECT_TRUE(pkMesh->IsType(CEffectMesh::Type()));
	// The reference is held while the textures are examined and released before the resource map
	// is destroyed.
	pkMesh->AddRef();
	ASSERT_FALSE(pkMesh->IsEmpty());
	const std::vector<CGraphicImage*>* c_pkTextures = pkMesh->GetTextureVectorPointer(0);
	ASSERT_NE(c_pkTextures, nullptr);
	ASSERT_EQ(c_pkTextures->size(), 2u);	// the empty line is skipped; line order kept
	EXPECT_NE(std::string((*c_pkTextures)[0]->GetFileName()).find("b.png"), std::string::npos);
	EXPECT_NE(std::string((*c_pkTextures)[1]->GetFileName()).find("a.png"), std::string::npos);
	pkMesh->Release();
	kResources.BeginShutdown();
	kResources.__DestroyResourceMap();
}

// A name of the list that gives no image keeps its place as an empty frame: the frames after it
// keep their positions in the texture animation.
TEST_F(EffectMeshTest, ATextureThatDoesNotLoadKeepsItsFrame)
{
	CUldaPackManager kPacks;
	CResourceManager kResources;
	kResources.RegisterResourceFactory("png", NewGraphicImage);
	ASSERT_TRUE(CEffectMesh::RegisterResourceFactory());

	// The "png" factory is registered here but none for "txt", so the middle name gives no image.
	// Unlike the empty line in the test above, it still takes up a place, and the list has three
	// entries.
	const std::string c_strList = EffectWriter::WriteImageFileList({"b.png", "c.txt", "a.png"});
	std::ofstream("gap.ifl", std::ios::binary).write(c_strList.data(), std::streamsize(c_strList.size()));
	const std::vector<uint8_t> c_vecBytes = EffectWriter::WriteMesh({MeshOf({Triangle(0)}, "gap.ifl")}, EffectWriter::MESH_LAYOUT_MDEDATA002);
	std::ofstream("gap.mde", std::ios::binary).write(reinterpret_cast<const char*>(c_vecBytes.data()), std::streamsize(c_vecBytes.size()));

	testing::internal::CaptureStderr();
	CEffectMesh* pkMesh = dynamic_cast<CEffectMesh*>(kResources.GetResourcePointer("gap.mde"));
	ASSERT_NE(pkMesh, nullptr);
	pkMesh->AddRef();
	// The result is stored first so that the capture ends before the assertion, which leaves the
	// test when it fails.
	const bool c_bEmpty = pkMesh->IsEmpty();
	const std::string c_strErrors = testing::internal::GetCapturedStderr();
	ASSERT_FALSE(c_bEmpty);
	const std::vector<CGraphicImage*>* c_pkTextures = pkMesh->GetTextureVectorPointer(0);
	ASSERT_NE(c_pkTextures, nullptr);
	ASSERT_EQ(c_pkTextures->size(), 3u);
	ASSERT_NE((*c_pkTextures)[0], nullptr);
	EXPECT_EQ((*c_pkTextures)[1], nullptr);
	ASSERT_NE((*c_pkTextures)[2], nullptr);
	EXPECT_NE(std::string((*c_pkTextures)[2]->GetFileName()).find("a.png"), std::string::npos) << "frame 2 stays frame 2";
	EXPECT_NE(c_strErrors.find("c.txt is not an image; texture frame 1 stays empty"), std::string::npos) << c_strErrors;
	pkMesh->Release();
	kResources.BeginShutdown();
	kResources.__DestroyResourceMap();
}

TEST_F(EffectMeshTest, RecordPoolCleanUpEmptiesMeshesStillAlive)
{
	// The application's clean-up runs before the resource manager drops its meshes.
	CEffectMesh kMesh("fx/late.mde");
	ASSERT_TRUE(Load(kMesh, EffectWriter::WriteMesh({MeshOf({Triangle(0)})}, EffectWriter::MESH_LAYOUT_MDEDATA002)));
	// The mesh gives up its records here while it still exists. Its own Clear, its destructor and
	// the clean-up in TearDown all run afterwards and must find nothing more to free.
	DestroyEffectMeshDataPool();
	EXPECT_EQ(kMesh.GetMeshCount(), 0u);
	kMesh.Clear();	// nothing left to free twice
}
