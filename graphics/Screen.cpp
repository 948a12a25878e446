// The screen toolbox and the immediate primitives, over the graphics statics, the camera manager
// and the render-state cache.
#include "graphics/Screen.h"

#include "graphics/Camera.h"
#include "graphics/StateSaveGuard.h"
#include "render_bridge/BgfxBridge.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
	// Position and normal, six floats, which is the 24-byte stride used in RenderPrimitiveMesh.
	constexpr uint32_t PN_FVF           = D3DFVF_XYZ | D3DFVF_NORMAL;
	constexpr uint32_t BOX_INDEX_BUFFER = 6;
	constexpr float    PI = 3.14159265358979323846f;

	SPDTVertex PDT(float x, float y, float z, uint32_t dwColor) { return SPDTVertex{x, y, z, dwColor, 0.0f, 0.0f}; }

	// The low four bits name the source and the higher bits are modifiers, so a complemented
	// texture argument (0x12) still counts as a texture.
	bool SelectsTexture(uint32_t dwArg) { return (dwArg & 0xF) == D3DTA_TEXTURE; }

	// Falls back to the identity when the stack is absent or empty, so cubes can be drawn without
	// one.
	SMatrix StackTop()
	{
		const std::vector<SMatrix>* c_pvec = CGraphicBase::ms_pvecMatrixStack;
		return (c_pvec && !c_pvec->empty()) ? c_pvec->back() : CGraphicBase::ms_kIdentity;
	}
}

// Static, so all screens share one frustum and one picking ray. Each is only as recent as the last
// BuildViewFrustum or SetCursorPosition call.
CFrustum    CScreen::ms_kFrustum;
SPickingRay CScreen::ms_kPickingRay;

// Null without a manager; every caller tests the result before using it.
CCamera* CScreen::__GetCurrentCamera()
{
	CCameraManager* pkManager = CCameraManager::InstancePtr();
	return pkManager ? pkManager->GetCurrentCamera() : nullptr;
}

bool CScreen::Begin()
{
	ms_dwFaceCount = 0;
	STATEMANAGER.BeginScene();
	Bgfx::ProcessDiagnosticKeys();
	return true;
}

void CScreen::Clear()            { Bgfx::Clear(3, ms_dwClearColor, 1.0f); }
void CScreen::ClearDepthBuffer() { Bgfx::Clear(2, ms_dwClearColor, 1.0f); }
void CScreen::ClearTarget(uint32_t dwARGB, float fDepth) { Bgfx::Clear(3, dwARGB, fDepth); }

// Keeps the two limits equal at build time, so the size callers are told about is the one the
// bridge works with.
static_assert(int(CScreen::DEPTH_READ_MAX_SIDE) == int(Bgfx::RECT_READ_MAX_SIDE), "the bridge reads what the screen offers");

uint32_t CScreen::RequestDepthRead(int iX, int iY, int iWidth, int iHeight)
{
	// The result is a ticket, not data: pass it to TakeDepthRead, and ask again later while that
	// answers DEPTH_READ_PENDING.
	return Bgfx::RequestRectRead(iX, iY, iWidth, iHeight, Bgfx::RECT_READ_DEPTH);
}

CScreen::EDepthReadState CScreen::TakeDepthRead(uint32_t uTicket, SDepthRead* pkOut)
{
	Bgfx::SRectRead kRead;
	switch (Bgfx::TakeRectRead(uTicket, &kRead))
	{
	case Bgfx::RECT_READ_PENDING:
		return DEPTH_READ_PENDING;
	case Bgfx::RECT_READ_READY:
		if (kRead.vecDepth.empty())
			return DEPTH_READ_NONE;	// a colour read's ticket
		// The output may be null; the read is still reported as ready, but its depths are then
		// discarded with the local copy.
		if (pkOut)
		{
			pkOut->iX       = kRead.iX;
			pkOut->iY       = kRead.iY;
			pkOut->iWidth   = kRead.iWidth;
			pkOut->iHeight  = kRead.iHeight;
			// Moved to avoid copying the depths, which is possible because kRead is not used
			// again.
			pkOut->vecDepth = std::move(kRead.vecDepth);
		}
		return DEPTH_READ_READY;
	default:
		return DEPTH_READ_NONE;
	}
}

