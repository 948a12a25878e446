#pragma once
// The character code's answers to the floors below it, published while the application lives:
// where an effect of the effect module goes (the selected character, else the main one), the
// preview models of the render targets (an always-visible character instance of the asked race)
// and the characters the mini-map marks with the guilds' names.
#include "effect/EffectCharacterSource.h"
#include "graphics/RenderTargetModel.h"
#include "world/MiniMapCharacterSource.h"

class CInstanceBase;

class CCharacterEffectSource : public IEffectCharacterSource
{
public:
	bool GetSelectedCharacterPosition(SVector3* pv3Out) override;	// the manager's selected instance's actor position
	bool GetMainCharacterPosition(SVector3* pv3Out) override;		// the main instance's actor position
};

class CCharacterModelFactory : public IRenderTargetModelFactory
{
public:
	// A preview instance of the race (the player type or the NPC type), shown, always visible,
	// waiting; null when the race can't be set.
	IRenderTargetModel* CreateModel(int iInstanceType, int iRace) override;
};

class CCharacterMiniMapSource : public IMiniMapCharacterSource
{
public:
	bool     GetMainCharacter(SCharacter* pkOut) override;
	void     GetCharacters(std::vector<SCharacter>* pvecOut) override;	// VID order, the main one included
	bool     GetCharacter(uint32_t dwVID, SCharacter* pkOut) override;
	uint32_t GetIndexedNameColor(uint32_t dwIndex) override;				// the characters' name colours
	bool     GetGuildName(uint32_t dwGuildID, std::string* pstrName) override;	// the guild's known name
	float    GetCameraRotation() override;								// the current camera's

	// One character as the mini-map sees it (positions relative to the map's base).
	static void Describe(const CInstanceBase& c_rkInstance, SCharacter* pkOut);
};

struct SCharacterSeams
{
	CCharacterEffectSource  kEffects;
	CCharacterModelFactory  kModels;
	CCharacterMiniMapSource kMiniMap;
};
