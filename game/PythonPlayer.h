#pragma once
// The local player: the main character, its target and its per-frame update. There is no main
// character instance: its position is what the centre source gives.
#include "base/Singleton.h"

#include <cstdint>
#include <functional>

class CPythonPlayer : public CSingleton<CPythonPlayer>
{
public:
	using FCentreSource = std::function<void(float*, float*, float*)>;

	// What the camera-rotation button needs of the application (its cursor) and of the world
	// (whether a map is ready), both above this library. A missing member counts as "nothing
	// there": no cursor change, system-cursor mode, no map.
	struct SCameraRotationHooks
	{
		std::function<bool(int iShape)>                      SetCursorShape;
		std::function<void(int iVisible, bool bForCamera)>   SetCursorVisible;
		std::function<int()>                                 GetCursorMode;	// 0 system, 1 software
		std::function<bool()>                                IsMapReady;
	};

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

	void SetCameraRotationHooks(SCameraRotationHooks kHooks);
	// The camera-rotation mouse button: 1 down starts the current camera's drag at the mouse
	// position (the cursor turns into the rotation cursor and, with a system cursor, hides);
	// 0 up ends it, gives the normal cursor back and, when the camera did not turn, picks the
	// character under the cursor as the clicked target. Other states and no camera: nothing.
	void OnCameraRotationButton(int iState);
	// Ends the drag and gives the normal cursor back (player.ResetCameraRotation).
	void ResetCameraRotation();

private:
	void __RestoreCursorAfterRotation();

	FCentreSource        m_fnCentreSource;
	SCameraRotationHooks m_kRotationHooks;
};
