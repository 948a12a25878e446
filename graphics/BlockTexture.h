#pragma once
// One block of a CPU bitmap of 32-bit pixels shown through a lockable texture: the text bars'
// bitmaps are cut into such blocks. The bitmap is not owned.
#include "graphics/GraphicBase.h"
#include "graphics/GraphicImageTexture.h"

#include <cstdint>

// A view of 32-bit pixels, rows iWidth words apart, top row first.
struct SPixelView
{
	const uint32_t* c_pdwPixels = nullptr;
	int32_t         iWidth      = 0;
	int32_t         iHeight     = 0;
};

struct SBlockRect
{
	int32_t iLeft = 0, iTop = 0, iRight = 0, iBottom = 0;
};

class CBlockTexture : public CGraphicBase
{
public:
	CBlockTexture() = default;
	~CBlockTexture() override = default;

	// A lockable A8R8G8B8 texture of the given size with its full chain; false when it cannot be made.
	bool Create(const SPixelView* c_pkBitmap, const SBlockRect& c_rkRect, uint32_t uTextureWidth, uint32_t uTextureHeight);
	void SetClipRect(const SBlockRect& c_rkRect);
	// Copies the part of the rectangle inside the block; non-zero pixels get alpha 255.
	void InvalidateRect(const SBlockRect& c_rkRect);
	void Render(int32_t x, int32_t y);	// top-left at (x + block left, y + block top)

	const CGraphicImageTexture& GetTexture() const { return m_kTexture; }
	const SBlockRect&           GetRect() const    { return m_kRect; }
	uint32_t GetTextureWidth() const  { return m_uTextureWidth; }
	uint32_t GetTextureHeight() const { return m_uTextureHeight; }

private:
	const SPixelView*    m_c_pkBitmap = nullptr;
	SBlockRect           m_kRect;
	SBlockRect           m_kClipRect;
	bool                 m_bClipEnable    = false;
	uint32_t             m_uTextureWidth  = 0;
	uint32_t             m_uTextureHeight = 0;
	CGraphicImageTexture m_kTexture;
};
