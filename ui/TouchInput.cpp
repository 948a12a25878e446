// The input side of the touch controls: fingers become the joystick, control presses (sent to
// the game as key events), camera turns and pinch zoom, clicks and wheel steps on the interface,
// long presses, and the editor's dragging. Finger positions are kept in UI pixels (the layout's
// and the window picking's); what goes to the application as a click or a pointer move is
// turned back into client pixels. Times are signed differences on the wrapping millisecond clock.
#include "ui/TouchControls.h"

#include "graphics/Camera.h"
#include "platform/KeyCodes.h"
#include "script/AbstractApplication.h"
#include "ui/AbstractBackground.h"
#include "ui/AbstractCharacterManager.h"
#include "ui/AbstractChat.h"
#include "ui/AbstractPlayer.h"
#include "ui/Button.h"
#include "ui/MobileConfig.h"
#include "ui/SlotWindow.h"
#include "ui/TextWidgets.h"
#include "ui/WindowManager.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
	// Keyboard scan codes the controls send.
	enum EScanCode : uint32_t
	{
		SCAN_1 = 2, SCAN_2 = 3, SCAN_3 = 4, SCAN_4 = 5,
		SCAN_I = 23, SCAN_ENTER = 28, SCAN_CONTROL = 29, SCAN_G = 34, SCAN_L = 38, SCAN_GRAVE = 41,
		SCAN_C = 46, SCAN_V = 47, SCAN_N = 49, SCAN_M = 50, SCAN_SPACE = 57,
		SCAN_F1 = 59, SCAN_F2 = 60, SCAN_F3 = 61, SCAN_F4 = 62, SCAN_F5 = 63, SCAN_F7 = 65,
		SCAN_R = 19, SCAN_T = 20,
	};

	// Indexed by a control's offset from CONTROL_SLOT1 in __PressControl, so the order here must
	// follow the slot controls: offset 0 sends the 1 key, offset 4 sends F1.
	const uint32_t c_adwSlotKeys[CTouchControls::QUICK_SLOT_COUNT] = {
		SCAN_1, SCAN_2, SCAN_3, SCAN_4, SCAN_F1, SCAN_F2, SCAN_F3, SCAN_F4,
	};

	constexpr int32_t  c_iCoverCheckMs       = 50;
	constexpr int32_t  c_iDoubleTapMs        = 400;
	constexpr int32_t  c_iNoTargetMessageMs  = 1500;
	// While the stick is held, a move order is repeated only after this long or after a turn of
	// more than c_fJoystickResendDeg; see __UpdateJoystick.
	constexpr int32_t  c_iJoystickResendMs   = 200;
	constexpr float    c_fJoystickResendDeg  = 4.0f;
	constexpr float    c_fTargetRange        = 3000.0f;
	constexpr float    c_fPendingTopMargin   = 26.0f;	// a press this far below a window's top waits

	// Code page 1254 texts.
	const char c_szAutoAttackOn[]  = "Otomatik sald\xFDr\xFD a\xE7\xFDld\xFD.";
	const char c_szAutoAttackOff[] = "Otomatik sald\xFDr\xFD kapand\xFD.";
	const char c_szNoTarget[]      = "G\xF6r\xFC\xFE alan\xFDnda hedef yok.";

	// Milliseconds from dwFrom to dwTo on the wrapping clock.
	int32_t Since(uint32_t dwTo, uint32_t dwFrom) { return static_cast<int32_t>(dwTo - dwFrom); }

	float Distance(float x1, float y1, float x2, float y2) { return std::hypot(x2 - x1, y2 - y1); }

	float Tuning(const char* c_szKey) { return GetMobileConfigOrDefault(c_szKey); }

	IAbstractPlayer* Player() { return IAbstractPlayer::InstancePtr(); }

	UI::CWindowManager* Manager() { return UI::CWindowManager::InstancePtr(); }

	// Null while there is no camera manager, so callers test the result before they use it.
	CCamera* CurrentCamera()
	{
		CCameraManager* pkCameras = CCameraManager::InstancePtr();
		return pkCameras ? pkCameras->GetCurrentCamera() : nullptr;
	}

	void AddChatLine(const char* c_szText)
	{
		if (IAbstractChat* pkChat = IAbstractChat::InstancePtr())
			pkChat->AppendChat(IAbstractChat::CHAT_TYPE_INFO, c_szText);
	}

	// The key and button events made in this file all leave through here; without an application
	// they are dropped.
	void Submit(const platform::SWindowEvent& c_rkEvent)
	{
		if (IAbstractApplication* pkApp = IAbstractApplication::InstancePtr())
			pkApp->SubmitInputEvent(c_rkEvent);
	}

	// A game key by its scan code; byVirtualKey, when not 0, also reaches the text editing.
	void SendKey(uint32_t dwScanCode, bool bDown, uint8_t byVirtualKey = 0)
	{
		platform::SWindowEvent kEvent;
		kEvent.eType        = bDown ? platform::WINDOW_EVENT_KEY_DOWN : platform::WINDOW_EVENT_KEY_UP;
		kEvent.byScanCode   = static_cast<uint8_t>(dwScanCode);
		kEvent.byVirtualKey = byVirtualKey;
		Submit(kEvent);
	}

	void TapKey(uint32_t dwScanCode)
	{
		SendKey(dwScanCode, true);
		SendKey(dwScanCode, false);
	}

	// A key held with Control: Control down, the key down, the key up, Control up.
	void TapControlKey(uint32_t dwScanCode)
	{
		SendKey(SCAN_CONTROL, true);
		TapKey(dwScanCode);
		SendKey(SCAN_CONTROL, false);
	}

	// UI pixels to the client's; the scale is 1 while the manager knows no size.
	void ToClient(float x, float y, int32_t* piX, int32_t* piY)
	{
		// Undoes the scaling of OnTouchEvent and rounds to the nearest pixel. At a scale of 1.5,
		// client x 67 arrives as 100.5 UI pixels and goes back as floor(67 + 0.5) = 67.
		float fScaleX = 1.0f, fScaleY = 1.0f;
		if (UI::CWindowManager* pkManager = Manager())
			pkManager->GetClientToScreenScale(&fScaleX, &fScaleY);
		*piX = UI::FloatToInt32(std::floor(x / fScaleX + 0.5f));
		*piY = UI::FloatToInt32(std::floor(y / fScaleY + 0.5f));
	}

	void SendMouseButton(uint32_t dwButton, bool bDown, float x, float y)
	{
		platform::SWindowEvent kEvent;
		kEvent.eType    = bDown ? platform::WINDOW_EVENT_MOUSE_BUTTON_DOWN : platform::WINDOW_EVENT_MOUSE_BUTTON_UP;
		kEvent.dwButton = dwButton;
		ToClient(x, y, &kEvent.iX, &kEvent.iY);
		Submit(kEvent);
	}

	void SendClick(uint32_t dwButton, float x, float y)
	{
		SendMouseButton(dwButton, true, x, y);
		SendMouseButton(dwButton, false, x, y);
	}

	// The pointer goes where the finger acts: the manager's, and the system's, which the frame
	// reads back every frame.
	void MovePointer(float x, float y)
	{
		int32_t iX = 0, iY = 0;
		ToClient(x, y, &iX, &iY);
		if (UI::CWindowManager* pkManager = Manager())
			pkManager->HandleMouseMove(iX, iY);
		if (IAbstractApplication* pkApp = IAbstractApplication::InstancePtr())
			pkApp->WarpCursor(iX, iY);
	}

	UI::CWindow* PickAt(float x, float y)
	{
		UI::CWindowManager* pkManager = Manager();
		return pkManager ? pkManager->PickWindow(UI::FloatToInt32(x), UI::FloatToInt32(y)) : nullptr;
	}

	// A null window is no button, since dynamic_cast of null gives null; callers may pass PickAt's
	// result unchecked.
	bool IsButton(UI::CWindow* pkWindow) { return dynamic_cast<UI::CButton*>(pkWindow) != nullptr; }
	bool IsSlotWindow(UI::CWindow* pkWindow) { return pkWindow && pkWindow->IsType(UI::CSlotWindow::Type()); }

	// One wheel step at a point: the window there and its parents up to a layer or the game
	// window are offered it until one takes it.
	bool WheelStep(float x, float y, bool bUp)
	{
		UI::CWindowManager* pkManager = Manager();
		return pkManager && pkManager->RunMouseWheelAt(UI::FloatToInt32(x), UI::FloatToInt32(y), bUp);
	}

	// A press on the interface waits (for a scroll or a long press) over a scrolling button or slot
	// window, or well inside any other window; never while an icon is attached.
	bool ShouldPressWait(UI::CWindow* pkUnder, float y)
	{
		UI::CWindowManager* pkManager = Manager();
		// With an icon attached or no window under the finger there is nothing to scroll or long
		// press, so the press goes out at once.
		if (!pkUnder || (pkManager && pkManager->IsAttaching()))
			return false;
		if (IsButton(pkUnder) || IsSlotWindow(pkUnder))
		{
			// The scroll flag may sit on the button itself or on a window around it. The climb
			// ends at the first parent that is not a window.
			for (UI::CWindow* pkWindow = pkUnder; pkWindow && pkWindow->IsWindow(); pkWindow = pkWindow->GetParent())
				if (pkWindow->IsFlag(UI::CWindow::FLAG_TOUCH_SCROLL))
					return true;
			return false;
		}
		// A press near the top edge is sent at once, so a drag that starts there is not taken for
		// a scroll. With the window's top at 200, a press at y 220 goes out immediately and one at
		// y 230 waits.
		UI::CWindow* pkTop = pkUnder->GetTopWindow();
		return y - float(pkTop->GetRect().top) >= c_fPendingTopMargin;
	}

	// A finger near a button moves onto its centre, unless it is on a button, slot window or text
	// line already, or on a window that asks for none ("nosnap...").
	void SnapToButton(float x, float y, float* pfSnapX, float* pfSnapY)
	{
		*pfSnapX = *pfSnapY = 0.0f;
		// Probes the surroundings by picking windows at points on rings around the finger. The
		// result is an offset to add to the finger's position, and it stays 0, 0 when no fitting
		// button is found.
		UI::CWindow* pkUnder = PickAt(x, y);
		if (pkUnder && (IsButton(pkUnder) || IsSlotWindow(pkUnder) || dynamic_cast<UI::CTextLine*>(pkUnder)
		                || pkUnder->GetName().compare(0, 6, "nosnap") == 0))
			return;
		UI::CWindow* pkTop = pkUnder ? pkUnder->GetTopWindow() : nullptr;
		// The step grows with the screen height: at 768 pixels the four rings lie 5.5, 11, 16.5
		// and 22 pixels out.
		const float c_fStep = 5.5f * CTouchControls::__GetScreenHeight() / 768.0f;
		// Inner rings come first, so the first button hit is on the closest ring that touches one.
		for (int k = 1; k <= 4; ++k)
			for (int a = 0; a < 12; ++a)
			{
				const float c_fAngle = float(a) * 30.0f * c_fPi / 180.0f;
				UI::CWindow* pkNear = PickAt(x + float(k) * c_fStep * std::cos(c_fAngle), y + float(k) * c_fStep * std::sin(c_fAngle));
				UI::CButton* pkButton = dynamic_cast<UI::CButton*>(pkNear);
				// Disabled buttons are passed over, and so are buttons of another top window, so a
				// finger on one window cannot press something in its neighbour.
				if (!pkButton || !pkButton->IsEnable() || (pkTop && pkButton->GetTopWindow() != pkTop))
					continue;
				// Offset from the finger to the button's centre: for a button from 100 to 140 and
				// a finger at 95, the horizontal offset is 120 - 95 = 25.
				const UI::CWindow::SRect& c_rkRect = pkButton->GetRect();
				*pfSnapX = float(c_rkRect.left + c_rkRect.right) * 0.5f - x;
				*pfSnapY = float(c_rkRect.top + c_rkRect.bottom) * 0.5f - y;
				return;
			}
	}

	// The circular difference of two directions in degrees, 0 to 180.
	float AngleDifference(float a, float b)
	{
		// 350 and 10 differ by 340, which is turned into 20, so a heading that crosses 0 does not
		// look like a big turn.
		float d = std::fmod(std::fabs(a - b), 360.0f);
		return d > 180.0f ? 360.0f - d : d;
	}
}

