#pragma once
// The sound writer: sine tones encoded as WAV, OGG, FLAC or MP3 into memory, and ".mss" sound
// scripts from (time, file) lists. Used by the tests, the fuzz seeds and the sample data.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace SoundWriter
{
	enum EFormat { FORMAT_WAV, FORMAT_OGG, FORMAT_FLAC, FORMAT_MP3 };

	struct STone
	{
		float    fFrequency  = 440.0f;	// Hz; 0 gives a constant level (a square "click" of that amplitude)
		float    fAmplitude  = 0.5f;	// 0..1 of full scale, the left (or only) channel
		float    fRightAmplitude = -1.0f;	// second channel; below 0: the same as the first
		float    fSeconds    = 1.0f;
		uint32_t dwRate      = 44100;
		uint32_t dwChannels  = 1;		// 1 or 2
	};

	// False with a reason in *pstrError for bad parameters or an encoder failure.
	bool WriteTone(const STone& c_rkTone, EFormat eFormat, std::vector<uint8_t>& rkOut, std::string* pstrError = nullptr);
	bool ParseFormat(const std::string& c_rstrName, EFormat* peFormat);	// "wav", "ogg", "flac", "mp3"

	// A sound script: "sounddatacount" then one "sounddata%02d" line per entry.
	std::string WriteSoundScript(const std::vector<std::pair<float, std::string>>& c_rkEntries);
}
