/*
 * Builds the local player's packets in two separate ways. The functions in fake append header and
 * fields in wire order through the little-endian writers and return the finished bytes. The table
 * at the end describes some of the same packets as named fields, for scenario lines to fill in.
 * Neither is derived from the other, so a change of layout has to be made in both.
 */
#include "tools/testserver/PlayerPackets.h"
#include "net/PacketHeaders.h"
#include "tools/testserver/PacketBytes.h"
#include "tools/testserver/ScenarioPackets.h"

namespace fake
{
	using namespace bytes;

	namespace
	{
		// Appends 59 bytes: two runs of three sockets (24), seven attributes of 3 bytes (21), the
		// changed look (4) and two blood entries of 5 bytes (10). ITEM_TAIL_SIZE below must stay
		// equal to this sum.
		void ItemTail(std::vector<uint8_t>& r, const SFakeItem& c)
		{
			for (int32_t l : c.alSockets)
				I32(r, l);
			for (int32_t l : c.alSocketsEx)
				I32(r, l);
			for (int i = 0; i < 7; ++i)
			{
				U8(r, c.abyAttrType[i]);
				// The cast keeps the two's complement bits, so -5 goes out as FB FF.
				U16(r, uint16_t(c.asAttrValue[i]));
			}
			U32(r, c.dwChangeLook);
			for (int i = 0; i < 2; ++i)
			{
				U8(r, c.abyBloodType[i]);
				I32(r, c.alBloodValue[i]);
			}
		}
		void Pos(std::vector<uint8_t>& r, const SFakeItem& c)
		{
			U8(r, c.byWindow);
			U16(r, c.wCell);
		}
	}

	// The packet is 1021 bytes whatever the input: missing points are 0 and those past 255 are
	// dropped. Point n starts at byte 1 + 4n, so gold, point 11, is at byte 45.
	std::vector<uint8_t> Points(const std::vector<int32_t>& c_rkPoints)
	{
		std::vector<uint8_t> r{HEADER_GC_POINTS};
		for (size_t i = 0; i < 255; ++i)
			I32(r, i < c_rkPoints.size() ? c_rkPoints[i] : 0);
		return r;
	}

	std::vector<uint8_t> PointChange(uint32_t dwVID, uint8_t byType, int32_t iAmount, int32_t iValue)
	{
		// Three zero bytes follow the header before the VID, as in the point_change row below.
		std::vector<uint8_t> r{17, 0, 0, 0};
		U32(r, dwVID);
		U8(r, byType);
		I32(r, iAmount);
		I32(r, iValue);
		return r;
	}

	std::vector<uint8_t> ItemSet(const SFakeItem& c)
	{
		std::vector<uint8_t> r{HEADER_GC_ITEM_SET};
		Pos(r, c);
		U32(r, c.dwVnum);
		U8(r, c.byCount);
		U32(r, c.dwBind);
		ItemTail(r, c);
		return r;
	}

	// Differs from ItemSet by the 9 bytes of flags, value and highlight between the bind and the
	// tail: 81 bytes against 72.
	std::vector<uint8_t> ItemSetNew(const SFakeItem& c)
	{
		std::vector<uint8_t> r{HEADER_GC_ITEM_SET2};
		Pos(r, c);
		U32(r, c.dwVnum);
		U8(r, c.byCount);
		U32(r, c.dwBind);
		U32(r, c.dwFlags);
		U32(r, c.dwValue);
		U8(r, c.byHighlight);
		ItemTail(r, c);
		return r;
	}

	std::vector<uint8_t> InventoryRefresh()
	{
		std::vector<uint8_t> r(16, 0);
		r[0] = 22;
		return r;
	}

	// Carries no vnum, unlike the two set packets, since it changes an item already in its cell;
	// 68 bytes in all.
	std::vector<uint8_t> ItemUpdate(const SFakeItem& c)
	{
		std::vector<uint8_t> r{HEADER_GC_ITEM_UPDATE};
		Pos(r, c);
		U8(r, c.byCount);
		U32(r, c.dwBind);
		ItemTail(r, c);
		return r;
	}

	std::vector<uint8_t> ItemGroundAdd(int32_t iX, int32_t iY, int32_t iZ, uint32_t dwVID, uint32_t dwVnum)
	{
		std::vector<uint8_t> r{HEADER_GC_ITEM_GROUND_ADD};
		I32(r, iX);
		I32(r, iY);
		I32(r, iZ);
		U32(r, dwVID);
		U32(r, dwVnum);
		return r;
	}

	std::vector<uint8_t> ItemGroundDel(uint32_t dwVID)
	{
		std::vector<uint8_t> r{HEADER_GC_ITEM_GROUND_DEL};
		U32(r, dwVID);
		return r;
	}

	std::vector<uint8_t> ItemOwnership(uint32_t dwVID, const std::string& c_rstrName)
	{
		std::vector<uint8_t> r{HEADER_GC_ITEM_OWNERSHIP};
		U32(r, dwVID);
		for (size_t i = 0; i < 25; ++i)
			r.push_back(i < c_rstrName.size() ? uint8_t(c_rstrName[i]) : 0);
		return r;
	}