// ---- state ---------------------------------------------------------------------------------

bool CTouchControls::__IsInGame() const
{
	// Both the main character and a ready map are needed; until then touches go to the interface
	// and the joystick is let go.
	IAbstractPlayer* pkPlayer = Player();
	IBackground* pkBackground = IBackground::InstancePtr();
	return pkPlayer && pkPlayer->HasMainCharacter() && pkBackground && pkBackground->IsMapReady();
}

bool CTouchControls::IsControlEnabled(int iIndex) const
{
	if (iIndex < 0 || iIndex >= CONTROL_COUNT)
		return false;
	// This is a range test on the enum, so the controls from CONTROL_ATTACK to CONTROL_ATKMODE
	// must stay contiguous. They give way to the menu while it is open.
	if ((iIndex >= CONTROL_ATTACK && iIndex <= CONTROL_ATKMODE) || iIndex == CONTROL_M_INVENTORY)
		return !m_bMenuMode;
	// A promoted menu item stays usable with the menu closed; the others exist only in menu mode.
	if (IsMenuItem(iIndex))
		return m_bMenuMode || IsPromoted(iIndex);
	switch (iIndex)
	{
		case CONTROL_M_SKILL: case CONTROL_M_QUEST: case CONTROL_M_MAP:
		case CONTROL_M_TOPEXPAND: case CONTROL_M_TOPCOLLAPSE: case CONTROL_SWAP:
			return false;
		default:
			return true;
	}
}

bool CTouchControls::__IsTapControl(int iIndex) const
{
	// Tap controls act when the finger lifts instead of when it lands, because a long press on
	// them means something else (promotion, in UpdateHold).
	return m_bMenuMode && !m_bEditing && IsMenuControl(iIndex) && iIndex != CONTROL_M_INVENTORY;
}

