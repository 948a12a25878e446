#include "app/PythonApplication.h"
#include "app/CharacterSeams.h"
#include "app/NetworkQuality.h"
#include "app/PythonIME.h"
#include "app/PythonResource.h"
#include "app/PythonSystem.h"
#include "graphics/Camera.h"
#include "graphics/PythonGraphic.h"
#include "graphics/RenderTargetManager.h"
#include "net/AccountConnector.h"
#include "net/NetworkDevice.h"
#include "stream/PythonNetworkStream.h"
#include "net/ServerStateChecker.h"
#include "actor/FlyingManager.h"
#include "actor/GameEventManager.h"
#include "actor/RaceManager.h"
#include "effect/EffectManager.h"
#include "effect/LightManager.h"
#include "game/ItemManager.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonCubeRenewal.h"
#include "game/PythonEventManager.h"
#include "game/PythonItem.h"
#include "game/PythonNonPlayer.h"
#include "game/PythonPlayer.h"
#include "game/PythonQuest.h"
#include "game/PythonSkill.h"
#include "game/TableIconSource.h"
#include "game/PythonTextTail.h"
#include "social/GuildMarkDownloader.h"
#include "social/GuildMarkManager.h"
#include "social/GuildMarkUploader.h"
#include "social/PythonChat.h"
#include "social/PythonExchange.h"
#include "social/PythonGuild.h"
#include "social/PythonMessenger.h"
#include "social/PythonSafeBox.h"
#include "social/PythonShop.h"
#include "social/PythonSwitchbot.h"
#include "sound/SoundManager.h"
#include "ui/TouchControls.h"
#include "ui/WindowManager.h"
#include "world/ActorInstanceBackground.h"
#include "world/PythonBackground.h"
#include "world/PythonMiniMap.h"
#include "app/TaskbarAttention.h"
#include "app/WebBrowser.h"

#include "base/Locale.h"
#include "app/ProcessControl.h"
#include "app/PythonSystemDpi.h"
#include "base/Debug.h"
#include "base/TextFileLoader.h"
#include "effect/EffectMesh.h"
#include "graphics/CollisionInstance.h"
#include "graphics/AttributeData.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageInstance.h"
#include "graphics/PythonGraphicModules.h"
#include "model/DynamicPNTBuffers.h"
#include "platform/Time.h"
#include "platform/Window.h"

#include <new>

namespace
{
	void OnBridgeQuit()
	{
		PostQuit();
	}
}

// The subsystems, every engine and game singleton, made in the order below and destroyed in
// reverse, so a member may use only those above it.
struct CPythonApplication::SSubsystems
{
	SSubsystems();

