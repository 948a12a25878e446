#pragma once
// The input form the sound targets share. The first byte chooses: with its high bit set the rest
// is a file as it is; otherwise the rest patches a small valid WAV, OGG, FLAC or MP3 written by
// the sound writer (pairs of offset byte and value), which reaches deep into each decoder, and
// with bit 0x40 the patched file is cut short.
#include "tools/k4sound/SoundWriter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace soundfuzz
{
	// The four base files of a tone of the given length (made once per length by the caller).
	inline void WriteBases(float fSeconds, std::vector<uint8_t> (&rakBase)[4])
	{
		const SoundWriter::EFormat c_aeFormats[] = {SoundWriter::FORMAT_WAV, SoundWriter::FORMAT_OGG, SoundWriter::FORMAT_FLAC,
		                                            SoundWriter::FORMAT_MP3};
		SoundWriter::STone kTone;
		kTone.fSeconds = fSeconds;
		kTone.dwRate = 8000;
		for (int i = 0; i < 4; ++i)
			SoundWriter::WriteTone(kTone, c_aeFormats[i], rakBase[i]);
	}

	inline std::vector<uint8_t> MakeFile(const uint8_t* c_pbyData, size_t uSize, const std::vector<uint8_t> (&c_rakBase)[4])
	{
		std::vector<uint8_t> kFile;
		if (uSize == 0)
			return kFile;
		if (c_pbyData[0] & 0x80)
			kFile.assign(c_pbyData + 1, c_pbyData + uSize);
		else
		{
			kFile = c_rakBase[c_pbyData[0] & 3];
			for (size_t i = 1; i + 1 < uSize && !kFile.empty(); i += 2)
				kFile[(size_t(c_pbyData[i]) * 131 + i) % kFile.size()] = c_pbyData[i + 1];
			if (c_pbyData[0] & 0x40)
				kFile.resize(kFile.size() * (c_pbyData[uSize - 1] + 1u) / 257u);	// truncated
		}
		return kFile;
	}
}
