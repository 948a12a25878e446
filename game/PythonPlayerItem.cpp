// The questions the interface asks about the items in the player's cells before it offers an
// action (refine, detach, unlock, stones, sale, belt cells), the chat link of an item, the
// auto-potion settings, the transmutation window, the dragon soul refine request, the emotion
// icons and the pick-up of ground items.
#include "game/PythonPlayer.h"

#include "base/Debug.h"
#include "base/ResourceManager.h"
#include "base/TextCodePage.h"
#include "game/AbstractGuild.h"
#include "game/InstanceBase.h"
#include "game/ItemData.h"
#include "game/ItemManager.h"
#include "game/PythonItem.h"
#include "graphics/GraphicImage.h"
#include "script/PythonHandles.h"

#include <cstdio>
#include <map>

namespace
{
	constexpr const char* c_szCantFindItemData = "Can't find item data";

	// Null stands for three cases at once: vnum 0, no item manager, and a vnum the manager has no
	// record of. Callers therefore test a single pointer, and an empty cell's vnum of 0 can be
	// passed straight in.
	const CItemData* FindData(uint32_t dwVnum)
	{
		CItemData* pk = nullptr;
		if (!dwVnum || !CItemManager::IsInstance() || !CItemManager::Instance().GetItemDataPointer(dwVnum, &pk))
			return nullptr;
		return pk;
	}

	// The same cell number counts as worn under both window types: (inventory, 275) and
	// (equipment, 275) both give true. 301 is the last worn cell here, so 302 gives false.
	bool IsEquippedCell(const SItemPos& c_rkPos)
	{
		return (c_rkPos.window_type == CPythonPlayer::WINDOW_INVENTORY || c_rkPos.window_type == CPythonPlayer::WINDOW_EQUIPMENT) &&
		       c_rkPos.cell >= 270 && c_rkPos.cell <= 301;
	}

	// Answer sets the number and Fail sets the text. CheckAnswer in the script module looks at
	// c_szError first and raises it, so iResult counts when no error text is set.
	CPythonPlayer::SItemCheck Answer(int iResult) { CPythonPlayer::SItemCheck k; k.iResult = iResult; return k; }
	CPythonPlayer::SItemCheck Fail(const char* c_szError) { CPythonPlayer::SItemCheck k; k.c_szError = c_szError; return k; }

	// Indexed by the cell's distance from BELT_INVENTORY_SLOT_START; the number is the lowest belt
	// value 0 that opens the cell. The numbers do not rise steadily: a belt of value 4 opens
	// indexes 0, 1, 2, 4, 5 and 6, but not 3, which needs 6.
	constexpr int c_aiBeltCellRequirement[CPythonPlayer::BELT_INVENTORY_SLOT_COUNT] = {1, 2, 4, 6, 3, 3, 4, 6, 5, 5, 5, 6, 7, 7, 7, 7};

	// The emotion icons of the whole program: the image (one reference held) and its handle.
	struct SEmotionIcon
	{
		CGraphicImage* pkImage  = nullptr;
		uint64_t       qwHandle = 0;
	};
	// One map serves the three static icon methods. Its elements are plain pointers and numbers,
	// so destroying the map gives back neither references nor handles; ClearEmotionIcons has to do
	// that.
	std::map<uint32_t, SEmotionIcon>& EmotionIcons()
	{
		static std::map<uint32_t, SEmotionIcon> s_kMap;
		return s_kMap;
	}

	void AppendFormat(std::string* pstr, size_t uLimit, const char* c_szFormat, ...) K4_PRINTF(3, 4);
	// Formats one piece, at most 127 characters of it, and then cuts the whole text to uLimit.
	// Once the text is full, further calls change nothing, so callers can keep appending without
	// checking the room left.
	void AppendFormat(std::string* pstr, size_t uLimit, const char* c_szFormat, ...)
	{
		char szPart[128];
		va_list args;
		va_start(args, c_szFormat);
		std::vsnprintf(szPart, sizeof(szPart), c_szFormat, args);
		va_end(args);
		pstr->append(szPart);
		if (pstr->size() > uLimit)
			pstr->resize(uLimit);
	}
}

// ---------------------------------------------------------------------------------------------
// Links and checks