	CNetworkQuality         m_kNetworkQuality;		// 1
	CTimer                  m_kTimer;				// 2
	CCameraManager          m_kCameraManager;		// the cameras the graphics object places
	CLightManager           m_kLightManager;		// 3
	CSoundManager           m_kSoundManager;		// 4
	CFlyingManager          m_kFlyingManager;		// 5
	CRaceManager            m_kRaceManager;			// 6
	CGameEventManager       m_kGameEventManager;	// 7
	CItemManager            m_kItemManager;			// 8
	UI::CWindowManager      m_kWindowManager;		// 9
	CEffectManager          m_kEffectManager;		// 10
	CPythonCharacterManager m_kChrManager;			// 11
	SCharacterSeams         m_kCharacterSeams;		// the characters as the effects, render targets and mini-map see them
	CServerStateChecker     m_kServerStateChecker;	// 12
	CPythonGraphic          m_kGraphic;				// 13
	CPythonNetworkStream    m_kNetworkStream;		// 14
	CPythonPlayer           m_kPlayer;				// 15
	CPythonIME              m_kIME;					// 16
	CTouchControls          m_kTouchControls;		// 17
	CPythonItem             m_kItem;				// 18
	CPythonShop             m_kShop;				// 19
	CPythonExchange         m_kExchange;			// 20
	CPythonChat             m_kChat;				// 21
	CPythonTextTail         m_kTextTail;			// 22
	CPythonNonPlayer        m_kNonPlayer;			// 23
	CPythonMiniMap          m_kMiniMap;				// 24
	CPythonEventManager     m_kEventManager;		// 25
	CPythonBackground       m_kBackground;			// 26
	CActorInstanceBackground m_kActorBackground;	// the actors' and the interface's view of it
	CPythonSkill            m_kSkill;				// 27
	CTableIconSource        m_kIconSource;			// the interface's icons from the item and skill tables
	CPythonResource         m_kResource;			// 28
	CPythonQuest            m_kQuest;				// 29
	CPythonMessenger        m_kMessenger;			// 30
	CPythonSafeBox          m_kSafeBox;				// 31
	CPythonGuild            m_kGuild;				// 32
	CPythonSwitchbot        m_kSwitchbot;			// 33
	CGuildMarkManager       m_kGuildMarkManager;	// 34
	CGuildMarkDownloader    m_kGuildMarkDownloader;	// 35
	CGuildMarkUploader      m_kGuildMarkUploader;	// 36
	CAccountConnector       m_kAccountConnector;	// 37
	CGraphicDevice          m_kGraphicDevice;		// 38
	CNetworkDevice          m_kNetworkDevice;		// 39
	CPythonSystem           m_kSystem;				// 40
	CPythonCubeRenewal      m_kCubeRenewal;			// 41
	CRenderTargetManager    m_kRenderTargetManager;	// 42
};

CPythonApplication::CSubsystemStorage::CSubsystemStorage()
{
	static_assert(sizeof(SSubsystems) <= STORAGE_SIZE, "the application's subsystem storage is too small");
	static_assert(alignof(SSubsystems) <= STORAGE_ALIGN, "the application's subsystem storage is aligned too weakly");
	m_pkSystems = new (m_abyStorage) SSubsystems();
}

CPythonApplication::CSubsystemStorage::~CSubsystemStorage()
{
	m_pkSystems->~SSubsystems();
}

CPythonApplication::SSubsystems::SSubsystems()
	: m_kBackground(GetLocalePath())
{
}

CPythonApplication::CPythonApplication()
	: m_kFrameLimiter(m_kFrameClock)
{
	m_kFrameLimiter.SetStartupCallback([]() { CPythonSystem::RemoveCrashGuard(); });
	// The resource types whose classes live above the script host register beside the ones
	// the resource object registers itself.
	CAttributeData::RegisterResourceFactory();
	CEffectMesh::RegisterResourceFactory();

	// An exception nothing catches ends the process without a system dialog here: no filter to set.
	m_kSystems->m_kTimer.SetFixedStep();
	m_dwSyncTime = ElapsedMSec();
	m_kSystems->m_kCameraManager.CreateCamera(CApplicationCamera::CAMERA_EVENT);
	CGraphicDevice::SetQuitHook(OnBridgeQuit);
	// The bridge's Ctrl+Shift diagnostic keys read this application's key state, while its window has the focus.
	CGraphicDevice::SetDiagnosticKeyReader(
		[](uint8_t byScanCode) { return ms_pkApplication && ms_pkApplication->IsPressed(byScanCode); },
		[] { return ms_pkApplication && ms_pkApplication->IsActiveWindow(); });
	ms_pkApplication = this;
}

CPythonApplication::~CPythonApplication()
{
	if (ms_pkApplication == this)
		ms_pkApplication = nullptr;
	CGraphicDevice::SetQuitHook(nullptr);
	CGraphicDevice::SetDiagnosticKeyReader(nullptr, nullptr);
}

const CNetworkQuality& CPythonApplication::GetNetworkQuality() const
{
	return m_kSystems->m_kNetworkQuality;
}

CNetworkQuality& CPythonApplication::__GetNetworkQuality()
{
	return m_kSystems->m_kNetworkQuality;
}

