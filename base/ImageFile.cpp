// The image entry: the uncompressed DDS reader, libjpeg-turbo for JPEG, stb_image's decoding of
// the other pictures (compiled in this file only) and the box filter that builds missing levels.
// Every size is checked in 64-bit arithmetic against the largest side and against the bytes
// present before anything is allocated or read.
#include "base/ImageFile.h"

#include "base/ByteReader.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <jpeglib.h>
#include <jerror.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace
{
	struct SChannel
	{
		uint32_t dwMask = 0, uShift = 0;
		uint64_t qwMax = 0;	// mask shifted down
		void Set(uint32_t dwM)
		{
			dwMask = dwM;
			uShift = 0;
			if (!dwM)
				return;
			while (!((dwM >> uShift) & 1))
				++uShift;
			qwMax = dwM >> uShift;
		}
		uint8_t Read(uint32_t v, uint8_t byDefault) const
		{
			if (!dwMask)
				return byDefault;
			const uint64_t c = (v & dwMask) >> uShift;
			return uint8_t((c * 255 + qwMax / 2) / qwMax);
		}
	};

	struct SLayout
	{
		uint32_t uBits = 0;
		bool     bLuminance = false;
		SChannel r, g, b, a;
	};

	bool FixedLayout(uint32_t dwCode, SLayout* p)
	{
		auto Set = [p](uint32_t uBits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
			p->uBits = uBits;
			p->r.Set(r);
			p->g.Set(g);
			p->b.Set(b);
			p->a.Set(a);
		};
		switch (dwCode)
		{
		case 20: Set(24, 0xFF0000, 0xFF00, 0xFF, 0); return true;
		case 21: Set(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000); return true;
		case 22: Set(32, 0xFF0000, 0xFF00, 0xFF, 0); return true;
		case 23: Set(16, 0xF800, 0x7E0, 0x1F, 0); return true;
		case 24: Set(16, 0x7C00, 0x3E0, 0x1F, 0); return true;
		case 25: Set(16, 0x7C00, 0x3E0, 0x1F, 0x8000); return true;
		case 26: Set(16, 0xF00, 0xF0, 0xF, 0xF000); return true;
		case 28: Set(8, 0, 0, 0, 0xFF); return true;
		case 30: Set(16, 0xF00, 0xF0, 0xF, 0); return true;
		case 50: Set(8, 0xFF, 0, 0, 0); p->bLuminance = true; return true;
		case 51: Set(16, 0xFF, 0, 0, 0xFF00); p->bLuminance = true; return true;
		default: return false;
		}
	}

	// One stored pixel of 1 to 4 bytes as a little-endian word (the level's size was checked).
	uint32_t ReadPixel(CByteReader& rkLevel, uint32_t uBpp)
	{
		uint8_t  by = 0;
		uint16_t w  = 0;
		uint32_t dw = 0;
		switch (uBpp)
		{
		case 1: rkLevel.ReadU8(&by); return by;
		case 2: rkLevel.ReadU16(&w); return w;
		case 3: rkLevel.ReadU16(&w); rkLevel.ReadU8(&by); return uint32_t(w) | uint32_t(by) << 16;
		default: rkLevel.ReadU32(&dw); return dw;
		}
	}

	EImageFileFormat PictureFormat(const uint8_t* c_pby, size_t uSize)
	{
		if (uSize >= 8 && std::memcmp(c_pby, "\x89PNG\r\n\x1A\n", 8) == 0)
			return IMAGE_FILE_PNG;
		if (uSize >= 2 && c_pby[0] == 'B' && c_pby[1] == 'M')
			return IMAGE_FILE_BMP;
		if (uSize >= 2 && c_pby[0] == 0xFF && c_pby[1] == 0xD8)
			return IMAGE_FILE_JPEG;
		if (uSize >= 6 && (std::memcmp(c_pby, "GIF87a", 6) == 0 || std::memcmp(c_pby, "GIF89a", 6) == 0))
			return IMAGE_FILE_GIF;
		return IMAGE_FILE_TGA;	// the one format without a magic
	}

	// stb_image builds a Huffman table of as many codes as a DHT segment states, with room for
	// 256: every table of every DHT segment, before the first scan and between scans, is walked
	// as stb_image reads it (bytes past the end read as 0) and must hold at most 256 codes.
	// Bytes stb_image would not read as a JPEG pass.
	bool JpegHuffmanTablesFit(const uint8_t* c_pby, size_t uSize)
	{
		auto At = [c_pby, uSize](size_t u) -> uint32_t { return u < uSize ? c_pby[u] : 0u; };
		// Its start-of-image marker, after the 0xFF fill bytes stb_image skips before it.
		if (uSize < 2 || c_pby[0] != 0xFF)
			return true;
		size_t uAt = 1;
		while (uAt < uSize && c_pby[uAt] == 0xFF)
			++uAt;
		if (uAt >= uSize || c_pby[uAt] != 0xD8)
			return true;
		++uAt;
		while (uAt + 1 < uSize)
		{
			if (c_pby[uAt] != 0xFF || c_pby[uAt + 1] == 0xFF)
			{
				++uAt;
				continue;
			}
			const uint8_t c_byMarker = c_pby[uAt + 1];
			if (c_byMarker == 0x00 || c_byMarker == 0x01 || c_byMarker == 0xD8 || (c_byMarker >= 0xD0 && c_byMarker <= 0xD7))
			{
				uAt += 2;	// no length follows
				continue;
			}
			if (c_byMarker == 0xD9)
				return true;
			const int64_t c_iLength = int64_t(At(uAt + 2) << 8 | At(uAt + 3));
			if (c_byMarker == 0xC4)
			{
				size_t  uTable = uAt + 4;
				int64_t iLeft  = c_iLength - 2;
				while (iLeft > 0 && uTable < uSize)
				{
					uint32_t uCodes = 0;
					for (size_t i = 1; i <= 16; ++i)
						uCodes += At(uTable + i);
					if (uCodes > 256)
						return false;
					uTable += 17 + uCodes;
					iLeft  -= 17 + int64_t(uCodes);
				}
				uAt = uTable;
				continue;
			}
			uAt += 2 + size_t(c_iLength);
			if (c_byMarker == 0xDA)
				// The scan's coded data: a 0xFF in it is followed by 0 or a restart marker.
				while (uAt + 1 < uSize && !(c_pby[uAt] == 0xFF && c_pby[uAt + 1] != 0 && (c_pby[uAt + 1] < 0xD0 || c_pby[uAt + 1] > 0xD7)))
					++uAt;
		}
		return true;
	}
}

