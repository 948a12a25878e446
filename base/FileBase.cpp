/*
 * Owns one platform file handle with its name, mode and size. Create and the destructor both go
 * through Close, so an object holds at most one open file and releases it before taking another.
 */
#include "base/FileBase.h"

#include <cstring>

CFileBase::CFileBase()
	: m_iMode(FILEMODE_READ), m_pkFile(nullptr), m_dwSize(0)
{
	m_szFileName[0] = 0;
}

CFileBase::~CFileBase()
{
	Close();
}

bool CFileBase::Create(const char* c_szFileName, int iMode)
{
	Close();

	const char* c_szName = c_szFileName ? c_szFileName : "";
	size_t uLen = std::strlen(c_szName);
	if (uLen > sizeof(m_szFileName) - 1)
		uLen = sizeof(m_szFileName) - 1;
	std::memcpy(m_szFileName, c_szName, uLen);
	m_szFileName[uLen] = 0;

	m_pkFile = platform::OpenFile(m_szFileName, iMode != FILEMODE_READ);
	if (!m_pkFile)
		return false;

	m_dwSize = static_cast<uint32_t>(platform::GetFileSize(m_pkFile));
	m_iMode  = iMode;
	return true;
}

bool CFileBase::Write(const void* c_pvSrc, uint32_t dwSize)
{
	if (!platform::WriteFile(m_pkFile, c_pvSrc, dwSize))
		return false;
	// Measured again, not added up: a write inside the file need not lengthen it.
	m_dwSize = static_cast<uint32_t>(platform::GetFileSize(m_pkFile));
	return true;
}

void CFileBase::Close()
{
	if (m_pkFile)
	{
		platform::CloseFile(m_pkFile);
		m_pkFile = nullptr;
	}
	m_dwSize = 0;
}
