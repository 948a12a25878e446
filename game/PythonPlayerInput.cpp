// The player's keyboard and mouse: walking by the direction keys relative to the camera, mouse
// walking, click-to-move, selecting and attacking characters, approaching before acting, the
// reserved action the per-frame update drives to its end, picking up items, talking to NPCs and
// fishing; and the touch stick.
#include "game/PythonPlayer.h"

#include "actor/RaceMotionTable.h"
#include "base/Debug.h"
#include "base/Timer.h"
#include "game/InstanceBase.h"
#include "game/ItemData.h"
#include "game/ItemManager.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonItem.h"
#include "game/PythonPlayerEventHandler.h"
#include "game/PythonSkill.h"
#include "graphics/Camera.h"
#include "script/AbstractApplication.h"
#include "ui/AbstractBackground.h"
#include "ui/WindowManager.h"

#include <cmath>

namespace
{
	// Key codes are the DirectInput scan codes. Intervals are in milliseconds and distances in
	// world units; PICK_DISTANCE is the reach of a click, PICK_REACH how near a reserved walk must
	// come. UNPUSHABLE_RACE has the same value as in the event handler, and the two must stay
	// equal.
	enum
	{
		DIK_UP = 200, DIK_DOWN = 208, DIK_LEFT = 203, DIK_RIGHT = 205, DIK_LCONTROL = 29, DIK_RCONTROL = 157,
		AFFECT_SKILL_RESERVE = 31,
		WEAPON_ARROW         = 6,
		FISHING_KEY_INTERVAL = 500,
		NPC_CLICK_INTERVAL   = 1000,
		PICK_DISTANCE        = 150,
		PICK_REACH           = 20,
		UNPUSHABLE_RACE      = 2493,
	};

	// Left and right Ctrl are kept apart so that letting go of one while the other is down still
	// counts as held.
	bool s_abCtrl[2] = {false, false};

	CCamera* CurrentCamera() { return CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr; }

	uint32_t NowMs() { return CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : ElapsedMSec(); }

	float FrameSeconds()
	{
		if (IAbstractApplication* pkApp = IAbstractApplication::InstancePtr())
			return pkApp->GetFrameElapsedTime();
		return CTimer::IsInstance() ? CTimer::Instance().GetElapsedSecond() : 0.0f;
	}

	CInstanceBase* FindInstance(uint32_t dwVID)
	{
		if (!dwVID || !CPythonCharacterManager::IsInstance())
			return nullptr;
		return CPythonCharacterManager::Instance().GetInstancePtr(dwVID);
	}

	CInstanceBase* PickedInstance()
	{
		return CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetPickedInstancePtr() : nullptr;
	}

	void ScreenSize(float* pfW, float* pfH)
	{
		*pfW = 800.0f, *pfH = 600.0f;
		// Without a window manager the 800 by 600 defaults stand, so the direction arithmetic does
		// not work on a zero-sized screen.
		if (UI::CWindowManager::IsInstance())
		{
			*pfW = float(UI::CWindowManager::Instance().GetScreenWidth());
			*pfH = float(UI::CWindowManager::Instance().GetScreenHeight());
		}
	}

	float Distance2D(const SVector3& c_rkA, const SVector3& c_rkB)
	{
		return std::sqrt((c_rkA.x - c_rkB.x) * (c_rkA.x - c_rkB.x) + (c_rkA.y - c_rkB.y) * (c_rkA.y - c_rkB.y));
	}

	SVector3 PixelOf(const CInstanceBase& c_rk)
	{
		SVector3 k;
		c_rk.GetPixelPosition(&k);
		return k;
	}

	// The degrees of (x1 - x2, y1 - y2) measured from (0, -1): (0, -1) 360, (-1, 0) 90,
	// (0, 1) 180, (1, 0) 270.
	float GetDegreeBetween(float fX1, float fY1, float fX2, float fY2)
	{
		float fX = fX1 - fX2, fY = fY1 - fY2;
		const float c_fLength = std::sqrt(fX * fX + fY * fY);
		// Two equal points have no direction; 0 is returned before the division. The negated test
		// also catches a NaN length.
		if (!(c_fLength > 0.0f))
			return 0.0f;
		fX /= c_fLength;
		fY /= c_fLength;
		// The dot product with the reference (0, -1) is simply -y. Rounding can push it slightly
		// past 1, where acos would give NaN, hence the clamp.
		float fDot = -fY;
		fDot = fDot > 1.0f ? 1.0f : (fDot < -1.0f ? -1.0f : fDot);
		const float c_fAngle = std::acos(fDot) * 180.0f / 3.14159265f;
		// acos covers only half a turn, so the sign of x picks the side: (1, 0) gives 90 and
		// becomes 270, (-1, 0) stays 90. With x at 0 the first branch applies, which is why
		// straight up is 360 and not 0.
		return fX >= 0.0f ? 360.0f - c_fAngle : c_fAngle;
	}

	// The mount grade by the mount's race.
	uint32_t MountGrade(uint32_t dwRace)
	{
		if (dwRace >= 20101 && dwRace <= 20103)
			return 1;
		if ((dwRace >= 20104 && dwRace <= 20106) || dwRace == 20119 || (dwRace >= 20220 && dwRace <= 20222))
			return 2;
		if ((dwRace >= 20107 && dwRace <= 20118) || (dwRace >= 20120 && dwRace <= 20125) || (dwRace >= 20205 && dwRace <= 20212) ||
		    dwRace == 20214 || dwRace == 20215 || (dwRace >= 20217 && dwRace <= 20219) || (dwRace >= 20224 && dwRace <= 20227) ||
		    dwRace == 20229 || dwRace == 20230 || (dwRace >= 20750 && dwRace <= 20766))
			return 3;
		// Grade 0 covers unlisted races and race 0, which MountRace returns when there is no horse
		// actor.
		return 0;
	}

