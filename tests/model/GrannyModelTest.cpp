// Models built from writer containers: the mesh table after merging (counts, the private-shop
// name, the 65535 split, the bone limit), strides and buffer sizes, materials registered once,
// the skipped and unbuilt models, and the missing-file stand-in.
#include "tests/model/ModelTestSupport.h"

#include "base/ResourceManager.h"
#include "graphics/GraphicVertexBuffer.h"
#include "model/GrannyModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace modeltest;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	// One line per mesh: name, kind, vertex base and count, index base and count, bindings.
	std::string Describe(const CGrannyModel& c_rk)
	{
		std::ostringstream s;
		for (int i = 0; i < c_rk.GetMeshCount(); ++i)
		{
			const CGrannyMesh* c_pk = c_rk.GetMeshPointer(i);
			s << c_pk->GetName() << (c_pk->IsSkinned() ? " skinned " : " rigid ") << c_pk->GetVertexBase() << "+" << c_pk->GetVertexCount() << " i"
			  << c_pk->GetIndexBase() << "+" << c_pk->GetIndexCount() << " [";
			for (size_t b = 0; b < c_pk->GetBoneBindingCount(); ++b)
				s << (b ? " " : "") << c_pk->GetBoneBinding(b).strName;
			s << "]\n";
		}
		return s.str();
	}

	struct SMergeCase
	{
		const char*           c_szName;
		const char*           c_szFile;
		std::vector<uint32_t> vecVertices;	// one rigid mesh each
		std::vector<int>      vecBones;		// the bone of each mesh
		// 0 is handed on as it is and does not keep bones from merging. 0xFFFFFFFF is the test's
		// own mark for merging switched off.
		uint32_t              uBoneLimit;
		const char*           c_szMeshes;
	};
}

TEST(GrannyModelTest, MergingRigidMeshesOfOneBone)
{
	// The expected index counts are 3 * (n - 2) for a mesh of n vertices, so 4 give 6 and 30000
	// give 89994. 30000 + 30000 + 5535 is exactly 65535 and still fits; one vertex more sends the
	// third mesh to a new group. In the bone limit case b2 opens a second group, and the last mesh
	// joins that one although the first already knows b1: an earlier group is not filled again.
	const SMergeCase c_akCases[] = {
		{"three candidates stay apart", "m.gr2", {3, 3, 3}, {0, 1, 2}, 0,
		 "a0 rigid 0+3 i0+3 [b0]\na1 rigid 3+3 i3+3 [b1]\na2 rigid 6+3 i6+3 [b2]\n"},
		{"four candidates merge into one", "m.gr2", {3, 4, 3, 3}, {0, 1, 1, 2}, 0,
		 "merged_rigid skinned 0+13 i0+15 [b0 b1 b2]\n"},
		{"a private-shop model merges a single one", "npc2/privateshop/shop.gr2", {4}, {1}, 0,
		 "merged_rigid skinned 0+4 i0+6 [b1]\n"},
		{"the private-shop name with back slashes", "npc2\\privateshop\\shop.gr2", {4}, {1}, 0,
		 "merged_rigid skinned 0+4 i0+6 [b1]\n"},
		{"a group may hold 65535 vertices", "m.gr2", {30000, 30000, 5535, 3}, {0, 0, 0, 0}, 0,
		 "merged_rigid skinned 0+65535 i0+196587 [b0]\nmerged_rigid skinned 65535+3 i196587+3 [b0]\n"},
		{"the mesh that would pass 65535 starts a group", "m.gr2", {30000, 30000, 5536, 3}, {0, 0, 0, 0}, 0,
		 "merged_rigid skinned 0+60000 i0+179988 [b0]\nmerged_rigid skinned 60000+5539 i179988+16605 [b0]\n"},
		{"a full group takes a known bone but not a new one", "m.gr2", {3, 3, 3, 3, 3}, {0, 1, 0, 2, 1}, 2,
		 "merged_rigid skinned 0+9 i0+9 [b0 b1]\nmerged_rigid skinned 9+6 i9+6 [b2 b1]\n"},
		{"merging off keeps every mesh", "m.gr2", {3, 3, 3, 3}, {0, 0, 0, 0}, 0xFFFFFFFFu,
		 "a0 rigid 0+3 i0+3 [b0]\na1 rigid 3+3 i3+3 [b0]\na2 rigid 6+3 i6+3 [b0]\na3 rigid 9+3 i9+3 [b0]\n"},
	};
	for (const SMergeCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		// The first argument turns merging on and the third is the bone limit. Both must be set
		// before LoadThing, which returns a model whose meshes are already merged.
		SDecisions kDecisions(c.uBoneLimit == 0xFFFFFFFFu ? 0 : 1, 0, c.uBoneLimit == 0xFFFFFFFFu ? 0 : c.uBoneLimit);
		std::vector<K4Model::SMesh> vecMeshes;
		for (size_t i = 0; i < c.vecVertices.size(); ++i)
			vecMeshes.push_back(RigidOn("b" + std::to_string(c.vecBones[i]), c.vecVertices[i], 0, "a" + std::to_string(i)));
		// Chain(3) supplies the bones b0 to b2 the meshes are bound to. The file name matters too:
		// under the privateshop folder a single mesh is enough for a merge, elsewhere three are
		// too few.
		auto pkThing = LoadThing(c.c_szFile, K4Model::WriteContainer(OneModel(Chain(3), vecMeshes)));
		ASSERT_EQ(pkThing->GetModelCount(), 1);
		CGrannyModel* pkModel = pkThing->GetModelPointer(0);
		ASSERT_TRUE(pkModel->IsLoaded());
		EXPECT_EQ(Describe(*pkModel), std::string(c.c_szMeshes));
	}
}

