#include "game/PythonPlayer.h"

#include <utility>

CPythonPlayer::CPythonPlayer() = default;
CPythonPlayer::~CPythonPlayer() = default;

void CPythonPlayer::Update() {}

void CPythonPlayer::GetMainCharacterPosition(float* x, float* y, float* z) const
{
	float fX = 0.0f, fY = 0.0f, fZ = 0.0f;
	if (m_fnCentreSource)
		m_fnCentreSource(&fX, &fY, &fZ);
	if (x) *x = fX;
	if (y) *y = fY;
	if (z) *z = fZ;
}

void CPythonPlayer::SetCentreSource(FCentreSource fn) { m_fnCentreSource = std::move(fn); }
bool CPythonPlayer::HasMainCharacter() const { return false; }
void CPythonPlayer::SetClickedTarget(uint32_t) {}
void CPythonPlayer::SetPCTargetBoard(uint32_t) {}
