// The "K4G1" reader over containers written by the model writer: the header and chunk-table
// checks with their two lines, and every record check, each broken by patching bytes.
#include "model/K4GContainer.h"
#include "tools/k4model/ModelWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	struct SFixture
	{
		std::vector<uint8_t> vecBytes;
		K4Model::SLayout     kLayout;
	};

	SFixture Strip()
	{
		SFixture k;
		k.vecBytes = K4Model::WriteContainer(K4Model::MakeTwoBoneStrip("strip.tga"), &k.kLayout);
		return k;
	}

	uint32_t ReadU32At(const std::vector<uint8_t>& c_vec, uint32_t dwAt)
	{
		uint32_t dw = 0;
		std::memcpy(&dw, &c_vec.at(dwAt), 4);
		return dw;
	}

	struct SHeaderCase
	{
		const char*                                   c_szName;
		std::function<void(SFixture&)>                fnPatch;
		bool                                          bValid;
		const char*                                   c_szLine;	// null: no line at all
	};
}

TEST(K4GContainerTest, HeaderAndChunkTableChecksInOrder)
{
	const SHeaderCase c_akCases[] = {
		{"the writer's container", [](SFixture&) {}, true, nullptr},
		{"empty image", [](SFixture& k) { k.vecBytes.clear(); }, false, nullptr},
		{"other magic", [](SFixture& k) { k.vecBytes[3] = '0'; }, false, "K4G degil (Granny .gr2?): Crateforge ile yeniden paketlenmeli"},
		{"older model format's magic", [](SFixture& k) { std::memcpy(k.vecBytes.data(), "\xB8\x67\xB0\xCA", 4); }, false, "K4G degil"},
		{"three bytes", [](SFixture& k) { k.vecBytes.resize(3); }, false, "K4G degil"},
		{"four bytes of the magic", [](SFixture& k) { k.vecBytes.resize(4); }, false, "K4G bozuk"},
		{"size field one more", [](SFixture& k) { K4Model::PatchU32(k.vecBytes, 8, uint32_t(k.vecBytes.size() + 1)); }, false, "K4G bozuk"},
		{"size field one less", [](SFixture& k) { K4Model::PatchU32(k.vecBytes, 8, uint32_t(k.vecBytes.size() - 1)); }, false, "K4G bozuk"},
		{"version 2", [](SFixture& k) { k.vecBytes[4] = 2; }, false, "K4G bozuk"},
		{"chunk table past the end", [](SFixture& k) { K4Model::PatchU32(k.vecBytes, 12, 0x10000000u); }, false, "K4G bozuk"},
		{"chunk table offset wraps", [](SFixture& k) { K4Model::PatchU32(k.vecBytes, 16, 0xFFFFFFF8u); }, false, "K4G bozuk"},
		{"chunk ending at the end",
		 [](SFixture& k)
		 {
			 const uint32_t dwEntry = k.kLayout.kMapEntryOffset["CURV"];
			 K4Model::PatchU32(k.vecBytes, dwEntry + 12, uint32_t(k.vecBytes.size()) - ReadU32At(k.vecBytes, dwEntry + 4));
		 },
		 true, nullptr},
		{"chunk ending one past the end",
		 [](SFixture& k)
		 {
			 const uint32_t dwEntry = k.kLayout.kMapEntryOffset["CURV"];
			 K4Model::PatchU32(k.vecBytes, dwEntry + 12, uint32_t(k.vecBytes.size()) + 1 - ReadU32At(k.vecBytes, dwEntry + 4));
		 },
		 false, "K4G bozuk"},
		{"a chunk one byte short of its elements",
		 [](SFixture& k) { K4Model::PatchU32(k.vecBytes, k.kLayout.kMapEntryOffset["MODL"] + 12, 91); }, false, "K4G bozuk"},
		{"more elements than the chunk holds",
		 [](SFixture& k) { K4Model::PatchU32(k.vecBytes, k.kLayout.kMapEntryOffset["MODL"] + 8, 0x7FFFFFFFu); }, false, "K4G bozuk"},
		{"chunk size wraps 32 bits",
		 [](SFixture& k) { K4Model::PatchU32(k.vecBytes, k.kLayout.kMapEntryOffset["MODL"] + 12, 0xFFFFFFF0u); }, false, "K4G bozuk"},
	};
	for (const SHeaderCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		SFixture k = Strip();
		c.fnPatch(k);
		CaptureStderr();
		SK4GView kView;
		const bool bValid = ValidateK4GImage("m.gr2", k.vecBytes.data(), k.vecBytes.size(), &kView);
		const std::string c_strErr = GetCapturedStderr();
		EXPECT_EQ(bValid, c.bValid);
		if (c.c_szLine)
		{
			EXPECT_NE(c_strErr.find("CGraphicThing: m.gr2 K4G "), std::string::npos) << c_strErr;
			EXPECT_NE(c_strErr.find(c.c_szLine), std::string::npos) << c_strErr;
		}
		else
			EXPECT_EQ(c_strErr, "");
		if (bValid)
		{
			EXPECT_EQ(kView.GetCount("MODL"), 1u);
			EXPECT_EQ(kView.GetCount("ANIM"), 1u);
			ASSERT_TRUE(kView.pkBuffer);
			EXPECT_NE(kView.c_pbyData, k.vecBytes.data());	// a copy, kept whole
		}
	}
}

