// The net module's guild methods, added after the module's own table and before the guild-mark
// methods, in this order. Arguments are read by position; a missing or mistyped one reports a bad
// argument and nothing is sent. Numbers go out in their field's width (a grade, a flag or an
// answer as its lowest byte).
#include "stream/PythonNetworkStreamModule.h"
#include "stream/PythonNetworkStream.h"

#include "base/Debug.h"
#include "social/PythonGuild.h"

namespace
{
	// The stream is looked up on each call and null means there is none; the senders below then
	// skip the send and return None.
	CPythonNetworkStream* GuildStream()
	{
		return CPythonNetworkStream::IsInstance() ? &CPythonNetworkStream::Instance() : nullptr;
	}

	// A sender of one integer, in the sender's width.
	template <typename TValue, bool (CPythonNetworkStream::*pfnSend)(TValue)>
	PyObject* netGuildSendOne(PyObject*, PyObject* poArgs)
	{
		// The member to call is a template argument, so each instantiation is a plain function
		// with the signature a method table needs and can be listed in a row directly. TValue must
		// match the sender's parameter type exactly, or the row does not compile.
		int iValue = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iValue))
			return K4Py_BuildException();
		// The sender's bool is not passed on: the script gets None after a success, a failure or a
		// missing stream.
		if (CPythonNetworkStream* pk = GuildStream())
			(pk->*pfnSend)(TValue(iValue));
		return K4Py_BuildNone();
	}

	// A sender of two integers, each in the sender's width.
	template <typename TFirst, typename TSecond, bool (CPythonNetworkStream::*pfnSend)(TFirst, TSecond)>
	PyObject* netGuildSendTwo(PyObject*, PyObject* poArgs)
	{
		int iFirst = 0, iSecond = 0;
		// Both values are read as full integers first and narrowed only at the call, so a failed
		// read of the second leaves nothing half sent.
		if (!__GetTupleIntArgument(poArgs, 0, &iFirst) || !__GetTupleIntArgument(poArgs, 1, &iSecond))
			return K4Py_BuildException();
		// Each value is cut to its own width: with uint32_t and uint8_t, the arguments (70000,
		// 258) go out as 70000 and 2.
		if (CPythonNetworkStream* pk = GuildStream())
			(pk->*pfnSend)(TFirst(iFirst), TSecond(iSecond));
		return K4Py_BuildNone();
	}

	// A sender of one text.
	template <bool (CPythonNetworkStream::*pfnSend)(const char*)>
	PyObject* netGuildSendText(PyObject*, PyObject* poArgs)
	{
		const char* c_szText = nullptr;
		// Only the argument's type is checked here; an empty text is handed to the sender like any
		// other.
		if (!__GetTupleStringArgument(poArgs, 0, &c_szText))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = GuildStream())
			(pk->*pfnSend)(c_szText);
		return K4Py_BuildNone();
	}

	// The member is named; the server is sent its PID. A name the guild does not hold sends nothing.
	PyObject* netSendGuildRemoveMemberPacket(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName))
			return K4Py_BuildException();
		// Without a guild instance the pointer is null, so that case takes the same path as an
		// unknown name.
		const CPythonGuild::SGuildMember* c_pkMember =
			CPythonGuild::IsInstance() ? CPythonGuild::Instance().GetMemberDataPtrByName(c_szName) : nullptr;
		// An unknown name is not a script error: it is logged and the method returns None, so the
		// calling script carries on. The test must come before the PID is read through the
		// pointer.
		if (!c_pkMember)
		{
			TraceError("netSendGuildRemoveMemberPacket(szKey=%s) - Can't Find Guild Member\n", c_szName);
			return K4Py_BuildNone();
		}
		// The PID is read from the member record at once, and the record pointer is not kept after
		// the call.
		if (CPythonNetworkStream* pk = GuildStream())
			pk->SendGuildRemoveMemberPacket(c_pkMember->dwPID);
		return K4Py_BuildNone();
	}

	PyObject* netSendGuildChangeGradeNamePacket(PyObject*, PyObject* poArgs)
	{
		int         iGrade   = 0;
		const char* c_szName = nullptr;
		// The grade comes first and the name second, a mix of types the templates above do not
		// cover, hence a function of its own.
		if (!__GetTupleIntArgument(poArgs, 0, &iGrade) || !__GetTupleStringArgument(poArgs, 1, &c_szName))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = GuildStream())
			pk->SendGuildChangeGradeNamePacket(uint8_t(iGrade), c_szName);
		return K4Py_BuildNone();
	}

	using TGuildStream = CPythonNetworkStream;
}

