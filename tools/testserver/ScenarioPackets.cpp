/*
 * Turns a named scenario packet and its field=value words into wire bytes, driven by tables
 * instead of code for each packet. SplitScenarioFields cuts a line's text into name and value
 * pairs; EncodeScenarioPacket looks the name up through FindScenarioPacketType, checks the pairs
 * against the type, then walks its fields in table order and lets EncodeField append the bytes.
 * Numbers go out low byte first. Counts and the total size are written as zeros and patched once
 * the bytes after them exist. There is no state between calls: the tables are constant and results
 * go to the caller's vectors.
 */
#include "tools/testserver/ScenarioPackets.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace
{
	constexpr EScenarioFieldKind U8 = SCENARIO_U8, U16 = SCENARIO_U16, U32 = SCENARIO_U32, I32 = SCENARIO_I32, F32 = SCENARIO_F32;
	constexpr EScenarioFieldKind TEXT = SCENARIO_TEXT, ZEROS = SCENARIO_ZEROS, AFFECTS = SCENARIO_AFFECTS, LIST = SCENARIO_LIST;

	// A row is name, header byte, dynamic flag and fields in wire order; a field is name, kind,
	// size and default. The size stays 0 for speeds because numeric kinds ignore it. An empty name
	// marks padding that still takes its place: "speed" is 1 + 4 + 2 = 7 bytes. "dead" with vid=7
	// becomes 0E 07 00 00 00.
	const SScenarioPacketType c_akCharacterTypes[] = {
		{"phase", 253, false, {{"phase", U8}}},
		{"ping", 44, false, {}},
		{"character_add", 1, false,
		 {{"vid", U32}, {"rot", F32}, {"x", I32}, {"y", I32}, {"z", I32}, {"type", U8}, {"race", U16},
		  {"move_speed", U8, 0, "100"}, {"attack_speed", U8, 0, "100"}, {"state", U8}, {"affects", AFFECTS}}},
		{"character_delete", 2, false, {{"vid", U32}}},
		{"character_move", 3, false,
		 {{"func", U8}, {"arg", U8}, {"rot", U8}, {"vid", U32}, {"x", I32}, {"y", I32}, {"time", U32}, {"duration", U32}}},
		{"sync_position", 5, true, {{"entries", LIST}}},
		{"character_update", 19, false,
		 {{"vid", U32}, {"armor", U32}, {"weapon", U32}, {"", ZEROS, 4}, {"hair", U32}, {"move_speed", U8, 0, "100"},
		  {"attack_speed", U8, 0, "100"}, {"extra_bits", U8}, {"affects", AFFECTS}, {"guild", U32}, {"alignment", I32},
		  {"rank_points", U32}, {"max_hp", U32}, {"state_a", U8}, {"state_b", U8}, {"pk_mode", U8}, {"extra_value", U32},
		  {"name_marker", U8}}},
		{"actor_value", 62, false, {{"value", U32}, {"vid", U32}}},
		{"stun", 13, false, {{"vid", U32}}},
		{"dead", 14, false, {{"vid", U32}}},
		{"speed", 18, false, {{"vid", U32}, {"", ZEROS, 2}}},
		{"pair_lookup", 36, false, {{"vid", U32}, {"second_vid", U32}, {"", ZEROS, 2}}},
		{"duel_start", 40, true, {{"opponents", LIST}}},
		{"pvp", 41, false, {{"vid_a", U32}, {"vid_b", U32}, {"mode", U8}}},
		{"character_lookup", 43, false, {{"vid", U32}, {"", ZEROS, 1}}},
		{"mount", 61, false, {{"vid", U32}, {"", ZEROS, 13}}},
		{"target", 63, false,
		 {{"vid", U32}, {"hp_percent", U8}, {"hp", U32}, {"max_hp", U32}, {"line1", TEXT, 25}, {"line2", TEXT, 25},
		  {"line3", TEXT, 25}, {"line4", TEXT, 25}, {"line5", TEXT, 25}, {"value_b1", U32}, {"value_b2", U32}, {"value_b3", U32},
		  {"value_b4", U32}, {"value_b5", U32}, {"value_a1", U32}, {"value_a2", U32}, {"value_a3", U32}, {"value_a4", U32},
		  {"value_a5", U32}}},
	};

	// Every packet file's table; a new file adds its own here.
	const SScenarioPacketTable* const c_apkTables[] = {
		&g_kCharacterScenarioPackets,
		&g_kQuestScenarioPackets,
		&g_kChatScenarioPackets,
		&g_kPlayerScenarioPackets,
		&g_kGameWorldScenarioPackets,
		&g_kItemScenarioPackets,
		&g_kTradeScenarioPackets,
		&g_kSocialScenarioPackets,
	};

	// Appends the low iBytes bytes of v, lowest first: 0x1234 in two bytes gives 34 12. Higher
	// bits are dropped without notice, so callers check the range first.
	void Put(std::vector<uint8_t>& r, uint64_t v, int iBytes)
	{
		for (int i = 0; i < iBytes; ++i)
			r.push_back(uint8_t(v >> (8 * i)));
	}

	// A whole-word integer within [llMin, llMax]: decimal, or 0x hex.
	bool ParseInteger(const std::string& c_rstr, long long llMin, long long llMax, long long& rllOut)
	{
		if (c_rstr.empty() || c_rstr.size() > 24)
			return false;
		// A bare "0x" is too short to count as hex, so it is read as decimal, stops at the x and
		// fails. "-0x5" fails the same way.
		const bool c_isHex = c_rstr.size() > 2 && c_rstr[0] == '0' && (c_rstr[1] == 'x' || c_rstr[1] == 'X');
		char* pcEnd = nullptr;
		// The strto functions set errno on overflow but do not clear it, so an old error would
		// reject a good number.
		errno = 0;
		// The base is fixed at 10 so that a leading zero does not mean octal: "010" is ten.
		const long long c_ll = c_isHex ? (long long)std::strtoull(c_rstr.c_str() + 2, &pcEnd, 16) : std::strtoll(c_rstr.c_str(), &pcEnd, 10);
		// The end pointer must stand on the terminator, which turns down "12abc"; rllOut is
		// written only on success.
		if (errno || !pcEnd || *pcEnd || c_ll < llMin || c_ll > llMax)
			return false;
		rllOut = c_ll;
		return true;
	}

	// Comma-separated integers, each within the range; at most uMax of them.
	bool ParseIntegerList(const std::string& c_rstr, long long llMin, long long llMax, size_t uMax, std::vector<long long>& rkOut)
	{
		rkOut.clear();
		if (c_rstr.empty())
			return true;
		size_t uAt = 0;
		// The <= matters: after a trailing comma uAt equals the size, so "5," takes one more
		// round, reads an empty item and fails.
		while (uAt <= c_rstr.size())
		{
			const size_t c_uComma = c_rstr.find(',', uAt);
			const size_t c_uEnd   = c_uComma == std::string::npos ? c_rstr.size() : c_uComma;
			long long ll = 0;
			if (rkOut.size() >= uMax || !ParseInteger(c_rstr.substr(uAt, c_uEnd - uAt), llMin, llMax, ll))
				return false;
			rkOut.push_back(ll);
			if (c_uComma == std::string::npos)
				break;
			uAt = c_uComma + 1;
		}
		return true;
	}

	// One atlas mark "type/name/x/y".
	bool EncodeMark(const std::string& c_rstrMark, std::vector<uint8_t>& rkOut)
	{
		std::string astrParts[4];
		size_t      uAt = 0;
		for (int i = 0; i < 4; ++i)
		{
			// The last part takes the whole rest of the string, so a fifth part ends up inside y
			// and is refused below. Fewer than three slashes fail here.
			const size_t c_uSlash = i < 3 ? c_rstrMark.find('/', uAt) : c_rstrMark.size();
			if (c_uSlash == std::string::npos)
				return false;
			astrParts[i] = c_rstrMark.substr(uAt, c_uSlash - uAt);
			uAt = c_uSlash + 1;
		}
		long long llType = 0, llX = 0, llY = 0;
		if (astrParts[3].find('/') != std::string::npos || !ParseInteger(astrParts[0], 0, 0xFF, llType) ||
		    !ParseInteger(astrParts[2], -0x80000000ll, 0x7FFFFFFFll, llX) || !ParseInteger(astrParts[3], -0x80000000ll, 0x7FFFFFFFll, llY))
			return false;
		Put(rkOut, uint64_t(llType), 1);
		// The name fills 25 bytes: at most 24 of text, then zeros. A whole mark is therefore 1 +
		// 25 + 4 + 4 = 34 bytes.
		for (size_t i = 0; i < 25; ++i)
			rkOut.push_back(i + 1 < 25 && i < astrParts[1].size() ? uint8_t(astrParts[1][i]) : 0);
		Put(rkOut, uint64_t(uint32_t(int32_t(llX))), 4);
		Put(rkOut, uint64_t(uint32_t(int32_t(llY))), 4);
		return true;
	}

	// *puRecords: the number of records a list kind wrote.
	bool EncodeField(const SScenarioField& c_rkField, const std::string& c_rstrValue, std::vector<uint8_t>& rkOut, size_t* puRecords)
	{
		// Shared by the integer cases, which check the range before Put narrows the value.
		long long ll = 0;
		switch (c_rkField.eKind)
		{
		case SCENARIO_U8:
			if (!ParseInteger(c_rstrValue, 0, 0xFF, ll)) return false;
			Put(rkOut, uint64_t(ll), 1);
			return true;
		case SCENARIO_U16:
			if (!ParseInteger(c_rstrValue, 0, 0xFFFF, ll)) return false;
			Put(rkOut, uint64_t(ll), 2);
			return true;
		case SCENARIO_U32:
			if (!ParseInteger(c_rstrValue, 0, 0xFFFFFFFFll, ll)) return false;
			Put(rkOut, uint64_t(ll), 4);
			return true;
		case SCENARIO_I32:
			if (!ParseInteger(c_rstrValue, -0x80000000ll, 0x7FFFFFFFll, ll)) return false;
			Put(rkOut, uint64_t(uint32_t(int32_t(ll))), 4);
			return true;
		case SCENARIO_F32:
		{
			if (c_rstrValue.empty() || c_rstrValue.size() > 32)
				return false;
			char* pcEnd = nullptr;
			const float c_f = std::strtof(c_rstrValue.c_str(), &pcEnd);
			if (!pcEnd || *pcEnd)
				return false;
			uint32_t dw = 0;
			// Copies the float's bit pattern, not its numeric value: 1.5 is 0x3FC00000 and leaves
			// as 00 00 C0 3F.
			std::memcpy(&dw, &c_f, sizeof(dw));
			Put(rkOut, dw, 4);
			return true;
		}
		case SCENARIO_TEXT:
			// The i + 1 test keeps the last byte zero however long the text is; longer text is
			// cut, not refused.
			for (uint32_t i = 0; i < c_rkField.uSize; ++i)
				rkOut.push_back(i + 1 < c_rkField.uSize && i < c_rstrValue.size() ? uint8_t(c_rstrValue[i]) : 0);
			return true;
		case SCENARIO_ZEROS:
			rkOut.insert(rkOut.end(), c_rkField.uSize, uint8_t(0));
			return true;
		case SCENARIO_AFFECTS:
		{
			std::vector<long long> kBits;
			// Bits run from 0 to 159, so llBit / 8 stays within the 20 bytes. "7,159" sets 0x80 in
			// byte 0 and 0x80 in byte 19; a repeated bit changes nothing.
			if (!ParseIntegerList(c_rstrValue, 0, 159, 160, kBits))
				return false;
			uint8_t aby[20] = {};
			for (long long llBit : kBits)
				aby[llBit / 8] = uint8_t(aby[llBit / 8] | (1u << (llBit % 8)));
			rkOut.insert(rkOut.end(), aby, aby + sizeof(aby));
			return true;
		}
		case SCENARIO_TAIL:
			// Unlike the fixed texts, a tail that is too long is an error and is not cut.
			if (c_rstrValue.size() > SCENARIO_TAIL_MAX)
				return false;
			rkOut.insert(rkOut.end(), c_rstrValue.begin(), c_rstrValue.end());
			return true;
		case SCENARIO_FILL:
			if (!ParseInteger(c_rstrValue, 0, 0xFFFF, ll)) return false;
			rkOut.insert(rkOut.end(), size_t(ll), uint8_t('x'));
			return true;
		case SCENARIO_LIST:
		{
			std::vector<long long> kValues;
			// The range spans signed and unsigned 32-bit values, so -1 and 4294967295 both become
			// FF FF FF FF, and -600 becomes A8 FD FF FF.
			if (!ParseIntegerList(c_rstrValue, -0x80000000ll, 0xFFFFFFFFll, SCENARIO_LIST_MAX, kValues))
				return false;
			for (long long llValue : kValues)
				Put(rkOut, uint64_t(uint32_t(llValue)), 4);
			*puRecords = kValues.size();
			return true;
		}
		case SCENARIO_TEXTS:
			// An empty value writes nothing at all, not a lone zero byte. "a|b" gives 61 00 62 00.
			if (c_rstrValue.empty())
				return true;
			for (char c : c_rstrValue)
				rkOut.push_back(c == '|' ? uint8_t(0) : uint8_t(c));
			rkOut.push_back(0);
			return true;
		case SCENARIO_BYTES:
		{
			if (c_rstrValue.size() % 2)
				return false;
			for (size_t i = 0; i < c_rstrValue.size(); i += 2)
			{
				long long llByte = 0;
				// The 0x prefix makes ParseInteger read the pair as hex; without it "10" would
				// mean ten instead of sixteen.
				if (!ParseInteger("0x" + c_rstrValue.substr(i, 2), 0, 0xFF, llByte))
					return false;
				rkOut.push_back(uint8_t(llByte));
			}
			return true;
		}
		case SCENARIO_FLAGS:
			if (!ParseInteger(c_rstrValue, 0, 0xFF, ll)) return false;
			Put(rkOut, uint64_t(ll), 1);
			return true;
		case SCENARIO_MARKS:
		{
			// An empty value gives zero marks. After the last mark uAt steps past the end, which
			// stops the loop.
			size_t uAt = 0, uCount = 0;
			while (uAt < c_rstrValue.size())
			{
				const size_t c_uComma = c_rstrValue.find(',', uAt);
				const size_t c_uEnd   = c_uComma == std::string::npos ? c_rstrValue.size() : c_uComma;
				if (uCount >= SCENARIO_LIST_MAX || !EncodeMark(c_rstrValue.substr(uAt, c_uEnd - uAt), rkOut))
					return false;
				++uCount;
				uAt = c_uEnd + 1;
			}
			*puRecords = uCount;
			return true;
		}
		case SCENARIO_SHOP_ITEMS:
		case SCENARIO_SEARCH_RESULTS:
		{
			// An item's first fields: vnum, price, second price (offset 8), count (offset 12); a
			// search result's seller follows its 104-byte item.
			enum { SHOP_ITEM_SIZE = 104, SEARCH_RESULT_SIZE = 137, SELLER_FIELD = 25 };
			const bool   c_isSearch = c_rkField.eKind == SCENARIO_SEARCH_RESULTS;
			const size_t c_uRecord  = c_isSearch ? SEARCH_RESULT_SIZE : SHOP_ITEM_SIZE;
			// The full block of uSize zeroed records is laid down first, so items may come in any
			// order and the packet's length does not depend on how many are named.
			const size_t c_uStart   = rkOut.size();
			rkOut.insert(rkOut.end(), size_t(c_rkField.uSize) * c_uRecord, uint8_t(0));
			size_t uAt = 0;
			while (uAt < c_rstrValue.size())
			{
				const size_t c_uComma = c_rstrValue.find(',', uAt);
				const size_t c_uEnd   = c_uComma == std::string::npos ? c_rstrValue.size() : c_uComma;
				std::string strItem = c_rstrValue.substr(uAt, c_uEnd - uAt);
				std::string strSeller;
				if (c_isSearch)
				{
					// The seller is split off at the last slash, before the numbers are parsed,
					// since a name is no integer.
					const size_t c_uSlash = strItem.rfind('/');
					if (c_uSlash == std::string::npos)
						return false;
					strSeller = strItem.substr(c_uSlash + 1);
					strItem.resize(c_uSlash);
				}
				// Slashes become commas so that ParseIntegerList can read the item's numbers.
				for (char& c : strItem)
					c = c == '/' ? ',' : c;
				std::vector<long long> kValues;
				// A shop item has four or five numbers, a search result exactly four. The position
				// must be below uSize, or the writes below would leave the block; the count must
				// fit its single byte.
				if (!ParseIntegerList(strItem, 0, 0xFFFFFFFFll, c_isSearch ? 4 : 5, kValues) || kValues.size() < 4 ||
				    kValues[0] >= c_rkField.uSize || kValues[3] > 0xFF)
					return false;
				// For "5/27001/100/3/2" the record starts 5 * 104 = 520 bytes into the block:
				// 27001 at offset 0, 100 at 4, 2 at 8 and the count 3 at 12. The pointer holds
				// because rkOut does not grow inside this loop.
				uint8_t* pby = rkOut.data() + c_uStart + size_t(kValues[0]) * c_uRecord;
				for (int i = 0; i < 4; ++i)
				{
					pby[i]     = uint8_t(uint64_t(kValues[1]) >> (8 * i));
					pby[4 + i] = uint8_t(uint64_t(kValues[2]) >> (8 * i));
					pby[8 + i] = kValues.size() > 4 ? uint8_t(uint64_t(kValues[4]) >> (8 * i)) : 0;
				}
				pby[12] = uint8_t(kValues[3]);
				// Stops at 24 letters, so the 25th byte of the seller field keeps its zero.
				for (size_t i = 0; i + 1 < SELLER_FIELD && i < strSeller.size(); ++i)
					pby[SHOP_ITEM_SIZE + i] = uint8_t(strSeller[i]);
				uAt = c_uEnd + 1;
			}
			return true;
		}
		case SCENARIO_COUNT:
			if (c_rstrValue.empty())
			{
				Put(rkOut, 0, 2);	// filled in by the list after it
				return true;
			}
			if (!ParseInteger(c_rstrValue, 0, 0xFFFF, ll)) return false;
			Put(rkOut, uint64_t(ll), 2);
			return true;
		}
		return false;
	}
}

