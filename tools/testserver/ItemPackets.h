#pragma once
// The server packets of flying objects, the server transfer and the item windows as the fake
// servers write them, from the packet tables alone.
#include <cstdint>
#include <string>
#include <vector>

// One equipment entry of the equipment view (64 bytes on the wire).
struct SFakeEquipEntry
{
	uint32_t dwVnum       = 0;
	uint8_t  byCount      = 0;
	int32_t  alSockets[3] = {};
	uint8_t  abyAttrType[7] = {};
	int16_t  asAttrValue[7] = {};
	uint32_t dwChangeLook   = 0;
	uint8_t  abyBloodType[2] = {};
	int32_t  alBloodValue[2] = {};
};

// The values of a refine dialog; the materials are (item number, count) pairs, at most five on
// the wire (a longer list is cut), and the count byte says byCount (any value).
struct SFakeRefine
{
	uint16_t wCell   = 0;
	uint32_t adwValue[4] = {};
	uint8_t  byCount = 0;
	std::vector<std::pair<uint32_t, uint32_t>> kMaterials;
};

// One drop entry of a chest list.
struct SFakeChestDrop
{
	uint8_t  byFirst = 0, bySecond = 0;
	uint32_t dwThird = 0, dwFourth = 0;
};

namespace fake
{
	std::vector<uint8_t> Transfer(uint32_t dwAddress, uint16_t wPort);	// 65, x and y 0
	std::vector<uint8_t> AddFlyTarget(uint32_t dwShooter, uint32_t dwTarget, int32_t lX, int32_t lY);	// 69
	std::vector<uint8_t> CreateFly(uint8_t byIndex, uint32_t dwStart, uint32_t dwEnd);	// 70
	std::vector<uint8_t> SetFlyTarget(uint32_t dwShooter, uint32_t dwTarget, int32_t lX, int32_t lY);	// 71
	std::vector<uint8_t> Fishing(uint8_t bySub, uint32_t dwInfo, uint8_t byDirection);	// 89
	std::vector<uint8_t> RefineInformation(const SFakeRefine& c_rk);			// 95
	std::vector<uint8_t> RefineInformationNew(const SFakeRefine& c_rk, uint8_t byType);	// 119
	std::vector<uint8_t> ViewEquip(uint32_t dwVID, const std::vector<SFakeEquipEntry>& c_rkEntries);	// 99, 16 entries
	std::vector<uint8_t> DragonSoulRefine(uint8_t bySub, uint8_t byWindow, uint16_t wCell);	// 209
	// Header 214; the recipe's 248 bytes (zero-filled, cut when longer).
	std::vector<uint8_t> CubeRenewal(uint8_t bySub, const std::vector<uint8_t>& c_rkRecipe = {});
	// Header 220; uTrailing zero bytes follow the whole entries (a list that is no whole number).
	std::vector<uint8_t> ChestDropInfo(uint32_t dwChest, const std::vector<SFakeChestDrop>& c_rkDrops, size_t uTrailing = 0);
	// Header 240: the event id and four (8-bit, 32-bit) pairs.
	std::vector<uint8_t> EventHud(uint16_t wEvent, const uint8_t (&c_abyKeys)[4], const uint32_t (&c_adwValues)[4]);
}
