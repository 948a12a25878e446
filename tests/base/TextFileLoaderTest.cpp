/*
 * Tests the loader that turns lines of keys, lists and nested groups into a tree, which callers
 * read through a current node. Most tests build their text in memory with LoadText and compare
 * tokens through Values, so they need no files. The later ones write files and construct a
 * CUldaPackManager before loading. The cache tests also share the kept loaders and the keep switch
 * with the rest of the process, so they clear both at their end.
 */
#include "base/TextFileLoader.h"
#include "base/UldaPackManager.h"
#include "FileTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	bool LoadText(CTextFileLoader& rkLoader, const std::string& c_rstrText)
	{
		// The name given here shows up in the error lines that LoadResults looks for, such as
		// "filename: test.txt line: 0", so the two must be changed together.
		return rkLoader.LoadFromMemory("test.txt", c_rstrText.data(), static_cast<uint32_t>(c_rstrText.size()));
	}

	// Reads a key at the current node, so the result depends on where the loader stands. An absent
	// key gives the single value "<missing>", which keeps it apart from a list that exists but
	// holds nothing.
	std::vector<std::string> Values(const CTextFileLoader& c_rkLoader, const char* c_szKey)
	{
		const TTokenVector* c_pkVector = nullptr;
		if (!c_rkLoader.GetTokenVector(c_szKey, &c_pkVector))
			return {"<missing>"};
		return *c_pkVector;
	}

	using TStrings = std::vector<std::string>;
}

TEST(TextFileLoader, NestedGroupsListsAndKeys)
{
	// Line ends, tabs, a blank line and keywords in mixed case are all part of the test. In the
	// list, the line with the unclosed quote is dropped whole, the 300 before the quote included,
	// and so is the line starting with '{'. That leaves 100, 200 and Deep Blue.
	const std::string c_strText =
		"version 2\r\n"
		"GROUP Camera\r\n"
		"{\r\n"
		"\tDistance 1500 2500\r\n"
		"\tlist Heights\r\n"
		"\t{\r\n"
		"\t\t100 200\r\n"
		"\r\n"
		"\t\t300 \"bad\r\n"
		"\t\t{ skipped too\r\n"
		"\t\t\"Deep Blue\"\r\n"
		"\t}\r\n"
		"\tGroup Event00\r\n"
		"\t{\r\n"
		"\t\tname \"My Text\"\r\n"
		"\t}\r\n"
		"\tgroup event07\r\n"
		"\t{\r\n"
		"\t}\r\n"
		"\tgroup event123\r\n"
		"\t{\r\n"
		"\t}\r\n"
		"}\r\n"
		"#note this is a key\r\n";

	CTextFileLoader kLoader;
	ASSERT_TRUE(LoadText(kLoader, c_strText));
	EXPECT_FALSE(kLoader.IsEmpty());
	EXPECT_EQ(Values(kLoader, "version"), TStrings{"2"});
	// A '#' does not start a comment in this format: the line is a key with four values.
	EXPECT_EQ(Values(kLoader, "#note"), (TStrings{"this", "is", "a", "key"}));
	// The preset text shows that a failed call leaves the output alone. The root has no name to
	// give.
	std::string strName = "unchanged";
	EXPECT_FALSE(kLoader.GetCurrentNodeName(&strName));
	EXPECT_EQ(strName, "unchanged");
	ASSERT_EQ(kLoader.GetChildNodeCount(), 1u);

	EXPECT_FALSE(kLoader.SetChildNode("Camera")) << "callers pass lower-case names";
	ASSERT_TRUE(kLoader.SetChildNode("camera"));
	{
		// The loader must be back at the root when this block ends, which the checks after it
		// test. Each successful step down inside is paired with a SetParentNode; the refused index
		// 3 needs none, because a failed step does not move the current node.
		CTextFileLoader::ChildNodeGuard kGuard(kLoader);
		ASSERT_TRUE(kLoader.GetCurrentNodeName(&strName));
		EXPECT_EQ(strName, "camera");
		EXPECT_EQ(Values(kLoader, "distance"), (TStrings{"1500", "2500"}));
		EXPECT_EQ(Values(kLoader, "heights"), (TStrings{"100", "200", "Deep Blue"}));
		EXPECT_EQ(kLoader.GetChildNodeCount(), 3u);

		// The number is matched with at least two digits: 0 finds event00, 7 finds event07, and
		// 123 finds event123 uncut.
		ASSERT_TRUE(kLoader.SetChildNodeNumbered("event", 0));
		EXPECT_EQ(Values(kLoader, "name"), TStrings{"My Text"});
		ASSERT_TRUE(kLoader.SetParentNode());
		ASSERT_TRUE(kLoader.SetChildNodeNumbered("event", 7));
		ASSERT_TRUE(kLoader.GetCurrentNodeName(&strName));
		EXPECT_EQ(strName, "event07");
		ASSERT_TRUE(kLoader.SetParentNode());
		ASSERT_TRUE(kLoader.SetChildNodeNumbered("event", 123));
		ASSERT_TRUE(kLoader.SetParentNode());
		// Camera has three groups, so 2 is the last valid index and 3 the first one refused.
		EXPECT_FALSE(kLoader.SetChildNodeByIndex(3));
		ASSERT_TRUE(kLoader.SetChildNodeByIndex(2));
		ASSERT_TRUE(kLoader.GetCurrentNodeName(&strName));
		EXPECT_EQ(strName, "event123");
		ASSERT_TRUE(kLoader.SetParentNode());
	}
	EXPECT_FALSE(kLoader.GetCurrentNodeName(&strName)) << "the guard went back to the root";
	EXPECT_FALSE(kLoader.SetParentNode());
}

