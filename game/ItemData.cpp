/*
 * Converts item records between their packed bytes and SItemTable, and keeps the pooled
 * definitions that pair such a record with file names, texts and resource pointers. An object
 * comes from New, gets its names through SetFileNames and its record through SetRecord, and goes
 * back through Delete, which empties it for its next user. SetFileNames zeroes the record's
 * sockets, so a caller that wants them kept sets the record afterwards. Model resources are looked
 * up at once, while the icon waits for the first GetIconImage.
 */
#include "game/ItemData.h"

#include "base/Debug.h"
#include "base/Pool.h"
#include "base/ResourceManager.h"
#include "graphics/GraphicImage.h"
#include "model/GraphicThing.h"

#include <cstring>

namespace
{
	const char c_szBagModelFileName[] = "d:/vesk work/item/etc/item_bag.gr2";

	// The pool outlives every definition; its destructor frees them all at exit.
	struct SItemDataPool : CDynamicPool<CItemData>
	{
		~SItemDataPool() override { Destroy(); }
	};
	SItemDataPool& ItemDataPool()
	{
		// Built on the first call, so the pool also exists for a caller that runs before main.
		static SItemDataPool s_kPool;
		return s_kPool;
	}

	// A 25-byte name field: the characters before its first zero, at most 24 of them.
	void ReadName(CByteReader& rkReader, char (&szOut)[ITEM_NAME_MAX_LEN + 1])
	{
		// The full 25 bytes are taken however short the name is, which keeps the next field at its
		// place.
		uint8_t abyField[ITEM_NAME_MAX_LEN + 1];
		rkReader.Read(abyField);
		size_t uLength = 0;
		// Stopping at 24 leaves room for the terminator: a field with no zero in it loses its 25th
		// byte.
		while (uLength < ITEM_NAME_MAX_LEN && abyField[uLength])
			++uLength;
		std::memcpy(szOut, abyField, uLength);
		szOut[uLength] = 0;
	}

	void WriteName(CByteWriter& rkWriter, const char* c_szName)
	{
		// Zero-filled first, so a five-letter name is written as 5 characters and 20 zeros.
		uint8_t abyField[ITEM_NAME_MAX_LEN + 1] = {};
		const size_t c_uLength = strnlen(c_szName, ITEM_NAME_MAX_LEN);
		std::memcpy(abyField, c_szName, c_uLength);
		rkWriter.Write(abyField, sizeof(abyField));
	}

	CGraphicThing* ModelResource(const std::string& c_rstrFileName)
	{
		if (c_rstrFileName.empty() || !CResourceManager::IsInstance())
			return nullptr;
		// A resource of another kind fails the cast and gives null, the same answer as for an
		// empty name.
		return dynamic_cast<CGraphicThing*>(CResourceManager::Instance().GetResourcePointer(c_rstrFileName.c_str()));
	}
}

bool ReadItemTable(CByteReader& rkReader, SItemTable* pkOut)
{
	// A separate reader for the record keeps the field reads from running into the next one.
	CByteReader kRecord;
	*pkOut = SItemTable();
	if (!rkReader.ReadReader(ITEM_TABLE_RECORD_SIZE, &kRecord))
		return false;
	SItemTable& t = *pkOut;
	kRecord.ReadU32(&t.dwVnum);
	kRecord.ReadU32(&t.dwVnumRange);
	ReadName(kRecord, t.szName);
	ReadName(kRecord, t.szLocaleName);
	kRecord.ReadU8(&t.bType);
	kRecord.ReadU8(&t.bSubType);
	kRecord.ReadU8(&t.byUnread60);
	kRecord.ReadU8(&t.bSize);
	kRecord.ReadU32(&t.dwAntiFlags);
	kRecord.ReadU32(&t.dwFlags);
	kRecord.ReadU32(&t.dwWearFlags);
	kRecord.ReadU32(&t.dwUnread74);
	kRecord.ReadU32(&t.dwIBuyItemPrice);
	kRecord.ReadU32(&t.dwISellItemPrice);
	// Limits and applies are packed as 1 + 4 bytes, 10 for the two limits and 15 for the three
	// applies. The structs may be padded in memory, so they are read member by member.
	for (SItemLimit& r : t.aLimits)
	{
		kRecord.ReadU8(&r.bType);
		kRecord.ReadI32(&r.lValue);
	}
	for (SItemApply& r : t.aApplies)
	{
		kRecord.ReadU8(&r.bType);
		kRecord.ReadI32(&r.lValue);
	}
	for (int32_t& r : t.alValues)
		kRecord.ReadI32(&r);
	for (int32_t& r : t.alSockets)
		kRecord.ReadI32(&r);
	kRecord.ReadU32(&t.dwRefinedVnum);
	kRecord.ReadU16(&t.wUnread163);
	kRecord.ReadU8(&t.byUnread165);
	kRecord.ReadU8(&t.bSpecular);
	kRecord.ReadU8(&t.bRefineEffectBonus);
	// The fields must use up the 168 bytes exactly, so a field added or dropped without changing
	// ITEM_TABLE_RECORD_SIZE makes the read fail.
	return kRecord.IsOk() && kRecord.Left() == 0;
}

