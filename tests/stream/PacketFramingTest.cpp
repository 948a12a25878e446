/*
 * Checks how received bytes are cut into packets: first the table that gives a header its size and
 * kind, then the framing that uses it to answer ready, wait, discard or close. Small builders make
 * the byte buffers, with only the header and length fields meaningful, and a case table feeds them
 * to a new framing object each time. The last test keeps one framing object over several calls,
 * because the headers it remembers appear in its error line.
 */
#include "net/PacketFraming.h"
#include "net/PacketHeaderMap.h"
#include "stream/PacketTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace
{
	// For a dynamic row dwSize is the least total length, not the exact one: header 34 has 29, so
	// a whisper of 28 bytes is refused.
	struct SRow { int iHeader; uint32_t dwSize; bool isDynamic; };
	// The whole map as the protocol states it (34 carries its length; 130's dynamic entry holds).
	const SRow c_akMap[] = {
		{1,47,0},{2,5,0},{3,24,0},{4,9,1},{5,3,1},{6,309,0},{7,14,0},{8,77,0},{9,2,0},{10,2,0},{11,1,0},{13,5,0},{14,5,0},
		{15,45,0},{16,1021,0},{17,17,0},{18,7,0},{19,68,0},{20,72,0},{21,81,0},{22,16,0},{25,68,0},{26,21,0},{27,5,0},
		{28,6,0},{29,3,0},{30,5,0},{31,30,0},{32,409,0},{34,29,1},{36,11,0},{38,4,1},{39,43,0},{40,3,1},{41,10,0},
		{42,73,0},{43,6,0},{44,1,0},{45,6,1},{46,74,0},{47,11,0},{48,32,0},{49,41,0},{50,349,0},{51,1,0},{61,18,0},
		{62,9,0},{63,179,0},{65,15,0},{69,17,0},{70,10,0},{71,17,0},{72,256,0},{73,2,0},{74,4,1},{75,4,1},{76,1531,0},
		{77,5,0},{78,30,0},{79,21,0},{80,5,0},{81,6,1},{82,1,0},{83,2,0},{84,5,0},{85,81,0},{86,3,0},{87,1,0},{88,2,0},
		{89,7,0},{90,2,0},{91,9,0},{92,9,0},{95,64,0},{99,1029,0},{106,5,0},{107,30,0},{110,4,1},{111,6,0},{112,2,0},
		{113,46,0},{114,6,0},{115,5,1},{116,9,0},{117,63,0},{118,5,0},{119,65,0},{120,108,0},{121,2,0},{122,2,0},
		{123,14,0},{124,5,0},{125,43,0},{126,22,0},{127,6,0},{128,81,0},{129,3,0},{130,3,1},{131,27,0},{132,2,0},
		{134,10,0},{135,10,0},{136,75,0},{137,71,0},{138,75,0},{150,6,0},{154,37,0},{171,7,1},{201,10,0},{202,1,0},
		{203,130,0},{208,133,0},{209,5,0},{214,250,0},{216,13576,0},{217,1,0},{218,4,1},{219,4,1},{220,7,1},{222,4,1},
		{223,4,1},{228,4,0},{229,4,0},{230,4,0},{231,4,0},{232,5,1},{233,7,1},{235,46,0},{236,15,0},{237,35,0},
		{238,11,0},{239,5,1},{240,23,0},{252,1,0},{253,2,0},{254,7,0},{255,13,0},
	};

	// The filler is not zero, because leading zero bytes are skipped as padding and should not be
	// confused with content. uSize must be at least 1 and may differ from the table's size, to
	// make a short packet.
	std::vector<uint8_t> Static(uint8_t byHeader, size_t uSize)
	{
		std::vector<uint8_t> k(uSize, 0xAB);
		k[0] = byHeader;
		return k;
	}
	// The length is the total including these three head bytes, low byte first: 300 is written as
	// 44, 1. uTotal must be at least 3.
	std::vector<uint8_t> Dynamic(uint8_t byHeader, size_t uTotal)
	{
		std::vector<uint8_t> k(uTotal, 0xCD);
		k[0] = byHeader;
		k[1] = uint8_t(uTotal);
		k[2] = uint8_t(uTotal >> 8);
		return k;
	}
	// Header 233 has a head of 7 bytes: the header, a 16-bit count and a 32-bit total. uHave is
	// the number of bytes really present, at least 7, so a packet can claim a larger total than
	// has arrived.
	std::vector<uint8_t> Ranking(uint16_t wCount, uint32_t dwTotal, size_t uHave)
	{
		std::vector<uint8_t> k(uHave, 0);
		k[0] = 233; k[1] = uint8_t(wCount); k[2] = uint8_t(wCount >> 8);
		for (int i = 0; i < 4; ++i) k[3 + i] = uint8_t(dwTotal >> (8 * i));
		return k;
	}
	std::vector<uint8_t> Prefix(std::vector<uint8_t> a, size_t uSize)
	{
		a.resize(uSize);
		return a;
	}
	std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
	{
		a.insert(a.end(), b.begin(), b.end());
		return a;
	}
}

