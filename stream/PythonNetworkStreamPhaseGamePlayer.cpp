// Game-phase handlers that keep the local player's numbers and belongings in step with the
// server: all points (16) and one point's change (17), items set in a cell (20, 21), changed in
// place (25) or a bare inventory refresh (22), the ground items (26, 27, 31), the quick slots
// (28, 29, 30) and the skill levels (72, 76). Each reads only its framed packet; the player
// ignores windows, cells, slots and point types out of its range.
#include "stream/PythonNetworkStream.h"

#include "base/Debug.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonItem.h"
#include "game/PythonPlayer.h"
#include "net/PacketText.h"
#include "world/PythonBackground.h"

#include <cstring>

namespace
{
	enum
	{
		// A point type is also the index under which RecvPointsPacket stores a status, so these
		// values must stay the server's numbers; reordering the list is harmless, renumbering it
		// is not.
		POINT_LEVEL             = 1,
		POINT_GOLD              = 11,
		POINT_ST                = 12,
		POINT_HT                = 13,
		POINT_DX                = 14,
		POINT_IQ                = 15,
		POINT_SKILL             = 27,
		POINT_SUB_SKILL         = 28,
		POINT_HORSE_SKILL       = 113,
		POINT_CHEQUE            = 145,
		POINT_POLYMORPH         = 128,	// 0 also ends the polymorph's value
		POINT_POLYMORPH_VALUE   = 129,
		SKILL_LEVEL_COUNT       = 255,
		// Grade, level and four bytes that RecvSkillLevelNew skips; with 255 records the packet
		// body is 1530 bytes after the header.
		SKILL_LEVEL_RECORD_SIZE = 6,
		SKILL_SLOT_FIRST_SUB    = 7,	// the skill of 112..115 the player learnt
		SKILL_SLOT_SECOND_SUB   = 8,	// the skill of 116..119
		OWNER_NAME_FIELD        = 25,
		SKILL_GRADE_UNKNOWN     = 0xFFFFFFFFu,	// header 72 knows no grades
	};

	// Null while the player singleton does not exist. Callers then skip the store but still return
	// true, because the packet itself was read correctly.
	CPythonPlayer* Player() { return CPythonPlayer::IsInstance() ? &CPythonPlayer::Instance() : nullptr; }
	CPythonItem*   Items()  { return CPythonItem::IsInstance() ? &CPythonItem::Instance() : nullptr; }

	// Three bytes: the window, then a 16-bit cell. No range is checked here, so a true result
	// means only that the bytes were there.
	bool ReadItemPos(CByteReader& rkPacket, SItemPos* pkPos)
	{
		return rkPacket.ReadU8(&pkPos->window_type) && rkPacket.ReadU16(&pkPos->cell);
	}

	// The tail every item record shares: sockets, extra sockets, attributes, the change-look vnum
	// and the extra attributes.
	bool ReadItemTail(CByteReader& rkPacket, SItemCell* pkCell)
	{
		// The cell is packed: each value is read into an aligned local, then stored.
		for (size_t i = 0; i < 3; ++i)
		{
			int32_t l = 0;
			rkPacket.ReadI32(&l);
			pkCell->alSockets[i] = l;
		}
		for (size_t i = 0; i < 3; ++i)
		{
			int32_t l = 0;
			rkPacket.ReadI32(&l);
			pkCell->alSocketsEx[i] = l;
		}
		// Each attribute takes three bytes, the type and then a signed 16-bit value; the array's
		// own length decides how many are read, so changing it changes the packet layout expected
		// here.
		for (SItemCell::SAttribute& rk : pkCell->aAttr)
		{
			uint8_t byType = 0;
			int16_t sValue = 0;
			rkPacket.ReadU8(&byType);
			rkPacket.ReadI16(&sValue);
			rk.bType  = byType;
			rk.sValue = sValue;
		}
		uint32_t dwChangeLook = 0;
		rkPacket.ReadU32(&dwChangeLook);
		pkCell->dwChangeLookVnum = dwChangeLook;
		for (SItemCell::SBlood& rk : pkCell->aBlood)
		{
			uint8_t byType = 0;
			int32_t lValue = 0;
			rkPacket.ReadU8(&byType);
			rkPacket.ReadI32(&lValue);
			rk.bType  = byType;
			rk.lValue = lValue;
		}
		// The single reads above are not tested. The reader's state is asked once here, so a tail
		// cut short at any field refuses the whole item before a caller passes it to the player.
		return rkPacket.IsOk();
	}

