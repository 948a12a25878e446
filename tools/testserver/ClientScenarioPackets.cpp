/*
 * Turns a named client packet with field values into expected bytes and a mask, and finds packet
 * sizes in received data, both from one constant table. EncodeClientScenarioPacket looks the name
 * up, starts from zeros that must match, frees the bytes of the packet's fields, then writes and
 * checks again those the caller gives. The size functions search the same rows by header. A new
 * fixed-size packet therefore needs just a row, with offsets that stay inside its size.
 */
#include "tools/testserver/ClientScenarioPackets.h"


namespace
{
	struct SClientScenarioField
	{
		// Null marks an unused slot of akFields.
		const char* c_szName = nullptr;
		// Counted from the packet's first byte, which is the header, so fields start at 1 or
		// later.
		uint8_t     byOffset = 0;
		uint8_t     bySize   = 0;		// 1, 2 or 4 bytes, little-endian
		bool        bSigned  = false;
		bool        bText    = false;	// bySize bytes of text, zero-filled after it
	};

	struct SClientScenarioPacket
	{
		const char*          c_szName = nullptr;
		uint8_t              byHeader = 0;
		uint8_t              bySize   = 0;
		SClientScenarioField akFields[6];
		int                  iSub = -1;		// not -1: the second byte, fixed (a family of packets)
	};

	// Names must be unique, as the last match wins in the lookup. Headers repeat just for rows
	// with a subheader, whose fields start at offset 2 to leave that byte fixed.
	constexpr SClientScenarioPacket s_akClientScenarioPackets[] = {
		{"state", 7, 16, {{"func", 1, 1}, {"arg", 2, 1}, {"dir", 3, 1}, {"x", 4, 4, true}, {"y", 8, 4, true}, {"time", 12, 4}}},
		{"attack", 2, 8, {{"type", 1, 1}, {"vid", 2, 4}}},
		{"target", 61, 5, {{"vid", 1, 4}}},
		{"use_skill", 52, 9, {{"skill", 1, 4}, {"vid", 5, 4}}},
		{"quick_slot_add", 16, 6, {{"slot", 1, 2}, {"type", 3, 1}, {"position", 4, 2}}},
		{"quick_slot_del", 17, 3, {{"slot", 1, 2}}},
		{"quick_slot_swap", 18, 5, {{"slot", 1, 2}, {"other", 3, 2}}},
		{"on_click", 26, 6, {{"vid", 1, 4}, {"type", 5, 1}}},
		{"fly_target", 51, 13, {{"vid", 1, 4}, {"x", 5, 4, true}, {"y", 9, 4, true}}},
		{"add_fly_target", 53, 13, {{"vid", 1, 4}, {"x", 5, 4, true}, {"y", 9, 4, true}}},
		{"shoot", 54, 2, {{"type", 1, 1}}},
		{"pong", 254, 1, {}},
		{"pick_up", 15, 5, {{"vid", 1, 4}}},
		{"item_use", 11, 4, {{"window", 1, 1}, {"cell", 2, 2}}},
		{"item_move", 13, 8, {{"window", 1, 1}, {"cell", 2, 2}, {"to_window", 4, 1}, {"to_cell", 5, 2}, {"count", 7, 1}}},
		{"script_answer", 29, 2, {{"answer", 1, 1}}},
		{"script_button", 66, 5, {{"button", 1, 4}}},
		{"quest_confirm", 31, 6, {{"answer", 1, 1}, {"pid", 2, 4}}},
		{"exchange", 27, 10, {{"sub", 1, 1}, {"value", 2, 4}, {"slot", 6, 1}, {"window", 7, 1}, {"cell", 8, 2}}},
		{"select", 6, 2, {{"slot", 1, 1}}},
		{"enter_game", 10, 1, {}},
		{"request_level", 130, 27, {{"name", 1, 25, false, true}, {"value", 26, 1}}},
		{"shop_end", 50, 2, {}, 0},
		{"shop_buy", 50, 4, {{"count", 2, 1}, {"slot", 3, 1}}, 1},
		{"shop_sell", 50, 3, {{"cell", 2, 1}}, 2},
		{"shop_sell_count", 50, 4, {{"cell", 2, 1}, {"count", 3, 1}}, 3},
	};

	// A decimal within the field's width (a minus sign only for a signed one).
	bool ParseClientFieldValue(const std::string& c_rstrValue, const SClientScenarioField& c_rkField, uint32_t* pdwOut)
	{
		// Eleven characters hold the longest value in range, "-2147483648", and keep the 64-bit
		// sum from overflowing.
		if (c_rstrValue.empty() || c_rstrValue.size() > 11)
			return false;
		const bool c_bNegative = c_rstrValue[0] == '-';
		if (c_bNegative && (!c_rkField.bSigned || c_rstrValue.size() == 1))
			return false;
		int64_t llValue = 0;
		for (size_t i = c_bNegative ? 1 : 0; i < c_rstrValue.size(); ++i)
		{
			if (c_rstrValue[i] < '0' || c_rstrValue[i] > '9')
				return false;
			llValue = llValue * 10 + (c_rstrValue[i] - '0');
		}
		if (c_bNegative)
			llValue = -llValue;
		// The limits come from the width: one unsigned byte takes 0 to 255, four signed bytes
		// -2147483648 to 2147483647. The shifts are 64-bit because 1 << 32 does not fit a 32-bit
		// int.
		const int     c_iBits = c_rkField.bySize * 8;
		const int64_t c_llMax = c_rkField.bSigned ? (int64_t(1) << (c_iBits - 1)) - 1 : (int64_t(1) << c_iBits) - 1;
		const int64_t c_llMin = c_rkField.bSigned ? -(int64_t(1) << (c_iBits - 1)) : 0;
		if (llValue < c_llMin || llValue > c_llMax)
			return false;
		*pdwOut = uint32_t(uint64_t(llValue));
		return true;
	}
}

