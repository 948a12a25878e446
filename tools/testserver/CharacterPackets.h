#pragma once
// Server packets of the characters around the player, as the fake game server writes them: a
// character comes into view (1), goes (2), moves (3), is put right (5), changes (19), gets a
// per-actor value (62), is stunned (13), dies (14), the packets read for nothing (18, 36, 43,
// 61), a duel starts (40), PvP between two (41) and the target board (63). Positions are the
// server's (global map coordinates).
#include <cstdint>
#include <string>
#include <vector>

struct SFakeCharacterAdd
{
	uint32_t dwVID = 0;
	float    fRot = 0.0f;
	int32_t  lX = 0, lY = 0, lZ = 0;
	uint8_t  byType = 0;			// 0 enemy, 1 NPC, 6 player
	uint16_t wRace = 0;
	uint8_t  byMovSpd = 100, byAtkSpd = 100, byState = 0;
	std::vector<uint32_t> kAffects;	// affect bit numbers below 160
};

struct SFakeCharacterUpdate
{
	uint32_t dwVID = 0, dwArmor = 0, dwWeapon = 0, dwHair = 0;
	uint8_t  byMovSpd = 100, byAtkSpd = 100, byExtraBits = 0;
	std::vector<uint32_t> kAffects;
	uint32_t dwGuildID = 0;
	int32_t  lAlignment = 0;
	uint32_t dwRankPoints = 0, dwMaxHP = 0;
	uint8_t  byStateA = 0, byStateB = 0, byPKMode = 0;
	uint32_t dwExtraValue = 0;
	uint8_t  byNameTailMarker = 0;
};

struct SFakeSyncEntry
{
	uint32_t dwWord = 0;	// the VID and the flag bits
	int32_t  lX = 0, lY = 0;
};

struct SFakeTargetLine
{
	std::string strText;
	uint32_t    dwValueA = 0, dwValueB = 0;
};

namespace fake
{
	std::vector<uint8_t> CharacterAdd(const SFakeCharacterAdd& c_rkAdd);		// 47 bytes
	std::vector<uint8_t> CharacterDelete(uint32_t dwVID);						// 5
	std::vector<uint8_t> CharacterMove(uint8_t byFunc, uint8_t byArg, uint8_t byRot, uint32_t dwVID, int32_t lX, int32_t lY,
	                                   uint32_t dwTime, uint32_t dwDuration);	// 24; rotation in steps of 5 degrees
	// Header 5: the head, the entries, then uExtra bytes that make no whole entry.
	std::vector<uint8_t> SyncPosition(const std::vector<SFakeSyncEntry>& c_rkEntries, size_t uExtra = 0);
	std::vector<uint8_t> CharacterUpdate(const SFakeCharacterUpdate& c_rkUpdate);	// 68
	std::vector<uint8_t> ActorValue(uint32_t dwValue, uint32_t dwVID);			// 9
	std::vector<uint8_t> Stun(uint32_t dwVID);									// 5
	std::vector<uint8_t> Dead(uint32_t dwVID);									// 5
	std::vector<uint8_t> Speed(uint32_t dwVID);									// 7
	std::vector<uint8_t> PairLookup(uint32_t dwVID, uint32_t dwSecondVID);		// 11
	std::vector<uint8_t> DuelStart(const std::vector<uint32_t>& c_rkOpponents);	// 3 + 4 each
	std::vector<uint8_t> PVP(uint32_t dwA, uint32_t dwB, uint8_t byMode);		// 10
	std::vector<uint8_t> CharacterLookup(uint32_t dwVID);						// 6
	std::vector<uint8_t> Mount(uint32_t dwVID);									// 18
	// 179: up to five damage lines (texts cut to 24 characters).
	std::vector<uint8_t> Target(uint32_t dwVID, uint8_t byPercent, uint32_t dwHP, uint32_t dwMaxHP,
	                            const std::vector<SFakeTargetLine>& c_rkLines = {});
}