	uint32_t MountRace(const CInstanceBase& c_rk)
	{
		const CActorInstance* c_pkHorse = c_rk.GetHorseActor();
		return c_pkHorse ? c_pkHorse->GetRace() : 0;
	}

	// Grades 2 and 3 let the rider attack. Grade 1 and unlisted mounts do not, so a new mount race
	// must be added to MountGrade before its rider can fight.
	bool CanAttackOnHorse(const CInstanceBase& c_rk) { return c_rk.IsMountingHorse() && MountGrade(MountRace(c_rk)) > 1; }

	bool IsHoldingBow(const CInstanceBase& c_rk) { return c_rk.GetActorInstanceRef().IsBowMode(); }
	bool IsHoldingFishingRod(const CInstanceBase& c_rk) { return c_rk.GetActorInstanceRef().GetMotionMode() == MOTION_MODE_FISHING; }
	bool IsHoldingPickaxe(const CInstanceBase& c_rk)
	{
		const uint32_t c_dwWeapon = c_rk.GetPart(CActorInstance::PART_WEAPON);
		return c_dwWeapon >= 29101 && c_dwWeapon <= 29110;
	}
	bool IsOreVein(const CInstanceBase& c_rk)
	{
		const uint32_t c_dwRace = c_rk.GetRace();
		return (c_dwRace >= 20047 && c_dwRace <= 20059) || (c_dwRace >= 30301 && c_dwRace <= 30305);
	}
	bool IsBusyMotion(const CInstanceBase& c_rk) { return c_rk.GetActorInstanceRef().IsBusyMotion(); }
	// The actor keeps no affect hold of its own yet: never held.
	bool IsHeldByAffect(const CInstanceBase&) { return false; }
	// A pickaxe sits in the weapon part like a weapon, so it is excluded here by its item range.
	bool CanAttackNow(const CInstanceBase& c_rk) { return c_rk.CanAct() && !IsHoldingPickaxe(c_rk); }
	// A mount keeps its rider from attacking while it cannot attack itself.
	bool IsRidingAttackBlocked(const CInstanceBase& c_rk) { return c_rk.IsMountingHorse() && !CanAttackOnHorse(c_rk); }

	// A skill waiting for its target keeps it when the same one is pressed again, and takes the
	// pressed one while the caster holds the reserve affect: true when the press ends there.
	bool TakeReservedSkillTarget(bool bSkillReserved, const CInstanceBase& c_rkMain, uint32_t dwVID, uint32_t* pdwTargetVID)
	{
		if (!bSkillReserved)
			return false;
		if (dwVID == *pdwTargetVID)
			return true;
		// Without the affect a different target is not taken over: the caller goes on, clears the
		// reserved skill and treats the press as a new one.
		if (!c_rkMain.IsAffect(AFFECT_SKILL_RESERVE))
			return false;
		*pdwTargetVID = dwVID;
		return true;
	}

	void AttackToward(CInstanceBase& rkMain, CInstanceBase& rkTarget)
	{
		rkMain.NEW_AttackToDirection(GetDegreeBetweenPoints(PixelOf(rkMain), PixelOf(rkTarget)));
	}

	void WalkToward(CInstanceBase& rkMain, const SVector3& c_rkPixel)
	{
		rkMain.MoveToDestPosition(c_rkPixel);
	}
}

// ---- the checks ------------------------------------------------------------------------------

bool CPythonPlayer::__CanMove() const
{
	if (m_dwMovementLock)
		return false;
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain)
		return false;
	const CActorInstance& c_rkActor = pkMain->GetActorInstanceRef();
	// A motion that can be interrupted also counts as able to move, so walking may break it off.
	return c_rkActor.CanStartMoving() || c_rkActor.IsInterruptibleMotion();
}

// Gathers the conditions that forbid attacks whatever the target is: locks, shop, observer mode,
// an untrained rider on certain mounts, an item in the glove cell, and the state of the character
// itself. Range, safe zones and arrows are left to the callers.
bool CPythonPlayer::__CanAttack() const
{
	if (m_dwMovementLock || m_isOpenPrivateShop || m_isObserverMode)
		return false;
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain)
		return false;
	if (pkMain->IsMountingHorse())
	{
		const uint32_t c_dwMount = MountRace(*pkMain);
		// These mounts need the riding skill at grade index 1 or level 11. This list is separate
		// from MountGrade: race 20205 has grade 3 there, yet its rider is refused here without the
		// skill.
		const bool c_bSpecial = (c_dwMount >= 20205 && c_dwMount <= 20212) || c_dwMount == 20214 || c_dwMount == 20215 || c_dwMount == 20217 ||
		                        (c_dwMount >= 20750 && c_dwMount <= 20770);
		uint32_t dwSlot = 0;
		const bool c_bSkilled = GetSkillSlotIndex(SKILL_INDEX_RIDING, &dwSlot) && (__GetSkillGradeIndex(dwSlot) >= 1 || __GetSkillLevel(dwSlot) >= 11);
		if (c_bSpecial && !c_bSkilled)
			return false;
	}
	const uint32_t c_dwGlove = GetItemIndex(SItemPos(WINDOW_INVENTORY, GLOVE_CELL));
	// Items 50201 to 50204 in the glove cell block attacking altogether, mounted or not.
	if (c_dwGlove >= 50201 && c_dwGlove <= 50204)
		return false;
	return CanAttackNow(*pkMain);
}

