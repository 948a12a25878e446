/*
 * Turns two kinds of text, the list of map rectangles and the point lists of single maps, into
 * vectors of plain records. Each reader splits the bytes into tokens, converts them field by field
 * into a local record and appends it only once the checks have passed, so a bad entry costs just
 * itself. LoadAtlasInfo adds the pack manager in front of ReadAtlasInfo, while ReadAtlasPoints is
 * given its bytes by the caller. No state is kept between calls.
 */
#include "world/AtlasInfo.h"

#include "base/MappedFile.h"
#include "base/MemoryTextFileLoader.h"
#include "base/MultipleTextData.h"
#include "base/UldaPackManager.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace
{
	constexpr int64_t c_lBlockSize = 25600;

	// The end of a map in one axis, or false when it leaves 32 bits.
	bool ComputeEnd(int32_t lBase, int32_t lSize, int32_t* plEnd)
	{
		// The sum is made in 64 bits so that it cannot wrap before the range test. Base 409600
		// with size 4 ends at 512000; base 2147483000 with size 1 gives 2147508600, above
		// INT32_MAX, and is refused.
		const int64_t c_llEnd = int64_t(lBase) + int64_t(lSize) * c_lBlockSize;
		if (c_llEnd > INT32_MAX || c_llEnd < INT32_MIN)
			return false;
		*plEnd = int32_t(c_llEnd);
		return true;
	}

	// Seven named types and seven unnamed ones; the last equal entry decides, so "" is 13.
	constexpr const char* c_aszPointTypeNames[] = {
		"OPC", "OPCPVP", "OPCPVPSELF", "NPC", "MONSTER", "WARP", "WAYPOINT",
		"", "", "", "", "", "", "",
	};

	bool FindPointType(const std::string& c_rstrName, uint8_t* pbyType)
	{
		bool bFound = false;
		// The loop runs on after a match: an empty name matches indexes 7 to 13 in turn and leaves
		// 13. Without a match the output is not written.
		for (size_t i = 0; i < sizeof(c_aszPointTypeNames) / sizeof(c_aszPointTypeNames[0]); ++i)
			if (c_rstrName == c_aszPointTypeNames[i])
			{
				*pbyType = uint8_t(i);
				bFound = true;
			}
		return bFound;
	}
}

std::vector<SMapInfo> ReadAtlasInfo(const void* c_pvData, size_t uSize)
{
	std::vector<SMapInfo> kList;
	if (!c_pvData || uSize == 0)
		return kList;

	CMemoryTextFileLoader kLoader;
	// Bind takes a 32-bit size, so a larger one is capped instead of being cut to its low bits.
	kLoader.Bind(uint32_t(uSize > UINT32_MAX ? UINT32_MAX : uSize), c_pvData);

	TTokenVector kTokens;
	for (uint32_t i = 0; i < kLoader.GetLineCount(); ++i)
	{
		if (!kLoader.SplitLine(i, kTokens) || kTokens.size() < 5 || kTokens[0].empty())
			continue;

		SMapInfo kInfo;
		kInfo.m_strName = kTokens[0];
		int aiField[4];
		bool bNumbers = true;
		for (int f = 0; f < 4 && bNumbers; ++f)
			bNumbers = ParseTokenInt(kTokens[1 + f], &aiField[f]);
		if (!bNumbers)
			continue;
		kInfo.m_lBaseX = aiField[0];
		kInfo.m_lBaseY = aiField[1];
		kInfo.m_lSizeX = aiField[2];
		kInfo.m_lSizeY = aiField[3];
		if (kInfo.m_lSizeX <= 0 || kInfo.m_lSizeY <= 0)
			continue;
		if (!ComputeEnd(kInfo.m_lBaseX, kInfo.m_lSizeX, &kInfo.m_lEndX) ||
		    !ComputeEnd(kInfo.m_lBaseY, kInfo.m_lSizeY, &kInfo.m_lEndY))
			continue;
		kList.push_back(std::move(kInfo));
	}
	return kList;
}

bool LoadAtlasInfo(const char* c_szFileName, std::vector<SMapInfo>* pkList)
{
	if (!c_szFileName || !pkList || !CUldaPackManager::IsInstance())
		return false;
	CMappedFile kFile;
	const void* c_pvData = nullptr;
	if (!CUldaPackManager::Instance().Get(kFile, c_szFileName, &c_pvData))
		return false;
	*pkList = ReadAtlasInfo(c_pvData, c_pvData ? kFile.Size() : 0);
	return true;
}

std::vector<SAtlasPoint> ReadAtlasPoints(const void* c_pvData, size_t uSize)
{
	std::vector<SAtlasPoint> kPoints;
	if (!c_pvData || uSize == 0)
		return kPoints;

	TTokenVectorMap kMap;
	ReadMultipleTextData(c_pvData, uSize, kMap);

	// The keys are visited by number; the count bounds the numbers, so a key "7" of a file of
	// three keys is never reached.
	char szKey[24];
	for (size_t i = 0; i < kMap.size(); ++i)
	{
		std::snprintf(szKey, sizeof(szKey), "%zu", i);
		const TTokenVector* c_pkTokens = FindTokens(kMap, szKey);
		// A missing number is passed over and does not end the loop: with keys "0", "2" and "3",
		// the indexes 0, 1 and 2 yield two points.
		if (!c_pkTokens || c_pkTokens->size() < 4)
			continue;

		SAtlasPoint kPoint;
		if (!FindPointType((*c_pkTokens)[0], &kPoint.m_byType) ||
		    !ParseTokenFloat((*c_pkTokens)[1], &kPoint.m_fX) ||
		    !ParseTokenFloat((*c_pkTokens)[2], &kPoint.m_fY))
			continue;
		kPoint.m_strName = (*c_pkTokens)[3];
		kPoints.push_back(std::move(kPoint));
	}
	return kPoints;
}
