#pragma once
// Where the settings reach subsystems that take them over later: the render bridge (vsync,
// sharpening), the screen (gamma), the application (cursor mode), the background (shadows), the
// effect manager (effect visibility). Each hook may be
// null; a null hook means the subsystem is not there and the setting waits in the record.
#include <cstdint>

struct SSystemSettingHooks
{
	void (*pfnSetGamma)(float fFactor)                  = nullptr;	// CScreen::SetGamma
	void (*pfnSetCursorMode)(int iMode)                 = nullptr;	// 1 software, 0 hardware
	void (*pfnSetVsync)(bool bOn)                       = nullptr;
	void (*pfnSetSharpen)(int iLevel)                   = nullptr;	// 0..3
	void (*pfnRefreshShadowLevel)()                     = nullptr;	// the background re-reads SHADOW_LEVEL
	void (*pfnSetEffectVisibility)(uint8_t byFlag, bool bOn) = nullptr;
};

SSystemSettingHooks& GetSystemSettingHooks();

// The sound manager's two volumes as the settings set them. Both setters clamp to 0..1; the
// sound subsystem installs its setters and gets the current values handed over at once.
class CSoundVolumeSink
{
public:
	using TVolumeSetter = void (*)(float fVolume);

	void  SetMusicVolume(float fVolume);
	void  SetSoundVolume(float fVolume);
	float GetMusicVolume() const { return m_fMusicVolume; }
	float GetSoundVolume() const { return m_fSoundVolume; }
	void  SetSetters(TVolumeSetter pfnMusic, TVolumeSetter pfnSound);

private:
	float         m_fMusicVolume = 1.0f;
	float         m_fSoundVolume = 1.0f;
	TVolumeSetter m_pfnMusic     = nullptr;
	TVolumeSetter m_pfnSound     = nullptr;
};

CSoundVolumeSink& GetSoundVolumeSink();

// The loudness curve of the effect volume: values below 0.1 unchanged, else 10^(value - 1).
float VolumeCurve(float fValue);

class CPythonSystem;
// MUSIC_VOLUME to the music volume and VolumeCurve(VOICE_VOLUME / 5) to the effect volume.
void ApplySoundSettings(const CPythonSystem& c_rkSystem);
