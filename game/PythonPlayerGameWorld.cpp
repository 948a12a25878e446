// What the game-phase packets store in the player beyond its state: the server's target point
// with its compass, and the game-button check.
#include "game/PythonPlayer.h"

#include "base/Debug.h"
#include "base/Timer.h"
#include "effect/EffectManager.h"
#include "game/InstanceBase.h"

#include <cmath>

namespace
{
	const char c_szCompassEffect[] = "d:/vesk work/effect/etc/compass/appear_middle.mse";
}

void CPythonPlayer::SetTargetDirection(int32_t iX, int32_t iY)
{
	m_iTargetDirectionX     = iX;
	m_iTargetDirectionY     = iY;
	m_bTargetDirection      = true;
	m_dwTargetDirectionTime = ElapsedMSec();

	CInstanceBase* pkMain = GetMainInstancePtr();
	if (!pkMain || !CEffectManager::IsInstance())
		return;
	// The angle from the character to the point (both pixel positions), turned into the
	// effect's rotation about the vertical axis.
	SVector3 kPixel;
	pkMain->GetPixelPosition(&kPixel);
	const float c_fAngle    = GetDegreeBetweenPoints(kPixel, SVector3(float(iX), float(iY), 0.0f));
	const float c_fRotation = std::fmod(540.0f - c_fAngle, 360.0f);
	CEffectManager& rkEffects = CEffectManager::Instance();
	rkEffects.RegisterEffect(c_szCompassEffect);
	rkEffects.CreateEffectByName(c_szCompassEffect, SVector3(kPixel.x, -kPixel.y, kPixel.z), SVector3(0.0f, 0.0f, c_fRotation));
}

bool CPythonPlayer::GetTargetDirection(int32_t* piX, int32_t* piY) const
{
	if (!m_bTargetDirection)
		return false;
	*piX = m_iTargetDirectionX;
	*piY = m_iTargetDirectionY;
	return true;
}

void CPythonPlayer::BINARY_CheckGameButton(bool)
{
	// The player keeps no game-button set of its own: the game window re-checks its buttons.
	__NotifyGameWindow("BINARY_CheckGameButton", "()");
}
