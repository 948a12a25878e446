/*
 * Checks property texts from the bytes of a single file up to a manager filled from packs or from
 * a folder. The lower tests build a text with PropertyText, read it into a CProperty through
 * ReadText, and query it by key or through the typed readers. The manager tests first write packs
 * or files under the working folder and then look properties up by CRC. Bad input is judged by the
 * return value and, where a message is expected, by the text caught from stderr.
 */
#include "base/Property.h"
#include "base/PropertyManager.h"
#include "base/PropertyReaders.h"
#include "base/UldaPackManager.h"

#include "platform/File.h"
#include "tools/packwriter/PackWriter.h"

#include "tests/base/PackTestKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	// The tag must end in CR LF, as the header cases show, while the lines after the CRC may end
	// in LF alone. The caller supplies those line ends in c_rstrLines.
	std::string PropertyText(const std::string& c_rstrCRC, const std::string& c_rstrLines)
	{
		return "VPRT\r\n" + c_rstrCRC + "\r\n" + c_rstrLines;
	}

	bool ReadText(CProperty& rkProperty, const std::string& c_rstrText, std::string* pstrErr = nullptr)
	{
		// gtest allows one stderr capture at a time, so a caller must not have its own open. The
		// path passed below is the one error lines show, whatever name the CProperty was built
		// with.
		CaptureStderr();
		bool bOk = rkProperty.ReadFromMemory(c_rstrText.data(), uint32_t(c_rstrText.size()), "property/x.prb");
		std::string strErr = GetCapturedStderr();
		if (pstrErr)
			*pstrErr = strErr;
		return bOk;
	}

	void WritePack(const SPackKeySet& c_rkKeys, const char* c_szPath, const std::vector<std::pair<std::string, std::string>>& c_rkFiles)
	{
		CPackWriter kWriter(c_rkKeys, 3);
		for (const auto& c_rkFile : c_rkFiles)
			ASSERT_TRUE(kWriter.AddEntry(c_rkFile.first, c_rkFile.second.data(), c_rkFile.second.size(), PACK_FLAG_ENCIPHERED, nullptr));
		ASSERT_TRUE(kWriter.Write(c_szPath, nullptr));
	}

	void WriteText(const char* c_szPath, const std::string& c_rstrText)
	{
		ASSERT_TRUE(platform::WriteFileAtomic(c_szPath, c_rstrText.data(), c_rstrText.size()));
	}
}

TEST(Property, HeaderCases)
{
	struct SCase
	{
		const char* c_szName;
		std::string strBytes;
		bool        bOk;
		bool        bFormatLine;	// the format error line naming the file
	};
	// Three outcomes: a right tag followed by CR LF is accepted, even with no CRC line; a right
	// tag with another ending fails with a message; a wrong or short tag fails silently. So VPRT
	// plus a lone CR names the file, while VPR prints nothing.
	const SCase c_akCases[] = {
		{"good", "VPRT\r\n1\r\n", true, false},
		{"tag and line end only", "VPRT\r\n", true, false},
		{"LF alone", "VPRT\n1\n", false, true},
		{"tag alone", "VPRT", false, true},
		{"tag and CR", "VPRT\r", false, true},
		{"other tag", "VPRX\r\n1\r\n", false, false},
		{"shorter than the tag", "VPR", false, false},
		{"empty", "", false, false},
	};
	for (const SCase& c : c_akCases)
	{
		CProperty kProperty("Property\\X.prb");
		std::string strErr;
		EXPECT_EQ(ReadText(kProperty, c.strBytes, &strErr), c.bOk) << c.c_szName;
		if (c.bFormatLine)
		{
			EXPECT_NE(strErr.find("CProperty::ReadFromMemory: File format error after FourCC: property/x.prb"), std::string::npos)
			    << c.c_szName << ": " << strErr;
		}
		else
		{
			EXPECT_EQ(strErr, "") << c.c_szName;
		}
	}
}

