// The `safebox` script module: 20 methods in table order and three constants. A slot is an int,
// results are the interpreter's integers of the unsigned fields (attribute values signed).
// Failures by group: the plain getters (item id, count, flags, sockets, bind, of both boxes)
// raise the type error for a missing or non-integer argument and give None for a bad slot; the
// attribute and blood getters give None for a missing argument and (0, 0) for a bad slot; the
// change-look getters None and 0. A bad slot writes the box's "Strange slot index" line; an index
// outside its record (socket 0..2, attribute 0..6, blood 0..1) writes nothing and gives None for
// sockets, (0, 0) for the pairs.
#include "social/PythonSafeBoxModule.h"

#include "social/PythonSafeBox.h"
#include "base/Debug.h"
#include "social/TradeScriptArgs.h"

using namespace trade_script;

namespace
{
	CPythonSafeBox* SafeBox() { return CPythonSafeBox::IsInstance() ? &CPythonSafeBox::Instance() : nullptr; }

	PyObject* UInt(uint32_t dwValue) { return K4Py_BuildValue("I", dwValue); }

	// The slot's record of the storage (bMall false) or the mall; false and the box's line for a
	// bad slot.
	bool Record(bool bMall, uint32_t dwSlot, SStoredItemData* pkOut)
	{
		if (!SafeBox())
			return false;
		if (!bMall)
			return SafeBox()->GetItemData(dwSlot, pkOut);
		if (SafeBox()->GetMallItemData(dwSlot, pkOut))
			return true;
		TraceError("CPythonSafeBox::GetMallItemData(dwSlotIndex=%d) - Strange slot index", int(dwSlot));
		return false;
	}

	PyObject* safeboxGetCurrentSafeboxSize(PyObject*, PyObject*) { return Int(SafeBox() ? int32_t(SafeBox()->GetCurrentSafeboxSize()) : 0); }
	PyObject* safeboxGetMallSize(PyObject*, PyObject*)           { return Int(SafeBox() ? int32_t(SafeBox()->GetCurrentMallSize()) : 0); }
	PyObject* safeboxGetMoney(PyObject*, PyObject*)              { return UInt(SafeBox() ? SafeBox()->GetMoney() : 0); }

