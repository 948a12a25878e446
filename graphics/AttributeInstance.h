#pragma once
// One attribute data placed in the world for one object: its height triangles in world space,
// for object heights under a point and for picking.
#include "graphics/GraphicMath.h"

#include <vector>

class CAttributeData;

class CAttributeInstance
{
public:
	CAttributeInstance() = default;
	CAttributeInstance(const CAttributeInstance&)            = delete;
	CAttributeInstance& operator=(const CAttributeInstance&) = delete;

	~CAttributeInstance() { Clear(); }
	void SetObjectPointer(CAttributeData* pkData);		// clears, then takes a reference to the data
	const CAttributeData* GetObjectPointer() const { return m_pkData; }
	void RefreshObject(const SMatrix& c_rkWorld);			// places the data's triangles by the matrix
	void Clear();											// identity matrix, no triangles, the reference given back

	bool IsEmpty() const;									// no world-space height data
	// (x, y) lies within the height radius of the object's position in the x-y plane (the
	// radius itself counts as inside).
	bool IsInHeight(float fX, float fY) const;
	bool IsInRadius(float fX, float fY) const { return IsInHeight(fX, fY); }

	// The highest triangle under (x, -y) raises *pfHeight; false when none lies there or the
	// point is beyond the height radius.
	bool GetHeight(float fX, float fY, float* pfHeight) const;
	// The ray's line against every triangle; the hit nearest to the origin in x and y wins.
	bool Picking(const SVector3& c_rkOrigin, const SVector3& c_rkDir, float* pfX, float* pfY) const;

	float          GetHeightRadius() const { return m_fHeightRadius; }

private:
	float                              m_fHeightRadius = 0.0f;
	SMatrix                            m_kWorld;
	std::vector<std::vector<SVector3>> m_kVec_kVec_v3Triangle;
	CAttributeData*                    m_pkData = nullptr;
};
