/*
 * Implements the pieces laid over a slot: its buttons, the highlight glow and the cool-time finish
 * animation. The buttons and the glow pass mouse input on to the owning CSlotWindow, so a covered
 * slot still reacts. Hover is reported with the slot number, while forwarded presses call the
 * owner's own mouse handlers without one. They use the owner unchecked, so it must outlive them;
 * the finish effect tests its parent pointer first.
 */
#include "ui/SlotDecorations.h"

#include "ui/WindowManager.h"

#include <cmath>

namespace UI
{
	// ---- slot button ----------------------------------------------------------------------------

	CSlotWindow::CSlotButton::CSlotButton(uint32_t dwKind, uint32_t dwSlotNumber, CSlotWindow* pkOwner)
		: CButton(nullptr), m_dwKind(dwKind), m_dwSlotNumber(dwSlotNumber), m_pkOwner(pkOwner)
	{
	}

	// The owner hears of the hover even when the button is disabled; only the button's picture
	// depends on m_bEnable.
	void CSlotWindow::CSlotButton::OnMouseOverIn()
	{
		if (m_bEnable)
			Over();
		m_pkOwner->__OverInSlot(m_dwSlotNumber);
	}

	void CSlotWindow::CSlotButton::OnMouseOverOut()
	{
		if (m_bEnable)
			SetUp();
		m_pkOwner->__OverOutSlot(m_dwSlotNumber);
	}

	// No press while an icon is attached: the release that drops it must not count as a click.
	bool CSlotWindow::CSlotButton::OnMouseLeftButtonDown()
	{
		// On this early return m_isPressed stays false, which makes the matching release do
		// nothing. Without a manager, nothing counts as attached.
		CWindowManager* pkManager = CWindowManager::InstancePtr();
		if (!m_bEnable || (pkManager && pkManager->IsAttaching()))
			return true;
		m_isPressed = true;
		Down();
		return true;
	}

	bool CSlotWindow::CSlotButton::OnMouseLeftButtonUp()
	{
		if (!m_bEnable || !m_isPressed)
			return true;
		// Cleared before the owner is called, so one press yields one event even if the handler
		// comes back to this button.
		m_isPressed = false;
		__SetCurrentVisual(IsInMouse() ? &m_kOverVisual : &m_kUpVisual);
		// A button of another kind acts as a left press on the slot itself.
		if (m_dwKind == KIND_SLOT_BUTTON)
			m_pkOwner->__CallSlotEvent("OnPressedSlotButton", m_dwSlotNumber);
		else
			m_pkOwner->OnMouseLeftButtonDown();
		return true;
	}

	// ---- cover button ---------------------------------------------------------------------------

	bool CSlotWindow::CCoverButton::OnMouseLeftButtonDown()
	{
		if (!m_bEnable)
			return true;
		// With its own left button the cover takes the press alone and the owner hears nothing
		// until release; otherwise the press goes straight through.
		if (m_bLeftButtonEnable)
			CButton::OnMouseLeftButtonDown();
		else
			m_pkOwner->OnMouseLeftButtonDown();
		return true;
	}

	// With its own left button the cover selects the slot on release.
	bool CSlotWindow::CCoverButton::OnMouseLeftButtonUp()
	{
		if (!m_bEnable)
			return true;
		if (m_bLeftButtonEnable)
		{
			CButton::OnMouseLeftButtonUp();
			m_pkOwner->OnMouseLeftButtonDown();
		}
		else
			m_pkOwner->OnMouseLeftButtonUp();
		return true;
	}

	bool CSlotWindow::CCoverButton::OnMouseRightButtonDown()
	{
		// Borrows the left-button press of CButton for the right button; the owner is not told
		// until the release.
		if (m_bEnable && m_bRightButtonEnable)
			CButton::OnMouseLeftButtonDown();
		return true;
	}

	bool CSlotWindow::CCoverButton::OnMouseRightButtonUp()
	{
		if (!m_bEnable)
			return true;
		// The owner gets its right press here, at the release, whether or not the cover's right
		// button is enabled.
		m_pkOwner->OnMouseRightButtonDown();
		if (m_bRightButtonEnable)
			CButton::OnMouseLeftButtonUp();
		return true;
	}

