/*
 * Reads integer switches from ini files. ReadIntSetting and ReadFlagSetting go through ReadIniInt,
 * which builds the path, gets the bytes from ReadIniBytes and lets ReadProfileInt scan them. The
 * read-once flag and the two cache maps are shared by all callers and are touched only under the
 * one lock.
 */
#include "base/BgfxIni.h"

#include "base/FileUtil.h"
#include "platform/Env.h"
#include "platform/File.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
	// Folder paths longer than this are not read (the profile reader's path limit).
	const size_t c_uMaxPath = 4096;

	// A piece of the ini text, neither owned nor ended by NUL; it is valid only while the text
	// buffer lives.
	struct SText
	{
		const char* p;
		size_t      n;
	};

	bool IsBlank(char c)
	{
		return c == ' ' || c == '\t' || c == '\v' || c == '\f';
	}

	SText Trim(SText t)
	{
		while (t.n && IsBlank(t.p[0]))
			++t.p, --t.n;
		while (t.n && IsBlank(t.p[t.n - 1]))
			--t.n;
		return t;
	}

	char Lower(char c)
	{
		return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
	}

	bool EqualsIgnoreCase(SText t, const char* c_szName)
	{
		const size_t c_uLen = std::strlen(c_szName);
		if (t.n != c_uLen)
			return false;
		for (size_t i = 0; i < c_uLen; ++i)
			if (Lower(t.p[i]) != Lower(c_szName[i]))
				return false;
		return true;
	}

	// Leading decimal digits after an optional minus; wraps as a 32-bit number.
	int32_t ParseLeadingInt(SText t)
	{
		size_t i     = 0;
		bool   bMinus = false;
		if (i < t.n && t.p[i] == '-')
		{
			bMinus = true;
			++i;
		}
		// Unsigned arithmetic makes the wrap well defined: "4294967297" gives 1. "12ab" gives 12,
		// and text without leading digits gives 0, not the caller's default.
		uint32_t dwValue = 0;
		for (; i < t.n && t.p[i] >= '0' && t.p[i] <= '9'; ++i)
			dwValue = dwValue * 10u + static_cast<uint32_t>(t.p[i] - '0');
		if (bMinus)
			dwValue = 0u - dwValue;
		return static_cast<int32_t>(dwValue);
	}
}

namespace Bgfx
{
	int32_t ReadProfileInt(const char* c_pszText, size_t uSize, const char* c_szSection, const char* c_szKey, int32_t iDefault)
	{
		if (!c_pszText || !c_szSection || !c_szKey)
			return iDefault;

		size_t uPos = 0;
		// A UTF-8 byte order mark would otherwise hide the '[' of a section on the first line.
		if (uSize >= 3 && std::memcmp(c_pszText, "\xEF\xBB\xBF", 3) == 0)
			uPos = 3;

		bool bInSection = false;
		while (uPos < uSize)
		{
			size_t uEnd = uPos;
			while (uEnd < uSize && c_pszText[uEnd] != '\n' && c_pszText[uEnd] != '\r')
				++uEnd;
			const SText c_kLine = Trim({c_pszText + uPos, uEnd - uPos});
			// Steps over one end character; the LF of a CR LF pair then reads as an empty line and
			// is skipped.
			uPos = uEnd + 1;

			if (c_kLine.n == 0 || c_kLine.p[0] == ';')
				continue;

			if (c_kLine.p[0] == '[')
			{
				const char* c_pClose = static_cast<const char*>(std::memchr(c_kLine.p, ']', c_kLine.n));
				if (!c_pClose)
					continue;	// not a section line; nor is it a key of the current section
				// Text after the ']' is ignored. A section that appears again later is searched
				// too, if the key was not found before.
				bInSection = EqualsIgnoreCase(Trim({c_kLine.p + 1, static_cast<size_t>(c_pClose - c_kLine.p - 1)}), c_szSection);
				continue;
			}
			if (!bInSection)
				continue;

			const char* c_pEqual = static_cast<const char*>(std::memchr(c_kLine.p, '=', c_kLine.n));
			if (!c_pEqual)
				continue;
			const size_t c_uKeyLen = static_cast<size_t>(c_pEqual - c_kLine.p);
			if (!EqualsIgnoreCase(Trim({c_kLine.p, c_uKeyLen}), c_szKey))
				continue;

			SText kValue = Trim({c_pEqual + 1, c_kLine.n - c_uKeyLen - 1});
			// One pair of quotes is removed after trimming, so blanks inside them stay: "\" 5\""
			// yields 0, because the number must start at once.
			if (kValue.n >= 2 && kValue.p[0] == '"' && kValue.p[kValue.n - 1] == '"')
				kValue = {kValue.p + 1, kValue.n - 2};
			// An empty first match ends the search; a later line with the same key is not
			// consulted.
			if (kValue.n == 0)
				return iDefault;
			return ParseLeadingInt(kValue);
		}
		return iDefault;
	}

