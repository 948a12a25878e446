/*
 * Turns an RGBA8 picture into the bytes of an ordinary picture file or of a DDS or KTX texture,
 * reads pictures back, and places small pictures on larger pages. WriteImage checks the size
 * first, then hands over to EncodePicture or to one of the two container writers. Those build the
 * mip levels with Chain and pass them to EncodeLevel, which cuts a level into 4 x 4 blocks and
 * calls a block encoder on them. The block encoders keep no state and can be called alone.
 */
#include "tools/k4image/ImageWriter.h"

#include "base/ByteReader.h"
#include "base/ImageFile.h"
#include "platform/File.h"

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
	// A row holds the small and the large step by which a texel may differ from its base colour.
	// The row number itself is stored in the block, so the order of the rows must not change.
	const int c_aaiETCModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

	int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

	// The 4 x 4 block at (bx, by), edge texels repeated past the image.
	void ReadBlock(const SRGBAImage& c_rk, uint32_t bx, uint32_t by, uint8_t* pOut)
	{
		for (uint32_t y = 0; y < 4; ++y)
			for (uint32_t x = 0; x < 4; ++x)
			{
				// Clamping fills blocks that hang over the edge: at width 5 the block with bx 1
				// asks for columns 4 to 7 and gets column 4 four times. A width or height of 0
				// would wrap around in the subtraction, so empty images must be refused before
				// this, as WriteImage does.
				const uint32_t sx = std::min(bx * 4 + x, c_rk.uWidth - 1), sy = std::min(by * 4 + y, c_rk.uHeight - 1);
				std::memcpy(pOut + (y * 4 + x) * 4, c_rk.At(sx, sy), 4);
			}
	}

	// Level 0 is a copy of the image; sides are halved, rounded down and held at 1 until both are
	// 1. A 5 x 3 image gives 5 x 3, 2 x 1, 1 x 1.
	std::vector<SRGBAImage> Chain(const SRGBAImage& c_rkImage, bool bMips)
	{
		std::vector<SRGBAImage> vec {c_rkImage};
		while (bMips && (vec.back().uWidth > 1 || vec.back().uHeight > 1))
		{
			// This reference points into vec, and push_back may move the elements, so k has to be
			// complete before it is added.
			const SRGBAImage& c_rkLast = vec.back();
			SRGBAImage k;
			k.uWidth    = std::max(1u, c_rkLast.uWidth / 2);
			k.uHeight   = std::max(1u, c_rkLast.uHeight / 2);
			// The RGBA pixels go in as they are and come back as RGBA, which relies on the halving
			// treating red and blue alike.
			k.vecPixels = HalveBGRA8(c_rkLast.vecPixels, c_rkLast.uWidth, c_rkLast.uHeight);
			vec.push_back(std::move(k));
		}
		return vec;
	}

	using TBlockEncoder = void (*)(const uint8_t*, uint8_t*);

	// uBlockBytes must be the number of bytes pfnEncode writes, as it sets both the size of the
	// buffer and the distance between blocks.
	std::vector<uint8_t> EncodeLevel(const SRGBAImage& c_rk, TBlockEncoder pfnEncode, uint32_t uBlockBytes)
	{
		// Rounded up so that a partial block still counts: 5 x 3 texels make 2 columns and 1 row,
		// 16 bytes with 8-byte blocks.
		const uint32_t c_uCols = (c_rk.uWidth + 3) / 4, c_uRows = (c_rk.uHeight + 3) / 4;
		std::vector<uint8_t> vec(size_t(c_uCols) * c_uRows * uBlockBytes);
		uint8_t abyBlock[64];
		for (uint32_t by = 0; by < c_uRows; ++by)
			for (uint32_t bx = 0; bx < c_uCols; ++bx)
			{
				ReadBlock(c_rk, bx, by, abyBlock);
				pfnEncode(abyBlock, &vec[(size_t(by) * c_uCols + bx) * uBlockBytes]);
			}
		return vec;
	}

	std::vector<uint8_t> WriteDDS(const SRGBAImage& c_rkImage, EImageWriteFormat eFormat, bool bMips)
	{
		const std::vector<SRGBAImage> c_vecChain = Chain(c_rkImage, bMips);
		std::vector<std::vector<uint8_t>> vecLevels;
		// Stays 0 for the uncompressed format, and the header below uses that to tell the two
		// kinds apart.
		uint32_t dwFourCC = 0;
		for (const SRGBAImage& c_rkLevel : c_vecChain)
			switch (eFormat)
			{
				// The code is written low byte first, so it reads as the letters "DXT1" in the
				// file.
				case IMAGE_WRITE_DDS_DXT1: dwFourCC = 0x31545844; vecLevels.push_back(EncodeLevel(c_rkLevel, EncodeDXT1Block, 8)); break;
				case IMAGE_WRITE_DDS_DXT3: dwFourCC = 0x33545844; vecLevels.push_back(EncodeLevel(c_rkLevel, EncodeDXT3Block, 16)); break;
				case IMAGE_WRITE_DDS_DXT5: dwFourCC = 0x35545844; vecLevels.push_back(EncodeLevel(c_rkLevel, EncodeDXT5Block, 16)); break;
				default:
				{
					// Red and blue change places because the masks in the header put red in the
					// third byte and blue in the first.
					std::vector<uint8_t> vec(c_rkLevel.vecPixels.size());
					for (size_t i = 0; i < vec.size(); i += 4)
					{
						vec[i + 0] = c_rkLevel.vecPixels[i + 2];
						vec[i + 1] = c_rkLevel.vecPixels[i + 1];
						vec[i + 2] = c_rkLevel.vecPixels[i + 0];
						vec[i + 3] = c_rkLevel.vecPixels[i + 3];
					}
					vecLevels.push_back(std::move(vec));
				}
			}
		const bool c_bCompressed = dwFourCC != 0;
		std::vector<uint8_t> vecOut;
		CByteWriter w(vecOut);
		w.Write("DDS ", 4);
		w.WriteU32(124);
		// The flag chosen by c_bCompressed has to agree with the size field after the width, which
		// holds either the bytes of the whole first level or those of one row.
		w.WriteU32(0x1 | 0x2 | 0x4 | 0x1000 | (c_bCompressed ? 0x80000 : 0x8) | (bMips ? 0x20000 : 0));
		w.WriteU32(c_rkImage.uHeight);
		w.WriteU32(c_rkImage.uWidth);
		w.WriteU32(c_bCompressed ? uint32_t(vecLevels[0].size()) : c_rkImage.uWidth * 4);
		w.WriteU32(0);
		w.WriteU32(uint32_t(vecLevels.size()));
		for (int i = 0; i < 11; ++i)
			w.WriteU32(0);
		w.WriteU32(32);
		w.WriteU32(c_bCompressed ? 0x4 : 0x41);
		w.WriteU32(dwFourCC);
		w.WriteU32(c_bCompressed ? 0 : 32);
		w.WriteU32(c_bCompressed ? 0 : 0x00FF0000);
		w.WriteU32(c_bCompressed ? 0 : 0x0000FF00);
		w.WriteU32(c_bCompressed ? 0 : 0x000000FF);
		w.WriteU32(c_bCompressed ? 0 : 0xFF000000);
		w.WriteU32(0x1000 | (bMips ? 0x400008 : 0));
		for (int i = 0; i < 4; ++i)
			w.WriteU32(0);
		// The levels follow one another from the largest down with no sizes between them; a reader
		// works out where they start from the header.
		for (const auto& c_rvec : vecLevels)
			w.Write(c_rvec.data(), c_rvec.size());
		return vecOut;
	}

	std::vector<uint8_t> WriteKTX(const SRGBAImage& c_rkImage, EImageWriteFormat eFormat, bool bMips)
	{
		const bool c_bETC = eFormat == IMAGE_WRITE_KTX_ETC2;
		const std::vector<SRGBAImage> c_vecChain = Chain(c_rkImage, bMips);
		static const uint8_t c_abyIdentifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};
		std::vector<uint8_t> vecOut;
		CByteWriter w(vecOut);
		w.Write(c_abyIdentifier, 12);
		// Written as a number so that a reader can tell the byte order of the file from the order
		// in which it finds these four bytes.
		w.WriteU32(0x04030201);
		w.WriteU32(0);	// glType
		w.WriteU32(1);	// glTypeSize
		w.WriteU32(0);	// glFormat
		w.WriteU32(c_bETC ? 0x9274 : 0x93B0);
		w.WriteU32(c_bETC ? 0x1907 : 0x1908);
		w.WriteU32(c_rkImage.uWidth);
		w.WriteU32(c_rkImage.uHeight);
		// No depth and no array elements, then a single face: this is how a plain two-dimensional
		// texture is described.
		w.WriteU32(0);
		w.WriteU32(0);
		w.WriteU32(1);
		w.WriteU32(uint32_t(c_vecChain.size()));
		w.WriteU32(0);
		for (const SRGBAImage& c_rkLevel : c_vecChain)
		{
			const std::vector<uint8_t> c_vec = c_bETC ? EncodeLevel(c_rkLevel, EncodeETC2Block, 8) : EncodeLevel(c_rkLevel, EncodeASTC4x4Block, 16);
			// KTX puts the byte count before the data of a level and aligns levels to 4 bytes.
			// Blocks are 8 or 16 bytes long, so no padding is needed.
			w.WriteU32(uint32_t(c_vec.size()));
			w.Write(c_vec.data(), c_vec.size());
		}
		return vecOut;
	}
}