// Call it with the module already created. PyModule_AddFunctions sets each row as a module
// attribute, so a name added again by a later table replaces the one set here; this is why the
// order of the Add functions matters.
bool AddNetGuildMethods(PyObject* poModule)
{
	// The table is static because the function objects Python builds keep pointers to its rows and
	// outlive this call. The all-null row at the end marks where the table stops, so new rows go
	// above it. In each row the template widths decide how many bits of the script's number are
	// sent.
	static PyMethodDef s_akNetGuildMethods[] = {
		{"SendAnswerMakeGuildPacket",             netGuildSendText<&TGuildStream::SendAnswerMakeGuildPacket>,                    METH_VARARGS, nullptr},
		{"SendGuildAddMemberPacket",              netGuildSendOne<uint32_t, &TGuildStream::SendGuildAddMemberPacket>,            METH_VARARGS, nullptr},
		{"SendGuildRemoveMemberPacket",           netSendGuildRemoveMemberPacket,                                     METH_VARARGS, nullptr},
		{"SendGuildChangeGradeNamePacket",        netSendGuildChangeGradeNamePacket,                                  METH_VARARGS, nullptr},
		{"SendGuildChangeGradeAuthorityPacket",   netGuildSendTwo<uint8_t, uint8_t, &TGuildStream::SendGuildChangeGradeAuthorityPacket>, METH_VARARGS, nullptr},
		{"SendGuildOfferPacket",                  netGuildSendOne<uint32_t, &TGuildStream::SendGuildOfferPacket>,                METH_VARARGS, nullptr},
		{"SendGuildPostCommentPacket",            netGuildSendText<&TGuildStream::SendGuildPostCommentPacket>,                   METH_VARARGS, nullptr},
		{"SendGuildDeleteCommentPacket",          netGuildSendOne<uint32_t, &TGuildStream::SendGuildDeleteCommentPacket>,        METH_VARARGS, nullptr},
		{"SendGuildRefreshCommentsPacket",        netGuildSendOne<uint32_t, &TGuildStream::SendGuildRefreshCommentsPacket>,      METH_VARARGS, nullptr},
		{"SendGuildChangeMemberGradePacket",      netGuildSendTwo<uint32_t, uint8_t, &TGuildStream::SendGuildChangeMemberGradePacket>, METH_VARARGS, nullptr},
		{"SendGuildUseSkillPacket",               netGuildSendTwo<uint32_t, uint32_t, &TGuildStream::SendGuildUseSkillPacket>,   METH_VARARGS, nullptr},
		{"SendGuildChangeMemberGeneralPacket",    netGuildSendTwo<uint32_t, uint8_t, &TGuildStream::SendGuildChangeMemberGeneralPacket>, METH_VARARGS, nullptr},
		{"SendGuildChangeMemberTournamentPacket", netGuildSendTwo<uint32_t, uint8_t, &TGuildStream::SendGuildChangeMemberTournamentPacket>, METH_VARARGS, nullptr},
		{"SendGuildInviteAnswerPacket",           netGuildSendTwo<uint32_t, uint8_t, &TGuildStream::SendGuildInviteAnswerPacket>, METH_VARARGS, nullptr},
		{"SendGuildChargeGSPPacket",              netGuildSendOne<uint32_t, &TGuildStream::SendGuildChargeGSPPacket>,            METH_VARARGS, nullptr},
		{"SendGuildDepositMoneyPacket",           netGuildSendOne<uint32_t, &TGuildStream::SendGuildDepositMoneyPacket>,         METH_VARARGS, nullptr},
		{"SendGuildWithdrawMoneyPacket",          netGuildSendOne<uint32_t, &TGuildStream::SendGuildWithdrawMoneyPacket>,        METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
	// PyModule_AddFunctions returns 0 on success and -1 with a Python error set, which becomes
	// false here.
	return PyModule_AddFunctions(poModule, s_akNetGuildMethods) == 0;
}