bool CPythonApplication::IsMapReady()
{
	return m_kSystems->m_kBackground.IsMapReady();
}

bool CPythonApplication::IsDeviceCreated() const
{
	return m_kSystems->m_kGraphicDevice.IsCreated();
}

void CPythonApplication::OnImeUpdate(intptr_t a, intptr_t b, intptr_t c)
{
	m_kSystems->m_kWindowManager.HandleImeUpdate(a, b, c);
}

void CPythonApplication::OnImeTab(intptr_t a, intptr_t b, intptr_t c)
{
	m_kSystems->m_kWindowManager.HandleImeTab(a, b, c);
}

int CPythonApplication::OnImeReturn(intptr_t a, intptr_t b, intptr_t c)
{
	return m_kSystems->m_kWindowManager.HandleImeReturn(a, b, c);
}

void CPythonApplication::OnImeChangeCodePage(intptr_t a, intptr_t b, intptr_t c)
{
	m_kSystems->m_kWindowManager.HandleImeChangeCodePage(a, b, c);
}

void CPythonApplication::OnImeOpenCandidateList(intptr_t a, intptr_t b, intptr_t c)
{
	m_kSystems->m_kWindowManager.HandleImeOpenCandidateList(a, b, c);
}

void CPythonApplication::OnImeCloseCandidateList(intptr_t a, intptr_t b, intptr_t c)
{
	m_kSystems->m_kWindowManager.HandleImeCloseCandidateList(a, b, c);
}

void CPythonApplication::OnImeOpenReadingWindow(intptr_t a, intptr_t b, intptr_t c)
{
	m_kSystems->m_kWindowManager.HandleImeOpenReadingWnd(a, b, c);
}

void CPythonApplication::OnImeCloseReadingWindow(intptr_t a, intptr_t b, intptr_t c)
{
	m_kSystems->m_kWindowManager.HandleImeCloseReadingWnd(a, b, c);
}

void CPythonApplication::__SetScriptError(const char* c_szText)
{
	if (Py_IsInitialized())
		PyErr_SetString(PyExc_RuntimeError, c_szText);
}

