#pragma once
// The writing side of the game tables: "item_proto" in its extended ("WIPX") and legacy
// ("WIPT") forms and "mob_proto", each body a compressed-object block enciphered under its
// table key, and the locale text tables beside them. Tests and the sample locale are built
// with it; the dump reads files back through the client's own readers.
#include "base/PackKeyFile.h"
#include "game/ItemData.h"
#include "game/PythonNonPlayer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ProtoWriter
{
	enum EItemProtoForm
	{
		ITEM_PROTO_EXTENDED,	// "WIPX", version, stride, count, block size
		ITEM_PROTO_LEGACY,		// "WIPT", count, block size
	};

	// The header's numbers; the defaults describe the records truthfully, a test may lie.
	struct SHeaderOverride
	{
		int64_t  iCount     = -1;	// -1: the number of records
		uint32_t dwVersion  = 1;
		uint32_t dwStride   = ITEM_TABLE_RECORD_SIZE;
	};

	// The table keys of a key set as the readers take them (four little-endian words).
	void ItemTableKey(const SPackKeySet& c_rkKeys, uint32_t (&adwOut)[4]);
	void MobTableKey(const SPackKeySet& c_rkKeys, uint32_t (&adwOut)[4]);

	// The file's bytes; c_pdwKey null writes a plain block. False when compression fails.
	bool ItemProtoBytes(const std::vector<SItemTable>& c_rkRecords, EItemProtoForm eForm, const uint32_t* c_pdwKey,
	                    std::string* pstrOut, const SHeaderOverride& c_rkHeader = SHeaderOverride());
	bool MobProtoBytes(const std::vector<TMobTable>& c_rkRecords, const uint32_t* c_pdwKey, std::string* pstrOut,
	                   int64_t iCount = -1);
	// Any block bytes under either header (a test's odd sizes).
	bool WrapItemBlock(const std::vector<uint8_t>& c_rkBody, uint32_t dwCount, EItemProtoForm eForm, const uint32_t* c_pdwKey,
	                   std::string* pstrOut);
	bool WrapMobBlock(const std::vector<uint8_t>& c_rkBody, uint32_t dwCount, const uint32_t* c_pdwKey, std::string* pstrOut);

	SItemTable MakeItem(uint32_t dwVnum, const char* c_szName, const char* c_szLocaleName, uint8_t bType, uint8_t bSubType);
	TMobTable  MakeMob(uint32_t dwVnum, const char* c_szLocaleName, uint8_t bType, uint8_t bRank, uint8_t bLevel,
	                   uint8_t bOnClickType, uint32_t dwColor);

	struct SItemListLine
	{
		uint32_t    dwVnum = 0;
		std::string strTypeWord;
		std::string strIconFileName;
		std::string strModelFileName;	// empty: no model field
	};
	struct SItemDescLine
	{
		uint32_t    dwVnum = 0;
		std::string strName, strDescription, strSummary;	// written as given (quotes included)
	};
	struct SShiningLine
	{
		uint32_t                 dwVnum = 0;
		std::vector<std::string> kFiles;
	};
	struct SSpecularLine
	{
		uint32_t    dwVnum = 0;
		std::string strValue;	// decimal fraction as text
	};

	std::string ItemListText(const std::vector<SItemListLine>& c_rkLines);
	std::string ItemDescText(const std::vector<SItemDescLine>& c_rkLines);
	std::string ShiningTableText(const std::vector<SShiningLine>& c_rkLines);
	std::string MobSpecularText(const std::vector<SSpecularLine>& c_rkLines);

	// Writes under a temporary name, then renames (folders made as needed).
	bool WriteFile(const std::string& c_rstrPath, const std::string& c_rstrBytes, std::string* pstrError);
}
