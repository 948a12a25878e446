#pragma once
// The one application object of the client: the main window, the receiver of the keyboard, the
// implementation of IAbstractApplication and the slot windows' cool-time font provider. Its members are every engine and game singleton,
// created in the order below and destroyed in reverse, so a member may use only those above it.
// The main script creates the window, device and network (app.Create) and runs the frame loop
// (app.Loop); the start-up code runs Destroy before it deletes the object.
#include "script/AbstractApplication.h"
#include "platform/CursorImages.h"
#include "app/FrameLimiter.h"
#include "app/InputKeyboard.h"
#include "app/MSApplication.h"
#include "app/PythonApplicationCamera.h"
#include "script/PythonUtils.h"
#include "base/Timer.h"
#include "ui/SlotCoolTime.h"

#include <cstdint>
#include <cstddef>
#include <string>

class CNetworkQuality;
class CResource;

class CPythonApplication : public CMSApplication, public IAbstractApplication, public ICoolTimeFontProvider
{
public:
	enum
	{
		SCREEN_WIDTH_DEFAULT    = 800,
		SCREEN_HEIGHT_DEFAULT   = 600,
		RENDER_HOLD_INACTIVE_MS = 700,
	};

	CPythonApplication();
	~CPythonApplication() override;

	static CPythonApplication* InstancePtr() { return ms_pkApplication; }	// null outside its lifetime

	// The window, cursors, sound, device and network. False with a script RuntimeError set (and
	// a log line) when a step fails; the objects made so far are left for Destroy.
	bool Create(const char* c_szTitle, int32_t iWidth, int32_t iHeight);
	bool CreateDevice(int32_t iWidth, int32_t iHeight);
	void Destroy();				// once, before the object is deleted
	// The window or the device could not be made: the run ends with a failure and the settings
	// that led there are not saved.
	bool HasCreateFailed() const { return m_bCreateFailed; }

	void ProcessQueuedKeys()            { m_kInput.ProcessQueuedKeys(); }	// once a frame: each change of a key, once
	bool IsPressed(int iScanCode) const { return m_kInput.IsPressed(iScanCode); }	// false outside 0..255

	void Loop();				// one window event per turn while any waits, else one frame; ends on quit
	bool Process();				// one frame; true in every case

	void SetMouseHandler(PyObject* poHandler);	// held with a reference of its own; null clears
	PyObject* GetMouseHandler() const { return m_kScriptHandler.Get(); }

	void UpdateGame();
	void RenderGame();
	void UpdateHiddenScene();
	static void EnablePerformanceTime(bool bOn);	// the timing variant of the two passes

	int64_t GetGlobalTime() const;		// server time + ms since the last sync
	int64_t GetGlobalTimeStamp() const override;	// server time + seconds since the last sync
	int32_t GetScreenWidth() const  { return m_iScreenWidth; }
	int32_t GetScreenHeight() const { return m_iScreenHeight; }

	void GetCameraSetting(SCameraSetting* pkSetting) const           { m_kCamera.GetCameraSetting(pkSetting); }
	void ApplyCameraSetting(const SCameraSetting& c_rkSetting)      { m_kCamera.ApplyCameraSetting(c_rkSetting); }
	void UpdateCamera()                                             { m_kCamera.UpdateCamera(); }
	void UpdateCurrentCamera()                                      { m_kCamera.UpdateCurrentCamera(); }
	CApplicationCamera& GetCameraControl()                          { return m_kCamera; }

	bool GetCursorClientPosition(SScreenPoint* pkPoint) const;	// logical client pixels
	// The cursor in UI pixels (the client position through the window manager's conversion):
	// what every hit test against the interface and the text tails takes.
	bool GetCursorScreenPosition(SScreenPoint* pkPoint) const;
	void ProcessMouseMove(int32_t iX, int32_t iY);
	void SetWindowDrag(bool bStart);
	void UpdateWindowDrag();
	void RunUpdateHandler();
	void RunRenderHandler();

	const CFrameLimiter&   GetFrameLimiter() const   { return m_kFrameLimiter; }
	const CNetworkQuality& GetNetworkQuality() const;
	bool  IsMinimized() const { return m_bMinimized; }
	int32_t GetSightRange() const { return m_iSightRange; }