// Looks at the kind of item in the arrow cell, not at its count. A failure already notifies the
// game window with OnCannotShotError, so calling this is not a silent query; callers add their own
// OnCannotShot on top.
bool CPythonPlayer::__HasEnoughArrow()
{
	const uint32_t c_dwArrow = GetItemIndex(SItemPos(WINDOW_INVENTORY, ARROW_CELL));
	CItemData* pkItem = nullptr;
	if (c_dwArrow && CItemManager::IsInstance() && CItemManager::Instance().GetItemDataPointer(c_dwArrow, &pkItem) &&
	    pkItem->GetType() == ITEM_TYPE_WEAPON && pkItem->GetSubType() == WEAPON_ARROW)
		return true;
	__NotifyGameWindow("OnCannotShotError", "(is)", int(m_dwMainCharacterIndex), "EMPTY_ARROW");
	return false;
}

// The first failing condition decides which reason the window gets: arrows, then the shooter's
// safe zone, then the target's. Range is not tested, so callers may still have to walk closer.
bool CPythonPlayer::__CanShot(CInstanceBase& rkMain, CInstanceBase& rkTarget)
{
	const int c_iVID = int(m_dwMainCharacterIndex);
	if (!__HasEnoughArrow())
	{
		__NotifyGameWindow("OnCannotShot", "(is)", c_iVID, "EMPTY_ARROW");
		return false;
	}
	if (rkMain.IsInSafe())
	{
		__NotifyGameWindow("OnCannotShot", "(is)", c_iVID, "IN_SAFE");
		return false;
	}
	if (rkTarget.IsInSafe())
	{
		__NotifyGameWindow("OnCannotShot", "(is)", c_iVID, "DEST_IN_SAFE");
		return false;
	}
	return true;
}

bool CPythonPlayer::__IsCtrlHeld() const { return s_abCtrl[0] || s_abCtrl[1]; }

// ---- direction keys --------------------------------------------------------------------------

float CPythonPlayer::GetKeyDirection(bool bLeft, bool bRight, bool bUp, bool bDown, float fScreenWidth, float fScreenHeight)
{
	// The keys pick a point on the screen's edge, and its direction from the centre is the answer.
	// Left wins over right and up over down. On 800 by 600, up is (400, 0) and gives 360; up with
	// right is (800, 0), an offset of (400, -300), and gives about 307 instead of 315, so
	// diagonals follow the screen's shape.
	const float c_fX = bLeft ? 0.0f : (bRight ? 1.0f : 0.5f);
	const float c_fY = bUp ? 0.0f : (bDown ? 1.0f : 0.5f);
	return GetDegreeBetween(fScreenWidth * c_fX, fScreenHeight * c_fY, fScreenWidth / 2.0f, fScreenHeight / 2.0f);
}

// Returns true when the input was spent on the waiting fishing line, and the caller then stops
// handling it. Within 500 ms of the last request it returns false, and the same input acts as an
// ordinary key or click.
bool CPythonPlayer::__OnFishingKey()
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain || !pkMain->IsFishingWaiting())
		return false;
	const uint32_t c_dwNow = NowMs();
	// The unsigned subtraction read as signed stays right when the millisecond clock wraps.
	if (int32_t(c_dwNow - ms_dwLastFishingKeyTime) < FISHING_KEY_INTERVAL)
		return false;
	if (IAbstractGameStream* pkNet = __Net())
		pkNet->SendFishingPacket(0);
	ms_dwLastFishingKeyTime = c_dwNow;
	return true;
}

void CPythonPlayer::SetSingleDIKKeyState(int iKey, bool bPressed)
{
	// Ctrl is recorded before any early return, so fishing or camera mode cannot leave a stale
	// held state behind for the mouse functions.
	if (iKey == DIK_LCONTROL)
		s_abCtrl[0] = bPressed;
	else if (iKey == DIK_RCONTROL)
		s_abCtrl[1] = bPressed;
	if (__OnFishingKey())
		return;
	if (m_bCameraMode)
	{
		m_isSmtMov = 0;
		return;
	}
	switch (iKey)
	{
		case DIK_UP:    m_isUp    = bPressed; break;
		case DIK_DOWN:  m_isDown  = bPressed; break;
		case DIK_LEFT:  m_isLeft  = bPressed; break;
		case DIK_RIGHT: m_isRight = bPressed; break;
		// Other keys must leave here. If they went on with no direction held, NEW_SetMultiKeyState
		// would take it as the end of walking and stop the character.
		default:        return;
	}
	m_isDirKey = (m_isUp || m_isDown || m_isLeft || m_isRight) ? 1 : 0;
	NEW_SetMultiKeyState(m_isLeft, m_isRight, m_isUp, m_isDown);
}

void CPythonPlayer::NEW_SetMultiKeyState(bool bLeft, bool bRight, bool bUp, bool bDown)
{
	// The direction flags survive this return, so the frame step tries again while a key is held
	// and walking begins as soon as moving is allowed.
	if (!__CanMove())
		return;
	CInstanceBase* pkMain = GetMainInstancePtr();
	m_isDirMoving = pkMain && pkMain->IsPushed();
	if (m_bCameraMode)
	{
		m_isSmtMov = 0;
		return;
	}
	if (bLeft || bRight || bUp || bDown)
	{
		float fW = 0.0f, fH = 0.0f;
		ScreenSize(&fW, &fH);
		if (!NEW_Move(GetKeyDirection(bLeft, bRight, bUp, bDown, fW, fH)))
			Tracen("CPythonPlayer::NEW_SetMultiKeyState - NEW_Move -> ERROR");
	}
	else
		EndKeyWalkingImmediately();
}

