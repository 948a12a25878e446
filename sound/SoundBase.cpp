/*
 * Starts and stops the single audio engine that managers and voices share, and owns the sound data
 * created for each file name. The first Initialize sets up the file system, then the resource
 * manager that reads through it, then the engine that uses that manager; the last Destroy releases
 * the data first and then the engine and its manager. The loopback settings are read only while
 * the engine starts, so SetLoopback has to come before that Initialize. All of this lives in one
 * static state object without a lock.
 */
#include "sound/SoundBase.h"

#include "sound/SoundData.h"
#include "sound/SoundFileSystem.h"

#include "base/BgfxIni.h"
#include "base/Debug.h"
#include "base/Timer.h"

#include <map>
#include <memory>
#include <string>

using namespace platform::audio;

namespace
{
	struct SEngineState
	{
		int                               iCount = 0;
		std::unique_ptr<CResourceManager> pkResourceManager;
		std::unique_ptr<CEngine>          pkEngineObject;
		// Set only after pkEngineObject has started, so GetEngine never hands out an engine whose
		// Init failed.
		CEngine*                          pkEngine = nullptr;
		SSoundFileSystem                  kFileSystem;
		// Keyed by the whole name as passed: colliding checksums of two names stay apart.
		std::map<std::string, CSoundData*> kSoundData;
		bool                              bLoopback = false;
		bool                              bDeviceFailed = false;	// the last start found no device
		uint32_t                          dwLoopbackRate = 48000;
		CSoundBase::TMillisecondClock     pfnMilliseconds = nullptr;
		CSoundBase::TSecondClock          pfnSeconds = nullptr;
	};

	// The local static is built on first use, so the state exists whenever the first caller
	// arrives.
	SEngineState& State()
	{
		static SEngineState s_kState;
		return s_kState;
	}

	// Below 0 means not read yet; after that it is 0 for off or 1 for on. SetSoundLogEnabled
	// before the first query therefore keeps the setting from being read.
	int s_iSoundLog = -1;
}

bool IsSoundLogEnabled()
{
	if (s_iSoundLog < 0)
		s_iSoundLog = Bgfx::ReadIntSetting("K4_SOUND_LOG") > 0 ? 1 : 0;
	return s_iSoundLog == 1;
}

void SetSoundLogEnabled(bool bEnabled) { s_iSoundLog = bEnabled ? 1 : 0; }

int CSoundBase::Initialize()
{
	SEngineState& rkState = State();
	// Only the step from 0 to 1 builds anything. A second call just returns 2.
	if (++rkState.iCount > 1)
		return rkState.iCount;
	rkState.kSoundData.clear();
	InitSoundFileSystem(&rkState.kFileSystem);
	rkState.pkResourceManager = std::make_unique<CResourceManager>();
	SResourceManagerConfig kManagerConfig;
	// The manager keeps reading through this address, which stays valid because the state is
	// static.
	kManagerConfig.pkVfs = &rkState.kFileSystem;
	kManagerConfig.dwJobThreadCount = 1;
	const int iManager = rkState.pkResourceManager->Init(kManagerConfig);
	if (iManager != RESULT_SUCCESS)
	{
		TraceError("CSoundBase::Initialize - miniaudio kaynak yoneticisi: %s", ResultDescription(iManager));
		rkState.pkResourceManager.reset();
		return rkState.iCount;
	}
	rkState.pkEngineObject = std::make_unique<CEngine>();
	SEngineConfig kConfig;
	kConfig.pkResourceManager = rkState.pkResourceManager.get();
	kConfig.bLoopback = rkState.bLoopback;
	kConfig.dwSampleRate = rkState.dwLoopbackRate;
	kConfig.bLeftHanded = true;	// the game's frame: right is up x view
	const int iEngine = rkState.pkEngineObject->Init(kConfig);
	if (iEngine != RESULT_SUCCESS)
	{
		// A machine without a sound device runs silent: information for the trace log, not an error.
		Tracenf("CSoundBase::Initialize - ses aygiti acilamadi, ses kapali: %s", rkState.pkEngineObject->GetLastDeviceError());
		rkState.bDeviceFailed = true;
		// The engine goes before the resource manager it was given a pointer to. pkEngine is still
		// null here, which is what voices and sound data test for.
		rkState.pkEngineObject.reset();
		rkState.pkResourceManager->Uninit();
		rkState.pkResourceManager.reset();
		return 0;
	}
	rkState.pkEngine = rkState.pkEngineObject.get();
	rkState.bDeviceFailed = false;
	return rkState.iCount;
}

// With a count of 3 this only lowers it to 2. At 1 or 0 it shuts everything down, so the count
// never turns negative.
void CSoundBase::Destroy()
{
	SEngineState& rkState = State();
	if (rkState.iCount > 1)
	{
		--rkState.iCount;
		return;
	}
	rkState.iCount = 0;
	// Deleted while the resource manager still exists, because each CSoundData shuts down a data
	// source that was opened on it.
	for (auto& rkPair : rkState.kSoundData)
		delete rkPair.second;
	rkState.kSoundData.clear();
	if (rkState.pkEngine)
	{
		rkState.pkEngineObject->Uninit();
		rkState.pkEngineObject.reset();
		rkState.pkResourceManager->Uninit();
		rkState.pkResourceManager.reset();
		rkState.pkEngine = nullptr;
	}
	// Comes last, when the manager with its job thread is gone and nothing can look names up any
	// more.
	ClearSoundFileBytes();
}

CEngine* CSoundBase::GetEngine() { return State().pkEngine; }
bool     CSoundBase::HasDeviceFailed() { return State().bDeviceFailed; }

void CSoundBase::SetLoopback(bool bLoopback, uint32_t dwSampleRate)
{
	State().bLoopback = bLoopback;
	State().dwLoopbackRate = dwSampleRate;
}

void CSoundBase::SetClock(TMillisecondClock pfnMilliseconds, TSecondClock pfnSeconds)
{
	State().pfnMilliseconds = pfnMilliseconds;
	State().pfnSeconds = pfnSeconds;
}

uint32_t CSoundBase::GetMilliseconds() { return State().pfnMilliseconds ? State().pfnMilliseconds() : ElapsedMSec(); }

// A replacement clock wins, then the game timer, then the elapsed milliseconds: 1500 ms give 1.5.
float CSoundBase::GetSeconds()
{
	if (State().pfnSeconds)
		return State().pfnSeconds();
	return CTimer::IsInstance() ? CTimer::Instance().GetSeconds() : static_cast<float>(ElapsedMSec()) / 1000.0f;
}

size_t CSoundBase::GetSoundDataCount() { return State().kSoundData.size(); }

// Names differing in case or slashes get separate entries. The name must not be null, as it
// becomes a std::string key.
CSoundData* CSoundBase::__GetSoundData(const char* c_szFileName)
{
	auto it = State().kSoundData.find(c_szFileName);
	if (it != State().kSoundData.end())
		return it->second;
	return __NewSoundData(c_szFileName);
}

// Call only for a name not in the map: an existing entry would be overwritten without being
// deleted. The map owns the new object until Destroy.
CSoundData* CSoundBase::__NewSoundData(const char* c_szFileName)
{
	CSoundData* pkData = new CSoundData;
	pkData->SetFileName(c_szFileName);
	State().kSoundData[c_szFileName] = pkData;
	return pkData;
}
