/*
 * Passes the volume settings on to whichever sound functions are installed. ApplySoundSettings
 * feeds the sink, which clamps and keeps both volumes, so they survive until SetSetters supplies a
 * receiver.
 */
#include "app/PythonSystemHooks.h"

#include "app/PythonSystem.h"

#include <cmath>

namespace
{
	float ClampVolume(float fVolume)
	{
		if (!(fVolume > 0.0f))	// negative and NaN
			return 0.0f;
		return fVolume > 1.0f ? 1.0f : fVolume;
	}
}

SSystemSettingHooks& GetSystemSettingHooks()
{
	static SSystemSettingHooks s_kHooks;
	return s_kHooks;
}

void CSoundVolumeSink::SetMusicVolume(float fVolume)
{
	m_fMusicVolume = ClampVolume(fVolume);
	if (m_pfnMusic)
		m_pfnMusic(m_fMusicVolume);
}

void CSoundVolumeSink::SetSoundVolume(float fVolume)
{
	m_fSoundVolume = ClampVolume(fVolume);
	if (m_pfnSound)
		m_pfnSound(m_fSoundVolume);
}

void CSoundVolumeSink::SetSetters(TVolumeSetter pfnMusic, TVolumeSetter pfnSound)
{
	m_pfnMusic = pfnMusic;
	m_pfnSound = pfnSound;
	if (m_pfnMusic)
		m_pfnMusic(m_fMusicVolume);
	if (m_pfnSound)
		m_pfnSound(m_fSoundVolume);
}

CSoundVolumeSink& GetSoundVolumeSink()
{
	static CSoundVolumeSink s_kSink;
	return s_kSink;
}

float VolumeCurve(float fValue)
{
	// Zero must stay silent, and the power would give 0.1 for it. The curve jumps here: 0.1 itself
	// already yields 10^-0.9, about 0.126.
	if (fValue < 0.1f)
		return fValue;
	return std::pow(10.0f, fValue - 1.0f);
}

void ApplySoundSettings(const CPythonSystem& c_rkSystem)
{
	const CPythonSystem::SConfig& config = c_rkSystem.GetConfig();
	GetSoundVolumeSink().SetMusicVolume(config.fMusicVolume);
	// Grade 3 becomes 0.6 and then 10^-0.4, about 0.398; grade 5 gives 1.0.
	GetSoundVolumeSink().SetSoundVolume(VolumeCurve(static_cast<float>(config.byVoiceVolume) / 5.0f));
}