// The constructor and destructor bracket the world-screen draws, so the end call also happens on
// an early return from the enclosing block.
CWorldScreenDrawScope::CWorldScreenDrawScope()  { Bgfx::BeginWorldScreenDraws(); }
CWorldScreenDrawScope::~CWorldScreenDrawScope() { Bgfx::EndWorldScreenDraws(); }

void CScreen::SetPerspective(float fFieldOfViewDeg, float fAspect, float fNearPlane, float fFarPlane)
{
	// The arguments are kept because BuildViewFrustum needs them, and because code that changes
	// the projection for a while reads them to put it back.
	ms_fFieldOfView = fFieldOfViewDeg;
	ms_fAspect      = fAspect;
	ms_fNearY       = fNearPlane;
	ms_fFarY        = fFarPlane;
	// The matrix takes radians: 90 degrees becomes about 1.571.
	MatrixPerspectiveFov(&ms_kProjection, fFieldOfViewDeg * PI / 180.0f, fAspect, fNearPlane, fFarPlane);
	STATEMANAGER.SetTransform(D3DTS_PROJECTION, &ms_kProjection);
}

void CScreen::SetOrtho3d(float fWidth, float fHeight, float fNearPlane, float fFarPlane)
{
	// Only the matrix changes here; the field of view, aspect and plane statics keep the values of
	// the last SetPerspective.
	MatrixOrtho(&ms_kProjection, fWidth, fHeight, fNearPlane, fFarPlane);
	STATEMANAGER.SetTransform(D3DTS_PROJECTION, &ms_kProjection);
}

void CScreen::UpdateViewMatrix()
{
	CCamera* pkCamera = __GetCurrentCamera();
	// Without a camera the previous view and its inverse both stay, so the pair still matches.
	if (!pkCamera)
		return;
	ms_kView = pkCamera->GetViewMatrix();
	STATEMANAGER.SetTransform(D3DTS_VIEW, &ms_kView);
	// The inverse is refreshed together with the view because SetCursorPosition uses it to turn a
	// screen point into a world ray.
	MatrixInverse(&ms_kInverseView, nullptr, ms_kView);
}

bool CScreen::BuildViewFrustum()
{
	const CCamera* c_pkCamera = __GetCurrentCamera();
	if (!c_pkCamera)
		return false;
	// Mixes the stored matrices with the camera's live eye and view direction, so call
	// UpdateViewMatrix after moving the camera and before this.
	CScreenMath::BuildViewFrustum(&ms_kFrustum, ms_kView, ms_kProjection, ms_fFieldOfView, ms_fAspect, ms_fNearY, ms_fFarY,
	                              c_pkCamera->GetEye(), c_pkCamera->GetView());
	return true;
}

void CScreen::ProjectPosition(float x, float y, float z, float* pfX, float* pfY, float* pfZ) const
{
	SViewport kViewport;
	kViewport.fX      = float(ms_kViewport.iX);
	kViewport.fY      = float(ms_kViewport.iY);
	kViewport.fWidth  = float(ms_kViewport.iWidth);
	kViewport.fHeight = float(ms_kViewport.iHeight);
	kViewport.fMinZ   = ms_kViewport.fMinZ;
	kViewport.fMaxZ   = ms_kViewport.fMaxZ;
	// Projects with the stored world snapshot, not the device's current world transform.
	// SetAroundCamera is one place that refreshes the snapshot.
	CScreenMath::ProjectPosition(ms_kWorldSnapshot, ms_kView, ms_kProjection, kViewport, SVector3{x, y, z}, pfX, pfY, pfZ);
}

void CScreen::SetCursorPosition(int x, int y)
{
	if (ms_iWidth <= 0 || ms_iHeight <= 0)	// no screen yet: the ray stays as it was
		return;
	// The ray is built from the projection and inverse view of this moment. Moving the camera
	// afterwards does not move the ray until this is called again.
	CScreenMath::BuildPickingRay(&ms_kPickingRay, x, y, ms_iWidth, ms_iHeight, ms_kProjection, ms_kInverseView);
}

