#pragma once
// What the effect module needs of the floors above it: the position of the selected (else the
// main) character, and the flying-object registry. The character and actor code implement them;
// until they do, no character stands anywhere and flying data is not kept.
#include <cstdint>

struct SVector3;

class IEffectCharacterSource
{
public:
	virtual ~IEffectCharacterSource() = default;
	virtual bool GetSelectedCharacterPosition(SVector3* pv3Out) = 0;	// false without a selected character
	virtual bool GetMainCharacterPosition(SVector3* pv3Out) = 0;		// false without a main character
};

class IEffectFlyingRegistry
{
public:
	virtual ~IEffectFlyingRegistry() = default;
	virtual void RegisterIndexFlyData(uint32_t dwIndex, uint8_t byType, const char* c_szFileName) = 0;
};

void                    SetEffectCharacterSource(IEffectCharacterSource* pkSource);	// null: none
IEffectCharacterSource* GetEffectCharacterSource();
void                    SetEffectFlyingRegistry(IEffectFlyingRegistry* pkRegistry);	// null: none
IEffectFlyingRegistry*  GetEffectFlyingRegistry();
