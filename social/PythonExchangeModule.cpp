// The `exchange` script module: 26 methods in table order and one constant. A slot is an int of
// which only the low 8 bits count (256 reads slot 0); a slot of 48 or more reads as empty. A
// missing argument gives None.
#include "social/PythonExchangeModule.h"

#include "social/PythonExchange.h"
#include "social/TradeScriptArgs.h"

using namespace trade_script;

namespace
{
	using SSide = CPythonExchange::SExchangeSideData;

	// Null without a CPythonExchange, so the callers below test the result and fall back to zeros
	// or an empty name.
	const SSide* Side(bool bSelf)
	{
		if (!CPythonExchange::IsInstance())
			return nullptr;
		return bSelf ? &CPythonExchange::Instance().Self() : &CPythonExchange::Instance().Target();
	}

	// The slot argument at iPos: its low byte; false when missing.
	bool Slot(PyObject* poArgs, int iPos, uint32_t* pdwSlot)
	{
		uint8_t bySlot = 0;
		// The byte reader drops the higher bits: 300 becomes 44, while 304 becomes 48, which the
		// callers' range tests turn away.
		if (!__GetTupleByteArgument(poArgs, iPos, &bySlot))
			return false;
		*pdwSlot = bySlot;
		return true;
	}

	// Only lowers the trading flag; the data of both sides and the money mode stay readable.
	PyObject* exchangeInitTrading(PyObject*, PyObject*)
	{
		if (CPythonExchange::IsInstance())
			CPythonExchange::Instance().End();
		return None();
	}

	PyObject* exchangeIsTrading(PyObject*, PyObject*)
	{
		// The instance test comes first, so without a trade object the answer is 0 and Instance()
		// isn't reached.
		return Int(CPythonExchange::IsInstance() && CPythonExchange::Instance().IsTrading());
	}

	// A 32-bit field of one side.
	template <bool bSelf, uint32_t SSide::*pField>
	PyObject* SideValue(PyObject*, PyObject*)
	{
		// The side and the field are template arguments, so one body serves money, second
		// currency, level and race; another 32-bit field needs only a table row.
		const SSide* c_pkSide = Side(bSelf);
		return Int(c_pkSide ? int32_t(c_pkSide->*pField) : 0);
	}

	// A per-slot field of one side; 0 for a slot of 48 or more.
	template <bool bSelf, typename TValue, TValue (SSide::*pArray)[CPythonExchange::EXCHANGE_ITEM_MAX_NUM]>
	PyObject* SlotValue(PyObject*, PyObject* poArgs)
	{
		uint32_t dwSlot = 0;
		// A missing slot gives None before any data is read, which a script can tell from the 0 of
		// an empty or out-of-range slot.
		if (!Slot(poArgs, 0, &dwSlot))
			return None();
		const SSide* c_pkSide = Side(bSelf);
		// The low byte still reaches 255 while the arrays hold 48, so this test guards the index;
		// being unsigned, the slot needs no lower bound.
		if (!c_pkSide || dwSlot >= CPythonExchange::EXCHANGE_ITEM_MAX_NUM)
			return Int(0);
		// pArray names a member array, so it is bound to the side first and indexed after; the
		// parentheses are needed because [] binds tighter than ->*.
		return Int(int32_t((c_pkSide->*pArray)[dwSlot]));
	}

	template <bool bSelf>
	PyObject* Accept(PyObject*, PyObject*)
	{
		const SSide* c_pkSide = Side(bSelf);
		// Any nonzero accept byte reads as 1.
		return Int(c_pkSide && c_pkSide->accept ? 1 : 0);
	}

	template <bool bSelf>
	PyObject* Name(PyObject*, PyObject*)
	{
		const SSide* c_pkSide = Side(bSelf);
		return Str(c_pkSide ? c_pkSide->name : std::string());
	}

	// The slot and an index into one of its records; false when either is missing.
	bool SlotAndIndex(PyObject* poArgs, uint32_t* pdwSlot, int* piIndex)
	{
		// The slot is read first and the index only when that succeeds, so on false the outputs
		// may be partly filled; the callers return None without using them. The index is a whole
		// int and isn't cut to a byte.
		return Slot(poArgs, 0, pdwSlot) && __GetTupleIntArgument(poArgs, 1, piIndex);
	}

	template <bool bSelf>
	PyObject* Socket(PyObject*, PyObject* poArgs)
	{
		uint32_t dwSlot = 0;
		int      iIndex = 0;
		if (!SlotAndIndex(poArgs, &dwSlot, &iIndex))
			return None();
		const SSide* c_pkSide = Side(bSelf);
		// The index is signed, so both ends are tested: 0 to 2 pass, while -1 and 256 give 0. A
		// slot of 256, by contrast, has already become 0.
		if (!c_pkSide || dwSlot >= CPythonExchange::EXCHANGE_ITEM_MAX_NUM || iIndex < 0 || iIndex >= CPythonExchange::SOCKET_COUNT)
			return Int(0);
		return Int(int32_t(c_pkSide->item_metin[dwSlot][iIndex]));
	}

	template <bool bSelf>
	PyObject* Attribute(PyObject*, PyObject* poArgs)
	{
		uint32_t dwSlot = 0;
		int      iIndex = 0;
		if (!SlotAndIndex(poArgs, &dwSlot, &iIndex))
			return None();
		const SSide* c_pkSide = Side(bSelf);
		// Attributes have indices 0 to 6; outside them the script still gets a pair, so unpacking
		// two values works.
		if (!c_pkSide || dwSlot >= CPythonExchange::EXCHANGE_ITEM_MAX_NUM || iIndex < 0 || iIndex >= CPythonExchange::ATTRIBUTE_COUNT)
			return Pair(0, 0);
		const CPythonExchange::SAttribute& c_rkAttr = c_pkSide->item_attr[dwSlot][iIndex];
		// The type comes first, then the value, which is signed and may be negative.
		return Pair(c_rkAttr.byType, c_rkAttr.sValue);
	}

