/*
 * Holds the client's picture of the player's own character: points, item cells, quick slots, skill
 * slots, stamina, guide arrow and camera button. Setters write this state, derive battle values
 * from it and in places call the game window by name to redraw. Requests about quick slots only
 * send packets; the local slots change when SetQuickSlot, DelQuickSlot or MoveQuickSlot is called.
 * The main character is kept as a VID and looked up anew for each use, so its pointer may be null
 * at any time. Update() drives what runs with time, and SetSkill must place a skill before
 * SetSkillLevel can find it.
 */
#include "game/PythonPlayer.h"

#include "base/Debug.h"
#include "base/Profiler.h"
#include "base/Timer.h"
#include "effect/EffectManager.h"
#include "game/GameSwitches.h"
#include "game/InstanceBase.h"
#include "game/ItemData.h"
#include "game/ItemManager.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonItem.h"
#include "game/PythonPlayerEventHandler.h"
#include "game/PythonSkill.h"
#include "graphics/Camera.h"
#include "platform/CursorImages.h"
#include "script/AbstractApplication.h"
#include "ui/AbstractBackground.h"
#include "ui/WindowManager.h"

#include <cmath>
#include <cstring>

CPythonPlayer::TNotifyRecorder CPythonPlayer::ms_fnNotifyRecorder;
uint32_t CPythonPlayer::ms_dwLastFishingKeyTime = 0;
uint32_t CPythonPlayer::ms_dwLastNPCClickTime   = 0;

namespace
{
	CCamera* GetCurrentCamera()
	{
		return CCameraManager::IsInstance() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
	}

	IAbstractApplication* GetApplication() { return IAbstractApplication::InstancePtr(); }

	// Mode 0 is the one in which the camera button also switches the cursor's visibility; in other
	// modes only its shape changes.
	bool IsSystemCursor(IAbstractApplication& rkApp) { return rkApp.GetCursorMode() == 0; }

	// Handed out by reference for slot numbers out of range, so it must live as long as the
	// program.
	const CPythonPlayer::SQuickSlot c_kEmptyQuickSlot;

	// Power in percent by level 0..49: the maker's own service, then every other one.
	const int c_aiSkillPowerVesk[50] = {
		0, 5, 7, 9, 11, 13, 15, 17, 19, 20,
		22, 24, 26, 28, 30, 32, 34, 36, 38, 40,
		50, 52, 55, 58, 61, 63, 66, 69, 72, 75,
		80, 82, 84, 87, 90, 95, 100, 110, 120, 130,
		150, 150, 0, 0, 0, 0, 0, 0, 0, 0,
	};
	// In both tables entry 41 repeats entry 40 and the rest are 0. Level 40 can therefore read its
	// "next" level and get the same power: 125 and 125 here, 150 and 150 above.
	const int c_aiSkillPowerOther[50] = {
		0, 5, 6, 8, 10, 12, 14, 16, 18, 20,
		22, 24, 26, 28, 30, 32, 34, 36, 38, 40,
		50, 52, 54, 56, 58, 60, 63, 66, 69, 72,
		82, 85, 88, 91, 94, 98, 102, 106, 110, 115,
		125, 125, 0, 0, 0, 0, 0, 0, 0, 0,
	};

	// Affect number -> skill index, fixed.
	const uint32_t c_aadwAffectSkill[][2] = {
		{14, 3}, {15, 4}, {16, 19}, {17, 49}, {18, 34}, {20, 64}, {21, 65}, {22, 94}, {23, 95}, {24, 110},
		{29, 96}, {30, 111}, {32, 66}, {33, 19}, {19, 63}, {26, 78}, {25, 79},
	};
}

// The four cell arrays get their full size here. IsValidItemPosition tests against the same
// constants, so a changed size must be changed in both places.
CPythonPlayer::CPythonPlayer()
	: m_akInventory(INVENTORY_SLOT_COUNT), m_akDragonSoul(DRAGON_SOUL_SLOT_COUNT), m_akChangeEquip(CHANGE_EQUIP_SLOT_COUNT),
	  m_akSwitchbot(SWITCHBOT_SLOT_COUNT)
{
	// Keyed by affect, so two affects may share a skill, as 16 and 33 do with skill 19. Clear()
	// leaves this map alone, which is why filling it once is enough.
	for (const auto& c_rk : c_aadwAffectSkill)
		m_kMap_dwAffectIndexToSkillIndex[c_rk[0]] = c_rk[1];
	Clear();
}

CPythonPlayer::~CPythonPlayer()
{
	ClearEmotionIcons();
	// The main actor may outlive the player: it keeps no handler of ours.
	if (CInstanceBase* pkMain = GetMainInstancePtr())
		if (pkMain->GetActorInstanceRef().GetFlyEventHandler() == &CPythonPlayerEventHandler::GetSingleton().GetBowHandler())
			pkMain->GetActorInstanceRef().SetFlyEventHandler(nullptr);
}

// Puts the session's state back to its starting values; the constructor uses it too, so a new
// session field needs its default here. The registered pick effect is not part of this and stays
// usable afterwards.
void CPythonPlayer::Clear()
{
	// Cells are wiped as raw bytes and copied the same way in SetItemData, so SItemCell must stay
	// a plain structure without members that own memory. An all-zero cell has vnum 0 and counts as
	// empty.
	std::memset(static_cast<void*>(m_akInventory.data()), 0, m_akInventory.size() * sizeof(SItemCell));
	std::memset(static_cast<void*>(m_akDragonSoul.data()), 0, m_akDragonSoul.size() * sizeof(SItemCell));
	std::memset(static_cast<void*>(m_akChangeEquip.data()), 0, m_akChangeEquip.size() * sizeof(SItemCell));
	std::memset(static_cast<void*>(m_akSwitchbot.data()), 0, m_akSwitchbot.size() * sizeof(SItemCell));
	for (SQuickSlot& rk : m_akQuickSlot)
		rk = SQuickSlot();
	for (int32_t& rl : m_alPoint)
		rl = 0;
	// The last NPC click is a time on the clock of the session being cleared: a new one starts free.
	ms_dwLastNPCClickTime = 0;
	m_isSanalEvrenMode = 0;
	__ClearSkillSlots(true);
	m_dwMovementLock = 0;
	m_strName.clear();
	m_dwMainCharacterIndex = 0;
	m_dwRace = 0;
	m_dwWeaponMinPower = m_dwWeaponMaxPower = m_dwWeaponMinMagicPower = m_dwWeaponMaxMagicPower = m_dwWeaponAddPower = 0;
	__ClearReservedAction();
	m_isUp = m_isDown = m_isLeft = m_isRight = 0;
	m_isDirMoving = 0;
	m_isDirKey = 0;
	m_isAtkKey = 0;
	m_isSmtMov = 0;
	m_isCmrRot = 0;
	m_bTouchMoving = false;
	m_fTouchDirection = 0.0f;
	m_isAutoCameraRotation = 1;
	m_fAutoCameraRotationSpeed = 20.0f;
	// Slot 0 is a real slot, so "no skill chosen" needs a value outside the range.
	m_dwcurSkillSlotIndex = uint32_t(-1);
	m_dwTargetVID = 0;
	m_dwTargetEndTime = 0;
	m_bCameraMode = false;
	m_kMap_kPartyMemberInfo.clear();
	m_kChallengeSet.clear();
	m_kRevengeSet.clear();
	m_isOpenPrivateShop = 0;
	m_isObserverMode = 0;
	m_isConsumingStamina = 0;
	m_fStamina = 0.0f;
	m_fStaminaConsumePerSec = 0.0f;
	m_dwMobileFlag = 0;
	// The same -1 that __CheckGuildArea uses for "in no area": a session starting outside sends no
	// notice, while one starting inside an area announces it on the first check.
	m_iGuildAreaID = -1;
	m_dwAutoAttackTargetVID = 0;
	m_dwQuickPage = 0;
	for (SAutoPotionInfo& rk : m_akAutoPotionInfo)
		rk = SAutoPotionInfo();
	m_bChangeLookOpen  = false;
	m_byChangeLookType = TRANSMUTATION_TYPE_ITEM;
	for (SChangeLookEntry& rk : m_akChangeLook)
		rk = SChangeLookEntry();
}

