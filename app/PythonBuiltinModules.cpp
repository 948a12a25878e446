#include "app/PythonBuiltinModules.h"
#include "app/PythonApplicationModule.h"
#include "app/PythonSystemSettingModule.h"
#include "app/network/PythonNetworkStreamModule.h"
#include "net/ServerStateChecker.h"
#include "script/PythonModules.h"
#include "script/PythonUtils.h"

void RegisterBuiltinModules()
{
	static const char* const c_aszEmptyBefore[] = {"ime", "grp", "grpImage", "grpText", "wndMgr"};
	static const char* const c_aszEmptyMiddle[] = {"chr", "chrmgr", "player", "item", "nonplayer", "exchange", "chat",
		"textTail"};
	static const char* const c_aszEmptyAfter[] = {"event", "effect", "fly", "snd"};
	static const char* const c_aszEmptyLast[] = {"shop", "skill", "quest", "background", "messenger", "cube_renewal",
		"safebox", "guild"};
	static const char* const c_aszEmptyEnd[] = {"renderTarget", "touch", "switchbot"};
	initpack();
	initdbg();
	for (const char* c_szName : c_aszEmptyBefore)
		InitEmptyScriptModule(c_szName);
	initapp();
	initsystemSetting();
	for (const char* c_szName : c_aszEmptyMiddle)
		InitEmptyScriptModule(c_szName);
	initnet();
	InitEmptyScriptModule("miniMap");
	initprofiler();
	for (const char* c_szName : c_aszEmptyAfter)
		InitEmptyScriptModule(c_szName);
	initeventMgr();
	for (const char* c_szName : c_aszEmptyLast)
		InitEmptyScriptModule(c_szName);
	initServerStateChecker();
	for (const char* c_szName : c_aszEmptyEnd)
		InitEmptyScriptModule(c_szName);
	PyErr_Clear();	// the inits' results are not checked
}