bool CTouchControls::__IsControlHeld(int iIndex) const
{
	// The joystick has a finger mode of its own and is not found here; callers that care about it
	// test m_iJoystickFinger as well.
	for (const STouchFinger& c_rkFinger : m_akFingers)
		if (c_rkFinger.bActive && c_rkFinger.iMode == FINGER_CONTROL && c_rkFinger.iIndex == iIndex)
			return true;
	return false;
}

void CTouchControls::__GetJoystickVector(float& rfX, float& rfY) const
{
	rfX = m_fJoystickX;
	rfY = m_fJoystickY;
}

void CTouchControls::__DeleteQuickSlot(int iLocalSlot)
{
	if (IAbstractPlayer* pkPlayer = Player())
		pkPlayer->RequestDeleteGlobalQuickSlot(pkPlayer->LocalQuickSlotIndexToGlobalQuickSlotIndex(iLocalSlot));
}

void CTouchControls::__ControlCentre(int iIndex, float& rfX, float& rfY, float& rfRadius) const
{
	// Positions are stored as fractions of the width and height, but the radius is a fraction of
	// the height alone, so circles stay round on any screen shape. On 1280 x 720 a radius of 0.05
	// is 36 pixels. The index is not checked here.
	const STouchControl& c_rkControl = m_akControls[iIndex];
	const float c_fWidth  = __GetScreenWidth();
	const float c_fHeight = __GetScreenHeight();
	rfX      = c_rkControl.fX * c_fWidth;
	rfY      = c_rkControl.fY * c_fHeight;
	rfRadius = c_rkControl.fRadius * c_fHeight;
}

// ---- hit test ------------------------------------------------------------------------------

int CTouchControls::__HitTest(float x, float y, bool bIncludeHidden) const
{
	// Hidden or suppressed controls take no touches, except in the editor, where they must still
	// be reachable for dragging.
	if ((m_bHidden || m_bSuppressed) && !m_bEditing)
		return -1;
	if (!__IsScreenKnown())
		return -1;
	const float c_fPitch = Tuning("MENU_PITCH");
	int   iBest       = -1;
	float fBestRadius = 0.0f;
	for (int i = 0; i < CONTROL_COUNT; ++i)
	{
		const STouchControl& c_rkControl = m_akControls[i];
		if (!c_rkControl.bVisible && !bIncludeHidden)
			continue;
		// A control under a window leaves the touch to that window; the editor ignores covering so
		// that each enabled control can be grabbed.
		if (!IsControlEnabled(i) || (!m_bEditing && m_abCovered[i]))
			continue;
		float cx = 0.0f, cy = 0.0f, r = 0.0f;
		__ControlCentre(i, cx, cy, r);
		bool bHit = false;
		// Menu controls are tested as boxes and the rest as circles slightly larger than drawn by
		// their radius: with r = 40 the joystick reaches 50 pixels and an ordinary control 44.
		if (IsMenuControl(i))
			bHit = std::fabs(x - cx) <= r * c_fPitch && std::fabs(y - cy) <= 1.45f * r;
		else if (i == CONTROL_JOYSTICK)
			bHit = Distance(x, y, cx, cy) <= 1.25f * r;
		else
			bHit = Distance(x, y, cx, cy) <= 1.1f * r;
		// Where controls overlap, the one with the smallest radius wins, so a small button on the
		// edge of a large one stays reachable. On equal radii the lower index is kept.
		if (bHit && (iBest < 0 || c_rkControl.fRadius < fBestRadius))
		{
			iBest       = i;
			fBestRadius = c_rkControl.fRadius;
		}
	}
	return iBest;
}

// ---- events --------------------------------------------------------------------------------

void CTouchControls::OnTouchEvent(const platform::SWindowEvent& c_rkEvent)
{
	// The finger number indexes m_akFingers in the handlers below, so it is checked once here for
	// all of them.
	if (!m_bEnabled || c_rkEvent.iFinger < 0 || c_rkEvent.iFinger >= TOUCH_FINGER_COUNT)
		return;
	float fScaleX = 1.0f, fScaleY = 1.0f;
	if (UI::CWindowManager* pkManager = Manager())
		pkManager->GetClientToScreenScale(&fScaleX, &fScaleY);
	const int   c_iFinger = static_cast<int>(c_rkEvent.iFinger);
	const float x = float(c_rkEvent.iX) * fScaleX;
	const float y = float(c_rkEvent.iY) * fScaleY;
	switch (c_rkEvent.eType)
	{
		case platform::WINDOW_EVENT_TOUCH_DOWN: __OnTouchDown(c_iFinger, x, y); break;
		case platform::WINDOW_EVENT_TOUCH_MOVE: __OnTouchMove(c_iFinger, x, y); break;
		case platform::WINDOW_EVENT_TOUCH_UP:   __OnTouchUp(c_iFinger, x, y, c_rkEvent.bCancelled); break;
		default: break;
	}
}

void CTouchControls::__OnTouchDown(int iFinger, float x, float y)
{
	const uint32_t c_dwNow = UI::CWindowManager::Now();
	// Touching the screen in menu mode restarts the grace period during which a loss of health
	// does not close the menu (see UpdateHold).
	if (m_bMenuMode)
		m_dwMenuTime = c_dwNow;
	// A down for a finger that is still active means its up never came. The old touch is ended
	// first, or a key it holds would stay down.
	if (m_akFingers[iFinger].bActive)
		__ReleaseFinger(iFinger);
	STouchFinger& rkFinger = m_akFingers[iFinger];
	// Clears what the last touch left behind, such as the moved and long-press flags and the snap
	// offset.
	rkFinger = STouchFinger();
	rkFinger.bActive = true;
	rkFinger.fStartX = rkFinger.fX = rkFinger.fPrevX = x;
	rkFinger.fStartY = rkFinger.fY = rkFinger.fPrevY = y;
	rkFinger.dwDownTime = c_dwNow;

	if (m_bRipple)
		__AddRipple(x, y, c_dwNow);

	// In the editor the touch ends here whatever it hits, so nothing reaches the game or the
	// interface. Editor buttons are tried before the controls beneath them.
	if (m_bEditing)
	{
		const int c_iButton = __PickEditorButton(x, y);
		if (c_iButton >= 0)
		{
			rkFinger.iMode  = FINGER_EDITOR_BUTTON;
			rkFinger.iIndex = c_iButton;
			return;
		}
		const int c_iControl = __HitTest(x, y, true);
		if (c_iControl >= 0)
		{
			rkFinger.iMode  = FINGER_EDITOR_DRAG;
			rkFinger.iIndex = c_iControl;
			m_iSelected     = c_iControl;
		}
		return;
	}

	// Controls get the touch before the interface and the world.
	if (__IsInGame() && __TouchControlDown(iFinger, x, y))
		return;
	__TouchWorldDown(iFinger, x, y);
}