// The alpha byte moves from the top of the number to the end of the pixel: 0xFF102030 is stored as
// 10 20 30 FF. The position isn't checked and must lie inside the image.
void SRGBAImage::Set(uint32_t x, uint32_t y, uint32_t dwARGB)
{
	uint8_t* p = At(x, y);
	p[0] = uint8_t(dwARGB >> 16);
	p[1] = uint8_t(dwARGB >> 8);
	p[2] = uint8_t(dwARGB);
	p[3] = uint8_t(dwARGB >> 24);
}

// The 0 asks for the colour block alone, so the alpha of the texels is lost.
void EncodeDXT1Block(const uint8_t* c_pRGBA, uint8_t* pOut) { stb_compress_dxt_block(pOut, c_pRGBA, 0, STB_DXT_HIGHQUAL); }

// The 1 asks for an alpha block of 8 bytes ahead of the 8 colour bytes.
void EncodeDXT5Block(const uint8_t* c_pRGBA, uint8_t* pOut) { stb_compress_dxt_block(pOut, c_pRGBA, 1, STB_DXT_HIGHQUAL); }

void EncodeDXT3Block(const uint8_t* c_pRGBA, uint8_t* pOut)
{
	for (int i = 0; i < 8; ++i)
	{
		// Alpha is rounded to 4 bits: 128 gives (1920 + 127) / 255 = 8. The even texel of a pair
		// goes into the low half of the byte, the odd one into the high half.
		const uint32_t a0 = (c_pRGBA[(i * 2) * 4 + 3] * 15 + 127) / 255, a1 = (c_pRGBA[(i * 2 + 1) * 4 + 3] * 15 + 127) / 255;
		pOut[i] = uint8_t(a0 | a1 << 4);
	}
	stb_compress_dxt_block(pOut + 8, c_pRGBA, 0, STB_DXT_HIGHQUAL);
}

