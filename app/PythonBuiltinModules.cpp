#include "app/PythonBuiltinModules.h"
#include "actor/FlyingManager.h"
#include "app/PythonApplicationModule.h"
#include "app/PythonIMEModule.h"
#include "app/PythonSystemSettingModule.h"
#include "app/network/PythonNetworkStreamModule.h"
#include "effect/PythonEffectModule.h"
#include "graphics/PythonGraphicModules.h"
#include "net/ServerStateChecker.h"
#include "script/PythonModules.h"
#include "script/PythonUtils.h"
#include "sound/PythonSoundModule.h"

void RegisterBuiltinModules()
{
	static const char* const c_aszEmptyAfterIme[] = {"wndMgr"};
	static const char* const c_aszEmptyMiddle[] = {"chr", "chrmgr", "player", "item", "nonplayer", "exchange", "chat",
		"textTail"};
	static const char* const c_aszEmptyLast[] = {"shop", "skill", "quest", "background", "messenger", "cube_renewal",
		"safebox", "guild"};
	static const char* const c_aszEmptyEnd[] = {"touch", "switchbot"};
	initpack();
	initdbg();
	initime();
	initgrp();
	initgrpImage();
	initgrpText();
	for (const char* c_szName : c_aszEmptyAfterIme)
		InitEmptyScriptModule(c_szName);
	initapp();
	initsystemSetting();
	for (const char* c_szName : c_aszEmptyMiddle)
		InitEmptyScriptModule(c_szName);
	initnet();
	InitEmptyScriptModule("miniMap");
	initprofiler();
	InitEmptyScriptModule("event");
	initeffect();
	InitFlyModule();
	initsnd();
	initeventMgr();
	for (const char* c_szName : c_aszEmptyLast)
		InitEmptyScriptModule(c_szName);
	initServerStateChecker();
	initrenderTarget();
	for (const char* c_szName : c_aszEmptyEnd)
		InitEmptyScriptModule(c_szName);
	PyErr_Clear();	// the inits' results are not checked
}