bool CScreen::GetCursorPosition(float* pfX, float* pfY, float* pfZ) const
{
	const CCamera* c_pkCamera = __GetCurrentCamera();
	// On this exit the three outputs are left unwritten.
	if (!c_pkCamera)
		return false;
	return CScreenMath::GetCursorPosition(ms_kPickingRay, c_pkCamera->GetEye(), pfX, pfY, pfZ);
}

// The colour stays in force for the primitives drawn afterwards, until it is set again.
void CScreen::SetDiffuseColor(float r, float g, float b, float a) { ms_dwDiffuseColor = PackColorARGB(r, g, b, a); }

void CScreen::TranslateMatrixStack(float x, float y, float z)
{
	std::vector<SMatrix>* pvec = ms_pvecMatrixStack;
	if (!pvec || pvec->empty())
		return;
	// The top is copied first because the product is written back into the same element it is read
	// from.
	SMatrix kTranslation, kTop = pvec->back();
	MatrixTranslation(&kTranslation, x, y, z);
	MatrixMultiply(&pvec->back(), kTop, kTranslation);
}

bool CScreen::SetAroundCamera(float fDistance, float fPitch, float fRoll, float fHeight)
{
	CCamera* pkCamera = __GetCurrentCamera();
	if (!pkCamera)
		return false;
	// Starts on the negative y axis at the given distance, looking at the origin with z up; the
	// pitch and roll then turn the eye from there.
	pkCamera->SetViewParams(SVector3{0.0f, -fDistance, 0.0f}, SVector3{0.0f, 0.0f, 0.0f}, SVector3{0.0f, 0.0f, 1.0f});
	pkCamera->RotateEyeAroundTarget(fPitch, fRoll);
	const SVector3 c_kTarget = pkCamera->GetTarget();
	// The height is applied after the turn, so the eye orbits the origin and only the point looked
	// at is raised to fHeight.
	pkCamera->SetTarget(SVector3{c_kTarget.x, c_kTarget.y, fHeight});
	UpdateViewMatrix();
	// Takes the device's world matrix as the snapshot and combines it with the new view, so
	// UpdateViewMatrix has to come first.
	STATEMANAGER.GetTransform(D3DTS_WORLD, &ms_kWorldSnapshot);
	MatrixMultiply(&ms_kWorldView, ms_kWorldSnapshot, ms_kView);
	return true;
}

bool CScreen::SetEyeCamera(float ex, float ey, float ez, float tx, float ty, float tz, float ux, float uy, float uz)
{
	CCamera* pkCamera = __GetCurrentCamera();
	if (!pkCamera)
		return false;
	pkCamera->SetViewParams(SVector3{ex, ey, ez}, SVector3{tx, ty, tz}, SVector3{ux, uy, uz});
	// Only the view and its inverse are refreshed; unlike SetAroundCamera, this leaves the world
	// snapshot and the world-view matrix alone.
	UpdateViewMatrix();
	return true;
}

void CScreen::SetOmniLight()
{
	const SD3DMaterial c_kMaterial = {{1, 1, 1, 1}, {0.3f, 0.3f, 0.3f, 1}, {0, 0, 0, 0}, {0.1f, 0.1f, 0.1f, 1}, 0};
	STATEMANAGER.SetMaterial(&c_kMaterial);

	SD3DLight kLight{};
	// Type 2 is a Direct3D spot light, with an inner cone of 30 degrees (Theta) and an outer cone
	// of 45 (Phi). Direct3D attenuates by 1 / (A0 + A1 * d + A2 * d * d), so at distance 100 the
	// factor is 1 / 0.5 = 2.
	kLight.Type         = 2;
	kLight.Diffuse      = {1, 1, 1, 1};
	kLight.Specular     = {0, 0, 0, 0};
	kLight.Ambient      = {1, 1, 1, 1};
	kLight.Position     = {50, 150, 350};
	kLight.Direction    = {-0.15f, -0.3f, -0.9f};
	kLight.Range        = 500;
	kLight.Falloff      = 1;
	kLight.Attenuation0 = 0;
	kLight.Attenuation1 = 0.005f;
	kLight.Attenuation2 = 0;
	kLight.Theta        = PI / 6.0f;
	kLight.Phi          = PI / 4.0f;
	STATEMANAGER.SetLight(0, &kLight);
	STATEMANAGER.LightEnable(0, true);

	// The same structure is reused, so light 1 inherits the colours and range of light 0. Type 1
	// is a point light, for which the direction and cone angles have no effect. Its factor at
	// distance 100 is 1 / 1.1, about 0.91.
	kLight.Type         = 1;
	kLight.Position     = {0, 200, 200};
	kLight.Attenuation0 = 0.1f;
	kLight.Attenuation1 = 0.01f;
	kLight.Attenuation2 = 0;
	STATEMANAGER.SetLight(1, &kLight);
	STATEMANAGER.LightEnable(1, true);
}

