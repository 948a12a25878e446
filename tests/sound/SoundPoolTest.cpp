// The voice pools, the play entry points, the volume rules and the levels they give on a loopback
// device.
#include "tests/sound/SoundTestFixture.h"

#include "sound/SoundFileSystem.h"

#include "base/CRC32.h"

#include <cstring>
#include <filesystem>

// Checks how play requests take voices, share sound data and turn into levels, along with the
// volume rules. A request picks a voice from a pool, 4 for 2D and 32 for positioned sounds, and
// binds it to data looked up by file name, which is decoded once and shared. Tests of the output
// therefore play, wait for the decode and then render, reading the left level first and the right
// one second. The pools are reached through static calls, so they are not part of one manager
// object. Time comes from a fake clock that the tests advance by hand.
TEST(SoundVolumeCurve, CurveAndGrades)
{
	struct SCase { float fIn, fOut; };
	// The upper values follow 10 to the power of (v - 1): 0.5 gives 0.316228 and 0.1 gives
	// 0.125893. That formula would turn 0 into 0.1, so small values pass through unchanged and
	// silence stays reachable.
	const SCase c_akCurve[] = {{1.0f, 1.0f}, {0.5f, 0.316228f}, {0.1f, 0.125893f}, {0.05f, 0.05f}, {0.0f, 0.0f}};
	for (const SCase& c : c_akCurve)
		EXPECT_NEAR(CSoundManager::VolumeCurve(c.fIn), c.fOut, 1e-5) << c.fIn;
	// A grade is divided by 5 and sent through the same curve: grade 1 is 0.2, which gives 10 to
	// the power of -0.8, or 0.158489.
	const float c_afGrades[] = {0.0f, 0.158489f, 0.251189f, 0.398107f, 0.630957f, 1.0f};
	for (int i = 0; i <= 5; ++i)
		EXPECT_NEAR(CSoundManager::ConvertVolumeGrade(i), c_afGrades[i], 1e-5) << i;
	CSoundManager kManager;
	kManager.SetSoundVolumef(0.5f);
	EXPECT_NEAR(kManager.GetSoundVolume(), 0.316228f, 1e-5);
	kManager.SetMusicVolumef(0.5f);
	// Unlike the sound setter above, the music setter does not apply the curve.
	EXPECT_FLOAT_EQ(kManager.GetMusicVolume(), 0.5f);
	kManager.SetSoundVolumeGrade(5);
	EXPECT_FLOAT_EQ(kManager.GetSoundVolume(), 1.0f);
	kManager.SetSoundVolumeGrade(0);
	EXPECT_FLOAT_EQ(kManager.GetSoundVolume(), 0.0f);
}

TEST(SoundMute, MusicSetWhileMutedIsAppliedOnUnmute)
{
	CSoundManager kManager;
	kManager.SetMusicVolume(0.8f);
	kManager.SetSoundVolume(0.6f);
	kManager.Mute();
	kManager.Mute();
	// Changes only the remembered volume: the getter still gives 0 while muted, and Unmute
	// restores 0.3 instead of the older 0.8.
	kManager.SetMusicVolume(0.3f);
	EXPECT_EQ(kManager.GetMusicVolume(), 0.0f);
	kManager.Unmute();
	EXPECT_FLOAT_EQ(kManager.GetMusicVolume(), 0.3f);
	EXPECT_FLOAT_EQ(kManager.GetSoundVolume(), 0.6f);
}

TEST(SoundWithoutEngine, NothingIsAllocatedAndNoCallFails)
{
	// "NO_SOUND_CARD" 1: Create is never called.
	CSoundManager kManager;
	kManager.PlaySound2D("long.wav");
	kManager.PlaySound3D(1.0f, 2.0f, 3.0f, "long.wav");
	EXPECT_EQ(kManager.PlayAmbienceSound3D(1.0f, 2.0f, 3.0f, "long.wav", 0), -1);
	// The entry's frame equals the frame asked for, so the call gets as far as trying to play.
	kManager.PlayMotionSounds(0.0f, 0.0f, 0.0f, 0, {{0, "long.wav"}}, true);
	kManager.PlayMusicDefault("long.wav");
	kManager.FadeInMusic("long.wav");
	kManager.StopAllSound3D();
	kManager.SetSoundVolume3D(3, 0.5f);
	kManager.Update();
	EXPECT_EQ(CSoundBase::GetEngine(), nullptr);
	EXPECT_EQ(CSoundBase::GetSoundDataCount(), 0u);
	EXPECT_EQ(kManager.GetMusicSlot(0).iState, CSoundManager::MUSIC_STATE_OFF);
	// The voice object is there without an engine; only the engine sound inside it is missing.
	EXPECT_EQ(CSoundManager::GetManager2D().GetVoice(0)->GetEngineSound(), nullptr);
}

