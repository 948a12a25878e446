#pragma once
// The screen's pure math: the view frustum of a view and projection, the picking ray under the
// cursor, the ground point under it and the projection of world points to the screen. The
// matrices are passed in; nothing here touches the render-state cache.
#include "graphics/GraphicMath.h"
#include "graphics/Frustum.h"

struct SViewport
{
	float fX = 0.0f, fY = 0.0f, fWidth = 0.0f, fHeight = 0.0f, fMinZ = 0.0f, fMaxZ = 1.0f;
};

struct SPickingRay
{
	SVector3 v3PickOrigin;		// the eye
	SVector3 v3PickDirection;	// not normalised; points away from the scene
	SVector3 v3RayOrigin;
	SVector3 v3RayEnd;
	SVector3 v3RayDirection;	// unit, into the scene
	float    fRayLength = 51200.0f;
};

class CScreenMath
{
public:
	// The frustum of view · projection, with its bounding sphere (field of view in degrees; eye
	// and unit view direction of the camera).
	static void BuildViewFrustum(CFrustum* pkFrustum, const SMatrix& c_rkView, const SMatrix& c_rkProj,
	                             float fFovDeg, float fAspect, float fNear, float fFar,
	                             const SVector3& c_rkEye, const SVector3& c_rkViewDir);

	// The picking ray through the cursor pixel (x, y) of a w × h screen.
	static void BuildPickingRay(SPickingRay* pkRay, int x, int y, int w, int h, const SMatrix& c_rkProj,
	                            const SMatrix& c_rkInverseView);

	// The ground point under the cursor: x and y from the line's crossing of z = 0 and z from its
	// crossing of y = 0, both around the eye; false when the line is (nearly) parallel to either.
	static bool GetCursorPosition(const SPickingRay& c_rkRay, const SVector3& c_rkEye, float* pfX, float* pfY,
	                              float* pfZ);

	// World point to screen pixels and depth through world · view · projection and the viewport.
	static void ProjectPosition(const SMatrix& c_rkWorld, const SMatrix& c_rkView, const SMatrix& c_rkProj,
	                            const SViewport& c_rkViewport, const SVector3& c_rkPos, float* pfScreenX,
	                            float* pfScreenY, float* pfScreenZ);
};
