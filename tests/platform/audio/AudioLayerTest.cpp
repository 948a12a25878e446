// The audio layer on a loopback device: decoding through our file system, data shared by name,
// levels of unpositioned and positioned sounds, streams past their loop point, and bad files.
#include "tests/platform/audio/AudioTestUtil.h"
#include "tools/k4sound/SoundWriter.h"

#include <gtest/gtest.h>

#include <thread>

using namespace platform::audio;

namespace
{
	// Tones and engine share this rate, so file frames and output frames correspond one to one:
	// half a second is 24000 frames in both.
	constexpr uint32_t RATE = 48000;

	// Encodes a 1000 Hz sine, 48 frames per cycle at RATE. A failed write is recorded with EXPECT
	// because the fatal ASSERT macros cannot be used in a function that returns a value; the
	// caller then goes on with whatever bytes there are.
	std::vector<uint8_t> Tone(SoundWriter::EFormat eFormat, float fAmplitude, float fSeconds, uint32_t dwChannels = 1, float fRight = -1.0f)
	{
		SoundWriter::STone kTone;
		kTone.fFrequency = 1000.0f;
		kTone.fAmplitude = fAmplitude;
		kTone.fRightAmplitude = fRight;
		kTone.fSeconds = fSeconds;
		kTone.dwRate = RATE;
		kTone.dwChannels = dwChannels;
		std::vector<uint8_t> kBytes;
		EXPECT_TRUE(SoundWriter::WriteTone(kTone, eFormat, kBytes));
		return kBytes;
	}

	// Files come from memory and output goes to a loopback device, so sound is produced when a
	// test asks for frames and not by a clock. m_kVfs is declared first and thus destroyed last,
	// since the manager holds a pointer to it.
	class AudioLayer : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			SResourceManagerConfig kManagerConfig;
			kManagerConfig.pkVfs = &m_kVfs;
			ASSERT_EQ(m_kManager.Init(kManagerConfig), RESULT_SUCCESS);
			SEngineConfig kConfig;
			kConfig.pkResourceManager = &m_kManager;
			kConfig.bLoopback = true;
			kConfig.dwSampleRate = RATE;
			kConfig.bLeftHanded = true;
			ASSERT_EQ(m_kEngine.Init(kConfig), RESULT_SUCCESS) << m_kEngine.GetLastDeviceError();
		}
		void TearDown() override
		{
			// The engine uses the manager, so it goes down first. The shutdown test has already
			// called both functions by this point, so a second Uninit must do no harm.
			m_kEngine.Uninit();
			m_kManager.Uninit();
		}

		// A tone of amplitude 0.5 on a sound at a position (in scale lengths) and its levels.
		SLevels PositionedLevels(float x, float y, float z, uint32_t dwChannels = 1)
		{
			// Each call writes the same name again. The sound is local and ends with the call, so
			// the next call starts without an earlier user of that name.
			m_kVfs.kFiles["p.wav"] = Tone(SoundWriter::FORMAT_WAV, 0.5f, 0.5f, dwChannels);
			CSound kSound;
			EXPECT_EQ(kSound.InitFromFile(&m_kEngine, "p.wav", SOUND_FLAG_DECODE | SOUND_FLAG_NO_PITCH), RESULT_SUCCESS);
			// With minimum distance 1 and rolloff 1, the inverse model gives a gain of one over
			// the distance, and the maximum stops the fall: 5 gives 0.2, and 300 is treated as 200
			// and gives 0.005.
			kSound.SetAttenuationModel(ATTENUATION_INVERSE);
			kSound.SetMinDistance(1.0f);
			kSound.SetMaxDistance(200.0f);
			kSound.SetRolloff(1.0f);
			kSound.SetPosition(x, y, z);
			kSound.Start();
			// Of the 8192 frames the first 1024 are skipped by default, which leaves 7168 for the
			// measurement, about 149 cycles of the tone.
			return RenderLevels(m_kEngine, 8192);
		}

		SMemoryVfs       m_kVfs;
		CResourceManager m_kManager;
		CEngine          m_kEngine;
	};
}

