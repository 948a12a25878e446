#pragma once
// A monster spawn area of the map's "regen.txt": a rectangle around an origin, a monster or
// group id, a count of random positions inside the rectangle and a facing direction.
#include "base/Pool.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CMonsterAreaInfo
{
public:
	enum EMonsterAreaInfoType
	{
		MONSTERAREAINFOTYPE_INVALID,
		MONSTERAREAINFOTYPE_MONSTER,
		MONSTERAREAINFOTYPE_GROUP,
	};

	enum EMonsterDir
	{
		DIR_RANDOM, DIR_NORTH, DIR_NORTHEAST, DIR_EAST, DIR_SOUTHEAST, DIR_SOUTH, DIR_SOUTHWEST, DIR_WEST, DIR_NORTHWEST,
	};

	enum { MAX_MONSTER_COUNT = 10000 };	// more positions than that are refused

	struct SPixelPosition
	{
		float fX = 0.0f;
		float fY = 0.0f;
	};

	CMonsterAreaInfo();
	virtual ~CMonsterAreaInfo() = default;

	// Type, ids 0; the three names the default; no positions; direction 1.
	void Clear();

	void SetOrigin(int32_t lOriginX, int32_t lOriginY);	// edges recomputed
	void SetSize(int32_t lSizeX, int32_t lSizeY);			// half sizes; edges recomputed, each pair ordered
	// Refills the positions with n random integer points inside the edges, unless it holds n
	// already; n above MAX_MONSTER_COUNT is refused (false, nothing changes).
	bool SetMonsterCount(uint32_t dwCount);
	void SetMonsterDirection(uint32_t dwDirection);	// 0 random multiple of 45 degrees, 1..8 by 45 from 0, other 0

	void SetMonsterAreaInfoType(EMonsterAreaInfoType eType) { m_eType = eType; }
	void SetMonsterVID(uint32_t dwVID)                      { m_dwVID = dwVID; }
	void SetMonsterGroupID(uint32_t dwGroupID)              { m_dwGroupID = dwGroupID; }

	EMonsterAreaInfoType GetMonsterAreaInfoType() const { return m_eType; }
	uint32_t GetMonsterVID() const       { return m_dwVID; }
	uint32_t GetMonsterGroupID() const   { return m_dwGroupID; }
	uint32_t GetMonsterCount() const     { return m_dwCount; }
	float    GetMonsterDirectionX() const { return m_fDirectionX; }
	float    GetMonsterDirectionY() const { return m_fDirectionY; }
	float    GetMonsterAngle() const     { return m_fAngle; }	// degrees of the last direction
	int32_t  GetOriginX() const { return m_lOriginX; }
	int32_t  GetOriginY() const { return m_lOriginY; }
	int32_t  GetSizeX() const   { return m_lSizeX; }
	int32_t  GetSizeY() const   { return m_lSizeY; }
	int32_t  GetLeft() const    { return m_lLeft; }
	int32_t  GetRight() const   { return m_lRight; }
	int32_t  GetTop() const     { return m_lTop; }
	int32_t  GetBottom() const  { return m_lBottom; }
	const std::vector<SPixelPosition>& GetPositions() const { return m_kVec_kPosition; }
	const std::string& GetMonsterName() const      { return m_strMonsterName; }

private:
	void __RecomputeEdges();

	EMonsterAreaInfoType        m_eType     = MONSTERAREAINFOTYPE_INVALID;
	uint32_t                    m_dwGroupID = 0;
	std::string                 m_strGroupName;
	std::string                 m_strGroupLeaderName;
	uint32_t                    m_dwVID     = 0;
	std::string                 m_strMonsterName;
	uint32_t                    m_dwCount   = 0;
	uint32_t                    m_dwDirection = DIR_NORTH;
	float                       m_fAngle      = 0.0f;
	float                       m_fDirectionX = 0.0f;
	float                       m_fDirectionY = 1.0f;
	int32_t                     m_lOriginX = 0, m_lOriginY = 0;
	int32_t                     m_lSizeX = 0, m_lSizeY = 0;
	int32_t                     m_lLeft = 0, m_lRight = 0, m_lTop = 0, m_lBottom = 0;
	std::vector<SPixelPosition> m_kVec_kPosition;
};

using TMonsterAreaInfoPtrVector = std::vector<CMonsterAreaInfo*>;

// The lines of a "regen.txt" image into infos taken from the pool and appended to the list in
// file order: "m" and "g" lines (any case) of at least 11 tokens; shorter ones and counts above
// the limit are logged and skipped, other lines ignored. The map's accessor reads the file and
// empties its list first.
void ReadMonsterAreaInfo(const void* c_pvData, size_t uSize, CDynamicPool<CMonsterAreaInfo>& rkPool,
                         TMonsterAreaInfoPtrVector& rkList);
