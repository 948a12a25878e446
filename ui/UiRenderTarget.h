#pragma once
// A window that shows the texture of a numbered render target over its rect, one texel per UI
// pixel from the texture's top-left corner.
#include "ui/Window.h"

namespace UI
{
	class CUiRenderTarget : public CWindow
	{
	public:
		explicit CUiRenderTarget(PyObject* poHandler) : CWindow(poHandler) {}

		// Creates the target with the window's size when the number has none; false (the number
		// unchanged) when that fails.
		bool   SetRenderTarget(int8_t chNumber);
		int8_t GetRenderTargetNumber() const { return m_chNumber; }
		void   OnRender() override;	// the script's "OnRender" is not called

	private:
		int8_t m_chNumber = -1;
		bool   m_bReportedEmpty = false;	// the unbound line is written once until a target is bound
	};
}
