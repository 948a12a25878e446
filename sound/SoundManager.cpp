/*
 * Plays sounds and music on three process-wide pools: sounds without a position, positioned sounds
 * and streamed music. A sound request checks the volume and its arguments, takes a free voice,
 * sets its volume and starts it. Positioned sounds are placed relative to the centre kept by
 * SetPosition and divided by a scale, while the listener stays at the origin. Music slot i drives
 * stream voice i; a fade is a state and a speed in the slot, and the volume moves when Update
 * runs, so Update has to be called regularly once Create has started the pools.
 */
#include "sound/SoundManager.h"

#include "base/CRC32.h"
#include "base/Debug.h"
#include "base/PathStrings.h"

#include <algorithm>
#include <cmath>

namespace
{
	// NaN is tested apart because std::clamp compares with it, finds neither bound crossed and
	// would hand it back unchanged.
	float ClampVolume(float fVolume) { return std::isnan(fVolume) ? 0.0f : std::clamp(fVolume, 0.0f, 1.0f); }
	// Infinity is refused as well: a finite offset divided by it becomes 0, which would put sounds
	// right on the listener.
	bool  IsUsableScale(float fScale) { return std::isfinite(fScale) && fScale > 0.0f; }
}

CSoundManager::CSoundManager() = default;
CSoundManager::~CSoundManager() = default;

CSoundManager2D& CSoundManager::GetManager2D()
{
	// Built on the first call and kept until the program ends, so static and member callers share
	// one pool.
	static CSoundManager2D s_kManager;
	return s_kManager;
}

CSoundManager3D& CSoundManager::GetManager3D()
{
	static CSoundManager3D s_kManager;
	return s_kManager;
}

CSoundManagerStream& CSoundManager::GetManagerStream()
{
	static CSoundManagerStream s_kManager;
	return s_kManager;
}

bool CSoundManager::Create()
{
	// The 2D and stream pools start with or without an engine; the 3D pool, last in line, is the
	// one that returns false when no engine runs.
	if (!GetManager2D().Initialize())
	{
		Tracen("CSoundManager::Create - Sound2D::Initialize - FAILURE");
		return false;
	}
	if (!GetManagerStream().Initialize())
	{
		Tracen("CSoundManager::Create - SoundStream::Initialize - FAILURE");
		return false;
	}
	if (!GetManager3D().Initialize())
	{
		Tracen("CSoundManager::Create - Sound3D::Initialize - FAILURE");
		return false;
	}
	return true;
}

void CSoundManager::Destroy()
{
	GetManagerStream().Destroy();
	GetManager3D().Destroy();
	GetManager2D().Destroy();
}

float CSoundManager::VolumeCurve(float fValue)
{
	// The power never falls below 0.1 for values from 0 up, so small values bypass it and 0 stays
	// silent. Grade 3 gives 3 / 5 = 0.6, then 10 to the power -0.4, about 0.4; grade 5 gives 1.
	if (fValue < 0.1f)
		return fValue;
	return std::pow(10.0f, fValue - 1.0f);
}

float CSoundManager::ConvertVolumeGrade(int iLevel) { return VolumeCurve(static_cast<float>(iLevel) / 5.0f); }

void CSoundManager::SetSoundVolume(float fVolume)
{
	if (m_bMute)
	{
		// Kept as given: Unmute sends it back through this method, which clamps it then.
		m_fBackupSoundVolume = fVolume;
		return;
	}
	m_fSoundVolume = ClampVolume(fVolume);
	m_fBackupSoundVolume = m_fSoundVolume;
}

