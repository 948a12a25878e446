/*
 * Turns pointer events into a button's image, its pressed state and calls to the script handler.
 * The button owns four visuals and m_pkCurrentVisual points at the one drawn; every switch goes
 * through __SetCurrentVisual, which also places the image on the window's rect. The plain button
 * fires on release, the radio and toggle buttons on press, and the drag button adds clamping of
 * its position. Script calls come after the state they report has been set.
 */
#include "ui/Button.h"

#include "ui/WindowManager.h"

#include "graphics/GraphicImage.h"

#include <algorithm>

namespace UI
{
	CButton::CButton(PyObject* poHandler) : CWindow(poHandler)
	{
		AddFlag(FLAG_NOT_CAPTURE);
	}

	CButton::~CButton()
	{
		for (CGraphicExpandedImageInstance* pk : {&m_kUpVisual, &m_kOverVisual, &m_kDownVisual, &m_kDisableVisual})
			pk->Destroy();
	}

	const char* CButton::__GetFileName(const CGraphicExpandedImageInstance& c_rkVisual)
	{
		CGraphicImage* pkImage = c_rkVisual.GetGraphicImagePointer();
		return pkImage ? pkImage->GetFileName() : "";
	}

	bool CButton::__LoadVisual(CGraphicExpandedImageInstance& rkVisual, const char* c_szFileName)
	{
		CGraphicImage* pkImage = CGraphicImage::Find(c_szFileName);
		if (!pkImage)
			return false;
		// A file that does not load leaves the visual as it was.
		CGraphicImage* pkOld = rkVisual.GetGraphicImagePointer();
		// SetImage may drop the visual's hold on the old image; the extra reference keeps it alive
		// until it is put back or no longer needed.
		if (pkOld)
			pkOld->AddRef();
		rkVisual.SetImage(pkImage);
		const bool c_bLoaded = !rkVisual.IsEmpty();
		if (!c_bLoaded)
			rkVisual.SetImage(pkOld);
		if (pkOld)
			pkOld->Release();
		if (!c_bLoaded)
			return false;
		// The window takes the size of the image loaded last, whichever of the four it is.
		SetSize(rkVisual.GetWidth(), rkVisual.GetHeight());
		return true;
	}

	bool CButton::SetUpVisual(const char* c_szFileName)
	{
		if (!__LoadVisual(m_kUpVisual, c_szFileName))
			return false;
		__SetCurrentVisual(&m_kUpVisual);
		return true;
	}

	bool CButton::SetOverVisual(const char* c_szFileName)    { return __LoadVisual(m_kOverVisual, c_szFileName); }
	bool CButton::SetDownVisual(const char* c_szFileName)    { return __LoadVisual(m_kDownVisual, c_szFileName); }
	bool CButton::SetDisableVisual(const char* c_szFileName) { return __LoadVisual(m_kDisableVisual, c_szFileName); }

	void CButton::__SetCurrentVisual(CGraphicExpandedImageInstance* pkVisual)
	{
		m_pkCurrentVisual = pkVisual;
		// Just the shown image is moved, here and in OnChangePosition; a hidden one gets its place
		// when it is chosen.
		if (pkVisual)
			pkVisual->SetPosition(float(m_rect.left), float(m_rect.top));
	}

	int CButton::GetCurrentVisualIndex() const
	{
		const CGraphicExpandedImageInstance* c_apkVisuals[] = {&m_kUpVisual, &m_kOverVisual, &m_kDownVisual, &m_kDisableVisual};
		for (int i = 0; i < 4; ++i)
			if (m_pkCurrentVisual == c_apkVisuals[i])
				return i;
		return -1;
	}

	void CButton::SetUp()
	{
		__SetCurrentVisual(&m_kUpVisual);
		m_isPressed = false;
	}

	void CButton::Over() { __SetCurrentVisual(&m_kOverVisual); }

	void CButton::Down()
	{
		m_isPressed = true;
		__SetCurrentVisual(&m_kDownVisual);
		__Call("DownEvent");
	}

	void CButton::Enable()
	{
		SetUp();
		m_bEnable = true;
	}

	void CButton::Disable()
	{
		m_bEnable = false;
		if (!m_kDisableVisual.IsEmpty())
			__SetCurrentVisual(&m_kDisableVisual);
	}

	void CButton::SetScale(float fX, float fY)
	{
		for (CGraphicExpandedImageInstance* pk : {&m_kUpVisual, &m_kOverVisual, &m_kDownVisual, &m_kDisableVisual})
			if (!pk->IsEmpty())
				pk->SetScale(fX, fY);
		// Scales the current size: a width of 100 at 0.5 becomes 50, and a second call starts from
		// 50.
		SetSize(FloatToInt32(double(m_lWidth) * fX), FloatToInt32(double(m_lHeight) * fY));
	}

	void CButton::SetDiffuseColor(float r, float g, float b, float a)
	{
		for (CGraphicExpandedImageInstance* pk : {&m_kUpVisual, &m_kOverVisual, &m_kDownVisual, &m_kDisableVisual})
			pk->SetDiffuseColor(r, g, b, a);
	}

	// A flashing button blinks with a 500 ms half period while the pointer is elsewhere; in its
	// dark half neither the image nor the script's "OnRender" is drawn.
	void CButton::OnRender()
	{
		if (!IsShow())
			return;
		if (m_pkCurrentVisual)
		{
			// At 1200 ms the quotient is 2 and the button is drawn; at 1700 ms it is 3 and the
			// button is dark.
			if (m_isFlash && !IsInMouse() && (CWindowManager::Now() / FLASH_HALF_PERIOD_MS) % 2 == 1)
				return;
			m_pkCurrentVisual->Render();
		}
		__Call("OnRender");
	}

