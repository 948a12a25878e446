#pragma once
// The net script module, registered among the built-in modules.
#include "script/PythonUtils.h"

PyObject* initnet();

// The methods of quests, events and minor packets (PythonNetworkStreamModuleQuest.cpp), added
// after the module's own table; false when they could not be added.
bool AddNetQuestMethods(PyObject* poModule);

// The guild-mark methods (PythonNetworkStreamModuleMarks.cpp), added after the module's own
// table; false when they could not be added.
bool AddNetGuildMarkMethods(PyObject* poModule);
