// The script graphics object over the screen statics, the camera manager and the state cache.
#include "graphics/PythonGraphic.h"

#include "base/Debug.h"
#include "base/Random.h"
#include "base/Timer.h"
#include "graphics/Camera.h"

#include <algorithm>

namespace
{
	// Viewport values are unsigned pixels: a negative or non-finite one is 0, a huge one is capped.
	int32_t ToPixels(float f)
	{
		// The cap keeps the float within what int32_t can hold, as converting a larger one is
		// undefined.
		constexpr float c_fMax = 16777216.0f;
		// Written as a negated test so that NaN lands here too: every ordered comparison with NaN
		// is false, and f <= 0 would let it through.
		if (!(f > 0.0f))
			return 0;
		return int32_t(std::min(f, c_fMax));
	}

	uint32_t NowMs() { return CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : ElapsedMSec(); }
}

uint32_t CPythonGraphic::ms_dwShakeEndTime = 0;
int      CPythonGraphic::ms_iShakePower    = 0;

CPythonGraphic::CPythonGraphic()
	: m_dwWhite(PackColorARGB(1.0f, 1.0f, 1.0f, 1.0f)), m_dwBlack(PackColorARGB(0.0f, 0.0f, 0.0f, 1.0f))
{
}

CPythonGraphic::~CPythonGraphic()
{
	Tracef("Python Graphic Clear\n");
}

void CPythonGraphic::PushState()
{
	m_vecState.push_back(SState{ms_kView, ms_kProjection});
}

void CPythonGraphic::PopState()
{
	if (m_vecState.empty())
		return;
	// Copied out, because pop_back destroys the element that back() refers to.
	const SState c_kTop = m_vecState.back();
	m_vecState.pop_back();
	ms_kProjection = c_kTop.kProjection;
	ms_kView       = c_kTop.kView;
	STATEMANAGER.SetTransform(D3DTS_PROJECTION, &ms_kProjection);
	UpdateViewMatrix();
}

void CPythonGraphic::SetScreenShake(uint32_t dwEndTimeMs, int iPower)
{
	ms_dwShakeEndTime = dwEndTimeMs;
	ms_iShakePower    = iPower;
}

void CPythonGraphic::InitScreenEffect()
{
	SetScreenShake(0, 0);
}

void CPythonGraphic::SetPositionCamera(float x, float y, float z, float fDistance, float fPitch, float fRotation)
{
	// The power test also protects the remainders below from a zero divisor.
	if (ms_iShakePower > 0 && NowMs() < ms_dwShakeEndTime)
	{
		// Whole tenths, added and never subtracted: power 20 draws 0 to 19 and shifts the axis by
		// 0.0 to 1.9.
		x += float(ParkMillerRandom() % ms_iShakePower) / 10.0f;
		y += float(ParkMillerRandom() % ms_iShakePower) / 10.0f;
		z += float(ParkMillerRandom() % ms_iShakePower) / 10.0f;
	}

	CCamera* pkCamera = CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
	if (!pkCamera)
		return;
	// The camera is first set up around the origin, with the eye at -fDistance on the y axis and z
	// up, then turned about that target, and only then moved to the point. Moving it first would
	// change what the rotation turns around.
	pkCamera->SetViewParams(SVector3{0.0f, -fDistance, 0.0f}, SVector3{0.0f, 0.0f, 0.0f}, SVector3{0.0f, 0.0f, 1.0f});
	// At 90 degrees the line of sight would be parallel to the z up vector and the view would have
	// no defined sideways axis; a pitch of 90 becomes 80.
	pkCamera->RotateEyeAroundTarget(std::clamp(fPitch, -80.0f, 80.0f), fRotation);
	pkCamera->Move(SVector3{x, y, z});

	// The view is brought up to date before ms_kWorldView is built from it. ProjectPosition later
	// reads the world snapshot taken here, not the live world transform.
	UpdateViewMatrix();
	STATEMANAGER.GetTransform(D3DTS_WORLD, &ms_kWorldSnapshot);
	MatrixMultiply(&ms_kWorldView, ms_kWorldSnapshot, ms_kView);
}

void CPythonGraphic::SetInterfaceRenderState()
{
	// Relies on a default-constructed SMatrix being the identity.
	const SMatrix c_kIdentity;
	STATEMANAGER.SetTransform(D3DTS_PROJECTION, &c_kIdentity);
	STATEMANAGER.SetTransform(D3DTS_VIEW, &c_kIdentity);
	STATEMANAGER.SetTransform(D3DTS_WORLD, &c_kIdentity);

	STATEMANAGER.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_NONE);
	STATEMANAGER.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_NONE);
	STATEMANAGER.SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);

	STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
	STATEMANAGER.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
	STATEMANAGER.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

	STATEMANAGER.SetTexture(0, nullptr);
	STATEMANAGER.SetTextureStageModulate(0, D3DTA_CURRENT);
	STATEMANAGER.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
	STATEMANAGER.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

	// Replaces the identity projection sent above and also stores the 2D one in ms_kProjection, so
	// the previous projection is lost unless PushState saved it.
	SetOrtho2d(float(ms_iWidth), float(ms_iHeight), m_fInterfaceDepth);
	STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 0);
}