namespace
{
	// The chunk walk of a PNG file: big-endian length, type, data, CRC, each inside the bytes.
	bool PngChunksFit(const uint8_t* c_pby, size_t uSize)
	{
		size_t uAt = 8;
		while (uAt < uSize)
		{
			if (uSize - uAt < 12)
				return false;
			const uint64_t c_qwLength = uint64_t(c_pby[uAt]) << 24 | uint64_t(c_pby[uAt + 1]) << 16 | uint64_t(c_pby[uAt + 2]) << 8 | c_pby[uAt + 3];
			if (c_qwLength > uint64_t(uSize - uAt - 12))
				return false;
			const bool c_bEnd = std::memcmp(c_pby + uAt + 4, "IEND", 4) == 0;
			uAt += size_t(c_qwLength) + 12;
			if (c_bEnd)
				return true;
		}
		return true;
	}
}

namespace
{
	// A GIF's data blocks up to the block of size 0 that ends them, inside the bytes.
	bool SkipGifSubBlocks(CByteReader& rkReader)
	{
		for (;;)
		{
			uint8_t bySize = 0;
			if (!rkReader.ReadU8(&bySize))
				return false;
			if (bySize == 0)
				return true;
			if (!rkReader.Skip(bySize))
				return false;
		}
	}

	// The block walk of a GIF up to the end of its first frame: extensions, the frame's
	// descriptor, its colour table and its coded data must all lie inside the bytes (stb_image
	// reads zeros past the end and would hand back a picture of a cut file).
	bool GifFirstFrameFits(const uint8_t* c_pby, size_t uSize)
	{
		CByteReader kReader(c_pby, uSize);
		uint8_t     byFlags = 0;
		kReader.Skip(10);
		kReader.ReadU8(&byFlags);
		kReader.Skip(2);
		if (byFlags & 0x80)
			kReader.Skip(size_t(3) << ((byFlags & 7) + 1));
		while (kReader.IsOk())	// every turn consumes bytes: bounded by the file
		{
			uint8_t byTag = 0;
			if (!kReader.ReadU8(&byTag))
				return false;
			if (byTag == 0x21)
			{
				if (!kReader.Skip(1) || !SkipGifSubBlocks(kReader))
					return false;
				continue;
			}
			if (byTag != 0x2C)
				return false;	// the trailer before any frame, or no block at all
			uint8_t byFrameFlags = 0;
			kReader.Skip(8);
			kReader.ReadU8(&byFrameFlags);
			if (byFrameFlags & 0x80)
				kReader.Skip(size_t(3) << ((byFrameFlags & 7) + 1));
			kReader.Skip(1);	// the code size
			return kReader.IsOk() && SkipGifSubBlocks(kReader);
		}
		return false;
	}

	// A TGA header of a kind this decoder reads, and pixel data (raw, or run-length packets)
	// that covers every pixel inside the bytes.
	bool TgaDataFits(const uint8_t* c_pby, size_t uSize, const char** pc_szWhy)
	{
		CByteReader kReader(c_pby, uSize);
		uint8_t     byIdLength = 0, byMapType = 0, byType = 0, byMapBits = 0, byBits = 0;
		uint16_t    wMapLength = 0, wWidth = 0, wHeight = 0;
		kReader.ReadU8(&byIdLength);
		kReader.ReadU8(&byMapType);
		kReader.ReadU8(&byType);
		kReader.Skip(2);
		kReader.ReadU16(&wMapLength);
		kReader.ReadU8(&byMapBits);
		kReader.Skip(4);
		kReader.ReadU16(&wWidth);
		kReader.ReadU16(&wHeight);
		kReader.ReadU8(&byBits);
		kReader.Skip(1);
		if (!kReader.IsOk())
		{
			*pc_szWhy = "TGA basligi eksik";
			return false;
		}
		const uint32_t c_uPixelBytes = (uint32_t(byBits) + 7) / 8;
		const bool     c_bKnownType  = byType == 1 || byType == 2 || byType == 3 || byType == 9 || byType == 10 || byType == 11;
		if (byMapType > 1 || !c_bKnownType || ((byType & 7) == 1 && byMapType != 1) || wWidth == 0 || wHeight == 0 ||
		    c_uPixelBytes == 0 || c_uPixelBytes > 4)
		{
			*pc_szWhy = "TGA basligi gecersiz";
			return false;
		}
		const size_t c_uMapBytes = byMapType ? size_t(wMapLength) * ((uint32_t(byMapBits) + 7) / 8) : 0;
		kReader.Skip(byIdLength);
		kReader.Skip(c_uMapBytes);
		const uint64_t c_qwPixels = uint64_t(wWidth) * wHeight;
		bool bFits = kReader.IsOk();
		if (bFits && byType < 9)
			bFits = c_qwPixels * c_uPixelBytes <= kReader.Left();
		else if (bFits)
		{
			// Each packet: a count byte, then one pixel (a run) or count pixels (raw).
			for (uint64_t qwSeen = 0; bFits && qwSeen < c_qwPixels;)
			{
				uint8_t byPacket = 0;
				bFits = kReader.ReadU8(&byPacket) && kReader.Skip(byPacket & 0x80 ? c_uPixelBytes : ((byPacket & 0x7Fu) + 1) * c_uPixelBytes);
				qwSeen += (byPacket & 0x7Fu) + 1;
			}
		}
		if (!bFits)
			*pc_szWhy = "TGA verisi eksik";
		return bFits;
	}

	enum : uint32_t
	{
		BMP_RLE8            = 1,
		BMP_RLE4            = 2,
		BMP_RLE_MAX_PIXELS  = 1u << 24,	// run-length pictures are small; no larger one is decoded
	};

	struct SRleBitmap
	{
		uint32_t dwDataOffset  = 0;
		uint32_t dwHeaderSize  = 0;
		uint32_t dwCompression = 0;
		uint32_t uColors       = 0;
		int32_t  iWidth        = 0;
		int32_t  iHeight       = 0;
		uint16_t wBits         = 0;
	};

	// True for a BMP whose info header asks for 8-bit or 4-bit run-length coding (stb_image
	// refuses both); its values are checked by the decoder.
	bool ReadRleBitmapHeader(const uint8_t* c_pby, size_t uSize, SRleBitmap* pkOut)
	{
		if (uSize < 2 || c_pby[0] != 'B' || c_pby[1] != 'M')
			return false;
		CByteReader kReader(c_pby, uSize);
		kReader.Seek(10);
		kReader.ReadU32(&pkOut->dwDataOffset);
		kReader.ReadU32(&pkOut->dwHeaderSize);
		kReader.ReadI32(&pkOut->iWidth);
		kReader.ReadI32(&pkOut->iHeight);
		kReader.Skip(2);
		kReader.ReadU16(&pkOut->wBits);
		kReader.ReadU32(&pkOut->dwCompression);
		kReader.Skip(12);
		kReader.ReadU32(&pkOut->uColors);
		return kReader.IsOk() && pkOut->dwHeaderSize >= 40 && (pkOut->dwCompression == BMP_RLE8 || pkOut->dwCompression == BMP_RLE4);
	}

