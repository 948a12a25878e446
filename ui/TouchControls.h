#pragma once
// The on-screen touch controls: a joystick, an attack button, eight quick-slot buttons, the action
// buttons, a top row, a slide-in menu panel with its tiles and bottom strip, a settings gear and a
// menu button, 52 controls in all, with their layout editor and the "touch.cfg" file that keeps the
// layout and the touch settings. Drawn after the "UI" layer. Main thread only.
//
// Positions are ratios of the screen (x of the width, y and radius of the height); the screen is
// the window manager's UI size.
#include "platform/Window.h"
#include "base/Singleton.h"
#include "script/PythonUtils.h"

#include <cstdint>
#include <string>

class CGraphicImage;
class CGraphicImageInstance;
class CGraphicImageTexture;
class CGraphicTextInstance;
class CResource;

// One control: centre (ratios of the screen width and height), radius (ratio of the height),
// drawing opacity 0.1 to 1, visibility.
struct STouchControl
{
	float fX       = 0.0f;
	float fY       = 0.0f;
	float fRadius  = 0.0f;
	float fAlpha   = 0.55f;
	bool  bVisible = true;
};
static_assert(sizeof(STouchControl) == 20, "a control record is 20 bytes in the array");

// The fixed table of the controls: name, label (Windows-1254), default radius and centre.
struct STouchControlDef
{
	const char* c_szName;
	const char* c_szLabel;
	float       fRadius;
	float       fX, fY;
};

class CTouchControls : public CSingleton<CTouchControls>
{
public:
	enum EControl
	{
		CONTROL_JOYSTICK = 0,
		CONTROL_ATTACK = 1,
		CONTROL_SLOT1 = 2,			// slot1 ... slot4: 2-5, slot5 ... slot8: 6-9
		CONTROL_SLOT8 = 9,
		CONTROL_PICKUP = 10,
		CONTROL_MOUNT = 11,
		CONTROL_TARGET = 12,
		CONTROL_PAGE = 13,
		CONTROL_ATKMODE = 14,
		CONTROL_M_CHAT_L = 15,		// the first menu control
		CONTROL_M_INVENTORY = 16,
		CONTROL_M_CHARACTER = 17,
		CONTROL_M_SKILL = 18,
		CONTROL_M_QUEST = 19,
		CONTROL_M_MAP = 20,
		CONTROL_M_MESSENGER = 21,
		CONTROL_M_WARP = 22,
		CONTROL_M_EVENT = 23,
		CONTROL_M_SYSTEM = 24,
		CONTROL_M_CHANNEL = 25,
		CONTROL_M_SWITCHBOT = 26,
		CONTROL_M_FULLSCREEN = 27,
		CONTROL_M_FASTEQUIP = 28,
		CONTROL_M_PREMIUM = 29,
		CONTROL_M_SEARCH = 30,
		CONTROL_M_STORAGE = 31,
		CONTROL_M_BOSS = 32,
		CONTROL_M_MALL = 33,
		CONTROL_M_TOPEXPAND = 34,
		CONTROL_M_TOPCOLLAPSE = 35,
		CONTROL_M_CHRCHANGE = 36,
		CONTROL_M_COUPON = 37,
		CONTROL_M_LOGOUT = 38,
		CONTROL_M_EXIT = 39,
		CONTROL_M_SCREENSHOT = 40,
		CONTROL_M_RECORD = 41,
		CONTROL_M_CUSTOM1 = 42,		// m_custom1 ... m_custom6: 42-47
		CONTROL_M_CHATLOG = 48,		// the last menu control
		CONTROL_SWAP = 49,
		CONTROL_GEAR = 50,
		CONTROL_MENU = 51,
		CONTROL_COUNT = 52,

