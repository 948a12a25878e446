#pragma once
// One item definition: the 168-byte record of the item table, the file names of its icon and
// models, its description and summary and up to three shining effect files. Definitions come
// from a pool and are reused across locale loads; nothing frees one alone.
#include "base/ByteReader.h"

#include <cstdint>
#include <string>

class CGraphicImage;
class CGraphicThing;

enum
{
	ITEM_NAME_MAX_LEN      = 24,	// a 25-byte name field holds at most 24 characters and a zero
	ITEM_LIMIT_MAX_NUM     = 2,
	ITEM_APPLY_MAX_NUM     = 3,
	ITEM_VALUES_MAX_NUM    = 6,
	ITEM_SOCKET_SLOT_NUM   = 6,	// stored in the record
	ITEM_SOCKET_MAX_NUM    = 3,	// readable through GetSocket
	ITEM_SHINING_MAX_COUNT = 3,
	ITEM_SHINING_NAME_MAX  = 255,
	ITEM_TABLE_RECORD_SIZE = 168,
};

enum EItemType : uint8_t
{
	ITEM_TYPE_NONE, ITEM_TYPE_WEAPON, ITEM_TYPE_ARMOR, ITEM_TYPE_USE, ITEM_TYPE_AUTOUSE, ITEM_TYPE_MATERIAL,
	ITEM_TYPE_SPECIAL, ITEM_TYPE_TOOL, ITEM_TYPE_LOTTERY, ITEM_TYPE_ELK, ITEM_TYPE_RUVAK, ITEM_TYPE_CONTAINER,
	ITEM_TYPE_FISH, ITEM_TYPE_ROD, ITEM_TYPE_RESOURCE, ITEM_TYPE_CAMPFIRE, ITEM_TYPE_UNIQUE, ITEM_TYPE_SKILLBOOK,
	ITEM_TYPE_QUEST, ITEM_TYPE_POLYMORPH, ITEM_TYPE_TREASURE_BOX, ITEM_TYPE_TREASURE_KEY, ITEM_TYPE_SKILLFORGET,
	ITEM_TYPE_GIFTBOX, ITEM_TYPE_PICK,
	ITEM_TYPE_BLEND      = 27,
	ITEM_TYPE_COSTUME    = 28,
	ITEM_TYPE_DS         = 29,
	ITEM_TYPE_SPECIAL_DS = 30,
	ITEM_TYPE_RING       = 33,
	ITEM_TYPE_BELT       = 34,
};

struct SItemLimit
{
	uint8_t bType  = 0;
	int32_t lValue = 0;
};

struct SItemApply
{
	uint8_t bType  = 0;
	int32_t lValue = 0;
};

// The item record, field by field in file order. The bytes the client does not read are kept so
// the record writes back as it was read. Names are always zero-terminated here.
struct SItemTable
{
	uint32_t   dwVnum                              = 0;
	uint32_t   dwVnumRange                         = 0;	// answers vnum+1 .. vnum+range-1 too
	char       szName[ITEM_NAME_MAX_LEN + 1]       = {};	// internal name (icon fallback only)
	char       szLocaleName[ITEM_NAME_MAX_LEN + 1] = {};	// the shown name
	uint8_t    bType                               = 0;
	uint8_t    bSubType                            = 0;
	uint8_t    byUnread60                          = 0;
	uint8_t    bSize                               = 0;
	uint32_t   dwAntiFlags                         = 0;
	uint32_t   dwFlags                             = 0;
	uint32_t   dwWearFlags                         = 0;
	uint32_t   dwUnread74                          = 0;
	uint32_t   dwIBuyItemPrice                     = 0;
	uint32_t   dwISellItemPrice                    = 0;
	SItemLimit aLimits[ITEM_LIMIT_MAX_NUM]         = {};
	SItemApply aApplies[ITEM_APPLY_MAX_NUM]        = {};
	int32_t    alValues[ITEM_VALUES_MAX_NUM]       = {};
	int32_t    alSockets[ITEM_SOCKET_SLOT_NUM]     = {};
	uint32_t   dwRefinedVnum                       = 0;
	uint16_t   wUnread163                          = 0;
	uint8_t    byUnread165                         = 0;
	uint8_t    bSpecular                           = 0;	// hundredths
	uint8_t    bRefineEffectBonus                  = 0;
};

// Reads one 168-byte record; false (record zeroed) when fewer bytes are left. A name field
// without a zero keeps its first 24 characters.
bool ReadItemTable(CByteReader& rkReader, SItemTable* pkOut);
// Appends the record's 168 bytes (names cut to 24 characters).
void WriteItemTable(const SItemTable& c_rkRecord, CByteWriter& rkWriter);

class CItemData
{
public:
	CItemData();
	virtual ~CItemData();

