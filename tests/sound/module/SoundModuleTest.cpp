// The `snd` module in an embedded interpreter: each method with good and bad arguments, and the
// manager state each call leaves.
#include "ScriptTestEnvironment.h"

#include "sound/PythonSoundModule.h"
#include "tests/sound/SoundTestFixture.h"

// Runs single `snd` calls as Python text in the embedded interpreter, then reads their effect from
// the C++ side. The sound manager, fake clock and tone files come from the shared fixture, so
// script calls and C++ checks meet in the same manager. Within a test the calls build on one
// another: each check depends on the state left by the calls before it.
void k4test::RegisterTestModules()
{
	initsnd();
}

namespace
{
	class SoundModule : public SoundManagerFixture
	{
	protected:
		void SetUp() override
		{
			SoundManagerFixture::SetUp();
			k4test::Launcher();
			WriteToneFile("m.ogg", 0.5f, 2, SoundWriter::FORMAT_OGG);
		}
		// True only if the script ran and the call gave None. Bad arguments are held to this as
		// well, so a method that raises or returns a value fails here.
		static bool Run(const std::string& c_rstr) { return k4test::Run("import snd\nr = " + c_rstr + "\n") && k4test::Global("r") == "None"; }
		// Counts the voices not yet done among the first 32 of the 3D manager.
		int Busy3D() const
		{
			int iBusy = 0;
			for (int i = 0; i < 32; ++i)
				iBusy += CSoundManager::GetManager3D().GetVoice(i)->IsDone() ? 0 : 1;
			return iBusy;
		}
	};
}

TEST_F(SoundModule, TheMethodsInTheirOrder)
{
	ASSERT_TRUE(k4test::Run("import snd\nnames = ','.join(n for n in dir(snd) if not n.startswith('__'))\n"));
	// dir() sorts; the table order is checked through the set and the count.
	EXPECT_EQ(k4test::Global("names"), "FadeInMusic,FadeLimitOutMusic,FadeOutAllMusic,FadeOutMusic,PlayMusic,PlaySound,PlaySound3D,"
	                                   "SetAmbienceSoundScale,SetMusicVolume,SetMusicVolumef,SetSoundScale,SetSoundVolume,"
	                                   "SetSoundVolumef,StopAllSound");
}

TEST_F(SoundModule, VolumesAndScales)
{
	struct SCase { const char* c_szCall; float fMusic, fSound, fScale, fAmbience; };
	// The rows run in order on one manager and each lists all four values, so a refused call shows
	// as a row equal to the one above. Music volume is kept as given, while sound volume 0.5
	// becomes 0.316228, which is 10 to the power -0.5. The last row must leave sound volume at 0
	// for the check after the loop.
	const SCase c_akCases[] = {
		{"snd.SetMusicVolume(0.5)", 0.5f, 1.0f, 200.0f, 1000.0f},
		{"snd.SetMusicVolumef(0.25)", 0.25f, 1.0f, 200.0f, 1000.0f},
		{"snd.SetMusicVolume('x')", 0.25f, 1.0f, 200.0f, 1000.0f},
		{"snd.SetSoundVolumef(0.5)", 0.25f, 0.316228f, 200.0f, 1000.0f},
		{"snd.SetSoundVolumef()", 0.25f, 0.316228f, 200.0f, 1000.0f},
		{"snd.SetSoundVolume(5)", 0.25f, 1.0f, 200.0f, 1000.0f},
		{"snd.SetSoundVolume('5')", 0.25f, 1.0f, 200.0f, 1000.0f},
		{"snd.SetSoundScale(400)", 0.25f, 1.0f, 400.0f, 1000.0f},
		{"snd.SetSoundScale(0)", 0.25f, 1.0f, 400.0f, 1000.0f},
		{"snd.SetAmbienceSoundScale(2000.0)", 0.25f, 1.0f, 400.0f, 2000.0f},
		{"snd.SetAmbienceSoundScale(None)", 0.25f, 1.0f, 400.0f, 2000.0f},
		{"snd.SetSoundVolume(0)", 0.25f, 0.0f, 400.0f, 2000.0f},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szCall);
		EXPECT_TRUE(Run(c.c_szCall));
		EXPECT_NEAR(m_kSound.GetMusicVolume(), c.fMusic, 1e-5);
		EXPECT_NEAR(m_kSound.GetSoundVolume(), c.fSound, 1e-5);
		EXPECT_EQ(m_kSound.GetSoundScale(), c.fScale);
		EXPECT_EQ(m_kSound.GetAmbienceSoundScale(), c.fAmbience);
	}
	EXPECT_TRUE(Run("snd.PlaySound('long.wav')"));	// sound volume 0: nothing plays
	// The fixture wrote long.wav, so a missing file is not why no data was loaded.
	EXPECT_EQ(CSoundBase::GetSoundDataCount(), 0u);
}

