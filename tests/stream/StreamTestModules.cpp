// The game stream's tests run with every built-in module of the floors up to the stream, in the
// client's order; the application's own modules (app, ime, systemSetting, eventMgr) and the
// background module, which reads the application's world settings, are not there.
#include "ScriptTestEnvironment.h"

#include "actor/FlyingManager.h"
#include "effect/PythonEffectModule.h"
#include "game/PythonCharacterManagerModule.h"
#include "game/PythonCharacterModule.h"
#include "game/PythonCubeRenewal.h"
#include "game/PythonEventModule.h"
#include "game/PythonItemModule.h"
#include "game/PythonNonPlayer.h"
#include "game/PythonPlayerModule.h"
#include "game/PythonQuestModule.h"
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
#include "stream/PythonNetworkStreamModule.h"
#include "ui/PythonWindowManagerModule.h"
#include "ui/TouchControls.h"
#include "world/PythonMiniMapModule.h"

void k4test::RegisterTestModules()
{
	initpack();
	initdbg();
	initgrp();
	initgrpImage();
	initgrpText();
	InitWndMgrModule();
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
	InitShopModule();
	InitSkillModule();
	InitQuestModule();
	InitMessengerModule();
	InitCubeRenewalModule();
	InitSafeBoxModule();
	InitGuildModule();
	initServerStateChecker();
	initrenderTarget();
	InitTouchModule();
	InitSwitchbotModule();
	PyErr_Clear();
}