TEST_F(SoundManagerFixture, RequestsRotateAndAFifth2DSoundIsNotHeard)
{
	ISoundInstance* pkFirst = m_kSound.GetSoundInstance2D("long.wav");
	ASSERT_NE(pkFirst, nullptr);
	pkFirst->Play();
	ISoundInstance* pkSecond = m_kSound.GetSoundInstance2D("long.wav");
	EXPECT_NE(pkFirst, pkSecond);
	pkSecond->Play();
	m_kSound.PlaySound2D("long.wav");
	m_kSound.PlaySound2D("long.wav");
	// Four voices are playing, which is the whole 2D pool, so the request gets null and callers
	// must check for it.
	EXPECT_EQ(m_kSound.GetSoundInstance2D("other.wav"), nullptr);
	// The refused request must not have rebound a playing voice to other.wav.
	for (int i = 0; i < 4; ++i)
		EXPECT_STREQ(CSoundManager::GetManager2D().GetVoice(i)->GetSoundData()->GetFileName(), "long.wav");
}

TEST_F(SoundManagerFixture, A33rdPositionedSoundIsDroppedWithTheFullPoolLine)
{
	for (int i = 0; i < 32; ++i)
		m_kSound.PlaySound3D(0.0f, 0.0f, 0.0f, "long.wav");
	// Switched on after the pool is full, so the captured text belongs to the refused request
	// alone.
	SetSoundLogEnabled(true);
	testing::internal::CaptureStderr();
	EXPECT_EQ(m_kSound.PlayAmbienceSound3D(0.0f, 0.0f, 0.0f, "long.wav", 1), -1);
	const std::string c_strErr = testing::internal::GetCapturedStderr();
	EXPECT_NE(c_strErr.find("[SES] 3D havuz dolu (32 ornek calisiyor): long.wav"), std::string::npos) << c_strErr;
	m_kSound.StopAllSound3D();	// stopped voices are free again
	EXPECT_GE(m_kSound.PlayAmbienceSound3D(0.0f, 0.0f, 0.0f, "long.wav", 1), 0);
}

TEST_F(SoundManagerFixture, OneFileInTwoVoicesIsReadAndDecodedOnce)
{
	m_kSound.PlaySound2D("long.wav");
	m_kSound.PlaySound3D(0.0f, 0.0f, 0.0f, "long.wav");
	WaitForDecode("long.wav");
	// The voices come from two different pools, yet they share one data object and one decode.
	EXPECT_EQ(CSoundBase::GetEngine()->GetResourceManager()->GetDecodeCount(), 1u);
	EXPECT_EQ(CSoundBase::GetSoundDataCount(), 1u);
	// The end of the decode does not release the file's bytes by itself; a later request has to
	// notice it. Without this call the count below would not be due to be 0.
	m_kSound.PlaySound2D("long.wav");
	EXPECT_EQ(GetSoundFileBytesCount(), 0u);	// the bytes went once the decode was seen finished
}

TEST_F(SoundManagerFixture, NamesAreKeptWholeAndAsPassed)
{
	// 154 characters in total, long enough to show a name cut to a short fixed buffer.
	const std::string c_strLong = std::string(150, 'a') + ".wav";
	WriteToneFile(c_strLong.c_str(), 0.2f);
	m_kSound.PlaySound2D(c_strLong.c_str());
	m_kSound.PlaySound2D("LONG.wav");	// another name: another data, which cannot be read here
	m_kSound.PlaySound2D("long.wav");
	// A name that cannot be read still gets its data object, so three names make three.
	EXPECT_EQ(CSoundBase::GetSoundDataCount(), 3u);
	bool bFound = false;
	for (int i = 0; i < 4; ++i)
	{
		CSoundData* pkData = CSoundManager::GetManager2D().GetVoice(i)->GetSoundData();
		// A voice may have no data, as after a failed binding, so the pointer is tested before the
		// name is compared.
		bFound = bFound || (pkData && c_strLong == pkData->GetFileName());
	}
	EXPECT_TRUE(bFound);
}

