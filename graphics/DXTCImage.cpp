#include "graphics/DXTCImage.h"

#include "base/ByteReader.h"
#include "base/ImageFile.h"

#include <algorithm>
#include <cstring>

namespace
{
	uint32_t U32At(const uint8_t* c_pby, size_t uSize, size_t uOffset)
	{
		uint32_t dw = 0;
		CByteReader kReader(c_pby, uSize);
		if (kReader.Skip(uOffset))
			kReader.ReadU32(&dw);
		return dw;
	}

	const uint8_t c_abyKTXIdentifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
}

int CDXTCImage::DecodePixelFormat(uint32_t dwFourCC)
{
	if (dwFourCC == 0)
		return FORMAT_UNCOMPRESSED;
	for (int i = 1; i <= 5; ++i)
		if (dwFourCC == MakeFourCC('D', 'X', 'T', char('0' + i)))
			return i;
	return FORMAT_OTHER;
}

bool CDXTCImage::LoadHeaderFromMemory(const void* c_pvData, size_t uSize)
{
	if (!c_pvData || uSize < HEADER_SIZE)
		return false;
	const uint8_t* c_pby = static_cast<const uint8_t*>(c_pvData);
	m_iFormatType = DecodePixelFormat(U32At(c_pby, uSize, 84));
	if (m_iFormatType != FORMAT_DXT1 && m_iFormatType != FORMAT_DXT3 && m_iFormatType != FORMAT_DXT5)
		return false;
	m_uWidth       = U32At(c_pby, uSize, 16);
	m_uHeight      = U32At(c_pby, uSize, 12);
	m_dwFlags      = U32At(c_pby, uSize, 8);
	m_dwLinearSize = U32At(c_pby, uSize, 20);
	m_uLevelCount  = std::clamp<uint32_t>(U32At(c_pby, uSize, 28), 1, MAX_LEVELS);
	m_qwDataSize   = uSize;

	std::fill(std::begin(m_qwLevelOffset), std::end(m_qwLevelOffset), 0);
	m_qwLevelOffset[0] = HEADER_SIZE;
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

bool IsKTXFile(const void* c_pvData, size_t uSize)
{
	return c_pvData && uSize >= 64 && std::memcmp(c_pvData, c_abyKTXIdentifier, sizeof(c_abyKTXIdentifier)) == 0;
}

EKTXResult ReadKTX(const void* c_pvData, size_t uSize, SKTXInfo* pkOut)
{
	if (!IsKTXFile(c_pvData, uSize) || !pkOut)
		return KTX_NOT_KTX;
	const uint8_t* c_pby = static_cast<const uint8_t*>(c_pvData);
	SKTXInfo k;
	k.dwInternalFormat = U32At(c_pby, uSize, 28);
	switch (k.dwInternalFormat)
	{
		case 0x9274: case 0x9275: k.dwFourCC = FOURCC_ETC2; k.uBlockBytes = 8; break;
		case 0x93B0: case 0x93D0: k.dwFourCC = FOURCC_AS44; k.uBlockBytes = 16; break;
		default: *pkOut = k; return KTX_BAD_FORMAT;
	}
	k.uWidth  = U32At(c_pby, uSize, 36);
	k.uHeight = U32At(c_pby, uSize, 40);
	const uint32_t c_uKeyValueBytes = U32At(c_pby, uSize, 60);
	if (U32At(c_pby, uSize, 12) != 0x04030201 || U32At(c_pby, uSize, 44) > 1 || U32At(c_pby, uSize, 48) > 1 ||
	    U32At(c_pby, uSize, 52) != 1 || k.uWidth == 0 || k.uHeight == 0 || k.uWidth > IMAGE_MAX_PICTURE_SIDE ||
	    k.uHeight > IMAGE_MAX_PICTURE_SIDE || uint64_t(c_uKeyValueBytes) > uint64_t(uSize) - 64)
	{
		*pkOut = k;
		return KTX_BAD_HEADER;
	}
	k.uDataOffset = 64 + c_uKeyValueBytes;
	k.uDataSize   = uint32_t(std::min<uint64_t>(uint64_t(uSize) - k.uDataOffset, UINT32_MAX));
	k.uLevels     = std::max<uint32_t>(1, U32At(c_pby, uSize, 56));

	const uint8_t* c_pLevels = c_pby + k.uDataOffset;
	uint64_t qwOffset = 0;
	for (uint32_t i = 0; i < k.uLevels; ++i)
	{
		const uint64_t c_qwW = i >= 32 ? 1 : std::max<uint64_t>(1, k.uWidth >> i);
		const uint64_t c_qwH = i >= 32 ? 1 : std::max<uint64_t>(1, k.uHeight >> i);
		const uint64_t c_qwExpected = ((c_qwW + 3) / 4) * ((c_qwH + 3) / 4) * k.uBlockBytes;
		uint32_t dwImageSize = 0;
		if (qwOffset + 4 <= k.uDataSize)
			dwImageSize = U32At(c_pLevels, k.uDataSize, size_t(qwOffset));
		qwOffset += uint64_t(dwImageSize) + 4;
		if (dwImageSize != c_qwExpected || qwOffset > k.uDataSize)
		{
			k.uBadLevel = i;
			*pkOut = k;
			return KTX_BAD_LEVEL;
		}
	}
	*pkOut = k;
	return KTX_OK;
}