	// Fields a packet does not carry must read as zero and not as leftover stack bytes: header 20,
	// for example, brings no flags and no reserved value, yet its cell is stored whole.
	SItemCell EmptyCell()
	{
		SItemCell kCell;
		std::memset(static_cast<void*>(&kCell), 0, sizeof(kCell));
		return kCell;
	}
}

bool CPythonNetworkStream::RecvPointsPacket(CByteReader& rkPacket)
{
	// All points are gathered here first, so a packet that ends early leaves the player's status
	// as it was instead of half replaced.
	int32_t alPoint[CPythonPlayer::POINT_MAX_NUM] = {};
	if (!rkPacket.Skip(1))
		return false;
	for (int32_t& rl : alPoint)
		rkPacket.ReadI32(&rl);
	if (!rkPacket.IsOk())
		return false;
	if (CPythonPlayer* pkPlayer = Player())
		for (uint32_t i = 0; i < CPythonPlayer::POINT_MAX_NUM; ++i)
			pkPlayer->SetStatus(i, alPoint[i]);
	__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshStatus", "()");
	return true;
}

// The packet carries both the change and the resulting value. The value is what gets stored; the
// amount only decides whether a pick-up is announced. With type 11, amount 500 and value 12000,
// status 11 becomes 12000 and the script hears OnPickMoney with 500; with amount -500 the value is
// stored and nothing is announced.
bool CPythonNetworkStream::RecvPointChangePacket(CByteReader& rkPacket)
{
	uint32_t dwVID = 0;
	uint8_t  byType = 0;
	int32_t  lAmount = 0, lValue = 0;
	// Four bytes stand before the VID in this record, where the other handlers that read fields
	// skip one.
	if (!rkPacket.Skip(4) || !rkPacket.ReadU32(&dwVID) || !rkPacket.ReadU8(&byType) || !rkPacket.ReadI32(&lAmount) ||
	    !rkPacket.ReadI32(&lValue))
	{
		Tracen("Recv Point Change Packet Error");
		return false;
	}
	// This runs before the test for the player's own character, so the effect is requested for
	// other characters' changes too.
	if (CPythonCharacterManager::IsInstance())
		CPythonCharacterManager::Instance().ShowPointEffect(byType, dwVID);

	// Only the main character's points live in the player's status. A change for another VID, or
	// one that arrives before the main instance exists, ends here as a handled packet.
	CInstanceBase* pkMain = CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetMainInstance() : nullptr;
	CPythonPlayer* pkPlayer = Player();
	if (!pkMain || !pkPlayer || pkMain->GetVirtualID() != dwVID)
		return true;

	pkPlayer->SetStatus(byType, lValue);
	// The value is already stored, so the refreshes show the new state. Level and the four stats
	// redraw both status and skills, the skill points only the skills, and other types only the
	// status.
	switch (byType)
	{
	case POINT_LEVEL: case POINT_ST: case POINT_HT: case POINT_DX: case POINT_IQ:
		__RefreshStatus();
		__RefreshSkill();
		break;
	case POINT_SKILL: case POINT_SUB_SKILL: case POINT_HORSE_SKILL:
		__RefreshSkill();
		break;
	case POINT_POLYMORPH:
		if (lValue == 0)
			pkPlayer->SetStatus(POINT_POLYMORPH_VALUE, 0);
		__RefreshStatus();
		break;
	default:
		__RefreshStatus();
		break;
	}
	if (byType == POINT_GOLD && lAmount > 0)
		__CallPhaseWindow(PHASE_WINDOW_GAME, "OnPickMoney", "(i)", int(lAmount));
	else if (byType == POINT_CHEQUE && lAmount > 0)
		__CallPhaseWindow(PHASE_WINDOW_GAME, "OnPickCheque", "(b)", int(lAmount));
	return true;
}

