/*
 * Keeps a world-space copy of an attribute data's height triangles and answers height and picking
 * queries from it. SetObjectPointer attaches the data, but until RefreshObject has run there are
 * no triangles and both queries return false. The copy does not follow later changes, so a moved
 * object needs another RefreshObject.
 */
#include "graphics/AttributeInstance.h"

#include "base/Geometry.h"
#include "graphics/AttributeData.h"

#include <algorithm>

void CAttributeInstance::SetObjectPointer(CAttributeData* pkData)
{
	Clear();
	m_pkData = pkData;
	if (m_pkData)
		m_pkData->AddRef();
}

void CAttributeInstance::Clear()
{
	m_kWorld = SMatrix{};
	m_kVec_kVec_v3Triangle.clear();
	m_fHeightRadius = 0.0f;
	ReleaseReference(m_pkData);
}

void CAttributeInstance::RefreshObject(const SMatrix& c_rkWorld)
{
	m_kWorld = c_rkWorld;
	if (!m_pkData)
	{
		m_kVec_kVec_v3Triangle.clear();
		return;
	}
	m_fHeightRadius = m_pkData->GetMaximumExtent();
	const CHeightDataVector& c_rkSets = m_pkData->GetHeightData();
	m_kVec_kVec_v3Triangle.resize(c_rkSets.size());
	for (size_t i = 0; i < c_rkSets.size(); ++i)
	{
		const std::vector<SVector3>& c_rkPoints = c_rkSets[i].kVec_v3Point;
		std::vector<SVector3>& rkWorld = m_kVec_kVec_v3Triangle[i];
		rkWorld.resize(c_rkPoints.size());
		for (size_t j = 0; j < c_rkPoints.size(); ++j)
			Vec3TransformCoord(&rkWorld[j], c_rkPoints[j], c_rkWorld);
	}
}

bool CAttributeInstance::IsEmpty() const
{
	for (const std::vector<SVector3>& c_rkSet : m_kVec_kVec_v3Triangle)
		if (c_rkSet.size() >= 3)
			return false;
	return true;
}

bool CAttributeInstance::IsInHeight(float fX, float fY) const
{
	// Row 3 of the matrix holds the position. With a radius of 170, an offset of (80, 150) gives
	// 6400 + 22500 = 28900, exactly on the edge.
	float dx = fX - m_kWorld(3, 0), dy = fY - m_kWorld(3, 1);
	return dx * dx + dy * dy <= m_fHeightRadius * m_fHeightRadius;
}

bool CAttributeInstance::GetHeight(float fX, float fY, float* pfHeight) const
{
	// The caller's y runs opposite to that of the world triangles; Picking takes its ray
	// unflipped.
	float y = -fY;
	if (IsEmpty() || !IsInHeight(fX, y))
		return false;
	bool bFound = false;
	for (const std::vector<SVector3>& c_rkSet : m_kVec_kVec_v3Triangle)
	{
		for (size_t i = 0; i + 2 < c_rkSet.size(); i += 3)
		{
			const SVector3& a = c_rkSet[i];
			const SVector3& b = c_rkSet[i + 1];
			const SVector3& c = c_rkSet[i + 2];
			if ((fX < a.x && fX < b.x && fX < c.x) || (fX > a.x && fX > b.x && fX > c.x))
				continue;
			if ((y < a.y && y < b.y && y < c.y) || (y > a.y && y > b.y && y > c.y))
				continue;
			if (!IsPointInTriangle2D(a.x, a.y, b.x, b.y, c.x, c.y, fX, y))
				continue;
			SVector3 n = Vec3Normalized(Vec3Cross(b - a, c - a));
			// A vertical triangle has no single height at a point, and n.z is the divisor below.
			if (n.z == 0.0f)
				continue;
			// Solves the triangle's plane for z. With a (0,0,0), b (10,0,10) and c (0,10,0), x = 4
			// gives 4. *pfHeight must come in with a starting value: a lower h leaves it
			// unchanged, yet the answer is still true.
			float h = (Vec3Dot(n, a) - n.x * fX - n.y * y) / n.z;
			*pfHeight = std::max(*pfHeight, h);
			bFound = true;
		}
	}
	return bFound;
}

bool CAttributeInstance::Picking(const SVector3& o, const SVector3& u, float* pfX, float* pfY) const
{
	bool  bFound = false;
	float fBest  = 0.0f;
	for (const std::vector<SVector3>& c_rkSet : m_kVec_kVec_v3Triangle)
	{
		for (size_t i = 0; i + 2 < c_rkSet.size(); i += 3)
		{
			const SVector3& a = c_rkSet[i];
			const SVector3& b = c_rkSet[i + 1];
			const SVector3& c = c_rkSet[i + 2];
			// Left unnormalized: t is a ratio and the edge tests use only signs.
			SVector3 n = Vec3Cross(b - a, c - a);
			float fDenom = Vec3Dot(n, u);
			if (fDenom == 0.0f)
				continue;
			// t may be negative, so hits behind the origin count too.
			float t = -Vec3Dot(n, o - a) / fDenom;
			SVector3 p = o + u * t;
			if (Vec3Dot(Vec3Cross(b - a, p - a), n) < 0.0f || Vec3Dot(Vec3Cross(c - b, p - b), n) < 0.0f ||
			    Vec3Dot(Vec3Cross(a - c, p - c), n) < 0.0f)
				continue;
			float dx = p.x - o.x, dy = p.y - o.y, d = dx * dx + dy * dy;
			if (!bFound || d < fBest)
			{
				bFound = true;
				fBest  = d;
				*pfX   = p.x;
				*pfY   = p.y;
			}
		}
	}
	return bFound;
}
