#pragma once
// The view frustum: six inward-facing normalised planes (near, far, left, right, bottom, top)
// and an optional bounding sphere tested before them.
#include "graphics/GraphicMath.h"

class CFrustum
{
public:
	enum EViewState
	{
		VIEW_INSIDE  = 0,
		VIEW_PARTIAL = 1,
		VIEW_OUTSIDE = 2,
	};

	enum EPlane { PLANE_NEAR, PLANE_FAR, PLANE_LEFT, PLANE_RIGHT, PLANE_BOTTOM, PLANE_TOP, PLANE_COUNT };

	// Planes from a view-projection matrix; the sphere test is switched off.
	void BuildViewFrustum(const SMatrix& kViewProj);
	// The same planes, plus the bounding sphere of the viewing volume from near to far (field of
	// view in radians) around eye + viewDir · (near + length / 2); the sphere test is switched on.
	void BuildViewFrustum2(const SMatrix& kViewProj, float fNear, float fFar, float fFov, float fAspect,
	                       const SVector3& kEye, const SVector3& kViewDir);

	EViewState ViewVolumeTest(const SVector3& c_rkCentre, float fRadius) const;	// a touching sphere is partial

	const SPlane&   GetPlane(int i) const   { return m_akPlane[i]; }
	const SPlane*   GetPlanes() const       { return m_akPlane; }
	bool            IsSphereUsed() const    { return m_bUseSphere; }
	const SVector3& GetSphereCentre() const { return m_kSphereCentre; }
	float           GetSphereRadius() const { return m_fSphereRadius; }

private:
	bool     m_bUseSphere    = false;
	SVector3 m_kSphereCentre;
	float    m_fSphereRadius = 0.0f;
	SPlane   m_akPlane[PLANE_COUNT];
};

// The plane tests on six planes of the caller, with the centre's y negated first (map y to render
// y) and no sphere test: 0 outside, 1 intersecting, 2 inside (the reverse of ViewVolumeTest).
int IsSphereInFrustum(const SPlane* c_pkPlanes, const SVector3& c_rkCentre, float fRadius);
