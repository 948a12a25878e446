/*
 * Parses the packed monster table into fixed-size records and answers lookups on them by vnum,
 * next to a separate map of specular values read from tab-separated text. Loading checks the
 * magic, unpacks the block, compares its size with the record count and only then fills the map
 * through ReadMobTable. The getters go through GetTable or FindTable and turn a missing entry into
 * false, zero, an empty string or the caller's fallback. Both maps keep the first entry for a key,
 * so loading again over a filled table changes nothing for known vnums until Clear is called.
 */
#include "game/PythonNonPlayer.h"

#include "base/Debug.h"
#include "base/LZObject.h"
#include "base/MappedFile.h"
#include "base/MemoryTextFileLoader.h"
#include "base/PackKeys.h"
#include "game/InstanceBase.h"
#include "game/PackTable.h"
#include "game/PythonCharacterManager.h"

#include <cstdlib>
#include <cstring>

namespace
{
	// Byte positions inside one 255-byte record; reading and writing must agree on them.
	enum
	{
		MOB_OFFSET_NAME    = 29,
		MOB_OFFSET_TYPE    = 54,
		MOB_OFFSET_RANK    = 55,
		MOB_OFFSET_LEVEL   = 57,
		MOB_OFFSET_CLICK   = 138,
		MOB_OFFSET_COLOR   = 217,
	};
}

bool ReadMobTable(CByteReader& rkReader, TMobTable* pkOut)
{
	*pkOut = TMobTable();
	if (!rkReader.Read(pkOut->abyRecord))
		return false;
	// A second reader over the copied bytes makes the seeks relative to this record, while
	// rkReader moves on by exactly one record whichever fields are picked out.
	CByteReader kRecord(pkOut->abyRecord, sizeof(pkOut->abyRecord));
	kRecord.ReadU32(&pkOut->dwVnum);
	kRecord.Seek(MOB_OFFSET_NAME);
	const uint8_t* c_pbyName = nullptr;
	kRecord.ReadView(MOB_NAME_MAX_LEN + 1, &c_pbyName);
	// Stops at 24 characters even if the stored field has no zero, so the terminator below lands
	// at index 24 at most, the last element of the array.
	size_t uLength = 0;
	while (c_pbyName && uLength < MOB_NAME_MAX_LEN && c_pbyName[uLength])
		++uLength;
	if (uLength)
		std::memcpy(pkOut->szLocaleName, c_pbyName, uLength);
	pkOut->szLocaleName[uLength] = 0;
	kRecord.ReadU8(&pkOut->bType);
	kRecord.ReadU8(&pkOut->bRank);
	kRecord.Skip(1);
	kRecord.ReadU8(&pkOut->bLevel);
	kRecord.Seek(MOB_OFFSET_CLICK);
	kRecord.ReadU8(&pkOut->bOnClickType);
	kRecord.Seek(MOB_OFFSET_COLOR);
	kRecord.ReadU32(&pkOut->dwMonsterColor);
	return kRecord.IsOk();
}

// Starts from the stored bytes so that positions without a parsed field keep their content. The
// skips are relative to the end of the previous write: after the level at 57 the position is 58,
// and 138 - 57 - 1 = 80 more bytes lead to the click type at 138.
void WriteMobTable(const TMobTable& c_rkRecord, CByteWriter& rkWriter)
{
	uint8_t abyRecord[MOB_TABLE_RECORD_SIZE];
	std::memcpy(abyRecord, c_rkRecord.abyRecord, sizeof(abyRecord));
	CByteWriter kFields(abyRecord, sizeof(abyRecord));
	kFields.WriteU32(c_rkRecord.dwVnum);
	kFields.Skip(MOB_OFFSET_NAME - 4);
	// The zeroed buffer pads a short name, so bytes stored after the old terminator are not
	// carried over.
	uint8_t abyName[MOB_NAME_MAX_LEN + 1] = {};
	std::memcpy(abyName, c_rkRecord.szLocaleName, strnlen(c_rkRecord.szLocaleName, MOB_NAME_MAX_LEN));
	kFields.Write(abyName, sizeof(abyName));
	kFields.WriteU8(c_rkRecord.bType);
	kFields.WriteU8(c_rkRecord.bRank);
	kFields.Skip(1);
	kFields.WriteU8(c_rkRecord.bLevel);
	kFields.Skip(MOB_OFFSET_CLICK - MOB_OFFSET_LEVEL - 1);
	kFields.WriteU8(c_rkRecord.bOnClickType);
	kFields.Skip(MOB_OFFSET_COLOR - MOB_OFFSET_CLICK - 1);
	kFields.WriteU32(c_rkRecord.dwMonsterColor);
	rkWriter.Write(abyRecord, sizeof(abyRecord));
}

