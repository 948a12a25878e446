/*
 * Turns one property file held in memory into a CRC and a map from lower-cased keys to value
 * lists. ReadFromMemory checks the tag and line end, takes the first line as the CRC and splits
 * the others into key and values. GetString and GetVector lower-case the requested key too, so
 * lookups ignore its letter case.
 */
#include "base/Property.h"

#include "base/Debug.h"
#include "base/MemoryTextFileLoader.h"
#include "base/PathStrings.h"

#include <cstdlib>
#include <cstring>

namespace
{
	const uint8_t c_abyTag[4] = {'V', 'P', 'R', 'T'};
}

CProperty::CProperty(const char* c_szFileName)
{
	m_strFileName = c_szFileName ? c_szFileName : "";
	StringToLowerSlash(m_strFileName);
	size_t uSlash  = m_strFileName.rfind('/');
	// Without a slash the whole name is the short name; "property/a/oak.prt" gives "oak.prt".
	m_strShortName = uSlash == std::string::npos ? m_strFileName : m_strFileName.substr(uSlash + 1);
}

bool CProperty::ReadFromMemory(const void* c_pvData, uint32_t dwSize, const char* c_szFileName)
{
	const uint8_t* c_pbyData = static_cast<const uint8_t*>(c_pvData);
	// The size is tested before memcmp, so a shorter buffer is not read past its end.
	if (!c_pbyData || dwSize < 4 || std::memcmp(c_pbyData, c_abyTag, 4) != 0)
		return false;
	if (dwSize < 6 || c_pbyData[4] != '\r' || c_pbyData[5] != '\n')
	{
		TraceError("CProperty::ReadFromMemory: File format error after FourCC: %s\n", c_szFileName ? c_szFileName : "");
		return false;
	}

	CMemoryTextFileLoader kLoader;
	kLoader.Bind(dwSize - 6, c_pbyData + 6);
	if (kLoader.GetLineCount() > 0)
	{
		m_strCRC = kLoader.GetLineString(0);
		// Only the low 32 bits are kept: "4294967297" gives 1 and "-1" gives 4294967295.
		m_dwCRC  = uint32_t(uint64_t(std::strtoll(m_strCRC.c_str(), nullptr, 10)));
	}

	std::vector<std::string> kTokens;
	for (uint32_t i = 1; i < kLoader.GetLineCount(); ++i)
	{
		if (!kLoader.SplitLine(i, kTokens, " \t") || kTokens.empty())
			continue;
		std::string strKey = kTokens[0];
		StringToLower(strKey);
		if (m_kKeys.count(strKey))
			continue;	// the first line of a key wins
		m_kKeys.emplace(std::move(strKey), std::vector<std::string>(kTokens.begin() + 1, kTokens.end()));
	}
	return true;
}

bool CProperty::GetString(const char* c_szKey, std::string& rstrOut) const
{
	std::string strKey = c_szKey ? c_szKey : "";
	StringToLower(strKey);
	auto it = m_kKeys.find(strKey);
	// A key with no values fails here, while GetVector succeeds on it and adds nothing.
	if (it == m_kKeys.end() || it->second.empty())
		return false;
	rstrOut = it->second.front();
	return true;
}

bool CProperty::GetVector(const char* c_szKey, std::vector<std::string>& rkOut) const
{
	std::string strKey = c_szKey ? c_szKey : "";
	StringToLower(strKey);
	auto it = m_kKeys.find(strKey);
	if (it == m_kKeys.end())
		return false;
	rkOut.insert(rkOut.end(), it->second.begin(), it->second.end());
	return true;
}
