/*
 * Cuts one bitmap into a grid of block textures, so that drawing, clipping and refreshing become
 * loops over the blocks. Pixels are written to the bitmap first and reach the textures through
 * Invalidate.
 */
#include "graphics/DibBar.h"

#include "base/Debug.h"

#include <algorithm>

namespace
{
	// The smallest power of two not below the remainder; 0 for none.
	uint32_t TextureSide(int32_t iRemainder)
	{
		if (iRemainder <= 0)
			return 0;
		uint32_t u = 1;
		while (u < uint32_t(iRemainder))
			u <<= 1;
		// A remainder of 44 gives 64, and one of exactly 64 stays 64.
		return u;
	}
}

void CDibBar::__Destroy()
{
	m_vecBlocks.clear();
	m_kDib.Destroy();
	m_iWidth = m_iHeight = 0;
}

void CDibBar::__AddBlock(int32_t iLeft, int32_t iTop, int32_t iWidth, int32_t iHeight, uint32_t uTextureWidth, uint32_t uTextureHeight)
{
	// A side that divides evenly by 256 leaves a remainder of 0 and so a texture side of 0, which
	// drops the empty edge block here.
	if (uTextureWidth == 0 || uTextureHeight == 0)
		return;
	auto pkBlock = std::make_unique<CBlockTexture>();
	if (pkBlock->Create(m_kDib.GetView(), {iLeft, iTop, iLeft + iWidth, iTop + iHeight}, uTextureWidth, uTextureHeight))
		m_vecBlocks.push_back(std::move(pkBlock));
}

bool CDibBar::Create(int32_t iWidth, int32_t iHeight)
{
	__Destroy();
	if (!m_kDib.Create(iWidth, iHeight))
	{
		Tracef(" Failed to create CDibBar\n");
		return false;
	}
	m_iWidth  = iWidth;
	m_iHeight = iHeight;
	// For 600 x 300 this gives 2 columns with 88 left and 1 row with 44 left: two full blocks, an
	// 88 x 256 one on a 128 wide texture, two of 256 x 44, and an 88 x 44 corner on 128 x 64.
	const int32_t c_iColumns = iWidth / BLOCK_SIZE, c_iRestX = iWidth % BLOCK_SIZE;
	const int32_t c_iRows    = iHeight / BLOCK_SIZE, c_iRestY = iHeight % BLOCK_SIZE;
	for (int32_t y = 0; y < c_iRows; ++y)
	{
		for (int32_t x = 0; x < c_iColumns; ++x)
			__AddBlock(x * BLOCK_SIZE, y * BLOCK_SIZE, BLOCK_SIZE, BLOCK_SIZE, BLOCK_SIZE, BLOCK_SIZE);
		__AddBlock(c_iColumns * BLOCK_SIZE, y * BLOCK_SIZE, c_iRestX, BLOCK_SIZE, TextureSide(c_iRestX), BLOCK_SIZE);
	}
	for (int32_t x = 0; x < c_iColumns; ++x)
		__AddBlock(x * BLOCK_SIZE, c_iRows * BLOCK_SIZE, BLOCK_SIZE, c_iRestY, BLOCK_SIZE, TextureSide(c_iRestY));
	__AddBlock(c_iColumns * BLOCK_SIZE, c_iRows * BLOCK_SIZE, c_iRestX, c_iRestY, TextureSide(c_iRestX), TextureSide(c_iRestY));
	// Called last, so an override finds the bitmap, the size and the blocks in place.
	OnCreate();
	return true;
}

void CDibBar::Invalidate()
{
	for (auto& rpkBlock : m_vecBlocks)
		rpkBlock->InvalidateRect({0, 0, m_iWidth, m_iHeight});
}

void CDibBar::Render(int32_t x, int32_t y)
{
	for (auto& rpkBlock : m_vecBlocks)
		rpkBlock->Render(x, y);
}

void CDibBar::SetClipRect(const SBlockRect& c_rkRect)
{
	for (auto& rpkBlock : m_vecBlocks)
		rpkBlock->SetClipRect(c_rkRect);
}

void CDibBar::ClearBar()
{
	if (uint32_t* pdwBits = m_kDib.GetPointer())
		std::fill(pdwBits, pdwBits + size_t(m_iWidth) * size_t(m_iHeight), 0u);
	Invalidate();
}
