#pragma once
// The helpers every built-in script module is written against: module creation, return values
// from a format, typed argument getters, error returns, the code page 1254 text tables and the
// calls into script handler objects. Main thread only (the string ring is per thread).
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "script/PythonHandles.h"

#include <cstdint>
#include <string>

// Code page 1254 tables: forward byte -> UTF-16 unit, reverse unit -> byte ("?" when none).
void     BuildLegacyCodePageTables();		// once, before the interpreter starts; again does nothing
uint8_t  LegacyUnicodeToByte(uint32_t dwCodePoint);	// "?" above U+FFFF or without a byte
std::string ConvertLegacyTextToUtf8(const char* c_pcText, size_t uLength);
PyObject*   LegacyTextToPyString(const char* c_pcText, Py_ssize_t iLength);	// iLength < 0: up to the zero; null text: ""

// Module creation: a new module stored in sys.modules, returned borrowed; null on failure.
PyObject* K4Py_InitModule(const char* c_szName, PyMethodDef* pkMethods);

// Values from a format (see PythonUtils.cpp for the characters): new reference, or null with
// SystemError set.
PyObject* K4Py_BuildValue(const char* c_szFormat, ...);
PyObject* K4Py_BuildNone();

int64_t     K4Py_AsLong(PyObject* poObject);		// -1 with an error set on failure
void        K4Py_WarnFloatToInt(PyObject* poFloat);	// once per script location
const char* K4Py_AsString(PyObject* poObject);		// bytes, ASCII str as is, other str through the ring; null on failure

// Argument getters: false when the position is outside the tuple or the item cannot be read as
// asked (no error left pending); the output is written only on success.
bool __GetTupleIntArgument(PyObject* poArgs, int iPos, int* piOut);
bool __GetTupleByteArgument(PyObject* poArgs, int iPos, uint8_t* pbyOut);
bool __GetTupleWordArgument(PyObject* poArgs, int iPos, uint16_t* pwOut);
bool __GetTupleBoolArgument(PyObject* poArgs, int iPos, bool* pbOut);
bool __GetTupleFloatArgument(PyObject* poArgs, int iPos, float* pfOut);
bool __GetTupleStringArgument(PyObject* poArgs, int iPos, const char** pc_szOut);	// str or bytes only
bool __GetTupleObjectArgument(PyObject* poArgs, int iPos, PyObject** ppoOut);		// borrowed
bool __GetTupleHandleArgument(PyObject* poArgs, int iPos, uint64_t* pqwOut);		// an integer only; 0 allowed
// A handle of the given kind that is live in the handle table; false for 0, stale or other kinds.
bool __GetTupleObjectHandleArgument(PyObject* poArgs, int iPos, EScriptHandleKind eKind, void** ppvOut);
bool __GetWindowArgument(PyObject* poArgs, int iPos, void** ppvOut);

// Error returns: TypeError "bad argument type for built-in operation" and null; or, with a
// format, RuntimeError with at most 512 characters and null; with null, None and no error.
PyObject* K4Py_BadArgument();
PyObject* K4Py_BuildException(const char* c_szFormat = nullptr, ...);

// Calls into script objects. Every helper consumes poArgs (a tuple or null) on every path. A
// raising call prints the traceback, feeds the exception sender and answers false.
bool PyCall(PyObject* poObject, const char* c_szMethod, PyObject* poArgs, PyObject** ppoResult);
bool PyCallAttr(PyObject* poObject, PyObject* poMethod, PyObject* poArgs, PyObject** ppoResult);
bool PyCallMethod(PyObject* poObject, const char* c_szMethod, PyObject* poArgs);
bool __CallScriptMethodByNameObject(PyObject* poObject, PyObject* poMethod, PyObject* poArgs);
bool __CallScriptMethodReturnBool(PyObject* poObject, const char* c_szMethod, PyObject* poArgs, bool* pbOut);
bool __CallScriptMethodReturnInt(PyObject* poObject, const char* c_szMethod, PyObject* poArgs, int* piOut);

// The K4_CPU_STEPS switch: times the call helpers' steps while the profiler is on.
void SetCpuStepMeasurement(bool bOn);

// A script object the engine keeps (a handler): holds its own reference, gives it back when
// replaced, reset or destroyed (not after the interpreter is gone).
class CScriptObjectRef
{
public:
	CScriptObjectRef() = default;
	explicit CScriptObjectRef(PyObject* poBorrowed) { Set(poBorrowed); }
	~CScriptObjectRef() { Reset(); }

	void      Set(PyObject* poBorrowed);	// takes a new reference; null resets
	void      Reset();
	PyObject* Get() const { return m_poObject; }
	explicit  operator bool() const { return m_poObject != nullptr; }

	CScriptObjectRef(const CScriptObjectRef&)            = delete;
	CScriptObjectRef& operator=(const CScriptObjectRef&) = delete;

private:
	PyObject* m_poObject = nullptr;
};