// Turns a screen direction into a world heading by adding the camera's roll, and on request swings
// the camera after the walker. Without a camera the direction comes back unchanged.
float CPythonPlayer::__MakeCameraRelative(float fDirRot, bool bTurnCamera)
{
	CCamera* pkCamera = CurrentCamera();
	if (!pkCamera)
		return fDirRot;
	// Taken before the camera turns below, so this step walks by the view the player was seeing. A
	// roll of 0 gives 180; with the up direction of 360 the result is (180 + 360 + 360) mod 360 =
	// 180.
	const float c_fCam = std::fmod(540.0f - pkCamera->GetRoll(), 360.0f);
	if (bTurnCamera && m_isAutoCameraRotation)
	{
		// Folds the direction into -90 to 90 so that it measures how far sideways the walk goes.
		// Left (90) stays 90 and right (270) becomes -90, both at full turning speed; up (360) and
		// down (180) become 0 and leave the camera still.
		float fA = fDirRot > 180.0f ? fDirRot - 360.0f : fDirRot;
		if (fA > 90.0f)
			fA = 180.0f - fA;
		else if (fA < -90.0f)
			fA = -180.0f - fA;
		const float c_fTurn = -m_fAutoCameraRotationSpeed * FrameSeconds() * fA / 90.0f;
		if (std::isfinite(c_fTurn))
			pkCamera->RotateEyeAroundTarget(0.0f, c_fTurn);
	}
	return std::fmod(c_fCam + 360.0f + fDirRot, 360.0f);
}

// Common end of key, cursor and touch walking. False means there is no main character or the
// direction is not finite; a step that is merely ignored returns true, so that the key handler
// does not trace it as an error.
bool CPythonPlayer::NEW_Move(float fDirRot)
{
	if (m_isOpenPrivateShop || m_bCameraMode)
		return true;
	// Walking by hand overrides a pending approach. This comes before the busy test, so the
	// reservation is dropped even when the current motion swallows the step.
	__ClearReservedAction();
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain)
		return false;
	if (IsBusyMotion(*pkMain) && !pkMain->GetActorInstanceRef().IsInterruptibleMotion())
		return true;
	if (!std::isfinite(fDirRot))
		return false;
	pkMain->MoveInDirection(__MakeCameraRelative(fDirRot, true));
	return true;
}

void CPythonPlayer::EndKeyWalkingImmediately()
{
	if (CInstanceBase* pkMain = GetMainInstancePtr())
		pkMain->Stop();
	// The flags are cleared along with the stop, otherwise the next frame step would see a held
	// key and start walking again.
	m_isUp = m_isDown = m_isLeft = m_isRight = 0;
	m_isDirKey = 0;
}

// Stores the stick's state and moves nothing itself; the frame step applies it while no direction
// key is held. A direction that is not finite counts as the stick being released.
void CPythonPlayer::SetTouchMoveDirection(bool bActive, float fDegrees)
{
	m_bTouchMoving    = bActive && std::isfinite(fDegrees);
	m_fTouchDirection = m_bTouchMoving ? fDegrees : 0.0f;
}

bool CPythonPlayer::MoveToTouchDirection(float fDegrees)
{
	if (!__CanMove() || m_bCameraMode || !std::isfinite(fDegrees))
		return false;
	// The double fmod brings negative degrees into range: -90 stays -90, plus 360 is 270, and the
	// second fmod leaves 270, while 0 becomes 360 and returns to 0.
	return NEW_Move(std::fmod(std::fmod(fDegrees, 360.0f) + 360.0f, 360.0f));
}

void CPythonPlayer::__MoveToTouchDirection()
{
	if (m_bTouchMoving)
		MoveToTouchDirection(m_fTouchDirection);
}

void CPythonPlayer::AttackTarget(uint32_t dwVID, int iFlag)
{
	// Goes the way of a mouse press on that character but without selecting it, so an out-of-range
	// target is still approached by the reserved attack.
	__OnPressInstance(dwVID, iFlag != 0, false);
}

// ---- attack key and mouse ----------------------------------------------------------------------

void CPythonPlayer::SetAttackKeyState(bool bPressed)
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	// With a rod in hand the press casts or pulls in and the held flag is not set; a held flag
	// would make the frame step call NEW_Attack repeatedly.
	if (bPressed && pkMain && IsHoldingFishingRod(*pkMain))
	{
		__Fishing();
		return;
	}
	m_isAtkKey = bPressed;
}

void CPythonPlayer::SetMouseFunc(int iButton, int iFunction)
{
	// Button numbers come from the caller and index an array, so a number out of range is ignored.
	if (iButton >= 0 && iButton < MBT_NUM)
		m_aeMBFButton[iButton] = iFunction;
}

int CPythonPlayer::GetMouseFunc(int iButton) const
{
	return iButton >= 0 && iButton < MBT_NUM ? m_aeMBFButton[iButton] : 0;
}

// Dispatches a button by the function assigned to it. Functions that should go on while the button
// is held leave a flag (m_isSmtMov or m_isCmrRot) that the frame step reads to repeat them.
void CPythonPlayer::SetMouseState(int iButton, int iState)
{
	if (iButton < 0 || iButton >= MBT_NUM)
		return;
	// Camera mode keeps only the camera's own turning: no walk, attack, pick or skill.
	if (m_bCameraMode)
	{
		const int c_iFunction = m_aeMBFButton[iButton];
		if (c_iFunction == MBF_CAMERA || (c_iFunction == MBF_SKILL && __IsCtrlHeld()))
			NEW_SetMouseCameraState(iState);
		else
			m_isSmtMov = 0;
		return;
	}
	switch (m_aeMBFButton[iButton])
	{
		case MBF_SMART:
			if (__IsCtrlHeld())
				NEW_Attack();
			else
				NEW_OnLeftButton(iState, false);
			break;
		case MBF_MOVE:
			if (!__CanMove())
				break;
			if (iState == MBS_PRESS)
			{
				NEW_MoveByCursor();
				// While this is set the frame step repeats NEW_MoveByCursor, so the walk follows
				// the cursor until release.
				m_isCmrRot = 1;
			}
			else
			{
				EndKeyWalkingImmediately();
				m_isCmrRot = 0;
			}
			break;
		case MBF_CAMERA:
			NEW_SetMouseCameraState(iState);
			break;
		case MBF_ATTACK:
			NEW_Attack();
			break;
		case MBF_SKILL:
			if (__IsCtrlHeld())
				NEW_SetMouseCameraState(iState);
			else if (iState == MBS_PRESS)
			{
				// The character under the cursor becomes the target first, so that the skill is
				// used on it and not on the former target.
				if (CInstanceBase* pkPicked = PickedInstance())
					SetTarget(pkPicked->GetVirtualID(), true);
				__UseSkill(m_dwcurSkillSlotIndex);
			}
			break;
		case MBF_AUTO:
			NEW_OnLeftButton(iState, true);
			break;
		default:
			break;
	}
}

