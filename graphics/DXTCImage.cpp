/*
 * Turns a DDS header into the format, size and level offsets of a block-compressed texture.
 * LoadHeaderFromMemory has to succeed before the getters mean anything, since they only read the
 * fields it fills.
 */
#include "graphics/DXTCImage.h"

#include "base/ImageFile.h"

#include <algorithm>
#include <cstring>

int CDXTCImage::DecodePixelFormat(uint32_t dwFourCC)
{
	if (dwFourCC == 0)
		return FORMAT_UNCOMPRESSED;
	// The index doubles as the EFormatType value: the digit 3 matches DXT3 and returns 3, which is
	// FORMAT_DXT3.
	for (int i = 1; i <= 5; ++i)
		if (dwFourCC == MakeFourCC('D', 'X', 'T', char('0' + i)))
			return i;
	return FORMAT_OTHER;
}

bool CDXTCImage::LoadHeaderFromMemory(const void* c_pvData, size_t uSize)
{
	SDDSHeader kDDS;
	if (!ReadDDSHeader(c_pvData, uSize, &kDDS))
		return false;
	m_iFormatType = DecodePixelFormat(kDDS.dwFourCC);
	if (m_iFormatType != FORMAT_DXT1 && m_iFormatType != FORMAT_DXT3 && m_iFormatType != FORMAT_DXT5)
		return false;
	m_uWidth       = kDDS.uWidth;
	m_uHeight      = kDDS.uHeight;
	m_dwFlags      = kDDS.dwFlags;
	m_dwLinearSize = kDDS.dwLinearSize;
	// A count of 0 becomes 1 and one above 12 becomes 12, which keeps the offset loop inside its
	// array.
	m_uLevelCount  = std::clamp<uint32_t>(kDDS.uMips, 1, MAX_LEVELS);
	m_qwDataSize   = uSize;

	std::fill(std::begin(m_qwLevelOffset), std::end(m_qwLevelOffset), 0);
	m_qwLevelOffset[0] = HEADER_SIZE;
	// With a pitch, or without a mip count, only level 0 gets an offset; the others stay 0.
	if ((m_dwFlags & DDSD_PITCH) || !(m_dwFlags & DDSD_MIPMAPCOUNT))
		return true;
	uint64_t qwLevelSize = m_dwLinearSize;
	for (uint32_t i = 1; i < m_uLevelCount; ++i)
	{
		m_qwLevelOffset[i] = m_qwLevelOffset[i - 1] + qwLevelSize;
		qwLevelSize /= 4;
	}
	return true;
}

uint32_t CDXTCImage::GetFourCC() const
{
	if (m_iFormatType == FORMAT_DXT5)
		return FOURCC_DXT5;
	if (m_iFormatType == FORMAT_DXT3)
		return FOURCC_DXT3;
	return FOURCC_DXT1;
}

bool CDXTCImage::HasTextureSize() const
{
	return m_uWidth >= 1 && m_uHeight >= 1 && m_uWidth <= IMAGE_MAX_PICTURE_SIDE && m_uHeight <= IMAGE_MAX_PICTURE_SIDE;
}

uint32_t CDXTCImage::GetTextureLevelCount() const { return (m_dwFlags & DDSD_MIPMAPCOUNT) ? m_uLevelCount : 1; }
