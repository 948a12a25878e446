#pragma once
// The game protocol as the fake servers speak it, written from the packet tables apart from the
// client's code (only the header names are shared, net/PacketHeaders.h): writers of server packets and a splitter of
// the client's packets by their sizes, so tests and scenarios can wait for a packet, read its
// named fields and mask the bytes that are random.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SFakeCharacterSlot
{
	uint32_t    dwID = 0;
	std::string strName;
	uint8_t     byRace = 0, byLevel = 0;
	uint32_t    dwPlayTime = 0;
	uint8_t     abyStats[4] = {};	// strength, health, dexterity, intelligence
	uint32_t    dwBody = 0;
	uint8_t     byChangeName = 0;
	uint32_t    dwHair = 0;
	uint8_t     byBattleRank = 0, byVerified = 0, byLastPlayed = 0;
	uint32_t    dwWeapon = 0, dwLastPlayTime = 0;
	uint8_t     abyAddress[4] = {127, 0, 0, 1};
	uint16_t    wPort = 0;
};

namespace fake
{
	std::vector<uint8_t> Phase(uint8_t byPhase);
	std::vector<uint8_t> Ping();
	std::vector<uint8_t> Handshake(uint8_t byHeader, uint32_t dwID, uint32_t dwTime, int32_t iDelta);
	std::vector<uint8_t> AuthSuccess(uint32_t dwKey, uint8_t byResult);
	std::vector<uint8_t> LoginFailure(const std::string& c_rstrStatus, uint32_t dwValue);
	std::vector<uint8_t> SlotRecord(const SFakeCharacterSlot& c_rkSlot);	// 75 bytes
	// Header 6 (three slots) or 32 (four).
	std::vector<uint8_t> LoginSuccess(const std::vector<SFakeCharacterSlot>& c_rkSlots, const std::vector<uint32_t>& c_rkGuildIDs,
	                                  const std::vector<std::string>& c_rkGuildNames, uint32_t dwHandle, uint32_t dwRandomKey);
	std::vector<uint8_t> Empire(uint8_t byEmpire);
	std::vector<uint8_t> MainCharacter(uint32_t dwVID, uint16_t wRace, const std::string& c_rstrName, int32_t iX, int32_t iY,
	                                   uint8_t byEmpire, uint8_t bySkillGroup);	// header 113
	std::vector<uint8_t> ChangeName(uint32_t dwID, const std::string& c_rstrName);
	std::vector<uint8_t> CreateSuccess(uint8_t bySlot, const SFakeCharacterSlot& c_rkSlot);
	std::vector<uint8_t> DeleteSuccess(uint8_t bySlot);
	std::vector<uint8_t> StatusAnswer(const std::vector<std::pair<uint16_t, uint8_t>>& c_rkRecords);

	// The size of a client packet by its header (0: not one the fake servers know). Header 253
	// is the non-European first report, as the clients send it only in the Loading phase.
	size_t ClientPacketSize(uint8_t byHeader, bool bAccountLink);
	// Whole client packets off the front of rkBytes (consumed); stops at an unknown header.
	std::vector<std::vector<uint8_t>> TakeClientPackets(std::vector<uint8_t>& rkBytes, bool bAccountLink);

	// Field readers of a client packet: a fixed text field (up to its first zero), a value.
	std::string TextField(const std::vector<uint8_t>& c_rkPacket, size_t uOffset, size_t uSize);
	uint32_t    U32(const std::vector<uint8_t>& c_rkPacket, size_t uOffset);
	bool        IsZero(const std::vector<uint8_t>& c_rkPacket, size_t uOffset, size_t uSize);
	std::string Hex(const std::vector<uint8_t>& c_rkBytes);
}