TEST_F(AudioLayer, EveryFormatDecodesThroughOurFileSystemToItsWholeLength)
{
	struct SCase { const char* c_szName; SoundWriter::EFormat eFormat; uint64_t u64Min, u64Max; };
	// Lengths count frames and not samples: half a second at 48000 is 24000, although the stereo
	// file holds twice as many samples. The MP3 allowance of 2304 is two frames of 1152.
	const SCase c_akCases[] = {
		{"a.wav", SoundWriter::FORMAT_WAV, 24000, 24000},
		{"a.flac", SoundWriter::FORMAT_FLAC, 24000, 24000},
		{"a.ogg", SoundWriter::FORMAT_OGG, 24000, 24000},
		{"a.mp3", SoundWriter::FORMAT_MP3, 24000, 24000 + 2304},	// the encoder pads whole frames
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		m_kVfs.kFiles[c.c_szName] = Tone(c.eFormat, 0.5f, 0.5f, 2);
		CDataSource kSource;
		// Without the ASYNC flag Init returns once the data is ready, so format and length can be
		// read straight away.
		ASSERT_EQ(kSource.Init(&m_kManager, c.c_szName, SOUND_FLAG_DECODE), RESULT_SUCCESS);
		uint32_t dwChannels = 0, dwRate = 0;
		uint64_t u64Frames = 0;
		ASSERT_EQ(kSource.GetFormat(&dwChannels, &dwRate), RESULT_SUCCESS);
		ASSERT_EQ(kSource.GetLengthInFrames(&u64Frames), RESULT_SUCCESS);
		EXPECT_EQ(dwChannels, 2u);
		EXPECT_EQ(dwRate, RATE);
		EXPECT_GE(u64Frames, c.u64Min);
		EXPECT_LE(u64Frames, c.u64Max);
	}
}

TEST_F(AudioLayer, CorruptAndTruncatedFilesFailWithTheirResult)
{
	// Valid files to cut up. The pieces below stop after 30, 40 and 3 bytes, before a decoder has
	// anything to play.
	const std::vector<uint8_t> c_kWav = Tone(SoundWriter::FORMAT_WAV, 0.5f, 0.2f);
	const std::vector<uint8_t> c_kOgg = Tone(SoundWriter::FORMAT_OGG, 0.5f, 0.2f);
	const std::vector<uint8_t> c_kMp3 = Tone(SoundWriter::FORMAT_MP3, 0.5f, 0.2f);
	struct SCase { const char* c_szName; std::vector<uint8_t> kBytes; };
	const SCase c_akCases[] = {
		{"empty.wav", {}},
		{"noise.wav", std::vector<uint8_t>(600, 0xA5)},
		{"header.wav", std::vector<uint8_t>(c_kWav.begin(), c_kWav.begin() + 30)},
		{"header.ogg", std::vector<uint8_t>(c_kOgg.begin(), c_kOgg.begin() + 40)},
		{"header.mp3", std::vector<uint8_t>(c_kMp3.begin(), c_kMp3.begin() + 3)},
		{"missing.wav", {}},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		// This name stays out of the map, so the open itself fails, while empty.wav opens and
		// fails for want of data.
		if (std::string(c.c_szName) != "missing.wav")
			m_kVfs.kFiles[c.c_szName] = c.kBytes;
		CDataSource kSource;
		// Each name is tried twice, first decoded whole and then streamed. The two ways must both
		// report failure, and the first failure must not leave anything under the name that lets
		// the second succeed.
		const int iResult = kSource.Init(&m_kManager, c.c_szName, SOUND_FLAG_DECODE);
		EXPECT_NE(iResult, RESULT_SUCCESS) << ResultDescription(iResult);
		CSound kSound;
		EXPECT_NE(kSound.InitFromFile(&m_kEngine, c.c_szName, SOUND_FLAG_STREAM), RESULT_SUCCESS);
	}
	// A file cut in its samples decodes what is there.
	m_kVfs.kFiles["cut.wav"] = std::vector<uint8_t>(c_kWav.begin(), c_kWav.begin() + c_kWav.size() / 2);
	CDataSource kCut;
	EXPECT_EQ(kCut.Init(&m_kManager, "cut.wav", SOUND_FLAG_DECODE), RESULT_SUCCESS);
}

