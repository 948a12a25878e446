#pragma once
// Writers of the image files the client reads. Pixels are RGBA8, top row first.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SRGBAImage
{
	uint32_t             uWidth  = 0;
	uint32_t             uHeight = 0;
	std::vector<uint8_t> vecPixels;	// uWidth * uHeight * 4

	SRGBAImage() = default;
	SRGBAImage(uint32_t w, uint32_t h) : uWidth(w), uHeight(h), vecPixels(size_t(w) * h * 4, 0) {}
	uint8_t*       At(uint32_t x, uint32_t y)       { return &vecPixels[(size_t(y) * uWidth + x) * 4]; }
	const uint8_t* At(uint32_t x, uint32_t y) const { return &vecPixels[(size_t(y) * uWidth + x) * 4]; }
	void           Set(uint32_t x, uint32_t y, uint32_t dwARGB);
};

enum EImageWriteFormat
{
	IMAGE_WRITE_PNG, IMAGE_WRITE_TGA, IMAGE_WRITE_BMP, IMAGE_WRITE_JPEG,
	IMAGE_WRITE_DDS_DXT1, IMAGE_WRITE_DDS_DXT3, IMAGE_WRITE_DDS_DXT5, IMAGE_WRITE_DDS_ARGB,
	IMAGE_WRITE_KTX_ETC2, IMAGE_WRITE_KTX_ASTC,
};

// The file bytes; empty on failure. bMips adds the full chain (box filter) to DDS and KTX.
std::vector<uint8_t> WriteImage(const SRGBAImage& c_rkImage, EImageWriteFormat eFormat, bool bMips = false, int iJpegQuality = 90);
bool                 WriteImageFile(const std::string& c_strPath, const SRGBAImage& c_rkImage, EImageWriteFormat eFormat, bool bMips = false);
bool                 FormatFromName(const std::string& c_strName, EImageWriteFormat* peOut);	// "dds-dxt5", "png", ...
bool                 ReadImageFile(const std::string& c_strPath, SRGBAImage* pkOut);	// PNG, BMP, JPEG, TGA, GIF

// One 4 x 4 block of RGBA8 texels (row-major) to its compressed bytes.
void EncodeDXT1Block(const uint8_t* c_pRGBA, uint8_t* pOut);	// 8 bytes
void EncodeDXT3Block(const uint8_t* c_pRGBA, uint8_t* pOut);	// 16 bytes
void EncodeDXT5Block(const uint8_t* c_pRGBA, uint8_t* pOut);	// 16 bytes
void EncodeETC2Block(const uint8_t* c_pRGBA, uint8_t* pOut);	// 8 bytes, individual mode
void EncodeASTC4x4Block(const uint8_t* c_pRGBA, uint8_t* pOut);	// 16 bytes, one colour (void extent)

// A ".sub" file naming an image and a rectangle of it; bVersion2 makes the name relative to
// the sub-image's own folder.
std::string WriteSubImage(const std::string& c_strImage, int32_t iLeft, int32_t iTop, int32_t iRight, int32_t iBottom, bool bVersion2);

// Pictures packed into one atlas, in rows; the rectangle of each in the atlas.
struct SAtlasRect { int32_t iLeft, iTop, iRight, iBottom; };
SRGBAImage PackAtlas(const std::vector<SRGBAImage>& c_rvecImages, uint32_t uWidth, std::vector<SAtlasRect>* pvecRects);

// A guild mark page: 512 x 512, blank but for the 16 x 12 pictures placed at their mark ids
// (32 a row, id mod 1280). False for a picture of another size.
bool MakeMarkPage(const std::vector<std::pair<uint32_t, SRGBAImage>>& c_rvecMarks, SRGBAImage* pkOut);
