#pragma once
// The net script module, registered among the built-in modules.
#include "script/PythonUtils.h"

PyObject* initnet();

// The methods of quests, events and minor packets (PythonNetworkStreamModuleQuest.cpp), added
// after the module's own table; false when they could not be added.
bool AddNetQuestMethods(PyObject* poModule);

// The number of positional arguments of a method call (0 for no tuple); the methods with two
// argument forms choose their form by it.
inline int NetArgumentCount(PyObject* poArgs)
{
	return poArgs && PyTuple_Check(poArgs) ? int(PyTuple_GET_SIZE(poArgs)) : 0;
}

// The guild methods (PythonNetworkStreamModuleGuild.cpp), added after the module's own table
// and before the guild-mark methods; false when they could not be added.
bool AddNetGuildMethods(PyObject* poModule);

// The guild-mark methods (PythonNetworkStreamModuleMarks.cpp), added after the module's own
// table; false when they could not be added.
bool AddNetGuildMarkMethods(PyObject* poModule);

// The methods of shops, trade and storage (PythonNetworkStreamModuleTrade.cpp), added after the
// module's own table; false when they could not be added.
bool AddNetTradeMethods(PyObject* poModule);
