/*
 * Keeps a pixel vector and a view that points into it: both are replaced or dropped together, so
 * the view never outlives its memory.
 */
#include "graphics/GraphicDib.h"

bool CGraphicDib::Create(int32_t iWidth, int32_t iHeight)
{
	Destroy();
	if (iWidth < 1 || iHeight < 1 || iWidth > MAX_SIDE || iHeight > MAX_SIDE)
		return false;
	m_vecBits.assign(size_t(iWidth) * size_t(iHeight), 0u);
	m_kView       = {m_vecBits.data(), iWidth, iHeight};
	m_dwTextColor = 0x00FFFFFFu;
	return true;
}

void CGraphicDib::Destroy()
{
	std::vector<uint32_t>().swap(m_vecBits);
	m_kView       = {};
	m_dwTextColor = 0x00FFFFFFu;
}