	// The runs of a bottom-up RLE8 or RLE4 bitmap into BGRA8, top row first. A run, a literal
	// stretch, the end of a row, a jump (delta) or the end of the picture; pixels no run reaches
	// stay transparent black, and a stream that stops before the last row is a cut file.
	bool DecodeRleBitmap(const uint8_t* c_pby, size_t uSize, const SRleBitmap& c_rkHeader, uint32_t dwColorKey, SDecodedImage* pkOut,
	                     const char** pc_szWhy)
	{
		const uint32_t c_uBits = c_rkHeader.dwCompression == BMP_RLE8 ? 8 : 4;
		const uint32_t c_uMaxColors = 1u << c_uBits;
		if (c_rkHeader.wBits != c_uBits || c_rkHeader.iWidth <= 0 || c_rkHeader.iHeight <= 0 ||
		    uint32_t(c_rkHeader.iWidth) > IMAGE_MAX_PICTURE_SIDE || uint32_t(c_rkHeader.iHeight) > IMAGE_MAX_PICTURE_SIDE ||
		    uint64_t(c_rkHeader.iWidth) * uint64_t(c_rkHeader.iHeight) > BMP_RLE_MAX_PIXELS || c_rkHeader.uColors > c_uMaxColors)
		{
			*pc_szWhy = "BMP RLE basligi gecersiz";
			return false;
		}
		const uint32_t w = uint32_t(c_rkHeader.iWidth), h = uint32_t(c_rkHeader.iHeight);
		const uint32_t c_uColors = c_rkHeader.uColors ? c_rkHeader.uColors : c_uMaxColors;
		uint8_t        aabyPalette[256][4] = {};	// B, G, R, unused; entries past the table are black
		CByteReader    kPalette(c_pby, uSize);
		kPalette.Seek(14 + size_t(c_rkHeader.dwHeaderSize));
		for (uint32_t i = 0; i < c_uColors; ++i)
			kPalette.Read(aabyPalette[i], 4);
		if (!kPalette.IsOk())
		{
			*pc_szWhy = "BMP paleti eksik";
			return false;
		}
		const uint8_t byKeyA = uint8_t(dwColorKey >> 24), byKeyR = uint8_t(dwColorKey >> 16), byKeyG = uint8_t(dwColorKey >> 8),
		              byKeyB = uint8_t(dwColorKey);
		std::vector<uint8_t> vec(size_t(w) * h * 4, 0);
		uint64_t x = 0, y = 0;	// y counts rows from the bottom
		auto Put = [&](uint32_t uIndex)
		{
			if (x < w && y < h)
			{
				const uint8_t* c_pbyColor = aabyPalette[uIndex];
				uint8_t*       o = &vec[(size_t(h - 1 - y) * w + size_t(x)) * 4];
				if (!(dwColorKey && c_pbyColor[2] == byKeyR && c_pbyColor[1] == byKeyG && c_pbyColor[0] == byKeyB && byKeyA == 255))
				{
					o[0] = c_pbyColor[0];
					o[1] = c_pbyColor[1];
					o[2] = c_pbyColor[2];
					o[3] = 255;
				}
			}
			++x;
		};
		auto Nibble = [](const uint8_t* c_pbyPairs, uint32_t i) { return i & 1 ? c_pbyPairs[i / 2] & 0xFu : uint32_t(c_pbyPairs[i / 2] >> 4); };
		CByteReader kData(c_pby, uSize);
		kData.Seek(c_rkHeader.dwDataOffset);
		bool bEnded = false;
		while (!bEnded && y < h)	// every turn consumes two bytes or more: bounded by the file
		{
			uint8_t abyPair[2] = {};
			if (!kData.Read(abyPair))
				break;
			if (abyPair[0] > 0)
			{
				for (uint32_t i = 0; i < abyPair[0]; ++i)
					Put(c_uBits == 8 ? abyPair[1] : (i & 1 ? abyPair[1] & 0xFu : uint32_t(abyPair[1] >> 4)));	// high nibble first
				continue;
			}
			switch (abyPair[1])
			{
			case 0:
				x = 0;
				++y;
				break;
			case 1:
				bEnded = true;
				break;
			case 2:
			{
				uint8_t abyDelta[2] = {};
				if (!kData.Read(abyDelta))
					break;
				x += abyDelta[0];
				y += abyDelta[1];
				break;
			}
			default:
			{
				const uint32_t c_uCount = abyPair[1];
				const uint32_t c_uBytes = c_uBits == 8 ? c_uCount : (c_uCount + 1) / 2;
				const uint8_t* c_pbyRun = nullptr;
				if (!kData.ReadView(c_uBytes, &c_pbyRun))
					break;
				for (uint32_t i = 0; i < c_uCount; ++i)
					Put(c_uBits == 8 ? c_pbyRun[i] : Nibble(c_pbyRun, i));
				if ((c_uBytes & 1) && kData.Left() > 0)
					kData.Skip(1);	// literal stretches keep 16-bit alignment
				break;
			}
			}
			if (kData.Failed())
				break;
		}
		if (!bEnded && y < h)
		{
			*pc_szWhy = "BMP RLE verisi eksik";
			return false;
		}
		pkOut->uWidth  = w;
		pkOut->uHeight = h;
		pkOut->vecLevels.clear();
		pkOut->vecLevels.push_back(std::move(vec));
		return true;
	}
}

namespace
{
	enum : uint32_t
	{
		JPEG_MAX_SCANS       = 256,			// a progressive file of more scans is refused
		JPEG_MAX_WORK_MEMORY = 512u << 20,	// the decoder's own buffers (the whole-image coefficients of a progressive file)
		JPEG_ROWS_PER_READ   = 16,
	};

	enum EJpegResult
	{
		JPEG_DECODED,
		JPEG_REFUSED,
		JPEG_NOT_RGB,	// CMYK or YCCK: left to the other decoder
	};

	// The decoder's error manager: an error (or a file that ends before its picture does)
	// jumps back to the frame of DecodeJpeg with the message kept; warnings about damaged but
	// readable data are not printed.
	struct SJpegErrors
	{
		jpeg_error_mgr         kManager;
		jpeg_progress_mgr      kProgress;
		std::jmp_buf           kJump;
		char                   szMessage[JMSG_LENGTH_MAX];
	};

