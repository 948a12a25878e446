/*
 * Keeps the client's copy of the switchbot state: one packed table for all slots and, per item
 * set, a map of attribute maxima. Update and the record form of SetAttribute fill them, while the
 * slot form of SetAttribute and ClearSlot change the local table alone. Start hands one slot's row
 * of that table to the game stream, so local edits go out only with it. The set of a slot is not
 * stored but worked out from the item in the player's window at each call.
 */
#include "social/PythonSwitchbot.h"

#include "game/ItemData.h"
#include "game/ItemManager.h"
#include "game/PythonPlayer.h"
#include "net/AbstractGameStream.h"

#include <cstring>

CPythonSwitchbot::CPythonSwitchbot() { Clear(); }
CPythonSwitchbot::~CPythonSwitchbot() { Clear(); }

void CPythonSwitchbot::Clear()
{
	std::memset(static_cast<void*>(&m_kTable), 0, sizeof(m_kTable));
	m_kAttributeSets.clear();
}

void CPythonSwitchbot::SetAttribute(const SAttributeRecord& c_rkRecord)
{
	// Indexing creates the set and the entry when they are new, and a repeated type replaces its
	// earlier maximum. A type of 0x0105 is kept under 5.
	m_kAttributeSets[c_rkRecord.bySetIndex][uint8_t(c_rkRecord.dwType)] = c_rkRecord.lMaxValue;
}

uint8_t CPythonSwitchbot::IsActive(uint8_t bySlot) const   { return bySlot < SLOT_COUNT ? m_kTable.abActive[bySlot] : 0; }
uint8_t CPythonSwitchbot::IsFinished(uint8_t bySlot) const { return bySlot < SLOT_COUNT ? m_kTable.abFinished[bySlot] : 0; }

SSwitchbotTable::SAttribute CPythonSwitchbot::GetAttribute(uint8_t bySlot, uint8_t byAlternative, uint8_t byIndex) const
{
	if (bySlot >= SLOT_COUNT || byAlternative >= ALTERNATIVE_COUNT || byIndex >= ATTRIBUTE_COUNT)
		return {0, 0};
	return m_kTable.aAlternatives[bySlot][byAlternative].aAttr[byIndex];
}

void CPythonSwitchbot::SetAttribute(uint8_t bySlot, uint8_t byAlternative, uint8_t byIndex, uint8_t byType, int16_t sValue)
{
	if (bySlot >= SLOT_COUNT || byAlternative >= ALTERNATIVE_COUNT || byIndex >= ATTRIBUTE_COUNT)
		return;
	m_kTable.aAlternatives[bySlot][byAlternative].aAttr[byIndex] = {byType, sValue};
}

void CPythonSwitchbot::ClearSlot(uint8_t bySlot)
{
	if (bySlot >= SLOT_COUNT)
		return;
	m_kTable.abActive[bySlot]    = 0;
	m_kTable.adwItemCell[bySlot] = 0;
	// The size is that of one slot's row, 2 combinations of 15 bytes, so the other slots keep
	// theirs.
	std::memset(static_cast<void*>(m_kTable.aAlternatives[bySlot]), 0, sizeof(m_kTable.aAlternatives[bySlot]));
}

int CPythonSwitchbot::GetAttributeSetIndexOfType(uint8_t byType, uint8_t bySubType)
{
	enum { ITEM_WEAPON = 1, ITEM_ARMOR = 2, ITEM_COSTUME_LIKE_ARMOR = 28, WEAPON_WITHOUT_SET = 6 };
	if (byType == ITEM_WEAPON)
		return bySubType == WEAPON_WITHOUT_SET ? -1 : 0;
	if (byType != ITEM_ARMOR && byType != ITEM_COSTUME_LIKE_ARMOR)
		return -1;
	// Armour of sub-type 3 gives set 2; sub-type 7 lies past the end and gives -1.
	static const int c_aiArmorSets[] = {1, 5, 6, 2, 3, 4, 7};	// by sub-type 0..6
	return bySubType < sizeof(c_aiArmorSets) / sizeof(c_aiArmorSets[0]) ? c_aiArmorSets[bySubType] : -1;
}

int CPythonSwitchbot::GetAttributeSetIndex(uint8_t bySlot) const
{
	if (bySlot >= SLOT_COUNT || !CPythonPlayer::IsInstance() || !CItemManager::IsInstance())
		return -1;
	const uint32_t c_dwVnum = CPythonPlayer::Instance().GetItemIndex(SItemPos(CPythonPlayer::WINDOW_SWITCHBOT, bySlot));
	CItemData*     pkData   = nullptr;
	if (!c_dwVnum || !CItemManager::Instance().GetItemDataPointer(c_dwVnum, &pkData) || !pkData)
		return -1;
	return GetAttributeSetIndexOfType(pkData->GetType(), pkData->GetSubType());
}

const CPythonSwitchbot::TAttributeSet* CPythonSwitchbot::GetAttributeSetOfSlot(uint8_t bySlot) const
{
	const int c_iSet = GetAttributeSetIndex(bySlot);
	// Tested before the cast below, as -1 would turn into 255 and be searched as a set.
	if (c_iSet < 0)
		return nullptr;
	const auto c_it = m_kAttributeSets.find(uint8_t(c_iSet));
	// The pointer leads into the map, so it holds only until the sets are cleared.
	return c_it == m_kAttributeSets.end() ? nullptr : &c_it->second;
}

bool CPythonSwitchbot::Start(uint8_t bySlot) const
{
	if (bySlot >= SLOT_COUNT || !IAbstractGameStream::IsInstance())
		return false;
	// The last argument counts combinations, not bytes. abActive stays as it is here; a later
	// Update brings the new state.
	return IAbstractGameStream::Instance().SendSwitchbotStartPacket(bySlot, reinterpret_cast<const uint8_t*>(m_kTable.aAlternatives[bySlot]),
	                                                                ALTERNATIVE_COUNT);
}

bool CPythonSwitchbot::Stop(uint8_t bySlot) const
{
	if (bySlot >= SLOT_COUNT || !IAbstractGameStream::IsInstance())
		return false;
	return IAbstractGameStream::Instance().SendSwitchbotStopPacket(bySlot);
}
