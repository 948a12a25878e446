#pragma once
// The local player: everything the client knows of the player's own character. Its points, the
// cells of its five item windows, 36 quick slots and 255 skill slots, the mode flags, stamina,
// the guide arrow and the guild area (PythonPlayer.cpp); the keyboard and mouse input that moves
// and fights (PythonPlayerInput.cpp); skill use and cool-downs (PythonPlayerSkill.cpp); the
// target, the party table and the PK rules (PythonPlayerTarget.cpp). The actor events of the
// main character come back through CPythonPlayerEventHandler (PythonPlayerEventHandler.h).
//
// It is the interface's player (IAbstractPlayer) too. Requests go out through the game stream
// (IAbstractGameStream); notifications go to the game window object (player.SetGameWindow) and
// to the game stream's handler object. Characters are kept by VID and looked up again at every
// use, never held by pointer across frames. Main thread only.
#include "base/Singleton.h"
#include "graphics/GraphicMath.h"
#include "net/AbstractGameStream.h"
#include "script/PythonUtils.h"
#include "ui/AbstractPlayer.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class CInstanceBase;
class CItemData;

// An item position: window type and cell.
struct SItemPos
{
	uint8_t  window_type = 0;
	uint16_t cell        = 0;
	SItemPos() = default;
	SItemPos(uint8_t byWindow, uint16_t wCell) : window_type(byWindow), cell(wCell) {}
};

#pragma pack(push, 1)
// One item cell as the set-item record carries it (76 bytes, copied whole).
struct SItemCell
{
	struct SAttribute { uint8_t bType; int16_t sValue; };
	struct SBlood     { uint8_t bType; int32_t lValue; };

	uint32_t   vnum;
	uint8_t    count;
	uint32_t   bind;
	uint32_t   flags;
	uint32_t   reserved;
	int32_t    alSockets[3];
	int32_t    alSocketsEx[3];
	SAttribute aAttr[7];
	uint32_t   dwChangeLookVnum;
	SBlood     aBlood[2];
};
#pragma pack(pop)
static_assert(sizeof(SItemCell) == 76, "the set-item record's cell is 76 bytes");

// The cell's sockets by value: the record is packed, so no reference into its arrays is aligned.
inline std::array<int32_t, 3> SocketsOf(const SItemCell& c_rkCell)
{
	return {c_rkCell.alSockets[0], c_rkCell.alSockets[1], c_rkCell.alSockets[2]};
}

class CPythonPlayer : public CSingleton<CPythonPlayer>, public IAbstractPlayer
{
public:
	using CSingleton<CPythonPlayer>::Instance;
	using CSingleton<CPythonPlayer>::InstancePtr;
	using CSingleton<CPythonPlayer>::IsInstance;
	using CSingleton<CPythonPlayer>::GetSingleton;

	enum
	{
		EFFECT_PICK = 0,	// the ground-click effect: the one slot of the player's effect table

		POINT_MAX_NUM          = 255,
		SKILL_SLOT_COUNT       = 255,
		QUICKSLOT_MAX_NUM      = 36,
		QUICKSLOT_MAX_LINE     = 8,
		QUICKSLOT_PAGE_COUNT   = 4,

		WINDOW_RESERVED        = 0,
		WINDOW_INVENTORY       = 1,
		WINDOW_EQUIPMENT       = 2,
		WINDOW_SAFEBOX         = 3,
		WINDOW_MALL            = 4,
		WINDOW_DRAGON_SOUL     = 5,
		WINDOW_CHANGE_EQUIP    = 6,
		WINDOW_SWITCHBOT       = 8,

		INVENTORY_SLOT_COUNT   = 348,
		EQUIPMENT_SLOT_START   = 270,
		EQUIPMENT_SLOT_END     = 314,	// one past the last equipment cell
		DRAGON_SOUL_SLOT_COUNT = 960,
		CHANGE_EQUIP_SLOT_COUNT = 300,
		SWITCHBOT_SLOT_COUNT   = 5,
		ARROW_CELL             = 279,
		GLOVE_CELL             = 274,	// the cell the attack rules test (vnums 50201..50204)

		SLOT_TYPE_NONE         = 0,
		SLOT_TYPE_INVENTORY    = 1,
		SLOT_TYPE_SKILL        = 2,
		SLOT_TYPE_EMOTION      = 3,

		SKILL_GRADE_NORMAL         = 0,
		SKILL_GRADE_MASTER         = 1,
		SKILL_GRADE_GRAND_MASTER   = 2,
		SKILL_GRADE_PERFECT_MASTER = 3,

		SKILL_INDEX_COMBO      = 122,
		SKILL_INDEX_FISHING    = 123,
		SKILL_INDEX_RIDING     = 109,	// the riding skill the mounted rules test
		SKILL_INDEX_SUMMON     = 131,

		MBF_SMART  = 0, MBF_MOVE = 1, MBF_CAMERA = 2, MBF_ATTACK = 3, MBF_SKILL = 4, MBF_AUTO = 5,
		MBT_LEFT   = 0, MBT_RIGHT = 1, MBT_MIDDLE = 2, MBT_NUM = 3,
		MBS_CLICK  = 0, MBS_PRESS = 1,

		PARTY_AFFECT_SLOT_MAX_NUM = 7,
		PARTY_STATE_LEADER        = 1,

		EFFECT_TARGET_INDICATOR = 318,
	};

