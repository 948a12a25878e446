// Element base keys (start time, position paths and their evaluation) and the mesh element's keys,
// read from scripts the effect writer makes.
#include "effect/EffectMeshScript.h"

#include "base/TextFileLoader.h"
#include "tools/k4effect/EffectWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	// The first "mesh" group of a script read into a mesh element; its load result in *pbLoaded.
	bool LoadMesh(const std::string& c_rstrText, CEffectMeshScript* pkScript, const char* c_szName = "d:/fx/test.mse")
	{
		// The text comes from memory, but the loader still gets a file name, because relative mesh
		// names are resolved beside it: "ring.mde" under "d:/fx/test.mse" becomes
		// "d:/fx/ring.mde".
		CTextFileLoader kLoader;
		if (!kLoader.LoadFromMemory(c_szName, c_rstrText.data(), uint32_t(c_rstrText.size())))
			return false;
		kLoader.SetTopNode();
		if (!kLoader.SetChildNode("mesh"))
			return false;
		return pkScript->LoadScript(kLoader);
	}

	// A script with one mesh group and one element, which the tests below change one setting at a
	// time.
	EffectWriter::SScript OneMesh()
	{
		EffectWriter::SScript    kScript;
		EffectWriter::SMeshGroup kMesh;
		kMesh.strMeshFileName = "ring.mde";
		kMesh.vecElements.resize(1);
		kScript.vecMeshes.push_back(kMesh);
		return kScript;
	}

	std::string WithPath(const std::string& c_rstrList)
	{
		// The other mesh keys are present and the element count is 0, so the result of the load
		// depends on the position list alone.
		return "Group Mesh\n{\n\tList TimeEventPosition\n\t{\n" + c_rstrList +
		       "\n\t}\n\tMeshFileName \"a.mde\"\n\tMeshAnimationLoopEnable 0\n\tMeshAnimationFrameDelay 0.1\n\tMeshElementCount 0\n}\n";
	}
}

TEST(EffectMeshScript, ReadsKeysDefaultsAndTheFileNameBesideTheScript)
{
	EffectWriter::SScript kScript = OneMesh();
	kScript.vecMeshes[0].fStartTime = 0.5f;
	EffectWriter::SMeshElement& rkElement = kScript.vecMeshes[0].vecElements[0];
	rkElement.iBillboardType = 3;
	rkElement.vecColorFactor = {2.0f, 0.5f, -1.0f, 1.0f};
	// Time and value alternate, so these four floats are two events, (0, 0) and (1, 1); the size
	// of 2 is checked below.
	rkElement.vecAlphaEvents = {0.0f, 0.0f, 1.0f, 1.0f};

	CEffectMeshScript kMesh;
	ASSERT_TRUE(LoadMesh(EffectWriter::WriteScript(kScript), &kMesh));
	EXPECT_FLOAT_EQ(kMesh.GetStartTime(), 0.5f);
	EXPECT_STREQ(kMesh.GetMeshFileName(), "d:/fx/ring.mde");
	EXPECT_TRUE(kMesh.isData());
	EXPECT_EQ(kMesh.GetMeshAnimationLoopCount(), 0);	// left out of the text
	ASSERT_EQ(kMesh.GetMeshDataCount(), 1u);
	const CEffectMeshScript::SMeshData* c_pkData = kMesh.GetMeshDataPointer(0);
	EXPECT_EQ(c_pkData->byBillboardType, 3);
	EXPECT_EQ(c_pkData->byColorOperationType, 4);
	EXPECT_EQ(c_pkData->dwTextureAnimationStartFrame, 0u);
	EXPECT_FLOAT_EQ(c_pkData->afColorFactor[2], -1.0f);
	EXPECT_EQ(c_pkData->kTimeEventAlpha.size(), 2u);
	EXPECT_EQ(kMesh.GetMeshDataPointer(1), nullptr);
	// The 99 is a marker: a lookup one past the last element must return false and leave the
	// output untouched.
	uint8_t byType = 99;
	EXPECT_FALSE(kMesh.GetBillboardType(1, &byType));
	EXPECT_EQ(byType, 99);

	kScript.vecMeshes[0].strMeshFileName = "d:/other/ring.mde";	// a drive-qualified name is kept
	ASSERT_TRUE(LoadMesh(EffectWriter::WriteScript(kScript), &kMesh));
	EXPECT_STREQ(kMesh.GetMeshFileName(), "d:/other/ring.mde");
}

TEST(EffectMeshScript, ElementCountAgainstChildGroups)
{
	EffectWriter::SScript kScript = OneMesh();
	kScript.vecMeshes[0].vecElements.resize(3);
	kScript.vecMeshes[0].vecElements[2].iBillboardType = 2;
	// Overrides the written count while three element groups stay in the text, so count and groups
	// disagree.
	kScript.vecMeshes[0].iElementCount = 2;
	CEffectMeshScript kMesh;
	ASSERT_TRUE(LoadMesh(EffectWriter::WriteScript(kScript), &kMesh));
	EXPECT_EQ(kMesh.GetMeshDataCount(), 2u);	// the third child is not read

	// A count above the child groups: the groups that exist are read and kept (the effect draws
	// them), the load reports the missing ones, and a huge count sizes nothing beyond them.
	for (const int c_iCount : {4, 2000000000})
	{
		SCOPED_TRACE(c_iCount);
		kScript.vecMeshes[0].iElementCount = c_iCount;
		// A fresh object for each count, so the three elements cannot be left over from an earlier
		// load.
		CEffectMeshScript kOver;
		EXPECT_FALSE(LoadMesh(EffectWriter::WriteScript(kScript), &kOver));
		ASSERT_EQ(kOver.GetMeshDataCount(), 3u);
		EXPECT_EQ(kOver.GetMeshDataPointer(2)->byBillboardType, 2);
	}
}