// A touch on a control while in game; false when it goes on to the interface or the world.
bool CTouchControls::__TouchControlDown(int iFinger, float x, float y)
{
	STouchFinger& rkFinger = m_akFingers[iFinger];
	const int c_iHit = __HitTest(x, y, false);
	if (m_bMenuMode && c_iHit < 0)
	{
		const float c_fHeight = __GetScreenHeight();
		// The panel is 0.88 of the screen height wide and spans 5% to 95% of it: at a height of
		// 720 that is 633.6 pixels wide, from y 36 to 684. A touch between its tiles is swallowed
		// instead of closing the menu.
		const float c_fLeft   = __GetPanelLeft();
		if (x >= c_fLeft && x <= c_fLeft + 0.88f * c_fHeight && y >= 0.05f * c_fHeight && y <= 0.95f * c_fHeight)
			return true;		// consumed by the panel
		// The touch outside closes the menu and, through the false, still acts on whatever lies
		// there.
		__SetMenuMode(false);
		return false;
	}
	if (c_iHit < 0)
		return false;
	if (c_iHit == CONTROL_JOYSTICK)
	{
		// The first finger keeps the joystick; a second one on it is consumed without effect.
		if (m_iJoystickFinger < 0)
		{
			rkFinger.iMode     = FINGER_JOYSTICK;
			// Must be set before __UpdateJoystick, which reads the finger's position through it.
			m_iJoystickFinger  = iFinger;
			__UpdateJoystick(true);
		}
		return true;
	}
	// With an icon attached, touching a quick slot drops the icon there. The finger does not
	// become a control finger, so its release sends no slot key.
	if (IsQuickSlotControl(c_iHit) && HasSlotDropHandler() && Manager() && Manager()->IsAttaching())
	{
		__CallSlotDropHandler(c_iHit - CONTROL_SLOT1);
		return true;
	}
	rkFinger.iMode  = FINGER_CONTROL;
	rkFinger.iIndex = c_iHit;
	// Ordinary controls go down at once so that they can be held; tap controls wait for
	// __ReleaseFinger.
	if (!__IsTapControl(c_iHit))
		__PressControl(c_iHit, true);
	return true;
}

void CTouchControls::__TouchWorldDown(int iFinger, float x, float y)
{
	STouchFinger& rkFinger = m_akFingers[iFinger];
	// The first finger off the controls owns the pointer, whether it ends up on the interface,
	// scrolling or turning the camera; m_iCameraFinger marks it in all three cases.
	if (m_iCameraFinger < 0)
	{
		m_iCameraFinger = iFinger;
		// The snap offset is kept with the finger and added to its later positions, so press, drag
		// and release all refer to the same shifted point.
		SnapToButton(x, y, &rkFinger.fSnapX, &rkFinger.fSnapY);
		const float c_fX = x + rkFinger.fSnapX;
		const float c_fY = y + rkFinger.fSnapY;
		// The pointer is moved before the press goes out, so the interface has the new position
		// when the button event comes.
		MovePointer(c_fX, c_fY);
		UI::CWindowManager* pkManager = Manager();
		UI::CWindow* pkUnder = PickAt(c_fX, c_fY);
		// Only a touch in game directly on the game window turns the camera. Anything else, an
		// empty pick included, is treated as interface.
		if (!__IsInGame() || !pkUnder || !pkManager || pkUnder != pkManager->GetGameWindow())
		{
			rkFinger.iMode = FINGER_INTERFACE;
			if (ShouldPressWait(pkUnder, c_fY))
				rkFinger.bPressPending = true;
			else
				SendMouseButton(platform::MOUSE_BUTTON_LEFT, true, c_fX, c_fY);
		}
		else
		{
			rkFinger.iMode  = FINGER_CAMERA;
			rkFinger.fSnapX = rkFinger.fSnapY = 0.0f;
			// Stays false until the camera turns or a pinch begins; a release with it still false
			// counts as a tap.
			m_bCameraActive = false;
		}
		return;
	}
	// A second finger starts a pinch only while the first one is on the camera; beside an
	// interface or scrolling finger it does nothing.
	if (m_iSecondFinger < 0 && m_akFingers[m_iCameraFinger].iMode == FINGER_CAMERA && __IsInGame())
	{
		const STouchFinger& c_rkCamera = m_akFingers[m_iCameraFinger];
		m_iSecondFinger  = iFinger;
		rkFinger.iMode   = FINGER_CAMERA;
		m_fPinchDistance = Distance(c_rkCamera.fX, c_rkCamera.fY, x, y);
		// Marks the gesture as more than a tap, so lifting the first finger after a pinch does not
		// click the world.
		m_bCameraActive  = true;
	}
}

void CTouchControls::__OnTouchMove(int iFinger, float x, float y)
{
	STouchFinger& rkFinger = m_akFingers[iFinger];
	if (!rkFinger.bActive)
		return;
	rkFinger.fPrevX = rkFinger.fX;
	rkFinger.fPrevY = rkFinger.fY;
	rkFinger.fX     = x;
	rkFinger.fY     = y;
	// Once set, this stays set for the whole touch: returning to the start does not make it a tap
	// or a long press again.
	if (Distance(rkFinger.fStartX, rkFinger.fStartY, x, y) > Tuning("TAP_MOVE"))
		rkFinger.bMoved = true;

	switch (rkFinger.iMode)
	{
		case FINGER_JOYSTICK:
			__UpdateJoystick(false);
			break;
		case FINGER_INTERFACE:
		{
			const float c_fStartX = rkFinger.fStartX + rkFinger.fSnapX;
			const float c_fStartY = rkFinger.fStartY + rkFinger.fSnapY;
			// A waiting press is decided by the first real movement. A mostly vertical drag that
			// some window accepts as a wheel step becomes a scroll; otherwise the press held back
			// is sent now, at the starting point.
			if (!rkFinger.bLongPressDone && rkFinger.bPressPending && rkFinger.bMoved)
			{
				rkFinger.bPressPending = false;
				const float c_fDX = x - rkFinger.fStartX;
				const float c_fDY = y - rkFinger.fStartY;
				const bool  c_bUp = c_fDY > 0.0f;		// a drag down the screen scrolls up
				if (std::fabs(c_fDY) > std::fabs(c_fDX) && WheelStep(c_fStartX, c_fStartY, c_bUp))
				{
					rkFinger.iMode = FINGER_SCROLL;
					// One step has just been spent, so it is taken off the distance. With a step
					// of 30 and a drag of 12 down, the remainder is -18: the next step up comes at
					// a total of 60, and dragging back to the start gives one step down.
					rkFinger.fScrollRemainder = c_fDY + (c_bUp ? -1.0f : 1.0f) * Tuning("SCROLL_STEP");
					break;
				}
				// Pressing where the finger landed, not where it is now, makes the drag pick up
				// what was first touched; the pointer then moves to the finger.
				SendMouseButton(platform::MOUSE_BUTTON_LEFT, true, c_fStartX, c_fStartY);
			}
			// A held press drags what it holds: the pointer follows the finger.
			if (!rkFinger.bPressPending)
				MovePointer(x + rkFinger.fSnapX, y + rkFinger.fSnapY);
			break;
		}
		case FINGER_SCROLL:
		{
			const float c_fStep = Tuning("SCROLL_STEP");
			rkFinger.fScrollRemainder += y - rkFinger.fPrevY;
			// A fast move can cover several steps: a remainder of 65 at a step of 30 gives two and
			// leaves 5. The test for a positive step also keeps a zero setting from looping
			// forever.
			while (c_fStep > 0.0f && std::fabs(rkFinger.fScrollRemainder) >= c_fStep)
			{
				const bool c_bUp = rkFinger.fScrollRemainder > 0.0f;
				// The wheel stays aimed at the starting point, so the same place keeps scrolling
				// when the finger slides off it.
				WheelStep(rkFinger.fStartX + rkFinger.fSnapX, rkFinger.fStartY + rkFinger.fSnapY, c_bUp);
				rkFinger.fScrollRemainder += c_bUp ? -c_fStep : c_fStep;
			}
			break;
		}
		case FINGER_CAMERA:
			__MoveCamera(iFinger);
			break;
		case FINGER_EDITOR_DRAG:
		{
			const float c_fWidth  = __GetScreenWidth();
			const float c_fHeight = __GetScreenHeight();
			// Guards the divisions below while the screen size is not known.
			if (c_fWidth <= 0.0f || c_fHeight <= 0.0f)
				break;
			STouchControl& rkControl = m_akControls[rkFinger.iIndex];
			// Moves by the finger's change instead of jumping to the finger, so the control keeps
			// its place under it. On a width of 1280, 64 pixels add 0.05. The clamp keeps the
			// centre on the screen.
			rkControl.fX = std::fmin(1.0f, std::fmax(0.0f, rkControl.fX + (x - rkFinger.fPrevX) / c_fWidth));
			rkControl.fY = std::fmin(1.0f, std::fmax(0.0f, rkControl.fY + (y - rkFinger.fPrevY) / c_fHeight));
			break;
		}
		default:
			break;
	}
}

