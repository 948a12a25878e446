/*
 * Builds server packets as byte vectors: the header byte comes first, then the fields are appended
 * in wire order, so the order of the calls is the layout. Several packets start from VIDPacket and
 * add their own fields; the two of variable length carry their total size right after the header.
 * Nothing is kept between calls, and nothing is sent here.
 */
#include "tools/testserver/CharacterPackets.h"
#include "net/PacketHeaders.h"
#include "tools/testserver/PacketBytes.h"

#include <cstring>

namespace fake
{
	using namespace bytes;

	namespace
	{
		// Packs bit numbers into a 160-bit field: 37 sets bit 5 of byte 4. Numbers from 160 up are
		// dropped, as they would land beyond the array; repeats change nothing.
		void Affects(std::vector<uint8_t>& r, const std::vector<uint32_t>& c_rkBits)
		{
			uint8_t aby[20] = {};
			for (uint32_t u : c_rkBits)
			{
				if (u < 160)
					aby[u / 8] = uint8_t(aby[u / 8] | (1u << (u % 8)));
			}
			r.insert(r.end(), aby, aby + sizeof(aby));
		}
		void Zeros(std::vector<uint8_t>& r, size_t u) { r.insert(r.end(), u, uint8_t(0)); }
		// uUnused zero bytes pad the packet to its fixed size: Mount has 1 + 4 + 13 = 18.
		std::vector<uint8_t> VIDPacket(uint8_t byHeader, uint32_t dwVID, size_t uUnused)
		{
			std::vector<uint8_t> r{byHeader};
			U32(r, dwVID);
			Zeros(r, uUnused);
			return r;
		}
	}

	std::vector<uint8_t> CharacterAdd(const SFakeCharacterAdd& c)
	{
		std::vector<uint8_t> r{HEADER_GC_CHARACTER_ADD};
		U32(r, c.dwVID);
		F32(r, c.fRot);
		// The cast keeps the two's complement bits, so -1 is passed on as 0xFFFFFFFF.
		U32(r, uint32_t(c.lX));
		U32(r, uint32_t(c.lY));
		U32(r, uint32_t(c.lZ));
		U8(r, c.byType);
		U16(r, c.wRace);
		U8(r, c.byMovSpd);
		U8(r, c.byAtkSpd);
		U8(r, c.byState);
		Affects(r, c.kAffects);
		return r;
	}

	std::vector<uint8_t> CharacterDelete(uint32_t dwVID) { return VIDPacket(2, dwVID, 0); }

	std::vector<uint8_t> CharacterMove(uint8_t byFunc, uint8_t byArg, uint8_t byRot, uint32_t dwVID, int32_t lX, int32_t lY,
	                                   uint32_t dwTime, uint32_t dwDuration)
	{
		std::vector<uint8_t> r{3, byFunc, byArg, byRot};
		U32(r, dwVID);
		U32(r, uint32_t(lX));
		U32(r, uint32_t(lY));
		U32(r, dwTime);
		U32(r, dwDuration);
		return r;
	}

	std::vector<uint8_t> SyncPosition(const std::vector<SFakeSyncEntry>& c_rkEntries, size_t uExtra)
	{
		std::vector<uint8_t> r{HEADER_GC_SYNC_POSITION};
		// The size counts the header and itself: two entries and uExtra 5 give 3 + 24 + 5 = 32. It
		// has 16 bits, so the whole must stay below 65536.
		U16(r, uint16_t(3 + 12 * c_rkEntries.size() + uExtra));
		for (const SFakeSyncEntry& c_rk : c_rkEntries)
		{
			U32(r, c_rk.dwWord);
			U32(r, uint32_t(c_rk.lX));
			U32(r, uint32_t(c_rk.lY));
		}
		Zeros(r, uExtra);
		return r;
	}