	template <bool bMall>
	PyObject* ItemID(PyObject*, PyObject* poArgs)
	{
		int iSlot = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iSlot))
			return K4Py_BadArgument();
		uint32_t dwVnum = 0;
		if (!SafeBox())
			return None();
		const bool c_bFound = bMall ? SafeBox()->GetMallSlotItemID(uint32_t(iSlot), &dwVnum) : SafeBox()->GetSlotItemID(uint32_t(iSlot), &dwVnum);
		return c_bFound ? UInt(dwVnum) : None();
	}

	// A field of the slot's record: the type error without a readable slot, None for a bad slot.
	template <bool bMall, typename TGet>
	PyObject* PlainField(PyObject* poArgs, TGet fnGet)
	{
		int iSlot = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iSlot))
			return K4Py_BadArgument();
		SStoredItemData kItem = {};
		if (!Record(bMall, uint32_t(iSlot), &kItem))
			return None();
		return UInt(fnGet(kItem));
	}

	template <bool bMall>
	PyObject* ItemCount(PyObject*, PyObject* a) { return PlainField<bMall>(a, [](const SStoredItemData& k) { return uint32_t(k.count); }); }
	PyObject* safeboxGetItemFlags(PyObject*, PyObject* a)
	{
		return PlainField<false>(a, [](const SStoredItemData& k) { return uint32_t(k.flags); });
	}
	template <bool bMall>
	PyObject* ItemBind(PyObject*, PyObject* a) { return PlainField<bMall>(a, [](const SStoredItemData& k) { return uint32_t(k.bind); }); }

	template <bool bMall, bool bExtended>
	PyObject* Socket(PyObject*, PyObject* poArgs)
	{
		int iSlot = 0, iIndex = 0;
		if (!Args(poArgs, &iSlot, &iIndex))
			return K4Py_BadArgument();
		SStoredItemData kItem = {};
		if (!Record(bMall, uint32_t(iSlot), &kItem) || iIndex < 0 || iIndex >= 3)
			return None();
		return UInt(uint32_t(bExtended ? kItem.alSocketsEx[iIndex] : kItem.alSockets[iIndex]));
	}

	template <bool bMall>
	PyObject* Attribute(PyObject*, PyObject* poArgs)
	{
		int iSlot = 0, iIndex = 0;
		if (!Args(poArgs, &iSlot, &iIndex))
			return None();
		SStoredItemData kItem = {};
		if (!Record(bMall, uint32_t(iSlot), &kItem) || iIndex < 0 || iIndex >= 7)
			return Pair(0, 0);
		return Pair(kItem.aAttr[iIndex].bType, kItem.aAttr[iIndex].sValue);
	}

	template <bool bMall>
	PyObject* Blood(PyObject*, PyObject* poArgs)
	{
		int iSlot = 0, iIndex = 0;
		if (!Args(poArgs, &iSlot, &iIndex))
			return None();
		SStoredItemData kItem = {};
		if (!Record(bMall, uint32_t(iSlot), &kItem) || iIndex < 0 || iIndex >= 2)
			return Pair(0, 0);
		return K4Py_BuildValue("(iI)", int(kItem.aBlood[iIndex].bType), uint32_t(kItem.aBlood[iIndex].lValue));
	}

	template <bool bMall>
	PyObject* ChangeLook(PyObject*, PyObject* poArgs)
	{
		int iSlot = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iSlot))
			return None();
		SStoredItemData kItem = {};
		// A safebox slot is read by the change-look read, with its own line for a bad slot.
		const bool c_bRead = bMall ? Record(true, uint32_t(iSlot), &kItem) : SafeBox() && SafeBox()->GetChangeLookItemData(uint32_t(iSlot), &kItem);
		if (!c_bRead)
			return Int(0);
		return UInt(kItem.dwChangeLookVnum);
	}

	PyMethodDef s_akMethods[] =
	{
		{"GetCurrentSafeboxSize",      safeboxGetCurrentSafeboxSize, METH_VARARGS, nullptr},
		{"GetItemID",                  ItemID<false>,                METH_VARARGS, nullptr},
		{"GetItemCount",               ItemCount<false>,             METH_VARARGS, nullptr},
		{"GetItemFlags",               safeboxGetItemFlags,          METH_VARARGS, nullptr},
		{"GetItemRuvakSocket",         Socket<false, false>,         METH_VARARGS, nullptr},
		{"GetItemRuvakSocket_ex",      Socket<false, true>,          METH_VARARGS, nullptr},
		{"GetItemAttribute",           Attribute<false>,             METH_VARARGS, nullptr},
		{"GetItemBlood",               Blood<false>,                 METH_VARARGS, nullptr},
		{"GetMoney",                   safeboxGetMoney,              METH_VARARGS, nullptr},
		{"GetMallItemID",              ItemID<true>,                 METH_VARARGS, nullptr},
		{"GetMallItemCount",           ItemCount<true>,              METH_VARARGS, nullptr},
		{"GetMallItemRuvakSocket",     Socket<true, false>,          METH_VARARGS, nullptr},
		{"GetMallItemRuvakSocket_ex",  Socket<true, true>,           METH_VARARGS, nullptr},
		{"GetMallItemAttribute",       Attribute<true>,              METH_VARARGS, nullptr},
		{"GetMallItemBlood",           Blood<true>,                  METH_VARARGS, nullptr},
		{"GetMallSize",                safeboxGetMallSize,           METH_VARARGS, nullptr},
		{"GetItemChangeLookVnum",      ChangeLook<false>,            METH_VARARGS, nullptr},
		{"GetMallItemChangeLookVnum",  ChangeLook<true>,             METH_VARARGS, nullptr},
		{"GetItemBind",                ItemBind<false>,              METH_VARARGS, nullptr},
		{"GetMallItemBind",            ItemBind<true>,               METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};

	const SConstant c_akConstants[] =
	{
		{"SAFEBOX_SLOT_X_COUNT", CPythonSafeBox::SAFEBOX_SLOT_X_COUNT},
		{"SAFEBOX_SLOT_Y_COUNT", CPythonSafeBox::SAFEBOX_SLOT_Y_COUNT},
		{"SAFEBOX_PAGE_SIZE",    CPythonSafeBox::SAFEBOX_PAGE_SIZE},
	};
}

void InitSafeBoxModule()
{
	InitModuleWithConstants("safebox", s_akMethods, c_akConstants);
}