	// The point types this class computes or reads itself.
	enum EPoint
	{
		POINT_NONE = 0, POINT_LEVEL = 1, POINT_EXP = 3, POINT_HP = 5, POINT_SP = 7, POINT_STAMINA = 9, POINT_ELK = 11,
		POINT_ST = 12, POINT_HT = 13, POINT_DX = 14, POINT_IQ = 15, POINT_ATT_SPEED = 17, POINT_EVADE_RATE = 18,
		POINT_CASTING_SPEED = 21, POINT_ATT_MIN = 29, POINT_ATT_MAX = 30, POINT_BOW_DISTANCE = 34,
		POINT_CHEQUE = 145, POINT_EXTEND_INVEN = 146,
		POINT_WEAPON_MIN = 200, POINT_WEAPON_MAX = 201, POINT_MIN_MAGIC_WEP = 202, POINT_MAX_MAGIC_WEP = 203, POINT_HIT_RATE = 204,
	};

	enum EReservedAction
	{
		RESERVED_NONE, RESERVED_MOVE, RESERVED_PICK, RESERVED_ATTACK, RESERVED_SKILL,
	};

	struct SQuickSlot
	{
		uint8_t  Type     = 0;
		uint16_t Position = 0;
	};

	struct SSkillSlot
	{
		uint32_t dwSkillIndex         = 0;
		uint32_t dwSkillGrade         = 0;
		int32_t  iSkillLevel          = 0;
		float    fcurEfficientPercentage  = 0.0f;
		float    fnextEfficientPercentage = 0.0f;
		float    fCoolTime            = 0.0f;
		float    fLastUsedTime        = 0.0f;
		uint32_t isActive             = 0;
	};

	struct SPartyMemberInfo
	{
		uint32_t    dwVID          = 0;
		uint32_t    dwPID          = 0;
		std::string strName;
		uint8_t     byState        = 0;
		uint8_t     byHPPercentage = 0;
		int16_t     sAffects[PARTY_AFFECT_SLOT_MAX_NUM] = {};
	};

	// A transcript of the notifications the player makes (tests): the object ("window" or
	// "handler"), the method and its arguments written as "(a, b)". Every notification is noted,
	// whether the object is set or not.
	using TNotifyRecorder = std::function<void(const char* c_szObject, const char* c_szMethod, const std::string& c_rstrArgs)>;
	static void SetNotifyRecorder(TNotifyRecorder fnRecorder) { ms_fnNotifyRecorder = std::move(fnRecorder); }

	CPythonPlayer();
	~CPythonPlayer() override;

	// ---- identity, script objects, lifecycle ----
	void               Clear();	// back to a new player (the cannot-fight set stays)
	void               SetGameWindow(PyObject* poWindow) { m_kGameWindow.Set(poWindow); }	// held until replaced
	PyObject*          GetGameWindow() const             { return m_kGameWindow.Get(); }
	void               SetName(const char* c_szName);
	const std::string& GetName() const                   { return m_strName; }
	void               SetRace(uint32_t dwRace)          { m_dwRace = dwRace; }
	uint32_t           GetRace() const                   { return m_dwRace; }
	// Stores the VID; unless camera mode is on, the main instance (when it exists) gets the
	// player's event handler. The character manager's main instance follows the VID.
	void               SetMainCharacterIndex(uint32_t dwVID);
	uint32_t           GetMainCharacterIndex() override  { return m_dwMainCharacterIndex; }
	uint32_t           GetMainCharacterIndex() const     { return m_dwMainCharacterIndex; }
	bool               IsMainCharacterIndex(uint32_t dwVID) const { return dwVID == m_dwMainCharacterIndex; }
	CInstanceBase*     GetMainInstancePtr() const;		// null without one
	bool               HasMainCharacter() override       { return GetMainInstancePtr() != nullptr; }
	bool               HasMainCharacter() const          { return GetMainInstancePtr() != nullptr; }
	void               NotifyMainCharacterRemoved(uint32_t dwVID) { if (dwVID == m_dwMainCharacterIndex) m_dwMainCharacterIndex = 0; }
	// The main character's pixel position; without one, the application's world centre
	// (IAbstractApplication), or (0, 0, 0) without an application.
	void               GetMainCharacterPosition(float* x, float* y, float* z) const;
	int32_t            GetGuildID() const;				// -1 without a main instance

	// The per-frame update (the application's game update; player.Update runs it again).
	void Update();

	// ---- points ----
	void     SetStatus(uint32_t dwType, int32_t lValue);	// 0..254; others: an error line
	uint32_t GetStatus(uint32_t dwType) override;
	uint32_t GetStatus(uint32_t dwType) const;
	void     SetWeaponPower(uint32_t dwMinPower, uint32_t dwMaxPower, uint32_t dwMinMagicPower, uint32_t dwMaxMagicPower, uint32_t dwAddPower);
	void     StartStaminaConsume(uint32_t dwConsumePerSec, uint32_t dwCurrentStamina);
	void     StopStaminaConsume(uint32_t dwCurrentStamina);
	// Power in percent of a skill level 0..49 (50 and above: 0) by the service's table.
	static int  GetSkillPowerByLevel(int iLevel);

