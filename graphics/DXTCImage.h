#pragma once
// The block-compressed DDS header (DXT1, DXT3, DXT5) as the texture code reads it, filled from
// base/'s one DDS header reader (base/ImageFile.h, which also answers every container's layout
// for the loaders). Offsets into the bytes it was given, checked in 64-bit arithmetic against the
// bytes present, never pointers past them.
#include "base/ImageFile.h"

#include <cstddef>
#include <cstdint>

class CDXTCImage
{
public:
	enum { MAX_LEVELS = 12, HEADER_SIZE = 128, DDSD_PITCH = 0x8, DDSD_MIPMAPCOUNT = 0x20000 };
	enum EFormatType { FORMAT_UNCOMPRESSED, FORMAT_DXT1, FORMAT_DXT2, FORMAT_DXT3, FORMAT_DXT4, FORMAT_DXT5, FORMAT_OTHER };

	CDXTCImage() = default;
	virtual ~CDXTCImage() = default;

	// True for a DXT1, DXT3 or DXT5 header in at least 128 bytes (the magic is not tested); the
	// level offsets follow the header's chain and are not yet checked against the data.
	bool LoadHeaderFromMemory(const void* c_pvData, size_t uSize);
	static int DecodePixelFormat(uint32_t dwFourCC);

	// Both sides 1 to 16384: the bridge measures levels from them, so larger ones never reach it.
	bool     HasTextureSize() const;
	// Level 0 lies inside the data that was read: at or after byte 128 and before the end.
	bool     IsLevelZeroInside() const { return m_qwLevelOffset[0] < m_qwDataSize; }
	uint64_t GetLevelOffset(uint32_t uLevel) const { return uLevel < MAX_LEVELS ? m_qwLevelOffset[uLevel] : 0; }
	uint32_t GetFourCC() const;					// DXT5 for type 5, DXT3 for type 3, else DXT1
	uint32_t GetTextureLevelCount() const;		// the level count with the mip-count flag, else 1

	int      m_iFormatType  = FORMAT_OTHER;
	uint32_t m_dwLinearSize = 0;
	uint32_t m_uLevelCount  = 0;
	uint32_t m_dwFlags      = 0;
	uint32_t m_uWidth       = 0;
	uint32_t m_uHeight      = 0;

private:
	uint64_t m_qwLevelOffset[MAX_LEVELS] = {};
	uint64_t m_qwDataSize = 0;
};
