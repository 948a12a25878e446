// What the game-phase packets store in the player beyond its state: the server's target point
// (the guide arrow's target), and the game-button check.
#include "game/PythonPlayer.h"

// The server's point is the guide target: the arrow shows now, and the frame step shows it again
// every 20 s until the character comes near.
void CPythonPlayer::SetTargetDirection(int32_t iX, int32_t iY)
{
	SetGuideTarget(iX, iY);
}

bool CPythonPlayer::GetTargetDirection(int32_t* piX, int32_t* piY) const
{
	if (!m_dwGuideArrowOn)
		return false;
	*piX = m_lGuideTargetX;
	*piY = m_lGuideTargetY;
	return true;
}

void CPythonPlayer::BINARY_CheckGameButton(bool)
{
	// The player keeps no game-button set of its own: the game window re-checks its buttons.
	__NotifyGameWindow("BINARY_CheckGameButton", "()");
}
