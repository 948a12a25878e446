// The sound manager's volumes: clamping and the mute that deactivation uses.
#include "sound/SoundManager.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(SoundManager, VolumesAreClampedToZeroToOne)
{
	struct SCase { float fIn, fOut; };
	const SCase c_akCases[] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {3.0f, 1.0f}, {INFINITY, 1.0f}, {std::nanf(""), 0.0f}};
	CSoundManager kManager;
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.fIn);
		kManager.SetMusicVolume(c.fIn);
		kManager.SetSoundVolume(c.fIn);
		EXPECT_EQ(kManager.GetMusicVolume(), c.fOut);
		EXPECT_EQ(kManager.GetSoundVolume(), c.fOut);
	}
}

TEST(SoundManager, MuteRemembersBothVolumesOnceAndUnmutePutsThemBack)
{
	CSoundManager kManager;
	kManager.SetMusicVolume(0.4f);
	kManager.SetSoundVolume(0.7f);

	kManager.Unmute();	// not muted: nothing to restore
	EXPECT_FLOAT_EQ(kManager.GetMusicVolume(), 0.4f);
	EXPECT_FLOAT_EQ(kManager.GetSoundVolume(), 0.7f);

	kManager.Mute();
	EXPECT_TRUE(kManager.IsMuted());
	EXPECT_EQ(kManager.GetMusicVolume(), 0.0f);
	EXPECT_EQ(kManager.GetSoundVolume(), 0.0f);

	kManager.Mute();			// a second mute must not remember the zeros
	kManager.Unmute();
	EXPECT_FALSE(kManager.IsMuted());
	EXPECT_FLOAT_EQ(kManager.GetMusicVolume(), 0.4f);
	EXPECT_FLOAT_EQ(kManager.GetSoundVolume(), 0.7f);

	kManager.Unmute();	// restoring twice changes nothing
	EXPECT_FLOAT_EQ(kManager.GetMusicVolume(), 0.4f);
}