// Switches only filtering, blending and lighting. The transforms, texture stages and blend factors
// from SetInterfaceRenderState stay as they are.
void CPythonGraphic::SetGameRenderState()
{
	STATEMANAGER.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
	STATEMANAGER.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
	STATEMANAGER.SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
	STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
	STATEMANAGER.SetRenderState(D3DRS_LIGHTING, 1);
}

void CPythonGraphic::__ApplyViewport(const SGraphicViewport& v)
{
	ms_kViewport = v;
	const SBgfxViewport c_kViewport{uint32_t(v.iX), uint32_t(v.iY), uint32_t(v.iWidth), uint32_t(v.iHeight), v.fMinZ, v.fMaxZ};
	STATEMANAGER.SetViewport(&c_kViewport);
}

void CPythonGraphic::SetViewport(float x, float y, float w, float h)
{
	// There is a single slot: a second SetViewport before RestoreViewport overwrites the first
	// saved viewport.
	m_kSavedViewport = ms_kViewport;
	// Each value is converted on its own, so x = -5 with w = 100.9 gives 0 and 100; the width is
	// not reduced by the part cut off at the left.
	__ApplyViewport(SGraphicViewport{ToPixels(x), ToPixels(y), ToPixels(w), ToPixels(h), 0.0f, 1.0f});
}

void CPythonGraphic::RestoreViewport()
{
	// The slot starts as 0 by 0, so this needs an earlier SetViewport to bring back a usable
	// viewport.
	__ApplyViewport(m_kSavedViewport);
}

void CPythonGraphic::SetOrtho2d(float w, float h, float fFar)
{
	// Passing h as bottom and 0 as top makes y grow downwards, with (0, 0) at the top left corner.
	MatrixOrthoOffCenter(&ms_kProjection, 0.0f, w, h, 0.0f, 0.0f, fFar);
	STATEMANAGER.SetTransform(D3DTS_PROJECTION, &ms_kProjection);
}

void CPythonGraphic::ProjectPosition(float x, float y, float z, float* pfX, float* pfY)
{
	SMatrix kWorldView, kAll;
	MatrixMultiply(&kWorldView, ms_kWorldSnapshot, ms_kView);
	MatrixMultiply(&kAll, kWorldView, ms_kProjection);
	SVector3 p;
	// Visible points now lie in -1 to 1 on both axes, with y pointing up, so y is flipped on the
	// way to pixels. In a viewport 800 wide starting at 0, p.x = 0.5 gives 1.5 * 800 * 0.5 = 600.
	Vec3TransformCoord(&p, SVector3{x, y, z}, kAll);
	*pfX = (p.x + 1.0f) * float(ms_kViewport.iWidth) * 0.5f + float(ms_kViewport.iX);
	*pfY = (1.0f - p.y) * float(ms_kViewport.iHeight) * 0.5f + float(ms_kViewport.iY);
}

void CPythonGraphic::__RenderButton(float sx, float sy, float ex, float ey, uint32_t dwLight, uint32_t dwDark)
{
	// The box comes first so that the edge lines lie over it. It takes the caller's colour, since
	// the edge colours are set only afterwards.
	RenderBox2d(sx, sy, ex, ey, 0.0f);
	__SetPackedDiffuseColor(dwLight);
	RenderLine(sx, sy, ex, sy, 0.0f);
	RenderLine(sx, sy, sx, ey, 0.0f);
	__SetPackedDiffuseColor(dwDark);
	RenderLine(sx, ey, ex, ey, 0.0f);
	RenderLine(ex, sy, ex, ey, 0.0f);
}

void CPythonGraphic::RenderUpButton(float sx, float sy, float ex, float ey)   { __RenderButton(sx, sy, ex, ey, m_dwWhite, m_dwBlack); }
void CPythonGraphic::RenderDownButton(float sx, float sy, float ex, float ey) { __RenderButton(sx, sy, ex, ey, m_dwBlack, m_dwWhite); }

void CPythonGraphic::PushMatrix()
{
	std::vector<SMatrix>* pvec = ms_pvecMatrixStack;
	if (!pvec || pvec->empty())
		return;
	// The new top starts as a duplicate, so changes to it are undone by PopMatrix.
	const SMatrix c_kTop = pvec->back();
	pvec->push_back(c_kTop);
}

void CPythonGraphic::PopMatrix()
{
	std::vector<SMatrix>* pvec = ms_pvecMatrixStack;
	// The bottom matrix stays, because PushMatrix and RotateMatrixStack do nothing on an empty
	// stack.
	if (pvec && pvec->size() >= 2)
		pvec->pop_back();
}

void CPythonGraphic::RotateMatrixStack(float fDeg, float ax, float ay, float az)
{
	std::vector<SMatrix>* pvec = ms_pvecMatrixStack;
	if (!pvec || pvec->empty())
		return;
	SMatrix kRotation;
	MatrixRotationAxis(&kRotation, SVector3{ax, ay, az}, fDeg * c_fDegToRad);
	// The product is written over its own left factor, so the multiplication reads from a copy.
	const SMatrix c_kTop = pvec->back();
	MatrixMultiply(&pvec->back(), c_kTop, kRotation);
}

void SetIdentityWorldTransform()
{
	// Does nothing while the state manager does not exist.
	if (!CStateManager::IsInstance())
		return;
	const SMatrix c_kIdentity;
	STATEMANAGER.SetTransform(D3DTS_WORLD, &c_kIdentity);
}
