// The key/token reader of the map files.
#include "base/MultipleTextData.h"
#include "tests/world/MapTestSupport.h"
#include "tools/k4map/MapWriter.h"

#include <gtest/gtest.h>

namespace
{
	// EXPECT is used because ASSERT needs a function that returns void; after a failure the caller
	// still gets the map, as far as it was filled.
	TTokenVectorMap Read(const std::string& c_rstrText)
	{
		TTokenVectorMap kMap;
		EXPECT_TRUE(ReadMultipleTextData(c_rstrText.data(), c_rstrText.size(), kMap));
		return kMap;
	}

	using TTokens = std::vector<std::string>;
}

TEST(MapText, KeysAreLoweredValuesKeepTheirCaseAndTheFirstOccurrenceWins)
{
	// The second "maptype" adds neither a value nor an entry, so three keys remain. A key without
	// values is still stored, with an empty list.
	const TTokenVectorMap c_kMap = Read("MapType Outdoor\nmaptype indoor\nViewRadius 128 \t x\n\nEmpty\n");
	EXPECT_EQ(c_kMap.at("maptype"), TTokens({"Outdoor"}));
	EXPECT_EQ(c_kMap.at("viewradius"), TTokens({"128", "x"}));
	EXPECT_TRUE(c_kMap.at("empty").empty());
	EXPECT_EQ(c_kMap.size(), 3u);
}

TEST(MapText, GroupsCollectEveryTokenOfTheirLinesUpToEnd)
{
	// "END" closes the group in any case, and the blank line inside adds nothing. The second
	// Gradient group is dropped whole, so "z" never joins the first one's tokens.
	const TTokenVectorMap c_kMap = Read("Start Gradient\n  A b\n\n  1 2 3\nEND\nafter 1\nstart Gradient\nz\nend\n");
	// The first token of a group line is lowered like a key; the rest keep their case.
	EXPECT_EQ(c_kMap.at("gradient"), TTokens({"a", "b", "1", "2", "3"}));
	EXPECT_EQ(c_kMap.at("after"), TTokens({"1"}));
}

TEST(MapText, EdgeLines)
{
	struct SCase
	{
		const char* c_szName;
		const char* c_szText;
		const char* c_szKey;
		TTokens     kExpected;
	};
	const SCase c_akCases[] = {
		{"quoted token keeps its blanks", "Environment \"my env.msenv\"\n", "environment", {"my env.msenv"}},
		{"group without end runs to the file's end", "start list\n1 2\n3", "list", {"1", "2", "3"}},
		{"CR LF line ends", "TextureSet a\r\nTextureCount 2\r\n", "texturecount", {"2"}},
		{"tabs separate", "\tMapSize\t2\t3", "mapsize", {"2", "3"}},
	};
	for (const SCase& c_rk : c_akCases)
	{
		const TTokenVectorMap c_kMap = Read(c_rk.c_szText);
		// A missing key has to end the test here, because at() would throw on it.
		ASSERT_TRUE(c_kMap.count(c_rk.c_szKey)) << c_rk.c_szName;
		EXPECT_EQ(c_kMap.at(c_rk.c_szKey), c_rk.kExpected) << c_rk.c_szName;
	}
	// Only "key" is left: neither "a" nor "end" may turn up as a key of its own.
	EXPECT_TRUE(Read("start\n a b\nend\nkey v\n").size() == 1) << "a nameless group is skipped whole";
}

TEST(MapText, FilesComeThroughThePacksAndAMissingOneIsFalse)
{
	maptest::CMapWorld kWorld;
	kWorld.AddFile("maps\\a1\\Setting.txt", MapWriter::KeyTokenText({{"ScriptType", {"MapSetting"}}, {"MapSize", {"2", "2"}}}));
	ASSERT_TRUE(kWorld.Seal());
	TTokenVectorMap kMap;
	// The file was added with backslashes and a capital S and is asked for with slashes and a
	// capital A: both spellings reach the same entry.
	ASSERT_TRUE(LoadMultipleTextData("maps/A1/setting.txt", kMap));
	EXPECT_EQ(kMap.at("mapsize"), TTokens({"2", "2"}));
	TTokenVectorMap kNone;
	EXPECT_FALSE(LoadMultipleTextData("maps\\a1\\missing.txt", kNone));
	EXPECT_TRUE(kNone.empty());
}

TEST(MapText, NumbersAreWholeTokens)
{
	int   i = 7;
	float f = 7.0f;
	EXPECT_TRUE(ParseTokenInt("-12", &i));
	EXPECT_EQ(i, -12);
	// Text after the digits refuses the token instead of yielding 12. The next value does not fit
	// a 32-bit int, just as 1e99 below is beyond the largest float, about 3.4e38.
	EXPECT_FALSE(ParseTokenInt("12abc", &i));
	EXPECT_FALSE(ParseTokenInt("99999999999", &i));
	EXPECT_FALSE(ParseTokenInt("", &i));
	EXPECT_TRUE(ParseTokenFloat("0.25", &f));
	EXPECT_FLOAT_EQ(f, 0.25f);
	EXPECT_FALSE(ParseTokenFloat("nan", &f));
	EXPECT_FALSE(ParseTokenFloat("1e99", &f));
}