void CSoundManager::SetMusicVolume(float fVolume)
{
	if (m_bMute)
	{
		m_fBackupMusicVolume = fVolume;
		return;
	}
	m_fMusicVolume = ClampVolume(fVolume);
	m_fBackupMusicVolume = m_fMusicVolume;
	for (int i = 0; i < MUSIC_SLOT_COUNT; ++i)
	{
		SMusicSlot& rkSlot = m_akMusic[i];
		// A slot fading out keeps its own falling volume; lifting it to the music volume would
		// make the departing music swell again.
		if (rkSlot.iState == MUSIC_STATE_OFF || rkSlot.iState == MUSIC_STATE_FADE_OUT)
			continue;
		// A slot fading in jumps to the target here and settles into the playing state at the next
		// update.
		rkSlot.fVolume = m_fMusicVolume;
		if (CSoundInstanceStream* pkVoice = GetManagerStream().GetSoundInstance(i))
			pkVoice->SetVolume(m_fMusicVolume);
	}
}

void CSoundManager::SetSoundScale(float fScale)
{
	if (IsUsableScale(fScale))
		m_fSoundScale = fScale;
}

void CSoundManager::SetAmbienceSoundScale(float fScale)
{
	if (IsUsableScale(fScale))
		m_fAmbienceSoundScale = fScale;
}

void CSoundManager::Mute()
{
	if (m_bMute)
		return;
	// Copied first, because the two setters below overwrite the current and the saved volumes with
	// 0.
	const float c_fMusic = m_fMusicVolume;
	const float c_fSound = m_fSoundVolume;
	SetMusicVolume(0.0f);
	SetSoundVolume(0.0f);
	m_fBackupMusicVolume = c_fMusic;
	m_fBackupSoundVolume = c_fSound;
	// Set last: with the flag already up, the setters would store the 0 as the saved value and
	// leave the sound on.
	m_bMute = 1;
}

void CSoundManager::Unmute()
{
	// Cleared first, or the setters would only save the values again instead of applying them.
	m_bMute = 0;
	SetMusicVolume(m_fBackupMusicVolume);
	SetSoundVolume(m_fBackupSoundVolume);
}

void CSoundManager::SetPosition(float fx, float fy, float fz)
{
	m_fCenterX = fx;
	m_fCenterY = fy;
	m_fCenterZ = fz;
}

void CSoundManager::SetListenerDirection(float fxDir, float fyDir, float fzDir, float fxUp, float fyUp, float fzUp)
{
	GetManager3D().SetListener(fxDir, fyDir, fzDir, fxUp, fyUp, fzUp);
}

void CSoundManager::Update()
{
	// Voices get positions relative to the centre, so the listener belongs at the origin, not at
	// the centre's world position.
	GetManager3D().UpdateListener(0.0f, 0.0f, 0.0f);
	__UpdateMusic();
}

ISoundInstance* CSoundManager::GetSoundInstance2D(const char* c_szFileName)
{
	return GetManager2D().GetInstance(c_szFileName);
}

ISoundInstance* CSoundManager::GetSoundInstance3D(const char* c_szFileName)
{
	const int iIndex = GetManager3D().GetInstance(c_szFileName);
	return iIndex < 0 ? nullptr : GetManager3D().GetSoundInstance(iIndex);
}

void CSoundManager::PlaySound2D(const char* c_szFileName)
{
	if (m_fSoundVolume == 0.0f || !c_szFileName)
		return;
	ISoundInstance* pkVoice = GetSoundInstance2D(c_szFileName);
	if (!pkVoice)
		return;
	pkVoice->SetVolume(m_fSoundVolume);
	pkVoice->Play(1, 0);
}

bool CSoundManager::__PlaceAndPlay3D(int iIndex, float fx, float fy, float fz, float fScale, int iPlayCount)
{
	ISoundInstance* pkVoice = GetManager3D().GetSoundInstance(iIndex);
	if (!pkVoice)
		return false;
	// With the centre at x = 1000, a sound at x = 1400 lands at 2 with scale 200, and at 0.4 with
	// the ambience scale 1000. The offset is fixed at the start: a later SetPosition does not move
	// a playing voice.
	pkVoice->SetPosition((fx - m_fCenterX) / fScale, (fy - m_fCenterY) / fScale, (fz - m_fCenterZ) / fScale);
	pkVoice->SetVolume(m_fSoundVolume);
	pkVoice->Play(iPlayCount, 0);
	return true;
}

