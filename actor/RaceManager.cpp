#include "actor/RaceManager.h"

CRaceManager::CRaceManager() = default;
CRaceManager::~CRaceManager() = default;

void CRaceManager::ClearRaces() {}
