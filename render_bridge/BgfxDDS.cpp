// The bridge's reader of uncompressed DDS files and the box filter that builds missing levels.
// Every size is checked in 64-bit arithmetic against the largest texture side and against the
// bytes present before anything is allocated or read.
#include "render_bridge/BgfxTexture.h"

#include <algorithm>
#include <cstring>

namespace Bgfx
{
	namespace
	{
		uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

		// One colour channel of a packed pixel. A zero mask means the channel is absent, and Read
		// then returns its default without dividing by qwMax.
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
				// The early return on zero guarantees a set bit, so the loop ends. Mask 0x7E0
				// gives uShift 5 and qwMax 63.
				while (!((dwM >> uShift) & 1))
					++uShift;
				qwMax = dwM >> uShift;
			}
			uint8_t Read(uint32_t v, uint8_t byDefault) const
			{
				if (!dwMask)
					return byDefault;
				const uint64_t c = (v & dwMask) >> uShift;
				// Scales to 0..255, rounding to nearest: 16 in a five-bit channel gives (4080 +
				// 15) / 31 = 132. The 64-bit product cannot overflow even for a 32-bit mask.
				return uint8_t((c * 255 + qwMax / 2) / qwMax);
			}
		};

		struct SLayout
		{
			uint32_t uBits = 0;
			bool     bLuminance = false;
			SChannel r, g, b, a;
		};

		// Formats stored as a plain number in the FourCC field. Compressed formats' character
		// codes reach the default case and are refused.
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
			// Only the red mask is set for luminance; DecodeDDS copies red into green and blue,
			// which would otherwise read as 0.
			case 50: Set(8, 0xFF, 0, 0, 0); p->bLuminance = true; return true;
			case 51: Set(16, 0xFF, 0, 0, 0xFF00); p->bLuminance = true; return true;
			default: return false;
			}
		}
	}

	// Fills pkOut with BGRA8 levels, largest first. Header failures leave pkOut untouched; width
	// and height are written only on success.
	bool DecodeDDS(const void* c_pvData, size_t uSize, uint32_t dwColorKey, uint32_t uMaxSide, SDecodedImage* pkOut, const char** pc_szReason)
	{
		const char* c_szDummy = nullptr;
		// With no reason pointer from the caller, the dummy takes the text, so failure paths need
		// no null test.
		const char*& rc_szReason = pc_szReason ? *pc_szReason : c_szDummy;
		if (!c_pvData || uSize < 128 || !pkOut)
		{
			rc_szReason = "DDS basligi eksik";
			return false;
		}
		const uint8_t* d = static_cast<const uint8_t*>(c_pvData);
		if (std::memcmp(d, "DDS ", 4) != 0)
		{
			rc_szReason = "desteklenmeyen DDS formati";
			return false;
		}
		const uint32_t uHeight = ReadU32(d + 12), uWidth = ReadU32(d + 16), dwFlags = ReadU32(d + 8);
		uint32_t uMips = (dwFlags & 0x20000) ? ReadU32(d + 28) : 1;
		if (uMips == 0)
			uMips = 1;
		const uint32_t dwPFFlags = ReadU32(d + 80), dwFourCC = ReadU32(d + 84);
		SLayout k;
		// The format comes either from the numeric code or from the bit count and masks in the
		// header; both fill the same SLayout, so the pixel loop serves both.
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
			k.uBits = ReadU32(d + 88);
			if (!(dwPFFlags & (0x20000 | 0x40 | 0x2)) || (k.uBits != 8 && k.uBits != 16 && k.uBits != 24 && k.uBits != 32))
			{
				rc_szReason = "desteklenmeyen DDS formati";
				return false;
			}
			k.bLuminance = (dwPFFlags & 0x20000) != 0;
			k.r.Set(ReadU32(d + 92));
			k.g.Set(ReadU32(d + 96));
			k.b.Set(ReadU32(d + 100));
			// Without an alpha flag the mask field is ignored and the channel stays absent, so
			// each texel reads as opaque 255.
			if (dwPFFlags & (0x1 | 0x2))
				k.a.Set(ReadU32(d + 104));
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
		// The header's count is only an upper bound: a 256x64 file claiming 12 levels is held to
		// 9. The cap of 16 also keeps the shifts by i below 32.
		const uint32_t uLevels = std::min({uMips, 16u, FullChainLength(uWidth, uHeight)});
		const uint8_t byKeyA = uint8_t(dwColorKey >> 24), byKeyR = uint8_t(dwColorKey >> 16), byKeyG = uint8_t(dwColorKey >> 8), byKeyB = uint8_t(dwColorKey);
		uint64_t qwAt = 128;
		pkOut->vecLevels.clear();
		for (uint32_t i = 0; i < uLevels; ++i)
		{
			const uint64_t w = std::max<uint64_t>(1, uWidth >> i), h = std::max<uint64_t>(1, uHeight >> i);
			const uint64_t qwBytes = w * h * uBpp;
			// Comparing the remaining bytes avoids a sum that could wrap. A file cut short keeps
			// the levels that are complete before the cut.
			if (qwAt > uSize || uSize - qwAt < qwBytes)
				break;
			std::vector<uint8_t> vec(size_t(w * h * 4));
			const uint8_t* c_pSrc = d + qwAt;
			for (uint64_t px = 0; px < w * h; ++px)
			{
				// Bytes are joined little-endian, so 34 12 becomes 0x1234, the order the masks
				// expect.
				uint32_t v = 0;
				for (uint32_t b = 0; b < uBpp; ++b)
					v |= uint32_t(c_pSrc[px * uBpp + b]) << (8 * b);
				uint8_t r = k.r.Read(v, 0), g = k.g.Read(v, 0), bl = k.b.Read(v, 0);
				const uint8_t a = k.a.Read(v, 255);
				if (k.bLuminance)
					g = bl = r;
				uint8_t* o = &vec[size_t(px) * 4];
				// The key is compared after expansion to eight bits and includes alpha, so a
				// format without alpha matches only a key whose top byte is 0xFF. Key 0 turns
				// keying off.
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
			qwAt += qwBytes;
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

	// Counts levels until the longer side reaches 1: 256x64 gives 9.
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

	// Averages 2x2 blocks into the next level. Both sides must be at least 1, because w - 1 and h
	// - 1 are unsigned, and the source must hold w * h * 4 bytes.
	std::vector<uint8_t> HalveBGRA8(const std::vector<uint8_t>& c_rvecSource, uint32_t w, uint32_t h)
	{
		const uint32_t nw = std::max(1u, w >> 1), nh = std::max(1u, h >> 1);
		std::vector<uint8_t> vec(size_t(nw) * nh * 4);
		for (uint32_t y = 0; y < nh; ++y)
			for (uint32_t x = 0; x < nw; ++x)
			{
				// The clamps matter when a side is already 1: its single texel is used twice. With
				// an odd side of 5 the result has 2 texels and the fifth source texel is not read.
				const uint32_t x0 = std::min(2 * x, w - 1), y0 = std::min(2 * y, h - 1);
				const uint32_t x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
				for (int c = 0; c < 4; ++c)
				{
					const uint32_t s = c_rvecSource[(size_t(y0) * w + x0) * 4 + c] + c_rvecSource[(size_t(y0) * w + x1) * 4 + c] +
					                   c_rvecSource[(size_t(y1) * w + x0) * 4 + c] + c_rvecSource[(size_t(y1) * w + x1) * 4 + c];
					// Adding 2 rounds to nearest: a sum of 42 gives 11, and the largest sum, 1020,
					// gives 255.
					vec[(size_t(y) * nw + x) * 4 + c] = uint8_t((s + 2) >> 2);
				}
			}
		return vec;
	}
}