TEST_F(AudioLayer, DecodesBeyondTheLimitStopWithTooBig)
{
	// One second of mono is 48000 samples or 96000 bytes, above the limit of 40000 and below
	// 200000 in either unit.
	m_kVfs.kFiles["big.wav"] = Tone(SoundWriter::FORMAT_WAV, 0.5f, 1.0f);
	std::vector<int16_t> kSamples;
	uint32_t dwChannels = 0, dwRate = 0;
	EXPECT_EQ(CDecoder::DecodeAll(&m_kVfs, "big.wav", kSamples, &dwChannels, &dwRate, 40000, nullptr), RESULT_TOO_BIG);
	// A decode stopped by the limit hands back no partial samples, and the same vector then serves
	// for the second attempt.
	EXPECT_TRUE(kSamples.empty());
	EXPECT_EQ(CDecoder::DecodeAll(&m_kVfs, "big.wav", kSamples, &dwChannels, &dwRate, 200000, nullptr), RESULT_SUCCESS);
	EXPECT_EQ(kSamples.size(), size_t(RATE));
}

TEST_F(AudioLayer, OneNameIsDecodedOnceForEverySoundAndSource)
{
	m_kVfs.kFiles["s.wav"] = Tone(SoundWriter::FORMAT_WAV, 0.5f, 0.1f);
	CSound kFirst, kSecond;
	// The two sounds differ in their flags, yet share one decode: the name decides, not how the
	// sound is played.
	ASSERT_EQ(kFirst.InitFromFile(&m_kEngine, "s.wav", SOUND_FLAG_DECODE | SOUND_FLAG_NO_SPATIALIZATION), RESULT_SUCCESS);
	ASSERT_EQ(kSecond.InitFromFile(&m_kEngine, "s.wav", SOUND_FLAG_DECODE), RESULT_SUCCESS);
	CDataSource kSource;
	ASSERT_EQ(kSource.Init(&m_kManager, "s.wav", SOUND_FLAG_DECODE), RESULT_SUCCESS);
	EXPECT_EQ(m_kManager.GetDecodeCount(), 1u);
	EXPECT_EQ(m_kManager.GetNodeCount(), 1u);
	// The node must outlive the first two releases, because kSource still uses it; it is gone once
	// the last user lets go.
	kFirst.Uninit();
	kSecond.Uninit();
	kSource.Uninit();
	EXPECT_EQ(m_kManager.GetNodeCount(), 0u);
}

TEST_F(AudioLayer, UnpositionedMonoPlaysAtItsLevelOnBothChannels)
{
	m_kVfs.kFiles["m.wav"] = Tone(SoundWriter::FORMAT_WAV, 0.5f, 0.5f);
	CSound kSound;
	ASSERT_EQ(kSound.InitFromFile(&m_kEngine, "m.wav", SOUND_FLAG_DECODE | SOUND_FLAG_NO_SPATIALIZATION), RESULT_SUCCESS);
	kSound.SetVolume(0.5f);
	kSound.Start();
	const SLevels c_kLevels = RenderLevels(m_kEngine, 8192);
	// Amplitude 0.5 times volume 0.5 gives a peak of 0.25 and an RMS of about 0.177. Both channels
	// are expected at that full level, so no panning loss is allowed for mono.
	const double c_dExpected = 0.5 * 0.5 / std::sqrt(2.0);	// a sine's RMS is its peak over root 2
	EXPECT_NEAR(c_kLevels.dLeft, c_dExpected, 0.01);
	EXPECT_NEAR(c_kLevels.dRight, c_dExpected, 0.01);
	EXPECT_TRUE(kSound.IsPlaying());
	kSound.Stop();	// a pause: the cursor stays
	uint64_t u64Cursor = 0;
	kSound.GetCursorInFrames(&u64Cursor);
	EXPECT_GT(u64Cursor, 0u);
	EXPECT_FALSE(kSound.IsPlaying());
	// Rendering goes on while the sound is stopped. The output must be silent and the cursor must
	// not move, otherwise a later start would resume at the wrong place.
	EXPECT_LT(RenderLevels(m_kEngine, 4096).dLeft, 1e-4);
	uint64_t u64After = 0;
	kSound.GetCursorInFrames(&u64After);
	EXPECT_EQ(u64After, u64Cursor);
	// Seeking has to work on a stopped sound; the new position is visible at once, without a
	// render.
	EXPECT_EQ(kSound.SeekToFrame(0), RESULT_SUCCESS);
	kSound.GetCursorInFrames(&u64After);
	EXPECT_EQ(u64After, 0u);
}