TEST_F(SoundManagerFixture, AFailedBindingLeavesTheVoiceUnbound)
{
	// Leaves the four voices stopped but still bound, so that the next loop has an old sound it
	// could wrongly play.
	for (int i = 0; i < 4; ++i)
	{
		ISoundInstance* pkVoice = m_kSound.GetSoundInstance2D("long.wav");
		ASSERT_NE(pkVoice, nullptr);
		pkVoice->Play();
		pkVoice->Stop();	// done, still holding long.wav
	}
	for (int i = 0; i < 4; ++i)
	{
		// The interface returned by the manager is cast to the concrete 2D voice to reach its
		// binding state.
		CSoundInstance2D* pkVoice = static_cast<CSoundInstance2D*>(m_kSound.GetSoundInstance2D("missing.wav"));
		ASSERT_NE(pkVoice, nullptr);
		EXPECT_FALSE(pkVoice->IsInitialized());
		// A failed binding has to drop the old data as well; otherwise Play would start long.wav
		// under the name of the missing file.
		EXPECT_EQ(pkVoice->GetSoundData(), nullptr);
		pkVoice->Play();
		EXPECT_TRUE(pkVoice->IsDone());	// the previous sound does not play again
	}
}

TEST_F(SoundManagerFixture, IndicesAndScalesOutsideTheirRangeAreIgnored)
{
	// The valid positioned voices are 0 to 31, so -1 and 32 are the nearest indices outside. The
	// music calls must refuse the same values.
	const int c_aiIndices[] = {-1, -100, 32, 1000};
	for (int i : c_aiIndices)
	{
		m_kSound.StopSound3D(i);
		m_kSound.SetSoundVolume3D(i, 0.5f);
		EXPECT_EQ(CSoundManager::GetManager3D().GetSoundInstance(i), nullptr);
		EXPECT_EQ(CSoundManager::GetManagerStream().GetSoundInstance(i), nullptr);
		m_kSound.PlayMusic(i, "long.wav", 1.0f, 0.0f);
	}
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(m_kSound.GetMusicSlot(i).iState, CSoundManager::MUSIC_STATE_OFF);
	const float c_afScales[] = {0.0f, -5.0f, NAN, INFINITY};
	for (float f : c_afScales)
	{
		m_kSound.SetSoundScale(f);
		m_kSound.SetAmbienceSoundScale(f);
	}
	// The refused scales leave 200 and 1000 in place. A zero or non-finite scale would make
	// distances measured in scale lengths meaningless.
	EXPECT_EQ(m_kSound.GetSoundScale(), 200.0f);
	EXPECT_EQ(m_kSound.GetAmbienceSoundScale(), 1000.0f);
	m_kSound.PlaySound3D(NAN, 0.0f, 0.0f, "long.wav");
	m_kSound.PlaySound3D(0.0f, INFINITY, 0.0f, "long.wav");
	// A position that is not finite is refused before any data is created, and so was the music
	// asked for at a bad index.
	EXPECT_EQ(CSoundBase::GetSoundDataCount(), 0u);
}

TEST_F(SoundManagerFixture, LimitedMotionSoundsSkipFarAndRepeatedOnes)
{
	struct SCase { const char* c_szName; float fx, fy, fz; float fAdvance; bool bPlays; };
	// Distance ignores height: 100 units away plays even at a height of 9000, while 5001 on the
	// ground does not. The far call must not start the repeat interval, as the next case plays
	// with no time passed. The interval runs from the last sound played: 0.29 s is too early, and
	// 0.02 s more makes 0.31, so the skipped call did not restart it.
	const SCase c_akCases[] = {
		{"5001 units away at the same height", 5001.0f, 0.0f, 0.0f, 0.0f, false},
		{"first near one", 100.0f, 0.0f, 9000.0f, 0.0f, true},
		{"again 0.29 s later", 100.0f, 0.0f, 0.0f, 0.29f, false},
		{"again 0.31 s after the first", 100.0f, 0.0f, 0.0f, 0.02f, true},
	};
	// Only the entry at frame 3 matches the frame asked for below, so a call starts at most one
	// voice.
	const std::vector<SSoundFrameEntry> c_kList = {{3, "long.wav"}, {4, "other.wav"}};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		SFakeSoundClock::s_fSeconds += c.fAdvance;
		int iBusy = 0;
		// Frees the voices of the previous case, so the count shows this call alone; the repeat
		// interval is kept elsewhere and survives the stop.
		m_kSound.StopAllSound3D();
		m_kSound.PlayMotionSounds(c.fx, c.fy, c.fz, 3, c_kList, true);
		for (int i = 0; i < 32; ++i)
			iBusy += CSoundManager::GetManager3D().GetVoice(i)->IsDone() ? 0 : 1;
		EXPECT_EQ(iBusy, c.bPlays ? 1 : 0);
	}
	// Unlimited: every call plays.
	m_kSound.StopAllSound3D();
	m_kSound.PlayMotionSounds(100.0f, 0.0f, 0.0f, 3, c_kList, false);
	m_kSound.PlayMotionSounds(100.0f, 0.0f, 0.0f, 3, c_kList, false);
	int iBusy = 0;
	for (int i = 0; i < 32; ++i)
		iBusy += CSoundManager::GetManager3D().GetVoice(i)->IsDone() ? 0 : 1;
	EXPECT_EQ(iBusy, 2);
}