// Const objects have internal linkage by default; the extern declaration in the header is what
// lets other files link to this one. The count follows the array, so a new row needs no other
// change.
const SScenarioPacketTable g_kCharacterScenarioPackets = {c_akCharacterTypes, sizeof(c_akCharacterTypes) / sizeof(c_akCharacterTypes[0])};

// Searches the tables in their listed order and compares names exactly. The first match wins, so a
// name must be unique across the tables. The pointer refers to constant table data and is not the
// caller's to free.
const SScenarioPacketType* FindScenarioPacketType(const std::string& c_rstrName)
{
	for (const SScenarioPacketTable* c_pkTable : c_apkTables)
	{
		for (size_t i = 0; i < c_pkTable->uCount; ++i)
		{
			if (c_rstrName == c_pkTable->pkTypes[i].c_szName)
				return &c_pkTable->pkTypes[i];
		}
	}
	return nullptr;
}

// Checks the names first, then encodes, so an unknown field fails before a byte is written. A bad
// value is found later, and rkOut then holds a partial packet that the caller must not send.
bool EncodeScenarioPacket(const std::string& c_rstrName, const std::vector<std::pair<std::string, std::string>>& c_rkFields,
                          std::vector<uint8_t>& rkOut, std::string& rstrError)
{
	rkOut.clear();
	const SScenarioPacketType* c_pkType = FindScenarioPacketType(c_rstrName);
	if (!c_pkType)
	{
		rstrError = "unknown packet " + c_rstrName;
		return false;
	}
	// Every named field must be one of the type's, once.
	for (size_t i = 0; i < c_rkFields.size(); ++i)
	{
		bool bKnown = false;
		// Unused slots have a null name and padding has an empty one; both are skipped, so a line
		// cannot set padding.
		for (const SScenarioField& c_rkField : c_pkType->akFields)
			bKnown = bKnown || (c_rkField.c_szName && c_rkField.c_szName[0] && c_rkFields[i].first == c_rkField.c_szName);
		if (!bKnown)
		{
			rstrError = c_rstrName + " has no field " + c_rkFields[i].first;
			return false;
		}
		for (size_t j = 0; j < i; ++j)
		{
			if (c_rkFields[j].first == c_rkFields[i].first)
			{
				rstrError = "field " + c_rkFields[i].first + " given twice";
				return false;
			}
		}
	}
	// The flags of the optional fields the line names.
	auto IsNamed = [&c_rkFields](const char* c_szName) {
		for (const auto& c_rkPair : c_rkFields)
			if (c_rkPair.first == c_szName)
				return true;
		return false;
	};
	// The flags are gathered in a pass of their own because the flags field may come before the
	// optional fields it describes.
	unsigned uFlags = 0;
	for (const SScenarioField& c_rkField : c_pkType->akFields)
	{
		if (!c_rkField.c_szName)
			break;
		if (c_rkField.byBit && IsNamed(c_rkField.c_szName))
			uFlags |= c_rkField.byBit;
	}
	rkOut.push_back(c_pkType->byHeader);
	if (c_pkType->isDynamic)
		Put(rkOut, 0, 2);
	// Zero can mean none because offset 0 holds the header byte.
	size_t uCountAt = 0;	// where a count still to be filled in sits; 0 when none
	for (const SScenarioField& c_rkField : c_pkType->akFields)
	{
		if (!c_rkField.c_szName)
			break;
		if (c_rkField.byBit && !IsNamed(c_rkField.c_szName))
			continue;
		// For these kinds an omitted value must be the empty string. With "0" a text would hold
		// the digit 0, the affects would set bit 0 and a list would gain a record.
		const bool c_isTextKind = c_rkField.eKind == SCENARIO_TEXT || c_rkField.eKind == SCENARIO_AFFECTS || c_rkField.eKind == SCENARIO_LIST ||
		                          c_rkField.eKind == SCENARIO_TAIL || c_rkField.eKind == SCENARIO_TEXTS || c_rkField.eKind == SCENARIO_BYTES ||
		                          c_rkField.eKind == SCENARIO_MARKS || c_rkField.eKind == SCENARIO_COUNT ||
		                          c_rkField.eKind == SCENARIO_SHOP_ITEMS || c_rkField.eKind == SCENARIO_SEARCH_RESULTS;
		std::string strValue = c_rkField.c_szDefault ? c_rkField.c_szDefault : (c_isTextKind ? "" : "0");
		// This only replaces the default: a flags value on the line still wins in the loop below,
		// even if it disagrees with the fields named.
		if (c_rkField.eKind == SCENARIO_FLAGS)
			strValue = std::to_string(uFlags);
		bool bGiven = false;
		for (const auto& c_rkPair : c_rkFields)
		{
			if (c_rkPair.first == c_rkField.c_szName)
			{
				strValue = c_rkPair.second;
				bGiven   = true;
			}
		}
		const size_t c_uAt = rkOut.size();
		size_t       uRecords = 0;
		// An empty count makes EncodeField reserve two bytes to be patched. That is meant for an
		// omitted count, so one written as empty on the line is refused.
		if ((c_rkField.eKind == SCENARIO_COUNT && bGiven && strValue.empty()) || !EncodeField(c_rkField, strValue, rkOut, &uRecords))
		{
			rstrError = "bad value for " + std::string(c_rkField.c_szName) + ": " + strValue;
			return false;
		}
		// Remembers the reserved place until the next list or marks field fills it: three marks
		// turn it into 03 00. A count given on the line is left alone, even when it differs from
		// the records that follow.
		if (c_rkField.eKind == SCENARIO_COUNT && !bGiven)
			uCountAt = c_uAt;
		else if ((c_rkField.eKind == SCENARIO_MARKS || c_rkField.eKind == SCENARIO_LIST) && uCountAt)
		{
			rkOut[uCountAt]     = uint8_t(uRecords);
			rkOut[uCountAt + 1] = uint8_t(uRecords >> 8);
			uCountAt = 0;
		}
	}
	if (c_pkType->isDynamic)
	{
		// The size covers the header and the size bytes too. "sync_position" with entries=10 is 1
		// + 2 + 4 = 7 bytes: 05 07 00 0A 00 00 00.
		if (rkOut.size() > 0xFFFF)
		{
			rstrError = c_rstrName + " is longer than its 16-bit size";
			return false;
		}
		rkOut[1] = uint8_t(rkOut.size());
		rkOut[2] = uint8_t(rkOut.size() >> 8);
	}
	return true;
}

