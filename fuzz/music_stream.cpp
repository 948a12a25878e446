// Music through the sound manager's streamed slots, in the input form of fuzz/SoundFuzzInput.h:
// the input is a loose music file of the fuzzer's working folder that the slots open through the
// file system's fall-back and play looping, while the job thread refills their stream buffers
// (about every 5 ms) and this thread renders the loopback device, steps the fades, seeks back and
// fades in the same piece again (its own slot). Any bytes play, end or are refused without
// fault, and a stopped voice is done.
#include "SoundFuzzInput.h"

#include "base/UldaPackManager.h"
#include "sound/SoundData.h"
#include "sound/SoundManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// libvorbis, under libsndfile, loses its stream header block when an OGG ends inside its
// headers (Debian 12's libsndfile 1.2.0); that one library leak is not ours to find.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

namespace
{
	const char* const c_szMusic = "k4_fuzz_music.ogg";

	struct SWorld
	{
		CUldaPackManager     kPacks;
		CSoundManager        kSound;
		std::vector<uint8_t> akBase[4];
		bool                 bReady = false;

		SWorld()
		{
			CSoundBase::SetLoopback(true, 8000);
			SetSoundLogEnabled(false);
			bReady = kSound.Create();
			// Half a second at 8000 Hz: a stream of whole 4096-frame buffers and a part one.
			soundfuzz::WriteBases(0.5f, akBase);
		}
	};

	SWorld& World()
	{
		static SWorld* s_pkWorld = new SWorld;	// lives for the run (the engine and its job thread)
		return *s_pkWorld;
	}

	void WriteMusic(const std::vector<uint8_t>& c_rkFile)
	{
		FILE* fp = std::fopen(c_szMusic, "wb");
		if (!fp)
			std::abort();
		if (!c_rkFile.empty() && std::fwrite(c_rkFile.data(), 1, c_rkFile.size(), fp) != c_rkFile.size())
			std::abort();
		std::fclose(fp);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	SWorld& rkWorld = World();
	if (!rkWorld.bReady || uSize == 0 || uSize > (1u << 20))
		return 0;
	WriteMusic(soundfuzz::MakeFile(c_pbyData, uSize, rkWorld.akBase));

	platform::audio::CEngine* pkEngine = CSoundBase::GetEngine();
	CSoundManagerStream&      rkStreams = CSoundManager::GetManagerStream();
	const uint8_t             c_bySwitches = c_pbyData[uSize - 1];
	rkWorld.kSound.PlayMusic(0, c_szMusic, 1.0f, 0.05f);
	std::vector<float> kMix(4096 * 2);
	for (int i = 0; i < 6; ++i)
	{
		pkEngine->RenderLoopback(kMix.data(), 4096);
		if (i & 1)
			pkEngine->Service();	// beside the job thread's own refills
		rkWorld.kSound.Update();
		for (float f : kMix)
			if (!(f >= -8.0f && f <= 8.0f))
				__builtin_trap();
		CSoundInstanceStream* pkVoice = rkStreams.GetSoundInstance(0);
		if (i == 2 && (c_bySwitches & 1) && pkVoice && pkVoice->GetEngineSound() && pkVoice->IsInitialized())
			pkVoice->GetEngineSound()->SeekToFrame(0);
		if (i == 3 && (c_bySwitches & 2))
			rkWorld.kSound.FadeInMusic("./K4_FUZZ_MUSIC.OGG", 0.5f);	// the same piece: its slot, no second voice
		if (i == 4 && (c_bySwitches & 4))
			rkWorld.kSound.FadeOutAllMusic();
	}
	// A stopped voice is done and has given its registered bytes back.
	for (int i = 0; i < CSoundManagerStream::MUSIC_INSTANCE_MAX_NUM; ++i)
		if (CSoundInstanceStream* pkVoice = rkStreams.GetSoundInstance(i))
		{
			pkVoice->Stop();
			if (!pkVoice->IsDone() || !pkVoice->GetRegisteredFileName().empty())
				__builtin_trap();
		}
	rkWorld.kSound.FadeOutAllMusic();
	for (int i = 0; i < 4; ++i)
		rkWorld.kSound.Update();
	return 0;
}
