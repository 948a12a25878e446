// Stand-ins for the touch input until it is built: no finger is ever down.
#include "ui/TouchControls.h"

#include "ui/AbstractBackground.h"
#include "ui/AbstractPlayer.h"
#include "ui/WindowManager.h"

void CTouchControls::UpdateHold() {}
void CTouchControls::OnTouchEvent(const SInputEvent&) {}

bool CTouchControls::IsControlEnabled(int iIndex) const
{
	// This test runs before the menu test, so a control in this group is off in menu mode even if
	// IsMenuItem also accepts it.
	if ((iIndex >= CONTROL_ATTACK && iIndex <= CONTROL_ATKMODE) || iIndex == CONTROL_M_INVENTORY)
		return !m_bMenuMode;
	if (IsMenuItem(iIndex))
		return m_bMenuMode || IsPromoted(iIndex);
	// These are off in both modes and must be refused here, because the range check below would
	// accept them.
	if (iIndex == CONTROL_M_SKILL || iIndex == CONTROL_M_QUEST || iIndex == CONTROL_M_MAP ||
		iIndex == CONTROL_M_TOPEXPAND || iIndex == CONTROL_M_TOPCOLLAPSE || iIndex == CONTROL_SWAP)
		return false;
	return iIndex >= 0 && iIndex < CONTROL_COUNT;
}

void CTouchControls::__ReleaseAllFingers() {}

void CTouchControls::__SetMenuMode(bool bOn)
{
	// A repeated call leaves m_dwMenuModeStart alone, so switching on twice does not restart the
	// time.
	if (m_bMenuMode == bOn)
		return;
	m_bMenuMode = bOn;
	m_dwMenuModeStart = bOn ? UI::CWindowManager::Now() : 0;
	__LayoutTopRow();
	// IsControlEnabled reads m_bMenuMode, so this has to follow the assignment above. A selected
	// attack control, for example, is dropped to -1 on entering menu mode.
	if (m_iSelected >= 0 && !IsControlEnabled(m_iSelected))
		m_iSelected = -1;
}

void CTouchControls::SetEnabled(bool bOn)       { m_bEnabled = bOn; }
void CTouchControls::SetHidden(bool bOn)        { m_bHidden = bOn; }
void CTouchControls::SetSuppressed(bool bOn)    { m_bSuppressed = bOn; }
void CTouchControls::SetMoveLocked(bool bOn)    { m_bMoveLocked = bOn; }
bool CTouchControls::__IsInGame() const
{
	// Each pointer is tested before its Instance() is used; the short circuit depends on this
	// order.
	return IAbstractPlayer::InstancePtr() && IAbstractPlayer::Instance().HasMainCharacter() &&
		IBackground::InstancePtr() && IBackground::Instance().IsMapReady();
}

void CTouchControls::__DeleteQuickSlot(int iLocalSlot)
{
	// The request takes a global slot index, so the local one is converted first. Without a player
	// the call does nothing.
	if (IAbstractPlayer* pkPlayer = IAbstractPlayer::InstancePtr())
		pkPlayer->RequestDeleteGlobalQuickSlot(pkPlayer->LocalQuickSlotIndexToGlobalQuickSlotIndex(iLocalSlot));
}
bool CTouchControls::__IsControlHeld(int) const { return false; }

void CTouchControls::__GetJoystickVector(float& rfX, float& rfY) const
{
	rfX = 0.0f;
	rfY = 0.0f;
}
