#pragma once
// The one entry for image files in memory. ReadImageLayout answers, for every container
// (uncompressed and block-compressed DDS, KTX, PNG, JPEG, TGA, BMP, GIF), the format, the size,
// the levels and the bytes of each level, from the header and (KTX) the level sizes, read through
// our bounded reader; the graphics core only chooses how to upload what it answers. Pixels:
// uncompressed DDS through our reader, JPEG through libjpeg-turbo, and PNG, BMP, TGA and GIF (and
// the rare CMYK JPEG) through stb_image (compiled here only), to BGRA8 with the limits textures
// have; the decoding of block-compressed levels stays with the renderer.
#include <cstddef>
#include <cstdint>
#include <vector>

enum EImageFileFormat : uint8_t
{
	IMAGE_FILE_NONE,
	IMAGE_FILE_DDS,
	IMAGE_FILE_PNG,
	IMAGE_FILE_BMP,
	IMAGE_FILE_JPEG,
	IMAGE_FILE_TGA,
	IMAGE_FILE_GIF,	// its first frame
	IMAGE_FILE_KTX,	// KTX 1.1, one 2D ETC2 RGB or ASTC 4x4 image
};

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

enum : uint32_t
{
	DDS_HEADER_SIZE        = 128,	// magic and the 124-byte header; pixels follow
	IMAGE_MAX_PICTURE_SIDE = 16384,	// no picture with a larger side is ever decoded
};

struct SImageFileInfo
{
	EImageFileFormat eFormat = IMAGE_FILE_NONE;
	uint32_t         uWidth  = 0;
	uint32_t         uHeight = 0;
};

// The DDS header's fields as stored (the 124 bytes after the magic).
struct SDDSHeader
{
	uint32_t dwFlags      = 0;
	uint32_t uHeight      = 0;
	uint32_t uWidth       = 0;
	uint32_t dwLinearSize = 0;
	uint32_t uMips        = 0;
	uint32_t dwPFFlags    = 0;
	uint32_t dwFourCC     = 0;
	uint32_t uBits        = 0;
	uint32_t adwMasks[4]  = {};
};
enum : uint32_t
{
	DDSD_PITCH       = 0x8,
	DDSD_MIPMAPCOUNT = 0x20000,
	DDS_MAX_BLOCK_LEVELS = 12,	// the block-compressed path's level cap
};
// The header of DDS data of at least DDS_HEADER_SIZE bytes; the magic is not tested (the
// block-compressed path takes headers without it). False for shorter data.
bool ReadDDSHeader(const void* c_pvData, size_t uSize, SDDSHeader* pkOut);

enum EImageLayoutResult : uint8_t
{
	IMAGE_LAYOUT_OK,
	IMAGE_LAYOUT_UNKNOWN,		// no container this entry reads
	IMAGE_LAYOUT_BAD_FORMAT,	// a KTX internal format or DDS pixel format not taken
	IMAGE_LAYOUT_BAD_HEADER,	// a KTX header that does not hold (sides, counts, byte order)
	IMAGE_LAYOUT_BAD_LEVEL,		// a KTX level whose size is wrong or runs past the file (uBadLevel)
	IMAGE_LAYOUT_DATA_OUTSIDE,	// a block-compressed DDS whose level 0 starts at or past the end
	IMAGE_LAYOUT_BAD_SIZE,		// a side of 0 or above IMAGE_MAX_PICTURE_SIDE
};