TEST_F(AudioLayer, PositionedLevelFallsAsOneOverDistanceUpToTheMaximum)
{
	// The three positions lie in one direction, so panning is the same for each and cancels out
	// when the levels are divided by the near one.
	const SLevels c_kNear = PositionedLevels(0.0f, 1.0f, 0.0f);
	const SLevels c_kFive = PositionedLevels(0.0f, 5.0f, 0.0f);
	const SLevels c_kFar  = PositionedLevels(0.0f, 300.0f, 0.0f);
	// Guards the divisions below: a silent near sound would make the ratios meaningless.
	ASSERT_GT(c_kNear.dLeft, 0.05);
	EXPECT_NEAR(c_kFive.dLeft / c_kNear.dLeft, 1.0 / 5.0, 0.01);
	// At 300 the distance is held at 200, giving 0.005. Without the limit it would be about
	// 0.0033, which lies outside the tolerance of 0.001.
	EXPECT_NEAR(c_kFar.dLeft / c_kNear.dLeft, 1.0 / 200.0, 0.001);
	EXPECT_NEAR(c_kFive.dRight / c_kNear.dRight, 1.0 / 5.0, 0.01);
}

TEST_F(AudioLayer, ASoundToTheListenersRightIsLouderOnTheRight)
{
	// The game's frame: view along +y, up +z, the right (up x view) along -x.
	m_kEngine.SetListenerDirection(0, 0.0f, 1.0f, 0.0f);
	m_kEngine.SetListenerWorldUp(0, 0.0f, 0.0f, 1.0f);
	// Two units along -x must favour the right channel. The mirrored position afterwards rules out
	// a fixed imbalance between the channels.
	const SLevels c_kRight = PositionedLevels(-2.0f, 0.0f, 0.0f);
	EXPECT_GT(c_kRight.dRight, 2.0 * c_kRight.dLeft);
	const SLevels c_kLeft = PositionedLevels(2.0f, 0.0f, 0.0f);
	EXPECT_GT(c_kLeft.dLeft, 2.0 * c_kLeft.dRight);
}

TEST_F(AudioLayer, AStereoFileIsPositionedToo)
{
	const SLevels c_kNear = PositionedLevels(0.0f, 0.0f, -1.0f, 2);
	const SLevels c_kFive = PositionedLevels(0.0f, 0.0f, -5.0f, 2);
	ASSERT_GT(c_kNear.dLeft, 0.05);
	// A stereo file played without positioning would be equally loud at both distances and give a
	// ratio of 1 instead of 0.2.
	EXPECT_NEAR(c_kFive.dLeft / c_kNear.dLeft, 0.2, 0.02);
}

TEST_F(AudioLayer, WithoutStereoPositioningStereoIsMixedDownAndPositioned)
{
	EXPECT_TRUE(m_kEngine.PositionsStereo());	// OpenAL Soft 1.19 has AL_SOFT_source_spatialize
	// The setting is part of the engine's configuration, so the engine is restarted with it. The
	// manager stays up and is handed to the new engine.
	m_kEngine.Uninit();
	SEngineConfig kConfig;
	kConfig.pkResourceManager = &m_kManager;
	kConfig.bLoopback = true;
	kConfig.dwSampleRate = RATE;
	kConfig.bLeftHanded = true;
	kConfig.bForceMonoPositioned = true;
	ASSERT_EQ(m_kEngine.Init(kConfig), RESULT_SUCCESS);
	EXPECT_FALSE(m_kEngine.PositionsStereo());
	// The listener is set again after the restart, as the positions below depend on its
	// orientation.
	m_kEngine.SetListenerDirection(0, 0.0f, 1.0f, 0.0f);
	m_kEngine.SetListenerWorldUp(0, 0.0f, 0.0f, 1.0f);
	const SLevels c_kNear = PositionedLevels(0.0f, 1.0f, 0.0f, 2);
	const SLevels c_kRight = PositionedLevels(-5.0f, 0.0f, 0.0f, 2);
	ASSERT_GT(c_kNear.dLeft, 0.05);
	EXPECT_GT(c_kRight.dRight, 2.0 * c_kRight.dLeft);
	// Panning moves the sound from one channel to the other, so the channels are summed before the
	// near level at distance 1 is compared with the one at 5. The tolerance is wide because the
	// split between channels also changes the sum.
	EXPECT_NEAR((c_kRight.dLeft + c_kRight.dRight) / (c_kNear.dLeft + c_kNear.dRight), 0.2, 0.05);
}

