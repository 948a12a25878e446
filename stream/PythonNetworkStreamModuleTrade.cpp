// The net module's methods of shops, trade and storage, added to the module after its own table,
// in this order. Arguments are read by position; a missing or mistyped one, or another argument
// count for the methods with two forms, reports a bad argument and sends nothing. The short forms
// of the storage methods take the inventory window (1) for their cell.
#include "stream/PythonNetworkStreamModule.h"
#include "stream/PythonNetworkStream.h"

namespace
{
	// The FAVORITE_SUB values are given as template arguments in the method table and passed to
	// SendFavoritePacket as the sub-header, so a changed number changes the request that is sent.
	enum
	{
		// Window a storage method uses when the script names only a cell.
		TRADE_METHOD_INVENTORY     = 1,
		// Number of slots a change-look check-in accepts: slots 0 and 1 pass, 2 and above are
		// refused.
		TRADE_CHANGE_LOOK_SLOTS    = 2,
		FAVORITE_SUB_ADD           = 0,
		FAVORITE_SUB_REMOVE        = 1,
		FAVORITE_SUB_LIST          = 2,
		FAVORITE_SUB_MOVE_UP       = 3,
		FAVORITE_SUB_MOVE_DOWN     = 4,
		FAVORITE_SUB_SUMMARY       = 5,
		FAVORITE_SUB_TOGGLE_NOTIFY = 6,
	};

	// Gives the stream, or null while no instance exists. Each method tests it after its arguments
	// are read, so a bad argument is reported even when there is no stream to send through.
	CPythonNetworkStream* TradeStream()
	{
		return CPythonNetworkStream::IsInstance() ? &CPythonNetworkStream::Instance() : nullptr;
	}

	// A method without arguments.
	template <bool (CPythonNetworkStream::*pfnSend)()>
	PyObject* netTradeSendNone(PyObject*, PyObject*)
	{
		// The sender's bool is dropped: the script gets None whether the send worked, failed or
		// was skipped. Arguments a script passes are not looked at.
		if (CPythonNetworkStream* pk = TradeStream())
			(pk->*pfnSend)();
		return K4Py_BuildNone();
	}

