#pragma once
// The client's stand-ins for the world the interface reaches through its seams, until the
// map subsystem implements them: a world with no map (the character manager answers for the
// characters, the player subsystem for the player, the chat for the chat lines). Each object
// publishes itself as the interface's instance while it lives.
#include "ui/AbstractBackground.h"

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

// Both, as the application holds them (the characters are the character manager's, the player
// is the player's). The icons come from the game tables.
struct SEmptyWorld
{
	CEmptyWorldBackground       kBackground;
};
