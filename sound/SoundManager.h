#pragma once
// The sound front end: volumes and mute, scales, the listener, the play entry points of 2D, 3D,
// ambience and motion sounds, and the three music slots with their fades. The pools it plays on
// are process-wide; without an engine every play request does nothing.
#include "base/Singleton.h"

#include "sound/SoundManager2D.h"
#include "sound/SoundManager3D.h"
#include "sound/SoundManagerStream.h"
#include "sound/SoundScript.h"

#include <map>
#include <string>
#include <vector>

class CSoundManager : public CSingleton<CSoundManager>
{
public:
	enum EMusicState { MUSIC_STATE_OFF, MUSIC_STATE_PLAY, MUSIC_STATE_FADE_IN, MUSIC_STATE_FADE_OUT, MUSIC_STATE_FADE_LIMIT_OUT };
	struct SMusicSlot
	{
		uint32_t dwCRC32      = 0;	// of the normalised name
		int      iState       = MUSIC_STATE_OFF;
		float    fVolume      = 0.0f;
		float    fLimitVolume = 0.0f;
		float    fSpeed       = 0.0f;
	};
	enum { MUSIC_SLOT_COUNT = 3 };

	CSoundManager();
	~CSoundManager() override;

	bool  Create();		// false when no engine could be started
	void  Destroy();

	void  SetSoundVolume(float fVolume);	// clamped; while muted only the saved value
	void  SetMusicVolume(float fVolume);	// also the slots playing or fading in or to a limit
	void  SetMusicVolumef(float fVolume) { SetMusicVolume(fVolume); }
	void  SetSoundVolumef(float fVolume) { SetSoundVolume(VolumeCurve(fVolume)); }
	void  SetSoundVolumeGrade(int iLevel) { SetSoundVolume(ConvertVolumeGrade(iLevel)); }
	float GetSoundVolume() const { return m_fSoundVolume; }
	float GetMusicVolume() const { return m_fMusicVolume; }
	// v below 0.1 unchanged, else 10 to the power (v - 1); a grade 0..5 is the curve of grade / 5.
	static float VolumeCurve(float fValue);
	static float ConvertVolumeGrade(int iLevel);

	// Scales that are not finite and above 0 are ignored (positions are divided by them).
	void  SetSoundScale(float fScale);
	void  SetAmbienceSoundScale(float fScale);
	float GetSoundScale() const { return m_fSoundScale; }
	float GetAmbienceSoundScale() const { return m_fAmbienceSoundScale; }

	void  Mute();	// nothing when muted already
	void  Unmute();
	bool  IsMuted() const { return m_bMute != 0; }

	void  SetPosition(float fx, float fy, float fz);	// the listener centre
	void  SetListenerDirection(float fxDir, float fyDir, float fzDir, float fxUp, float fyUp, float fzUp);
	void  Update();	// the listener at the origin, then one fade step

	void  PlaySound2D(const char* c_szFileName);
	void  PlaySound3D(float fx, float fy, float fz, const char* c_szFileName, int iPlayCount = 1);
	int   PlayAmbienceSound3D(float fx, float fy, float fz, const char* c_szFileName, int iPlayCount = 1);	// voice or -1
	void  PlayMotionSounds(float fx, float fy, float fz, int iFrame, const std::vector<SSoundFrameEntry>& c_rkList, bool bLimited);
	void  StopSound3D(int iIndex);
	void  SetSoundVolume3D(int iIndex, float fVolume);
	void  StopAllSound3D();

	ISoundInstance* GetSoundInstance2D(const char* c_szFileName);
	ISoundInstance* GetSoundInstance3D(const char* c_szFileName);

	// Music.
	void  PlayMusic(int iSlot, const char* c_szFileName, float fVolume, float fSpeed);
	void  PlayMusicDefault(const char* c_szFileName) { PlayMusic(0, c_szFileName, m_fMusicVolume, 0.0f); }
	void  FadeInMusic(const char* c_szFileName, float fSpeed = 0.016f);
	void  FadeOutMusic(const char* c_szFileName, float fSpeed = 0.016f);
	void  FadeLimitOutMusic(const char* c_szFileName, float fLimitVolume, float fSpeed = 0.016f);
	void  FadeOutAllMusic();
	const SMusicSlot& GetMusicSlot(int iSlot) const { return m_akMusic[iSlot < 0 || iSlot >= MUSIC_SLOT_COUNT ? 0 : iSlot]; }

	static CSoundManager2D&     GetManager2D();
	static CSoundManager3D&     GetManager3D();
	static CSoundManagerStream& GetManagerStream();

private:
	void  __PlayMotionSound(float fx, float fy, float fz, const char* c_szFileName, bool bLimited);
	bool  __PlaceAndPlay3D(int iIndex, float fx, float fy, float fz, float fScale, int iPlayCount);
	bool  __FindMusicSlot(const char* c_szFileName, int* piSlot) const;
	SMusicSlot* __FindFadeOutSlot(const char* c_szFileName);
	void  __StopMusicSlot(int iSlot);
	void  __UpdateMusic();
	static uint32_t __MusicKey(const char* c_szFileName);

	int   m_bMute                 = 0;
	float m_fCenterX              = 0.0f;
	float m_fCenterY              = 0.0f;
	float m_fCenterZ              = 0.0f;
	float m_fSoundScale           = 200.0f;
	float m_fAmbienceSoundScale   = 1000.0f;
	float m_fSoundVolume          = 1.0f;
	float m_fMusicVolume          = 1.0f;
	float m_fBackupMusicVolume    = 1.0f;
	float m_fBackupSoundVolume    = 1.0f;
	SMusicSlot m_akMusic[MUSIC_SLOT_COUNT];
	std::map<std::string, float> m_kPlaySoundHistoryMap;
};
