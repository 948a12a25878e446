// The `item` script module: the item table through the item manager's selected item, the ground
// items, and the item sounds. The methods that read the table answer for the selected item; those
// taking a vnum select it first (a vnum the table lacks keeps the previous selection). Without any
// selection they raise their message and return None; bad arguments raise the bad-argument error.
#include "game/PythonItemModule.h"

#include "base/Debug.h"
#include "game/GameSwitches.h"
#include "game/ItemData.h"
#include "game/ItemManager.h"
#include "game/PythonItem.h"
#include "game/PythonSkillModule.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "script/AbstractApplication.h"
#include "script/PythonHandles.h"
#include "script/PythonUtils.h"
#include "ui/WindowManager.h"

namespace
{
	// The wording depends on the group of methods: plain reads use the first text, indexed reads
	// the second or the first, and methods taking a vnum mostly the third.
	constexpr const char* c_szNoSelection    = "no selected item data";
	constexpr const char* c_szNotYetSelected = "Not yet select item data";
	constexpr const char* c_szCantFind       = "Can't find select item data";

	// Null both without a manager and without a selection, so callers treat the two alike.
	CItemData* Selected() { return CItemManager::IsInstance() ? CItemManager::Instance().GetSelectedItemDataPointer() : nullptr; }
	// Null while no CPythonItem exists. The methods below test it and then do nothing or answer
	// with a neutral value.
	CPythonItem* Items() { return CPythonItem::InstancePtr(); }

	// Goes through 64 bits, so handles and unsigned 32-bit values such as VIDs and flag masks do
	// not turn negative.
	PyObject* Int(long long ll) { return K4Py_BuildValue("L", ll); }
	// Gives a real Python True or False, where many older-style methods here answer 1 or 0 through
	// Int.
	PyObject* Bool(bool b) { return PyBool_FromLong(b ? 1 : 0); }

	bool GetInt(PyObject* poArgs, int iPos, int* pi) { return __GetTupleIntArgument(poArgs, iPos, pi); }

	// Drops the result of the selection. itemSelectItem calls the manager itself because it needs
	// to know about a failure.
	void Select(int iVnum)
	{
		if (CItemManager::IsInstance())
			CItemManager::Instance().SelectItemData(uint32_t(iVnum));
	}

	// A method on the selected item: fn(item), or the message without a selection.
	template <typename TFunction>
	PyObject* WithSelected(const char* c_szMessage, TFunction fn)
	{
		// The selection is read once and handed on as a reference, so the callbacks need no null
		// test of their own.
		CItemData* pk = Selected();
		if (!pk)
			return K4Py_BuildException("%s", c_szMessage);
		return fn(*pk);
	}

	// A method of one integer argument on the selected item.
	template <typename TFunction>
	PyObject* WithSelectedInt(PyObject* poArgs, const char* c_szMessage, TFunction fn)
	{
		int i = 0;
		// The argument is checked before the selection, so a bad call raises the bad-argument
		// error even when no item is selected.
		if (!GetInt(poArgs, 0, &i))
			return K4Py_BadArgument();
		// Capturing by reference is fine because WithSelected runs the callback before it returns.
		return WithSelected(c_szMessage, [&](CItemData& rk) { return fn(rk, i); });
	}

	// A method of one vnum: the vnum is selected first.
	template <typename TFunction>
	PyObject* WithVnum(PyObject* poArgs, const char* c_szMessage, TFunction fn)
	{
		int iVnum = 0;
		if (!GetInt(poArgs, 0, &iVnum))
			return K4Py_BadArgument();
		// The selection stays changed after the call: a script that asks about another vnum and
		// then calls GetItemName gets the name of that other item.
		Select(iVnum);
		return WithSelected(c_szMessage, fn);
	}

	PyObject* itemSetUseSoundFileName(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		const char* c_szFile = nullptr;
		if (!GetInt(poArgs, 0, &iIndex) || !__GetTupleStringArgument(poArgs, 1, &c_szFile))
			return K4Py_BadArgument();
		// A negative index is dropped before the cast would make it a huge unsigned value. Indices
		// past the end are ignored by CPythonItem itself, and the script gets None in each case.
		if (CPythonItem* pk = Items(); pk && iIndex >= 0)
			pk->SetUseSoundFileName(uint32_t(iIndex), c_szFile);
		return K4Py_BuildNone();
	}

	PyObject* itemSetDropSoundFileName(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		const char* c_szFile = nullptr;
		if (!GetInt(poArgs, 0, &iIndex) || !__GetTupleStringArgument(poArgs, 1, &c_szFile))
			return K4Py_BadArgument();
		// Same index rule as for the use sounds, but the name lands in the table shared by all
		// drops, including items already falling.
		if (CPythonItem* pk = Items(); pk && iIndex >= 0)
			pk->SetDropSoundFileName(uint32_t(iIndex), c_szFile);
		return K4Py_BuildNone();
	}

	PyObject* itemSelectItem(PyObject*, PyObject* poArgs)
	{
		int iVnum = 0;
		if (!GetInt(poArgs, 0, &iVnum))
			return K4Py_BadArgument();
		// Unlike Select, an unknown vnum is logged and item 60001 is selected in its place, so the
		// script goes on with that item and not with the one selected before. No exception is
		// raised.
		if (CItemManager::IsInstance() && !CItemManager::Instance().SelectItemData(uint32_t(iVnum)))
		{
			TraceError("Cannot find item by %d", iVnum);
			CItemManager::Instance().SelectItemData(60001);
		}
		return K4Py_BuildNone();
	}

	PyObject* itemGetItemName(PyObject*, PyObject*)
	{
		// GetName yields plain C text, so -1 is passed where the other text methods pass a size.
		return WithSelected(c_szNoSelection, [](CItemData& rk) { return LegacyTextToPyString(rk.GetName(), -1); });
	}

