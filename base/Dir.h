#pragma once
// The directory walker: Create lists one folder and hands every sub-folder to OnFolder and every
// accepted file to OnFile. A walker derives from CDir and implements both.
#include <cstdint>
#include <string>
#include <vector>

// One listed entry. A type of this layer (not the platform's), so that calls of ListDirectory
// never meet the platform's function of the same name.
struct SDirEntry
{
	std::string strName;
	bool        bIsDirectory;
};
using TDirEntryList = std::vector<SDirEntry>;

// Lists the entries matching a pattern ("folder\*.*" is every entry), in the system's order.
// False when nothing matches.
bool ListDirectory(const char* c_szPattern, TDirEntryList& rkOut);

class CDir
{
public:
	CDir();
	virtual ~CDir();

	// Walks the folder c_szPath ("" is the working folder). Entries whose name starts with '.'
	// and files without a '.' are skipped. Without bCheckExtension every other file is accepted;
	// with it, a filter "a;b" accepts the extensions a or b exactly, any other filter accepts
	// its own extension in any letter case. The extension is the text after the first '.'.
	// False as soon as a callback returns false; true otherwise, also for a missing folder.
	bool Create(const char* c_szFilter, const char* c_szPath = "", bool bCheckExtension = false);
	void Destroy();
	bool IsFolder() const;	// the entry being walked is a folder

protected:
	// c_szPath ends with a folder separator (or is empty); c_szName is the entry's own name.
	virtual bool OnFolder(const char* c_szFilter, const char* c_szPath, const char* c_szName) = 0;
	virtual bool OnFile(const char* c_szPath, const char* c_szName)                            = 0;

	TDirEntryList m_kEntries;
	uint32_t      m_dwIndex;
};