	// ---- item cells ----
	static bool      IsValidItemPosition(const SItemPos& c_rkPos);
	const SItemCell* GetItemDataPtr(const SItemPos& c_rkPos) const;	// null for a bad position
	// Stores the record (a vnum the item table lacks: an error line, nothing stored).
	void     SetItemData(const SItemPos& c_rkPos, const SItemCell& c_rkCell);
	void     SetItemCount(const SItemPos& c_rkPos, uint8_t byCount);
	void     SetItemBind(const SItemPos& c_rkPos, uint32_t dwBind);
	uint32_t GetItemBind(const SItemPos& c_rkPos) const;
	void     SetItemRuvakSocket(const SItemPos& c_rkPos, uint32_t dwIndex, int32_t lValue);
	void     SetItemRuvakSocketEx(const SItemPos& c_rkPos, uint32_t dwIndex, int32_t lValue);
	void     SetItemAttribute(const SItemPos& c_rkPos, uint32_t dwIndex, uint8_t byType, int16_t sValue);
	void     SetItemChangeLookVnum(const SItemPos& c_rkPos, uint32_t dwVnum);
	void     SetItemBlood(const SItemPos& c_rkPos, uint32_t dwIndex, uint8_t byType, int32_t lValue);
	uint32_t GetItemIndex(const SItemPos& c_rkPos) const;
	uint32_t GetItemFlags(const SItemPos& c_rkPos) const;
	uint32_t GetItemCount(const SItemPos& c_rkPos) const;
	int32_t  GetItemRuvakSocket(const SItemPos& c_rkPos, uint32_t dwIndex) const;
	int32_t  GetItemRuvakSocketEx(const SItemPos& c_rkPos, uint32_t dwIndex) const;
	bool     IsEquipItem(const SItemPos& c_rkPos) const;
	uint32_t GetItemCountByVnum(uint32_t dwVnum) const;	// over the 348 inventory cells
	// Swaps two inventory cells through SetItemData.
	void     MoveItemData(uint16_t wSrcCell, uint16_t wDstCell);

	// ---- inventory queries, item links, transmutation (PythonPlayerItem.cpp) ----
	enum
	{
		REFINE_CANT = 0, REFINE_OK = 1, REFINE_NOT_NEXT_GRADE_ITEM = 5, REFINE_CANT_REFINE_RUVAK_TO_EQUIPMENT = 6,
		REFINE_CANT_REFINE_ROD = 7,
		ATTACH_RUVAK_CANT = 0, ATTACH_RUVAK_OK = 1, ATTACH_RUVAK_NOT_MATCHABLE_ITEM = 2, ATTACH_RUVAK_NO_MATCHABLE_SOCKET = 3,
		ATTACH_RUVAK_NOT_EXIST_GOLD_SOCKET = 4, ATTACH_RUVAK_CANT_ATTACH_TO_EQUIPMENT = 5,
		DETACH_RUVAK_CANT = 0, DETACH_RUVAK_OK = 1,
		AUTO_POTION_TYPE_HP = 0, AUTO_POTION_TYPE_SP = 1, AUTO_POTION_TYPE_NUM = 2,
		TRANSMUTATION_TYPE_MOUNT = 0, TRANSMUTATION_TYPE_ITEM = 1,
		CHANGE_LOOK_ENTRY_NUM = 3, CHANGE_LOOK_EMPTY_CELL = 348,
		BELT_INVENTORY_SLOT_START = 332, BELT_INVENTORY_SLOT_COUNT = 16, BELT_CELL = 294,
		DRAGON_SOUL_REFINE_GRID_SIZE = 15,
	};
	// The answer of a check that met an item the table does not hold: the check's message.
	struct SItemCheck
	{
		int         iResult = 0;
		const char* c_szError = nullptr;	// set: the script gets this error instead of a result
	};
	struct SAutoPotionInfo
	{
		uint8_t bActivated = 0;
		int32_t alValues[3] = {0, 0, 0};
	};
	struct SChangeLookEntry
	{
		uint8_t  byWindow = 0;
		uint16_t wCell    = CHANGE_LOOK_EMPTY_CELL;
	};

	std::string GetItemLink(const SItemPos& c_rkPos) const;	// "" for an empty cell or an unknown vnum
	SItemCheck  CanRefine(uint32_t dwScrollVnum, const SItemPos& c_rkPos) const;
	SItemCheck  CanDetach(uint32_t dwScrollVnum, const SItemPos& c_rkPos) const;
	SItemCheck  CanUnlock(uint32_t dwKeyVnum, const SItemPos& c_rkPos) const;
	SItemCheck  CanAttachRuvak(uint32_t dwStoneVnum, const SItemPos& c_rkPos) const;
	uint32_t    GetISellItemPrice(const SItemPos& c_rkPos) const;	// 0 for an unknown vnum
	SItemCheck  IsValuableItem(const SItemPos& c_rkPos) const;
	SItemCheck  GetItemGrade(const SItemPos& c_rkPos) const;
	bool        IsAvailableBeltInventoryCell(int iCell) const;
	static int  GetBeltCellRequirement(int iCell);	// the belt grade a belt cell needs; -1 outside them
	bool        GetAutoPotionInfo(int iType, SAutoPotionInfo* pkOut) const;	// false for another type
	bool        SetAutoPotionInfo(int iType, const SAutoPotionInfo& c_rkInfo);
	void        SetChangeLookWindow(bool bOpen);	// the three entries emptied
	bool        GetChangeLookWindowOpen() const { return m_bChangeLookOpen; }
	void        SetChangeLookWindowType(uint8_t byType) { m_byChangeLookType = byType; }
	uint8_t     GetChangeLookWindowType() const { return m_byChangeLookType; }
	// The window's entries: 0 and 1 the two items, 2 the free-cost item (the server fills them).
	bool        SetChangeLookItem(uint32_t dwEntry, uint8_t byWindow, uint16_t wCell);
	bool        DelChangeLookItem(uint32_t dwEntry);
	bool        GetChangeLookEntry(uint32_t dwEntry, SChangeLookEntry* pkOut) const;	// false above 2
	uint32_t    GetChangeChangeLookPrice() const;
	// Whether the item may take part in a change of look in the window's current type.
	bool        IsChangeLookItem(const CItemData& c_rkItemData) const;
	// The dragon soul refine request: fifteen positions (window, cell).
	bool        SendDragonSoulRefine(uint8_t bySubHeader, const SItemPos* c_pkPositions);
	// The emotion icons: an image file per emotion, kept once for the whole program.
	static void RegisterEmotionIcon(uint32_t dwEmotion, const char* c_szFileName);
	static uint64_t GetEmotionIconImage(uint32_t dwEmotion);	// the image resource's script handle; 0 none
	static void ClearEmotionIcons();