void CSoundManager::PlaySound3D(float fx, float fy, float fz, const char* c_szFileName, int iPlayCount)
{
	if (m_fSoundVolume == 0.0f || !c_szFileName || !std::isfinite(fx) || !std::isfinite(fy) || !std::isfinite(fz))
		return;
	const int iIndex = GetManager3D().GetInstance(c_szFileName);
	if (iIndex >= 0)
		__PlaceAndPlay3D(iIndex, fx, fy, fz, m_fSoundScale, iPlayCount);
}

int CSoundManager::PlayAmbienceSound3D(float fx, float fy, float fz, const char* c_szFileName, int iPlayCount)
{
	if (m_fSoundVolume == 0.0f || !c_szFileName || !std::isfinite(fx) || !std::isfinite(fy) || !std::isfinite(fz))
		return -1;
	const int iIndex = GetManager3D().GetInstance(c_szFileName);
	if (iIndex < 0)
		return -1;
	__PlaceAndPlay3D(iIndex, fx, fy, fz, m_fAmbienceSoundScale, iPlayCount);
	// The index names a voice, not this sound: once the sound is done, the pool may give the same
	// voice to another file, and StopSound3D would then stop that one.
	return iIndex;
}

void CSoundManager::PlayMotionSounds(float fx, float fy, float fz, int iFrame, const std::vector<SSoundFrameEntry>& c_rkList, bool bLimited)
{
	// Frames are compared for equality, so an entry is missed when the caller skips its frame;
	// entries sharing a frame are tried one after another.
	for (const SSoundFrameEntry& c_rkEntry : c_rkList)
		if (c_rkEntry.iFrame == iFrame)
			__PlayMotionSound(fx, fy, fz, c_rkEntry.strSoundFileName.c_str(), bLimited);
}

void CSoundManager::__PlayMotionSound(float fx, float fy, float fz, const char* c_szFileName, bool bLimited)
{
	if (m_fSoundVolume == 0.0f || !std::isfinite(fx) || !std::isfinite(fy) || !std::isfinite(fz))
		return;
	if (bLimited)
	{
		const float c_fdx = fx - m_fCenterX;
		const float c_fdy = fy - m_fCenterY;
		// Compared squared to save the root: 25000000 is 5000 squared. Height is left out, so a
		// sound straight above the centre passes.
		if (c_fdx * c_fdx + c_fdy * c_fdy > 25000000.0f)
			return;
		const float c_fNow = CSoundBase::GetSeconds();
		auto it = m_kPlaySoundHistoryMap.find(c_szFileName);
		// One file starts at most once in 0.3 seconds, whoever asks for it, so a crowd in the same
		// motion does not fill the pool.
		if (it != m_kPlaySoundHistoryMap.end() && c_fNow - it->second < 0.3f)
			return;
		// Stamped before a voice is found, so a request that gets no voice also holds back the
		// next one for 0.3 seconds.
		m_kPlaySoundHistoryMap[c_szFileName] = c_fNow;
	}
	ISoundInstance* pkVoice = GetSoundInstance3D(c_szFileName);
	if (!pkVoice)
		return;
	pkVoice->SetPosition((fx - m_fCenterX) / m_fSoundScale, (fy - m_fCenterY) / m_fSoundScale, (fz - m_fCenterZ) / m_fSoundScale);
	pkVoice->SetVolume(m_fSoundVolume);
	pkVoice->Play(1, 0);
}

void CSoundManager::StopSound3D(int iIndex)
{
	if (ISoundInstance* pkVoice = GetManager3D().GetSoundInstance(iIndex))
		pkVoice->Stop();
}

void CSoundManager::SetSoundVolume3D(int iIndex, float fVolume)
{
	if (ISoundInstance* pkVoice = GetManager3D().GetSoundInstance(iIndex))
		pkVoice->SetVolume(fVolume);
}