	PyObject* itemGetItemDescription(PyObject*, PyObject*)
	{
		// The text is converted from the client's legacy encoding; its length is passed along with
		// it.
		return WithSelected(c_szNoSelection, [](CItemData& rk) { return LegacyTextToPyString(rk.GetDescription().c_str(), Py_ssize_t(rk.GetDescription().size())); });
	}

	PyObject* itemGetItemSummary(PyObject*, PyObject*)
	{
		return WithSelected(c_szNoSelection, [](CItemData& rk) { return LegacyTextToPyString(rk.GetSummary().c_str(), Py_ssize_t(rk.GetSummary().size())); });
	}

	// Gives a shared handle: asking twice for the same image returns the same number, and
	// CPythonItem holds the reference. Compare GetIconInstance, which makes a new object per call.
	PyObject* itemGetIconImage(PyObject*, PyObject*)
	{
		return WithSelected(c_szNoSelection, [](CItemData& rk)
		{
			CPythonItem* pk = Items();
			// 0 stands for "no icon", both without a CPythonItem and for an item that has no
			// image.
			return Int(pk ? (long long)pk->GetIconImageHandle(rk.GetIconImage()) : 0);
		});
	}

	PyObject* itemGetIconImageFileName(PyObject*, PyObject*)
	{
		return WithSelected(c_szNoSelection, [](CItemData& rk)
		{
			CGraphicImage* pkImage = rk.GetIconImage();
			// An item without an icon answers "Noname" rather than raising, so scripts can print
			// the result directly.
			return K4Py_BuildValue("s", pkImage ? pkImage->GetFileName() : "Noname");
		});
	}

	PyObject* itemGetItemSize(PyObject*, PyObject*)
	{
		// Returns width and height. The width is fixed at 1 and only the height comes from the
		// item, so a size of 3 gives (1, 3).
		return WithSelected(c_szNoSelection, [](CItemData& rk) { return K4Py_BuildValue("(ii)", 1, int(rk.GetSize())); });
	}

	PyObject* itemGetItemType(PyObject*, PyObject*)    { return WithSelected(c_szNoSelection, [](CItemData& rk) { return Int(rk.GetType()); }); }
	PyObject* itemGetItemSubType(PyObject*, PyObject*) { return WithSelected(c_szNoSelection, [](CItemData& rk) { return Int(rk.GetSubType()); }); }
	PyObject* itemGetIBuyItemPrice(PyObject*, PyObject*)  { return WithSelected(c_szNoSelection, [](CItemData& rk) { return Int(rk.GetIBuyItemPrice()); }); }
	PyObject* itemGetISellItemPrice(PyObject*, PyObject*) { return WithSelected(c_szNoSelection, [](CItemData& rk) { return Int(rk.GetISellItemPrice()); }); }

	// The argument is a mask, not a bit number: ANTIFLAG_SELL is passed as 256. The cast keeps the
	// bit pattern even if the script's integer is negative.
	PyObject* itemIsAntiFlag(PyObject*, PyObject* poArgs)
	{
		return WithSelectedInt(poArgs, c_szNoSelection, [](CItemData& rk, int i) { return Int(rk.IsAntiFlag(uint32_t(i)) ? 1 : 0); });
	}

	// Takes a mask such as ITEM_FLAG_RARE, 32.
	PyObject* itemIsFlag(PyObject*, PyObject* poArgs)
	{
		return WithSelectedInt(poArgs, c_szNoSelection, [](CItemData& rk, int i) { return Int(rk.IsFlag(uint32_t(i)) ? 1 : 0); });
	}

	// Returns the whole mask, so a script can test several bits after one call.
	PyObject* itemGetFlags(PyObject*, PyObject*) { return WithSelected(c_szNoSelection, [](CItemData& rk) { return Int(rk.GetFlags()); }); }

	// Takes a WEARABLE_ mask, for example 16 for WEARABLE_WEAPON.
	PyObject* itemIsWearableFlag(PyObject*, PyObject* poArgs)
	{
		return WithSelectedInt(poArgs, c_szNoSelection, [](CItemData& rk, int i) { return Int(rk.IsWearableFlag(uint32_t(i)) ? 1 : 0); });
	}

	// Tests bit 8 of the item flags. No ITEM_FLAG_ constant for it is registered below, so scripts
	// reach it through this method.
	PyObject* itemIs1GoldItem(PyObject*, PyObject*) { return WithSelected(c_szNoSelection, [](CItemData& rk) { return Int(rk.IsFlag(8) ? 1 : 0); }); }

	PyObject* itemGetLimit(PyObject*, PyObject* poArgs)
	{
		return WithSelectedInt(poArgs, c_szNotYetSelected, [](CItemData& rk, int i)
		{
			SItemLimit kLimit;
			// The range is checked before the cast, since 256 would wrap round to entry 0. A bad
			// index and a limit the item does not have both give None, so scripts must test for
			// None before unpacking the pair.
			if (i < 0 || i > 255 || !rk.GetLimit(uint8_t(i), &kLimit))
				return K4Py_BuildNone();
			return K4Py_BuildValue("(ii)", int(kLimit.bType), int(kLimit.lValue));
		});
	}

