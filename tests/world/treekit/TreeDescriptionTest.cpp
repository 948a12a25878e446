// The tree description reader over texts from the tree writer: what it gives back, and what it
// refuses (with its error line) before anything is grown.
#include "tools/k4tree/TreeWriter.h"
#include "world/treekit/SpeedTreeRT.h"
#include "world/treekit/TreeDescription.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace
{
	// Hands the reader a pointer and a byte count, so the length comes from the string's size and
	// not from a terminating zero. The "empty" case below arrives as a count of 0.
	bool Read(const std::string& c_strText, STreeDescription* pkOut, std::string* pstrError)
	{
		return ReadTreeDescription("test.spt", c_strText.data(), uint32_t(c_strText.size()), pkOut, pstrError);
	}

	// The broadleaf's text with one line replaced (the first line holding c_strFind).
	std::string Edited(const std::string& c_strFind, const std::string& c_strLine)
	{
		// The edit starts from a text the round-trip test accepts, so a refusal can be put down to
		// the replaced line. A missing c_strFind is reported with EXPECT because ASSERT needs a
		// function that returns void.
		std::string strText = TreeWriter::DescriptionText(TreeWriter::BroadleafTree());
		const size_t c_uAt = strText.find(c_strFind);
		EXPECT_NE(c_uAt, std::string::npos) << c_strFind;
		// rfind goes back to the newline before the match and the + 1 lands on the line's first
		// character. On the first line rfind gives npos, and npos + 1 wraps to 0, the start of the
		// text.
		const size_t c_uBegin = strText.rfind('\n', c_uAt) + 1;
		// The newline at c_uEnd stays in place, so c_strLine brings its own tabs but no line end.
		const size_t c_uEnd   = strText.find('\n', c_uAt);
		return strText.replace(c_uBegin, c_uEnd - c_uBegin, c_strLine);
	}
}

TEST(TreeDescription, TheWritersTextReadsBackToTheSameRecord)
{
	for (const STreeDescription& c_rkTree : {TreeWriter::BroadleafTree(), TreeWriter::PineTree()})
	{
		const std::string c_strText = TreeWriter::DescriptionText(c_rkTree);
		STreeDescription  kRead;
		std::string       strError;
		ASSERT_TRUE(Read(c_strText, &kRead, &strError)) << strError;
		// Comparing the two texts covers each field the writer prints without a field-by-field
		// comparison. The sizes are checked against the source record because an element the
		// writer itself dropped would be missing from both texts and go unnoticed here.
		EXPECT_EQ(TreeWriter::DescriptionText(kRead), c_strText);
		EXPECT_EQ(kRead.vecLevels.size(), c_rkTree.vecLevels.size());
		EXPECT_EQ(kRead.vecCollisionObjects.size(), c_rkTree.vecCollisionObjects.size());
		EXPECT_EQ(kRead.kLeaves.vecClusters.size(), c_rkTree.kLeaves.vecClusters.size());
	}
}

TEST(TreeDescription, OptionalGroupsKeepTheirDefaults)
{
	// The least the reader accepts: a tree with a size and an empty level00. Leaving out either
	// one is a refusal case in the next test.
	const std::string c_strText = "group tree\n{\n\tsize 500\n\tgroup level00\n\t{\n\t}\n}\n";
	STreeDescription  kRead;
	std::string       strError;
	ASSERT_TRUE(Read(c_strText, &kRead, &strError)) << strError;
	EXPECT_FLOAT_EQ(kRead.fSize, 500.0f);
	EXPECT_EQ(kRead.fSizeVariance, 0.0f);
	ASSERT_EQ(kRead.vecLevels.size(), 1u);
	// One branch lod fits the single level here; a text asking for more lods than it has levels is
	// refused.
	EXPECT_EQ(kRead.iBranchLods, 1);
	EXPECT_FALSE(kRead.kLeaves.bEnabled);
	EXPECT_FALSE(kRead.kFronds.bEnabled);
	EXPECT_FALSE(kRead.kBillboard.bEnabled);
	EXPECT_TRUE(kRead.strCompositeTexture.empty());
}

