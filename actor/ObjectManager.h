#pragma once
// The character manager's collision step, told right after an actor's push starts; it may
// cancel the push of a player-type actor that runs into a building or an object. The character
// manager implements it; until it does, the empty world's answers and no push is cancelled.
#include "base/Singleton.h"

class CActorInstance;

class IObjectManager : public TAbstractSingleton<IObjectManager>
{
public:
	IObjectManager()           = default;
	~IObjectManager() override = default;

	virtual void AdjustCollisionWithOtherObjects(CActorInstance* pkActor) = 0;

protected:
	explicit IObjectManager(SStandIn kStandIn) : TAbstractSingleton(kStandIn) {}
};

class CEmptyWorldObjectManager : public IObjectManager
{
public:
	explicit CEmptyWorldObjectManager(SStandIn kStandIn) : IObjectManager(kStandIn) {}
	void AdjustCollisionWithOtherObjects(CActorInstance*) override {}
};

// The published manager, else the empty world's. Main thread only.
inline IObjectManager& ObjectManager() { return IObjectManager::InstanceOr<CEmptyWorldObjectManager>(); }
