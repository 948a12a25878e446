#pragma once
// Typed server packets of the scenario files: a line "at MS packet NAME field=value ..." names a
// packet and its fields, and the table of that name gives the header, the fields in wire order and
// their kinds; fields the line leaves out take their default (0 unless the table says otherwise).
// Each packet file of the test server adds one table to the list in ScenarioPackets.cpp.
//   numbers: decimal or 0x hex, a minus sign for the signed kinds; f32: a decimal fraction;
//   text: a word or a "quoted text" (cut to the field's size - 1); affects: bit numbers "7,159";
//   list: 32-bit values "10,500,-600" (a dynamic packet's body; its total size is written);
//   tail (a dialog script too): the text as it is, to the packet's end, no zero byte (at most
//   4096); fill: that many 'x' bytes; texts: "a|b|c", each text followed by a zero byte; bytes:
//   hex "0a0b0c" as they are; marks: atlas marks "type/name/x/y,..." (a byte, 25 text bytes, two
//   32-bit values each); count: the 16-bit number of the records of the list after it, unless the
//   line gives one; shop items: "5/27001/100/3/2" puts at record 5 vnum 27001, price 100, count 3
//   and the second currency's price 2 (records the line does not name are zero); search results:
//   "0/10/1500/1/Ayse" the same with the seller's name (cut to 24 letters) after the item. A field with a flag bit is written only when the line names it, and the
//   packet's flags field (unless named) is the OR of the bits of the fields the line names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum EScenarioFieldKind
{
	SCENARIO_U8, SCENARIO_U16, SCENARIO_U32, SCENARIO_I32, SCENARIO_F32,
	SCENARIO_TEXT,		// uSize bytes, zero-terminated
	SCENARIO_ZEROS,		// uSize bytes the server leaves zero (no name on the line)
	SCENARIO_AFFECTS,	// the 20 bytes of 160 affect bits
	SCENARIO_LIST,		// any number of 32-bit values (at most SCENARIO_LIST_MAX)
	SCENARIO_TAIL,		// the text as it is, not terminated, at most SCENARIO_TAIL_MAX (a dynamic packet's last field, a dialog script)
	SCENARIO_TEXTS,		// texts separated by "|", each written with a zero byte after it
	SCENARIO_BYTES,		// hex digit pairs
	SCENARIO_FLAGS,		// 8-bit: the bits of the optional fields named on the line
	SCENARIO_FILL,		// a count (0 to 65535) of 'x' bytes, not terminated (long texts)
	SCENARIO_MARKS,		// atlas mark records (at most SCENARIO_LIST_MAX)
	SCENARIO_COUNT,		// 16 bits: the next field's number of records unless given
	SCENARIO_SHOP_ITEMS,	// uSize shop item records of 104 bytes: "pos/vnum/price/count[/cheque],...", the rest zero
	SCENARIO_SEARCH_RESULTS,	// uSize search results of 137 bytes (an item and its seller): "pos/vnum/price/count/seller,..."
};

struct SScenarioField
{
	constexpr SScenarioField(const char* c_szFieldName = nullptr, EScenarioFieldKind eFieldKind = SCENARIO_U32, uint32_t uFieldSize = 0,
	                         const char* c_szFieldDefault = nullptr, uint8_t byFieldBit = 0)
		: c_szName(c_szFieldName), eKind(eFieldKind), uSize(uFieldSize), c_szDefault(c_szFieldDefault), byBit(byFieldBit) {}

	const char*        c_szName;	// null ends the list
	EScenarioFieldKind eKind;
	uint32_t           uSize;
	const char*        c_szDefault;
	uint8_t            byBit;		// not 0: an optional field, written only when named
};

struct SScenarioPacketType
{
	enum { FIELD_MAX = 32 };
	const char*    c_szName  = nullptr;
	uint8_t        byHeader  = 0;
	bool           isDynamic = false;	// a 16-bit total size after the header
	SScenarioField akFields[FIELD_MAX] = {};
};

struct SScenarioPacketTable
{
	const SScenarioPacketType* pkTypes;
	size_t                     uCount;
};

enum { SCENARIO_LIST_MAX = 4096, SCENARIO_TAIL_MAX = 4096 };

// The packets of tools/testserver/CharacterPackets.h (and the phase and ping packets).
extern const SScenarioPacketTable g_kCharacterScenarioPackets;
// The packets of tools/testserver/QuestPackets.h.
extern const SScenarioPacketTable g_kQuestScenarioPackets;
// The chat and whisper packets and the character details (tools/testserver/ChatPackets.h).
extern const SScenarioPacketTable g_kChatScenarioPackets;
// The local player's packets of tools/testserver/PlayerPackets.h.
extern const SScenarioPacketTable g_kPlayerScenarioPackets;
// The packets of tools/testserver/GameWorldPackets.h.
extern const SScenarioPacketTable g_kGameWorldScenarioPackets;
// The ground items, flying objects and item windows (tools/testserver/ItemPackets.h).
extern const SScenarioPacketTable g_kItemScenarioPackets;
// The trade windows' packets (tools/testserver/TradePackets.cpp).
extern const SScenarioPacketTable g_kTradeScenarioPackets;
// The party, lover, guild war and imperial war packets (tools/testserver/SocialPackets.h).
extern const SScenarioPacketTable g_kSocialScenarioPackets;

// The type of that name in any table; null when none has it.
const SScenarioPacketType* FindScenarioPacketType(const std::string& c_rstrName);
// The bytes of the named packet with the given fields; false with a reason for an unknown name,
// an unknown or repeated field, or a value that does not fit its kind.
bool EncodeScenarioPacket(const std::string& c_rstrName, const std::vector<std::pair<std::string, std::string>>& c_rkFields,
                          std::vector<uint8_t>& rkOut, std::string& rstrError);
// "name=value" words of the rest of a line, a value in double quotes may hold spaces; false
// with a reason for a word without "=" or an open quote.
bool SplitScenarioFields(const std::string& c_rstrText, std::vector<std::pair<std::string, std::string>>& rkOut, std::string& rstrError);
