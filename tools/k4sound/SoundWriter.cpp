/*
 * Synthesises a tone and encodes it through libsndfile into a byte vector, and formats sound
 * scripts as text. WriteTone checks its parameters, opens a virtual file whose callbacks work on
 * an SMemory, feeds it the samples in chunks and closes it. The callbacks share the vector and a
 * cursor, so together they act like a file opened for reading and writing. No file on disk is
 * touched; the caller stores the results.
 */
#include "tools/k4sound/SoundWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace SoundWriter
{
	namespace
	{
		// libsndfile's virtual output onto a growing byte vector.
		struct SMemory
		{
			// Borrowed from the caller of WriteTone; it must outlive the open sound handle.
			std::vector<uint8_t>* pkBytes;
			sf_count_t            iCursor;
		};
		sf_count_t MemLength(void* pv) { return static_cast<sf_count_t>(static_cast<SMemory*>(pv)->pkBytes->size()); }
		sf_count_t MemTell(void* pv) { return static_cast<SMemory*>(pv)->iCursor; }
		// Moves the cursor and returns the new position. A target before the start gives -1 and
		// leaves the cursor alone; one past the end is allowed, and a later write fills the gap
		// with zeros.
		sf_count_t MemSeek(sf_count_t iOffset, int iWhence, void* pv)
		{
			SMemory* pk = static_cast<SMemory*>(pv);
			const sf_count_t iBase = iWhence == SEEK_CUR ? pk->iCursor : (iWhence == SEEK_END ? MemLength(pv) : 0);
			if (iBase + iOffset < 0)
				return -1;
			pk->iCursor = iBase + iOffset;
			return pk->iCursor;
		}
		sf_count_t MemRead(void* pvDst, sf_count_t iCount, void* pv)
		{
			SMemory* pk = static_cast<SMemory*>(pv);
			// Clamped to 0 because a seek may have put the cursor past the end.
			const sf_count_t iLeft = std::max<sf_count_t>(0, MemLength(pv) - pk->iCursor);
			const sf_count_t n = std::min(iCount, iLeft);
			if (n > 0)
				std::memcpy(pvDst, pk->pkBytes->data() + pk->iCursor, static_cast<size_t>(n));
			pk->iCursor += std::max<sf_count_t>(n, 0);
			return std::max<sf_count_t>(n, 0);
		}
		sf_count_t MemWrite(const void* c_pvSrc, sf_count_t iCount, void* pv)
		{
			SMemory* pk = static_cast<SMemory*>(pv);
			// Grows the vector only when the write passes its end, so an encoder can go back and
			// patch its header: 44 bytes written at cursor 0 of a 1000-byte vector leave the size
			// at 1000.
			const size_t uEnd = static_cast<size_t>(pk->iCursor + iCount);
			if (pk->pkBytes->size() < uEnd)
				pk->pkBytes->resize(uEnd);
			std::memcpy(pk->pkBytes->data() + pk->iCursor, c_pvSrc, static_cast<size_t>(iCount));
			pk->iCursor += iCount;
			return iCount;
		}

		void Fail(std::string* pstrError, const std::string& c_rstr)
		{
			if (pstrError)
				*pstrError = c_rstr;
		}
	}

	// The comparison is exact, so "WAV" is refused. *peFormat is set only when a name matches.
	bool ParseFormat(const std::string& c_rstrName, EFormat* peFormat)
	{
		static const std::pair<const char*, EFormat> c_akNames[] = {{"wav", FORMAT_WAV}, {"ogg", FORMAT_OGG}, {"flac", FORMAT_FLAC}, {"mp3", FORMAT_MP3}};
		for (const auto& c_rkName : c_akNames)
			if (c_rstrName == c_rkName.first)
			{
				*peFormat = c_rkName.second;
				return true;
			}
		return false;
	}

	bool WriteTone(const STone& c_rkTone, EFormat eFormat, std::vector<uint8_t>& rkOut, std::string* pstrError)
	{
		// Cleared before the checks, so refused parameters leave an empty result and not an old
		// one.
		rkOut.clear();
		// The float ranges are written as negated "inside" tests so that NaN, which fails every
		// comparison, is refused too. The frequency must stay below half the rate: under 22050 at
		// 44100.
		if (c_rkTone.dwChannels < 1 || c_rkTone.dwChannels > 2 || c_rkTone.dwRate < 8000 || c_rkTone.dwRate > 192000 ||
		    !(c_rkTone.fSeconds > 0.0f && c_rkTone.fSeconds <= 600.0f) || !(c_rkTone.fAmplitude >= 0.0f && c_rkTone.fAmplitude <= 1.0f) ||
		    !(c_rkTone.fFrequency >= 0.0f && c_rkTone.fFrequency < static_cast<float>(c_rkTone.dwRate) / 2.0f))
		{
			Fail(pstrError, "bad tone parameters");
			return false;
		}
		SF_INFO kInfo;
		std::memset(&kInfo, 0, sizeof(kInfo));
		kInfo.samplerate = static_cast<int>(c_rkTone.dwRate);
		kInfo.channels = static_cast<int>(c_rkTone.dwChannels);
		switch (eFormat)
		{
			case FORMAT_WAV:  kInfo.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
			case FORMAT_OGG:  kInfo.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS; break;
			case FORMAT_FLAC: kInfo.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16; break;
			case FORMAT_MP3:  kInfo.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III; break;
		}
		// kMemory and kIo are used by the callbacks until sf_close, so they must stay in scope up
		// to there.
		SMemory kMemory{&rkOut, 0};
		SF_VIRTUAL_IO kIo = {MemLength, MemSeek, MemRead, MemWrite, MemTell};
		SNDFILE* pkSnd = sf_open_virtual(&kIo, SFM_WRITE, &kInfo, &kMemory);
		if (!pkSnd)
		{
			// There is no handle yet, so the null argument asks libsndfile for the error of the
			// failed open.
			Fail(pstrError, sf_strerror(nullptr));
			return false;
		}
		// Rounded to whole frames: 0.5 seconds at 44100 give 22050. A very short tone can round to
		// 0, and then the loop writes nothing.
		const sf_count_t iFrames = static_cast<sf_count_t>(std::lround(c_rkTone.fSeconds * static_cast<float>(c_rkTone.dwRate)));
		// A negative right amplitude means the same as the left; above 1 it is capped, as the
		// check at the top does not cover it.
		const float fRight = c_rkTone.fRightAmplitude < 0.0f ? c_rkTone.fAmplitude : std::min(c_rkTone.fRightAmplitude, 1.0f);
		std::vector<float> kChunk;
		const sf_count_t c_iChunk = 4096;
		bool bOk = true;
		// Chunks bound the sample buffer whatever the length: 22050 frames make five chunks of
		// 4096 and one of 1570.
		for (sf_count_t iStart = 0; iStart < iFrames && bOk; iStart += c_iChunk)
		{
			const sf_count_t n = std::min(c_iChunk, iFrames - iStart);
			kChunk.resize(static_cast<size_t>(n) * c_rkTone.dwChannels);
			for (sf_count_t i = 0; i < n; ++i)
			{
				// Time comes from the frame's index in the whole tone, so the wave runs on across
				// chunks and no rounding error builds up.
				const double dT = static_cast<double>(iStart + i) / c_rkTone.dwRate;
				const double dWave = c_rkTone.fFrequency > 0.0f ? std::sin(2.0 * M_PI * c_rkTone.fFrequency * dT) : 1.0;
				// Samples are interleaved: in stereo, frame i has its left sample at 2i and its
				// right one at 2i + 1.
				kChunk[static_cast<size_t>(i) * c_rkTone.dwChannels] = static_cast<float>(dWave * c_rkTone.fAmplitude);
				if (c_rkTone.dwChannels == 2)
					kChunk[static_cast<size_t>(i) * 2 + 1] = static_cast<float>(dWave * fRight);
			}
			bOk = sf_writef_float(pkSnd, kChunk.data(), n) == n;
		}
		// The message has to be fetched before sf_close, which ends the handle.
		if (!bOk)
			Fail(pstrError, sf_strerror(pkSnd));
		// Closing lets libsndfile write what it still holds and finish the header, so rkOut is
		// complete only after this call.
		sf_close(pkSnd);
		return bOk;
	}

	std::string WriteSoundScript(const std::vector<std::pair<float, std::string>>& c_rkEntries)
	{
		std::string strOut = "sounddatacount " + std::to_string(c_rkEntries.size()) + "\n";
		char szLine[64];
		for (size_t i = 0; i < c_rkEntries.size(); ++i)
		{
			// The index has at least two digits and starts at 00, and the time keeps six
			// significant digits: 0.5 in the first entry gives "sounddata00 0.5 ". The file name
			// is appended separately, so its length is not bound by szLine.
			std::snprintf(szLine, sizeof(szLine), "sounddata%02zu %.6g ", i, static_cast<double>(c_rkEntries[i].first));
			strOut += szLine;
			strOut += "\"" + c_rkEntries[i].second + "\"\n";
		}
		return strOut;
	}
}