void CPythonPlayer::NEW_MoveByCursor()
{
	int32_t iX = 0, iY = 0;
	float fW = 0.0f, fH = 0.0f;
	ScreenSize(&fW, &fH);
	if (UI::CWindowManager::IsInstance())
		UI::CWindowManager::Instance().GetMousePosition(iX, iY);
	NEW_Move(GetDegreeBetween(float(iX), float(iY), fW / 2.0f, fH / 2.0f));
}

void CPythonPlayer::NEW_OnLeftButton(int iState, bool bAuto)
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain)
		return;
	if (m_bCameraMode)
	{
		m_isSmtMov = 0;
		return;
	}
	if (m_isOpenPrivateShop || m_dwMovementLock || IsHeldByAffect(*pkMain))
		return;
	if (iState == MBS_PRESS)
	{
		// Set while the button is down: the frame step then repeats the press, with bAuto false,
		// so a press started with auto keeps its auto target without setting it anew.
		m_isSmtMov = 1;
		NEW_OnPress(bAuto);
	}
	else
	{
		m_isSmtMov = 0;
		__OnClickRelease(bAuto);
	}
}

// The first hit wins: a ground item, then another character, then the ground. With none of them
// under the cursor the character walks toward the cursor's screen direction. The own character is
// passed over so that it does not hide the ground behind it.
void CPythonPlayer::NEW_OnPress(bool bAuto)
{
	uint32_t dwItemID = 0;
	if (__GetPickedItemID(&dwItemID))
	{
		__OnPressItem(dwItemID);
		return;
	}
	CInstanceBase* pkPicked = PickedInstance();
	if (pkPicked && pkPicked != GetMainInstancePtr())
	{
		__OnPressInstance(pkPicked->GetVirtualID(), bAuto, true);
		return;
	}
	float fX = 0.0f, fY = 0.0f, fZ = 0.0f;
	if (IBackground::IsInstance() && IBackground::Instance().GetPickingPoint(&fX, &fY, &fZ))
	{
		__OnPressGround(SVector3(fX, fY, fZ));
		return;
	}
	__ClearReservedAction();
	NEW_MoveByCursor();
}

void CPythonPlayer::__OnClickRelease(bool bAuto)
{
	(void)bAuto;
	uint32_t dwItemID = 0;
	// An item is dealt with on the press, so the release must not turn into a ground click that
	// would lead the character away from it.
	if (__GetPickedItemID(&dwItemID))
		return;
	CInstanceBase* pkMain = GetMainInstancePtr();
	CInstanceBase* pkPicked = PickedInstance();
	if (pkPicked && pkPicked != pkMain)
	{
		__OnClickInstance(pkPicked->GetVirtualID());
		return;
	}
	float fX = 0.0f, fY = 0.0f, fZ = 0.0f;
	// The press may have started a walk by screen direction, which has no destination to end at;
	// the release stops it.
	if (!IBackground::IsInstance() || !IBackground::Instance().GetPickingPoint(&fX, &fY, &fZ))
	{
		if (pkMain)
			pkMain->Stop();
		return;
	}
	if (pkMain && std::isfinite(fX) && std::isfinite(fY) && std::isfinite(fZ))
		__OnClickGround(*pkMain, SVector3(fX, fY, fZ));
}

void CPythonPlayer::__OnPressGround(const SVector3& c_rkPixelPosition)
{
	// A ground press drops both the pending action and the auto target; if the auto target stayed,
	// the next update would call the character back to the fight.
	__ClearReservedAction();
	__ClearAutoAttackTargetActorID();
	if (__OnFishingKey())
		return;
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain || !std::isfinite(c_rkPixelPosition.x) || !std::isfinite(c_rkPixelPosition.y))
		return;
	// Presses closer than the minimum are ignored, so the character does not jitter around its own
	// position. Written negated so that a NaN distance is ignored too.
	if (!(Distance2D(PixelOf(*pkMain), c_rkPixelPosition) >= m_fMinClickDistance))
		return;
	// When the actor refuses the destination, the point is kept and tried again by the frame step
	// after 0.1 s of time in which no busy motion runs.
	if (!pkMain->GoToDestPosition(c_rkPixelPosition))
	{
		m_eReservedAction    = RESERVED_MOVE;
		m_kReservedPosition  = c_rkPixelPosition;
		m_fReservedDelayTime = 0.1f;
	}
}