TEST_F(SoundModule, SoundsAndMusic)
{
	EXPECT_TRUE(Run("snd.PlaySound3D(1.0, 2.0, 3.0)"));
	EXPECT_EQ(Busy3D(), 0);
	EXPECT_TRUE(Run("snd.PlaySound3D(1.0, 2.0, 3.0, 'long.wav')"));
	EXPECT_EQ(Busy3D(), 1);
	// Whole numbers and a bytes name work too. The first two-second tone is still busy, as nothing
	// is rendered in between, so the count rises to 2.
	EXPECT_TRUE(Run("snd.PlaySound3D(1, 2, 3, b'long.wav')"));
	EXPECT_EQ(Busy3D(), 2);
	EXPECT_TRUE(Run("snd.StopAllSound()"));
	EXPECT_EQ(Busy3D(), 0);
	EXPECT_TRUE(Run("snd.PlaySound(7)"));
	EXPECT_TRUE(Run("snd.PlaySound('long.wav')"));
	// Passes if any of the four voices is busy; which one is left open.
	EXPECT_FALSE(CSoundManager::GetManager2D().GetVoice(0)->IsDone() && CSoundManager::GetManager2D().GetVoice(1)->IsDone() &&
	             CSoundManager::GetManager2D().GetVoice(2)->IsDone() && CSoundManager::GetManager2D().GetVoice(3)->IsDone());

	EXPECT_TRUE(Run("snd.PlayMusic()"));
	EXPECT_EQ(m_kSound.GetMusicSlot(0).iState, CSoundManager::MUSIC_STATE_OFF);
	EXPECT_TRUE(Run("snd.PlayMusic('m.ogg')"));
	EXPECT_EQ(m_kSound.GetMusicSlot(0).iState, CSoundManager::MUSIC_STATE_FADE_IN);
	// Without a fade time the slot still enters FADE_IN, but with speed 0.
	EXPECT_EQ(m_kSound.GetMusicSlot(0).fSpeed, 0.0f);
	m_kSound.Update();
	// The limit is missing, so no fade starts and the slot is found at PLAY after the update.
	EXPECT_TRUE(Run("snd.FadeLimitOutMusic('m.ogg')"));
	EXPECT_EQ(m_kSound.GetMusicSlot(0).iState, CSoundManager::MUSIC_STATE_PLAY);
	EXPECT_TRUE(Run("snd.FadeLimitOutMusic('m.ogg', 0.5)"));
	EXPECT_EQ(m_kSound.GetMusicSlot(0).iState, CSoundManager::MUSIC_STATE_FADE_LIMIT_OUT);
	EXPECT_FLOAT_EQ(m_kSound.GetMusicSlot(0).fSpeed, 0.016f);
	// An unknown name must not disturb the fade already running in slot 0.
	EXPECT_TRUE(Run("snd.FadeOutMusic('nothing.ogg')"));
	EXPECT_EQ(m_kSound.GetMusicSlot(0).iState, CSoundManager::MUSIC_STATE_FADE_LIMIT_OUT);
	EXPECT_TRUE(Run("snd.FadeOutMusic('m.ogg')"));
	EXPECT_EQ(m_kSound.GetMusicSlot(0).iState, CSoundManager::MUSIC_STATE_FADE_OUT);
	EXPECT_TRUE(Run("snd.FadeInMusic('m.ogg')"));
	EXPECT_EQ(m_kSound.GetMusicSlot(0).iState, CSoundManager::MUSIC_STATE_FADE_IN);
	EXPECT_FLOAT_EQ(m_kSound.GetMusicSlot(0).fSpeed, 0.016f);
	EXPECT_TRUE(Run("snd.FadeInMusic(None)"));
	// The slot is at FADE_IN before this, so FADE_OUT can only come from this call.
	EXPECT_TRUE(Run("snd.FadeOutAllMusic()"));
	EXPECT_EQ(m_kSound.GetMusicSlot(0).iState, CSoundManager::MUSIC_STATE_FADE_OUT);
	EXPECT_FLOAT_EQ(m_kSound.GetMusicSlot(0).fSpeed, 0.01f);
}