		MENU_FIRST = CONTROL_M_CHAT_L,
		MENU_LAST = CONTROL_M_CHATLOG,
		MENU_COUNT = MENU_LAST - MENU_FIRST + 1,
		QUICK_SLOT_COUNT = 8,
		PROMOTED_COUNT = 3,
		CUSTOM_TILE_COUNT = 6,
		SIDE_PANEL_MAX = 20,		// cols (3 to 5) x 4 rows
		STRIP_MAX = 8,
		LABEL_MAX = 39,
		MENU_INFO_MAX = 95,
		RIPPLE_COUNT = 8,
		CONFIG_VERSION = 22,
		CONFIG_LINE_MAX = 255,
	};

	enum EEditorButton
	{
		EDITOR_SMALLER, EDITOR_BIGGER, EDITOR_MORE_TRANSPARENT, EDITOR_MORE_OPAQUE, EDITOR_HIDE_SHOW,
		EDITOR_CLEAR_SLOT, EDITOR_DEFAULT, EDITOR_SAVE, EDITOR_CANCEL, EDITOR_BUTTON_COUNT,
	};

	struct SRect
	{
		float fLeft, fTop, fRight, fBottom;
	};

	// One tap mark under a finger (drawn for RIPPLE_LIFE_MS).
	struct SRipple
	{
		float    fX = 0.0f, fY = 0.0f;
		uint32_t dwTime = 0;		// 0: never used
	};

	CTouchControls();
	~CTouchControls() override;

	// ---- the control table and its names ----
	static const STouchControlDef& GetControlDef(int iIndex);	// callers pass 0 .. CONTROL_COUNT - 1
	static int         FindControl(const char* c_szName);		// -1 for an unknown name
	static const char* GetMenuName(int iIndex);					// null outside the menu controls
	static int         FindMenuName(const char* c_szMenuName);	// the control of a menu name, -1 unknown
	static bool        IsMenuControl(int iIndex)                { return iIndex >= MENU_FIRST && iIndex <= MENU_LAST; }
	static bool        IsMenuItem(int iIndex);					// 17, 21 to 33, 36 to 48
	static bool        IsQuickSlotControl(int iIndex)           { return iIndex >= CONTROL_SLOT1 && iIndex <= CONTROL_SLOT8; }

	// ---- start-up and shutdown (the application's calls) ----
	void Create();								// once: textures, fonts, "touch.cfg" or the default layout
	void ReleaseInstances();					// drops the textures, fonts and images
	// The script callables go before the interpreter ends.
	void ReleaseScriptObjects();

	// ---- layout ----
	void ResetLayout();							// the default layout
	void __LayoutTopRow();
	void __LayoutSidePanel();
	// The panel's left edge in pixels (slides in during menu mode).
	float __GetPanelLeft() const;
	// A top-row promotion toggle: added (oldest dropped at four), or removed when already there;
	// never m_logout or m_exit; saves the file. False when nothing changed.
	bool  __TogglePromoted(int iIndex);
	bool  IsPromoted(int iIndex) const;
	int   GetPromoted(int iSlot) const          { return m_aiPromoted[iSlot]; }
	// The screen used by the layout: the window manager's, 0 when not known yet.
	static float __GetScreenWidth();
	static float __GetScreenHeight();
	static bool  __IsScreenKnown()              { return __GetScreenWidth() > 0.0f && __GetScreenHeight() > 0.0f; }

	const STouchControl& GetControl(int iIndex) const { return m_akControls[iIndex]; }
	STouchControl&       GetControl(int iIndex)       { return m_akControls[iIndex]; }

	// ---- the layout file ----
	bool __LoadConfig();						// true when a version-22 file was read
	void __SaveConfig();						// writes through a temporary name, then renames
	// The file's text and its reading, apart from the file system (the fuzz target and the tests).
	std::string __BuildConfigText() const;
	bool        __ReadConfigText(const char* c_pcText, size_t uSize);
	static void SetConfigFileName(const char* c_szFileName);	// "touch.cfg" by default; tests
	static const char* GetConfigFileName();