bool CPythonNetworkStream::RecvItemSetPacket(CByteReader& rkPacket)
{
	SItemPos  kPos;
	SItemCell kCell = EmptyCell();
	uint32_t  dwVnum = 0, dwBind = 0;
	uint8_t   byCount = 0;
	if (!rkPacket.Skip(1) || !ReadItemPos(rkPacket, &kPos) || !rkPacket.ReadU32(&dwVnum) || !rkPacket.ReadU8(&byCount) ||
	    !rkPacket.ReadU32(&dwBind) || !ReadItemTail(rkPacket, &kCell))
		return false;
	// The position and the cell are complete at this point; the player is not touched by a record
	// that failed to read.
	kCell.vnum  = dwVnum;
	kCell.count = byCount;
	kCell.bind  = dwBind;
	if (CPythonPlayer* pkPlayer = Player())
		pkPlayer->SetItemData(kPos, kCell);
	// The switchbot window has its own refresh in the script, called in place of the inventory's.
	if (kPos.window_type == CPythonPlayer::WINDOW_SWITCHBOT)
		__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshSwitchbotWindow", "()");
	else
		__RefreshInventory();
	return true;
}

// Header 21 extends header 20's record with flags, a reserved value and a highlight byte, all
// lying between the bind value and the shared tail, so the reads must keep this order.
bool CPythonNetworkStream::RecvItemSetNewPacket(CByteReader& rkPacket)
{
	SItemPos  kPos;
	SItemCell kCell = EmptyCell();
	uint32_t  dwVnum = 0, dwBind = 0, dwFlags = 0, dwReserved = 0;
	uint8_t   byCount = 0, byHighlight = 0;
	if (!rkPacket.Skip(1) || !ReadItemPos(rkPacket, &kPos) || !rkPacket.ReadU32(&dwVnum) || !rkPacket.ReadU8(&byCount) ||
	    !rkPacket.ReadU32(&dwBind) || !rkPacket.ReadU32(&dwFlags) || !rkPacket.ReadU32(&dwReserved) ||
	    !rkPacket.ReadU8(&byHighlight) || !ReadItemTail(rkPacket, &kCell))
		return false;
	kCell.vnum     = dwVnum;
	kCell.count    = byCount;
	kCell.bind     = dwBind;
	kCell.flags    = dwFlags;
	kCell.reserved = dwReserved;
	if (CPythonPlayer* pkPlayer = Player())
		pkPlayer->SetItemData(kPos, kCell);
	// Leaving here also means that a switchbot item is never highlighted, whatever its highlight
	// byte says.
	if (kPos.window_type == CPythonPlayer::WINDOW_SWITCHBOT)
	{
		__CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshSwitchbotWindow", "()");
		return true;
	}
	// The item is already in its cell when the script is told to highlight it, and the inventory
	// is redrawn afterwards.
	if (byHighlight)
		__CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_Highlight_Item", "(ii)", int(kPos.window_type), int(kPos.cell));
	__RefreshInventory();
	return true;
}

bool CPythonNetworkStream::RecvInventoryRefreshPacket(CByteReader&)
{
	__RefreshInventory();
	return true;
}

