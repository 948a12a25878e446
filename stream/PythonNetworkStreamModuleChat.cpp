/*
 * Turns script calls about chat, whispers, the messenger list and parties into calls on the single
 * network stream. A method that takes arguments reads them by position first and ends with
 * K4Py_BuildException if one cannot be read; only then does it ask Stream() for the stream. With
 * no stream the call has no effect and yields None, or 0 from the methods that return an answer.
 * The templates hold this sequence for the common argument shapes, and the netchat functions
 * either bind a stream member to one of them or write the steps out where the arguments differ. No
 * state is kept here between calls.
 */
#include "stream/PythonNetworkStreamModuleChat.h"
#include "stream/PythonNetworkStream.h"

namespace
{
	// Instance() is taken only after IsInstance() confirms there is one, and the lookup is
	// repeated on each call, so no pointer outlives a call. Callers must test the result for null.
	CPythonNetworkStream* Stream()
	{
		return CPythonNetworkStream::IsInstance() ? &CPythonNetworkStream::Instance() : nullptr;
	}

	// A sender of one integer argument (sent in the sender's width).
	template <typename TValue, bool (CPythonNetworkStream::*pfnSend)(TValue)>
	PyObject* SendInt(PyObject* poArgs)
	{
		int iValue = 0;
		// The argument is checked before the stream is looked up, so a bad call is reported even
		// when there is no stream.
		if (!__GetTupleIntArgument(poArgs, 0, &iValue))
			return K4Py_BuildException();
		// The cast sets the width: with uint8_t a script value of 258 goes out as 2, with uint32_t
		// a -1 goes out as 4294967295. The sender's bool is dropped, so the script gets None
		// whether or not it succeeded.
		if (CPythonNetworkStream* pk = Stream())
			(pk->*pfnSend)(TValue(iValue));
		return K4Py_BuildNone();
	}

	template <bool (CPythonNetworkStream::*pfnSend)(const char*)>
	PyObject* SendName(PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			(pk->*pfnSend)(c_szName);
		return K4Py_BuildNone();
	}

	template <bool (CPythonNetworkStream::*pfnSend)(const char*, const char*)>
	PyObject* SendTwoTexts(PyObject* poArgs)
	{
		const char* c_szFirst  = nullptr;
		const char* c_szSecond = nullptr;
		// Both texts must be read before anything is sent; the order in the tuple is the order
		// passed to the sender.
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFirst) || !__GetTupleStringArgument(poArgs, 1, &c_szSecond))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			(pk->*pfnSend)(c_szFirst, c_szSecond);
		return K4Py_BuildNone();
	}

	// Takes a const member because the check only asks the stream a question; unlike the senders,
	// its result goes back to the script.
	template <bool (CPythonNetworkStream::*pfnCheck)(const char*) const>
	PyObject* CheckText(PyObject* poArgs)
	{
		const char* c_szText = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szText))
			return K4Py_BuildException();
		const CPythonNetworkStream* c_pk = Stream();
		// The && binds tighter than the ?:, so a missing stream answers 0, the same as a text that
		// does not match.
		return K4Py_BuildValue("i", c_pk && (c_pk->*pfnCheck)(c_szText) ? 1 : 0);
	}
}

