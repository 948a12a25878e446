// The voice pools: a rotating search for a free voice, no stealing.
#include "sound/SoundManager2D.h"
#include "sound/SoundManager3D.h"
#include "sound/SoundManagerStream.h"

#include "sound/SoundData.h"

#include "base/Debug.h"
#include "base/UldaPackManager.h"

#include <algorithm>
#include <cmath>

using namespace platform::audio;

uint32_t CSoundManager2D::ms_dwRequests = 0;
uint32_t CSoundManager3D::ms_dwRequests = 0;

bool CSoundManager2D::Initialize()
{
	// Succeeds without an engine too; GetInstance then returns null for each request.
	CSoundBase::Initialize();
	for (CSoundInstance2D& rkVoice : m_akInstances)
		rkVoice.Initialize();
	return true;
}

void CSoundManager2D::Destroy()
{
	for (CSoundInstance2D& rkVoice : m_akInstances)
		rkVoice.Destroy();
	CSoundBase::Destroy();
}

ISoundInstance* CSoundManager2D::GetInstance(const char* c_szFileName)
{
	if (!GetEngine() || !c_szFileName)
		return nullptr;	// no voice can play: nothing is created
	CSoundData* pkData = __GetSoundData(c_szFileName);
	// The counter moves the starting voice on with each request, so finished voices are reused in
	// turn: a count of 5 searches 1, 2, 3, 0. The pool size divides 2 to the power 32, so the turn
	// stays even when the counter wraps.
	const uint32_t dwStart = ms_dwRequests++;
	for (uint32_t i = 0; i < INSTANCE_MAX_COUNT; ++i)
	{
		CSoundInstance2D& rkVoice = m_akInstances[(dwStart + i) % INSTANCE_MAX_COUNT];
		if (!rkVoice.IsDone())
			continue;
		if (!rkVoice.SetSound(pkData))
			TraceError("CSoundManager2D::GetInstance (filename: %s)", c_szFileName);
		return &rkVoice;
	}
	// All four voices are busy: the new sound is dropped and the running ones play on.
	return nullptr;
}

CSoundInstance2D* CSoundManager2D::GetVoice(int iIndex)
{
	return iIndex >= 0 && iIndex < INSTANCE_MAX_COUNT ? &m_akInstances[iIndex] : nullptr;
}

bool CSoundManager3D::Initialize()
{
	CSoundBase::Initialize();
	// A repeated start leaves the voices alone, so sounds already playing are not reset.
	if (m_bInit)
		return true;
	if (!GetEngine())
	{
		// Undoes the base start above. The flag stays false, so a later Initialize tries again
		// from the beginning.
		CSoundBase::Destroy();
		return false;
	}
	UpdateListener(0.0f, 0.0f, 0.0f);
	for (CSoundInstance3D& rkVoice : m_akInstances)
		rkVoice.Initialize();
	m_bInit = true;
	// With the sound log on, the call above may already have written a dump; clearing the flag
	// lets the next update write one without waiting.
	m_bDumped = false;
	return true;
}

void CSoundManager3D::Destroy()
{
	if (!m_bInit)
		return;
	// The voices go before the base, so their engine sounds are released ahead of what they run
	// on.
	for (CSoundInstance3D& rkVoice : m_akInstances)
		rkVoice.Destroy();
	CSoundBase::Destroy();
	m_bInit = false;
}

int CSoundManager3D::GetInstance(const char* c_szFileName)
{
	if (!GetEngine() || !c_szFileName)
		return -1;
	CSoundData* pkData = __GetSoundData(c_szFileName);
	const uint32_t dwStart = ms_dwRequests++;
	for (uint32_t i = 0; i < INSTANCE_MAX_COUNT; ++i)
	{
		const int iIndex = static_cast<int>((dwStart + i) % INSTANCE_MAX_COUNT);
		CSoundInstance3D& rkVoice = m_akInstances[iIndex];
		if (!rkVoice.IsDone())
			continue;
		if (!rkVoice.SetSound(pkData))
		{
			TraceError("CSoundManager3D::GetInstance (filename: %s)", c_szFileName);
			// Unlike the 2D pool, a failed binding yields no voice at all, so an index from here
			// always stands for a voice that took its sound.
			return -1;
		}
		return iIndex;
	}
	if (IsSoundLogEnabled())
		TraceError("[SES] 3D havuz dolu (%d ornek calisiyor): %s", static_cast<int>(INSTANCE_MAX_COUNT), c_szFileName);
	return -1;
}

ISoundInstance* CSoundManager3D::GetSoundInstance(int iIndex) { return GetVoice(iIndex); }

CSoundInstance3D* CSoundManager3D::GetVoice(int iIndex)
{
	return iIndex >= 0 && iIndex < INSTANCE_MAX_COUNT ? &m_akInstances[iIndex] : nullptr;
}

void CSoundManager3D::SetListener(float fxDir, float fyDir, float fzDir, float fxUp, float fyUp, float fzUp)
{
	CEngine* pkEngine = GetEngine();
	if (!pkEngine)
		return;
	pkEngine->SetListenerDirection(0, fxDir, fyDir, fzDir);
	pkEngine->SetListenerWorldUp(0, fxUp, fyUp, fzUp);
}