TEST(TreeDescription, BadTextsAreRefusedWithTheirReason)
{
	const std::string c_strTree = TreeWriter::DescriptionText(TreeWriter::BroadleafTree());
	struct SCase
	{
		const char* c_szName;
		std::string strText;
		// Looked up as a substring of the error, so the rest of the line may change its wording
		// without breaking the test.
		const char* c_szReason;
	};
	// Several cases sit right on a limit: "size 100 100" has a variance equal to the size, and
	// "region 0.2 0 0.2 0.25" has the same first and third value. "0x100" and "inf" are spellings
	// that strtof would take, so they pin the reader to plain decimal numbers.
	const SCase c_akCases[] = {
		{"empty", "", "no group \"tree\""},
		{"unclosed group", "group tree\n{\n\tsize 5\n", "do not close"},
		{"no size", Edited("size 900", "\tcolour_of_nothing 1"), "no \"size\""},
		{"size zero", Edited("size 900", "\tsize 0"), "\"size\" is out of range"},
		{"variance past size", Edited("size 900", "\tsize 100 100"), "\"size\" is out of range"},
		{"size not a number", Edited("size 900", "\tsize 9x"), "no number"},
		{"size spelled as hexadecimal", Edited("size 900", "\tsize 0x100"), "no number"},
		{"size infinite", Edited("size 900", "\tsize inf"), "no number"},
		{"size too many values", Edited("size 900", "\tsize 1 2 3"), "wants 1 to 2 values"},
		{"no trunk", "group tree\n{\n\tsize 5\n}\n", "no group \"level00\""},
		{"fractional segments", Edited("segments 6", "\t\tsegments 6.5"), "no whole number"},
		{"too few sides", Edited("sides 10", "\t\tsides 2"), "\"sides\" is out of range"},
		{"too many children", Edited("count 7 1", "\t\tcount 33"), "out of range"},
		{"start after end", Edited("start ", "\t\tstart 0.9 0.2"), "ends before it begins"},
		{"unknown profile", Edited("profile round", "\t\tprofile square"), "\"profile\""},
		{"branch lods past levels", Edited("branch_lods 3", "\tbranch_lods 4"), "exceeds the levels"},
		{"texture with a folder", Edited("branch_texture", "\tbranch_texture ../bark"), "no plain file name"},
		{"texture with a slash", Edited("branch_texture", "\tbranch_texture a/bark"), "no plain file name"},
		{"leaf level missing", Edited("level 2", "\t\tlevel 3"), "\"level\" is out of range"},
		{"empty cluster region", Edited("region 0 0 0.25 0.25", "\t\t\tregion 0.2 0 0.2 0.25"), "\"region\" is empty"},
		{"region outside the image", Edited("region 0 0 0.25 0.25", "\t\t\tregion 0 0 1.5 0.25"), "out of range"},
		{"unknown collision type", Edited("type sphere", "\t\t\ttype cone"), "\"type\""},
		{"cylinder short of a dimension", Edited("dimensions 30 540", "\t\t\tdimensions 30"), "wants 2 values"},
		{"zero radius", Edited("dimensions 300", "\t\t\tdimensions 0"), "out of range"},
	};
	for (const SCase& c_rkCase : c_akCases)
	{
		STreeDescription kRead;
		std::string      strError;
		EXPECT_FALSE(Read(c_rkCase.strText, &kRead, &strError)) << c_rkCase.c_szName;
		EXPECT_NE(strError.find(c_rkCase.c_szReason), std::string::npos) << c_rkCase.c_szName << ": " << strError;
	}
	(void)c_strTree;
}

TEST(TreeDescription, TooManyLevelsOrClustersOrObjectsAreRefused)
{
	STreeDescription kTree = TreeWriter::BroadleafTree();
	struct SCase
	{
		const char*      c_szName;
		STreeDescription kTree;
		const char*      c_szReason;
	};
	std::vector<SCase> vecCases;
	{
		STreeDescription k = kTree;
		// Each case goes one past its limit (5 of 4, 9 of 8, 17 of 16) with copies of an element
		// that is already valid, which leaves the count as the thing to refuse. The fill value
		// refers into the vector being resized, which resize has to allow for.
		k.vecLevels.resize(5, k.vecLevels.back());
		vecCases.push_back({"five levels", k, "more than 4 levels"});
	}
	{
		STreeDescription k = kTree;
		k.kLeaves.vecClusters.resize(9, k.kLeaves.vecClusters[0]);
		vecCases.push_back({"nine clusters", k, "more than 8 clusters"});
	}
	{
		STreeDescription k = kTree;
		k.vecCollisionObjects.resize(17, k.vecCollisionObjects[0]);
		vecCases.push_back({"seventeen objects", k, "more than 16 objects"});
	}
	for (const SCase& c_rkCase : vecCases)
	{
		STreeDescription kRead;
		std::string      strError;
		EXPECT_FALSE(Read(TreeWriter::DescriptionText(c_rkCase.kTree), &kRead, &strError)) << c_rkCase.c_szName;
		EXPECT_NE(strError.find(c_rkCase.c_szReason), std::string::npos) << c_rkCase.c_szName << ": " << strError;
	}
}

