/*
 * Copies one rectangle of a CPU pixel bitmap into a texture and draws that texture as a screen
 * quad. Create must succeed first; InvalidateRect then carries changed bitmap pixels over, and
 * Render draws what was last copied, cut to the clip rectangle if one is set. Create switches
 * clipping off, so SetClipRect belongs after it.
 */
#include "graphics/BlockTexture.h"

#include "base/Debug.h"
#include "graphics/ImageQuad.h"
#include "render_bridge/BgfxTexture.h"

#include <algorithm>

bool CBlockTexture::Create(const SPixelView* c_pkBitmap, const SBlockRect& c_rkRect, uint32_t uTextureWidth, uint32_t uTextureHeight)
{
	if (!m_kTexture.CreateLockable(uTextureWidth, uTextureHeight, CGraphicImageTexture::D3DFMT_A8R8G8B8, 0))
	{
		Tracef("Failed to create block texture %u, %u\n", uTextureWidth, uTextureHeight);
		return false;
	}
	// Only the pointer is kept: the view and its pixels must still exist whenever InvalidateRect
	// runs.
	m_c_pkBitmap     = c_pkBitmap;
	m_kRect          = c_rkRect;
	m_uTextureWidth  = uTextureWidth;
	m_uTextureHeight = uTextureHeight;
	m_bClipEnable    = false;
	return true;
}

void CBlockTexture::SetClipRect(const SBlockRect& c_rkRect)
{
	m_bClipEnable = true;
	m_kClipRect   = c_rkRect;
}

void CBlockTexture::InvalidateRect(const SBlockRect& r)
{
	const SBlockRect& B = m_kRect;
	if (r.iRight < B.iLeft || B.iRight < r.iLeft || r.iBottom < B.iTop || B.iBottom < r.iTop)
	{
		Tracef("InvalidateRect() - Strange rect");
		return;
	}
	// From bitmap to block coordinates: for a block spanning 256 to 512 in x, a rectangle from 300
	// to 600 becomes 44 to 256.
	SBgfxRect kPart;
	kPart.iLeft   = std::max(0, r.iLeft - B.iLeft);
	kPart.iTop    = std::max(0, r.iTop - B.iTop);
	kPart.iRight  = std::min(r.iRight, B.iRight) - B.iLeft;
	kPart.iBottom = std::min(r.iBottom, B.iBottom) - B.iTop;
	int32_t iPitch = 0;
	void*   pvBits = nullptr;
	if (!m_c_pkBitmap || !m_c_pkBitmap->c_pdwPixels || !m_kTexture.Lock(&iPitch, &pvBits, 0, &kPart))
	{
		Tracef("InvalidateRect() - Failed to LockRect");
		return;
	}
	const SPixelView& v = *m_c_pkBitmap;
	for (int32_t y = kPart.iTop; y < kPart.iBottom; ++y)
	{
		// The locked pointer addresses the part's own top-left pixel, hence the subtraction; the
		// pitch is in bytes.
		uint32_t* pdwRow = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pvBits) + size_t(y - kPart.iTop) * size_t(iPitch));
		const int32_t c_iSrcY = B.iTop + y;
		for (int32_t x = kPart.iLeft; x < kPart.iRight; ++x)
		{
			const int32_t c_iSrcX = B.iLeft + x;
			uint32_t dw = 0;
			// A block may overhang the bitmap; pixels beyond its edges are written as 0.
			if (c_iSrcX >= 0 && c_iSrcY >= 0 && c_iSrcX < v.iWidth && c_iSrcY < v.iHeight)
				dw = v.c_pdwPixels[size_t(c_iSrcY) * size_t(v.iWidth) + size_t(c_iSrcX)];
			// Zero is the transparent value, so opaque black needs some bit set, as in 0xFF000000.
			pdwRow[x - kPart.iLeft] = dw ? (dw | 0xFF000000u) : 0;
		}
	}
	m_kTexture.Unlock(0);
}

void CBlockTexture::Render(int32_t x, int32_t y)
{
	float fLeft = float(x + m_kRect.iLeft), fTop = float(y + m_kRect.iTop);
	float fRight = fLeft + float(m_uTextureWidth), fBottom = fTop + float(m_uTextureHeight);
	float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
	if (m_bClipEnable)
	{
		const SBlockRect& C = m_kClipRect;
		if (float(C.iRight) < fLeft || fRight < float(C.iLeft) || float(C.iBottom) < fTop || fBottom < float(C.iTop))
			return;
		const float c_fW = float(m_uTextureWidth), c_fH = float(m_uTextureHeight);
		// Each cut edge moves its texture coordinate in proportion. A 256 wide quad at 100 with
		// the clip's left at 164 starts at u0 = 64 / 256 = 0.25.
		if (fLeft < float(C.iLeft))
		{
			u0 = (float(C.iLeft) - fLeft) / c_fW;
			fLeft = float(C.iLeft);
		}
		if (float(C.iRight) < fRight)
		{
			u1 = 1.0f - (fRight - float(C.iRight)) / c_fW;
			fRight = float(C.iRight);
		}
		if (fTop < float(C.iTop))
		{
			v0 = (float(C.iTop) - fTop) / c_fH;
			fTop = float(C.iTop);
		}
		if (float(C.iBottom) < fBottom)
		{
			v1 = 1.0f - (fBottom - float(C.iBottom)) / c_fH;
			fBottom = float(C.iBottom);
		}
	}
	// The half-pixel shift lines texels up with pixel centres under Direct3D 9 rules.
	const SPDTVertex c_akVertices[4] = {
		{fLeft - 0.5f, fTop - 0.5f, 0.0f, 0xFFFFFFFF, u0, v0},
		{fRight - 0.5f, fTop - 0.5f, 0.0f, 0xFFFFFFFF, u1, v0},
		{fLeft - 0.5f, fBottom - 0.5f, 0.0f, 0xFFFFFFFF, u0, v1},
		{fRight - 0.5f, fBottom - 0.5f, 0.0f, 0xFFFFFFFF, u1, v1},
	};
	DrawImageQuad(&m_kTexture, c_akVertices);
}