	// IAbstractApplication
	bool  GetCursorPosition(SScreenPoint* pkPoint) override;
	float GetFrameTime() override        { return m_fFrameTime; }
	float GetFrameElapsedTime() override { return m_fFrameElapsedTime; }
	void  SkipRenderTimeSampling(uint32_t dwMilliseconds) override { m_kFrameLimiter.SkipRenderTimeSampling(dwMilliseconds); }
	void  SetServerTime(int32_t iServerTime) override;
	void  SetCenterPosition(float fX, float fY, float fZ) override { m_kCamera.SetCenterPosition(fX, fY, fZ); }
	void  SetEventCamera(const SCameraSetting& c_rkSetting) override { m_kCamera.SetEventCamera(c_rkSetting); }
	void  BlendEventCamera(const SCameraSetting& c_rkSetting, float fBlendTime) override { m_kCamera.BlendEventCamera(c_rkSetting, fBlendTime); }
	void  RestoreEventCamera() override { m_kCamera.RestoreEventCamera(); }
	bool  GetScreenSize(int32_t* piWidth, int32_t* piHeight) const override { *piWidth = m_iScreenWidth; *piHeight = m_iScreenHeight; return true; }
	void  OnImeUpdate(intptr_t a, intptr_t b, intptr_t c) override;
	void  OnImeTab(intptr_t a, intptr_t b, intptr_t c) override;
	int   OnImeReturn(intptr_t a, intptr_t b, intptr_t c) override;
	void  OnImeChangeCodePage(intptr_t a, intptr_t b, intptr_t c) override;
	void  OnImeOpenCandidateList(intptr_t a, intptr_t b, intptr_t c) override;
	void  OnImeCloseCandidateList(intptr_t a, intptr_t b, intptr_t c) override;
	void  OnImeOpenReadingWindow(intptr_t a, intptr_t b, intptr_t c) override;
	void  OnImeCloseReadingWindow(intptr_t a, intptr_t b, intptr_t c) override;
	// Going back to NORMAL from a passing shape restores the last persistent one.
	bool  SetCursorShape(int iShape) override;
	void  SetCursorVisible(int iVisible, bool bHiddenForCamera) override;
	void  SetCursorMode(int iMode) override;
	// The web page (app/PythonApplicationWeb.cpp): shown over the client area's logical rectangle.
	void  ShowWebPage(const char* c_szAddress, int iLeft, int iTop, int iRight, int iBottom);
	void  MoveWebPage(int iLeft, int iTop, int iRight, int iBottom);
	void  HideWebPage();
	bool  IsWebPageMode() const;
	int   GetCursorMode() override { return m_iCursorMode; }
	void  GetCenterPosition(float* pfX, float* pfY, float* pfZ) const override { m_kCamera.GetCenterPosition(pfX, pfY, pfZ); }
	bool  IsMapReady() override;
	void  RunPressExitKey() override;	// the script handler's "OnPressExitKey"
	void  PostAbort() override;		// the process's abort: the loop ends, the exit code fails
	void  SubmitInputEvent(const platform::SWindowEvent& c_rkEvent) override { OnInputEvent(c_rkEvent); }
	void  WarpCursor(int32_t iX, int32_t iY) override;

	// ICoolTimeFontProvider: the locale's cool-time font while COOLTIME_TEXT is on, else none.
	CResource* GetCoolTimeFont() override;

