// Calling a script handler's method from C++: the client's call helper against a bare
// PyObject_CallMethod on the same object, in the same run (compare the two as a ratio).
#include "script/PythonLauncher.h"
#include "script/PythonUtils.h"
#include "base/UldaPackManager.h"

#include <benchmark/benchmark.h>

namespace
{
	PyObject* Handler()
	{
		static CUldaPackManager* s_pkPacks    = new CUldaPackManager;
		static CPythonLauncher*  s_pkLauncher = new CPythonLauncher;
		static PyObject*         s_poHandler  = [] {
			s_pkLauncher->Create("");
			s_pkLauncher->RunLine("class Handler:\n    def OnUpdate(self, n):\n        return n + 1\nhandler = Handler()\n");
			return PyDict_GetItemString(s_pkLauncher->GetMainDict(), "handler");
		}();
		(void)s_pkPacks;
		return s_poHandler;
	}

	void BM_BarePyObjectCallMethod(benchmark::State& state)
	{
		PyObject* handler = Handler();
		for (auto _ : state)
		{
			PyObject* r = PyObject_CallMethod(handler, "OnUpdate", "(i)", 1);
			benchmark::DoNotOptimize(r);
			Py_XDECREF(r);
		}
	}
	BENCHMARK(BM_BarePyObjectCallMethod);

	void BM_PyCallMethodHelper(benchmark::State& state)
	{
		PyObject* handler = Handler();
		for (auto _ : state)
			benchmark::DoNotOptimize(PyCallMethod(handler, "OnUpdate", K4Py_BuildValue("(i)", 1)));
	}
	BENCHMARK(BM_PyCallMethodHelper);

	void BM_CallScriptMethodReturnInt(benchmark::State& state)
	{
		PyObject* handler = Handler();
		int out = 0;
		for (auto _ : state)
			benchmark::DoNotOptimize(__CallScriptMethodReturnInt(handler, "OnUpdate", K4Py_BuildValue("(i)", 1), &out));
	}
	BENCHMARK(BM_CallScriptMethodReturnInt);
}
