// Game-phase handlers of the characters around the player: a character comes into view (1), is
// deleted (2), moves (3), has its position corrected (5), changes its look and state (19) or gets
// a per-actor value (62). Every reader covers exactly its framed packet.
#include "stream/PythonNetworkStream.h"

#include "base/Debug.h"
#include "game/ItemData.h"
#include "game/ItemManager.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonNonPlayer.h"
#include "game/PythonPlayer.h"
#include "social/PythonGuild.h"
#include "world/PythonBackground.h"

#include <cstring>

namespace
{
	enum
	{
		CHARACTER_TYPE_NPC    = 1,
		CHARACTER_TYPE_PLAYER = 6,
		SYNC_ENTRY_SIZE       = 12,
		SYNC_HEAD_SIZE        = 3,
		// Bit 28 of an entry's first word makes the entry a push of the main character instead of
		// a position correction.
		SYNC_PUSH_BIT         = 1u << 28,
		// Covers bits 0 to 28. The mask is applied only to words whose push bit is clear, so in
		// effect the VID is the low 28 bits.
		SYNC_VID_MASK         = (1u << 29) - 1,
		WINDOW_INVENTORY      = 1,
		CELL_WEAPON           = 274,
		CELL_COSTUME_WEAPON   = 291,
		WEAPON_ITEM_TYPE      = 1,
		COSTUME_ITEM_TYPE     = 28,
		SLOT_NAME_COMPARED    = 24,
	};

	// Converts both coordinates in place. Without a background they stay global, so the caller
	// cannot tell from the result whether a conversion took place.
	void ToLocalPosition(int32_t& rlX, int32_t& rlY)
	{
		if (CPythonBackground::IsInstance())
			CPythonBackground::Instance().GlobalPositionToLocalPosition(rlX, rlY);
	}

	// Unpacks the bits with the lowest bit of each byte first: flag 10 is bit 2 of byte 1, so a
	// second byte of 0x04 sets it. When the read fails, the container is left untouched.
	bool ReadAffectFlags(CByteReader& rkPacket, CAffectFlagContainer* pkFlags)
	{
		uint8_t abyBits[CAffectFlagContainer::BYTE_SIZE];
		if (!rkPacket.Read(abyBits))
			return false;
		// The loop below only ever sets bits, so flags from before have to be cleared first.
		pkFlags->Clear();
		for (uint32_t i = 0; i < CAffectFlagContainer::BIT_SIZE; ++i)
		{
			if (abyBits[i / 8] & (1u << (i % 8)))
				pkFlags->Set(i, true);
		}
		return true;
	}

	CPythonPlayer* Player() { return CPythonPlayer::IsInstance() ? &CPythonPlayer::Instance() : nullptr; }

	// Answers false while there is no player, so a true answer also proves that Player() is not
	// null. __AppendCharacter relies on that.
	bool IsMainCharacterIndex(uint32_t dwVID)
	{
		const CPythonPlayer* c_pkPlayer = Player();
		return c_pkPlayer && c_pkPlayer->IsMainCharacterIndex(dwVID);
	}

	// The five weapon values of an item in the order the player takes them: 3, 4, 1, 2, 5.
	void AddWeaponValues(const CItemData& c_rkItem, int32_t (&raiPower)[5])
	{
		static const uint8_t c_abyValue[5] = {3, 4, 1, 2, 5};
		// Adds to the array instead of assigning, so the weapon and its costume sum up: 40 from
		// one and 5 from the other in the same place give 45.
		for (int i = 0; i < 5; ++i)
			raiPower[i] += c_rkItem.GetValue(c_abyValue[i]);
	}

	// One null for every way to have no item: vnum 0, no item manager, or a vnum the manager does
	// not find.
	CItemData* FindItem(uint32_t dwVnum)
	{
		CItemData* pkItem = nullptr;
		if (!dwVnum || !CItemManager::IsInstance() || !CItemManager::Instance().GetItemDataPointer(dwVnum, &pkItem))
			return nullptr;
		return pkItem;
	}
}

