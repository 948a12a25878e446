#pragma once
// The program's own table of frozen standard-library modules, generated at build time from
// script/gen/frozen_modules.txt. The interpreter searches it before the modules it freezes itself.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

extern const struct _frozen g_akFrozenModules[];	// ends with an all-null entry
extern const unsigned       g_uFrozenModuleCount;	// entries before the null one

void InstallFrozenModules();	// before the interpreter starts
