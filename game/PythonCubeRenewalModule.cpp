// The `cube_renewal` script module: the recipe list, the window's handler and the make and close
// requests. An argument that can't be read makes a method return None with no error.
#include "game/PythonCubeRenewal.h"

#include "net/AbstractGameStream.h"
#include "script/PythonUtils.h"

namespace
{
	CPythonCubeRenewal* Cube() { return CPythonCubeRenewal::InstancePtr(); }

	PyObject* None() { return K4Py_BuildException(); }

	// Sets item i of the tuple; false (the tuple freed) when a value could not be made.
	bool SetItem(PyObject* poTuple, Py_ssize_t i, PyObject* poValue)
	{
		// Freeing the tuple here lets DatesTuple simply return nullptr after a failed item; it
		// must neither touch nor release the tuple again.
		if (!poValue)
		{
			Py_DECREF(poTuple);
			return false;
		}
		// PyTuple_SET_ITEM takes over the value's reference and checks no bounds, so i has to stay
		// below the tuple's size.
		PyTuple_SET_ITEM(poTuple, i, poValue);
		return true;
	}

	// The 38 items in order: the three leading values at 0 to 2, the two lists interleaved (A[n]
	// at 3 + 2n, B[n] at 4 + 2n, up to 32), the two values after them at 33 and 34, the text at 35
	// and the last two at 36 and 37. Scripts read them by position.
	PyObject* DatesTuple(const CPythonCubeRenewal::SRecipeFields& c_rk, bool bEmpty)
	{
		PyObject* poTuple = PyTuple_New(CPythonCubeRenewal::DATES_VALUE_COUNT);
		if (!poTuple)
			return nullptr;
		Py_ssize_t i = 0;
		auto Int = [&](long long ll) { return SetItem(poTuple, i++, PyLong_FromLongLong(ll)); };
		// The || chain stops at the first failure, which matters because the tuple is already
		// freed by then.
		if (!Int(c_rk.dwFirst) || !Int(c_rk.dwSecond) || !Int(c_rk.byThird))
			return nullptr;
		for (int n = 0; n < CPythonCubeRenewal::RECIPE_LIST_COUNT; ++n)
			if (!Int(c_rk.alListA[n]) || !Int(c_rk.alListB[n]))
				return nullptr;
		if (!Int(c_rk.lAfterLists) || !Int(c_rk.lAfterLists2))
			return nullptr;
		// An empty entry carries the word "None" as a string, not Python's None object.
		PyObject* poText = bEmpty ? LegacyTextToPyString("None", -1)
		                          : LegacyTextToPyString(c_rk.strText.data(), Py_ssize_t(c_rk.strText.size()));
		if (!SetItem(poTuple, i++, poText))
			return nullptr;
		if (!Int(c_rk.byAfterText) || !Int(c_rk.wLast))
			return nullptr;
		return poTuple;
	}

	PyObject* cubeCountDates(PyObject*, PyObject*)
	{
		CPythonCubeRenewal* pk = Cube();
		return K4Py_BuildValue("i", pk ? int(pk->GetRecipeCount()) : 0);
	}

	PyObject* cubeGetDates(PyObject*, PyObject* poArgs)
	{
		int iIndex = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &iIndex))
			return None();
		CPythonCubeRenewal::SRecipeFields kFields;
		CPythonCubeRenewal* pk = Cube();
		const bool c_bFound = pk && iIndex >= 0 && pk->GetRecipe(size_t(iIndex), &kFields);
		// An index that is negative or past the end still gives a full tuple of zeros, so a script
		// can unpack the result without testing it first.
		if (!c_bFound)
			kFields = CPythonCubeRenewal::SRecipeFields();
		return DatesTuple(kFields, !c_bFound);
	}

	PyObject* cubeSetCubeRenewalHandler(PyObject*, PyObject* poArgs)
	{
		PyObject* poHandler = nullptr;
		if (!__GetTupleObjectArgument(poArgs, 0, &poHandler))
			return None();
		// A script passes None to take the handler away: the setter stores it as null, and
		// LoadingDone then calls nothing.
		if (CPythonCubeRenewal* pk = Cube())
			pk->SetCubeRenewalHandler(poHandler);
		return K4Py_BuildNone();
	}

	PyObject* cubeCubeRenewalMakeItem(PyObject*, PyObject* poArgs)
	{
		int a = 0, b = 0, c = 0;
		if (!__GetTupleIntArgument(poArgs, 0, &a) || !__GetTupleIntArgument(poArgs, 1, &b) || !__GetTupleIntArgument(poArgs, 2, &c))
			return None();
		if (IAbstractGameStream* pkNet = IAbstractGameStream::InstancePtr())
			pkNet->CubeRenewalMakeItem(a, b, c);
		return K4Py_BuildNone();
	}

	PyObject* cubeCubeRenewalClose(PyObject*, PyObject*)
	{
		if (IAbstractGameStream* pkNet = IAbstractGameStream::InstancePtr())
			pkNet->CubeRenewalClose();
		return K4Py_BuildNone();
	}

	PyMethodDef s_akCubeRenewalMethods[] = {
		{"CountDates",            cubeCountDates,            METH_VARARGS, nullptr},
		{"GetDates",              cubeGetDates,              METH_VARARGS, nullptr},
		{"SetCubeRenewalHandler", cubeSetCubeRenewalHandler, METH_VARARGS, nullptr},
		{"CubeRenewalMakeItem",   cubeCubeRenewalMakeItem,   METH_VARARGS, nullptr},
		{"CubeRenewalClose",      cubeCubeRenewalClose,      METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
}

void InitCubeRenewalModule()
{
	K4Py_InitModule("cube_renewal", s_akCubeRenewalMethods);
}