TEST_F(AudioLayer, AStreamLoopsPastItsEnd)
{
	// A quarter of a second, or 12000 frames: three of the 4000-frame renders below cover the file
	// once.
	m_kVfs.kFiles["loop.ogg"] = Tone(SoundWriter::FORMAT_OGG, 0.5f, 0.25f, 2);
	CSound kStream;
	ASSERT_EQ(kStream.InitFromFile(&m_kEngine, "loop.ogg", SOUND_FLAG_STREAM | SOUND_FLAG_NO_SPATIALIZATION), RESULT_SUCCESS);
	kStream.SetLooping(true);
	kStream.Start();
	SLevels kLast;
	for (int i = 0; i < 12; ++i)	// a second of output, four times the file
	{
		m_kEngine.Service();
		// Nothing is skipped, so each block is measured from its first frame. The last block holds
		// output frames 44000 to 47999, which is the final third of the fourth pass.
		kLast = RenderLevels(m_kEngine, 4000, 0);
	}
	EXPECT_TRUE(kStream.IsPlaying());
	EXPECT_NEAR(kLast.dLeft, 0.5 / std::sqrt(2.0), 0.05);
	uint64_t u64Cursor = 0, u64Length = 0;
	kStream.GetCursorInFrames(&u64Cursor);
	kStream.GetLengthInFrames(&u64Length);
	// The cursor is a position within the file and wraps at the loop point; it does not add up the
	// passes.
	EXPECT_LT(u64Cursor, u64Length);

	// Without looping it plays out and is done.
	CSound kOnce;
	ASSERT_EQ(kOnce.InitFromFile(&m_kEngine, "loop.ogg", SOUND_FLAG_STREAM | SOUND_FLAG_NO_SPATIALIZATION), RESULT_SUCCESS);
	kOnce.Start();
	// The file is used up after three of these renders, and the others give the end time to be
	// noticed. The looping stream is still playing, which does not matter since the state of kOnce
	// is checked and not the levels.
	for (int i = 0; i < 12; ++i)
	{
		m_kEngine.Service();
		RenderLevels(m_kEngine, 4000, 0);
	}
	m_kEngine.Service();
	EXPECT_FALSE(kOnce.IsPlaying());
}

TEST_F(AudioLayer, ASoundStartedBeforeItsDecodeEndsCountsAsPlayingAndStartsThen)
{
	m_kVfs.kFiles["late.wav"] = Tone(SoundWriter::FORMAT_WAV, 0.5f, 0.5f);
	// The gate is shut before the load begins, so the decode cannot finish before Start is called.
	m_kVfs.CloseGate();
	CSound kSound;
	ASSERT_EQ(kSound.InitFromFile(&m_kEngine, "late.wav", SOUND_FLAG_DECODE | SOUND_FLAG_ASYNC | SOUND_FLAG_NO_SPATIALIZATION), RESULT_SUCCESS);
	// Returns once the job thread is held inside its read, so the load is known to be under way
	// and unfinished.
	m_kVfs.WaitForBlockedRead();
	EXPECT_EQ(kSound.Start(), RESULT_SUCCESS);
	EXPECT_TRUE(kSound.IsPlaying());
	// The sound counts as playing but has no data yet, so the output must be silent from the first
	// frame on.
	EXPECT_LT(RenderLevels(m_kEngine, 2048, 0).dLeft, 1e-4);
	// This has to come before the blocking Init below, which would otherwise wait for ever on a
	// read held at the gate.
	m_kVfs.OpenGate();
	CDataSource kWait;	// a blocking source of the same name waits for the decode
	ASSERT_EQ(kWait.Init(&m_kManager, "late.wav", SOUND_FLAG_DECODE), RESULT_SUCCESS);
	// The data is ready by now; Service gives the engine its chance to begin the start that was
	// asked for earlier.
	m_kEngine.Service();
	EXPECT_TRUE(kSound.IsPlaying());
	EXPECT_GT(RenderLevels(m_kEngine, 4096).dLeft, 0.1);
}