std::string CPythonPlayer::GetItemLink(const SItemPos& c_rkPos) const
{
	const SItemCell* c_pk = GetItemDataPtr(c_rkPos);
	const CItemData* c_pkData = c_pk ? FindData(c_pk->vnum) : nullptr;
	if (!c_pkData)
		return std::string();
	// The link fits a 256-byte buffer, the shown text a 1024-byte one.
	std::string strLink;
	AppendFormat(&strLink, 255, "item@%u.%u:%x:%x:%x:%x:%x", unsigned(c_rkPos.window_type), unsigned(c_rkPos.cell), unsigned(c_pk->vnum),
	             unsigned(c_pk->flags), unsigned(c_pk->alSockets[0]), unsigned(c_pk->alSockets[1]), unsigned(c_pk->alSockets[2]));
	AppendFormat(&strLink, 255, ":%x", unsigned(c_pk->dwChangeLookVnum));
	// Blood entries are written even when they are zero, unlike attributes. This keeps the number
	// of fields ahead of the attributes fixed, so a reader can tell where those begin.
	for (const SItemCell::SBlood& c_rkBlood : c_pk->aBlood)
		AppendFormat(&strLink, 255, ":%x:%x", unsigned(c_rkBlood.bType), unsigned(c_rkBlood.lValue));
	bool bAttribute = false;
	// Attributes of type 0 are left out, so the link does not tell which index an attribute had.
	// The type is hexadecimal and the value signed decimal: type 1 with value -5 adds ":1:-5".
	for (const SItemCell::SAttribute& c_rkAttr : c_pk->aAttr)
		if (c_rkAttr.bType != 0)
		{
			bAttribute = true;
			AppendFormat(&strLink, 255, ":%x:%d", unsigned(c_rkAttr.bType), int(c_rkAttr.sValue));
		}

	const char* c_szColor = bAttribute ? "ffffc700" : "fff1e6c0";
	std::string strText;
	// Code page 1256 is Windows Arabic, a right-to-left script. There the bracketed name comes
	// ahead of the colour and link tags; elsewhere the tags open first and the name follows.
	if (GetTextCodePage() == 1256)
		strText = std::string(" |h|r[") + c_pkData->GetName() + "]|c" + c_szColor + "|H" + strLink + "|h";
	else
		strText = std::string("|c") + c_szColor + "|H" + strLink + "|h[" + c_pkData->GetName() + "]|h|r";
	if (strText.size() > 1023)
		strText.resize(1023);
	return strText;
}

CPythonPlayer::SItemCheck CPythonPlayer::CanRefine(uint32_t dwScrollVnum, const SItemPos& c_rkPos) const
{
	// The order of the tests decides which answer the player sees. A worn target is reported
	// before the scroll is looked at, so it gets this answer even with an unknown scroll.
	if (IsEquippedCell(c_rkPos))
		return Answer(REFINE_CANT_REFINE_RUVAK_TO_EQUIPMENT);
	const CItemData* c_pkScroll = FindData(dwScrollVnum);
	if (!c_pkScroll || c_pkScroll->GetType() != ITEM_TYPE_USE || c_pkScroll->GetSubType() != 2)
		return Answer(REFINE_CANT);
	const CItemData* c_pkTarget = FindData(GetItemIndex(c_rkPos));
	if (!c_pkTarget)
		return Answer(REFINE_CANT);
	// Rods get their own answer, and they get it before CanRefine is asked, whatever the rod's own
	// data says about a next grade.
	if (c_pkTarget->GetType() == ITEM_TYPE_ROD)
		return Answer(REFINE_CANT_REFINE_ROD);
	return Answer(c_pkTarget->CanRefine() ? REFINE_OK : REFINE_NOT_NEXT_GRADE_ITEM);
}

CPythonPlayer::SItemCheck CPythonPlayer::CanDetach(uint32_t dwScrollVnum, const SItemPos& c_rkPos) const
{
	// An unknown vnum, of the scroll or of the target, comes back as an error for the script,
	// while a known but unsuitable item is the plain answer DETACH_RUVAK_CANT.
	const CItemData* c_pkScroll = FindData(dwScrollVnum);
	if (!c_pkScroll)
		return Fail(c_szCantFindItemData);
	if (c_pkScroll->GetType() != ITEM_TYPE_USE || c_pkScroll->GetSubType() != 14)
		return Answer(DETACH_RUVAK_CANT);
	const SItemCell* c_pk = GetItemDataPtr(c_rkPos);
	if (!c_pk)
		return Answer(DETACH_RUVAK_CANT);
	const CItemData* c_pkTarget = FindData(c_pk->vnum);
	if (!c_pkTarget)
		return Fail(c_szCantFindItemData);
	if (!c_pkTarget->IsFlag(1))
		return Answer(DETACH_RUVAK_CANT);
	// Values 1 and 2 are what CanAttachRuvak accepts as sockets ready for a stone, so a value
	// above 2 is what counts as something to detach. Sockets {1, 2, 0} refuse; {1, 500, 0} allow.
	for (int32_t lSocket : SocketsOf(*c_pk))
		if (lSocket > 2)
			return Answer(DETACH_RUVAK_OK);
	return Answer(DETACH_RUVAK_CANT);
}

