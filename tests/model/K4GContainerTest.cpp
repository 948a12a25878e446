// The "K4G1" reader over containers written by the model writer: the header and chunk-table
// checks with their two lines, and every record check, each broken by patching bytes.
#include "model/K4GContainer.h"
#include "tools/k4model/ModelWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	// An image together with the offsets the writer reported for it, so that a case can find a
	// chunk entry or record by its tag instead of by a fixed number. A patch overwrites bytes in
	// place, which keeps the offsets valid; only growth at the end is harmless to them.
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
		// Copied with memcpy because dwAt need not be aligned. All four bytes have to lie within
		// the image: at() checks the first one only.
		uint32_t dw = 0;
		std::memcpy(&dw, &c_vec.at(dwAt), 4);
		return dw;
	}

	// bValid and c_szLine are separate expectations: a refused image may still be expected to
	// print nothing, as the empty one is.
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
	// The patched header fields are the version at 4, the total size at 8, the chunk count at 12
	// and the table's offset at 16. A table entry is 16 bytes: tag, offset at +4, element count at
	// +8, size at +12. The count 0x10000000 times 16 is 2^32, which is 0 in 32 bits, and the
	// offset 0xFFFFFFF8 wraps once the table's length is added; both must still be refused. Fewer
	// than four bytes count as a foreign file, four bytes of the right magic as a damaged one.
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
			 // The size becomes the image's length minus the chunk's offset, so the chunk ends
			 // exactly at the end. It is then larger than its elements need, which is allowed;
			 // only too small a chunk is refused.
			 const uint32_t dwEntry = k.kLayout.kMapEntryOffset["CURV"];
			 K4Model::PatchU32(k.vecBytes, dwEntry + 12, uint32_t(k.vecBytes.size()) - ReadU32At(k.vecBytes, dwEntry + 4));
		 },
		 true, nullptr},
		{"chunk ending one past the end",
		 [](SFixture& k)
		 {
			 // The same sum with one byte more is the smallest overrun there is.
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
		// Each row patches a fresh image, so the damage from one row never reaches the next.
		SFixture k = Strip();
		c.fnPatch(k);
		CaptureStderr();
		SK4GView kView;
		const bool bValid = ValidateK4GImage("m.gr2", k.vecBytes.data(), k.vecBytes.size(), &kView);
		const std::string c_strErr = GetCapturedStderr();
		EXPECT_EQ(bValid, c.bValid);
		if (c.c_szLine)
		{
			// Both kinds of refusal name the file in the same prefix; the row's own text then
			// tells them apart.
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
			// The view reads from its own buffer, so the caller's bytes may change or go away
			// after validation without affecting the records.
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
	// Each container lacks one chunk and has the other, so a count of 0 cannot come from a view
	// that finds nothing at all.
	for (const K4Model::SContainer* c_pk : {&kNoAnim, &kNoModel})
	{
		const std::vector<uint8_t> c_vec = K4Model::WriteContainer(*c_pk);
		SK4GView kView;
		// A container without one of the chunks is still a valid image. Absence shows only in the
		// count and in the record reader's refusal.
		ASSERT_TRUE(ValidateK4GImage("m.gr2", c_vec.data(), c_vec.size(), &kView));
		EXPECT_EQ(kView.GetCount("MODL"), c_pk->bWriteModelChunk ? 1u : 0u);
		EXPECT_EQ(kView.GetCount("ANIM"), c_pk->bWriteAnimChunk ? 1u : 0u);
		SK4GAnimationRecord kAnim;
		// Reading animation 0 of a container without animations may print a line. The capture
		// keeps it out of the test output, and its text is not checked here.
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
	// The skinned vertex is 8 bytes longer than the 32 of the rigid vertex in the hand-written
	// container below.
	EXPECT_EQ(kMesh.dwStride, 40u);
	EXPECT_EQ(kMesh.dwVertexCount, 6u);
	EXPECT_EQ(kMesh.dwIndexCount, 12u);
	ASSERT_EQ(kMesh.vecBindings.size(), 2u);
	EXPECT_EQ(kMesh.vecBindings[1].strBoneName, "tip");
	// The binding's box is relative to its bone: -10 around a tip that rests at y = 10 is the
	// model's y = 0.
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
	// Tracks refer to curves by their index in the CURV chunk; the position of this track is curve
	// 1.
	EXPECT_EQ(kAnim.vecTrackGroups[0].vecTracks[0].dwPosition, 1u);
	SK4GCurveRecord kCurve;
	ASSERT_TRUE(ReadK4GCurve(kView, 0, &kCurve));
	EXPECT_EQ(kCurve.byDimension, 4);
	EXPECT_EQ(kCurve.dwKnotCount, 2u);
	// Four values for each of two knots make eight controls, so control 7 is the last value of the
	// second knot.
	EXPECT_FLOAT_EQ(kCurve.c_pfControls[7], std::sqrt(0.5f));
	// Curve 2 reads successfully but has no knots. A caller has to ask IsKnotted before using
	// knots or controls, as true from the reader does not promise any.
	ASSERT_TRUE(ReadK4GCurve(kView, 2, &kCurve));
	EXPECT_FALSE(kCurve.IsKnotted());
}

namespace
{
	enum ERecord { REC_MODEL, REC_SKELETON, REC_MESH, REC_MATERIAL, REC_ANIMATION, REC_CURVE };

	// A null c_szLine means that the record has to be read successfully and silently; any text
	// means that it has to be refused with a line containing it.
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
		// One record of each kind is declared so that a single function can serve the whole table;
		// the contents are thrown away and only the result and the printed line count.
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

	// Place of the chunk's first record. dwSize has to be the size of one record of that chunk: 92
	// for MODL, 16 for SKEL, 68 for MESH, 24 for MATL, 32 for ANIM and 16 for CURV.
	uint32_t Rec(const SFixture& k, const char* c_szTag, uint32_t dwSize) { return k.kLayout.RecordOffset(c_szTag, dwSize, 0); }
	// The value stored in a field of the first record, not the field's own place. Rec plus an
	// offset is where to patch the record itself; Field follows an array offset held in the
	// record, so patches through it hit the array. In MODL, 84 is the mesh count and 88 the offset
	// of the mesh index list: Rec + 84 changes the count, Field with 88 leads to the first mesh
	// index.
	uint32_t Field(const SFixture& k, const char* c_szTag, uint32_t dwSize, uint32_t dwField) { return ReadU32At(k.vecBytes, Rec(k, c_szTag, dwSize) + dwField); }
	uint32_t Size(const SFixture& k) { return uint32_t(k.vecBytes.size()); }
}

TEST(K4GContainerTest, EveryRecordFieldIsCheckedAgainstItsChunkAndTheImage)
{
	using K4Model::PatchU32;
	using K4Model::PatchU8;
	// Some values are chosen for their products: 0x40000000 mesh indices of 4 bytes make 2^32, 0
	// in 32 bits, and that stride times 6 vertices is 0x180000000, so sizes have to be worked out
	// in more than 32 bits. Others sit on an edge: index 6 where the vertices are 0 to 5, or 5
	// triangles in a group where 12 indices make 4. A parent has to precede its child, so bone 1
	// naming itself is refused too. The rows with a null line are curves that must be accepted.
	const SRecordCase c_akCases[] = {
		{"model index beyond MODL", REC_MODEL, 1, [](SFixture&) {}, "MODL 1: index beyond"},
		{"model name past the image", REC_MODEL, 0, [](SFixture& k) { PatchU32(k.vecBytes, Rec(k, "MODL", 92), Size(k)); }, "name outside"},
		{"model name without terminator",
		 REC_MODEL, 0,
		 [](SFixture& k)
		 {
			 // The new last byte is not zero, so a name starting there runs to the end of the
			 // image without a terminator. The byte goes in first because both patches use the
			 // grown size.
			 k.vecBytes.push_back('x');
			 // Without the new total in the header the image would already fail validation and the
			 // name check would not be reached.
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
		{"degree not below the knots is a curve", REC_CURVE, 0, [](SFixture& k) { PatchU8(k.vecBytes, Rec(k, "CURV", 16) + 2, 2); }, nullptr},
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
		// The patches look up offsets in the image itself, so they need an undamaged one to start
		// from.
		SFixture k = Strip();
		c.fnPatch(k);
		SK4GView kView;
		// The damaged records still pass here: validation covers the header and the chunk table,
		// and each record is checked when it is read. A caller therefore has to test the result of
		// every record read as well.
		ASSERT_TRUE(ValidateK4GImage("m.gr2", k.vecBytes.data(), k.vecBytes.size(), &kView));
		CaptureStderr();
		// Only the record read is captured, so the line looked for below cannot come from
		// validation.
		const bool bOk = ReadRecord(kView, c.eRecord, c.dwIndex);
		const std::string c_strErr = GetCapturedStderr();
		EXPECT_EQ(bOk, c.c_szLine == nullptr);
		if (c.c_szLine)
		{
			EXPECT_NE(c_strErr.find("SYSERR: K4G m.gr2: "), std::string::npos) << c_strErr;
			// The text handed to the logging must not bring a prefix of its own, or the word would
			// appear twice.
			EXPECT_EQ(c_strErr.find("SYSERR: SYSERR:"), std::string::npos) << "one prefix: " << c_strErr;
			EXPECT_NE(c_strErr.find(c.c_szLine), std::string::npos) << c_strErr;
		}
		else
			EXPECT_EQ(c_strErr, "");
	}
}

TEST(K4GContainerTest, StatisticsLineAfterTheFirstAndSecondContainer)
{
	// The setting is global and not part of the view, so it is forced on here and put to -1 at the
	// end; otherwise it would last into later tests.
	SetK4GStatsEnabledForTest(1);
	SFixture k = Strip();
	SK4GView kView;
	ASSERT_TRUE(ValidateK4GImage("a.gr2", k.vecBytes.data(), k.vecBytes.size(), &kView));
	CaptureStderr();
	// Each call counts one container and returns true when it was counted, whether or not a line
	// was printed. The third call is counted, but the lines stop after the second.
	EXPECT_TRUE(LogK4GContainerStats(kView));
	EXPECT_TRUE(LogK4GContainerStats(kView));
	EXPECT_TRUE(LogK4GContainerStats(kView));
	const std::string c_strErr = GetCapturedStderr();
	// Three curves, two knotted (the constant one has one knot, so it is not counted constant).
	EXPECT_NE(c_strErr.find("[K4G_STAT] 1 animasyon dosyasi (1 anim, 1 model, 1 mesh)"), std::string::npos) << c_strErr;
	// The average is taken over the knotted curves only: one with 2 knots and one with 1 make 3 /
	// 2 = 1.5. The curve without knots is in neither number.
	EXPECT_NE(c_strErr.find("egri 2 (sabit 0), ort 1.5 nokta"), std::string::npos) << c_strErr;
	EXPECT_NE(c_strErr.find("[K4G_STAT] 2 animasyon"), std::string::npos);
	EXPECT_EQ(c_strErr.find("[K4G_STAT] 3 animasyon"), std::string::npos);
	EXPECT_NE(c_strErr.find("son: a.gr2"), std::string::npos);

	K4Model::SContainer kNoAnim = K4Model::MakeTwoBoneStrip("s.tga");
	kNoAnim.bWriteAnimChunk = false;
	const std::vector<uint8_t> c_vec = K4Model::WriteContainer(kNoAnim);
	// The view is filled anew for another file; what it held from a.gr2 is not needed any more.
	ASSERT_TRUE(ValidateK4GImage("b.gr2", c_vec.data(), c_vec.size(), &kView));
	EXPECT_FALSE(LogK4GContainerStats(kView));	// models only: not measured
	SetK4GStatsEnabledForTest(0);
	// Back to the container with an animation, which was counted above, so that the refusal below
	// can only come from the setting.
	ASSERT_TRUE(ValidateK4GImage("a.gr2", k.vecBytes.data(), k.vecBytes.size(), &kView));
	EXPECT_FALSE(LogK4GContainerStats(kView));
	SetK4GStatsEnabledForTest(-1);
}

// A constant curve is one whose controls all equal the first as numbers: a negative zero equals
// zero, though its bytes differ.
TEST(K4GContainerTest, StatisticsCountConstantCurvesByValue)
{
	// The numbers expected below are those of one container, so totals gathered by an earlier test
	// in the same process must not carry over.
	SetK4GStatsEnabledForTest(1);
	K4Model::SContainer kStrip = K4Model::MakeTwoBoneStrip("s.tga");
	K4Model::SCurve kHeld;
	kHeld.byDimension = 4;
	kHeld.vecKnots = {0.0f, 1.0f};
	// Two knots with four values each. The fifth value is -0.0f against 0.0f in the first group: a
	// comparison of bytes would call the curve changing, a comparison of numbers calls it
	// constant.
	kHeld.vecControls = {0.0f, 0.0f, 0.0f, 1.0f, -0.0f, 0.0f, 0.0f, 1.0f};
	// No track refers to this curve; being in the container's curve list is enough for it to be
	// counted.
	kStrip.vecCurves.push_back(kHeld);
	const std::vector<uint8_t> c_vec = K4Model::WriteContainer(kStrip);
	SK4GView kView;
	ASSERT_TRUE(ValidateK4GImage("c.gr2", c_vec.data(), c_vec.size(), &kView));
	CaptureStderr();
	EXPECT_TRUE(LogK4GContainerStats(kView));
	const std::string c_strErr = GetCapturedStderr();
	// The strip's two knotted curves and this one make 3, of which only this one is constant,
	// since a curve with a single knot is not counted as such.
	EXPECT_NE(c_strErr.find("egri 3 (sabit 1)"), std::string::npos) << c_strErr;
	SetK4GStatsEnabledForTest(-1);
}

namespace
{
	// Little-endian values appended to a byte list, for a container written out byte by byte.
	struct SBytes
	{
		std::vector<uint8_t> vec;
		// The shifts put the low byte first whatever the byte order of the machine running the
		// test.
		void U16(uint16_t w) { vec.push_back(uint8_t(w)); vec.push_back(uint8_t(w >> 8)); }
		void U32(uint32_t dw) { for (int i = 0; i < 4; ++i) vec.push_back(uint8_t(dw >> (8 * i))); }
		// The float's bits are carried over unchanged into an integer, so it gets the same byte
		// order as the rest.
		void F32(float f) { uint32_t dw; std::memcpy(&dw, &f, 4); U32(dw); }
		// The + 1 takes the terminating zero along, which the reader demands of every name.
		void Text(const char* c_sz) { vec.insert(vec.end(), c_sz, c_sz + std::strlen(c_sz) + 1); }
		void Zeros(size_t u) { vec.insert(vec.end(), u, 0); }
		// u has to be at or beyond the present size: the difference is unsigned and would wrap to
		// a huge count.
		void PadTo(size_t u) { Zeros(u - vec.size()); }
	};

	// One model of one rigid triangle on a skeleton of one bone, laid out by hand:
	//   0 header, 64 chunk table (MODL, SKEL, MESH), 112 model, 204 skeleton, 220 mesh,
	//   288 "m", 292 mesh index list, 296 bone, 440 "root", 448 "tri", 452 three vertices of
	//   32 bytes, 548 three u16 indices; 556 bytes in all.
	std::vector<uint8_t> HandWrittenContainer()
	{
		// Values are only ever appended, so the order of the calls below is the layout. The stored
		// offsets are plain numbers: adding or dropping a field moves everything after it, and the
		// offsets, the chunk sizes and the total of 556 then have to be changed by hand.
		SBytes k;
		k.vec.insert(k.vec.end(), {'K', '4', 'G', '1'});
		k.U16(1);
		k.U16(0);
		k.U32(556);
		k.U32(3);
		k.U32(64);
		// 4 + 2 + 2 + 4 + 4 + 4 = 20 bytes are written so far; 44 more fill the header up to the
		// table at 64.
		k.Zeros(44);
		// Three entries of 16 bytes bring the table to 64 + 48 = 112, where the first chunk
		// begins. Each chunk starts where the one before ends: 112 + 92 = 204, 204 + 16 = 220, 220
		// + 68 = 288.
		for (const auto& c_rkChunk : {std::make_tuple("MODL", 112u, 92u), std::make_tuple("SKEL", 204u, 16u), std::make_tuple("MESH", 220u, 68u)})
		{
			// Four characters only: the tag has no terminator in the table.
			k.vec.insert(k.vec.end(), std::get<0>(c_rkChunk), std::get<0>(c_rkChunk) + 4);
			k.U32(std::get<1>(c_rkChunk));
			k.U32(1);
			k.U32(std::get<2>(c_rkChunk));
		}
		// MODL: name, skeleton 0, flags, position + normal + first texture set, 68 unread bytes,
		// one mesh.
		k.U32(288); k.U32(0); k.U32(0); k.U32(7); k.Zeros(68); k.U32(1); k.U32(292);
		// SKEL: one bone at 296.
		k.U32(0); k.U32(1); k.U32(296); k.U32(0);
		// MESH: name, rigid, stride 32, 3 vertices at 452, 3 indices at 548, no groups, materials
		// or bindings, flags 1.
		k.U32(448); k.U32(0); k.U32(0); k.U32(32); k.U32(3); k.U32(452); k.U32(3); k.U32(548);
		// An absent array is a count of 0 with K4G_NONE as its offset, so the reader must not
		// follow the offset when the count is 0.
		k.U32(0); k.U32(K4G_NONE); k.U32(0); k.U32(K4G_NONE); k.U32(0); k.U32(K4G_NONE); k.U32(0); k.U32(0); k.U32(1);
		// These checks stop a miscount from passing unnoticed: a field too many or too few shows
		// up here, next to its cause, and not as a strange value in the test.
		EXPECT_EQ(k.vec.size(), 288u);
		k.Text("m");
		// The name and its terminator end at 290; the padding puts the mesh index list on a
		// multiple of 4.
		k.PadTo(292);
		k.U32(0);
		// The bone: name, root, local transform (all parts; at 1, 2, 3, no turn, unit scale),
		// the identity as its inverse world matrix.
		k.U32(440); k.U32(K4G_NONE); k.U32(7); k.F32(1); k.F32(2); k.F32(3);
		// Four orientation values with w last, then the nine of a unit 3 x 3 scale matrix.
		for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
			k.F32(f);
		// In a 4 x 4 matrix stored row by row the diagonal is at 0, 5, 10 and 15, the multiples of
		// 5.
		for (int i = 0; i < 16; ++i)
			k.F32(i % 5 == 0 ? 1.0f : 0.0f);
		// 12 bytes of name, parent and flags, 12 of position, 52 of orientation and scale and 64
		// of matrix make 140; four more complete the bone's 144 and lead to 440.
		k.Zeros(4);
		EXPECT_EQ(k.vec.size(), 440u);
		k.Text("root");
		k.PadTo(448);
		k.Text("tri");
		// Each vertex differs in x, y and the first texture coordinate, so that reading with a
		// wrong stride or start gives other numbers.
		for (int v = 0; v < 3; ++v)
		{
			k.F32(float(v)); k.F32(float(v * 2)); k.F32(0);	// position
			k.F32(0); k.F32(0); k.F32(1);						// normal
			k.F32(0.5f * float(v)); k.F32(0.25f);				// first texture set
		}
		k.U16(0); k.U16(1); k.U16(2);
		// The indices end at 548 + 6 = 554; two zeros round the image up to 556, the total in the
		// header.
		k.Zeros(2);
		EXPECT_EQ(k.vec.size(), 556u);
		return k.vec;
	}
}

// A container whose bytes are written out here, not by the project's writer: a misreading shared
// by the writer and the reader cannot hide behind their agreement.
TEST(K4GContainerTest, AHandWrittenContainerReadsFieldByField)
{
	const std::vector<uint8_t> c_vecBytes = HandWrittenContainer();
	SK4GView kView;
	ASSERT_TRUE(ValidateK4GImage("hand.gr2", c_vecBytes.data(), c_vecBytes.size(), &kView));
	EXPECT_EQ(kView.GetCount("MODL"), 1u);
	EXPECT_EQ(kView.GetCount("ANIM"), 0u);
	SK4GModelRecord kModel;
	ASSERT_TRUE(ReadK4GModel(kView, 0, &kModel));
	EXPECT_EQ(kModel.strName, "m");
	EXPECT_EQ(kModel.dwSkeleton, 0u);
	EXPECT_EQ(kModel.dwComponents, 7u);
	EXPECT_EQ(kModel.vecMeshIndices, std::vector<uint32_t>{0});
	std::vector<SK4GBone> vecBones;
	ASSERT_TRUE(ReadK4GSkeleton(kView, 0, &vecBones));
	ASSERT_EQ(vecBones.size(), 1u);
	EXPECT_EQ(vecBones[0].strName, "root");
	// The K4G_NONE stored as the parent comes out as -1, the mark of a root.
	EXPECT_EQ(vecBones[0].iParent, -1);
	EXPECT_FLOAT_EQ(vecBones[0].kLocal.afPosition[2], 3.0f);
	EXPECT_FLOAT_EQ(vecBones[0].kLocal.afOrientation[3], 1.0f);
	EXPECT_FLOAT_EQ(vecBones[0].afInverseWorld[15], 1.0f);
	SK4GMeshRecord kMesh;
	ASSERT_TRUE(ReadK4GMesh(kView, 0, false, &kMesh));
	EXPECT_EQ(kMesh.strName, "tri");
	EXPECT_FALSE(kMesh.bDeformable);
	EXPECT_EQ(kMesh.dwStride, 32u);
	EXPECT_EQ(kMesh.dwVertexCount, 3u);
	EXPECT_EQ(kMesh.dwIndexCount, 3u);
	EXPECT_EQ(kMesh.dwFlags, 1u);
	// The mesh record points into the view's buffer and owns no vertices, so the view has to
	// outlive it.
	ASSERT_EQ(kMesh.c_pbyVertices, kView.c_pbyData + 452);
	float afVertex2[8];
	// Vertex 2 starts 64 bytes in. Its second float is y = 2 * 2 = 4 and its seventh the first
	// texture coordinate, 0.5 * 2 = 1.
	std::memcpy(afVertex2, kMesh.c_pbyVertices + 2 * 32, sizeof(afVertex2));
	EXPECT_FLOAT_EQ(afVertex2[1], 4.0f);
	EXPECT_FLOAT_EQ(afVertex2[6], 1.0f);
	ASSERT_EQ(kMesh.c_pbyIndices, kView.c_pbyData + 548);
	// Indices are two bytes each, low byte first, so byte 4 is the low byte of the third index.
	EXPECT_EQ(kMesh.c_pbyIndices[4], 2);
	EXPECT_TRUE(kMesh.vecGroups.empty());
	EXPECT_TRUE(kMesh.vecBindings.empty());

	// The stored total one byte off: the header check refuses the image with its line.
	std::vector<uint8_t> vecOff = c_vecBytes;
	// 556 is 0x22C, so the low byte at 8 goes from 0x2C to 0x2D without a carry and the header
	// claims 557 bytes.
	vecOff[8] = uint8_t(vecOff[8] + 1);
	CaptureStderr();
	SK4GView kRefused;
	EXPECT_FALSE(ValidateK4GImage("hand.gr2", vecOff.data(), vecOff.size(), &kRefused));
	const std::string c_strErr = GetCapturedStderr();
	EXPECT_NE(c_strErr.find("CGraphicThing: hand.gr2 K4G bozuk"), std::string::npos) << c_strErr;
}

// The description reader of the model tool refuses a skinned vertex whose bone is beyond its
// mesh's bindings (the vertex would be drawn at the model's origin); within them it reads.
TEST(K4GContainerTest, TheModelToolRefusesAVertexBoneBeyondTheMeshBindings)
{
	// The skeleton has two bones but the mesh binds only head, so the one valid number in a vertex
	// is 0. A vertex ends in four pairs of bone and weight; the third vertex has its weight of 255
	// in the second pair.
	const auto Description = [](int iBone) {
		const std::string c_strBone = std::to_string(iBone);
		return "group skeleton00\n{\n\tgroup bone00\n\t{\n\t\tname root\n\t\tparent -1\n\t\tposition 0 0 0\n\t}\n"
		       "\tgroup bone01\n\t{\n\t\tname head\n\t\tparent 0\n\t\tposition 0 0 10\n\t}\n}\n"
		       "group model00\n{\n\tname m\n\tskeleton 0\n\tcomponents 7\n\tmeshes 0\n}\n"
		       "group mesh00\n{\n\tname hair\n\tskinned 1\n\tlist vertices\n\t{\n"
		       "\t\t0 0 0  0 0 1  0 0  " + c_strBone + " 255 0 0 0 0 0 0\n"
		       "\t\t1 0 0  0 0 1  1 0  " + c_strBone + " 255 0 0 0 0 0 0\n"
		       "\t\t0 1 0  0 0 1  0 1  0 0 " + c_strBone + " 255 0 0 0 0\n\t}\n"
		       "\tlist indices\n\t{\n\t\t0 1 2\n\t}\n\tlist bindings\n\t{\n\t\thead -1 -1 -1 1 1 1\n\t}\n}\n";
	};
	K4Model::SContainer kContainer;
	std::string         strError;
	EXPECT_TRUE(K4Model::ParseDescription(Description(0), ".", &kContainer, &strError)) << strError;
	// All three vertices carry the bad number, and the error names the first of them together with
	// the number of bindings.
	EXPECT_FALSE(K4Model::ParseDescription(Description(2), ".", &kContainer, &strError));
	EXPECT_EQ(strError, "mesh hair: vertex 0 names binding 2 of 1");
	// A bone of weight 0 is not read.
	EXPECT_FALSE(K4Model::ParseDescription(Description(1), ".", &kContainer, &strError));
	EXPECT_EQ(strError, "mesh hair: vertex 0 names binding 1 of 1");
}
