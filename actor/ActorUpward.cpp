/*
 * Holds the process-wide links from the actors to the systems above them, each a plain pointer
 * that starts null. The setters swap a pointer without taking ownership, so an implementer has to
 * register null before it is destroyed. The questions below test the pointer first and fall back
 * to a neutral answer.
 */
#include "actor/ActorUpward.h"

namespace
{
	IActorItemTable*    s_pkItemTable    = nullptr;
	IActorMonsterTable* s_pkMonsterTable = nullptr;
	IPhysicsWorld*      s_pkPhysicsWorld = nullptr;
	IBackground*        s_pkBackground   = nullptr;
	IActorTreeForest*   s_pkTreeForest   = nullptr;
	IObjectManager*     s_pkObjectManager = nullptr;
}

void SetActorItemTable(IActorItemTable* pkTable)          { s_pkItemTable = pkTable; }
void SetActorMonsterTable(IActorMonsterTable* pkTable)    { s_pkMonsterTable = pkTable; }
void SetPhysicsWorld(IPhysicsWorld* pkWorld)              { s_pkPhysicsWorld = pkWorld; }
void SetActorBackground(IBackground* pkBackground)        { s_pkBackground = pkBackground; }
void SetActorTreeForest(IActorTreeForest* pkForest)       { s_pkTreeForest = pkForest; }
void SetObjectManager(IObjectManager* pkManager)          { s_pkObjectManager = pkManager; }

IPhysicsWorld*    GetPhysicsWorld()    { return s_pkPhysicsWorld; }
IActorTreeForest* GetActorTreeForest() { return s_pkTreeForest; }
IObjectManager*   GetObjectManager()   { return s_pkObjectManager; }
IBackground*      GetActorBackground() { return s_pkBackground; }

bool IsActorBackgroundBlock(int iX, int iY)
{
	return s_pkBackground && s_pkBackground->IsBlock(iX, iY);
}

bool GetActorItemData(uint32_t dwVnum, SActorItemData* pkOut)
{
	// Without a table pkOut is left untouched, so read it only after true.
	return s_pkItemTable && s_pkItemTable->GetItemData(dwVnum, pkOut);
}

float GetActorRaceSpecular(uint32_t dwRace)
{
	return s_pkMonsterTable ? s_pkMonsterTable->GetSpecular(dwRace) : 0.0f;
}

const char* GetCurrentMapName()
{
	// A missing background and a background that answers null both end as "", so callers can use
	// the result as a string unchecked.
	const char* c_sz = s_pkBackground ? s_pkBackground->GetCurrentMapName() : nullptr;
	return c_sz ? c_sz : "";
}