void CPythonPlayer::__OnPressInstance(uint32_t dwVID, bool bAuto, bool bSelect)
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain)
		return;
	// This must come before the clearing below, which would erase the waiting skill that the press
	// is meant to aim.
	if (TakeReservedSkillTarget(m_eReservedAction == RESERVED_SKILL, *pkMain, dwVID, &m_dwReservedTargetVID))
		return;
	if (bSelect)
		SetTarget(dwVID, true);
	__ClearReservedAction();
	CInstanceBase* pkTarget = FindInstance(dwVID);
	if (!__CanAttack() || !pkTarget)
		return;
	const bool c_bAttackable = IsAttackableInstance(*pkMain, *pkTarget);
	// Remembered before the arrow and range tests, so auto attack lasts through an approach;
	// __UpdateAutoAttack reserves the attack again after a swing.
	if (bAuto && c_bAttackable)
		m_dwAutoAttackTargetVID = dwVID;
	if (IsHoldingBow(*pkMain) && c_bAttackable && !__CanShot(*pkMain, *pkTarget))
		return;
	// Out of range the attack is reserved even for a target that cannot be attacked. On arrival
	// __ProcessReservedAttack sorts it out and clicks such a target instead of hitting it.
	if (!pkMain->IsInRange(*pkTarget))
	{
		m_eReservedAction     = RESERVED_ATTACK;
		m_dwReservedTargetVID = dwVID;
		return;
	}
	if (!c_bAttackable)
		return;
	// The bow handler needs the target's VID before the attack motion starts, because its fly
	// callbacks look the target up by that VID.
	CPythonPlayerEventHandler::GetSingleton().GetNormalBowAttackFlyEventHandler(pkMain, pkTarget);
	AttackToward(*pkMain, *pkTarget);
}

void CPythonPlayer::__OnClickInstance(uint32_t dwVID)
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain)
		return;
	if (TakeReservedSkillTarget(m_eReservedAction == RESERVED_SKILL, *pkMain, dwVID, &m_dwReservedTargetVID))
		return;
	__ClearReservedAction();
	CInstanceBase* pkTarget = FindInstance(dwVID);
	// Being unable to attack matters only for attackable targets, so a character that may not
	// fight can still talk to an NPC.
	if (!pkTarget || (IsAttackableInstance(*pkMain, *pkTarget) && !__CanAttack()))
		return;
	if (!pkMain->IsInRange(*pkTarget))
	{
		m_eReservedAction     = RESERVED_ATTACK;
		m_dwReservedTargetVID = dwVID;
		return;
	}
	if (pkTarget->IsNPC())
		__OnClickNPC(*pkTarget);
	pkMain->Stop();
}

void CPythonPlayer::__OnClickNPC(CInstanceBase& rkNPC)
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (pkMain && IsHoldingPickaxe(*pkMain) && pkMain->IsMountingHorse() && IsOreVein(rkNPC))
	{
		__NotifyGameWindow("OnCannotMining", "()");
		return;
	}
	const uint32_t c_dwNow = NowMs();
	// The first click passes because 0 means none yet. After a click at 5000, another at 5600 is
	// ignored and one at 6000 goes out.
	if (ms_dwLastNPCClickTime && int32_t(c_dwNow - ms_dwLastNPCClickTime) < NPC_CLICK_INTERVAL)
		return;
	// A clock value of exactly 0 is stored as 1 so that it is not mistaken for no click yet.
	ms_dwLastNPCClickTime = c_dwNow ? c_dwNow : 1;
	if (IAbstractGameStream* pkNet = __Net())
		pkNet->SendOnClickPacket(rkNPC.GetVirtualID());
}

// ---- the reserved action ----------------------------------------------------------------------

void CPythonPlayer::__ClearReservedAction()
{
	// The type and its arguments are reset together, so a later reservation that fills in just its
	// own fields finds no leftovers. The auto-attack target is separate and stays.
	m_eReservedAction      = RESERVED_NONE;
	m_kReservedPosition    = SVector3(0.0f, 0.0f, 0.0f);
	m_fReservedDelayTime   = 0.0f;
	m_dwReservedItemID     = 0;
	m_dwReservedTargetVID  = 0;
	m_dwReservedSkillSlot  = 0;
	m_dwReservedSkillRange = 0;
}

void CPythonPlayer::__ReserveUseSkill(uint32_t dwVID, uint32_t dwSlot, uint32_t dwRange)
{
	m_eReservedAction      = RESERVED_SKILL;
	m_dwReservedTargetVID  = dwVID;
	m_dwReservedSkillSlot  = dwSlot;
	// Above 100 the range is cut by 10, so the character walks slightly inside it before casting:
	// 150 becomes 140, while 100 stays 100.
	m_dwReservedSkillRange = dwRange > 100 ? dwRange - 10 : dwRange;
}

// Runs one step of approach, then acts once. Leaving through the walk or the reserve affect keeps
// the reservation for the next frame; the other ways out clear it.
void CPythonPlayer::__ProcessReservedAttack()
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	CInstanceBase* pkTarget = FindInstance(m_dwReservedTargetVID);
	if (!pkMain || !pkTarget)
	{
		__ClearReservedAction();
		return;
	}
	if (!pkMain->IsInRange(*pkTarget))
	{
		// The target's current position is read anew for this step, so the walk follows a target
		// that moves.
		WalkToward(*pkMain, PixelOf(*pkTarget));
		return;
	}
	const int c_iVID = int(m_dwMainCharacterIndex);
	// Not attackable means the approach was for a click, so the character stops and the click
	// request goes out now that it is in range.
	if (!IsAttackableInstance(*pkMain, *pkTarget))
	{
		pkMain->Stop();
		__OnClickNPC(*pkTarget);
	}
	else if (!pkTarget->IsDead())
	{
		// The checks are made again on arrival, since safe zones and arrows may have changed
		// during the walk. A refusal stops the character and falls through to the clearing below,
		// so the window is told once and not per frame.
		if (pkMain->IsInSafe())
		{
			__NotifyGameWindow("OnCannotAttack", "(is)", c_iVID, "IN_SAFE");
			pkMain->Stop();
		}
		else if (pkTarget->IsInSafe())
		{
			__NotifyGameWindow("OnCannotAttack", "(is)", c_iVID, "DEST_IN_SAFE");
			pkMain->Stop();
		}
		else if (pkMain->IsAffect(AFFECT_SKILL_RESERVE))
			return;
		else if (IsHoldingBow(*pkMain) && !__HasEnoughArrow())
		{
			__NotifyGameWindow("OnCannotShot", "(is)", c_iVID, "EMPTY_ARROW");
			pkMain->Stop();
		}
		else
		{
			const uint32_t c_dwVID = pkTarget->GetVirtualID();
			// Selected only when it differs, which spares a repeated target change on successive
			// swings.
			if (m_dwTargetVID != c_dwVID)
				SetTarget(c_dwVID, true);
			AttackToward(*pkMain, *pkTarget);
			__ClearReservedAction();
			return;
		}
	}
	__ClearReservedAction();
}

