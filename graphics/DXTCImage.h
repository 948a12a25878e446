#pragma once
// The header reader of DDS data for the block-compressed path (DXT1, DXT3, DXT5) and the KTX 1.1
// reader for ETC2 RGB and ASTC 4x4. Both answer offsets into the bytes they were given, every
// one checked in 64-bit arithmetic against the bytes present, never pointers past them.
#include <cstddef>
#include <cstdint>

// Four-character codes as the bridge takes them: the letters read as a little-endian word.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
	return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t FOURCC_DXT1 = MakeFourCC('D', 'X', 'T', '1');
constexpr uint32_t FOURCC_DXT3 = MakeFourCC('D', 'X', 'T', '3');
constexpr uint32_t FOURCC_DXT5 = MakeFourCC('D', 'X', 'T', '5');
constexpr uint32_t FOURCC_ETC2 = MakeFourCC('E', 'T', 'C', '2');
constexpr uint32_t FOURCC_AS44 = MakeFourCC('A', 'S', '4', '4');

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

// A KTX 1.1 file of one 2D ETC2 RGB or ASTC 4x4 image, checked before the bridge sees it.
struct SKTXInfo
{
	uint32_t dwFourCC    = 0;
	uint32_t uBlockBytes = 0;
	uint32_t uWidth      = 0;
	uint32_t uHeight     = 0;
	uint32_t uLevels     = 0;	// 1 when the header says 0
	uint32_t uDataOffset = 0;	// 64 plus the key-value bytes
	uint32_t uDataSize   = 0;	// the rest of the file
	uint32_t uBadLevel   = 0;	// the level that failed, for KTX_BAD_LEVEL
	uint32_t dwInternalFormat = 0;
};

enum EKTXResult { KTX_OK, KTX_NOT_KTX, KTX_BAD_FORMAT, KTX_BAD_HEADER, KTX_BAD_LEVEL };
bool       IsKTXFile(const void* c_pvData, size_t uSize);	// 64 bytes at least and the identifier
// The header checks (sides above 16384 refused), then the level walk: each imageSize must equal
// the level's blocks times the block size (64-bit arithmetic) and stay inside the file.
EKTXResult ReadKTX(const void* c_pvData, size_t uSize, SKTXInfo* pkOut);
