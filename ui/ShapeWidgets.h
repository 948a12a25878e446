#pragma once
// The widgets that draw without images of their own: a rectangle outline, a filled rectangle, a
// diagonal line and a bar with a dark top-left and a light bottom-right edge.
#include "ui/Window.h"

namespace UI
{
	class CBox : public CWindow
	{
	public:
		explicit CBox(PyObject* poHandler) : CWindow(poHandler) {}
		void     SetColor(uint32_t dwColor) override { m_dwColor = dwColor; }
		uint32_t GetColor() const                    { return m_dwColor; }
		void     OnRender() override;

	protected:
		uint32_t m_dwColor = 0xFF000000;
	};

	// Joins an open board image batch as an untextured quad instead of drawing on its own.
	class CBar : public CBox
	{
	public:
		explicit CBar(PyObject* poHandler) : CBox(poHandler) {}
		void OnRender() override;
	};

	class CLine : public CBox
	{
	public:
		explicit CLine(PyObject* poHandler) : CBox(poHandler) {}
		void OnRender() override;
	};

	class CBar3D : public CWindow
	{
	public:
		explicit CBar3D(PyObject* poHandler);
		static uint32_t Type();	// CRC-32 of "CBar3D"
		bool IsType(uint32_t dwType) const override { return dwType == Type() || CWindow::IsType(dwType); }
		using CWindow::SetColor;
		void SetColor(uint32_t dwLeft, uint32_t dwRight, uint32_t dwCenter);
		void OnRender() override;
		uint32_t GetLeftColor() const   { return m_dwLeftColor; }
		uint32_t GetRightColor() const  { return m_dwRightColor; }
		uint32_t GetCenterColor() const { return m_dwCenterColor; }

	private:
		uint32_t m_dwLeftColor, m_dwRightColor, m_dwCenterColor;
	};
}