TEST_F(AudioLayer, ReleasingASourceDuringItsDecodeWaitsForIt)
{
	m_kVfs.kFiles["slow.wav"] = Tone(SoundWriter::FORMAT_WAV, 0.5f, 0.5f);
	m_kVfs.CloseGate();
	CDataSource kSource;
	ASSERT_EQ(kSource.Init(&m_kManager, "slow.wav", SOUND_FLAG_DECODE | SOUND_FLAG_ASYNC), RESULT_SUCCESS);
	// BUSY is certain here because the closed gate keeps the decode from ending.
	EXPECT_EQ(kSource.Result(), RESULT_BUSY);
	m_kVfs.WaitForBlockedRead();
	// Uninit blocks this thread until the decode ends, so another thread has to open the gate; a
	// call placed after Uninit would never be reached.
	std::thread kOpener([&] { m_kVfs.OpenGate(); });
	kSource.Uninit();	// returns only after the job thread let go of the data
	kOpener.join();
	EXPECT_EQ(m_kManager.GetNodeCount(), 0u);
}

TEST(AudioEngine, NoDeviceIsAResultAndALine)
{
	CResourceManager kManager;
	SResourceManagerConfig kManagerConfig;
	kManagerConfig.dwJobThreadCount = 0;
	ASSERT_EQ(kManager.Init(kManagerConfig), RESULT_SUCCESS);
	CEngine kEngine;
	SEngineConfig kConfig;
	// The refused Init must leave the engine usable, as the same object is initialised again
	// below.
	EXPECT_EQ(kEngine.Init(kConfig), RESULT_INVALID_ARGS);	// no resource manager
	kConfig.pkResourceManager = &kManager;
	const int iResult = kEngine.Init(kConfig);	// the tests run with the null driver: a device that plays nothing
	// Whether a device opens depends on the machine, so both outcomes pass. A success must leave
	// the engine running and a failure must leave a message.
	if (iResult == RESULT_SUCCESS)
		EXPECT_TRUE(kEngine.IsRunning());
	else
		EXPECT_STRNE(kEngine.GetLastDeviceError(), "");
	EXPECT_STREQ(ResultDescription(RESULT_BAD_SEEK), "Illegal seek");
	EXPECT_STREQ(ResultDescription(12345), "Unknown error");
}

TEST_F(AudioLayer, ShuttingDownCancelsQueuedDecodesAndWaitsForTheRunningOne)
{
	m_kVfs.kFiles["one.wav"] = Tone(SoundWriter::FORMAT_WAV, 0.5f, 0.5f);
	m_kVfs.kFiles["two.wav"] = Tone(SoundWriter::FORMAT_WAV, 0.5f, 0.5f);
	m_kVfs.CloseGate();
	CDataSource kRunning;
	ASSERT_EQ(kRunning.Init(&m_kManager, "one.wav", SOUND_FLAG_DECODE | SOUND_FLAG_ASYNC), RESULT_SUCCESS);
	CDataSource kQueued;
	// The first decode is held at the gate, so this one has to wait in the queue.
	ASSERT_EQ(kQueued.Init(&m_kManager, "two.wav", SOUND_FLAG_DECODE | SOUND_FLAG_ASYNC), RESULT_SUCCESS);
	m_kVfs.WaitForBlockedRead();
	m_kEngine.Uninit();
	std::thread kOpener([&] {
		// The gate opens once the manager has begun to stop. If it opened earlier, the first
		// decode could finish and the second one start before the cancelling.
		while (!m_kManager.IsStopping())
			std::this_thread::yield();
		m_kVfs.OpenGate();
	});
	m_kManager.Uninit();	// returns after the running decode let go
	kOpener.join();
	// The decode that was already running also ends as cancelled, even though its read was allowed
	// to complete. Both sources can still be asked for their result after the manager has shut
	// down.
	EXPECT_EQ(kRunning.Result(), RESULT_CANCELLED);
	EXPECT_EQ(kQueued.Result(), RESULT_CANCELLED);
	// One decode was begun; the queued one was dropped without starting.
	EXPECT_EQ(m_kManager.GetDecodeCount(), 1u);
}