	// A method of one int, sent as the sender's 32-bit value.
	template <bool (CPythonNetworkStream::*pfnSend)(uint32_t)>
	PyObject* netTradeSendInt(PyObject*, PyObject* poArgs)
	{
		// Only position 0 is read. Further arguments are ignored, as the count is not checked.
		int iValue = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iValue))
			return K4Py_BuildException();
		// The conversion keeps the 32 bits, so there is no range check here: -1 reaches the sender
		// as 4294967295.
		if (CPythonNetworkStream* pk = TradeStream())
			(pk->*pfnSend)(uint32_t(iValue));
		return K4Py_BuildNone();
	}

	// The methods that read their int and send nothing: no packet is defined for them.
	PyObject* netTradeReadIntOnly(PyObject*, PyObject* poArgs)
	{
		// The int is read only to check it, so a script that passes a wrong type still gets the
		// bad-argument error. Three rows of the table share this body.
		int iValue = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iValue))
			return K4Py_BuildException();
		return K4Py_BuildNone();
	}

	// An item position at iFirst: a cell of the inventory (short form) or a window and a cell.
	bool ReadTradePosition(PyObject* poArgs, int iFirst, bool bLong, uint8_t* pbyWindow, uint16_t* pwCell)
	{
		*pbyWindow = TRADE_METHOD_INVENTORY;
		// The short form uses one argument, the cell at iFirst, and leaves the default window in
		// place.
		if (!bLong)
			return __GetTupleWordArgument(poArgs, iFirst, pwCell);
		// The long form uses two arguments, so whatever follows the position moves up by one
		// index. The caller has to allow for that and must have checked the count first.
		return __GetTupleByteArgument(poArgs, iFirst, pbyWindow) && __GetTupleWordArgument(poArgs, iFirst + 1, pwCell);
	}

	// Takes (slot, count).
	PyObject* netSendShopSellPacketNew(PyObject*, PyObject* poArgs)
	{
		int iSlot = 0, iCount = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iSlot) || !__GetTupleIntArgument(poArgs, 1, &iCount))
			return K4Py_BuildException();
		// The slot goes out with 32 bits but the count with 8, so a count above 255 loses its
		// upper bits: 256 would become 0.
		if (CPythonNetworkStream* pk = TradeStream())
			pk->SendShopSellPacketNew(uint32_t(iSlot), uint8_t(iCount));
		return K4Py_BuildNone();
	}

	// Three 8-bit values, a 16-bit value, the price as a long integer and a 32-bit value.
	PyObject* netSendMyShopEditPacket(PyObject*, PyObject* poArgs)
	{
		// Holds arguments 0 to 3. They are read as ints and cut to their packet widths only in the
		// send below.
		int       aiValue[4] = {};
		int       iLast = 0;
		PyObject* poPrice = nullptr;
		for (int i = 0; i < 4; ++i)
			if (!__GetTupleIntArgument(poArgs, i, &aiValue[i]))
				return K4Py_BuildException();
		// The price is fetched as an object first, which shows that argument 4 is there before its
		// type matters. Argument 5 is checked in the same step, so the price is converted only
		// when everything else is good.
		if (!__GetTupleObjectArgument(poArgs, 4, &poPrice) || !__GetTupleIntArgument(poArgs, 5, &iLast))
			return K4Py_BuildException();
		// An int as it is; a larger price (or a float) through the long conversion.
		int     iPrice  = 0;
		// Wide enough for both branches below, the int and the long conversion.
		int64_t llPrice = 0;
		if (__GetTupleIntArgument(poArgs, 4, &iPrice))
			llPrice = iPrice;
		else
		{
			// Reached when argument 4 is present but could not be read as an int.
			llPrice = K4Py_AsLong(poPrice);
			// -1 can be a real result as well as the mark of a failed conversion, so only a
			// pending Python error makes it a failure.
			if (llPrice == -1 && PyErr_Occurred())
			{
				// Removes the error of the conversion itself, so that the script sees the module's
				// usual bad-argument report instead.
				PyErr_Clear();
				return K4Py_BuildException();
			}
		}
		// The first three values keep 8 bits and the fourth 16, so 300 in one of the first three
		// would go out as 44 (300 - 256).
		if (CPythonNetworkStream* pk = TradeStream())
			pk->SendMyShopEditPacket(uint8_t(aiValue[0]), uint8_t(aiValue[1]), uint8_t(aiValue[2]), uint16_t(aiValue[3]),
			                         uint32_t(uint64_t(llPrice)), uint32_t(iLast));
		return K4Py_BuildNone();
	}

	// Takes (window, cell, display slot). The window must be given here: this method has no short
	// form.
	PyObject* netSendExchangeItemAddPacket(PyObject*, PyObject* poArgs)
	{
		uint8_t  byWindow = 0;
		uint16_t wCell = 0;
		int      iDisplaySlot = 0;
		if (!__GetTupleByteArgument(poArgs, 0, &byWindow) || !__GetTupleWordArgument(poArgs, 1, &wCell) ||
		    !__GetTupleIntArgument(poArgs, 2, &iDisplaySlot))
			return K4Py_BuildException();
		// The display slot is read as an int and keeps its low 8 bits.
		if (CPythonNetworkStream* pk = TradeStream())
			pk->SendExchangeItemAddPacket(byWindow, wCell, uint8_t(iDisplaySlot));
		return K4Py_BuildNone();
	}

	// (cell, safebox slot) or (window, cell, safebox slot).
	PyObject* netSendSafeboxCheckinPacket(PyObject*, PyObject* poArgs)
	{
		const int c_iCount = NetArgumentCount(poArgs);
		// Three arguments mean that the window was given. The flag also decides below where the
		// safebox slot is found.
		const bool c_bLong = c_iCount == 3;
		uint8_t   byWindow = 0;
		uint16_t  wCell = 0;
		int       iSlot = 0;
		// The count is tested before anything is read. The safebox slot follows the position, so
		// it is at index 1 in (12, 5) and at 2 in (3, 12, 5). Both calls mean cell 12 and slot 5,
		// the first in window 1 and the second in window 3.
		if ((c_iCount != 2 && c_iCount != 3) || !ReadTradePosition(poArgs, 0, c_bLong, &byWindow, &wCell) ||
		    !__GetTupleIntArgument(poArgs, c_bLong ? 2 : 1, &iSlot))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = TradeStream())
			pk->SendSafeboxCheckinPacket(byWindow, wCell, uint32_t(iSlot));
		return K4Py_BuildNone();
	}

	// (slot, cell) or (slot, window, cell), for the safebox and the mall checkout.
	template <bool (CPythonNetworkStream::*pfnSend)(uint32_t, uint8_t, uint16_t)>
	PyObject* netTradeSendCheckout(PyObject*, PyObject* poArgs)
	{
		// The slot comes first here, the reverse of the check-in, so its index is 0 in both forms
		// and only the position after it changes length.
		const int c_iCount = NetArgumentCount(poArgs);
		uint8_t   byWindow = 0;
		uint16_t  wCell = 0;
		int       iSlot = 0;
		// The position starts at index 1. (5, 12) gives slot 5, window 1 and cell 12; (5, 3, 12)
		// gives the same slot and cell with window 3.
		if ((c_iCount != 2 && c_iCount != 3) || !__GetTupleIntArgument(poArgs, 0, &iSlot) ||
		    !ReadTradePosition(poArgs, 1, c_iCount == 3, &byWindow, &wCell))
			return K4Py_BuildException();
		// pfnSend is fixed for each row of the table, so the safebox and the mall differ only in
		// the sender called here.
		if (CPythonNetworkStream* pk = TradeStream())
			(pk->*pfnSend)(uint32_t(iSlot), byWindow, wCell);
		return K4Py_BuildNone();
	}

	// Takes (from, to, count).
	PyObject* netSendSafeboxItemMovePacket(PyObject*, PyObject* poArgs)
	{
		int iFrom = 0, iTo = 0, iCount = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iFrom) || !__GetTupleIntArgument(poArgs, 1, &iTo) ||
		    !__GetTupleIntArgument(poArgs, 2, &iCount))
			return K4Py_BuildException();
		// Both slots are cut to 16 bits and the count to 8. Nothing here checks them against the
		// size of the safebox.
		if (CPythonNetworkStream* pk = TradeStream())
			pk->SendSafeboxItemMovePacket(uint16_t(iFrom), uint16_t(iTo), uint8_t(iCount));
		return K4Py_BuildNone();
	}

	// byte, byte, int, int, int, int, byte, byte, byte, bool.
	PyObject* netSendPrivateShopSearchInfo(PyObject*, PyObject* poArgs)
	{
		// Filled in argument by argument, 0 to 9. Each failed read returns at once, so a partly
		// filled record is never sent.
		CPythonNetworkStream::SPrivateShopSearchInfo kInfo;
		for (int i = 0; i < 2; ++i)
			if (!__GetTupleByteArgument(poArgs, i, &kInfo.abyFirst[i]))
				return K4Py_BuildException();
		// Arguments 2 to 5. Each is read through a signed int, the type the argument reader fills,
		// and stored as the same 32 bits unsigned.
		for (int i = 0; i < 4; ++i)
		{
			int iValue = 0;
			if (!__GetTupleIntArgument(poArgs, 2 + i, &iValue))
				return K4Py_BuildException();
			kInfo.adwValues[i] = uint32_t(iValue);
		}
		// Arguments 6 to 8, so i = 2 reads index 8 and leaves index 9 for the flag.
		for (int i = 0; i < 3; ++i)
			if (!__GetTupleByteArgument(poArgs, 6 + i, &kInfo.abyLast[i]))
				return K4Py_BuildException();
		// The last of the ten arguments. It is required like the others: a call with nine is
		// refused here.
		if (!__GetTupleBoolArgument(poArgs, 9, &kInfo.bFlag))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = TradeStream())
			pk->SendPrivateShopSearchInfoPacket(kInfo);
		return K4Py_BuildNone();
	}

	// Takes (page) and hands it to the stream's page setter as a signed int, with no range check
	// on this side.
	PyObject* netSendPrivateShopSearchInfoSub(PyObject*, PyObject* poArgs)
	{
		int iPage = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iPage))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = TradeStream())
			pk->SetPrivateShopSearchPage(iPage);
		return K4Py_BuildNone();
	}

	// Takes (slot). It stays signed on its way to the sender, unlike the 32-bit values of the
	// other methods.
	PyObject* netSendPrivateShopSerchBuyItem(PyObject*, PyObject* poArgs)
	{
		int iSlot = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iSlot))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = TradeStream())
			pk->SendPrivateShopSearchBuyPacket(iSlot);
		return K4Py_BuildNone();
	}

	// A favourite request of a shop id.
	template <uint8_t bySubHeader>
	PyObject* netTradeSendFavorite(PyObject*, PyObject* poArgs)
	{
		// Five methods of the table (add, remove, move up, move down and toggle notify) use this
		// body and differ only in bySubHeader.
		int iID = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iID))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = TradeStream())
			pk->SendFavoritePacket(bySubHeader, uint32_t(iID));
		return K4Py_BuildNone();
	}

	// A favourite request without a shop (id 0).
	template <uint8_t bySubHeader>
	PyObject* netTradeRequestFavorites(PyObject*, PyObject*)
	{
		// Used for the list and the summary. Arguments are ignored, so a script cannot pass an id
		// by this way.
		if (CPythonNetworkStream* pk = TradeStream())
			pk->SendFavoritePacket(bySubHeader, 0);
		return K4Py_BuildNone();
	}

	// Takes (window, cell, slot).
	PyObject* netSendChangeLookCheckIn(PyObject*, PyObject* poArgs)
	{
		uint8_t  byWindow = 0, bySlot = 0;
		uint16_t wCell = 0;
		// The slot's range is tested last, after it has been read. A slot of 2 or more is reported
		// as a bad argument, just like a wrong type, and nothing is sent.
		if (!__GetTupleByteArgument(poArgs, 0, &byWindow) || !__GetTupleWordArgument(poArgs, 1, &wCell) ||
		    !__GetTupleByteArgument(poArgs, 2, &bySlot) || bySlot >= TRADE_CHANGE_LOOK_SLOTS)
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = TradeStream())
			pk->SendChangeLookCheckInPacket(byWindow, wCell, bySlot);
		return K4Py_BuildNone();
	}

	// Takes (slot) and passes the byte on to the sender.
	PyObject* netSendChangeLookCheckOut(PyObject*, PyObject* poArgs)
	{
		uint8_t bySlot = 0;
		if (!__GetTupleByteArgument(poArgs, 0, &bySlot))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = TradeStream())
			pk->SendChangeLookCheckOutPacket(bySlot);
		return K4Py_BuildNone();
	}

	// Takes (window, cell). There is no slot argument, so only the item's position is sent.
	PyObject* netSendChangeLookCheckInFreeYangItem(PyObject*, PyObject* poArgs)
	{
		uint8_t  byWindow = 0;
		uint16_t wCell = 0;
		if (!__GetTupleByteArgument(poArgs, 0, &byWindow) || !__GetTupleWordArgument(poArgs, 1, &wCell))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = TradeStream())
			pk->SendChangeLookCheckInFreeYangItemPacket(byWindow, wCell);
		return K4Py_BuildNone();
	}
}