// This record has no vnum, so kCell only holds the tail while it is read and its vnum stays 0.
// Passing it to SetItemData would overwrite the item's vnum with 0; the fields are therefore set
// one by one.
bool CPythonNetworkStream::RecvItemUpdatePacket(CByteReader& rkPacket)
{
	SItemPos  kPos;
	SItemCell kCell = EmptyCell();
	uint8_t   byCount = 0;
	uint32_t  dwBind = 0;
	if (!rkPacket.Skip(1) || !ReadItemPos(rkPacket, &kPos) || !rkPacket.ReadU8(&byCount) || !rkPacket.ReadU32(&dwBind) ||
	    !ReadItemTail(rkPacket, &kCell))
		return false;
	if (CPythonPlayer* pkPlayer = Player())
	{
		pkPlayer->SetItemCount(kPos, byCount);
		pkPlayer->SetItemBind(kPos, dwBind);
		for (uint32_t i = 0; i < 3; ++i)
		{
			pkPlayer->SetItemRuvakSocket(kPos, i, kCell.alSockets[i]);
			pkPlayer->SetItemRuvakSocketEx(kPos, i, kCell.alSocketsEx[i]);
		}
		for (uint32_t i = 0; i < 7; ++i)
			pkPlayer->SetItemAttribute(kPos, i, kCell.aAttr[i].bType, kCell.aAttr[i].sValue);
		pkPlayer->SetItemChangeLookVnum(kPos, kCell.dwChangeLookVnum);
		for (uint32_t i = 0; i < 2; ++i)
			pkPlayer->SetItemBlood(kPos, i, kCell.aBlood[i].bType, kCell.aBlood[i].lValue);
	}
	__RefreshInventory();
	return true;
}

bool CPythonNetworkStream::RecvItemGroundAddPacket(CByteReader& rkPacket)
{
	int32_t  lX = 0, lY = 0, lZ = 0;
	uint32_t dwVID = 0, dwVnum = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadI32(&lX) || !rkPacket.ReadI32(&lY) || !rkPacket.ReadI32(&lZ) || !rkPacket.ReadU32(&dwVID) ||
	    !rkPacket.ReadU32(&dwVnum))
		return false;
	// The server sends global coordinates; X and Y are made local to the map and Z is kept. The
	// shift is done on integers, before the cast to float, which holds every whole number exactly
	// only up to 16777216.
	if (CPythonBackground::IsInstance())
		CPythonBackground::Instance().GlobalPositionToLocalPosition(lX, lY);
	if (CPythonItem* pkItems = Items())
		pkItems->CreateItem(dwVID, dwVnum, float(lX), float(lY), float(lZ), true);
	return true;
}

bool CPythonNetworkStream::RecvItemGroundDelPacket(CByteReader& rkPacket)
{
	uint32_t dwVID = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwVID))
		return false;
	// The VID is the one RecvItemGroundAddPacket created the item under.
	if (CPythonItem* pkItems = Items())
		pkItems->DeleteItem(dwVID);
	return true;
}

// The owner's name is read within its 25-byte field: a name without its zero is cut there.
bool CPythonNetworkStream::RecvItemOwnershipPacket(CByteReader& rkPacket)
{
	uint32_t    dwVID = 0;
	std::string strName;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU32(&dwVID) || !ReadPacketText(rkPacket, OWNER_NAME_FIELD, &strName))
		return false;
	if (CPythonItem* pkItems = Items())
		pkItems->SetOwnership(dwVID, strName.c_str());
	return true;
}

bool CPythonNetworkStream::RecvQuickSlotAddPacket(CByteReader& rkPacket)
{
	uint16_t wSlot = 0, wPosition = 0;
	uint8_t  byType = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU16(&wSlot) || !rkPacket.ReadU8(&byType) || !rkPacket.ReadU16(&wPosition))
		return false;
	if (CPythonPlayer* pkPlayer = Player())
		pkPlayer->SetQuickSlot(wSlot, byType, wPosition);
	// Quick slots have no refresh of their own here; the add, delete and swap handlers all redraw
	// through the inventory.
	__RefreshInventory();
	return true;
}

bool CPythonNetworkStream::RecvQuickSlotDelPacket(CByteReader& rkPacket)
{
	uint16_t wSlot = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU16(&wSlot))
		return false;
	if (CPythonPlayer* pkPlayer = Player())
		pkPlayer->DelQuickSlot(wSlot);
	__RefreshInventory();
	return true;
}

