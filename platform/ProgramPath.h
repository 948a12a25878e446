#pragma once
// Where the program itself lives, and the folder operations of its start-up tidying: entries
// are looked at without following links, and only what is named is removed.
#include <string>
#include <vector>

namespace platform
{
	enum EEntryKind
	{
		ENTRY_MISSING,
		ENTRY_FILE,			// a regular file (or anything else that is not a folder or a link)
		ENTRY_DIRECTORY,
		ENTRY_LINK,			// a symbolic link, whatever it points at
	};

	struct SFolderEntry
	{
		std::string strName;
		EEntryKind  eKind;
	};

	std::string GetProgramFolder();						// the folder of /proc/self/exe; empty on failure
	EEntryKind  GetEntryKind(const char* c_szPath);		// the entry itself, links not followed
	// The entries of a folder whose names match the mask ('*' any run, '?' one character; the
	// letter case counts), "." and ".." left out. False when the folder cannot be read.
	bool        ListFolder(const char* c_szFolder, const char* c_szMask, std::vector<SFolderEntry>& rkOut);
	bool        RemoveEntry(const char* c_szPath);			// a file or a link (never its target)
	bool        RemoveEmptyFolder(const char* c_szPath);	// false when the folder is not empty
	bool        MatchWildcard(const char* c_szMask, const char* c_szName);
}