	std::vector<uint8_t> QuickSlotAdd(uint16_t wSlot, uint8_t byType, uint16_t wPosition)
	{
		std::vector<uint8_t> r{HEADER_GC_QUICKSLOT_ADD};
		U16(r, wSlot);
		U8(r, byType);
		U16(r, wPosition);
		return r;
	}

	std::vector<uint8_t> QuickSlotDel(uint16_t wSlot)
	{
		std::vector<uint8_t> r{HEADER_GC_QUICKSLOT_DEL};
		U16(r, wSlot);
		return r;
	}

	std::vector<uint8_t> QuickSlotSwap(uint16_t wSlot, uint16_t wOther)
	{
		std::vector<uint8_t> r{HEADER_GC_QUICKSLOT_SWAP};
		U16(r, wSlot);
		U16(r, wOther);
		return r;
	}

	// Skill n has its level at byte 1 + n. Index 255 would land on byte 256, one past the end, so
	// it is skipped; when a skill is listed twice the later level stays.
	std::vector<uint8_t> SkillLevels(const std::vector<std::pair<uint8_t, uint8_t>>& c_rkLevels)
	{
		std::vector<uint8_t> r(256, 0);
		r[0] = 72;
		for (const auto& c_rk : c_rkLevels)
			if (c_rk.first < 255)
				r[1 + c_rk.first] = c_rk.second;
		return r;
	}

	// Each of the 255 skills has a 6-byte record, of which the grade and the level are written and
	// the other four bytes stay zero. Skill 1 is at bytes 7 and 8, and skill 254 ends at byte
	// 1530, the last one.
	std::vector<uint8_t> SkillLevelsNew(const std::vector<SSkillLevel>& c_rkLevels)
	{
		std::vector<uint8_t> r(1 + 255 * 6, 0);
		r[0] = 76;
		for (const SSkillLevel& c : c_rkLevels)
			if (c.bySkill < 255)
			{
				r[1 + 6 * size_t(c.bySkill)]     = c.byGrade;
				r[1 + 6 * size_t(c.bySkill) + 1] = c.byLevel;
			}
		return r;
	}
}

namespace
{
	// Here these names are field kinds, not the byte writers used above; those are visible inside
	// fake alone, so the two sets do not clash.
	constexpr EScenarioFieldKind U8 = SCENARIO_U8, U16 = SCENARIO_U16, U32 = SCENARIO_U32, I32 = SCENARIO_I32;
	constexpr EScenarioFieldKind ZEROS = SCENARIO_ZEROS;

	// The item record's tail (sockets, attributes, the change-look vnum, extra attributes): zero.
	constexpr uint32_t ITEM_TAIL_SIZE = 12 + 12 + 21 + 4 + 10;

	// Field order is wire order, and the unnamed zero runs keep the later fields in place. In the
	// points row, points 0 to 30 come before the last run, which adds the other 224 for 255 in
	// all. In the skill row the first 6 zeros are the record of skill 0.
	const SScenarioPacketType c_akPlayerTypes[] = {
		// The 255 points by their numbers: the level (1), experience and the next level's (3, 4), HP
		// and SP with their maxima (5 to 8), gold (11), the four stats (12 to 15), the attack speed
		// (17), evasion (18), the move speed (19), the defence grade (20), the cast speed (21), the
		// magic grades (22, 23), the stat points (26) and the attack (29, 30); the others 0.
		{"points", 16, false,
		 {{"", ZEROS, 4}, {"level", I32}, {"", ZEROS, 4}, {"exp", I32}, {"next_exp", I32}, {"hp", I32}, {"max_hp", I32}, {"sp", I32},
		  {"max_sp", I32}, {"", ZEROS, 8}, {"gold", I32}, {"st", I32}, {"ht", I32}, {"dx", I32}, {"iq", I32}, {"", ZEROS, 4},
		  {"att_speed", I32}, {"evade_rate", I32}, {"move_speed", I32}, {"def_grade", I32}, {"cast_speed", I32}, {"mag_att", I32}, {"mag_def", I32},
		  {"", ZEROS, 8}, {"stat", I32}, {"", ZEROS, 8}, {"att_min", I32}, {"att_max", I32}, {"", ZEROS, 4 * 224}}},
		{"point_change", 17, false, {{"", ZEROS, 3}, {"vid", U32}, {"type", U8}, {"amount", I32}, {"value", I32}}},
		{"item_set", 20, false,
		 {{"window", U8, 0, "1"}, {"cell", U16}, {"vnum", U32}, {"count", U8, 0, "1"}, {"bind", U32}, {"", ZEROS, ITEM_TAIL_SIZE}}},
		{"quick_slot_add", 28, false, {{"slot", U16}, {"type", U8}, {"position", U16}}},
		{"quick_slot_del", 29, false, {{"slot", U16}}},
		{"quick_slot_swap", 30, false, {{"slot", U16}, {"other", U16}}},
		// The grade and level of skill 1; every other skill at 0.
		{"skill_levels", 76, false, {{"", ZEROS, 6}, {"grade", U8}, {"level", U8}, {"", ZEROS, 4 + 253 * 6}}},
	};
}

// The count comes from the array, so a new row needs no other change here.
const SScenarioPacketTable g_kPlayerScenarioPackets = {c_akPlayerTypes, sizeof(c_akPlayerTypes) / sizeof(c_akPlayerTypes[0])};