	// ---- quick slots ----
	void              SetQuickSlot(uint32_t dwGlobalSlot, uint8_t byType, uint16_t wPosition);
	void              DelQuickSlot(uint32_t dwGlobalSlot);
	void              MoveQuickSlot(uint32_t dwSrcSlot, uint32_t dwDstSlot);
	const SQuickSlot& GetGlobalQuickSlot(uint32_t dwGlobalSlot) const;	// above 35: an empty record
	const SQuickSlot& GetLocalQuickSlot(uint32_t dwLocalSlot) const;
	uint32_t          __LocalToGlobalQuickSlot(uint32_t dwLocalSlot) const { return m_dwQuickPage * QUICKSLOT_MAX_LINE + dwLocalSlot; }
	uint32_t          GetQuickPageIndex() const { return m_dwQuickPage; }
	void              SetQuickPageIndex(int iPage);
	void              RequestAddLocalQuickSlot(uint32_t dwLocalSlot, uint8_t byType, uint16_t wPosition);
	void              RequestAddToEmptyLocalQuickSlot(uint8_t byType, uint16_t wPosition);
	void              RequestMoveGlobalQuickSlotToLocalQuickSlot(uint32_t dwGlobalSlot, uint32_t dwLocalSlot);
	void              RemoveQuickSlotByValue(uint8_t byType, uint16_t wPosition);

	// ---- skill slots ----
	void     SetSkill(uint32_t dwSlot, uint32_t dwSkillIndex);
	void     SetSkillLevel(uint32_t dwSkillIndex, uint32_t dwGrade, int32_t iLevel);
	// The slot's grade and level as they come (a grade outside 0..3 is unknown); no power change.
	void     SetSkillSlotLevel(uint32_t dwSlot, uint32_t dwGrade, int32_t iLevel);
	bool     GetSkillSlotIndex(uint32_t dwSkillIndex, uint32_t* pdwSlot) const;
	uint32_t __GetSkillIndex(uint32_t dwSlot) const;
	uint32_t __GetSkillGrade(uint32_t dwSlot) const;
	// The grade the lookups by grade (motions, icons, the riding rules) use: outside 0..3, 0.
	uint32_t __GetSkillGradeIndex(uint32_t dwSlot) const { const uint32_t c_dw = __GetSkillGrade(dwSlot); return c_dw <= SKILL_GRADE_PERFECT_MASTER ? c_dw : 0; }
	int32_t  __GetSkillLevel(uint32_t dwSlot) const;
	float    GetSkillCurrentEfficientPercentage(uint32_t dwSlot) const;
	float    GetSkillNextEfficientPercentage(uint32_t dwSlot) const;
	bool     __IsSkillActive(uint32_t dwSlot) const;
	void     ClearSkillDict();

	// ---- skill use (PythonPlayerSkill.cpp) ----
	void ClickSkillSlot(uint32_t dwSlot);
	void ChangeCurrentSkillNumberOnly(uint32_t dwSlot);
	bool __UseSkill(uint32_t dwSlot);
	void __SendUseSkill(uint32_t dwSlot);
	bool IsSkillCoolTime(uint32_t dwSlot) const;
	void GetSkillCoolTime(uint32_t dwSlot, float* pfLength, float* pfElapsed) const;
	void ClearSkillCoolTimes();
	void ActivavteSkill(uint32_t dwSlot);
	void DeactivavteSkill(uint32_t dwSlot);
	void DisableToggleSkills(uint32_t dwFirstSlot);
	void SetAffect(uint32_t dwAffect);
	void ResetAffect(uint32_t dwAffect);
	void ClearAffects();
	bool AffectIndexToSkillIndex(uint32_t dwAffect, uint32_t* pdwSkillIndex) const;
	void SetComboSkillFlag(bool bOn);
	void UseGuildSkill(uint32_t dwSlot);
	void RequestUseLocalQuickSlot(uint32_t dwLocalSlot);
	// The use-sound kind of an item type and sub-type (0: none; 1..7 the item module's kinds).
	static uint32_t GetItemUseSoundType(uint8_t byType, uint8_t bySubType);
	// The sub-type the weapon rules read: a costume weapon's sub-type - 9, no weapon 8.
	int  __GetWeaponSubType() const;
	// The attackable characters whose body lies within the range of the main actor, nearest first.
	void __GetCircleTargets(CInstanceBase& rkMain, float fRange, std::vector<CInstanceBase*>* pvecOut) const;