// Tries the eight tables on both halves and keeps the one with the least squared error over red,
// green and blue; alpha is ignored. The result is gathered in one 64-bit number, colours and
// tables above, texel indices in the low 32 bits. Bits 33 and 32 stay 0, which selects individual
// mode and flip 0.
void EncodeETC2Block(const uint8_t* c_pRGBA, uint8_t* pOut)
{
	// Individual mode, two 2 x 4 halves side by side (flip 0): a 4-bit base colour per half and
	// the modifier table with the least error.
	uint64_t qwBits = 0;
	uint32_t dwIndices = 0;
	for (int iHalf = 0; iHalf < 2; ++iHalf)
	{
		int aiSum[3] = {};
		for (int y = 0; y < 4; ++y)
			for (int x = iHalf * 2; x < iHalf * 2 + 2; ++x)
				for (int c = 0; c < 3; ++c)
					aiSum[c] += c_pRGBA[(y * 4 + x) * 4 + c];
		int aiBase4[3], aiBase[3];
		for (int c = 0; c < 3; ++c)
		{
			// The average of the half's eight texels, rounded to 4 bits: 100 gives (1500 + 127) /
			// 255 = 6.
			aiBase4[c] = Clamp255((aiSum[c] / 8 * 15 + 127) / 255) & 15;
			// Times 17 repeats the 4 bits, 6 becoming 0x66 = 102, as a decoder does. The error is
			// thus measured against the colour that will be shown.
			aiBase[c]  = aiBase4[c] * 17;
		}
		int iBestTable = 0;
		long lBestError = LONG_MAX;
		uint32_t dwBestIndices = 0;
		for (int t = 0; t < 8; ++t)
		{
			long lError = 0;
			uint32_t dw = 0;
			for (int y = 0; y < 4; ++y)
				for (int x = iHalf * 2; x < iHalf * 2 + 2; ++x)
				{
					// The order is part of the format: the high bit of the index is the sign and
					// the low bit picks the large step.
					const int c_aiMods[4] = {c_aaiETCModifiers[t][0], c_aaiETCModifiers[t][1], -c_aaiETCModifiers[t][0], -c_aaiETCModifiers[t][1]};
					long lBest = LONG_MAX;
					int  iBest = 0;
					for (int m = 0; m < 4; ++m)
					{
						long e = 0;
						for (int c = 0; c < 3; ++c)
						{
							const int d = Clamp255(aiBase[c] + c_aiMods[m]) - c_pRGBA[(y * 4 + x) * 4 + c];
							e += d * d;
						}
						if (e < lBest)
						{
							lBest = e;
							iBest = m;
						}
					}
					lError += lBest;
					// Texels are numbered down the columns, unlike the input rows. Texel x 2, y 1
					// is number 9, so its low index bit is bit 9 and its high one bit 25.
					const int i = x * 4 + y;
					dw |= uint32_t(iBest >> 1) << (16 + i) | uint32_t(iBest & 1) << i;
				}
			if (lError < lBestError)
			{
				lBestError = lError;
				iBestTable = t;
				dwBestIndices = dw;
			}
		}
		dwIndices |= dwBestIndices;
		// The first half takes the upper 4 bits of a colour byte: its red starts at bit 60, that
		// of the second half at bit 56.
		const int c_iShift = iHalf == 0 ? 4 : 0;
		qwBits |= uint64_t(aiBase4[0]) << (60 - 4 + c_iShift);
		qwBits |= uint64_t(aiBase4[1]) << (52 - 4 + c_iShift);
		qwBits |= uint64_t(aiBase4[2]) << (44 - 4 + c_iShift);
		qwBits |= uint64_t(iBestTable) << (iHalf == 0 ? 37 : 34);
	}
	qwBits |= dwIndices;
	// The format stores the highest byte first, whatever the byte order of the machine.
	for (int i = 0; i < 8; ++i)
		pOut[i] = uint8_t(qwBits >> (56 - 8 * i));
}

