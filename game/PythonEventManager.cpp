#include "game/PythonEventManager.h"

CPythonEventManager::CPythonEventManager() = default;
CPythonEventManager::~CPythonEventManager() = default;

void CPythonEventManager::Destroy() {}