bool CPythonApplication::Create(const char* c_szTitle, int32_t iWidth, int32_t iHeight)
{
	const CPythonSystem::SConfig& c_rkConfig = m_kSystems->m_kSystem.GetConfig();
	const bool c_bWindowed = c_rkConfig.bWindowed;
	m_iScreenWidth  = iWidth;
	m_iScreenHeight = iHeight;

	// The window is created hidden and shown once the device draws into it.
	uint32_t dwStyle = platform::CWindow::STYLE_OPENGL | platform::CWindow::STYLE_HIDDEN;
	if (!CMSWindow::Create(c_szTitle ? c_szTitle : "", iWidth, iHeight, dwStyle))
	{
		m_bCreateFailed = true;
		TraceError("CMSWindow::Create failed");
		__SetScriptError("CREATE_WINDOW");
		return false;
	}
	// Typed text arrives from the window's creation on; the editor decides what to keep.
	platform::StartTextInput();
	GetTaskbarAttention().ApplyProgramIcon(m_kWindow);

	if (c_rkConfig.bUseDefaultIME)
		m_kSystems->m_kIME.UseDefaultIME();
	m_kSystems->m_kNetworkStream.StartDiscordPresence();

	if (!c_bWindowed && (c_rkConfig.bUseDefaultIME || std::string(GetLocaleServiceName()) == "EUROPE"))
	{
		// The desktop switches to the game's size: a borderless full-screen window. A system
		// that refuses (a virtual or headless display) keeps the window as it is.
		SetClientSize(iWidth, iHeight);
		if (m_kWindow.SetFullscreen(true))
			m_bDisplayModeChanged = true;
		else
			TraceError("CPythonApplication::Create - the display mode cannot be changed: %s", platform::GetWindowError());
	}
	else
	{
		SetClientSize(static_cast<int32_t>(c_rkConfig.dwWidth), static_cast<int32_t>(c_rkConfig.dwHeight));
		m_bWindowed = c_bWindowed;
		SetPosition(0, 0);
	}

	if (!CreateCursors())
	{
		TraceError("CMSWindow::Cursors Create Error");
		__SetScriptError("\"CREATE_CURSOR\"");
		return false;
	}

	if (!c_rkConfig.bNoSoundCard)
		m_kSystems->m_kSoundManager.Create();

	if (!CreateDevice(static_cast<int32_t>(c_rkConfig.dwWidth), static_cast<int32_t>(c_rkConfig.dwHeight)))
	{
		m_bCreateFailed = true;
		return false;
	}

	static const SDynamicPNTClassCount c_akPools[] = {{0, 40}, {1, 20}, {2, 20}, {3, 40}, {5, 20}};
	CreateDynamicPNTBuffers(c_akPools, static_cast<int>(sizeof(c_akPools) / sizeof(c_akPools[0])));
	m_kSystems->m_kBackground.EnableSoftwareTiling(false);
	// Flying objects meet the map's ground (the link is set again on every entry into loading).
	m_kSystems->m_kFlyingManager.SetMapLink(&m_kSystems->m_kBackground);

	Show();
	if (m_bDisplayModeChanged)
		BringToFront();
	// Showing the window is its first size event.
	m_bMinimized = m_kWindow.IsMinimized();

	// The keyboard reaches the window through the video system's key events: nothing to register.
	// The touch controls lay their default places out on the interface's size, which follows the
	// client area until the scripts choose one: the window manager learns it now, not at the
	// pointer's first move (else the places were those of the fallback size, stretched).
	{
		SScreenRect kClient;
		GetClientRect(&kClient);
		m_kSystems->m_kWindowManager.SetClientSize(kClient.iRight - kClient.iLeft, kClient.iBottom - kClient.iTop);
	}
	m_kSystems->m_kTouchControls.Create();
	if (!m_kSystems->m_kSystem.RefreshDisplayModes())
		TraceError("CPythonApplication::Create - the display modes cannot be read");

	m_pkSystemCursor = m_kCursors.Get(CURSOR_SHAPE_NORMAL);	// the window's own cursor until a shape is set
	SetCursorMode(c_rkConfig.bSoftwareCursor ? 1 : 0);

	if (!m_kSystems->m_kNetworkDevice.Create())
	{
		TraceError("NetDevice::Create failed");
		__SetScriptError("\"CREATE_NETWORK\"");
		return false;
	}
	if (!CGraphicBase::IsVertexShaderCapable())
		SetDeviceCreateOption(true);

	m_kSystems->m_kItem.RegisterDropItemEffect();

	m_kSystems->m_kIME.Initialize(this);
	m_kSystems->m_kIME.SetText("", 0);
	m_kSystems->m_kTextTail.Initialize();
	m_kSystems->m_kLightManager.Initialize();
	CGraphicImageInstance::ReservePool(32);
	// Sticky keys are a Windows setting: nothing to switch off here.
	static const char* const c_aszSphereMaps[] = {"d:/vesk work/special/spheremap.jpg", "d:/vesk work/special/spheremap01.jpg"};
	for (int i = 0; i < 2; ++i)
	{
		if (CGraphicImage* pkImage = CGraphicImage::Find(c_aszSphereMaps[i]))
			GetSphereMapInstances()[i].SetImage(pkImage);
	}
	return true;
}