void CTouchControls::__MoveCamera(int iFinger)
{
	CCamera* pkCamera = CurrentCamera();
	if (m_iCameraFinger >= 0 && m_iSecondFinger >= 0)
	{
		const STouchFinger& c_rkFirst  = m_akFingers[m_iCameraFinger];
		const STouchFinger& c_rkSecond = m_akFingers[m_iSecondFinger];
		const float c_fDistance = Distance(c_rkFirst.fX, c_rkFirst.fY, c_rkSecond.fX, c_rkSecond.fY);
		// The factor is the old distance over the new one: spreading the fingers from 200 to 250
		// gives 0.8, closing them gives more than 1. Distances of a pixel or less are skipped,
		// since the ratio would leap.
		if (m_fPinchDistance > 1.0f && c_fDistance > 1.0f && pkCamera)
			pkCamera->Zoom(m_fPinchDistance / c_fDistance);
		// Updated even when no zoom was made, so the next move compares with the current distance.
		m_fPinchDistance = c_fDistance;
		return;
	}
	const STouchFinger& c_rkFinger = m_akFingers[iFinger];
	// Turning starts once the finger has passed the tap threshold, and then uses only the latest
	// change, so the view does not jump by the distance already covered.
	if (iFinger != m_iCameraFinger || !c_rkFinger.bMoved)
		return;
	m_bCameraActive = true;
	const float c_fDegPerPixel = Tuning("CAMERA_DEG_PER_PX");
	if (pkCamera)
		pkCamera->RotateEyeAroundTarget((c_rkFinger.fY - c_rkFinger.fPrevY) * c_fDegPerPixel,
		                                (c_rkFinger.fX - c_rkFinger.fPrevX) * c_fDegPerPixel);
}

void CTouchControls::__OnTouchUp(int iFinger, float x, float y, bool bCancelled)
{
	STouchFinger& rkFinger = m_akFingers[iFinger];
	if (!rkFinger.bActive)
		return;
	rkFinger.fX = x;
	rkFinger.fY = y;
	// These flags hold only during the release below and tell it how the touch ended. A release
	// that does not come from a touch-up finds m_bReleasedNormally false and so makes no click or
	// tap.
	m_bReleasedNormally = !bCancelled;
	m_bReleaseCancelled = bCancelled;
	__ReleaseFinger(iFinger);
	m_bReleasedNormally = false;
	m_bReleaseCancelled = false;
}

// ---- release -------------------------------------------------------------------------------

void CTouchControls::__ReleaseFinger(int iFinger)
{
	if (iFinger < 0 || iFinger >= TOUCH_FINGER_COUNT || !m_akFingers[iFinger].bActive)
		return;
	// The finger is let go first: an action of the release (a tile closing the menu) releases
	// the fingers on controls again, and must not find this one.
	const STouchFinger kFinger = m_akFingers[iFinger];
	m_akFingers[iFinger].bActive = false;
	m_akFingers[iFinger].iMode   = FINGER_CONSUMED;
	const STouchFinger& rkFinger = kFinger;
	const uint32_t c_dwNow = UI::CWindowManager::Now();
	switch (rkFinger.iMode)
	{
		case FINGER_JOYSTICK:
			m_iJoystickFinger = -1;
			m_fJoystickX = m_fJoystickY = 0.0f;
			__StopJoystickWalk();
			break;
		case FINGER_CONTROL:
			// A tap control fires only if the finger lifts while still over it and no long press
			// was made; sliding off cancels it. The up call below then completes the pair.
			if (m_bReleasedNormally && !rkFinger.bLongPressDone && __IsTapControl(rkFinger.iIndex)
				&& __HitTest(rkFinger.fX, rkFinger.fY, false) == rkFinger.iIndex)
				__PressControl(rkFinger.iIndex, true);
			// Sent on cancelled and forced releases too, so that a key pressed at touch down
			// cannot stay held.
			__PressControl(rkFinger.iIndex, false);
			break;
		case FINGER_INTERFACE:
			// After a long press the right click has already been sent, and a left click must not
			// follow it.
			if (!rkFinger.bLongPressDone)
			{
				// A press already sent needs its button up however the touch ended. One still
				// waiting becomes a full click at the starting point, but only on a normal
				// release.
				if (!rkFinger.bPressPending)
				{
					UI::CWindowManager* pkManager = Manager();
					// An icon dragged onto a quick slot is handed over before the button up goes
					// out, while the manager still has it attached.
					if (HasSlotDropHandler() && pkManager && pkManager->IsAttaching() && __IsInGame())
					{
						const int c_iHit = __HitTest(rkFinger.fX, rkFinger.fY, false);
						if (IsQuickSlotControl(c_iHit))
							__CallSlotDropHandler(c_iHit - CONTROL_SLOT1);
					}
					SendMouseButton(platform::MOUSE_BUTTON_LEFT, false, rkFinger.fX + rkFinger.fSnapX, rkFinger.fY + rkFinger.fSnapY);
				}
				else if (m_bReleasedNormally)
					SendClick(platform::MOUSE_BUTTON_LEFT, rkFinger.fStartX + rkFinger.fSnapX, rkFinger.fStartY + rkFinger.fSnapY);
			}
			if (m_iCameraFinger == iFinger)
				m_iCameraFinger = -1;
			break;
		case FINGER_SCROLL:
			if (m_iCameraFinger == iFinger)
				m_iCameraFinger = -1;
			break;
		case FINGER_CAMERA:
			if (m_iSecondFinger == iFinger)
				m_iSecondFinger = -1;
			if (m_iCameraFinger == iFinger)
			{
				// A finger that neither moved nor took part in a pinch was a tap.
				if (!rkFinger.bMoved && !m_bCameraActive)
					__CameraTap(rkFinger, c_dwNow);
				m_iCameraFinger = -1;
				m_bCameraActive = false;
			}
			break;
		case FINGER_EDITOR_DRAG:
			if (!rkFinger.bMoved && rkFinger.iIndex == CONTROL_SWAP)
				__SetMenuMode(!m_bMenuMode);
			break;
		case FINGER_EDITOR_BUTTON:
			// An editor button works only if the finger lifts over the same button it went down
			// on.
			if (__PickEditorButton(rkFinger.fX, rkFinger.fY) == rkFinger.iIndex)
				__PressEditorButton(rkFinger.iIndex);
			break;
		default:
			break;
	}
}