void CPythonPlayer::SetName(const char* c_szName)
{
	// A std::string must not be assigned a null pointer, so null becomes the empty name.
	m_strName = c_szName ? c_szName : "";
}

// VID 0 means that no main character is set. Looking it up on each call avoids keeping a pointer
// to an instance the manager may have removed; callers have to test for null.
CInstanceBase* CPythonPlayer::GetMainInstancePtr() const
{
	if (!m_dwMainCharacterIndex || !CPythonCharacterManager::IsInstance())
		return nullptr;
	return CPythonCharacterManager::Instance().GetInstancePtr(m_dwMainCharacterIndex);
}

void CPythonPlayer::SetMainCharacterIndex(uint32_t dwVID)
{
	// Stored first, even without a manager, because GetMainInstancePtr() further down reads it.
	m_dwMainCharacterIndex = dwVID;
	if (!CPythonCharacterManager::IsInstance())
		return;
	CPythonCharacterManager::Instance().SetMainInstance(dwVID);
	// In camera mode the character still becomes the main instance but is not given the player's
	// event handler.
	if (m_bCameraMode)
		return;
	if (CInstanceBase* pkMain = GetMainInstancePtr())
		pkMain->SetEventHandler(&CPythonPlayerEventHandler::GetSingleton());
}

// Uses the main character's position, else the application's centre position, else zeros. Each
// output pointer may be null if the caller does not need that coordinate.
void CPythonPlayer::GetMainCharacterPosition(float* x, float* y, float* z) const
{
	float fX = 0.0f, fY = 0.0f, fZ = 0.0f;
	if (CInstanceBase* pkMain = GetMainInstancePtr())
	{
		SVector3 kPosition;
		pkMain->GetPixelPosition(&kPosition);
		fX = kPosition.x, fY = kPosition.y, fZ = kPosition.z;
	}
	else if (const IAbstractApplication* c_pkApp = GetApplication())
		c_pkApp->GetCenterPosition(&fX, &fY, &fZ);
	if (x) *x = fX;
	if (y) *y = fY;
	if (z) *z = fZ;
}

int32_t CPythonPlayer::GetGuildID() const
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	return pkMain ? int32_t(pkMain->GetGuildID()) : -1;
}

// ---- points ----------------------------------------------------------------------------------

uint32_t CPythonPlayer::GetStatus(uint32_t dwType) const
{
	// Out-of-range types log and read as 0. Points are stored signed and returned unsigned, so a
	// stored -1 comes back as 4294967295.
	if (dwType >= POINT_MAX_NUM)
	{
		Tracef("CPythonPlayer::GetStatus - Get Status Type Error\n");
		return 0;
	}
	return uint32_t(m_alPoint[dwType]);
}

uint32_t CPythonPlayer::GetStatus(uint32_t dwType)
{
	return static_cast<const CPythonPlayer*>(this)->GetStatus(dwType);
}

// Stores one point and, if battle values depend on it or are it, works them all out again. An
// invalid type changes nothing.
void CPythonPlayer::SetStatus(uint32_t dwType, int32_t lValue)
{
	if (dwType >= POINT_MAX_NUM)
	{
		TraceError("CPythonPlayer::SetStatus - Set Status Type Error\n");
		return;
	}
	if (dwType == POINT_LEVEL)
		if (CInstanceBase* pkMain = GetMainInstancePtr())
			pkMain->UpdateTextTailLevel(uint32_t(lValue));	// the instance's level too: a rebuilt tag shows it
	m_alPoint[dwType] = lValue;
	// Hit rate, evade rate, attack and weapon points are results of __UpdateBattleStatus(), so a
	// value set for one of them is replaced by the client's own formula within this call. A new
	// point that feeds the formulas has to be added to this list.
	switch (dwType)
	{
		case POINT_LEVEL: case POINT_ST: case POINT_DX: case POINT_IQ: case POINT_EVADE_RATE: case POINT_ATT_MIN: case POINT_ATT_MAX:
		case POINT_WEAPON_MIN: case POINT_WEAPON_MAX: case POINT_HIT_RATE:
			__UpdateBattleStatus();
			break;
		default:
			break;
	}
}

// These five values are the source for the weapon and attack points, which are recomputed at once.
// The added power counts towards both minimum and maximum, physical and magic.
void CPythonPlayer::SetWeaponPower(uint32_t dwMinPower, uint32_t dwMaxPower, uint32_t dwMinMagicPower, uint32_t dwMaxMagicPower, uint32_t dwAddPower)
{
	m_dwWeaponMinPower      = dwMinPower;
	m_dwWeaponMaxPower      = dwMaxPower;
	m_dwWeaponMinMagicPower = dwMinMagicPower;
	m_dwWeaponMaxMagicPower = dwMaxMagicPower;
	m_dwWeaponAddPower      = dwAddPower;
	__UpdateBattleStatus();
}