void EncodeASTC4x4Block(const uint8_t* c_pRGBA, uint8_t* pOut)
{
	uint32_t auSum[4] = {};
	for (int i = 0; i < 16; ++i)
		for (int c = 0; c < 4; ++c)
			auSum[c] += c_pRGBA[i * 4 + c];
	// Void-extent block: mode 0xDFC (LDR), no extent, then four UNORM16 channels.
	static const uint8_t c_abyHead[8] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
	std::memcpy(pOut, c_abyHead, 8);
	for (int c = 0; c < 4; ++c)
	{
		// Rounds the average, then times 257 widens it to 16 bits so that 255 becomes 65535. Eight
		// texels of 0 and eight of 255 sum to 2040, which gives 128 and then 0x8080.
		const uint32_t c_u = (auSum[c] + 8) / 16 * 257;
		pOut[8 + c * 2]     = uint8_t(c_u);
		pOut[8 + c * 2 + 1] = uint8_t(c_u >> 8);
	}
}

std::vector<uint8_t> WriteImage(const SRGBAImage& c_rkImage, EImageWriteFormat eFormat, bool bMips, int iJpegQuality)
{
	// The product is taken in size_t so that large sides don't overflow 32 bits. The code behind
	// this check reads pixels by width and height without testing again.
	if (c_rkImage.uWidth == 0 || c_rkImage.uHeight == 0 || c_rkImage.vecPixels.size() != size_t(c_rkImage.uWidth) * c_rkImage.uHeight * 4)
		return {};
	std::vector<uint8_t> vec;
	switch (eFormat)
	{
		case IMAGE_WRITE_PNG: EncodePicture(IMAGE_FILE_PNG, c_rkImage.vecPixels.data(), c_rkImage.uWidth, c_rkImage.uHeight, 4, 0, &vec); return vec;
		case IMAGE_WRITE_TGA: EncodePicture(IMAGE_FILE_TGA, c_rkImage.vecPixels.data(), c_rkImage.uWidth, c_rkImage.uHeight, 4, 0, &vec); return vec;
		case IMAGE_WRITE_BMP: EncodePicture(IMAGE_FILE_BMP, c_rkImage.vecPixels.data(), c_rkImage.uWidth, c_rkImage.uHeight, 4, 0, &vec); return vec;
		case IMAGE_WRITE_JPEG:
		{
			// JPEG holds no alpha, so the fourth byte of the pixels is dropped.
			std::vector<uint8_t> vecRGB(size_t(c_rkImage.uWidth) * c_rkImage.uHeight * 3);
			for (size_t i = 0, n = size_t(c_rkImage.uWidth) * c_rkImage.uHeight; i < n; ++i)
				std::memcpy(&vecRGB[i * 3], &c_rkImage.vecPixels[i * 4], 3);
			EncodePicture(IMAGE_FILE_JPEG, vecRGB.data(), c_rkImage.uWidth, c_rkImage.uHeight, 3, iJpegQuality, &vec);
			return vec;
		}
		case IMAGE_WRITE_KTX_ETC2:
		case IMAGE_WRITE_KTX_ASTC: return WriteKTX(c_rkImage, eFormat, bMips);
		// Takes the DDS formats, and WriteDDS in turn treats a value it has no case for as
		// uncompressed.
		default: return WriteDDS(c_rkImage, eFormat, bMips);
	}
}

