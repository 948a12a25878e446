/*
 * Prepares the Python side of the client and starts its main script. RegisterBuiltinModules
 * creates the modules, many of them empty, with hooks that let "app" and "eventMgr" get a real
 * init. RunMain then defines __DEBUG__ and __COMMAND_LINE__ in the main dictionary and runs
 * "system", so the script finds both names set.
 */
#include "app/PythonLauncher.h"
#include "app/PythonModules.h"
#include "app/PythonSystemSettingModule.h"
#include "app/PythonUtils.h"
#include "app/ScriptCommandLine.h"
#include "base/Debug.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
	// Shared by the empty modules; it holds just the end marker and must outlive them.
	PyMethodDef s_akNoMethods[] = {{nullptr, nullptr, 0, nullptr}};

	struct SModuleInit
	{
		const char*       c_szName;
		FScriptModuleInit pfnInit;
	};
	// Only names listed here can be given an init function; a null one means the module is created
	// empty.
	SModuleInit s_akModuleInits[] = {{"app", nullptr}, {"eventMgr", nullptr}};

	void InitModule(const char* c_szName)
	{
		for (const SModuleInit& c_rkInit : s_akModuleInits)
			if (c_rkInit.pfnInit && std::strcmp(c_rkInit.c_szName, c_szName) == 0)
			{
				c_rkInit.pfnInit();
				return;
			}
		InitEmptyScriptModule(c_szName);
	}

	// Valid UTF-8 (what Linux passes) is taken as such; anything else as code page 1254 bytes.
	PyObject* CommandLineToPyString(const std::string& strText)
	{
		PyObject* s = PyUnicode_DecodeUTF8(strText.data(), static_cast<Py_ssize_t>(strText.size()), "strict");
		if (s)
			return s;
		// The failed decoding left an exception pending; it must go before the fallback makes
		// further Python calls.
		PyErr_Clear();
		return LegacyTextToPyString(strText.data(), static_cast<Py_ssize_t>(strText.size()));
	}

	void WaitForEnter()
	{
		std::fputs("--pause-before-create-window: press Enter to go on\n", stdout);
		std::fflush(stdout);
		// An int, not a char, so that EOF stays distinct from every character.
		int c;
		while ((c = std::getchar()) != EOF && c != '\n')
			;
	}
}

void InitEmptyScriptModule(const char* c_szName)
{
	K4Py_InitModule(c_szName, s_akNoMethods);
}

// Takes effect only when called before RegisterBuiltinModules. A name missing from the table is
// ignored, and a null function brings back the empty module.
void SetScriptModuleInit(const char* c_szName, FScriptModuleInit pfnInit)
{
	for (SModuleInit& rkInit : s_akModuleInits)
		if (c_szName && std::strcmp(rkInit.c_szName, c_szName) == 0)
			rkInit.pfnInit = pfnInit;
}

void RegisterBuiltinModules()
{
	static const char* const c_aszEmptyBefore[] = {"ime", "grp", "grpImage", "grpText", "wndMgr", "app"};
	static const char* const c_aszEmptyMiddle[] = {"chr", "chrmgr", "player", "item", "nonplayer", "exchange", "chat",
		"textTail", "net", "miniMap"};
	static const char* const c_aszEmptyAfter[] = {"event", "effect", "fly", "snd", "eventMgr", "shop", "skill", "quest",
		"background", "messenger", "cube_renewal", "safebox", "guild", "ServerStateChecker", "renderTarget", "touch", "switchbot"};
	initpack();
	initdbg();
	for (const char* name : c_aszEmptyBefore)
		InitModule(name);
	initsystemSetting();
	// This group skips the hook table, unlike the lists before and after it.
	for (const char* name : c_aszEmptyMiddle)
		InitEmptyScriptModule(name);
	initprofiler();
	for (const char* name : c_aszEmptyAfter)
		InitModule(name);
	PyErr_Clear();	// the inits' results are not checked
}

bool RunMain(const char* c_szCommandLine)
{
	CPythonLauncher* launcher = CPythonLauncher::InstancePtr();
	if (!launcher || !launcher->GetMainDict())
		return false;

	RegisterBuiltinModules();

	if (!launcher->RunLine("__DEBUG__ = 0"))
	{
		TraceError("RegisterDebugFlag Error");
		return false;
	}

	std::string line = c_szCommandLine ? c_szCommandLine : "";
	PyObject* value = CommandLineToPyString(MakeScriptCommandLine(line));
	bool set = value && PyDict_SetItemString(launcher->GetMainDict(), "__COMMAND_LINE__", value) == 0;
	// PyDict_SetItemString takes a reference of its own, so ours is released on success and
	// failure alike; Py_XDECREF accepts null.
	Py_XDECREF(value);
	if (!set)
	{
		PyErr_Clear();
		TraceError("RegisterCommandLine Error");
		return false;
	}

	// The switch is looked for in the line as passed in, not in the rewritten one, and counts only
	// as the first token.
	std::vector<std::string> tokens = SplitCommandLine(line);
	if (!tokens.empty() && tokens[0] == "--pause-before-create-window")
		WaitForEnter();

	if (!launcher->RunFile("system"))
	{
		TraceError("RunMain Error");
		return false;
	}
	return true;
}
