#pragma once
// The net script module, registered among the built-in modules.
#include "script/PythonUtils.h"

PyObject* initnet();
