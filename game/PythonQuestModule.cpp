/*
 * Gives scripts read access to the quest list, plus a call to clear it. Calls that take a position
 * share one helper, which checks the argument, finds the record and passes both to a small
 * function that builds the Python result. Without a quest list the count is 0 and each position is
 * reported as not found.
 */
#include "game/PythonQuestModule.h"

#include "game/PythonQuest.h"
#include "script/PythonUtils.h"

namespace
{
	using SQuestInstance = CPythonQuest::SQuestInstance;

	// (position) -> fn(list, record, position), or the module's errors.
	template <typename TFunction>
	PyObject* WithQuest(PyObject* poArgs, TFunction fn)
	{
		int iPosition = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iPosition))
			return K4Py_BadArgument();
		CPythonQuest* pk = CPythonQuest::IsInstance() ? &CPythonQuest::Instance() : nullptr;
		// Testing the sign before the cast sends -1 to the same error as a position past the end.
		const SQuestInstance* c_pkInstance = pk && iPosition >= 0 ? pk->GetQuestInstanceByPosition(size_t(iPosition)) : nullptr;
		if (!c_pkInstance)
			return K4Py_BuildException("Failed to find quest by index %d", iPosition);
		// The record is passed by reference into the list, so the function must not add or remove
		// quests before it has built its result.
		return fn(*pk, *c_pkInstance, size_t(iPosition));
	}

	PyObject* questGetQuestCount(PyObject*, PyObject*)
	{
		return K4Py_BuildValue("i", CPythonQuest::IsInstance() ? int(CPythonQuest::Instance().GetQuestCount()) : 0);
	}

	PyObject* questGetQuestData(PyObject*, PyObject* poArgs)
	{
		return WithQuest(poArgs, [](CPythonQuest& rk, const SQuestInstance& c_rkInstance, size_t)
		{
			// This may load the image and add to the held icons, but it leaves the quest list
			// alone, so the record stays valid.
			const unsigned long long c_qwIcon = rk.GetQuestIconHandle(c_rkInstance);
			// Variable arguments are not converted to fit the format, so each is cast to the type
			// its letter reads: int lengths for "s#", 64 bits for "K".
			return K4Py_BuildValue("(s#Ks#i)", c_rkInstance.strTitle.data(), int(c_rkInstance.strTitle.size()), c_qwIcon,
				c_rkInstance.strCounterName.data(), int(c_rkInstance.strCounterName.size()), int(c_rkInstance.iCounterValue));
		});
	}

	PyObject* questGetQuestIndex(PyObject*, PyObject* poArgs)
	{
		return WithQuest(poArgs, [](CPythonQuest&, const SQuestInstance& c_rkInstance, size_t)
		{
			// Unsigned, so an index above 2147483647 does not turn negative in the script.
			return K4Py_BuildValue("I", unsigned(c_rkInstance.dwIndex));
		});
	}

	PyObject* questGetQuestLastTime(PyObject*, PyObject* poArgs)
	{
		return WithQuest(poArgs, [](CPythonQuest& rk, const SQuestInstance& c_rkInstance, size_t uPosition)
		{
			return K4Py_BuildValue("(s#i)", c_rkInstance.strClockName.data(), int(c_rkInstance.strClockName.size()),
				rk.GetQuestLastTime(uPosition));
		});
	}

	PyObject* questClear(PyObject*, PyObject*)
	{
		if (CPythonQuest::IsInstance())
			CPythonQuest::Instance().Clear();
		return K4Py_BuildNone();
	}

	// The null entry ends the table. Python keeps pointers into it, so it must outlive the module.
	PyMethodDef s_akQuestMethods[] = {
		{"GetQuestCount",    questGetQuestCount,    METH_VARARGS, nullptr},
		{"GetQuestData",     questGetQuestData,     METH_VARARGS, nullptr},
		{"GetQuestIndex",    questGetQuestIndex,    METH_VARARGS, nullptr},
		{"GetQuestLastTime", questGetQuestLastTime, METH_VARARGS, nullptr},
		{"Clear",            questClear,            METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
}

void InitQuestModule()
{
	PyObject* poModule = K4Py_InitModule("quest", s_akQuestMethods);
	if (poModule)
		PyModule_AddIntConstant(poModule, "QUEST_MAX_NUM", CPythonQuest::QUEST_MAX_NUM);
}