CPythonPlayer::SItemCheck CPythonPlayer::CanUnlock(uint32_t dwKeyVnum, const SItemPos& c_rkPos) const
{
	const CItemData* c_pkKey = FindData(dwKeyVnum);
	if (!c_pkKey)
		return Fail(c_szCantFindItemData);
	if (c_pkKey->GetType() != ITEM_TYPE_TREASURE_KEY)
		return Answer(0);
	// The position is tested before the cell is read, so an invalid one answers 0. A valid cell
	// with index 0 gets past this and ends in the error below.
	if (!IsValidItemPosition(c_rkPos))
		return Answer(0);
	const CItemData* c_pkTarget = FindData(GetItemIndex(c_rkPos));
	if (!c_pkTarget)
		return Fail(c_szCantFindItemData);
	return Answer(c_pkTarget->GetType() == ITEM_TYPE_TREASURE_BOX ? 1 : 0);
}

CPythonPlayer::SItemCheck CPythonPlayer::CanAttachRuvak(uint32_t dwStoneVnum, const SItemPos& c_rkPos) const
{
	if (IsEquippedCell(c_rkPos))
		return Answer(ATTACH_RUVAK_CANT_ATTACH_TO_EQUIPMENT);
	const SItemCell* c_pk = GetItemDataPtr(c_rkPos);
	if (!c_pk)
		return Answer(ATTACH_RUVAK_CANT);
	const CItemData* c_pkStone = FindData(dwStoneVnum);
	const CItemData* c_pkTarget = FindData(c_pk->vnum);
	if (!c_pkStone || !c_pkTarget)
		return Fail("can't find item data");
	// One shared wear bit is enough: stone flags 6 and target flags 4 share bit 4 and pass, while
	// 2 and 4 share nothing and stop here.
	if ((c_pkStone->GetWearFlags() & c_pkTarget->GetWearFlags()) == 0)
		return Answer(ATTACH_RUVAK_NOT_MATCHABLE_ITEM);
	if (c_pkTarget->GetType() == ITEM_TYPE_ROD)
		return Answer(ATTACH_RUVAK_CANT);
	bool bSilver = false;
	// Subtype 0 fits a socket of 1 or 2, subtype 1 needs a 2. For subtype 1, sockets {1, 2, 0}
	// succeed at the second one, {1, 1, 0} report the missing gold socket and {0, 5, 0} report no
	// matching socket.
	for (int32_t lSocket : SocketsOf(*c_pk))
	{
		if (c_pkStone->GetSubType() == 0 && (lSocket == 1 || lSocket == 2))
			return Answer(ATTACH_RUVAK_OK);
		if (c_pkStone->GetSubType() == 1)
		{
			if (lSocket == 2)
				return Answer(ATTACH_RUVAK_OK);
			// The loop goes on after noting a 1, because a later socket may still hold the 2 that
			// makes the stone fit.
			if (lSocket == 1)
				bSilver = true;
		}
	}
	return Answer(bSilver ? ATTACH_RUVAK_NOT_EXIST_GOLD_SOCKET : ATTACH_RUVAK_NO_MATCHABLE_SOCKET);
}

uint32_t CPythonPlayer::GetISellItemPrice(const SItemPos& c_rkPos) const
{
	const SItemCell* c_pk = GetItemDataPtr(c_rkPos);
	const CItemData* c_pkData = c_pk ? FindData(c_pk->vnum) : nullptr;
	if (!c_pkData)
		return 0;
	// Both operands are 64 bits wide so that the product cannot wrap before the cap at the end is
	// applied.
	const uint64_t c_qwCount = c_pk->count, c_qwPrice = c_pkData->GetISellItemPrice();
	uint64_t qwValue = 0;
	// With flag 8 the price field is the number of pieces per unit of money, so the count is
	// divided by it: 200 pieces at 10 give 20, and 4 after the division by five.
	if (c_pkData->IsFlag(8))
		qwValue = c_qwPrice ? c_qwCount / c_qwPrice : 0;	// a free stack sells for nothing
	else
		qwValue = c_qwCount * c_qwPrice;
	// A fifth is paid, rounded down, and taken from the whole stack rather than per piece: 3 items
	// at 99 make 297 and sell for 59.
	qwValue /= 5;
	return qwValue > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(qwValue);
}

