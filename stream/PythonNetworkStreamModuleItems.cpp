// The net module's item methods and net.Warp.
#include "stream/PythonNetworkStreamModuleItems.h"
#include "stream/PythonNetworkStreamModule.h"
#include "stream/PythonNetworkStream.h"

namespace
{
	// The window used when the script gives a cell alone.
	enum { INVENTORY = 1 };

	// Null when no stream exists; the methods then send nothing but still validate their
	// arguments.
	CPythonNetworkStream* Stream()
	{
		return CPythonNetworkStream::IsInstance() ? &CPythonNetworkStream::Instance() : nullptr;
	}

	// One item position at iFirst: a cell of the inventory (short form) or a window and a cell.
	bool ReadPosition(PyObject* poArgs, int iFirst, bool bLong, uint8_t* pbyWindow, uint16_t* pwCell)
	{
		*pbyWindow = INVENTORY;
		// The short form takes one argument and leaves the window at INVENTORY, the long form
		// takes two. From index 0, (5) gives window 1, cell 5, and (2, 5) gives window 2, cell 5.
		// On failure the outputs may be partly written, so callers must not use them.
		if (!bLong)
			return __GetTupleWordArgument(poArgs, iFirst, pwCell);
		return __GetTupleByteArgument(poArgs, iFirst, pbyWindow) && __GetTupleWordArgument(poArgs, iFirst + 1, pwCell);
	}

	// A method of a cell alone, or a window and a cell.
	template <bool (CPythonNetworkStream::*pfnSend)(uint8_t, uint16_t)>
	PyObject* SendPosition(PyObject* poArgs)
	{
		const int c_iCount = NetArgumentCount(poArgs);
		uint8_t   byWindow = 0;
		uint16_t  wCell = 0;
		// The count picks the form, so any other count is refused before a position is read.
		// NetArgumentCount gives 0 for something that is not a tuple, which is refused too.
		if ((c_iCount != 1 && c_iCount != 2) || !ReadPosition(poArgs, 0, c_iCount == 2, &byWindow, &wCell))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			(pk->*pfnSend)(byWindow, wCell);
		return K4Py_BuildNone();
	}

	// A method of an inventory cell only.
	template <bool (CPythonNetworkStream::*pfnSend)(uint8_t, uint16_t)>
	PyObject* SendInventoryCell(PyObject* poArgs)
	{
		uint16_t wCell = 0;
		// The count is not checked and only the first argument is read, so there is no long form:
		// the window is fixed to INVENTORY.
		if (!__GetTupleWordArgument(poArgs, 0, &wCell))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			(pk->*pfnSend)(INVENTORY, wCell);
		return K4Py_BuildNone();
	}
}

