#pragma once
// What the mini-map and the atlas read of the characters, the name colours and the guilds.
// The character manager, the player and the guilds implement it once they exist; until then the
// empty world's source answers: the player's main character only (when the player has one), no
// other characters, white colours, no guild names and an unturned camera.
#include "base/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

class IMiniMapCharacterSource : public TAbstractSingleton<IMiniMapCharacterSource>
{
public:
	enum { ACTOR_MONSTER = 0, ACTOR_NPC = 1, ACTOR_WARP = 3 };

	struct SCharacter
	{
		uint32_t    dwVID = 0;
		float       fX = 0.0f, fY = 0.0f;	// world units relative to the map's base
		float       fRotation = 0.0f;		// degrees
		uint8_t     byActorType = 0;		// ACTOR_...; players have types of their own
		bool        bPC = false;			// a player character
		bool        bEnemy = false;
		bool        bAffectHidden = false;	// affect flag 1: never marked, never answered
		uint32_t    dwNameColorIndex = 0;
		std::string strName;
	};

	IMiniMapCharacterSource()           = default;
	~IMiniMapCharacterSource() override = default;

	virtual bool     GetMainCharacter(SCharacter* pkOut)                      = 0;
	virtual void     GetCharacters(std::vector<SCharacter>* pvecOut)          = 0;	// manager order, the main one included
	virtual bool     GetCharacter(uint32_t dwVID, SCharacter* pkOut)          = 0;
	virtual uint32_t GetIndexedNameColor(uint32_t dwIndex)                    = 0;	// ARGB
	virtual bool     GetGuildName(uint32_t dwGuildID, std::string* pstrName)  = 0;
	virtual float    GetCameraRotation()                                      = 0;	// degrees

protected:
	explicit IMiniMapCharacterSource(SStandIn kStandIn) : TAbstractSingleton(kStandIn) {}
};

class CEmptyWorldMiniMapCharacters : public IMiniMapCharacterSource
{
public:
	explicit CEmptyWorldMiniMapCharacters(SStandIn kStandIn) : IMiniMapCharacterSource(kStandIn) {}

	bool     GetMainCharacter(SCharacter* pkOut) override;	// the player's main character, a PC at its position
	void     GetCharacters(std::vector<SCharacter>* pvecOut) override { pvecOut->clear(); }
	bool     GetCharacter(uint32_t, SCharacter*) override           { return false; }
	uint32_t GetIndexedNameColor(uint32_t) override                 { return 0xFFFFFFFF; }
	bool     GetGuildName(uint32_t, std::string*) override          { return false; }
	float    GetCameraRotation() override                           { return 0.0f; }
};

// The published source, else the empty world's. Main thread only.
inline IMiniMapCharacterSource& MiniMapCharacters() { return IMiniMapCharacterSource::InstanceOr<CEmptyWorldMiniMapCharacters>(); }
