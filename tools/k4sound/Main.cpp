// k4sound: the sound tool for people who build game data.
//   k4sound tone OUT (wav|ogg|flac|mp3) FREQUENCY AMPLITUDE SECONDS [RATE [CHANNELS]]
//   k4sound script OUT.mss [TIME FILE]...
#include "tools/k4sound/SoundWriter.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
	// Returns 2, so that a script can tell a wrong command line from a failed run, which returns
	// 1.
	int Usage()
	{
		std::fprintf(stderr,
		             "usage:\n"
		             "  k4sound tone OUT (wav|ogg|flac|mp3) FREQUENCY AMPLITUDE SECONDS [RATE [CHANNELS]]\n"
		             "      a sine tone (frequency 0: a constant level, a click)\n"
		             "  k4sound script OUT.mss [TIME FILE]...\n"
		             "      a sound script with one entry per pair (time in seconds, sound file name)\n");
		return 2;
	}

	// Accepts the argument only if the whole of it is a number: "440" passes, "440Hz" and an empty
	// string do not. *pf is overwritten even when the result is false.
	bool ParseFloat(const char* c_sz, float* pf)
	{
		char* pEnd = nullptr;
		*pf = std::strtof(c_sz, &pEnd);
		return pEnd != c_sz && *pEnd == '\0';
	}

	bool WriteFileBytes(const char* c_szName, const void* c_pv, size_t uSize)
	{
		FILE* fp = std::fopen(c_szName, "wb");
		if (!fp)
			return false;
		const bool bOk = std::fwrite(c_pv, 1, uSize, fp) == uSize;
		// fclose stands first so that the file is closed even after a short write. Its result
		// counts as well, because buffered bytes may reach the disk only then.
		return std::fclose(fp) == 0 && bOk;
	}
}

int main(int argc, char** argv)
{
	// Both commands need an output name, so argv[1] and argv[2] exist from here on.
	if (argc < 3)
		return Usage();
	const std::string strCommand = argv[1];
	if (strCommand == "tone")
	{
		// Seven counts the program, the command, the output, the format and three numbers; the
		// rate and the channels bring it to nine.
		if (argc < 7 || argc > 9)
			return Usage();
		SoundWriter::EFormat eFormat;
		SoundWriter::STone kTone;
		float fRate = 44100.0f, fChannels = 1.0f;
		// The argc tests come before the optional arguments are touched; without them the defaults
		// above stand.
		if (!SoundWriter::ParseFormat(argv[3], &eFormat) || !ParseFloat(argv[4], &kTone.fFrequency) ||
		    !ParseFloat(argv[5], &kTone.fAmplitude) || !ParseFloat(argv[6], &kTone.fSeconds) ||
		    (argc > 7 && !ParseFloat(argv[7], &fRate)) || (argc > 8 && !ParseFloat(argv[8], &fChannels)))
			return Usage();
		// The casts drop a fraction, so 1.9 channels become 1. The limits are checked in
		// WriteTone.
		kTone.dwRate = static_cast<uint32_t>(fRate);
		kTone.dwChannels = static_cast<uint32_t>(fChannels);
		std::vector<uint8_t> kBytes;
		std::string strError;
		// The sound is finished in memory before the output is opened, so refused parameters leave
		// an existing file as it was.
		if (!SoundWriter::WriteTone(kTone, eFormat, kBytes, &strError))
		{
			std::fprintf(stderr, "k4sound: %s\n", strError.c_str());
			return 1;
		}
		if (!WriteFileBytes(argv[2], kBytes.data(), kBytes.size()))
		{
			std::fprintf(stderr, "k4sound: cannot write %s\n", argv[2]);
			return 1;
		}
		return 0;
	}
	if (strCommand == "script")
	{
		// The arguments after the output must form pairs, which also makes argv[i + 1] below
		// exist. No pairs at all is allowed and gives a script with a count of 0.
		if ((argc - 3) % 2 != 0)
			return Usage();
		std::vector<std::pair<float, std::string>> kEntries;
		for (int i = 3; i < argc; i += 2)
		{
			float fTime = 0.0f;
			if (!ParseFloat(argv[i], &fTime))
				return Usage();
			kEntries.emplace_back(fTime, argv[i + 1]);
		}
		const std::string strText = SoundWriter::WriteSoundScript(kEntries);
		if (!WriteFileBytes(argv[2], strText.data(), strText.size()))
		{
			std::fprintf(stderr, "k4sound: cannot write %s\n", argv[2]);
			return 1;
		}
		return 0;
	}
	return Usage();
}