void CSoundManager::StopAllSound3D()
{
	for (int i = 0; i < CSoundManager3D::INSTANCE_MAX_COUNT; ++i)
		StopSound3D(i);
}

// Music.
uint32_t CSoundManager::__MusicKey(const char* c_szFileName)
{
	// Slots are matched by this key rather than by the name, so a start and a later fade meet
	// whenever both names normalise to the same text.
	std::string strName;
	NormalizeFileName(c_szFileName, strName);
	return GetCaseCRC32(strName.data(), strName.size());
}

void CSoundManager::PlayMusic(int iSlot, const char* c_szFileName, float fVolume, float fSpeed)
{
	if (iSlot < 0 || iSlot >= MUSIC_SLOT_COUNT || !c_szFileName)
		return;
	// Opening stops whatever this slot's voice was playing before the new file is tried.
	if (!GetManagerStream().SetInstance(iSlot, c_szFileName))
	{
		// Without a sound device (the sound is off, its start said why) no music loads: a note,
		// not an error.
		if (CSoundBase::HasDeviceFailed())
			Tracenf("CSoundManager::PlayMusic - no sound device, %s is not played", c_szFileName);
		else
			TraceError("CSoundManager::PlayMusic - Failed to load stream sound : %s", c_szFileName);
		return;
	}
	CSoundInstanceStream* pkVoice = GetManagerStream().GetSoundInstance(iSlot);
	if (!pkVoice)
	{
		TraceError("CSoundManager::PlayMusic - There is no stream sound instance : %s", c_szFileName);
		return;
	}
	// Set before the start, so a fade from 0 does not begin with a burst at another volume.
	pkVoice->SetVolume(fVolume);
	// A count of 0 makes the stream loop until it is stopped.
	pkVoice->Play(0, 0);
	SMusicSlot& rkSlot = m_akMusic[iSlot];
	rkSlot.fVolume = fVolume;
	rkSlot.fSpeed = fSpeed;
	// A start at full volume takes this state too: PlayMusicDefault passes the music volume with
	// speed 0, and the next update finds the target reached and switches to playing.
	rkSlot.iState = MUSIC_STATE_FADE_IN;
	rkSlot.dwCRC32 = __MusicKey(c_szFileName);
}

bool CSoundManager::__FindMusicSlot(const char* c_szFileName, int* piSlot) const
{
	const uint32_t c_dwKey = __MusicKey(c_szFileName);
	// The state is tested as well because an emptied slot holds key 0, which a name could hash to.
	for (int i = 0; i < MUSIC_SLOT_COUNT; ++i)
		if (m_akMusic[i].iState != MUSIC_STATE_OFF && m_akMusic[i].dwCRC32 == c_dwKey)
		{
			*piSlot = i;
			return true;
		}
	return false;
}

void CSoundManager::__StopMusicSlot(int iSlot)
{
	if (iSlot < 0 || iSlot >= MUSIC_SLOT_COUNT)
		return;
	if (CSoundInstanceStream* pkVoice = GetManagerStream().GetSoundInstance(iSlot))
		pkVoice->Stop();
	// Back to the defaults, whose state is off; this is what frees the slot for FadeInMusic.
	m_akMusic[iSlot] = SMusicSlot();
}

void CSoundManager::FadeInMusic(const char* c_szFileName, float fSpeed)
{
	if (!c_szFileName)
		return;
	int iSlot = 0;
	if (__FindMusicSlot(c_szFileName, &iSlot))
	{
		// Music that already has a slot is not restarted: even halfway through a fade-out it turns
		// round and rises from its present volume.
		m_akMusic[iSlot].iState = MUSIC_STATE_FADE_IN;
		m_akMusic[iSlot].fSpeed = fSpeed;
		return;
	}
	// Slots fading out stay taken until they are silent. When all three are taken, the loop below
	// finds none and nothing is started.
	FadeOutAllMusic();
	for (int i = 0; i < MUSIC_SLOT_COUNT; ++i)
		if (m_akMusic[i].iState == MUSIC_STATE_OFF)
		{
			// From 0 at the default speed 0.016, a music volume of 1 is reached at the 63rd
			// update.
			PlayMusic(i, c_szFileName, 0.0f, fSpeed);
			return;
		}
}

