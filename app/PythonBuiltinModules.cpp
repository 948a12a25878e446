/*
 * Creates the client's built-in script modules by calling their init functions one after another.
 * The call takes no arguments and returns nothing, so a failed init is not reported to the caller.
 * One settings object for the world code is set up on the way, just before the background module.
 */
#include "app/PythonBuiltinModules.h"
#include "actor/FlyingManager.h"
#include "app/ClientWorldSettings.h"
#include "app/PythonApplicationModule.h"
#include "app/PythonIMEModule.h"
#include "app/PythonSystemSettingModule.h"
#include "stream/PythonNetworkStreamModule.h"
#include "effect/PythonEffectModule.h"
#include "game/PythonCharacterManagerModule.h"
#include "game/PythonCharacterModule.h"
#include "game/PythonCubeRenewal.h"
#include "game/PythonEventModule.h"
#include "game/PythonItemModule.h"
#include "game/PythonNonPlayer.h"
#include "game/PythonQuestModule.h"
#include "game/PythonPlayerModule.h"
#include "game/PythonSkillModule.h"
#include "game/PythonTextTailModule.h"
#include "graphics/PythonGraphicModules.h"
#include "net/ServerStateChecker.h"
#include "script/PythonModules.h"
#include "script/PythonUtils.h"
#include "social/PythonChatModule.h"
#include "social/PythonExchangeModule.h"
#include "social/PythonGuildModule.h"
#include "social/PythonMessengerModule.h"
#include "social/PythonSafeBoxModule.h"
#include "social/PythonShopModule.h"
#include "social/PythonSwitchbotModule.h"
#include "sound/PythonSoundModule.h"
#include "ui/PythonWindowManagerModule.h"
#include "ui/TouchControls.h"
#include "world/PythonBackgroundModule.h"
#include "world/PythonMiniMapModule.h"

// Call this once the Python interpreter runs and before the first script that imports one of these
// modules.
void RegisterBuiltinModules()
{
	initpack();
	initdbg();
	initime();
	initgrp();
	initgrpImage();
	initgrpText();
	InitWndMgrModule();
	initapp();
	initsystemSetting();
	InitCharacterModule();
	InitCharacterManagerModule();
	InitPlayerModule();
	InitItemModule();
	initnonplayer();
	InitExchangeModule();
	InitChatModule();
	InitTextTailModule();
	initnet();
	initminiMap();
	initprofiler();
	InitEventModule();
	initeffect();
	InitFlyModule();
	initsnd();
	initeventMgr();
	InitShopModule();
	InitSkillModule();
	InitQuestModule();
	// The world's view of the client's settings: the background module stores its
	// software-tiling switch there, the mini-map reads the locale folder.
	static CClientWorldSettings s_kWorldSettings;
	// The static object above is constructed when control first reaches its declaration and lives
	// until the program ends, so it exists before the background module is created. Keep the
	// declaration ahead of this call.
	initbackground();
	InitMessengerModule();
	InitCubeRenewalModule();
	InitSafeBoxModule();
	InitGuildModule();
	initServerStateChecker();
	initrenderTarget();
	InitTouchModule();
	InitSwitchbotModule();
	// An exception left pending by an init would otherwise surface in the next, unrelated Python
	// call.
	PyErr_Clear();	// the inits' results are not checked
}
