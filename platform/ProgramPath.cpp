/*
 * Finds the executable's folder and inspects, lists and removes folder entries. ListFolder filters
 * names through MatchWildcard and asks GetEntryKind about each match, so a link is reported as a
 * link.
 */
#include "platform/ProgramPath.h"

#include "platform/File.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
	std::string GetProgramFolder()
	{
		std::string strPath = GetExecutablePath();
		const size_t c_uSlash = strPath.rfind('/');
		if (c_uSlash == std::string::npos)
			return {};
		// A program directly under the root keeps the slash; the cut would give an empty string,
		// which means failure.
		return c_uSlash == 0 ? std::string("/") : strPath.substr(0, c_uSlash);
	}

	EEntryKind GetEntryKind(const char* c_szPath)
	{
		struct stat st;
		if (!c_szPath || lstat(c_szPath, &st) != 0)
			return ENTRY_MISSING;
		if (S_ISLNK(st.st_mode))
			return ENTRY_LINK;
		return S_ISDIR(st.st_mode) ? ENTRY_DIRECTORY : ENTRY_FILE;
	}

	bool MatchWildcard(const char* c_szMask, const char* c_szName)
	{
		// Iterative match with one back-track point: linear in practice, no recursion.
		const char* m = c_szMask;
		const char* n = c_szName;
		const char* pcStar = nullptr;
		const char* pcResume = nullptr;
		while (*n)
		{
			if (*m == '*')
			{
				pcStar = m++;
				pcResume = n;
			}
			else if (*m == '?' || *m == *n)
			{
				++m;
				++n;
			}
			else if (pcStar)
			{
				// The last star takes one more character and the mask after it starts again: "*ab"
				// on "aab" fails at the second a, then matches from there.
				m = pcStar + 1;
				n = ++pcResume;
			}
			else
				return false;
		}
		while (*m == '*')
			++m;
		return *m == 0;
	}

	bool ListFolder(const char* c_szFolder, const char* c_szMask, std::vector<SFolderEntry>& rkOut)
	{
		rkOut.clear();
		DIR* d = c_szFolder ? opendir(c_szFolder) : nullptr;
		if (!d)
			return false;
		const std::string c_strFolder = c_szFolder;
		while (dirent* e = readdir(d))
		{
			const std::string c_strName = e->d_name;
			if (c_strName == "." || c_strName == ".." || !MatchWildcard(c_szMask ? c_szMask : "*", e->d_name))
				continue;
			// The folder is put in front because a bare name would be looked up in the working
			// directory.
			rkOut.push_back({c_strName, GetEntryKind((c_strFolder + "/" + c_strName).c_str())});
		}
		closedir(d);
		return true;
	}

	bool RemoveEntry(const char* c_szPath)
	{
		return c_szPath && unlink(c_szPath) == 0;
	}

	bool RemoveEmptyFolder(const char* c_szPath)
	{
		return c_szPath && rmdir(c_szPath) == 0;
	}
}
