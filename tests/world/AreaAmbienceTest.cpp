/*
 * Checks how ambient sound emitters turn listener positions into play, volume and stop calls. Most
 * tests install a recorder as the player that CArea holds statically, move the listener with
 * __Update and compare the recorded text. One test loads emitters from a packed map and drives
 * them through an area. The last uses the real sound manager, to check how the falloff combines
 * with the effect volume and the mute.
 */
#include "tests/sound/SoundTestFixture.h"
#include "tests/world/AreaTestSupport.h"
#include "world/Area.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using areatest::CAreaWorld;
using areatest::ErrorsOf;

namespace
{
	// The calls the players make, as text.
	class CRecorder : public IAreaAmbiencePlayer
	{
	public:
		int PlayAmbienceSound3D(float, float, float, const char* c_szFileName, int iPlayCount) override
		{
			vecCalls.push_back("play " + std::string(c_szFileName) + " " + std::to_string(iPlayCount));
			return iNextVoice;
		}
		void StopSound3D(int iVoice) override { vecCalls.push_back("stop " + std::to_string(iVoice)); }
		void SetSoundVolume3D(int iVoice, float fVolume) override
		{
			char sz[64];
			std::snprintf(sz, sizeof(sz), "volume %d %.2f", iVoice, double(fVolume));
			vecCalls.push_back(sz);
		}

		// Full effect volume, so the recorded volumes are the falloff alone.
		float GetSoundVolume() override { return 1.0f; }

		std::vector<std::string> vecCalls;
		// The voice number the next play returns. Tests change it to tell a restarted voice from
		// the first, or set -1 to refuse one.
		int                      iNextVoice = 4;
	};

	// Installs the player for one test. It is declared after the recorder and so destroyed before
	// it, which keeps CArea from holding a pointer to a dead recorder.
	struct SPlayerScope
	{
		explicit SPlayerScope(IAreaAmbiencePlayer* pk) { CArea::SetAmbiencePlayer(pk); }
		~SPlayerScope() { CArea::SetAmbiencePlayer(nullptr); }
	};

	CArea::SAmbienceInstance Emitter(int iRange, float fFullVolume)
	{
		CArea::SAmbienceInstance k;
		k.iRange                   = iRange;
		k.fMaxVolumeAreaPercentage = fFullVolume;
		k.AmbienceSoundVector      = {"sound/a.wav"};
		return k;
	}
}

TEST(AreaAmbience, VolumeFallsFromTheFullVolumePartToTheRange)
{
	struct SCase
	{
		int   iRange;
		float fFull, fDistance, fVolume;
	};
	// With range 1000 and 0.5, full volume reaches to 500. At 750 it is (1000 - 750) / 500 = 0.5,
	// and at 999 it is 1 / 500 = 0.002. Percentages of 0 and 1 give no falloff inside the range.
	const SCase c_akCases[] = {
		{1000, 0.5f, 100.0f, 1.0f}, {1000, 0.5f, 500.0f, 1.0f}, {1000, 0.5f, 750.0f, 0.5f},
		{1000, 0.5f, 999.0f, 0.002f}, {1000, 0.0f, 900.0f, 1.0f}, {1000, 1.0f, 900.0f, 1.0f},
	};
	for (const SCase& c_rk : c_akCases)
		EXPECT_NEAR(Emitter(c_rk.iRange, c_rk.fFull).GetVolume(c_rk.fDistance), c_rk.fVolume, 1e-4f) << c_rk.fDistance;
}

TEST(AreaAmbience, OncePlaysOncePerEntry)
{
	CRecorder kRecorder;
	SPlayerScope kScope(&kRecorder);
	CArea::SAmbienceInstance k = Emitter(500, 0.0f);
	k.pfnUpdate = &CArea::SAmbienceInstance::UpdateOnceSound;
	k.__Update(100, 0, 0);
	k.__Update(200, 0, 0);		// still inside: no second play
	k.__Update(500, 0, 0);		// the range itself is outside
	k.__Update(0, 0, 0);
	EXPECT_EQ(kRecorder.vecCalls, (std::vector<std::string>{"play sound/a.wav 1", "play sound/a.wav 1"}));
	k.iRange = 0;				// a range of 0 plays nothing
	// The emitter still counts as entered from the last update, which alone would prevent a play.
	// Clearing the index leaves the zero range as the only reason for silence.
	k.iPlaySoundIndex = -1;
	k.__Update(0, 0, 0);
	EXPECT_EQ(kRecorder.vecCalls.size(), 2u);
}

TEST(AreaAmbience, LoopStopsOnLeavingAndRestartsOnReentry)
{
	CRecorder kRecorder;
	SPlayerScope kScope(&kRecorder);
	CArea::SAmbienceInstance k = Emitter(1000, 0.5f);
	k.pfnUpdate = &CArea::SAmbienceInstance::UpdateLoopSound;
	k.__Update(100, 0, 0);
	k.__Update(750, 0, 0);
	k.__Update(1200, 0, 0);
	k.__Update(1300, 0, 0);
	kRecorder.iNextVoice = 9;
	k.__Update(0, 300, 0);
	// A play count of 0 marks the loop. Distance 750 only changes the volume, 1200 stops voice 4,
	// and 1300 adds nothing because it is already stopped. Re-entry at 300 starts over with voice
	// 9.
	EXPECT_EQ(kRecorder.vecCalls, (std::vector<std::string>{"play sound/a.wav 0", "volume 4 1.00", "volume 4 0.50", "stop 4",
	                                                       "play sound/a.wav 0", "volume 9 1.00"}));
	kRecorder.vecCalls.clear();
	kRecorder.iNextVoice = -1;	// no free voice: nothing more this update
	k.iPlaySoundIndex = -1;
	k.__Update(0, 0, 0);
	EXPECT_EQ(kRecorder.vecCalls, (std::vector<std::string>{"play sound/a.wav 0"}));
}