TEST(TextFileLoader, LoadResults)
{
	struct SCase
	{
		const char* c_szName;
		// The raw-byte case splits its literal after \x7F, since the hex escape would otherwise
		// take a, b and c as further digits. Its length 7 counts three raw bytes, "abc" and the
		// line feed.
		std::string strText;
		bool        bResult;
		// With an empty part the output is not searched, but it still goes through the check for
		// unprintable bytes.
		std::string strErrorPart;	// in the error output; empty for none
	};
	const SCase c_akCases[] = {
		{"keys only", "a 1\nb 2\nc 3\n", true, ""},
		{"group line with two names is ignored; its '{' fails the load", "group x\n{\ngroup a b\n{\nk 1\n}\n}\n", false, ""},
		{"key without value at the root ends early with success", "width\nbroken }\n}\n", true,
		 "SYSERR: CTextFileLoader::LoadGroup : must have a value (filename: test.txt line: 0 key: width)"},
		{"key without value inside a group fails", "group g\n{\nWidth\n}\n", false, "line: 2 key: width)"},
		{"missing '}' fails at the end", "group g\n{\nk 1\n", false, ""},
		{"stray '}' at the root fails", "k 1\n}\n", false, ""},
		{"a second '{' inside a group fails", "group g\n{\n{\n}\n}\n", false, ""},
		{"unclosed quote line is skipped", "a \"x\nb 2\n", true, "SYSERR: cannot find \" in test.txt:0"},
		{"list without '}' runs to the end", "list l\n{\n1 2\n", true, ""},
		{"empty text", "", true, ""},
		{"a key of raw bytes is quoted", std::string("\x01\xFE\x7F""abc\n", 7), true, "line: 0 key: \\x01\\xFE\\x7Fabc)"},
		{"a long key is cut", std::string(300, 'q') + "\n", true, "key: " + std::string(64, 'q') + "... (300 bytes))"},
	};
	for (const SCase& c : c_akCases)
	{
		CTextFileLoader kLoader;
		// gtest allows one stderr capture at a time, so each capture has to be fetched before the
		// next round starts another.
		CaptureStderr();
		EXPECT_EQ(LoadText(kLoader, c.strText), c.bResult) << c.c_szName;
		const std::string c_strErr = GetCapturedStderr();
		if (!c.strErrorPart.empty())
		{
			EXPECT_NE(c_strErr.find(c.strErrorPart), std::string::npos) << c.c_szName << ": " << c_strErr;
		}
		// The casts make a byte such as 0xFE compare as 254 whether or not char is signed.
		for (const char c_cByte : c_strErr)
			EXPECT_FALSE((static_cast<unsigned char>(c_cByte) < 0x20 && c_cByte != '\n' && c_cByte != '\t') ||
			             static_cast<unsigned char>(c_cByte) >= 0x7F) << c.c_szName << ": the log stays text";
	}

	CTextFileLoader kEarly;
	CaptureStderr();
	ASSERT_TRUE(LoadText(kEarly, "a 1\nwidth\nb 2\n"));
	// Fetched and dropped, which ends the capture and keeps the expected error line out of the
	// test's own output.
	GetCapturedStderr();
	EXPECT_EQ(Values(kEarly, "a"), TStrings{"1"});
	EXPECT_EQ(Values(kEarly, "b"), TStrings{"<missing>"}) << "the rest of the file is not read";
	EXPECT_EQ(kEarly.GetChildNodeCount(), 0u);

	// Unlike a key without a value, an unclosed quote costs only its own line: a is lost, b is
	// read.
	CTextFileLoader kSkipped;
	CaptureStderr();
	ASSERT_TRUE(LoadText(kSkipped, "a \"x\nb 2\n"));
	GetCapturedStderr();
	EXPECT_EQ(Values(kSkipped, "a"), TStrings{"<missing>"});
	EXPECT_EQ(Values(kSkipped, "b"), TStrings{"2"});
}