// Derives the displayed battle values from level, attributes and weapon power, all in unsigned
// integers, with the multiplication before the division so that less is lost. It writes m_alPoint
// directly; going through SetStatus would call back into this method.
void CPythonPlayer::__UpdateBattleStatus()
{
	const bool     c_bVesk  = IsVeskServiceSwitch();
	const uint32_t c_dwDX    = uint32_t(m_alPoint[POINT_DX]);
	const uint32_t c_dwST    = uint32_t(m_alPoint[POINT_ST]);
	const uint32_t c_dwIQ    = uint32_t(m_alPoint[POINT_IQ]);
	const uint32_t c_dwLevel = uint32_t(m_alPoint[POINT_LEVEL]);

	m_alPoint[POINT_NONE]       = 0;
	// With DX 60 this is (3600 + 150) / 155, which truncates to 24.
	m_alPoint[POINT_EVADE_RATE] = int32_t((c_dwDX * 60 + 150) / (c_dwDX + 95));
	uint32_t dwX = c_bVesk ? c_dwDX : (4 * c_dwDX + 2 * c_dwLevel) / 6;
	// The cap keeps the hit rate within 70 to 100: 0 gives 210 * 100 / 300 = 70 and 90 gives 100.
	// With DX 60 and level 30, the Vesk rule takes 60 and gives 90; the other takes (240 + 60) / 6
	// = 50 and gives 86.
	if (dwX > 90)
		dwX = 90;
	const uint32_t c_dwHit = (dwX + 210) * 100 / 300;
	m_alPoint[POINT_HIT_RATE]      = int32_t(c_dwHit);
	m_alPoint[POINT_WEAPON_MIN]    = int32_t(m_dwWeaponMinPower + m_dwWeaponAddPower);
	m_alPoint[POINT_WEAPON_MAX]    = int32_t(m_dwWeaponMaxPower + m_dwWeaponAddPower);
	m_alPoint[POINT_MIN_MAGIC_WEP] = int32_t(m_dwWeaponMinMagicPower + m_dwWeaponAddPower);
	m_alPoint[POINT_MAX_MAGIC_WEP] = int32_t(m_dwWeaponMaxMagicPower + m_dwWeaponAddPower);

	// Strength always counts, and the race picks the second attribute: DX for 1 and 5, IQ for 3
	// and 7, strength again for the others. With ST 60 and DX 30, race 1 gets (240 + 60) / 3 =
	// 100, while a strength race gets 120.
	uint32_t dwJ = c_dwST;
	if (m_dwRace == 1 || m_dwRace == 5)
		dwJ = c_dwDX;
	else if (m_dwRace == 3 || m_dwRace == 7)
		dwJ = c_dwIQ;
	const uint32_t c_dwS = (4 * c_dwST + 2 * dwJ) / 3;
	// The Vesk rule scales by uncapped DX in one division; the other uses the capped and already
	// truncated hit rate. Take level 30, DX 60, an attribute part of 100 and a weapon of 50 with
	// its added power: Vesk gives 60 + 200 * 270 / 300 = 240, the other 60 + 200 * 86 / 100 = 232.
	const uint32_t c_dwK = c_bVesk ? c_dwDX + 210 : c_dwHit;
	const uint32_t c_dwD = c_bVesk ? 300 : 100;
	auto Attack = [&](uint32_t dwWeapon) { return 2 * c_dwLevel + (c_dwS + 2 * (dwWeapon + m_dwWeaponAddPower)) * c_dwK / c_dwD; };
	m_alPoint[POINT_ATT_MIN] = int32_t(Attack(m_dwWeaponMinPower));
	m_alPoint[POINT_ATT_MAX] = int32_t(Attack(m_dwWeaponMaxPower));
}

// Gives the power in percent from the table of the running service, or 0 outside 0 to 49, so
// SetSkillLevel may ask for the level after the current one.
int CPythonPlayer::GetSkillPowerByLevel(int iLevel)
{
	if (iLevel < 0 || iLevel >= 50)
		return 0;
	return IsVeskServiceSwitch() ? c_aiSkillPowerVesk[iLevel] : c_aiSkillPowerOther[iLevel];
}

// The amount is kept twice: as a float that Update() drains by fractions, and as the whole number
// in POINT_STAMINA that readers see. Both must start from the same value.
void CPythonPlayer::StartStaminaConsume(uint32_t dwConsumePerSec, uint32_t dwCurrentStamina)
{
	m_isConsumingStamina    = 1;
	m_fStaminaConsumePerSec = float(dwConsumePerSec);
	m_fStamina              = float(dwCurrentStamina);
	m_alPoint[POINT_STAMINA] = int32_t(dwCurrentStamina);
}

// The given amount replaces whatever the client had counted down to, which ends any drift between
// the two.
void CPythonPlayer::StopStaminaConsume(uint32_t dwCurrentStamina)
{
	m_isConsumingStamina    = 0;
	m_fStaminaConsumePerSec = 0.0f;
	m_fStamina              = float(dwCurrentStamina);
	m_alPoint[POINT_STAMINA] = int32_t(dwCurrentStamina);
}

void CPythonPlayer::SetMobileFlag(uint32_t dwFlag)
{
	m_dwMobileFlag = dwFlag;
	__NotifyGameWindow("RefreshMobile", "()");
}

void CPythonPlayer::LockMovement()
{
	// Update() works on the reserved action and the auto-attack target every frame, so both are
	// dropped along with setting the lock.
	__ClearReservedAction();
	__ClearAutoAttackTargetActorID();
	m_dwMovementLock = 1;
}

// ---- item cells ------------------------------------------------------------------------------

bool CPythonPlayer::IsValidItemPosition(const SItemPos& c_rkPos)
{
	// The valid range depends on the window, and an unknown window has no valid cell. Equipment
	// cells index the inventory array, so EQUIPMENT_SLOT_END must not exceed INVENTORY_SLOT_COUNT.
	switch (c_rkPos.window_type)
	{
		case WINDOW_INVENTORY:    return c_rkPos.cell < INVENTORY_SLOT_COUNT;
		case WINDOW_EQUIPMENT:    return c_rkPos.cell < EQUIPMENT_SLOT_END;
		case WINDOW_DRAGON_SOUL:  return c_rkPos.cell < DRAGON_SOUL_SLOT_COUNT;
		case WINDOW_CHANGE_EQUIP: return c_rkPos.cell < CHANGE_EQUIP_SLOT_COUNT;
		case WINDOW_SWITCHBOT:    return c_rkPos.cell < SWITCHBOT_SLOT_COUNT;
		default:                  return false;
	}
}

// The item setters and getters reach the cells through here, so this is where positions are
// checked; null means an invalid position. Inventory and equipment share one array and one
// numbering: the same cell number in either window is the same cell.
const SItemCell* CPythonPlayer::__GetCell(const SItemPos& c_rkPos) const
{
	if (!IsValidItemPosition(c_rkPos))
		return nullptr;
	switch (c_rkPos.window_type)
	{
		case WINDOW_INVENTORY:
		case WINDOW_EQUIPMENT:    return &m_akInventory[c_rkPos.cell];
		case WINDOW_DRAGON_SOUL:  return &m_akDragonSoul[c_rkPos.cell];
		case WINDOW_CHANGE_EQUIP: return &m_akChangeEquip[c_rkPos.cell];
		case WINDOW_SWITCHBOT:    return &m_akSwitchbot[c_rkPos.cell];
		default:                  return nullptr;
	}
}