	[[noreturn]] void JpegErrorExit(j_common_ptr pkInfo)
	{
		SJpegErrors* pkErrors = reinterpret_cast<SJpegErrors*>(pkInfo->err);
		if (pkInfo->err->msg_code == JERR_BAD_HUFF_TABLE)
			std::snprintf(pkErrors->szMessage, sizeof(pkErrors->szMessage), "JPEG Huffman tablosu bozuk");
		else
			(*pkInfo->err->format_message)(pkInfo, pkErrors->szMessage);
		std::longjmp(pkErrors->kJump, 1);
	}

	void JpegMessage(j_common_ptr pkInfo, int iLevel)
	{
		if (iLevel < 0 && pkInfo->err->msg_code == JWRN_JPEG_EOF)
		{
			SJpegErrors* pkErrors = reinterpret_cast<SJpegErrors*>(pkInfo->err);
			std::snprintf(pkErrors->szMessage, sizeof(pkErrors->szMessage), "JPEG verisi eksik");
			std::longjmp(pkErrors->kJump, 1);
		}
	}

	void JpegProgress(j_common_ptr pkInfo)
	{
		const j_decompress_ptr c_pkInfo = reinterpret_cast<j_decompress_ptr>(pkInfo);
		if (c_pkInfo->is_decompressor && c_pkInfo->input_scan_number > int(JPEG_MAX_SCANS))
		{
			SJpegErrors* pkErrors = reinterpret_cast<SJpegErrors*>(pkInfo->err);
			std::snprintf(pkErrors->szMessage, sizeof(pkErrors->szMessage), "JPEG taramasi cok fazla");
			std::longjmp(pkErrors->kJump, 1);
		}
	}

	thread_local char t_szJpegReason[JMSG_LENGTH_MAX];

	// The rows copied from where the decoder wrote them, pixels (B, G, R, A in memory: the key's
	// A R G B read as a little-endian word) equal to the key made 0; four at a time where the
	// processor has SSE2.
	void CopyClearingColorKey(const uint8_t* c_pbySource, uint8_t* pbyTarget, size_t uPixels, uint32_t dwColorKey)
	{
		size_t i = 0;
#if defined(__SSE2__)
		const __m128i c_kKey = _mm_set1_epi32(int(dwColorKey));
		for (; i + 4 <= uPixels; i += 4)
		{
			const __m128i c_k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c_pbySource + i * 4));
			_mm_storeu_si128(reinterpret_cast<__m128i*>(pbyTarget + i * 4), _mm_andnot_si128(_mm_cmpeq_epi32(c_k, c_kKey), c_k));
		}
#endif
		for (; i < uPixels; ++i)
		{
			uint32_t dw;
			std::memcpy(&dw, c_pbySource + i * 4, 4);
			dw = dw == dwColorKey ? 0u : dw;
			std::memcpy(pbyTarget + i * 4, &dw, 4);
		}
	}

	// A decoder's state, plain C data: it lives in the caller's frame, outside the one the error
	// manager jumps back to.
	struct SJpegDecoder
	{
		jpeg_decompress_struct kInfo;
		SJpegErrors            kErrors;
	};

	// libjpeg-turbo writes the rows straight into the BGRA8 level, and the colour key (a JPEG
	// pixel is opaque: only a key of alpha 255 can match) is cleared row by row as they come.
	// The jumps of the error manager land in this frame, which holds no object with a
	// destructor; the level belongs to the caller, and it is sized once before any row is read.
	EJpegResult DecodeJpeg(SJpegDecoder* pkDecoder, const uint8_t* c_pby, size_t uSize, uint32_t dwColorKey,
	                       std::vector<uint8_t>* pvecPixels, std::vector<uint8_t>* pvecRows, uint32_t* puWidth, uint32_t* puHeight,
	                       const char** pc_szWhy)
	{
		std::memset(pkDecoder, 0, sizeof(*pkDecoder));
		jpeg_decompress_struct& kInfo   = pkDecoder->kInfo;
		SJpegErrors&            kErrors = pkDecoder->kErrors;
		kInfo.err                          = jpeg_std_error(&kErrors.kManager);
		kErrors.kManager.error_exit        = JpegErrorExit;
		kErrors.kManager.emit_message      = JpegMessage;
		kErrors.kProgress.progress_monitor = JpegProgress;
		if (setjmp(kErrors.kJump))
		{
			jpeg_destroy_decompress(&pkDecoder->kInfo);
			std::snprintf(t_szJpegReason, sizeof(t_szJpegReason), "%s", pkDecoder->kErrors.szMessage[0] ? pkDecoder->kErrors.szMessage : "JPEG bozuk");
			*pc_szWhy = t_szJpegReason;
			return JPEG_REFUSED;
		}
		jpeg_create_decompress(&kInfo);
		kInfo.mem->max_memory_to_use = JPEG_MAX_WORK_MEMORY;
		kInfo.progress = &kErrors.kProgress;
		jpeg_mem_src(&kInfo, c_pby, static_cast<unsigned long>(uSize));
		jpeg_read_header(&kInfo, TRUE);
		if (kInfo.image_width == 0 || kInfo.image_height == 0 || kInfo.image_width > IMAGE_MAX_PICTURE_SIDE ||
		    kInfo.image_height > IMAGE_MAX_PICTURE_SIDE)
		{
			jpeg_destroy_decompress(&kInfo);
			*pc_szWhy = "boyut cok buyuk";
			return JPEG_REFUSED;
		}
		if (kInfo.jpeg_color_space == JCS_CMYK || kInfo.jpeg_color_space == JCS_YCCK)
		{
			jpeg_destroy_decompress(&kInfo);
			return JPEG_NOT_RGB;
		}
		kInfo.out_color_space = JCS_EXT_BGRA;
		jpeg_start_decompress(&kInfo);
		const uint32_t c_uWidth = kInfo.output_width, c_uHeight = kInfo.output_height;
		const size_t   c_uStride = size_t(c_uWidth) * 4;
		pvecPixels->resize(c_uStride * c_uHeight);
		uint8_t* const c_pbyPixels = pvecPixels->data();
		const bool     c_bKey      = dwColorKey != 0 && (dwColorKey >> 24) == 0xFF;
		// With a key the rows go through a small buffer first, four bytes off a 16-byte line: the
		// decoder writes an aligned row past the cache, and the key's pass would read it back
		// from memory; this way the pass reads it from the cache and writes the level once.
		uint8_t* pbyRows = nullptr;
		if (c_bKey)
		{
			pvecRows->resize(c_uStride * JPEG_ROWS_PER_READ + 16);
			pbyRows = pvecRows->data() + (16 - (reinterpret_cast<uintptr_t>(pvecRows->data()) & 15)) % 16 + 4;
		}
		while (kInfo.output_scanline < c_uHeight)
		{
			const uint32_t c_uFirst = kInfo.output_scanline;
			JSAMPROW       apkRows[JPEG_ROWS_PER_READ];
			const uint32_t c_uWant = std::min<uint32_t>(JPEG_ROWS_PER_READ, c_uHeight - c_uFirst);
			for (uint32_t i = 0; i < c_uWant; ++i)
				apkRows[i] = (c_bKey ? pbyRows : c_pbyPixels + c_uStride * c_uFirst) + c_uStride * i;
			const uint32_t c_uRead = jpeg_read_scanlines(&kInfo, apkRows, c_uWant);
			if (c_bKey)
				CopyClearingColorKey(pbyRows, c_pbyPixels + c_uStride * c_uFirst, size_t(c_uRead) * c_uWidth, dwColorKey);
		}
		jpeg_finish_decompress(&kInfo);
		jpeg_destroy_decompress(&kInfo);
		*puWidth  = c_uWidth;
		*puHeight = c_uHeight;
		return JPEG_DECODED;
	}
}