namespace netitems
{
	// 1 when the map holding (x, y) loaded and the centre moved there; 0 otherwise.
	PyObject* Warp(PyObject*, PyObject* poArgs)
	{
		int iX = 0, iY = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iX) || !__GetTupleIntArgument(poArgs, 1, &iY))
			return K4Py_BuildException();
		CPythonNetworkStream* pk = Stream();
		// A missing stream gives 0, the same answer as a failed warp.
		return Py_BuildValue("i", pk && pk->__WarpToPosition(iX, iY) ? 1 : 0);
	}

	PyObject* SendItemUsePacket(PyObject*, PyObject* poArgs) { return SendPosition<&CPythonNetworkStream::SendItemUsePacket>(poArgs); }

	PyObject* SendItemUseToItemPacket(PyObject*, PyObject* poArgs)
	{
		const int c_iCount = NetArgumentCount(poArgs);
		const bool c_bLong = c_iCount == 4;
		uint8_t   byWindow = 0, byTargetWindow = 0;
		uint16_t  wCell = 0, wTargetCell = 0;
		// Both positions use the same form: (5, 9) is two inventory cells, (1, 5, 2, 9) two window
		// and cell pairs. The target starts at index 1 in the short form and at 2 in the long one.
		// Three arguments would be ambiguous and are refused.
		if ((c_iCount != 2 && c_iCount != 4) || !ReadPosition(poArgs, 0, c_bLong, &byWindow, &wCell) ||
		    !ReadPosition(poArgs, c_bLong ? 2 : 1, c_bLong, &byTargetWindow, &wTargetCell))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SendItemUseToItemPacket(byWindow, wCell, byTargetWindow, wTargetCell);
		return K4Py_BuildNone();
	}

	// Neither parameter is used; the request carries no value from the script.
	PyObject* Envanter_genislet(PyObject*, PyObject*)
	{
		if (CPythonNetworkStream* pk = Stream())
			pk->SendInventoryExpansionPacket();
		return K4Py_BuildNone();
	}

	PyObject* SendItemDropPacket(PyObject*, PyObject* poArgs)
	{
		const int c_iCount = NetArgumentCount(poArgs);
		uint8_t   byWindow = 0;
		uint16_t  wCell = 0;
		if ((c_iCount != 1 && c_iCount != 2) || !ReadPosition(poArgs, 0, c_iCount == 2, &byWindow, &wCell))
			return K4Py_BuildException();
		// The last value is the gold amount, 0 when an item is dropped. SendElkDropPacket fills
		// the same call the other way round.
		if (CPythonNetworkStream* pk = Stream())
			pk->SendItemDropPacket(byWindow, wCell, 0);
		return K4Py_BuildNone();
	}

	PyObject* SendElkDropPacket(PyObject*, PyObject* poArgs)
	{
		int iGold = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iGold))
			return K4Py_BuildException();
		// Gold has no position, so window and cell are 0 and only the amount is set.
		if (CPythonNetworkStream* pk = Stream())
			pk->SendItemDropPacket(0, 0, uint32_t(iGold));
		return K4Py_BuildNone();
	}

	PyObject* SendItemDropPacketNew(PyObject*, PyObject* poArgs)
	{
		const int c_iCount = NetArgumentCount(poArgs);
		uint8_t   byWindow = 0;
		uint16_t  wCell = 0;
		int       iCount = 0;
		// The count is the last argument in both forms, hence the index c_iCount - 1: (5, 3) drops
		// 3 from inventory cell 5, and (2, 5, 3) drops 3 from window 2, cell 5.
		if ((c_iCount != 2 && c_iCount != 3) || !ReadPosition(poArgs, 0, c_iCount == 3, &byWindow, &wCell) ||
		    !__GetTupleIntArgument(poArgs, c_iCount - 1, &iCount))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SendItemDropPacketNew(byWindow, wCell, 0, uint8_t(iCount));
		return K4Py_BuildNone();
	}

	PyObject* SendGoldDropPacketNew(PyObject*, PyObject* poArgs)
	{
		int iGold = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iGold))
			return K4Py_BuildException();
		// The mirror of the item drop above: position and count are 0 and the gold amount is set.
		if (CPythonNetworkStream* pk = Stream())
			pk->SendItemDropPacketNew(0, 0, uint32_t(iGold), 0);
		return K4Py_BuildNone();
	}

	PyObject* SendItemDestroyPacket(PyObject*, PyObject* poArgs) { return SendInventoryCell<&CPythonNetworkStream::SendItemDestroyPacket>(poArgs); }
	PyObject* SendItemSellPacket(PyObject*, PyObject* poArgs)    { return SendInventoryCell<&CPythonNetworkStream::SendItemSellPacket>(poArgs); }

	PyObject* SendItemMovePacket(PyObject*, PyObject* poArgs)
	{
		const int  c_iCount = NetArgumentCount(poArgs);
		const bool c_bLong  = c_iCount == 5;
		uint8_t    byWindow = 0, byTargetWindow = 0;
		uint16_t   wCell = 0, wTargetCell = 0;
		int        iCount = 0;
		// The short form is (cell, target cell, count), the long one (window, cell, target window,
		// target cell, count). For (1, 5, 2, 9, 3) the source is read at 0, the target at 2 and
		// the count at 4.
		if ((c_iCount != 3 && c_iCount != 5) || !ReadPosition(poArgs, 0, c_bLong, &byWindow, &wCell) ||
		    !ReadPosition(poArgs, c_bLong ? 2 : 1, c_bLong, &byTargetWindow, &wTargetCell) ||
		    !__GetTupleIntArgument(poArgs, c_iCount - 1, &iCount))
			return K4Py_BuildException();
		// The count goes out as one byte, so 256 would be sent as 0.
		if (CPythonNetworkStream* pk = Stream())
			pk->SendItemMovePacket(byWindow, wCell, byTargetWindow, wTargetCell, uint8_t(iCount));
		return K4Py_BuildNone();
	}

	PyObject* SendMoneyMovePacket(PyObject*, PyObject* poArgs)
	{
		uint16_t wCell = 0;
		int      iAmount = 0;
		if (!__GetTupleWordArgument(poArgs, 0, &wCell) || !__GetTupleIntArgument(poArgs, 1, &iAmount))
			return K4Py_BuildException();
		// The cell is always one of the inventory window; there is no form with a window.
		if (CPythonNetworkStream* pk = Stream())
			pk->SendMoneyMovePacket(INVENTORY, wCell, uint32_t(iAmount));
		return K4Py_BuildNone();
	}

	PyObject* SendItemPickUpPacket(PyObject*, PyObject* poArgs)
	{
		int iVID = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iVID))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SendItemPickUpPacket(uint32_t(iVID));
		return K4Py_BuildNone();
	}

	PyObject* SendGiveItemPacket(PyObject*, PyObject* poArgs)
	{
		const int c_iCount = NetArgumentCount(poArgs);
		int       iVID = 0, iCount = 0;
		uint8_t   byWindow = 0;
		uint16_t  wCell = 0;
		// The VID comes first, so the position starts at index 1. With (900, 5, 3) the cell is 5
		// in the inventory and the count 3; a fourth argument puts a window before the cell.
		if ((c_iCount != 3 && c_iCount != 4) || !__GetTupleIntArgument(poArgs, 0, &iVID) ||
		    !ReadPosition(poArgs, 1, c_iCount == 4, &byWindow, &wCell) || !__GetTupleIntArgument(poArgs, c_iCount - 1, &iCount))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SendGiveItemPacket(uint32_t(iVID), byWindow, wCell, uint8_t(iCount));
		return K4Py_BuildNone();
	}

	// No packet is defined for it: the argument is read and nothing is sent.
	PyObject* SendRequestRefineInfoPacket(PyObject*, PyObject* poArgs)
	{
		int iValue = 0;
		// The integer is still required, so a call without it fails as it does for the other
		// methods.
		if (!__GetTupleIntArgument(poArgs, 0, &iValue))
			return K4Py_BuildException();
		return K4Py_BuildNone();
	}

	PyObject* SendRefinePacket(PyObject*, PyObject* poArgs)
	{
		int iCell = 0, iType = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iCell) || !__GetTupleIntArgument(poArgs, 1, &iType))
			return K4Py_BuildException();
		// Both values are read as integers and narrowed here, the cell to 16 bits and the type to
		// 8.
		if (CPythonNetworkStream* pk = Stream())
			pk->SendRefinePacket(uint16_t(iCell), uint8_t(iType));
		return K4Py_BuildNone();
	}

	PyObject* SendSelectItemPacket(PyObject*, PyObject* poArgs)
	{
		int iValue = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iValue))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SendSelectItemPacket(uint32_t(iValue));
		return K4Py_BuildNone();
	}

	PyObject* SendChestDropInfo(PyObject*, PyObject* poArgs)
	{
		int iValue = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iValue))
			return K4Py_BadArgument();
		// The value is narrowed to 16 bits, unlike the 32-bit value of SendSelectItemPacket.
		if (CPythonNetworkStream* pk = Stream())
			pk->SendChestDropInfoPacket(uint16_t(iValue));
		return K4Py_BuildNone();
	}
}
