#pragma once
// Writes small DDS files for the tests: header fields as the reader expects them, pixels after.
#include "base/ByteReader.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace ddstest
{
	struct SDdsHeader
	{
		uint32_t uWidth = 1, uHeight = 1, uMips = 0, uFlags = 0x1007;
		uint32_t uPFFlags = 0x41, uFourCC = 0, uBits = 32;
		uint32_t dwR = 0xFF0000, dwG = 0xFF00, dwB = 0xFF, dwA = 0xFF000000;
	};

	inline void Put(std::vector<uint8_t>& v, size_t at, uint32_t x) { CByteWriter(v.data() + at, 4).WriteU32(x); }

	inline std::vector<uint8_t> MakeDds(const SDdsHeader& h, const std::vector<uint8_t>& c_rvecPixels)
	{
		std::vector<uint8_t> v(128 + c_rvecPixels.size(), 0);
		std::memcpy(v.data(), "DDS ", 4);
		Put(v, 4, 124);
		Put(v, 8, h.uFlags | (h.uMips ? 0x20000 : 0));
		Put(v, 12, h.uHeight);
		Put(v, 16, h.uWidth);
		Put(v, 28, h.uMips);
		Put(v, 76, 32);
		Put(v, 80, h.uPFFlags);
		Put(v, 84, h.uFourCC);
		Put(v, 88, h.uBits);
		Put(v, 92, h.dwR);
		Put(v, 96, h.dwG);
		Put(v, 100, h.dwB);
		Put(v, 104, h.dwA);
		if (!c_rvecPixels.empty())
			std::memcpy(v.data() + 128, c_rvecPixels.data(), c_rvecPixels.size());
		return v;
	}

	// 32-bit A8R8G8B8 pixels of every level of a w x h chain of n levels, level i filled with (i+1)*16.
	inline std::vector<uint8_t> ChainPixels(uint32_t w, uint32_t h, uint32_t n)
	{
		std::vector<uint8_t> v;
		for (uint32_t i = 0; i < n; ++i)
		{
			const uint32_t lw = w >> i ? w >> i : 1, lh = h >> i ? h >> i : 1;
			v.insert(v.end(), size_t(lw) * lh * 4, uint8_t((i + 1) * 16));
		}
		return v;
	}
}
