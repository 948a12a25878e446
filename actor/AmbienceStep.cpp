#include "actor/AmbienceStep.h"

#include "base/Random.h"
#include "effect/EffectClock.h"
#include "sound/SoundManager.h"

#include <cmath>

namespace
{
	class CSoundManagerPlayer : public IAmbienceSoundPlayer
	{
	public:
		int PlayAmbienceSound3D(float fx, float fy, float fz, const char* c_szFileName, int iPlayCount) override
		{
			if (!CSoundManager::IsInstance())
				return -1;
			return CSoundManager::Instance().PlayAmbienceSound3D(fx, fy, fz, c_szFileName, iPlayCount);
		}
	};
}

void PlayAmbienceStep(SAmbienceStepFields& rkAmbience, float fListenerX, float fListenerY, float fListenerZ, IAmbienceSoundPlayer* pkPlayer)
{
	// The distance truncated to whole units is at least the range exactly when the distance
	// itself is: compared as a real number, no distance overflows an integer (a position that
	// is no number counts as out of range).
	const double c_dx = double(rkAmbience.fx) - fListenerX, c_dy = double(rkAmbience.fy) - fListenerY,
	             c_dz = double(rkAmbience.fz) - fListenerZ;
	const double c_dDistance = std::sqrt(c_dx * c_dx + c_dy * c_dy + c_dz * c_dz);
	if (!(c_dDistance < double(rkAmbience.iRange)))
	{
		rkAmbience.iPlaySoundIndex = -1;
		rkAmbience.fNextPlayTime   = 0.0f;
		return;
	}
	const float c_fNow = GetEffectSeconds();
	if (!(c_fNow > rkAmbience.fNextPlayTime) || rkAmbience.AmbienceSoundVector.empty())
		return;
	static CSoundManagerPlayer s_kSoundManager;
	IAmbienceSoundPlayer* pkTarget = pkPlayer ? pkPlayer : &s_kSoundManager;
	rkAmbience.iPlaySoundIndex = pkTarget->PlayAmbienceSound3D(rkAmbience.fx, rkAmbience.fy, rkAmbience.fz,
	                                                           rkAmbience.AmbienceSoundVector.front().c_str(), 1);
	rkAmbience.fNextPlayTime = c_fNow + rkAmbience.fPlayInterval + RandomFloatRange(0.0f, rkAmbience.fPlayIntervalVariation);
}
