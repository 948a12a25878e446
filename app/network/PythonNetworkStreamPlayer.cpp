// The game stream's answers to the local player: the phase, the game handler object and the
// socket's round trip.
#include "app/network/PythonNetworkStream.h"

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
