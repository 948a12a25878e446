#pragma once
// A sound manager on a loopback engine with a fake clock, over tone files the test writes to
// disk (the pack manager serves them from there).
#include "sound/SoundData.h"
#include "sound/SoundManager.h"

#include "base/UldaPackManager.h"
#include "tools/k4sound/SoundWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

struct SFakeSoundClock
{
	static inline uint32_t s_dwMilliseconds = 1000;
	static inline float    s_fSeconds       = 10.0f;
	static uint32_t Milliseconds() { return s_dwMilliseconds; }
	static float    Seconds() { return s_fSeconds; }
};

inline void WriteToneFile(const char* c_szName, float fSeconds, uint32_t dwChannels = 1, SoundWriter::EFormat eFormat = SoundWriter::FORMAT_WAV, float fAmplitude = 0.5f)
{
	SoundWriter::STone kTone;
	kTone.fFrequency = 1000.0f;
	kTone.fAmplitude = fAmplitude;
	kTone.fSeconds = fSeconds;
	kTone.dwRate = 48000;
	kTone.dwChannels = dwChannels;
	std::vector<uint8_t> kBytes;
	ASSERT_TRUE(SoundWriter::WriteTone(kTone, eFormat, kBytes));
	FILE* fp = std::fopen(c_szName, "wb");
	ASSERT_NE(fp, nullptr);
	std::fwrite(kBytes.data(), 1, kBytes.size(), fp);
	std::fclose(fp);
}

class SoundManagerFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SFakeSoundClock::s_dwMilliseconds = 1000;
		SFakeSoundClock::s_fSeconds = 10.0f;
		CSoundBase::SetClock(SFakeSoundClock::Milliseconds, SFakeSoundClock::Seconds);
		CSoundBase::SetLoopback(true);
		SetSoundLogEnabled(false);
		WriteToneFile("long.wav", 2.0f);
		WriteToneFile("other.wav", 2.0f);
		ASSERT_TRUE(m_kSound.Create());
	}
	void TearDown() override
	{
		m_kSound.Destroy();
		CSoundBase::SetLoopback(false);
		CSoundBase::SetClock(nullptr, nullptr);
		SetSoundLogEnabled(false);
	}

	// Waits for every voice's decode and renders; returns the per-channel levels (RMS).
	std::pair<double, double> Render(uint32_t dwFrames = 8192)
	{
		platform::audio::CEngine* pkEngine = CSoundBase::GetEngine();
		pkEngine->Service();
		std::vector<float> kFrames(size_t(dwFrames) * 2);
		pkEngine->RenderLoopback(kFrames.data(), dwFrames);
		double dLeft = 0.0, dRight = 0.0;
		const size_t uSkip = 1024;
		for (size_t i = uSkip; i < dwFrames; ++i)
		{
			dLeft += double(kFrames[i * 2]) * kFrames[i * 2];
			dRight += double(kFrames[i * 2 + 1]) * kFrames[i * 2 + 1];
		}
		return {std::sqrt(dLeft / double(dwFrames - uSkip)), std::sqrt(dRight / double(dwFrames - uSkip))};
	}

	// Until the data of a name is decoded (the decode runs on the job thread).
	static void WaitForDecode(const char* c_szName)
	{
		platform::audio::CDataSource kWait;
		kWait.Init(CSoundBase::GetEngine()->GetResourceManager(), c_szName, platform::audio::SOUND_FLAG_DECODE);
	}

	CUldaPackManager m_kPacks;
	CSoundManager    m_kSound;
};
