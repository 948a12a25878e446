/*
 * Holds both sides of the running trade and writes their slots. Each slot setter picks a side
 * through its bSelf argument, tests its indices before touching an array and reports a refusal
 * with false, leaving the data as it was. Vnum and count arrive apart from sockets, attributes and
 * blood, so a slot is filled by several calls, while DelItem zeroes them all together.
 */
#include "social/PythonExchange.h"

#include <cstring>

CPythonExchange::CPythonExchange() = default;
CPythonExchange::~CPythonExchange() = default;

void CPythonExchange::Clear()
{
	// Accept, money, level and race live in the sides and go with them.
	m_kSelf   = SExchangeSideData();
	m_kTarget = SExchangeSideData();
}

void CPythonExchange::__SetName(SExchangeSideData& rkSide, const char* c_szName)
{
	// The count stops at 24 bytes, so a 30-byte name keeps its first 24, and a null name becomes
	// empty.
	rkSide.name.assign(c_szName ? c_szName : "", c_szName ? strnlen(c_szName, NAME_MAX_LEN) : 0);
}

bool CPythonExchange::SetItem(bool bSelf, uint32_t dwSlot, uint32_t dwVnum, uint8_t byCount, uint32_t dwChangeLookVnum)
{
	if (dwSlot >= EXCHANGE_ITEM_MAX_NUM)
		return false;
	// The slot's sockets, attributes and blood stay as they were.
	SExchangeSideData& rkSide            = __Side(bSelf);
	rkSide.item_vnum[dwSlot]             = dwVnum;
	rkSide.item_count[dwSlot]            = byCount;
	rkSide.item_change_look_vnum[dwSlot] = dwChangeLookVnum;
	return true;
}

bool CPythonExchange::SetItemSocket(bool bSelf, uint32_t dwSlot, uint32_t dwIndex, uint32_t dwValue)
{
	if (dwSlot >= EXCHANGE_ITEM_MAX_NUM || dwIndex >= SOCKET_COUNT)
		return false;
	__Side(bSelf).item_metin[dwSlot][dwIndex] = dwValue;
	return true;
}

bool CPythonExchange::SetItemAttribute(bool bSelf, uint32_t dwSlot, uint32_t dwIndex, uint8_t byType, int16_t sValue)
{
	if (dwSlot >= EXCHANGE_ITEM_MAX_NUM || dwIndex >= ATTRIBUTE_COUNT)
		return false;
	__Side(bSelf).item_attr[dwSlot][dwIndex] = {byType, sValue};
	return true;
}

bool CPythonExchange::SetItemBlood(bool bSelf, uint32_t dwSlot, uint32_t dwIndex, uint8_t byType, uint32_t dwValue)
{
	if (dwSlot >= EXCHANGE_ITEM_MAX_NUM || dwIndex >= BLOOD_COUNT)
		return false;
	__Side(bSelf).item_blood[dwSlot][dwIndex] = {byType, dwValue};
	return true;
}

bool CPythonExchange::DelItem(bool bSelf, uint32_t dwSlot)
{
	if (dwSlot >= EXCHANGE_ITEM_MAX_NUM)
		return false;
	SExchangeSideData& rkSide            = __Side(bSelf);
	rkSide.item_vnum[dwSlot]             = 0;
	rkSide.item_count[dwSlot]            = 0;
	rkSide.item_change_look_vnum[dwSlot] = 0;
	std::memset(rkSide.item_metin[dwSlot], 0, sizeof(rkSide.item_metin[dwSlot]));
	for (SAttribute& rkAttr : rkSide.item_attr[dwSlot])
		rkAttr = SAttribute();
	for (SBlood& rkBlood : rkSide.item_blood[dwSlot])
		rkBlood = SBlood();
	return true;
}