TEST_F(SoundManagerFixture, The3DReplayIntervalHoldsBackTheSameData)
{
	const int iIndex = CSoundManager::GetManager3D().GetInstance("long.wav");
	ASSERT_GE(iIndex, 0);
	CSoundInstance3D* pkVoice = CSoundManager::GetManager3D().GetVoice(iIndex);
	pkVoice->Play(1, 500);
	EXPECT_FALSE(pkVoice->IsDone());
	pkVoice->Stop();
	// 499 ms is one short of the interval, so Play leaves the voice stopped. One more makes 500,
	// which is enough, and also shows that the refused Play did not restart the interval.
	SFakeSoundClock::s_dwMilliseconds += 499;
	pkVoice->Play(1, 500);
	EXPECT_TRUE(pkVoice->IsDone());
	SFakeSoundClock::s_dwMilliseconds += 1;
	pkVoice->Play(1, 500);
	EXPECT_FALSE(pkVoice->IsDone());
}

TEST_F(SoundManagerFixture, A2DToneIsHeardAtItsVolume)
{
	m_kSound.SetSoundVolume(0.5f);
	m_kSound.PlaySound2D("long.wav");
	WaitForDecode("long.wav");
	const auto c_kLevels = Render();
	// A sine of amplitude 0.5 has a level of 0.5 / sqrt 2; the sound volume halves it, which gives
	// about 0.177 on both sides.
	const double c_dExpected = 0.5 * 0.5 / std::sqrt(2.0);
	EXPECT_NEAR(c_kLevels.first, c_dExpected, 0.01);
	EXPECT_NEAR(c_kLevels.second, c_dExpected, 0.01);
}

