#pragma once
// The monster table: one 255-byte record per non-player race from "mob_proto" (the first record
// of a vnum wins), and the specular value per race from "mob_specular.txt". The character
// instance reads type, tint and names, the actors read the specular value through the seam this
// table implements, and the scripts query it through the `nonplayer` module. Main thread only.
#include "actor/ActorMonsterTable.h"
#include "base/ByteReader.h"
#include "base/Singleton.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

enum
{
	MOB_TABLE_MAGIC       = 0x54504D57,	// "WMPT"
	MOB_TABLE_RECORD_SIZE = 255,
	MOB_NAME_MAX_LEN      = 24,	// a 25-byte name field holds at most 24 characters and a zero
	MOB_NO_RECORD_TYPE    = 6,	// the character type of a race without a record
};

enum EMobRank : uint8_t
{
	MOB_RANK_PAWN, MOB_RANK_S_PAWN, MOB_RANK_KNIGHT, MOB_RANK_S_KNIGHT, MOB_RANK_BOSS, MOB_RANK_KING,
};

enum EMobClickEvent : uint8_t
{
	ON_CLICK_EVENT_NONE, ON_CLICK_EVENT_BATTLE, ON_CLICK_EVENT_SHOP, ON_CLICK_EVENT_TALK, ON_CLICK_EVENT_VEHICLE,
};

// A monster record: the bytes as stored, and the fields the client reads from them.
struct TMobTable
{
	uint8_t  abyRecord[MOB_TABLE_RECORD_SIZE]   = {};
	uint32_t dwVnum                              = 0;	// offset 0
	char     szLocaleName[MOB_NAME_MAX_LEN + 1] = {};	// offset 29, always zero-terminated here
	uint8_t  bType                               = 0;	// offset 54, the character type
	uint8_t  bRank                               = 0;	// offset 55
	uint8_t  bLevel                              = 0;	// offset 57
	uint8_t  bOnClickType                        = 0;	// offset 138
	uint32_t dwMonsterColor                      = 0;	// offset 217: blue, green, red, alpha bytes; 0 none
};

// The record of the next 255 bytes; false (record zeroed) when fewer are left.
bool ReadMobTable(CByteReader& rkReader, TMobTable* pkOut);
// The 255 bytes of a record: its stored bytes with the read fields written over them.
void WriteMobTable(const TMobTable& c_rkRecord, CByteWriter& rkWriter);

struct SMobSpecular
{
	int32_t iVnum      = 0;
	float   fSpecular  = 0.0f;
};

class CPythonNonPlayer : public CSingleton<CPythonNonPlayer>, public IActorMonsterTable
{
public:
	using TMobTableMap    = std::map<uint32_t, std::unique_ptr<TMobTable>>;
	using TSpecularMap    = std::map<uint32_t, SMobSpecular>;

	// The table's own singleton answers; the seam's are reached through the seam.
	using CSingleton<CPythonNonPlayer>::Instance;
	using CSingleton<CPythonNonPlayer>::InstancePtr;
	using CSingleton<CPythonNonPlayer>::IsInstance;

	CPythonNonPlayer();
	~CPythonNonPlayer() override;

	// Reads "mob_proto"; false when the file cannot be read, or with an error line when its header,
	// block or size is bad (then nothing is inserted). Records of vnums already held are dropped.
	bool LoadNonPlayerData(const char* c_szFileName);
	void Clear();

	const TMobTable*    GetTable(uint32_t dwVnum) const;	// null without a record
	const SMobSpecular* FindTable(uint32_t dwVnum) const;	// null without a specular entry
	bool                GetSpecular(uint32_t dwVnum, float* pfOut) const;	// always true; 0 without an entry
	bool                GetName(uint32_t dwVnum, const char** pc_szOut) const;	// false without a record
	const char*         GetMonsterName(uint32_t dwVnum) const;	// "" without a record
	uint8_t             GetEventType(uint32_t dwVnum) const;	// 0 without a record
	uint8_t             GetEventTypeByVID(uint32_t dwVID) const;	// by the race modulo 65536; 0 without a character
	bool                GetInstanceType(uint32_t dwVnum, uint8_t* pbyOut) const;	// false without a record
	uint32_t            GetMonsterColor(uint32_t dwVnum) const;	// 0 without a record
	size_t              GetTableCount() const { return m_kMobTableMap.size(); }
	const TMobTableMap& GetTableMap() const   { return m_kMobTableMap; }
	const TSpecularMap& GetSpecularMap() const { return m_kSpecularMap; }

	// The shown name of a warp character of race dwRace: the record's name cut before its first
	// blank (unless the name starts with one), else the name the creation record carries.
	std::string GetNameFromMobTable(uint32_t dwRace, const std::string& c_rstrRecordName) const;

	// Adds a specular entry unless the race has one (the first line of a race wins).
	void AddSpecular(uint32_t dwVnum, float fSpecular);

	// IActorMonsterTable
	float GetSpecular(uint32_t dwRace) override;

private:
	TMobTableMap m_kMobTableMap;
	TSpecularMap m_kSpecularMap;
};

// Reads "mob_specular.txt" into the table: vnum TAB specular per line; a line of one field is
// reported and skipped. False when the file cannot be read.
bool LoadMobSpecular(CPythonNonPlayer& rkTable, const char* c_szFileName);

// The `nonplayer` script module.
void initnonplayer();
