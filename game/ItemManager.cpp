/*
 * Loads the item definitions from the packed table and three text files, and finds them again by
 * vnum. The map holds the definitions and returns them to the pool in Destroy; the flat lookup
 * index, the range list and the selected item are borrowed pointers into it. Loaders that add
 * definitions mark the index dirty and rebuild it once at their end. LoadItemDesc fills existing
 * definitions only, and LoadItemList clears texts through SetFileNames, so descriptions have to be
 * loaded last of these. A lookup tries the exact vnum first and then the ranges.
 */
#include "game/ItemManager.h"

#include "base/ByteReader.h"
#include "base/Debug.h"
#include "base/LZObject.h"
#include "base/MappedFile.h"
#include "base/MemoryTextFileLoader.h"
#include "base/PackKeys.h"
#include "base/ResourceManager.h"
#include "base/UldaPackManager.h"
#include "game/PackTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace
{
	// The pack manager is asked only when there is no resource manager; with neither, the file
	// counts as missing.
	bool IsFileExist(const char* c_szFileName)
	{
		if (CResourceManager::IsInstance())
			return CResourceManager::Instance().IsFileExist(c_szFileName);
		return CUldaPackManager::IsInstance() && CUldaPackManager::Instance().IsExist(c_szFileName);
	}

	std::string IconFileName(uint32_t dwVnum)
	{
		char szName[32];
		// Pads to five digits without cutting longer numbers: 19 gives "icon/item/00019.tga",
		// 123456 keeps its six digits.
		std::snprintf(szName, sizeof(szName), "icon/item/%05u.tga", dwVnum);
		return szName;
	}

	// A decimal vnum field: digits after optional blanks; false for anything else in front.
	bool ParseVnum(const std::string& c_rstrField, uint32_t* pdwOut)
	{
		const char* c_sz = c_rstrField.c_str();
		while (*c_sz == ' ')
			++c_sz;
		// Checked by hand because strtoul would accept a sign and would return 0 for plain text.
		if (*c_sz < '0' || *c_sz > '9')
			return false;
		// Characters after the digits are ignored, so "27abc" gives 27; a value beyond 32 bits
		// becomes 0xFFFFFFFF.
		const unsigned long c_ulValue = std::strtoul(c_sz, nullptr, 10);
		*pdwOut = c_ulValue > 0xFFFFFFFFul ? 0xFFFFFFFFu : uint32_t(c_ulValue);
		return true;
	}

	// A field of "itemdesc.txt" without one pair of enclosing double quotes.
	std::string Unquoted(const std::string& c_rstrField)
	{
		if (c_rstrField.size() < 2 || c_rstrField.front() != '"')
			return c_rstrField;
		// The closing quote is optional: both "abc" and "abc without its last quote give abc.
		// Quotes inside the text stay.
		const size_t c_uEnd = c_rstrField.back() == '"' ? c_rstrField.size() - 1 : c_rstrField.size();
		return c_rstrField.substr(1, c_uEnd - 1);
	}
}

CItemManager::CItemManager() = default;

CItemManager::~CItemManager()
{
	Destroy();
}

uint32_t CItemManager::HashItemName(const char* c_szName)
{
	uint32_t h = 5381;
	// Bytes from 0x80 up are sign-extended before they are added, so 0xE9 subtracts 23 instead of
	// adding 233. The sum wraps at 32 bits; null and an empty name both give 5381.
	for (const char* c = c_szName; c && *c; ++c)
		h = h * 33u + uint32_t(int32_t(static_cast<signed char>(*c)));
	return h;
}