	// ---- target, party, PK (PythonPlayerTarget.cpp) ----
	void     SetTarget(uint32_t dwVID, bool bForce) override;
	uint32_t GetTargetVID() override        { return m_dwTargetVID; }
	uint32_t GetTargetVID() const           { return m_dwTargetVID; }
	void     SetTargetVID(uint32_t dwVID)   { m_dwTargetVID = dwVID; }	// the VID only (tests of the display limit)
	void     SetClickedTarget(uint32_t dwVID) { SetTarget(dwVID, true); }
	CInstanceBase* __GetAliveTargetInstancePtr() const;
	CInstanceBase* __GetDeadTargetInstancePtr() const;
	void     RefreshTargetBoard(uint32_t dwVID);
	void     NotifyTargetRemoved(uint32_t dwVID) { if (dwVID && dwVID == m_dwTargetVID) SetTarget(0, true); }
	void     SetPCTargetBoard(uint32_t dwVID);
	void     NotifyChangePKMode() override;
	void     AppendPartyMember(uint32_t dwPID, const char* c_szName);
	void     LinkPartyMember(uint32_t dwPID, uint32_t dwVID);
	void     UnlinkPartyMember(uint32_t dwPID);
	void     UpdatePartyMemberInfo(uint32_t dwPID, uint8_t byState, uint8_t byHPPercentage);
	void     UpdatePartyMemberAffect(uint32_t dwPID, uint8_t byAffectSlot, int16_t sAffectNumber);
	void     RemovePartyMember(uint32_t dwPID);
	void     ExitParty();
	bool     GetPartyMemberPtr(uint32_t dwPID, const SPartyMemberInfo** ppkInfo) const;
	bool     IsPartyMemberByVID(uint32_t dwVID) override;
	bool     IsPartyMemberByName(const char* c_szName) const;
	bool     PartyMemberVIDToPID(uint32_t dwVID, uint32_t* pdwPID) const;
	bool     IsSamePartyMember(uint32_t dwVID1, uint32_t dwVID2);
	bool     IsPartyLeaderByPID(uint32_t dwPID) const;
	bool     IsAttackableInstance(CInstanceBase& rkAttacker, CInstanceBase& rkTarget) const;
	bool     IsPVPInstance(CInstanceBase& rkAttacker, CInstanceBase& rkTarget) const;
	void     SetChallengeInstance(uint32_t dwVID, bool bOn);
	void     SetRevengeInstance(uint32_t dwVID, bool bOn);
	void     SetCantFightInstance(uint32_t dwVID, bool bOn);
	bool     IsChallengeInstance(uint32_t dwVID) const { return m_kChallengeSet.count(dwVID) != 0; }
	bool     IsRevengeInstance(uint32_t dwVID) const   { return m_kRevengeSet.count(dwVID) != 0; }
	bool     IsCantFightInstance(uint32_t dwVID) const { return m_kCantFightSet.count(dwVID) != 0; }
	uint8_t  GetPKMode() const;
	// The Game phase's leave step: the pair sets, the stream's caches, the render targets,
	// every effect instance and every ground item.
	void     OnGameLeaveReset();

	// ---- movement and attack input (PythonPlayerInput.cpp) ----
	void SetSingleDIKKeyState(int iKey, bool bPressed);
	void NEW_SetMultiKeyState(bool bLeft, bool bRight, bool bUp, bool bDown);
	void EndKeyWalkingImmediately() override;
	void SetAttackKeyState(bool bPressed);
	void SetMouseState(int iButton, int iState);
	void SetMouseFunc(int iButton, int iFunction);
	int  GetMouseFunc(int iButton) const;
	void NEW_Attack();
	void PickCloseItem();
	void PickCloseItemVector();
	void SendClickItemPacket(uint32_t dwItemID);
	bool NEW_Move(float fDirRot);
	// The direction of the held keys on a screen of that size (degrees; 0 up, 90 left).
	static float GetKeyDirection(bool bLeft, bool bRight, bool bUp, bool bDown, float fScreenWidth, float fScreenHeight);
	void __OnPressInstance(uint32_t dwVID, bool bAuto, bool bSelect);
	void __OnClickInstance(uint32_t dwVID);
	// The click request for an NPC, at most once a second (an ore vein clicked riding with a
	// pickaxe is refused to the game window instead).
	void __OnClickNPC(CInstanceBase& rkNPC);
	void __OnPressGround(const SVector3& c_rkPixelPosition);
	void __OnPressItem(uint32_t dwItemID);
	void __ProcessReservedAction();
	void __UpdateAutoAttack();
	void __ReserveUseSkill(uint32_t dwVID, uint32_t dwSlot, uint32_t dwRange);
	void __ClearReservedAction();
	void __ClearAutoAttackTargetActorID() { m_dwAutoAttackTargetVID = 0; }
	bool __CanMove() const;
	bool __CanAttack() const;
	bool __CanShot(CInstanceBase& rkMain, CInstanceBase& rkTarget);
	bool __HasEnoughArrow();
	void __Fishing();
	bool __OnFishingKey();
	// The touch stick: on/off with a screen direction (0 up, 90 left), re-applied every frame.
	void SetTouchMoveDirection(bool bActive, float fDegrees) override;
	bool MoveToTouchDirection(float fDegrees) override;
	void __MoveToTouchDirection();
	void AttackTarget(uint32_t dwVID, int iFlag) override;
	uint32_t GetReservedAction() const      { return m_eReservedAction; }
	uint32_t GetReservedTargetVID() const   { return m_dwReservedTargetVID; }
	uint32_t GetAutoAttackTargetVID() const { return m_dwAutoAttackTargetVID; }

