// The game stream's answers to the local player: the phase, the game handler object and the
// socket's round trip.
#include "stream/PythonNetworkStream.h"

#include "game/PythonPlayer.h"

bool CPythonNetworkStream::IsGamePhase()
{
	return !__IsPhaseNot("Game");
}

PyObject* CPythonNetworkStream::GetGameHandler()
{
	return GetHandler();
}

bool CPythonNetworkStream::GetTcpRoundTrip(uint32_t* pdwMs)
{
	uint32_t dwRttMs = 0, dwRetrans = 0;
	uint64_t qwSent = 0;
	if (!pdwMs || !GetTcpStatistics(dwRttMs, qwSent, dwRetrans))
		return false;
	*pdwMs = dwRttMs;
	return true;
}

// The game leave step's part of the stream: the target board's character goes with the game.
void CPythonNetworkStream::ResetOnGameLeave()
{
	m_dwTargetBoardVID = 0;
}

void CPythonNetworkStream::SetSkillGroupFake(int iGroup)
{
	m_dwMainActorSkillGroup = uint32_t(iGroup);
	if (CPythonPlayer::IsInstance())
		CPythonPlayer::Instance().BINARY_CheckGameButton(false);
	__CallHandler("RefreshCharacter", "()");
}
