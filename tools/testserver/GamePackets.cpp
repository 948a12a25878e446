/*
 * Builds server packets as plain byte vectors, header byte first and then the fields in wire
 * order, and cuts the client's byte stream back into packets. The writers share no state, but the
 * login and create answers embed the same character record, so a change to its layout moves both.
 * On the way in, the splitter asks the size table about each header and leaves an unfinished
 * packet in the caller's buffer for the next call. The field readers then work on a split packet
 * by byte offset.
 */
#include "tools/testserver/GamePackets.h"
#include "net/PacketHeaders.h"
#include "tools/testserver/PacketBytes.h"

#include <cstdio>

namespace fake
{
	using bytes::U8;
	using bytes::U16;
	using bytes::Text;

	std::vector<uint8_t> Phase(uint8_t byPhase) { return {253, byPhase}; }
	std::vector<uint8_t> Ping()                 { return {HEADER_GC_PING}; }

	std::vector<uint8_t> Handshake(uint8_t byHeader, uint32_t dwID, uint32_t dwTime, int32_t iDelta)
	{
		std::vector<uint8_t> r{byHeader};
		// The writer is spelled bytes::U32 because the plain name U32 in this namespace is the
		// packet reader near the end.
		bytes::U32(r, dwID);
		bytes::U32(r, dwTime);
		// The cast keeps the bits of a negative delta, so -1 goes out as four ff bytes.
		bytes::U32(r, uint32_t(iDelta));
		return r;
	}

	std::vector<uint8_t> AuthSuccess(uint32_t dwKey, uint8_t byResult)
	{
		std::vector<uint8_t> r{HEADER_GC_AUTH_SUCCESS};
		bytes::U32(r, dwKey);
		U8(r, byResult);
		return r;
	}

	std::vector<uint8_t> LoginFailure(const std::string& c_rstrStatus, uint32_t dwValue)
	{
		std::vector<uint8_t> r{HEADER_GC_LOGIN_FAILURE};
		Text(r, c_rstrStatus, 9);
		bytes::U32(r, dwValue);
		return r;
	}

	// Offsets follow from the order of the writes alone: name at 4, race at 29, stats at 35,
	// weapon at 52, address at 68, port at 72. A field added or widened here shifts everything
	// behind it, in this record and in the packets that carry it.
	std::vector<uint8_t> SlotRecord(const SFakeCharacterSlot& s)
	{
		std::vector<uint8_t> r;
		bytes::U32(r, s.dwID);
		Text(r, s.strName, 25);
		U8(r, s.byRace);
		U8(r, s.byLevel);
		bytes::U32(r, s.dwPlayTime);
		for (uint8_t by : s.abyStats)
			U8(r, by);
		bytes::U32(r, s.dwBody);
		U8(r, s.byChangeName);
		bytes::U32(r, s.dwHair);
		U8(r, s.byBattleRank);
		U8(r, s.byVerified);
		U8(r, s.byLastPlayed);
		U8(r, 0);
		bytes::U32(r, s.dwWeapon);
		bytes::U32(r, s.dwLastPlayTime);
		for (int i = 0; i < 8; ++i)
			U8(r, 0);
		for (uint8_t by : s.abyAddress)
			U8(r, by);
		U16(r, s.wPort);
		U8(r, 0);
		return r;
	}

	std::vector<uint8_t> LoginSuccess(const std::vector<SFakeCharacterSlot>& c_rkSlots, const std::vector<uint32_t>& c_rkGuildIDs,
	                                  const std::vector<std::string>& c_rkGuildNames, uint32_t dwHandle, uint32_t dwRandomKey)
	{
		// Exactly three slots select the short layout; any other number, even none, gives four.
		// Missing slots go out as default records and slots past the fourth are dropped. The
		// packet is 309 bytes with three slots (1 + 3*75 + 3*4 + 3*21 + 8) and 409 with four.
		const size_t uSlots = c_rkSlots.size() == 3 ? 3 : 4;
		std::vector<uint8_t> r{uint8_t(uSlots == 3 ? 6 : 32)};
		for (size_t i = 0; i < uSlots; ++i)
		{
			const std::vector<uint8_t> c_kRecord = SlotRecord(i < c_rkSlots.size() ? c_rkSlots[i] : SFakeCharacterSlot());
			r.insert(r.end(), c_kRecord.begin(), c_kRecord.end());
		}
		// The guild IDs of all slots come first and the names of all slots after them, not pairs
		// per slot. Short lists are filled with 0 and empty names, so the handle behind them keeps
		// its place.
		for (size_t i = 0; i < uSlots; ++i)
			bytes::U32(r, i < c_rkGuildIDs.size() ? c_rkGuildIDs[i] : 0);
		for (size_t i = 0; i < uSlots; ++i)
			Text(r, i < c_rkGuildNames.size() ? c_rkGuildNames[i] : std::string(), 21);
		bytes::U32(r, dwHandle);
		bytes::U32(r, dwRandomKey);
		return r;
	}

	std::vector<uint8_t> Empire(uint8_t byEmpire) { return {90, byEmpire}; }

	std::vector<uint8_t> MainCharacter(uint32_t dwVID, uint16_t wRace, const std::string& c_rstrName, int32_t iX, int32_t iY,
	                                   uint8_t byEmpire, uint8_t bySkillGroup)
	{
		std::vector<uint8_t> r{HEADER_GC_MAIN_CHARACTER2};
		bytes::U32(r, dwVID);
		U16(r, wRace);
		Text(r, c_rstrName, 25);
		bytes::U32(r, uint32_t(iX));
		bytes::U32(r, uint32_t(iY));
		bytes::U32(r, 0);
		U8(r, byEmpire);
		U8(r, bySkillGroup);
		return r;
	}