	// ---- the camera button, the ground click and its effect ----
	// 1 down starts the current camera's drag at the mouse position (the cursor turns into the
	// rotation cursor and, with a system cursor, hides); 0 up ends it, gives the normal cursor
	// back and, when the camera did not turn, the character under the cursor becomes the target
	// and its board opens. Other states and no camera: nothing.
	void OnCameraRotationButton(int iState);
	void NEW_SetMouseCameraState(int iState) { OnCameraRotationButton(iState); }
	void ResetCameraRotation();	// ends the drag, the normal cursor back
	bool RegisterEffect(uint32_t eEft, const char* c_szFileName, bool bCache = false);
	uint32_t GetPickEffectID() const { return m_dwPickEffectID; }
	// The ground item under the cursor (CPythonItem's picked VID); false when there is none.
	bool __GetPickedItemID(uint32_t* pdwItemID) const;
	float __GetPickableDistance() const;	// 500 riding, else 300
	// A click on the ground at the pixel point: a point at least the minimum click distance
	// (40) from the instance walks it there and, when the walk starts, shows the pick effect.
	// False when nothing moved.
	bool __OnClickGround(CInstanceBase& rkInstance, const SVector3& c_rkPixelPosition);
	// The pick effect at the pixel point (y negated into the world), turned (0, 0, 1); the
	// effect's instance index, 0 when there is no effect or no effect manager.
	uint32_t __ShowPickedEffect(const SVector3& c_rkPixelPosition);

	// ---- modes ----
	void     SetCameraMode(bool bOn)          { m_bCameraMode = bOn; }
	bool     GetCameraMode() const            { return m_bCameraMode; }
	void     LockMovement();
	void     UnlockMovement()                 { m_dwMovementLock = 0; }
	void     OpenPrivateShop()                { m_isOpenPrivateShop = 1; }
	void     ClosePrivateShop()               { m_isOpenPrivateShop = 0; }
	bool     IsOpenPrivateShop() const        { return m_isOpenPrivateShop != 0; }
	void     SetObserverMode(bool bOn)        { m_isObserverMode = bOn; }
	bool     IsObserverMode() const           { return m_isObserverMode != 0; }
	void     SetSanalEvrenMode(bool bOn)      { m_isSanalEvrenMode = bOn; }
	bool     IsSanalEvrenMode() const         { return m_isSanalEvrenMode != 0; }
	void     SetDiceMode(bool bOn)            { m_isDiceMode = bOn; }
	bool     IsDiceMode() const               { return m_isDiceMode != 0; }
	void     SetMobileFlag(uint32_t dwFlag);
	uint32_t GetMobileFlag() const            { return m_dwMobileFlag; }
	uint32_t ToggleCoolTime()                 { return m_dwCoolTimeCheck = !m_dwCoolTimeCheck; }
	uint32_t ToggleLevelLimit()               { return m_dwLevelLimitCheck = !m_dwLevelLimitCheck; }
	void     SetPlayTime(uint32_t dwTime)     { m_dwPlayTime = dwTime; }
	uint32_t GetPlayTime() const              { return m_dwPlayTime; }
	void     SetAutoCameraRotationSpeed(float fSpeed) { m_fAutoCameraRotationSpeed = fSpeed; }
	float    GetAutoCameraRotationSpeed() const { return m_fAutoCameraRotationSpeed; }
	void     SetGuideTarget(int32_t lX, int32_t lY);
	bool     IsGuideArrowOn() const           { return m_dwGuideArrowOn != 0; }
	int32_t  GetGuildAreaID() const           { return m_iGuildAreaID; }
	bool     IsConsumingStamina() const       { return m_isConsumingStamina != 0; }
	// The server's target point (game/PythonPlayerGameWorld.cpp): it becomes the guide target
	// (SetGuideTarget), whose arrow the frame step keeps showing.
	void     SetTargetDirection(int32_t iX, int32_t iY);
	bool     GetTargetDirection(int32_t* piX, int32_t* piY) const;	// the guide target while its arrow is on
	// The game buttons may have changed (skill group, skills): the game window checks them.
	void     BINARY_CheckGameButton(bool bAll);