// Reads pairs from left to right until only blanks remain; blank text succeeds with no pairs.
// Repeated names pass here and are caught by EncodeScenarioPacket. On failure the pairs read so
// far stay in rkOut.
bool SplitScenarioFields(const std::string& c_rstrText, std::vector<std::pair<std::string, std::string>>& rkOut, std::string& rstrError)
{
	rkOut.clear();
	size_t uAt = 0;
	const size_t c_uSize = c_rstrText.size();
	while (true)
	{
		// Skipping the carriage return lets lines with Windows endings through.
		while (uAt < c_uSize && (c_rstrText[uAt] == ' ' || c_rstrText[uAt] == '\t' || c_rstrText[uAt] == '\r'))
			++uAt;
		if (uAt >= c_uSize)
			return true;
		const size_t c_uEquals = c_rstrText.find('=', uAt);
		const size_t c_uSpace  = c_rstrText.find_first_of(" \t", uAt);
		// A blank before the equals sign means the current word has none of its own: in "foo
		// vid=7" the sign found belongs to the second word. An empty name is refused too.
		if (c_uEquals == std::string::npos || (c_uSpace != std::string::npos && c_uSpace < c_uEquals) || c_uEquals == uAt)
		{
			rstrError = "expected name=value";
			return false;
		}
		std::string strName = c_rstrText.substr(uAt, c_uEquals - uAt);
		std::string strValue;
		uAt = c_uEquals + 1;
		// A quote counts only directly after the equals sign, and the value runs to the next
		// quote; there is no escape for a quote inside it.
		if (uAt < c_uSize && c_rstrText[uAt] == '"')
		{
			const size_t c_uClose = c_rstrText.find('"', uAt + 1);
			if (c_uClose == std::string::npos)
			{
				rstrError = "open quote";
				return false;
			}
			strValue = c_rstrText.substr(uAt + 1, c_uClose - uAt - 1);
			uAt = c_uClose + 1;
		}
		else
		{
			// "name=" yields an empty value, also at the very end, where substr may start at the
			// size.
			const size_t c_uEnd = c_rstrText.find_first_of(" \t\r", uAt);
			strValue = c_rstrText.substr(uAt, c_uEnd == std::string::npos ? std::string::npos : c_uEnd - uAt);
			uAt = c_uEnd == std::string::npos ? c_uSize : c_uEnd;
		}
		rkOut.emplace_back(std::move(strName), std::move(strValue));
	}
}