	// The cursor and the script camera commands.
	bool CreateCursors();						// the 15 system cursors; false (none kept) when one fails
	void DestroyCursors();
	int  GetCursorShape() const { return m_iCursorShape; }
	int  IsCursorVisible() const { return m_bCursorVisible ? 1 : 0; }
	bool IsLiarCursorOn() const { return m_bHiddenForCamera; }	// hidden while the camera turns
	// The system cursor as the window shows it: only while visible, in system-cursor mode and
	// with the display counter at 0 or more.
	bool IsSystemCursorShown() const { return m_iCursorMode == 0 && m_bCursorVisible && m_iCursorShowCount >= 0; }
	void RotateCamera(int iDirection)      { m_kCamera.RotateCamera(iDirection); }
	void PitchCamera(int iDirection)       { m_kCamera.PitchCamera(iDirection); }
	void ZoomCamera(int iDirection)        { m_kCamera.ZoomCamera(iDirection); }
	void MovieRotateCamera(int iDirection) { m_kCamera.MovieRotateCamera(iDirection); }
	void MoviePitchCamera(int iDirection)  { m_kCamera.MoviePitchCamera(iDirection); }
	void MovieZoomCamera(int iDirection)   { m_kCamera.MovieZoomCamera(iDirection); }
	void MovieResetCamera()                { m_kCamera.MovieResetCamera(); }
	void EnableSpecialCameraMode()         { m_kCamera.EnableSpecialCameraMode(); }
	void SetCameraSpeed(int iPercent)      { m_kCamera.SetCameraSpeed(iPercent); }
	void SetCamera(float fDistance, float fPitch, float fRotation, float fDistanceSetting)
	{
		m_kCamera.SetCamera(fDistance, fPitch, fRotation, fDistanceSetting);
	}
	void SetGlobalCenterPosition(int32_t iX, int32_t iY) { m_kCamera.SetGlobalCenterPosition(iX, iY); }
	bool LoadCameraSetting(const char* c_szFileName)     { return m_kCamera.LoadCameraSetting(c_szFileName); }
	void SaveCameraSetting(const char* c_szFileName)     { m_kCamera.SaveCameraSetting(c_szFileName); }

	// What the app module reads and sets.
	void SetTitle(const char* c_szTitle);					// kept, and the window's caption (code page 1254 text)
	const std::string& GetTitle() const { return m_strTitle; }
	void SetConnectData(const char* c_szAddress, int32_t iPort) { m_strConnectAddress = c_szAddress ? c_szAddress : ""; m_iConnectPort = iPort; }
	const std::string& GetConnectAddress() const { return m_strConnectAddress; }	// "" until set
	int32_t GetConnectPort() const { return m_iConnectPort; }						// 0 until set
	void  SetSightRange(int32_t iRange) { m_iSightRange = iRange; }		// -1: the default far distance
	void  SetMinFog(float fDistance)    { m_fDefaultFarDistance = fDistance; }
	float GetDefaultFarDistance() const { return m_fDefaultFarDistance; }
	void  SetSpecularSpeed(float fSpeed) { m_fSpecularSpeed = fSpeed; }
	float GetSpecularSpeed() const      { return m_fSpecularSpeed; }
	// The statistics line of an engine area (INFO_ACTOR, INFO_EFFECT, INFO_ITEM, INFO_TEXTTAIL); "" for any other kind.
	void  GetInfo(int iKind, std::string* pstrInfo) const;
	bool  IsActiveWindow() const;		// the window exists and has the input focus
	bool  IsDeviceCreated() const;
	// Reloads the item, monster and skill tables of a locale folder; false at the first table
	// that must load and does not (the error line names the file).
	bool  LoadLocaleData(const char* c_szLocalePath);

private:
	std::string m_strTitle;
	std::string m_strConnectAddress;
	int32_t     m_iConnectPort = 0;

protected:
	// The window and input events (CMSApplication): the window's own here, the keys, text,
	// buttons and wheel through the input router.
	void OnInputEvent(const platform::SWindowEvent& c_rkEvent) override;

private:
	void __OnActivate();
	void __OnDeactivate();
	void __DrawFrame();
	void __RenderGameTimed();
	void __ApplySystemCursor();
	CNetworkQuality& __GetNetworkQuality();
	static void __SetScriptError(const char* c_szText);

private:
	// The keyboard and mouse routing (PythonApplicationEvent.cpp): the keys to the window
	// manager (Escape first to an open touch editor), the buttons and wheel to the window
	// manager, a wheel it does not take to the camera, the typed text to the IME.
	class CInputRouter : public CInputKeyboard
	{
	public:
		explicit CInputRouter(CPythonApplication& rkApplication) : m_rkApplication(rkApplication) {}

		void OnKeyDown(uint8_t byScanCode) override;
		void OnKeyUp(uint8_t byScanCode) override;

