#include "world/SpeedTreeForest.h"

CSpeedTreeWrapper* CSpeedTreeForest::CreateInstance(float, float, float, uint32_t, const char*)
{
	return nullptr;
}

void CSpeedTreeForest::DeleteInstance(uint32_t, CSpeedTreeWrapper*) {}

void CSpeedTreeForest::Clear() {}
