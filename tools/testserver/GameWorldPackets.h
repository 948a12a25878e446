#pragma once
// The game world's server packets as the fake servers write them, from the packet tables alone:
// server time and affects, character details, damage, the special effects, the target direction, the mini-map's
// atlas marks, way points and guild areas, and the chat packet that carries a server command.
#include <cstdint>
#include <string>
#include <vector>

// The second half of a player's appearance (header 136).
struct SFakeCharacterDetails
{
	uint32_t    dwVID = 0;
	std::string strName;
	uint32_t    dwArmor = 0, dwWeapon = 0, dwHair = 0;
	uint8_t     byEmpire = 0;
	uint32_t    dwGuildID = 0, dwLevel = 0;
	int32_t     iAlignment = 0;
	uint32_t    dwRankPoints = 0, dwMaxHP = 0;
	uint8_t     byStateA = 0, byStateB = 0, byPKMode = 0;
	uint32_t    dwMount = 0;
	uint8_t     byNameTailMarker = 0;
};

// A long appearance record (header 120).
struct SFakeCharacterAdd2
{
	uint32_t    dwVID = 0;
	std::string strName;
	float       fRotation = 0.0f;
	int32_t     iX = 0, iY = 0;
	uint8_t     byType = 0;
	uint16_t    wRace = 0;
	uint32_t    dwArmor = 0, dwWeapon = 0, dwHair = 0;
	uint8_t     byMovingSpeed = 100, byAttackSpeed = 100, byState = 0;
	uint8_t     abyAffect[20] = {};
	uint8_t     byEmpire = 0;
	uint32_t    dwGuildID = 0;
	int32_t     iAlignment = 0;
	uint32_t    dwRankPoints = 0;
	uint8_t     byStateA = 0, byStateB = 0, byPKMode = 0;
	uint32_t    dwMount = 0;
};

struct SFakeAtlasMark
{
	uint8_t     byType = 0;	// 1 NPC, 3 warp
	std::string strName;
	int32_t     iX = 0, iY = 0;
};

struct SFakeGuildArea
{
	uint32_t dwAreaID = 0;
	int32_t  iX = 0, iY = 0, iWidth = 0, iHeight = 0;
	uint32_t dwGuildID = 0;
};

namespace fake
{
	std::vector<uint8_t> ServerTime(int32_t iSeconds);												// 106
	std::vector<uint8_t> AffectAdd(uint32_t dwType, uint8_t byPoint, int32_t iValue, uint32_t dwFlag, int32_t iDuration, int32_t iCost);	// 126
	std::vector<uint8_t> AffectRemove(uint32_t dwType, uint8_t byPoint);							// 127
	std::vector<uint8_t> CharacterDetails(const SFakeCharacterDetails& c_rk);						// 136
	std::vector<uint8_t> CharacterAdd2(const SFakeCharacterAdd2& c_rk);								// 120
	// Header 117 with the fields a test sets; the rest zero.
	std::vector<uint8_t> CharacterUpdate2(uint32_t dwVID, uint32_t dwArmor, uint32_t dwGuildID);
	std::vector<uint8_t> Damage(uint32_t dwVID, uint8_t byFlag, int32_t iDamage);					// 135
	std::vector<uint8_t> WalkMode(uint32_t dwVID, bool bWalk);										// 111
	std::vector<uint8_t> DigMotion(uint32_t dwVID, uint32_t dwTargetVID, uint8_t byCount);			// 134
	std::vector<uint8_t> SpecialEffect(uint8_t byType, uint32_t dwVID);								// 114
	std::vector<uint8_t> SpecialEffectFile(uint32_t dwVID, const std::string& c_rstrFile);			// 208
	// Header 110: type 1 carries the point; other types any body bytes given.
	std::vector<uint8_t> TargetDirection(uint8_t byType, int32_t iX, int32_t iY, const std::vector<uint8_t>& c_rkBody = {});
	std::vector<uint8_t> SkillGroup(uint8_t byGroup);												// 112
	std::vector<uint8_t> EmptyNotice();																// 121
	// Header 115; wCount < 0 writes the number of marks, another value is written as given.
	std::vector<uint8_t> AtlasMarks(const std::vector<SFakeAtlasMark>& c_rkMarks, int iCount = -1);
	std::vector<uint8_t> WayPointPosition(uint32_t dwID, int32_t iX, int32_t iY, uint8_t byKind);	// 123
	std::vector<uint8_t> WayPointRemove(uint32_t dwID);												// 124
	std::vector<uint8_t> WayPointRegister(uint32_t dwID, const std::string& c_rstrName, uint32_t dwValue, uint8_t byKind);	// 125
	// Header 130; uExtraBytes zero bytes after the records (a partial record).
	std::vector<uint8_t> GuildAreas(const std::vector<SFakeGuildArea>& c_rkAreas, size_t uExtraBytes = 0);
	// Header 4 of the given type from the VID, the text not terminated.
	std::vector<uint8_t> Chat(uint8_t byType, uint32_t dwVID, const std::string& c_rstrText);
	std::vector<uint8_t> ServerCommand(const std::string& c_rstrText);								// header 4, type 5

	// The client's chat packet (header 3) split into its type and text; false when the bytes are
	// not one whole chat packet.
	bool ReadClientChat(const std::vector<uint8_t>& c_rkPacket, uint8_t* pbyType, std::string* pstrText);
}
