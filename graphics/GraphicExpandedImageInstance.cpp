/*
 * Draws one image as a textured quad with scale, rotation, an adjustable drawn rectangle and a
 * blend mode. The setters store values; OnRender turns them into four corners and texture
 * coordinates, then hands the quad to the board batch or draws it at once under changed render
 * states. Instances come from a shared pool through New and go back through Delete, and Initialize
 * gives the neutral state for both construction and Destroy.
 */
#include "graphics/GraphicExpandedImageInstance.h"

#include "base/CRC32.h"
#include "graphics/BoardBatch.h"
#include "graphics/GraphicImage.h"
#include "graphics/StateSaveGuard.h"

#include <cmath>
#include <limits>

int32_t ClampedFractionToPixels(float fFraction, int32_t iSize)
{
	// Computed in double, which holds both int32 limits exactly. Converting NaN or an out-of-range
	// value to int is undefined, so those cases leave before the cast. Example: 0.5 of 33 is 16.5
	// and gives 16; -0.25 of 10 gives -2.
	const double c_d = double(fFraction) * double(iSize);
	if (std::isnan(c_d))
		return 0;
	if (c_d >= double(std::numeric_limits<int32_t>::max()))
		return std::numeric_limits<int32_t>::max();
	if (c_d <= double(std::numeric_limits<int32_t>::min()))
		return std::numeric_limits<int32_t>::min();
	return int32_t(c_d);
}

CGraphicExpandedImageInstance::CGraphicExpandedImageInstance() { Initialize(); }

uint32_t CGraphicExpandedImageInstance::Type()
{
	static const uint32_t s_dwType = GetStringCRC32("CGraphicExpandedImageInstance");
	return s_dwType;
}

CDynamicPool<CGraphicExpandedImageInstance>& CGraphicExpandedImageInstance::GetPool()
{
	static CDynamicPool<CGraphicExpandedImageInstance> s_kPool;
	return s_kPool;
}

CGraphicExpandedImageInstance* CGraphicExpandedImageInstance::New() { return GetPool().Alloc(); }

void CGraphicExpandedImageInstance::Delete(CGraphicExpandedImageInstance* pkInstance)
{
	if (!pkInstance)
		return;
	// Reset before the return to the pool, so the settings of this use do not stay on the pooled
	// object.
	pkInstance->Destroy();
	GetPool().Free(pkInstance);
}

void CGraphicExpandedImageInstance::DestroyPool() { GetPool().Destroy(); }

void CGraphicExpandedImageInstance::Destroy()
{
	CGraphicImageInstance::Destroy();
	Initialize();
}

void CGraphicExpandedImageInstance::Initialize()
{
	m_fScaleX = m_fScaleY = 1.0f;
	m_fOriginX = m_fOriginY = 0.0f;
	m_fRotation = 0.0f;
	m_iRenderLeft = m_iRenderTop = m_iRenderRight = m_iRenderBottom = 0;
	m_iRenderingMode = 0;
}

void CGraphicExpandedImageInstance::SetRenderingRect(float fLeft, float fTop, float fRight, float fBottom)
{
	if (__IsImageEmpty())
		return;
	const int32_t c_iW = m_pkImage->GetWidth(), c_iH = m_pkImage->GetHeight();
	m_iRenderLeft   = ClampedFractionToPixels(fLeft, c_iW);
	m_iRenderTop    = ClampedFractionToPixels(fTop, c_iH);
	m_iRenderRight  = ClampedFractionToPixels(fRight, c_iW);
	m_iRenderBottom = ClampedFractionToPixels(fBottom, c_iH);
}

void CGraphicExpandedImageInstance::OnSetImage()
{
	if (__IsImageEmpty())
		return;
	// The origin defaults to the image centre, so at scale 1 a turned image keeps the centre it
	// has unturned. Setting an image replaces an origin given earlier.
	m_fOriginX = float(m_pkImage->GetWidth()) * 0.5f;
	m_fOriginY = float(m_pkImage->GetHeight()) * 0.5f;
}

bool CGraphicExpandedImageInstance::OnIsType(uint32_t dwType) const
{
	return dwType == Type() || CGraphicImageInstance::OnIsType(dwType);
}

