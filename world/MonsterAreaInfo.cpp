/*
 * Turns the text of a spawn list into area records, each with a rectangle, a facing direction and
 * random points inside the rectangle. ReadMonsterAreaInfo splits the text into lines, checks each
 * one, takes a record from the pool and fills it through its setters. The setters depend on order:
 * origin and size produce the edges, and SetMonsterCount draws its points between the edges as
 * they are at that moment. Random points and random directions both come from one shared
 * generator.
 */
#include "world/MonsterAreaInfo.h"

#include "base/Debug.h"
#include "base/MemoryTextFileLoader.h"
#include "base/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
	const char c_szNoName[] = "\xEC\x9D\xB4\xEB\xA6\x84\xEC\x97\x86\xEC\x9D\x8C";	// "이름없음"

	// A decimal integer prefix as the server's table writes it; no digits read as 0 and values
	// beyond 32 bits are clamped, so no text overflows.
	int64_t ReadInteger(const std::string& c_rstrToken)
	{
		const long long c_llValue = std::strtoll(c_rstrToken.c_str(), nullptr, 10);
		return std::clamp<long long>(c_llValue, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max());
	}

	int32_t ToInt32(int64_t i64Value)
	{
		return int32_t(std::clamp<int64_t>(i64Value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
	}

	// An integer of [iLow, iHigh], both ends included, from the shared generator.
	int32_t RandomInteger(int32_t iLow, int32_t iHigh)
	{
		// The span is computed in 64 bits because the full 32-bit range would overflow an int32_t.
		// Adding 1 makes the high end reachable and keeps the divisor above zero: 0 to 7 gives a
		// span of 8, and equal ends give a span of 1.
		const uint64_t c_qwSpan = uint64_t(int64_t(iHigh) - int64_t(iLow)) + 1;
		return int32_t(int64_t(iLow) + int64_t(uint64_t(ParkMillerRandom()) % c_qwSpan));
	}
}

CMonsterAreaInfo::CMonsterAreaInfo()
{
	Clear();
}

void CMonsterAreaInfo::Clear()
{
	// The origin, size and edges are not reset here, so a reused record keeps its old rectangle
	// until SetOrigin and SetSize run.
	m_eType     = MONSTERAREAINFOTYPE_INVALID;
	m_dwGroupID = 0;
	m_dwVID     = 0;
	m_strGroupName = m_strGroupLeaderName = m_strMonsterName = c_szNoName;
	SetMonsterCount(0);
	SetMonsterDirection(DIR_NORTH);
	m_kVec_kPosition.clear();
}

void CMonsterAreaInfo::SetOrigin(int32_t lOriginX, int32_t lOriginY)
{
	m_lOriginX = lOriginX;
	m_lOriginY = lOriginY;
	__RecomputeEdges();
}

void CMonsterAreaInfo::SetSize(int32_t lSizeX, int32_t lSizeY)
{
	m_lSizeX = lSizeX;
	m_lSizeY = lSizeY;
	__RecomputeEdges();
}

void CMonsterAreaInfo::__RecomputeEdges()
{
	// A negative half size would turn the rectangle inside out: each pair is kept in order so
	// the random positions stay between the edges.
	const auto Edge = [](int32_t lOrigin, int32_t lHalf, int32_t* plLow, int32_t* plHigh) {
		// An origin of 100 with a half size of -30 gives 130 and 70, stored as low 70 and high
		// 130. The sums are made in 64 bits and clamped, so an origin near the int32_t limit
		// cannot wrap round.
		const int32_t c_lA = ToInt32(int64_t(lOrigin) - lHalf), c_lB = ToInt32(int64_t(lOrigin) + lHalf);
		*plLow  = std::min(c_lA, c_lB);
		*plHigh = std::max(c_lA, c_lB);
	};
	Edge(m_lOriginX, m_lSizeX, &m_lLeft, &m_lRight);
	Edge(m_lOriginY, m_lSizeY, &m_lTop, &m_lBottom);
}

bool CMonsterAreaInfo::SetMonsterCount(uint32_t dwCount)
{
	if (dwCount > MAX_MONSTER_COUNT)
		return false;
	m_dwCount = dwCount;
	// Only the number of points is compared. Moving the rectangle and setting the same count again
	// keeps the old points, even if they now lie outside the edges.
	if (m_kVec_kPosition.size() == dwCount)
		return true;
	m_kVec_kPosition.clear();
	m_kVec_kPosition.reserve(dwCount);
	for (uint32_t i = 0; i < dwCount; ++i)
	{
		SPixelPosition kPosition;
		kPosition.fX = float(RandomInteger(m_lLeft, m_lRight));
		kPosition.fY = float(RandomInteger(m_lTop, m_lBottom));
		m_kVec_kPosition.push_back(kPosition);
	}
	return true;
}

void CMonsterAreaInfo::SetMonsterDirection(uint32_t dwDirection)
{
	m_dwDirection = dwDirection;
	// Direction 3 gives (3 - 1) * 45 = 90 degrees, which the code below turns into the vector (1,
	// 0); direction 1 gives 0 degrees and (0, 1).
	if (dwDirection == DIR_RANDOM)
		m_fAngle = float(RandomInteger(0, 7) * 45);
	else if (dwDirection <= DIR_NORTHWEST)
		m_fAngle = float((dwDirection - 1) * 45);
	else
		m_fAngle = 0.0f;
	// (0, 1) turned by -angle about the vertical axis (row vectors).
	const float c_fRadian = -m_fAngle * 0.017453292f;
	float fx = -std::sin(c_fRadian), fy = std::cos(c_fRadian);
	const float c_fLength = std::sqrt(fx * fx + fy * fy);
	m_fDirectionX = fx / c_fLength;
	m_fDirectionY = fy / c_fLength;
}

void ReadMonsterAreaInfo(const void* c_pvData, size_t uSize, CDynamicPool<CMonsterAreaInfo>& rkPool, TMonsterAreaInfoPtrVector& rkList)
{
	if (!c_pvData || uSize == 0)
		return;
	if (uSize > std::numeric_limits<uint32_t>::max())
		uSize = std::numeric_limits<uint32_t>::max();
	CMemoryTextFileLoader kLoader;
	kLoader.Bind(uint32_t(uSize), c_pvData);
	TTokenVector kTokens;
	for (uint32_t dwLine = 0; dwLine < kLoader.GetLineCount(); ++dwLine)
	{
		kTokens.clear();
		if (!kLoader.SplitLine(dwLine, kTokens, " \t") || kTokens.empty())
			continue;
		const std::string& c_rstrKind = kTokens[0];
		if (c_rstrKind.size() != 1)
			continue;
		// Setting bit 0x20 folds an upper case letter to lower case, so 'M' (0x4D) becomes 'm'
		// (0x6D).
		const char c_chKind = char(c_rstrKind[0] | 0x20);
		if (c_chKind != 'm' && c_chKind != 'g')
			continue;
		if (kTokens.size() < 11)
		{
			TraceError("CMapOutdoorAccessor::LoadMonsterAreaInfo Get MonsterInfo File Format ERROR! continue....");
			continue;
		}
		// The count is checked before a record is allocated, so a refused line takes nothing from
		// the pool and adds nothing to the list.
		const int64_t c_i64Count = ReadInteger(kTokens[9]);
		if (c_i64Count < 0 || c_i64Count > CMonsterAreaInfo::MAX_MONSTER_COUNT)
		{
			TraceError("CMapOutdoorAccessor::LoadMonsterAreaInfo - monster count %lld out of 0..%d, line skipped",
			           static_cast<long long>(c_i64Count), int(CMonsterAreaInfo::MAX_MONSTER_COUNT));
			continue;
		}
		CMonsterAreaInfo* pkInfo = rkPool.Alloc();
		pkInfo->Clear();
		pkInfo->SetOrigin(ToInt32(ReadInteger(kTokens[1])), ToInt32(ReadInteger(kTokens[2])));
		pkInfo->SetSize(ToInt32(ReadInteger(kTokens[3])), ToInt32(ReadInteger(kTokens[4])));
		rkList.push_back(pkInfo);
		const uint32_t c_dwID = uint32_t(ReadInteger(kTokens[10]));
		if (c_chKind == 'm')
		{
			pkInfo->SetMonsterAreaInfoType(CMonsterAreaInfo::MONSTERAREAINFOTYPE_MONSTER);
			pkInfo->SetMonsterVID(c_dwID);
		}
		else
		{
			pkInfo->SetMonsterAreaInfoType(CMonsterAreaInfo::MONSTERAREAINFOTYPE_GROUP);
			pkInfo->SetMonsterGroupID(c_dwID);
		}
		// This has to follow SetOrigin and SetSize, since the points are drawn from the finished
		// edges.
		pkInfo->SetMonsterCount(uint32_t(c_i64Count));
		// A negative token becomes a large unsigned value, which SetMonsterDirection treats as an
		// angle of 0.
		pkInfo->SetMonsterDirection(uint32_t(ReadInteger(kTokens[6])));
	}
}
