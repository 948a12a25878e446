#pragma once
// An off-screen bitmap of 32-bit pixels, top row first, each pixel 0x00RRGGBB as a memory word
// (the byte order of a 32-bit device-independent bitmap), with the text colour its writers use.
// There is no device context on this platform: text is drawn into the bits by CTextBar.
#include "graphics/BlockTexture.h"

#include <cstdint>
#include <vector>

class CGraphicDib
{
public:
	enum { MAX_SIDE = 4096 };

	CGraphicDib() = default;
	virtual ~CGraphicDib() { Destroy(); }

	// Replaces the bitmap by a black one of that size with white text; false (and empty) when
	// either side is outside 1..MAX_SIDE.
	bool Create(int32_t iWidth, int32_t iHeight);
	void Destroy();

	uint32_t*         GetPointer()       { return m_vecBits.empty() ? nullptr : m_vecBits.data(); }
	const SPixelView* GetView() const    { return &m_kView; }
	int32_t           GetWidth() const   { return m_kView.iWidth; }
	int32_t           GetHeight() const  { return m_kView.iHeight; }
	uint32_t          GetTextColor() const { return m_dwTextColor; }	// GDI order: r + 256 g + 65536 b
	void              SetTextColor(uint32_t dwColor) { m_dwTextColor = dwColor & 0x00FFFFFFu; }

private:
	std::vector<uint32_t> m_vecBits;
	SPixelView            m_kView;
	uint32_t              m_dwTextColor = 0x00FFFFFFu;
};
