/*
 * Parses a collision and height attribute file into shape records and point sets, and registers
 * the factory that makes the resource. LoadFromMemory empties the object, checks the tag and the
 * counts, then reads into local vectors that replace the members only after the last record is in.
 * A failed load therefore leaves no partial records. The maximum extent is the one value that
 * outlives a clear.
 */
#include "graphics/AttributeData.h"

#include "base/ByteReader.h"
#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/ResourceManager.h"

#include <cmath>
#include <cstring>

namespace
{
	const char   c_szTag[]   = "AttributeData";
	// The 13 letters and the closing zero. Comparing all 14 bytes also refuses a longer word that
	// merely starts with the tag.
	const size_t c_uTagSize  = 14;
	const size_t c_uMinShape = 4 + 32 + 12 + 16;	// a record without dimensions
	const size_t c_uMinSet   = 32 + 4;				// a height record without points

	bool ReadVector(CByteReader& rkReader, SVector3* p)
	{
		return rkReader.ReadFloat(&p->x) && rkReader.ReadFloat(&p->y) && rkReader.ReadFloat(&p->z);
	}
}

CAttributeData::CAttributeData(const char* c_szFileName)
	: CResource(c_szFileName)
{
}

uint32_t CAttributeData::GetTypeId()
{
	static const uint32_t s_dwType = GetStringCRC32("CAttributeData");
	return s_dwType;
}

bool CAttributeData::OnIsType(uint32_t dwType) const
{
	return dwType == GetTypeId() || CResource::OnIsType(dwType);
}

bool CAttributeData::RegisterResourceFactory()
{
	if (!CResourceManager::IsInstance())
		return false;
	CResourceManager::Instance().RegisterResourceFactory(
		"mdatr", [](const char* c_szFileName) -> CResource* { return new CAttributeData(c_szFileName); });
	return true;
}

size_t CAttributeData::GetDimensionCount(uint32_t dwType)
{
	switch (dwType)
	{
		case COLLISION_TYPE_PLANE:
		case COLLISION_TYPE_CYLINDER: return 2;
		case COLLISION_TYPE_SPHERE:   return 1;
		case COLLISION_TYPE_BOX:
		case COLLISION_TYPE_AABB:
		case COLLISION_TYPE_OBB:      return 3;
		default:                      return 0;
	}
}

const SHeightTriangleSet* CAttributeData::GetHeightDataPointer(size_t uIndex) const
{
	return uIndex < m_kVec_kHeight.size() ? &m_kVec_kHeight[uIndex] : nullptr;
}

void CAttributeData::OnClear()
{
	m_kVec_kCollision.clear();
	m_kVec_kHeight.clear();
}

bool CAttributeData::LoadFromMemory(const void* c_pvData, size_t uSize)
{
	// Returns before OnClear, so empty input also keeps whatever an earlier load left.
	if (!c_pvData || uSize == 0)
		return true;

	OnClear();
	CByteReader kReader(c_pvData, uSize);
	char szTag[c_uTagSize];
	if (!kReader.Read(szTag, c_uTagSize) || strncmp(szTag, c_szTag, c_uTagSize) != 0)
	{
		TraceError("CAttributeData::Load: not attribute data (tag \"AttributeData\" missing)");
		return false;
	}

	uint32_t n = 0, m = 0;
	if (!kReader.ReadU32(&n) || !kReader.ReadU32(&m))
	{
		TraceError("CAttributeData::Load: data ends in its header (%zu bytes)", uSize);
		return false;
	}
	// Counts that cannot fit in the bytes left are refused before anything is allocated.
	if (n > kReader.Left() / c_uMinShape || m > (kReader.Left() - n * c_uMinShape) / c_uMinSet)
	{
		// Reached, for example, with 100 bytes left and counts of 1 and 2: one shape needs at
		// least 64, and the remaining 36 hold one set. Testing n first keeps the subtraction from
		// wrapping.
		TraceError("CAttributeData::Load: %u shapes and %u height sets do not fit in %zu bytes", n, m, uSize);
		return false;
	}

	CStaticCollisionDataVector kShapes(n);
	CHeightDataVector          kSets(m);
	// Grown in a local, so a load that fails part way leaves the old extent.
	float                      fExtent = m_fMaximumExtent;
	auto fail = [this, uSize](const char* c_szWhat, uint32_t dwIndex)
	{
		TraceError("CAttributeData::Load: data ends in %s %u (%zu bytes)", c_szWhat, dwIndex, uSize);
		OnClear();
		return false;
	};

	for (uint32_t i = 0; i < n; ++i)
	{
		SCollisionShapeRecord& r = kShapes[i];
		if (!kReader.ReadU32(&r.dwType) || !kReader.Read(r.szName, sizeof(r.szName)) ||
		    !ReadVector(kReader, &r.v3Position))
			return fail("shape record", i);
		// A name that fills all 32 bytes in the file has no closing zero; it loses its last byte
		// here.
		r.szName[sizeof(r.szName) - 1] = '\0';
		// An unknown type stores no dimensions, so its rotation follows the position at once.
		size_t uDims = GetDimensionCount(r.dwType);
		for (size_t d = 0; d < uDims; ++d)
			if (!kReader.ReadFloat(&r.afDimensions[d]))
				return fail("shape record", i);
		if (!kReader.ReadFloat(&r.qRotation.x) || !kReader.ReadFloat(&r.qRotation.y) ||
		    !kReader.ReadFloat(&r.qRotation.z) || !kReader.ReadFloat(&r.qRotation.w))
			return fail("shape record", i);
	}

	for (uint32_t i = 0; i < m; ++i)
	{
		SHeightTriangleSet& s = kSets[i];
		uint32_t c = 0;
		if (!kReader.Read(s.szName, sizeof(s.szName)) || !kReader.ReadU32(&c))
			return fail("height record", i);
		s.szName[sizeof(s.szName) - 1] = '\0';
		// Tested before the resize, and by division because c * 12 could wrap in 32 bits. With 40
		// bytes left, at most 3 points pass.
		if (c > kReader.Left() / 12)
			return fail("height record", i);
		s.kVec_v3Point.resize(c);
		for (SVector3& p : s.kVec_v3Point)
		{
			ReadVector(kReader, &p);	// the count was checked against the bytes left
			// The extent is taken per coordinate, not as a distance, with 50 added: a point at
			// (-120, 30, 0) asks for 170.
			for (float f : {p.x, p.y, p.z})
				if (std::fabs(f) + 50.0f > fExtent)
					fExtent = std::fabs(f) + 50.0f;
		}
	}

	m_kVec_kCollision.swap(kShapes);
	m_kVec_kHeight.swap(kSets);
	m_fMaximumExtent = fExtent;
	return true;
}