SItemCell* CPythonPlayer::__GetCell(const SItemPos& c_rkPos)
{
	// Removing const is allowed because the object this overload is called on is not const itself.
	return const_cast<SItemCell*>(static_cast<const CPythonPlayer*>(this)->__GetCell(c_rkPos));
}

const SItemCell* CPythonPlayer::GetItemDataPtr(const SItemPos& c_rkPos) const { return __GetCell(c_rkPos); }

// Replaces a whole cell without telling the game window, unlike SetItemCount and SetItemBind. An
// invalid position is ignored.
void CPythonPlayer::SetItemData(const SItemPos& c_rkPos, const SItemCell& c_rkCell)
{
	SItemCell* pkCell = __GetCell(c_rkPos);
	if (!pkCell)
		return;
	CItemData* pkItem = nullptr;
	// A vnum of 0 empties the cell and needs no lookup. Any other vnum must be known to the item
	// manager; if it is not, or there is no manager, the old contents stay.
	if (c_rkCell.vnum && !(CItemManager::IsInstance() && CItemManager::Instance().GetItemDataPointer(c_rkCell.vnum, &pkItem)))
	{
		TraceError("CPythonPlayer::SetItemData(window_type : %d, dwSlotIndex=%d, itemIndex=%d) - Failed to item data\n",
		           int(c_rkPos.window_type), int(c_rkPos.cell), int(c_rkCell.vnum));
		return;
	}
	std::memcpy(static_cast<void*>(pkCell), &c_rkCell, sizeof(SItemCell));
}

void CPythonPlayer::SetItemCount(const SItemPos& c_rkPos, uint8_t byCount)
{
	if (SItemCell* pkCell = __GetCell(c_rkPos))
	{
		// Only the number changes: a count of 0 does not empty the cell, whose vnum remains.
		pkCell->count = byCount;
		__NotifyGameWindow("RefreshInventory", "()");
	}
}

void CPythonPlayer::SetItemBind(const SItemPos& c_rkPos, uint32_t dwBind)
{
	if (SItemCell* pkCell = __GetCell(c_rkPos))
	{
		pkCell->bind = dwBind;
		__NotifyGameWindow("RefreshInventory", "()");
	}
}

uint32_t CPythonPlayer::GetItemBind(const SItemPos& c_rkPos) const
{
	const SItemCell* c_pkCell = __GetCell(c_rkPos);
	return c_pkCell ? c_pkCell->bind : 0;
}

// An index of 3 or more is ignored, as is an invalid position. The game window is not told, so a
// refresh has to come from elsewhere.
void CPythonPlayer::SetItemRuvakSocket(const SItemPos& c_rkPos, uint32_t dwIndex, int32_t lValue)
{
	SItemCell* pkCell = __GetCell(c_rkPos);
	if (pkCell && dwIndex < 3)
		pkCell->alSockets[dwIndex] = lValue;
}

void CPythonPlayer::SetItemRuvakSocketEx(const SItemPos& c_rkPos, uint32_t dwIndex, int32_t lValue)
{
	SItemCell* pkCell = __GetCell(c_rkPos);
	if (pkCell && dwIndex < 3)
		pkCell->alSocketsEx[dwIndex] = lValue;
}

void CPythonPlayer::SetItemAttribute(const SItemPos& c_rkPos, uint32_t dwIndex, uint8_t byType, int16_t sValue)
{
	SItemCell* pkCell = __GetCell(c_rkPos);
	if (pkCell && dwIndex < 7)
	{
		pkCell->aAttr[dwIndex].bType  = byType;
		pkCell->aAttr[dwIndex].sValue = sValue;
	}
}

void CPythonPlayer::SetItemChangeLookVnum(const SItemPos& c_rkPos, uint32_t dwVnum)
{
	if (SItemCell* pkCell = __GetCell(c_rkPos))
	{
		pkCell->dwChangeLookVnum = dwVnum;
		__NotifyGameWindow("RefreshInventory", "()");
	}
}

void CPythonPlayer::SetItemBlood(const SItemPos& c_rkPos, uint32_t dwIndex, uint8_t byType, int32_t lValue)
{
	SItemCell* pkCell = __GetCell(c_rkPos);
	if (pkCell && dwIndex < 2)
	{
		pkCell->aBlood[dwIndex].bType  = byType;
		pkCell->aBlood[dwIndex].lValue = lValue;
	}
}

// 0 means an empty cell as well as an invalid position.
uint32_t CPythonPlayer::GetItemIndex(const SItemPos& c_rkPos) const
{
	const SItemCell* c_pkCell = __GetCell(c_rkPos);
	return c_pkCell ? c_pkCell->vnum : 0;
}

uint32_t CPythonPlayer::GetItemFlags(const SItemPos& c_rkPos) const
{
	const SItemCell* c_pkCell = __GetCell(c_rkPos);
	return c_pkCell ? c_pkCell->flags : 0;
}

uint32_t CPythonPlayer::GetItemCount(const SItemPos& c_rkPos) const
{
	const SItemCell* c_pkCell = __GetCell(c_rkPos);
	return c_pkCell ? c_pkCell->count : 0;
}

int32_t CPythonPlayer::GetItemRuvakSocket(const SItemPos& c_rkPos, uint32_t dwIndex) const
{
	const SItemCell* c_pkCell = __GetCell(c_rkPos);
	return c_pkCell && dwIndex < 3 ? c_pkCell->alSockets[dwIndex] : 0;
}

int32_t CPythonPlayer::GetItemRuvakSocketEx(const SItemPos& c_rkPos, uint32_t dwIndex) const
{
	const SItemCell* c_pkCell = __GetCell(c_rkPos);
	return c_pkCell && dwIndex < 3 ? c_pkCell->alSocketsEx[dwIndex] : 0;
}

// True for a weapon or armour lying in cells EQUIPMENT_SLOT_START to 301 of the shared array,
// through either window name. Other item types in those cells give false, as does an item the
// manager does not know.
bool CPythonPlayer::IsEquipItem(const SItemPos& c_rkPos) const
{
	if ((c_rkPos.window_type != WINDOW_INVENTORY && c_rkPos.window_type != WINDOW_EQUIPMENT) || c_rkPos.cell < EQUIPMENT_SLOT_START ||
	    c_rkPos.cell > 301)
		return false;
	const uint32_t c_dwVnum = GetItemIndex(c_rkPos);
	if (!c_dwVnum)
		return false;
	CItemData* pkItem = nullptr;
	if (!CItemManager::IsInstance() || !CItemManager::Instance().GetItemDataPointer(c_dwVnum, &pkItem))
	{
		Tracef("Failed to find ItemData - CPythonPlayer::IsEquipItem(window_type=%d, iSlotindex=%d)\n", int(c_rkPos.window_type), int(c_rkPos.cell));
		return false;
	}
	return pkItem->GetType() == ITEM_TYPE_WEAPON || pkItem->GetType() == ITEM_TYPE_ARMOR;
}