// A tap on the world: a click (a right click when held long), or while the controls are hidden
// a second quick tap nearby, which shows them again through the game's key.
void CTouchControls::__CameraTap(const STouchFinger& c_rkFinger, uint32_t dwNow)
{
	if (m_bHidden)
	{
		const float c_fNear = 80.0f * __GetScreenHeight() / 768.0f;
		// Taps at 1000 and 1350 ms are 350 apart and count as a pair. The distance scales with the
		// screen: 80 pixels at a height of 768.
		if (m_bHasLastTap && Since(dwNow, m_dwLastTapTime) < c_iDoubleTapMs
			&& Distance(m_fLastTapX, m_fLastTapY, c_rkFinger.fX, c_rkFinger.fY) <= c_fNear)
		{
			m_bHasLastTap = false;
			TapKey(SCAN_F7);
			return;
		}
		// A first tap is remembered and still goes on to click as usual.
		m_bHasLastTap   = true;
		m_dwLastTapTime = dwNow;
		m_fLastTapX     = c_rkFinger.fX;
		m_fLastTapY     = c_rkFinger.fY;
	}
	// A finger taken away by a release of all (the editor, switching off) clicks nothing.
	if (!m_bReleasedNormally)
		return;
	// On the world, the length of the press is judged when the finger lifts; on the interface,
	// UpdateHold sends the right click while it is still down.
	const bool c_bLong = Since(dwNow, c_rkFinger.dwDownTime) >= int32_t(Tuning("LONG_PRESS_MS"));
	SendClick(c_bLong ? platform::MOUSE_BUTTON_RIGHT : platform::MOUSE_BUTTON_LEFT, c_rkFinger.fX, c_rkFinger.fY);
}

void CTouchControls::__ReleaseAllFingers()
{
	for (int i = 0; i < TOUCH_FINGER_COUNT; ++i)
		__ReleaseFinger(i);
	m_iCameraFinger = -1;
	m_bCameraActive = false;
}

void CTouchControls::__ReleaseHoldingFingers()
{
	// Camera and interface fingers carry on, as they do not depend on the controls being shown.
	for (int i = 0; i < TOUCH_FINGER_COUNT; ++i)
		if (m_akFingers[i].bActive && (m_akFingers[i].iMode == FINGER_JOYSTICK || m_akFingers[i].iMode == FINGER_CONTROL))
			__ReleaseFinger(i);
}

// ---- joystick ------------------------------------------------------------------------------

void CTouchControls::__StopJoystickWalk()
{
	IAbstractPlayer* pkPlayer = Player();
	// Done even when no walk is running: __UpdateJoystick may have set a direction although the
	// player refused to move.
	if (pkPlayer)
		pkPlayer->SetTouchMoveDirection(false, 0.0f);
	// Walking is ended only if the joystick started it, so a walk begun in another way is left
	// alone.
	if (m_bJoystickMoving)
	{
		if (pkPlayer)
			pkPlayer->EndKeyWalkingImmediately();
		m_bJoystickMoving = false;
	}
}

void CTouchControls::__UpdateJoystick(bool bStarting)
{
	if (m_iJoystickFinger < 0)
		return;
	const STouchFinger& c_rkFinger = m_akFingers[m_iJoystickFinger];
	float cx = 0.0f, cy = 0.0f, r = 0.0f;
	__ControlCentre(CONTROL_JOYSTICK, cx, cy, r);
	float vx = 0.0f, vy = 0.0f;
	if (r > 0.0f)
	{
		vx = (c_rkFinger.fX - cx) / r;
		vy = (c_rkFinger.fY - cy) / r;
	}
	const float c_fLength = std::hypot(vx, vy);
	// A finger beyond the rim counts as on it. With r = 50 and an offset of 60, 80 the vector 1.2,
	// 1.6 has length 2 and becomes 0.6, 0.8.
	if (c_fLength > 1.0f)
	{
		vx /= c_fLength;
		vy /= c_fLength;
	}
	m_fJoystickX = vx;
	m_fJoystickY = vy;
	// Inside the dead zone or with movement locked the walk stops, but the finger keeps the
	// joystick and can start again without being lifted.
	if (std::hypot(vx, vy) < Tuning("JOY_DEAD_ZONE") || m_bMoveLocked)
	{
		__StopJoystickWalk();
		return;
	}
	// Screen y grows downward, hence the minus signs. Right gives -90 and becomes 270 below;
	// straight up goes from 0 to 360 and back to 0, so the result lies from 0 up to but not
	// including 360.
	float fDegrees = std::atan2(-vx, -vy) * 180.0f / c_fPi;		// 0 up, 90 left
	if (fDegrees <= 0.0f)
		fDegrees += 360.0f;		// -0 too
	if (fDegrees >= 360.0f)
		fDegrees -= 360.0f;
	IAbstractPlayer* pkPlayer = Player();
	if (!pkPlayer)
		return;
	// The direction is passed on at each call; only the move order below is held back.
	pkPlayer->SetTouchMoveDirection(true, fDegrees);
	const uint32_t c_dwNow = UI::CWindowManager::Now();
	// With 90 degrees sent last, 93 after 50 ms sends nothing, while 95 goes out at once. An
	// unchanged direction is repeated when the time is up.
	if (bStarting || !m_bJoystickMoving || AngleDifference(fDegrees, m_fLastSentDirection) > c_fJoystickResendDeg
		|| Since(c_dwNow, m_dwLastSentTime) > c_iJoystickResendMs)
	{
		// Only an accepted order is recorded. A refused one leaves the old values, so starting to
		// walk is tried again at the next update.
		if (pkPlayer->MoveToTouchDirection(fDegrees))
		{
			m_fLastSentDirection = fDegrees;
			m_dwLastSentTime     = c_dwNow;
			m_bJoystickMoving    = true;
		}
	}
}

// ---- control actions -----------------------------------------------------------------------

