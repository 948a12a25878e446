#pragma once
// The network actor list of the game stream: one record per character the server announced,
// ordered by VID, with the main actor's VID and its last position. A record becomes a character
// (a CInstanceBase of the character manager) once it comes within view of the main actor; until
// then it waits in the list. Main thread only.
#include "game/AffectFlagContainer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CInstanceBase;

// What the character-add packet tells of a character, and where its announced move has got to.
struct SNetworkActorRecord
{
	SNetworkActorRecord() = default;
	// Starts from an empty name and empty affect flags, then takes the other's members one by one.
	SNetworkActorRecord(const SNetworkActorRecord& c_rkOther);
	SNetworkActorRecord& operator=(const SNetworkActorRecord& c_rkOther) = default;

	// The move towards (x, y) starts at the current position: stamped with the server time and
	// received now (ElapsedMSec), lasting dwDuration ms.
	void StartMovement(uint32_t dwServerTime, int32_t lDstX, int32_t lDstY, uint32_t dwDuration);
	// The current position at the local time: along the move while it runs (each coordinate
	// truncated), the destination afterwards.
	void AdvanceMovement(uint32_t dwNow);
	bool IsRiding() const { return m_dwMountVnum != 0; }

	uint8_t              m_bType         = 0;
	uint32_t             m_dwStateFlags  = 0;
	uint32_t             m_dwEmpireID    = 0;
	uint32_t             m_dwGuildID     = 0;
	uint32_t             m_dwLevel       = 0;
	uint32_t             m_dwVID         = 0;
	uint32_t             m_dwRace        = 0;
	uint32_t             m_dwMovSpd      = 100;
	uint32_t             m_dwAtkSpd      = 100;
	float                m_fRot          = 0.0f;
	int32_t              m_lCurX         = 0;
	int32_t              m_lCurY         = 0;
	int32_t              m_lSrcX         = 0;
	int32_t              m_lSrcY         = 0;
	int32_t              m_lDstX         = 0;
	int32_t              m_lDstY         = 0;
	uint32_t             m_dwServerSrcTime = 0;	// the server time of the move's stamp
	uint32_t             m_dwClientSrcTime = 0;	// the local time it was received
	uint32_t             m_dwDuration    = 0;	// ms
	uint32_t             m_dwArmor       = 0;
	uint32_t             m_dwWeapon      = 0;
	uint32_t             m_dwHair        = 0;
	uint32_t             m_dwMountVnum   = 0;	// the mount race; 0 on foot
	int32_t              m_sAlignment    = 0;
	uint32_t             m_dwRankPoints  = 0;
	uint32_t             m_dwMaxHP       = 0;
	// One field per value: the add and detail packets fill them, the updates (19, 117) and the
	// per-actor value (62) change them, and a character made later takes them as they stand.
	uint32_t             m_dwCvi         = 1;	// state value A
	uint32_t             m_dwHvi         = 1;	// state value B
	uint8_t              m_byPKMode      = 0;
	uint8_t              m_byVerified    = 0;	// the name-tail marker flag
	uint32_t             m_dwNetworkValue = 0;	// the per-actor value of the server's last header 62
	// Walking (header 111) and stunned (header 13) as the server last said; a death (header 14)
	// is bit 0 of the state flags, as the add packet tells it.
	uint8_t              m_isWalkMode    = 0;
	uint8_t              m_isStunned     = 0;
	CAffectFlagContainer m_kAffectFlags;
	std::string          m_stName;
};

// A move the server announced: the character walks to (x, y) from the server time on.
struct SNetworkMoveActorData
{
	uint32_t m_dwVID        = 0;
	uint32_t m_dwTime       = 0;	// server time of the move
	int32_t  m_lPosX        = 0;
	int32_t  m_lPosY        = 0;
	float    m_fRot         = 0.0f;
	uint32_t m_dwFunc       = 0;
	uint32_t m_dwArg        = 0;
	uint32_t m_dwDuration   = 0;
};

// What a character update (header 19 or 117) changes of a character.
struct SActorUpdateRecord
{
	uint32_t             m_dwVID          = 0;
	uint32_t             m_dwGuildID      = 0;
	uint32_t             m_dwArmor        = 0;
	uint32_t             m_dwWeapon       = 0;
	uint32_t             m_dwHair         = 0;
	uint32_t             m_dwMovSpd       = 0;
	uint32_t             m_dwAtkSpd       = 0;
	int32_t              m_sAlignment     = 0;
	uint32_t             m_dwRankPoints   = 0;
	uint32_t             m_dwMaxHP        = 0;
	uint8_t              m_byStateValueA  = 0;
	uint8_t              m_byStateValueB  = 0;
	uint8_t              m_byPKMode       = 0;
	uint32_t             m_dwExtraValue   = 0;	// the 32-bit value before the marker flag
	uint8_t              m_byNameTailMarker = 0;
	uint8_t              m_byExtraStateBits = 0;
	CAffectFlagContainer m_kAffectFlags;
};