// ---- immediate primitives -------------------------------------------------------------------

bool CScreen::__DrawPDT(const SPDTVertex* c_pkVertices, uint32_t uCount, int32_t ePrimType, uint32_t uPrimCount)
{
	// When the vertices cannot be streamed, this returns before any texture or state is changed.
	if (!SetPDTStream(c_pkVertices, uCount))
		return false;
	STATEMANAGER.SetTexture(0, nullptr);
	STATEMANAGER.SetTexture(1, nullptr);
	// Has to live until after the draw; its destructor puts the stage states back on return. The
	// textures are not part of it, so stages 0 and 1 stay unbound.
	SDiffuseOnlyStageGuard kGuard;
	STATEMANAGER.SetFVF(PDT_FVF);
	STATEMANAGER.DrawPrimitive(ePrimType, 0, uPrimCount);
	return true;
}

void CScreen::RenderLine3d(float sx, float sy, float sz, float ex, float ey, float ez)
{
	const SPDTVertex c_av[2] = {PDT(sx, sy, sz, ms_dwDiffuseColor), PDT(ex, ey, ez, ms_dwDiffuseColor)};
	__DrawPDT(c_av, 2, D3DPT_LINELIST, 1);
}

void CScreen::RenderBox3d(float sx, float sy, float sz, float ex, float ey, float ez)
{
	const uint32_t c = ms_dwDiffuseColor;
	// Four separate edges of a rectangle, two vertices each, with sz along the sy side and ez
	// along the ey side. The last edge runs one unit past ex because Direct3D leaves out a line's
	// final pixel, which would open the corner at (ex, ey).
	const SPDTVertex c_av[8] = {PDT(sx, sy, sz, c), PDT(ex, sy, sz, c), PDT(sx, sy, sz, c), PDT(sx, ey, ez, c),
	                            PDT(ex, sy, sz, c), PDT(ex, ey, ez, c), PDT(sx, ey, ez, c), PDT(ex + 1.0f, ey, ez, c)};
	__DrawPDT(c_av, 8, D3DPT_LINELIST, 4);
}

void CScreen::RenderBar3d(float sx, float sy, float sz, float ex, float ey, float ez)
{
	const uint32_t c = ms_dwDiffuseColor;
	// Strip order zigzags between the sy and ey sides, so the two triangles share a diagonal. As
	// ez belongs to ey, the bar can slope along y.
	const SPDTVertex c_av[4] = {PDT(sx, sy, sz, c), PDT(sx, ey, ez, c), PDT(ex, sy, sz, c), PDT(ex, ey, ez, c)};
	__DrawPDT(c_av, 4, D3DPT_TRIANGLESTRIP, 2);
}

void CScreen::RenderBar2d(float sx, float sy, float ex, float ey, float z)
{
	// Direct3D 8 and 9 put pixel centres on whole coordinates, so the half-unit shift lines the
	// edges up with pixel borders: 10 becomes 9.5.
	RenderBar3d(sx - 0.5f, sy - 0.5f, z, ex - 0.5f, ey - 0.5f, z);
}

void CScreen::RenderQuad3d(const SVector3& c0, const SVector3& c1, const SVector3& c2, const SVector3& c3)
{
	const uint32_t c = ms_dwDiffuseColor;
	// The middle corners are swapped for the strip, which makes c1 to c2 the shared diagonal.
	// Callers therefore pass the corners row by row, with c0 opposite c3, and not around the
	// outline.
	const SPDTVertex c_av[4] = {PDT(c0.x, c0.y, c0.z, c), PDT(c2.x, c2.y, c2.z, c), PDT(c1.x, c1.y, c1.z, c), PDT(c3.x, c3.y, c3.z, c)};
	__DrawPDT(c_av, 4, D3DPT_TRIANGLESTRIP, 2);
}

