#pragma once
// A bitmap shown as square blocks of at most 256 x 256 pixels, each backed by a lockable
// texture; the blocks are refreshed from the bitmap by Invalidate. Main thread only.
#include "graphics/BlockTexture.h"
#include "graphics/GraphicDib.h"

#include <memory>
#include <vector>

class CDibBar
{
public:
	enum { BLOCK_SIZE = 256 };

	CDibBar() = default;
	virtual ~CDibBar() { __Destroy(); }
	CDibBar(const CDibBar&)            = delete;
	CDibBar& operator=(const CDibBar&) = delete;

	// The bitmap and its blocks (full rows, the remainder row, the corner); false, with " Failed
	// to create CDibBar" in the log, when the bitmap cannot be made (a side outside 1..4096). A
	// block whose texture cannot be made is left out.
	bool Create(int32_t iWidth, int32_t iHeight);
	void Invalidate();					// the whole bitmap into every block
	void Render(int32_t x, int32_t y);	// every block at its place plus (x, y)
	void SetClipRect(const SBlockRect& c_rkRect);	// a screen rectangle, from now on
	void ClearBar();					// all pixels 0, then Invalidate

	CGraphicDib&         GetDib()             { return m_kDib; }
	size_t               GetBlockCount() const { return m_vecBlocks.size(); }
	const CBlockTexture& GetBlock(size_t u) const { return *m_vecBlocks[u]; }
	int32_t GetWidth() const  { return m_iWidth; }
	int32_t GetHeight() const { return m_iHeight; }

protected:
	virtual void OnCreate() {}

	CGraphicDib m_kDib;

private:
	void __Destroy();
	void __AddBlock(int32_t iLeft, int32_t iTop, int32_t iWidth, int32_t iHeight, uint32_t uTextureWidth, uint32_t uTextureHeight);

	std::vector<std::unique_ptr<CBlockTexture>> m_vecBlocks;
	int32_t m_iWidth = 0, m_iHeight = 0;
};