void CTouchControls::__PressControl(int iIndex, bool bDown)
{
	// Called in pairs, down then up. Controls that stand for a held key pass both on; most others
	// act on the down alone.
	IAbstractPlayer* pkPlayer = Player();
	if (iIndex == CONTROL_ATTACK)
	{
		SendKey(SCAN_SPACE, bDown);
		return;
	}
	if (IsQuickSlotControl(iIndex))
	{
		SendKey(c_adwSlotKeys[iIndex - CONTROL_SLOT1], bDown);
		return;
	}
	if (iIndex == CONTROL_PICKUP)
	{
		SendKey(SCAN_GRAVE, bDown);
		return;
	}
	if (iIndex == CONTROL_MOUNT)
	{
		if (bDown)
		{
			SendKey(SCAN_CONTROL, true);
			SendKey(SCAN_G, true);
		}
		else
		{
			// Let go in the reverse order, so Control is still held when the key comes up.
			SendKey(SCAN_G, false);
			SendKey(SCAN_CONTROL, false);
		}
		return;
	}
	if (iIndex == CONTROL_GEAR)
	{
		// Opens on the up, when __ReleaseFinger has already marked the finger as let go.
		if (!bDown)
			OpenEditor();
		return;
	}
	if (!bDown)
		return;
	switch (iIndex)
	{
		case CONTROL_TARGET:
			// In auto mode a newly chosen target is attacked at once; otherwise it is only
			// selected.
			if (SelectNearestTarget(true) && m_bAtkAuto && pkPlayer)
				pkPlayer->AttackTarget(pkPlayer->GetTargetVID(), 1);
			return;
		case CONTROL_PAGE:
			if (pkPlayer)
				pkPlayer->SetQuickPage(pkPlayer->GetQuickPage() + 1);
			return;
		case CONTROL_ATKMODE:
			m_bAtkAuto = !m_bAtkAuto;
			if (pkPlayer)
				pkPlayer->SetMouseFunction(0, m_bAtkAuto ? IAbstractPlayer::MOUSE_FUNCTION_AUTO_ATTACK
				                                         : IAbstractPlayer::MOUSE_FUNCTION_NONE);
			__SaveConfig();
			AddChatLine(m_bAtkAuto ? c_szAutoAttackOn : c_szAutoAttackOff);
			return;
		case CONTROL_M_CHAT_L:
			// __MenuEvent has no key for the chat control, so it returns true here only if the
			// menu handler took the event; the Enter key is the fallback.
			if (!__MenuEvent(iIndex))
				__SendChatKeys();
			return;
		case CONTROL_SWAP:
		case CONTROL_MENU:
			__SetMenuMode(!m_bMenuMode);
			return;
		default:
			break;
	}
	if (IsMenuControl(iIndex))
	{
		__MenuEvent(iIndex);
		// A control marked active loses its mark and the menu stays open. Otherwise the choice
		// closes the menu, except for the inventory, which is also reachable outside it.
		if (IsMenuActive(iIndex))
			SetMenuActive(iIndex, false);
		else if (iIndex != CONTROL_M_INVENTORY && m_bMenuMode && !m_bEditing)
			__SetMenuMode(false);
	}
}

// The chat control opens the chat line as Enter does: the key down with its text-editing key
// (which the application follows with its character), the key up.
void CTouchControls::__SendChatKeys()
{
	SendKey(SCAN_ENTER, true, platform::ScanCodeToVirtualKey(SCAN_ENTER));
	SendKey(SCAN_ENTER, false);
}

bool CTouchControls::__MenuEvent(int iIndex)
{
	// The row switches are handled here before the menu handler is asked, so it does not see them.
	if (iIndex == CONTROL_M_TOPEXPAND || iIndex == CONTROL_M_TOPCOLLAPSE)
	{
		m_bTopCollapsed = iIndex == CONTROL_M_TOPCOLLAPSE;
		__LayoutTopRow();
		__SaveConfig();
		return true;
	}
	// The handler has the first say; the keys below are used when there is none, the control has
	// no name or the handler declines.
	if (HasMenuHandler())
		if (const char* c_szName = GetMenuName(iIndex))
			if (__CallMenuHandler(c_szName))
				return true;
	switch (iIndex)
	{
		case CONTROL_M_INVENTORY: TapKey(SCAN_I); return true;
		case CONTROL_M_CHARACTER: TapKey(SCAN_C); return true;
		case CONTROL_M_SKILL:     TapKey(SCAN_V); return true;
		case CONTROL_M_QUEST:     TapKey(SCAN_N); return true;
		case CONTROL_M_MAP:       TapKey(SCAN_M); return true;
		case CONTROL_M_CHANNEL:   TapControlKey(SCAN_R); return true;
		case CONTROL_M_SWITCHBOT: TapKey(SCAN_F5); return true;
		case CONTROL_M_FULLSCREEN: TapKey(SCAN_F7); return true;
		case CONTROL_M_SEARCH:    TapControlKey(SCAN_T); return true;
		case CONTROL_M_CHATLOG:   TapKey(SCAN_L); return true;
		default:                  return false;
	}
}

bool CTouchControls::SelectNearestTarget(bool bWithMessage)
{
	IAbstractPlayer* pkPlayer = Player();
	IAbstractCharacterManager* pkCharacters = IAbstractCharacterManager::InstancePtr();
	uint32_t dwChosen = 0;
	if (pkPlayer && pkCharacters)
	{
		const uint32_t c_dwMain = pkCharacters->GetMainInstanceVID();
		std::vector<uint32_t> kVIDs;
		pkCharacters->GetInstanceVIDs(&kVIDs);
		const uint32_t c_dwTarget = pkPlayer->GetTargetVID();
		const float c_fTargetDistance = c_dwTarget != 0 ? pkPlayer->GetCharacterDistance(c_dwTarget) : -1.0f;
		uint32_t dwNearest = 0, dwFarther = 0;
		float fNearest = 0.0f, fFarther = 0.0f;
		for (uint32_t dwVID : kVIDs)
		{
			SCharacterState kState;
			if (dwVID == c_dwMain || !pkCharacters->GetInstanceState(dwVID, &kState))
				continue;
			if (kState.bDead || !kState.bTargetable)
				continue;
			// Another player counts only if the main character may attack that player.
			if (!kState.bEnemy && !kState.bActorTypeTwo && !(kState.bPC && pkPlayer->IsAttackableInstance(c_dwMain, dwVID)))
				continue;
			const float c_fDistance = pkPlayer->GetCharacterDistance(dwVID);
			// Written as a negation so that a distance that is not a number is rejected too.
			if (!(c_fDistance <= c_fTargetRange))
				continue;
			// The current target takes part in this search, so a lone target is chosen again.
			if (dwNearest == 0 || c_fDistance < fNearest)
			{
				dwNearest = dwVID;
				fNearest  = c_fDistance;
			}
			// The nearest one beyond the current target. With characters at 500, 900 and 1400 and
			// the target at 900, the one at 1400 is chosen; the next press finds none farther and
			// takes the one at 500.
			if (c_dwTarget != 0 && dwVID != c_dwTarget && c_fDistance > c_fTargetDistance && (dwFarther == 0 || c_fDistance < fFarther))
			{
				dwFarther = dwVID;
				fFarther  = c_fDistance;
			}
		}
		// Repeated presses step outward; past the farthest, back to the nearest.
		dwChosen = dwFarther != 0 ? dwFarther : dwNearest;
	}
	if (dwChosen == 0)
	{
		const uint32_t c_dwNow = UI::CWindowManager::Now();
		// Repeated presses do not fill the chat. The flag lets the first message through whatever
		// the clock shows.
		if (bWithMessage && (!m_bNoTargetShown || Since(c_dwNow, m_dwNoTargetTime) >= c_iNoTargetMessageMs))
		{
			m_bNoTargetShown = true;
			m_dwNoTargetTime = c_dwNow;
			AddChatLine(c_szNoTarget);
		}
		return false;
	}
	// pkPlayer cannot be null here, since dwChosen is set only when the player exists.
	pkPlayer->SetTarget(dwChosen, true);
	return true;
}