TEST(K4GContainerTest, MissingChunksReadAsNoElements)
{
	K4Model::SContainer kNoAnim = K4Model::MakeTwoBoneStrip("s.tga");
	kNoAnim.bWriteAnimChunk = false;
	K4Model::SContainer kNoModel = K4Model::MakeTwoBoneStrip("s.tga");
	kNoModel.bWriteModelChunk = false;
	for (const K4Model::SContainer* c_pk : {&kNoAnim, &kNoModel})
	{
		const std::vector<uint8_t> c_vec = K4Model::WriteContainer(*c_pk);
		SK4GView kView;
		ASSERT_TRUE(ValidateK4GImage("m.gr2", c_vec.data(), c_vec.size(), &kView));
		EXPECT_EQ(kView.GetCount("MODL"), c_pk->bWriteModelChunk ? 1u : 0u);
		EXPECT_EQ(kView.GetCount("ANIM"), c_pk->bWriteAnimChunk ? 1u : 0u);
		SK4GAnimationRecord kAnim;
		CaptureStderr();
		EXPECT_EQ(ReadK4GAnimation(kView, 0, &kAnim), c_pk->bWriteAnimChunk);
		GetCapturedStderr();
	}
}

TEST(K4GContainerTest, RecordsReadAsWritten)
{
	SFixture k = Strip();
	SK4GView kView;
	ASSERT_TRUE(ValidateK4GImage("m.gr2", k.vecBytes.data(), k.vecBytes.size(), &kView));
	SK4GModelRecord kModel;
	ASSERT_TRUE(ReadK4GModel(kView, 0, &kModel));
	EXPECT_EQ(kModel.strName, "strip");
	EXPECT_EQ(kModel.dwSkeleton, 0u);
	EXPECT_EQ(kModel.vecMeshIndices, std::vector<uint32_t>{0});
	std::vector<SK4GBone> vecBones;
	ASSERT_TRUE(ReadK4GSkeleton(kView, 0, &vecBones));
	ASSERT_EQ(vecBones.size(), 2u);
	EXPECT_EQ(vecBones[1].strName, "tip");
	EXPECT_EQ(vecBones[1].iParent, 0);
	EXPECT_FLOAT_EQ(vecBones[1].kLocal.afPosition[1], 10.0f);
	EXPECT_FLOAT_EQ(vecBones[1].afInverseWorld[13], -10.0f);	// the inverse of the rest world translation
	SK4GMeshRecord kMesh;
	ASSERT_TRUE(ReadK4GMesh(kView, 0, false, &kMesh));
	EXPECT_TRUE(kMesh.bDeformable);
	EXPECT_EQ(kMesh.dwStride, 40u);
	EXPECT_EQ(kMesh.dwVertexCount, 6u);
	EXPECT_EQ(kMesh.dwIndexCount, 12u);
	ASSERT_EQ(kMesh.vecBindings.size(), 2u);
	EXPECT_EQ(kMesh.vecBindings[1].strBoneName, "tip");
	EXPECT_FLOAT_EQ(kMesh.vecBindings[1].afMin[1], -10.0f);
	SK4GMaterialRecord kMaterial;
	ASSERT_TRUE(ReadK4GMaterial(kView, 0, &kMaterial));
	EXPECT_EQ(kMaterial.strTexture1, "strip.tga");
	EXPECT_EQ(kMaterial.strTexture2, "");
	SK4GAnimationRecord kAnim;
	ASSERT_TRUE(ReadK4GAnimation(kView, 0, &kAnim));
	EXPECT_EQ(kAnim.strName, "bend");
	ASSERT_EQ(kAnim.vecTrackGroups.size(), 1u);
	ASSERT_EQ(kAnim.vecTrackGroups[0].vecTracks.size(), 1u);
	EXPECT_EQ(kAnim.vecTrackGroups[0].vecTracks[0].dwPosition, 1u);
	SK4GCurveRecord kCurve;
	ASSERT_TRUE(ReadK4GCurve(kView, 0, &kCurve));
	EXPECT_EQ(kCurve.byDimension, 4);
	EXPECT_EQ(kCurve.dwKnotCount, 2u);
	EXPECT_FLOAT_EQ(kCurve.c_pfControls[7], std::sqrt(0.5f));
	ASSERT_TRUE(ReadK4GCurve(kView, 2, &kCurve));
	EXPECT_FALSE(kCurve.IsKnotted());
}