// Adds up the stack counts, not the cells: stacks of 200 and 50 give 250. Worn items are included,
// since they lie in the same array; the dragon soul, change-equip and switchbot cells are not.
uint32_t CPythonPlayer::GetItemCountByVnum(uint32_t dwVnum) const
{
	uint32_t dwCount = 0;
	for (const SItemCell& c_rk : m_akInventory)
		if (c_rk.vnum == dwVnum)
			dwCount += c_rk.count;
	return dwCount;
}

void CPythonPlayer::MoveItemData(uint16_t wSrcCell, uint16_t wDstCell)
{
	const SItemPos c_kSrc(WINDOW_INVENTORY, wSrcCell), c_kDst(WINDOW_INVENTORY, wDstCell);
	const SItemCell* c_pkSrc = __GetCell(c_kSrc);
	const SItemCell* c_pkDst = __GetCell(c_kDst);
	if (!c_pkSrc || !c_pkDst)
		return;
	// Both cells are copied before either is written, because the pointers lead into the array
	// that SetItemData changes. With an empty target this is a move, otherwise an exchange; stacks
	// are not merged.
	const SItemCell c_kSrcCopy = *c_pkSrc, c_kDstCopy = *c_pkDst;
	SetItemData(c_kDst, c_kSrcCopy);
	SetItemData(c_kSrc, c_kDstCopy);
}

// ---- quick slots -----------------------------------------------------------------------------

void CPythonPlayer::SetQuickSlot(uint32_t dwGlobalSlot, uint8_t byType, uint16_t wPosition)
{
	// Changes the local slot only and sends nothing; the Request methods are the ones that talk to
	// the server.
	if (dwGlobalSlot >= QUICKSLOT_MAX_NUM)
		return;
	m_akQuickSlot[dwGlobalSlot].Type     = byType;
	m_akQuickSlot[dwGlobalSlot].Position = wPosition;
}

void CPythonPlayer::DelQuickSlot(uint32_t dwGlobalSlot)
{
	if (dwGlobalSlot < QUICKSLOT_MAX_NUM)
		m_akQuickSlot[dwGlobalSlot] = SQuickSlot();
}

void CPythonPlayer::MoveQuickSlot(uint32_t dwSrcSlot, uint32_t dwDstSlot)
{
	if (dwSrcSlot >= QUICKSLOT_MAX_NUM || dwDstSlot >= QUICKSLOT_MAX_NUM)
		return;
	// An exchange, so moving onto an empty slot leaves the source empty and moving onto a used one
	// loses nothing.
	std::swap(m_akQuickSlot[dwSrcSlot], m_akQuickSlot[dwDstSlot]);
}

const CPythonPlayer::SQuickSlot& CPythonPlayer::GetGlobalQuickSlot(uint32_t dwGlobalSlot) const
{
	return dwGlobalSlot < QUICKSLOT_MAX_NUM ? m_akQuickSlot[dwGlobalSlot] : c_kEmptyQuickSlot;
}

const CPythonPlayer::SQuickSlot& CPythonPlayer::GetLocalQuickSlot(uint32_t dwLocalSlot) const
{
	return GetGlobalQuickSlot(__LocalToGlobalQuickSlot(dwLocalSlot));
}

void CPythonPlayer::SetQuickPageIndex(int iPage)
{
	// Pages wrap around: with N pages, -1 becomes N - 1 and N becomes 0. The mask works as a
	// remainder only while the page count is a power of two.
	if (iPage < 0)
		iPage += QUICKSLOT_PAGE_COUNT;
	else if (iPage >= QUICKSLOT_PAGE_COUNT)
		iPage &= QUICKSLOT_PAGE_COUNT - 1;
	// Still negative after one page count was added, for example -N - 1, which is now -1; masking
	// that gives N - 1.
	if (iPage < 0)	// far below: still a page
		iPage &= QUICKSLOT_PAGE_COUNT - 1;
	m_dwQuickPage = uint32_t(iPage);
	__NotifyGameWindow("RefreshInventory", "()");
}

void CPythonPlayer::RequestAddLocalQuickSlot(uint32_t dwLocalSlot, uint8_t byType, uint16_t wPosition)
{
	if (dwLocalSlot >= QUICKSLOT_MAX_LINE)
		return;
	// The slot on the visible page is turned into its number across all pages before sending. The
	// local array is left as it was.
	if (IAbstractGameStream* pkNet = __Net())
		pkNet->SendQuickSlotAddPacket(uint8_t(__LocalToGlobalQuickSlot(dwLocalSlot)), byType, wPosition);
}

// Takes the first free slot of the visible page only; if that page is full, nothing is sent and
// the caller is not told.
void CPythonPlayer::RequestAddToEmptyLocalQuickSlot(uint8_t byType, uint16_t wPosition)
{
	for (uint32_t i = 0; i < QUICKSLOT_MAX_LINE; ++i)
		if (GetLocalQuickSlot(i).Type == SLOT_TYPE_NONE)
		{
			RequestAddLocalQuickSlot(i, byType, wPosition);
			return;
		}
}

void CPythonPlayer::RequestMoveGlobalQuickSlotToLocalQuickSlot(uint32_t dwGlobalSlot, uint32_t dwLocalSlot)
{
	if (IAbstractGameStream* pkNet = __Net())
		pkNet->SendQuickSlotSwapPacket(uint8_t(dwGlobalSlot), uint8_t(__LocalToGlobalQuickSlot(dwLocalSlot)));
}

void CPythonPlayer::RequestDeleteGlobalQuickSlot(int iGlobalSlot)
{
	if (iGlobalSlot < 0 || iGlobalSlot >= QUICKSLOT_PAGE_COUNT * QUICKSLOT_MAX_LINE)
		return;
	const uint32_t dwGlobalSlot = uint32_t(iGlobalSlot);
	IAbstractGameStream* pkNet = __Net();
	// Deletion is requested only during the game phase; at other times the call is silently
	// dropped.
	if (!pkNet || !pkNet->IsGamePhase())
		return;
	if (!pkNet->SendQuickSlotDelPacket(uint16_t(dwGlobalSlot)))
		TraceError("SendQuickSlotDelPacket Error");
}

// Goes through every page, not just the visible one, and asks for the deletion of each matching
// slot, since the same item or skill may sit in several. It does not empty the slots itself.
void CPythonPlayer::RemoveQuickSlotByValue(uint8_t byType, uint16_t wPosition)
{
	IAbstractGameStream* pkNet = __Net();
	for (uint32_t i = 0; i < QUICKSLOT_MAX_NUM; ++i)
		if (m_akQuickSlot[i].Type == byType && m_akQuickSlot[i].Position == wPosition && pkNet)
			pkNet->SendQuickSlotDelPacket(uint16_t(i));
}