TEST(Property, CRCAndKeys)
{
	CProperty kA("Property\\Trees\\Big.PRT");
	EXPECT_EQ(kA.GetFileName(), "property/trees/big.prt");
	EXPECT_EQ(kA.GetShortName(), "big.prt");
	ASSERT_TRUE(ReadText(kA, PropertyText("4294967295", "PropertyType Building\npropertytype Effect\n"
	                                                     "PropertyName \"big house\" extra\n\n   \n"
	                                                     "Broken \"unclosed\nEmptyKey\nList a\tb  c\n")));
	CProperty kB("b");
	// The text -1 wraps to 2^32 - 1 = 4294967295, so both spellings give the CRC 0xFFFFFFFF.
	ASSERT_TRUE(ReadText(kB, PropertyText("-1", "")));
	EXPECT_EQ(kA.GetCRC(), 0xFFFFFFFFu);
	EXPECT_EQ(kB.GetCRC(), 0xFFFFFFFFu);
	EXPECT_EQ(kA.GetCRCText(), "4294967295");

	std::string strValue;
	EXPECT_TRUE(kA.GetString("PROPERTYTYPE", strValue));
	EXPECT_EQ(strValue, "Building");	// the first line of a key wins
	EXPECT_TRUE(kA.GetString("propertyname", strValue));
	EXPECT_EQ(strValue, "big house");
	EXPECT_FALSE(kA.GetString("broken", strValue));	// an unclosed quote skips the line
	EXPECT_FALSE(kA.GetString("emptykey", strValue));	// a key without a value has no first value
	std::vector<std::string> kList;
	// GetVector tells a key without values (true, empty list) from an absent key (false);
	// GetString returns false for both.
	EXPECT_TRUE(kA.GetVector("EmptyKey", kList));
	EXPECT_TRUE(kList.empty());
	EXPECT_TRUE(kA.GetVector("list", kList));
	EXPECT_EQ(kList, (std::vector<std::string>{"a", "b", "c"}));
	EXPECT_FALSE(kA.GetVector("missing", kList));
}

TEST(Property, TypedReaders)
{
	EXPECT_EQ(GetPropertyType("Building"), PROPERTY_TYPE_BUILDING);
	EXPECT_EQ(GetPropertyType("DungeonBlock"), PROPERTY_TYPE_DUNGEON_BLOCK);
	// Type names are matched with their case, unlike the keys, which GetString finds in any case.
	EXPECT_EQ(GetPropertyType("building"), PROPERTY_TYPE_NONE);
	EXPECT_EQ(GetPropertyType(""), PROPERTY_TYPE_NONE);

	CProperty kBuilding("b");
	ASSERT_TRUE(ReadText(kBuilding, PropertyText("1", "PropertyType Building\nPropertyName house\nBuildingFile d:/w/h.gr2\nShadowFlag 1\n")));
	SPropertyBuilding kB;
	ASSERT_TRUE(PropertyReadBuilding(&kBuilding, kB));
	EXPECT_EQ(kB.strName, "house");
	// The attribute file name is derived, not read: BuildingFile plus ".mdatr", with the .gr2
	// kept.
	EXPECT_EQ(kB.strAttributeDataFileName, "d:/w/h.gr2.mdatr");
	EXPECT_TRUE(kB.isShadowFlag);
	SPropertyEffect kWrongKind;
	EXPECT_FALSE(PropertyReadEffect(&kBuilding, kWrongKind));

	CProperty kAmbience("a");
	ASSERT_TRUE(ReadText(kAmbience, PropertyText("2", "PropertyType Ambience\nPropertyName wind\nPlayType loop\n"
	                                                  "PlayInterval 1.5\nPlayIntervalVariation 0.25\nAmbienceSoundVector a.wav \"b c.wav\"\n")));
	SPropertyAmbience kA;
	ASSERT_TRUE(PropertyReadAmbience(&kAmbience, kA));
	EXPECT_FLOAT_EQ(kA.fPlayInterval, 1.5f);
	// MaxVolumeAreaPercentage is absent from this text and reads as 0, whereas a missing
	// AmbienceSoundVector makes the reader fail, as the next text shows.
	EXPECT_FLOAT_EQ(kA.fMaxVolumeAreaPercentage, 0.0f);
	EXPECT_EQ(kA.AmbienceSoundVector, (std::vector<std::string>{"a.wav", "b c.wav"}));

	CProperty kNoSounds("n");
	ASSERT_TRUE(ReadText(kNoSounds, PropertyText("3", "PropertyType Ambience\nPropertyName wind\nPlayType loop\n"
	                                                  "PlayInterval 1\nPlayIntervalVariation 0\nMaxVolumeAreaPercentage 0.5\n")));
	SPropertyAmbience kN;
	EXPECT_FALSE(PropertyReadAmbience(&kNoSounds, kN));
	EXPECT_EQ(kN.strName, "wind");	// a failing reader may have filled its output in part

	CProperty kBlock("d");
	ASSERT_TRUE(ReadText(kBlock, PropertyText("4", "PropertyType DungeonBlock\nPropertyName b\nDungeonBlockFile x.gr2\n")));
	SPropertyDungeonBlock kD;
	ASSERT_TRUE(PropertyReadDungeonBlock(&kBlock, kD));
	EXPECT_EQ(kD.strAttributeDataFileName, "x.gr2.mdatr");

	CProperty kNoName("e");
	ASSERT_TRUE(ReadText(kNoName, PropertyText("5", "PropertyType Effect\nEffectFile e.mse\n")));
	SPropertyEffect kE;
	EXPECT_FALSE(PropertyReadEffect(&kNoName, kE));
}

