/*
 * Writes the world packets of the fake servers and describes the same layouts a second time as a
 * table for the scenario lines. Fixed packets are finished when their last field is appended;
 * those of variable length start with two placeholder bytes that Sized fills in at the end. The
 * functions and the table don't refer to each other, so a field changed in one has to be changed
 * in the other, in the same order and width. One reader goes the other way and takes the client's
 * chat packet apart.
 */
#include "tools/testserver/GameWorldPackets.h"
#include "net/PacketHeaders.h"
#include "tools/testserver/PacketBytes.h"
#include "tools/testserver/ScenarioPackets.h"

#include <cstring>

namespace fake
{
	using namespace bytes;

	namespace
	{
		// The total size of a dynamic packet, written after its header.
		std::vector<uint8_t> Sized(std::vector<uint8_t> r)
		{
			// Needs at least three bytes, the header and two placeholders, and must run after the
			// last append, since the size counts the whole packet including these three. The low
			// byte goes first: 300 bytes are written as 44, 1. Only the low 16 bits are kept.
			r[1] = uint8_t(r.size());
			r[2] = uint8_t(r.size() >> 8);
			return r;
		}
	}

	std::vector<uint8_t> ServerTime(int32_t iSeconds)
	{
		std::vector<uint8_t> r{HEADER_GC_TIME};
		I32(r, iSeconds);
		return r;
	}

	std::vector<uint8_t> AffectAdd(uint32_t dwType, uint8_t byPoint, int32_t iValue, uint32_t dwFlag, int32_t iDuration, int32_t iCost)
	{
		std::vector<uint8_t> r{HEADER_GC_AFFECT_ADD};
		U32(r, dwType);
		U8(r, byPoint);
		I32(r, iValue);
		U32(r, dwFlag);
		I32(r, iDuration);
		I32(r, iCost);
		return r;
	}

	std::vector<uint8_t> AffectRemove(uint32_t dwType, uint8_t byPoint)
	{
		std::vector<uint8_t> r{HEADER_GC_AFFECT_REMOVE};
		U32(r, dwType);
		U8(r, byPoint);
		return r;
	}

	std::vector<uint8_t> CharacterDetails(const SFakeCharacterDetails& c)
	{
		std::vector<uint8_t> r{HEADER_GC_CHAR_ADDITIONAL};
		U32(r, c.dwVID);
		Text(r, c.strName, 25);
		U32(r, c.dwArmor);
		U32(r, c.dwWeapon);
		// These four zero bytes hold the place between weapon and hair that the table below calls
		// ZEROS; without them hair and all later fields would sit four bytes early. The whole
		// packet is 75 bytes.
		U32(r, 0);
		U32(r, c.dwHair);
		U8(r, c.byEmpire);
		U32(r, c.dwGuildID);
		U32(r, c.dwLevel);
		I32(r, c.iAlignment);
		U32(r, c.dwRankPoints);
		U32(r, c.dwMaxHP);
		U8(r, c.byStateA);
		U8(r, c.byStateB);
		U8(r, c.byPKMode);
		U32(r, c.dwMount);
		U8(r, c.byNameTailMarker);
		return r;
	}

	std::vector<uint8_t> CharacterAdd2(const SFakeCharacterAdd2& c)
	{
		std::vector<uint8_t> r{HEADER_GC_CHARACTER_ADD2};
		U32(r, c.dwVID);
		Text(r, c.strName, 25);
		uint32_t dwRotation = 0;
		// Copies the float's bits instead of converting its value: 90.0f goes out as 0x42b40000,
		// where a cast would send 90.
		std::memcpy(&dwRotation, &c.fRotation, 4);
		U32(r, dwRotation);
		I32(r, c.iX);
		I32(r, c.iY);
		U32(r, 0);
		U8(r, c.byType);
		U16(r, c.wRace);
		U32(r, c.dwArmor);
		U32(r, c.dwWeapon);
		U32(r, 0);
		U32(r, c.dwHair);
		U8(r, c.byMovingSpeed);
		U8(r, c.byAttackSpeed);
		U8(r, c.byState);
		// The flags are copied as 20 raw bytes, the room the AFFECTS field takes in the table's
		// row. The whole packet is 108 bytes.
		r.insert(r.end(), c.abyAffect, c.abyAffect + 20);
		U8(r, c.byEmpire);
		U32(r, c.dwGuildID);
		I32(r, c.iAlignment);
		U32(r, c.dwRankPoints);
		U8(r, c.byStateA);
		U8(r, c.byStateB);
		U8(r, c.byPKMode);
		U32(r, c.dwMount);
		return r;
	}