CPythonNonPlayer::CPythonNonPlayer() = default;

CPythonNonPlayer::~CPythonNonPlayer()
{
	Clear();
}

bool CPythonNonPlayer::LoadNonPlayerData(const char* c_szFileName)
{
	Tracef("CPythonNonPlayer::LoadNonPlayerData: %s, sizeof(TMobTable)=%u\n", c_szFileName ? c_szFileName : "", unsigned(MOB_TABLE_RECORD_SIZE));
	CMappedFile kFile;
	CByteReader kReader;
	if (!ReadPackFile(c_szFileName, kFile, &kReader))
		return false;

	uint32_t dwMagic = 0, dwCount = 0, dwBlockSize = 0;
	if (!kReader.ReadU32(&dwMagic))
	{
		TraceError("CPythonNonPlayer::LoadNonPlayerData: invalid Mob proto header %s (%u bytes)", c_szFileName, uint32_t(kReader.Size()));
		return false;
	}
	if (dwMagic != MOB_TABLE_MAGIC)
	{
		TraceError("CPythonNonPlayer::LoadNonPlayerData: invalid Mob proto type %s", c_szFileName);
		return false;
	}
	LZObject kObject;
	switch (ReadTableBlock(kReader, BuildMobTableKey, &dwCount, &dwBlockSize, &kObject))
	{
	case TABLE_BLOCK_OK:
		break;
	case TABLE_BLOCK_HEADER_CUT:
		TraceError("CPythonNonPlayer::LoadNonPlayerData: invalid Mob proto header %s (%u bytes)", c_szFileName, uint32_t(kReader.Size()));
		return false;
	case TABLE_BLOCK_OUTSIDE_FILE:
		TraceError("CPythonNonPlayer::LoadNonPlayerData: invalid Mob proto block %s: %u bytes, %u left in the file", c_szFileName,
		           dwBlockSize, uint32_t(kReader.Left()));
		return false;
	case TABLE_BLOCK_UNREADABLE:
		TraceError("CPythonNonPlayer::LoadNonPlayerData: invalid Mob proto compressed block %s", c_szFileName);
		return false;
	}
	const uint32_t c_dwSize = kObject.GetSize();
	// An empty block passes this test, and with a count of 0 the load succeeds without adding a
	// record.
	if (c_dwSize % MOB_TABLE_RECORD_SIZE != 0)
	{
		TraceError("CPythonNonPlayer::LoadNonPlayerData: invalid size %u check data format.", c_dwSize);
		return false;
	}
	// The product needs 64 bits: 16843010 records of 255 bytes would wrap to 254 in 32 bits and
	// pass for a one-record block. A count below what the block holds is accepted, and the surplus
	// records are ignored.
	if (uint64_t(dwCount) * MOB_TABLE_RECORD_SIZE > c_dwSize)
	{
		TraceError("CPythonNonPlayer::LoadNonPlayerData: invalid Mob proto count %u of %s: the block holds %u records", dwCount,
		           c_szFileName, c_dwSize / MOB_TABLE_RECORD_SIZE);
		return false;
	}

	CByteReader kRecords(kObject.GetBuffer(), c_dwSize);
	for (uint32_t i = 0; i < dwCount; ++i)
	{
		auto pkTable = std::make_unique<TMobTable>();
		// The result can go unchecked because the count test above guarantees 255 bytes for each
		// pass.
		ReadMobTable(kRecords, pkTable.get());
		const uint32_t c_dwVnum = pkTable->dwVnum;
		m_kMobTableMap.emplace(c_dwVnum, std::move(pkTable));	// an existing vnum keeps its record
	}
	return true;
}

// Ends the life of the records, so pointers obtained from GetTable, FindTable, GetName or
// GetMonsterName must not be used afterwards.
void CPythonNonPlayer::Clear()
{
	m_kMobTableMap.clear();
	m_kSpecularMap.clear();
}

// The map owns each record through a pointer and loading never replaces one, so the result stays
// valid until Clear or destruction.
const TMobTable* CPythonNonPlayer::GetTable(uint32_t dwVnum) const
{
	const auto c_it = m_kMobTableMap.find(dwVnum);
	return c_it == m_kMobTableMap.end() ? nullptr : c_it->second.get();
}

const SMobSpecular* CPythonNonPlayer::FindTable(uint32_t dwVnum) const
{
	const auto c_it = m_kSpecularMap.find(dwVnum);
	return c_it == m_kSpecularMap.end() ? nullptr : &c_it->second;
}

