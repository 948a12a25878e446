// Game-phase handlers of what happens to characters besides moving: stun (13), death (14), the
// duel start (40), PvP between two characters (41), the target board (63) and four packets that
// are read and change nothing (18, 36, 43, 61).
#include "stream/PythonNetworkStream.h"

#include "base/Debug.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonPlayer.h"
#include "net/PacketText.h"

namespace
{
	enum
	{
		TARGET_DAMAGE_LINES     = 5,
		TARGET_DAMAGE_TEXT_SIZE = 25,
		DUEL_HEAD_SIZE          = 3,
		DUEL_STATE_ALONE        = 1,	// a duel without a listed opponent
		DUEL_STATE_FIGHTING     = 2,
		PVP_MODE_NONE           = 0,
		PVP_MODE_REVENGE        = 1,
		PVP_MODE_FIGHT          = 2,
		PVP_MODE_CHALLENGE      = 3,
		TARGET_ACTOR_TYPE_DOOR  = 4,
	};

	// Gives null while the manager singleton does not exist, so the handlers can run at a time
	// when there are no characters at all.
	CPythonCharacterManager* StateCharacters()
	{
		return CPythonCharacterManager::IsInstance() ? &CPythonCharacterManager::Instance() : nullptr;
	}

	// Null stands both for a missing manager and for a VID the manager gives no character for, so
	// callers test the result once and need not tell the two apart.
	CInstanceBase* FindInstance(uint32_t dwVID)
	{
		CPythonCharacterManager* pkCharacters = StateCharacters();
		return pkCharacters ? pkCharacters->GetInstancePtr(dwVID) : nullptr;
	}

	CInstanceBase* MainInstance()
	{
		CPythonCharacterManager* pkCharacters = StateCharacters();
		return pkCharacters ? pkCharacters->GetMainInstance() : nullptr;
	}

	CPythonPlayer* Player() { return CPythonPlayer::IsInstance() ? &CPythonPlayer::Instance() : nullptr; }

	void RefreshTextTailOf(uint32_t dwVID)
	{
		if (CInstanceBase* pkInstance = FindInstance(dwVID))
			pkInstance->RefreshTextTail();
	}

	// The PvP pair of two characters; their name tags follow.
	void AddPVPPair(uint32_t dwA, uint32_t dwB)
	{
		// The key goes in before the refreshes, so that a name tag rebuilt here already sees the
		// new relation. A character out of view has no tag to refresh, yet its key is still
		// inserted.
		CInstanceBase::InsertPVPKey(dwA, dwB);
		RefreshTextTailOf(dwA);
		RefreshTextTailOf(dwB);
	}

	// The counterpart of AddPVPPair. It runs for modes 1 and 3 as well as for mode 0, so a pair
	// key stands only after mode 2.
	void RemovePVPPair(uint32_t dwA, uint32_t dwB)
	{
		CInstanceBase::RemovePVPKey(dwA, dwB);
		RefreshTextTailOf(dwA);
		RefreshTextTailOf(dwB);
	}

	// Takes a VID out of all three of the player's marks. Modes 0 and 2 call it for both
	// characters without asking which of them is the main one.
	void EraseFromAll(CPythonPlayer& rkPlayer, uint32_t dwVID)
	{
		rkPlayer.SetChallengeInstance(dwVID, false);
		rkPlayer.SetRevengeInstance(dwVID, false);
		rkPlayer.SetCantFightInstance(dwVID, false);
	}

	// The player's reset on its own death: no auto-attack target, no active toggle skill.
	void ResetPlayerOnGameOver(CPythonPlayer& rkPlayer)
	{
		rkPlayer.__ClearAutoAttackTargetActorID();
		rkPlayer.DisableToggleSkills(0);
	}
}

bool CPythonNetworkStream::RecvStunPacket(CByteReader& rkPacket)
{
	uint32_t dwVID = 0;
	// Skip(1) passes the header byte, which is still at the front of the packet that the reader
	// covers.
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwVID))
	{
		Tracen("CPythonNetworkStream::RecvStunPacket Error");
		return false;
	}
	// The record keeps it for a character out of view: the main one's stun is its death.
	if (m_kNetworkActorManager.IsMainVID(dwVID))
		m_kNetworkActorManager.MarkActorDead(dwVID);
	else
		m_kNetworkActorManager.MarkActorStunned(dwVID);
	CInstanceBase* pkInstance = FindInstance(dwVID);
	// This is not a failure: the record above already holds the state, and the packet has been
	// read in full.
	if (!pkInstance)
		return true;
	// The same split as for the record above: the main character dies at once, while another one
	// is only stunned and dies with its own dead packet.
	if (pkInstance == MainInstance())
		pkInstance->Die();
	else
		CNetworkActorManager::StunCharacter(*pkInstance);
	return true;
}

