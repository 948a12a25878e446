#include "app/PythonIME.h"

#include "platform/Window.h"
#include "ui/WindowManager.h"

void CPythonIME::Create(CMSWindow* pkWindow)
{
	m_pkWindow = pkWindow;
	if (m_pkWindow)
		platform::StartTextInput();
}

void CPythonIME::Destroy()
{
	if (m_pkWindow)
		platform::StopTextInput();
	m_pkWindow = nullptr;
}

void CPythonIME::SetText(const char* c_szText)
{
	m_strText = c_szText ? c_szText : "";
}

void CPythonIME::OnChar(uint32_t dwCodeUnit)
{
	if (UI::CWindowManager::IsInstance())
		UI::CWindowManager::Instance().HandleChar(dwCodeUnit);
}
