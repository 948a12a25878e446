#pragma once
// The input method's owner: the composition state of the text fields and the way characters
// reach the window manager. It edits no composition itself: this object keeps what the
// application sets and hands characters to the window manager.
#include "base/Singleton.h"

#include <cstdint>
#include <string>

class CMSWindow;

class CPythonIME : public CSingleton<CPythonIME>
{
public:
	CPythonIME()           = default;
	~CPythonIME() override = default;

	void Create(CMSWindow* pkWindow);				// text input from the window's keyboard
	void Destroy();
	bool IsCreated() const { return m_pkWindow != nullptr; }
	void SetText(const char* c_szText);				// the composition; empty clears it
	const std::string& GetText() const { return m_strText; }
	void UseDefaultIME() { m_bUseDefaultIME = true; }	// the setting USE_DEFAULT_IME
	bool IsDefaultIME() const { return m_bUseDefaultIME; }

	void OnChar(uint32_t dwCodeUnit);				// one UTF-16 code unit; nothing without a window manager

private:
	CMSWindow*  m_pkWindow       = nullptr;
	std::string m_strText;
	bool        m_bUseDefaultIME = false;
};