	// ---- the interface's view (IAbstractPlayer) ----
	float    GetCharacterDistance(uint32_t dwVID) override;	// -1 when either is missing
	bool     IsAttackableInstance(uint32_t dwAttackerVID, uint32_t dwTargetVID) override;
	int      GetMouseFunction(int iButton) override            { return GetMouseFunc(iButton); }
	void     SetMouseFunction(int iButton, int iFunction) override { SetMouseFunc(iButton, iFunction); }
	int      GetQuickPage() override                           { return int(m_dwQuickPage); }
	void     SetQuickPage(int iPage) override                  { SetQuickPageIndex(iPage); }
	bool     GetLocalQuickSlotData(int iLocalSlot, int* piType, int* piPosition) override;
	int      LocalQuickSlotIndexToGlobalQuickSlotIndex(int iLocalSlot) override { return int(m_dwQuickPage) * QUICKSLOT_MAX_LINE + iLocalSlot; }
	// Only global slots 0..31 and only in the Game phase (a failed send writes a line).
	void     RequestDeleteGlobalQuickSlot(int iGlobalSlot) override;
	uint32_t GetItemIndex(int iWindow, int iCell) override;
	uint32_t GetItemCount(int iWindow, int iCell) override;
	int32_t  GetItemRuvakSocket(int iWindow, int iCell, int iSocket) override;
	bool     IsSkillActive(int iSlot) override                 { return iSlot >= 0 && __IsSkillActive(uint32_t(iSlot)); }
	uint32_t GetSkillIndex(int iSlot) override                 { return iSlot >= 0 ? __GetSkillIndex(uint32_t(iSlot)) : 0; }
	int      GetSkillGrade(int iSlot) override                 { return iSlot >= 0 ? int(__GetSkillGrade(uint32_t(iSlot))) : 0; }
	float    GetSkillRemainingCoolTime(int iSlot) override;
	bool     GetSkillSlotIndex(uint32_t dwSkillIndex, uint32_t* pdwSlot) override { return static_cast<const CPythonPlayer*>(this)->GetSkillSlotIndex(dwSkillIndex, pdwSlot); }
	int      GetSkillLevel(int iSlot) override                 { return iSlot >= 0 ? __GetSkillLevel(uint32_t(iSlot)) : 0; }
	void     NotifyDeletingCharacterInstance(uint32_t dwVID) override;
	void     NotifyCharacterDead(uint32_t dwVID) override;

	// The notifications (script calls through PyCallMethod; the recorder sees them first).
	template <typename... TArgs>
	void __NotifyGameWindow(const char* c_szMethod, const char* c_szFormat, TArgs... args) { __Notify("window", m_kGameWindow.Get(), c_szMethod, c_szFormat, args...); }
	template <typename... TArgs>
	void __NotifyGameHandler(const char* c_szMethod, const char* c_szFormat, TArgs... args);

protected:
	void     __UpdateBattleStatus();
	void     __ClearSkillSlots(bool bAll);
	void     __CheckGuildArea();
	void     __ShowGuideArrow();
	SItemCell*       __GetCell(const SItemPos& c_rkPos);
	const SItemCell* __GetCell(const SItemPos& c_rkPos) const;
	IAbstractGameStream* __Net() const { return IAbstractGameStream::InstancePtr(); }

	// Skill use parts (PythonPlayerSkill.cpp).
	bool     __CheckSkillUsable() const;
	bool     __UseSpecialSkill(uint32_t dwSlot, bool* pbResult);
	bool     __CheckSkillCondition(uint32_t dwSlot);
	bool     __CheckSkillApproach(CInstanceBase& rkTarget, uint32_t dwSlot);
	struct SSkillUse;	// PythonPlayerSkill.cpp
	bool     __RefuseSkill(const char* c_szReason);	// tells the game window why; false
	bool     __ChooseSkillTarget(SSkillUse& rkUse);
	void     __FaceSkillDirection(const SSkillUse& c_rkUse);
	bool     __AddSkillTargets(const SSkillUse& c_rkUse, bool* pbMotionStarted);
	void     __AddSpreadFlyTargets(const SSkillUse& c_rkUse, int iCount);
	int32_t  __GetSkillRange(uint32_t dwSlot) const;
	bool     __HasItem(uint32_t dwVnum) const;

	// Input parts (PythonPlayerInput.cpp).
	void     NEW_OnLeftButton(int iState, bool bAuto);
	void     NEW_OnPress(bool bAuto);
	void     NEW_MoveByCursor();
	void     __ProcessReservedAttack();
	bool     __IsCtrlHeld() const;
	float    __MakeCameraRelative(float fDirRot, bool bTurnCamera);
	void     __OnClickRelease(bool bAuto);

	template <typename... TArgs>
	static void __Notify(const char* c_szObject, PyObject* poObject, const char* c_szMethod, const char* c_szFormat, TArgs... args);

	// Identity and script objects.
	uint32_t         m_dwMainCharacterIndex = 0;
	uint32_t         m_dwRace               = 0;
	std::string      m_strName;
	CScriptObjectRef m_kGameWindow;

	// Points, weapon power, items, quick and skill slots.
	int32_t          m_alPoint[POINT_MAX_NUM] = {};
	uint32_t         m_dwWeaponMinPower = 0, m_dwWeaponMaxPower = 0, m_dwWeaponMinMagicPower = 0, m_dwWeaponMaxMagicPower = 0, m_dwWeaponAddPower = 0;
	std::vector<SItemCell> m_akInventory;		// inventory and equipment
	std::vector<SItemCell> m_akDragonSoul;
	std::vector<SItemCell> m_akChangeEquip;
	std::vector<SItemCell> m_akSwitchbot;
	SQuickSlot       m_akQuickSlot[QUICKSLOT_MAX_NUM];
	uint32_t         m_dwQuickPage = 0;
	SSkillSlot       m_akSkillSlot[SKILL_SLOT_COUNT];
	std::map<uint32_t, uint32_t> m_kMap_dwSkillIndexToSlot;
	std::map<uint32_t, uint32_t> m_kMap_dwAffectIndexToSkillIndex;
	uint32_t         m_dwcurSkillSlotIndex = uint32_t(-1);

