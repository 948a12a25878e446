// The net module's guild-mark methods, added to the module after its own table, in this order.
// Arguments are read by position; a missing or mistyped one reports a bad argument.
#include "stream/PythonNetworkStreamModule.h"
#include "stream/PythonNetworkStream.h"

#include "base/Timer.h"
#include "social/GuildMarkUploader.h"

namespace
{
	// Gives the stream singleton, or null while no instance exists. Instance() is reached only
	// after IsInstance() has answered yes, and each method below tests the pointer, so a script
	// may call them at a time when there is no stream.
	CPythonNetworkStream* Stream()
	{
		return CPythonNetworkStream::IsInstance() ? &CPythonNetworkStream::Instance() : nullptr;
	}

	// Takes (address, port). The script gets None with or without a stream, so the result does not
	// tell whether the server was set.
	PyObject* netSetMarkServer(PyObject*, PyObject* poArgs)
	{
		const char* c_szAddress = nullptr;
		int         iPort       = 0;
		// The || stops at the first argument that cannot be read, so the stream is not touched
		// unless both were.
		if (!__GetTupleStringArgument(poArgs, 0, &c_szAddress) || !__GetTupleIntArgument(poArgs, 1, &iPort))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->SetMarkServer(c_szAddress, iPort);
		return K4Py_BuildNone();
	}

	// Takes (file) and, unlike SetMarkServer, passes the stream's own int answer back to the
	// script.
	PyObject* netUploadMark(PyObject*, PyObject* poArgs)
	{
		const char* c_szFile = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFile))
			return K4Py_BuildException();
		CPythonNetworkStream* pk = Stream();
		// With no stream the script gets 2. The clock is read here, so UploadMark works with the
		// time of this call.
		return K4Py_BuildValue("i", pk ? pk->UploadMark(c_szFile, ElapsedMSec()) : 2);
	}

	// Same path as netUploadMark, with the same answer of 2 when there is no stream, but no time
	// is handed over.
	PyObject* netUploadSymbol(PyObject*, PyObject* poArgs)
	{
		const char* c_szFile = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szFile))
			return K4Py_BuildException();
		CPythonNetworkStream* pk = Stream();
		return K4Py_BuildValue("i", pk ? pk->UploadSymbol(c_szFile) : 2);
	}

	// Takes (address, port, file, guild id).
	PyObject* netSendGuildSymbol(PyObject*, PyObject* poArgs)
	{
		const char* c_szAddress = nullptr;
		const char* c_szFile    = nullptr;
		int         iPort = 0, iGuildID = 0;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szAddress) || !__GetTupleIntArgument(poArgs, 1, &iPort) ||
		    !__GetTupleStringArgument(poArgs, 2, &c_szFile) || !__GetTupleIntArgument(poArgs, 3, &iGuildID))
			return K4Py_BuildException();
		// The id is read as a signed int and passed on as the same 32 bits unsigned.
		if (CPythonNetworkStream* pk = Stream())
			pk->SendGuildSymbol(c_szAddress, iPort, c_szFile, uint32_t(iGuildID));
		return K4Py_BuildNone();
	}

	// Takes (address, port, guild id). No file name is passed.
	PyObject* netRecvGuildSymbol(PyObject*, PyObject* poArgs)
	{
		const char* c_szAddress = nullptr;
		int         iPort = 0, iGuildID = 0;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szAddress) || !__GetTupleIntArgument(poArgs, 1, &iPort) ||
		    !__GetTupleIntArgument(poArgs, 2, &iGuildID))
			return K4Py_BuildException();
		if (CPythonNetworkStream* pk = Stream())
			pk->RecvGuildSymbol(c_szAddress, iPort, uint32_t(iGuildID));
		return K4Py_BuildNone();
	}

	// Ignores its arguments and goes to the uploader directly, not through the stream. With no
	// uploader instance it does nothing and still returns None.
	PyObject* netDisconnectUploader(PyObject*, PyObject*)
	{
		if (CGuildMarkUploader* pk = CGuildMarkUploader::InstancePtr())
			pk->Disconnect();
		return K4Py_BuildNone();
	}
}

bool AddNetGuildMarkMethods(PyObject* poModule)
{
	// Must stay static: the function objects Python makes keep pointers to these entries after
	// this call. The all-null row ends the list.
	static PyMethodDef s_akMethods[] = {
		{"SetMarkServer",      netSetMarkServer,      METH_VARARGS, nullptr},
		{"UploadMark",         netUploadMark,         METH_VARARGS, nullptr},
		{"UploadSymbol",       netUploadSymbol,       METH_VARARGS, nullptr},
		{"SendGuildSymbol",    netSendGuildSymbol,    METH_VARARGS, nullptr},
		{"RecvGuildSymbol",    netRecvGuildSymbol,    METH_VARARGS, nullptr},
		{"DisconnectUploader", netDisconnectUploader, METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
	// PyModule_AddFunctions answers 0 on success. On false a Python error is set and the caller
	// has to deal with it.
	return PyModule_AddFunctions(poModule, s_akMethods) == 0;
}