bool ReadDDSHeader(const void* c_pvData, size_t uSize, SDDSHeader* pkOut)
{
	if (!c_pvData || uSize < DDS_HEADER_SIZE || !pkOut)
		return false;
	CByteReader kHeader(c_pvData, DDS_HEADER_SIZE);
	SDDSHeader  k;
	kHeader.Seek(8);
	kHeader.ReadU32(&k.dwFlags);
	kHeader.ReadU32(&k.uHeight);
	kHeader.ReadU32(&k.uWidth);
	kHeader.ReadU32(&k.dwLinearSize);
	kHeader.Seek(28);
	kHeader.ReadU32(&k.uMips);
	kHeader.Seek(80);
	kHeader.ReadU32(&k.dwPFFlags);
	kHeader.ReadU32(&k.dwFourCC);
	kHeader.ReadU32(&k.uBits);
	for (uint32_t& rdwMask : k.adwMasks)
		kHeader.ReadU32(&rdwMask);
	*pkOut = k;
	return true;
}

bool IsDDSFile(const void* c_pvData, size_t uSize)
{
	return c_pvData && uSize >= 4 && std::memcmp(c_pvData, "DDS ", 4) == 0;
}

bool GetPictureInfo(const void* c_pvData, size_t uSize, SImageFileInfo* pkOut)
{
	if (!c_pvData || uSize == 0 || !pkOut)
		return false;
	int iW = 0, iH = 0, iN = 0;
	const stbi_uc* c_pby = static_cast<const stbi_uc*>(c_pvData);
	if (!JpegHuffmanTablesFit(c_pby, uSize))
		return false;
	if (!stbi_info_from_memory(c_pby, int(std::min<size_t>(uSize, INT_MAX)), &iW, &iH, &iN))
	{
		SRleBitmap kRle;
		if (!ReadRleBitmapHeader(c_pby, uSize, &kRle) || kRle.iWidth <= 0 || kRle.iHeight <= 0)
			return false;
		pkOut->eFormat = IMAGE_FILE_BMP;
		pkOut->uWidth  = uint32_t(kRle.iWidth);
		pkOut->uHeight = uint32_t(kRle.iHeight);
		return true;
	}
	pkOut->eFormat = PictureFormat(c_pby, uSize);
	pkOut->uWidth  = uint32_t(iW);
	pkOut->uHeight = uint32_t(iH);
	return true;
}

bool GetImageFileInfo(const void* c_pvData, size_t uSize, SImageFileInfo* pkOut)
{
	if (!IsDDSFile(c_pvData, uSize))
		return GetPictureInfo(c_pvData, uSize, pkOut);
	CByteReader kHeader(c_pvData, uSize);
	uint32_t    uHeight = 0, uWidth = 0;
	if (!pkOut || !kHeader.Seek(12) || !kHeader.ReadU32(&uHeight) || !kHeader.ReadU32(&uWidth) || uSize < DDS_HEADER_SIZE)
		return false;
	pkOut->eFormat = IMAGE_FILE_DDS;
	pkOut->uWidth  = uWidth;
	pkOut->uHeight = uHeight;
	return true;
}

bool DecodeDDS(const void* c_pvData, size_t uSize, uint32_t dwColorKey, uint32_t uMaxSide, SDecodedImage* pkOut, const char** pc_szReason)
{
	const char* c_szDummy = nullptr;
	const char*& rc_szReason = pc_szReason ? *pc_szReason : c_szDummy;
	if (!c_pvData || uSize < DDS_HEADER_SIZE || !pkOut)
	{
		rc_szReason = "DDS basligi eksik";
		return false;
	}
	if (!IsDDSFile(c_pvData, uSize))
	{
		rc_szReason = "desteklenmeyen DDS formati";
		return false;
	}
	SDDSHeader kDDS;
	ReadDDSHeader(c_pvData, uSize, &kDDS);
	const uint32_t dwFlags = kDDS.dwFlags, uHeight = kDDS.uHeight, uWidth = kDDS.uWidth, dwPFFlags = kDDS.dwPFFlags;
	const uint32_t dwFourCC = kDDS.dwFourCC, uBits = kDDS.uBits;
	uint32_t       uMips = kDDS.uMips;
	const uint32_t (&adwMasks)[4] = kDDS.adwMasks;
	if (!(dwFlags & 0x20000) || uMips == 0)
		uMips = 1;
	SLayout k;
	if (dwPFFlags & 0x4)
	{
		if (!FixedLayout(dwFourCC, &k))
		{
			rc_szReason = "desteklenmeyen DDS formati";
			return false;
		}
	}
	else
	{
		k.uBits = uBits;
		if (!(dwPFFlags & (0x20000 | 0x40 | 0x2)) || (k.uBits != 8 && k.uBits != 16 && k.uBits != 24 && k.uBits != 32))
		{
			rc_szReason = "desteklenmeyen DDS formati";
			return false;
		}
		k.bLuminance = (dwPFFlags & 0x20000) != 0;
		k.r.Set(adwMasks[0]);
		k.g.Set(adwMasks[1]);
		k.b.Set(adwMasks[2]);
		if (dwPFFlags & (0x1 | 0x2))
			k.a.Set(adwMasks[3]);
	}
	if (uWidth == 0 || uHeight == 0)
	{
		rc_szReason = "desteklenmeyen DDS formati";
		return false;
	}
	if (uWidth > uMaxSide || uHeight > uMaxSide)
	{
		rc_szReason = "DDS boyutu cok buyuk";
		return false;
	}
	const uint32_t uBpp = k.uBits / 8;
	const uint32_t uLevels = std::min({uMips, 16u, FullChainLength(uWidth, uHeight)});
	const uint8_t byKeyA = uint8_t(dwColorKey >> 24), byKeyR = uint8_t(dwColorKey >> 16), byKeyG = uint8_t(dwColorKey >> 8), byKeyB = uint8_t(dwColorKey);
	CByteReader kPixels(c_pvData, uSize);
	kPixels.Seek(DDS_HEADER_SIZE);
	pkOut->vecLevels.clear();
	for (uint32_t i = 0; i < uLevels; ++i)
	{
		const uint64_t w = std::max<uint64_t>(1, uWidth >> i), h = std::max<uint64_t>(1, uHeight >> i);
		const uint64_t qwBytes = w * h * uBpp;
		CByteReader    kLevel;
		if (qwBytes > kPixels.Left() || !kPixels.ReadReader(size_t(qwBytes), &kLevel))
			break;
		std::vector<uint8_t> vec(size_t(w * h * 4));
		for (uint64_t px = 0; px < w * h; ++px)
		{
			const uint32_t v = ReadPixel(kLevel, uBpp);
			uint8_t r = k.r.Read(v, 0), g = k.g.Read(v, 0), bl = k.b.Read(v, 0);
			const uint8_t a = k.a.Read(v, 255);
			if (k.bLuminance)
				g = bl = r;
			uint8_t* o = &vec[size_t(px) * 4];
			if (dwColorKey && r == byKeyR && g == byKeyG && bl == byKeyB && a == byKeyA)
				o[0] = o[1] = o[2] = o[3] = 0;
			else
			{
				o[0] = bl;
				o[1] = g;
				o[2] = r;
				o[3] = a;
			}
		}
		pkOut->vecLevels.push_back(std::move(vec));
	}
	if (pkOut->vecLevels.empty())
	{
		rc_szReason = "DDS verisi eksik";
		return false;
	}
	pkOut->uWidth = uWidth;
	pkOut->uHeight = uHeight;
	return true;
}