TEST(TextFileLoader, FirstKeyWinsAndLaterLoadsAdd)
{
	CTextFileLoader kLoader;
	// Keys and lists share one set of names, and SIZE is stored as size. Both later entries
	// therefore meet the first one, and the 1 stays.
	ASSERT_TRUE(LoadText(kLoader, "group g\n{\nsize 1\nSIZE 2\nlist size\n{\n3\n}\n}\n"));
	ASSERT_TRUE(kLoader.SetChildNode("g"));
	EXPECT_EQ(Values(kLoader, "size"), TStrings{"1"});

	// The loader stands in g here and returns to the root first. The second load puts h beside g,
	// making two children, and the root's size 9 is apart from the size 1 inside g.
	kLoader.SetTopNode();
	ASSERT_TRUE(LoadText(kLoader, "group h\n{\n}\nsize 9\n"));
	EXPECT_EQ(kLoader.GetChildNodeCount(), 2u);
	EXPECT_EQ(Values(kLoader, "size"), TStrings{"9"});
}

TEST(TextFileLoader, TypedGetters)
{
	CTextFileLoader kLoader;
	ASSERT_TRUE(LoadText(kLoader,
	                     "num 12abc\nword abc\nneg -7\nbig 4294967297\nbyte 300\nf 1.5x\nfs \"  2.25\"\n"
	                     "v2 1 2\nv3 1 2 3\nv4 1 2 3 4\nempty \"\"\nlist nothing\n{\n}\n"));
	int      iValue  = -1;
	uint32_t dwValue = 0;
	uint8_t  bValue  = 0;
	float    fValue  = 0.0f;

	EXPECT_TRUE(kLoader.GetTokenInteger("num", &iValue));
	EXPECT_EQ(iValue, 12);
	// The result tells whether a first value exists, not whether it is a number: "12abc" gives its
	// leading 12 and "abc" gives 0, both with success.
	EXPECT_TRUE(kLoader.GetTokenInteger("word", &iValue));
	EXPECT_EQ(iValue, 0);
	EXPECT_TRUE(kLoader.GetTokenInteger("neg", &iValue));
	EXPECT_EQ(iValue, -7);
	// 4294967297 is 2^32 + 1, so 1 is left.
	EXPECT_TRUE(kLoader.GetTokenInteger("big", &iValue));
	EXPECT_EQ(iValue, 1) << "the low 32 bits of the 64-bit number";
	// -7 wraps to 2^32 - 7, which is 0xFFFFFFF9.
	EXPECT_TRUE(kLoader.GetTokenDoubleWord("neg", &dwValue));
	EXPECT_EQ(dwValue, 0xFFFFFFF9u);
	// Only the low 8 bits fit: 300 - 256 = 44.
	EXPECT_TRUE(kLoader.GetTokenByte("byte", &bValue));
	EXPECT_EQ(bValue, 44);
	EXPECT_TRUE(kLoader.GetTokenFloat("f", &fValue));
	EXPECT_FLOAT_EQ(fValue, 1.5f);
	EXPECT_TRUE(kLoader.GetTokenFloat("fs", &fValue));
	EXPECT_FLOAT_EQ(fValue, 2.25f);

	std::string strValue = "kept";
	// A quoted empty string is a value of its own, so this succeeds where the empty list below
	// fails.
	EXPECT_TRUE(kLoader.GetTokenString("empty", &strValue));
	EXPECT_EQ(strValue, "");
	strValue = "kept";
	iValue   = 55;
	EXPECT_FALSE(kLoader.GetTokenString("nothing", &strValue)) << "an empty list has no first value";
	EXPECT_FALSE(kLoader.GetTokenInteger("nothing", &iValue));
	EXPECT_FALSE(kLoader.GetTokenInteger("missing", &iValue));
	EXPECT_EQ(strValue, "kept");
	EXPECT_EQ(iValue, 55);
	EXPECT_FALSE(kLoader.GetTokenInteger("NUM", &iValue)) << "keys are looked up unchanged";

	float afValues[4] = {-1, -1, -1, -1};
	EXPECT_TRUE(kLoader.GetTokenVector2("v2", afValues));
	// The number of values must match exactly; extra ones are refused, not ignored.
	EXPECT_FALSE(kLoader.GetTokenVector2("v3", afValues));
	EXPECT_FALSE(kLoader.GetTokenVector3("v4", afValues));
	EXPECT_TRUE(kLoader.GetTokenPosition("v3", afValues));
	EXPECT_FLOAT_EQ(afValues[2], 3.0f);
	// The untouched -1 shows that a position writes three floats, and that the refused read of v4
	// wrote no fourth one.
	EXPECT_EQ(afValues[3], -1.0f);
	EXPECT_TRUE(kLoader.GetTokenVector4("v4", afValues));
	EXPECT_FLOAT_EQ(afValues[3], 4.0f);
}