void CScreen::RenderGradationBar(float sx, float sy, float sz, float ex, float ey, float ez, uint32_t dwTop, uint32_t dwBottom)
{
	// A bar without width or height covers nothing, so it is skipped before any state is touched.
	if (sx == ex || sy == ey)
		return;
	// The sy side gets dwTop and the ey side dwBottom; the colours blend across the bar by vertex
	// interpolation.
	const SPDTVertex c_av[4] = {PDT(sx, sy, sz, dwTop), PDT(sx, ey, ez, dwBottom), PDT(ex, sy, sz, dwTop), PDT(ex, ey, ez, dwBottom)};
	__DrawPDT(c_av, 4, D3DPT_TRIANGLESTRIP, 2);
}

uint32_t BuildCoolTimeBoxFan(float fCenterX, float fCenterY, float fHalfSize, float fProgress, uint32_t dwColor, SPDTVertex* pkOut)
{
	// Written as a negation so that NaN, like a finished progress of 1 or more, yields no
	// vertices. Progress below 0 is treated as 0 next.
	if (!(fProgress < 1.0f))
		return 0;
	if (fProgress < 0.0f)
		fProgress = 0.0f;
	// The way round from the top middle, clockwise, in half-edges.
	static const float c_aafPoints[9][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}};
	// The part still to go, measured in half-edges. Progress 0.25 leaves 6, giving the centre, the
	// top middle and points 1 to 6: 8 vertices. Progress 0 leaves 8 and gives 10 vertices, the
	// most pkOut must hold.
	const float c_fEnd = (1.0f - fProgress) * 8.0f;
	uint32_t uCount = 0;
	pkOut[uCount++] = PDT(fCenterX, fCenterY, 0.0f, dwColor);
	pkOut[uCount++] = PDT(fCenterX, fCenterY - fHalfSize, 0.0f, dwColor);
	for (int i = 1; i <= 8; ++i)
	{
		if (float(i) <= c_fEnd)
		{
			pkOut[uCount++] = PDT(fCenterX + c_aafPoints[i][0] * fHalfSize, fCenterY + c_aafPoints[i][1] * fHalfSize, 0.0f, dwColor);
			continue;
		}
		// The first point not reached in full is replaced by one part of the way along its
		// half-edge. Progress 0.7 leaves about 2.4, so after points 1 and 2 the rim ends 0.4 of
		// the way from (1, 0) to (1, 1). When the end falls exactly on a point, t is 0 and nothing
		// is added.
		const float t = c_fEnd - float(i - 1);
		if (t > 0.0f)
		{
			const float x = c_aafPoints[i - 1][0] + (c_aafPoints[i][0] - c_aafPoints[i - 1][0]) * t;
			const float y = c_aafPoints[i - 1][1] + (c_aafPoints[i][1] - c_aafPoints[i - 1][1]) * t;
			pkOut[uCount++] = PDT(fCenterX + x * fHalfSize, fCenterY + y * fHalfSize, 0.0f, dwColor);
		}
		break;
	}
	return uCount >= 3 ? uCount : 0;
}

void CScreen::RenderCoolTimeBox(float fCenterX, float fCenterY, float fHalfSize, float fProgress)
{
	SPDTVertex akFan[COOLTIME_BOX_MAX_VERTICES];
	const uint32_t c_uCount = BuildCoolTimeBoxFan(fCenterX, fCenterY, fHalfSize, fProgress, ms_dwDiffuseColor, akFan);
	if (c_uCount < 3)
		return;
	// Drawn with the rim reversed: the device's cull mode keeps the image quads' winding only.
	std::reverse(akFan + 1, akFan + c_uCount);
	// The reversal began after element 0, so the centre is still the fan's hub. A fan of n
	// vertices has n - 2 triangles: 10 vertices make 8.
	__DrawPDT(akFan, c_uCount, D3DPT_TRIANGLEFAN, c_uCount - 2);
}