bool CPythonPlayer::GetLocalQuickSlotData(int iLocalSlot, int* piType, int* piPosition)
{
	// A local slot out of range reads as the empty slot, so the outputs are still written and the
	// result is false. Either output pointer may be null.
	const SQuickSlot& c_rk = iLocalSlot >= 0 && iLocalSlot < QUICKSLOT_MAX_LINE ? GetLocalQuickSlot(uint32_t(iLocalSlot)) : c_kEmptyQuickSlot;
	if (piType)
		*piType = c_rk.Type;
	if (piPosition)
		*piPosition = c_rk.Position;
	return c_rk.Type != SLOT_TYPE_NONE;
}

// ---- skill slots -----------------------------------------------------------------------------

void CPythonPlayer::SetSkill(uint32_t dwSlot, uint32_t dwSkillIndex)
{
	if (dwSlot >= SKILL_SLOT_COUNT)
		return;
	// The slot and the reverse map are written together: SetSkillLevel and GetSkillSlotIndex know
	// a skill only through the map.
	m_akSkillSlot[dwSlot].dwSkillIndex = dwSkillIndex;
	m_kMap_dwSkillIndexToSlot[dwSkillIndex] = dwSlot;
}

// Takes the level counted through all grades, stores the level within the grade, and sets the
// percentages from the full level. A skill that SetSkill has not placed is ignored.
void CPythonPlayer::SetSkillLevel(uint32_t dwSkillIndex, uint32_t dwGrade, int32_t iLevel)
{
	uint32_t dwSlot = 0;
	if (!GetSkillSlotIndex(dwSkillIndex, &dwSlot) || dwSlot >= SKILL_SLOT_COUNT)
		return;
	static const int32_t c_aiGradeBase[4] = {0, 19, 29, 39};
	SSkillSlot& rkSlot = m_akSkillSlot[dwSlot];
	// Level 25 in grade 1 is stored as 25 - 19 = 6, level 30 in grade 2 as 1. A grade of 4 or more
	// leaves the stored grade and level as they were, while the percentages below are still
	// updated.
	if (dwGrade < 4)
	{
		rkSlot.dwSkillGrade = dwGrade;
		rkSlot.iSkillLevel  = iLevel - c_aiGradeBase[dwGrade];
	}
	// Grade and level have already been stored at this point; only the percentages fall to 0.
	if (iLevel > 40 || iLevel < 0)
	{
		rkSlot.fcurEfficientPercentage  = 0.0f;
		rkSlot.fnextEfficientPercentage = 0.0f;
		Tracef("CPythonPlayer::SetSkillLevel(SlotIndex=%d, SkillLevel=%d)", int(dwSlot), int(iLevel));
		return;
	}
	// The percentages are fractions: level 25 gives 0.60 with 0.63 next on the second table, 0.63
	// and 0.66 on the Vesk one.
	rkSlot.fcurEfficientPercentage  = float(GetSkillPowerByLevel(iLevel)) / 100.0f;
	rkSlot.fnextEfficientPercentage = float(GetSkillPowerByLevel(iLevel + 1)) / 100.0f;
}

void CPythonPlayer::SetSkillSlotLevel(uint32_t dwSlot, uint32_t dwGrade, int32_t iLevel)
{
	if (dwSlot >= SKILL_SLOT_COUNT)
		return;
	// Addresses the slot directly and stores the level as given: no grade base is taken off and
	// the percentages stay unchanged, in contrast to SetSkillLevel.
	m_akSkillSlot[dwSlot].dwSkillGrade = dwGrade;
	m_akSkillSlot[dwSlot].iSkillLevel  = iLevel;
}

// False means the skill has no slot, and the output is then untouched. Pass null to ask only
// whether it has one.
bool CPythonPlayer::GetSkillSlotIndex(uint32_t dwSkillIndex, uint32_t* pdwSlot) const
{
	auto it = m_kMap_dwSkillIndexToSlot.find(dwSkillIndex);
	if (it == m_kMap_dwSkillIndexToSlot.end())
		return false;
	if (pdwSlot)
		*pdwSlot = it->second;
	return true;
}

uint32_t CPythonPlayer::__GetSkillIndex(uint32_t dwSlot) const { return dwSlot < SKILL_SLOT_COUNT ? m_akSkillSlot[dwSlot].dwSkillIndex : 0; }
uint32_t CPythonPlayer::__GetSkillGrade(uint32_t dwSlot) const { return dwSlot < SKILL_SLOT_COUNT ? m_akSkillSlot[dwSlot].dwSkillGrade : 0; }
int32_t  CPythonPlayer::__GetSkillLevel(uint32_t dwSlot) const { return dwSlot < SKILL_SLOT_COUNT ? m_akSkillSlot[dwSlot].iSkillLevel : 0; }
bool     CPythonPlayer::__IsSkillActive(uint32_t dwSlot) const { return dwSlot < SKILL_SLOT_COUNT && m_akSkillSlot[dwSlot].isActive; }

float CPythonPlayer::GetSkillCurrentEfficientPercentage(uint32_t dwSlot) const
{
	return dwSlot < SKILL_SLOT_COUNT ? m_akSkillSlot[dwSlot].fcurEfficientPercentage : 0.0f;
}

float CPythonPlayer::GetSkillNextEfficientPercentage(uint32_t dwSlot) const
{
	return dwSlot < SKILL_SLOT_COUNT ? m_akSkillSlot[dwSlot].fnextEfficientPercentage : 0.0f;
}

float CPythonPlayer::GetSkillRemainingCoolTime(int iSlot)
{
	if (iSlot < 0 || !IsSkillCoolTime(uint32_t(iSlot)))
		return 0.0f;
	float fLength = 0.0f, fElapsed = 0.0f;
	GetSkillCoolTime(uint32_t(iSlot), &fLength, &fElapsed);
	// A length of 10 with 4 elapsed leaves 6; an elapsed time past the length gives 0, never a
	// negative rest.
	return fLength > fElapsed ? fLength - fElapsed : 0.0f;
}

// With bAll every skill leaves the index map; otherwise only those whose data says they are active
// skills. A skill without data, or any skill while no skill table exists, then stays in the map.
// The slots themselves are reset in both cases.
void CPythonPlayer::__ClearSkillSlots(bool bAll)
{
	for (auto it = m_kMap_dwSkillIndexToSlot.begin(); it != m_kMap_dwSkillIndexToSlot.end();)
	{
		const CPythonSkill::SSkillData* c_pkData = nullptr;
		const bool c_bJob = CPythonSkill::IsInstance() && CPythonSkill::Instance().GetSkillData(it->first, &c_pkData) &&
		                    c_pkData->byType == CPythonSkill::SKILL_TYPE_ACTIVE;
		if (bAll || c_bJob)
			it = m_kMap_dwSkillIndexToSlot.erase(it);
		else
			++it;
	}
	for (SSkillSlot& rk : m_akSkillSlot)
	{
		rk = SSkillSlot();
		// Equals the power of level 1, 5 percent in both tables, which is what comes next for a
		// skill at level 0.
		rk.fnextEfficientPercentage = 0.05f;
	}
	__NotifyGameWindow("BINARY_CheckGameButton", "()");
}

