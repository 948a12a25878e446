// The game phase's party packets (77 to 80, 83, 91, 92) and the lover's (131, 132). All are
// static records the framing has checked whole; each handler still reads through a reader over
// exactly its packet, so a record shorter than its fields refuses that packet alone. The party
// list is the player's; a member the list does not hold is reported by the player and the
// script is told all the same, as the server sent it.
#include "stream/PythonNetworkStream.h"

#include "base/Debug.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonPlayer.h"
#include "net/PacketText.h"

#include <string>

namespace
{
	enum
	{
		PARTY_NAME_FIELD        = 25,
		PARTY_AFFECT_COUNT      = 7,
		LOVER_NAME_FIELD        = 25,	// the whole field may hold name characters
	};

	CPythonPlayer* PartyPlayer() { return CPythonPlayer::IsInstance() ? &CPythonPlayer::Instance() : nullptr; }

}

// Header 77: a party leader invites the player; only a leader in view can be named.
bool CPythonNetworkStream::RecvPartyInvite(CByteReader& rkPacket)
{
	uint32_t dwLeaderVID = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwLeaderVID))
		return false;
	CInstanceBase* pkLeader = CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetInstancePtr(dwLeaderVID)
	                                                                : nullptr;
	if (!pkLeader)
	{
		TraceError(" CPythonNetworkStream::RecvPartyInvite - Failed to find leader instance [%d]\n", int(dwLeaderVID));
		return true;
	}
	const std::string c_strName = pkLeader->GetNameString();
	__CallPhaseWindow(PHASE_WINDOW_GAME, "RecvPartyInviteQuestion", "(is)", int(dwLeaderVID), c_strName.c_str());
	Tracef(" >> RecvPartyInvite : %d, %s\n", int(dwLeaderVID), c_strName.c_str());
	return true;
}

// Header 78: a member joins; one already listed keeps its record, the script is told either way.
bool CPythonNetworkStream::RecvPartyAddPacket(CByteReader& rkPacket)
{
	uint32_t    dwPID = 0;
	std::string strName;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwPID) || !ReadPacketText(rkPacket, PARTY_NAME_FIELD, &strName))
		return false;
	if (CPythonPlayer* pkPlayer = PartyPlayer())
		pkPlayer->AppendPartyMember(dwPID, strName.c_str());
	__CallPhaseWindow(PHASE_WINDOW_GAME, "AddPartyMember", "(is)", int(dwPID), strName.c_str());
	Tracef(" >> RecvPartyAdd : %d, %s\n", int(dwPID), strName.c_str());
	return true;
}

// Header 79: a member's state, HP and affects; a PID outside the list changes and calls nothing.
// The target board follows a linked member whose state changed.
bool CPythonNetworkStream::RecvPartyUpdatePacket(CByteReader& rkPacket)
{
	uint32_t dwPID = 0;
	uint8_t  byState = 0, byHPPercentage = 0;
	uint16_t awAffect[PARTY_AFFECT_COUNT] = {};
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwPID) || !rkPacket.ReadU8(&byState) || !rkPacket.ReadU8(&byHPPercentage))
		return false;
	for (uint16_t& rw : awAffect)
		if (!rkPacket.ReadU16(&rw))
			return false;

	CPythonPlayer* pkPlayer = PartyPlayer();
	const CPythonPlayer::SPartyMemberInfo* c_pkMember = nullptr;
	if (!pkPlayer || !pkPlayer->GetPartyMemberPtr(dwPID, &c_pkMember))
		return true;
	const uint8_t c_byOldState = c_pkMember->byState;
	pkPlayer->UpdatePartyMemberInfo(dwPID, byState, byHPPercentage);
	for (int i = 0; i < PARTY_AFFECT_COUNT; ++i)
		pkPlayer->UpdatePartyMemberAffect(dwPID, uint8_t(i), int16_t(awAffect[i]));
	__CallPhaseWindow(PHASE_WINDOW_GAME, "UpdatePartyMemberInfo", "(i)", int(dwPID));

	// The record is looked up again: the script may have changed the list meanwhile.
	if (pkPlayer->GetPartyMemberPtr(dwPID, &c_pkMember) && c_pkMember->dwVID != 0 && c_byOldState != byState)
		__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshTargetBoardByVID", "(i)", int(c_pkMember->dwVID));
	return true;
}

// Header 80: a member left; the list itself is changed by the script's own requests.
bool CPythonNetworkStream::RecvPartyRemovePacket(CByteReader& rkPacket)
{
	uint32_t dwPID = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwPID))
		return false;
	__CallPhaseWindow(PHASE_WINDOW_GAME, "RemovePartyMember", "(i)", int(dwPID));
	Tracef(" >> RecvPartyRemove : %d\n", int(dwPID));
	return true;
}

// Header 83: the party's parameter (its distribution mode).
bool CPythonNetworkStream::RecvPartyParameterPacket(CByteReader& rkPacket)
{
	uint8_t byParameter = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU8(&byParameter))
		return false;
	__CallPhaseWindow(PHASE_WINDOW_GAME, "ChangePartyParameter", "(i)", int(byParameter));
	Tracef(" >> RecvPartyParameter : %d\n", int(byParameter));
	return true;
}

// Header 91: a member came into view as the character VID.
bool CPythonNetworkStream::RecvPartyLinkPacket(CByteReader& rkPacket)
{
	uint32_t dwPID = 0, dwVID = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwPID) || !rkPacket.ReadU32(&dwVID))
		return false;
	if (CPythonPlayer* pkPlayer = PartyPlayer())
		pkPlayer->LinkPartyMember(dwPID, dwVID);
	__CallPhaseWindow(PHASE_WINDOW_GAME, "LinkPartyMember", "(ii)", int(dwPID), int(dwVID));
	Tracef(" >> RecvPartyLink : %d, %d\n", int(dwPID), int(dwVID));
	return true;
}

// Header 92: a member left the view; when the character that left is the player's own, every
// member is out of view for the player.
bool CPythonNetworkStream::RecvPartyUnlinkPacket(CByteReader& rkPacket)
{
	uint32_t dwPID = 0, dwVID = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwPID) || !rkPacket.ReadU32(&dwVID))
		return false;
	CPythonPlayer* pkPlayer = PartyPlayer();
	if (pkPlayer)
		pkPlayer->UnlinkPartyMember(dwPID);
	if (pkPlayer && pkPlayer->IsMainCharacterIndex(dwVID))
		__CallPhaseWindow(PHASE_WINDOW_GAME, "UnlinkAllPartyMember", "()");
	else
		__CallPhaseWindow(PHASE_WINDOW_GAME, "UnlinkPartyMember", "(i)", int(dwPID));
	Tracef(" >> RecvPartyUnlink : %d, %d\n", int(dwPID), int(dwVID));
	return true;
}

// Header 131: the lover's name (all 25 bytes may be name) and the love points.
bool CPythonNetworkStream::RecvLoverInfoPacket(CByteReader& rkPacket)
{
	std::string strName;
	uint8_t     byLovePoint = 0;
	if (!rkPacket.Skip(1) || !ReadPacketTextWhole(rkPacket, LOVER_NAME_FIELD, &strName) || !rkPacket.ReadU8(&byLovePoint))
		return false;
	__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_LoverInfo", "(si)", strName.c_str(), int(byLovePoint));
	return true;
}

// Header 132: the love points alone.
bool CPythonNetworkStream::RecvLovePointUpdatePacket(CByteReader& rkPacket)
{
	uint8_t byLovePoint = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU8(&byLovePoint))
		return false;
	__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_UpdateLovePoint", "(i)", int(byLovePoint));
	return true;
}
