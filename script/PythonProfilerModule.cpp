// The profiler script module: the scripts' Push and Pop calls keep working without effect.
#include "script/PythonModules.h"
#include "script/PythonUtils.h"

namespace
{
	PyObject* profilerPushPop(PyObject*, PyObject* poArgs)
	{
		const char* name;
		if (!__GetTupleStringArgument(poArgs, 0, &name))
			return K4Py_BuildException();
		return K4Py_BuildNone();
	}

	PyMethodDef s_akMethods[] = {
		{"Push", profilerPushPop, METH_VARARGS, nullptr},
		{"Pop",  profilerPushPop, METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
}

void initprofiler()
{
	K4Py_InitModule("profiler", s_akMethods);
}