TEST(PropertyManager, RegistersFromGeneratedPacks)
{
	CTestPackKeys kKeys;
	platform::CreateDirectory("pack");
	WritePack(kKeys.Get(), "pack/property.pck",
	          {{"property/a.prb", PropertyText("100", "PropertyType Building\nPropertyName a\nBuildingFile a.gr2\n")},
	           {"property/reserve", "7\n4294967295\n\n-2\n"},
	           {"property/bad.prb", "VPRT\n100\n"},
	           {"property/b.prb", PropertyText("200", "PropertyType Effect\nPropertyName b\nEffectFile b.mse\n")}});
	// This pack covers three rules: b2 has the CRC of b and takes its place, the second
	// property/reserve adds nothing, and other/c.prb is ignored for lying outside property/.
	WritePack(kKeys.Get(), "pack/extra.pck",
	          {{"property/b2.prb", PropertyText("200", "PropertyType Effect\nPropertyName b2\nEffectFile b2.mse\n")},
	           {"property/reserve", "99\n"},
	           {"other/c.prb", PropertyText("300", "")}});
	CUldaPackManager kPacks;
	// Both packs must be registered before Initialize: the manager is not handed kPacks, yet it
	// takes properties from pack/extra too, though it is given just the name pack/property.
	ASSERT_TRUE(kPacks.RegisterPack("pack/property", ""));
	ASSERT_TRUE(kPacks.RegisterPack("pack/extra", ""));
	kPacks.SetSearchMode(PACK_SEARCH_PACK_FIRST);

	CPropertyManager kManager;
	CaptureStderr();
	// A text that cannot be read is reported and left out; Initialize still succeeds.
	EXPECT_TRUE(kManager.Initialize("pack/property"));
	std::string strErr = GetCapturedStderr();
	EXPECT_NE(strErr.find("File format error after FourCC: property/bad.prb"), std::string::npos) << strErr;

	EXPECT_EQ(kManager.GetCount(), 2u);
	CProperty* pkProperty = nullptr;
	ASSERT_TRUE(kManager.Get(200, &pkProperty));
	EXPECT_EQ(pkProperty->GetFileName(), "property/b2.prb");	// registered later, replaces
	ASSERT_TRUE(kManager.Get(100, &pkProperty));
	EXPECT_FALSE(kManager.Get(300, &pkProperty));
	// The blank line is skipped and -2 wraps to 2^32 - 2 = 0xFFFFFFFE. The 99 from the other
	// pack's list is absent.
	EXPECT_EQ(kManager.GetReservedCRCs(), (std::set<uint32_t>{7u, 0xFFFFFFFFu, 0xFFFFFFFEu}));

	CPropertyManager kOther;
	CaptureStderr();
	EXPECT_FALSE(kOther.Initialize("pack/none"));
	EXPECT_NE(GetCapturedStderr().find("Cannot open property pack file (filename pack/none)"), std::string::npos);
	// A null pack name is valid and leaves the manager empty, ready for a CPropertyLoader to fill,
	// as the folder test does.
	EXPECT_TRUE(kOther.Initialize(nullptr));
	EXPECT_EQ(kOther.GetCount(), 0u);
}

TEST(PropertyManager, WalksThePropertyFolderOnDisk)
{
	CUldaPackManager kPacks;
	platform::CreateDirectory("Property");
	platform::CreateDirectory("Property/Sub");
	WriteText("Property/Tree.prt", PropertyText("1", "PropertyType Tree\nPropertyName t\n"));
	WriteText("Property/Sub/House.prb", PropertyText("2", "PropertyType Building\n"));
	WriteText("Property/noext", PropertyText("3", ""));
	WriteText("Property/.hidden.prt", PropertyText("4", ""));

	CPropertyManager kManager;
	ASSERT_TRUE(kManager.Initialize(nullptr));
	CPropertyLoader kLoader;
	kLoader.SetPropertyManager(&kManager);
	EXPECT_TRUE(kLoader.Create("*.*", "Property", false));
	// The walk enters Sub and takes two files; noext has no extension and .hidden.prt starts with
	// a dot, so CRCs 3 and 4 stay unknown.
	EXPECT_EQ(kManager.GetCount(), 2u);
	CProperty* pkProperty = nullptr;
	ASSERT_TRUE(kManager.Get(2, &pkProperty));
	EXPECT_EQ(pkProperty->GetFileName(), "property/sub/house.prb");
	EXPECT_EQ(pkProperty->GetShortName(), "house.prb");
	EXPECT_FALSE(kManager.Get(3, &pkProperty));
	EXPECT_FALSE(kManager.Get(4, &pkProperty));
}
