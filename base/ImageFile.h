#pragma once
// The one entry for image files in memory: the uncompressed DDS container read through our
// bounded reader, JPEG through libjpeg-turbo, and PNG, BMP, TGA and GIF (and the rare CMYK JPEG)
// through stb_image (compiled here only). It answers size and format from the header alone, and
// BGRA8 pixels with the limits textures have; the decoding of block-compressed levels stays with
// the renderer.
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
};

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
