// The sound writer: tones in every format decode back to their length, channels and level; bad
// parameters are refused; sound scripts read back through the client's reader; the k4sound
// program writes both.
#include "tools/k4sound/SoundWriter.h"

#include "platform/audio/Audio.h"
#include "sound/SoundScript.h"

#include "base/TextFileLoader.h"
#include "base/UldaPackManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace platform::audio;

namespace
{
	// The callbacks are handed only the SVfs base pointer, so the open callback casts it back to
	// this type to reach the bytes. The vector is borrowed and must outlive the decode.
	struct SBytesVfs : SVfs
	{
		const std::vector<uint8_t>* pkBytes = nullptr;
	};

	// Decodes bytes with the audio layer's decoder over a one-file system.
	int Decode(const std::vector<uint8_t>& c_rkBytes, std::vector<int16_t>& rkSamples, uint32_t* pdwChannels, uint32_t* pdwRate)
	{
		// One open handle: the bytes and the read position. The read clamps and the seek refuses
		// positions past the end, so u stays within the size and the subtraction in the read
		// cannot wrap.
		struct SFile { const std::vector<uint8_t>* pk; size_t u; };
		// One static object is pointed at new bytes on each call, so two calls must not overlap.
		// The lambdas capture nothing; their state arrives through the system pointer and the file
		// handle.
		static SBytesVfs s_kVfs;
		s_kVfs.pkBytes = &c_rkBytes;
		// The name and the open mode are ignored, so "tone" below is only a label. Each open
		// allocates its own handle at position 0, and the close callback frees it.
		s_kVfs.kCallbacks.pfnOpen = [](SVfs* pkVfs, const char*, uint32_t, TVfsFile* pp) -> int { *pp = new SFile{static_cast<SBytesVfs*>(pkVfs)->pkBytes, 0}; return RESULT_SUCCESS; };
		s_kVfs.kCallbacks.pfnClose = [](SVfs*, TVfsFile p) -> int { delete static_cast<SFile*>(p); return RESULT_SUCCESS; };
		s_kVfs.kCallbacks.pfnRead = [](SVfs*, TVfsFile p, void* pv, size_t u, size_t* pu) -> int {
			SFile* f = static_cast<SFile*>(p);
			// A read near the end is cut short: with 100 bytes, position 90 and 64 asked for, n is
			// 10. The next read gives 0 and still succeeds, so the count alone tells the decoder
			// that the data has ended.
			const size_t n = std::min(u, f->pk->size() - f->u);
			if (n)
				std::memcpy(pv, f->pk->data() + f->u, n);
			f->u += n;
			*pu = n;
			return RESULT_SUCCESS;
		};
		s_kVfs.kCallbacks.pfnSeek = [](SVfs*, TVfsFile p, int64_t i, ESeekOrigin e) -> int {
			SFile* f = static_cast<SFile*>(p);
			// The sum is signed, so a step back before the start shows as a negative number
			// instead of wrapping. A position equal to the size is accepted; one byte further is
			// refused and leaves the old position.
			const int64_t b = e == SEEK_ORIGIN_CURRENT ? int64_t(f->u) : (e == SEEK_ORIGIN_END ? int64_t(f->pk->size()) : 0);
			if (b + i < 0 || b + i > int64_t(f->pk->size()))
				return RESULT_BAD_SEEK;
			f->u = size_t(b + i);
			return RESULT_SUCCESS;
		};
		s_kVfs.kCallbacks.pfnTell = [](SVfs*, TVfsFile p, int64_t* pi) -> int { *pi = int64_t(static_cast<SFile*>(p)->u); return RESULT_SUCCESS; };
		s_kVfs.kCallbacks.pfnInfo = [](SVfs*, TVfsFile p, SFileInfo* pk) -> int { pk->u64SizeInBytes = static_cast<SFile*>(p)->pk->size(); return RESULT_SUCCESS; };
		return CDecoder::DecodeAll(&s_kVfs, "tone", rkSamples, pdwChannels, pdwRate, CDecoder::MAX_DECODED_BYTES, nullptr);
	}
}

TEST(SoundWriter, TonesDecodeBackInEveryFormat)
{
	struct SCase { SoundWriter::EFormat eFormat; uint32_t dwChannels; double dTolerance; };
	// The lossy formats get ten and fifteen times the tolerance of WAV and FLAC, because their
	// encoders change the wave itself.
	const SCase c_akCases[] = {{SoundWriter::FORMAT_WAV, 1, 0.002}, {SoundWriter::FORMAT_WAV, 2, 0.002}, {SoundWriter::FORMAT_FLAC, 2, 0.002},
	                           {SoundWriter::FORMAT_OGG, 2, 0.02}, {SoundWriter::FORMAT_MP3, 1, 0.03}};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(int(c.eFormat) * 10 + int(c.dwChannels));
		SoundWriter::STone kTone;
		kTone.fFrequency = 500.0f;
		kTone.fAmplitude = 0.5f;
		kTone.fSeconds = 0.5f;
		kTone.dwRate = 44100;
		kTone.dwChannels = c.dwChannels;
		std::vector<uint8_t> kBytes;
		ASSERT_TRUE(SoundWriter::WriteTone(kTone, c.eFormat, kBytes));
		std::vector<int16_t> kSamples;
		uint32_t dwChannels = 0, dwRate = 0;
		ASSERT_EQ(Decode(kBytes, kSamples, &dwChannels, &dwRate), RESULT_SUCCESS);
		EXPECT_EQ(dwChannels, c.dwChannels);
		EXPECT_EQ(dwRate, 44100u);
		// 0.5 s at 44100 Hz is 22050 frames. The samples are interleaved, hence the division by
		// the channels; more frames are accepted because an encoder may pad the tone.
		EXPECT_GE(kSamples.size() / dwChannels, 22050u);
		double dSum = 0.0;
		// With no padding the second quarter lasts 0.125 s, which at 500 Hz is 62.5 periods. Whole
		// half periods keep the mean square independent of where the wave starts.
		const size_t uFrom = kSamples.size() / 4, uTo = kSamples.size() / 2;	// past any encoder delay
		for (size_t i = uFrom; i < uTo; ++i)
			dSum += (kSamples[i] / 32768.0) * (kSamples[i] / 32768.0);
		// The root mean square of a sine is its amplitude over the square root of 2, here about
		// 0.3536, so WAV must land between 0.3516 and 0.3556.
		EXPECT_NEAR(std::sqrt(dSum / double(uTo - uFrom)), 0.5 / std::sqrt(2.0), c.dTolerance);
	}
}