// The playing slot of a music a fade-out names; null, with the fade-out's trace line, when none plays it.
CSoundManager::SMusicSlot* CSoundManager::__FindFadeOutSlot(const char* c_szFileName)
{
	int iSlot = 0;
	if (!c_szFileName)
		return nullptr;
	if (!__FindMusicSlot(c_szFileName, &iSlot))
	{
		Tracenf("FadeOutMusic: %s - ERROR NOT EXIST", c_szFileName);
		return nullptr;
	}
	return &m_akMusic[iSlot];
}

void CSoundManager::FadeOutMusic(const char* c_szFileName, float fSpeed)
{
	if (SMusicSlot* pkSlot = __FindFadeOutSlot(c_szFileName))
	{
		pkSlot->iState = MUSIC_STATE_FADE_OUT;
		pkSlot->fSpeed = fSpeed;
	}
}

void CSoundManager::FadeLimitOutMusic(const char* c_szFileName, float fLimitVolume, float fSpeed)
{
	if (SMusicSlot* pkSlot = __FindFadeOutSlot(c_szFileName))
	{
		pkSlot->iState       = MUSIC_STATE_FADE_LIMIT_OUT;
		pkSlot->fSpeed       = fSpeed;
		// The limit goes through the same curve as the sound grades: 0.5 becomes about 0.32.
		pkSlot->fLimitVolume = VolumeCurve(fLimitVolume);
	}
}

void CSoundManager::FadeOutAllMusic()
{
	for (SMusicSlot& rkSlot : m_akMusic)
		if (rkSlot.iState != MUSIC_STATE_OFF)
		{
			rkSlot.iState = MUSIC_STATE_FADE_OUT;
			// A volume of 1 takes about 100 updates to fall silent.
			rkSlot.fSpeed = 0.01f;
		}
}

// One fade step per update, not per unit of time.
void CSoundManager::__UpdateMusic()
{
	for (int i = 0; i < MUSIC_SLOT_COUNT; ++i)
	{
		SMusicSlot& rkSlot = m_akMusic[i];
		switch (rkSlot.iState)
		{
			case MUSIC_STATE_FADE_IN:
				rkSlot.fVolume += rkSlot.fSpeed;
				if (rkSlot.fVolume >= m_fMusicVolume)
				{
					// The step usually overshoots, so the volume is set to the target exactly.
					rkSlot.fVolume = m_fMusicVolume;
					rkSlot.iState = MUSIC_STATE_PLAY;
					rkSlot.fSpeed = 0.0f;
				}
				break;
			case MUSIC_STATE_FADE_OUT:
				rkSlot.fVolume -= rkSlot.fSpeed;
				if (rkSlot.fVolume <= 0.0f)
					__StopMusicSlot(i);
				break;
			case MUSIC_STATE_FADE_LIMIT_OUT:
			{
				// A fade down never ends above the music volume: the limit is a share of what the
				// player hears, so a quiet or muted client stays quiet.
				const float c_fLimit = std::min(rkSlot.fLimitVolume, m_fMusicVolume);
				rkSlot.fVolume -= rkSlot.fSpeed;
				if (rkSlot.fVolume <= c_fLimit)
				{
					rkSlot.fVolume = c_fLimit;
					// The slot now counts as playing at the lowered volume. FadeInMusic with the
					// same name raises it again, as does SetMusicVolume.
					rkSlot.iState = MUSIC_STATE_PLAY;
					rkSlot.fSpeed = 0.0f;
				}
				break;
			}
			default:
				continue;
		}
		if (CSoundInstanceStream* pkVoice = GetManagerStream().GetSoundInstance(i))
			pkVoice->SetVolume(rkSlot.fVolume);
	}
}
