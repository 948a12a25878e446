/*
 * Streams music by file name, one voice for each music slot. The pool's SetInstance opens a file
 * on a voice, and the caller then fetches that voice to set its volume and play it. A voice holds
 * one piece at a time, and Stop closes it for good, while Pause keeps it open for Resume.
 */
#pragma once
// The three streamed music voices.
#include "sound/SoundInstance.h"

#include <string>

class CSoundInstanceStream : public ISoundInstance
{
public:
	~CSoundInstanceStream() override;

	bool Initialize() override { return true; }
	void Destroy() override;
	// Does nothing: a stream gets its file through Open, not through shared sound data.
	bool SetSound(CSoundData*) override { return true; }
	bool Open(const char* c_szFileName);	// stops what played; false when the file cannot be opened
	void Play(int iLoopCount = 1, uint32_t dwPlayCycleTimeLimit = 0) override;
	void Pause() override;
	void Resume() override;
	void Stop() override;	// drops the piece and its registered bytes
	void GetVolume(float& rfVolume) override;
	void SetVolume(float fVolume) override;
	bool IsDone() override;
	void SetPosition(float, float, float) override {}
	void SetOrientation(float, float, float) override {}
	void SetVelocity(float, float, float) override {}

	bool IsInitialized() const { return m_bInitialized; }
	const std::string& GetRegisteredFileName() const { return m_strFileName; }
	platform::audio::CSound* GetEngineSound() const { return m_pkSound.get(); }

private:
	std::unique_ptr<platform::audio::CSound> m_pkSound;
	bool        m_bInitialized = false;
	// The name whose bytes Open registered; empty for a loose file, which tells Stop there is
	// nothing to unregister.
	std::string m_strFileName;
};

class CSoundManagerStream : public CSoundBase
{
public:
	enum { MUSIC_INSTANCE_MAX_NUM = 3 };

	bool Initialize();	// true
	void Destroy();
	bool CheckInstanceIndex(int iIndex) const { return iIndex >= 0 && iIndex < MUSIC_INSTANCE_MAX_NUM; }
	CSoundInstanceStream* GetSoundInstance(int iIndex);
	bool SetInstance(int iIndex, const char* c_szFileName);

private:
	CSoundInstanceStream m_akInstances[MUSIC_INSTANCE_MAX_NUM];
};
