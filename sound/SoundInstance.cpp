/*
 * Drives one engine sound per voice. Initialize allocates the sound object, SetSound binds it to a
 * file, and only then do playing, stopping, volume and position calls have an effect; on an
 * unbound voice they do nothing. The sound data belongs to CSoundBase, and a voice merely points
 * to it. 2D and 3D voices share the binding code and differ in their flags, in the setup after
 * binding and in the replay limit.
 */
#include "sound/SoundInstance.h"

#include "sound/SoundData.h"

#include "base/Debug.h"

#include <algorithm>
#include <cmath>

using namespace platform::audio;

// Repeated calls keep the existing sound. Without an engine the voice stays empty, and IsDone then
// returns false so that it is not taken for a free one.
bool CSoundInstanceBase::Initialize()
{
	if (m_pkSound)
		return true;
	if (!GetEngine())
		return false;
	m_pkSound = std::make_unique<CSound>();
	return true;
}

void CSoundInstanceBase::Destroy()
{
	m_pkSoundData = nullptr;
	// Only a bound sound has something to uninitialise. After this the voice needs Initialize
	// again.
	if (m_pkSound && m_bInitialized)
		m_pkSound->Uninit();
	m_bInitialized = false;
	m_pkSound.reset();
}

bool CSoundInstanceBase::SetSound(CSoundData* pkData)
{
	CDataSource* pkSource = pkData ? pkData->Get() : nullptr;
	// Has to be compared before the next line clears the pointer, which only the two successful
	// exits set again.
	const bool c_bSame = pkData && pkData == m_pkSoundData;
	m_pkSoundData = nullptr;
	if (!m_pkSound || !pkSource)
	{
		// A failed binding leaves the voice unbound: its previous sound must not play again.
		if (m_pkSound && m_bInitialized)
			m_pkSound->Uninit();
		m_bInitialized = false;
		return false;
	}
	if (m_bInitialized)
	{
		if (c_bSame)
		{
			// The same data is merely rewound. The sound keeps its volume and position, since
			// __OnBound does not run again.
			if (m_pkSound->SeekToFrame(0) != RESULT_SUCCESS)
			{
				m_pkSound->Uninit();
				m_bInitialized = false;
				return false;
			}
			m_pkSoundData = pkData;
			return true;
		}
		m_pkSound->Uninit();
		m_bInitialized = false;
	}
	const int iResult = m_pkSound->InitFromFile(GetEngine(), pkData->GetFileName(), __GetSoundFlags());
	if (iResult != RESULT_SUCCESS)
	{
		TraceError("%s: %s", ResultDescription(iResult), pkData->GetFileName());
		return false;
	}
	m_bInitialized = true;
	m_pkSoundData = pkData;
	// Runs for a new binding only, when the sound is ready to take settings.
	__OnBound();
	return true;
}

// Makes the same engine call as Stop and does not seek; going back to the start is left to
// SetSound.
void CSoundInstanceBase::Pause()
{
	if (m_bInitialized)
		m_pkSound->Stop();
}

void CSoundInstanceBase::Resume()
{
	if (m_bInitialized)
		m_pkSound->Start();
}

void CSoundInstanceBase::Stop()
{
	if (m_bInitialized)
		m_pkSound->Stop();
}

// Leaves rfVolume as it was on an unbound voice, so the caller should preset it.
void CSoundInstanceBase::GetVolume(float& rfVolume)
{
	if (m_bInitialized)
		rfVolume = m_pkSound->GetVolume();
}

void CSoundInstanceBase::SetVolume(float fVolume)
{
	// NaN is tested first because std::clamp would let it through. -0.5 becomes 0 and 1.7 becomes
	// 1.
	if (m_bInitialized)
		m_pkSound->SetVolume(std::isnan(fVolume) ? 0.0f : std::clamp(fVolume, 0.0f, 1.0f));
}

// An unbound voice counts as done, and so does a bound one that is not playing, for instance after
// Pause.
bool CSoundInstanceBase::IsDone()
{
	if (!m_pkSound)
		return false;
	return !(m_bInitialized && m_pkSound->IsPlaying());
}