	static CItemData* New();				// from the pool: the most recently freed one, else a new one
	static void       Delete(CItemData* pkData);	// cleared and back to the pool
	static void       DestroyPool();			// frees every pooled object (none may be in use)
	static uint32_t   GetCreatedCount();		// objects the pool has made

	void Clear();

	uint32_t          GetIndex() const              { return m_kTable.dwVnum; }
	const char*       GetName() const               { return m_kTable.szLocaleName; }
	uint8_t           GetType() const               { return m_kTable.bType; }
	uint8_t           GetSubType() const            { return m_kTable.bSubType; }
	uint8_t           GetSize() const               { return m_kTable.bSize; }
	uint32_t          GetFlags() const              { return m_kTable.dwFlags; }
	bool              IsFlag(uint32_t dwMask) const { return (m_kTable.dwFlags & dwMask) != 0; }
	uint32_t          GetAntiFlags() const          { return m_kTable.dwAntiFlags; }
	bool              IsAntiFlag(uint32_t dwMask) const { return (m_kTable.dwAntiFlags & dwMask) != 0; }
	uint32_t          GetWearFlags() const          { return m_kTable.dwWearFlags; }
	bool              IsWearableFlag(uint32_t dwMask) const { return (m_kTable.dwWearFlags & dwMask) != 0; }
	uint32_t          GetIBuyItemPrice() const      { return m_kTable.dwIBuyItemPrice; }
	uint32_t          GetISellItemPrice() const     { return m_kTable.dwISellItemPrice; }
	bool              GetLimit(uint8_t byIndex, SItemLimit* pkOut) const;	// false for index > 1
	bool              GetApply(uint8_t byIndex, SItemApply* pkOut) const;	// false for index > 2
	int32_t           GetValue(uint8_t byIndex) const;	// 0 for index >= 6
	int32_t           GetSocket(uint8_t byIndex) const;	// -1 for index >= 3
	bool              CanRefine() const             { return m_kTable.dwRefinedVnum != 0; }
	uint32_t          GetRefine() const             { return m_kTable.dwVnum % 10; }
	uint8_t           GetSpecularByte() const       { return m_kTable.bSpecular; }
	float             GetSpecularPower() const      { return float(m_kTable.bSpecular) / 100.0f; }
	uint8_t           GetRefineEffectBonus() const  { return m_kTable.bRefineEffectBonus; }
	const std::string& GetDescription() const       { return m_strDescription; }
	const std::string& GetSummary() const           { return m_strSummary; }
	const std::string& GetIconFileName() const      { return m_strIconFileName; }
	const std::string& GetModelFileName() const     { return m_strModelFileName; }
	const std::string& GetDropModelFileName() const { return m_strDropModelFileName; }
	CGraphicThing*    GetModelThing() const         { return m_pkModelThing; }
	CGraphicThing*    GetSubModelThing() const      { return m_pkSubModelThing; }
	CGraphicThing*    GetDropModelThing() const     { return m_pkDropModelThing; }
	// The icon, loaded on first use; null (with an error line) while its file is missing, so a
	// later call tries again.
	CGraphicImage*    GetIconImage();
	const SItemTable& GetRecord() const             { return m_kTable; }
	const char*       GetUseTypeString() const;
	const char*       GetShiningFileName(uint32_t dwIndex) const;	// "" past the last slot
	bool              IsSameLookKind(const CItemData* c_pkOther) const;

	// Icon and models; without a model the drop model is the bag. Clears sub-model, texts and
	// all six sockets, then resolves the model resources (the icon waits for GetIconImage).
	void SetFileNames(const char* c_szIconFileName, const char* c_szModelFileName);
	void SetRecord(const SItemTable& c_rkTable) { m_kTable = c_rkTable; }
	void SetDescription(const char* c_szText)   { m_strDescription = c_szText ? c_szText : ""; }
	void SetSummary(const char* c_szText)       { m_strSummary = c_szText ? c_szText : ""; }
	// Copies at most 255 characters of the text into slot dwIndex (0..2); other indices do nothing.
	void SetShiningFileName(uint32_t dwIndex, const char* c_szFileName);

private:
	void __LoadModelFiles();
	void __SetIconImage(const char* c_szFileName);

	std::string    m_strModelFileName;
	std::string    m_strSubModelFileName;
	std::string    m_strDropModelFileName;
	std::string    m_strIconFileName;
	std::string    m_strDescription;
	std::string    m_strSummary;
	CGraphicThing* m_pkModelThing     = nullptr;
	CGraphicThing* m_pkSubModelThing  = nullptr;
	CGraphicThing* m_pkDropModelThing = nullptr;
	CGraphicImage* m_pkIconImage      = nullptr;
	SItemTable     m_kTable;
	char           m_aszShiningFileName[ITEM_SHINING_MAX_COUNT][ITEM_SHINING_NAME_MAX + 1] = {};
};
