/*
 * Walks the running script's frames from the innermost outward and writes an error line for each
 * one whose file and function names convert to UTF-8.
 */
#include "app/ScriptAbortReport.h"

#include "script/PythonUtils.h"

#include "base/Debug.h"

#include <string>

void WriteScriptAbortReport()
{
	TraceError("%s", std::string(108, '=').c_str());
	TraceError("Abort!!!!\n\n");

	PyFrameObject* pkFrame = PyEval_GetFrame();	// borrowed
	// The loop drops one reference per frame, so the borrowed first frame needs one of its own;
	// later frames arrive already owned.
	Py_XINCREF(pkFrame);
	while (pkFrame)
	{
		PyCodeObject* pkCode = PyFrame_GetCode(pkFrame);	// new reference
		const char* c_szFile = PyUnicode_Check(pkCode->co_filename) ? PyUnicode_AsUTF8(pkCode->co_filename) : nullptr;
		const char* c_szName = PyUnicode_Check(pkCode->co_name) ? PyUnicode_AsUTF8(pkCode->co_name) : nullptr;
		if (c_szFile && *c_szFile && c_szName && *c_szName)
			TraceError("filename=%s, name=%s, line=%d", c_szFile, c_szName, PyFrame_GetLineNumber(pkFrame));
		PyErr_Clear();	// a name that cannot be converted writes no line
		Py_DECREF(pkCode);
		PyFrameObject* pkBack = PyFrame_GetBack(pkFrame);	// new reference or null
		Py_DECREF(pkFrame);
		pkFrame = pkBack;
	}
}