	// ---- editor ----
	void OpenEditor();
	void CloseEditor(bool bSave);
	bool IsEditorOpen() const                   { return m_bEditing; }
	bool IsEditing() const                      { return m_bEditing; }
	void __PressEditorButton(int iButton);
	static SRect __GetEditorButtonRect(int iButton);
	int  __PickEditorButton(float x, float y) const;			// half-open rectangles, -1 none
	bool __IsEditorButtonEnabled(int iButton) const;
	int  GetSelected() const                    { return m_iSelected; }
	void SetSelected(int iIndex)                { m_iSelected = iIndex; }
	bool IsQuickSlotMarked(int iSlot) const     { return m_abQuickClear[iSlot]; }

	// ---- flags the scripts and the input change ----
	bool IsEnabled() const                      { return m_bEnabled; }
	bool IsCreated() const                      { return m_bCreated; }
	bool IsMenuMode() const                     { return m_bMenuMode; }
	void SetEventActive(bool bOn)               { m_bEventActive = bOn; }
	bool IsHaptic() const                       { return m_bHaptic; }
	bool IsRipple() const                       { return m_bRipple; }
	void SetHaptic(bool bOn);					// saves when it changed
	void SetRipple(bool bOn);					// saves when it changed
	bool IsAttackAuto() const                   { return m_bAtkAuto; }
	bool IsTopCollapsed() const                 { return m_bTopCollapsed; }
	bool IsHidden() const                       { return m_bHidden; }
	float GetTopRowInset() const                { return m_fTopRowInset; }
	void SetTopRowInset(float fInset);			// at least -136; non-finite values are ignored
	bool IsCovered(int iIndex) const            { return m_abCovered[iIndex]; }
	bool IsMenuActive(int iIndex) const         { return IsMenuControl(iIndex) && m_abMenuActive[iIndex - MENU_FIRST]; }
	void SetMenuActive(int iIndex, bool bOn)    { if (IsMenuControl(iIndex)) m_abMenuActive[iIndex - MENU_FIRST] = bOn; }

	// ---- the panel and strip lists, labels and tiles (program-wide) ----
	// Keep the menu items among the indices, in order, without duplicates, up to the list's room;
	// the number kept (the old list stays when none is kept).
	int  SetSidePanel(const int* c_piIndices, int iCount);
	int  SetSideStrip(const int* c_piIndices, int iCount, int iLeft);
	void SetSideCols(int iCols);
	static int  GetSideCols()                   { return ms_iSideCols; }
	static int  GetSidePanelCount()             { return ms_iSidePanelCount; }
	static int  GetSidePanelEntry(int i)        { return ms_aiSidePanel[i]; }
	static int  GetStripCount()                 { return ms_iStripCount; }
	static int  GetStripEntry(int i)            { return ms_aiStrip[i]; }
	static int  GetStripLeft()                  { return ms_iStripLeft; }
	static int  __FindSidePanel(int iIndex);	// position in the panel list, -1
	static int  __FindStrip(int iIndex);		// position in the strip list, -1
	// The two label lines of a menu control (filled on first use).
	static const char* GetMenuLabel(int iIndex, int iLine);
	static void        SetMenuLabel(int iIndex, const char* c_szLine1, const char* c_szLine2);
	static void        SetMenuInfo(const char* c_szText);
	// Stores custom tile n (0 to 5); drops the control's cached tile and icon images.
	void SetCustomTile(int n, const std::string& c_rstrImage);

	// ---- the covered test of the windows over a point ----
	static bool IsAreaCovered(float x, float y, float r);

	// ---- script callables ----
	void SetSlotDropHandler(PyObject* poCallable)   { m_kSlotDropHandler.Set(poCallable); }
	void SetMenuHandler(PyObject* poCallable)       { m_kMenuHandler.Set(poCallable); }
	bool HasSlotDropHandler() const                 { return static_cast<bool>(m_kSlotDropHandler); }
	bool HasMenuHandler() const                     { return static_cast<bool>(m_kMenuHandler); }
	// Calls the slot-drop handler with a local slot; true when it ran without an error.
	bool __CallSlotDropHandler(int iLocalSlot);
	// Calls the menu handler with a menu name; true when it returned the number 1. A failed call
	// prints its traceback, clears the error and counts as not handled.
	bool __CallMenuHandler(const char* c_szMenuName);