	protected:
		void OnMouseLeftButtonDown(int32_t iX, int32_t iY) override;
		void OnMouseLeftButtonDoubleClick(int32_t iX, int32_t iY) override;
		void OnMouseLeftButtonUp(int32_t iX, int32_t iY) override;
		void OnMouseMiddleButtonDown(int32_t iX, int32_t iY) override;
		void OnMouseMiddleButtonUp(int32_t iX, int32_t iY) override;
		void OnMouseRightButtonDown(int32_t iX, int32_t iY) override;
		void OnMouseRightButtonUp(int32_t iX, int32_t iY) override;
		void OnMouseWheel(int32_t iDelta) override;
		void OnWindowDragEnd() override { m_rkApplication.SetWindowDrag(false); }
		void OnVirtualKeyDown(uint32_t dwVirtualKey) override;
		void OnCharacter(uint32_t dwCodeUnit) override;
		bool OnCloseRequest() override;
		bool OnFocusChange(bool bGained) override;
		bool OnSizeChange(const platform::SWindowEvent& c_rkEvent) override;
		bool OnInputLanguageChange() override;
		bool OnTouch(const platform::SWindowEvent& c_rkEvent) override;

	private:
		CPythonApplication& m_rkApplication;
	};
	CInputRouter m_kInput{*this};	// before the subsystems: its mouse capture is let go last

	// The engine and game subsystems (PythonApplication.cpp), made in their numbered order and
	// destroyed in reverse, inside the application object: a subsystem may use only those above
	// it. The other files of the application reach them as the singletons they are.
	struct SSubsystems;
	class CSubsystemStorage
	{
	public:
		CSubsystemStorage();
		~CSubsystemStorage();
		CSubsystemStorage(const CSubsystemStorage&)            = delete;
		CSubsystemStorage& operator=(const CSubsystemStorage&) = delete;
		SSubsystems* operator->() const { return m_pkSystems; }

	private:
		static constexpr size_t STORAGE_SIZE  = 64 * 1024;	// checked against the subsystems' size
		static constexpr size_t STORAGE_ALIGN = 64;
		alignas(STORAGE_ALIGN) unsigned char m_abyStorage[STORAGE_SIZE];
		SSubsystems* m_pkSystems = nullptr;
	};
	CSubsystemStorage m_kSystems;

	// The frame.
	CSystemFrameClock  m_kFrameClock;
	CFrameLimiter      m_kFrameLimiter;
	CApplicationCamera m_kCamera;
	float              m_fFrameTime        = 0.0f;
	float              m_fFrameElapsedTime = 0.0f;
	bool               m_bMinimized        = true;
	int32_t            m_iSightRange       = -1;
	float              m_fDefaultFarDistance = 25600.0f;
	float              m_fSpecularSpeed    = 0.007f;

	// The window and the cursor.
	CCursorSet         m_kCursors;
	bool               m_bCursorVisible    = true;
	int                m_iCursorMode       = 0;		// 0 system cursor, 1 software cursor
	int                m_iCursorShape      = 0;		// CURSOR_SHAPE_NORMAL
	int                m_iRememberedShape  = 0;		// the last persistent shape replaced
	bool               m_bHiddenForCamera  = false;
	int                m_iCursorShowCount  = 0;		// shown while >= 0, as a display counter
	const platform::CCursor* m_pkSystemCursor = nullptr;	// the cursor last set
	bool               m_bWindowDrag       = false;
	int32_t            m_iDragX            = 0;
	int32_t            m_iDragY            = 0;
	bool               m_bWindowed         = false;
	bool               m_bDisplayModeChanged = false;

	// Own fields.
	CScriptObjectRef   m_kScriptHandler;
	int32_t            m_iScreenWidth      = SCREEN_WIDTH_DEFAULT;
	int32_t            m_iScreenHeight     = SCREEN_HEIGHT_DEFAULT;
	uint32_t           m_dwSyncTime        = 0;
	int64_t            m_qwServerTime      = 0;
	int64_t            m_qwSyncEpoch       = 0;
	bool               m_bDestroyed        = false;
	bool               m_bCreateFailed     = false;

	static inline CPythonApplication* ms_pkApplication = nullptr;
};