void CScreen::RenderRoundBar(float fLeft, float fTop, float fRight, float fBottom, float z)
{
	// Five rows whose ends are inset by 2, 1, 0, 1 and 2 units, which cuts the corners in steps.
	// For x from 0 to 20 the first row runs from 2 to 18. The bar should be at least 4 high, or
	// the middle row's bottom lies above its top.
	const float c_afStrips[5][4] = {
		{fLeft + 2, fRight - 2, fTop, fTop + 1},
		{fLeft + 1, fRight - 1, fTop + 1, fTop + 2},
		{fLeft, fRight, fTop + 2, fBottom - 2},
		{fLeft + 1, fRight - 1, fBottom - 2, fBottom - 1},
		{fLeft + 2, fRight - 2, fBottom - 1, fBottom},
	};
	const uint32_t c = ms_dwDiffuseColor;
	// Five rows of two triangles with three vertices each make the 30 vertices, drawn below as 10
	// triangles.
	SPDTVertex av[30];
	for (int i = 0; i < 5; ++i)
	{
		// The same half-unit shift as in RenderBar2d.
		const float x0 = c_afStrips[i][0] - 0.5f, x1 = c_afStrips[i][1] - 0.5f;
		const float y0 = c_afStrips[i][2] - 0.5f, y1 = c_afStrips[i][3] - 0.5f;
		const SPDTVertex P = PDT(x0, y0, z, c), Q = PDT(x0, y1, z, c), R = PDT(x1, y0, z, c), S = PDT(x1, y1, z, c);
		SPDTVertex* pk = &av[i * 6];
		pk[0] = P; pk[1] = Q; pk[2] = R;
		pk[3] = Q; pk[4] = S; pk[5] = R;
	}
	STATEMANAGER.SetTexture(0, nullptr);
	STATEMANAGER.SetTexture(1, nullptr);
	SDiffuseOnlyStageGuard kGuard;
	STATEMANAGER.SetFVF(PDT_FVF);
	STATEMANAGER.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 10, av, sizeof(SPDTVertex));
}

// The corners must come in bit order (bit 0 for x, bit 1 for y, bit 2 for z), as both callers
// build them, because the shared index buffer refers to them by position. The 12 triangles are two
// for each of the six faces.
void CScreen::__RenderCubeCorners(const SVector3* c_pkCorners)
{
	SPDTVertex av[8];
	for (int i = 0; i < 8; ++i)
		av[i] = PDT(c_pkCorners[i].x, c_pkCorners[i].y, c_pkCorners[i].z, ms_dwDiffuseColor);
	if (!SetPDTStream(av, 8))
		return;
	STATEMANAGER.SetTexture(0, nullptr);
	STATEMANAGER.SetTexture(1, nullptr);
	STATEMANAGER.SetFVF(PDT_FVF);
	const SMatrix c_kTop = StackTop();
	// The cube is placed by the matrix stack's top, and this world transform remains set after the
	// draw.
	STATEMANAGER.SetTransform(D3DTS_WORLD, &c_kTop);
	SetSharedIndexBuffer(BOX_INDEX_BUFFER);
	STATEMANAGER.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 8, 0, 12);
}

void CScreen::RenderCube(float sx, float sy, float sz, float ex, float ey, float ez)
{
	SVector3 ak[8];
	// Each bit of i picks the start or end on one axis: 5 is binary 101, which gives (ex, sy, ez).
	for (int i = 0; i < 8; ++i)
		ak[i] = SVector3{(i & 1) ? ex : sx, (i & 2) ? ey : sy, (i & 4) ? ez : sz};
	__RenderCubeCorners(ak);
}

void CScreen::RenderRotatedCube(float sx, float sy, float sz, float ex, float ey, float ez, const SMatrix& c_rkRotation)
{
	const SVector3 c_kCentre{(sx + ex) * 0.5f, (sy + ey) * 0.5f, (sz + ez) * 0.5f};
	SVector3 ak[8];
	for (int i = 0; i < 8; ++i)
	{
		// Corners are taken relative to the centre so that the matrix turns the cube in place and
		// not around the world origin. From 0 to 2 the centre is 1 and the corner offsets are -1
		// and 1; the centre is added back after the turn.
		const SVector3 c_kCorner{((i & 1) ? ex : sx) - c_kCentre.x, ((i & 2) ? ey : sy) - c_kCentre.y, ((i & 4) ? ez : sz) - c_kCentre.z};
		SVector3 kTurned;
		Vec3TransformCoord(&kTurned, c_kCorner, c_rkRotation);
		ak[i] = SVector3{kTurned.x + c_kCentre.x, kTurned.y + c_kCentre.y, kTurned.z + c_kCentre.z};
	}
	__RenderCubeCorners(ak);
}