	std::vector<uint8_t> CharacterUpdate2(uint32_t dwVID, uint32_t dwArmor, uint32_t dwGuildID)
	{
		std::vector<uint8_t> r{HEADER_GC_CHARACTER_UPDATE2};
		U32(r, dwVID);
		U32(r, dwArmor);
		// The resize counts from the packet's start, header included: 9 bytes are written so far,
		// and the 35 skipped ones (4+4+4+1+1+1+20) put the guild ID at offset 44. Both speeds are
		// therefore 0 here, while the scenario row names 100 for them.
		r.resize(44, 0);	// weapon, unused, hair, speeds, state bits, affect flags
		U32(r, dwGuildID);
		// The guild ID ends at 48; the last 15 bytes (4+4+3+4) bring the packet to its fixed 63.
		r.resize(63, 0);	// alignment, rank points, state values, PK mode, value
		return r;
	}

	std::vector<uint8_t> Damage(uint32_t dwVID, uint8_t byFlag, int32_t iDamage)
	{
		std::vector<uint8_t> r{HEADER_GC_DAMAGE_INFO};
		U32(r, dwVID);
		U8(r, byFlag);
		I32(r, iDamage);
		return r;
	}

	std::vector<uint8_t> WalkMode(uint32_t dwVID, bool bWalk)
	{
		std::vector<uint8_t> r{HEADER_GC_WALK_MODE};
		U32(r, dwVID);
		U8(r, bWalk ? 1 : 0);
		return r;
	}

	std::vector<uint8_t> DigMotion(uint32_t dwVID, uint32_t dwTargetVID, uint8_t byCount)
	{
		std::vector<uint8_t> r{HEADER_GC_DIG_MOTION};
		U32(r, dwVID);
		U32(r, dwTargetVID);
		U8(r, byCount);
		return r;
	}

	std::vector<uint8_t> SpecialEffectFile(uint32_t dwVID, const std::string& c_rstrFile)
	{
		std::vector<uint8_t> r{HEADER_GC_SPECIAL_EFFECT_FILE};
		U32(r, dwVID);
		Text(r, c_rstrFile, 128);
		return r;
	}

	std::vector<uint8_t> SpecialEffect(uint8_t byType, uint32_t dwVID)
	{
		std::vector<uint8_t> r{114, byType};
		U32(r, dwVID);
		return r;
	}

	std::vector<uint8_t> TargetDirection(uint8_t byType, int32_t iX, int32_t iY, const std::vector<uint8_t>& c_rkBody)
	{
		std::vector<uint8_t> r{110, 0, 0, byType};
		// The point is written for type 1 alone, which makes 12 bytes without a body; for other
		// types iX and iY are ignored. The body is appended for every type, after the point if
		// there is one.
		if (byType == 1)
		{
			I32(r, iX);
			I32(r, iY);
		}
		r.insert(r.end(), c_rkBody.begin(), c_rkBody.end());
		return Sized(r);
	}

	std::vector<uint8_t> SkillGroup(uint8_t byGroup) { return {112, byGroup}; }
	std::vector<uint8_t> EmptyNotice()               { return {121, 0}; }

	std::vector<uint8_t> AtlasMarks(const std::vector<SFakeAtlasMark>& c_rkMarks, int iCount)
	{
		std::vector<uint8_t> r{115, 0, 0};
		// The count may disagree with the records on purpose of the caller, but the size field
		// still measures the bytes really present. Two marks of 34 bytes with iCount 5 announce
		// five marks in a packet of 73 bytes.
		U16(r, uint16_t(iCount < 0 ? c_rkMarks.size() : size_t(iCount)));
		for (const SFakeAtlasMark& c_rk : c_rkMarks)
		{
			U8(r, c_rk.byType);
			Text(r, c_rk.strName, 25);
			I32(r, c_rk.iX);
			I32(r, c_rk.iY);
		}
		return Sized(r);
	}