TEST(TextFileLoader, NestingIsBounded)
{
	std::string strDeep;
	for (int i = 0; i < 100; ++i)
		strDeep += "group g\n{\n";
	for (int i = 0; i < 100; ++i)
		strDeep += "}\n";
	CTextFileLoader kOk;
	EXPECT_TRUE(LoadText(kOk, strDeep));

	// This text has no '}' and would fail at its end anyway, so the message, not the result, shows
	// that the depth limit stopped it.
	std::string strTooDeep;
	for (int i = 0; i < 100000; ++i)
		strTooDeep += "group g\n{\n";
	CTextFileLoader kTooDeep;
	CaptureStderr();
	EXPECT_FALSE(LoadText(kTooDeep, strTooDeep));
	EXPECT_NE(GetCapturedStderr().find("groups nested too deeply"), std::string::npos);
}

TEST(TextFileLoader, LoadReadsThroughThePackManager)
{
	// The loader is never handed this object. Constructing it makes it the instance that
	// CUldaPackManager::InstancePtr returns.
	CUldaPackManager kManager;
	WriteTestFile("sky.txt", "GROUP Sky\n{\nColor 1 2 3\n}\n");

	CTextFileLoader kMissing;
	EXPECT_FALSE(kMissing.Load("missing.txt"));
	EXPECT_TRUE(kMissing.IsEmpty());

	CTextFileLoader kLoader;
	ASSERT_TRUE(kLoader.Load("sky.txt"));
	EXPECT_EQ(kLoader.GetFileName(), "sky.txt");
	ASSERT_TRUE(kLoader.SetChildNode("sky"));
	EXPECT_EQ(Values(kLoader, "color"), (TStrings{"1", "2", "3"}));
}