	// ---- highlight glow -------------------------------------------------------------------------

	CSlotWindow::CHighLightImage::CHighLightImage(CSlotWindow* pkOwner, uint32_t dwSlotNumber)
		: CExpandedImageBox(nullptr), m_pkOwner(pkOwner), m_dwSlotNumber(dwSlotNumber)
	{
	}

	void CSlotWindow::CHighLightImage::SetImageFileName(const std::string& c_strFileName)
	{
		// Setting the same name again returns at once, so repeated calls cost no reload.
		if (c_strFileName == m_strFileName)
			return;
		m_strFileName = c_strFileName;
		LoadImage(c_strFileName.c_str());
		__ApplyColor();
		SetRenderingMode(0);
	}

	void CSlotWindow::CHighLightImage::__ApplyColor() { SetDiffuseColor(m_afColor[0], m_afColor[1], m_afColor[2], m_fAlpha); }

	void CSlotWindow::CHighLightImage::OnUpdate()
	{
		if (!IsShow())
			return;
		if (m_bPulse && m_fAlphaStep != 0.0f)
		{
			// The direction turns before the step is added, so alpha can overshoot by one step.
			// From 0.75 with step 0.25 it reaches 1.0, then falls through 0.0 (not yet below zero)
			// to -0.25, and turns back to 0.0. The step is per update, not per second.
			if (m_fAlpha < 0.0f || m_fAlpha >= 1.0f)
				m_fAlphaStep = -m_fAlphaStep;
			m_fAlpha += m_fAlphaStep;
			__ApplyColor();
		}
		if (m_fRotationSpeed != 0.0f)
		{
			// fmod keeps the sign, so the angle is lifted back into range: 10 with speed -15 gives
			// -5, then 355. A non-finite result is reset to 0, as it would otherwise persist
			// through every later update.
			m_fAngle = std::fmod(m_fAngle + m_fRotationSpeed, 360.0f);
			if (m_fAngle < 0.0f)
				m_fAngle += 360.0f;
			if (!std::isfinite(m_fAngle))
				m_fAngle = 0.0f;
			SetRotation(m_fAngle);
		}
	}

	void CSlotWindow::CHighLightImage::OnMouseOverIn()  { m_pkOwner->__OverInSlot(m_dwSlotNumber); }
	void CSlotWindow::CHighLightImage::OnMouseOverOut() { m_pkOwner->__OverOutSlot(m_dwSlotNumber); }

	// This and the handlers below hand clicks to the owner, so the glow does not block the slot
	// under it.
	bool CSlotWindow::CHighLightImage::OnMouseLeftButtonDown()
	{
		m_pkOwner->OnMouseLeftButtonDown();
		return true;
	}

	bool CSlotWindow::CHighLightImage::OnMouseLeftButtonUp()
	{
		m_pkOwner->OnMouseLeftButtonUp();
		return true;
	}

	bool CSlotWindow::CHighLightImage::OnMouseLeftButtonDoubleClick()
	{
		m_pkOwner->OnMouseLeftButtonDoubleClick();
		return true;
	}

	bool CSlotWindow::CHighLightImage::OnMouseRightButtonDown()
	{
		m_pkOwner->OnMouseRightButtonDown();
		return true;
	}

	// ---- cool-time finish effect ------------------------------------------------------------------

	CSlotWindow::CCoolTimeFinishEffect::CCoolTimeFinishEffect(CSlotWindow* pkOwner, uint32_t dwSlotNumber)
		: CAniImageBox(nullptr), m_dwSlotNumber(dwSlotNumber)
	{
		// Set directly, only so that OnEndFrame can reach the owner.
		m_pkParent = pkOwner;
	}

	// Not in the owner's child list: nothing there to unlink.
	CSlotWindow::CCoolTimeFinishEffect::~CCoolTimeFinishEffect() { m_pkParent = nullptr; }

	void CSlotWindow::CCoolTimeFinishEffect::OnEndFrame()
	{
		// The downcast holds because the constructor takes a CSlotWindow as parent.
		if (m_pkParent)
			static_cast<CSlotWindow*>(m_pkParent)->__FinishedEffect(m_dwSlotNumber);
	}
}
