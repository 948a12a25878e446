// Sound files through our file system into the decoder. The first byte chooses: with its high
// bit set the rest is a file as it is; otherwise the rest patches a small valid WAV, OGG, FLAC or
// MP3 written by the sound writer (pairs of offset byte and value), which reaches deep into each
// decoder. Any bytes decode or fail without fault, and never beyond the sample limit.
#include "sound/SoundData.h"
#include "sound/SoundFileSystem.h"
#include "tools/k4sound/SoundWriter.h"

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
		const SoundWriter::EFormat c_aeFormats[] = {SoundWriter::FORMAT_WAV, SoundWriter::FORMAT_OGG, SoundWriter::FORMAT_FLAC, SoundWriter::FORMAT_MP3};
		SoundWriter::STone kTone;
		kTone.fSeconds = 0.05f;
		kTone.dwRate = 8000;
		for (int i = 0; i < 4; ++i)
			SoundWriter::WriteTone(kTone, c_aeFormats[i], s_akBase[i]);
	}
	std::vector<uint8_t> kFile;
	if (c_pbyData[0] & 0x80)
		kFile.assign(c_pbyData + 1, c_pbyData + uSize);
	else
	{
		kFile = s_akBase[c_pbyData[0] & 3];
		for (size_t i = 1; i + 1 < uSize && !kFile.empty(); i += 2)
			kFile[(size_t(c_pbyData[i]) * 131 + i) % kFile.size()] = c_pbyData[i + 1];
		if (c_pbyData[0] & 0x40)
			kFile.resize(kFile.size() * (c_pbyData[uSize - 1] + 1u) / 257u);	// truncated
	}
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