// Reads the vertex bytes back to see that a rigid vertex, once merged, follows its old bone
// through one full weight.
TEST(GrannyModelTest, MergedVerticesCarryTheirBoneAndFullWeight)
{
	SDecisions kDecisions(1, 0);
	std::vector<K4Model::SMesh> vecMeshes = {RigidOn("b0", 3, 0), RigidOn("b2", 3, 0), RigidOn("b1", 3, 0), RigidOn("b2", 3, 0)};
	auto pkThing = LoadThing("m.gr2", K4Model::WriteContainer(OneModel(Chain(3), vecMeshes)));
	CGrannyModel* pkModel = pkThing->GetModelPointer(0);
	ASSERT_EQ(pkModel->GetMeshCount(), 1);
	CGraphicVertexBuffer* pkSkin = pkModel->GetSkinVertexBuffer();
	ASSERT_NE(pkSkin, nullptr);
	ASSERT_EQ(GetDeviceBufferSize(pkSkin->GetDeviceBuffer()), 12u * 40u);
	const uint8_t* c_pby = GetDeviceBufferMirror(pkSkin->GetDeviceBuffer());
	ASSERT_NE(c_pby, nullptr);
	const uint8_t c_abyBones[4] = {0, 1, 2, 1};	// b0, b2, b1, b2 in the merged binding order
	for (int m = 0; m < 4; ++m)
	{
		// Looks at the first vertex of each source mesh: m = 2 starts at 2 * 3 * 40 = byte 240.
		// Weights begin at byte 12 and bone indices at byte 16; 255 is the full weight.
		const uint8_t* v = c_pby + size_t(m) * 3 * 40;
		EXPECT_EQ(v[12], 255);
		EXPECT_EQ(v[13], 0);
		EXPECT_EQ(v[16], c_abyBones[m]) << m;
	}
	EXPECT_EQ(pkModel->GetSkinBoneCount(), 3);
}

