// The `switchbot` script module: 9 methods in table order and two constants. Arguments count by
// their low 8 bits, except the value of SetAttribute (a full int, stored as 16 bits). A missing
// argument gives None; a slot of 5 or more reads as 0 and changes or sends nothing.
#include "social/PythonSwitchbotModule.h"

#include "social/PythonSwitchbot.h"
#include "social/TradeScriptArgs.h"

using namespace trade_script;

namespace
{
	// Null while the singleton does not exist. The methods below then answer with zero, an empty
	// list or None instead of reaching for the instance.
	CPythonSwitchbot* Switchbot() { return CPythonSwitchbot::IsInstance() ? &CPythonSwitchbot::Instance() : nullptr; }

	// The getter is a template parameter, so one body yields a separate plain function for each
	// flag, which is the form the method table needs.
	template <uint8_t (CPythonSwitchbot::*Getter)(uint8_t) const>
	PyObject* SlotFlag(PyObject*, PyObject* poArgs)
	{
		uint8_t bySlot = 0;
		if (!__GetTupleByteArgument(poArgs, 0, &bySlot))
			return None();
		return Int(Switchbot() ? (Switchbot()->*Getter)(bySlot) : 0);
	}

	PyObject* switchbotGetAttribute(PyObject*, PyObject* poArgs)
	{
		uint8_t bySlot = 0, byAlternative = 0, byIndex = 0;
		// Reading stops at the first argument that fails, and the method leaves before the
		// switchbot is asked.
		if (!Args(poArgs, &bySlot, &byAlternative, &byIndex))
			return None();
		const SSwitchbotTable::SAttribute c_kAttr = Switchbot() ? Switchbot()->GetAttribute(bySlot, byAlternative, byIndex)
		                                                        : SSwitchbotTable::SAttribute{0, 0};
		return Pair(c_kAttr.bType, c_kAttr.sValue);
	}

	PyObject* switchbotSetAttribute(PyObject*, PyObject* poArgs)
	{
		uint8_t bySlot = 0, byAlternative = 0, byIndex = 0, byType = 0;
		int     iValue = 0;
		if (!Args(poArgs, &bySlot, &byAlternative, &byIndex, &byType, &iValue))
			return None();
		// The cast keeps the low 16 bits: 70000 is stored as 4464.
		if (Switchbot())
			Switchbot()->SetAttribute(bySlot, byAlternative, byIndex, byType, int16_t(iValue));
		return None();
	}

	PyObject* switchbotGetAttributesForSet(PyObject*, PyObject* poArgs)
	{
		uint8_t bySlot = 0;
		if (!__GetTupleByteArgument(poArgs, 0, &bySlot))
			return None();
		// Made before the set is looked up, so a slot without a set gives an empty list and not
		// None.
		PyObject* poList = PyList_New(0);
		if (!poList)
			return nullptr;
		const CPythonSwitchbot::TAttributeSet* c_pkSet = Switchbot() ? Switchbot()->GetAttributeSetOfSlot(bySlot) : nullptr;
		if (c_pkSet)
			for (const auto& c_rkEntry : *c_pkSet)
			{
				// The map is walked in ascending order of type, so the script gets the pairs
				// sorted that way.
				PyObject* poPair = Pair(c_rkEntry.first, int16_t(c_rkEntry.second));
				// PyList_Append takes its own reference, so ours to the pair is dropped on success
				// as well as on failure. On failure the half-built list goes too, and null tells
				// the interpreter that an exception is set.
				if (!poPair || PyList_Append(poList, poPair) != 0)
				{
					Py_XDECREF(poPair);
					Py_DECREF(poList);
					return nullptr;
				}
				Py_DECREF(poPair);
			}
		return poList;
	}

	PyObject* switchbotGetAttributeMaxValue(PyObject*, PyObject* poArgs)
	{
		uint8_t bySlot = 0, byType = 0;
		if (!Args(poArgs, &bySlot, &byType))
			return None();
		const CPythonSwitchbot::TAttributeSet* c_pkSet = Switchbot() ? Switchbot()->GetAttributeSetOfSlot(bySlot) : nullptr;
		if (!c_pkSet)
			return Int(0);
		const auto c_it = c_pkSet->find(byType);
		// An unknown type gives 0, the same answer as a slot without a set.
		return Int(c_it == c_pkSet->end() ? 0 : c_it->second);
	}

	// Shared body of the methods that act on one slot. The answer is None in each case: the bool
	// of Start and Stop is dropped, so the script cannot tell from it whether a request went out.
	template <typename TAct>
	PyObject* WithSlot(PyObject* poArgs, TAct fnAct)
	{
		uint8_t bySlot = 0;
		if (!__GetTupleByteArgument(poArgs, 0, &bySlot))
			return None();
		if (Switchbot())
			fnAct(*Switchbot(), bySlot);
		return None();
	}

	PyObject* switchbotClearSlot(PyObject*, PyObject* a) { return WithSlot(a, [](CPythonSwitchbot& k, uint8_t by) { k.ClearSlot(by); }); }
	PyObject* switchbotStart(PyObject*, PyObject* a)     { return WithSlot(a, [](CPythonSwitchbot& k, uint8_t by) { k.Start(by); }); }
	PyObject* switchbotStop(PyObject*, PyObject* a)      { return WithSlot(a, [](CPythonSwitchbot& k, uint8_t by) { k.Stop(by); }); }

	// The interpreter keeps pointers to these entries after the module is made, so the array must
	// live as long as the module. The entry of nulls marks its end.
	PyMethodDef s_akMethods[] =
	{
		{"IsActive",             SlotFlag<&CPythonSwitchbot::IsActive>,   METH_VARARGS, nullptr},
		{"IsFinished",           SlotFlag<&CPythonSwitchbot::IsFinished>, METH_VARARGS, nullptr},
		{"GetAttribute",         switchbotGetAttribute,                   METH_VARARGS, nullptr},
		{"SetAttribute",         switchbotSetAttribute,                   METH_VARARGS, nullptr},
		{"GetAttributesForSet",  switchbotGetAttributesForSet,            METH_VARARGS, nullptr},
		{"GetAttributeMaxValue", switchbotGetAttributeMaxValue,           METH_VARARGS, nullptr},
		{"ClearSlot",            switchbotClearSlot,                      METH_VARARGS, nullptr},
		{"Start",                switchbotStart,                          METH_VARARGS, nullptr},
		{"Stop",                 switchbotStop,                           METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};

	// Taken from the class's enumerators, so the script's loop bounds follow the table's
	// dimensions.
	const SConstant c_akConstants[] =
	{
		{"SLOT_COUNT",        CPythonSwitchbot::SLOT_COUNT},
		{"ALTERNATIVE_COUNT", CPythonSwitchbot::ALTERNATIVE_COUNT},
	};
}

void InitSwitchbotModule()
{
	InitModuleWithConstants("switchbot", s_akMethods, c_akConstants);
}
