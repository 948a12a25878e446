/*
 * Lists directory entries by pattern and walks one folder, passing its subfolders to OnFolder and
 * its files to OnFile. Create reads the whole listing first and then moves m_dwIndex through it,
 * which is the entry IsFolder answers for during a callback. It does not enter subfolders itself.
 */
#include "base/Dir.h"

#include "platform/File.h"

#include <cstring>
#include <string>

namespace
{
	bool EqualsIgnoreCase(const char* a, const char* b)
	{
		for (;; ++a, ++b)
		{
			unsigned char ca = static_cast<unsigned char>(*a);
			unsigned char cb = static_cast<unsigned char>(*b);
			if (ca >= 'A' && ca <= 'Z')
				ca = static_cast<unsigned char>(ca - 'A' + 'a');
			if (cb >= 'A' && cb <= 'Z')
				cb = static_cast<unsigned char>(cb - 'A' + 'a');
			if (ca != cb)
				return false;
			if (!ca)
				return true;
		}
	}

	// Case counts only in a filter with a separator: "txt;ini" accepts "ini" but not "INI", while
	// "txt" alone also accepts "TXT". Everything after the first separator is one extension.
	bool IsAcceptedExtension(const char* c_szFilter, const char* c_szExtension)
	{
		const char* c_szSeparator = c_szFilter[0] ? std::strchr(c_szFilter + 1, ';') : nullptr;
		if (c_szSeparator)
		{
			const std::string c_strFirst(c_szFilter, c_szSeparator);
			return c_strFirst == c_szExtension || std::strcmp(c_szSeparator + 1, c_szExtension) == 0;
		}
		return EqualsIgnoreCase(c_szExtension, c_szFilter);
	}
}

bool ListDirectory(const char* c_szPattern, TDirEntryList& rkOut)
{
	rkOut.clear();
	std::vector<platform::SDirEntry> kFound;
	if (!platform::ListDirectory(c_szPattern, kFound))
		return false;
	rkOut.reserve(kFound.size());
	for (platform::SDirEntry& rkEntry : kFound)
		rkOut.push_back({std::move(rkEntry.strName), rkEntry.bIsDirectory});
	return true;
}

CDir::CDir()
	: m_dwIndex(0)
{
}

CDir::~CDir()
{
	Destroy();
}

void CDir::Destroy()
{
	m_kEntries.clear();
	m_dwIndex = 0;
}

bool CDir::IsFolder() const
{
	return m_dwIndex < m_kEntries.size() && m_kEntries[m_dwIndex].bIsDirectory;
}

bool CDir::Create(const char* c_szFilter, const char* c_szPath, bool bCheckExtension)
{
	Destroy();

	const char* c_szSafeFilter = c_szFilter ? c_szFilter : "";
	std::string strPath        = c_szPath ? c_szPath : "";
	if (!strPath.empty() && strPath.back() != '\\' && strPath.back() != '/')
		strPath += '\\';

	// A folder that cannot be listed counts as a finished walk; false is kept for a callback that
	// stopped it.
	if (!ListDirectory((strPath + "*.*").c_str(), m_kEntries))
		return true;

	for (m_dwIndex = 0; m_dwIndex < m_kEntries.size(); ++m_dwIndex)
	{
		// The callbacks may walk further with other objects, never with this one: copy the name.
		const SDirEntry c_kEntry = m_kEntries[m_dwIndex];
		const char*               c_szName = c_kEntry.strName.c_str();
		if (c_szName[0] == '.')
			continue;

		if (c_kEntry.bIsDirectory)
		{
			if (!OnFolder(c_szSafeFilter, strPath.c_str(), c_szName))
				return false;
			continue;
		}

		// The first dot counts, so the extension of "a.b.txt" is "b.txt". A file without a dot is
		// skipped even when extensions are not checked.
		const char* c_szDot = std::strchr(c_szName, '.');
		if (!c_szDot)
			continue;
		if (bCheckExtension && !IsAcceptedExtension(c_szSafeFilter, c_szDot + 1))
			continue;
		if (!OnFile(strPath.c_str(), c_szName))
			return false;
	}
	return true;
}
