#pragma once
// The tree forest as the actors see it: an actor of tree type holds one tree of the forest. The
// world's forest implements it; until it does, the empty world's forest answers and no tree grows.
#include "base/Singleton.h"

#include <cstdint>

class CSpeedTreeWrapper;	// the world's tree instance; the actors only hold and hand it back

class IActorTreeForest : public TAbstractSingleton<IActorTreeForest>
{
public:
	IActorTreeForest()           = default;
	~IActorTreeForest() override = default;

	// A tree of the file at the position under the name's case-insensitive CRC; null when none.
	virtual CSpeedTreeWrapper* CreateInstance(float fX, float fY, float fZ, uint32_t dwTreeCRC, const char* c_szTreeFileName) = 0;
	virtual void               DeleteInstance(CSpeedTreeWrapper* pkTree) = 0;
	virtual void               SetPosition(CSpeedTreeWrapper* pkTree, float fX, float fY, float fZ) = 0;

protected:
	explicit IActorTreeForest(SStandIn kStandIn) : TAbstractSingleton(kStandIn) {}
};

class CEmptyWorldTreeForest : public IActorTreeForest
{
public:
	explicit CEmptyWorldTreeForest(SStandIn kStandIn) : IActorTreeForest(kStandIn) {}
	CSpeedTreeWrapper* CreateInstance(float, float, float, uint32_t, const char*) override { return nullptr; }
	void               DeleteInstance(CSpeedTreeWrapper*) override                         {}
	void               SetPosition(CSpeedTreeWrapper*, float, float, float) override       {}
};

// The published forest, else the empty world's. Main thread only.
inline IActorTreeForest& ActorTreeForest() { return IActorTreeForest::InstanceOr<CEmptyWorldTreeForest>(); }
