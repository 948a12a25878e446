#pragma once
// The slot window's own widgets: the slot button and the cover button that turn clicks into
// slot events, the glow that pulses and turns over a slot, and the animation played once when
// a cool time ends. None has a script object: they report to their owner slot window.
#include "ui/SlotWindow.h"

#include <string>

namespace UI
{
	class CSlotWindow::CSlotButton : public CButton
	{
	public:
		enum EKind : uint32_t { KIND_SLOT_BUTTON = 0, KIND_COVER_BUTTON = 1 };

		CSlotButton(uint32_t dwKind, uint32_t dwSlotNumber, CSlotWindow* pkOwner);
		~CSlotButton() override = default;

		void OnMouseOverIn() override;
		void OnMouseOverOut() override;
		bool OnMouseLeftButtonDown() override;
		bool OnMouseLeftButtonUp() override;

	protected:
		uint32_t     m_dwKind;
		uint32_t     m_dwSlotNumber;
		CSlotWindow* m_pkOwner;
	};

	// Drawn only by the owner's render step; the flags say whether the button takes a button
	// itself (pressed look) or hands it to the owner.
	class CSlotWindow::CCoverButton : public CSlotWindow::CSlotButton
	{
	public:
		CCoverButton(uint32_t dwSlotNumber, CSlotWindow* pkOwner) : CSlotButton(KIND_COVER_BUTTON, dwSlotNumber, pkOwner) {}
		~CCoverButton() override = default;

		void SetLeftButtonEnable(bool bEnable)  { m_bLeftButtonEnable = bEnable; }
		void SetRightButtonEnable(bool bEnable) { m_bRightButtonEnable = bEnable; }
		void RenderButton()                     { CButton::OnRender(); }	// the owner's call

		void OnRender() override {}
		bool OnMouseLeftButtonDown() override;
		bool OnMouseLeftButtonUp() override;
		bool OnMouseRightButtonDown() override;
		bool OnMouseRightButtonUp() override;

	private:
		bool m_bLeftButtonEnable  = true;
		bool m_bRightButtonEnable = true;
	};

	// The glow over a slot: an alpha pulse between 0 and 1 and a turn by a speed per update. The
	// angle stays within 0..360 (the same turn, no float growing for hours).
	class CSlotWindow::CHighLightImage : public CExpandedImageBox
	{
	public:
		CHighLightImage(CSlotWindow* pkOwner, uint32_t dwSlotNumber);
		~CHighLightImage() override = default;

		void SetImageFileName(const std::string& c_strFileName);	// loads it when it is another file
		using CExpandedImageBox::SetColor;
		void SetColor(float r, float g, float b)  { m_afColor[0] = r; m_afColor[1] = g; m_afColor[2] = b; __ApplyColor(); }
		void SetAlpha(float fAlpha)               { m_fAlpha = fAlpha; __ApplyColor(); }
		void EnablePulse(float fAlphaStep)        { m_bPulse = true; m_fAlphaStep = fAlphaStep; }
		void SetRotationSpeed(float fSpeed)       { m_fRotationSpeed = fSpeed; }
		const std::string& GetImageFileName() const { return m_strFileName; }
		float GetAlpha() const                    { return m_fAlpha; }
		float GetAngle() const                    { return m_fAngle; }
		float GetRotationSpeed() const            { return m_fRotationSpeed; }
		bool  IsPulse() const                     { return m_bPulse; }

		void OnUpdate() override;
		void OnMouseOverIn() override;
		void OnMouseOverOut() override;
		bool OnMouseLeftButtonDown() override;
		bool OnMouseLeftButtonUp() override;
		bool OnMouseLeftButtonDoubleClick() override;
		bool OnMouseRightButtonDown() override;

	private:
		void __ApplyColor();

		CSlotWindow* m_pkOwner;
		uint32_t     m_dwSlotNumber;
		std::string  m_strFileName;
		bool         m_bPulse         = false;
		float        m_afColor[3]     = {1.0f, 1.0f, 1.0f};
		float        m_fAlpha         = 1.0f;
		float        m_fAngle         = 0.0f;	// degrees
		float        m_fRotationSpeed = 0.0f;	// degrees per update
		float        m_fAlphaStep     = 0.0f;
	};

	// Its parent is the owner (window-local placement) but it is no child: the owner draws it
	// and deletes it at the next update after its last frame.
	class CSlotWindow::CCoolTimeFinishEffect : public CAniImageBox
	{
	public:
		CCoolTimeFinishEffect(CSlotWindow* pkOwner, uint32_t dwSlotNumber);
		~CCoolTimeFinishEffect() override;
		void OnEndFrame() override;

	private:
		uint32_t m_dwSlotNumber;
	};
}