class CNetworkActorManager
{
public:
	enum
	{
		VIEW_RANGE        = 20000,	// world units around the main actor's last position
		AFFECT_ALWAYS_VISIBLE = 7,	// a character with this affect is in view wherever it is
		// Records live until the server deletes them: a server that never does cannot make
		// the list grow past this (a new VID beyond it is refused with an error line).
		ACTOR_RECORD_MAX  = 32768,
		// The main character removed and sent again with another race (a polymorph ending, a
		// mount change) keeps its place when it comes back this soon and this near.
		MAIN_REMEMBER_MS  = 2000,
		MAIN_REMEMBER_RANGE = 500,
	};
	using TActorMap = std::map<uint32_t, SNetworkActorRecord>;

	CNetworkActorManager();
	~CNetworkActorManager();

	void     Destroy();									// forgets every record and the main actor
	void     SetMainVID(uint32_t dwVID);				// the main position back to (0, 0), no records
	uint32_t GetMainVID() const { return m_dwMainVID; }
	bool     IsMainVID(uint32_t dwVID) const { return dwVID == m_dwMainVID; }
	void     SetMainPosition(int32_t lX, int32_t lY) { m_lMainPosX = lX; m_lMainPosY = lY; }
	int32_t  GetMainPositionX() const { return m_lMainPosX; }

	// A character the server announced. A record for the main VID rebuilds the crowd first (every
	// player, NPC and enemy character and every ground item goes) unless it only changes the main
	// character's mount. The record is stored (over the VID's old one); a record in view gets its
	// character at once, and one whose character can't be made leaves the list again. A new VID
	// beyond ACTOR_RECORD_MAX records is refused with an error line.
	void AppendActor(const SNetworkActorRecord& c_rkRecord);
	// The per-frame step: the main position from the main character, every record along its
	// move, and a character for each record that came into view without one.
	void Update();
	// The delete packet: the character goes (the main one at once and remembered for a moment,
	// any other by fading out) and so does its record. An unknown VID changes nothing.
	void RemoveActor(uint32_t dwVID);
	// The record walks from where it is; its character (made when the destination is in view)
	// is handed the move. An unknown VID changes nothing.
	void MoveActor(const SNetworkMoveActorData& c_rkMove);
	// A position correction: the character's actor is pushed to (x, y) (walls end the way; a
	// long push knocks it down when the reaction is allowed) and the record's move ends there.
	// The flags are the entry's: the reaction allowed, the player's own input, a forced push.
	void SyncActor(uint32_t dwVID, int32_t lX, int32_t lY, bool isAllowReaction, bool isInput, bool isForce);
	// The look, guild and state of a character change (see the update record); the record keeps
	// them for the character made later (the extra state bits as bits 3 and 4 of its state
	// flags). An unknown VID changes nothing.
	void UpdateActor(const SActorUpdateRecord& c_rkUpdate);
	// The per-actor value of header 62, kept in the record and handed to the character's actor.
	void SetActorValue(uint32_t dwValue, uint32_t dwVID);
	// What headers 111, 13 and 14 change of a character, kept in its record for the character
	// made later (the handlers change a character in view themselves). An unknown VID changes
	// nothing.
	void SetActorWalkMode(uint32_t dwVID, bool isWalk);
	void MarkActorStunned(uint32_t dwVID);
	void MarkActorDead(uint32_t dwVID);
	// The character side of a stun: the walk stops, the actor is marked stunned and wears the
	// stun effect.
	static void StunCharacter(CInstanceBase& rkInstance);

	const TActorMap&           GetActorMap() const { return m_kActorMap; }
	const SNetworkActorRecord* FindActor(uint32_t dwVID) const;

	// In view: the main actor's record, affect 7, within 20000 units of the main position, or one
	// of the anchored object races 14201..14204.
	bool __IsInView(const SNetworkActorRecord& c_rkRecord) const;
	bool __IsPositionInView(int32_t lX, int32_t lY) const;	// distance (truncated) below 20000
	// The record's character through the character manager; null when it can't be made.
	CInstanceBase* __AppendCharacterManagerActor(const SNetworkActorRecord& c_rkRecord);
	// The record's character: the live one, else a new one when the record is in view; or null.
	CInstanceBase* __FindActorInstance(const SNetworkActorRecord& c_rkRecord);

	// The main character's last removal, remembered for the whole program (one main character
	// at a time): its VID (0 none), race, place, rotation and when it went.
	struct SRememberedMain
	{
		uint32_t dwVID      = 0;
		uint32_t dwRace     = 0;
		int32_t  lX         = 0;
		int32_t  lY         = 0;
		uint32_t dwTime     = 0;
		float    fRot       = 0.0f;
	};
	static const SRememberedMain& GetRememberedMain();
	static void                   ForgetRememberedMain();
	// Every player, NPC and enemy character goes (other kinds stay), with its record; then the
	// fading instances are given back at once.
	void __RemoveAllCharacters();

private:
	TActorMap m_kActorMap;
	uint32_t  m_dwMainVID  = 0;
	int32_t   m_lMainPosX  = 0;
	int32_t   m_lMainPosY  = 0;
};