void CSoundManager3D::UpdateListener(float fx, float fy, float fz)
{
	CEngine* pkEngine = GetEngine();
	if (pkEngine)
		pkEngine->SetListenerPosition(0, fx, fy, fz);
	// The position is set on each call; all that follows is diagnostics and runs with the sound
	// log on.
	if (!IsSoundLogEnabled() || !pkEngine)
		return;
	const uint32_t dwNow = GetMilliseconds();
	// At most one dump in two seconds. The unsigned difference stays right when the millisecond
	// counter wraps, and the flag lets the first dump through whatever the clock says.
	if (m_bDumped && dwNow - m_dwLastDump < 2000)
		return;
	m_bDumped = true;
	m_dwLastDump = dwNow;
	int iBusy = 0;
	for (CSoundInstance3D& rkVoice : m_akInstances)
		if (!rkVoice.IsDone())
			++iBusy;
	float afDirection[3];
	pkEngine->GetListenerDirection(0, afDirection);
	TraceError("[SES] 3D havuz: %d/%d calisiyor, dinleyici yon=(%.2f,%.2f,%.2f)", iBusy, static_cast<int>(INSTANCE_MAX_COUNT),
	           afDirection[0], afDirection[1], afDirection[2]);
	for (int i = 0; i < INSTANCE_MAX_COUNT; ++i)
		if (m_akInstances[i].IsInitialized() && m_akInstances[i].GetEngineSound()->IsPlaying())
			m_akInstances[i].__LogState(i);
}

// Streams.
CSoundInstanceStream::~CSoundInstanceStream() { Destroy(); }

void CSoundInstanceStream::Destroy()
{
	// Closes the sound while its object still exists and drops the registered bytes, then the
	// object can go.
	Stop();
	m_pkSound.reset();
}

bool CSoundInstanceStream::Open(const char* c_szFileName)
{
	// The old piece ends before the new name is checked, so a failed Open leaves the voice silent.
	Stop();
	if (!GetEngine() || !CUldaPackManager::IsInstance() || !CUldaPackManager::Instance().IsExist(c_szFileName))
		return false;
	// A packed file has no path the engine could open, so its bytes are registered under its name
	// and InitFromFile is given that same name. A loose file is opened directly and m_strFileName
	// stays empty.
	if (CUldaPackManager::Instance().IsExistInPack(c_szFileName))
	{
		TSoundFileBytes kBytes;
		if (!ReadSoundFileBytes(c_szFileName, kBytes))
			return false;
		m_strFileName = c_szFileName;
		RegisterSoundFileBytes(m_strFileName, kBytes);
	}
	if (!m_pkSound)
		m_pkSound = std::make_unique<CSound>();
	const int iResult = m_pkSound->InitFromFile(GetEngine(), c_szFileName,
	                                            SOUND_FLAG_STREAM | SOUND_FLAG_ASYNC | SOUND_FLAG_NO_PITCH | SOUND_FLAG_NO_SPATIALIZATION);
	if (iResult != RESULT_SUCCESS)
	{
		TraceError("CSoundInstanceStream::Open - %s: %s", ResultDescription(iResult), c_szFileName);
		// The sound is not marked initialized yet, so this skips Uninit and just removes the bytes
		// registered above.
		Stop();
		return false;
	}
	m_bInitialized = true;
	return true;
}

void CSoundInstanceStream::Play(int iLoopCount, uint32_t)
{
	if (!m_bInitialized)
		return;
	// There is no counting: 0 loops without end, and any other count plays the piece once.
	m_pkSound->SetLooping(iLoopCount == 0);
	m_pkSound->Start();
}

void CSoundInstanceStream::Pause()
{
	if (m_bInitialized)
		m_pkSound->Stop();
}

void CSoundInstanceStream::Resume()
{
	if (m_bInitialized)
		m_pkSound->Start();
}

void CSoundInstanceStream::Stop()
{
	if (m_bInitialized)
	{
		// The sound is closed before its bytes are unregistered, since a stream reads from them
		// for as long as it is open.
		m_pkSound->Uninit();
		m_bInitialized = false;
	}
	if (!m_strFileName.empty())
	{
		UnregisterSoundFileBytes(m_strFileName);
		m_strFileName.clear();
	}
}

void CSoundInstanceStream::GetVolume(float& rfVolume)
{
	if (m_bInitialized)
		rfVolume = m_pkSound->GetVolume();
}

void CSoundInstanceStream::SetVolume(float fVolume)
{
	// NaN becomes silence; other values are held within 0 to 1. A closed stream ignores the call.
	if (m_bInitialized)
		m_pkSound->SetVolume(std::isnan(fVolume) ? 0.0f : std::min(std::max(fVolume, 0.0f), 1.0f));
}

// A voice that never opened a file counts as done.
bool CSoundInstanceStream::IsDone() { return !(m_bInitialized && m_pkSound->IsPlaying()); }

bool CSoundManagerStream::Initialize()
{
	CSoundBase::Initialize();
	for (CSoundInstanceStream& rkVoice : m_akInstances)
		rkVoice.Initialize();
	return true;
}

void CSoundManagerStream::Destroy()
{
	// Stop rather than Destroy: the streams are closed before the base goes, but the sound objects
	// stay and the next Open reuses them.
	for (CSoundInstanceStream& rkVoice : m_akInstances)
		rkVoice.Stop();
	CSoundBase::Destroy();
}

CSoundInstanceStream* CSoundManagerStream::GetSoundInstance(int iIndex)
{
	return CheckInstanceIndex(iIndex) ? &m_akInstances[iIndex] : nullptr;
}

bool CSoundManagerStream::SetInstance(int iIndex, const char* c_szFileName)
{
	CSoundInstanceStream* pkVoice = GetSoundInstance(iIndex);
	// An index outside 0..2 gives a null voice, and the request fails before Open is reached.
	return pkVoice && pkVoice->Open(c_szFileName);
}