bool DecodeImage(const void* c_pvData, uint32_t uSize, uint32_t dwColorKey, SDecodedImage* pkOut, const char** pc_szReason)
{
	int w = 0, h = 0, n = 0;
	if (!c_pvData || uSize == 0 || uSize > uint32_t(INT32_MAX) || !pkOut)
	{
		if (pc_szReason)
			*pc_szReason = "bos veri";
		return false;
	}
	const uint8_t*         c_pbyData = static_cast<const uint8_t*>(c_pvData);
	const EImageFileFormat c_eFormat = PictureFormat(c_pbyData, uSize);
	const char*            c_szWhy   = nullptr;
	SRleBitmap             kRle;
	if (c_eFormat == IMAGE_FILE_BMP && ReadRleBitmapHeader(c_pbyData, uSize, &kRle))
	{
		const bool c_bOk = DecodeRleBitmap(c_pbyData, uSize, kRle, dwColorKey, pkOut, &c_szWhy);
		if (!c_bOk && pc_szReason)
			*pc_szReason = c_szWhy;
		return c_bOk;
	}
	if (c_eFormat == IMAGE_FILE_JPEG)
	{
		std::vector<uint8_t> vecPixels;
		uint32_t             uWidth = 0, uHeight = 0;
		std::vector<uint8_t> vecRows;
		SJpegDecoder         kDecoder;
		switch (DecodeJpeg(&kDecoder, c_pbyData, uSize, dwColorKey, &vecPixels, &vecRows, &uWidth, &uHeight, &c_szWhy))
		{
			case JPEG_DECODED:
				pkOut->uWidth  = uWidth;
				pkOut->uHeight = uHeight;
				pkOut->vecLevels.clear();
				pkOut->vecLevels.push_back(std::move(vecPixels));
				return true;
			case JPEG_REFUSED:
				if (pc_szReason)
					*pc_szReason = c_szWhy;
				return false;
			case JPEG_NOT_RGB:
				break;	// stb_image converts CMYK itself
		}
	}
	if (!JpegHuffmanTablesFit(c_pbyData, uSize))
	{
		if (pc_szReason)
			*pc_szReason = "JPEG Huffman tablosu bozuk";
		return false;
	}
	// stb_image reads zeros past the end of a TGA or GIF: a cut file is refused before it.
	if ((c_eFormat == IMAGE_FILE_TGA && !TgaDataFits(c_pbyData, uSize, &c_szWhy)) ||
	    (c_eFormat == IMAGE_FILE_GIF && !GifFirstFrameFits(c_pbyData, uSize)))
	{
		if (pc_szReason)
			*pc_szReason = c_szWhy ? c_szWhy : "GIF karesi eksik";
		return false;
	}
	// The header first: no image larger than a texture can be is ever decoded.
	if (stbi_info_from_memory(static_cast<const stbi_uc*>(c_pvData), int(uSize), &w, &h, &n) &&
	    (w > int(IMAGE_MAX_PICTURE_SIDE) || h > int(IMAGE_MAX_PICTURE_SIDE)))
	{
		if (pc_szReason)
			*pc_szReason = "boyut cok buyuk";
		return false;
	}
	// stb_image grows its PNG data buffer by a chunk's stated length before it reads the chunk:
	// every chunk must lie inside the bytes first.
	if (PictureFormat(static_cast<const uint8_t*>(c_pvData), uSize) == IMAGE_FILE_PNG && !PngChunksFit(static_cast<const uint8_t*>(c_pvData), uSize))
	{
		if (pc_szReason)
			*pc_szReason = "PNG parcasi dosya disinda";
		return false;
	}
	stbi_uc* p = stbi_load_from_memory(static_cast<const stbi_uc*>(c_pvData), int(uSize), &w, &h, &n, 4);
	if (!p)
	{
		if (pc_szReason)
			*pc_szReason = stbi_failure_reason() ? stbi_failure_reason() : "?";
		return false;
	}
	const uint8_t byKeyA = uint8_t(dwColorKey >> 24), byKeyR = uint8_t(dwColorKey >> 16), byKeyG = uint8_t(dwColorKey >> 8),
	              byKeyB = uint8_t(dwColorKey);
	const size_t uPixels = size_t(w) * size_t(h);
	std::vector<uint8_t> vec(p, p + uPixels * 4);
	stbi_image_free(p);
	for (size_t i = 0; i < uPixels; ++i)
	{
		uint8_t* px = &vec[i * 4];
		if (dwColorKey && px[0] == byKeyR && px[1] == byKeyG && px[2] == byKeyB && px[3] == byKeyA)
			px[0] = px[1] = px[2] = px[3] = 0;
		else
			std::swap(px[0], px[2]);
	}
	pkOut->uWidth = uint32_t(w);
	pkOut->uHeight = uint32_t(h);
	pkOut->vecLevels.clear();
	pkOut->vecLevels.push_back(std::move(vec));
	return true;
}