	// ---- drawing ----
	static void RenderCallback(void* pvThis);				// drawn right after the "UI" layer
	void        Render();
	// Stores a ripple (at least time 1) in the next ring entry.
	void        __AddRipple(float x, float y, uint32_t dwNow);

	// ---- touch input ----
	// Defined with the input (ui/TouchInput.cpp). Finger positions are UI pixels.
	void  UpdateHold();									// the per-frame long-press test
	void  OnTouchEvent(const platform::SWindowEvent& c_rkEvent);	// the touch downs, moves and ups, logical pixels
	bool  IsControlEnabled(int iIndex) const;
	void  __ReleaseAllFingers();
	void  __SetMenuMode(bool bOn);
	void  SetEnabled(bool bOn);							// off releases every finger
	void  SetHidden(bool bOn);
	void  SetSuppressed(bool bOn);
	void  SetMoveLocked(bool bOn);
	// The local player has a main character on a ready map.
	bool  __IsInGame() const;
	// Deletes the quick slot of local slot i on the current page (the editor's save).
	void  __DeleteQuickSlot(int iLocalSlot);
	// What the drawing reads of the fingers: a control held by a finger in control mode, and the
	// joystick vector (each -1 to 1).
	bool  __IsControlHeld(int iIndex) const;
	void  __GetJoystickVector(float& rfX, float& rfY) const;
	enum
	{
		TOUCH_FINGER_COUNT = 10,	// finger ids 0 to 9; others are ignored
	};
	enum EFingerMode
	{
		FINGER_CONSUMED, FINGER_JOYSTICK, FINGER_CONTROL, FINGER_INTERFACE, FINGER_SCROLL, FINGER_CAMERA,
		FINGER_EDITOR_DRAG, FINGER_EDITOR_BUTTON,
	};
	// One finger, by its id (bytes 1 to 11 and 36 to 59 zeroed when it goes down).
	struct STouchFinger
	{
		bool     bActive          = false;
		int32_t  iMode            = FINGER_CONSUMED;
		int32_t  iIndex           = 0;		// the control or editor button
		float    fStartX = 0.0f, fStartY = 0.0f;
		float    fX = 0.0f, fY = 0.0f;
		float    fPrevX = 0.0f, fPrevY = 0.0f;
		uint32_t dwDownTime       = 0;
		bool     bMoved           = false;	// went farther than TAP_MOVE from its start
		float    fSnapX = 0.0f, fSnapY = 0.0f;	// added to the finger where it acts on the interface
		bool     bLongPressDone   = false;
		bool     bPressPending    = false;	// the left-button down is not sent yet
		float    fScrollRemainder = 0.0f;
	};
	const STouchFinger& GetFinger(int iFinger) const   { return m_akFingers[iFinger]; }
	int   GetCameraFinger() const                       { return m_iCameraFinger; }
	bool  IsCameraActive() const                        { return m_bCameraActive; }
	int   __HitTest(float x, float y, bool bIncludeHidden) const;	// control index, -1 none
	void  __PressControl(int iIndex, bool bDown);					// the control's action
	void  __ReleaseFinger(int iFinger);
	// The nearest attackable character in range becomes the target (farther than the current
	// one on repeated presses); false, with the chat line at most every 1500 ms, when none.
	bool  SelectNearestTarget(bool bWithMessage);
	// ---- end of touch input ----

private:
	void __ApplyDefaultLayout();
	void __ClampControl(STouchControl& rkControl) const;
	bool __ReadConfigLine(const char* c_szLine, int& riVersion, bool& rbQuickNamed);
	void __FixChatLog();
	static void __FillMenuLabels();