	// Modes.
	uint32_t m_dwMovementLock       = 0;
	uint8_t  m_isOpenPrivateShop    = 0;
	uint8_t  m_isObserverMode       = 0;
	uint8_t  m_isSanalEvrenMode     = 0;
	uint8_t  m_isDiceMode           = 0;
	bool     m_bCameraMode          = false;
	uint32_t m_dwMobileFlag         = 0;
	uint32_t m_dwCoolTimeCheck      = 1;
	uint32_t m_dwLevelLimitCheck    = 1;
	uint32_t m_dwPlayTime           = 0;
	uint8_t  m_isAutoCameraRotation = 1;
	float    m_fAutoCameraRotationSpeed = 20.0f;
	float    m_fMinClickDistance    = 40.0f;
	int      m_aeMBFButton[MBT_NUM] = {MBF_SMART, MBF_CAMERA, MBF_CAMERA};
	uint32_t m_dwPickEffectID       = 0;

	// Stamina, guide arrow, guild area.
	uint32_t m_isConsumingStamina   = 0;
	float    m_fStamina             = 0.0f;
	float    m_fStaminaConsumePerSec = 0.0f;
	uint32_t m_dwGuideArrowOn       = 0;
	int32_t  m_lGuideTargetX        = 0;
	int32_t  m_lGuideTargetY        = 0;
	uint32_t m_dwLastGuideArrowTime = 0;
	int32_t  m_iGuildAreaID         = -1;

	// Input and reserved action.
	uint8_t  m_isUp = 0, m_isDown = 0, m_isLeft = 0, m_isRight = 0;
	uint8_t  m_isDirKey             = 0;
	uint8_t  m_isDirMoving          = 0;	// the pushed mark
	uint8_t  m_isSmtMov             = 0;	// the left-button-held mark
	uint8_t  m_isCmrRot             = 0;	// the mouse-walking mark
	uint8_t  m_isAtkKey             = 0;
	uint32_t m_dwAutoAttackTargetVID = 0;
	uint32_t m_eReservedAction      = RESERVED_NONE;
	SVector3 m_kReservedPosition;
	float    m_fReservedDelayTime   = 0.0f;
	uint32_t m_dwReservedItemID     = 0;
	uint32_t m_dwReservedTargetVID  = 0;
	uint32_t m_dwReservedSkillSlot  = 0;
	uint32_t m_dwReservedSkillRange = 0;
	bool     m_bTouchMoving         = false;
	float    m_fTouchDirection      = 0.0f;

	// Target, party, relation sets.
	uint32_t m_dwTargetVID          = 0;
	uint32_t m_dwTargetEndTime      = 0;
	std::map<uint32_t, SPartyMemberInfo> m_kMap_kPartyMemberInfo;
	std::set<uint32_t> m_kChallengeSet, m_kRevengeSet, m_kCantFightSet;

	// Auto-potion settings and the transmutation window.
	SAutoPotionInfo  m_akAutoPotionInfo[AUTO_POTION_TYPE_NUM];
	bool             m_bChangeLookOpen  = false;
	uint8_t          m_byChangeLookType = TRANSMUTATION_TYPE_ITEM;
	SChangeLookEntry m_akChangeLook[CHANGE_LOOK_ENTRY_NUM];

	static TNotifyRecorder ms_fnNotifyRecorder;
	static uint32_t        ms_dwLastFishingKeyTime;
	static uint32_t        ms_dwLastNPCClickTime;
};

// The arguments of a notification as the recorder writes them.
namespace player_notify
{
	inline void Append(std::string& rstr, int i)             { rstr += std::to_string(i); }
	inline void Append(std::string& rstr, uint32_t dw)       { rstr += std::to_string(dw); }
	inline void Append(std::string& rstr, float f)           { char sz[32]; std::snprintf(sz, sizeof(sz), "%g", double(f)); rstr += sz; }
	inline void Append(std::string& rstr, const char* c_sz)  { rstr += c_sz ? c_sz : ""; }
	template <typename... TArgs>
	std::string Format(TArgs... args)
	{
		std::string str = "(";
		bool bFirst = true;
		((str += bFirst ? "" : ", ", bFirst = false, Append(str, args)), ...);
		(void)bFirst;
		return str + ")";
	}
}

template <typename... TArgs>
void CPythonPlayer::__Notify(const char* c_szObject, PyObject* poObject, const char* c_szMethod, const char* c_szFormat, TArgs... args)
{
	if (ms_fnNotifyRecorder)
		ms_fnNotifyRecorder(c_szObject, c_szMethod, player_notify::Format(args...));
	if (!poObject)
		return;
	PyCallMethod(poObject, c_szMethod, K4Py_BuildValue(c_szFormat, args...));
}

template <typename... TArgs>
void CPythonPlayer::__NotifyGameHandler(const char* c_szMethod, const char* c_szFormat, TArgs... args)
{
	IAbstractGameStream* pkNet = __Net();
	__Notify("handler", pkNet ? pkNet->GetGameHandler() : nullptr, c_szMethod, c_szFormat, args...);
}
