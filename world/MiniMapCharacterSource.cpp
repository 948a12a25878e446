/*
 * Answers a main character query from the player singleton and returns false, leaving the output
 * untouched, when there is no player or no main character.
 */
#include "world/MiniMapCharacterSource.h"

#include "game/PythonPlayer.h"

bool CEmptyWorldMiniMapCharacters::GetMainCharacter(SCharacter* pkOut)
{
	if (!CPythonPlayer::IsInstance() || !CPythonPlayer::Instance().HasMainCharacter())
		return false;
	float z = 0.0f;
	CPythonPlayer::Instance().GetMainCharacterPosition(&pkOut->fX, &pkOut->fY, &z);
	pkOut->dwVID = CPythonPlayer::Instance().GetMainCharacterIndex();
	pkOut->bPC   = true;
	return true;
}
