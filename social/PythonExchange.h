#pragma once
// The running trade between the player and another character: both sides of 48 slots with their
// items, money and second currency, the two accept flags, the trading flag the equip senders test
// and the money-mode flag of the trade window. The game stream's exchange handler fills it; the
// trade window reads it through the `exchange` module (PythonExchangeModule.cpp). Main thread.
#include "base/Singleton.h"

#include <cstdint>
#include <string>

class CPythonExchange : public CSingleton<CPythonExchange>
{
public:
	enum
	{
		EXCHANGE_ITEM_MAX_NUM = 48,
		SOCKET_COUNT          = 3,
		ATTRIBUTE_COUNT       = 7,
		BLOOD_COUNT           = 2,
		NAME_MAX_LEN          = 24,	// a trader's name is kept to this many characters
	};

	struct SAttribute { uint8_t byType = 0; int16_t sValue = 0; };
	struct SBlood     { uint8_t byType = 0; uint32_t dwValue = 0; };

	// One side of the trade; slots 0..47 are the places of the trade window.
	struct SExchangeSideData
	{
		std::string name;
		uint32_t    item_vnum[EXCHANGE_ITEM_MAX_NUM]                         = {};
		uint8_t     item_count[EXCHANGE_ITEM_MAX_NUM]                        = {};
		uint32_t    item_metin[EXCHANGE_ITEM_MAX_NUM][SOCKET_COUNT]          = {};
		SAttribute  item_attr[EXCHANGE_ITEM_MAX_NUM][ATTRIBUTE_COUNT]        = {};
		SBlood      item_blood[EXCHANGE_ITEM_MAX_NUM][BLOOD_COUNT]           = {};
		uint8_t     accept                                                   = 0;
		uint32_t    elk                                                      = 0;
		uint32_t    item_change_look_vnum[EXCHANGE_ITEM_MAX_NUM]             = {};
		uint32_t    cheque                                                   = 0;
		uint32_t    level                                                    = 0;
		uint32_t    race                                                     = 0;
	};

	CPythonExchange();
	~CPythonExchange() override;

	void Clear();	// both sides all zero; the flags stay

	bool IsTrading() const          { return m_bIsTrading; }
	void StartTrading()             { m_bIsTrading = true; }
	void End()                      { m_bIsTrading = false; }
	bool GetElkMode() const         { return m_bElkMode; }
	void SetElkMode(bool bElkMode)  { m_bElkMode = bElkMode; }

	SExchangeSideData&       Self()         { return m_kSelf; }
	SExchangeSideData&       Target()       { return m_kTarget; }
	const SExchangeSideData& Self() const   { return m_kSelf; }
	const SExchangeSideData& Target() const { return m_kTarget; }

	// Handler setters: a slot of 48 or more and an index outside its record are refused.
	void SetSelfName(const char* c_szName)   { __SetName(m_kSelf, c_szName); }
	void SetTargetName(const char* c_szName) { __SetName(m_kTarget, c_szName); }
	bool SetItem(bool bSelf, uint32_t dwSlot, uint32_t dwVnum, uint8_t byCount, uint32_t dwChangeLookVnum);
	bool SetItemSocket(bool bSelf, uint32_t dwSlot, uint32_t dwIndex, uint32_t dwValue);
	bool SetItemAttribute(bool bSelf, uint32_t dwSlot, uint32_t dwIndex, uint8_t byType, int16_t sValue);
	bool SetItemBlood(bool bSelf, uint32_t dwSlot, uint32_t dwIndex, uint8_t byType, uint32_t dwValue);
	bool DelItem(bool bSelf, uint32_t dwSlot);	// the slot empty again, its details zero

private:
	static void __SetName(SExchangeSideData& rkSide, const char* c_szName);
	SExchangeSideData& __Side(bool bSelf) { return bSelf ? m_kSelf : m_kTarget; }

	bool              m_bIsTrading = false;
	bool              m_bElkMode   = false;
	SExchangeSideData m_kSelf;
	SExchangeSideData m_kTarget;
};
