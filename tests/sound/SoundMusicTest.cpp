// Music slots and their per-update fades; music read from disk through the file system's
// fall-back.
#include "tests/sound/SoundTestFixture.h"

namespace
{
	// Starts, fades and stops music in the manager's three slots and checks each slot's state,
	// volume and speed, in some tests also the voice or the rendered level. Fades advance by a
	// fixed step per Update call, so the tests count updates rather than wait for time. A started
	// piece needs one Update before its slot is checked as playing. Four short stereo files are
	// written to disk for each test, one more than there are slots, so that the case of no free
	// slot can be reached.
	class SoundMusic : public SoundManagerFixture
	{
	protected:
		void SetUp() override
		{
			SoundManagerFixture::SetUp();
			WriteToneFile("a.ogg", 0.5f, 2, SoundWriter::FORMAT_OGG);
			WriteToneFile("b.ogg", 0.5f, 2, SoundWriter::FORMAT_OGG);
			WriteToneFile("c.ogg", 0.5f, 2, SoundWriter::FORMAT_OGG);
			WriteToneFile("d.ogg", 0.5f, 2, SoundWriter::FORMAT_OGG);
		}
		// Returns a reference to the live slot, so its fields change with the next update.
		const CSoundManager::SMusicSlot& Slot(int i) const { return m_kSound.GetMusicSlot(i); }
		void Updates(int n) { for (int i = 0; i < n; ++i) m_kSound.Update(); }
	};
}

TEST_F(SoundMusic, AFadeInTakes63UpdatesAtItsSpeed)
{
	m_kSound.FadeInMusic("a.ogg", 0.016f);
	EXPECT_EQ(Slot(0).iState, CSoundManager::MUSIC_STATE_FADE_IN);
	EXPECT_EQ(Slot(0).fVolume, 0.0f);
	// 62 steps of 0.016 give 0.992, still below 1; the 63rd would give 1.008, which is held at 1
	// and ends the fade.
	Updates(62);
	EXPECT_EQ(Slot(0).iState, CSoundManager::MUSIC_STATE_FADE_IN);
	Updates(1);
	EXPECT_EQ(Slot(0).iState, CSoundManager::MUSIC_STATE_PLAY);
	EXPECT_FLOAT_EQ(Slot(0).fVolume, 1.0f);
	// The slot's volume is only a number; this checks that it also reached the voice of the same
	// index.
	float fVoice = 0.0f;
	CSoundManager::GetManagerStream().GetSoundInstance(0)->GetVolume(fVoice);
	EXPECT_FLOAT_EQ(fVoice, 1.0f);
}

TEST_F(SoundMusic, ANewPieceCrossFadesAndAFourthDoesNothing)
{
	m_kSound.PlayMusicDefault("a.ogg");
	Updates(1);
	ASSERT_EQ(Slot(0).iState, CSoundManager::MUSIC_STATE_PLAY);
	m_kSound.FadeInMusic("b.ogg", 0.016f);
	EXPECT_EQ(Slot(0).iState, CSoundManager::MUSIC_STATE_FADE_OUT);
	// The piece that leaves uses the default fade-out speed, not the 0.016 passed for the new one.
	EXPECT_FLOAT_EQ(Slot(0).fSpeed, 0.01f);
	EXPECT_EQ(Slot(1).iState, CSoundManager::MUSIC_STATE_FADE_IN);
	Updates(10);
	// Ten updates: 1 - 10 * 0.01 = 0.9 for the old piece, 10 * 0.016 = 0.16 for the new one.
	EXPECT_NEAR(Slot(0).fVolume, 0.9f, 1e-5);
	EXPECT_NEAR(Slot(1).fVolume, 0.16f, 1e-5);
	m_kSound.FadeInMusic("c.ogg", 0.016f);	// a and b fade out, c takes slot 2
	EXPECT_EQ(Slot(2).iState, CSoundManager::MUSIC_STATE_FADE_IN);
	// The request for d is lost, yet it still turns c, which was fading in, to fading out, so
	// silence follows.
	m_kSound.FadeInMusic("d.ogg", 0.016f);	// no slot is off
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(Slot(i).iState, CSoundManager::MUSIC_STATE_FADE_OUT) << i;
	// The loudest slot stands at 0.9 and needs about 90 steps of 0.01.
	Updates(100);
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_EQ(Slot(i).iState, CSoundManager::MUSIC_STATE_OFF) << i;
		EXPECT_TRUE(CSoundManager::GetManagerStream().GetSoundInstance(i)->IsDone());
	}
}

TEST_F(SoundMusic, ALimitOfHalfHoldsTheCurveOfIt)
{
	m_kSound.PlayMusicDefault("a.ogg");
	Updates(1);
	m_kSound.FadeLimitOutMusic("A.OGG", 0.5f, 0.016f);	// other case: the same slot
	EXPECT_EQ(Slot(0).iState, CSoundManager::MUSIC_STATE_FADE_LIMIT_OUT);
	Updates(100);
	EXPECT_EQ(Slot(0).iState, CSoundManager::MUSIC_STATE_PLAY);
	// The limit passes through the volume curve, so 0.5 ends at 0.316228. From 1 that takes 43
	// steps of 0.016, and the slot then plays on rather than turning off.
	EXPECT_NEAR(Slot(0).fVolume, 0.316228f, 1e-5);
}