	PyObject* itemGetAffect(PyObject*, PyObject* poArgs)
	{
		return WithSelectedInt(poArgs, c_szNotYetSelected, [](CItemData& rk, int i)
		{
			SItemApply kApply;
			// Same rule as in GetLimit: an index outside a byte or without an entry gives None.
			if (i < 0 || i > 255 || !rk.GetApply(uint8_t(i), &kApply))
				return K4Py_BuildNone();
			// Widened to 64 bits before the subtraction, so a very low stored value cannot
			// overflow.
			long long llValue = kApply.lValue;
			// Apply type 7 is attack speed. For weapon subtypes 3 and 12 the value shown is
			// lowered by the current two-handed decrease: with a decrease of 10, a stored 30 is
			// reported as 20. Other applies pass through unchanged, and the item data itself is
			// not altered.
			if (kApply.bType == 7 && rk.GetType() == ITEM_TYPE_WEAPON && (rk.GetSubType() == 3 || rk.GetSubType() == 12))
				llValue -= GetTwoHandedWeaponAttSpeedDecreaseValue();
			return K4Py_BuildValue("(iL)", int(kApply.bType), llValue);
		});
	}

	PyObject* itemGetValue(PyObject*, PyObject* poArgs)
	{
		// An index outside a byte gives 0, which a script cannot tell from a stored 0.
		return WithSelectedInt(poArgs, c_szNotYetSelected, [](CItemData& rk, int i) { return Int(i < 0 || i > 255 ? 0 : rk.GetValue(uint8_t(i))); });
	}

	PyObject* itemGetSocket(PyObject*, PyObject* poArgs)
	{
		// Here an index outside a byte gives -1, not the 0 that GetValue uses.
		return WithSelectedInt(poArgs, c_szNotYetSelected, [](CItemData& rk, int i) { return Int(i < 0 || i > 255 ? -1 : rk.GetSocket(uint8_t(i))); });
	}

	// Creates a new image instance on each call and gives the script a handle to it. The script
	// owns it and must hand it back to DeleteIconInstance.
	PyObject* itemGetIconInstance(PyObject*, PyObject*)
	{
		return WithSelected(c_szNotYetSelected, [](CItemData& rk)
		{
			CGraphicImage* pkImage = rk.GetIconImage();
			// Checked before the instance is created, so the failing path leaves nothing to free.
			// The message carries the vnum of the selected item.
			if (!pkImage)
				return K4Py_BuildException("Cannot get icon image by %d", int(rk.GetIndex()));
			CGraphicImageInstance* pkInstance = CGraphicImageInstance::New();
			pkInstance->SetImage(pkImage);
			// The handle is registered as an image instance, a different kind from the image
			// resource handle that GetIconImage returns.
			return Int((long long)RegisterScriptHandle(SCRIPT_HANDLE_IMAGE, pkInstance));
		});
	}

	// Selects the given vnum and returns the item's use type as text.
	PyObject* itemGetUseType(PyObject*, PyObject* poArgs)
	{
		return WithVnum(poArgs, c_szCantFind, [](CItemData& rk) { return K4Py_BuildValue("s", rk.GetUseTypeString()); });
	}

	PyObject* itemDeleteIconInstance(PyObject*, PyObject* poArgs)
	{
		uint64_t qwHandle = 0;
		// Read through the handle helper because handles are 64 bits wide and an int would cut
		// them.
		if (!__GetTupleHandleArgument(poArgs, 0, &qwHandle))
			return K4Py_BadArgument();
		// The handle is looked up rather than trusted as a pointer. A stale or foreign number,
		// such as one already deleted, is only logged, and the script still gets None.
		if (!DeleteScriptIconInstance(qwHandle))
			TraceError("item.DeleteIconInstance: %llu is no live icon instance; nothing is freed", (unsigned long long)qwHandle);
		return K4Py_BuildNone();
	}

	// Takes a vnum, despite its name. Only weapons and armour count; types such as belt, ring and
	// costume answer 0.
	PyObject* itemIsEquipmentVID(PyObject*, PyObject* poArgs)
	{
		return WithVnum(poArgs, c_szNotYetSelected, [](CItemData& rk) { return Int(rk.GetType() == ITEM_TYPE_WEAPON || rk.GetType() == ITEM_TYPE_ARMOR ? 1 : 0); });
	}

	// Subtype 2 of the use type, registered below as USE_TUNING.
	PyObject* itemIsRefineScroll(PyObject*, PyObject* poArgs)
	{
		return WithVnum(poArgs, c_szCantFind, [](CItemData& rk) { return Int(rk.GetType() == ITEM_TYPE_USE && rk.GetSubType() == 2 ? 1 : 0); });
	}

	// Subtype 14 of the use type, registered below as USE_DETACHMENT.
	PyObject* itemIsDetachScroll(PyObject*, PyObject* poArgs)
	{
		return WithVnum(poArgs, c_szCantFind, [](CItemData& rk) { return Int(rk.GetType() == ITEM_TYPE_USE && rk.GetSubType() == 14 ? 1 : 0); });
	}

	// Only the treasure key type matches; the subtype is not looked at.
	PyObject* itemIsKey(PyObject*, PyObject* poArgs)
	{
		return WithVnum(poArgs, c_szCantFind, [](CItemData& rk) { return Int(rk.GetType() == ITEM_TYPE_TREASURE_KEY ? 1 : 0); });
	}

	PyObject* itemIsRuvak(PyObject*, PyObject* poArgs)
	{
		return WithVnum(poArgs, c_szCantFind, [](CItemData& rk) { return Int(rk.GetType() == ITEM_TYPE_RUVAK ? 1 : 0); });
	}

	// Allows the use and quest types with any subtype. Others, ITEM_TYPE_AUTOUSE among them,
	// answer 0.
	PyObject* itemCanAddToQuickSlotItem(PyObject*, PyObject* poArgs)
	{
		return WithVnum(poArgs, c_szCantFind, [](CItemData& rk) { return Int(rk.GetType() == ITEM_TYPE_USE || rk.GetType() == ITEM_TYPE_QUEST ? 1 : 0); });
	}