// ---- menu mode, per-frame test, switches ----------------------------------------------------

void CTouchControls::__SetMenuMode(bool bOn)
{
	if (m_bMenuMode == bOn)
		return;
	// Held controls are released before the mode changes, because __IsTapControl depends on the
	// mode they were pressed in. The swap and menu controls are left out, as their own press may
	// be what brought the call here.
	for (int i = 0; i < TOUCH_FINGER_COUNT; ++i)
	{
		const STouchFinger& c_rkFinger = m_akFingers[i];
		if (c_rkFinger.bActive && c_rkFinger.iMode == FINGER_CONTROL && c_rkFinger.iIndex != CONTROL_SWAP
			&& c_rkFinger.iIndex != CONTROL_MENU)
			__ReleaseFinger(i);
	}
	m_bMenuMode = bOn;
	if (bOn)
	{
		const uint32_t c_dwNow = UI::CWindowManager::Now();
		m_dwMenuModeStart = c_dwNow;
		m_dwMenuTime      = c_dwNow;
	}
	else
		m_dwMenuModeStart = 0;
	__LayoutTopRow();
	// The editor must not keep a selection that the new mode disables.
	if (m_iSelected >= 0 && !IsControlEnabled(m_iSelected))
		m_iSelected = -1;
}

void CTouchControls::UpdateHold()
{
	if (!m_bEnabled)
		return;
	const uint32_t c_dwNow = UI::CWindowManager::Now();
	const int32_t c_iLongPress = int32_t(Tuning("LONG_PRESS_MS"));

	for (STouchFinger& rkFinger : m_akFingers)
	{
		if (!rkFinger.bActive || rkFinger.bMoved || rkFinger.bLongPressDone || Since(c_dwNow, rkFinger.dwDownTime) < c_iLongPress)
			continue;
		if (rkFinger.iMode == FINGER_CONTROL && __IsTapControl(rkFinger.iIndex))
		{
			// Set so that the release does not also fire the tile as a tap.
			rkFinger.bLongPressDone = true;
			__TogglePromoted(rkFinger.iIndex);
		}
		else if (rkFinger.iMode == FINGER_INTERFACE && rkFinger.bPressPending)
		{
			rkFinger.bLongPressDone = true;
			SendClick(platform::MOUSE_BUTTON_RIGHT, rkFinger.fStartX + rkFinger.fSnapX, rkFinger.fStartY + rkFinger.fSnapY);
		}
	}

	// Covering is probed at intervals because it takes several window picks for each control; the
	// flag makes the first call check at once.
	if (!m_bCoverChecked || Since(c_dwNow, m_dwLastCoverCheck) >= c_iCoverCheckMs)
	{
		m_bCoverChecked    = true;
		m_dwLastCoverCheck = c_dwNow;
		__UpdateCovered();
	}

	// A finger resting on the stick sends no move events, so the joystick is updated from here to
	// repeat its order. Leaving the game takes the stick from the finger.
	if (m_iJoystickFinger >= 0)
	{
		if (!__IsInGame())
			__ReleaseFinger(m_iJoystickFinger);
		else
			__UpdateJoystick(false);
	}

	if (!__IsInGame())
	{
		// -1 means no earlier reading, so the first health value after entering the game is not
		// taken for a loss.
		m_iLastHP = -1;
		return;
	}
	const int64_t c_iHP = Player()->GetStatus(IAbstractPlayer::POINT_HP);
	// Being hurt closes the menu so that the combat controls come back, but not within the grace
	// time after it was opened or last touched.
	if (m_bMenuMode && !m_bEditing && m_iLastHP >= 0 && c_iHP < m_iLastHP && Tuning("MENU_DAMAGE_CLOSE") != 0.0f
		&& Since(c_dwNow, m_dwMenuTime) > int32_t(Tuning("MENU_DAMAGE_GRACE_MS")))
		__SetMenuMode(false);
	m_iLastHP = c_iHP;
}

// Which controls a movable or "cover..." window lies over, probed at the centre and 0.8 R around.
void CTouchControls::__UpdateCovered()
{
	UI::CWindowManager* pkManager = Manager();
	const bool c_bAttaching = pkManager && pkManager->IsAttaching();
	for (int i = 0; i < CONTROL_COUNT; ++i)
	{
		// A control in use keeps its last state, so a window that appears over it does not change
		// it under the finger.
		if (__IsControlHeld(i) || (i == CONTROL_JOYSTICK && m_iJoystickFinger >= 0))
			continue;
		const STouchControl& c_rkControl = m_akControls[i];
		// Quick slots stay open to an attached icon so that it can be dropped on them, and the
		// open menu's own tiles, apart from the inventory, are never counted as covered.
		bool bCovered = c_rkControl.bVisible && IsControlEnabled(i) && !m_bEditing && __IsScreenKnown()
		             && !(IsQuickSlotControl(i) && c_bAttaching)
		             && !(m_bMenuMode && IsMenuControl(i) && i != CONTROL_M_INVENTORY);
		if (bCovered)
		{
			float cx = 0.0f, cy = 0.0f, r = 0.0f;
			__ControlCentre(i, cx, cy, r);
			bCovered = IsAreaCovered(cx, cy, 0.8f * r);
		}
		m_abCovered[i] = bCovered;
	}
}

void CTouchControls::SetEnabled(bool bOn)
{
	// Must happen while switching off: OnTouchEvent ignores later touch-ups, so a held key or
	// button would otherwise never be let go.
	if (!bOn)
		__ReleaseAllFingers();
	m_bEnabled = bOn;
}

void CTouchControls::SetHidden(bool bOn)
{
	if (bOn && !m_bHidden)
	{
		__ReleaseHoldingFingers();
		// A tap remembered from an earlier time of being hidden must not form a pair with a new
		// one.
		m_bHasLastTap = false;
	}
	m_bHidden = bOn;
}

void CTouchControls::SetSuppressed(bool bOn)
{
	if (bOn && !m_bSuppressed)
		__ReleaseHoldingFingers();
	m_bSuppressed = bOn;
}

void CTouchControls::SetMoveLocked(bool bOn)
{
	m_bMoveLocked = bOn;
	// The finger keeps the joystick, so once the lock is lifted the next UpdateHold starts the
	// walk again.
	if (bOn && m_bJoystickMoving)
		__StopJoystickWalk();
}