bool CPythonNetworkStream::RecvDeadPacket(CByteReader& rkPacket)
{
	uint32_t dwVID = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwVID))
	{
		Tracen("CPythonNetworkStream::RecvDeadPacket Error");
		return false;
	}
	m_kNetworkActorManager.MarkActorDead(dwVID);	// a character out of view comes lying dead
	CInstanceBase* pkInstance = FindInstance(dwVID);
	if (!pkInstance)
		return true;
	if (pkInstance == MainInstance())
	{
		Tracenf("CPythonNetworkStream::RecvDeadPacket - the main character (%u) died", unsigned(dwVID));
		// The game over call is left out in a duel. RecvDuelStartPacket sets mode 1 or 2, both
		// nonzero, so a duel death still runs the reset below but does not reach the window.
		if (pkInstance->GetDuelMode() == 0)
			__CallPhaseWindow(PHASE_WINDOW_GAME, "OnGameOver", "()");
		// The character dies before the player's reset: the toggle skills go off only for a dead
		// main character.
		pkInstance->Die();
		if (CPythonPlayer* pkPlayer = Player())
		{
			ResetPlayerOnGameOver(*pkPlayer);
			pkPlayer->ClearSkillCoolTimes();
		}
		return true;
	}
	pkInstance->Die();
	return true;
}

bool CPythonNetworkStream::RecvSpeedPacket(CByteReader& rkPacket)
{
	uint32_t dwVID = 0;
	// The two bytes after the VID are passed over without being kept, which makes 1 + 4 + 2 = 7
	// bytes. A packet too short for them fails here like one without a VID.
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwVID) || !rkPacket.Skip(2))
	{
		Tracen("Recv Speed Packet Error");
		return false;
	}
	FindInstance(dwVID);
	return true;
}

bool CPythonNetworkStream::RecvCharacterPairLookupPacket(CByteReader& rkPacket)
{
	uint32_t dwVID = 0, dwSecond = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwVID) || !rkPacket.ReadU32(&dwSecond) || !rkPacket.Skip(2))
		return false;
	if (dwSecond)
		FindInstance(dwSecond);
	// A first VID without a character refuses the packet: only it is dropped.
	if (FindInstance(dwVID))
		return true;
	TraceError("CPythonNetworkStream::RecvCharacterPairLookupPacket - VID %u has no character", unsigned(dwVID));
	return __RefusePacket();
}

bool CPythonNetworkStream::RecvDuelStartPacket(CByteReader& rkPacket)
{
	uint16_t wSize = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU16(&wSize))
		return false;
	// Each duel key pairs the main character with an opponent, so without a main character there
	// is nothing to build and the packet is refused before a key is inserted.
	CInstanceBase* pkMain = MainInstance();
	if (!pkMain)
	{
		TraceError("CPythonNetworkStream::RecvDuelStartPacket - MainCharacter is NULL");
		return __RefusePacket();
	}
	// The opponents are what the framed packet holds after its head.
	const size_t   c_uCount   = rkPacket.Left() / 4;
	const uint32_t c_dwMainVID = pkMain->GetVirtualID();
	// The number of opponents comes from the bytes left and not from wSize: 8 bytes give two
	// opponents, and no bytes give a duel without a listed one.
	for (size_t i = 0; i < c_uCount; ++i)
	{
		uint32_t dwOpponent = 0;
		if (!rkPacket.ReadU32(&dwOpponent))
			return false;
		CInstanceBase::InsertDUELKey(c_dwMainVID, dwOpponent);
	}
	// Both values are nonzero, so even a duel without an opponent counts as a duel when
	// RecvDeadPacket asks for the mode.
	pkMain->SetDuelMode(c_uCount ? DUEL_STATE_FIGHTING : DUEL_STATE_ALONE);
	__CallPhaseWindow(PHASE_WINDOW_GAME, "CloseTargetBoard", "()");
	// The name tags are refreshed last, when the duel keys and the mode they may depend on are in
	// place.
	if (CPythonCharacterManager* pkCharacters = StateCharacters())
		pkCharacters->RefreshAllPCTextTails();
	return true;
}