// Compares both ways: the listed rows must be found with their size and kind, and the headers not
// listed must be refused. The second loop also asks for -1 and 256, just outside the byte range.
TEST(PacketHeaderMap, HoldsExactlyTheProtocolTable)
{
	CMainPacketHeaderMap kMap;
	EXPECT_EQ(kMap.GetCount(), 137u);
	ASSERT_EQ(sizeof(c_akMap) / sizeof(c_akMap[0]), 137u);
	std::vector<bool> kListed(256, false);
	for (const SRow& c_r : c_akMap)
	{
		kListed[size_t(c_r.iHeader)] = true;
		SPacketHeaderEntry kEntry;
		ASSERT_TRUE(kMap.Get(c_r.iHeader, kEntry)) << c_r.iHeader;
		EXPECT_EQ(kEntry.dwSize, c_r.dwSize) << c_r.iHeader;
		EXPECT_EQ(kEntry.isDynamic, c_r.isDynamic) << c_r.iHeader;
	}
	for (int i = -1; i <= 256; ++i)
	{
		SPacketHeaderEntry kEntry;
		// The range tests come first, since kListed has only the indexes 0 to 255.
		if (i < 0 || i > 255 || !kListed[size_t(i)])
		{
			EXPECT_FALSE(kMap.Get(i, kEntry)) << i;
		}
	}
}

