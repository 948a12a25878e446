/*
 * Builds the server packets of items, flying objects and the server transfer as plain byte
 * vectors: a builder starts with the header byte, then appends fields in wire order with the
 * helpers of bytes, so the order of the calls is the layout. Lists of fixed length are padded with
 * zeros or cut, which keeps those packets one size whatever the caller passes. The table at the
 * end describes many of the same layouts as named fields for scenarios; a layout found in both has
 * to be changed in both.
 */
#include "tools/testserver/ItemPackets.h"
#include "net/PacketHeaders.h"
#include "tools/testserver/PacketBytes.h"
#include "tools/testserver/ScenarioPackets.h"

namespace fake
{
	using namespace bytes;

	namespace
	{
		// Headers 69 and 71 share this 17-byte layout, so the caller passes the header.
		std::vector<uint8_t> FlyTarget(uint8_t byHeader, uint32_t dwShooter, uint32_t dwTarget, int32_t lX, int32_t lY)
		{
			std::vector<uint8_t> r{byHeader};
			U32(r, dwShooter);
			U32(r, dwTarget);
			I32(r, lX);
			I32(r, lY);
			return r;
		}

		// Appends the 63 bytes that both refine packets end with; the new one differs only by its
		// header and a type byte in front. The count byte is sent as given and need not match the
		// materials, so a test can make the two disagree.
		void RefineTail(std::vector<uint8_t>& r, const SFakeRefine& c)
		{
			U16(r, c.wCell);
			U32(r, 0);
			U32(r, c.adwValue[0]);
			U8(r, c.byCount);
			U32(r, c.adwValue[1]);
			U32(r, c.adwValue[2]);
			U32(r, c.adwValue[3]);
			for (size_t i = 0; i < 5; ++i)
			{
				// Five pairs go out whatever the list holds: with two materials, pairs 2 to 4 are
				// zeros, and a sixth material is dropped.
				U32(r, i < c.kMaterials.size() ? c.kMaterials[i].first : 0);
				U32(r, i < c.kMaterials.size() ? c.kMaterials[i].second : 0);
			}
		}
	}

	std::vector<uint8_t> Transfer(uint32_t dwAddress, uint16_t wPort)
	{
		std::vector<uint8_t> r{HEADER_GC_WARP};
		I32(r, 0);
		I32(r, 0);
		U32(r, dwAddress);
		U16(r, wPort);
		return r;
	}

	std::vector<uint8_t> AddFlyTarget(uint32_t dwShooter, uint32_t dwTarget, int32_t lX, int32_t lY)
	{
		return FlyTarget(69, dwShooter, dwTarget, lX, lY);
	}

	std::vector<uint8_t> CreateFly(uint8_t byIndex, uint32_t dwStart, uint32_t dwEnd)
	{
		std::vector<uint8_t> r{70, byIndex};
		U32(r, dwStart);
		U32(r, dwEnd);
		return r;
	}

	std::vector<uint8_t> SetFlyTarget(uint32_t dwShooter, uint32_t dwTarget, int32_t lX, int32_t lY)
	{
		return FlyTarget(71, dwShooter, dwTarget, lX, lY);
	}

	std::vector<uint8_t> Fishing(uint8_t bySub, uint32_t dwInfo, uint8_t byDirection)
	{
		std::vector<uint8_t> r{89, bySub};
		U32(r, dwInfo);
		U8(r, byDirection);
		return r;
	}

	std::vector<uint8_t> RefineInformation(const SFakeRefine& c_rk)
	{
		std::vector<uint8_t> r{HEADER_GC_REFINE_INFORMATION};
		RefineTail(r, c_rk);
		return r;
	}

	std::vector<uint8_t> RefineInformationNew(const SFakeRefine& c_rk, uint8_t byType)
	{
		std::vector<uint8_t> r{119, byType};
		RefineTail(r, c_rk);
		return r;
	}

	std::vector<uint8_t> ViewEquip(uint32_t dwVID, const std::vector<SFakeEquipEntry>& c_rkEntries)
	{
		std::vector<uint8_t> r{HEADER_GC_VIEW_EQUIP};
		U32(r, dwVID);
		// Sixteen entries of 64 bytes after the header and VID make 1029 bytes; places past the
		// end of the list are sent as default, all-zero entries.
		for (size_t i = 0; i < 16; ++i)
		{
			const SFakeEquipEntry c = i < c_rkEntries.size() ? c_rkEntries[i] : SFakeEquipEntry();
			U32(r, c.dwVnum);
			U8(r, c.byCount);
			for (int32_t l : c.alSockets)
				I32(r, l);
			for (int j = 0; j < 12; ++j)
				U8(r, 0);
			for (int j = 0; j < 7; ++j)
			{
				U8(r, c.abyAttrType[j]);
				// The cast keeps the bits of a negative value: -5 goes out as 0xFFFB.
				U16(r, uint16_t(c.asAttrValue[j]));
			}
			U32(r, c.dwChangeLook);
			for (int j = 0; j < 2; ++j)
			{
				U8(r, c.abyBloodType[j]);
				I32(r, c.alBloodValue[j]);
			}
		}
		return r;
	}

