#include "sound/SoundManager.h"

#include <algorithm>
#include <cmath>

namespace
{
	// A NaN volume counts as silence.
	float ClampVolume(float fVolume) { return std::isnan(fVolume) ? 0.0f : std::clamp(fVolume, 0.0f, 1.0f); }
}

CSoundManager::CSoundManager() = default;
CSoundManager::~CSoundManager() = default;

bool CSoundManager::Create() { return true; }
void CSoundManager::Destroy() {}

void CSoundManager::Mute()
{
	if (m_isMuted)
		return;
	m_fSavedMusicVolume = m_fMusicVolume;
	m_fSavedSoundVolume = m_fSoundVolume;
	m_fMusicVolume = 0.0f;
	m_fSoundVolume = 0.0f;
	m_isMuted = true;
}

void CSoundManager::RestoreVolume()
{
	if (!m_isMuted)
		return;
	m_fMusicVolume = m_fSavedMusicVolume;
	m_fSoundVolume = m_fSavedSoundVolume;
	m_isMuted = false;
}

void CSoundManager::SetListener(float dx, float dy, float dz, float ux, float uy, float uz)
{
	m_afDirection[0] = dx;
	m_afDirection[1] = dy;
	m_afDirection[2] = dz;
	m_afUp[0] = ux;
	m_afUp[1] = uy;
	m_afUp[2] = uz;
}

void CSoundManager::SetListenerCentre(float x, float y, float z)
{
	m_afCentre[0] = x;
	m_afCentre[1] = y;
	m_afCentre[2] = z;
}

void CSoundManager::Update() {}

void CSoundManager::SetMusicVolume(float fVolume) { m_fMusicVolume = ClampVolume(fVolume); }
void CSoundManager::SetSoundVolume(float fVolume) { m_fSoundVolume = ClampVolume(fVolume); }