bool CPythonNonPlayer::GetSpecular(uint32_t dwVnum, float* pfOut) const
{
	const SMobSpecular* c_pkEntry = FindTable(dwVnum);
	*pfOut = c_pkEntry ? c_pkEntry->fSpecular : 0.0f;
	return true;
}

// Forwards to the two-argument overload, so a race without an entry yields 0 here as well.
float CPythonNonPlayer::GetSpecular(uint32_t dwRace)
{
	float fSpecular = 0.0f;
	GetSpecular(dwRace, &fSpecular);
	return fSpecular;
}

bool CPythonNonPlayer::GetName(uint32_t dwVnum, const char** pc_szOut) const
{
	const TMobTable* c_pkTable = GetTable(dwVnum);
	if (!c_pkTable)
		return false;
	*pc_szOut = c_pkTable->szLocaleName;
	return true;
}

const char* CPythonNonPlayer::GetMonsterName(uint32_t dwVnum) const
{
	const TMobTable* c_pkTable = GetTable(dwVnum);
	return c_pkTable ? c_pkTable->szLocaleName : "";
}

uint8_t CPythonNonPlayer::GetEventType(uint32_t dwVnum) const
{
	const TMobTable* c_pkTable = GetTable(dwVnum);
	return c_pkTable ? c_pkTable->bOnClickType : 0;
}

uint8_t CPythonNonPlayer::GetEventTypeByVID(uint32_t dwVID) const
{
	if (!CPythonCharacterManager::IsInstance())
		return 0;
	const CInstanceBase* c_pkInstance = CPythonCharacterManager::Instance().GetInstancePtr(dwVID);
	// The race is reduced to its low 16 bits before the lookup: 65636 is looked up as 100.
	return c_pkInstance ? GetEventType(c_pkInstance->GetVirtualNumber() % 65536u) : 0;
}

bool CPythonNonPlayer::GetInstanceType(uint32_t dwVnum, uint8_t* pbyOut) const
{
	const TMobTable* c_pkTable = GetTable(dwVnum);
	if (!c_pkTable)
		return false;
	*pbyOut = c_pkTable->bType;
	return true;
}

uint32_t CPythonNonPlayer::GetMonsterColor(uint32_t dwVnum) const
{
	const TMobTable* c_pkTable = GetTable(dwVnum);
	return c_pkTable ? c_pkTable->dwMonsterColor : 0;
}

std::string CPythonNonPlayer::GetNameFromMobTable(uint32_t dwRace, const std::string& c_rstrRecordName) const
{
	const char* c_szName = nullptr;
	if (!GetName(dwRace, &c_szName))
		return c_rstrRecordName;
	// "Wolf King" becomes "Wolf", while " Wolf" and "Wolf" come back whole. A record with an empty
	// name returns that empty name, not the fallback.
	const char* c_szBlank = std::strchr(c_szName, ' ');
	if (c_szBlank && c_szBlank != c_szName)
		return std::string(c_szName, size_t(c_szBlank - c_szName));
	return c_szName;
}

void CPythonNonPlayer::AddSpecular(uint32_t dwVnum, float fSpecular)
{
	SMobSpecular kEntry;
	// The map key stays unsigned; only this copy is signed, so a vnum above 2147483647 shows up
	// negative here.
	kEntry.iVnum     = int32_t(dwVnum);
	kEntry.fSpecular = fSpecular;
	m_kSpecularMap.emplace(dwVnum, kEntry);
}

bool LoadMobSpecular(CPythonNonPlayer& rkTable, const char* c_szFileName)
{
	CMappedFile kFile;
	CMemoryTextFileLoader kText;
	if (!OpenPackText(c_szFileName, kFile, &kText))
		return false;
	TTokenVector kFields;
	for (uint32_t i = 0; i < kText.GetLineCount(); ++i)
	{
		if (!kText.SplitLineByTab(i, kFields))
			continue;
		if (kFields.size() < 2)
		{
			// The reported line number counts from 0. Entries added from earlier lines stay, and
			// reading goes on with the next line.
			TraceError("LoadMobSpecular: invalid line %u (%s).", i, c_szFileName);
			continue;
		}
		// Fields after the second are ignored, and text that does not start with a number converts
		// to 0.
		const uint32_t c_dwVnum = uint32_t(std::strtoul(kFields[0].c_str(), nullptr, 10));
		const float    c_fSpecular = std::strtof(kFields[1].c_str(), nullptr);
		rkTable.AddSpecular(c_dwVnum, c_fSpecular);
	}
	return true;
}
