/*
 * Takes the program from a started interpreter to the end of its main script. The built-in modules
 * are registered first, then the two globals go into the __main__ dictionary, and only then does
 * the system script run, so that it finds them in place. A global that cannot be set, or a script
 * that fails, ends the start with false.
 */
#include "script/PythonLauncher.h"
#include "script/PythonModules.h"
#include "script/PythonUtils.h"
#include "script/ScriptCommandLine.h"
#include "base/Debug.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
	// Valid UTF-8 (what Linux passes) is taken as such; anything else as code page 1254 bytes.
	PyObject* CommandLineToPyString(const std::string& strText)
	{
		PyObject* s = PyUnicode_DecodeUTF8(strText.data(), static_cast<Py_ssize_t>(strText.size()), "strict");
		if (s)
			return s;
		PyErr_Clear();
		return LegacyTextToPyString(strText.data(), static_cast<Py_ssize_t>(strText.size()));
	}

	void WaitForEnter()
	{
		std::fputs("--pause-before-create-window: press Enter to go on\n", stdout);
		std::fflush(stdout);
		int c;
		// End of input ends the wait too, so a closed stdin does not hang the start.
		while ((c = std::getchar()) != EOF && c != '\n')
			;
	}
}

void RegisterScriptHostModules()
{
	initpack();
	initdbg();
	initprofiler();
	PyErr_Clear();	// the inits' results are not checked
}

bool RunMain(const char* c_szCommandLine, FRegisterModules pfnRegisterModules)
{
	CPythonLauncher* launcher = CPythonLauncher::InstancePtr();
	if (!launcher || !launcher->GetMainDict())
		return false;

	if (pfnRegisterModules)
		pfnRegisterModules();

	if (!launcher->RunLine("__DEBUG__ = 0"))
	{
		TraceError("RegisterDebugFlag Error");
		return false;
	}

	std::string line = c_szCommandLine ? c_szCommandLine : "";
	PyObject* value = CommandLineToPyString(MakeScriptCommandLine(line));
	// The dictionary takes its own reference, so ours is released whether or not the store worked.
	bool set = value && PyDict_SetItemString(launcher->GetMainDict(), "__COMMAND_LINE__", value) == 0;
	Py_XDECREF(value);
	if (!set)
	{
		PyErr_Clear();
		TraceError("RegisterCommandLine Error");
		return false;
	}

	std::vector<std::string> tokens = SplitCommandLine(line);
	// Looks at the line as given, not at the form rewritten for the scripts.
	if (!tokens.empty() && tokens[0] == "--pause-before-create-window")
		WaitForEnter();

	if (!launcher->RunFile("system"))
	{
		if (GetScriptStopSignal() == 0)	// an asked-for stop ended it: not an error
			TraceError("RunMain Error");
		return false;
	}
	return true;
}
