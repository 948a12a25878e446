// The device description: the entry rule, the 512-character limit, the SMBIOS walk over
// generated tables and the text built from a root folder of our own.
#include "net/DeviceInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
	// A structure: type, formatted bytes (after the 4-byte header), strings.
	std::vector<uint8_t> Structure(uint8_t byType, std::vector<uint8_t> kFormatted, const std::vector<std::string>& c_rkStrings)
	{
		// The length byte covers the 4-byte header and the formatted bytes but not the strings, so
		// {1, 2} gives 6. It is one byte, so kFormatted may hold at most 251 bytes. The two zeros
		// after it fill the rest of the header.
		std::vector<uint8_t> kOut{byType, uint8_t(4 + kFormatted.size()), 0, 0};
		kOut.insert(kOut.end(), kFormatted.begin(), kFormatted.end());
		for (const std::string& c_rstr : c_rkStrings)
		{
			kOut.insert(kOut.end(), c_rstr.begin(), c_rstr.end());
			kOut.push_back(0);
		}
		// The string area ends in two zero bytes. With strings, the last string's own zero is the
		// first of them, as in "BoardCo\0B1\0\0"; without strings both have to be added here.
		if (c_rkStrings.empty())
			kOut.push_back(0);
		kOut.push_back(0);
		return kOut;
	}

	// Puts the structures behind an 8-byte header: four fixed bytes, then the byte count of the
	// structures, which leaves the header itself out.
	std::vector<uint8_t> Table(const std::vector<std::vector<uint8_t>>& c_rkStructures)
	{
		std::vector<uint8_t> kData;
		for (const std::vector<uint8_t>& c_rk : c_rkStructures)
			kData.insert(kData.end(), c_rk.begin(), c_rk.end());
		std::vector<uint8_t> kOut{0, 3, 4, 0};
		// Low byte first: 300 bytes of structures would give 0x2C, 0x01, 0, 0.
		for (int i = 0; i < 4; ++i)
			kOut.push_back(uint8_t(kData.size() >> (8 * i)));
		kOut.insert(kOut.end(), kData.begin(), kData.end());
		return kOut;
	}

	// System information: maker 1, product 2, version 3, then up to offset 26 the SKU (25) and family (26).
	std::vector<uint8_t> SystemStructure(const std::vector<std::string>& c_rkStrings, size_t uFormatted = 27)
	{
		// Index 0 here is offset 4 of the structure, so offsets 25 and 26 are indexes 21 and 22.
		// The three writes below need uFormatted to be at least 7.
		std::vector<uint8_t> kFormatted(uFormatted - 4, 0);
		kFormatted[0] = 1;
		kFormatted[1] = 2;
		kFormatted[2] = 3;
		// A length of 25 ends at offset 24 and holds neither number; 26 would hold the SKU alone.
		if (uFormatted > 25)
			kFormatted[21] = 4;
		if (uFormatted > 26)
			kFormatted[22] = 5;
		return Structure(1, kFormatted, c_rkStrings);
	}

	void WriteText(const std::filesystem::path& c_rkPath, const std::string& c_rstr)
	{
		std::filesystem::create_directories(c_rkPath.parent_path());
		// The temporary stream closes at the end of the statement, so the text is on disk before
		// the caller goes on.
		std::ofstream(c_rkPath, std::ios::binary) << c_rstr;
	}
}

TEST(DeviceInfo, EntryRuleTable)
{
	struct SCase
	{
		const char* c_szName;
		std::string strValue;
		std::string strExpected;
	};
	// The "\x7f" literal stops before the c because a hex escape takes in every hex digit that
	// follows, and c is one.
	const SCase c_akCases[] = {
		{"plain", "value", "k=value"},
		{"separators become spaces", "a;b=c", "k=a b c"},
		{"control characters and 127", std::string("a\tb\x7f") + "c", "k=a b c"},
		{"trimmed", "  mid  ", "k=mid"},
		{"only spaces adds nothing", "   ", ""},
		{"empty adds nothing", "", ""},
		{"cut to 64", std::string(70, 'x'), "k=" + std::string(64, 'x')},
	};
	for (const SCase& c_rk : c_akCases)
	{
		std::string strText;
		AppendDeviceInfo(strText, "k", c_rk.strValue);
		EXPECT_EQ(strText, c_rk.strExpected) << c_rk.c_szName;
	}
	// Only an entry added to text that already has content gets a ';' in front.
	std::string strText = "a=1";
	AppendDeviceInfo(strText, "b", "2");
	EXPECT_EQ(strText, "a=1;b=2");
}

TEST(DeviceInfo, LimitCutsBeforeAnEntrySeparator)
{
	// Each entry adds 63 characters (";k=" and 60 times v) to the first 10, so the loop stops
	// after ten entries at 640. The separators nearest the limit stand at 451 and 514.
	std::string strText = "plat=linux";
	while (strText.size() < 600)
		AppendDeviceInfo(strText, "k", std::string(60, 'v'));
	LimitDeviceInfoText(strText);
	EXPECT_LT(strText.size(), 512u);
	EXPECT_EQ(strText.back(), 'v') << "ends just before a separator";
	std::string strNoSeparator(600, 'x');
	LimitDeviceInfoText(strNoSeparator);
	EXPECT_EQ(strNoSeparator.size(), 511u);
}