TEST_F(SoundManagerFixture, A3DToneFallsOffInScaleLengths)
{
	m_kSound.SetPosition(1000.0f, 1000.0f, 0.0f);
	m_kSound.SetListenerDirection(0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
	double adLevels[3];
	// Distances in units of the default scale of 200, so the sounds lie 200, 1000 and 60000 units
	// straight ahead of the listener. The level falls as one over the length: 5 gives a fifth of
	// the first level. From 200 lengths on it falls no further, so 300 gives 1/200 and not 1/300.
	const float c_afLengths[] = {1.0f, 5.0f, 300.0f};
	for (int i = 0; i < 3; ++i)
	{
		m_kSound.StopAllSound3D();
		m_kSound.Update();
		m_kSound.PlaySound3D(1000.0f, 1000.0f + 200.0f * c_afLengths[i], 0.0f, "long.wav");
		WaitForDecode("long.wav");
		const auto c_kLevels = Render();
		adLevels[i] = c_kLevels.first + c_kLevels.second;
		m_kSound.StopAllSound3D();
		// Renders past what is left of the stopped voice, so it does not leak into the next
		// measurement.
		Render(2048);
	}
	// The first level is the divisor below, so near silence must end the test here.
	ASSERT_GT(adLevels[0], 0.05);
	EXPECT_NEAR(adLevels[1] / adLevels[0], 1.0 / 5.0, 0.01);
	EXPECT_NEAR(adLevels[2] / adLevels[0], 1.0 / 200.0, 0.001);
}

TEST_F(SoundManagerFixture, ASoundToTheCamerasRightIsLouderOnTheRight)
{
	// The camera looks along +y with +z up; its right (up x view) is -x.
	m_kSound.SetListenerDirection(0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
	m_kSound.Update();
	m_kSound.PlaySound3D(-400.0f, 0.0f, 0.0f, "long.wav");
	WaitForDecode("long.wav");
	const auto c_kLevels = Render();
	// Twice the left level is asked for, so a small difference between the channels does not pass
	// as positioning.
	EXPECT_GT(c_kLevels.second, 2.0 * c_kLevels.first);
}

TEST_F(SoundManagerFixture, AStereoFileIsPositioned)
{
	// Two channels: the file must still be placed in space and not be sent unchanged to left and
	// right.
	WriteToneFile("stereo.wav", 1.0f, 2);
	m_kSound.SetListenerDirection(0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
	m_kSound.Update();
	m_kSound.PlaySound3D(-1000.0f, 0.0f, 0.0f, "stereo.wav");
	WaitForDecode("stereo.wav");
	const auto c_kLevels = Render();
	EXPECT_GT(c_kLevels.second, 2.0 * c_kLevels.first);
	// At 1000 units and a scale of 200 the falloff is about a fifth, or 0.07; the bound of a
	// third, about 0.12, leaves room for the panning.
	EXPECT_LT(c_kLevels.second, 0.5 / std::sqrt(2.0) / 3.0);	// five scale lengths away
}

TEST_F(SoundManagerFixture, CorruptAndTruncatedFilesGiveTheirLineAndPlayNothing)
{
	const std::vector<std::pair<const char*, SoundWriter::EFormat>> c_kFiles = {
		{"bad.wav", SoundWriter::FORMAT_WAV}, {"bad.ogg", SoundWriter::FORMAT_OGG}, {"bad.mp3", SoundWriter::FORMAT_MP3}};
	for (const auto& c_rkFile : c_kFiles)
	{
		SCOPED_TRACE(c_rkFile.first);
		WriteToneFile(c_rkFile.first, 0.2f, 1, c_rkFile.second);
		std::filesystem::resize_file(c_rkFile.first, 20);	// cut inside the header
		testing::internal::CaptureStderr();
		// The file opens, so this first request cannot yet report a fault; the failure comes out
		// of the decode.
		m_kSound.PlaySound2D(c_rkFile.first);
		WaitForDecode(c_rkFile.first);
		m_kSound.PlaySound2D(c_rkFile.first);	// sees the failed decode
		m_kSound.PlaySound2D(c_rkFile.first);	// the data stays failed and is not read again
		const std::string c_strErr = testing::internal::GetCapturedStderr();
		EXPECT_NE(c_strErr.find(std::string("CSoundData::Get - Invalid file: ") + c_rkFile.first), std::string::npos) << c_strErr;
	}
	// One decode for each of the three formats, although each file was asked for three times.
	EXPECT_EQ(CSoundBase::GetEngine()->GetResourceManager()->GetDecodeCount(), 3u);
	EXPECT_LT(Render().first, 1e-4);
	// The bytes of a failed decode are released too.
	EXPECT_EQ(GetSoundFileBytesCount(), 0u);
}

TEST_F(SoundManagerFixture, TheDecodeReportWithDiagnosticsOn)
{
	SetSoundLogEnabled(true);
	m_kSound.PlaySound2D("long.wav");
	WaitForDecode("long.wav");
	// Capturing starts only now, because the report is written by the request that first finds the
	// decode finished, not by the decode.
	testing::internal::CaptureStderr();
	m_kSound.PlaySound2D("long.wav");
	const std::string c_strErr = testing::internal::GetCapturedStderr();
	// 96000 frames at 48000 Hz are the 2.00 seconds in the line.
	EXPECT_NE(c_strErr.find("[SES] cozuldu long.wav: kanal=1 hz=48000 kare=96000 (2.00 sn), dosya "), std::string::npos) << c_strErr;
}

// The ambience protocol of the world's area instances, over the calls they make: a LOOP voice
// plays while the listener is in range, takes the falloff's volume and is stopped on leaving; a
// ONCE sound plays once and ends by itself.
TEST_F(SoundManagerFixture, AmbienceVoicesAcrossTheRangeEdge)
{
	// The table decides what counts as in range; the manager is never asked. The test plays the
	// part of the area, which has to remember its voice index between steps.
	struct SStep { const char* c_szName; float fListenerX; bool bInside; };
	const SStep c_akSteps[] = {{"outside", 3000.0f, false}, {"enters", 900.0f, true}, {"stays", 100.0f, true},
	                           {"leaves", 1001.0f, false}, {"re-enters", 999.0f, true}};
	int iLoopVoice = -1;
	for (const SStep& s : c_akSteps)
	{
		SCOPED_TRACE(s.c_szName);
		m_kSound.SetPosition(s.fListenerX, 0.0f, 0.0f);
		if (s.bInside)
		{
			// A voice is started only when none is held. Without this check the step that stays in
			// range would start a second loop and lose the index of the first.
			if (iLoopVoice < 0)
				iLoopVoice = m_kSound.PlayAmbienceSound3D(0.0f, 0.0f, 0.0f, "long.wav", 0);
			ASSERT_GE(iLoopVoice, 0);
			m_kSound.SetSoundVolume3D(iLoopVoice, 0.5f);
			float fVolume = 0.0f;
			CSoundManager::GetManager3D().GetVoice(iLoopVoice)->GetVolume(fVolume);
			EXPECT_FLOAT_EQ(fVolume, 0.5f);
			EXPECT_FALSE(CSoundManager::GetManager3D().GetVoice(iLoopVoice)->IsDone());
			// A last argument of 0 asks for a loop, while the 1 used further down plays the sound
			// once.
			EXPECT_TRUE(CSoundManager::GetManager3D().GetVoice(iLoopVoice)->GetEngineSound()->IsLooping());
		}
		else if (iLoopVoice >= 0)
		{
			m_kSound.StopSound3D(iLoopVoice);
			EXPECT_TRUE(CSoundManager::GetManager3D().GetVoice(iLoopVoice)->IsDone());
			// The index must be forgotten with the stop, since the pool may hand that voice to
			// another sound.
			iLoopVoice = -1;
		}
	}
	WriteToneFile("once.wav", 0.01f);
	const int iOnce = m_kSound.PlayAmbienceSound3D(0.0f, 0.0f, 0.0f, "once.wav", 1);
	ASSERT_GE(iOnce, 0);
	EXPECT_FALSE(CSoundManager::GetManager3D().GetVoice(iOnce)->GetEngineSound()->IsLooping());
	WaitForDecode("once.wav");
	Render(4096);	// longer than the sound: it ends by itself
	EXPECT_TRUE(CSoundManager::GetManager3D().GetVoice(iOnce)->IsDone());
}

TEST_F(SoundManagerFixture, NamesWithTheSameChecksumKeepTheirOwnSounds)
{
	const char* const c_aszNames[] = {"c699378.wav", "c18020006.wav"};
	// The test means something only while the two names really collide, so this is checked first.
	ASSERT_EQ(GetCRC32(c_aszNames[0], std::strlen(c_aszNames[0])), GetCRC32(c_aszNames[1], std::strlen(c_aszNames[1])));
	// One channel for the first file and two for the second, so the channel count tells whose
	// sound a data object holds.
	WriteToneFile(c_aszNames[0], 0.2f, 1);
	WriteToneFile(c_aszNames[1], 0.2f, 2);
	for (const char* c_szName : c_aszNames)
		m_kSound.PlaySound3D(0.0f, 0.0f, 0.0f, c_szName);
	EXPECT_EQ(CSoundBase::GetSoundDataCount(), 2u);
	for (uint32_t u = 0; u < 2; ++u)
	{
		SCOPED_TRACE(c_aszNames[u]);
		WaitForDecode(c_aszNames[u]);
		ISoundInstance* pkVoice = nullptr;
		for (int i = 0; i < 32 && !pkVoice; ++i)
		{
			CSoundData* pkData = CSoundManager::GetManager3D().GetVoice(i)->GetSoundData();
			// The voice is found by its full name, as the checksum cannot tell the two apart.
			if (pkData && std::strcmp(pkData->GetFileName(), c_aszNames[u]) == 0)
			{
				uint32_t dwChannels = 0, dwRate = 0;
				ASSERT_NE(pkData->Get(), nullptr);
				EXPECT_EQ(pkData->Get()->GetFormat(&dwChannels, &dwRate), platform::audio::RESULT_SUCCESS);
				// Index 0 is the mono file and index 1 the stereo one; sharing data by checksum
				// would give one of them the other's count.
				EXPECT_EQ(dwChannels, u + 1);
				pkVoice = CSoundManager::GetManager3D().GetVoice(i);
			}
		}
		EXPECT_NE(pkVoice, nullptr);
	}
}
