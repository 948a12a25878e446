#include "app/PythonApplicationModule.h"

#include "app/ProcessControl.h"
#include "app/PythonApplication.h"
#include "app/PythonUtils.h"

namespace
{
	CPythonApplication* GetApplication()
	{
		CPythonApplication* pkApp = CPythonApplication::InstancePtr();
		if (!pkApp)
			K4Py_BuildException("the application object does not exist");
		return pkApp;
	}

	PyObject* appCreate(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		const char* c_szTitle = nullptr;
		int iWidth = 0, iHeight = 0, iWindowed = 0;
		if (!__GetTupleStringArgument(poArgs, 0, &c_szTitle) || !__GetTupleIntArgument(poArgs, 1, &iWidth) ||
			!__GetTupleIntArgument(poArgs, 2, &iHeight) || !__GetTupleIntArgument(poArgs, 3, &iWindowed))
			return K4Py_BadArgument();
		// The window mode comes from the setting WINDOWED; the fourth value is read and ignored.
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		if (!pkApp->Create(c_szTitle, iWidth, iHeight))
		{
			if (PyErr_Occurred())
				return nullptr;
		}
		return K4Py_BuildNone();
	}

	PyObject* appLoop(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		pkApp->Loop();
		return K4Py_BuildNone();
	}

	PyObject* appProcess(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		return Py_BuildValue("i", pkApp->Process() ? 1 : 0);
	}

	PyObject* appSetMouseHandler(PyObject* /*poSelf*/, PyObject* poArgs)
	{
		PyObject* poHandler = nullptr;
		if (!__GetTupleObjectArgument(poArgs, 0, &poHandler))
			return K4Py_BadArgument();
		CPythonApplication* pkApp = GetApplication();
		if (!pkApp)
			return nullptr;
		pkApp->SetMouseHandler(poHandler);
		return K4Py_BuildNone();
	}

	PyObject* appExit(PyObject* /*poSelf*/, PyObject* /*poArgs*/)
	{
		PostQuit();
		return K4Py_BuildNone();
	}

	PyMethodDef s_akMethods[] =
	{
		{"Create",          appCreate,          METH_VARARGS, nullptr},
		{"Loop",            appLoop,            METH_VARARGS, nullptr},
		{"Process",         appProcess,         METH_VARARGS, nullptr},
		{"SetMouseHandler", appSetMouseHandler, METH_VARARGS, nullptr},
		{"Exit",            appExit,            METH_VARARGS, nullptr},
		{nullptr, nullptr, 0, nullptr},
	};
}

void initapp()
{
	K4Py_InitModule("app", s_akMethods);
}
