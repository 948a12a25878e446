#pragma once
// The item table as the actors see it: an item's models, level-of-detail models, specular power
// and attached collision data and effects by its vnum. The item subsystem implements it; until
// it does, the empty world's table answers and no item is known.
#include "base/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

class CGraphicThing;

// An item definition as the actor's body needs it.
struct SActorItemData
{
	struct SAttaching
	{
		uint32_t    dwType          = 0;	// 1 collision data, 2 effect (kinds of the race's attaching data)
		int         isAttaching     = 0;
		std::string strBoneName;
		std::string strEffectFileName;
		const void* c_pvCollisionData = nullptr;	// an NRaceData::SCollisionData of the table's own
	};

	uint32_t                    dwVnum          = 0;
	uint8_t                     byType          = 0;
	uint8_t                     bySubType       = 0;
	float                       fSpecularPower  = 0.0f;
	CGraphicThing*              pkModelThing    = nullptr;
	CGraphicThing*              pkSubModelThing = nullptr;	// the left-hand model; the model when none
	std::vector<CGraphicThing*> vecLODThings;
	std::vector<SAttaching>     vecAttaching;
};

class IActorItemTable : public TAbstractSingleton<IActorItemTable>
{
public:
	IActorItemTable()           = default;
	~IActorItemTable() override = default;

	virtual bool GetItemData(uint32_t dwVnum, SActorItemData* pkOut) = 0;	// false for an unknown vnum

protected:
	explicit IActorItemTable(SStandIn kStandIn) : TAbstractSingleton(kStandIn) {}
};

class CEmptyWorldItemTable : public IActorItemTable
{
public:
	explicit CEmptyWorldItemTable(SStandIn kStandIn) : IActorItemTable(kStandIn) {}
	bool GetItemData(uint32_t, SActorItemData*) override { return false; }
};

// The published table, else the empty world's. Main thread only.
inline IActorItemTable& ActorItemTable() { return IActorItemTable::InstanceOr<CEmptyWorldItemTable>(); }