// On false, rkBytes and rkMask may hold a partly built packet. A field named twice takes its last
// value.
bool EncodeClientScenarioPacket(const std::string& c_rstrName, const std::vector<std::pair<std::string, std::string>>& c_rkFields,
                                std::vector<uint8_t>& rkBytes, std::vector<uint8_t>& rkMask, std::string& rstrError)
{
	const SClientScenarioPacket* c_pkPacket = nullptr;
	for (const SClientScenarioPacket& c_rk : s_akClientScenarioPackets)
		if (c_rstrName == c_rk.c_szName)
			c_pkPacket = &c_rk;
	if (!c_pkPacket)
	{
		rstrError = "unknown client packet " + c_rstrName;
		return false;
	}
	rkBytes.assign(c_pkPacket->bySize, 0);
	// Starts with every byte checked, so those outside the fields, the header and a subheader
	// included, must match exactly.
	rkMask.assign(c_pkPacket->bySize, 1);
	rkBytes[0] = c_pkPacket->byHeader;
	if (c_pkPacket->iSub >= 0)
		rkBytes[1] = uint8_t(c_pkPacket->iSub);
	// Every field may hold anything until the line names it.
	for (const SClientScenarioField& c_rkField : c_pkPacket->akFields)
		for (uint8_t i = 0; c_rkField.c_szName && i < c_rkField.bySize; ++i)
			rkMask[c_rkField.byOffset + i] = 0;
	for (const auto& c_rkPair : c_rkFields)
	{
		const SClientScenarioField* c_pkField = nullptr;
		for (const SClientScenarioField& c_rkField : c_pkPacket->akFields)
			if (c_rkField.c_szName && c_rkPair.first == c_rkField.c_szName)
				c_pkField = &c_rkField;
		uint32_t dwValue = 0;
		if (!c_pkField)
		{
			rstrError = c_rstrName + " has no field " + c_rkPair.first;
			return false;
		}
		if (c_pkField->bText)
		{
			if (c_rkPair.second.size() > c_pkField->bySize)
			{
				rstrError = "text too long for " + c_rstrName + "." + c_rkPair.first;
				return false;
			}
			// Runs over the full width: with "abc" in 25 bytes, the 22 zeros behind it are checked
			// too.
			for (uint8_t i = 0; i < c_pkField->bySize; ++i)
			{
				rkBytes[c_pkField->byOffset + i] = i < c_rkPair.second.size() ? uint8_t(c_rkPair.second[i]) : 0;
				rkMask[c_pkField->byOffset + i]  = 1;
			}
			continue;
		}
		if (!ParseClientFieldValue(c_rkPair.second, *c_pkField, &dwValue))
		{
			rstrError = "bad value for " + c_rstrName + "." + c_rkPair.first;
			return false;
		}
		// Lowest byte first: a two-byte 300 becomes 44, 1, and a signed -2 in four bytes becomes
		// 254, 255, 255, 255.
		for (uint8_t i = 0; i < c_pkField->bySize; ++i)
		{
			rkBytes[c_pkField->byOffset + i] = uint8_t(dwValue >> (8 * i));
			rkMask[c_pkField->byOffset + i]  = 1;
		}
	}
	return true;
}

size_t ClientScenarioPacketSize(uint8_t byHeader)
{
	for (const SClientScenarioPacket& c_rk : s_akClientScenarioPackets)
		if (c_rk.byHeader == byHeader)
			return c_rk.iSub >= 0 ? 0 : c_rk.bySize;
	return 0;
}

// Looks at three bytes at most. The size returned may exceed uSize, so the caller still has to
// compare the two before taking the packet.
size_t ClientScenarioPacketSizeAt(const uint8_t* c_pbData, size_t uSize)
{
	if (uSize == 0)
		return CLIENT_PACKET_INCOMPLETE;
	const uint8_t c_byHeader = c_pbData[0];
	// The texts and the position sync carry their total size after the header.
	if (c_byHeader == 3 || c_byHeader == 19 || c_byHeader == 190)
	{
		if (uSize < 3)
			return CLIENT_PACKET_INCOMPLETE;
		const size_t c_uTotal = size_t(c_pbData[1]) | size_t(c_pbData[2]) << 8;
		// A total below 3 would not even cover the head that states it, so it counts as unknown.
		return c_uTotal < 3 ? 0 : c_uTotal;
	}
	for (const SClientScenarioPacket& c_rk : s_akClientScenarioPackets)
	{
		if (c_rk.byHeader != c_byHeader)
			continue;
		if (c_rk.iSub < 0)
			return c_rk.bySize;
		if (uSize < 2)
			return CLIENT_PACKET_INCOMPLETE;
		// Another subheader goes on to the next row: 50, 2 passes shop_end and shop_buy and gives
		// shop_sell's 3; 50, 9 matches none and gives 0.
		if (c_pbData[1] == c_rk.iSub)
			return c_rk.bySize;
	}
	return 0;
}