namespace
{
	enum ERecord { REC_MODEL, REC_SKELETON, REC_MESH, REC_MATERIAL, REC_ANIMATION, REC_CURVE };

	struct SRecordCase
	{
		const char*                                  c_szName;
		ERecord                                      eRecord;
		uint32_t                                     dwIndex;
		std::function<void(SFixture&)>               fnPatch;
		const char*                                  c_szLine;
	};

	bool ReadRecord(const SK4GView& c_rkView, ERecord e, uint32_t dwIndex)
	{
		SK4GModelRecord m;
		std::vector<SK4GBone> b;
		SK4GMeshRecord me;
		SK4GMaterialRecord ma;
		SK4GAnimationRecord a;
		SK4GCurveRecord c;
		switch (e)
		{
		case REC_MODEL:     return ReadK4GModel(c_rkView, dwIndex, &m);
		case REC_SKELETON:  return ReadK4GSkeleton(c_rkView, dwIndex, &b);
		case REC_MESH:      return ReadK4GMesh(c_rkView, dwIndex, false, &me);
		case REC_MATERIAL:  return ReadK4GMaterial(c_rkView, dwIndex, &ma);
		case REC_ANIMATION: return ReadK4GAnimation(c_rkView, dwIndex, &a);
		case REC_CURVE:     return ReadK4GCurve(c_rkView, dwIndex, &c);
		}
		return false;
	}

	uint32_t Rec(const SFixture& k, const char* c_szTag, uint32_t dwSize) { return k.kLayout.RecordOffset(c_szTag, dwSize, 0); }
	uint32_t Field(const SFixture& k, const char* c_szTag, uint32_t dwSize, uint32_t dwField) { return ReadU32At(k.vecBytes, Rec(k, c_szTag, dwSize) + dwField); }
	uint32_t Size(const SFixture& k) { return uint32_t(k.vecBytes.size()); }
}

