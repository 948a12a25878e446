#include "effect/LightManager.h"

CLightManager::CLightManager() = default;
CLightManager::~CLightManager() = default;

void CLightManager::Initialize() {}
void CLightManager::Destroy() {}