// Must keep the order and widths of ReadItemTable; a change to one needs the same change in the
// other.
void WriteItemTable(const SItemTable& c_rkRecord, CByteWriter& rkWriter)
{
	const SItemTable& t = c_rkRecord;
	rkWriter.WriteU32(t.dwVnum);
	rkWriter.WriteU32(t.dwVnumRange);
	WriteName(rkWriter, t.szName);
	WriteName(rkWriter, t.szLocaleName);
	rkWriter.WriteU8(t.bType);
	rkWriter.WriteU8(t.bSubType);
	rkWriter.WriteU8(t.byUnread60);
	rkWriter.WriteU8(t.bSize);
	rkWriter.WriteU32(t.dwAntiFlags);
	rkWriter.WriteU32(t.dwFlags);
	rkWriter.WriteU32(t.dwWearFlags);
	rkWriter.WriteU32(t.dwUnread74);
	rkWriter.WriteU32(t.dwIBuyItemPrice);
	rkWriter.WriteU32(t.dwISellItemPrice);
	for (const SItemLimit& r : t.aLimits)
	{
		rkWriter.WriteU8(r.bType);
		rkWriter.WriteI32(r.lValue);
	}
	for (const SItemApply& r : t.aApplies)
	{
		rkWriter.WriteU8(r.bType);
		rkWriter.WriteI32(r.lValue);
	}
	for (int32_t v : t.alValues)
		rkWriter.WriteI32(v);
	for (int32_t v : t.alSockets)
		rkWriter.WriteI32(v);
	rkWriter.WriteU32(t.dwRefinedVnum);
	rkWriter.WriteU16(t.wUnread163);
	rkWriter.WriteU8(t.byUnread165);
	rkWriter.WriteU8(t.bSpecular);
	rkWriter.WriteU8(t.bRefineEffectBonus);
}

CItemData::CItemData() = default;
CItemData::~CItemData() = default;

CItemData* CItemData::New()
{
	return ItemDataPool().Alloc();
}

void CItemData::Delete(CItemData* pkData)
{
	if (!pkData)
		return;
	// Emptied before it is freed, because New hands the same object out again.
	pkData->Clear();
	ItemDataPool().Free(pkData);
}

void CItemData::DestroyPool()
{
	ItemDataPool().Destroy();
}

uint32_t CItemData::GetCreatedCount()
{
	return ItemDataPool().GetCreatedCount();
}

void CItemData::Clear()
{
	m_strModelFileName.clear();
	m_strSubModelFileName.clear();
	m_strDropModelFileName.clear();
	m_strIconFileName.clear();
	m_strDescription.clear();
	m_strSummary.clear();
	m_pkModelThing     = nullptr;
	m_pkSubModelThing  = nullptr;
	m_pkDropModelThing = nullptr;
	m_pkIconImage      = nullptr;
	m_kTable           = SItemTable();
	std::memset(m_aszShiningFileName, 0, sizeof(m_aszShiningFileName));
}

bool CItemData::GetLimit(uint8_t byIndex, SItemLimit* pkOut) const
{
	if (byIndex >= ITEM_LIMIT_MAX_NUM)
		return false;
	*pkOut = m_kTable.aLimits[byIndex];
	return true;
}

bool CItemData::GetApply(uint8_t byIndex, SItemApply* pkOut) const
{
	if (byIndex >= ITEM_APPLY_MAX_NUM)
		return false;
	*pkOut = m_kTable.aApplies[byIndex];
	return true;
}

int32_t CItemData::GetValue(uint8_t byIndex) const
{
	return byIndex < ITEM_VALUES_MAX_NUM ? m_kTable.alValues[byIndex] : 0;
}

int32_t CItemData::GetSocket(uint8_t byIndex) const
{
	return byIndex < ITEM_SOCKET_MAX_NUM ? m_kTable.alSockets[byIndex] : -1;
}