void CGraphicExpandedImageInstance::OnRender()
{
	CGraphicImageTexture* pkTexture = m_pkImage->GetTexturePointer();
	const SImageRect&     r         = m_pkImage->GetRect();
	const float c_fTW = float(pkTexture->GetImageDescWidth()), c_fTH = float(pkTexture->GetImageDescHeight());
	if (c_fTW <= 0.0f || c_fTH <= 0.0f)
		return;
	// A positive edge value widens the sampled area and a negative one crops it: on a texture 64
	// wide with the image at 0..32, a right value of -16 gives u1 = 16 / 64 = 0.25.
	const float u0 = float(r.iLeft - m_iRenderLeft) / c_fTW, u1 = float(r.iRight + m_iRenderRight) / c_fTW;
	const float v0 = float(r.iTop - m_iRenderTop) / c_fTH, v1 = float(r.iBottom + m_iRenderBottom) / c_fTH;
	const float c_fW = float(m_pkImage->GetWidth()), c_fH = float(m_pkImage->GetHeight());
	// One negative scale reverses the winding of the corners, which matters for culling; two make
	// a half turn and keep it.
	const bool  c_bMirrored = (m_fScaleX > 0.0f && m_fScaleY < 0.0f) || (m_fScaleX < 0.0f && m_fScaleY > 0.0f);

	float ax[4], ay[4];
	if (m_fRotation != 0.0f)
	{
		// The corners are turned about the quad's own centre, which then lands on position plus
		// origin.
		const float hw = c_fW * 0.5f * m_fScaleX, hh = c_fH * 0.5f * m_fScaleY;
		const float a = m_fRotation * 0.017453292f, c = std::cos(a), s = std::sin(a);
		const float cx[4] = {-hw, hw, -hw, hw}, cy[4] = {-hh, -hh, hh, hh};
		for (int i = 0; i < 4; ++i)
		{
			ax[i] = cx[i] * c - cy[i] * s + m_fX - 0.5f + m_fOriginX;
			ay[i] = cx[i] * s + cy[i] * c + m_fY - 0.5f + m_fOriginY;
		}
	}
	else
	{
		const float l = m_fX - 0.5f - float(m_iRenderLeft), t = m_fY - 0.5f - float(m_iRenderTop);
		const float rr = m_fX - 0.5f + c_fW * m_fScaleX + float(m_iRenderRight);
		const float b = m_fY - 0.5f + c_fH * m_fScaleY + float(m_iRenderBottom);
		ax[0] = l; ay[0] = t;
		ax[1] = rr; ay[1] = t;
		ax[2] = l; ay[2] = b;
		ax[3] = rr; ay[3] = b;
	}
	const uint32_t c_dwColor = __GetPackedColor();
	SPDTVertex akCorners[4] = {
		{ax[0], ay[0], 0.0f, c_dwColor, u0, v0},
		{ax[1], ay[1], 0.0f, c_dwColor, u1, v0},
		{ax[2], ay[2], 0.0f, c_dwColor, u0, v1},
		{ax[3], ay[3], 0.0f, c_dwColor, u1, v1},
	};
	// A batched quad brings no blend or cull change of its own, so only normal blending with
	// unreversed winding qualifies. Rotation is no obstacle, as it is already in the corners.
	if (m_iRenderingMode == RENDERING_MODE_NORMAL && !c_bMirrored && IsBoardImageBatchActive())
	{
		RenderImageQuad(pkTexture, akCorners, true);
		return;
	}
	// Drawn at once, so it must not end up under images batched before it (a slot's activation
	// glow over the slot's base image in a board).
	FlushBoardImagesBeforeDirectDraw(akCorners);
	if (c_bMirrored && m_fRotation == 0.0f)
		STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
	CStateSaveGuard kStates;
	if (m_iRenderingMode == 1 || m_iRenderingMode == 2)
	{
		// Source times (1 - destination) plus destination: 0.5 over 0.5 gives 0.75.
		kStates.SaveRenderStates({{D3DRS_SRCBLEND, D3DBLEND_INVDESTCOLOR}, {D3DRS_DESTBLEND, D3DBLEND_ONE}});
	}
	else if (m_iRenderingMode == RENDERING_MODE_MODULATE)
	{
		// Destination times source: white leaves the background as it is, 0.5 over 0.5 gives 0.25.
		kStates.SaveRenderStates({{D3DRS_SRCBLEND, D3DBLEND_ZERO}, {D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR}});
	}
	RenderImageQuad(pkTexture, akCorners, false);
	kStates.Restore();
	STATEMANAGER.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
}