bool WriteImageFile(const std::string& c_strPath, const SRGBAImage& c_rkImage, EImageWriteFormat eFormat, bool bMips)
{
	// JPEG gets the default quality here. An empty result isn't written, so a file already at the
	// path is left alone.
	const std::vector<uint8_t> c_vec = WriteImage(c_rkImage, eFormat, bMips);
	return !c_vec.empty() && platform::WriteFileAtomic(c_strPath.c_str(), c_vec.data(), c_vec.size());
}

// The name must match exactly, case included; *peOut is left untouched when it doesn't.
bool FormatFromName(const std::string& c_strName, EImageWriteFormat* peOut)
{
	static const struct { const char* c_szName; EImageWriteFormat e; } c_akNames[] = {
		{"png", IMAGE_WRITE_PNG}, {"tga", IMAGE_WRITE_TGA}, {"bmp", IMAGE_WRITE_BMP}, {"jpg", IMAGE_WRITE_JPEG},
		{"dds-dxt1", IMAGE_WRITE_DDS_DXT1}, {"dds-dxt3", IMAGE_WRITE_DDS_DXT3}, {"dds-dxt5", IMAGE_WRITE_DDS_DXT5},
		{"dds-argb", IMAGE_WRITE_DDS_ARGB}, {"ktx-etc2", IMAGE_WRITE_KTX_ETC2}, {"ktx-astc", IMAGE_WRITE_KTX_ASTC},
	};
	for (const auto& c_rk : c_akNames)
		if (c_strName == c_rk.c_szName)
		{
			*peOut = c_rk.e;
			return true;
		}
	return false;
}

bool ReadImageFile(const std::string& c_strPath, SRGBAImage* pkOut)
{
	std::vector<uint8_t> vec;
	// DecodeImage takes a 32-bit size, so a larger file is refused rather than cut. On failure
	// here or in decoding, *pkOut keeps its old content.
	if (!platform::ReadWholeFile(c_strPath.c_str(), vec) || vec.empty() || vec.size() > UINT32_MAX)
		return false;
	SDecodedImage k;
	const char* c_szReason = nullptr;
	if (!DecodeImage(vec.data(), uint32_t(vec.size()), 0, &k, &c_szReason))
		return false;
	pkOut->uWidth    = k.uWidth;
	pkOut->uHeight   = k.uHeight;
	pkOut->vecPixels = std::move(k.vecLevels[0]);
	// The first and third bytes are exchanged to get from the decoder's order to RGBA.
	for (size_t i = 0; i < pkOut->vecPixels.size(); i += 4)
		std::swap(pkOut->vecPixels[i], pkOut->vecPixels[i + 2]);
	return true;
}