bool CPythonNetworkStream::RecvPVPPacket(CByteReader& rkPacket)
{
	uint32_t dwA = 0, dwB = 0;
	uint8_t  byMode = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwA) || !rkPacket.ReadU32(&dwB) || !rkPacket.ReadU8(&byMode))
		return false;
	CPythonPlayer* pkPlayer = Player();
	// Either flag being true implies that pkPlayer is not null. The cases below rely on this when
	// they use pkPlayer under a flag without testing it again.
	const bool     c_isAMain = pkPlayer && pkPlayer->IsMainCharacterIndex(dwA);
	const bool     c_isBMain = pkPlayer && pkPlayer->IsMainCharacterIndex(dwB);
	switch (byMode)
	{
	// Ends the relation: the pair key goes, and neither character stays in any of the player's
	// marks.
	case PVP_MODE_NONE:
		RemovePVPPair(dwA, dwB);
		if (pkPlayer)
		{
			EraseFromAll(*pkPlayer, dwA);
			EraseFromAll(*pkPlayer, dwB);
		}
		break;
	// Only the main character's side changes marks. If B is the main one and A is 100, then 100
	// loses the revenge mark and gets the challenge mark. If A is the main one, B is marked as one
	// that cannot be fought.
	case PVP_MODE_REVENGE:
		RemovePVPPair(dwA, dwB);
		if (c_isBMain)
		{
			pkPlayer->SetRevengeInstance(dwA, false);
			pkPlayer->SetChallengeInstance(dwA, true);
		}
		if (c_isAMain)
			pkPlayer->SetCantFightInstance(dwB, true);
		break;
	// The one mode that inserts the pair key. The marks of the earlier stages are dropped for
	// both, since the key now carries the relation.
	case PVP_MODE_FIGHT:
		AddPVPPair(dwA, dwB);
		if (pkPlayer)
		{
			EraseFromAll(*pkPlayer, dwA);
			EraseFromAll(*pkPlayer, dwB);
		}
		break;
	// The mirror of mode 1: with B as the main character, A loses the challenge mark and gets the
	// revenge mark. The side of A is handled the same way in both modes.
	case PVP_MODE_CHALLENGE:
		RemovePVPPair(dwA, dwB);
		if (c_isBMain)
		{
			pkPlayer->SetChallengeInstance(dwA, false);
			pkPlayer->SetRevengeInstance(dwA, true);
		}
		if (c_isAMain)
			pkPlayer->SetCantFightInstance(dwB, true);
		break;
	// An unknown mode changes no key and no mark, but the packet counts as handled and the two
	// board refreshes still run.
	default:
		break;
	}
	// The refreshes come after the switch, so a board open on either character is redrawn from the
	// new keys and marks.
	__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshTargetBoardByVID", "(i)", int(dwA));
	__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshTargetBoardByVID", "(i)", int(dwB));
	return true;
}

bool CPythonNetworkStream::RecvCharacterLookupPacket(CByteReader& rkPacket)
{
	uint32_t dwVID = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwVID) || !rkPacket.Skip(1))
		return false;
	FindInstance(dwVID);
	return true;
}

bool CPythonNetworkStream::RecvMountPacket(CByteReader& rkPacket)
{
	uint32_t dwVID = 0;
	// The 13 bytes after the VID are skipped but must be present, so the packet has to hold 1 + 4
	// + 13 = 18 bytes.
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwVID) || !rkPacket.Skip(13))
	{
		Tracen("Recv Mount Packet Error");
		return false;
	}
	FindInstance(dwVID);
	if (CPythonPlayer* pkPlayer = Player())
		pkPlayer->IsMainCharacterIndex(dwVID);
	return true;
}

