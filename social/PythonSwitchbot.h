#pragma once
// The switchbot: the server's table of the five slots (which run, which are finished, the item
// cell of each and the two wanted attribute combinations per slot) and the attributes that may be
// wished per kind of item with their maximum values. The game stream's switchbot handler fills
// both; the window scripts edit the wanted attributes locally through the `switchbot` module
// (PythonSwitchbotModule.cpp) and start or stop a slot, which sends its wishes through the game
// stream (IAbstractGameStream). Main thread.
#include "base/Singleton.h"

#include <cstdint>
#include <map>

#pragma pack(push, 1)
// The server's switchbot table (184 bytes, received whole).
struct SSwitchbotTable
{
	enum
	{
		SLOT_COUNT        = 5,
		ALTERNATIVE_COUNT = 2,
		ATTRIBUTE_COUNT   = 5,
	};

	struct SAttribute { uint8_t bType; int16_t sValue; };
	struct SAlternative { SAttribute aAttr[ATTRIBUTE_COUNT]; };	// 15 bytes

	uint32_t     dwReserved;
	uint8_t      abActive[SLOT_COUNT];
	uint8_t      abFinished[SLOT_COUNT];
	uint32_t     adwItemCell[SLOT_COUNT];
	SAlternative aAlternatives[SLOT_COUNT][ALTERNATIVE_COUNT];
};
#pragma pack(pop)
static_assert(sizeof(SSwitchbotTable) == 184, "the switchbot table is 184 bytes");
static_assert(sizeof(SSwitchbotTable::SAlternative) == 15, "a wanted combination is 15 bytes");

class CPythonSwitchbot : public CSingleton<CPythonSwitchbot>
{
public:
	enum
	{
		SLOT_COUNT        = SSwitchbotTable::SLOT_COUNT,
		ALTERNATIVE_COUNT = SSwitchbotTable::ALTERNATIVE_COUNT,
		ATTRIBUTE_COUNT   = SSwitchbotTable::ATTRIBUTE_COUNT,
	};

	// One attribute-set record of the server: the set, the type (its low byte counts) and the
	// maximum value.
	struct SAttributeRecord
	{
		uint8_t  bySetIndex;
		uint32_t dwType;
		int32_t  lMaxValue;
	};

	using TAttributeSet = std::map<uint8_t, int32_t>;	// attribute type -> maximum value

	CPythonSwitchbot();
	~CPythonSwitchbot() override;

	void Clear();		// the table zero, the sets empty

	void                   Update(const SSwitchbotTable& c_rkTable) { m_kTable = c_rkTable; }
	const SSwitchbotTable& GetTable() const                         { return m_kTable; }

	void ClearAttributes() { m_kAttributeSets.clear(); }
	void SetAttribute(const SAttributeRecord& c_rkRecord);
	const std::map<uint8_t, TAttributeSet>& GetAttributeSets() const { return m_kAttributeSets; }

	// Slots of 5 or more read as 0 / (0, 0) and are not written.
	uint8_t IsActive(uint8_t bySlot) const;
	uint8_t IsFinished(uint8_t bySlot) const;
	SSwitchbotTable::SAttribute GetAttribute(uint8_t bySlot, uint8_t byAlternative, uint8_t byIndex) const;
	void SetAttribute(uint8_t bySlot, uint8_t byAlternative, uint8_t byIndex, uint8_t byType, int16_t sValue);
	void ClearSlot(uint8_t bySlot);	// active 0, item cell 0, the wishes zero; the finished flag stays

	// The attribute set of the slot's item: the item in window 8 at the slot's cell, by its type
	// and sub-type; -1 for a slot of 5 or more, an empty cell or an item without a set.
	int GetAttributeSetIndex(uint8_t bySlot) const;
	static int GetAttributeSetIndexOfType(uint8_t byType, uint8_t bySubType);
	const TAttributeSet* GetAttributeSetOfSlot(uint8_t bySlot) const;	// null: none

	// The start request with the slot's two combinations, the stop request; nothing for a slot of
	// 5 or more. False when nothing went out.
	bool Start(uint8_t bySlot) const;
	bool Stop(uint8_t bySlot) const;

private:
	SSwitchbotTable                  m_kTable = {};
	std::map<uint8_t, TAttributeSet> m_kAttributeSets;
};
