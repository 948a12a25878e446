/*
 * Turns line-based text into a map from lowered keys to token lists. LoadMultipleTextData fetches
 * the bytes through the pack manager and passes them to ReadMultipleTextData, which has
 * CMemoryTextFileLoader split them. Insertion uses emplace, so keys already in the caller's map
 * also win over the text. The helpers then look up a key and convert its tokens, writing a result
 * only on success.
 */
#include "base/MultipleTextData.h"

#include "base/MappedFile.h"
#include "base/UldaPackManager.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{
	void LowerAscii(std::string& rstr)
	{
		for (char& c : rstr)
			if (c >= 'A' && c <= 'Z')
				c = char(c - 'A' + 'a');
	}
}

bool ReadMultipleTextData(const void* c_pvData, size_t uSize, TTokenVectorMap& rkMap)
{
	CMemoryTextFileLoader kLoader;
	kLoader.Bind(uint32_t(uSize > UINT32_MAX ? UINT32_MAX : uSize), c_pvData);

	TTokenVector kTokens;
	const uint32_t c_dwLines = kLoader.GetLineCount();
	for (uint32_t i = 0; i < c_dwLines; ++i)
	{
		if (!kLoader.SplitLine(i, kTokens) || kTokens.empty())
			continue;
		LowerAscii(kTokens[0]);

		if (kTokens[0] == "start")
		{
			// A group without a name still runs to its "end" line; its lines go nowhere.
			std::string strKey;
			if (kTokens.size() > 1)
			{
				strKey = kTokens[1];
				LowerAscii(strKey);
			}
			TTokenVector kGroup;
			// Shares i with the outer loop, so parsing resumes after "end"; without one, the group
			// takes the rest of the text. The first token of each line is lowered too: "A 1" then
			// "B 2" gives a, 1, b, 2.
			for (++i; i < c_dwLines; ++i)
			{
				if (!kLoader.SplitLine(i, kTokens) || kTokens.empty())
					continue;
				LowerAscii(kTokens[0]);
				if (kTokens[0] == "end")
					break;
				kGroup.insert(kGroup.end(), kTokens.begin(), kTokens.end());
			}
			if (!strKey.empty())
				rkMap.emplace(strKey, std::move(kGroup));
			continue;
		}

		std::string strKey = kTokens[0];
		kTokens.erase(kTokens.begin());
		rkMap.emplace(std::move(strKey), kTokens);
	}
	return true;
}

bool LoadMultipleTextData(const char* c_szFileName, TTokenVectorMap& rkMap)
{
	if (!c_szFileName || !CUldaPackManager::IsInstance())
		return false;
	// Must outlive the parse, since it owns the bytes c_pvData points to.
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	if (!CUldaPackManager::Instance().Get(kFile, c_szFileName, &c_pvData))
		return false;
	return ReadMultipleTextData(c_pvData, c_pvData ? kFile.Size() : 0, rkMap);
}

const TTokenVector* FindTokens(const TTokenVectorMap& c_rkMap, const char* c_szKey)
{
	// Matches exact bytes, so the key must be passed in lower case.
	auto it = c_rkMap.find(c_szKey);
	return it == c_rkMap.end() ? nullptr : &it->second;
}

bool ParseTokenInt(const std::string& c_rstrToken, int* piOut)
{
	if (c_rstrToken.empty())
		return false;
	// strtol sets errno on overflow but never clears it; a stale value would reject a good number.
	errno = 0;
	char* pEnd = nullptr;
	const long c_lValue = std::strtol(c_rstrToken.c_str(), &pEnd, 10);
	if (errno != 0 || *pEnd != '\0' || c_lValue < INT_MIN || c_lValue > INT_MAX)
		return false;
	*piOut = int(c_lValue);
	return true;
}

bool ParseTokenFloat(const std::string& c_rstrToken, float* pfOut)
{
	if (c_rstrToken.empty())
		return false;
	char* pEnd = nullptr;
	const float c_fValue = std::strtof(c_rstrToken.c_str(), &pEnd);
	// Rejects trailing text, and also "nan" or an overflow such as 1e999, which strtof turns into
	// infinity.
	if (*pEnd != '\0' || !std::isfinite(c_fValue))
		return false;
	*pfOut = c_fValue;
	return true;
}