CPythonPlayer::SItemCheck CPythonPlayer::IsValuableItem(const SItemPos& c_rkPos) const
{
	const SItemCell* c_pk = GetItemDataPtr(c_rkPos);
	if (!c_pk)
		return Answer(0);
	const CItemData* c_pkData = FindData(c_pk->vnum);
	if (!c_pkData)
		return Fail(c_szCantFindItemData);
	// One filled or open socket is enough to answer 1, before the price is considered. Without
	// sockets the price of a single piece decides, whatever the count, and exactly 5000 still
	// answers 0.
	for (int32_t lSocket : SocketsOf(*c_pk))
		if (lSocket != 0)
			return Answer(1);
	return Answer(c_pkData->GetISellItemPrice() > 5000 ? 1 : 0);
}

CPythonPlayer::SItemCheck CPythonPlayer::GetItemGrade(const SItemPos& c_rkPos) const
{
	const SItemCell* c_pk = GetItemDataPtr(c_rkPos);
	if (!c_pk)
		return Answer(0);
	const CItemData* c_pkData = FindData(c_pk->vnum);
	if (!c_pkData)
		return Fail(c_szCantFindItemData);
	const std::string c_strName = c_pkData->GetRecord().szName;
	if (c_strName.empty())
		return Answer(0);	// no last character to read
	// The grade is the last character of the record's name when that is a digit: a name ending in
	// "+7" gives 7, a name ending in a letter gives 0.
	const char c_cLast = c_strName.back();
	return Answer(c_cLast >= '0' && c_cLast <= '9' ? c_cLast - '0' : 0);
}

int CPythonPlayer::GetBeltCellRequirement(int iCell)
{
	// The range test keeps the subtraction below inside the table. The -1 for other cells is what
	// IsAvailableBeltInventoryCell recognises as not being a belt cell.
	if (iCell < BELT_INVENTORY_SLOT_START || iCell >= BELT_INVENTORY_SLOT_START + BELT_INVENTORY_SLOT_COUNT)
		return -1;
	return c_aiBeltCellRequirement[iCell - BELT_INVENTORY_SLOT_START];
}

bool CPythonPlayer::IsAvailableBeltInventoryCell(int iCell) const
{
	const int c_iRequirement = GetBeltCellRequirement(iCell);
	if (c_iRequirement < 0)
		return false;
	const SItemCell* c_pkBelt = GetItemDataPtr(SItemPos(WINDOW_EQUIPMENT, BELT_CELL));
	if (!c_pkBelt || !c_pkBelt->vnum || !c_pkBelt->count)
		return false;
	const CItemData* c_pkData = FindData(c_pkBelt->vnum);
	// The belt's value 0 is compared with the cell's number, and equality is enough: a cell that
	// needs 4 opens with a belt of 4. A belt without item data opens nothing.
	return c_pkData && c_iRequirement <= c_pkData->GetValue(0);
}

// ---------------------------------------------------------------------------------------------
// Auto-potions and the transmutation window

bool CPythonPlayer::GetAutoPotionInfo(int iType, SAutoPotionInfo* pkOut) const
{
	if (iType < 0 || iType >= AUTO_POTION_TYPE_NUM)
		return false;
	*pkOut = m_akAutoPotionInfo[iType];
	return true;
}

bool CPythonPlayer::SetAutoPotionInfo(int iType, const SAutoPotionInfo& c_rkInfo)
{
	if (iType < 0 || iType >= AUTO_POTION_TYPE_NUM)
		return false;
	m_akAutoPotionInfo[iType] = c_rkInfo;
	return true;
}

void CPythonPlayer::SetChangeLookWindow(bool bOpen)
{
	m_bChangeLookOpen = bOpen;
	// The entries are reset on opening as well as on closing, so picks from an earlier use of the
	// window do not carry over.
	for (SChangeLookEntry& rk : m_akChangeLook)
		rk = SChangeLookEntry();
}

