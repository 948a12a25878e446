/*
 * Implements the whole player interface with neutral answers: queries return false, zero or an
 * empty slot, and commands do nothing. No state is kept, so a command never changes a later
 * answer; SetTarget, for example, leaves GetTargetVID at 0. A derived test player overrides the
 * calls it needs and must keep related answers consistent itself, such as HasMainCharacter and
 * GetMainCharacterIndex.
 */
#pragma once
// A player with nothing: no main character, nothing to move or target, empty quick slots and
// skill slots. The interface's tests derive their players from it and answer only what they test.
#include "ui/AbstractPlayer.h"

namespace uitest
{
	class CEmptyPlayer : public IAbstractPlayer
	{
	public:
		bool     HasMainCharacter() override                               { return false; }
		uint32_t GetMainCharacterIndex() override                          { return 0; }
		uint32_t GetStatus(uint32_t) override                              { return 0; }
		void     SetTouchMoveDirection(bool, float) override               {}
		bool     MoveToTouchDirection(float) override                      { return false; }
		void     EndKeyWalkingImmediately() override                       {}
		uint32_t GetTargetVID() override                                   { return 0; }
		void     SetTarget(uint32_t, bool) override                        {}
		void     AttackTarget(uint32_t, int) override                      {}
		float    GetCharacterDistance(uint32_t) override                   { return 0.0f; }
		bool     IsAttackableInstance(uint32_t, uint32_t) override         { return false; }
		int      GetMouseFunction(int) override                            { return 0; }
		void     SetMouseFunction(int, int) override                       {}
		int      GetQuickPage() override                                   { return 0; }
		void     SetQuickPage(int) override                                {}
		// Either output may be null. Both are filled in although the result is false, so a caller
		// that ignores the result still reads an empty slot at position 0.
		bool     GetLocalQuickSlotData(int, int* piType, int* piPosition) override
		{
			if (piType)
				*piType = QUICK_SLOT_EMPTY;
			if (piPosition)
				*piPosition = 0;
			return false;
		}
		// On the first page local and global numbers are equal, which agrees with GetQuickPage
		// returning 0.
		int      LocalQuickSlotIndexToGlobalQuickSlotIndex(int iLocalSlot) override { return iLocalSlot; }	// page 0
		void     RequestDeleteGlobalQuickSlot(int) override                {}
		uint32_t GetItemIndex(int, int) override                           { return 0; }
		uint32_t GetItemCount(int, int) override                           { return 0; }
		int32_t  GetItemRuvakSocket(int, int, int) override                { return 0; }
		bool     IsSkillActive(int) override                               { return false; }
		uint32_t GetSkillIndex(int) override                               { return 0; }
		int      GetSkillGrade(int) override                               { return 0; }
		float    GetSkillRemainingCoolTime(int) override                   { return 0.0f; }
		// Unlike the quick slot query, this leaves the output untouched, so only the false result
		// tells the caller that no slot was found.
		bool     GetSkillSlotIndex(uint32_t, uint32_t*) override           { return false; }
		int      GetSkillLevel(int) override                               { return 0; }
	};
}
