// The net module's methods of quests, events and minor packets, added to the module after its
// own table, in this order. Arguments are read by position; a missing or mistyped one reports a
// bad argument and sends nothing. The methods with two argument forms take the inventory window
// (1) for the short form's cells.
#include "stream/PythonNetworkStreamModule.h"
#include "stream/PythonNetworkStream.h"

namespace
{
	// Window used for both positions when a script gives cells only.
	enum { INVENTORY = 1 };

	// Gives the stream, or null while no instance exists. The senders below then skip the send and
	// still return None, so a script sees no error for it.
	CPythonNetworkStream* Stream()
	{
		return CPythonNetworkStream::IsInstance() ? &CPythonNetworkStream::Instance() : nullptr;
	}

	// Two item positions from iFirst on: (cell, cell) or (window, cell, window, cell).
	bool ReadTwoPositions(PyObject* poArgs, int iFirst, bool bLong, uint8_t* pbyWindow1, uint16_t* pwCell1, uint8_t* pbyWindow2,
	                      uint16_t* pwCell2)
	{
		*pbyWindow1 = INVENTORY;
		*pbyWindow2 = INVENTORY;
		// The caller must have checked the argument count already, as bLong alone decides how many
		// positions are read. Here the two cells are at iFirst and iFirst + 1 and both windows
		// keep INVENTORY.
		if (!bLong)
			return __GetTupleWordArgument(poArgs, iFirst, pwCell1) && __GetTupleWordArgument(poArgs, iFirst + 1, pwCell2);
		// The long form overwrites both default windows. With iFirst 1 it reads window and cell at
		// 1 and 2, then the second pair at 3 and 4.
		return __GetTupleByteArgument(poArgs, iFirst, pbyWindow1) && __GetTupleWordArgument(poArgs, iFirst + 1, pwCell1) &&
		       __GetTupleByteArgument(poArgs, iFirst + 2, pbyWindow2) && __GetTupleWordArgument(poArgs, iFirst + 3, pwCell2);
	}

	// Takes two item positions and nothing else: 2 arguments are two cells, 4 are two (window,
	// cell) pairs.
	PyObject* netSendAnswerBindSmsPacket(PyObject*, PyObject* poArgs)
	{
		const int c_iCount = NetArgumentCount(poArgs);
		uint8_t   byWindow1 = 0, byWindow2 = 0;
		uint16_t  wCell1 = 0, wCell2 = 0;
		// The count is tested first, so a call with 3 arguments is refused before anything is
		// read. Count 4 selects the long form.
		if ((c_iCount != 2 && c_iCount != 4) || !ReadTwoPositions(poArgs, 0, c_iCount == 4, &byWindow1, &wCell1, &byWindow2, &wCell2))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SendAnswerBindSmsPacket(byWindow1, wCell1, byWindow2, wCell2);
		return K4Py_BuildNone();
	}

	// The same two positions after a leading int, which moves them to index 1 and makes the
	// allowed counts 3 and 5.
	PyObject* netSendAnswerBindSmsPacket2(PyObject*, PyObject* poArgs)
	{
		const int c_iCount = NetArgumentCount(poArgs);
		int       iValue = 0;
		uint8_t   byWindow1 = 0, byWindow2 = 0;
		uint16_t  wCell1 = 0, wCell2 = 0;
		// 3 is the value plus two cells, 5 the value plus two (window, cell) pairs. For (7, 10,
		// 11) the value is 7 and the cells 10 and 11 are both in window 1.
		if ((c_iCount != 3 && c_iCount != 5) || !__GetTupleIntArgument(poArgs, 0, &iValue) ||
		    !ReadTwoPositions(poArgs, 1, c_iCount == 5, &byWindow1, &wCell1, &byWindow2, &wCell2))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SendAnswerBindSmsPacket2(uint32_t(iValue), byWindow1, wCell1, byWindow2, wCell2);
		return K4Py_BuildNone();
	}