void CScreen::RenderCircle3d(float x, float y, float z, float fRadius, int iSegments)
{
	const CCamera* c_pkCamera = __GetCurrentCamera();
	// At least one segment is needed: zero would leave the point list empty for back() and front()
	// below.
	if (iSegments < 1 || !c_pkCamera)
		return;
	const SMatrix& c_rkBillboard = c_pkCamera->GetBillboardMatrix();
	std::vector<SVector3> vecPoints(static_cast<size_t>(iSegments));
	for (int i = 0; i < iSegments; ++i)
	{
		const float fAngle = float(i) * 2.0f * PI / float(iSegments);
		// The circle is built flat around the origin and turned by the billboard matrix to face
		// the camera. The centre (x, y, z) is added only when drawing, so the matrix does not move
		// it.
		Vec3TransformCoord(&vecPoints[size_t(i)], SVector3{std::cos(fAngle) * fRadius, std::sin(fAngle) * fRadius, 0.0f}, c_rkBillboard);
	}
	for (int i = 0; i < iSegments - 1; ++i)
	{
		const SVector3& a = vecPoints[size_t(i)];
		const SVector3& b = vecPoints[size_t(i) + 1];
		RenderLine3d(x + a.x, y + a.y, z + a.z, x + b.x, y + b.y, z + b.z);
	}
	// The loop draws one line fewer than there are segments; this last one joins the end to the
	// start. With 4 segments the points lie at 0, 90, 180 and 270 degrees, and this line closes
	// 270 to 0.
	const SVector3& l = vecPoints.back();
	const SVector3& f = vecPoints.front();
	RenderLine3d(x + l.x, y + l.y, z + l.z, x + f.x, y + f.y, z + f.z);
}

void CScreen::RenderPrimitiveMesh(const SVertexIndexBufferPair* c_pkMesh, const SMatrix* c_pkMatrix, float x, float y, float z,
                                  float fScale, uint32_t dwFillMode)
{
	if (!c_pkMesh)
		return;
	SMatrix kScaling, kTranslation, kWorld;
	MatrixScaling(&kScaling, fScale, fScale, fScale);
	MatrixTranslation(&kTranslation, x, y, z);
	MatrixMultiply(&kWorld, kScaling, kTranslation);
	if (c_pkMatrix)
	{
		// The mesh is scaled, then moved, and only then transformed by the caller's matrix, so
		// that matrix also affects the position. With scale 2 and x = 10, the point (1, 0, 0) is
		// at (12, 0, 0) before the matrix. The copy keeps the input apart from the output.
		const SMatrix c_kPlaced = kWorld;
		MatrixMultiply(&kWorld, c_kPlaced, *c_pkMatrix);
	}
	// Both scope objects must outlive the draw. They are destroyed in reverse order, first the
	// saved world transform and then the rendering options.
	CD3DXMeshRenderingOption kScope(dwFillMode);
	CStateSaveGuard kWorldState;
	kWorldState.SaveTransform(D3DTS_WORLD, &kWorld);
	STATEMANAGER.SetTexture(0, nullptr);
	STATEMANAGER.SetTexture(1, nullptr);
	STATEMANAGER.SetFVF(PN_FVF);
	STATEMANAGER.SetIndices(c_pkMesh->pkIndexBuffer, 0);
	STATEMANAGER.SetStreamSource(0, c_pkMesh->pkVertexBuffer, 24);
	STATEMANAGER.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, c_pkMesh->uVertexCount, 0, c_pkMesh->uTriangleCount);
}

void CScreen::RenderCylinder(const SMatrix* c_pkMatrix, float x, float y, float z, float fRadius, float, uint32_t dwFillMode)
{
	RenderPrimitiveMesh(ms_pkCylinderMesh, c_pkMatrix, x, y, z, fRadius, dwFillMode);
}

