#pragma once
// The local player: the main character, its target and its per-frame update. The main character
// is not built yet: its position is what the centre source gives.
#include "base/Singleton.h"

#include <cstdint>
#include <functional>

class CPythonPlayer : public CSingleton<CPythonPlayer>
{
public:
	using FCentreSource = std::function<void(float*, float*, float*)>;

	CPythonPlayer();
	~CPythonPlayer() override;

	void Update();

	// The main character's position; without one, what the centre source gives (the application
	// sets it to its world centre) or (0, 0, 0).
	void GetMainCharacterPosition(float* x, float* y, float* z) const;
	void SetCentreSource(FCentreSource fn);
	bool HasMainCharacter() const;                  // false

	void SetClickedTarget(uint32_t dwVID);
	void SetPCTargetBoard(uint32_t dwVID);

private:
	FCentreSource m_fnCentreSource;
};