	void CButton::OnChangePosition()
	{
		if (m_pkCurrentVisual)
			m_pkCurrentVisual->SetPosition(float(m_rect.left), float(m_rect.top));
	}

	void CButton::OnMouseOverIn()
	{
		if (!m_bEnable)
			return;
		Over();
		__Call("ShowToolTip");
	}

	void CButton::OnMouseOverOut()
	{
		if (!m_bEnable)
			return;
		// SetUp also clears the pressed state, so a press dragged off the button no longer fires
		// on release.
		SetUp();
		__Call("HideToolTip");
	}

	bool CButton::OnMouseLeftButtonDown()
	{
		if (!m_bEnable)
			return true;
		m_isPressed = true;
		Down();
		return true;
	}

	bool CButton::OnMouseLeftButtonUp()
	{
		if (!m_bEnable || !m_isPressed)
			return true;
		m_isPressed = false;
		__SetCurrentVisual(IsInMouse() ? &m_kOverVisual : &m_kUpVisual);
		__Call("CallEvent");
		return true;
	}

	bool CButton::OnMouseLeftButtonDoubleClick()
	{
		// The second press of a quick pair counts as a press, so its release fires CallEvent as
		// well; subclasses get their own OnMouseLeftButtonDown.
		if (m_bEnable)
			OnMouseLeftButtonDown();
		return true;
	}

	// ---- radio and toggle ----------------------------------------------------------------------

	void CRadioButton::OnMouseOverIn()
	{
		if (!m_bEnable)
			return;
		// A pressed button keeps its down image while the pointer passes over; the tooltip still
		// shows.
		if (!m_isPressed)
			Over();
		__Call("ShowToolTip");
	}

	void CRadioButton::OnMouseOverOut()
	{
		if (!m_bEnable)
			return;
		if (!m_isPressed)
			__SetCurrentVisual(&m_kUpVisual);
		__Call("HideToolTip");
	}

	bool CRadioButton::OnMouseLeftButtonDown()
	{
		// A pressed radio button ignores further presses; it comes up again through SetUp or
		// Enable.
		if (!m_bEnable || m_isPressed)
			return true;
		Down();
		__Call("CallEvent");
		return true;
	}

	// The toggle button's pointer-over images follow the radio button's rule.
	void CToggleButton::OnMouseOverIn()
	{
		if (!m_bEnable)
			return;
		if (!m_isPressed)
			Over();
		__Call("ShowToolTip");
	}

	void CToggleButton::OnMouseOverOut()
	{
		if (!m_bEnable)
			return;
		if (!m_isPressed)
			__SetCurrentVisual(&m_kUpVisual);
		__Call("HideToolTip");
	}

	bool CToggleButton::OnMouseLeftButtonDown()
	{
		if (!m_bEnable)
			return true;
		if (m_isPressed)
		{
			SetUp();
			// SetUp has chosen the up image; under the pointer the over image replaces it.
			__SetCurrentVisual(IsInMouse() ? &m_kOverVisual : &m_kUpVisual);
			__Call("OnToggleUp");
		}
		else
		{
			Down();
			__Call("OnToggleDown");
		}
		return true;
	}

	// ---- drag ----------------------------------------------------------------------------------

	CDragButton::CDragButton(PyObject* poHandler) : CButton(poHandler)
	{
		// The base constructor set this flag; a drag has to keep the pointer when it leaves the
		// button's rect.
		RemoveFlag(FLAG_NOT_CAPTURE);
		if (CWindowManager* pkManager = CWindowManager::InstancePtr())
			m_restrictArea = {0, 0, pkManager->GetScreenWidth(), pkManager->GetScreenHeight()};
	}

	void CDragButton::SetRestrictMovementArea(int32_t x, int32_t y, int32_t w, int32_t h)
	{
		m_restrictArea = {x, y, FloatToInt32(double(x) + w), FloatToInt32(double(y) + h)};
	}

	// Called at the end of every UpdateRect: the position is clamped into the area and the rect
	// follows it without alignment.
	void CDragButton::OnChangePosition()
	{
		// With an area from 0 to 200 and a width of 50, x = 180 becomes 150 and x = -10 becomes 0.
		// The upper bound is at least 0, even when the area is smaller than the button.
		m_x = std::min(std::max(m_x, m_restrictArea.left), std::max(0, FloatToInt32(double(m_restrictArea.right) - m_lWidth)));
		m_y = std::min(std::max(m_y, m_restrictArea.top), std::max(0, FloatToInt32(double(m_restrictArea.bottom) - m_lHeight)));
		const int32_t c_lParentLeft = m_pkParent ? m_pkParent->GetRect().left : 0;
		const int32_t c_lParentTop  = m_pkParent ? m_pkParent->GetRect().top : 0;
		m_rect.left   = FloatToInt32(double(m_x) + c_lParentLeft);
		m_rect.top    = FloatToInt32(double(m_y) + c_lParentTop);
		m_rect.right  = FloatToInt32(double(m_rect.left) + m_lWidth);
		m_rect.bottom = FloatToInt32(double(m_rect.top) + m_lHeight);
		for (size_t i = 0; i < m_kChildren.size(); ++i)
			m_kChildren[i]->UpdateRect();
		// The base call places the image, so it has to follow the corrected rect.
		CButton::OnChangePosition();
		// Repositioning an unpressed button clamps it without notifying the script.
		if (m_isPressed)
			__Call("OnMove");
	}

	void CDragButton::OnMouseOverIn()
	{
		CButton::OnMouseOverIn();
		__Call("OnMouseOverIn");
	}

	void CDragButton::OnMouseOverOut()
	{
		CButton::OnMouseOverOut();
		__Call("OnMouseOverOut");
	}
}