namespace netchat
{
	PyObject* SendChatPacketQRV(PyObject*, PyObject* poArgs)
	{
		const char* c_szText = nullptr;
		int         iType    = 0;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szText))
			return K4Py_BuildException();
		// The type is optional: ("hi") sends type 0 and ("hi", 1) sends type 1. A second argument
		// that is present but not an integer is still an error.
		if (PyTuple_Size(poArgs) > 1 && !__GetTupleIntArgument(poArgs, 1, &iType))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SendChatPacket(c_szText, uint8_t(iType));
		return K4Py_BuildNone();
	}

	PyObject* SendEmoticon(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex))
			return K4Py_BuildException();
		CPythonNetworkStream* pk = Stream();
		// The sign is tested before the cast to size_t. With 3 registered texts, indexes 0 to 2
		// send; -1 or 3 sends nothing and still returns None.
		if (pk && iIndex >= 0 && size_t(iIndex) < pk->GetEmoticonStrings().size())
		{
			// The list may change under a script called while sending: the text is copied.
			const std::string c_strText = pk->GetEmoticonStrings()[size_t(iIndex)];
			// Type 0 is also what SendChatPacketQRV uses when the script gives no type.
			pk->SendChatPacket(c_strText.c_str(), 0);
		}
		return K4Py_BuildNone();
	}

	PyObject* RegisterEmoticonString(PyObject*, PyObject* poArgs)
	{
		const char* c_szText = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szText))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->RegisterEmoticonString(c_szText);
		return K4Py_BuildNone();
	}

	PyObject* SendWhisperPacket(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		const char* c_szText = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName) || !__GetTupleStringArgument(poArgs, 1, &c_szText))
			return K4Py_BuildException();
		CPythonNetworkStream* pk = Stream();
		// Here the sender's result reaches the script: 1 when it reported success, 0 when it
		// failed or there is no stream.
		return K4Py_BuildValue("i", pk && pk->SendWhisperPacket(c_szName, c_szText) ? 1 : 0);
	}

	PyObject* FlushPendingWhispers(PyObject*, PyObject*)
	{
		if (CPythonNetworkStream* pk = Stream())
			pk->FlushPendingWhispers();
		return K4Py_BuildNone();
	}

	PyObject* SendMobileMessagePacket(PyObject*, PyObject* poArgs)
	{
		return SendTwoTexts<&CPythonNetworkStream::SendMobileMessagePacket>(poArgs);
	}

	PyObject* IsInsultIn(PyObject*, PyObject* poArgs) { return CheckText<&CPythonNetworkStream::IsInsultIn>(poArgs); }
	PyObject* IsChatInsultIn(PyObject*, PyObject* poArgs) { return CheckText<&CPythonNetworkStream::IsChatInsultIn>(poArgs); }

	PyObject* EnableChatInsultFilter(PyObject*, PyObject* poArgs)
	{
		int iOn = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iOn))
			return K4Py_BuildException();
		// Any nonzero value turns the filter on, negative ones included.
		if (CPythonNetworkStream* pk = Stream())
			pk->SetChatInsultFilter(iOn != 0);
		return K4Py_BuildNone();
	}

	PyObject* SendMessengerAddByVIDPacket(PyObject*, PyObject* poArgs)
	{
		return SendInt<uint32_t, &CPythonNetworkStream::SendMessengerAddByVIDPacket>(poArgs);
	}
	PyObject* SendMessengerAddByNamePacket(PyObject*, PyObject* poArgs)
	{
		return SendName<&CPythonNetworkStream::SendMessengerAddByNamePacket>(poArgs);
	}
	PyObject* SendMessengerRemovePacket(PyObject*, PyObject* poArgs)
	{
		return SendTwoTexts<&CPythonNetworkStream::SendMessengerRemovePacket>(poArgs);
	}
	PyObject* SendMessengerAddBlockByVIDPacket(PyObject*, PyObject* poArgs)
	{
		return SendInt<uint32_t, &CPythonNetworkStream::SendMessengerAddBlockByVIDPacket>(poArgs);
	}
	PyObject* SendMessengerAddBlockByNamePacket(PyObject*, PyObject* poArgs)
	{
		return SendName<&CPythonNetworkStream::SendMessengerAddBlockByNamePacket>(poArgs);
	}
	PyObject* SendMessengerRemoveBlockPacket(PyObject*, PyObject* poArgs)
	{
		return SendTwoTexts<&CPythonNetworkStream::SendMessengerRemoveBlockPacket>(poArgs);
	}

	PyObject* SendPartyInvitePacket(PyObject*, PyObject* poArgs)
	{
		return SendInt<uint32_t, &CPythonNetworkStream::SendPartyInvitePacket>(poArgs);
	}

	PyObject* SendPartyInviteAnswerPacket(PyObject*, PyObject* poArgs)
	{
		int iLeader = 0;
		int iAccept = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iLeader) || !__GetTupleIntArgument(poArgs, 1, &iAccept))
			return K4Py_BuildException();
		// The leader keeps 32 bits, while the answer is cut to its lowest byte, so 256 would be
		// sent as 0.
		if (CPythonNetworkStream* pk = Stream())
			pk->SendPartyInviteAnswerPacket(uint32_t(iLeader), uint8_t(iAccept));
		return K4Py_BuildNone();
	}

	PyObject* SendPartyExitPacket(PyObject*, PyObject*)
	{
		if (CPythonNetworkStream* pk = Stream())
			pk->SendPartyExitPacket();
		return K4Py_BuildNone();
	}

	PyObject* SendPartyRemovePacket(PyObject*, PyObject* poArgs)
	{
		return SendInt<uint32_t, &CPythonNetworkStream::SendPartyRemovePacket>(poArgs);
	}

	PyObject* SendPartySetStatePacket(PyObject*, PyObject* poArgs)
	{
		int iPID   = 0;
		int iState = 0;
		int iFlag  = 0;
		// All three values are required; the || stops at the first that cannot be read, and the
		// stream is not touched.
		if (!__GetTupleIntArgument(poArgs, 0, &iPID) || !__GetTupleIntArgument(poArgs, 1, &iState) ||
		    !__GetTupleIntArgument(poArgs, 2, &iFlag))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SendPartySetStatePacket(uint32_t(iPID), uint8_t(iState), uint8_t(iFlag));
		return K4Py_BuildNone();
	}

	PyObject* SendPartyUseSkillPacket(PyObject*, PyObject* poArgs)
	{
		int iSkill = 0;
		int iVID   = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iSkill) || !__GetTupleIntArgument(poArgs, 1, &iVID))
			return K4Py_BuildException();
		// The skill comes first and goes out as one byte, the VID second in 32 bits; swapping them
		// would cut a large VID.
		if (CPythonNetworkStream* pk = Stream())
			pk->SendPartyUseSkillPacket(uint8_t(iSkill), uint32_t(iVID));
		return K4Py_BuildNone();
	}

	PyObject* SendPartyParameterPacket(PyObject*, PyObject* poArgs)
	{
		// Sent as one byte, unlike the 32-bit value of the invite and remove methods.
		return SendInt<uint8_t, &CPythonNetworkStream::SendPartyParameterPacket>(poArgs);
	}
}