bool CPythonNetworkStream::RecvTargetPacket(CByteReader& rkPacket)
{
	uint32_t    dwVID = 0, dwHP = 0, dwMaxHP = 0;
	uint8_t     byPercent = 0;
	std::string astrLine[TARGET_DAMAGE_LINES];
	uint32_t    adwValueB[TARGET_DAMAGE_LINES] = {}, adwValueA[TARGET_DAMAGE_LINES] = {};
	// The results of the single reads are not looked at. The one IsOk test after the last read
	// decides for the whole packet, before any value is used.
	rkPacket.Skip(1);
	rkPacket.ReadU32(&dwVID);
	rkPacket.ReadU8(&byPercent);
	rkPacket.ReadU32(&dwHP);
	rkPacket.ReadU32(&dwMaxHP);
	for (std::string& rstrLine : astrLine)
		ReadPacketText(rkPacket, TARGET_DAMAGE_TEXT_SIZE, &rstrLine);
	// All five B values come before the five A values in the packet, whereas the window call below
	// takes them per line, A first. Swapping these two loops would swap the numbers shown.
	for (uint32_t& rdw : adwValueB)
		rkPacket.ReadU32(&rdw);
	for (uint32_t& rdw : adwValueA)
		rkPacket.ReadU32(&rdw);
	if (!rkPacket.IsOk())
	{
		Tracen("Recv Target Packet Error");
		return false;
	}

	CInstanceBase* pkMain   = MainInstance();
	CInstanceBase* pkTarget = FindInstance(dwVID);
	// The board needs both characters. When one is missing it is closed, and the VID kept from the
	// last target stays as it was.
	if (!pkMain || !pkTarget)
	{
		__CallPhaseWindow(PHASE_WINDOW_GAME, "CloseTargetBoard", "()");
		return true;
	}
	// A maximum of 0 leaves the character's stored HP alone. The board calls below still get the
	// numbers as they came.
	if (dwMaxHP > 0)
	{
		pkTarget->SetHP(int32_t(dwHP));
		pkTarget->SetMaxHP(dwMaxHP);
	}
	// Tested after the HP is stored, so a dead target still takes its new HP, but the board and
	// the kept VID do not change.
	if (pkTarget->IsDead())
		return true;

	const int c_iVID = int(dwVID), c_iPercent = int(byPercent), c_iHP = int(dwHP), c_iMaxHP = int(dwMaxHP);
	const CActorInstance& c_rkActor = pkTarget->GetActorInstanceRef();
	const uint32_t        c_dwRace  = pkTarget->GetRace();
	// Enemies and actors of type two qualify outright. An actor of type 4 does so only with race
	// 13000 or a race from 30111 to 30119, so race 30115 passes and 30120 does not.
	const bool c_isBoardKind = pkTarget->IsEnemy() || c_rkActor.IsActorTypeTwo() ||
	                           (c_rkActor.GetActorType() == TARGET_ACTOR_TYPE_DOOR &&
	                            (c_dwRace == 13000 || (c_dwRace >= 30111 && c_dwRace <= 30119)));
	// The order of the tests matters: a building is sorted out first and a player second, so
	// neither can reach the board with the damage lines, whatever c_isBoardKind says.
	if (pkTarget->IsBuilding())
	{
		__CallPhaseWindow(PHASE_WINDOW_GAME, "CloseTargetBoardIfDifferent", "(i)", c_iVID);
	}
	else if (pkTarget->IsPC())
	{
		__CallPhaseWindow(PHASE_WINDOW_GAME, "SetHPTargetBoardPC", "(iiii)", c_iVID, c_iPercent, c_iHP, c_iMaxHP);
	}
	else if (c_isBoardKind)
	{
		__CallPhaseWindow(PHASE_WINDOW_GAME, "SetHPTargetBoard", "(iiii)", c_iVID, c_iPercent, c_iHP, c_iMaxHP);
		// The format must match the arguments one for one: the VID, then five groups of text, A
		// value and B value, 16 in all. Changing TARGET_DAMAGE_LINES means changing this call by
		// hand.
		__CallPhaseWindow(PHASE_WINDOW_GAME, "SetDamTargetBoard", "(isiisiisiisiisii)", c_iVID,
		                  astrLine[0].c_str(), int(adwValueA[0]), int(adwValueB[0]), astrLine[1].c_str(), int(adwValueA[1]), int(adwValueB[1]),
		                  astrLine[2].c_str(), int(adwValueA[2]), int(adwValueB[2]), astrLine[3].c_str(), int(adwValueA[3]), int(adwValueB[3]),
		                  astrLine[4].c_str(), int(adwValueA[4]), int(adwValueB[4]));
	}
	else
	{
		__CallPhaseWindow(PHASE_WINDOW_GAME, "CloseTargetBoard", "()");
	}
	// The target is kept by its VID and looked up when used: a character deleted or faded
	// since is never touched through a stale pointer.
	m_dwTargetBoardVID = dwVID;
	return true;
}
