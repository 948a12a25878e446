/*
 * Lays one blended, single-coloured quad over the whole screen area. CScreenFilter::Render checks
 * its enable flag and blend pair, then passes its colour to DrawWorldScreenBar, which does the
 * drawing. That function sets up its own projection and states, draws the quad and puts back what
 * it changed, so it can run between other draws.
 */
#include "world/ScreenFilter.h"

#include "graphics/StateManager.h"
#include "graphics/StateSaveGuard.h"

namespace
{
	// Maps 0..1 to 0..255 with rounding, so 0.5 gives 128. NaN fails the first test and becomes 0.
	uint32_t Channel(float f)
	{
		if (!(f > 0.0f))
			return 0;
		if (f >= 1.0f)
			return 255;
		return uint32_t(f * 255.0f + 0.5f);
	}

	bool IsKnownBlend(uint32_t dw) { return dw >= D3DBLEND_ZERO && dw <= D3DBLEND_INVBLENDFACTOR; }
}

void DrawWorldScreenBar(const float c_afColor[4], uint32_t dwSrcBlend, uint32_t dwDestBlend)
{
	if (!CStateManager::IsInstance() || CGraphicBase::ms_iWidth <= 0 || CGraphicBase::ms_iHeight <= 0)
		return;
	// A bar blended by its own alpha that rounds to 0 leaves every pixel as it is: not filled.
	if (dwSrcBlend == D3DBLEND_SRCALPHA && dwDestBlend == D3DBLEND_INVSRCALPHA && Channel(c_afColor[3]) == 0)
		return;
	CStateManager& sm = STATEMANAGER;
	const float c_fWidth = float(CGraphicBase::ms_iWidth), c_fHeight = float(CGraphicBase::ms_iHeight);
	CWorldScreenDrawScope kScope;
	CStateSaveGuard kStates;
	kStates.SaveRenderStates({{D3DRS_LIGHTING, 0}, {D3DRS_ZENABLE, 0}, {D3DRS_ZWRITEENABLE, 0}, {D3DRS_CULLMODE, D3DCULL_NONE},
	                          {D3DRS_ALPHATESTENABLE, 0}, {D3DRS_FOGENABLE, 0}, {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, dwSrcBlend},
	                          {D3DRS_DESTBLEND, dwDestBlend}});
	kStates.SaveTextureStageStates(0, {{D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {D3DTSS_COLORARG1, D3DTA_DIFFUSE},
	                                   {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {D3DTSS_ALPHAARG1, D3DTA_DIFFUSE}});
	kStates.SaveTextureStageStates(1, {{D3DTSS_COLOROP, D3DTOP_DISABLE}, {D3DTSS_ALPHAOP, D3DTOP_DISABLE}});
	SMatrix kOrtho;
	// Top is 0 and bottom is the height, so y grows downwards and vertex positions are plain
	// pixels.
	MatrixOrthoOffCenter(&kOrtho, 0.0f, c_fWidth, c_fHeight, 0.0f, -1.0f, 1.0f);
	const SMatrix c_kIdentity;
	kStates.SaveTransform(D3DTS_PROJECTION, &kOrtho);
	kStates.SaveTransform(D3DTS_VIEW, &c_kIdentity);
	kStates.SaveTransform(D3DTS_WORLD, &c_kIdentity);
	// The vertex format and both textures are remembered by hand and put back after the draw.
	uint32_t dwFVF = 0;
	sm.GetFVF(&dwFVF);
	SBgfxTexture* pkTexture0 = sm.GetTexture(0);
	SBgfxTexture* pkTexture1 = sm.GetTexture(1);

	// The array is ordered red, green, blue, alpha but packed with alpha on top: {1, 0, 0, 0.5}
	// becomes 0x80FF0000.
	const uint32_t c_dwColor = Channel(c_afColor[3]) << 24 | Channel(c_afColor[0]) << 16 | Channel(c_afColor[1]) << 8 | Channel(c_afColor[2]);
	// Corners half a pixel up and left, as every screen-space draw here: pixel centres lie on whole
	// coordinates, so the quad covers the first row and column too.
	const float l = -0.5f, t = -0.5f, r = c_fWidth - 0.5f, b = c_fHeight - 0.5f;
	const SPDTVertex c_akCorners[4] = {{l, t, 0.0f, c_dwColor, 0.0f, 0.0f},
	                                   {l, b, 0.0f, c_dwColor, 0.0f, 1.0f},
	                                   {r, t, 0.0f, c_dwColor, 1.0f, 0.0f},
	                                   {r, b, 0.0f, c_dwColor, 1.0f, 1.0f}};
	sm.SetTexture(0, nullptr);
	sm.SetTexture(1, nullptr);
	sm.SetFVF(PDT_FVF);
	// If the vertices cannot be supplied only the draw is skipped; the lines below still restore
	// the state.
	if (SetPDTStream(c_akCorners, 4))
		sm.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
	sm.SetTexture(0, pkTexture0);
	sm.SetTexture(1, pkTexture1);
	sm.SetFVF(dwFVF);
}

void CScreenFilter::Render() const
{
	if (!m_bEnable)
		return;
	// The factors are replaced as a pair, so one unknown value cannot be combined with a
	// configured one.
	const bool c_bKnown = IsKnownBlend(m_bySrcType) && IsKnownBlend(m_byDestType);
	DrawWorldScreenBar(m_afColor, c_bKnown ? m_bySrcType : uint32_t(D3DBLEND_SRCALPHA), c_bKnown ? m_byDestType : uint32_t(D3DBLEND_INVSRCALPHA));
}