// The frame step: first it advances the reserved action, then it replays the inputs that are held
// down. Because walking and pressing clear the reservation, held input overrides an approach.
// Camera mode suspends both and leaves the reservation in place.
void CPythonPlayer::__ProcessReservedAction()
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain)
		return;
	if (m_bCameraMode)
	{
		m_isSmtMov = 0;
		return;
	}
	switch (m_eReservedAction)
	{
		case RESERVED_MOVE:
			if (!IsBusyMotion(*pkMain))
			{
				// The delay runs down only outside busy motions, so a long motion does not use it
				// up.
				m_fReservedDelayTime -= FrameSeconds();
				if (!(m_fReservedDelayTime > 0.0f))
				{
					// The result is not looked at: the point gets this one retry and the
					// reservation ends either way.
					pkMain->GoToDestPosition(m_kReservedPosition);
					__ClearReservedAction();
				}
			}
			break;
		case RESERVED_PICK:
		{
			SVector3 kItem;
			// The item may be gone, for instance picked up by another, before the character
			// arrives; the walk is then given up.
			if (!CPythonItem::IsInstance() || !CPythonItem::Instance().GetGroundItemPosition(m_dwReservedItemID, &kItem))
			{
				__ClearReservedAction();
				break;
			}
			const SVector3 c_kOwn = PixelOf(*pkMain);
			// Ground items are kept with y of the opposite sign to pixel positions; without the
			// flip the distance and the walk would aim at the mirrored place.
			const SVector3 c_kItemPixel(kItem.x, -kItem.y, kItem.z);
			if (Distance2D(c_kOwn, c_kItemPixel) < float(PICK_REACH))
			{
				// The character's present place goes out ahead of the pick-up request, so the two
				// arrive in that order.
				if (IAbstractGameStream* pkNet = __Net())
					pkNet->SendCharacterStatePacket(c_kOwn.x, c_kOwn.y, c_kOwn.z, pkMain->GetRotation(), 0, 0);
				SendClickItemPacket(m_dwReservedItemID);
				pkMain->Stop();
				__ClearReservedAction();
			}
			else
				pkMain->MoveToDestPosition(c_kItemPixel);
			break;
		}
		case RESERVED_ATTACK:
			__ProcessReservedAttack();
			break;
		case RESERVED_SKILL:
		{
			CInstanceBase* pkTarget = FindInstance(m_dwReservedTargetVID);
			if (!pkTarget)
			{
				__ClearReservedAction();
				break;
			}
			float fDistance = Distance2D(PixelOf(*pkMain), PixelOf(*pkTarget));
			// This race is treated as 200 units nearer than its centre. With a reserved range of
			// 140, the skill starts below 340 units from it instead of below 140.
			if (pkTarget->GetRace() == UNPUSHABLE_RACE)
				fDistance -= 200.0f;
			if (float(m_dwReservedSkillRange) > fDistance)
			{
				SetTarget(m_dwReservedTargetVID, true);
				// A skill that could not be used stays reserved and is tried again on the next
				// frame.
				if (__UseSkill(m_dwReservedSkillSlot))
					__ClearReservedAction();
			}
			else
				WalkToward(*pkMain, PixelOf(*pkTarget));
			break;
		}
		default:
			break;
	}

	if (m_isSmtMov)
		NEW_OnPress(false);
	if (m_isCmrRot)
		NEW_MoveByCursor();
	// Direction keys take precedence over the touch stick; the stick moves the character only
	// while no key is held.
	if (m_isDirKey)
		NEW_SetMultiKeyState(m_isLeft, m_isRight, m_isUp, m_isDown);
	else
		__MoveToTouchDirection();
	if (m_isAtkKey)
		NEW_Attack();
}

// Keeps the fight going by reserving an attack on the remembered target. The reserved attack
// clears itself after a swing, and this puts it back, approach included.
void CPythonPlayer::__UpdateAutoAttack()
{
	if (!m_dwAutoAttackTargetVID)
		return;
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain)
		return;
	if (pkMain->IsAffect(AFFECT_SKILL_RESERVE))
		return;
	// A charge-attack skill on its way to its target must not be replaced by a plain attack. Other
	// reserved skills are overwritten below.
	if (m_eReservedAction == RESERVED_SKILL)
	{
		const CPythonSkill::SSkillData* c_pk = nullptr;
		if (CPythonSkill::IsInstance() && CPythonSkill::Instance().GetSkillData(__GetSkillIndex(m_dwReservedSkillSlot), &c_pk) &&
		    (c_pk->dwSkillAttribute & CPythonSkill::SKILL_ATTRIBUTE_CHARGE_ATTACK))
			return;
	}
	CInstanceBase* pkTarget = FindInstance(m_dwAutoAttackTargetVID);
	// A target that is gone or dead, or a mount that does not allow attacks, ends auto attack for
	// good, not just for this frame.
	if (!pkTarget || pkTarget->IsDead() || (pkMain->IsMountingHorse() && !CanAttackOnHorse(*pkMain)))
	{
		__ClearAutoAttackTargetActorID();
		return;
	}
	// If the target is for now not attackable, nothing is reserved, but it stays remembered and is
	// tested again on the next call.
	if (IsAttackableInstance(*pkMain, *pkTarget) && !IsHeldByAffect(*pkMain))
	{
		m_eReservedAction     = RESERVED_ATTACK;
		m_dwReservedTargetVID = m_dwAutoAttackTargetVID;
	}
}

