/*
 * Turns item and monster records into the bytes of the binary tables, and list records into
 * tab-separated text. On the binary path records are serialised into one body, BuildWcozBlock
 * packs that body under the given key, and a short header of 32-bit words goes in front. The Wrap
 * functions start from body bytes that already exist; MobProtoBytes ends in WrapMobBlock, while
 * ItemProtoBytes writes its own header because its caller may override the version and stride.
 * Nothing is kept between calls, and only WriteFile touches the disk.
 */
#include "tools/k4proto/ProtoWriter.h"

#include "base/ByteReader.h"
#include "game/ItemManager.h"
#include "tools/packwriter/PackWriter.h"
#include "tools/toolfile/ToolFile.h"

#include <cstring>

namespace ProtoWriter
{
	namespace
	{
		// Splits the 16 key bytes into four words in order: bytes 0 to 3 give word 0, bytes 12 to
		// 15 give word 3. The array references fix both sizes at compile time, so the four reads
		// use up the key exactly.
		void KeyWords(const uint8_t (&c_abyKey)[16], uint32_t (&adwOut)[4])
		{
			CByteReader kReader(c_abyKey, sizeof(c_abyKey));
			for (uint32_t& rdw : adwOut)
				kReader.ReadU32(&rdw);
		}

		void CopyName(char* szOut, size_t uRoom, const char* c_szName)
		{
			// Clearing the whole field first supplies the terminator and the padding, so equal
			// names give equal record bytes. A null name leaves the field empty.
			std::memset(szOut, 0, uRoom);
			// At most uRoom - 1 bytes are copied, which keeps the last byte zero: with room for
			// 25, a name of 30 bytes keeps 24. uRoom must be at least 1, and the cut counts bytes,
			// not characters.
			if (c_szName)
				std::memcpy(szOut, c_szName, strnlen(c_szName, uRoom - 1));
		}
	}

	void ItemTableKey(const SPackKeySet& c_rkKeys, uint32_t (&adwOut)[4]) { KeyWords(c_rkKeys.abyItemTableKey, adwOut); }
	void MobTableKey(const SPackKeySet& c_rkKeys, uint32_t (&adwOut)[4])  { KeyWords(c_rkKeys.abyMobTableKey, adwOut); }

	bool WrapItemBlock(const std::vector<uint8_t>& c_rkBody, uint32_t dwCount, EItemProtoForm eForm, const uint32_t* c_pdwKey,
	                   std::string* pstrOut)
	{
		// Supplies the default version and stride for the extended header.
		SHeaderOverride kHeader;
		kHeader.iCount = dwCount;
		std::vector<uint8_t> kBlock;
		// The block has to be finished before the header, which stores its size. On failure
		// *pstrOut keeps what it held.
		if (!BuildWcozBlock(c_rkBody.data(), c_rkBody.size(), c_pdwKey, kBlock))
			return false;
		std::vector<uint8_t> kFile;
		CByteWriter kWriter(kFile);
		// The extended header is five words (20 bytes) and the legacy one three (12 bytes); the
		// count and the block size come last in both.
		if (eForm == ITEM_PROTO_EXTENDED)
		{
			kWriter.WriteU32(ITEM_TABLE_MAGIC_EXTENDED);
			kWriter.WriteU32(kHeader.dwVersion);
			kWriter.WriteU32(kHeader.dwStride);
		}
		else
			kWriter.WriteU32(ITEM_TABLE_MAGIC_LEGACY);
		kWriter.WriteU32(dwCount);
		// The size of the packed block as it follows in the file, not of the body that went into
		// it.
		kWriter.WriteU32(uint32_t(kBlock.size()));
		kWriter.Write(kBlock.data(), kBlock.size());
		pstrOut->assign(kFile.begin(), kFile.end());
		return true;
	}

	bool ItemProtoBytes(const std::vector<SItemTable>& c_rkRecords, EItemProtoForm eForm, const uint32_t* c_pdwKey,
	                    std::string* pstrOut, const SHeaderOverride& c_rkHeader)
	{
		std::vector<uint8_t> kBody;
		CByteWriter kRecords(kBody);
		// Records go out in vector order, with nothing added between them.
		for (const SItemTable& c_rkRecord : c_rkRecords)
			WriteItemTable(c_rkRecord, kRecords);
		std::vector<uint8_t> kBlock;
		if (!BuildWcozBlock(kBody.data(), kBody.size(), c_pdwKey, kBlock))
			return false;
		// A negative iCount means the real number of records. With three records, -1 writes 3 and
		// 7 writes 7, while the body still holds three. The 64-bit type leaves room for the marker
		// beside the full 32-bit range.
		const uint32_t c_dwCount = c_rkHeader.iCount < 0 ? uint32_t(c_rkRecords.size()) : uint32_t(c_rkHeader.iCount);
		std::vector<uint8_t> kFile;
		CByteWriter kWriter(kFile);
		if (eForm == ITEM_PROTO_EXTENDED)
		{
			kWriter.WriteU32(ITEM_TABLE_MAGIC_EXTENDED);
			kWriter.WriteU32(c_rkHeader.dwVersion);
			kWriter.WriteU32(c_rkHeader.dwStride);
		}
		else
			kWriter.WriteU32(ITEM_TABLE_MAGIC_LEGACY);
		kWriter.WriteU32(c_dwCount);
		kWriter.WriteU32(uint32_t(kBlock.size()));
		kWriter.Write(kBlock.data(), kBlock.size());
		pstrOut->assign(kFile.begin(), kFile.end());
		return true;
	}

