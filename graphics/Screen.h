#pragma once
// The screen-level toolbox: scene begin and clear, projections, the current camera's view in the
// render-state cache, the view frustum, projection to the screen, the picking ray under the
// cursor, the drawing colour, camera shortcuts, preset lights, and the immediate primitives
// (lines, outlines, bars, cubes, circles, debug meshes) in the current diffuse colour. Objects
// hold nothing: every value lives in the graphics statics.
#include "graphics/GraphicCollisionObject.h"
#include "graphics/Frustum.h"
#include "graphics/GraphicBase.h"
#include "graphics/ScreenMath.h"
#include "graphics/StateManager.h"
#include "graphics/StateSaveGuard.h"

#include <cstdint>
#include <vector>

class CCamera;

class CScreen : public CGraphicBase, public CGraphicCollisionObject
{
public:
	CScreen() = default;
	~CScreen() override = default;

	// Scene.
	bool Begin();									// resets the face counter and opens the scene; true
	void ResetSceneCounter()                        { ms_dwFaceCount = 0; }
	void Clear();									// colour with the clear colour, depth 1.0
	void ClearDepthBuffer();						// depth only, 1.0
	static void ClearTarget(uint32_t dwARGB, float fDepth);	// colour and depth of the current target (a pushed render target)

	// Projection and view (angles in degrees).
	void SetPerspective(float fFieldOfViewDeg, float fAspect, float fNearPlane, float fFarPlane);
	void SetOrtho3d(float fWidth, float fHeight, float fNearPlane, float fFarPlane);	// keeps the perspective values
	// Both work on the graphics statics alone, so the culling pass calls them without a screen.
	static void UpdateViewMatrix();					// nothing without a current camera
	static bool BuildViewFrustum();					// false (frustum untouched) without a current camera
	void ProjectPosition(float x, float y, float z, float* pfX, float* pfY, float* pfZ) const;

	// Depth read-back of a small rectangle of the frame being drawn, in pixels of the current
	// target from its top-left (at most DEPTH_READ_MAX_SIDE on each side): taken after the draws
	// made so far, its values arrive a frame later and nothing waits for them. A ticket, 0 when
	// nothing is read (no device, outside a frame, none of the rectangle on the target, no room).
	enum { DEPTH_READ_MAX_SIDE = 64 };
	enum EDepthReadState { DEPTH_READ_PENDING, DEPTH_READ_READY, DEPTH_READ_NONE };
	struct SDepthRead
	{
		int                iX = 0, iY = 0, iWidth = 0, iHeight = 0;	// as cut to the target
		std::vector<float> vecDepth;								// 0 near to 1 far, top row first
	};
	static uint32_t        RequestDepthRead(int iX, int iY, int iWidth, int iHeight);
	// READY hands the values over once; NONE for 0, a refused or forgotten read.
	static EDepthReadState TakeDepthRead(uint32_t uTicket, SDepthRead* pkOut);

	// Picking: the ray through the cursor pixel; the ground point under it (false without a
	// current camera or when the line is (nearly) parallel to a plane).
	void SetCursorPosition(int x, int y);
	bool GetCursorPosition(float* pfX, float* pfY, float* pfZ) const;

	// Colour and memory.
	void SetDiffuseColor(float r, float g, float b, float a = 1.0f);	// 0..1 per channel
	void SetGamma(float)                            {}	// accepted, changes nothing
	uint32_t GetAvailableTextureMemory() const      { return CGraphicBase::GetAvailableTextureMemory(); }

	void TranslateMatrixStack(float x, float y, float z);	// top = top · translation; nothing without a stack

	// Camera shortcuts on the current camera: false (nothing changed) without one.
	bool SetAroundCamera(float fDistance, float fPitch, float fRoll, float fHeight);
	bool SetEyeCamera(float ex, float ey, float ez, float tx, float ty, float tz, float ux, float uy, float uz);

	void SetOmniLight();							// the preset material and two lights

