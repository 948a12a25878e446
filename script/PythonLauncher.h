#pragma once
// The embedded interpreter: isolated start with the program's frozen standard library and no
// module search path, the __main__ namespace every line runs in, and script files from the packs.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "base/Singleton.h"

#include <cstddef>

class CPythonLauncher : public CSingleton<CPythonLauncher>
{
public:
	CPythonLauncher();					// code page tables, frozen modules, interpreter start
	~CPythonLauncher() override;		// finalises the interpreter (again: nothing)

	bool Create(const char* c_szModuleName = "");	// __main__, TRUE/FALSE, "import sys"; false when the start failed
	bool RunLine(const char* c_szSource);				// a module body in __main__
	// Runs code page 1254 script bytes compiled under the script's own name; CR are dropped.
	bool RunMemoryFile(const char* c_szFileName, size_t uLength, const void* c_pvData);
	bool RunFile(const char* c_szFileName);			// from the packs; false without a message when missing or empty
	bool IsStarted() const { return m_bStarted; }

	PyObject* GetMainDict() const { return m_poDic; }

private:
	bool      m_bStarted = false;
	PyObject* m_poModule = nullptr;		// borrowed
	PyObject* m_poDic    = nullptr;		// borrowed
};

void ReportScriptError();				// logs the traceback, shows "Traceback:" with the error text
void FinalizeScriptInterpreter();		// Py_FinalizeEx when running; a second call does nothing
// From any thread, after the stop signal iSignal: KeyboardInterrupt is raised in the running
// script at its next check. The signal's handler must be installed before the interpreter starts.
void InterruptScript(int iSignal);
// The signal a stop was asked with (0 while none was). A KeyboardInterrupt pending after it is
// that request, not a script failure: TakeStopInterrupt clears it and answers true, so that the
// stop ends in order without a traceback.
int  GetScriptStopSignal();
bool TakeStopInterrupt();

// The program's start: registers the built-in modules through the given function (none: no
// module), __DEBUG__, __COMMAND_LINE__ (from the program's command line, after the program name),
// then runs "system". True when it ran without error.
using FRegisterModules = void (*)();
bool RunMain(const char* c_szCommandLine, FRegisterModules pfnRegisterModules);