TEST(K4GContainerTest, EveryRecordFieldIsCheckedAgainstItsChunkAndTheImage)
{
	using K4Model::PatchU32;
	using K4Model::PatchU8;
	const SRecordCase c_akCases[] = {
		{"model index beyond MODL", REC_MODEL, 1, [](SFixture&) {}, "MODL 1: index beyond"},
		{"model name past the image", REC_MODEL, 0, [](SFixture& k) { PatchU32(k.vecBytes, Rec(k, "MODL", 92), Size(k)); }, "name outside"},
		{"model name without terminator",
		 REC_MODEL, 0,
		 [](SFixture& k)
		 {
			 k.vecBytes.push_back('x');
			 PatchU32(k.vecBytes, 8, Size(k));
			 PatchU32(k.vecBytes, Rec(k, "MODL", 92), Size(k) - 1);
		 },
		 "not terminated"},
		{"mesh index beyond MESH", REC_MODEL, 0, [](SFixture& k) { PatchU32(k.vecBytes, Field(k, "MODL", 92, 88), 1); }, "mesh index beyond"},
		{"mesh index array past the image", REC_MODEL, 0, [](SFixture& k) { PatchU32(k.vecBytes, Rec(k, "MODL", 92) + 84, 0x40000000u); }, "mesh index array outside"},
		{"skeleton index beyond SKEL", REC_MODEL, 0, [](SFixture& k) { PatchU32(k.vecBytes, Rec(k, "MODL", 92) + 4, 1); }, "skeleton index beyond"},
		{"bone array past the image", REC_SKELETON, 0, [](SFixture& k) { PatchU32(k.vecBytes, Rec(k, "SKEL", 16) + 4, 0x01000000u); }, "bone array outside"},
		{"bone parent after its child", REC_SKELETON, 0, [](SFixture& k) { PatchU32(k.vecBytes, Field(k, "SKEL", 16, 8) + 144 + 4, 1); }, "bone parent"},
		{"bone parent below -1", REC_SKELETON, 0, [](SFixture& k) { PatchU32(k.vecBytes, Field(k, "SKEL", 16, 8) + 4, uint32_t(-2)); }, "bone parent"},
		{"vertex stride shorter than the layout", REC_MESH, 0, [](SFixture& k) { PatchU32(k.vecBytes, Rec(k, "MESH", 68) + 12, 32); }, "vertex stride"},
		{"vertex array past the image", REC_MESH, 0, [](SFixture& k) { PatchU32(k.vecBytes, Rec(k, "MESH", 68) + 20, Size(k) - 40); }, "vertex array outside"},
		{"vertex count times stride wraps 32 bits", REC_MESH, 0, [](SFixture& k) { PatchU32(k.vecBytes, Rec(k, "MESH", 68) + 12, 0x40000000u); }, "vertex array outside"},
		{"index beyond the vertex count", REC_MESH, 0, [](SFixture& k) { K4Model::PatchU8(k.vecBytes, Field(k, "MESH", 68, 28) + 2, 6); }, "index beyond the vertex count"},
		{"index count not a multiple of 3", REC_MESH, 0, [](SFixture& k) { PatchU32(k.vecBytes, Rec(k, "MESH", 68) + 24, 11); }, "multiple of 3"},
		{"index array past the image", REC_MESH, 0, [](SFixture& k) { PatchU32(k.vecBytes, Rec(k, "MESH", 68) + 28, Size(k) - 2); }, "index array outside"},
		{"material group beyond the triangles", REC_MESH, 0, [](SFixture& k) { PatchU32(k.vecBytes, Field(k, "MESH", 68, 36) + 8, 5); }, "material group beyond"},
		{"material group start wraps", REC_MESH, 0, [](SFixture& k) { PatchU32(k.vecBytes, Field(k, "MESH", 68, 36) + 4, 0xFFFFFFFFu); }, "material group beyond"},
		{"material index beyond MATL", REC_MESH, 0, [](SFixture& k) { PatchU32(k.vecBytes, Field(k, "MESH", 68, 44), 1); }, "material index beyond"},
		{"bone binding array past the image", REC_MESH, 0, [](SFixture& k) { PatchU32(k.vecBytes, Rec(k, "MESH", 68) + 48, 0x10000000u); }, "bone binding array outside"},
		{"bone binding name past the image", REC_MESH, 0, [](SFixture& k) { PatchU32(k.vecBytes, Field(k, "MESH", 68, 52), Size(k) + 5); }, "bone binding name"},
		{"texture name past the image", REC_MATERIAL, 0, [](SFixture& k) { PatchU32(k.vecBytes, Rec(k, "MATL", 24) + 4, Size(k)); }, "texture name"},
		{"track group array past the image", REC_ANIMATION, 0, [](SFixture& k) { PatchU32(k.vecBytes, Rec(k, "ANIM", 32) + 24, 0x00FFFFFFu); }, "track group array outside"},
		{"transform track array past the image", REC_ANIMATION, 0, [](SFixture& k) { PatchU32(k.vecBytes, Field(k, "ANIM", 32, 28) + 140, 0x0FFFFFFFu); }, "transform track array outside"},
		{"orientation curve index beyond CURV", REC_ANIMATION, 0, [](SFixture& k) { PatchU32(k.vecBytes, ReadU32At(k.vecBytes, Field(k, "ANIM", 32, 28) + 144) + 8, 3); }, "curve index beyond"},
		{"negative duration", REC_ANIMATION, 0, [](SFixture& k) { K4Model::PatchFloat(k.vecBytes, Rec(k, "ANIM", 32) + 4, -1.0f); }, "duration"},
		{"curve without knots", REC_CURVE, 0, [](SFixture& k) { PatchU32(k.vecBytes, Rec(k, "CURV", 16) + 4, 0); }, "without knots"},
		{"degree not below the knots", REC_CURVE, 0, [](SFixture& k) { PatchU8(k.vecBytes, Rec(k, "CURV", 16) + 2, 2); }, "degree"},
		{"knot array unaligned", REC_CURVE, 0, [](SFixture& k) { PatchU32(k.vecBytes, Rec(k, "CURV", 16) + 8, Field(k, "CURV", 16, 8) + 1); }, "knot array"},
		{"knot array past the image", REC_CURVE, 0, [](SFixture& k) { PatchU32(k.vecBytes, Rec(k, "CURV", 16) + 8, Size(k) - 4); }, "knot array"},
		{"control array past the image", REC_CURVE, 0, [](SFixture& k) { PatchU32(k.vecBytes, Rec(k, "CURV", 16) + 12, Size(k) - 16); }, "control array"},
		{"dimension times knots past the image", REC_CURVE, 0, [](SFixture& k) { PatchU8(k.vecBytes, Rec(k, "CURV", 16) + 1, 255); PatchU32(k.vecBytes, Rec(k, "CURV", 16) + 4, 1); PatchU8(k.vecBytes, Rec(k, "CURV", 16) + 2, 0); PatchU32(k.vecBytes, Rec(k, "CURV", 16) + 12, Size(k) - 100); }, "control array"},
		{"knots descending", REC_CURVE, 0, [](SFixture& k) { K4Model::PatchFloat(k.vecBytes, Field(k, "CURV", 16, 8), 2.0f); }, "ascending"},
		{"curve of another format is no curve", REC_CURVE, 0, [](SFixture& k) { PatchU8(k.vecBytes, Rec(k, "CURV", 16), 2); PatchU32(k.vecBytes, Rec(k, "CURV", 16) + 4, 0); }, nullptr},
	};
	for (const SRecordCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		SFixture k = Strip();
		c.fnPatch(k);
		SK4GView kView;
		ASSERT_TRUE(ValidateK4GImage("m.gr2", k.vecBytes.data(), k.vecBytes.size(), &kView));
		CaptureStderr();
		const bool bOk = ReadRecord(kView, c.eRecord, c.dwIndex);
		const std::string c_strErr = GetCapturedStderr();
		EXPECT_EQ(bOk, c.c_szLine == nullptr);
		if (c.c_szLine)
		{
			EXPECT_NE(c_strErr.find("SYSERR: K4G m.gr2: "), std::string::npos) << c_strErr;
			EXPECT_NE(c_strErr.find(c.c_szLine), std::string::npos) << c_strErr;
		}
		else
			EXPECT_EQ(c_strErr, "");
	}
}

