#pragma once
// The engine state every sound manager and voice shares: one audio engine with its resource
// manager and file system, held by reference count, and the sound data of every file name.
#include "platform/audio/Audio.h"

#include <cstddef>
#include <cstdint>

class CSoundData;

class CSoundBase
{
public:
	virtual ~CSoundBase() = default;

	// Takes one engine reference: the new count, or 0 when the device could not be opened.
	static int  Initialize();
	static void Destroy();		// the last reference shuts the engine down
	static platform::audio::CEngine* GetEngine();	// null while no engine runs
	static bool HasDeviceFailed();	// the last start opened no device: the sound is off

	// Tests: the engine renders into memory instead of opening the default device.
	static void SetLoopback(bool bLoopback, uint32_t dwSampleRate = 48000);
	// Tests: the clocks of replay intervals and motion sound times (null: the program's).
	using TMillisecondClock = uint32_t (*)();
	using TSecondClock      = float (*)();
	static void     SetClock(TMillisecondClock pfnMilliseconds, TSecondClock pfnSeconds);
	static uint32_t GetMilliseconds();	// ElapsedMSec
	static float    GetSeconds();		// the game time

	static size_t GetSoundDataCount();

protected:
	// The data of a name exactly as passed, created on first request (nothing is read here).
	static CSoundData* __GetSoundData(const char* c_szFileName);
	static CSoundData* __NewSoundData(const char* c_szFileName);
};

// The "[SES]" diagnostics: "bgfx.ini" K4_SOUND_LOG above 0, read once.
bool IsSoundLogEnabled();
void SetSoundLogEnabled(bool bEnabled);	// tests