TEST(GrannyModelTest, StridesAndBufferSizesFollowTheTextureSets)
{
	SDecisions kDecisions(0, 0);
	struct SCase { uint32_t dwComponents; uint32_t uRigid; uint32_t uSkin; };
	// The skinned stride is not simply the rigid one plus 8. That holds for masks 7 and 15, but
	// with 13 both are 40, so each buffer needs its own stride.
	for (const SCase& c : {SCase{7, 32, 40}, SCase{15, 40, 48}, SCase{13, 40, 40}})
	{
		SCOPED_TRACE(c.dwComponents);
		K4Model::SContainer k = OneModel(Chain(2), {RigidOn("b0", 5, 0), RigidOn("b1", 4, 0)}, 1, c.dwComponents);
		K4Model::SMesh kSkinned = K4Model::MakeTwoBoneStrip("t.tga").vecMeshes[0];
		// The mesh comes bound to the strip's own bones, so it is bound anew to names that exist
		// in Chain(2). Two bindings are needed because its vertices hold the indices 0 and 1 into
		// them.
		kSkinned.vecBindings = {{"b0", {0, 0, 0}, {1, 1, 1}}, {"b1", {0, 0, 0}, {1, 1, 1}}};
		k.vecMeshes.push_back(kSkinned);
		k.vecModels[0].vecMeshes.push_back(2);
		auto pkThing = LoadThing("m.gr2", K4Model::WriteContainer(k));
		CGrannyModel* pkModel = pkThing->GetModelPointer(0);
		ASSERT_TRUE(pkModel->IsLoaded());
		EXPECT_EQ(pkModel->GetRigidStride(), c.uRigid);
		EXPECT_EQ(pkModel->GetSkinStride(), c.uSkin);
		EXPECT_EQ(GetDeviceBufferSize(pkModel->GetRigidVertexBuffer()->GetDeviceBuffer()), 9u * c.uRigid);
		EXPECT_EQ(GetDeviceBufferSize(pkModel->GetSkinVertexBuffer()->GetDeviceBuffer()), 6u * c.uSkin);
		EXPECT_EQ(pkModel->GetIndexBuffer()->GetIndexCount(), 9u + 6u + 12u);
		EXPECT_EQ(pkModel->GetDeformVertexCount(), 6u);
		// The second mesh's vertices begin one rigid stride per vertex after the first's.
		const uint8_t* c_pby = GetDeviceBufferMirror(pkModel->GetRigidVertexBuffer()->GetDeviceBuffer());
		float fX = 0.0f;
		// Five strides skip the first mesh and one more skips a vertex. With a stride of 32 this
		// reads byte 192, the x of the second mesh's second vertex.
		std::memcpy(&fX, c_pby + 5 * c.uRigid + 1 * c.uRigid, 4);
		EXPECT_EQ(fX, 1.0f);
		// Draw lists: skinned first in its own list, rigid meshes last to first.
		EXPECT_EQ(pkModel->GetRenderList(true, 0), std::vector<int>{2});
		EXPECT_EQ(pkModel->GetRenderList(false, 0), (std::vector<int>{1, 0}));
	}
}

TEST(GrannyModelTest, OneMaterialRegisteredTwiceKeepsItsPaletteIndex)
{
	SDecisions kDecisions(0, 0);
	// The meshes use materials 1, 0, 1. The palette is filled by first use, so material 1 gets
	// slot 0, material 0 gets slot 1, and the third mesh finds slot 0 again instead of adding an
	// entry.
	K4Model::SContainer k = OneModel(Chain(1), {RigidOn("b0", 3, 1), RigidOn("b0", 3, 0), RigidOn("b0", 3, 1)}, 2);
	auto pkThing = LoadThing("m.gr2", K4Model::WriteContainer(k));
	CGrannyModel* pkModel = pkThing->GetModelPointer(0);
	ASSERT_EQ(pkModel->GetMaterialPalette().GetMaterialCount(), 2u);
	EXPECT_EQ(pkModel->GetMeshPointer(0)->GetPaletteIndices(), std::vector<int>{0});
	EXPECT_EQ(pkModel->GetMeshPointer(1)->GetPaletteIndices(), std::vector<int>{1});
	EXPECT_EQ(pkModel->GetMeshPointer(2)->GetPaletteIndices(), std::vector<int>{0});
	EXPECT_EQ(pkModel->GetMaterialPalette().GetMaterialPointer(0)->GetMatlIndex(), 1);
	EXPECT_EQ(pkModel->GetMaterialPalette().GetMaterialPointer(0)->GetMatchName(0), "tex1.tga");
	// Start indices count from the beginning of the model's shared index buffer, so the third mesh
	// starts after 3 + 3 indices and not at 0.
	EXPECT_EQ(pkModel->GetMeshPointer(2)->GetTriangleGroupList(0)[0].dwStartIndex, 6u);
}