TEST(EffectMeshScript, MissingRequiredKeysFailTheElement)
{
	for (const char* c_szKey : {"MeshFileName", "MeshAnimationLoopEnable", "MeshAnimationFrameDelay", "MeshElementCount", "BillboardType",
	                            "BlendingEnable", "BlendingSrcType", "BlendingDestType", "TextureAnimationLoopEnable", "TextureAnimationFrameDelay"})
	{
		std::string strText = EffectWriter::WriteScript(OneMesh());
		// The leading tab and the trailing space make the search match a whole key, not a part of
		// a longer one or of a value.
		const size_t c_uAt = strText.find(std::string("\t") + c_szKey + " ");
		ASSERT_NE(c_uAt, std::string::npos) << c_szKey;
		// Removes the text from that tab through the newline. The assertion above has to come
		// first, since erase throws when the position is npos.
		strText.erase(c_uAt, strText.find('\n', c_uAt) - c_uAt + 1);
		CEffectMeshScript kMesh;
		EXPECT_FALSE(LoadMesh(strText, &kMesh)) << c_szKey;
	}
}

TEST(EffectElementBase, PathGrammarAndEvaluation)
{
	CEffectMeshScript kMesh;
	// A segment takes its type from the entry it starts at: straight from 0 to 0.5, curved from
	// 0.5 to 1.2. The second triple of a curve entry is its control point.
	ASSERT_TRUE(LoadMesh(WithPath("0 MOVING_TYPE_DIRECT 0 0 0\n0.5 MOVING_TYPE_BEZIER_CURVE 0 0 100 0 50 0\n1.2 MOVING_TYPE_DIRECT 0 0 200"), &kMesh));
	const TTimeEventTablePosition& c_rkPath = kMesh.GetPositionTable();
	ASSERT_EQ(c_rkPath.size(), 3u);
	EXPECT_FLOAT_EQ(c_rkPath[1].m_fTime, 0.5f);
	EXPECT_EQ(c_rkPath[1].m_iMovingType, MOVING_TYPE_BEZIER_CURVE);
	EXPECT_FLOAT_EQ(c_rkPath[1].m_vecControlPoint.y, 50.0f);

	struct SCase { const char* c_szName; float fTime; SVector3 kExpected; };
	// The control point counts from the start of its segment. At 0.85, s = 0.35 / 0.7 = 0.5 and
	// the control lies at (0, 50, 100), so z = 0.25 * 100 + 0.5 * 100 + 0.25 * 200 = 125 and y =
	// 0.5 * 50 = 25.
	const SCase c_akCases[] = {
		{"before the first", -1.0f, {0, 0, 0}},
		{"half-way on a straight segment", 0.25f, {0, 0, 50}},
		{"at an inner entry", 0.5f, {0, 0, 100}},
		{"on the curve (s = 0.5)", 0.85f, {0, 25, 125}},
		{"after the last", 5.0f, {0, 0, 200}},
	};
	for (const SCase& c : c_akCases)
	{
		const SVector3 k = kMesh.GetPosition(c.fTime);
		EXPECT_NEAR(k.x, c.kExpected.x, 1e-3f) << c.c_szName;
		EXPECT_NEAR(k.y, c.kExpected.y, 1e-3f) << c.c_szName;
		EXPECT_NEAR(k.z, c.kExpected.z, 1e-3f) << c.c_szName;
	}

	// Never loaded, so its path table is empty and the position falls back to the origin instead
	// of reading a first entry.
	CEffectMeshScript kEmpty;
	EXPECT_EQ(kEmpty.GetPosition(1.0f), SVector3(0, 0, 0));
}

TEST(EffectElementBase, BadOrShortPathEntriesFailAndKeepWhatWasRead)
{
	struct SCase { const char* c_szName; const char* c_szList; size_t uKept; };
	// uKept counts the complete entries before the broken one, which is not stored in part. The
	// curve entry has five numbers where six are needed, and as it comes first nothing is kept.
	const SCase c_akCases[] = {
		{"another moving type", "0 MOVING_TYPE_DIRECT 1 2 3\n1 MOVING_TYPE_JUMP 0 0 0", 1},
		{"a direct entry cut short", "0 MOVING_TYPE_DIRECT 1 2 3\n1 MOVING_TYPE_DIRECT 4 5", 1},
		{"a curve entry cut short", "0 MOVING_TYPE_BEZIER_CURVE 1 2 3 4 5", 0},
		{"a time alone at the end", "0 MOVING_TYPE_DIRECT 1 2 3\n7", 1},
	};
	for (const SCase& c : c_akCases)
	{
		CEffectMeshScript kMesh;
		EXPECT_FALSE(LoadMesh(WithPath(c.c_szList), &kMesh)) << c.c_szName;
		EXPECT_EQ(kMesh.GetPositionTable().size(), c.uKept) << c.c_szName;
	}
}