uint32_t CSoundInstance2D::__GetSoundFlags() const
{
	return SOUND_FLAG_DECODE | SOUND_FLAG_ASYNC | SOUND_FLAG_NO_PITCH | SOUND_FLAG_NO_SPATIALIZATION;
}

// Only a count of 0 loops; any other value plays once. The time limit is ignored for 2D.
void CSoundInstance2D::Play(int iLoopCount, uint32_t)
{
	if (!m_bInitialized)
		return;
	m_pkSound->SetLooping(iLoopCount == 0);
	m_pkSound->Start();
}

uint32_t CSoundInstance3D::__GetSoundFlags() const
{
	return SOUND_FLAG_DECODE | SOUND_FLAG_ASYNC | SOUND_FLAG_NO_PITCH;
}

// Gives each new binding the same starting state, at the origin until SetPosition is called. The
// Doppler factor of 0 keeps velocity from shifting the pitch.
void CSoundInstance3D::__OnBound()
{
	m_pkSound->SetAttenuationModel(ATTENUATION_INVERSE);
	m_pkSound->SetMinDistance(1.0f);
	m_pkSound->SetMaxDistance(200.0f);
	m_pkSound->SetRolloff(1.0f);
	m_pkSound->SetDopplerFactor(0.0f);
	m_pkSound->SetPosition(0.0f, 0.0f, 0.0f);
}

void CSoundInstance3D::Play(int iLoopCount, uint32_t dwPlayCycleTimeLimit)
{
	if (!m_bInitialized)
		return;
	const uint32_t dwNow = GetMilliseconds();
	// The last play time sits in the shared sound data, so the limit spans all 3D voices of one
	// file. With a limit of 500 and a last play at 1000, a call at 1400 is skipped and one at 1500
	// plays. Unsigned subtraction stays right when the clock wraps, and a limit of 0 never skips.
	if (m_pkSoundData && dwNow - m_pkSoundData->GetPlayTime() < dwPlayCycleTimeLimit)
	{
		if (IsSoundLogEnabled())
			TraceError("[SES] 3D atlandi (cevrim siniri) %s", m_pkSoundData->GetFileName());
		return;
	}
	// Skipped calls do not get here, so they do not prolong the wait.
	if (m_pkSoundData)
		m_pkSoundData->SetPlayTime(dwNow);
	m_pkSound->SetLooping(iLoopCount == 0);
	const int iResult = m_pkSound->Start();
	if (IsSoundLogEnabled())
	{
		float af[3];
		m_pkSound->GetPosition(af);
		// The logged distance is measured from the origin of the coordinates.
		TraceError("[SES] 3D cal %s: konum=(%.2f,%.2f,%.2f) uzaklik=%.2f ses=%.2f dongu=%d baslat=%s",
		           m_pkSoundData ? m_pkSoundData->GetFileName() : "?", af[0], af[1], af[2],
		           std::sqrt(af[0] * af[0] + af[1] * af[1] + af[2] * af[2]), m_pkSound->GetVolume(), iLoopCount, ResultDescription(iResult));
	}
}

void CSoundInstance3D::SetPosition(float x, float y, float z)
{
	if (m_bInitialized)
		m_pkSound->SetPosition(x, y, z);
}

void CSoundInstance3D::SetVelocity(float x, float y, float z)
{
	if (m_bInitialized)
		m_pkSound->SetVelocity(x, y, z);
}

// Needs an allocated sound, as m_pkSound is used without a test.
void CSoundInstance3D::__LogState(int iIndex)
{
	uint64_t u64Cursor = 0, u64Length = 0;
	m_pkSound->GetCursorInFrames(&u64Cursor);
	m_pkSound->GetLengthInFrames(&u64Length);
	TraceError("[SES]   #%d %s imlec=%u/%u dongu=%d ses=%.2f", iIndex, m_pkSoundData ? m_pkSoundData->GetFileName() : "?",
	           static_cast<uint32_t>(u64Cursor), static_cast<uint32_t>(u64Length), m_pkSound->IsLooping() ? 1 : 0, m_pkSound->GetVolume());
}