	// Takes (text). The string is passed to the stream as it was read, with no check of length or
	// content here.
	PyObject* netSendQuestInputStringPacket(PyObject*, PyObject* poArgs)
	{
		const char* c_szText = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szText))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SendQuestInputStringPacket(c_szText);
		return K4Py_BuildNone();
	}

	// One body for both confirm methods. The sender is a template argument, so each row of the
	// table gets a plain function of the signature Python needs, with nothing to look up at run
	// time.
	template <bool (CPythonNetworkStream::*TSend)(uint8_t, uint32_t)>
	PyObject* netSendConfirm(PyObject*, PyObject* poArgs)
	{
		int iAnswer = 0, iPID = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iAnswer) || !__GetTupleIntArgument(poArgs, 1, &iPID))
			return K4Py_BuildException();
		// The answer keeps only its low 8 bits, so 257 would be sent as 1. The second value keeps
		// all 32.
		if (CPythonNetworkStream* pk = Stream())
			(pk->*TSend)(uint8_t(iAnswer), uint32_t(iPID));
		return K4Py_BuildNone();
	}

	PyObject* netSendSanalOpen(PyObject*, PyObject* poArgs)
	{
		uint8_t byValue = 0;
		if (!__GetTupleByteArgument(poArgs, 0, &byValue))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SendSanalOpenPacket(byValue);
		return K4Py_BuildNone();
	}

	// Takes two bytes, passed to the sender in the order the script gives them.
	PyObject* netSendDagOpen(PyObject*, PyObject* poArgs)
	{
		uint8_t byFirst = 0, bySecond = 0;
		if (!__GetTupleByteArgument(poArgs, 0, &byFirst) || !__GetTupleByteArgument(poArgs, 1, &bySecond))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SendDagOpenPacket(byFirst, bySecond);
		return K4Py_BuildNone();
	}

	// Takes (name, byte). The name is the first argument here, before the number.
	PyObject* netDiceSend(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		uint8_t     byValue = 0;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName) || !__GetTupleByteArgument(poArgs, 1, &byValue))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SendDicePacket(c_szName, byValue);
		return K4Py_BuildNone();
	}

	// Takes (byte, int, int). Both ints go out as unsigned 32-bit values, so a negative one
	// becomes a large number.
	PyObject* netPvpWarSend(PyObject*, PyObject* poArgs)
	{
		uint8_t byValue = 0;
		int     iFirst = 0, iSecond = 0;
		if (!__GetTupleByteArgument(poArgs, 0, &byValue) || !__GetTupleIntArgument(poArgs, 1, &iFirst) ||
		    !__GetTupleIntArgument(poArgs, 2, &iSecond))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SendPvpWarPacket(byValue, uint32_t(iFirst), uint32_t(iSecond));
		return K4Py_BuildNone();
	}

	// Takes one int, sent as its 32 bits unsigned.
	PyObject* netMChange(PyObject*, PyObject* poArgs)
	{
		int iValue = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iValue))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SendMChangePacket(uint32_t(iValue));
		return K4Py_BuildNone();
	}

	// Takes one int, and is the one method here that drops a value after reading it successfully.
	PyObject* netSendSpcSendPacket(PyObject*, PyObject* poArgs)
	{
		int iValue = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iValue))
			return K4Py_BuildException();
		CPythonNetworkStream* pk = Stream();
		// A negative value is skipped without an error and the script gets None. Without the test,
		// -1 would be converted to 4294967295 and sent.
		if (pk && iValue >= 0)
			pk->SendSpcPacket(uint32_t(iValue));
		return K4Py_BuildNone();
	}

	PyObject* netSendImpWarSub(PyObject*, PyObject* poArgs)
	{
		int iValue = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iValue))
			return K4Py_BadArgument();
		// Only the low 8 bits of the int are sent, so values from 0 to 255 arrive unchanged.
		if (CPythonNetworkStream* pk = Stream())
			pk->SendImpWarSubPacket(uint8_t(iValue));
		return K4Py_BuildNone();
	}

	PyObject* netSendPollAnswerPacket(PyObject*, PyObject* poArgs)
	{
		int iAnswer = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iAnswer))
			return K4Py_BadArgument();
		// The answer is cut to 8 bits in the same way, so 256 would go out as 0.
		if (CPythonNetworkStream* pk = Stream())
			pk->SendPollAnswerPacket(uint8_t(iAnswer));
		return K4Py_BuildNone();
	}
}

// Returns false, with a Python error set, when the methods could not be added to the module.
bool AddNetQuestMethods(PyObject* poModule)
{
	// Static because the function objects made from it point into it for as long as they live. The
	// first column is the name scripts call, so renaming one breaks its callers. Both
	// netSendConfirm rows need senders of the exact type (uint8_t, uint32_t) returning bool.
	static PyMethodDef s_akMethods[] = {
		{"SendAnswerBindSmsPacket",    netSendAnswerBindSmsPacket,                                          METH_VARARGS, nullptr},
		{"SendAnswerBindSmsPacket2",   netSendAnswerBindSmsPacket2,                                         METH_VARARGS, nullptr},
		{"SendQuestInputStringPacket", netSendQuestInputStringPacket,                                       METH_VARARGS, nullptr},
		{"SendQuestConfirmPacket",     netSendConfirm<&CPythonNetworkStream::SendQuestConfirmPacket>,       METH_VARARGS, nullptr},
		{"SendDiceConfirmPacket",      netSendConfirm<&CPythonNetworkStream::SendDiceConfirmPacket>,        METH_VARARGS, nullptr},
		{"SendSanalOpen",              netSendSanalOpen,                                                    METH_VARARGS, nullptr},
		{"SendDagOpen",                netSendDagOpen,                                                      METH_VARARGS, nullptr},
		{"diceSend",                   netDiceSend,                                                         METH_VARARGS, nullptr},
		{"pvpwarSend",                 netPvpWarSend,                                                       METH_VARARGS, nullptr},
		{"MChange",                    netMChange,                                                          METH_VARARGS, nullptr},
		{"SendSpcSendPacket",          netSendSpcSendPacket,                                                METH_VARARGS, nullptr},
		{"SendImpWarSub",              netSendImpWarSub,                                                    METH_VARARGS, nullptr},
		{"SendPollAnswerPacket",       netSendPollAnswerPacket,                                             METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
	// 0 is the success answer of PyModule_AddFunctions, turned into true here.
	return PyModule_AddFunctions(poModule, s_akMethods) == 0;
}