	PyObject* itemUpdate(PyObject*, PyObject*)
	{
		// The labels are picked in UI pixels; the application answers client pixels.
		SScreenPoint kPoint;
		// Converts only when the application could give a cursor position; without a window
		// manager the client pixels are used as they are.
		if (IAbstractApplication::IsInstance() && IAbstractApplication::Instance().GetCursorPosition(&kPoint))
			if (UI::CWindowManager* pkManager = UI::CWindowManager::InstancePtr())
				pkManager->ClientToScreen(&kPoint.iX, &kPoint.iY);
		// Advances the falls and works out the picked item, so it has to run before Pick if the
		// answer is to match the present cursor.
		if (CPythonItem* pk = Items())
			pk->Update(kPoint.iX, kPoint.iY);
		return K4Py_BuildNone();
	}

	PyObject* itemRender(PyObject*, PyObject*)
	{
		// Draws only. Movement and picking belong to Update, so a frame without it shows the items
		// where they were.
		if (CPythonItem* pk = Items())
			pk->Render();
		return K4Py_BuildNone();
	}

	PyObject* itemCreateItem(PyObject*, PyObject* poArgs)
	{
		// Falling is the default: a call with five arguments drops the item.
		int iVID = 0, iVnum = 0, iDrop = 1;
		float x = 0.0f, y = 0.0f, z = 0.0f;
		if (!GetInt(poArgs, 0, &iVID) || !GetInt(poArgs, 1, &iVnum) || !__GetTupleFloatArgument(poArgs, 2, &x) ||
		    !__GetTupleFloatArgument(poArgs, 3, &y) || !__GetTupleFloatArgument(poArgs, 4, &z))
			return K4Py_BadArgument();
		// The sixth argument is optional, but if given it must be an integer; a wrong type is an
		// error and does not fall back to the default.
		if (PyTuple_Size(poArgs) > 5 && !GetInt(poArgs, 5, &iDrop))
			return K4Py_BadArgument();
		// CreateItem casts x and y to integers for the terrain lookup, which is undefined for NaN
		// and infinity, so such values are refused here.
		if (!IsFiniteFloat(x) || !IsFiniteFloat(y) || !IsFiniteFloat(z))
			return K4Py_BadArgument();
		// The position is in server coordinates, as CreateItem negates y itself. z matters only
		// when the last argument is 0, because a falling item takes its height from the terrain.
		if (CPythonItem* pk = Items())
			pk->CreateItem(uint32_t(iVID), uint32_t(iVnum), x, y, z, iDrop != 0);
		return K4Py_BuildNone();
	}

	PyObject* itemDeleteItem(PyObject*, PyObject* poArgs)
	{
		int iVID = 0;
		if (!GetInt(poArgs, 0, &iVID))
			return K4Py_BadArgument();
		// Deleting an unknown VID does nothing, so scripts may repeat the call.
		if (CPythonItem* pk = Items())
			pk->DeleteItem(uint32_t(iVID));
		return K4Py_BuildNone();
	}

	PyObject* itemPick(PyObject*, PyObject*)
	{
		uint32_t dwVID = 0;
		CPythonItem* pk = Items();
		// Reports what the last Update found and does no hit test of its own.
		if (pk && pk->GetPickedItemID(&dwVID))
			return Int(dwVID);
		// -1 cannot clash with a VID, because VIDs are returned as unsigned values.
		return Int(-1);
	}