	// The monster header has one form only: magic, count and block size, 12 bytes, with no version
	// or stride.
	bool WrapMobBlock(const std::vector<uint8_t>& c_rkBody, uint32_t dwCount, const uint32_t* c_pdwKey, std::string* pstrOut)
	{
		std::vector<uint8_t> kBlock;
		if (!BuildWcozBlock(c_rkBody.data(), c_rkBody.size(), c_pdwKey, kBlock))
			return false;
		std::vector<uint8_t> kFile;
		CByteWriter kWriter(kFile);
		kWriter.WriteU32(MOB_TABLE_MAGIC);
		kWriter.WriteU32(dwCount);
		kWriter.WriteU32(uint32_t(kBlock.size()));
		kWriter.Write(kBlock.data(), kBlock.size());
		pstrOut->assign(kFile.begin(), kFile.end());
		return true;
	}

	bool MobProtoBytes(const std::vector<TMobTable>& c_rkRecords, const uint32_t* c_pdwKey, std::string* pstrOut, int64_t iCount)
	{
		std::vector<uint8_t> kBody;
		CByteWriter kRecords(kBody);
		for (const TMobTable& c_rkRecord : c_rkRecords)
			WriteMobTable(c_rkRecord, kRecords);
		return WrapMobBlock(kBody, iCount < 0 ? uint32_t(c_rkRecords.size()) : uint32_t(iCount), c_pdwKey, pstrOut);
	}

	// Sets just the fields given here; the others stay as SItemTable's own initialisation leaves
	// them, so callers assign flags, values and the like afterwards.
	SItemTable MakeItem(uint32_t dwVnum, const char* c_szName, const char* c_szLocaleName, uint8_t bType, uint8_t bSubType)
	{
		SItemTable kItem;
		kItem.dwVnum   = dwVnum;
		CopyName(kItem.szName, sizeof(kItem.szName), c_szName);
		CopyName(kItem.szLocaleName, sizeof(kItem.szLocaleName), c_szLocaleName);
		kItem.bType    = bType;
		kItem.bSubType = bSubType;
		// One cell by default; the caller raises it for a bigger item.
		kItem.bSize    = 1;
		return kItem;
	}

	TMobTable MakeMob(uint32_t dwVnum, const char* c_szLocaleName, uint8_t bType, uint8_t bRank, uint8_t bLevel,
	                  uint8_t bOnClickType, uint32_t dwColor)
	{
		TMobTable kMob;
		kMob.dwVnum = dwVnum;
		CopyName(kMob.szLocaleName, sizeof(kMob.szLocaleName), c_szLocaleName);
		kMob.bType          = bType;
		kMob.bRank          = bRank;
		kMob.bLevel         = bLevel;
		kMob.bOnClickType   = bOnClickType;
		kMob.dwMonsterColor = dwColor;
		return kMob;
	}

	std::string ItemListText(const std::vector<SItemListLine>& c_rkLines)
	{
		std::string strOut;
		for (const SItemListLine& c : c_rkLines)
		{
			strOut += std::to_string(c.dwVnum) + "\t" + c.strTypeWord + "\t" + c.strIconFileName;
			// Without a model the tab is left out too, so the line has three fields instead of
			// four and does not end in an empty one.
			if (!c.strModelFileName.empty())
				strOut += "\t" + c.strModelFileName;
			strOut += "\r\n";
		}
		return strOut;
	}

	std::string ItemDescText(const std::vector<SItemDescLine>& c_rkLines)
	{
		std::string strOut;
		// Unlike the item list, this line has four fields in every case: an empty summary leaves a
		// tab before the line end. Nothing is escaped, so a tab or line break inside a string
		// would shift the fields.
		for (const SItemDescLine& c : c_rkLines)
			strOut += std::to_string(c.dwVnum) + "\t" + c.strName + "\t" + c.strDescription + "\t" + c.strSummary + "\r\n";
		return strOut;
	}

	std::string ShiningTableText(const std::vector<SShiningLine>& c_rkLines)
	{
		std::string strOut;
		for (const SShiningLine& c : c_rkLines)
		{
			strOut += std::to_string(c.dwVnum);
			// The number of fields varies with the files; a record without files gives a line with
			// the vnum alone.
			for (const std::string& c_rstrFile : c.kFiles)
				strOut += "\t" + c_rstrFile;
			strOut += "\r\n";
		}
		return strOut;
	}

	std::string MobSpecularText(const std::vector<SSpecularLine>& c_rkLines)
	{
		std::string strOut;
		for (const SSpecularLine& c : c_rkLines)
			strOut += std::to_string(c.dwVnum) + "\t" + c.strValue + "\r\n";
		return strOut;
	}

	bool WriteFile(const std::string& c_rstrPath, const std::string& c_rstrBytes, std::string* pstrError)
	{
		return ToolFile::WriteFile(c_rstrPath, c_rstrBytes, pstrError);
	}
}
