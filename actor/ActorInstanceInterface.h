#pragma once
// The face of an actor that the flying objects and the scene queries see: a thing instance that
// also answers a swept-sphere test against its body and its virtual id. The actor fills both;
// until it exists, stand-ins do.
#include "graphics/CollisionInstance.h"
#include "model/GraphicThingInstance.h"

#include <cstdint>

class IActorInstance : public CGraphicThingInstance
{
public:
	enum { ACTOR_TYPE_ID = 0x29A76C24 };	// what an actor answers in the type slot

	IActorInstance()           = default;
	~IActorInstance() override = default;

	virtual bool     TestCollision(const SMovingSphere& c_rkSphere) = 0;	// the swept sphere meets a body sphere
	virtual uint32_t GetVirtualID() = 0;

	// The actor behind a scene object of the sphere tree, or null when the object is no actor.
	static IActorInstance* FromObject(CGraphicObjectInstance* pkObject)
	{
		if (!pkObject || pkObject->GetType() != ACTOR_TYPE_ID)
			return nullptr;
		return dynamic_cast<IActorInstance*>(pkObject);
	}
};