TEST(SoundWriter, BadTonesAreRefused)
{
	struct SCase { const char* c_szName; SoundWriter::STone kTone; };
	SoundWriter::STone kGood;
	// Each case changes one field in a copy of the default tone, so a refusal can only come from
	// that field.
	auto With = [&](auto fnChange) { SoundWriter::STone k = kGood; fnChange(k); return k; };
	const SCase c_akCases[] = {
		{"three channels", With([](SoundWriter::STone& k) { k.dwChannels = 3; })},
		{"no length", With([](SoundWriter::STone& k) { k.fSeconds = 0.0f; })},
		{"NaN amplitude", With([](SoundWriter::STone& k) { k.fAmplitude = NAN; })},
		{"amplitude above 1", With([](SoundWriter::STone& k) { k.fAmplitude = 1.5f; })},
		{"above half the rate", With([](SoundWriter::STone& k) { k.fFrequency = 30000.0f; })},
		{"rate too low", With([](SoundWriter::STone& k) { k.dwRate = 100; })},
	};
	for (const SCase& c : c_akCases)
	{
		std::vector<uint8_t> kBytes;
		std::string strError;
		EXPECT_FALSE(SoundWriter::WriteTone(c.kTone, SoundWriter::FORMAT_WAV, kBytes, &strError)) << c.c_szName;
		EXPECT_FALSE(strError.empty()) << c.c_szName;
	}
	SoundWriter::EFormat eFormat;
	EXPECT_TRUE(SoundWriter::ParseFormat("flac", &eFormat));
	EXPECT_EQ(eFormat, SoundWriter::FORMAT_FLAC);
	EXPECT_FALSE(SoundWriter::ParseFormat("aiff", &eFormat));
}

TEST(SoundWriter, ScriptsReadBackThroughTheClientsReader)
{
	CUldaPackManager kPacks;
	// The space in "b c.wav" checks that a file name is not split on reading, and the repeated
	// a.wav checks that equal names stay separate entries.
	const std::string c_strText = SoundWriter::WriteSoundScript({{0.0f, "sound/a.wav"}, {0.5f, "sound/b c.wav"}, {1.25f, "sound/a.wav"}});
	FILE* fp = std::fopen("w.mss", "wb");
	std::fwrite(c_strText.data(), 1, c_strText.size(), fp);
	std::fclose(fp);
	std::vector<SSoundScriptEntry> kList;
	ASSERT_TRUE(LoadMotionSoundData("w.mss", kList)) << c_strText;
	ASSERT_EQ(kList.size(), 3u);
	EXPECT_EQ(kList[1].strSoundFileName, "sound/b c.wav");
	EXPECT_FLOAT_EQ(kList[2].fTime, 1.25f);
	// The loader's cache outlives this test, so it is emptied before another test in the process
	// loads text files.
	ClearTextFileLoaderCache();
}

TEST(SoundWriter, TheProgramWritesTonesAndScripts)
{
	const std::string c_strTool = K4SOUND_PATH;
	// The numbers are frequency, amplitude, length, rate and channels. The last two are checked
	// again below on the decoded file.
	EXPECT_EQ(std::system((c_strTool + " tone t.ogg ogg 440 0.5 0.2 22050 2").c_str()), 0);
	EXPECT_EQ(std::system((c_strTool + " script s.mss 0.1 sound/x.wav 0.2 sound/y.wav").c_str()), 0);
	EXPECT_NE(std::system((c_strTool + " tone t.wav wav 440 2.0 0.2 2> /dev/null").c_str()), 0);	// amplitude above 1
	EXPECT_NE(std::system((c_strTool + " script s.mss 0.1 2> /dev/null").c_str()), 0);				// a time without a file
	FILE* fp = std::fopen("t.ogg", "rb");
	ASSERT_NE(fp, nullptr);
	// The buffer is a ceiling of 65536 bytes, cut to what was read. The tone's raw samples would
	// take 0.2 x 22050 x 2 channels x 2 bytes = 17640 bytes, so the compressed file fits easily.
	std::vector<uint8_t> kBytes(1 << 16);
	kBytes.resize(std::fread(kBytes.data(), 1, kBytes.size(), fp));
	std::fclose(fp);
	std::vector<int16_t> kSamples;
	uint32_t dwChannels = 0, dwRate = 0;
	ASSERT_EQ(Decode(kBytes, kSamples, &dwChannels, &dwRate), RESULT_SUCCESS);
	EXPECT_EQ(dwChannels, 2u);
	EXPECT_EQ(dwRate, 22050u);
}