bool CItemManager::LoadItemTable(const char* c_szFileName)
{
	CMappedFile kFile;
	CByteReader kReader;
	if (!ReadPackFile(c_szFileName, kFile, &kReader))
		return false;

	uint32_t dwMagic = 0;
	if (!kReader.ReadU32(&dwMagic))
	{
		TraceError("CPythonItem::LoadItemTable: invalid item_proto[%s] header of %u bytes", c_szFileName, uint32_t(kReader.Size()));
		return false;
	}
	// The extended header carries a version and a record size to check; the legacy one goes
	// straight on to the block.
	if (dwMagic == ITEM_TABLE_MAGIC_EXTENDED)
	{
		uint32_t dwVersion = 0, dwStride = 0;
		kReader.ReadU32(&dwVersion);
		kReader.ReadU32(&dwStride);
		// Tested only if the read succeeded, so that a header cut short is not reported as a wrong
		// version; ReadTableBlock deals with that case.
		if (kReader.IsOk() && dwVersion != ITEM_TABLE_VERSION)
		{
			TraceError("CPythonItem::LoadItemTable: invalid item_proto[%s] VERSION[%d]", c_szFileName, int(dwVersion));
			return false;
		}
		if (kReader.IsOk() && dwStride != ITEM_TABLE_RECORD_SIZE)
		{
			TraceError("CPythonItem::LoadItemTable: invalid item_proto[%s] STRIDE[%d] != sizeof(SItemTable)", c_szFileName, int(dwStride));
			return false;
		}
	}
	else if (dwMagic != ITEM_TABLE_MAGIC_LEGACY)
	{
		TraceError("CPythonItem::LoadItemTable: invalid item proto type %s", c_szFileName);
		return false;
	}

	// The block must lie within the file, and the records within the block, before anything is
	// allocated or inserted.
	uint32_t dwCount = 0, dwBlockSize = 0;
	LZObject kObject;
	switch (ReadTableBlock(kReader, BuildItemTableKey, &dwCount, &dwBlockSize, &kObject))
	{
	case TABLE_BLOCK_OK:
		break;
	case TABLE_BLOCK_HEADER_CUT:
		TraceError("CPythonItem::LoadItemTable: invalid item_proto[%s] header of %u bytes", c_szFileName, uint32_t(kReader.Size()));
		return false;
	case TABLE_BLOCK_OUTSIDE_FILE:
		TraceError("CPythonItem::LoadItemTable: invalid item_proto[%s] block of %u bytes, %u left in the file", c_szFileName,
		           dwBlockSize, uint32_t(kReader.Left()));
		return false;
	case TABLE_BLOCK_UNREADABLE:
		TraceError("CPythonItem::LoadItemTable: invalid item_proto[%s] compressed block", c_szFileName);
		return false;
	}
	// Computed in 64 bits: 30,000,000 records need 5,040,000,000 bytes, which would wrap to
	// 745,032,704 in 32 bits and could pass the test below.
	const uint64_t c_qwNeeded = uint64_t(dwCount) * ITEM_TABLE_RECORD_SIZE;
	if (c_qwNeeded > kObject.GetSize())
	{
		TraceError("CPythonItem::LoadItemTable: invalid item_proto[%s] COUNT[%u] needs %llu bytes, the block holds %u",
		           c_szFileName, dwCount, static_cast<unsigned long long>(c_qwNeeded), kObject.GetSize());
		return false;
	}

	CByteReader kRecords(kObject.GetBuffer(), kObject.GetSize());
	std::unordered_map<uint32_t, uint32_t> kNameHashVnums;	// first vnum of each internal name
	for (uint32_t i = 0; i < dwCount; ++i)
	{
		SItemTable kTable;
		// The result needs no check, as the size test above ensures that dwCount whole records are
		// present.
		ReadItemTable(kRecords, &kTable);
		const uint32_t c_dwVnum = kTable.dwVnum;
		const uint32_t c_dwHash = HashItemName(kTable.szName);

		// A vnum that is already known keeps its definition and file names and only has its record
		// replaced, so pointers to it stay valid.
		CItemData* pkData = __FindExact(c_dwVnum);
		if (!pkData)
		{
			std::string strIcon = IconFileName(c_dwVnum);
			if (!IsFileExist(strIcon.c_str()))
			{
				// Without an icon of its own, an item borrows that of the first record with the
				// same internal name. If there is none, the vnum is rounded down to ten, so 27
				// tries 20. If the chosen file is missing too, the common fallback icon is used.
				const auto c_itSame = kNameHashVnums.find(c_dwHash);
				strIcon = IconFileName(c_itSame != kNameHashVnums.end() ? c_itSame->second : c_dwVnum / 10 * 10);
				if (!IsFileExist(strIcon.c_str()))
					strIcon = IconFileName(ITEM_ICON_FALLBACK_VNUM);
			}
			pkData = CItemData::New();
			// Must precede SetRecord below, which would otherwise have its sockets zeroed. Without
			// a model name the drop model is the bag.
			pkData->SetFileNames(strIcon.c_str(), nullptr);
			m_kItemMap.emplace(c_dwVnum, pkData);
			// Sends __FindExact to the map from here on, so a repeated vnum later in the table is
			// found.
			m_bLookupIndexDirty = true;
		}
		// Entered after the icon search, so an item does not find itself there; emplace leaves an
		// earlier entry in place.
		kNameHashVnums.emplace(c_dwHash, c_dwVnum);
		pkData->SetRecord(kTable);
		if (kTable.dwVnumRange != 0)
			m_kRangeItems.push_back(pkData);
	}
	__BuildLookupIndex();
	return true;
}

