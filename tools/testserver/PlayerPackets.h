#pragma once
// The local player's server packets as the fake servers write them, from the packet tables alone:
// points and one point's change, items set in a cell or changed in place, the inventory refresh,
// ground items, quick slots and skill levels.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One item record as the set and update packets carry it.
struct SFakeItem
{
	uint8_t  byWindow = 1;
	uint16_t wCell    = 0;
	uint32_t dwVnum   = 0;
	uint8_t  byCount  = 1;
	uint32_t dwBind   = 0;
	uint32_t dwFlags  = 0;		// header 21 only
	uint32_t dwValue  = 0;		// header 21 only: the further value
	uint8_t  byHighlight = 0;	// header 21 only
	int32_t  alSockets[3]   = {};
	int32_t  alSocketsEx[3] = {};
	uint8_t  abyAttrType[7] = {};
	int16_t  asAttrValue[7] = {};
	uint32_t dwChangeLook   = 0;
	uint8_t  abyBloodType[2]  = {};
	int32_t  alBloodValue[2]  = {};
};

namespace fake
{
	std::vector<uint8_t> Points(const std::vector<int32_t>& c_rkPoints);	// 16: 255 values, the rest 0
	std::vector<uint8_t> PointChange(uint32_t dwVID, uint8_t byType, int32_t iAmount, int32_t iValue);	// 17
	std::vector<uint8_t> ItemSet(const SFakeItem& c_rk);					// 20
	std::vector<uint8_t> ItemSetNew(const SFakeItem& c_rk);				// 21
	std::vector<uint8_t> InventoryRefresh();							// 22
	std::vector<uint8_t> ItemUpdate(const SFakeItem& c_rk);				// 25
	std::vector<uint8_t> ItemGroundAdd(int32_t iX, int32_t iY, int32_t iZ, uint32_t dwVID, uint32_t dwVnum);	// 26
	std::vector<uint8_t> ItemGroundDel(uint32_t dwVID);					// 27
	// Header 31; the name fills its 25-byte field without a zero when it is that long.
	std::vector<uint8_t> ItemOwnership(uint32_t dwVID, const std::string& c_rstrName);
	std::vector<uint8_t> QuickSlotAdd(uint16_t wSlot, uint8_t byType, uint16_t wPosition);	// 28
	std::vector<uint8_t> QuickSlotDel(uint16_t wSlot);					// 29
	std::vector<uint8_t> QuickSlotSwap(uint16_t wSlot, uint16_t wOther);	// 30
	// Header 72: levels by skill index, the rest 0.
	std::vector<uint8_t> SkillLevels(const std::vector<std::pair<uint8_t, uint8_t>>& c_rkLevels);
	struct SSkillLevel
	{
		uint8_t bySkill, byGrade, byLevel;
	};
	std::vector<uint8_t> SkillLevelsNew(const std::vector<SSkillLevel>& c_rkLevels);	// 76

}