TEST(DeviceInfo, SmbiosWalkTable)
{
	// Length 6, just enough for both string numbers; the "Short" board below has length 5 and is
	// passed over.
	const std::vector<uint8_t> c_kBoard = Structure(2, {1, 2}, {"BoardCo", "B1"});
	struct SCase
	{
		const char*          c_szName;
		std::vector<uint8_t> kTable;
		std::string          strMaker, strSku, strFamily, strBoard;
	};
	// SystemStructure sets its string numbers however few strings it gets, which makes the
	// missing-string case. The two pop_back calls remove both closing zeros, so even "Maker" has
	// no end and is not reported.
	const SCase c_akCases[] = {
		{"system and board", Table({SystemStructure({"Maker", "Prod", "V1", "SKU", "Fam"}), c_kBoard}), "Maker", "SKU", "Fam", "BoardCo"},
		{"short formatted area: no SKU, no family", Table({SystemStructure({"Maker", "Prod", "V1"}, 25), c_kBoard}), "Maker", "", "", "BoardCo"},
		{"a missing string number is empty", Table({SystemStructure({"Maker"})}), "Maker", "", "", ""},
		{"type 127 ends the walk", Table({Structure(127, {}, {}), SystemStructure({"Late"})}), "", "", "", ""},
		{"an unterminated string area ends it", [] { std::vector<uint8_t> k = Table({SystemStructure({"Maker"})}); k.pop_back(); k.pop_back(); return k; }(),
		 "", "", "", ""},
		{"a length below 4 ends it", Table({std::vector<uint8_t>{1, 3, 0, 0, 0, 0}}), "", "", "", ""},
		{"fewer than 9 bytes", std::vector<uint8_t>{0, 3, 4, 0, 0, 0, 0, 0}, "", "", "", ""},
		{"only the first long enough board", Table({Structure(2, {1}, {"Short"}), c_kBoard, Structure(2, {1, 2}, {"Second", "B2"})}),
		 "", "", "", "BoardCo"},
	};
	for (const SCase& c_rk : c_akCases)
	{
		const SSmbiosStrings c_kOut = ParseSmbiosTable(c_rk.kTable.data(), c_rk.kTable.size());
		EXPECT_EQ(c_kOut.strSystemMaker, c_rk.strMaker) << c_rk.c_szName;
		EXPECT_EQ(c_kOut.strSystemSku, c_rk.strSku) << c_rk.c_szName;
		EXPECT_EQ(c_kOut.strSystemFamily, c_rk.strFamily) << c_rk.c_szName;
		EXPECT_EQ(c_kOut.strBoardMaker, c_rk.strBoard) << c_rk.c_szName;
	}
}

TEST(DeviceInfo, TextFromARootFolderInKeyOrder)
{
	const std::filesystem::path c_kRoot = std::filesystem::absolute("root");
	// PRETTY_NAME stands first so that a search for NAME= that also matched inside a longer key
	// would pick up "x".
	WriteText(c_kRoot / "etc/os-release", "PRETTY_NAME=\"x\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n");
	WriteText(c_kRoot / "proc/sys/kernel/osrelease", "6.1.0-test\n");
	// 2097152 kB / 1024 gives the ram_mb=2048 expected below.
	WriteText(c_kRoot / "proc/meminfo", "MemTotal:        2097152 kB\n");
	const std::vector<uint8_t> c_kTable = Table({SystemStructure({"Maker", "Prod", "Fam", "SKU", "Fam"}), Structure(2, {1, 2}, {"BoardCo", "B1"})});
	// The DMI file holds the structures alone, so the 8 header bytes from Table are skipped.
	WriteText(c_kRoot / "sys/firmware/dmi/tables/DMI", std::string(c_kTable.begin() + 8, c_kTable.end()));

	SDeviceInfoSources kSources;
	kSources.strRoot         = c_kRoot.string();
	// Fixed names keep the expected text independent of the machine running the test; the outer
	// spaces must be trimmed.
	kSources.fnProcessorName = [] { return std::string("  Test CPU @ 3GHz  "); };
	kSources.fnAdapterName   = [] { return std::string("llvmpipe"); };
	EXPECT_EQ(BuildDeviceInfoText(kSources),
	          "plat=linux;sis_marka=Maker;sis_model=Prod;os=Debian GNU/Linux;os_surum=12;os_derleme=6.1.0-test;"
	          "cpu=Test CPU @ 3GHz;gpu=llvmpipe;ram_mb=2048;kart_marka=BoardCo;kart_model=B1;sis_aile=Fam;sis_sku=SKU")
	    << "a system version equal to the family is left out";

	// Without the table the id files give the values.
	std::filesystem::remove(c_kRoot / "sys/firmware/dmi/tables/DMI");
	WriteText(c_kRoot / "sys/class/dmi/id/sys_vendor", "Vendor\n");
	// No family is available now for the version to equal, so sis_surum appears, unlike in the
	// first text.
	WriteText(c_kRoot / "sys/class/dmi/id/product_version", "V2\n");
	const std::string c_strText = BuildDeviceInfoText(kSources);
	EXPECT_NE(c_strText.find("sis_marka=Vendor;"), std::string::npos);
	EXPECT_NE(c_strText.find("sis_surum=V2"), std::string::npos);
}