bool CItemManager::LoadItemList(const char* c_szFileName)
{
	CMappedFile kFile;
	CMemoryTextFileLoader kText;
	if (!OpenPackText(c_szFileName, kFile, &kText))
		return false;
	TTokenVector kTokens;
	for (uint32_t i = 0; i < kText.GetLineCount(); ++i)
	{
		if (!kText.SplitLine(i, kTokens, "\t"))
			continue;
		uint32_t dwVnum = 0;
		if ((kTokens.size() != 3 && kTokens.size() != 4) || !ParseVnum(kTokens[0], &dwVnum))
			continue;
		// Replaces the icon the item table chose. Three fields mean no model, a fourth names it,
		// and the second is not used. An unknown vnum gets a new definition whose record stays
		// zeroed until a table supplies it.
		FindOrCreateItemData(dwVnum)->SetFileNames(kTokens[2].c_str(), kTokens.size() == 4 ? kTokens[3].c_str() : nullptr);
	}
	__BuildLookupIndex();
	return true;
}

bool CItemManager::LoadItemDesc(const char* c_szFileName)
{
	CMappedFile kFile;
	CMemoryTextFileLoader kText;
	if (!OpenPackText(c_szFileName, kFile, &kText))
	{
		Tracenf("CItemManager::LoadItemDesc(c_szFileName=%s) - Load Error", c_szFileName ? c_szFileName : "");
		return false;
	}
	TTokenVector kFields;
	for (uint32_t i = 0; i < kText.GetLineCount(); ++i)
	{
		if (!kText.SplitLineByTab(i, kFields))
			continue;
		// Short lines are padded, so a missing description or summary reads as empty and clears
		// the old text.
		if (kFields.size() < 4)
			kFields.resize(4);
		uint32_t dwVnum = 0;
		if (!ParseVnum(kFields[0], &dwVnum))
			continue;
		// Matches the exact vnum only: a line for a vnum inside another item's range must not
		// change that item's texts.
		CItemData* pkData = __FindExact(dwVnum);
		if (!pkData)
			continue;
		pkData->SetDescription(Unquoted(kFields[2]).c_str());
		pkData->SetSummary(Unquoted(kFields[3]).c_str());
	}
	return true;
}

bool CItemManager::LoadShiningTable(const char* c_szFileName)
{
	CMappedFile kFile;
	CMemoryTextFileLoader kText;
	if (!OpenPackText(c_szFileName, kFile, &kText))
		return false;
	TTokenVector kTokens;
	for (uint32_t i = 0; i < kText.GetLineCount(); ++i)
	{
		if (!kText.SplitLine(i, kTokens, "\t"))
			continue;
		// A row holds the vnum and up to three names. A longer one is reported, but its first
		// three names are still used.
		if (kTokens.size() > ITEM_SHINING_MAX_COUNT + 1)
			TraceError("CItemManager::LoadShiningTable(%s) - LoadShiningTable in %u\n - RowSize: %u MaxRowSize: %d", c_szFileName,
			           i, uint32_t(kTokens.size()), int(ITEM_SHINING_MAX_COUNT));
		uint32_t dwVnum = 0;
		if (!ParseVnum(kTokens[0], &dwVnum))
			continue;
		CItemData* pkData = FindOrCreateItemData(dwVnum);
		// Writes all three slots, so a row with one name also empties slots 1 and 2 left from an
		// earlier load.
		for (uint32_t j = 0; j < ITEM_SHINING_MAX_COUNT; ++j)
			pkData->SetShiningFileName(j, j + 1 < kTokens.size() ? kTokens[j + 1].c_str() : "");
	}
	__BuildLookupIndex();
	return true;
}

CItemData* CItemManager::FindOrCreateItemData(uint32_t dwVnum)
{
	// One search both finds and reserves the place; the null placeholder is replaced at once if
	// the vnum was new.
	const auto c_kPlace = m_kItemMap.try_emplace(dwVnum, nullptr);
	if (c_kPlace.second)
	{
		c_kPlace.first->second = CItemData::New();
		m_bLookupIndexDirty = true;
	}
	return c_kPlace.first->second;
}

void CItemManager::__BuildLookupIndex()
{
	if (!m_bLookupIndexDirty)
		return;
	// Keeps the map's iteration order, and the binary search in __FindExact relies on that being
	// ascending by vnum.
	m_kLookupIndex.assign(m_kItemMap.begin(), m_kItemMap.end());
	m_bLookupIndexDirty = false;
	++m_dwLookupIndexBuilds;
}