// ---- attacking ---------------------------------------------------------------------------------

void CPythonPlayer::NEW_Attack()
{
	if (m_isOpenPrivateShop || !__CanAttack())
		return;
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain)
		return;
	// Without a bow no target is needed: the swing goes in the held direction or, with no key
	// down, the way the character faces.
	if (!IsHoldingBow(*pkMain))
	{
		if (IsRidingAttackBlocked(*pkMain))
			return;
		if (m_isDirKey)
		{
			float fW = 0.0f, fH = 0.0f;
			ScreenSize(&fW, &fH);
			// Passes false so that the camera does not swing; the walk by the same keys already
			// turns it, and attacking would turn it twice.
			pkMain->NEW_AttackToDirection(__MakeCameraRelative(GetKeyDirection(m_isLeft, m_isRight, m_isUp, m_isDown, fW, fH), false));
		}
		else
			pkMain->NEW_AttackToDirection(pkMain->GetRotation());
		return;
	}
	CInstanceBase* pkTarget = __GetAliveTargetInstancePtr();
	// A bow needs a living target. If the current one is missing or dead, the character under the
	// cursor is selected and the check repeated, since that one may be dead as well.
	if (!pkTarget)
	{
		if (CInstanceBase* pkPicked = PickedInstance())
		{
			SetTarget(pkPicked->GetVirtualID(), true);
			pkTarget = __GetAliveTargetInstancePtr();
		}
	}
	if (!pkTarget)
	{
		__NotifyGameWindow("OnCannotUseSkill", "(is)", int(m_dwMainCharacterIndex), "NEED_TARGET");
		return;
	}
	if (!__CanShot(*pkMain, *pkTarget))
		return;
	// Out of range, the shot becomes a reserved attack, and the frame step walks the character
	// closer before shooting.
	if (!pkMain->IsInRange(*pkTarget))
	{
		m_eReservedAction     = RESERVED_ATTACK;
		m_dwReservedTargetVID = pkTarget->GetVirtualID();
		return;
	}
	if (IsAttackableInstance(*pkMain, *pkTarget))
	{
		pkMain->LookAt(*pkTarget);
		AttackToward(*pkMain, *pkTarget);
	}
}

// ---- ground items and fishing -------------------------------------------------------------------

void CPythonPlayer::__OnPressItem(uint32_t dwItemID)
{
	// Turning to an item ends the fight: a remembered auto target would replace the reserved
	// pick-up on the next update.
	__ClearReservedAction();
	__ClearAutoAttackTargetActorID();
	CInstanceBase* pkMain = GetMainInstancePtr();
	SVector3 kItem;
	if (!pkMain || !CPythonItem::IsInstance() || !CPythonItem::Instance().GetGroundItemPosition(dwItemID, &kItem))
		return;
	const SVector3 c_kItemPixel(kItem.x, -kItem.y, kItem.z);
	// An item 150 units away is still within reach.
	if (Distance2D(PixelOf(*pkMain), c_kItemPixel) <= float(PICK_DISTANCE))
	{
		pkMain->Stop();
		SendClickItemPacket(dwItemID);
		return;
	}
	// Farther items are approached by the frame step, which goes on to within 20 units and not
	// just to the 150 accepted for a direct click.
	m_eReservedAction  = RESERVED_PICK;
	m_dwReservedItemID = dwItemID;
}

void CPythonPlayer::__Fishing()
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain)
		return;
	IAbstractGameStream* pkNet = __Net();
	// While the line is out, the same key pulls it in: this request carries 0 and needs no
	// heading.
	if (pkMain->IsFishingWaiting())
	{
		if (pkNet)
			pkNet->SendFishingPacket(0);
		return;
	}
	if (!IsHoldingFishingRod(*pkMain))
		return;
	const SVector3 c_kPosition = PixelOf(*pkMain);
	const float c_fRotation = pkMain->GetRotation();
	// Searches for water 600 units away, starting straight ahead and widening to both sides: 0,
	// +10, -10, +20, -20 and so on to 180. The first hit wins, so the cast turns the character as
	// little as the 10-degree steps allow.
	for (int iStep = 0; iStep <= 180; iStep += 10)
	{
		for (int iSign : {1, -1})
		{
			// Step 0 has no other side, so its second pass would test the same point again.
			if (iStep == 0 && iSign < 0)
				continue;
			const float c_fDirection = c_fRotation + float(iSign * iStep);
			const float c_fRadian = c_fDirection * 3.14159265f / 180.0f;
			// Heading 0 points along +y and 90 along +x, which is why x takes the sine and y the
			// cosine.
			const float c_fX = c_kPosition.x + std::sin(c_fRadian) * 600.0f;
			const float c_fY = c_kPosition.y + std::cos(c_fRadian) * 600.0f;
			if (!std::isfinite(c_fX) || !std::isfinite(c_fY))
				continue;
			if (IBackground::IsInstance() && IBackground::Instance().IsWaterAttribute(c_fX, std::fabs(c_fY)))
			{
				// Within one turn, as the character state sends its heading: the request carries
				// the heading / 5 in a byte, where a negative one would wrap to the far side.
				float fHeading = c_fDirection;
				// A rotation of 10 with an offset of -40 gives -30 and is sent as 330; 350 with
				// +20 gives 370 and is sent as 10.
				if (fHeading < 0.0f)
					fHeading += 360.0f;
				else if (fHeading > 360.0f)
					fHeading = std::fmod(fHeading, 360.0f);
				if (pkNet)
					pkNet->SendFishingPacket(int(fHeading));
				return;
			}
		}
	}
	// Reached when no tested direction had water, or when there is no background to ask. No
	// fishing request has been sent by then.
	__NotifyGameWindow("OnFishingWrongPlace", "()");
}