	template <bool bSelf>
	PyObject* Blood(PyObject*, PyObject* poArgs)
	{
		uint32_t dwSlot = 0;
		int      iIndex = 0;
		if (!SlotAndIndex(poArgs, &dwSlot, &iIndex))
			return None();
		const SSide* c_pkSide = Side(bSelf);
		// Blood has two records per slot, so only the indices 0 and 1 pass.
		if (!c_pkSide || dwSlot >= CPythonExchange::EXCHANGE_ITEM_MAX_NUM || iIndex < 0 || iIndex >= CPythonExchange::BLOOD_COUNT)
			return Pair(0, 0);
		const CPythonExchange::SBlood& c_rkBlood = c_pkSide->item_blood[dwSlot][iIndex];
		return Pair(c_rkBlood.byType, int32_t(c_rkBlood.dwValue));
	}

	PyObject* exchangeGetElkMode(PyObject*, PyObject*)
	{
		return Int(CPythonExchange::IsInstance() && CPythonExchange::Instance().GetElkMode());
	}

	PyObject* exchangeSetElkMode(PyObject*, PyObject* poArgs)
	{
		int iFlag = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iFlag))
			return None();
		// Any nonzero int turns the mode on; without a trade object the call does nothing and
		// still gives None.
		if (CPythonExchange::IsInstance())
			CPythonExchange::Instance().SetElkMode(iFlag != 0);
		return None();
	}

	// Scripts call the names on the left; true as a template argument is the player's own side,
	// false the other trader's. Python keeps pointers into this table, so it must have static
	// storage, and the row of nulls marks its end.
	PyMethodDef s_akMethods[] =
	{
		{"InitTrading",                  exchangeInitTrading,                                           METH_VARARGS, nullptr},
		{"isTrading",                    exchangeIsTrading,                                             METH_VARARGS, nullptr},
		{"GetElkFromSelf",               SideValue<true, &SSide::elk>,                                  METH_VARARGS, nullptr},
		{"GetElkFromTarget",             SideValue<false, &SSide::elk>,                                 METH_VARARGS, nullptr},
		{"GetChangeLookVnumFromSelf",    SlotValue<true, uint32_t, &SSide::item_change_look_vnum>,      METH_VARARGS, nullptr},
		{"GetChangeLookVnumFromTarget",  SlotValue<false, uint32_t, &SSide::item_change_look_vnum>,     METH_VARARGS, nullptr},
		{"GetLevelFromTarget",           SideValue<false, &SSide::level>,                               METH_VARARGS, nullptr},
		{"GetRaceFromTarget",            SideValue<false, &SSide::race>,                                METH_VARARGS, nullptr},
		{"GetItemVnumFromSelf",          SlotValue<true, uint32_t, &SSide::item_vnum>,                  METH_VARARGS, nullptr},
		{"GetItemVnumFromTarget",        SlotValue<false, uint32_t, &SSide::item_vnum>,                 METH_VARARGS, nullptr},
		{"GetItemCountFromSelf",         SlotValue<true, uint8_t, &SSide::item_count>,                  METH_VARARGS, nullptr},
		{"GetItemCountFromTarget",       SlotValue<false, uint8_t, &SSide::item_count>,                 METH_VARARGS, nullptr},
		{"GetAcceptFromSelf",            Accept<true>,                                                  METH_VARARGS, nullptr},
		{"GetAcceptFromTarget",          Accept<false>,                                                 METH_VARARGS, nullptr},
		{"GetNameFromSelf",              Name<true>,                                                    METH_VARARGS, nullptr},
		{"GetNameFromTarget",            Name<false>,                                                   METH_VARARGS, nullptr},
		{"GetItemRuvakSocketFromTarget", Socket<false>,                                                 METH_VARARGS, nullptr},
		{"GetItemRuvakSocketFromSelf",   Socket<true>,                                                  METH_VARARGS, nullptr},
		{"GetItemAttributeFromTarget",   Attribute<false>,                                              METH_VARARGS, nullptr},
		{"GetItemAttributeFromSelf",     Attribute<true>,                                               METH_VARARGS, nullptr},
		{"GetItemBloodFromTarget",       Blood<false>,                                                  METH_VARARGS, nullptr},
		{"GetItemBloodFromSelf",         Blood<true>,                                                   METH_VARARGS, nullptr},
		{"GetElkMode",                   exchangeGetElkMode,                                            METH_VARARGS, nullptr},
		{"SetElkMode",                   exchangeSetElkMode,                                            METH_VARARGS, nullptr},
		{"GetChequeFromSelf",            SideValue<true, &SSide::cheque>,                               METH_VARARGS, nullptr},
		{"GetChequeFromTarget",          SideValue<false, &SSide::cheque>,                              METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};

	// Taken from the class, so scripts see the same limit of 48 that the getters test against.
	const SConstant c_akConstants[] =
	{
		{"EXCHANGE_ITEM_MAX_NUM", CPythonExchange::EXCHANGE_ITEM_MAX_NUM},
	};
}

void InitExchangeModule()
{
	InitModuleWithConstants("exchange", s_akMethods, c_akConstants);
}
