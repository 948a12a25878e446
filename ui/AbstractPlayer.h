#pragma once
// The local player as the interface sees it: the main character, its movement by the touch
// stick, target, quick slots, mouse functions and points. The player subsystem implements it;
// until it does, the client's empty world answers (no main character, nothing to move or
// target). Callers reach it through InstancePtr() and treat a missing one as the empty world.
#include "base/Singleton.h"

#include <cstdint>

class IAbstractPlayer : public TAbstractSingleton<IAbstractPlayer>
{
public:
	enum
	{
		POINT_HP            = 5,
		QUICK_SLOT_EMPTY    = 0,
		QUICK_SLOT_ITEM     = 1,
		QUICK_SLOT_SKILL    = 2,
		INVENTORY_WINDOW    = 1,
		WEAPON_CELL         = 274,
		MOUSE_FUNCTION_NONE = 0,
		MOUSE_FUNCTION_AUTO_ATTACK = 5,	// button 0 while the touch attack-auto is on
	};

	IAbstractPlayer()           = default;
	~IAbstractPlayer() override = default;

	virtual bool     HasMainCharacter()                                    = 0;
	virtual uint32_t GetMainCharacterIndex()                               = 0;	// VID; 0 without one
	virtual uint32_t GetStatus(uint32_t dwType)                            = 0;	// a point (POINT_HP); 0 unknown

	// Movement by the touch stick: the state the movement update reads, a move request toward a
	// direction (degrees, 0 up, 90 left; true when issued) and the stop.
	virtual void     SetTouchMoveDirection(bool bActive, float fDegrees)   = 0;
	virtual bool     MoveToTouchDirection(float fDegrees)                  = 0;
	virtual void     EndKeyWalkingImmediately()                            = 0;

	// Targets: the current one (0 none), a new one, attacking it, and what a candidate is.
	virtual uint32_t GetTargetVID()                                        = 0;
	virtual void     SetTarget(uint32_t dwVID, bool bFlag)                 = 0;
	virtual void     AttackTarget(uint32_t dwVID, int iFlag)               = 0;
	virtual float    GetCharacterDistance(uint32_t dwVID)                  = 0;	// world units from the main character
	virtual bool     IsAttackableInstance(uint32_t dwMainVID, uint32_t dwOtherVID) = 0;

	// Mouse functions by button (0 to 2).
	virtual int      GetMouseFunction(int iButton)                         = 0;
	virtual void     SetMouseFunction(int iButton, int iFunction)          = 0;

	// Quick slots: the page, the content of a local slot (0 to 7), the global index of a local
	// slot on the current page and the delete request for a global slot.
	virtual int      GetQuickPage()                                        = 0;
	virtual void     SetQuickPage(int iPage)                               = 0;
	virtual bool     GetLocalQuickSlotData(int iLocalSlot, int* piType, int* piPosition) = 0;	// false: empty
	virtual int      LocalQuickSlotIndexToGlobalQuickSlotIndex(int iLocalSlot) = 0;
	virtual void     RequestDeleteGlobalQuickSlot(int iGlobalSlot)         = 0;

	// Items of the player's windows and skills of its slots, for the quick-slot drawing.
	virtual uint32_t GetItemIndex(int iWindow, int iCell)                  = 0;	// vnum; 0 empty
	virtual uint32_t GetItemCount(int iWindow, int iCell)                  = 0;
	virtual int32_t  GetItemRuvakSocket(int iWindow, int iCell, int iSocket) = 0;
	virtual bool     IsSkillActive(int iSkillSlot)                         = 0;
	virtual uint32_t GetSkillIndex(int iSkillSlot)                         = 0;
	virtual int      GetSkillGrade(int iSkillSlot)                         = 0;
	virtual float    GetSkillRemainingCoolTime(int iSkillSlot)             = 0;	// seconds; 0 ready
	// The skill slot holding a skill (false: none holds it) and the level learnt in a slot.
	virtual bool     GetSkillSlotIndex(uint32_t dwSkillIndex, uint32_t* pdwSlotIndex) = 0;
	virtual int      GetSkillLevel(int iSkillSlot)                         = 0;

	// What the character manager tells the player: a character leaves the map (a VID the player
	// keeps becomes 0), a character is gone or dead (it stops being the target), and whether a
	// VID is a party member (the display limit never hides one); and what the main character
	// tells it.
	virtual void     NotifyDeletingCharacterInstance(uint32_t dwVID)       { (void)dwVID; }
	virtual void     NotifyCharacterDead(uint32_t dwVID)                   { (void)dwVID; }
	virtual bool     IsPartyMemberByVID(uint32_t dwVID)                    { (void)dwVID; return false; }
	// The main character's PK mode changed: the game window hears it.
	virtual void     NotifyChangePKMode()                                  {}
};
