// Sound files through our file system into the decoder, in the input form of
// fuzz/SoundFuzzInput.h. Any bytes decode or fail without fault, and never beyond the sample
// limit.
#include "SoundFuzzInput.h"
#include "sound/SoundData.h"
#include "sound/SoundFileSystem.h"

#include <cstdint>
#include <cstdlib>

// libvorbis, under libsndfile, loses its stream header block when an OGG ends inside its
// headers (Debian 12's libsndfile 1.2.0); that one library leak is not ours to find.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	if (uSize == 0)
		return 0;
	static SSoundFileSystem s_kVfs;
	static std::vector<uint8_t> s_akBase[4];
	if (!s_kVfs.kCallbacks.pfnOpen)
	{
		InitSoundFileSystem(&s_kVfs);
		soundfuzz::WriteBases(0.05f, s_akBase);
	}
	std::vector<uint8_t> kFile = soundfuzz::MakeFile(c_pbyData, uSize, s_akBase);
	RegisterSoundFileBytes("fuzz.snd", std::make_shared<const std::vector<uint8_t>>(std::move(kFile)));
	std::vector<int16_t> kSamples;
	uint32_t dwChannels = 0, dwRate = 0;
	const size_t c_uLimit = size_t(4) << 20;
	const int iResult = platform::audio::CDecoder::DecodeAll(&s_kVfs, "fuzz.snd", kSamples, &dwChannels, &dwRate, c_uLimit, nullptr);
	if (kSamples.size() * sizeof(int16_t) > c_uLimit || (iResult == platform::audio::RESULT_SUCCESS && (dwChannels == 0 || kSamples.size() % dwChannels)))
		std::abort();
	UnregisterSoundFileBytes("fuzz.snd");
	return 0;
}