// Works the five values out anew from the two worn cells and keeps no earlier sum. With both cells
// empty it hands over five zeros, which takes the old weapon's power away.
void RefreshPlayerWeaponPower()
{
	CPythonPlayer* pkPlayer = Player();
	if (!pkPlayer)
		return;
	int32_t aiPower[5] = {};
	if (const CItemData* c_pkWeapon = FindItem(pkPlayer->GetItemIndex(WINDOW_INVENTORY, CELL_WEAPON)))
	{
		// The cell alone is not enough: an item of another type in the weapon cell adds nothing.
		if (c_pkWeapon->GetType() == WEAPON_ITEM_TYPE)
			AddWeaponValues(*c_pkWeapon, aiPower);
	}
	if (const CItemData* c_pkCostume = FindItem(pkPlayer->GetItemIndex(WINDOW_INVENTORY, CELL_COSTUME_WEAPON)))
	{
		const uint8_t c_bySub = c_pkCostume->GetSubType();
		if ((c_pkCostume->GetType() == COSTUME_ITEM_TYPE && c_bySub == 9) || (c_bySub >= 10 && c_bySub <= 15))
			AddWeaponValues(*c_pkCostume, aiPower);
	}
	pkPlayer->SetWeaponPower(uint32_t(aiPower[0]), uint32_t(aiPower[1]), uint32_t(aiPower[2]), uint32_t(aiPower[3]), uint32_t(aiPower[4]));
}

bool CPythonNetworkStream::RecvCharacterAppendPacket(CByteReader& rkPacket)
{
	uint32_t dwVID = 0;
	float    fRot = 0.0f;
	int32_t  lX = 0, lY = 0, lZ = 0;
	uint8_t  byType = 0, byMovSpd = 0, byAtkSpd = 0, byState = 0;
	uint16_t wRace = 0;
	SNetworkActorRecord kRecord;
	rkPacket.Skip(1);
	rkPacket.ReadU32(&dwVID);
	rkPacket.ReadFloat(&fRot);
	rkPacket.ReadI32(&lX);
	rkPacket.ReadI32(&lY);
	rkPacket.ReadI32(&lZ);
	rkPacket.ReadU8(&byType);
	rkPacket.ReadU16(&wRace);
	rkPacket.ReadU8(&byMovSpd);
	rkPacket.ReadU8(&byAtkSpd);
	rkPacket.ReadU8(&byState);
	// The reads above are not tested one by one; this check covers them all, and nothing has been
	// stored in the stream before it.
	if (!ReadAffectFlags(rkPacket, &kRecord.m_kAffectFlags) || !rkPacket.IsOk())
		return false;
	// Converted before the record is filled, so the record and everything fed from it work in
	// local coordinates.
	ToLocalPosition(lX, lY);

	kRecord.m_dwVID        = dwVID;
	kRecord.m_bType        = byType;
	kRecord.m_dwRace       = wRace;
	kRecord.m_dwMovSpd     = byMovSpd;
	kRecord.m_dwAtkSpd     = byAtkSpd;
	kRecord.m_dwStateFlags = byState;
	kRecord.m_fRot         = fRot;
	// Current, source and destination positions are all the same point, so the character comes
	// into view standing and not on its way somewhere.
	kRecord.m_lCurX = kRecord.m_lSrcX = kRecord.m_lDstX = lX;
	kRecord.m_lCurY = kRecord.m_lSrcY = kRecord.m_lDstY = lY;

	// There is a single place for the pending record: a second player or NPC packet overwrites the
	// first if the detail packet has not come in between.
	if (byType == CHARACTER_TYPE_PLAYER || byType == CHARACTER_TYPE_NPC)
	{
		// Players and NPCs come into view with their detail packet (header 136).
		m_kPendingCharacterRecord = kRecord;
		return true;
	}
	// The remaining types have no detail packet to wait for, so their name is looked up by race.
	// If none is found, the record goes on with the name it was created with.
	const char* c_szName = nullptr;
	if (CPythonNonPlayer::IsInstance() && CPythonNonPlayer::Instance().GetName(wRace, &c_szName) && c_szName)
		kRecord.m_stName = c_szName;
	__AppendCharacter(kRecord);
	return true;
}

