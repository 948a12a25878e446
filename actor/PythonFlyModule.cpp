// The `fly` script module: the game script moves and draws the flying objects once per frame.
// Both methods take no arguments; any the script passes are ignored.
#include "actor/FlyingManager.h"

#include "script/PythonUtils.h"

namespace
{
	PyObject* flyUpdate(PyObject*, PyObject*)
	{
		if (CFlyingManager::IsInstance())
			CFlyingManager::Instance().Update();
		return K4Py_BuildNone();
	}

	PyObject* flyRender(PyObject*, PyObject*)
	{
		if (CFlyingManager::IsInstance())
			CFlyingManager::Instance().Render();
		return K4Py_BuildNone();
	}

	PyMethodDef s_akMethods[] = {
		{"Update", flyUpdate, METH_VARARGS, nullptr},
		{"Render", flyRender, METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
}

void InitFlyModule()
{
	K4Py_InitModule("fly", s_akMethods);
}
