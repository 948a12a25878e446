// The ServerStateChecker script module. It sits beside the checker in the network core: the
// module binds that object alone, and the script host it is written against is a lower floor.
#include "net/ServerStateChecker.h"

namespace
{
	// Gives null while no checker exists; the bindings then do nothing and still return None.
	CServerStateChecker* Checker()
	{
		return CServerStateChecker::IsInstance() ? &CServerStateChecker::Instance() : nullptr;
	}

	PyObject* ServerStateCheckerCreate(PyObject*, PyObject* poArgs)
	{
		PyObject* poHandler = nullptr;
		// Arguments are read before the checker is looked up, so a bad call is reported even when
		// there is no checker.
		if (!__GetTupleObjectArgument(poArgs, 0, &poHandler))
			return K4Py_BadArgument();
		if (CServerStateChecker* pkChecker = Checker())
			pkChecker->Create(poHandler);
		return K4Py_BuildNone();
	}

	PyObject* ServerStateCheckerAddChannel(PyObject*, PyObject* poArgs)
	{
		int         iIndex = 0, iPort = 0;
		const char* c_szHost = nullptr;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex) || !__GetTupleStringArgument(poArgs, 1, &c_szHost) ||
		    !__GetTupleIntArgument(poArgs, 2, &iPort))
			return K4Py_BuildException();
		// A negative index passes through the unsigned cast: the checker casts it back to int for
		// the handler, so -1 is reported as -1.
		if (CServerStateChecker* pkChecker = Checker())
			pkChecker->AddChannel(uint32_t(iIndex), c_szHost, uint32_t(iPort));
		return K4Py_BuildNone();
	}

	// The handler can be called before this returns, since a request that cannot be queued reports
	// state 0 from inside the call.
	PyObject* ServerStateCheckerRequest(PyObject*, PyObject*)
	{
		if (CServerStateChecker* pkChecker = Checker())
			pkChecker->Request();
		return K4Py_BuildNone();
	}

	// Handler callbacks for an arrived answer run inside this call.
	PyObject* ServerStateCheckerUpdate(PyObject*, PyObject*)
	{
		if (CServerStateChecker* pkChecker = Checker())
			pkChecker->Update();
		return K4Py_BuildNone();
	}

	// Drops the channels and the connection but keeps the handler, so Create need not be called
	// again.
	PyObject* ServerStateCheckerInitialize(PyObject*, PyObject*)
	{
		if (CServerStateChecker* pkChecker = Checker())
			pkChecker->Initialize();
		return K4Py_BuildNone();
	}
}

PyObject* initServerStateChecker()
{
	// Static, so that the table outlives this call; the null entry marks its end.
	static PyMethodDef s_akMethods[] = {
		{"Create",     ServerStateCheckerCreate,     METH_VARARGS, nullptr},
		{"AddChannel", ServerStateCheckerAddChannel, METH_VARARGS, nullptr},
		{"Request",    ServerStateCheckerRequest,    METH_VARARGS, nullptr},
		{"Update",     ServerStateCheckerUpdate,     METH_VARARGS, nullptr},
		{"Initialize", ServerStateCheckerInitialize, METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
	return K4Py_InitModule("ServerStateChecker", s_akMethods);
}
