#pragma once
// The sound manager: music, effect sounds and the 3D listener. Nothing plays: the
// manager keeps the volumes (each 0 to 1), the mute state and the listener values.
#include "base/Singleton.h"

class CSoundManager : public CSingleton<CSoundManager>
{
public:
	CSoundManager();
	~CSoundManager() override;

	bool  Create();                                 // true
	void  Destroy();
	// Remembers both volumes and sets them to 0; nothing when already muted.
	void  Mute();
	// Puts the remembered volumes back; nothing unless muted.
	void  RestoreVolume();
	bool  IsMuted() const { return m_isMuted; }

	void  SetListener(float dx, float dy, float dz, float ux, float uy, float uz);
	void  SetListenerCentre(float x, float y, float z);
	void  Update();

	void  SetMusicVolume(float fVolume);            // clamped to 0..1
	void  SetSoundVolume(float fVolume);
	float GetMusicVolume() const { return m_fMusicVolume; }
	float GetSoundVolume() const { return m_fSoundVolume; }

private:
	float m_afDirection[3]    = {0.0f, 1.0f, 0.0f};
	float m_afUp[3]           = {0.0f, 0.0f, 1.0f};
	float m_afCentre[3]       = {0.0f, 0.0f, 0.0f};
	float m_fMusicVolume      = 1.0f;
	float m_fSoundVolume      = 1.0f;
	float m_fSavedMusicVolume = 1.0f;
	float m_fSavedSoundVolume = 1.0f;
	bool  m_isMuted           = false;
};
