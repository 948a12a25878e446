#pragma once
// The client's stand-ins for the world the interface reaches through its seams, until the
// player, map and item subsystems implement them: a world with no main character and no map
// (the character manager answers for the characters, the chat for the chat lines). So the touch
// controls are never "in game" and act on the interface alone. Each object publishes itself as the interface's
// instance while it lives.
#include "ui/AbstractBackground.h"
#include "ui/AbstractPlayer.h"

class CEmptyWorldPlayer : public IAbstractPlayer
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
	bool     GetLocalQuickSlotData(int, int* piType, int* piPosition) override;
	int      LocalQuickSlotIndexToGlobalQuickSlotIndex(int iLocalSlot) override { return iLocalSlot; }	// page 0
	void     RequestDeleteGlobalQuickSlot(int) override                {}
	uint32_t GetItemIndex(int, int) override                           { return 0; }
	uint32_t GetItemCount(int, int) override                           { return 0; }
	int32_t  GetItemRuvakSocket(int, int, int) override                { return 0; }
	bool     IsSkillActive(int) override                               { return false; }
	uint32_t GetSkillIndex(int) override                               { return 0; }
	int      GetSkillGrade(int) override                               { return 0; }
	float    GetSkillRemainingCoolTime(int) override                   { return 0.0f; }
	bool     GetSkillSlotIndex(uint32_t, uint32_t*) override           { return false; }
	int      GetSkillLevel(int) override                               { return 0; }
};

// Also the actors' stand-in for a missing background (built with SStandIn, never published).
class CEmptyWorldBackground : public IBackground
{
public:
	CEmptyWorldBackground() = default;
	explicit CEmptyWorldBackground(SStandIn kStandIn) : IBackground(kStandIn) {}

	bool        IsMapReady() override          { return false; }
	bool        IsBlock(int, int) override      { return false; }
	const char* GetCurrentMapName() override    { return ""; }
};

// Both, as the application holds them (the characters are the character manager's). The icons come from the game tables.
struct SEmptyWorld
{
	CEmptyWorldPlayer           kPlayer;
	CEmptyWorldBackground       kBackground;
};