// A fade down to a limit ends at the limit or at the music volume, whichever is lower, and a
// muted client stays silent through it: measured at the mixer's output (the tone's level is
// 0.5 / sqrt 2 at volume 1).
TEST_F(SoundMusic, AFadeDownNeverRaisesTheMusicAndMutingHolds)
{
	struct SCase
	{
		const char* szName;
		float       fMusicVolume;
		bool        bMuteFirst, bMuteDuring;
		float       fVolume;	// what the slot ends at
	};
	// In the second case the music volume of 0.1 lies below the curve's 0.316228, so ending at the
	// limit would make the music louder.
	const SCase c_akCases[] = {
		{"full volume: the curve of the limit", 1.0f, false, false, 0.316228f},
		{"a quiet music volume stays", 0.1f, false, false, 0.1f},
		{"muted before the fade", 1.0f, true, false, 0.0f},
		{"muted during the fade", 1.0f, false, true, 0.0f},
	};
	for (const SCase& c_rk : c_akCases)
	{
		SCOPED_TRACE(c_rk.szName);
		m_kSound.SetMusicVolume(c_rk.fMusicVolume);
		m_kSound.PlayMusic(0, "a.ogg", c_rk.fMusicVolume, 0.0f);
		Updates(1);
		if (c_rk.bMuteFirst)
			m_kSound.Mute();
		m_kSound.FadeLimitOutMusic("a.ogg", 0.5f, 0.016f);
		// Three steps bring full volume to 0.952, so a mute that follows lands in the middle of
		// the fade.
		Updates(3);
		if (c_rk.bMuteDuring)
			m_kSound.Mute();
		Updates(100);
		EXPECT_EQ(Slot(0).iState, CSoundManager::MUSIC_STATE_PLAY);
		EXPECT_NEAR(Slot(0).fVolume, c_rk.fVolume, 1e-5);
		std::pair<double, double> kLevels = Render(4000);
		// Overwrites the levels of the first block, so only the second is measured.
		kLevels = Render(4000);
		EXPECT_NEAR(kLevels.first, c_rk.fVolume * 0.5 / std::sqrt(2.0), 0.03);
		// The manager lives through the whole table, so the mute is undone before the next case.
		m_kSound.Unmute();
		// A step of 2 is larger than any volume, so one update turns the slot off and the next
		// case finds it free.
		m_kSound.FadeOutMusic("a.ogg", 2.0f);
		Updates(1);
		ASSERT_EQ(Slot(0).iState, CSoundManager::MUSIC_STATE_OFF);
	}
}

TEST_F(SoundMusic, OtherCaseAndSlashesFindTheSlot)
{
	WriteToneFile("e.ogg", 0.5f, 2, SoundWriter::FORMAT_OGG);
	m_kSound.PlayMusicDefault("./e.ogg");
	// Keeps the trace line for the unknown name out of the test's output; the captured text is not
	// checked.
	testing::internal::CaptureStderr();
	m_kSound.FadeOutMusic(".\\E.OGG");
	m_kSound.FadeOutMusic("nothing.ogg");	// a trace line only
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(Slot(0).iState, CSoundManager::MUSIC_STATE_FADE_OUT);
}

TEST_F(SoundMusic, AVolumeSetMidFadeEndsItAtTheNextUpdate)
{
	m_kSound.FadeInMusic("a.ogg", 0.016f);
	Updates(5);
	m_kSound.SetMusicVolume(0.4f);
	// Five steps had reached 0.08. The new volume is written to the slot at once, but the state
	// changes only in Update, which then finds the target reached.
	EXPECT_FLOAT_EQ(Slot(0).fVolume, 0.4f);
	EXPECT_EQ(Slot(0).iState, CSoundManager::MUSIC_STATE_FADE_IN);
	Updates(1);
	EXPECT_EQ(Slot(0).iState, CSoundManager::MUSIC_STATE_PLAY);
	EXPECT_FLOAT_EQ(Slot(0).fVolume, 0.4f);
}

TEST_F(SoundMusic, PlayMusicDefaultTwiceKeepsOnlyTheSecond)
{
	m_kSound.PlayMusicDefault("a.ogg");
	m_kSound.PlayMusicDefault("b.ogg");
	Updates(1);
	int iSlot = -1;
	for (int i = 0; i < 3; ++i)
		if (Slot(i).iState != CSoundManager::MUSIC_STATE_OFF)
			iSlot = i;
	// The loop keeps the highest slot in use, so 0 also proves that slots 1 and 2 are off.
	EXPECT_EQ(iSlot, 0);
	m_kSound.FadeOutMusic("a.ogg");
	EXPECT_EQ(Slot(0).iState, CSoundManager::MUSIC_STATE_PLAY);	// a is gone
	m_kSound.FadeOutMusic("b.ogg");
	EXPECT_EQ(Slot(0).iState, CSoundManager::MUSIC_STATE_FADE_OUT);
}

TEST_F(SoundMusic, MusicOnlyOnDiskIsHeardThroughTheFallBack)
{
	m_kSound.PlayMusicDefault("a.ogg");
	Updates(1);
	// No registered name on the voice shows that the music was not loaded into the byte register
	// but is read from disk.
	EXPECT_TRUE(CSoundManager::GetManagerStream().GetSoundInstance(0)->GetRegisteredFileName().empty());
	std::pair<double, double> kLevels;
	for (int i = 0; i < 12; ++i)	// past the file's end: it loops
		kLevels = Render(4000);
	EXPECT_NEAR(kLevels.first, 0.5 / std::sqrt(2.0), 0.05);
	// A voice that had stopped at the end of the half-second file would report done here.
	EXPECT_FALSE(CSoundManager::GetManagerStream().GetSoundInstance(0)->IsDone());
	m_kSound.PlayMusic(1, "missing.ogg", 1.0f, 0.0f);
	EXPECT_EQ(Slot(1).iState, CSoundManager::MUSIC_STATE_OFF);
}