// One buffer per case, the framing's answer; capacity 16384 unless the case says otherwise.
TEST(PacketFraming, InspectTable)
{
	using R = CPacketFraming::EResult;
	// iSkip counts the zero bytes before the packet and is reported even while waiting, as with
	// three zeros and nothing else. dwSize is 0 unless a packet is ready.
	struct SCase
	{
		const char*          c_szName;
		std::vector<uint8_t> kData;
		R                    eResult;
		int                  iSkip;
		uint32_t             dwSize;
		const char*          c_szError;	// part of the error line, or null for none
		int                  iCapacity = 16384;
	};
	// Several cases hold only a head, to show that a bad length is answered at once rather than
	// waited for: a whisper claiming 65535 closes with 29 bytes present. The ranking totals fit 7
	// + 44 * count, so count 2 needs 95 and 96 is discarded. Count 1000 with 44007 agrees with
	// itself and so gets as far as the capacity check, which closes.
	const SCase c_akCases[] = {
		{"empty", {}, R::PACKET_WAIT, 0, 0, nullptr},
		{"zeros then static", Cat({0, 0}, Static(2, 5)), R::PACKET_READY, 2, 5, nullptr},
		{"only zeros", {0, 0, 0}, R::PACKET_WAIT, 3, 0, nullptr},
		{"static short by one", Static(1, 46), R::PACKET_WAIT, 0, 0, nullptr},
		{"static with the next packet behind", Cat(Static(44, 1), Static(1, 47)), R::PACKET_READY, 0, 1, nullptr},
		{"dynamic 299 of 300", Prefix(Dynamic(4, 300), 299), R::PACKET_WAIT, 0, 0, nullptr},
		{"dynamic 300", Dynamic(4, 300), R::PACKET_READY, 0, 300, nullptr},
		{"dynamic length not yet here", {4, 44}, R::PACKET_WAIT, 0, 0, nullptr},
		{"130 is dynamic", Cat(Dynamic(130, 40), {0xFF}), R::PACKET_READY, 0, 40, nullptr},
		{"118 is static 5", Static(118, 5), R::PACKET_READY, 0, 5, nullptr},
		{"whisper is dynamic", Dynamic(34, 120), R::PACKET_READY, 0, 120, nullptr},
		{"whisper below its minimum", Dynamic(34, 28), R::PACKET_CLOSE, 0, 0, "dynamic packet too short: header 34 size 28"},
		{"whisper at its maximum", Dynamic(34, 541), R::PACKET_READY, 0, 541, nullptr},
		{"whisper above its maximum", Dynamic(34, 542), R::PACKET_CLOSE, 0, 0, "dynamic packet too long: header 34 size 542 (at most 541)"},
		{"whisper of 65535 with its head only", Prefix(Dynamic(34, 65535), 29), R::PACKET_CLOSE, 0, 0, "too long: header 34 size 65535"},
		{"dynamic length below its own header", std::vector<uint8_t>{40, 2, 0, 9}, R::PACKET_CLOSE, 0, 0, "too short"},
		{"dynamic larger than the input buffer", Dynamic(4, 600), R::PACKET_CLOSE, 0, 0, "larger than the input buffer", 512},
		{"static larger than the input buffer", Static(216, 20), R::PACKET_CLOSE, 0, 0, "larger than the input buffer: header 216", 16384 / 2},
		{"ranking count 2 size 95", Ranking(2, 95, 95), R::PACKET_READY, 0, 95, nullptr},
		{"ranking waits for its size", Ranking(2, 95, 94), R::PACKET_WAIT, 0, 0, nullptr},
		{"ranking size 96", Ranking(2, 96, 96), R::PACKET_DISCARD, 0, 0, "invalid guildwar ranking packet: count 2 size 96"},
		{"ranking count overflows the size", Ranking(0xFFFF, 0xFFFFFFFFu, 7), R::PACKET_DISCARD, 0, 0, "invalid guildwar ranking"},
		{"ranking too large", Ranking(1000, 44007, 7), R::PACKET_CLOSE, 0, 0, "larger than the input buffer"},
		{"unknown header", Static(96, 1), R::PACKET_CLOSE, 0, 0, "Unknown packet header: 96, last: 0 0"},
	};
	for (const SCase& c_rk : c_akCases)
	{
		// A new object for each case, since the remembered headers would otherwise carry over; the
		// unknown header case expects "last: 0 0".
		CPacketFraming kFraming(GetMainPacketHeaderMap());
		CaptureStderr();
		const CPacketFraming::SCheck kCheck = kFraming.Inspect(c_rk.kData.data(), int(c_rk.kData.size()), c_rk.iCapacity);
		const std::string strErr = GetCapturedStderr();
		EXPECT_EQ(kCheck.eResult, c_rk.eResult) << c_rk.c_szName;
		EXPECT_EQ(kCheck.iSkip, c_rk.iSkip) << c_rk.c_szName;
		EXPECT_EQ(kCheck.dwSize, c_rk.dwSize) << c_rk.c_szName;
		if (c_rk.c_szError)
		{
			EXPECT_NE(strErr.find(c_rk.c_szError), std::string::npos) << c_rk.c_szName << ": " << strErr;
		}
		else
		{
			EXPECT_EQ(strErr, "") << c_rk.c_szName;
		}
		// Only a ready packet becomes the last header. It is read behind the skipped zeros, at
		// index 2 for "zeros then static", and the condition keeps the empty buffer from being
		// indexed.
		const uint32_t dwLast = c_rk.eResult == R::PACKET_READY ? c_rk.kData[size_t(c_rk.iSkip)] : 0u;
		EXPECT_EQ(kFraming.GetLastHeader(), dwLast) << c_rk.c_szName;
	}
}

// The error line of an unknown header names it, then the header before the last, then the last.
TEST(PacketFraming, UnknownHeaderNamesTheLastTwo)
{
	CPacketFraming kFraming(GetMainPacketHeaderMap());
	// The temporary vector lives until the end of the full expression, so its data stays valid
	// during Inspect.
	ASSERT_EQ(kFraming.Inspect(Static(1, 47).data(), 47, 16384).eResult, CPacketFraming::PACKET_READY);
	ASSERT_EQ(kFraming.Inspect(Static(2, 5).data(), 5, 16384).eResult, CPacketFraming::PACKET_READY);
	CaptureStderr();
	// 97 is not in the table, so this single byte is enough for the refusal.
	const uint8_t c_ab97[] = {97};
	EXPECT_EQ(kFraming.Inspect(c_ab97, 1, 16384).eResult, CPacketFraming::PACKET_CLOSE);
	EXPECT_NE(GetCapturedStderr().find("Unknown packet header: 97, last: 1 2"), std::string::npos);
}
