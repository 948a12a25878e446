#pragma once
// What the trade modules (exchange, shop, safebox, switchbot) share when they read their
// arguments and build their answers. Values go back as the interpreter's integers built from
// signed 32-bit ints, so a 32-bit field at or above 2^31 reads as negative.
#include "script/PythonUtils.h"

#include <cstdint>
#include <string>

namespace trade_script
{
	inline PyObject* None()                         { return K4Py_BuildNone(); }
	inline PyObject* Int(int32_t iValue)            { return K4Py_BuildValue("i", iValue); }
	inline PyObject* Pair(int32_t iFirst, int32_t iSecond) { return K4Py_BuildValue("(ii)", iFirst, iSecond); }
	inline PyObject* Str(const std::string& c_rstr) { return LegacyTextToPyString(c_rstr.data(), Py_ssize_t(c_rstr.size())); }

	// Arguments read in order as the given kinds; false at the first that cannot be read.
	inline bool Read(PyObject* poArgs, int iPos, int* piOut)          { return __GetTupleIntArgument(poArgs, iPos, piOut); }
	inline bool Read(PyObject* poArgs, int iPos, uint8_t* pbyOut)     { return __GetTupleByteArgument(poArgs, iPos, pbyOut); }
	inline bool Read(PyObject* poArgs, int iPos, uint16_t* pwOut)     { return __GetTupleWordArgument(poArgs, iPos, pwOut); }
	inline bool Read(PyObject* poArgs, int iPos, const char** ppcOut) { return __GetTupleStringArgument(poArgs, iPos, ppcOut); }

	template <typename... T>
	bool Args(PyObject* poArgs, T*... pOut)
	{
		int iPos = 0;
		return (Read(poArgs, iPos++, pOut) && ...);
	}

	struct SConstant
	{
		const char* c_szName;
		int         iValue;
	};

	// A module with its constants; false when the module could not be made.
	template <size_t N>
	bool InitModuleWithConstants(const char* c_szName, PyMethodDef* pkMethods, const SConstant (&c_rakConstants)[N])
	{
		PyObject* poModule = K4Py_InitModule(c_szName, pkMethods);
		if (!poModule)
			return false;
		for (const SConstant& c_rk : c_rakConstants)
			PyModule_AddIntConstant(poModule, c_rk.c_szName, c_rk.iValue);
		return true;
	}
}