	// ---- drawing (the HUD) ----
	void __CreateImageCache();
	void __CreateTextures();	// the disc and the ring, at the first frame that draws the controls
	void __CreateFonts();
	void __DrawCircle(CGraphicImageTexture* pkTexture, float x, float y, float fRadius, uint32_t dwColor);
	void __DrawBar(float fLeft, float fTop, float fRight, float fBottom, uint32_t dwColor);
	void __DrawFrame(float fLeft, float fTop, float fRight, float fBottom, float fWidth, uint32_t dwColor);
	void __DrawText(const char* c_szText, float x, float y, uint32_t dwColor);
	void __DrawShadowText(const char* c_szText, float x, float y, uint32_t dwColor, int iAlign);
	void __DrawLargeText(const char* c_szText, float x, float y, uint32_t dwColor);
	struct SSlotContent;
	CGraphicImage* __HoldIcon(CGraphicImage* pkIcon) const;	// kept loaded while the HUD lives
	SSlotContent __GetSlotContent(int iLocalSlot) const;
	// The slot's icon (scaled when the ring factor is 1.4 or more, else mapped onto a disc), its
	// count, its cool time and its active animation.
	void __DrawQuickSlotIcon(const SSlotContent& c_rkContent, float x, float y, float fRadius, float fAlpha,
		float fRingFactor, uint32_t dwNow);
	void __DrawAttack(float x, float y, float fRadius, float fAlpha, bool bPressed);
	static int __GetQuickPage();				// the player's quick-slot page, 0 without one
	float __GetTextWidth(const char* c_szText);
	bool __DrawHudImage(int iImage, float x, float y, float fRadius, float fAlpha);
	bool __DrawIcon(CGraphicImageInstance* pkImage, float x, float y, float fSize, float fAlpha,
		float r = 1.0f, float g = 1.0f, float b = 1.0f);
	CGraphicImageInstance* __GetImage(const std::string& c_rstrName);	// cached by name; null when missing
	static std::string __ResolveImage(const char* c_szName);
	void __DrawRipples(uint32_t dwNow);
	void __DrawControl(int iIndex, uint32_t dwNow);
	void __DrawFallback(int iIndex, float x, float y, float fRadius, float fAlpha, bool bPressed);
	void __DrawMenuPanel();
	void __DrawTile(int iIndex, float x, float y, bool bPressed);
	bool __DrawStripItem(int iIndex, float x, float y, float fRadius, bool bPressed);
	void __DrawMenuIcon(int iIndex, float x, float y, float fRadius, float fAlpha, bool bPressed);
	void __DrawEditorOverlay();
	static const char* __GetEditorTitle(int iIndex, char* szBuffer, size_t uSize);

	// ---- layout and settings ----
	bool          m_bEnabled = false;			// off until the scripts switch the controls on
	bool          m_bCreated = false;
	bool          m_bEditing = false;
	int32_t       m_iSelected = -1;
	STouchControl m_akControls[CONTROL_COUNT];
	STouchControl m_akBackup[CONTROL_COUNT];		// the editor's copy for a close without save
	bool          m_abQuickClear[QUICK_SLOT_COUNT] = {};
	int32_t       m_aiPromoted[PROMOTED_COUNT] = {-1, -1, -1};	// oldest first, packed
	bool          m_bMenuMode = false;
	bool          m_bEventActive = false;
	bool          m_bHaptic = false;			// only stored: a desktop has nothing to vibrate
	bool          m_bRipple = false;
	bool          m_bAtkAuto = false;
	bool          m_bTopCollapsed = false;
	bool          m_bHidden = false;
	bool          m_bSuppressed = false;
	bool          m_bMoveLocked = false;
	float         m_fTopRowInset = 0.0f;		// pixels at a 600-pixel height, at least -136
	bool          m_abCovered[CONTROL_COUNT] = {};
	bool          m_abMenuActive[MENU_COUNT] = {};
	uint32_t      m_dwMenuModeStart = 0;		// the slide's start; 0 outside menu mode

