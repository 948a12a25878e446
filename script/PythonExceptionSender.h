#pragma once
// Collects the text of script errors raised inside engine-to-script calls. The scripts feed it
// through dbg.RegisterExceptionString; Send hands it on (nothing in this client).
#include <string>

class CPythonExceptionSender
{
public:
	CPythonExceptionSender() = default;
	virtual void Send();
	virtual ~CPythonExceptionSender();

	void               Clear()                     { m_strExceptionString.clear(); }
	void               Append(const char* c_szText) { if (c_szText) m_strExceptionString += c_szText; }
	const std::string& GetText() const             { return m_strExceptionString; }

	CPythonExceptionSender(const CPythonExceptionSender&)            = delete;
	CPythonExceptionSender& operator=(const CPythonExceptionSender&) = delete;

protected:
	std::string m_strExceptionString;
};

void                    SetExceptionSender(CPythonExceptionSender* pkSender);	// null unregisters
CPythonExceptionSender* GetExceptionSender();
