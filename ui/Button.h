#pragma once
// Buttons: four images (up, over, down, disable) and the pointer events turned into the script
// notifications "ShowToolTip", "HideToolTip", "DownEvent" and "CallEvent". Buttons are never a
// capture window, so a release reaches the window under the pointer. The radio button stays
// down once pressed, the toggle button flips, the drag button moves inside an area.
#include "ui/Window.h"

#include "graphics/GraphicExpandedImageInstance.h"

#include <string>

namespace UI
{
	class CButton : public CWindow
	{
	public:
		enum { FLASH_HALF_PERIOD_MS = 500 };

		explicit CButton(PyObject* poHandler);
		~CButton() override;

		bool SetUpVisual(const char* c_szFileName);		// false: missing, not an image or empty
		bool SetOverVisual(const char* c_szFileName);
		bool SetDownVisual(const char* c_szFileName);
		bool SetDisableVisual(const char* c_szFileName);
		// The file of the image held by that visual; "" when it holds none.
		const char* GetUpVisualFileName() const   { return __GetFileName(m_kUpVisual); }
		const char* GetOverVisualFileName() const { return __GetFileName(m_kOverVisual); }
		const char* GetDownVisualFileName() const { return __GetFileName(m_kDownVisual); }

		void SetUp();
		void Over();
		void Down();
		void Enable();
		void Disable();
		bool IsEnable() const  { return m_bEnable; }
		bool IsPressed() const { return m_isPressed; }
		void Flash()           { m_isFlash = true; }
		void SetScale(float fX, float fY);
		void SetDiffuseColor(float r, float g, float b, float a);
		// The image drawn now: 0 up, 1 over, 2 down, 3 disable, -1 none.
		int  GetCurrentVisualIndex() const;

		void OnRender() override;
		void OnUpdate() override {}
		void OnChangePosition() override;
		void OnMouseOverIn() override;
		void OnMouseOverOut() override;
		bool OnMouseLeftButtonDown() override;
		bool OnMouseLeftButtonUp() override;
		bool OnMouseLeftButtonDoubleClick() override;

	protected:
		bool __LoadVisual(CGraphicExpandedImageInstance& rkVisual, const char* c_szFileName);
		void __SetCurrentVisual(CGraphicExpandedImageInstance* pkVisual);
		void __Call(const char* c_szMethod) const { __CallMade(c_szMethod); }
		static const char* __GetFileName(const CGraphicExpandedImageInstance& c_rkVisual);

		bool m_bEnable   = true;
		bool m_isPressed = false;
		bool m_isFlash   = false;
		CGraphicExpandedImageInstance* m_pkCurrentVisual = nullptr;
		CGraphicExpandedImageInstance  m_kUpVisual, m_kOverVisual, m_kDownVisual, m_kDisableVisual;
	};

	class CRadioButton : public CButton
	{
	public:
		explicit CRadioButton(PyObject* poHandler) : CButton(poHandler) {}
		void OnMouseOverIn() override;
		void OnMouseOverOut() override;
		bool OnMouseLeftButtonDown() override;
		bool OnMouseLeftButtonUp() override { return true; }
	};

	class CToggleButton : public CButton
	{
	public:
		explicit CToggleButton(PyObject* poHandler) : CButton(poHandler) {}
		void OnMouseOverIn() override;
		void OnMouseOverOut() override;
		bool OnMouseLeftButtonDown() override;
		bool OnMouseLeftButtonUp() override { return true; }
	};

	class CDragButton : public CButton
	{
	public:
		explicit CDragButton(PyObject* poHandler);
		void SetRestrictMovementArea(int32_t x, int32_t y, int32_t w, int32_t h);
		void OnChangePosition() override;
		void OnMouseOverIn() override;
		void OnMouseOverOut() override;

	private:
		SRect m_restrictArea;
	};
}