bool CPythonPlayer::SetChangeLookItem(uint32_t dwEntry, uint8_t byWindow, uint16_t wCell)
{
	if (dwEntry >= CHANGE_LOOK_ENTRY_NUM)
		return false;
	// Only the position is remembered, not the item. Whatever lies in that cell when the entry is
	// read later is what the window works with.
	m_akChangeLook[dwEntry].byWindow = byWindow;
	m_akChangeLook[dwEntry].wCell    = wCell;
	return true;
}

bool CPythonPlayer::DelChangeLookItem(uint32_t dwEntry)
{
	if (dwEntry >= CHANGE_LOOK_ENTRY_NUM)
		return false;
	m_akChangeLook[dwEntry] = SChangeLookEntry();
	return true;
}

bool CPythonPlayer::GetChangeLookEntry(uint32_t dwEntry, SChangeLookEntry* pkOut) const
{
	if (dwEntry >= CHANGE_LOOK_ENTRY_NUM)
		return false;
	*pkOut = m_akChangeLook[dwEntry];
	return true;
}

uint32_t CPythonPlayer::GetChangeChangeLookPrice() const
{
	switch (m_byChangeLookType)
	{
		case TRANSMUTATION_TYPE_MOUNT: return 30000000;
		case TRANSMUTATION_TYPE_ITEM:  return 50000000;
		default:                       return 0;
	}
}

bool CPythonPlayer::IsChangeLookItem(const CItemData& c_rkItemData) const
{
	if (m_byChangeLookType != TRANSMUTATION_TYPE_ITEM)
		return false;
	// Accepted are weapons other than subtype 6, armour of subtype 0 and costumes of subtype 0 or
	// 1. With another window type the method has already answered false for every item.
	switch (c_rkItemData.GetType())
	{
		case ITEM_TYPE_WEAPON:  return c_rkItemData.GetSubType() != 6;
		case ITEM_TYPE_ARMOR:   return c_rkItemData.GetSubType() == 0;
		case ITEM_TYPE_COSTUME: return c_rkItemData.GetSubType() == 0 || c_rkItemData.GetSubType() == 1;
		default:                return false;
	}
}

bool CPythonPlayer::SendDragonSoulRefine(uint8_t bySubHeader, const SItemPos* c_pkPositions)
{
	uint8_t  abyWindows[DRAGON_SOUL_REFINE_GRID_SIZE];
	uint16_t awCells[DRAGON_SOUL_REFINE_GRID_SIZE];
	for (int i = 0; i < DRAGON_SOUL_REFINE_GRID_SIZE; ++i)
	{
		// The grid is split into two parallel arrays, where index i names the same grid place in
		// both. Cell 65535 in the inventory window marks an empty place; a null argument makes the
		// whole grid empty.
		abyWindows[i] = c_pkPositions ? c_pkPositions[i].window_type : uint8_t(WINDOW_INVENTORY);
		awCells[i]    = c_pkPositions ? c_pkPositions[i].cell : uint16_t(65535);
	}
	IAbstractGameStream* pkNet = __Net();
	return pkNet && pkNet->SendDragonSoulRefinePacket(bySubHeader, abyWindows, awCells);
}

// ---------------------------------------------------------------------------------------------
// Emotion icons

void CPythonPlayer::RegisterEmotionIcon(uint32_t dwEmotion, const char* c_szFileName)
{
	auto& rkMap = EmotionIcons();
	// The first registration of an emotion wins; a later one with another file changes nothing and
	// takes no second reference. A name that is not found leaves no entry, so it can be tried
	// again.
	if (rkMap.count(dwEmotion) || !c_szFileName || !CResourceManager::IsInstance())
		return;
	CGraphicImage* pkImage = CGraphicImage::Find(c_szFileName);
	if (!pkImage)
		return;
	// The map needs its own reference, because the handle made on the next line refers to this
	// image for as long as the entry exists.
	pkImage->AddRef();
	rkMap[dwEmotion] = SEmotionIcon{pkImage, RegisterScriptHandle(SCRIPT_HANDLE_IMAGE_RESOURCE, pkImage)};
}

uint64_t CPythonPlayer::GetEmotionIconImage(uint32_t dwEmotion)
{
	const auto& c_rkMap = EmotionIcons();
	auto it = c_rkMap.find(dwEmotion);
	return it == c_rkMap.end() ? 0 : it->second.qwHandle;
}

