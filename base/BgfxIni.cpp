#include "base/BgfxIni.h"

#include "platform/Env.h"
#include "platform/File.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
	// Folder paths longer than this are not read (the profile reader's path limit).
	const size_t c_uMaxPath = 4096;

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
		if (uSize >= 3 && std::memcmp(c_pszText, "\xEF\xBB\xBF", 3) == 0)
			uPos = 3;

		bool bInSection = false;
		while (uPos < uSize)
		{
			size_t uEnd = uPos;
			while (uEnd < uSize && c_pszText[uEnd] != '\n' && c_pszText[uEnd] != '\r')
				++uEnd;
			const SText c_kLine = Trim({c_pszText + uPos, uEnd - uPos});
			uPos = uEnd + 1;

			if (c_kLine.n == 0 || c_kLine.p[0] == ';')
				continue;

			if (c_kLine.p[0] == '[')
			{
				const char* c_pClose = static_cast<const char*>(std::memchr(c_kLine.p, ']', c_kLine.n));
				if (!c_pClose)
					continue;	// not a section line; nor is it a key of the current section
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
			if (kValue.n >= 2 && kValue.p[0] == '"' && kValue.p[kValue.n - 1] == '"')
				kValue = {kValue.p + 1, kValue.n - 2};
			if (kValue.n == 0)
				return iDefault;
			return ParseLeadingInt(kValue);
		}
		return iDefault;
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
		if (!platform::ReadWholeFile(strPath.c_str(), kBytes))
			return iDefault;
		return ReadProfileInt(reinterpret_cast<const char*>(kBytes.data()), kBytes.size(), c_szSection, c_szKey, iDefault);
	}

	int32_t ReadIntSetting(const char* c_szKey)
	{
		return ReadIniInt("bgfx.ini", "bgfx", c_szKey, 0);
	}

	bool ReadFlagSetting(const char* c_szKey)
	{
		if (platform::GetEnvFlag(c_szKey))
			return true;
		return ReadIniInt("bgfx.ini", "bgfx", c_szKey, 0) == 1;
	}
}