	std::vector<uint8_t> ChangeName(uint32_t dwID, const std::string& c_rstrName)
	{
		std::vector<uint8_t> r{HEADER_GC_CHANGE_NAME};
		bytes::U32(r, dwID);
		Text(r, c_rstrName, 25);
		return r;
	}

	std::vector<uint8_t> CreateSuccess(uint8_t bySlot, const SFakeCharacterSlot& c_rkSlot)
	{
		std::vector<uint8_t> r{8, bySlot};
		const std::vector<uint8_t> c_kRecord = SlotRecord(c_rkSlot);
		r.insert(r.end(), c_kRecord.begin(), c_kRecord.end());
		return r;
	}

	std::vector<uint8_t> DeleteSuccess(uint8_t bySlot) { return {10, bySlot}; }

	std::vector<uint8_t> StatusAnswer(const std::vector<std::pair<uint16_t, uint8_t>>& c_rkRecords)
	{
		std::vector<uint8_t> r{210};
		// The count is 32 bits wide and each record takes 3 bytes, so two records make 11 bytes.
		bytes::U32(r, uint32_t(c_rkRecords.size()));
		for (const auto& c_rkRecord : c_rkRecords)
		{
			U16(r, c_rkRecord.first);
			U8(r, c_rkRecord.second);
		}
		return r;
	}

	size_t ClientPacketSize(uint8_t byHeader, bool bAccountLink)
	{
		if (bAccountLink)
		{
			switch (byHeader)
			{
			case HEADER_CG_LOGIN3:              return 695;
			case HEADER_CG_PONG:                return 1;
			case 255:                           return 13;
			case HEADER_CG_CHINA_MATRIX_CARD:   return 10;
			case HEADER_CG_RUNUP_MATRIX_ANSWER: return 6;
			case HEADER_CG_NEWCIBN_PASSPOD:     return 10;
			default:                            return 0;
			}
		}
		switch (byHeader)
		{
		case HEADER_CG_LOGIN:            return 305;
		case HEADER_CG_LOGIN2:           return 98;
		case HEADER_CG_PONG:             return 1;
		case 255:                        return 13;
		case 252:                        return 13;
		case HEADER_CG_CHARACTER_CREATE: return 34;
		case HEADER_CG_CHARACTER_DELETE: return 10;
		case HEADER_CG_CHARACTER_SELECT: return 2;
		case HEADER_CG_ENTERGAME:        return 1;
		case HEADER_CG_EMPIRE:           return 2;
		case HEADER_CG_CHANGE_NAME:      return 27;
		case HEADER_CG_CLIENT_REPORT_EU: return 67;
		case HEADER_CG_CLIENT_REPORT:    return 67;
		case HEADER_CG_KVKK:             return 2;
		case HEADER_CG_DEVICE_INFO:      return 513;
		default:                         return 0;
		}
	}

	std::vector<std::vector<uint8_t>> TakeClientPackets(std::vector<uint8_t>& rkBytes, bool bAccountLink)
	{
		std::vector<std::vector<uint8_t>> kOut;
		size_t uAt = 0;
		while (uAt < rkBytes.size())
		{
			const size_t uSize = ClientPacketSize(rkBytes[uAt], bAccountLink);
			// The zero test must stay: an unknown header has size 0 and would keep the loop on the
			// same byte for good. Such a byte remains at the front, so later calls return nothing
			// until the caller removes it. With a one-byte pong followed by 2 bytes of a 13-byte
			// packet, the pong is returned and the 2 bytes wait.
			if (uSize == 0 || rkBytes.size() - uAt < uSize)
				break;
			kOut.emplace_back(rkBytes.begin() + std::ptrdiff_t(uAt), rkBytes.begin() + std::ptrdiff_t(uAt + uSize));
			uAt += uSize;
		}
		rkBytes.erase(rkBytes.begin(), rkBytes.begin() + std::ptrdiff_t(uAt));
		return kOut;
	}

	std::string TextField(const std::vector<uint8_t>& c_rkPacket, size_t uOffset, size_t uSize)
	{
		std::string strOut;
		for (size_t i = uOffset; i < uOffset + uSize && i < c_rkPacket.size() && c_rkPacket[i]; ++i)
			strOut += char(c_rkPacket[i]);
		return strOut;
	}

	// Reads low byte first, starting from the highest so that each step shifts the earlier ones
	// up. Bytes past the end count as 0: a packet ending in 34 12 at the offset gives 0x1234.
	uint32_t U32(const std::vector<uint8_t>& c_rkPacket, size_t uOffset)
	{
		uint32_t dw = 0;
		for (int i = 3; i >= 0; --i)
			dw = dw << 8 | (uOffset + size_t(i) < c_rkPacket.size() ? c_rkPacket[uOffset + size_t(i)] : 0);
		return dw;
	}

	// A range that runs past the packet is not zero, unlike in U32 above; an empty range is.
	bool IsZero(const std::vector<uint8_t>& c_rkPacket, size_t uOffset, size_t uSize)
	{
		for (size_t i = uOffset; i < uOffset + uSize; ++i)
			if (i >= c_rkPacket.size() || c_rkPacket[i] != 0)
				return false;
		return true;
	}

	std::string Hex(const std::vector<uint8_t>& c_rkBytes)
	{
		std::string strOut;
		char        sz[4];
		for (uint8_t by : c_rkBytes)
		{
			std::snprintf(sz, sizeof(sz), "%02x", by);
			strOut += sz;
		}
		return strOut;
	}
}