	static char        ms_aaszMenuLabel[MENU_COUNT][2][LABEL_MAX + 1];
	static bool        ms_bMenuLabelsFilled;
	static char        ms_szMenuInfo[MENU_INFO_MAX + 1];
	static std::string ms_astrCustomTile[CUSTOM_TILE_COUNT];
	static int32_t     ms_aiSidePanel[SIDE_PANEL_MAX];
	static int32_t     ms_iSidePanelCount;
	static int32_t     ms_iSideCols;
	static int32_t     ms_aiStrip[STRIP_MAX];
	static int32_t     ms_iStripCount;
	static int32_t     ms_iStripLeft;

	// ---- touch input members ----
	bool  __IsTapControl(int iIndex) const;				// a menu tile in menu mode: acts on release
	void  __ControlCentre(int iIndex, float& rfX, float& rfY, float& rfRadius) const;	// pixels
	void  __OnTouchDown(int iFinger, float x, float y);
	void  __OnTouchMove(int iFinger, float x, float y);
	void  __OnTouchUp(int iFinger, float x, float y, bool bCancelled);
	bool  __TouchControlDown(int iFinger, float x, float y);
	void  __TouchWorldDown(int iFinger, float x, float y);
	void  __MoveCamera(int iFinger);
	void  __CameraTap(const STouchFinger& c_rkFinger, uint32_t dwNow);
	void  __ReleaseHoldingFingers();						// fingers on the joystick or a control
	void  __StopJoystickWalk();
	void  __UpdateJoystick(bool bStarting);
	void  __SendChatKeys();
	bool  __MenuEvent(int iIndex);							// true when handled
	void  __UpdateCovered();

	STouchFinger m_akFingers[TOUCH_FINGER_COUNT];
	int32_t  m_iJoystickFinger    = -1;
	float    m_fJoystickX = 0.0f, m_fJoystickY = 0.0f;	// each -1 to 1
	bool     m_bJoystickMoving    = false;
	float    m_fLastSentDirection = 0.0f;				// degrees
	uint32_t m_dwLastSentTime     = 0;
	int32_t  m_iCameraFinger      = -1;
	int32_t  m_iSecondFinger      = -1;					// the pinch's
	float    m_fPinchDistance     = 0.0f;
	bool     m_bCameraActive      = false;
	bool     m_bReleasedNormally  = false;				// set for the duration of a release
	bool     m_bReleaseCancelled  = false;
	bool     m_bCoverChecked      = false;
	uint32_t m_dwLastCoverCheck   = 0;
	bool     m_bHasLastTap        = false;				// a tap while hidden, for the double tap
	uint32_t m_dwLastTapTime      = 0;
	float    m_fLastTapX = 0.0f, m_fLastTapY = 0.0f;
	uint32_t m_dwMenuTime         = 0;					// the menu damage grace's start
	int64_t  m_iLastHP            = -1;
	bool     m_bNoTargetShown     = false;
	uint32_t m_dwNoTargetTime     = 0;
	// ---- end of touch input members ----

	// ---- script callables ----
	CScriptObjectRef m_kSlotDropHandler;
	CScriptObjectRef m_kMenuHandler;

	// ---- ripples ----
	SRipple m_akRipples[RIPPLE_COUNT];
	int32_t m_iRippleNext = 0;

	// ---- drawing ----
	CGraphicImageTexture* m_pkDiscTexture = nullptr;
	CGraphicImageTexture* m_pkRingTexture = nullptr;
	CResource*            m_apkFonts[3] = {};	// small, medium, large
	CGraphicTextInstance* m_apkTexts[3] = {};
	bool                  m_bFontsLoaded = false;
	bool                  m_bTexturesMade = false;
	struct SImageCache;
	SImageCache*          m_pkImages = nullptr;
};

// The "touch" script module (32 methods) on the application's controls.
void InitTouchModule();
