#pragma once
// The actors' and the interface's view of the world: the block bit of the background's map at
// integer map coordinates, whether that map is ready and its name. One object of it lives for
// the client's run; while it lives it is the registered background of both.
#include "ui/AbstractBackground.h"

class CActorInstanceBackground : public IBackground
{
public:
	CActorInstanceBackground();		// registers it for the actors (the interface's by construction)
	~CActorInstanceBackground() override;	// drops the actors' registration while it is still this one's

	bool        IsMapReady() override;				// the background's map is ready
	bool        IsBlock(int iX, int iY) override;	// attribute bit 1 there; false unless ready
	const char* GetCurrentMapName() override;		// "" without a background
};