void CPythonPlayer::ClearEmotionIcons()
{
	const bool c_bResourcesLive = CResourceManager::IsInstance();
	for (auto& rkPair : EmotionIcons())
	{
		// The handle goes before the reference, so that no script handle is left pointing at an
		// image whose last reference has just been dropped. Without a resource manager the image
		// pointers are not touched.
		ReleaseScriptHandle(rkPair.second.qwHandle);
		if (c_bResourcesLive)
			rkPair.second.pkImage->Release();
	}
	EmotionIcons().clear();
}

// ---------------------------------------------------------------------------------------------
// Ground items

namespace
{
	std::string GuildNameOf(const CInstanceBase* c_pkMain)
	{
		std::string strName;
		// The result is not empty in any case: no instance, guild 0, an unknown guild and an empty
		// name all become "Noname", which the ownership comparisons then work with.
		if (!c_pkMain || c_pkMain->GetGuildID() == 0 || !AbstractGuild().GetGuildName(c_pkMain->GetGuildID(), &strName) || strName.empty())
			return "Noname";
		return strName;
	}
}

float CPythonPlayer::__GetPickableDistance() const
{
	const CInstanceBase* c_pkMain = GetMainInstancePtr();
	return c_pkMain && c_pkMain->IsMountingHorse() ? 500.0f : 300.0f;
}

void CPythonPlayer::PickCloseItem()
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain || !CPythonItem::IsInstance())
		return;
	SVector3 kPosition;
	pkMain->GetPixelPosition(&kPosition);
	uint32_t dwItemID = 0;
	// The single pick-up goes through SendClickItemPacket, which tests observer mode and ownership
	// before anything is sent.
	if (CPythonItem::Instance().GetCloseItem(kPosition, &dwItemID, uint32_t(__GetPickableDistance())))
		SendClickItemPacket(dwItemID);
}

void CPythonPlayer::PickCloseItemVector()
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (m_isObserverMode || !pkMain || !CPythonItem::IsInstance())	// an observer picks nothing, as one by one
		return;
	SVector3 kPosition;
	pkMain->GetPixelPosition(&kPosition);
	std::vector<uint32_t> vecItems;
	// The names of the character and its guild go along with the query, since this path does not
	// pass through the ownership test in SendClickItemPacket. The items found are sent together in
	// one packet.
	CPythonItem::Instance().GetCloseItemVector(pkMain->GetNameString(), GuildNameOf(pkMain), kPosition, &vecItems);
	if (vecItems.empty())
		return;
	if (IAbstractGameStream* pkNet = __Net())
		pkNet->SendItemPickUpMultiPacket(vecItems.data(), vecItems.size());
}

void CPythonPlayer::SendClickItemPacket(uint32_t dwItemID)
{
	if (m_isObserverMode)
		return;
	IAbstractGameStream* pkNet = __Net();
	const char* c_szOwner = "";
	if (CPythonItem::IsInstance())
		CPythonItem::Instance().GetOwnership(dwItemID, &c_szOwner);
	const std::string c_strOwner = c_szOwner ? c_szOwner : "";
	// An item without an owner, or owned by this player, is requested at once, without needing
	// item data.
	if (c_strOwner.empty() || c_strOwner == m_strName)
	{
		if (pkNet)
			pkNet->SendItemPickUpPacket(dwItemID);
		return;
	}
	const uint32_t c_dwVnum = CPythonItem::IsInstance() ? CPythonItem::Instance().GetItemVnum(dwItemID) : 0;
	const CItemData* c_pkData = FindData(c_dwVnum);
	if (!c_pkData)
	{
		Tracenf("CPythonPlayer::SendClickItemPacket(dwIID=%d) : Non-exist item.", int(dwItemID));
		return;
	}
	// A guild match passes regardless of the item's anti-flag. Otherwise the owner must be a party
	// member and the item must lack anti-flag 8320; if either fails, the game window is told and
	// no packet goes out.
	if (c_strOwner != GuildNameOf(GetMainInstancePtr()) && (!IsPartyMemberByName(c_strOwner.c_str()) || c_pkData->IsAntiFlag(8320)))
	{
		__NotifyGameWindow("OnCannotPickItem", "()");
		return;
	}
	if (pkNet)
		pkNet->SendItemPickUpPacket(dwItemID);
}