uint32_t FullChainLength(uint32_t uWidth, uint32_t uHeight)
{
	uint32_t m = std::max(uWidth, uHeight), n = 1;
	while (m > 1)
	{
		m >>= 1;
		++n;
	}
	return n;
}

std::vector<uint8_t> HalveBGRA8(const std::vector<uint8_t>& c_rvecSource, uint32_t w, uint32_t h)
{
	const uint32_t nw = std::max(1u, w >> 1), nh = std::max(1u, h >> 1);
	std::vector<uint8_t> vec(size_t(nw) * nh * 4);
	for (uint32_t y = 0; y < nh; ++y)
		for (uint32_t x = 0; x < nw; ++x)
		{
			const uint32_t x0 = std::min(2 * x, w - 1), y0 = std::min(2 * y, h - 1);
			const uint32_t x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
			for (int c = 0; c < 4; ++c)
			{
				const uint32_t s = c_rvecSource[(size_t(y0) * w + x0) * 4 + c] + c_rvecSource[(size_t(y0) * w + x1) * 4 + c] +
				                   c_rvecSource[(size_t(y1) * w + x0) * 4 + c] + c_rvecSource[(size_t(y1) * w + x1) * 4 + c];
				vec[(size_t(y) * nw + x) * 4 + c] = uint8_t((s + 2) >> 2);
			}
		}
	return vec;
}

namespace
{
	void AppendBytes(void* pvContext, void* pvData, int iSize)
	{
		auto* pvec = static_cast<std::vector<uint8_t>*>(pvContext);
		const uint8_t* c_pby = static_cast<const uint8_t*>(pvData);
		pvec->insert(pvec->end(), c_pby, c_pby + iSize);
	}
}

bool EncodePicture(EImageFileFormat eFormat, const uint8_t* c_pPixels, uint32_t uWidth, uint32_t uHeight, uint32_t uComponents,
                   int iQuality, std::vector<uint8_t>* pvecOut)
{
	if (!c_pPixels || !pvecOut || uWidth == 0 || uHeight == 0 || uWidth > IMAGE_MAX_PICTURE_SIDE || uHeight > IMAGE_MAX_PICTURE_SIDE ||
	    uComponents < 1 || uComponents > 4)
		return false;
	pvecOut->clear();
	const int w = int(uWidth), h = int(uHeight), n = int(uComponents);
	int iOk = 0;
	switch (eFormat)
	{
		case IMAGE_FILE_PNG:  iOk = stbi_write_png_to_func(AppendBytes, pvecOut, w, h, n, c_pPixels, w * n); break;
		case IMAGE_FILE_BMP:  iOk = stbi_write_bmp_to_func(AppendBytes, pvecOut, w, h, n, c_pPixels); break;
		case IMAGE_FILE_TGA:  iOk = stbi_write_tga_to_func(AppendBytes, pvecOut, w, h, n, c_pPixels); break;
		case IMAGE_FILE_JPEG: iOk = stbi_write_jpg_to_func(AppendBytes, pvecOut, w, h, n, c_pPixels, iQuality); break;
		default: return false;
	}
	return iOk != 0 && !pvecOut->empty();
}