// The coordinates go to the window as given; the callers here pass the record's local ones.
void CPythonNetworkStream::ShowMapName(int32_t lX, int32_t lY)
{
	const char* c_szMap = CPythonBackground::IsInstance() ? CPythonBackground::Instance().GetCurrentMapName().c_str() : "";
	__CallPhaseWindow(PHASE_WINDOW_GAME, "ShowMapName", "(sii)", c_szMap, int(lX), int(lY));
}

// For the main character, race, weapon power and background are brought up to date first, and only
// then is the actor appended. Target, combo flag and guild follow, since they belong to the
// character that now exists.
void CPythonNetworkStream::__AppendCharacter(const SNetworkActorRecord& c_rkRecord)
{
	if (IsMainCharacterIndex(c_rkRecord.m_dwVID))
	{
		// The dereference holds because IsMainCharacterIndex has just answered true, which it
		// cannot do without a player.
		CPythonPlayer& rkPlayer = *Player();
		rkPlayer.SetRace(c_rkRecord.m_dwRace);
		RefreshPlayerWeaponPower();
		// With a main instance already there, the background moves to the new position before the
		// characters are updated, so that they are updated against the right surroundings. The map
		// name is then shown again on three maps only; without an instance it is shown on
		// whichever map it is.
		if (rkPlayer.GetMainInstancePtr())
		{
			if (CPythonBackground::IsInstance())
				CPythonBackground::Instance().Update(float(c_rkRecord.m_lCurX), float(c_rkRecord.m_lCurY), 0.0f);
			if (CPythonCharacterManager::IsInstance())
				CPythonCharacterManager::Instance().UpdateAll();
			const std::string c_strMap = CPythonBackground::IsInstance() ? CPythonBackground::Instance().GetCurrentMapName() : std::string();
			if (c_strMap == "ruvak2_map_deviltower1" || c_strMap == "ruvak2_map_devilsCatacomb" || c_strMap == "ruvak2_map_n_snow_dungeon_01")
				ShowMapName(c_rkRecord.m_lCurX, c_rkRecord.m_lCurY);
		}
		else
		{
			ShowMapName(c_rkRecord.m_lCurX, c_rkRecord.m_lCurY);
		}
	}
	m_kNetworkActorManager.AppendActor(c_rkRecord);
	// Compares with the stream's own main actor VID and not with the player's index as above, so
	// the two blocks depend on two separately kept values.
	if (c_rkRecord.m_dwVID == m_dwMainActorVID)
	{
		if (CPythonPlayer* pkPlayer = Player())
		{
			pkPlayer->SetTarget(0, true);
			// The stream keeps the flag, so it can be given to the player again each time the main
			// character is appended. A zero flag is not passed on.
			if (m_dwComboSkillFlag)
				pkPlayer->SetComboSkillFlag(m_dwComboSkillFlag != 0);
		}
		__SetMainCharacterGuild(c_rkRecord.m_dwGuildID);
	}
}

bool CPythonNetworkStream::RecvCharacterDeletePacket(CByteReader& rkPacket)
{
	uint32_t dwVID = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwVID))
	{
		TraceError("CPythonNetworkStream::RecvCharacterDeletePacket - Recv Error");
		return false;
	}
	// The window hears of each deleted VID, whether or not that character had a shop; no test is
	// made here.
	m_kNetworkActorManager.RemoveActor(dwVID);
	__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_PrivateShop_Disappear", "(i)", int(dwVID));
	return true;
}

