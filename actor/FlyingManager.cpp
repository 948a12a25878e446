#include "actor/FlyingManager.h"

CFlyingManager::CFlyingManager() = default;
CFlyingManager::~CFlyingManager() = default;

void CFlyingManager::Update() {}
void CFlyingManager::Render() {}
void CFlyingManager::DeleteAllInstances() {}