TEST(TreeDescription, TheKitRefusesBadTextWithAnErrorLineAndKeepsItsTree)
{
	const std::string c_strGood = TreeWriter::DescriptionText(TreeWriter::PineTree());
	CSpeedTreeRT      kTree;
	ASSERT_TRUE(kTree.LoadTree(reinterpret_cast<const uint8_t*>(c_strGood.data()), uint32_t(c_strGood.size())));

	// The text lacks level00 as well, but the error expected below names "size", so the size must
	// be checked before the levels.
	const std::string c_strBad = "group tree\n{\n\tsize -3\n}\n";
	// Every capture has to be ended by GetCapturedStderr before the next one starts.
	testing::internal::CaptureStderr();
	EXPECT_FALSE(kTree.LoadTree(reinterpret_cast<const uint8_t*>(c_strBad.data()), uint32_t(c_strBad.size())));
	const std::string c_strLog = testing::internal::GetCapturedStderr();
	EXPECT_NE(c_strLog.find("SYSERR"), std::string::npos) << c_strLog;
	EXPECT_NE(c_strLog.find("CSpeedTreeRT::LoadTree"), std::string::npos) << c_strLog;
	EXPECT_NE(std::string(CSpeedTreeRT::GetCurrentError()).find("\"size\""), std::string::npos);

	// The pine loaded before still grows.
	ASSERT_TRUE(kTree.Compute(nullptr, 1, true));
	CSpeedTreeRT::STextures kTextures;
	kTree.GetTextures(kTextures);
	// The pine's own texture name shows that the refused text left nothing behind in the loaded
	// tree.
	EXPECT_EQ(kTextures.m_strCompositeFilename, "pine_composite");

	// Null data with a nonzero size and a path that does not exist must both come back as false.
	// The capture keeps their output off the test log and its text is dropped.
	testing::internal::CaptureStderr();
	EXPECT_FALSE(kTree.LoadTree(nullptr, 10));
	EXPECT_FALSE(kTree.LoadTree("no/such/tree.spt"));
	testing::internal::GetCapturedStderr();
}

// The tree layer stands on base/ alone.
TEST(TreeDescription, TheTreeLayerIncludesOnlyBaseAndItself)
{
	// Matches the quoted form of include and captures the path; includes in angle brackets do not
	// match and are skipped.
	const std::regex c_kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
	for (const char* c_szFile : {"SpeedTreeRT.h", "SpeedTreeRT.cpp", "TreeDescription.h", "TreeDescription.cpp", "TreeCompute.h", "TreeCompute.cpp"})
	{
		std::ifstream kIn(std::string(K4_SOURCE_DIR) + "/world/treekit/" + c_szFile);
		// A file that failed to open would yield no lines and pass unchecked, so opening it is
		// asserted.
		ASSERT_TRUE(kIn) << c_szFile;
		std::string strLine;
		while (std::getline(kIn, strLine))
		{
			std::smatch kMatch;
			if (!std::regex_search(strLine, kMatch, c_kInclude))
				continue;
			const std::string c_strPath = kMatch[1];
			// rfind with position 0 can match at the very start alone, which makes it a prefix
			// test. A neighbour must therefore be included by its full "world/treekit/" path; the
			// bare file name fails.
			EXPECT_TRUE(c_strPath.rfind("base/", 0) == 0 || c_strPath.rfind("world/treekit/", 0) == 0) << c_szFile << ": " << c_strPath;
		}
	}
}
