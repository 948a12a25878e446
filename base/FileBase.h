#pragma once
// A file handle with its name: the base of the client's file objects.
#include "platform/File.h"

#include <cstdint>

class CFileBase
{
public:
	enum
	{
		FILEMODE_READ  = 1,	// read-only, the file must exist
		FILEMODE_WRITE = 2,	// any mode but 1: read and write, created when missing
	};

	CFileBase();
	virtual ~CFileBase();

	CFileBase(const CFileBase&)            = delete;
	CFileBase& operator=(const CFileBase&) = delete;

	// Closes the current file, keeps the name (cut to 259 characters) and opens it by the mode.
	// False when the file cannot be opened.
	bool Create(const char* c_szFileName, int iMode = FILEMODE_READ);
	// Writes at the current position; on success the size is read again.
	virtual bool Write(const void* c_pvSrc, uint32_t dwSize);
	void         Close();	// size back to 0

	const char*      GetFileName() const { return m_szFileName; }
	uint32_t         GetSize() const     { return m_dwSize; }	// the low 32 bits of the file size
	bool             IsOpen() const      { return m_pkFile != nullptr; }

protected:
	int              m_iMode;
	char             m_szFileName[260];
	platform::SFile* m_pkFile;
	uint32_t         m_dwSize;
};
