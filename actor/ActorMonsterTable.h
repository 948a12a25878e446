#pragma once
// The monster table as the actors see it: a race's specular value. The monster table's owner
// implements it; until it does, the empty world's table answers and no race shines.
#include "base/Singleton.h"

#include <cstdint>

class IActorMonsterTable : public TAbstractSingleton<IActorMonsterTable>
{
public:
	IActorMonsterTable()           = default;
	~IActorMonsterTable() override = default;

	virtual float GetSpecular(uint32_t dwRace) = 0;	// 0 without a record

protected:
	explicit IActorMonsterTable(SStandIn kStandIn) : TAbstractSingleton(kStandIn) {}
};

class CEmptyWorldMonsterTable : public IActorMonsterTable
{
public:
	explicit CEmptyWorldMonsterTable(SStandIn kStandIn) : IActorMonsterTable(kStandIn) {}
	float GetSpecular(uint32_t) override { return 0.0f; }
};

// The published table, else the empty world's. Main thread only.
inline IActorMonsterTable& ActorMonsterTable() { return IActorMonsterTable::InstanceOr<CEmptyWorldMonsterTable>(); }