CGraphicImage* CItemData::GetIconImage()
{
	// An empty file name returns null quietly, without the error line that a missing file gives.
	if (m_pkIconImage || m_strIconFileName.empty())
		return m_pkIconImage;
	__SetIconImage(m_strIconFileName.c_str());
	return m_pkIconImage;
}

void CItemData::__SetIconImage(const char* c_szFileName)
{
	if (!CResourceManager::IsInstance() || !CResourceManager::Instance().IsFileExist(c_szFileName))
	{
		TraceError("%s 파일이 없습니다.CItemData::__SetIconImage", c_szFileName);
		return;
	}
	// A file that exists but is not an image leaves the pointer null, so the next GetIconImage
	// asks again.
	if (!m_pkIconImage)
		m_pkIconImage = dynamic_cast<CGraphicImage*>(CResourceManager::Instance().GetResourcePointer(c_szFileName));
}

const char* CItemData::GetUseTypeString() const
{
	// Subtype numbers are interpreted for the use type alone: another type with subtype 2 must not
	// pass for USE_TUNING.
	if (m_kTable.bType != ITEM_TYPE_USE)
		return "NOT_USE_TYPE";
	switch (m_kTable.bSubType)
	{
	case 2:  return "USE_TUNING";
	case 14: return "USE_DETACHMENT";
	case 17: return "USE_CLEAN_SOCKET";
	case 18: return "USE_CHANGE_ATTRIBUTE";
	case 19: return "USE_ADD_ATTRIBUTE";
	case 20: return "USE_ADD_ACCESSORY_SOCKET";
	case 21: return "USE_PUT_INTO_ACCESSORY_SOCKET";
	case 22: return "USE_ADD_ATTRIBUTE2";
	case 25: return "USE_BIND";
	case 26: return "USE_UNBIND";
	case 29: return "USE_PUT_INTO_BELT_SOCKET";
	case 30: return "USE_PUT_INTO_RING_SOCKET";
	case 31: return "USE_BLOOD";
	case 32: return "USE_CHANGE_EZIO_ATTRIBUTE";
	default: return "USE_UNKNOWN_TYPE";
	}
}

const char* CItemData::GetShiningFileName(uint32_t dwIndex) const
{
	return dwIndex < ITEM_SHINING_MAX_COUNT ? m_aszShiningFileName[dwIndex] : "";
}

bool CItemData::IsSameLookKind(const CItemData* c_pkOther) const
{
	// True for two definitions with different vnums but equal type and subtype; null and the
	// object itself give false.
	return c_pkOther && c_pkOther != this && c_pkOther->GetIndex() != GetIndex() && c_pkOther->GetType() == GetType() &&
	       c_pkOther->GetSubType() == GetSubType();
}

void CItemData::SetFileNames(const char* c_szIconFileName, const char* c_szModelFileName)
{
	if (c_szModelFileName && *c_szModelFileName)
	{
		m_strModelFileName     = c_szModelFileName;
		m_strDropModelFileName = c_szModelFileName;
	}
	else
	{
		m_strModelFileName.clear();
		m_strDropModelFileName = c_szBagModelFileName;
	}
	m_strIconFileName = c_szIconFileName ? c_szIconFileName : "";
	m_strSubModelFileName.clear();
	m_strDescription.clear();
	m_strSummary.clear();
	// The rest of the record stays as it is. A SetRecord made earlier loses its six socket values
	// here.
	for (int32_t& r : m_kTable.alSockets)
		r = 0;
	// Has to come last, since it resolves the names set above; the sub-model name was just
	// cleared, so that pointer becomes null.
	__LoadModelFiles();
}

void CItemData::__LoadModelFiles()
{
	m_pkModelThing     = ModelResource(m_strModelFileName);
	m_pkSubModelThing  = ModelResource(m_strSubModelFileName);
	m_pkDropModelThing = ModelResource(m_strDropModelFileName);
}

void CItemData::SetShiningFileName(uint32_t dwIndex, const char* c_szFileName)
{
	if (dwIndex >= ITEM_SHINING_MAX_COUNT)
		return;
	char* szSlot = m_aszShiningFileName[dwIndex];
	// A null text counts as length 0 and empties the slot. The slot has 256 bytes, so the
	// terminator still fits after 255 characters.
	const size_t c_uLength = c_szFileName ? strnlen(c_szFileName, ITEM_SHINING_NAME_MAX) : 0;
	if (c_uLength)
		std::memcpy(szSlot, c_szFileName, c_uLength);
	szSlot[c_uLength] = 0;
}