	std::vector<uint8_t> DragonSoulRefine(uint8_t bySub, uint8_t byWindow, uint16_t wCell)
	{
		std::vector<uint8_t> r{209, bySub, byWindow};
		U16(r, wCell);
		return r;
	}

	std::vector<uint8_t> CubeRenewal(uint8_t bySub, const std::vector<uint8_t>& c_rkRecipe)
	{
		std::vector<uint8_t> r{214, bySub};
		for (size_t i = 0; i < 248; ++i)
			U8(r, i < c_rkRecipe.size() ? c_rkRecipe[i] : 0);
		return r;
	}

	std::vector<uint8_t> ChestDropInfo(uint32_t dwChest, const std::vector<SFakeChestDrop>& c_rkDrops, size_t uTrailing)
	{
		std::vector<uint8_t> r{HEADER_GC_CHEST_DROP_INFO};
		// The size counts the whole packet: 7 bytes of header, size and chest, 10 a drop, and the
		// trailing bytes. Two drops and 3 trailing bytes give 30. It is 16 bits wide, so it wraps
		// from 6553 drops on.
		U16(r, uint16_t(7 + 10 * c_rkDrops.size() + uTrailing));
		U32(r, dwChest);
		for (const SFakeChestDrop& c : c_rkDrops)
		{
			U8(r, c.byFirst);
			U8(r, c.bySecond);
			U32(r, c.dwThird);
			U32(r, c.dwFourth);
		}
		r.resize(r.size() + uTrailing, 0);
		return r;
	}

	std::vector<uint8_t> EventHud(uint16_t wEvent, const uint8_t (&c_abyKeys)[4], const uint32_t (&c_adwValues)[4])
	{
		std::vector<uint8_t> r{HEADER_GC_EVENT_HUD};
		U16(r, wEvent);
		for (int i = 0; i < 4; ++i)
		{
			U8(r, c_abyKeys[i]);
			U32(r, c_adwValues[i]);
		}
		return r;
	}
}

namespace
{
	constexpr EScenarioFieldKind U8 = SCENARIO_U8, U16 = SCENARIO_U16, U32 = SCENARIO_U32, I32 = SCENARIO_I32;
	constexpr EScenarioFieldKind ZEROS = SCENARIO_ZEROS, TEXT = SCENARIO_TEXT, BYTES = SCENARIO_BYTES;

	// Each row gives the name, the header, a flag and the fields in wire order after the header.
	// The flag is true only for the chest list, whose row leaves out the 16-bit size that
	// ChestDropInfo writes.
	const SScenarioPacketType c_akItemTypes[] = {
		{"item_ground_add", 26, false, {{"x", I32}, {"y", I32}, {"z", I32}, {"vid", U32}, {"vnum", U32}}},
		{"item_ground_del", 27, false, {{"vid", U32}}},
		{"item_ownership", 31, false, {{"vid", U32}, {"name", TEXT, 25}}},
		{"fly_add_target", 69, false, {{"shooter", U32}, {"target", U32}, {"x", I32}, {"y", I32}}},
		{"fly_create", 70, false, {{"index", U8}, {"start", U32}, {"end", U32}}},
		{"fly_set_target", 71, false, {{"shooter", U32}, {"target", U32}, {"x", I32}, {"y", I32}}},
		{"refine_info", 95, false,
		 {{"cell", U16}, {"", ZEROS, 4}, {"value1", U32}, {"count", U8}, {"value2", U32}, {"value3", U32}, {"value4", U32},
		  {"item1", U32}, {"count1", U32}, {"item2", U32}, {"count2", U32}, {"item3", U32}, {"count3", U32}, {"item4", U32},
		  {"count4", U32}, {"item5", U32}, {"count5", U32}}},
		{"refine_info_new", 119, false,
		 {{"type", U8}, {"cell", U16}, {"", ZEROS, 4}, {"value1", U32}, {"count", U8}, {"value2", U32}, {"value3", U32},
		  {"value4", U32}, {"item1", U32}, {"count1", U32}, {"item2", U32}, {"count2", U32}, {"item3", U32}, {"count3", U32},
		  {"item4", U32}, {"count4", U32}, {"item5", U32}, {"count5", U32}}},
		// A recipe with its first three values; the rest of the 248 bytes zero.
		{"cube_renewal", 214, false, {{"sub", U8}, {"", ZEROS, 8}, {"value1", U32}, {"value2", U32}, {"value3", U8}, {"", ZEROS, 231}}},
		// The entries as hex bytes, 10 a drop (any count of bytes: the failure runs send part of one).
		{"chest_drop_info", 220, true, {{"chest", U32}, {"entries", BYTES}}},
	};
}

const SScenarioPacketTable g_kItemScenarioPackets = {c_akItemTypes, sizeof(c_akItemTypes) / sizeof(c_akItemTypes[0])};