bool CPythonNetworkStream::RecvCharacterMovePacket(CByteReader& rkPacket)
{
	uint8_t  byFunc = 0, byArg = 0, byRot = 0;
	uint32_t dwVID = 0, dwTime = 0, dwDuration = 0;
	int32_t  lX = 0, lY = 0;
	rkPacket.Skip(1);
	rkPacket.ReadU8(&byFunc);
	rkPacket.ReadU8(&byArg);
	rkPacket.ReadU8(&byRot);
	rkPacket.ReadU32(&dwVID);
	rkPacket.ReadI32(&lX);
	rkPacket.ReadI32(&lY);
	rkPacket.ReadU32(&dwTime);
	rkPacket.ReadU32(&dwDuration);
	// Nothing is handed to the actor manager unless the whole packet was read, so a short one
	// moves no character.
	if (!rkPacket.IsOk())
	{
		Tracen("CPythonNetworkStream::RecvCharacterMovePacket - PACKET READ ERROR");
		return false;
	}
	ToLocalPosition(lX, lY);
	SNetworkMoveActorData kMove;
	kMove.m_dwVID      = dwVID;
	kMove.m_dwTime     = dwTime;
	kMove.m_lPosX      = lX;
	kMove.m_lPosY      = lY;
	// The rotation travels in one byte in steps of 5: 18 becomes 90.0 and 71 becomes 355.0.
	kMove.m_fRot       = float(byRot) * 5.0f;
	kMove.m_dwFunc     = byFunc;
	kMove.m_dwArg      = byArg;
	kMove.m_dwDuration = dwDuration;
	m_kNetworkActorManager.MoveActor(kMove);
	return true;
}

bool CPythonNetworkStream::RecvSyncPositionPacket(CByteReader& rkPacket)
{
	uint16_t wSize = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU16(&wSize))
		return false;
	// The framing sized the packet by its total: the entries are what follows the head, and a
	// tail shorter than an entry is left unread (the packet was taken whole).
	const size_t c_uBody = rkPacket.Left();
	// With a body of 30 bytes, two entries of 12 are handled and the 6 left over are only
	// reported.
	if (c_uBody % SYNC_ENTRY_SIZE)
		TraceError("CPythonNetworkStream::RecvSyncPositionPacket - %u bytes after the last whole entry skipped",
		        unsigned(c_uBody % SYNC_ENTRY_SIZE));
	for (size_t i = 0; i < c_uBody / SYNC_ENTRY_SIZE; ++i)
	{
		uint32_t dwWord = 0;
		int32_t  lX = 0, lY = 0;
		// An entry that cannot be read ends the packet with a failure, but the entries before it
		// have already been applied.
		if (!rkPacket.ReadU32(&dwWord) || !rkPacket.ReadI32(&lX) || !rkPacket.ReadI32(&lY))
			return false;
		if (dwWord & SYNC_PUSH_BIT)
		{
			const uint32_t c_dwVID = dwWord & ~SYNC_PUSH_BIT;
			CPythonPlayer* pkPlayer = Player();
			CInstanceBase* pkMain = pkPlayer ? pkPlayer->GetMainInstancePtr() : nullptr;
			// A push for any other VID is dropped without a word. The position is handed over as
			// it was read, because the conversion to local coordinates comes further down.
			if (pkMain && c_dwVID == pkMain->GetVirtualID())
				pkMain->ApplyServerPush(float(lX), float(lY));
			// A push entry must not reach SyncActor as well, or the same entry would also be taken
			// as a correction.
			continue;
		}
		ToLocalPosition(lX, lY);
		// The top three bits are flags, the first of them inverted. The word 0x40000007 names VID
		// 7 and passes true for the clear bit 31, true for bit 30 and false for bit 29.
		m_kNetworkActorManager.SyncActor(dwWord & SYNC_VID_MASK, lX, lY, !(dwWord & (1u << 31)), (dwWord & (1u << 30)) != 0,
		                                 (dwWord & (1u << 29)) != 0);
	}
	return true;
}