// "group" and "list" lines without exactly one name are skipped: they are no key lines, so they
// neither store a key "group" or "list" nor end the group as a key without a value would.
TEST(TextFileLoader, GroupAndListLinesWithoutOneNameAreSkipped)
{
	CUldaPackManager kManager;
	WriteTestFile("skip.txt",
	              "group\n"
	              "list\n"
	              "GROUP a b\n"
	              "List x y\n"
	              "top 1\n"
	              "group g\n"
	              "{\n"
	              "\tgroup\n"
	              "\tlist\n"
	              "\tinner 2\n"
	              "}\n");
	CaptureStderr();
	CTextFileLoader kLoader;
	// Group g holds bare "group" and "list" lines. Were either taken for a key without a value,
	// the whole load would fail here.
	ASSERT_TRUE(kLoader.Load("skip.txt"));
	EXPECT_EQ(GetCapturedStderr(), "") << "skipped lines write nothing";
	EXPECT_EQ(Values(kLoader, "group"), TStrings{"<missing>"});
	EXPECT_EQ(Values(kLoader, "list"), TStrings{"<missing>"});
	EXPECT_EQ(Values(kLoader, "top"), TStrings{"1"}) << "reading goes on after the skipped lines";
	ASSERT_EQ(kLoader.GetChildNodeCount(), 1u);
	ASSERT_TRUE(kLoader.SetChildNode("g"));
	EXPECT_EQ(Values(kLoader, "inner"), TStrings{"2"});
	EXPECT_EQ(kLoader.GetChildNodeCount(), 0u);
}

TEST(TextFileLoaderCache, ReloadsUntilKeptThenReuses)
{
	CUldaPackManager kManager;
	WriteTestFile("camera.txt", "distance 1\n");
	SetTextFileLoaderCacheKeep(false);

	CTextFileLoader* pkFirst = GetTextFileLoader("camera.txt");
	int              iValue  = 0;
	ASSERT_TRUE(pkFirst->GetTokenInteger("distance", &iValue));
	EXPECT_EQ(iValue, 1);

	WriteTestFile("camera.txt", "distance 2\n");
	// From here on pkFirst dangles. The two addresses are not compared, since the allocator may
	// hand out the same one again.
	CTextFileLoader* pkSecond = GetTextFileLoader("camera.txt");	// the first one is destroyed
	ASSERT_TRUE(pkSecond->GetTokenInteger("distance", &iValue));
	EXPECT_EQ(iValue, 2) << "the file is read again";

	SetTextFileLoaderCacheKeep(true);
	CTextFileLoader* pkKept = GetTextFileLoader("camera.txt");
	WriteTestFile("camera.txt", "distance 3\n");
	EXPECT_EQ(GetTextFileLoader("camera.txt"), pkKept);
	ASSERT_TRUE(pkKept->GetTokenInteger("distance", &iValue));
	EXPECT_NE(iValue, 3) << "kept loaders are not read again";

	CTextFileLoader* pkOther = GetTextFileLoader("Camera.txt");
	EXPECT_NE(pkOther, pkKept) << "names differing in case are cached apart";
	EXPECT_TRUE(pkOther->IsEmpty()) << "a failed load is cached as an empty tree";

	CTextFileLoader* pkMissing = GetTextFileLoader("none.txt");
	EXPECT_TRUE(pkMissing->IsEmpty());
	EXPECT_EQ(GetTextFileLoader("none.txt"), pkMissing);

	// Frees the kept loaders, so no pointer obtained above may be used after this.
	ClearTextFileLoaderCache();
	SetTextFileLoaderCacheKeep(false);
}

TEST(TextFileLoaderCache, ReturnsAtTheRoot)
{
	CUldaPackManager kManager;
	WriteTestFile("g.txt", "group a\n{\nk 1\n}\n");
	SetTextFileLoaderCacheKeep(true);
	CTextFileLoader* pkLoader = GetTextFileLoader("g.txt");
	ASSERT_TRUE(pkLoader->SetChildNode("a"));
	// The caller gets the same object back, so the request also moves the current node for whoever
	// already holds it. Group a has no groups inside, so a count of 1 can only come from the root.
	EXPECT_EQ(GetTextFileLoader("g.txt"), pkLoader);
	EXPECT_EQ(pkLoader->GetChildNodeCount(), 1u) << "the root is current again";
	ClearTextFileLoaderCache();
	SetTextFileLoaderCacheKeep(false);
}