	// Immediate primitives (24-byte position-colour-texture vertices, current diffuse colour).
	void RenderLine3d(float sx, float sy, float sz, float ex, float ey, float ez);
	void RenderLine(float sx, float sy, float ex, float ey, float z)  { RenderLine3d(sx, sy, z, ex, ey, z); }
	void RenderBox3d(float sx, float sy, float sz, float ex, float ey, float ez);	// the last edge one unit longer
	void RenderBox2d(float sx, float sy, float ex, float ey, float z)   { RenderBox3d(sx, sy, z, ex, ey, z); }
	void RenderBar3d(float sx, float sy, float sz, float ex, float ey, float ez);
	void RenderBar2d(float sx, float sy, float ex, float ey, float z);		// corners moved by -0.5
	void RenderQuad3d(const SVector3& c0, const SVector3& c1, const SVector3& c2, const SVector3& c3);
	void RenderGradationBar(float sx, float sy, float sz, float ex, float ey, float ez, uint32_t dwTop, uint32_t dwBottom);	// nothing when flat
	void RenderRoundBar(float fLeft, float fTop, float fRight, float fBottom, float z);	// corners cut by two steps
	// The part of the square (centre ± half-size) still to run of a cool time at progress 0..1: a
	// fan from the centre, from the top edge's middle clockwise over the remaining 1 - progress
	// of the way round (eight half-edges of one eighth each). Nothing at 1 or more, or for NaN.
	void RenderCoolTimeBox(float fCenterX, float fCenterY, float fHalfSize, float fProgress);
	// Indexed: the WORLD transform is set to the top of the matrix stack and left there.
	void RenderCube(float sx, float sy, float sz, float ex, float ey, float ez);
	void RenderRotatedCube(float sx, float sy, float sz, float ex, float ey, float ez, const SMatrix& c_rkRotation);
	// Lines of a circle facing the current camera; nothing for fewer than 1 segment or without a camera.
	void RenderCircle3d(float x, float y, float z, float fRadius, int iSegments);
	// A debug mesh scaled, placed, then turned by the matrix (may be null); colour from TEXTUREFACTOR.
	void RenderPrimitiveMesh(const SVertexIndexBufferPair* c_pkMesh, const SMatrix* c_pkMatrix, float x, float y, float z,
	                         float fScale, uint32_t dwFillMode);
	void RenderCylinder(const SMatrix* c_pkMatrix, float x, float y, float z, float fRadius, float fLength, uint32_t dwFillMode);
	// The device's unit sphere scaled by the radius, as the cylinder (the collision display's).
	void RenderSphere(const SMatrix* c_pkMatrix, float x, float y, float z, float fRadius, uint32_t dwFillMode);

	// The statics the screen alone keeps.
	static CFrustum&          GetFrustum()      { return ms_kFrustum; }
	static const SPickingRay& GetPickingRay()   { return ms_kPickingRay; }

protected:
	void __SetPackedDiffuseColor(uint32_t dwARGB)   { ms_dwDiffuseColor = dwARGB; }

private:
	static CCamera* __GetCurrentCamera();
	static bool     __DrawPDT(const SPDTVertex* c_pkVertices, uint32_t uCount, int32_t ePrimType, uint32_t uPrimCount);
	void            __RenderCubeCorners(const SVector3* c_pkCorners);

	static CFrustum    ms_kFrustum;
	static SPickingRay ms_kPickingRay;
};

// The fan of RenderCoolTimeBox: centre, top middle, the corners and edge middles passed and the
// end point; 0 vertices when nothing remains.
enum { COOLTIME_BOX_MAX_VERTICES = 11 };
uint32_t BuildCoolTimeBoxFan(float fCenterX, float fCenterY, float fHalfSize, float fProgress, uint32_t dwColor, SPDTVertex* pkOut);

// The scope of the world's screen-space draws (the lens flare): orthographic like the interface,
// yet part of the world, so the sharpening of the world waits until the interface begins.
class CWorldScreenDrawScope
{
public:
	CWorldScreenDrawScope();
	~CWorldScreenDrawScope();
	CWorldScreenDrawScope(const CWorldScreenDrawScope&)            = delete;
	CWorldScreenDrawScope& operator=(const CWorldScreenDrawScope&) = delete;
};

// Stage 0 to pure diffuse while a primitive draws, when stage 0 would sample a texture; the five
// saved values are set back on destruction, so the stages are left as found.
struct SDiffuseOnlyStageGuard
{
	SDiffuseOnlyStageGuard();
	~SDiffuseOnlyStageGuard();
	SDiffuseOnlyStageGuard(const SDiffuseOnlyStageGuard&)            = delete;
	SDiffuseOnlyStageGuard& operator=(const SDiffuseOnlyStageGuard&) = delete;

	uint32_t m_dwColorOp0 = 0, m_dwColorArg10 = 0, m_dwAlphaOp0 = 0, m_dwAlphaArg10 = 0, m_dwColorOp1 = 0;
	bool     m_bChanged   = false;
};

// Clears stage 0's texture; stage 0 selects diffuse colour, no alpha; stage 1 off.
void SetDiffuseOnlyStages();

// The scope of one debug-mesh draw: colour from TEXTUREFACTOR, the given fill mode, no culling;
// the FVF, the stage states and the cull mode are put back and the fill mode set to solid at the end.
class CD3DXMeshRenderingOption : public CScreen
{
public:
	explicit CD3DXMeshRenderingOption(uint32_t dwFillMode);
	~CD3DXMeshRenderingOption() override;

private:
	uint32_t        m_dwSavedFVF = 0;
	CStateSaveGuard m_kStates;
};