// The third model is a copy of the first under another name. The first one builds, so the third
// can fail only because of its place after the flagged one.
TEST(GrannyModelTest, ARefusedModelStopsTheModelsAfterItButNotTheMotions)
{
	SDecisions kDecisions(0, 0);
	K4Model::SContainer k = K4Model::MakeTwoBoneStrip("t.tga");
	K4Model::SModel kSecond = k.vecModels[0];
	kSecond.strName = "flagged";
	kSecond.dwFlags = 1;
	K4Model::SModel kThird = k.vecModels[0];
	kThird.strName = "third";
	k.vecModels.push_back(kSecond);
	k.vecModels.push_back(kThird);
	CaptureStderr();
	auto pkThing = LoadThing("m.gr2", K4Model::WriteContainer(k));
	const std::string c_strErr = GetCapturedStderr();
	EXPECT_NE(c_strErr.find("CGrannyModel: flagged modelinde vertex tipi olmayan mesh var (Granny 2.11 tip cevirisi), model atlandi"), std::string::npos);
	// Unbuilt models keep their slots, so a model's index does not depend on what happened to the
	// ones before it.
	ASSERT_EQ(pkThing->GetModelCount(), 3);
	EXPECT_TRUE(pkThing->GetModelPointer(0)->IsLoaded());
	EXPECT_FALSE(pkThing->GetModelPointer(1)->IsLoaded());
	EXPECT_FALSE(pkThing->GetModelPointer(2)->IsLoaded());
	EXPECT_EQ(pkThing->GetModelPointer(3), nullptr);	// range-checked
	EXPECT_EQ(pkThing->GetMotionCount(), 1);
	EXPECT_FALSE(pkThing->IsEmpty());

	K4Model::SContainer kNoSkeleton = K4Model::MakeTwoBoneStrip("t.tga");
	kNoSkeleton.vecModels[0].dwSkeleton = K4Model::NONE;
	auto pkNoSkeleton = LoadThing("n.gr2", K4Model::WriteContainer(kNoSkeleton));
	EXPECT_FALSE(pkNoSkeleton->GetModelPointer(0)->IsLoaded());
	EXPECT_EQ(pkNoSkeleton->GetMotionCount(), 1);
}

TEST(GrannyModelTest, ABadRecordSkipsItsModelWithALine)
{
	SDecisions kDecisions(0, 0);
	K4Model::SContainer k = K4Model::MakeTwoBoneStrip("t.tga");
	k.vecMeshes[0].vecMaterials = {7};	// beyond MATL
	CaptureStderr();
	auto pkThing = LoadThing("m.gr2", K4Model::WriteContainer(k));
	const std::string c_strErr = GetCapturedStderr();
	EXPECT_NE(c_strErr.find("SYSERR: K4G m.gr2: MESH 0: material index beyond the MATL chunk"), std::string::npos) << c_strErr;
	EXPECT_FALSE(pkThing->GetModelPointer(0)->IsLoaded());
	EXPECT_FALSE(pkThing->IsEmpty());
}

TEST(GrannyModelTest, TheBoneBindingTableIsSharedPerSkeletonModel)
{
	SDecisions kDecisions(0, 0);
	K4Model::SContainer k = OneModel(Chain(3), {RigidOn("b2", 3, 0), RigidOn("nowhere", 3, 0)});
	auto pkThing = LoadThing("m.gr2", K4Model::WriteContainer(k));
	CGrannyModel* pkModel = pkThing->GetModelPointer(0);
	auto pkTable = pkModel->GetBoneBindingTable(pkModel);
	ASSERT_TRUE(pkTable);
	// One row per mesh and one bone index per binding. b2 is bone 2; a name the skeleton lacks
	// falls back to bone 0, so the row keeps its length.
	EXPECT_EQ(*pkTable, (TBoneBindingTable{{2}, {0}}));
	// The pointers are compared, not the contents: a second request must return the same table.
	EXPECT_EQ(pkModel->GetBoneBindingTable(pkModel), pkTable);
	EXPECT_TRUE(pkModel->IsInverseWorldAffine());
	int iBone = -1;
	EXPECT_TRUE(pkModel->GetBoneIndexByName("b1", &iBone));
	EXPECT_EQ(iBone, 1);
	EXPECT_FALSE(pkModel->GetBoneIndexByName("B1", &iBone));
}

TEST(GrannyModelTest, AMissingModelFileIsAnErrorLineAndAnEmptyThing)
{
	CResourceManager kManager;
	RegisterGraphicThingFactory(kManager);
	CaptureStderr();
	CGraphicThing* pkThing = GetGraphicThingOrEmpty("d:/vesk work/npc/nothing.gr2");
	const std::string c_strErr = GetCapturedStderr();
	ASSERT_NE(pkThing, nullptr);
	EXPECT_NE(c_strErr.find("nothing.gr2 not found"), std::string::npos) << c_strErr;
	// The test holds its own reference during the checks and gives it back at the end, so the two
	// calls must stay paired.
	pkThing->AddRef();
	EXPECT_TRUE(pkThing->IsEmpty());
	EXPECT_EQ(pkThing->GetModelCount(), 0);
	EXPECT_EQ(pkThing->GetMotionCount(), 0);
	// With a count of 0 even index 0 is out of range, so the getter answers null.
	EXPECT_EQ(pkThing->GetModelPointer(0), nullptr);
	EXPECT_FALSE(pkThing->GetMotionPointer(0));
	pkThing->Release();
}