TEST(K4GContainerTest, StatisticsLineAfterTheFirstAndSecondContainer)
{
	SetK4GStatsEnabledForTest(1);
	SFixture k = Strip();
	SK4GView kView;
	ASSERT_TRUE(ValidateK4GImage("a.gr2", k.vecBytes.data(), k.vecBytes.size(), &kView));
	CaptureStderr();
	EXPECT_TRUE(LogK4GContainerStats(kView));
	EXPECT_TRUE(LogK4GContainerStats(kView));
	EXPECT_TRUE(LogK4GContainerStats(kView));
	const std::string c_strErr = GetCapturedStderr();
	// Three curves, two knotted (the constant one has one knot, so it is not counted constant).
	EXPECT_NE(c_strErr.find("[K4G_STAT] 1 animasyon dosyasi (1 anim, 1 model, 1 mesh)"), std::string::npos) << c_strErr;
	EXPECT_NE(c_strErr.find("egri 2 (sabit 0), ort 1.5 nokta"), std::string::npos) << c_strErr;
	EXPECT_NE(c_strErr.find("[K4G_STAT] 2 animasyon"), std::string::npos);
	EXPECT_EQ(c_strErr.find("[K4G_STAT] 3 animasyon"), std::string::npos);
	EXPECT_NE(c_strErr.find("son: a.gr2"), std::string::npos);

	K4Model::SContainer kNoAnim = K4Model::MakeTwoBoneStrip("s.tga");
	kNoAnim.bWriteAnimChunk = false;
	const std::vector<uint8_t> c_vec = K4Model::WriteContainer(kNoAnim);
	ASSERT_TRUE(ValidateK4GImage("b.gr2", c_vec.data(), c_vec.size(), &kView));
	EXPECT_FALSE(LogK4GContainerStats(kView));	// models only: not measured
	SetK4GStatsEnabledForTest(0);
	ASSERT_TRUE(ValidateK4GImage("a.gr2", k.vecBytes.data(), k.vecBytes.size(), &kView));
	EXPECT_FALSE(LogK4GContainerStats(kView));
	SetK4GStatsEnabledForTest(-1);
}