bool CPythonNetworkStream::RecvCharacterUpdatePacket(CByteReader& rkPacket)
{
	SActorUpdateRecord kUpdate;
	uint8_t  byMovSpd = 0, byAtkSpd = 0;
	rkPacket.Skip(1);
	rkPacket.ReadU32(&kUpdate.m_dwVID);
	rkPacket.ReadU32(&kUpdate.m_dwArmor);
	rkPacket.ReadU32(&kUpdate.m_dwWeapon);
	// Four bytes between weapon and hair are not used, but they have to be passed or each later
	// field would be read from the wrong place.
	rkPacket.Skip(4);
	rkPacket.ReadU32(&kUpdate.m_dwHair);
	rkPacket.ReadU8(&byMovSpd);
	rkPacket.ReadU8(&byAtkSpd);
	rkPacket.ReadU8(&kUpdate.m_byExtraStateBits);
	// The result can be ignored here because the IsOk test below also covers this read.
	ReadAffectFlags(rkPacket, &kUpdate.m_kAffectFlags);
	rkPacket.ReadU32(&kUpdate.m_dwGuildID);
	rkPacket.ReadI32(&kUpdate.m_sAlignment);
	rkPacket.ReadU32(&kUpdate.m_dwRankPoints);
	rkPacket.ReadU32(&kUpdate.m_dwMaxHP);
	rkPacket.ReadU8(&kUpdate.m_byStateValueA);
	rkPacket.ReadU8(&kUpdate.m_byStateValueB);
	rkPacket.ReadU8(&kUpdate.m_byPKMode);
	rkPacket.ReadU32(&kUpdate.m_dwExtraValue);
	rkPacket.ReadU8(&kUpdate.m_byNameTailMarker);
	if (!rkPacket.IsOk())
		return false;
	// The speeds are one byte wide in the packet and wider in the record, so they are read into
	// bytes first and widened only now.
	kUpdate.m_dwMovSpd = byMovSpd;
	kUpdate.m_dwAtkSpd = byAtkSpd;
	__ApplyCharacterUpdate(kUpdate);
	return true;
}

void CPythonNetworkStream::__ApplyCharacterUpdate(const SActorUpdateRecord& c_rkUpdate)
{
	__CallPhaseWindow(PHASE_WINDOW_GAME, "SetApplicationText2", "()");
	// The actor is updated before anything is refreshed, so the status, equipment and target board
	// steps work from the new state.
	m_kNetworkActorManager.UpdateActor(c_rkUpdate);
	if (IsMainCharacterIndex(c_rkUpdate.m_dwVID))
	{
		__SetMainCharacterGuild(c_rkUpdate.m_dwGuildID);
		RefreshPlayerWeaponPower();
		__RefreshStatus();
		__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshAlignment", "()");
		__RefreshEquipment();
		__RefreshInventory();
		// The target board refresh below is for other characters only; the main one has had its
		// own set of refreshes.
		return;
	}
	if (CPythonPlayer* pkPlayer = Player())
		pkPlayer->RefreshTargetBoard(c_rkUpdate.m_dwVID);
}

bool CPythonNetworkStream::RecvActorValuePacket(CByteReader& rkPacket)
{
	uint32_t dwValue = 0, dwVID = 0;
	// The value comes before the VID in this packet, the reverse of the usual order.
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwValue) || !rkPacket.ReadU32(&dwVID))
		return false;
	m_kNetworkActorManager.SetActorValue(dwValue, dwVID);
	return true;
}

void CPythonNetworkStream::__SetMainCharacterGuild(uint32_t dwGuildID)
{
	m_dwGuildID = dwGuildID;	// the guild whose mark and symbol the uploads send
	// The character update packet calls this each time, so an unchanged guild stops here and
	// spares the search through the slots and the guild name lookup.
	if (dwGuildID == m_dwMainCharacterGuildID)
		return;
	m_dwMainCharacterGuildID = dwGuildID;
	const CPythonPlayer* c_pkPlayer = Player();
	if (!c_pkPlayer)
		return;
	// Both names are cut to 24 characters before they are compared, so a longer name still matches
	// its shortened copy. A shorter name is compared whole.
	const std::string c_strName = c_pkPlayer->GetName().substr(0, SLOT_NAME_COMPARED);
	for (int i = 0; i < PLAYER_PER_ACCOUNT; ++i)
	{
		if (m_akSlot[i].strName.substr(0, SLOT_NAME_COMPARED) != c_strName)
			continue;
		m_adwGuildID[i] = dwGuildID;
		std::string strGuild;
		// With no guild object or no known name the text is blanked, so the slot does not keep the
		// name of the previous guild beside the new ID.
		if (!CPythonGuild::IsInstance() || !CPythonGuild::Instance().GetGuildName(dwGuildID, &strGuild))
			strGuild.clear();
		m_astrGuildName[i] = strGuild;
	}
}