CItemData* CItemManager::__FindExact(uint32_t dwVnum)
{
	// While a table is being read the flat copy is stale: the map answers, and the copy is built
	// once when the table is complete.
	if (m_bLookupIndexDirty)
	{
		const auto c_it = m_kItemMap.find(dwVnum);
		return c_it != m_kItemMap.end() ? c_it->second : nullptr;
	}
	const auto c_it = std::lower_bound(m_kLookupIndex.begin(), m_kLookupIndex.end(), dwVnum,
	                                   [](const std::pair<uint32_t, CItemData*>& c_rkEntry, uint32_t v) { return c_rkEntry.first < v; });
	// The search stops at the first vnum not below the wanted one, so equality must be checked:
	// with 10 and 20 stored, 15 lands on 20 and gives null.
	return c_it != m_kLookupIndex.end() && c_it->first == dwVnum ? c_it->second : nullptr;
}

CItemData* CItemManager::__FindInRanges(uint32_t dwVnum) const
{
	// Scanned in load order, and the first match wins. Vnum 100 with range 5 answers 101 to 104;
	// 100 itself is left to __FindExact.
	for (CItemData* pkData : m_kRangeItems)
	{
		const SItemTable& c_rkTable = pkData->GetRecord();
		// In 64 bits: a range near the top of the vnums must not wrap around to small ones.
		if (c_rkTable.dwVnum < dwVnum && uint64_t(dwVnum) < uint64_t(c_rkTable.dwVnum) + c_rkTable.dwVnumRange)
			return pkData;
	}
	return nullptr;
}

bool CItemManager::__Find(uint32_t dwVnum, CItemData** ppkOut)
{
	// Exact first, so an item with its own definition is not hidden by a range that covers its
	// vnum.
	CItemData* pkData = __FindExact(dwVnum);
	if (!pkData)
		pkData = __FindInRanges(dwVnum);
	if (ppkOut)
		*ppkOut = pkData;
	return pkData != nullptr;
}

bool CItemManager::GetItemDataPointer(uint32_t dwVnum, CItemData** ppkOut)
{
	// Vnum 0 fails without a trace line and leaves *ppkOut untouched, whereas a failed search sets
	// it to null.
	if (dwVnum == 0)
		return false;
	if (__Find(dwVnum, ppkOut))
		return true;
	Tracef(" CItemManager::GetItemDataPointer - FIND ERROR [%u]\n", dwVnum);
	return false;
}

bool CItemManager::SelectItemData(uint32_t dwVnum)
{
	CItemData* pkData = nullptr;
	// On failure the previous selection stays in place.
	if (!__Find(dwVnum, &pkData))
	{
		Tracef(" CItemManager::SelectItemData - FIND ERROR [%u]\n", dwVnum);
		return false;
	}
	m_pkSelectedItem = pkData;
	return true;
}

void CItemManager::GetItemNameMap(TItemNameMap* pkOut) const
{
	pkOut->clear();
	// Unnamed definitions are left out, and vnums that exist only through a range are not listed.
	for (const auto& c_rkEntry : m_kItemMap)
		if (c_rkEntry.second->GetName()[0])
			pkOut->emplace(c_rkEntry.first, c_rkEntry.second->GetName());
}

void CItemManager::Destroy()
{
	// Deleted definitions may be handed out again by the pool, so the index, the range list and
	// the selection must be emptied with the map.
	for (auto& rkEntry : m_kItemMap)
		CItemData::Delete(rkEntry.second);
	m_kItemMap.clear();
	m_kLookupIndex.clear();
	m_bLookupIndexDirty = false;
	m_kRangeItems.clear();
	m_pkSelectedItem = nullptr;
}

bool CItemManager::GetItemData(uint32_t dwVnum, SActorItemData* pkOut)
{
	CItemData* pkData = nullptr;
	if (!pkOut || !GetItemDataPointer(dwVnum, &pkData))
		return false;
	*pkOut                 = SActorItemData();
	// This is the vnum of the definition found, not the one asked for: 102, answered by item 100
	// with range 5, yields 100.
	pkOut->dwVnum          = pkData->GetIndex();
	pkOut->byType          = pkData->GetType();
	pkOut->bySubType       = pkData->GetSubType();
	pkOut->fSpecularPower  = pkData->GetSpecularPower();
	pkOut->pkModelThing    = pkData->GetModelThing();
	// An item without a sub-model passes its main model here.
	pkOut->pkSubModelThing = pkData->GetSubModelThing() ? pkData->GetSubModelThing() : pkData->GetModelThing();
	return true;
}
