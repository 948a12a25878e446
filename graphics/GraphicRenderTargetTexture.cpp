/*
 * Owns an off-screen frame buffer, makes it the bridge's current target on request and draws it as
 * a screen quad. Create stores the size and formats, which lets SetRenderTarget rebuild a released
 * buffer through Restore. m_bPushed pairs each push with one pop, and releasing pops first.
 */
#include "graphics/GraphicRenderTargetTexture.h"

#include "graphics/ImageQuad.h"
#include "render_bridge/BgfxBridge.h"
#include "render_bridge/BgfxTexture.h"

CGraphicRenderTargetTexture::~CGraphicRenderTargetTexture() { ReleaseTextures(); }

bool CGraphicRenderTargetTexture::Create(int32_t iWidth, int32_t iHeight, int32_t iColorFormat, int32_t iDepthFormat)
{
	Reset();
	if (iWidth < 1 || iHeight < 1 || iWidth > MAX_SIDE || iHeight > MAX_SIDE)
		return false;
	// Stored before the buffer is made, so Restore has a size to work with even if the bridge
	// fails now.
	m_iWidth  = iWidth;
	m_iHeight = iHeight;
	if (!CreateRenderTexture(iWidth, iHeight, iColorFormat))
		return false;
	return CreateDepthTexture(iWidth, iHeight, iDepthFormat);
}

bool CGraphicRenderTargetTexture::CreateRenderTexture(int32_t iWidth, int32_t iHeight, int32_t iColorFormat)
{
	m_iColorFormat = iColorFormat;
	DestroyDeviceObjects();
	m_pkTexture = Bgfx::CreateRenderTargetFrameBuffer(uint32_t(iWidth), uint32_t(iHeight), iColorFormat);
	m_bEmpty    = m_pkTexture == nullptr;
	return m_pkTexture != nullptr;
}

bool CGraphicRenderTargetTexture::CreateDepthTexture(int32_t, int32_t, int32_t iDepthFormat)
{
	// No separate depth surface is made, as the frame buffer brings its own; this records the
	// format and reports whether the buffer exists.
	m_iDepthFormat = iDepthFormat;
	return m_pkTexture != nullptr;
}

bool CGraphicRenderTargetTexture::Restore()
{
	if (m_iWidth < 1 || m_iHeight < 1)
		return false;
	return CreateRenderTexture(m_iWidth, m_iHeight, m_iColorFormat) && CreateDepthTexture(m_iWidth, m_iHeight, m_iDepthFormat);
}

void CGraphicRenderTargetTexture::Reset()
{
	CGraphicTexture::Destroy();
	ReleaseTextures();
	m_iColorFormat = 0;
}

void CGraphicRenderTargetTexture::ReleaseTextures()
{
	// The pop has to come before the buffer is destroyed, or the bridge would still have it as its
	// current target.
	ResetRenderTarget();
	DestroyDeviceObjects();
	m_bPushed     = false;
	m_kRenderRect = {};
}

bool CGraphicRenderTargetTexture::SetRenderTarget()
{
	// A repeated call does not push again, so a single ResetRenderTarget is enough to undo it.
	if (m_bPushed)
		return true;
	if (!m_pkTexture && !Restore())
		return false;
	m_bPushed = true;
	Bgfx::PushRenderTarget(m_pkTexture);
	return true;
}

void CGraphicRenderTargetTexture::ResetRenderTarget()
{
	if (!m_bPushed)
		return;
	m_bPushed = false;
	Bgfx::PopRenderTarget();
}

void CGraphicRenderTargetTexture::Render() const
{
	if (!m_pkTexture || m_iWidth <= 0 || m_iHeight <= 0)
		return;
	// The texture is drawn unscaled from its top left corner: a rectangle 128 wide on a 256 wide
	// texture gives u1 = 0.5. ReleaseTextures zeroes the rectangle, so it must be set again before
	// drawing.
	const SRenderTargetRect& r = m_kRenderRect;
	// The bridge already flips clip space while a target is pushed on a bottom-left-origin
	// back-end, so the texture reads upright with v running down.
	const float u1 = float(r.iRight - r.iLeft) / float(m_iWidth), v0 = 0.0f, v1 = float(r.iBottom - r.iTop) / float(m_iHeight);
	// The quad is shifted half a pixel left and up: edges 0 and 256 become -0.5 and 255.5.
	const float l = float(r.iLeft) - 0.5f, t = float(r.iTop) - 0.5f, rr = float(r.iRight) - 0.5f, b = float(r.iBottom) - 0.5f;
	const SPDTVertex c_akCorners[4] = {
		{l, t, 0.0f, 0xFFFFFFFF, 0.0f, v0},
		{rr, t, 0.0f, 0xFFFFFFFF, u1, v0},
		{l, b, 0.0f, 0xFFFFFFFF, 0.0f, v1},
		{rr, b, 0.0f, 0xFFFFFFFF, u1, v1},
	};
	DrawImageQuad(this, c_akCorners);
}
