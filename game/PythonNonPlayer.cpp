#include "game/PythonNonPlayer.h"

CPythonNonPlayer::CPythonNonPlayer() = default;
CPythonNonPlayer::~CPythonNonPlayer() = default;

void CPythonNonPlayer::Clear() {}
bool CPythonNonPlayer::LoadNonPlayerData(const char*) { return false; }
