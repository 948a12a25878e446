#pragma once
// What the actors ask of the floors above them: the item and monster tables, the physics world
// and the background's block test, the current map's name, the tree forest and the character
// manager's collision step. Each is an interface the higher floor implements and registers;
// until it does, the actors see an empty world: no item is known, no race has a specular value,
// nothing blocks, no map is loaded (its name is ""), no tree grows and no push is cancelled.
#include "graphics/GraphicMath.h"
#include "ui/AbstractBackground.h"

#include <cstdint>
#include <string>
#include <vector>

class CActorInstance;
class CGraphicThing;
class CSpeedTreeWrapper;	// the world's tree instance; the actors only hold and hand it back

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

class IActorItemTable
{
public:
	virtual ~IActorItemTable() = default;
	virtual bool GetItemData(uint32_t dwVnum, SActorItemData* pkOut) = 0;	// false for an unknown vnum
};

class IActorMonsterTable
{
public:
	virtual ~IActorMonsterTable() = default;
	virtual float GetSpecular(uint32_t dwRace) = 0;	// 0 without a record
};

// The map manager's point test: true when the point (world coordinates) is blocked.
class IPhysicsWorld
{
public:
	virtual ~IPhysicsWorld() = default;
	virtual bool TestBlockAt(const SVector3& c_rkPosition) = 0;
};

// The background's view for the actors (the block attribute at integer map coordinates, the
// name of the map loaded now) is the interface's background: ui/AbstractBackground.h.

class IActorTreeForest
{
public:
	virtual ~IActorTreeForest() = default;
	// A tree of the file at the position under the name's case-insensitive CRC; null when none.
	virtual CSpeedTreeWrapper* CreateInstance(float fX, float fY, float fZ, uint32_t dwTreeCRC, const char* c_szTreeFileName) = 0;
	virtual void               DeleteInstance(CSpeedTreeWrapper* pkTree) = 0;
	virtual void               SetPosition(CSpeedTreeWrapper* pkTree, float fX, float fY, float fZ) = 0;
};

// The character manager's collision step, told right after an actor's push starts; it may
// cancel the push of a player-type actor that runs into a building or an object.
class IObjectManager
{
public:
	virtual ~IObjectManager() = default;
	virtual void AdjustCollisionWithOtherObjects(CActorInstance* pkActor) = 0;
};

// Registration (null: the empty world again) and the answers the actors use. Main thread only.
void SetActorItemTable(IActorItemTable* pkTable);
void SetActorMonsterTable(IActorMonsterTable* pkTable);
void SetPhysicsWorld(IPhysicsWorld* pkWorld);
void SetActorBackground(IBackground* pkBackground);
void SetActorTreeForest(IActorTreeForest* pkForest);
void SetObjectManager(IObjectManager* pkManager);

IPhysicsWorld*    GetPhysicsWorld();		// null without a map
IActorTreeForest* GetActorTreeForest();		// null without a forest
IObjectManager*   GetObjectManager();		// null without a character manager
IBackground*      GetActorBackground();		// null without a background

bool        IsActorBackgroundBlock(int iX, int iY);					// false without a background
bool        GetActorItemData(uint32_t dwVnum, SActorItemData* pkOut);	// false without a table
float       GetActorRaceSpecular(uint32_t dwRace);						// 0 without a table
const char* GetCurrentMapName();										// "" without a background