void CPythonPlayer::ClearSkillDict()
{
	// Only the way from skill to slot is dropped; the slots keep their contents. Until SetSkill is
	// called again, SetSkillLevel finds nothing and returns.
	m_kMap_dwSkillIndexToSlot.clear();
	m_isOpenPrivateShop     = 0;
	m_isConsumingStamina    = 0;
	m_fStamina              = 0.0f;
	m_fStaminaConsumePerSec = 0.0f;
	m_dwMobileFlag          = 0;
	__ClearAutoAttackTargetActorID();
}

// ---- the per-frame update -------------------------------------------------------------------

void CPythonPlayer::Update()
{
	ProfileScope kZone("Player::Update");
	__ProcessReservedAction();

	// A movement by direction keys that is waiting for a push to end: while the character is
	// pushed the flag stays, and afterwards the held keys are applied again. The flag is cleared
	// before that call, so whatever the call sets is kept.
	if (m_isDirMoving)
	{
		CInstanceBase* pkMain = GetMainInstancePtr();
		if (!pkMain)
			m_isDirMoving = 0;
		else if (!pkMain->IsPushed())
		{
			m_isDirMoving = 0;
			NEW_SetMultiKeyState(m_isLeft, m_isRight, m_isUp, m_isDown);
		}
	}

	CPythonPlayerEventHandler::GetSingleton().SendSyncPositions();

	if (m_dwGuideArrowOn)
		if (CInstanceBase* pkMain = GetMainInstancePtr())
		{
			SVector3 kPosition;
			pkMain->GetPixelPosition(&kPosition);
			// The distance is the sum of both axes, not the straight line: 6000 and 5000 make
			// 11000, so the arrow stays on although the direct way is about 7810. Below 10000 it
			// goes off; until then it is shown again after more than 20 seconds.
			const float c_fManhattan = std::fabs(kPosition.x - float(m_lGuideTargetX)) + std::fabs(kPosition.y - float(m_lGuideTargetY));
			if (c_fManhattan < 10000.0f)
				m_dwGuideArrowOn = 0;
			else if (int32_t(ElapsedMSec() - m_dwLastGuideArrowTime) > 20000)
				__ShowGuideArrow();
		}

	if (m_isConsumingStamina)
	{
		// The float keeps what one frame drains: at 30 per second a frame of 0.02 s takes 0.6, so
		// 100 becomes 99.4 and the point shows 99. Draining the whole number itself would lose
		// such fractions.
		const float c_fElapsed = CTimer::IsInstance() ? CTimer::Instance().GetElapsedSecond() : 0.0f;
		m_fStamina -= c_fElapsed * m_fStaminaConsumePerSec;
		// Converting an infinite or NaN float to an integer is undefined, so those become 0.
		m_alPoint[POINT_STAMINA] = std::isfinite(m_fStamina) ? int32_t(m_fStamina) : 0;
		__NotifyGameWindow("RefreshStamina", "()");
	}

	__UpdateAutoAttack();
	__CheckGuildArea();
}

void CPythonPlayer::__CheckGuildArea()
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain)
		return;
	SVector3 kPosition;
	pkMain->GetPixelPosition(&kPosition);
	// -1 stands for no guild area, and also for no background to ask.
	const int32_t c_iID = IBackground::IsInstance() ? IBackground::Instance().GetGuildAreaID(kPosition.x, kPosition.y) : -1;
	// The window is told of changes only, not every frame. Walking straight from one area into
	// another sends a single enter notice, without an exit before it.
	if (c_iID == m_iGuildAreaID)
		return;
	if (c_iID == -1)
		__NotifyGameWindow("BINARY_Guild_ExitGuildArea", "(i)", -1);
	else
		__NotifyGameWindow("BINARY_Guild_EnterGuildArea", "(i)", int(c_iID));
	m_iGuildAreaID = c_iID;
}

void CPythonPlayer::SetGuideTarget(int32_t lX, int32_t lY)
{
	m_lGuideTargetX  = lX;
	m_lGuideTargetY  = lY;
	// Shown at once instead of waiting for the interval; a target that is already near is switched
	// off by the next Update().
	m_dwGuideArrowOn = 1;
	__ShowGuideArrow();
}

// The compass at the main character, turned towards the guide target: the angle between the two
// pixel positions as the characters turn towards a point, shown at the character's height.
void CPythonPlayer::__ShowGuideArrow()
{
	// Stamped before the checks, so an attempt that shows nothing also counts and Update() waits
	// the full interval before the next.
	m_dwLastGuideArrowTime = ElapsedMSec();
	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain || !CEffectManager::IsInstance())
		return;
	SVector3 kPixel;
	pkMain->GetPixelPosition(&kPixel);
	const float c_fAngle    = GetDegreeBetweenPoints(kPixel, SVector3(float(m_lGuideTargetX), float(m_lGuideTargetY), 0.0f));
	// Mirrors the angle and turns it by half a circle: 0 becomes 180, 90 stays 90, 200 becomes
	// 340. Starting from 540 keeps the value positive for angles up to 360, since fmod keeps the
	// sign of its first argument.
	const float c_fRotation = std::fmod(540.0f - c_fAngle, 360.0f);
	static const char c_szCompassEffect[] = "d:/vesk work/effect/etc/compass/appear_middle.mse";
	CEffectManager& rkEffects = CEffectManager::Instance();
	rkEffects.RegisterEffect(c_szCompassEffect);
	// Effects are placed with y negated against the pixel position, here as in __ShowPickedEffect.
	rkEffects.CreateEffectByName(c_szCompassEffect, SVector3(kPixel.x, -kPixel.y, kPixel.z), SVector3(0.0f, 0.0f, c_fRotation));
}

// ---- the interface's view --------------------------------------------------------------------

uint32_t CPythonPlayer::GetItemIndex(int iWindow, int iCell)
{
	// The range is checked before narrowing; otherwise window 256 would turn into window 0 and
	// cell 65536 into cell 0.
	return iWindow >= 0 && iWindow < 256 && iCell >= 0 && iCell < 65536 ? GetItemIndex(SItemPos(uint8_t(iWindow), uint16_t(iCell))) : 0;
}