// Returns false, with a Python error set, when the methods could not be added.
bool AddNetTradeMethods(PyObject* poModule)
{
	using S = CPythonNetworkStream;
	// Static, since the function objects keep pointers to the entries. A template row compiles
	// only if the sender has the exact parameter types of that template, so a sender whose
	// signature changes needs another wrapper here. The names are what scripts call and have to
	// keep their spelling, odd ones included. The null row ends the list.
	static PyMethodDef s_akNetTradeMethods[] = {
		{"SendShopEndPacket",              netTradeSendNone<&S::SendShopEndPacket>,                      METH_VARARGS, nullptr},
		{"SendShopBuyPacket",              netTradeSendInt<&S::SendShopBuyPacket>,                       METH_VARARGS, nullptr},
		{"SendShopSellPacket",             netTradeSendInt<&S::SendShopSellPacket>,                      METH_VARARGS, nullptr},
		{"SendShopSellPacketNew",          netSendShopSellPacketNew,                                     METH_VARARGS, nullptr},
		{"SendMyShopEditPacket",           netSendMyShopEditPacket,                                      METH_VARARGS, nullptr},
		{"SendExchangeStartPacket",        netTradeSendInt<&S::SendExchangeStartPacket>,                 METH_VARARGS, nullptr},
		{"SendExchangeItemAddPacket",      netSendExchangeItemAddPacket,                                 METH_VARARGS, nullptr},
		{"SendExchangeItemDelPacket",      netTradeReadIntOnly,                                          METH_VARARGS, nullptr},
		{"SendExchangeElkAddPacket",       netTradeSendInt<&S::SendExchangeElkAddPacket>,                METH_VARARGS, nullptr},
		{"SendExchangeChequeAddPacket",    netTradeSendInt<&S::SendExchangeChequeAddPacket>,             METH_VARARGS, nullptr},
		{"SendExchangeAcceptPacket",       netTradeSendNone<&S::SendExchangeAcceptPacket>,               METH_VARARGS, nullptr},
		{"SendExchangeExitPacket",         netTradeSendNone<&S::SendExchangeExitPacket>,                 METH_VARARGS, nullptr},
		{"SendSafeboxSaveMoneyPacket",     netTradeReadIntOnly,                                          METH_VARARGS, nullptr},
		{"SendSafeboxWithdrawMoneyPacket", netTradeReadIntOnly,                                          METH_VARARGS, nullptr},
		{"SendSafeboxCheckinPacket",       netSendSafeboxCheckinPacket,                                  METH_VARARGS, nullptr},
		{"SendSafeboxCheckoutPacket",      netTradeSendCheckout<&S::SendSafeboxCheckoutPacket>,          METH_VARARGS, nullptr},
		{"SendSafeboxItemMovePacket",      netSendSafeboxItemMovePacket,                                 METH_VARARGS, nullptr},
		{"SendMallCheckoutPacket",         netTradeSendCheckout<&S::SendMallCheckoutPacket>,             METH_VARARGS, nullptr},
		{"SendPrivateShopSearchInfo",      netSendPrivateShopSearchInfo,                                 METH_VARARGS, nullptr},
		{"SendPrivateShopSearchInfoSub",   netSendPrivateShopSearchInfoSub,                              METH_VARARGS, nullptr},
		{"SendPrivateShopSerchBuyItem",    netSendPrivateShopSerchBuyItem,                               METH_VARARGS, nullptr},
		{"ClosePrivateShopSearchWindow",   netTradeSendNone<&S::SendPrivateShopSearchClosePacket>,       METH_VARARGS, nullptr},
		{"SendFavoriteAdd",                netTradeSendFavorite<FAVORITE_SUB_ADD>,                       METH_VARARGS, nullptr},
		{"SendFavoriteRemove",             netTradeSendFavorite<FAVORITE_SUB_REMOVE>,                    METH_VARARGS, nullptr},
		{"SendFavoriteMoveUp",             netTradeSendFavorite<FAVORITE_SUB_MOVE_UP>,                   METH_VARARGS, nullptr},
		{"SendFavoriteMoveDown",           netTradeSendFavorite<FAVORITE_SUB_MOVE_DOWN>,                 METH_VARARGS, nullptr},
		{"SendFavoriteToggleNotify",       netTradeSendFavorite<FAVORITE_SUB_TOGGLE_NOTIFY>,             METH_VARARGS, nullptr},
		{"SendFavoriteListRequest",        netTradeRequestFavorites<FAVORITE_SUB_LIST>,                  METH_VARARGS, nullptr},
		{"SendFavoriteSummaryRequest",     netTradeRequestFavorites<FAVORITE_SUB_SUMMARY>,               METH_VARARGS, nullptr},
		{"SendChangeLookCheckIn",          netSendChangeLookCheckIn,                                     METH_VARARGS, nullptr},
		{"SendChangeLookCheckOut",         netSendChangeLookCheckOut,                                    METH_VARARGS, nullptr},
		{"SendChangeLookCheckOut",         netSendChangeLookCheckOut,                                    METH_VARARGS, nullptr},
		{"SendChangeLookCheckInFreeYangItem", netSendChangeLookCheckInFreeYangItem,                      METH_VARARGS, nullptr},
		{"SendChangeLookCheckOutFreeYangItem", netTradeSendNone<&S::SendChangeLookCheckOutFreeYangItemPacket>, METH_VARARGS, nullptr},
		{"SendChangeLookAccept",           netTradeSendNone<&S::SendChangeLookAcceptPacket>,             METH_VARARGS, nullptr},
		{"SendChangeLookCanCle",           netTradeSendNone<&S::SendChangeLookCancelPacket>,             METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
	// PyModule_AddFunctions reads rows up to the null one and answers 0 on success.
	return PyModule_AddFunctions(poModule, s_akNetTradeMethods) == 0;
}