	std::vector<uint8_t> WayPointPosition(uint32_t dwID, int32_t iX, int32_t iY, uint8_t byKind)
	{
		std::vector<uint8_t> r{HEADER_GC_WAYPOINT_POSITION};
		U32(r, dwID);
		I32(r, iX);
		I32(r, iY);
		U8(r, byKind);
		return r;
	}

	std::vector<uint8_t> WayPointRemove(uint32_t dwID)
	{
		std::vector<uint8_t> r{HEADER_GC_WAYPOINT_REMOVE};
		U32(r, dwID);
		return r;
	}

	std::vector<uint8_t> WayPointRegister(uint32_t dwID, const std::string& c_rstrName, uint32_t dwValue, uint8_t byKind)
	{
		std::vector<uint8_t> r{HEADER_GC_WAYPOINT_REGISTER};
		U32(r, dwID);
		Text(r, c_rstrName, 33);
		U32(r, dwValue);
		U8(r, byKind);
		return r;
	}

	std::vector<uint8_t> GuildAreas(const std::vector<SFakeGuildArea>& c_rkAreas, size_t uExtraBytes)
	{
		std::vector<uint8_t> r{130, 0, 0};
		for (const SFakeGuildArea& c_rk : c_rkAreas)
		{
			U32(r, c_rk.dwAreaID);
			I32(r, c_rk.iX);
			I32(r, c_rk.iY);
			I32(r, c_rk.iWidth);
			I32(r, c_rk.iHeight);
			U32(r, c_rk.dwGuildID);
		}
		// Each area takes 24 bytes and no count is sent, so the number of areas shows only in the
		// packet's size. The extra bytes are added before Sized and are counted: one area and 10
		// extra bytes give 37.
		r.resize(r.size() + uExtraBytes, 0);
		return Sized(r);
	}

	std::vector<uint8_t> Chat(uint8_t byType, uint32_t dwVID, const std::string& c_rstrText)
	{
		std::vector<uint8_t> r{4, 0, 0, byType};
		U32(r, dwVID);
		U8(r, 0);
		// The text is the rest of the packet, with neither a length nor a closing zero; its length
		// is the packet's size minus the 9 bytes before it. Empty text leaves just those 9.
		r.insert(r.end(), c_rstrText.begin(), c_rstrText.end());
		return Sized(r);
	}

	std::vector<uint8_t> ServerCommand(const std::string& c_rstrText) { return Chat(5, 0, c_rstrText); }

	bool ReadClientChat(const std::vector<uint8_t>& c_rkPacket, uint8_t* pbyType, std::string* pstrText)
	{
		if (c_rkPacket.size() < 5 || c_rkPacket[0] != 3)
			return false;
		// The size in the packet must equal the bytes given, so a cut packet or two packets joined
		// together are refused. Together with the minimum of 5 above, this also keeps the
		// subtraction below from going under zero. The outputs are untouched on failure.
		const size_t c_uSize = size_t(c_rkPacket[1]) | (size_t(c_rkPacket[2]) << 8);
		if (c_uSize != c_rkPacket.size() || c_rkPacket.back() != 0)
			return false;
		*pbyType = c_rkPacket[3];
		// Four bytes stand before the text and one zero after it: a packet of 7 bytes holds 2
		// characters, one of 5 an empty text.
		pstrText->assign(reinterpret_cast<const char*>(c_rkPacket.data()) + 4, c_uSize - 5);
		return true;
	}
}

// ---- the typed scenario lines of these packets (tools/testserver/ScenarioPackets.h) --------------
namespace
{
	// From here on these names mean field kinds, not the byte writers used above, which were
	// brought in inside namespace fake only.
	constexpr EScenarioFieldKind U8 = SCENARIO_U8, U16 = SCENARIO_U16, U32 = SCENARIO_U32, I32 = SCENARIO_I32, F32 = SCENARIO_F32;
	constexpr EScenarioFieldKind TEXT = SCENARIO_TEXT, ZEROS = SCENARIO_ZEROS, AFFECTS = SCENARIO_AFFECTS, LIST = SCENARIO_LIST;
	constexpr EScenarioFieldKind RAW_TEXT = SCENARIO_TAIL, MARKS = SCENARIO_MARKS, COUNT = SCENARIO_COUNT;