uint32_t CPythonPlayer::GetItemCount(int iWindow, int iCell)
{
	return iWindow >= 0 && iWindow < 256 && iCell >= 0 && iCell < 65536 ? GetItemCount(SItemPos(uint8_t(iWindow), uint16_t(iCell))) : 0;
}

int32_t CPythonPlayer::GetItemRuvakSocket(int iWindow, int iCell, int iSocket)
{
	// A negative socket must be stopped before the unsigned cast; the upper bound is left to the
	// other overload.
	if (iWindow < 0 || iWindow >= 256 || iCell < 0 || iCell >= 65536 || iSocket < 0)
		return 0;
	return GetItemRuvakSocket(SItemPos(uint8_t(iWindow), uint16_t(iCell)), uint32_t(iSocket));
}

float CPythonPlayer::GetCharacterDistance(uint32_t dwVID)
{
	CInstanceBase* pkMain = GetMainInstancePtr();
	CInstanceBase* pkOther = CPythonCharacterManager::IsInstance() ? CPythonCharacterManager::Instance().GetInstancePtr(dwVID) : nullptr;
	// -1 marks a missing character on either side, which a caller must test before comparing the
	// result with a range.
	if (!pkMain || !pkOther)
		return -1.0f;
	return pkMain->GetGroundDistanceTo(*pkOther);
}

void CPythonPlayer::NotifyDeletingCharacterInstance(uint32_t dwVID)
{
	NotifyMainCharacterRemoved(dwVID);
}

// The manager tells this after the VID has left its map: the target goes without a look at the
// instance, so a faded or far-gone target is cleared and the server hears "target 0".
void CPythonPlayer::NotifyCharacterDead(uint32_t dwVID)
{
	NotifyTargetRemoved(dwVID);
}

// ---- the camera button and the ground click ---------------------------------------------------

void CPythonPlayer::OnCameraRotationButton(int iState)
{
	// State 1 starts a drag and state 0 ends it; other values do nothing. A press and release that
	// did not turn the camera counts as a click on a character.
	CCamera* pkCamera = GetCurrentCamera();
	if (!pkCamera)
		return;
	IAbstractApplication* pkApp = GetApplication();
	const bool c_bMapReady = pkApp && pkApp->IsMapReady();

	if (iState == 1)
	{
		// The drag is fed client pixels (the application's mouse moves): it starts from the
		// pointer in client pixels too, not from its UI position, which differs whenever the
		// interface is drawn at another size than the window.
		int32_t iX = 0, iY = 0;
		if (UI::CWindowManager::IsInstance())
			UI::CWindowManager::Instance().GetMouseClientPosition(iX, iY);
		// Begun even when the map is not ready, and likewise ended before that check on release,
		// so the camera's drag state does not depend on the map.
		pkCamera->BeginDrag(iX, iY);
		if (!c_bMapReady)
			return;
		pkApp->SetCursorShape(CURSOR_SHAPE_CAMERA_ROTATE);
		if (IsSystemCursor(*pkApp))
			pkApp->SetCursorVisible(0, true);
	}
	else if (iState == 0)
	{
		const bool c_bDragged = pkCamera->EndDrag();
		if (!c_bMapReady)
			return;
		pkApp->SetCursorShape(CURSOR_SHAPE_NORMAL);
		if (IsSystemCursor(*pkApp))
			pkApp->SetCursorVisible(1, false);
		if (c_bDragged || !CPythonCharacterManager::IsInstance())
			return;
		// A click without turning the camera: the character under the cursor.
		uint32_t dwVID = 0;
		if (CPythonCharacterManager::Instance().GetPickedVID(&dwVID))
		{
			SetClickedTarget(dwVID);
			SetPCTargetBoard(dwVID);
		}
	}
}

// Ends a drag without treating it as a click: the result of EndDrag() is ignored and no target is
// picked. The normal cursor comes back even if no camera exists or the map is not ready.
void CPythonPlayer::ResetCameraRotation()
{
	if (CCamera* pkCamera = GetCurrentCamera())
		pkCamera->EndDrag();
	IAbstractApplication* pkApp = GetApplication();
	if (!pkApp)
		return;
	pkApp->SetCursorShape(CURSOR_SHAPE_NORMAL);
	if (IsSystemCursor(*pkApp))
		pkApp->SetCursorVisible(1, false);
}

bool CPythonPlayer::RegisterEffect(uint32_t eEft, const char* c_szFileName, bool bCache)
{
	// The pick effect is the only one kept here; any other kind is logged and refused.
	if (eEft != EFFECT_PICK)
	{
		TraceError("CPythonPlayer::RegisterEffect(eEft=%d, szFileName=%s", int(eEft), c_szFileName ? c_szFileName : "");
		return false;
	}
	if (!c_szFileName || !CEffectManager::IsInstance())
		return false;
	uint32_t dwID = 0;
	if (!CEffectManager::Instance().RegisterEffectWithID(c_szFileName, &dwID, bCache))
		return false;
	// Stored only after a successful registration, so a failed one leaves the previous effect in
	// use.
	m_dwPickEffectID = dwID;
	return true;
}

bool CPythonPlayer::__GetPickedItemID(uint32_t* pdwItemID) const
{
	uint32_t dwItemID = 0;
	// On failure the output is left untouched; null asks only whether an item is under the cursor.
	if (!CPythonItem::IsInstance() || !CPythonItem::Instance().GetPickedItemID(&dwItemID))
		return false;
	if (pdwItemID)
		*pdwItemID = dwItemID;
	return true;
}

bool CPythonPlayer::__OnClickGround(CInstanceBase& rkInstance, const SVector3& c_rkPixelPosition)
{
	SVector3 kMain;
	rkInstance.GetPixelPosition(&kMain);
	const float c_fX = c_rkPixelPosition.x - kMain.x, c_fY = c_rkPixelPosition.y - kMain.y;
	// Distance on the ground, height ignored. Written as a negated >= so that a NaN position, for
	// which every comparison is false, is refused as well as a click too close to the character.
	if (!(std::sqrt(c_fX * c_fX + c_fY * c_fY) >= m_fMinClickDistance))
		return false;
	if (!rkInstance.GoToDestPosition(c_rkPixelPosition))
		return false;
	// Reached only when the character accepted the destination, so a refused click shows no mark
	// on the ground.
	__ShowPickedEffect(c_rkPixelPosition);
	return true;
}

uint32_t CPythonPlayer::__ShowPickedEffect(const SVector3& c_rkPixelPosition)
{
	// An effect ID of 0 means none has been registered; the same 0 is returned when nothing could
	// be shown.
	if (!m_dwPickEffectID || !CEffectManager::IsInstance())
		return 0;
	return CEffectManager::Instance().CreateEffect(m_dwPickEffectID, SVector3(c_rkPixelPosition.x, -c_rkPixelPosition.y, c_rkPixelPosition.z),
	                                               SVector3(0.0f, 0.0f, 1.0f));
}
