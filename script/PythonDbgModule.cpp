// The dbg script module: logs, message boxes and the exception sender's text.
#include "script/PythonExceptionSender.h"
#include "script/PythonModules.h"
#include "script/PythonUtils.h"
#include "base/Debug.h"

namespace
{
	PyObject* dbgLogBox(PyObject*, PyObject* poArgs)
	{
		const char* text;
		// On failure the call ends here, before text is used, since the helper may not have set
		// it.
		if (!__GetTupleStringArgument(poArgs, 0, &text))
			return K4Py_BuildException();
		std::string message = text;		// the caption's conversion may reuse the ring
		const char* caption;
		// The caption is optional: if argument 1 cannot be read as a string, the box is still
		// shown, with "LOG" as its caption.
		if (!__GetTupleStringArgument(poArgs, 1, &caption))
			LogBox(message.c_str(), "LOG");
		else
			LogBox(message.c_str(), std::string(caption).c_str());
		return K4Py_BuildNone();
	}

	PyObject* dbgTrace(PyObject*, PyObject* poArgs)
	{
		const char* text;
		if (!__GetTupleStringArgument(poArgs, 0, &text))
			return K4Py_BuildException();
		Trace(text);
		return K4Py_BuildNone();
	}

	PyObject* dbgTracen(PyObject*, PyObject* poArgs)
	{
		const char* text;
		if (!__GetTupleStringArgument(poArgs, 0, &text))
			return K4Py_BuildException();
		Tracen(text);
		return K4Py_BuildNone();
	}

	PyObject* dbgTraceError(PyObject*, PyObject* poArgs)
	{
		const char* text;
		if (!__GetTupleStringArgument(poArgs, 0, &text))
			return K4Py_BuildException();
		// The text is passed as an argument to "%s", not as the format itself, so a percent sign
		// in a script's message, as in "50%d", is printed as it stands.
		TraceError("%s", text);
		return K4Py_BuildNone();
	}

	PyObject* dbgRegisterExceptionString(PyObject*, PyObject* poArgs)
	{
		const char* text;
		if (!__GetTupleStringArgument(poArgs, 0, &text))
			return K4Py_BuildException();
		// With no sender registered the text is dropped and the script still gets None, so scripts
		// need not know whether one exists.
		if (CPythonExceptionSender* sender = GetExceptionSender())
			sender->Append(text);
		return K4Py_BuildNone();
	}

	// The scripts' own profiler hooks are kept working without effect.
	PyObject* dbgProfZoneBegin(PyObject*, PyObject* poArgs)
	{
		// The name is read only to check the argument: a call without a string still fails.
		// ProfMessage shares this function.
		const char* name;
		if (!__GetTupleStringArgument(poArgs, 0, &name))
			return K4Py_BuildException();
		return K4Py_BuildNone();
	}

	// Takes any arguments and checks none of them; it serves ProfZoneEnd.
	PyObject* dbgProfNothing(PyObject*, PyObject*)
	{
		return K4Py_BuildNone();
	}

	// The flag must be readable as an integer, but its value changes nothing.
	PyObject* dbgProfEnablePyHook(PyObject*, PyObject* poArgs)
	{
		int flag;
		if (!__GetTupleIntArgument(poArgs, 0, &flag))
			return K4Py_BuildException();
		return K4Py_BuildNone();
	}

	PyObject* dbgProfPlot(PyObject*, PyObject* poArgs)
	{
		const char* name;
		float       value;
		// Both arguments must be readable; the value is not tried when the name fails.
		if (!__GetTupleStringArgument(poArgs, 0, &name) || !__GetTupleFloatArgument(poArgs, 1, &value))
			return K4Py_BuildException();
		return K4Py_BuildNone();
	}

	// Answers 0 whatever the arguments, so a script that asks first can skip its profiling calls.
	PyObject* dbgIsProfEnabled(PyObject*, PyObject*)
	{
		return K4Py_BuildValue("i", 0);
	}

	// Script names on the left, functions on the right. The interpreter reads up to the all-null
	// entry, which must stay last, and its function objects keep pointing at these entries, so the
	// table has to have static storage.
	PyMethodDef s_akMethods[] = {
		{"LogBox",                  dbgLogBox,                  METH_VARARGS, nullptr},
		{"Trace",                   dbgTrace,                   METH_VARARGS, nullptr},
		{"Tracen",                  dbgTracen,                  METH_VARARGS, nullptr},
		{"TraceError",              dbgTraceError,              METH_VARARGS, nullptr},
		{"RegisterExceptionString", dbgRegisterExceptionString, METH_VARARGS, nullptr},
		{"ProfZoneBegin",           dbgProfZoneBegin,           METH_VARARGS, nullptr},
		{"ProfZoneEnd",             dbgProfNothing,             METH_VARARGS, nullptr},
		{"ProfEnablePyHook",        dbgProfEnablePyHook,        METH_VARARGS, nullptr},
		{"ProfMessage",             dbgProfZoneBegin,           METH_VARARGS, nullptr},
		{"ProfPlot",                dbgProfPlot,                METH_VARARGS, nullptr},
		{"IsProfEnabled",           dbgIsProfEnabled,           METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
}

void initdbg()
{
	K4Py_InitModule("dbg", s_akMethods);
}
