#pragma once
// The map manager's point test as the actors see it. The map manager implements it and is
// published while it lives; until one is, the empty world's answers and nothing blocks. A push
// toward a map position needs a world to walk: it asks IsInstance() and does nothing without one.
#include "base/Singleton.h"
#include "graphics/GraphicMath.h"

class IPhysicsWorld : public TAbstractSingleton<IPhysicsWorld>
{
public:
	IPhysicsWorld()           = default;
	~IPhysicsWorld() override = default;

	virtual bool TestBlockAt(const SVector3& c_rkPosition) = 0;	// world coordinates; true when blocked

protected:
	explicit IPhysicsWorld(SStandIn kStandIn) : TAbstractSingleton(kStandIn) {}
};

class CEmptyWorldPhysics : public IPhysicsWorld
{
public:
	explicit CEmptyWorldPhysics(SStandIn kStandIn) : IPhysicsWorld(kStandIn) {}
	bool TestBlockAt(const SVector3&) override { return false; }
};

// The published world, else the empty world's. Main thread only.
inline IPhysicsWorld& PhysicsWorld() { return IPhysicsWorld::InstanceOr<CEmptyWorldPhysics>(); }