bool CPythonApplication::CreateDevice(int32_t iWidth, int32_t iHeight)
{
	const CPythonSystem::SConfig& c_rkConfig = m_kSystems->m_kSystem.GetConfig();
	m_kSystems->m_kGraphicDevice.SetAntiAliasLevel(c_rkConfig.iAntiAlias, c_rkConfig.bAntiAliasChosen);
	CGraphicDevice::SetGameOptions(c_rkConfig.iVsync != 0, c_rkConfig.iAniso != 0, c_rkConfig.iGpuSkin != 0, c_rkConfig.iSharpen,
		c_rkConfig.iIconSharp != 0);
	CGraphicBase::ms_iTextureQuality = c_rkConfig.iTexQuality;	// read by every texture load after

	// A game smaller than a scaled window is drawn at its own size and stretched to the window.
	int iClientWidth = 0, iClientHeight = 0;
	if (m_kWindow.GetClientSize(&iClientWidth, &iClientHeight))
		CGraphicDevice::SetDisplayScale(GetScreenScale(), iClientWidth, iClientHeight);
	const int c_iResult = m_kSystems->m_kGraphicDevice.Create(m_kWindow.GetSystemHandle(), iWidth, iHeight);
	switch (c_iResult)
	{
		case CGraphicDevice::CREATE_OK:
			return true;
		case CGraphicDevice::CREATE_BRIDGE_FAILED:
			__SetScriptError("CREATE_DEVICE");
			TraceError("CreateDevice: GraphicDevice create failed");
			return false;
		default:
			__SetScriptError("UNKNOWN_ERROR");
			TraceError("CreateDevice: Unknown Error!");
			return false;
	}
}

void CPythonApplication::Destroy()
{
	if (m_bDestroyed)
		return;
	m_bDestroyed = true;

	WebBrowser_Destroy();									// 1
	for (int i = 0; i < SPHERE_MAP_INSTANCE_COUNT; ++i)
		GetSphereMapInstances()[i].Destroy();
	m_kSystems->m_kWindowManager.DestroyPendingWindows();				// 2
	// Windows the scripts left hold image instances and fonts: they go before the resources.
	m_kSystems->m_kWindowManager.DeleteAllWindows();
	m_kSystems->m_kTouchControls.ReleaseInstances();
	if (!m_bCreateFailed)
		m_kSystems->m_kSystem.SaveConfig();								// 3
	m_kSystems->m_kRenderTargetManager.DestroyAll();					// 4
	m_kSystems->m_kSystem.SaveInterfaceStatus();						// 5

	m_kSystems->m_kEventManager.Destroy();								// 6
	m_kSystems->m_kFlyingManager.DeleteAllInstances();
	m_kSystems->m_kMiniMap.Destroy();
	m_kSystems->m_kTextTail.Clear();
	m_kSystems->m_kChat.Destroy();
	m_kSystems->m_kChrManager.Destroy();
	m_kSystems->m_kRaceManager.ClearRaces();
	m_kSystems->m_kItem.Destroy();
	m_kSystems->m_kItemManager.Destroy();
	m_kSystems->m_kSkill.Destroy();		// its icon images go back before the resources
	m_kSystems->m_kQuest.Destroy();		// so do the quest icons
	m_kSystems->m_kBackground.Destroy();
	m_kSystems->m_kEffectManager.Destroy();
	// Every effect object is back in its pool now: the pools go before the resources, whose
	// image instances and meshes the effect objects still hold.
	DestroyEffectPools();
	DestroyEffectDataPools();
	DestroyEffectMeshDataPool();
	m_kSystems->m_kLightManager.Destroy();
	// The maps, trees, buildings and actors have given their collision shapes back by now: the
	// shape pools go too, so that no shape outlives its pool at exit. A shape still held keeps
	// the pools (deleting it under its holder would be worse), with a line.
	const size_t c_uHeldShapes = CSphereCollisionInstance::ms_kPool.GetInUseCount() + CCylinderCollisionInstance::ms_kPool.GetInUseCount() +
	                             CPlaneCollisionInstance::ms_kPool.GetInUseCount() + CAABBCollisionInstance::ms_kPool.GetInUseCount() +
	                             COBBCollisionInstance::ms_kPool.GetInUseCount();
	if (c_uHeldShapes == 0)
		DestroyCollisionInstancePools();
	else
		TraceError("CPythonApplication::Destroy - %u collision shapes are still held; their pools stay", unsigned(c_uHeldShapes));

	ClearCoolTimeTextCache();								// 7
	ReleaseCoolTimeFont();
	DestroyScriptTextBars();	// bars the scripts left hold block textures and a face
	DestroyDynamicPNTBuffers();
	m_kSystems->m_kNetworkStream.ShutdownDiscordPresence();				// 8
	m_kSystems->m_kResource.Destroy();									// 9
	m_kSystems->m_kGuildMarkDownloader.Close();							// 10
	// 11. The model instance pool comes with the models.
	CGraphicImageInstance::DestroyPool();
	m_kSystems->m_kSoundManager.Destroy();								// 12
	m_kSystems->m_kGraphicDevice.Destroy();								// 13
	ClearTextFileLoaderCache();								// 14

	m_kSystems->m_kIME.Uninitialize();									// 15
	DestroyCursors();
	CMSWindow::Destroy();
	// 16. No sticky-keys flags were changed.
}