namespace
{
	const uint8_t c_abyKTXIdentifier[12] = {0xAB, 0x4B, 0x54, 0x58, 0x20, 0x31, 0x31, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

	uint32_t U32At(const uint8_t* c_pby, size_t uSize, size_t uOffset)
	{
		uint32_t dw = 0;
		CByteReader kReader(c_pby, uSize);
		if (kReader.Skip(uOffset))
			kReader.ReadU32(&dw);
		return dw;
	}

	uint64_t BlockLevelBytes(uint32_t uWidth, uint32_t uHeight, uint32_t uLevel, uint32_t uBlockBytes)
	{
		const uint64_t c_qwW = uLevel >= 32 ? 1 : std::max<uint64_t>(1, uWidth >> uLevel);
		const uint64_t c_qwH = uLevel >= 32 ? 1 : std::max<uint64_t>(1, uHeight >> uLevel);
		return ((c_qwW + 3) / 4) * ((c_qwH + 3) / 4) * uBlockBytes;
	}

	bool IsPictureSide(uint32_t uSide) { return uSide >= 1 && uSide <= IMAGE_MAX_PICTURE_SIDE; }

	EImageLayoutResult ReadKTXLayout(const uint8_t* c_pby, size_t uSize, SImageLayout& k)
	{
		k.eFormat          = IMAGE_FILE_KTX;
		k.dwInternalFormat = U32At(c_pby, uSize, 28);
		switch (k.dwInternalFormat)
		{
			case 0x9274: case 0x9275: k.dwFourCC = FOURCC_ETC2; k.uBlockBytes = 8; break;
			case 0x93B0: case 0x93D0: k.dwFourCC = FOURCC_AS44; k.uBlockBytes = 16; break;
			default: return IMAGE_LAYOUT_BAD_FORMAT;
		}
		k.uWidth  = U32At(c_pby, uSize, 36);
		k.uHeight = U32At(c_pby, uSize, 40);
		const uint32_t c_uKeyValueBytes = U32At(c_pby, uSize, 60);
		if (U32At(c_pby, uSize, 12) != 0x04030201 || U32At(c_pby, uSize, 44) > 1 || U32At(c_pby, uSize, 48) > 1 ||
		    U32At(c_pby, uSize, 52) != 1 || !IsPictureSide(k.uWidth) || !IsPictureSide(k.uHeight) ||
		    uint64_t(c_uKeyValueBytes) > uint64_t(uSize) - 64)
			return IMAGE_LAYOUT_BAD_HEADER;
		k.uDataOffset  = 64 + c_uKeyValueBytes;
		k.uDataSize    = uint32_t(std::min<uint64_t>(uint64_t(uSize) - k.uDataOffset, UINT32_MAX));
		k.uLevels      = std::max<uint32_t>(1, U32At(c_pby, uSize, 56));
		k.uLevelPrefix = 4;
		const uint8_t* c_pLevels = c_pby + k.uDataOffset;
		uint64_t       qwOffset  = 0;
		for (uint32_t i = 0; i < k.uLevels; ++i)
		{
			const uint64_t c_qwExpected = BlockLevelBytes(k.uWidth, k.uHeight, i, k.uBlockBytes);
			uint32_t       dwImageSize  = 0;
			if (qwOffset + 4 <= k.uDataSize)
				dwImageSize = U32At(c_pLevels, k.uDataSize, size_t(qwOffset));
			qwOffset += uint64_t(dwImageSize) + 4;
			if (dwImageSize != c_qwExpected || qwOffset > k.uDataSize)
			{
				k.uBadLevel = i;
				return IMAGE_LAYOUT_BAD_LEVEL;
			}
			if (i < SImageLayout::MAX_LEVELS)
				k.aqwLevelBytes[i] = c_qwExpected;
		}
		return IMAGE_LAYOUT_OK;
	}

	// A DDS header with DXT1, DXT3 or DXT5: its level count is the header's (1 to 12) with the
	// mip-count flag, else 1; level 0 begins right after the header.
	bool ReadBlockDDSLayout(const SDDSHeader& c_rkDDS, size_t uSize, SImageLayout& k, EImageLayoutResult* peResult)
	{
		uint32_t uBlockBytes = 0;
		if (c_rkDDS.dwFourCC == FOURCC_DXT1)
			uBlockBytes = 8;
		else if (c_rkDDS.dwFourCC == FOURCC_DXT3 || c_rkDDS.dwFourCC == FOURCC_DXT5)
			uBlockBytes = 16;
		else
			return false;
		k.eFormat     = IMAGE_FILE_DDS;
		k.dwFourCC    = c_rkDDS.dwFourCC;
		k.uBlockBytes = uBlockBytes;
		k.uWidth      = c_rkDDS.uWidth;
		k.uHeight     = c_rkDDS.uHeight;
		k.uLevels     = (c_rkDDS.dwFlags & DDSD_MIPMAPCOUNT) ? std::clamp<uint32_t>(c_rkDDS.uMips, 1, DDS_MAX_BLOCK_LEVELS) : 1;
		k.uDataOffset = DDS_HEADER_SIZE;
		k.uDataSize   = uint32_t(std::min<uint64_t>(uint64_t(uSize) - std::min<uint64_t>(uSize, DDS_HEADER_SIZE), UINT32_MAX));
		for (uint32_t i = 0; i < k.uLevels; ++i)
			k.aqwLevelBytes[i] = BlockLevelBytes(k.uWidth, k.uHeight, i, uBlockBytes);
		if (uSize <= DDS_HEADER_SIZE)
			*peResult = IMAGE_LAYOUT_DATA_OUTSIDE;
		else if (!IsPictureSide(k.uWidth) || !IsPictureSide(k.uHeight))
			*peResult = IMAGE_LAYOUT_BAD_SIZE;
		else
			*peResult = IMAGE_LAYOUT_OK;
		return true;
	}

	// An uncompressed DDS: the pixel layout DecodeDDS takes, its levels as DecodeDDS decodes them.
	EImageLayoutResult ReadPixelDDSLayout(const SDDSHeader& c_rkDDS, SImageLayout& k)
	{
		k.eFormat     = IMAGE_FILE_DDS;
		k.uWidth      = c_rkDDS.uWidth;
		k.uHeight     = c_rkDDS.uHeight;
		k.uDataOffset = DDS_HEADER_SIZE;
		SLayout kPixels;
		if (c_rkDDS.dwPFFlags & 0x4)
		{
			if (!FixedLayout(c_rkDDS.dwFourCC, &kPixels))
				return IMAGE_LAYOUT_BAD_FORMAT;
		}
		else if (!(c_rkDDS.dwPFFlags & (0x20000 | 0x40 | 0x2)) ||
		         (c_rkDDS.uBits != 8 && c_rkDDS.uBits != 16 && c_rkDDS.uBits != 24 && c_rkDDS.uBits != 32))
			return IMAGE_LAYOUT_BAD_FORMAT;
		if (!IsPictureSide(k.uWidth) || !IsPictureSide(k.uHeight))
			return IMAGE_LAYOUT_BAD_SIZE;
		const uint32_t c_uMips = (c_rkDDS.dwFlags & DDSD_MIPMAPCOUNT) && c_rkDDS.uMips ? c_rkDDS.uMips : 1;
		k.uLevels = std::min({c_uMips, uint32_t(SImageLayout::MAX_LEVELS), FullChainLength(k.uWidth, k.uHeight)});
		for (uint32_t i = 0; i < k.uLevels; ++i)
			k.aqwLevelBytes[i] = uint64_t(std::max<uint32_t>(1, k.uWidth >> i)) * std::max<uint32_t>(1, k.uHeight >> i) * 4;
		return IMAGE_LAYOUT_OK;
	}
}

bool IsKTXFile(const void* c_pvData, size_t uSize)
{
	return c_pvData && uSize >= 64 && std::memcmp(c_pvData, c_abyKTXIdentifier, sizeof(c_abyKTXIdentifier)) == 0;
}

EImageLayoutResult ReadImageLayout(const void* c_pvData, size_t uSize, SImageLayout* pkOut)
{
	if (!pkOut)
		return IMAGE_LAYOUT_UNKNOWN;
	*pkOut = SImageLayout();
	if (!c_pvData || uSize == 0)
		return IMAGE_LAYOUT_UNKNOWN;
	const uint8_t* c_pby = static_cast<const uint8_t*>(c_pvData);
	if (IsKTXFile(c_pvData, uSize))
		return ReadKTXLayout(c_pby, uSize, *pkOut);
	SDDSHeader kDDS;
	if (ReadDDSHeader(c_pvData, uSize, &kDDS))
	{
		EImageLayoutResult eResult = IMAGE_LAYOUT_UNKNOWN;
		if (ReadBlockDDSLayout(kDDS, uSize, *pkOut, &eResult))
			return eResult;
		if (IsDDSFile(c_pvData, uSize))
			return ReadPixelDDSLayout(kDDS, *pkOut);
	}
	SImageFileInfo kInfo;
	if (IsDDSFile(c_pvData, uSize) || !GetPictureInfo(c_pvData, uSize, &kInfo))
		return IMAGE_LAYOUT_UNKNOWN;
	pkOut->eFormat          = kInfo.eFormat;
	pkOut->uWidth           = kInfo.uWidth;
	pkOut->uHeight          = kInfo.uHeight;
	pkOut->uLevels          = 1;
	pkOut->uDataSize        = uint32_t(std::min<size_t>(uSize, UINT32_MAX));
	pkOut->aqwLevelBytes[0] = uint64_t(kInfo.uWidth) * kInfo.uHeight * 4;
	if (!IsPictureSide(kInfo.uWidth) || !IsPictureSide(kInfo.uHeight))
		return IMAGE_LAYOUT_BAD_SIZE;
	return IMAGE_LAYOUT_OK;
}
