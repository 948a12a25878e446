#pragma once
// The integer constants of the app module, in the order the module registers them.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>

struct SAppModuleConstant
{
	const char* c_szName;
	int         iValue;
};

enum
{
	APP_MODULE_CONSTANT_COUNT = 191,
};

// The whole table (APP_MODULE_CONSTANT_COUNT entries); the scan codes are those of the
// platform's key table.
const SAppModuleConstant* GetAppModuleConstants(size_t* pnCount);
// Adds every constant to the module, in table order.
void AddAppModuleConstants(PyObject* poModule);