std::string WriteSubImage(const std::string& c_strImage, int32_t iLeft, int32_t iTop, int32_t iRight, int32_t iBottom, bool bVersion2)
{
	std::string str = "title subimage\n";
	if (bVersion2)
		str += "version 2.0\n";
	str += "image " + c_strImage + "\n";
	str += "left " + std::to_string(iLeft) + "\ntop " + std::to_string(iTop) + "\nright " + std::to_string(iRight) + "\nbottom " +
		std::to_string(iBottom) + "\n";
	return str;
}

// Fills rows from left to right in the order given, without sorting, so rectangle i belongs to
// image i. At width 64, pictures of 40 x 10, 20 x 16 and 30 x 8 land at (0, 0), (40, 0) and (0,
// 16).
SRGBAImage PackAtlas(const std::vector<SRGBAImage>& c_rvecImages, uint32_t uWidth, std::vector<SAtlasRect>* pvecRects)
{
	pvecRects->clear();
	uint32_t x = 0, y = 0, uRowHeight = 0;
	for (const SRGBAImage& c_rk : c_rvecImages)
	{
		// The test on x keeps a picture wider than the atlas from skipping a row that is still
		// empty. Its rectangle keeps the full width, but the copy below stops at the atlas edge.
		if (x + c_rk.uWidth > uWidth && x > 0)
		{
			x = 0;
			y += uRowHeight;
			uRowHeight = 0;
		}
		pvecRects->push_back({int32_t(x), int32_t(y), int32_t(x + c_rk.uWidth), int32_t(y + c_rk.uHeight)});
		x += c_rk.uWidth;
		uRowHeight = std::max(uRowHeight, c_rk.uHeight);
	}
	// The smallest power of two that holds the rows: 24 becomes 32, and no pictures at all give a
	// height of 1.
	uint32_t uHeight = 1;
	while (uHeight < y + uRowHeight)
		uHeight *= 2;
	SRGBAImage kAtlas(uWidth, uHeight);
	for (size_t i = 0; i < c_rvecImages.size(); ++i)
	{
		const SRGBAImage& c_rk = c_rvecImages[i];
		for (uint32_t yy = 0; yy < c_rk.uHeight && uint32_t((*pvecRects)[i].iTop) + yy < uHeight; ++yy)
			for (uint32_t xx = 0; xx < c_rk.uWidth && uint32_t((*pvecRects)[i].iLeft) + xx < uWidth; ++xx)
				std::memcpy(kAtlas.At(uint32_t((*pvecRects)[i].iLeft) + xx, uint32_t((*pvecRects)[i].iTop) + yy), c_rk.At(xx, yy), 4);
	}
	return kAtlas;
}

bool MakeMarkPage(const std::vector<std::pair<uint32_t, SRGBAImage>>& c_rvecMarks, SRGBAImage* pkOut)
{
	*pkOut = SRGBAImage(512, 512);
	for (const auto& c_rkMark : c_rvecMarks)
	{
		const SRGBAImage& c_rk = c_rkMark.second;
		if (c_rk.uWidth != 16 || c_rk.uHeight != 12)
			return false;
		// 1280 marks are 40 rows of 32, which fill 480 of the 512 lines. Id 1315 becomes 35,
		// column 3 of row 1, at (48, 12). Ids with the same remainder share a place and the later
		// one wins.
		const uint32_t c_uIndex = c_rkMark.first % 1280;
		const uint32_t c_uX = (c_uIndex % 32) * 16, c_uY = (c_uIndex / 32) * 12;
		for (uint32_t y = 0; y < 12; ++y)
			for (uint32_t x = 0; x < 16; ++x)
				std::copy(c_rk.At(x, y), c_rk.At(x, y) + 4, pkOut->At(c_uX + x, c_uY + y));
	}
	return true;
}
