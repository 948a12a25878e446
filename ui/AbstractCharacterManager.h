#pragma once
// The characters in view as the interface sees them: their VIDs and what a target choice asks
// of each. The character subsystem implements it; until it does, the client's empty world
// answers (no character). A missing one is the empty world too.
#include "base/Singleton.h"

#include <cstdint>
#include <vector>

struct SCharacterState
{
	bool bDead         = false;
	bool bTargetable   = false;
	bool bEnemy        = false;	// actor type 0
	bool bActorTypeTwo = false;
	bool bPC           = false;
};

class IAbstractCharacterManager : public TAbstractSingleton<IAbstractCharacterManager>
{
public:
	IAbstractCharacterManager()           = default;
	~IAbstractCharacterManager() override = default;

	virtual void     GetInstanceVIDs(std::vector<uint32_t>* pkVIDs)                  = 0;	// every instance
	virtual bool     GetInstanceState(uint32_t dwVID, SCharacterState* pkState)      = 0;	// false: no such VID
	virtual uint32_t GetMainInstanceVID()                                            = 0;	// 0 without one
};
