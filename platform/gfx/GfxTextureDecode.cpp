// CPU decoders of the block-compressed formats, written from the published format descriptions
// (S3TC, ETC2 RGB of OpenGL ES 3.0, ASTC LDR profile). Every bit pattern decodes to something:
// illegal ASTC blocks give magenta, as a GPU does.
#include "platform/gfx/GfxTextureDecode.h"

#include <algorithm>
#include <cstring>

namespace gfx
{
	namespace
	{
		// Takes int because the ETC2 and ASTC sums may leave the byte range first: -8 becomes 0
		// and 300 becomes 255.
		inline uint8_t Clamp8(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

		// Widens each field by repeating its top bits below it, so both ends of the scale are
		// exact: 31 gives 248 | 7 = 255, 16 gives 128 | 4 = 132, and 0 stays 0.
		void Color565(uint16_t c, int& r, int& g, int& b)
		{
			r = (c >> 11) & 31;
			g = (c >> 5) & 63;
			b = c & 31;
			r = (r << 3) | (r >> 2);
			g = (g << 2) | (g >> 4);
			b = (b << 3) | (b >> 2);
		}

		// The colour half of BC1/2/3; four-colour mode always for BC2 and BC3.
		void DecodeColorBlock(const uint8_t* p, uint8_t* pRGBA, bool bAllowPunchThrough)
		{
			uint16_t c0 = uint16_t(p[0] | (p[1] << 8)), c1 = uint16_t(p[2] | (p[3] << 8));
			int aaPal[4][4];
			Color565(c0, aaPal[0][0], aaPal[0][1], aaPal[0][2]);
			Color565(c1, aaPal[1][0], aaPal[1][1], aaPal[1][2]);
			aaPal[0][3] = aaPal[1][3] = 255;
			// The order of the endpoints is the mode flag, so they must be compared as packed
			// 16-bit values, before expansion. Equal endpoints fall into the three-colour branch
			// when punch-through is allowed.
			if (c0 > c1 || !bAllowPunchThrough)
			{
				for (int k = 0; k < 3; ++k)
				{
					// Integer division truncates: endpoints 255 and 0 give 170 and 85.
					aaPal[2][k] = (2 * aaPal[0][k] + aaPal[1][k]) / 3;
					aaPal[3][k] = (aaPal[0][k] + 2 * aaPal[1][k]) / 3;
				}
				aaPal[2][3] = aaPal[3][3] = 255;
			}
			else
			{
				for (int k = 0; k < 3; ++k)
				{
					aaPal[2][k] = (aaPal[0][k] + aaPal[1][k]) / 2;
					aaPal[3][k] = 0;
				}
				aaPal[2][3] = 255;
				aaPal[3][3] = 0;
			}
			// Two bits per texel, row by row from the lowest bit; texel 5 (x 1, y 1) sits in bits
			// 10 and 11.
			uint32_t dwIdx = uint32_t(p[4]) | (uint32_t(p[5]) << 8) | (uint32_t(p[6]) << 16) | (uint32_t(p[7]) << 24);
			for (int i = 0; i < 16; ++i)
			{
				const int* c = aaPal[(dwIdx >> (2 * i)) & 3];
				for (int k = 0; k < 4; ++k)
					pRGBA[i * 4 + k] = uint8_t(c[k]);
			}
		}
	}

	// Without bAlpha the punch-through entry keeps its black colour and just its alpha is forced
	// to 255, so the colour decoding is the same in both cases.
	void DecodeBC1(const uint8_t* pBlock, uint8_t* pRGBA, bool bAlpha)
	{
		DecodeColorBlock(pBlock, pRGBA, true);
		if (!bAlpha)
			for (int i = 0; i < 16; ++i)
				pRGBA[i * 4 + 3] = 255;
	}

	void DecodeBC2(const uint8_t* pBlock, uint8_t* pRGBA)
	{
		// The colour half writes alpha 255 into all texels, so it must run before the loop that
		// stores the real alpha.
		DecodeColorBlock(pBlock + 8, pRGBA, false);
		for (int i = 0; i < 16; ++i)
		{
			// Even texels use the low nibble of their byte and odd ones the high nibble. The
			// factor 17 maps 0..15 onto 0..255 exactly: 8 gives 136, 15 gives 255.
			int a = (pBlock[i / 2] >> ((i & 1) * 4)) & 15;
			pRGBA[i * 4 + 3] = uint8_t(a * 17);
		}
	}

	void DecodeBC3(const uint8_t* pBlock, uint8_t* pRGBA)
	{
		// Colour goes first here too, since it would overwrite the alpha written at the end.
		DecodeColorBlock(pBlock + 8, pRGBA, false);
		int a0 = pBlock[0], a1 = pBlock[1];
		int aiPal[8] = {a0, a1};
		// Again the endpoint order is the mode. With a0 = 210 and a1 = 0, entry 2 is 6 * 210 / 7 =
		// 180. With a0 = 0 and a1 = 255, entry 2 is 255 / 5 = 51, and the last two entries are
		// fixed at 0 and 255.
		if (a0 > a1)
			for (int k = 1; k < 7; ++k)
				aiPal[k + 1] = ((7 - k) * a0 + k * a1) / 7;
		else
		{
			for (int k = 1; k < 5; ++k)
				aiPal[k + 1] = ((5 - k) * a0 + k * a1) / 5;
			aiPal[6] = 0;
			aiPal[7] = 255;
		}
		// The 3-bit indices cross byte borders (texel 2 uses bits 6 to 8), so the six bytes are
		// gathered into one integer first.
		uint64_t ulIdx = 0;
		for (int k = 0; k < 6; ++k)
			ulIdx |= uint64_t(pBlock[2 + k]) << (8 * k);
		for (int i = 0; i < 16; ++i)
			pRGBA[i * 4 + 3] = uint8_t(aiPal[(ulIdx >> (3 * i)) & 7]);
	}