TEST(AreaAmbience, PlayTypesMatchExactlyAndAnAreaStopsItsLoopsWhenCleared)
{
	CAreaWorld kWorld;
	kWorld.AddAmbience(1, "ONCE", 1.0f, "sound/once.wav");
	kWorld.AddAmbience(2, "STEP", 1.0f, "sound/step.wav");
	kWorld.AddAmbience(3, "LOOP", 1.0f, "sound/loop.wav");
	kWorld.AddAmbience(4, "loop", 1.0f, "sound/lower.wav");
	K4Map::SAmbienceFile kFile;
	for (uint32_t dwCRC = 1; dwCRC <= 4; ++dwCRC)
	{
		K4Map::SAmbienceObject k;
		k.dwPropertyCRC = dwCRC;
		k.iRange        = 800;
		k.afPosition[2] = 5.0f;
		kFile.vecObjects.push_back(k);
	}
	kWorld.AddFile("m/000000/AreaAmbienceData.txt", K4Map::WriteAreaAmbienceData(kFile));
	ASSERT_TRUE(kWorld.Seal());

	CRecorder kRecorder;
	SPlayerScope kScope(&kRecorder);
	// Declared after the scope, so the area is destroyed while the recorder is still installed.
	CArea kArea;
	// The pack has no AreaData.txt. That is logged, but the ambience file is loaded all the same.
	const std::string c_strErrors = ErrorsOf([&] { kArea.Load("m\\000000\\"); });
	EXPECT_NE(c_strErrors.find(" CArea::Load File Load m\\000000\\AreaData.txt ERROR"), std::string::npos);
	ASSERT_EQ(kArea.GetAmbienceList().size(), 4u);
	using SAmbience = CArea::SAmbienceInstance;
	const std::vector<void (SAmbience::*)(float, float, float)> c_vecExpected = {&SAmbience::UpdateOnceSound, &SAmbience::UpdateStepSound,
	                                                                           &SAmbience::UpdateLoopSound, nullptr};
	for (size_t i = 0; i < 4; ++i)
	{
		EXPECT_TRUE(kArea.GetAmbienceList()[i]->pfnUpdate == c_vecExpected[i]) << i;
		EXPECT_EQ(kArea.GetAmbienceList()[i]->iRange, 800);
		EXPECT_FLOAT_EQ(kArea.GetAmbienceList()[i]->fMaxVolumeAreaPercentage, 0.0f);	// the record's, not the property's
	}
	kArea.UpdateAroundAmbience(0, 0, 0);
	EXPECT_EQ(kRecorder.vecCalls, (std::vector<std::string>{"play sound/once.wav 1", "play sound/loop.wav 0", "volume 4 1.00"}));
	kRecorder.vecCalls.clear();
	kArea.Clear();
	// The recorder gave voice 4 to the ONCE sound as well, so a single stop shows that only the
	// loop is ended.
	EXPECT_EQ(kRecorder.vecCalls, (std::vector<std::string>{"stop 4"}));
}

// A looping ambience through the sound manager on a loopback device: the voice takes the
// falloff within the effect volume, follows the slider on the next update and is silent while
// the client is muted, until it is unmuted.
TEST_F(SoundManagerFixture, ALoopingAmbienceFollowsTheEffectVolumeAndTheMute)
{
	CArea::SAmbienceInstance k = Emitter(1000, 0.5f);
	k.AmbienceSoundVector = {"long.wav"};
	k.pfnUpdate = &CArea::SAmbienceInstance::UpdateLoopSound;
	// Returns -1 when the emitter holds no voice, a value that no step expects.
	auto VoiceVolume = [&] {
		float fVolume = -1.0f;
		if (k.iPlaySoundIndex >= 0)
			CSoundManager::GetManager3D().GetVoice(k.iPlaySoundIndex)->GetVolume(fVolume);
		return fVolume;
	};
	struct SStep
	{
		const char* c_szWhat;
		float       fSoundVolume;	// below 0: muted
		float       fListenerX, fVolume;
	};
	// The steps share one emitter and build on each other. At 750 the falloff of 0.5 times the
	// slider at 0.1 gives 0.05.
	const SStep c_akSteps[] = {
		{"full volume near the source", 1.0f, 100.0f, 1.0f},
		{"the slider at 0.1", 0.1f, 100.0f, 0.1f},
		{"falloff within the slider", 0.1f, 750.0f, 0.05f},
		{"muted", -1.0f, 750.0f, 0.0f},
		{"unmuted", 0.1f, 100.0f, 0.1f},
	};
	for (const SStep& c : c_akSteps)
	{
		if (c.fSoundVolume < 0.0f)
			m_kSound.Mute();
		else
		{
			if (m_kSound.IsMuted())
				m_kSound.Unmute();
			m_kSound.SetSoundVolume(c.fSoundVolume);
		}
		k.__Update(c.fListenerX, 0.0f, 0.0f);
		// Muting silences the voice but does not release it, so the loop is still there to be
		// unmuted.
		ASSERT_GE(k.iPlaySoundIndex, 0) << c.c_szWhat;
		EXPECT_NEAR(VoiceVolume(), c.fVolume, 1e-4f) << c.c_szWhat;
	}
	// No area owns this emitter, so the test ends the loop itself.
	m_kSound.StopSound3D(k.iPlaySoundIndex);
}