void CPythonApplication::SetMouseHandler(PyObject* poHandler)
{
	m_kScriptHandler.Set(poHandler == Py_None ? nullptr : poHandler);
}

void CPythonApplication::SetServerTime(int32_t iServerTime)
{
	m_qwServerTime = iServerTime;
	m_dwSyncTime   = ElapsedMSec();
	m_qwSyncEpoch  = platform::GetCalendarSeconds();
}

int64_t CPythonApplication::GetGlobalTime() const
{
	return m_qwServerTime + static_cast<int64_t>(static_cast<uint32_t>(ElapsedMSec() - m_dwSyncTime));
}

int64_t CPythonApplication::GetGlobalTimeStamp() const
{
	// Past the year 3000 the clock reads as -1, as the system's file-time conversion answers.
	int64_t qwNow = platform::GetCalendarSeconds();
	if (qwNow > 32503680000LL)
		qwNow = -1;
	return m_qwServerTime + (qwNow - m_qwSyncEpoch);
}

bool CPythonApplication::GetCursorPosition(SScreenPoint* pkPoint)
{
	return GetCursorClientPosition(pkPoint);
}

// The window tree decides what closing the window means; until a window takes it, the script
// handler's "OnPressExitKey" does.
void CPythonApplication::RunPressExitKey()
{
	if (m_kScriptHandler)
		PyCallMethod(m_kScriptHandler.Get(), "OnPressExitKey", PyTuple_New(0));
}

// The frame reads the pointer from the window every frame: a pointer left where it was would
// put the window under it back under the mouse at the next frame.
void CPythonApplication::PostAbort() { ::PostAbort(); }

void CPythonApplication::WarpCursor(int32_t iX, int32_t iY)
{
	m_kWindow.SetCursorPosition(ScaleByDpi(iX), ScaleByDpi(iY));
}

CResource* CPythonApplication::GetCoolTimeFont()
{
	return m_kSystems->m_kSystem.GetConfig().iCoolTimeText != 0 ? ::GetCoolTimeFont() : nullptr;
}

bool CPythonApplication::GetCursorClientPosition(SScreenPoint* pkPoint) const
{
	int iX = 0, iY = 0;
	if (!pkPoint || !m_kWindow.GetCursorPosition(&iX, &iY))
		return false;
	pkPoint->iX = UnscaleByDpi(iX);
	pkPoint->iY = UnscaleByDpi(iY);
	return true;
}

bool CPythonApplication::GetCursorScreenPosition(SScreenPoint* pkPoint) const
{
	if (!GetCursorClientPosition(pkPoint))
		return false;
	if (UI::CWindowManager* pkManager = UI::CWindowManager::InstancePtr())
		pkManager->ClientToScreen(&pkPoint->iX, &pkPoint->iY);
	return true;
}