	// ---- ETC2 RGB -------------------------------------------------------------------------------
	void DecodeETC2(const uint8_t* pBlock, uint8_t* pRGBA)
	{
		// The block is read as a big-endian number, unlike the BC formats: pBlock[0] ends up in
		// bits 63 to 56, and the bit positions below count from that.
		uint64_t b = 0;
		for (int k = 0; k < 8; ++k)
			b = (b << 8) | pBlock[k];
		auto bits = [b](int hi, int lo) { return int((b >> lo) & ((1ull << (hi - lo + 1)) - 1)); };
		static const int s_aaiModifier[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
		static const int s_aiDistance[8] = {3, 6, 11, 16, 23, 32, 41, 64};
		// Indices run down the columns, and the two bits of one index lie 16 apart. Pixel x 1, y 2
		// has i = 6, so its high bit is bit 22 and its low bit is bit 6.
		auto pixelIndex = [b](int x, int y) {
			int i = x * 4 + y;
			return int(((b >> (16 + i)) & 1) << 1 | ((b >> i) & 1));
		};
		// Stores in row order although the indices are in column order. It is also the one place
		// where ETC2 colours are clamped, so the callers pass raw sums.
		auto put = [pRGBA](int x, int y, int r, int g, int bl) {
			uint8_t* p = pRGBA + (y * 4 + x) * 4;
			p[0] = Clamp8(r); p[1] = Clamp8(g); p[2] = Clamp8(bl); p[3] = 255;
		};
		// T and H modes: every pixel takes one of four paint colours by its index.
		auto paintAll = [&](const int (&aaPaint)[4][3]) {
			for (int y = 0; y < 4; ++y)
				for (int x = 0; x < 4; ++x)
				{
					const int* c = aaPaint[pixelIndex(x, y)];
					put(x, y, c[0], c[1], c[2]);
				}
		};
		bool bDiff = (b >> 33) & 1, bFlip = (b >> 32) & 1;
		int aaBase[2][3];
		if (!bDiff)
		{
			// Individual mode: two independent 4-bit colours, widened by 17 so that 15 becomes
			// 255.
			aaBase[0][0] = bits(63, 60) * 17; aaBase[1][0] = bits(59, 56) * 17;
			aaBase[0][1] = bits(55, 52) * 17; aaBase[1][1] = bits(51, 48) * 17;
			aaBase[0][2] = bits(47, 44) * 17; aaBase[1][2] = bits(43, 40) * 17;
		}
		else
		{
			int r = bits(63, 59), g = bits(55, 51), bl = bits(47, 43);
			int dr = bits(58, 56), dg = bits(50, 48), db = bits(42, 40);
			// The deltas are 3-bit two's complement: 5 means -3, and the range is -4..3.
			dr = dr >= 4 ? dr - 8 : dr;
			dg = dg >= 4 ? dg - 8 : dg;
			db = db >= 4 ? db - 8 : db;
			// A sum outside 0..31 is no error but selects another mode: r = 30 with dr = 3 gives
			// 33, hence T mode. The tests must stay in the order red, green, blue, since an
			// overflow in an earlier channel decides the mode whatever the later ones hold.
			int r2 = r + dr, g2 = g + dg, b2 = bl + db;
			auto ext4 = [](int v) { return v * 17; };
			if (r2 < 0 || r2 > 31)
			{
				// T mode
				int c1[3] = {ext4((bits(60, 59) << 2) | bits(57, 56)), ext4(bits(55, 52)), ext4(bits(51, 48))};
				int c2[3] = {ext4(bits(47, 44)), ext4(bits(43, 40)), ext4(bits(39, 36))};
				// The three distance bits are not adjacent: bit 33 lies between them and is the
				// mode flag already tested.
				int d = s_aiDistance[(bits(35, 34) << 1) | bits(32, 32)];
				int aaPaint[4][3];
				for (int k = 0; k < 3; ++k)
				{
					aaPaint[0][k] = c1[k];
					aaPaint[1][k] = c2[k] + d;
					aaPaint[2][k] = c2[k];
					aaPaint[3][k] = c2[k] - d;
				}
				paintAll(aaPaint);
				return;
			}
			if (g2 < 0 || g2 > 31)
			{
				// H mode
				int r1 = bits(62, 59), g1 = (bits(58, 56) << 1) | bits(52, 52), b1 = (bits(51, 51) << 3) | bits(49, 47);
				int rr2 = bits(46, 43), gg2 = bits(42, 39), bb2 = bits(38, 35);
				// The lowest bit of the distance index is not stored but follows from the order of
				// the two colours, compared as 12-bit numbers. Colours 0x123 and 0x124 give 0;
				// swapped, they give 1, as equal ones do.
				int iOrder = ((r1 << 8) | (g1 << 4) | b1) >= ((rr2 << 8) | (gg2 << 4) | bb2) ? 1 : 0;
				int d = s_aiDistance[(bits(34, 34) << 2) | (bits(32, 32) << 1) | iOrder];
				int c1[3] = {ext4(r1), ext4(g1), ext4(b1)}, c2[3] = {ext4(rr2), ext4(gg2), ext4(bb2)};
				int aaPaint[4][3];
				for (int k = 0; k < 3; ++k)
				{
					aaPaint[0][k] = c1[k] + d;
					aaPaint[1][k] = c1[k] - d;
					aaPaint[2][k] = c2[k] + d;
					aaPaint[3][k] = c2[k] - d;
				}
				paintAll(aaPaint);
				return;
			}
			if (b2 < 0 || b2 > 31)
			{
				// planar mode
				auto e6 = [](int v) { return (v << 2) | (v >> 4); };
				// Green has 7 bits and the other channels 6, so each width needs its own expansion
				// to 8 bits.
				auto e7 = [](int v) { return (v << 1) | (v >> 6); };
				int ro = e6(bits(62, 57)), go = e7((bits(56, 56) << 6) | bits(54, 49));
				int bo = e6((bits(48, 48) << 5) | (bits(44, 43) << 3) | bits(41, 39));
				int rh = e6((bits(38, 34) << 1) | bits(32, 32)), gh = e7(bits(31, 25)), bh = e6(bits(24, 19));
				int rv = e6(bits(18, 13)), gv = e7(bits(12, 6)), bv = e6(bits(5, 0));
				// The three colours belong to the positions (0,0), (4,0) and (0,4), and each pixel
				// is interpolated from them; the 2 rounds before the division by 4. With ro = rv =
				// 0, rh = 255 and x = 2, y = 0, red is (510 + 2) >> 2 = 128. Results may leave the
				// byte range and rely on the clamp in put.
				for (int y = 0; y < 4; ++y)
					for (int x = 0; x < 4; ++x)
						put(x, y, (x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2, (x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2,
						    (x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2);
				return;
			}
			auto ext5 = [](int v) { return (v << 3) | (v >> 2); };
			aaBase[0][0] = ext5(r); aaBase[1][0] = ext5(r2);
			aaBase[0][1] = ext5(g); aaBase[1][1] = ext5(g2);
			aaBase[0][2] = ext5(bl); aaBase[1][2] = ext5(b2);
		}
		int aiTable[2] = {bits(39, 37), bits(36, 34)};
		for (int y = 0; y < 4; ++y)
			for (int x = 0; x < 4; ++x)
			{
				// The flip bit cuts the block into upper and lower halves; without it the halves
				// are left and right. Each half has its own base colour and modifier table.
				int iSub = bFlip ? (y >= 2) : (x >= 2);
				int idx = pixelIndex(x, y);
				const int* m = s_aaiModifier[aiTable[iSub]];
				// The low index bit picks the magnitude and the high one the sign. In table 0 the
				// indices 0, 1, 2, 3 mean +2, +8, -2, -8, added equally to all three channels.
				int iMod = (idx & 1) ? m[1] : m[0];
				if (idx & 2)
					iMod = -iMod;
				put(x, y, aaBase[iSub][0] + iMod, aaBase[iSub][1] + iMod, aaBase[iSub][2] + iMod);
			}
	}

	// ---- ASTC 4x4, LDR --------------------------------------------------------------------------
	namespace
	{
		// A 128-bit block with bit 0 as the lowest bit of byte 0. Positions outside the block read
		// as zero, so sequence decoding may run past bit 127 without touching other memory.
		struct SBits
		{
			uint8_t m_aby[16];
			int Get(int iStart, int iCount) const
			{
				int v = 0;
				for (int i = 0; i < iCount; ++i)
				{
					int b = iStart + i;
					if (b >= 0 && b < 128)
						v |= ((m_aby[b >> 3] >> (b & 7)) & 1) << i;
				}
				return v;
			}
		};

		// Quantisation levels: trits, quints and bits of each of the 21 ranges.
		struct SRange { int m_iLevels, m_iTrits, m_iQuints, m_iBits; };
		// The order matters: rows are sorted by level count, the weight tables refer to them by
		// index, and the search for the colour range walks them from the largest down.
		const SRange s_akRanges[21] = {
			{2, 0, 0, 1}, {3, 1, 0, 0}, {4, 0, 0, 2}, {5, 0, 1, 0}, {6, 1, 0, 1}, {8, 0, 0, 3}, {10, 0, 1, 1},
			{12, 1, 0, 2}, {16, 0, 0, 4}, {20, 0, 1, 2}, {24, 1, 0, 3}, {32, 0, 0, 5}, {40, 0, 1, 3},
			{48, 1, 0, 4}, {64, 0, 0, 6}, {80, 0, 1, 4}, {96, 1, 0, 5}, {128, 0, 0, 7}, {160, 0, 1, 5},
			{192, 1, 0, 6}, {256, 0, 0, 8}};

		// Five trits share 8 bits and three quints share 7, rounded up for a partial group. Seven
		// values of range 4 (one trit, one bit) take 7 + (56 + 4) / 5 = 19 bits.
		int IseBits(int iRange, int n)
		{
			const SRange& r = s_akRanges[iRange];
			return n * r.m_iBits + (r.m_iTrits ? (n * 8 + 4) / 5 : 0) + (r.m_iQuints ? (n * 7 + 2) / 3 : 0);
		}

		// Integer sequence decoding of n values from bit iStart upwards.
		void DecodeIse(const SBits& k, int iStart, int iRange, int n, int* piOut)
		{
			const SRange& r = s_akRanges[iRange];
			int m = r.m_iBits, pos = iStart;
			const int iEnd = iStart + IseBits(iRange, n);
			// Bits past the end of the sequence read as zero (a last, partial group).
			auto get = [&k, iEnd](int iAt, int iCount) {
				int v = k.Get(iAt, iCount);
				// Without this mask a partial last group would take in bits of the neighbouring
				// field. If iEnd is 40, a 2-bit read at 39 keeps just its lowest bit.
				if (iAt + iCount > iEnd)
					v &= iEnd > iAt ? (1 << (iEnd - iAt)) - 1 : 0;
				return v;
			};
			if (r.m_iTrits)
			{
				// Each group interleaves the plain low bits of its five values with pieces of the
				// shared byte T, so both are collected in one pass. Reading continues for all five
				// even when fewer remain.
				for (int g = 0; g < n; g += 5)
				{
					int aiLow[5], T = 0;
					static const int s_aiTBits[5] = {2, 2, 1, 2, 1};
					int iTShift = 0;
					for (int i = 0; i < 5; ++i)
					{
						aiLow[i] = get(pos, m);
						pos += m;
						T |= get(pos, s_aiTBits[i]) << iTShift;
						pos += s_aiTBits[i];
						iTShift += s_aiTBits[i];
					}
					auto bit = [T](int i) { return (T >> i) & 1; };
					int C, t[5];
					// T packs 243 trit combinations into 256 codes, so certain bit patterns act as
					// escapes for digits equal to 2. T = 28 has bits 2 to 4 set: t[4] and t[3]
					// become 2, C becomes 0 and the other three trits are 0.
					if (((T >> 2) & 7) == 7)
					{
						C = (((T >> 5) & 7) << 2) | (T & 3);
						t[4] = 2;
						t[3] = 2;
					}
					else
					{
						C = T & 31;
						if (((T >> 5) & 3) == 3)
						{
							t[4] = 2;
							t[3] = bit(7);
						}
						else
						{
							t[4] = bit(7);
							t[3] = (T >> 5) & 3;
						}
					}
					auto cb = [C](int i) { return (C >> i) & 1; };
					// C carries the remaining three trits with escapes of the same kind: C = 3
					// gives t[2] = 2 and zeros, C = 4 gives t[1] = 1 and zeros.
					if ((C & 3) == 3)
					{
						t[2] = 2;
						t[1] = cb(4);
						t[0] = (cb(3) << 1) | (cb(2) & ~cb(3) & 1);
					}
					else if (((C >> 2) & 3) == 3)
					{
						t[2] = 2;
						t[1] = 2;
						t[0] = C & 3;
					}
					else
					{
						t[2] = cb(4);
						t[1] = (C >> 2) & 3;
						t[0] = (cb(1) << 1) | (cb(0) & ~cb(1) & 1);
					}
					// The trit goes above the low bits: trit 2 with m = 3 and low bits 5 gives 21.
					// Members of the group beyond n are dropped, so piOut needs room for just n
					// values.
					for (int i = 0; i < 5 && g + i < n; ++i)
						piOut[g + i] = (t[i] << m) | aiLow[i];
				}
			}
			else if (r.m_iQuints)
			{
				for (int g = 0; g < n; g += 3)
				{
					int aiLow[3], Q = 0;
					static const int s_aiQBits[3] = {3, 2, 2};
					int iQShift = 0;
					for (int i = 0; i < 3; ++i)
					{
						aiLow[i] = get(pos, m);
						pos += m;
						Q |= get(pos, s_aiQBits[i]) << iQShift;
						pos += s_aiQBits[i];
						iQShift += s_aiQBits[i];
					}
					auto qb = [Q](int i) { return (Q >> i) & 1; };
					int q[3];
					// Q packs 125 quint combinations into 128 codes. This escape sets the first
					// two digits to 4; Q = 6 decodes to 4, 4, 0.
					if (((Q >> 1) & 3) == 3 && ((Q >> 5) & 3) == 0)
					{
						q[2] = (qb(0) << 2) | ((qb(4) & ~qb(0) & 1) << 1) | (qb(3) & ~qb(0) & 1);
						q[1] = 4;
						q[0] = 4;
					}
					else
					{
						int C;
						if (((Q >> 1) & 3) == 3)
						{
							q[2] = 4;
							// The upper two bits of Q are not both zero here, so their inverse is
							// at most 2 and the low three bits of C are at most 5, which keeps
							// each digit within 0..4. Q = 38 gives C = 4 and the digits 4, 0, 4.
							C = (((Q >> 3) & 3) << 3) | ((~(Q >> 5) & 3) << 1) | qb(0);
						}
						else
						{
							q[2] = (Q >> 5) & 3;
							C = Q & 31;
						}
						if ((C & 7) == 5)
						{
							q[1] = 4;
							q[0] = (C >> 3) & 3;
						}
						else
						{
							q[1] = (C >> 3) & 3;
							q[0] = C & 7;
						}
					}
					for (int i = 0; i < 3 && g + i < n; ++i)
						piOut[g + i] = (q[i] << m) | aiLow[i];
				}
			}
			else
				for (int i = 0; i < n; ++i)
					piOut[i] = k.Get(iStart + i * m, m);
		}

		// Repeats the bit pattern of v until iTo bits are filled: 5 (101) from 3 to 8 bits gives
		// 160 | 20 | 2 = 182 (10110110). The last copy is cut by a right shift.
		int Replicate(int v, int iFrom, int iTo)
		{
			// A width of zero would never lower s, and the loop would not end.
			if (iFrom == 0)
				return 0;
			int r = 0, s = iTo;
			while (s > 0)
			{
				s -= iFrom;
				r |= s >= 0 ? v << s : v >> -s;
			}
			return r & ((1 << iTo) - 1);
		}

		int UnquantColor(int iRange, int v)
		{
			const SRange& r = s_akRanges[iRange];
			if (!r.m_iTrits && !r.m_iQuints)
				return Replicate(v, r.m_iBits, 8);
			int m = r.m_iBits;
			// D is the trit or quint and low the plain bits. The lowest bit mirrors the result
			// through A, so neighbouring codes are complements: in the 6-level range v = 4 gives
			// 408 >> 2 = 102, and v = 5 gives 128 | (103 >> 2) = 153. Output is therefore not in
			// the order of v.
			int D = v >> m, low = v & ((1 << m) - 1);
			int A = (low & 1) ? 0x1FF : 0;
			auto bt = [low](int i) { return (low >> i) & 1; };
			int B = 0, C = 0;
			int a = bt(0), b = bt(1), c = bt(2), d = bt(3), e = bt(4), f = bt(5);
			(void)a;
			// C scales the digit and B spreads the remaining low bits over nine bits. The lowest
			// bit is left out of B because it acts through A alone.
			if (r.m_iTrits)
				switch (m)
				{
				case 1: C = 204; break;
				case 2: C = 93; B = (b << 8) | (b << 4) | (b << 2) | (b << 1); break;
				case 3: C = 44; B = (c << 8) | (b << 7) | (c << 3) | (b << 2) | (c << 1) | b; break;
				case 4: C = 22; B = (d << 8) | (c << 7) | (b << 6) | (d << 2) | (c << 1) | b; break;
				case 5: C = 11; B = (e << 8) | (d << 7) | (c << 6) | (b << 5) | (e << 1) | d; break;
				case 6: C = 5; B = (f << 8) | (e << 7) | (d << 6) | (c << 5) | (b << 4) | f; break;
				}
			else
				switch (m)
				{
				case 1: C = 113; break;
				case 2: C = 54; B = (b << 8) | (b << 3) | (b << 2); break;
				case 3: C = 26; B = (c << 8) | (b << 7) | (c << 2) | (b << 1) | c; break;
				case 4: C = 13; B = (d << 8) | (c << 7) | (b << 6) | (d << 1) | c; break;
				case 5: C = 6; B = (e << 8) | (d << 7) | (c << 6) | (b << 5) | e; break;
				}
			int T = D * C + B;
			T ^= A;
			return (A & 0x80) | (T >> 2);
		}

		int UnquantWeight(int iRange, int v)
		{
			const SRange& r = s_akRanges[iRange];
			int w;
			if (!r.m_iTrits && !r.m_iQuints)
				w = Replicate(v, r.m_iBits, 6);
			else if (r.m_iBits == 0)
			{
				static const int s_aiT[3] = {0, 32, 63}, s_aiQ[5] = {0, 16, 32, 47, 63};
				w = r.m_iTrits ? s_aiT[v % 3] : s_aiQ[v % 5];
			}
			else
			{
				// The same scheme as for colours with 7-bit intermediates. With one trit and one
				// bit, v = 2 gives 50 >> 2 = 12 and v = 3 gives 32 | (77 >> 2) = 51, which the
				// last line lifts to 52, the complement of 12 in 64.
				int m = r.m_iBits, D = v >> m, low = v & ((1 << m) - 1);
				int A = (low & 1) ? 0x7F : 0;
				int b = (low >> 1) & 1, c = (low >> 2) & 1;
				int B = 0, C = 0;
				if (r.m_iTrits)
					switch (m)
					{
					case 1: C = 50; break;
					case 2: C = 23; B = (b << 6) | (b << 2) | b; break;
					case 3: C = 11; B = (c << 6) | (b << 5) | (c << 1) | b; break;
					}
				else
					switch (m)
					{
					case 1: C = 28; break;
					case 2: C = 13; B = (b << 6) | (b << 1); break;
					}
				int T = D * C + B;
				T ^= A;
				w = (A & 0x20) | (T >> 2);
			}
			// Stretches 0..63 to 0..64, so that the top weight selects the second endpoint exactly
			// when the blend divides by 64.
			return w > 32 ? w + 1 : w;
		}

		// Relies on unsigned wrap-around. The steps and their order are fixed by the format: a
		// change would assign texels to other partitions than the encoder chose.
		uint32_t Hash52(uint32_t p)
		{
			p ^= p >> 15;
			p -= p << 17;
			p += p << 7;
			p += p << 4;
			p ^= p >> 5;
			p += p << 16;
			p ^= p >> 7;
			p ^= p >> 3;
			p ^= p << 6;
			p ^= p >> 17;
			return p;
		}

		// The partition pattern is computed, not stored: the hashed seed yields one linear
		// function of x and y per partition, taken modulo 64, and the largest value wins. Ties go
		// to the lower index.
		int SelectPartition(int seed, int x, int y, int iCount)
		{
			// Small blocks (fewer than 31 texels) double their coordinates.
			x <<= 1;
			y <<= 1;
			int z = 0;
			// The seed has 10 bits, so each partition count gets its own span of 1024: seed 5 with
			// three partitions becomes 2053.
			seed += (iCount - 1) * 1024;
			uint32_t rnum = Hash52(uint32_t(seed));
			int s[12];
			s[0] = rnum & 0xF; s[1] = (rnum >> 4) & 0xF; s[2] = (rnum >> 8) & 0xF; s[3] = (rnum >> 12) & 0xF;
			s[4] = (rnum >> 16) & 0xF; s[5] = (rnum >> 20) & 0xF; s[6] = (rnum >> 24) & 0xF; s[7] = (rnum >> 28) & 0xF;
			s[8] = (rnum >> 18) & 0xF; s[9] = (rnum >> 22) & 0xF; s[10] = (rnum >> 26) & 0xF; s[11] = ((rnum >> 30) | (rnum << 2)) & 0xF;
			for (int& v : s)
				v *= v;
			int sh1, sh2;
			if (seed & 1)
			{
				sh1 = (seed & 2) ? 4 : 5;
				sh2 = iCount == 3 ? 6 : 5;
			}
			else
			{
				sh1 = iCount == 3 ? 6 : 5;
				sh2 = (seed & 2) ? 4 : 5;
			}
			int sh3 = (seed & 0x10) ? sh1 : sh2;
			s[0] >>= sh1; s[1] >>= sh2; s[2] >>= sh1; s[3] >>= sh2; s[4] >>= sh1; s[5] >>= sh2; s[6] >>= sh1; s[7] >>= sh2;
			s[8] >>= sh3; s[9] >>= sh3; s[10] >>= sh3; s[11] >>= sh3;
			int a = (s[0] * x + s[1] * y + s[10] * z + int(rnum >> 14)) & 0x3F;
			int b = (s[2] * x + s[3] * y + s[11] * z + int(rnum >> 10)) & 0x3F;
			int c = (s[4] * x + s[5] * y + s[8] * z + int(rnum >> 6)) & 0x3F;
			int d = (s[6] * x + s[7] * y + s[9] * z + int(rnum >> 2)) & 0x3F;
			// Functions of absent partitions are set to zero. As the values are never negative and
			// ties favour lower indices, an absent partition cannot be returned.
			if (iCount < 4)
				d = 0;
			if (iCount < 3)
				c = 0;
			if (a >= b && a >= c && a >= d)
				return 0;
			if (b >= c && b >= d)
				return 1;
			if (c >= d)
				return 2;
			return 3;
		}

		// Hands the top bit of a to b, and leaves a as a signed 6-bit delta in -32..31. From a =
		// 193, b = 100 it makes b = 50 | 128 = 178 and a = -32. Callers pass the delta first and
		// the base second.
		void BitTransferSigned(int& a, int& b)
		{
			b = (b >> 1) | (a & 0x80);
			a = (a >> 1) & 0x3F;
			if (a & 0x20)
				a -= 0x40;
		}

		// Averages red and green with blue, and leaves blue and alpha alone: (100, 60, 40) becomes
		// (70, 50, 40).
		void BlueContract(int* c)
		{
			c[0] = (c[0] + c[2]) >> 1;
			c[1] = (c[1] + c[2]) >> 1;
		}

		// Endpoints of one colour endpoint mode; false for the HDR modes.
		bool DecodeEndpoints(int iCem, const int* v, int* e0, int* e1)
		{
			auto set = [](int* e, int r, int g, int b, int a) { e[0] = r; e[1] = g; e[2] = b; e[3] = a; };
			// Values arrive already widened to 0..255, and a mode reads ((iCem >> 2) + 1) * 2 of
			// them. On false the endpoints stay unset, so the caller must not use them.
			switch (iCem)
			{
			case 0:
				set(e0, v[0], v[0], v[0], 255);
				set(e1, v[1], v[1], v[1], 255);
				return true;
			case 1:
			{
				// The base takes its low six bits from v[0] and its top two from v[1]; the rest of
				// v[1] is the offset. v[0] = 200 and v[1] = 0x45 give l0 = 50 | 64 = 114 and l1 =
				// 119.
				int l0 = (v[0] >> 2) | (v[1] & 0xC0);
				int l1 = std::min(l0 + (v[1] & 0x3F), 255);
				set(e0, l0, l0, l0, 255);
				set(e1, l1, l1, l1, 255);
				return true;
			}
			case 4:
				set(e0, v[0], v[0], v[0], v[2]);
				set(e1, v[1], v[1], v[1], v[3]);
				return true;
			case 5:
			{
				int a0 = v[0], b0 = v[1], a2 = v[2], b2 = v[3];
				BitTransferSigned(b0, a0);
				BitTransferSigned(b2, a2);
				set(e0, a0, a0, a0, a2);
				int l = Clamp8(a0 + b0), a = Clamp8(a2 + b2);
				set(e1, l, l, l, a);
				return true;
			}
			// The first endpoint is the second one scaled by v[3] / 256: 200 with a scale of 128
			// gives 100.
			case 6:
				set(e0, (v[0] * v[3]) >> 8, (v[1] * v[3]) >> 8, (v[2] * v[3]) >> 8, 255);
				set(e1, v[0], v[1], v[2], 255);
				return true;
			case 8:
			case 12:
			{
				int a0 = iCem == 12 ? v[6] : 255, a1 = iCem == 12 ? v[7] : 255;
				// The order of the sums is a hidden flag: a smaller second sum means that the
				// endpoints are swapped, alpha included, and blue contraction applies.
				if (v[1] + v[3] + v[5] >= v[0] + v[2] + v[4])
				{
					set(e0, v[0], v[2], v[4], a0);
					set(e1, v[1], v[3], v[5], a1);
				}
				else
				{
					set(e0, v[1], v[3], v[5], a1);
					set(e1, v[0], v[2], v[4], a0);
					BlueContract(e0);
					BlueContract(e1);
				}
				return true;
			}
			case 9:
			case 13:
			{
				int w[8];
				// Works on a copy, since the bit transfer changes its arguments in place and v is
				// read-only.
				std::memcpy(w, v, sizeof(int) * (iCem == 13 ? 8 : 6));
				BitTransferSigned(w[1], w[0]);
				BitTransferSigned(w[3], w[2]);
				BitTransferSigned(w[5], w[4]);
				if (iCem == 13)
					BitTransferSigned(w[7], w[6]);
				else
				{
					// Base 255 with delta 0 keeps alpha opaque through the shared code below.
					w[6] = 255;
					w[7] = 0;
				}
				// Here the sign of the summed deltas plays the part that the comparison of sums
				// has in modes 8 and 12.
				if (w[1] + w[3] + w[5] >= 0)
				{
					set(e0, w[0], w[2], w[4], w[6]);
					set(e1, Clamp8(w[0] + w[1]), Clamp8(w[2] + w[3]), Clamp8(w[4] + w[5]), Clamp8(w[6] + w[7]));
				}
				else
				{
					// Blue contraction works on the unclamped sums; the result is clamped after.
					set(e0, w[0] + w[1], w[2] + w[3], w[4] + w[5], w[6] + w[7]);
					set(e1, w[0], w[2], w[4], w[6]);
					BlueContract(e0);
					BlueContract(e1);
					for (int c = 0; c < 4; ++c)
						e0[c] = Clamp8(e0[c]);
				}
				return true;
			}
			case 10:
				set(e0, (v[0] * v[3]) >> 8, (v[1] * v[3]) >> 8, (v[2] * v[3]) >> 8, v[4]);
				set(e1, v[0], v[1], v[2], v[5]);
				return true;
			default:
				return false;	// HDR endpoint modes are not part of the LDR profile
			}
		}

		// Each failure returns before pRGBA is written, so the caller can fill the whole block
		// itself. The fields are read in dependency order: block mode, partitions and endpoint
		// modes, then colours, whose size depends on the space the weights leave.
		bool DecodeAstc(const SBits& k, uint8_t* pRGBA)
		{
			int iMode = k.Get(0, 11);
			if ((iMode & 0x1FF) == 0x1FC)
			{
				// Void extent: one colour for the block (HDR void extents are illegal in LDR).
				if (iMode & 0x200)
					return false;
				// The colour is four 16-bit channels from bit 64 up, of which the high bytes are
				// kept.
				for (int i = 0; i < 16; ++i)
					for (int c = 0; c < 4; ++c)
						pRGBA[i * 4 + c] = uint8_t(k.Get(64 + 16 * c, 16) >> 8);
				return true;
			}
			int W, H, R;
			bool bDual = false, bHigh;
			int a = (iMode >> 5) & 3;
			// The two low bits choose the layout of the mode. Grids of the second layout have a
			// side of at least 6, so they fail the size check further down.
			if (iMode & 3)
			{
				R = ((iMode & 3) << 1) | ((iMode >> 4) & 1);
				int b = (iMode >> 7) & 3;
				switch ((iMode >> 2) & 3)
				{
				case 0: W = b + 4; H = a + 2; break;
				case 1: W = b + 8; H = a + 2; break;
				case 2: W = a + 2; H = b + 8; break;
				default:
					b &= 1;
					if (iMode & 0x100)
					{
						W = b + 2;
						H = a + 2;
					}
					else
					{
						W = a + 2;
						H = b + 6;
					}
					break;
				}
				bHigh = (iMode >> 9) & 1;
				bDual = (iMode >> 10) & 1;
			}
			else
			{
				R = (((iMode >> 2) & 3) << 1) | ((iMode >> 4) & 1);
				if (((iMode >> 2) & 3) == 0)
					return false;
				int b = (iMode >> 9) & 3;
				bHigh = (iMode >> 9) & 1;
				bDual = (iMode >> 10) & 1;
				switch ((iMode >> 7) & 3)
				{
				case 0: W = 12; H = a + 2; break;
				case 1: W = a + 2; H = 12; break;
				// Bits 9 and 10 belong to the grid height here, so they must not be taken as the
				// precision and dual-plane flags as well.
				case 2: W = a + 6; H = b + 6; bDual = false; bHigh = false; break;
				default:
					if (a == 0) { W = 6; H = 10; }
					else if (a == 1) { W = 10; H = 6; }
					else return false;
					break;
				}
			}
			// R values 0 and 1 are reserved, and would index the tables below at a negative
			// position.
			if (R < 2)
				return false;
			// Weight ranges, from R and the precision bit: 2,3,4,5,6,8 levels low; 10,12,16,20,24,32 high.
			static const int s_aiLow[6] = {0, 1, 2, 3, 4, 5}, s_aiHigh[6] = {6, 7, 8, 9, 10, 11};
			int iWeightRange = bHigh ? s_aiHigh[R - 2] : s_aiLow[R - 2];
			if (W > 4 || H > 4)
				return false;	// a grid larger than the 4x4 block
			int iPlanes = bDual ? 2 : 1;
			int nWeights = W * H * iPlanes;
			if (nWeights > 64)
				return false;
			int iWeightBits = IseBits(iWeightRange, nWeights);
			if (iWeightBits < 24 || iWeightBits > 96)
				return false;
			int iParts = k.Get(11, 2) + 1;
			if (iParts == 4 && bDual)
				return false;
			int aiCem[4];
			// Colours grow upwards from iColorStart and weights downwards from bit 127.
			// iBelowWeights is the lower edge of what is taken at the top, and moves down with
			// each further field, so the order of these reads matters.
			int iColorStart, iBelowWeights = 128 - iWeightBits;
			int iSeed = 0;
			if (iParts == 1)
			{
				aiCem[0] = k.Get(13, 4);
				iColorStart = 17;
			}
			else
			{
				iSeed = k.Get(13, 10);
				int iCemBits = k.Get(23, 6);
				if ((iCemBits & 3) == 0)
				{
					for (int p = 0; p < iParts; ++p)
						aiCem[p] = iCemBits >> 2;
					iColorStart = 29;
				}
				else
				{
					// Per-partition modes: class bits and mode bits, the top ones below the weights.
					int iBase = (iCemBits & 3) - 1;
					// Two, three or four partitions need 2, 5 or 8 bits beyond the four that fit
					// in the fixed field.
					int iExtra = 3 * iParts - 4;
					iBelowWeights -= iExtra;
					int iAll = (iCemBits >> 2) | (k.Get(iBelowWeights, iExtra) << 4);
					for (int p = 0; p < iParts; ++p)
					{
						// One class bit per partition comes first, then two mode bits each. Two
						// partitions with iBase = 0 and iAll = 5 give c = 1, m = 1 (mode 5) and c
						// = 0, m = 0 (mode 0).
						int c = (iAll >> p) & 1;
						int m = (iAll >> (iParts + 2 * p)) & 3;
						aiCem[p] = ((iBase + c) << 2) | m;
					}
					iColorStart = 29;
				}
			}
			int iCcs = 0;
			if (bDual)
			{
				// The channel that uses the second weight plane is stored directly below the
				// weights and any extra mode bits, so iBelowWeights must already include those.
				iBelowWeights -= 2;
				iCcs = k.Get(iBelowWeights, 2);
			}
			int nValues = 0;
			for (int p = 0; p < iParts; ++p)
				nValues += ((aiCem[p] >> 2) + 1) * 2;
			if (nValues > 18)
				return false;
			int iColorBits = iBelowWeights - iColorStart;
			int iColorRange = -1;
			// The colour range is not stored: it is the largest whose sequence fits. With 48
			// weight bits and one partition, 128 - 48 - 17 = 63 bits remain; eight values need 64
			// bits in range 20 but 61 in range 19, so 19 is used. Fewer than six levels (range 4)
			// is illegal.
			for (int rr = 20; rr >= 4; --rr)
				if (IseBits(rr, nValues) <= iColorBits)
				{
					iColorRange = rr;
					break;
				}
			if (iColorRange < 0)
				return false;
			int aiValues[18];
			DecodeIse(k, iColorStart, iColorRange, nValues, aiValues);
			for (int i = 0; i < nValues; ++i)
				aiValues[i] = UnquantColor(iColorRange, aiValues[i]);
			int aaE0[4][4], aaE1[4][4];
			for (int p = 0, v = 0; p < iParts; ++p)
			{
				if (!DecodeEndpoints(aiCem[p], aiValues + v, aaE0[p], aaE1[p]))
					return false;
				v += ((aiCem[p] >> 2) + 1) * 2;
			}
			// Weights are stored from the top bit downwards.
			SBits kRev;
			// Mirrors the whole block, so that the weights start at bit 0 and the same sequence
			// decoder can read them upwards.
			for (int i = 0; i < 128; ++i)
			{
				int b = (k.m_aby[(127 - i) >> 3] >> ((127 - i) & 7)) & 1;
				// kRev starts uninitialised, so each byte is cleared when its first bit arrives.
				if (i % 8 == 0)
					kRev.m_aby[i >> 3] = 0;
				kRev.m_aby[i >> 3] = uint8_t(kRev.m_aby[i >> 3] | (b << (i & 7)));
			}
			int aiW[64];
			DecodeIse(kRev, 0, iWeightRange, nWeights, aiW);
			for (int i = 0; i < nWeights; ++i)
				aiW[i] = UnquantWeight(iWeightRange, aiW[i]);
			const int Ds = (1024 + 2) / 3;
			for (int t = 0; t < 4; ++t)
				for (int s = 0; s < 4; ++s)
				{
					int aiTexelW[2];
					// Maps the texel to the weight grid in sixteenths of a cell. With W = 3 and s
					// = 1, gs = (342 * 2 + 32) >> 6 = 11, so the texel lies 11/16 of the way from
					// column 0 to column 1.
					int gs = (Ds * s * (W - 1) + 32) >> 6, gt = (Ds * t * (H - 1) + 32) >> 6;
					int js = gs >> 4, fs = gs & 15, jt = gt >> 4, ft = gt & 15;
					// The four factors add up to 16; deriving three of them from w11 keeps that
					// true despite its rounding.
					int w11 = (fs * ft + 8) >> 4, w10 = ft - w11, w01 = fs - w11, w00 = 16 - fs - ft + w11;
					for (int pl = 0; pl < iPlanes; ++pl)
					{
						// At the last row or column the neighbour would lie outside the grid. Its
						// factor is zero there, so the 0 returned has no effect and just avoids a
						// read of the wrong weight. The planes are interleaved, hence the stride
						// iPlanes.
						auto at = [&](int x, int y) { return (x < W && y < H) ? aiW[(y * W + x) * iPlanes + pl] : 0; };
						aiTexelW[pl] = (at(js, jt) * w00 + at(js + 1, jt) * w01 + at(js, jt + 1) * w10 + at(js + 1, jt + 1) * w11 + 8) >> 4;
					}
					int p = iParts > 1 ? SelectPartition(iSeed, s, t, iParts) : 0;
					for (int c = 0; c < 4; ++c)
					{
						// The second weight is set only for dual-plane blocks, so bDual must be
						// tested along with the channel.
						int w = (bDual && c == iCcs) ? aiTexelW[1] : aiTexelW[0];
						// Endpoints are widened to 16 bits by repeating the byte, blended with
						// rounding, and cut to the high byte. From 0 to 255 with w = 32 the blend
						// is 32768, which gives 128.
						int c0 = (aaE0[p][c] << 8) | aaE0[p][c], c1 = (aaE1[p][c] << 8) | aaE1[p][c];
						int v = (c0 * (64 - w) + c1 * w + 32) >> 6;
						pRGBA[(t * 4 + s) * 4 + c] = uint8_t(v >> 8);
					}
				}
			return true;
		}
	}

	// False reports an illegal block, but all 16 texels are written either way, so a caller may
	// ignore the result.
	bool DecodeASTC4x4(const uint8_t* pBlock, uint8_t* pRGBA)
	{
		SBits k;
		std::memcpy(k.m_aby, pBlock, 16);
		if (DecodeAstc(k, pRGBA))
			return true;
		for (int i = 0; i < 16; ++i)
		{
			pRGBA[i * 4 + 0] = 255;
			pRGBA[i * 4 + 1] = 0;
			pRGBA[i * 4 + 2] = 255;
			pRGBA[i * 4 + 3] = 255;
		}
		return false;
	}

	// Expects the blocks row by row without padding, and writes w * h tightly packed pixels of 4
	// bytes.
	void DecodeBlocksToBGRA8(bgfx::TextureFormat::Enum eFormat, const uint8_t* pBlocks, uint32_t w, uint32_t h, uint8_t* pOut)
	{
		using TF = bgfx::TextureFormat;
		uint32_t uBlockBytes = (eFormat == TF::BC1 || eFormat == TF::ETC2) ? 8 : 16;
		// Partial blocks at the edges count as whole ones: a width of 5 takes 2 columns.
		uint32_t uCols = (w + 3) / 4, uRows = (h + 3) / 4;
		uint8_t abyTexels[64];
		for (uint32_t by = 0; by < uRows; ++by)
			for (uint32_t bx = 0; bx < uCols; ++bx)
			{
				const uint8_t* p = pBlocks + (size_t(by) * uCols + bx) * uBlockBytes;
				switch (eFormat)
				{
				case TF::BC1: DecodeBC1(p, abyTexels, true); break;
				case TF::BC2: DecodeBC2(p, abyTexels); break;
				case TF::BC3: DecodeBC3(p, abyTexels); break;
				case TF::ETC2: DecodeETC2(p, abyTexels); break;
				// The result is dropped on purpose of the fill: an illegal block simply shows up
				// as magenta in the image.
				case TF::ASTC4x4: DecodeASTC4x4(p, abyTexels); break;
				default: std::memset(abyTexels, 0, sizeof(abyTexels)); break;
				}
				for (uint32_t y = 0; y < 4; ++y)
					for (uint32_t x = 0; x < 4; ++x)
					{
						uint32_t px = bx * 4 + x, py = by * 4 + y;
						// Drops the texels of edge blocks outside the image. With w = 5 the second
						// column keeps just its first texel column; without the test the rest
						// would spill into the next row or past the end of pOut.
						if (px >= w || py >= h)
							continue;
						const uint8_t* s = abyTexels + (y * 4 + x) * 4;
						uint8_t* d = pOut + (size_t(py) * w + px) * 4;
						// The decoders produce RGBA, so red and blue change places here.
						d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = s[3];
					}
			}
	}
}
