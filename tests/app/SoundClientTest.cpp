// The client program with sound: every `snd` method called by the real client with good and bad
// arguments, music from the sample sound archive, and a run with no usable sound device.
#include "ClientTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace client_test;
namespace fs = std::filesystem;

namespace
{
	// The calls of the suite: each must return None and raise nothing.
	const char c_szSuite[] =
		"import app, dbg, snd\n"
		"calls = [\n"
		"\t(snd.PlaySound, ('sound/click.wav',)), (snd.PlaySound, ()), (snd.PlaySound, (5,)),\n"
		"\t(snd.PlaySound3D, (1.0, 2.0, 3.0, 'sound/click.wav')), (snd.PlaySound3D, (1.0, 2.0, 3.0)), (snd.PlaySound3D, ('a', 2.0, 3.0, 'x')),\n"
		"\t(snd.PlayMusic, ('sound/loop.ogg',)), (snd.PlayMusic, ()), (snd.PlayMusic, ('missing.ogg',)),\n"
		"\t(snd.FadeInMusic, ('sound/loop.ogg',)), (snd.FadeInMusic, (None,)),\n"
		"\t(snd.FadeOutMusic, ('nothing.ogg',)), (snd.FadeOutMusic, ()),\n"
		"\t(snd.FadeLimitOutMusic, ('sound/loop.ogg', 0.5)), (snd.FadeLimitOutMusic, ('sound/loop.ogg',)),\n"
		"\t(snd.FadeOutAllMusic, ()), (snd.StopAllSound, ()),\n"
		"\t(snd.SetMusicVolumef, (0.5,)), (snd.SetMusicVolumef, ('x',)), (snd.SetMusicVolume, (0.7,)), (snd.SetMusicVolume, ()),\n"
		"\t(snd.SetSoundVolumef, (0.5,)), (snd.SetSoundVolumef, (None,)), (snd.SetSoundVolume, (4,)), (snd.SetSoundVolume, ('4',)),\n"
		"\t(snd.SetSoundScale, (300.0,)), (snd.SetSoundScale, (0.0,)), (snd.SetSoundScale, ()),\n"
		"\t(snd.SetAmbienceSoundScale, (900.0,)), (snd.SetAmbienceSoundScale, (float('nan'),)), (snd.SetAmbienceSoundScale, ([],)),\n"
		"]\n"
		"passed = failed = 0\n"
		"for f, args in calls:\n"
		"\ttry:\n"
		"\t\tok = f(*args) is None\n"
		"\texcept Exception:\n"
		"\t\tok = False\n"
		"\tif ok:\n"
		"\t\tpassed += 1\n"
		"\telse:\n"
		"\t\tfailed += 1\n"
		"dbg.TraceError('snd suite: %d passed, %d failed' % (passed, failed))\n"
		"class Handler:\n"
		"\tdef __init__(self):\n"
		"\t\tself.renders = 0\n"
		"\tdef Update(self, x, y):\n"
		"\t\tpass\n"
		"\tdef Render(self):\n"
		"\t\tself.renders += 1\n"
		"\t\tif self.renders == 2:\n"	// the music once the client has started its sound
		"\t\t\tsnd.PlayMusic('sound/loop.ogg')\n"
		"\t\tif self.renders == 70:\n"
		"\t\t\tapp.Exit()\n"
		"app.Create('test', 640, 480, 1)\n"
		"handler = Handler()\n"
		"app.SetMouseHandler(handler)\n"
		"app.Loop()\n";

	bool BuildSoundPacks()
	{
		if (!BuildPacks(c_szSuite))
			return false;
		fs::copy_file(fs::path(K4_SAMPLE_PACKS) / "sound.pck", "pack/sound.pck", fs::copy_options::overwrite_existing);
		WriteText("pack/Index", "PACK\n*\nsound\n");
		return true;
	}
}

#ifdef K4_SAMPLE_PACKS
TEST(SoundClient, EverySndMethodWithGoodAndBadArguments)
{
	ASSERT_TRUE(BuildSoundPacks()) << ReadText("run.out");
	EXPECT_EQ(RunCommand(std::string("ALSOFT_DRIVERS=null ") + K4_CLIENT_PROGRAM), 0) << ReadText("run.out") << ReadText("syserr.txt");
	const std::string c_strLog = ReadText("syserr.txt");
	EXPECT_NE(c_strLog.find("snd suite: 31 passed, 0 failed"), std::string::npos) << c_strLog;
	EXPECT_EQ(c_strLog.find("CSoundInstanceStream::Open"), std::string::npos) << c_strLog;	// the archive's music opened
	EXPECT_NE(c_strLog.find("CSoundManager::PlayMusic - Failed to load stream sound : missing.ogg"), std::string::npos) << c_strLog;
}

// No sound device is a normal state of a machine: the client runs silent, its start line is
// information (the trace log), and syserr.txt gets no line about the device or the music.
TEST(SoundClient, WithoutASoundDeviceTheClientRunsSilentWithNoErrorLine)
{
	ASSERT_TRUE(BuildSoundPacks()) << ReadText("run.out");
	EXPECT_EQ(RunCommand(std::string("ALSOFT_DRIVERS=nosuchdriver ") + K4_CLIENT_PROGRAM), 0) << ReadText("run.out") << ReadText("syserr.txt");
	const std::string c_strLog = ReadText("syserr.txt");
	EXPECT_EQ(c_strLog.find("ses aygiti acilamadi"), std::string::npos) << c_strLog;
	EXPECT_NE(c_strLog.find("snd suite: 31 passed, 0 failed"), std::string::npos) << c_strLog;
	// The music asked for once the device was found missing is no error line either; the suite's
	// calls before the client's start still try and fail.
	const size_t c_uSuiteEnd = c_strLog.find("snd suite: ");
	EXPECT_EQ(c_strLog.find("Failed to load stream sound", c_uSuiteEnd), std::string::npos) << c_strLog;
}
#endif