bool CPythonNetworkStream::RecvQuickSlotSwapPacket(CByteReader& rkPacket)
{
	uint16_t wSlot = 0, wOther = 0;
	if (!rkPacket.Skip(1) || !rkPacket.ReadU16(&wSlot) || !rkPacket.ReadU16(&wOther))
		return false;
	if (CPythonPlayer* pkPlayer = Player())
		pkPlayer->MoveQuickSlot(wSlot, wOther);
	__RefreshInventory();
	return true;
}

// Levels without grades: each skill that has a slot keeps the level, its grade unknown (the
// lookups by grade take it as the first).
bool CPythonNetworkStream::RecvSkillLevel(CByteReader& rkPacket)
{
	uint8_t abyLevel[SKILL_LEVEL_COUNT] = {};
	if (!rkPacket.Skip(1) || !rkPacket.Read(abyLevel))
	{
		Tracen("CPythonNetworkStream::RecvSkillLevel - RecvError");
		return false;
	}
	if (CPythonPlayer* pkPlayer = Player())
		for (uint32_t i = 0; i < SKILL_LEVEL_COUNT; ++i)
		{
			// The array index is the skill number, and a skill without a slot is passed over.
			// dwSlot is used only when the lookup succeeds; otherwise its 0 would be taken for a
			// real slot.
			uint32_t dwSlot = 0;
			if (pkPlayer->GetSkillSlotIndex(i, &dwSlot))
				pkPlayer->SetSkillSlotLevel(dwSlot, SKILL_GRADE_UNKNOWN, abyLevel[i]);
		}
	__RefreshSkill();
	__RefreshStatus();
	Tracen(" >> RecvSkillLevel\n");
	return true;
}

// Record i belongs to skill i and carries a grade as well as a level. Both arrays are filled
// before the player is changed, and bRead stops the loop at the first read that fails.
bool CPythonNetworkStream::RecvSkillLevelNew(CByteReader& rkPacket)
{
	uint8_t abyGrade[SKILL_LEVEL_COUNT] = {}, abyLevel[SKILL_LEVEL_COUNT] = {};
	bool    bRead = rkPacket.Skip(1);
	for (uint32_t i = 0; bRead && i < SKILL_LEVEL_COUNT; ++i)
		bRead = rkPacket.ReadU8(&abyGrade[i]) && rkPacket.ReadU8(&abyLevel[i]) && rkPacket.Skip(SKILL_LEVEL_RECORD_SIZE - 2);
	if (!bRead)
	{
		Tracen("CPythonNetworkStream::RecvSkillLevelNew - RecvError");
		return false;
	}
	if (CPythonPlayer* pkPlayer = Player())
	{
		// Both slots are emptied before the loop, so a skill learnt earlier does not stay in its
		// slot when the new levels no longer include it.
		pkPlayer->SetSkill(SKILL_SLOT_FIRST_SUB, 0);
		pkPlayer->SetSkill(SKILL_SLOT_SECOND_SUB, 0);
		for (uint32_t i = 0; i < SKILL_LEVEL_COUNT; ++i)
		{
			// A nonzero level marks the learnt skill: level 1 at index 113 puts 113 in slot 7, and
			// one at 117 puts 117 in slot 8. If several in a range have levels, the highest index
			// wins, as it is set last.
			if (abyLevel[i] != 0 && i >= 112 && i <= 115)
				pkPlayer->SetSkill(SKILL_SLOT_FIRST_SUB, i);
			else if (abyLevel[i] != 0 && i >= 116 && i <= 119)
				pkPlayer->SetSkill(SKILL_SLOT_SECOND_SUB, i);
			// Each skill's level is set, zeros included, so lost levels are cleared. For a sub
			// skill this follows SetSkill, so its slot is already assigned when the level arrives.
			pkPlayer->SetSkillLevel(i, abyGrade[i], abyLevel[i]);
		}
	}
	__RefreshSkill();
	__RefreshStatus();
	return true;
}