	std::vector<uint8_t> CharacterUpdate(const SFakeCharacterUpdate& c)
	{
		std::vector<uint8_t> r{HEADER_GC_CHARACTER_UPDATE};
		U32(r, c.dwVID);
		U32(r, c.dwArmor);
		U32(r, c.dwWeapon);
		// A fixed zero field between weapon and hair; without it the later fields would move by
		// four bytes.
		U32(r, 0);
		U32(r, c.dwHair);
		U8(r, c.byMovSpd);
		U8(r, c.byAtkSpd);
		U8(r, c.byExtraBits);
		Affects(r, c.kAffects);
		U32(r, c.dwGuildID);
		U32(r, uint32_t(c.lAlignment));
		U32(r, c.dwRankPoints);
		U32(r, c.dwMaxHP);
		U8(r, c.byStateA);
		U8(r, c.byStateB);
		U8(r, c.byPKMode);
		U32(r, c.dwExtraValue);
		U8(r, c.byNameTailMarker);
		return r;
	}

	std::vector<uint8_t> ActorValue(uint32_t dwValue, uint32_t dwVID)
	{
		std::vector<uint8_t> r{HEADER_GC_ACTOR_VALUE};
		U32(r, dwValue);
		U32(r, dwVID);
		return r;
	}

	std::vector<uint8_t> Stun(uint32_t dwVID)            { return VIDPacket(13, dwVID, 0); }
	std::vector<uint8_t> Dead(uint32_t dwVID)            { return VIDPacket(14, dwVID, 0); }
	std::vector<uint8_t> Speed(uint32_t dwVID)           { return VIDPacket(18, dwVID, 2); }
	std::vector<uint8_t> CharacterLookup(uint32_t dwVID) { return VIDPacket(43, dwVID, 1); }
	std::vector<uint8_t> Mount(uint32_t dwVID)           { return VIDPacket(61, dwVID, 13); }

	std::vector<uint8_t> PairLookup(uint32_t dwVID, uint32_t dwSecondVID)
	{
		std::vector<uint8_t> r = VIDPacket(36, dwVID, 0);
		U32(r, dwSecondVID);
		Zeros(r, 2);
		return r;
	}

	std::vector<uint8_t> DuelStart(const std::vector<uint32_t>& c_rkOpponents)
	{
		std::vector<uint8_t> r{HEADER_GC_DUEL_START};
		// Three bytes of head plus four for each opponent: two make 11.
		U16(r, uint16_t(3 + 4 * c_rkOpponents.size()));
		for (uint32_t dw : c_rkOpponents)
			U32(r, dw);
		return r;
	}

	std::vector<uint8_t> PVP(uint32_t dwA, uint32_t dwB, uint8_t byMode)
	{
		std::vector<uint8_t> r = VIDPacket(41, dwA, 0);
		U32(r, dwB);
		U8(r, byMode);
		return r;
	}

	std::vector<uint8_t> Target(uint32_t dwVID, uint8_t byPercent, uint32_t dwHP, uint32_t dwMaxHP, const std::vector<SFakeTargetLine>& c_rkLines)
	{
		std::vector<uint8_t> r = VIDPacket(63, dwVID, 0);
		U8(r, byPercent);
		U32(r, dwHP);
		U32(r, dwMaxHP);
		// Written by column: the texts first, then the dwValueB numbers, then the dwValueA
		// numbers. Missing lines go out as empty texts and zeros, and lines after the fifth are
		// ignored, so the size stays 14 + 125 + 40 = 179.
		for (size_t i = 0; i < 5; ++i)
			Text(r, i < c_rkLines.size() ? c_rkLines[i].strText : std::string(), 25);
		for (size_t i = 0; i < 5; ++i)
			U32(r, i < c_rkLines.size() ? c_rkLines[i].dwValueB : 0);
		for (size_t i = 0; i < 5; ++i)
			U32(r, i < c_rkLines.size() ? c_rkLines[i].dwValueA : 0);
		return r;
	}
}