void CScreen::RenderSphere(const SMatrix* c_pkMatrix, float x, float y, float z, float fRadius, uint32_t dwFillMode)
{
	// The radius is passed as the uniform scale, so the shared mesh has to have a radius of 1 for
	// the size to be right.
	RenderPrimitiveMesh(ms_pkSphereMesh, c_pkMatrix, x, y, z, fRadius, dwFillMode);
}

// ---- render-state recipes -------------------------------------------------------------------

SDiffuseOnlyStageGuard::SDiffuseOnlyStageGuard()
{
	CStateManager& rk = STATEMANAGER;
	// The second arguments are only inspected, never changed, so they stay local; the values to be
	// restored go into members.
	uint32_t dwColorArg20 = 0, dwAlphaArg20 = 0;
	rk.GetTextureStageState(0, D3DTSS_COLOROP, &m_dwColorOp0);
	rk.GetTextureStageState(0, D3DTSS_COLORARG1, &m_dwColorArg10);
	rk.GetTextureStageState(0, D3DTSS_ALPHAOP, &m_dwAlphaOp0);
	rk.GetTextureStageState(0, D3DTSS_ALPHAARG1, &m_dwAlphaArg10);
	rk.GetTextureStageState(1, D3DTSS_COLOROP, &m_dwColorOp1);
	rk.GetTextureStageState(0, D3DTSS_COLORARG2, &dwColorArg20);
	rk.GetTextureStageState(0, D3DTSS_ALPHAARG2, &dwAlphaArg20);
	if (m_dwColorOp0 == D3DTOP_DISABLE)
		return;
	// When neither the colour nor the alpha arguments read a texture, the stage can draw without
	// one and its states are left as they are.
	if (!SelectsTexture(m_dwColorArg10) && !SelectsTexture(dwColorArg20) && !SelectsTexture(m_dwAlphaArg10) && !SelectsTexture(dwAlphaArg20))
		return;
	rk.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
	rk.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
	rk.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
	rk.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
	rk.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
	// Tells the destructor that there is something to put back; after either early exit it does
	// nothing.
	m_bChanged = true;
}

SDiffuseOnlyStageGuard::~SDiffuseOnlyStageGuard()
{
	if (!m_bChanged)
		return;
	CStateManager& rk = STATEMANAGER;
	rk.SetTextureStageState(0, D3DTSS_COLOROP, m_dwColorOp0);
	rk.SetTextureStageState(0, D3DTSS_COLORARG1, m_dwColorArg10);
	rk.SetTextureStageState(0, D3DTSS_ALPHAOP, m_dwAlphaOp0);
	rk.SetTextureStageState(0, D3DTSS_ALPHAARG1, m_dwAlphaArg10);
	rk.SetTextureStageState(1, D3DTSS_COLOROP, m_dwColorOp1);
}

void SetDiffuseOnlyStages()
{
	// Unlike SDiffuseOnlyStageGuard this saves nothing: the states stay until someone sets them
	// again, so it suits code that handles the restoring itself.
	CStateManager& rk = STATEMANAGER;
	rk.SetTexture(0, nullptr);
	rk.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
	rk.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
	rk.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
	rk.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
	rk.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

CD3DXMeshRenderingOption::CD3DXMeshRenderingOption(uint32_t dwFillMode)
{
	CStateManager& rk = STATEMANAGER;
	// Saved because the mesh drawing inside the scope sets its own vertex format.
	rk.GetFVF(&m_dwSavedFVF);
	// The colour comes from the texture factor, so the caller chooses it through that render state
	// and not through the diffuse colour.
	m_kStates.SaveTextureStageStates(0, {{D3DTSS_COLORARG1, D3DTA_TFACTOR}, {D3DTSS_COLOROP, D3DTOP_SELECTARG1},
	                                     {D3DTSS_ALPHAOP, D3DTOP_DISABLE}});
	rk.SetRenderState(D3DRS_FILLMODE, dwFillMode);
	// Both sides of each triangle are drawn, so the winding of the mesh does not matter.
	m_kStates.SaveRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

CD3DXMeshRenderingOption::~CD3DXMeshRenderingOption()
{
	CStateManager& rk = STATEMANAGER;
	rk.SetFVF(m_dwSavedFVF);
	// The constructor does not save the fill mode, so it becomes solid here whatever it was
	// before; the stage states and cull mode do return to their saved values.
	rk.SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
	m_kStates.Restore();
}