	namespace
	{
		// Once the client asks for it, each ini file is read on its first use and kept (absent
		// files as absent): switches are read at many places and the file does not change.
		bool                                          s_bReadOnce = false;
		std::map<std::string, std::vector<uint8_t>>   s_kIniCache;
		std::map<std::string, bool>                   s_kIniPresent;

		std::mutex& IniCacheLock()
		{
			static std::mutex s_kLock;
			return s_kLock;
		}

		// The lock is held during the file read, so in read-once mode two threads cannot both load
		// the same file.
		bool ReadIniBytes(const std::string& c_strPath, std::vector<uint8_t>& rkBytes)
		{
			std::lock_guard<std::mutex> kGuard(IniCacheLock());
			if (s_bReadOnce)
			{
				auto it = s_kIniPresent.find(c_strPath);
				if (it != s_kIniPresent.end())
				{
					rkBytes = s_kIniCache[c_strPath];
					return it->second;
				}
			}
			const bool c_bRead = ReadSmallFile(c_strPath.c_str(), rkBytes) == SMALL_FILE_READ;
			if (s_bReadOnce)
			{
				// Failures are stored as well, so an absent file is not looked for again. The key
				// is the full path, so a relative name gets a new entry when the working folder
				// changes.
				s_kIniPresent[c_strPath] = c_bRead;
				s_kIniCache[c_strPath]   = rkBytes;
			}
			return c_bRead;
		}
	}

	int32_t ReadIniInt(const char* c_szFileName, const char* c_szSection, const char* c_szKey, int32_t iDefault)
	{
		if (!c_szFileName || !*c_szFileName)
			return iDefault;

		// A drive prefix is an ordinary folder name here: only a leading separator makes a
		// name absolute.
		std::string strPath;
		if (c_szFileName[0] != '/' && c_szFileName[0] != '\\')
		{
			const std::string c_strFolder = platform::GetCurrentDirectory();
			if (c_strFolder.empty() || c_strFolder.size() > c_uMaxPath)
				return iDefault;
			strPath = c_strFolder + "/" + c_szFileName;
			if (strPath.size() > c_uMaxPath)
				return iDefault;
		}
		else
		{
			strPath.assign(c_szFileName, std::min(std::strlen(c_szFileName), c_uMaxPath));
		}

		std::vector<uint8_t> kBytes;
		if (!ReadIniBytes(strPath, kBytes))
			return iDefault;
		return ReadProfileInt(reinterpret_cast<const char*>(kBytes.data()), kBytes.size(), c_szSection, c_szKey, iDefault);
	}

	void ReadIniFilesOnce()
	{
		std::lock_guard<std::mutex> kGuard(IniCacheLock());
		// Files read before this call were not kept; each is read once more and then cached.
		s_bReadOnce = true;
	}

	int32_t ReadIntSetting(const char* c_szKey)
	{
		return ReadIniInt("bgfx.ini", "bgfx", c_szKey, 0);
	}

	bool ReadFlagSetting(const char* c_szKey)
	{
		// The environment can only switch a flag on; when it does not, the ini decides, and a
		// value such as 2 counts as off.
		if (platform::GetEnvFlag(c_szKey))
			return true;
		return ReadIniInt("bgfx.ini", "bgfx", c_szKey, 0) == 1;
	}
}