	// A row holds the scenario name, the header, whether the packet carries a size field, and the
	// fields in wire order without header and size. The flag is true for just the packets that go
	// through Sized above. Fields without a name are filler bytes that keep the later offsets
	// right.
	const SScenarioPacketType c_akGameWorldTypes[] = {
		{"server_time", 106, false, {{"seconds", I32}}},
		{"affect_add", 126, false, {{"type", U32}, {"point", U8}, {"value", I32}, {"flag", U32}, {"duration", I32}, {"cost", I32}}},
		{"affect_remove", 127, false, {{"type", U32}, {"point", U8}}},
		{"character_details", 136, false,
		 {{"vid", U32}, {"name", TEXT, 25}, {"armor", U32}, {"weapon", U32}, {"", ZEROS, 4}, {"hair", U32}, {"empire", U8},
		  {"guild", U32}, {"level", U32}, {"alignment", I32}, {"rank_points", U32}, {"max_hp", U32}, {"state_a", U8},
		  {"state_b", U8}, {"pk_mode", U8}, {"mount", U32}, {"name_marker", U8}}},
		{"character_add2", 120, false,
		 {{"vid", U32}, {"name", TEXT, 25}, {"rot", F32}, {"x", I32}, {"y", I32}, {"", ZEROS, 4}, {"type", U8}, {"race", U16},
		  {"armor", U32}, {"weapon", U32}, {"", ZEROS, 4}, {"hair", U32}, {"move_speed", U8, 0, "100"}, {"attack_speed", U8, 0, "100"},
		  {"state", U8}, {"affects", AFFECTS}, {"empire", U8}, {"guild", U32}, {"alignment", I32}, {"rank_points", U32},
		  {"state_a", U8}, {"state_b", U8}, {"pk_mode", U8}, {"mount", U32}}},
		{"character_update2", 117, false,
		 {{"vid", U32}, {"armor", U32}, {"weapon", U32}, {"", ZEROS, 4}, {"hair", U32}, {"move_speed", U8, 0, "100"},
		  {"attack_speed", U8, 0, "100"}, {"extra_bits", U8}, {"affects", AFFECTS}, {"guild", U32}, {"alignment", I32},
		  {"rank_points", U32}, {"state_a", U8}, {"state_b", U8}, {"pk_mode", U8}, {"extra_value", U32}}},
		{"damage", 135, false, {{"vid", U32}, {"flag", U8}, {"damage", I32}}},
		{"walk_mode", 111, false, {{"vid", U32}, {"walk", U8}}},
		{"dig_motion", 134, false, {{"vid", U32}, {"target_vid", U32}, {"count", U8}}},
		{"special_effect", 114, false, {{"type", U8}, {"vid", U32}}},
		{"special_effect_file", 208, false, {{"vid", U32}, {"file", TEXT, 128}}},
		{"target_direction", 110, true, {{"type", U8, 0, "1"}, {"x", I32}, {"y", I32}}},
		{"skill_group", 112, false, {{"group", U8}}},
		{"empty_notice", 121, false, {{"", ZEROS, 1}}},
		{"atlas_marks", 115, true, {{"count", COUNT}, {"marks", MARKS}}},
		{"way_point_position", 123, false, {{"id", U32}, {"x", I32}, {"y", I32}, {"kind", U8}}},
		{"way_point_remove", 124, false, {{"id", U32}}},
		{"way_point_register", 125, false, {{"id", U32}, {"name", TEXT, 33}, {"value", U32}, {"kind", U8}}},
		{"guild_areas", 130, true, {{"areas", LIST}}},
		// "chat" itself is the chat's (tools/testserver/ChatPackets.cpp).
		{"server_command", 4, true, {{"type", U8, 0, "5"}, {"vid", U32}, {"empire", U8}, {"text", RAW_TEXT}}},
	};
}

// The number of rows is taken from the array, so a new row needs no change here.
const SScenarioPacketTable g_kGameWorldScenarioPackets = {c_akGameWorldTypes, sizeof(c_akGameWorldTypes) / sizeof(c_akGameWorldTypes[0])};