// What an image file holds, container by container. Block-compressed data (DDS DXT1, DXT3 and
// DXT5; KTX ETC2 and ASTC 4x4) is uploaded as stored from uDataOffset; everything else is
// decoded to BGRA8 (DecodeDDS, DecodeImage), aqwLevelBytes then being the decoded bytes.
struct SImageLayout
{
	enum { MAX_LEVELS = 16 };
	EImageFileFormat eFormat     = IMAGE_FILE_NONE;
	uint32_t         dwFourCC    = 0;	// the block compression; 0 for pixels
	uint32_t         uBlockBytes = 0;	// bytes of a 4 x 4 block; 0 for pixels
	uint32_t         uWidth      = 0;
	uint32_t         uHeight     = 0;
	uint32_t         uLevels     = 0;	// as the header gives them (capped), 1 when it gives none
	uint32_t         uDataOffset = 0;	// where the stored levels begin
	uint32_t         uDataSize   = 0;	// the bytes from there to the end of the file
	uint32_t         uLevelPrefix = 0;	// bytes before each stored level (KTX's size word)
	uint64_t         aqwLevelBytes[MAX_LEVELS] = {};	// each level's bytes (block data, or BGRA8 decoded)
	uint32_t         uBadLevel   = 0;	// IMAGE_LAYOUT_BAD_LEVEL: the level that failed
	uint32_t         dwInternalFormat = 0;	// KTX: the GL internal format as stored
};
bool IsKTXFile(const void* c_pvData, size_t uSize);	// 64 bytes at least and the KTX 1.1 identifier
// The layout of any image file. The container is told by its first bytes, in this order: the KTX
// identifier; a DDS header (of 128 bytes or more, magic or not) with DXT1, DXT3 or DXT5; an
// uncompressed DDS (the magic); a picture (stb_image's header query, run-length bitmaps). A
// KTX file's header is checked (sides above 16384 refused), then its level walk: each level's
// size must equal its blocks times the block size (64-bit arithmetic) and stay inside the file.
// pkOut holds what was read also when the result is not IMAGE_LAYOUT_OK.
EImageLayoutResult ReadImageLayout(const void* c_pvData, size_t uSize, SImageLayout* pkOut);

struct SDecodedImage
{
	uint32_t uWidth = 0, uHeight = 0;
	std::vector<std::vector<uint8_t>> vecLevels;	// BGRA8, top row first
};

bool IsDDSFile(const void* c_pvData, size_t uSize);	// the "DDS " magic
// Format and size from the header alone: a DDS header's width and height as stored (unchecked,
// possibly 0), or stb_image's answer for a picture. False, output untouched, when neither reads.
bool GetImageFileInfo(const void* c_pvData, size_t uSize, SImageFileInfo* pkOut);
// The same for PNG, BMP, JPEG, TGA and GIF only (stb_image's header query; a DDS file is no picture).
bool GetPictureInfo(const void* c_pvData, size_t uSize, SImageFileInfo* pkOut);

// Uncompressed DDS to BGRA8 levels. Sizes are checked (64-bit) against uMaxSide and the data
// present before anything is allocated; false with a reason otherwise. Pixels equal to the
// colour key (ARGB) become transparent black.
bool DecodeDDS(const void* c_pvData, size_t uSize, uint32_t dwColorKey, uint32_t uMaxSide, SDecodedImage* pkOut,
               const char** pc_szReason);
// PNG, BMP, JPEG, TGA or GIF (its first frame; stb_image's order) to one BGRA8 level, refused before
// decoding when a side is above IMAGE_MAX_PICTURE_SIDE; pixels whose R, G, B and A equal the
// colour key's bytes become 0. False with the decoder's reason (a JPEG that ends before its
// last row is refused too).
bool DecodeImage(const void* c_pvData, uint32_t uSize, uint32_t dwColorKey, SDecodedImage* pkOut, const char** pc_szReason);

uint32_t FullChainLength(uint32_t uWidth, uint32_t uHeight);	// 256 gives 9, 1 gives 1
// The next level of a 4-byte-pixel image by the box filter.
std::vector<uint8_t> HalveBGRA8(const std::vector<uint8_t>& c_rvecSource, uint32_t uWidth, uint32_t uHeight);

// PNG, BMP, TGA or JPEG (quality 1..100, JPEG only) from rows of 1 to 4 byte components (R, G, B,
// A order, top row first) through stb_image_write (compiled here only). False for another format,
// a size of 0 or above IMAGE_MAX_PICTURE_SIDE, or an encoder failure.
bool EncodePicture(EImageFileFormat eFormat, const uint8_t* c_pPixels, uint32_t uWidth, uint32_t uHeight, uint32_t uComponents,
                   int iQuality, std::vector<uint8_t>* pvecOut);
