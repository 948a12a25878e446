// The `messenger` script module, 7 methods in table order and no constants. Arguments are read
// by position; a missing or mistyped one makes the method return None without acting.
#include "social/PythonMessengerModule.h"

#include "script/PythonUtils.h"
#include "social/PythonMessenger.h"

namespace
{
	CPythonMessenger* Messenger() { return CPythonMessenger::IsInstance() ? &CPythonMessenger::Instance() : nullptr; }

	PyObject* None() { return K4Py_BuildException(); }
	PyObject* Int(long long ll) { return K4Py_BuildValue("L", ll); }

	// A method of a name alone that acts on the messenger.
	template <void (CPythonMessenger::*Method)(const char*)>
	PyObject* NameMethod(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName))
			return None();
		if (Messenger())
			(Messenger()->*Method)(c_szName);
		return None();
	}

	// A question of a name: 1 or 0.
	template <bool (CPythonMessenger::*Method)(const char*) const>
	PyObject* NameQuestion(PyObject*, PyObject* poArgs)
	{
		const char* c_szName = nullptr;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szName))
			return None();
		return Int(Messenger() && (Messenger()->*Method)(c_szName) ? 1 : 0);
	}

	template <void (CPythonMessenger::*Method)()>
	PyObject* PlainMethod(PyObject*, PyObject*)
	{
		if (Messenger())
			(Messenger()->*Method)();
		return None();
	}

	PyObject* messengerSetMessengerHandler(PyObject*, PyObject* poArgs)
	{
		PyObject* poHandler = nullptr;
		if (!__GetTupleObjectArgument(poArgs, 0, &poHandler))
			return None();
		if (Messenger())
			Messenger()->SetMessengerHandler(poHandler);
		return None();
	}

	PyMethodDef s_akMethods[] =
	{
		{"RemoveFriend",        NameMethod<&CPythonMessenger::RemoveFriend>,          METH_VARARGS, nullptr},
		{"IsFriendByName",      NameQuestion<&CPythonMessenger::IsFriendByName>,      METH_VARARGS, nullptr},
		{"IsBlockByName",       NameQuestion<&CPythonMessenger::IsBlockByName>,       METH_VARARGS, nullptr},
		{"RemoveBlock",         NameMethod<&CPythonMessenger::RemoveBlock>,           METH_VARARGS, nullptr},
		{"Destroy",             PlainMethod<&CPythonMessenger::Destroy>,              METH_VARARGS, nullptr},
		{"RefreshGuildMember",  PlainMethod<&CPythonMessenger::RefreshGuildMember>,   METH_VARARGS, nullptr},
		{"SetMessengerHandler", messengerSetMessengerHandler,                         METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
}

void InitMessengerModule()
{
	K4Py_InitModule("messenger", s_akMethods);
}