	PyObject* itemLoadItemTable(PyObject*, PyObject* poArgs)
	{
		const char* c_szFile = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFile))
			return K4Py_BadArgument();
		if (CItemManager::IsInstance())
			CItemManager::Instance().LoadItemTable(c_szFile);
		return K4Py_BuildNone();
	}

	PyObject* itemGetItemNameMap(PyObject*, PyObject*)
	{
		// A new reference, which passes to the caller on success and must be dropped on the
		// failing path below.
		PyObject* poDict = PyDict_New();
		if (!poDict)
			return K4Py_BuildException("PyDict_New failed");
		// Without a manager the script gets an empty dictionary, so it can loop over the result
		// without a test.
		if (!CItemManager::IsInstance())
			return poDict;
		CItemManager::TItemNameMap kNames;
		// Filled into a local map first, so the loop below works on its own data while Python
		// objects are being made.
		CItemManager::Instance().GetItemNameMap(&kNames);
		for (const auto& c_rkPair : kNames)
		{
			PyObject* poKey = PyLong_FromUnsignedLong(c_rkPair.first);
			PyObject* poName = LegacyTextToPyString(c_rkPair.second.c_str(), Py_ssize_t(c_rkPair.second.size()));
			// The short circuit skips the insertion if either object could not be made, since
			// PyDict_SetItem needs both.
			const bool c_bSet = poKey && poName && PyDict_SetItem(poDict, poKey, poName) == 0;
			// PyDict_SetItem takes references of its own, so ours are dropped whether it worked or
			// not. The X forms accept a null left by a failed conversion.
			Py_XDECREF(poKey);
			Py_XDECREF(poName);
			if (!c_bSet)
			{
				// A half-filled dictionary is thrown away. Returning nullptr tells Python to raise
				// the error that the failed call has set.
				Py_DECREF(poDict);
				return nullptr;
			}
		}
		return poDict;
	}

	PyObject* itemGetItemNameByVnum(PyObject*, PyObject* poArgs)
	{
		int iVnum = 0;
		if (!GetInt(poArgs, 0, &iVnum))
			return K4Py_BadArgument();
		CItemData* pk = nullptr;
		// Goes straight to the table without calling SelectItemData, which makes it the method for
		// reading another item's name in passing. An unknown vnum gives None, not an exception.
		if (!CItemManager::IsInstance() || !CItemManager::Instance().GetItemDataPointer(uint32_t(iVnum), &pk))
			return K4Py_BuildNone();
		return LegacyTextToPyString(pk->GetName(), -1);
	}

	PyObject* itemIsPossibleChangeLookLeft(PyObject*, PyObject* poArgs)
	{
		// No second item is passed, so CPythonPlayer decides about this one; without a player
		// object the answer is False.
		return WithVnum(poArgs, c_szCantFind, [](CItemData& rk) { return Bool(CPythonItem::IsPossibleChangeLook(&rk, nullptr)); });
	}

	PyObject* itemIsPossibleChangeLookRight(PyObject*, PyObject* poArgs)
	{
		int iFirst = 0, iSecond = 0;
		if (!GetInt(poArgs, 0, &iFirst) || !GetInt(poArgs, 1, &iSecond))
			return K4Py_BadArgument();
		Select(iFirst);
		// The first pointer is fetched before the second Select replaces the selection; fetched
		// later, both would name the same item. Afterwards the second vnum stays selected.
		CItemData* pkFirst = Selected();
		Select(iSecond);
		CItemData* pkSecond = Selected();
		// With no selection at all the first pointer is null and the answer is False; no exception
		// is raised, unlike in the WithVnum methods.
		return Bool(CPythonItem::IsPossibleChangeLook(pkFirst, pkSecond));
	}

	PyObject* itemIsChangeLookFreePassYangItem(PyObject*, PyObject* poArgs)
	{
		int iVnum = 0;
		if (!GetInt(poArgs, 0, &iVnum))
			return K4Py_BadArgument();
		// A plain comparison with two fixed vnums: the table is not needed, so the selection is
		// left as it was.
		return Bool(CPythonItem::IsChangeLookFreePassYangItem(uint32_t(iVnum)));
	}

	PyObject* itemIsChangeLookClearScroll(PyObject*, PyObject* poArgs)
	{
		// Tests the index of the selected item, so the vnum goes through the selection first,
		// unlike in the method above.
		return WithVnum(poArgs, c_szCantFind, [](CItemData& rk) { return Bool(CPythonItem::IsChangeLookClearScroll(rk.GetIndex())); });
	}

	// Python keeps pointers into this array, so it must live as long as the module; the row of
	// nulls marks its end. The functions that take no arguments are METH_VARARGS too and ignore
	// whatever is passed.
	PyMethodDef s_akMethods[] = {
		{"SetUseSoundFileName",          itemSetUseSoundFileName,          METH_VARARGS, nullptr},
		{"SetDropSoundFileName",         itemSetDropSoundFileName,         METH_VARARGS, nullptr},
		{"SelectItem",                   itemSelectItem,                   METH_VARARGS, nullptr},
		{"GetItemName",                  itemGetItemName,                  METH_VARARGS, nullptr},
		{"GetItemDescription",           itemGetItemDescription,           METH_VARARGS, nullptr},
		{"GetItemSummary",               itemGetItemSummary,               METH_VARARGS, nullptr},
		{"GetIconImage",                 itemGetIconImage,                 METH_VARARGS, nullptr},
		{"GetIconImageFileName",         itemGetIconImageFileName,         METH_VARARGS, nullptr},
		{"GetItemSize",                  itemGetItemSize,                  METH_VARARGS, nullptr},
		{"GetItemType",                  itemGetItemType,                  METH_VARARGS, nullptr},
		{"GetItemSubType",               itemGetItemSubType,               METH_VARARGS, nullptr},
		{"GetIBuyItemPrice",             itemGetIBuyItemPrice,             METH_VARARGS, nullptr},
		{"GetISellItemPrice",            itemGetISellItemPrice,            METH_VARARGS, nullptr},
		{"IsAntiFlag",                   itemIsAntiFlag,                   METH_VARARGS, nullptr},
		{"IsFlag",                       itemIsFlag,                       METH_VARARGS, nullptr},
		{"GetFlags",                     itemGetFlags,                     METH_VARARGS, nullptr},
		{"IsWearableFlag",               itemIsWearableFlag,               METH_VARARGS, nullptr},
		{"Is1GoldItem",                  itemIs1GoldItem,                  METH_VARARGS, nullptr},
		{"GetLimit",                     itemGetLimit,                     METH_VARARGS, nullptr},
		{"GetAffect",                    itemGetAffect,                    METH_VARARGS, nullptr},
		{"GetValue",                     itemGetValue,                     METH_VARARGS, nullptr},
		{"GetSocket",                    itemGetSocket,                    METH_VARARGS, nullptr},
		{"GetIconInstance",              itemGetIconInstance,              METH_VARARGS, nullptr},
		{"GetUseType",                   itemGetUseType,                   METH_VARARGS, nullptr},
		{"DeleteIconInstance",           itemDeleteIconInstance,           METH_VARARGS, nullptr},
		{"IsEquipmentVID",               itemIsEquipmentVID,               METH_VARARGS, nullptr},
		{"IsRefineScroll",               itemIsRefineScroll,               METH_VARARGS, nullptr},
		{"IsDetachScroll",               itemIsDetachScroll,               METH_VARARGS, nullptr},
		{"IsKey",                        itemIsKey,                        METH_VARARGS, nullptr},
		{"IsRuvak",                      itemIsRuvak,                      METH_VARARGS, nullptr},
		{"CanAddToQuickSlotItem",        itemCanAddToQuickSlotItem,        METH_VARARGS, nullptr},
		{"Update",                       itemUpdate,                       METH_VARARGS, nullptr},
		{"Render",                       itemRender,                       METH_VARARGS, nullptr},
		{"CreateItem",                   itemCreateItem,                   METH_VARARGS, nullptr},
		{"DeleteItem",                   itemDeleteItem,                   METH_VARARGS, nullptr},
		{"Pick",                         itemPick,                         METH_VARARGS, nullptr},
		{"LoadItemTable",                itemLoadItemTable,                METH_VARARGS, nullptr},
		{"GetItemNameMap",               itemGetItemNameMap,               METH_VARARGS, nullptr},
		{"GetItemNameByVnum",            itemGetItemNameByVnum,            METH_VARARGS, nullptr},
		{"IsPossibleChangeLookLeft",     itemIsPossibleChangeLookLeft,     METH_VARARGS, nullptr},
		{"IsPossibleChangeLookRight",    itemIsPossibleChangeLookRight,    METH_VARARGS, nullptr},
		{"IsChangeLookFreePassYangItem", itemIsChangeLookFreePassYangItem, METH_VARARGS, nullptr},
		{"IsChangeLookClearScroll",      itemIsChangeLookClearScroll,      METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};

	// One name and value for the module. The sound constants repeat the enums of CPythonItem,
	// where they index arrays, so a change there must be made here as well. Ranges give an
	// exclusive end: costume slots start at 289 and count 3, so the end is 292, which is already
	// EQUIPMENT_RING1; belt slots run from 332 for 16, to 348.
	struct SItemConstant
	{
		const char* c_szName;
		// A long, as PyModule_AddIntConstant expects.
		long        lValue;
	};

	// The constants in their registration order (a few names repeat a value or a name).
	const SItemConstant c_akConstants[] = {
	{"USESOUND_ACCESSORY", 5},
	{"USESOUND_ARMOR", 2},
	{"USESOUND_BOW", 4},
	{"USESOUND_DEFAULT", 1},
	{"USESOUND_WEAPON", 3},
	{"USESOUND_POTION", 6},
	{"USESOUND_PORTAL", 7},
	{"DROPSOUND_ACCESSORY", 4},
	{"DROPSOUND_ARMOR", 1},
	{"DROPSOUND_BOW", 3},
	{"DROPSOUND_DEFAULT", 0},
	{"DROPSOUND_WEAPON", 2},
	{"EQUIPMENT_COUNT", 12},
	{"EQUIPMENT_HEAD", 271},
	{"EQUIPMENT_BODY", 270},
	{"EQUIPMENT_WEAPON", 274},
	{"EQUIPMENT_WRIST", 273},
	{"EQUIPMENT_SHOES", 272},
	{"EQUIPMENT_NECK", 275},
	{"EQUIPMENT_EAR", 276},
	{"EQUIPMENT_UNIQUE1", 277},
	{"EQUIPMENT_UNIQUE2", 278},
	{"EQUIPMENT_ARROW", 279},
	{"EQUIPMENT_RING1", 292},
	{"EQUIPMENT_RING2", 293},
	{"EQUIPMENT_BELT", 294},
	{"ITEM_TYPE_NONE", 0},
	{"ITEM_TYPE_WEAPON", 1},
	{"ITEM_TYPE_ARMOR", 2},
	{"ITEM_TYPE_USE", 3},
	{"ITEM_TYPE_AUTOUSE", 4},
	{"ITEM_TYPE_MATERIAL", 5},
	{"ITEM_TYPE_SPECIAL", 6},
	{"ITEM_TYPE_TOOL", 7},
	{"ITEM_TYPE_LOTTERY", 8},
	{"ITEM_TYPE_ELK", 9},
	{"ITEM_TYPE_RUVAK", 10},
	{"ITEM_TYPE_CONTAINER", 11},
	{"ITEM_TYPE_FISH", 12},
	{"ITEM_TYPE_ROD", 13},
	{"ITEM_TYPE_RESOURCE", 14},
	{"ITEM_TYPE_CAMPFIRE", 15},
	{"ITEM_TYPE_UNIQUE", 16},
	{"ITEM_TYPE_SKILLBOOK", 17},
	{"ITEM_TYPE_QUEST", 18},
	{"ITEM_TYPE_POLYMORPH", 19},
	{"ITEM_TYPE_TREASURE_BOX", 20},
	{"ITEM_TYPE_TREASURE_KEY", 21},
	{"ITEM_TYPE_PICK", 24},
	{"ITEM_TYPE_BLEND", 27},
	{"ITEM_TYPE_DS", 29},
	{"ITEM_TYPE_SPECIAL_DS", 30},
	{"ITEM_TYPE_RING", 33},
	{"ITEM_TYPE_BELT", 34},
	{"ITEM_TYPE_GIFTBOX", 23},
	{"ITEM_TYPE_COSTUME", 28},
	{"COSTUME_TYPE_BODY", 0},
	{"COSTUME_TYPE_HAIR", 1},
	{"COSTUME_TYPE_WEAPON_SWORD", 9},
	{"COSTUME_TYPE_WEAPON_DAGGER", 10},
	{"COSTUME_TYPE_WEAPON_BOW", 11},
	{"COSTUME_TYPE_WEAPON_TWOHAND", 12},
	{"COSTUME_TYPE_WEAPON_BELL", 13},
	{"COSTUME_TYPE_WEAPON_FAN", 14},
	{"COSTUME_SLOT_START", 289},
	{"COSTUME_SLOT_COUNT", 3},
	{"COSTUME_SLOT_BODY", 289},
	{"COSTUME_SLOT_HAIR", 290},
	{"COSTUME_SLOT_END", 292},
	{"BELT_INVENTORY_SLOT_START", 332},
	{"BELT_INVENTORY_SLOT_COUNT", 16},
	{"BELT_INVENTORY_SLOT_END", 348},
	{"WEAPON_SWORD", 0},
	{"WEAPON_DAGGER", 1},
	{"WEAPON_BOW", 2},
	{"WEAPON_TWO_HANDED", 3},
	{"WEAPON_BELL", 4},
	{"WEAPON_FAN", 5},
	{"WEAPON_ARROW", 6},
	{"WEAPON_NUM_TYPES", 7},
	{"USE_POTION", 0},
	{"USE_TALISMAN", 1},
	{"USE_TUNING", 2},
	{"USE_MOVE", 3},
	{"USE_TREASURE_BOX", 4},
	{"USE_MONEYBAG", 5},
	{"USE_BAIT", 6},
	{"USE_ABILITY_UP", 7},
	{"USE_AFFECT", 8},
	{"USE_CREATE_STONE", 9},
	{"USE_SPECIAL", 10},
	{"USE_POTION_NODELAY", 11},
	{"USE_CLEAR", 12},
	{"USE_INVISIBILITY", 13},
	{"USE_DETACHMENT", 14},
	{"USE_TIME_CHARGE_PER", 27},
	{"USE_TIME_CHARGE_FIX", 28},
	{"MATERIAL_DS_REFINE_NORMAL", 5},
	{"MATERIAL_DS_REFINE_BLESSED", 6},
	{"MATERIAL_DS_REFINE_HOLLY", 7},
	{"DS_SLOT1", 0},
	{"DS_SLOT2", 1},
	{"DS_SLOT3", 2},
	{"DS_SLOT4", 3},
	{"DS_SLOT5", 4},
	{"DS_SLOT6", 5},
	{"USE_CLEAN_SOCKET", 17},
	{"ITEM_TYPE_SKILLFORGET", 22},
	{"MATERIAL_LEATHER", 0},
	{"RUVAK_NORMAL", 0},
	{"RUVAK_GOLD", 1},
	{"LIMIT_NONE", 0},
	{"LIMIT_LEVEL", 1},
	{"LIMIT_STR", 2},
	{"LIMIT_DEX", 3},
	{"LIMIT_INT", 4},
	{"LIMIT_CON", 5},
	{"LIMIT_PCBANG", 6},
	{"LIMIT_REAL_TIME", 7},
	{"LIMIT_REAL_TIME_START_FIRST_USE", 8},
	{"LIMIT_TIMER_BASED_ON_WEAR", 9},
	{"LIMIT_TYPE_MAX_NUM", 10},
	{"LIMIT_MAX_NUM", 2},
	{"ITEM_ANTIFLAG_FEMALE", 1},
	{"ITEM_ANTIFLAG_MALE", 2},
	{"ITEM_ANTIFLAG_WARRIOR", 4},
	{"ITEM_ANTIFLAG_ASSASSIN", 8},
	{"ITEM_ANTIFLAG_SURA", 16},
	{"ITEM_ANTIFLAG_SHAMAN", 32},
	{"ITEM_ANTIFLAG_GET", 64},
	{"ITEM_ANTIFLAG_DROP", 128},
	{"ITEM_ANTIFLAG_SELL", 256},
	{"ITEM_ANTIFLAG_EMPIRE_A", 512},
	{"ITEM_ANTIFLAG_EMPIRE_B", 1024},
	{"ITEM_ANTIFLAG_EMPIRE_R", 2048},
	{"ITEM_ANTIFLAG_SAVE", 4096},
	{"ITEM_ANTIFLAG_GIVE", 8192},
	{"ITEM_ANTIFLAG_PKDROP", 16384},
	{"ITEM_ANTIFLAG_STACK", 32768},
	{"ITEM_ANTIFLAG_MYSHOP", 65536},
	{"ITEM_ANTIFLAG_SAFEBOX", 131072},
	{"USE_BIND", 25},
	{"USE_UNBIND", 26},
	{"ANTIFLAG_BIND", 262144},
	{"ITEM_ANTIFLAG_BIND", 262144},
	{"ITEM_FLAG_RARE", 32},
	{"ITEM_FLAG_UNIQUE", 64},
	{"ITEM_FLAG_CONFIRM_WHEN_USE", 512},
	{"ANTIFLAG_FEMALE", 1},
	{"ANTIFLAG_MALE", 2},
	{"ANTIFLAG_WARRIOR", 4},
	{"ANTIFLAG_ASSASSIN", 8},
	{"ANTIFLAG_SURA", 16},
	{"ANTIFLAG_SHAMAN", 32},
	{"ANTIFLAG_GET", 64},
	{"ANTIFLAG_DROP", 128},
	{"ANTIFLAG_SELL", 256},
	{"ANTIFLAG_EMPIRE_A", 512},
	{"ANTIFLAG_EMPIRE_B", 1024},
	{"ANTIFLAG_EMPIRE_R", 2048},
	{"ANTIFLAG_SAVE", 4096},
	{"ANTIFLAG_GIVE", 8192},
	{"ANTIFLAG_PKDROP", 16384},
	{"ANTIFLAG_STACK", 32768},
	{"ANTIFLAG_MYSHOP", 65536},
	{"WEARABLE_BODY", 1},
	{"WEARABLE_HEAD", 2},
	{"WEARABLE_FOOTS", 4},
	{"WEARABLE_WRIST", 8},
	{"WEARABLE_WEAPON", 16},
	{"WEARABLE_NECK", 32},
	{"WEARABLE_EAR", 64},
	{"WEARABLE_UNIQUE", 128},
	{"WEARABLE_SHIELD", 256},
	{"WEARABLE_ARROW", 512},
	{"ARMOR_BODY", 0},
	{"ARMOR_HEAD", 1},
	{"ARMOR_SHIELD", 2},
	{"ARMOR_WRIST", 3},
	{"ARMOR_FOOTS", 4},
	{"ARMOR_NECK", 5},
	{"ARMOR_EAR", 6},
	{"ITEM_APPLY_MAX_NUM", 3},
	{"ITEM_SOCKET_MAX_NUM", 3},
	{"APPLY_NONE", 0},
	{"APPLY_STR", 5},
	{"APPLY_DEX", 6},
	{"APPLY_CON", 3},
	{"APPLY_INT", 4},
	{"APPLY_MAX_HP", 1},
	{"APPLY_MAX_SP", 2},
	{"APPLY_HP_REGEN", 10},
	{"APPLY_SP_REGEN", 11},
	{"APPLY_DEF_GRADE_BONUS", 54},
	{"APPLY_ATT_GRADE_BONUS", 53},
	{"APPLY_ATT_SPEED", 7},
	{"APPLY_MOV_SPEED", 8},
	{"APPLY_CAST_SPEED", 9},
	{"APPLY_MAGIC_ATT_GRADE", 55},
	{"APPLY_MAGIC_DEF_GRADE", 56},
	{"APPLY_SKILL", 51},
	{"APPLY_ATTBONUS_ANIMAL", 18},
	{"APPLY_ATTBONUS_UNDEAD", 21},
	{"APPLY_ATTBONUS_DEVIL", 22},
	{"APPLY_ATTBONUS_HUMAN", 17},
	{"APPLY_BOW_DISTANCE", 52},
	{"APPLY_RESIST_BOW", 34},
	{"APPLY_RESIST_FIRE", 35},
	{"APPLY_RESIST_ELEC", 36},
	{"APPLY_RESIST_MAGIC", 37},
	{"APPLY_POISON_PCT", 12},
	{"APPLY_SLOW_PCT", 14},
	{"APPLY_STUN_PCT", 13},
	{"APPLY_CRITICAL_PCT", 15},
	{"APPLY_PENETRATE_PCT", 16},
	{"APPLY_ATTBONUS_ORC", 19},
	{"APPLY_ATTBONUS_MILGYO", 20},
	{"APPLY_ATTBONUS_UNDEAD", 21},
	{"APPLY_ATTBONUS_DEVIL", 22},
	{"APPLY_STEAL_HP", 23},
	{"APPLY_STEAL_SP", 24},
	{"APPLY_MANA_BURN_PCT", 25},
	{"APPLY_DAMAGE_SP_RECOVER", 26},
	{"APPLY_BLOCK", 27},
	{"APPLY_DODGE", 28},
	{"APPLY_RESIST_SWORD", 29},
	{"APPLY_RESIST_TWOHAND", 30},
	{"APPLY_RESIST_DAGGER", 31},
	{"APPLY_RESIST_BELL", 32},
	{"APPLY_RESIST_FAN", 33},
	{"APPLY_RESIST_WIND", 38},
	{"APPLY_REFLECT_MELEE", 39},
	{"APPLY_REFLECT_CURSE", 40},
	{"APPLY_POISON_REDUCE", 41},
	{"APPLY_KILL_SP_RECOVER", 42},
	{"APPLY_EXP_DOUBLE_BONUS", 43},
	{"APPLY_GOLD_DOUBLE_BONUS", 44},
	{"APPLY_ITEM_DROP_BONUS", 45},
	{"APPLY_POTION_BONUS", 46},
	{"APPLY_KILL_HP_RECOVER", 47},
	{"APPLY_IMMUNE_STUN", 48},
	{"APPLY_IMMUNE_SLOW", 49},
	{"APPLY_IMMUNE_FALL", 50},
	{"APPLY_MAX_STAMINA", 58},
	{"APPLY_ATTBONUS_WARRIOR", 59},
	{"APPLY_ATTBONUS_ASSASSIN", 60},
	{"APPLY_ATTBONUS_SURA", 61},
	{"APPLY_ATTBONUS_SHAMAN", 62},
	{"APPLY_ATTBONUS_MONSTER", 63},
	{"APPLY_MALL_ATTBONUS", 64},
	{"APPLY_MALL_DEFBONUS", 65},
	{"APPLY_MALL_EXPBONUS", 66},
	{"APPLY_MALL_ITEMBONUS", 67},
	{"APPLY_MALL_GOLDBONUS", 68},
	{"APPLY_MAX_HP_PCT", 69},
	{"APPLY_MAX_SP_PCT", 70},
	{"APPLY_SKILL_DAMAGE_BONUS", 71},
	{"APPLY_NORMAL_HIT_DAMAGE_BONUS", 72},
	{"APPLY_SKILL_DEFEND_BONUS", 73},
	{"APPLY_NORMAL_HIT_DEFEND_BONUS", 74},
	{"APPLY_PC_BANG_EXP_BONUS", 76},
	{"APPLY_PC_BANG_DROP_BONUS", 77},
	{"APPLY_RESIST_WARRIOR", 78},
	{"APPLY_RESIST_ASSASSIN", 79},
	{"APPLY_RESIST_SURA", 80},
	{"APPLY_RESIST_SHAMAN", 81},
	{"APPLY_ENERGY", 82},
	{"APPLY_COSTUME_ATTR_BONUS", 84},
	{"APPLY_MAGIC_ATTBONUS_PER", 85},
	{"APPLY_MELEE_MAGIC_ATTBONUS_PER", 86},
	{"APPLY_RESIST_ICE", 87},
	{"APPLY_RESIST_EARTH", 88},
	{"APPLY_RESIST_DARK", 89},
	{"APPLY_ANTI_CRITICAL_PCT", 90},
	{"APPLY_ANTI_PENETRATE_PCT", 91},
	};
}

// Creates the module and fills in its constants. Python must already be running, since both steps
// call into it.
void InitItemModule()
{
	PyObject* poModule = K4Py_InitModule("item", s_akMethods);
	// Without a module there is nothing to attach the constants to.
	if (!poModule)
		return;
	// Added in array order. A name listed twice is simply set again, and since the repeated ones
	// carry equal values, such as APPLY_ATTBONUS_UNDEAD with 21, the order does not affect the
	// result.
	for (const SItemConstant& c_rk : c_akConstants)
		PyModule_AddIntConstant(poModule, c_rk.c_szName, c_rk.lValue);
}
