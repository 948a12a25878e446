#pragma once
// The voices: the abstract voice and its unpositioned (2D) and positioned (3D) kinds, each with an
// engine sound of the audio layer allocated while an engine runs.
#include "sound/SoundBase.h"

#include <memory>

class CSoundData;

class ISoundInstance : public CSoundBase
{
public:
	~ISoundInstance() override = default;

	virtual bool Initialize() = 0;
	virtual void Destroy() = 0;
	virtual bool SetSound(CSoundData* pkData) = 0;
	virtual void Play(int iLoopCount = 1, uint32_t dwPlayCycleTimeLimit = 0) = 0;	// 0 loops for ever
	virtual void Pause() = 0;
	virtual void Resume() = 0;
	virtual void Stop() = 0;
	virtual void GetVolume(float& rfVolume) = 0;
	virtual void SetVolume(float fVolume) = 0;	// clamped to 0..1
	virtual bool IsDone() = 0;	// a free voice; never true without an engine sound
	virtual void SetPosition(float x, float y, float z) = 0;
	virtual void SetOrientation(float x, float y, float z) = 0;
	virtual void SetVelocity(float x, float y, float z) = 0;
};

// What 2D and 3D voices share: the engine sound, its state and the bound data.
class CSoundInstanceBase : public ISoundInstance
{
public:
	bool Initialize() override;
	void Destroy() override;
	bool SetSound(CSoundData* pkData) override;
	void Pause() override;
	void Resume() override;
	void Stop() override;
	void GetVolume(float& rfVolume) override;
	void SetVolume(float fVolume) override;
	bool IsDone() override;
	void SetOrientation(float, float, float) override {}

	bool        IsInitialized() const { return m_bInitialized; }
	CSoundData* GetSoundData() const { return m_pkSoundData; }
	platform::audio::CSound* GetEngineSound() const { return m_pkSound.get(); }

protected:
	virtual uint32_t __GetSoundFlags() const = 0;
	virtual void     __OnBound() {}

	std::unique_ptr<platform::audio::CSound> m_pkSound;
	bool        m_bInitialized = false;
	CSoundData* m_pkSoundData  = nullptr;
};

class CSoundInstance2D : public CSoundInstanceBase
{
public:
	void Play(int iLoopCount = 1, uint32_t dwPlayCycleTimeLimit = 0) override;
	void SetPosition(float, float, float) override {}
	void SetVelocity(float, float, float) override {}

protected:
	uint32_t __GetSoundFlags() const override;
};

class CSoundInstance3D : public CSoundInstanceBase
{
public:
	void Play(int iLoopCount = 1, uint32_t dwPlayCycleTimeLimit = 0) override;
	void SetPosition(float x, float y, float z) override;
	void SetVelocity(float x, float y, float z) override;
	void __LogState(int iIndex);

protected:
	uint32_t __GetSoundFlags() const override;
	void     __OnBound() override;
};
