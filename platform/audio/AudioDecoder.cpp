// Decoding through libsndfile's virtual input onto a file system of ours, and the default file
// system over stdio.
#include "platform/audio/Audio.h"
#include "platform/File.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <limits>

namespace platform::audio
{
	// Returns string literals, so the pointer stays valid and is never null. An unlisted code gets
	// the same text as RESULT_ERROR, so the text alone does not tell the two apart.
	const char* ResultDescription(int iResult)
	{
		switch (iResult)
		{
			case RESULT_SUCCESS:           return "No error";
			case RESULT_ERROR:             return "Unknown error";
			case RESULT_INVALID_ARGS:      return "Invalid argument";
			case RESULT_INVALID_OPERATION: return "Invalid operation";
			case RESULT_OUT_OF_MEMORY:     return "Out of memory";
			case RESULT_ACCESS_DENIED:     return "Permission denied";
			case RESULT_DOES_NOT_EXIST:    return "Resource does not exist";
			case RESULT_INVALID_FILE:      return "Invalid file";
			case RESULT_TOO_BIG:           return "Too large";
			case RESULT_AT_END:            return "Reached end of collection";
			case RESULT_BUSY:              return "Device or resource busy";
			case RESULT_IO_ERROR:          return "Input/output error";
			case RESULT_BAD_SEEK:          return "Illegal seek";
			case RESULT_NOT_IMPLEMENTED:   return "Not implemented";
			case RESULT_CANCELLED:         return "Operation cancelled";
			case RESULT_NO_BACKEND:        return "No backend";
			case RESULT_NO_DEVICE:         return "No device";
			default:                       return "Unknown error";
		}
	}

	// The default file system.
	namespace
	{
		// Opens by path and leaves *ppFile null on every failure past the argument check. Only the
		// write bit is looked at: a mode with both bits set opens for writing.
		int DefaultOpen(SVfs*, const char* c_szPath, uint32_t dwOpenMode, TVfsFile* ppFile)
		{
			if (!ppFile || !c_szPath)
				return RESULT_INVALID_ARGS;
			*ppFile = nullptr;
			// Through the platform's open: a FIFO or device in place of a file is refused, not waited on.
			FILE* fp = platform::OpenFileStream(c_szPath, (dwOpenMode & OPEN_MODE_WRITE) != 0);
			// The failed open gives no reason, so a second look at the path picks the code:
			// something is there but cannot be opened as a file (RESULT_INVALID_FILE), or nothing
			// is there.
			if (!fp)
				return platform::FileExists(c_szPath) ? RESULT_INVALID_FILE : RESULT_DOES_NOT_EXIST;
			*ppFile = fp;
			return RESULT_SUCCESS;
		}
		// Wide paths are refused without touching the out pointer.
		int DefaultOpenW(SVfs*, const wchar_t*, uint32_t, TVfsFile*) { return RESULT_NOT_IMPLEMENTED; }
		int DefaultClose(SVfs*, TVfsFile pFile)
		{
			if (!pFile)
				return RESULT_INVALID_ARGS;
			std::fclose(static_cast<FILE*>(pFile));
			return RESULT_SUCCESS;
		}
		// A short read is a success with its count; only a read that gets nothing reports the end
		// or an error. Reading a 100-byte file 64 bytes at a time gives 64, then 36, both
		// successes, then 0 with RESULT_AT_END. Asking for 0 bytes succeeds.
		int DefaultRead(SVfs*, TVfsFile pFile, void* pvDst, size_t uSize, size_t* puRead)
		{
			const size_t n = std::fread(pvDst, 1, uSize, static_cast<FILE*>(pFile));
			if (puRead)
				*puRead = n;
			if (n == 0 && uSize > 0)
				return std::ferror(static_cast<FILE*>(pFile)) ? RESULT_IO_ERROR : RESULT_AT_END;
			return RESULT_SUCCESS;
		}
		// Unlike a read, a short write is an error, though the count of bytes that went out is
		// still stored.
		int DefaultWrite(SVfs*, TVfsFile pFile, const void* c_pvSrc, size_t uSize, size_t* puWritten)
		{
			const size_t n = std::fwrite(c_pvSrc, 1, uSize, static_cast<FILE*>(pFile));
			if (puWritten)
				*puWritten = n;
			return n == uSize ? RESULT_SUCCESS : RESULT_IO_ERROR;
		}
		int DefaultSeek(SVfs*, TVfsFile pFile, int64_t i64Offset, ESeekOrigin eOrigin)
		{
			const int iWhence = eOrigin == SEEK_ORIGIN_CURRENT ? SEEK_CUR : (eOrigin == SEEK_ORIGIN_END ? SEEK_END : SEEK_SET);
			// fseek takes a long, which has 32 bits on some platforms; an offset that does not fit
			// is refused here instead of being cut to a wrong position.
			if (i64Offset > std::numeric_limits<long>::max() || i64Offset < std::numeric_limits<long>::min())
				return RESULT_BAD_SEEK;
			return std::fseek(static_cast<FILE*>(pFile), static_cast<long>(i64Offset), iWhence) == 0 ? RESULT_SUCCESS : RESULT_BAD_SEEK;
		}
		int DefaultTell(SVfs*, TVfsFile pFile, int64_t* pi64Cursor)
		{
			const long lPos = std::ftell(static_cast<FILE*>(pFile));
			if (lPos < 0)
				return RESULT_IO_ERROR;
			*pi64Cursor = lPos;
			return RESULT_SUCCESS;
		}
		// Finds the size by moving the stream's own cursor to the end and back, so it must not run
		// beside a read of the same file.
		int DefaultInfo(SVfs*, TVfsFile pFile, SFileInfo* pkInfo)
		{
			FILE* fp = static_cast<FILE*>(pFile);
			const long lPos = std::ftell(fp);
			if (lPos < 0 || std::fseek(fp, 0, SEEK_END) != 0)
				return RESULT_IO_ERROR;
			const long lEnd = std::ftell(fp);
			// The cursor goes back before lEnd is checked, so a failed ftell does not leave the
			// reader at the end of the file.
			std::fseek(fp, lPos, SEEK_SET);
			if (lEnd < 0)
				return RESULT_IO_ERROR;
			pkInfo->u64SizeInBytes = static_cast<uint64_t>(lEnd);
			return RESULT_SUCCESS;
		}
	}

	void InitDefaultVfs(SDefaultVfs* pkVfs)
	{
		// The order must follow the members of SVfsCallbacks. Their signatures all differ, so a
		// swapped pair does not compile.
		pkVfs->kCallbacks = {DefaultOpen, DefaultOpenW, DefaultClose, DefaultRead, DefaultWrite, DefaultSeek, DefaultTell, DefaultInfo};
	}

	// The one wrapper that checks its file system. Those below call straight through, so they need
	// a file that VfsOpen gave and a table with their callback set.
	int VfsOpen(SVfs* pkVfs, const char* c_szPath, uint32_t dwOpenMode, TVfsFile* ppFile)
	{
		if (!pkVfs || !pkVfs->kCallbacks.pfnOpen)
			return RESULT_INVALID_ARGS;
		return pkVfs->kCallbacks.pfnOpen(pkVfs, c_szPath, dwOpenMode, ppFile);
	}
	int VfsClose(SVfs* pkVfs, TVfsFile pFile) { return pkVfs->kCallbacks.pfnClose(pkVfs, pFile); }
	int VfsRead(SVfs* pkVfs, TVfsFile pFile, void* pvDst, size_t uSize, size_t* puRead) { return pkVfs->kCallbacks.pfnRead(pkVfs, pFile, pvDst, uSize, puRead); }
	int VfsSeek(SVfs* pkVfs, TVfsFile pFile, int64_t i64Offset, ESeekOrigin eOrigin) { return pkVfs->kCallbacks.pfnSeek(pkVfs, pFile, i64Offset, eOrigin); }
	int VfsTell(SVfs* pkVfs, TVfsFile pFile, int64_t* pi64Cursor) { return pkVfs->kCallbacks.pfnTell(pkVfs, pFile, pi64Cursor); }
	int VfsInfo(SVfs* pkVfs, TVfsFile pFile, SFileInfo* pkInfo) { return pkVfs->kCallbacks.pfnInfo(pkVfs, pFile, pkInfo); }

	// libsndfile's virtual input onto one open file of a file system.
	namespace
	{
		// The user pointer libsndfile hands back to each Vio function. It only refers to the file;
		// CDecoder closes that and deletes this struct.
		struct SVirtualFile
		{
			SVfs*    pkVfs;
			TVfsFile pFile;
		};

		sf_count_t VioLength(void* pvUser)
		{
			SVirtualFile* pk = static_cast<SVirtualFile*>(pvUser);
			SFileInfo kInfo;
			// A size above INT64_MAX would turn negative in sf_count_t, so it is reported as a
			// failure like any other.
			if (VfsInfo(pk->pkVfs, pk->pFile, &kInfo) != RESULT_SUCCESS || kInfo.u64SizeInBytes > uint64_t(INT64_MAX))
				return -1;
			return static_cast<sf_count_t>(kInfo.u64SizeInBytes);
		}
		sf_count_t VioTell(void* pvUser)
		{
			SVirtualFile* pk = static_cast<SVirtualFile*>(pvUser);
			int64_t i64 = 0;
			return VfsTell(pk->pkVfs, pk->pFile, &i64) == RESULT_SUCCESS ? i64 : -1;
		}
		sf_count_t VioSeek(sf_count_t iOffset, int iWhence, void* pvUser)
		{
			SVirtualFile* pk = static_cast<SVirtualFile*>(pvUser);
			const ESeekOrigin eOrigin = iWhence == SEEK_CUR ? SEEK_ORIGIN_CURRENT : (iWhence == SEEK_END ? SEEK_ORIGIN_END : SEEK_ORIGIN_START);
			if (VfsSeek(pk->pkVfs, pk->pFile, iOffset, eOrigin) != RESULT_SUCCESS)
				return -1;
			// libsndfile expects the new absolute position from a seek, while VfsSeek returns only
			// a result code, so the position is asked for separately.
			return VioTell(pvUser);
		}
		sf_count_t VioRead(void* pvDst, sf_count_t iCount, void* pvUser)
		{
			SVirtualFile* pk = static_cast<SVirtualFile*>(pvUser);
			if (iCount <= 0)
				return 0;
			size_t uRead = 0;
			// The result code is not passed on: libsndfile learns only the byte count, which stays
			// 0 if the callback fails without setting it.
			VfsRead(pk->pkVfs, pk->pFile, pvDst, static_cast<size_t>(iCount), &uRead);
			return static_cast<sf_count_t>(uRead);
		}
		// Fills the write slot of the callback table; Open uses SFM_READ only.
		sf_count_t VioWrite(const void*, sf_count_t, void*) { return 0; }
	}

	CDecoder::CDecoder() = default;
	CDecoder::~CDecoder() { Close(); }

	// Opens the file, then lets libsndfile parse its header through the Vio callbacks. A decoder
	// can be reused, since whatever it held is closed first. On failure nothing stays open.
	int CDecoder::Open(SVfs* pkVfs, const char* c_szPath)
	{
		Close();
		TVfsFile pFile = nullptr;
		const int iOpen = VfsOpen(pkVfs, c_szPath, OPEN_MODE_READ, &pFile);
		if (iOpen != RESULT_SUCCESS)
			return iOpen;
		m_pkVfs = pkVfs;
		m_pFile = pFile;
		SVirtualFile* pkVirtual = new SVirtualFile{pkVfs, pFile};
		static SF_VIRTUAL_IO s_kIo = {VioLength, VioSeek, VioRead, VioWrite, VioTell};
		SF_INFO kInfo;
		// libsndfile requires the format field to be 0 when it is to detect the format of a file
		// opened for reading.
		std::memset(&kInfo, 0, sizeof(kInfo));
		SNDFILE* pkSnd = sf_open_virtual(&s_kIo, SFM_READ, &kInfo, pkVirtual);
		if (!pkSnd)
		{
			// The members do not hold the struct yet, so Close would not free it; it is deleted
			// here by hand.
			delete pkVirtual;
			VfsClose(m_pkVfs, m_pFile);
			m_pkVfs = nullptr;
			m_pFile = nullptr;
			return RESULT_INVALID_FILE;
		}
		// The struct lives as long as the decoder; it sits right after the handle.
		m_pvSndFile = pkSnd;
		m_pvVirtual = pkVirtual;
		// From here Close can release everything, as all handles are stored. The limit of 8
		// channels also bounds the chunk in DecodeAll: 4096 frames * 8 = 32768 samples.
		if (kInfo.channels < 1 || kInfo.channels > 8 || kInfo.samplerate < 1 || kInfo.samplerate > 384000)
		{
			Close();
			return RESULT_INVALID_FILE;
		}
		m_dwChannels = static_cast<uint32_t>(kInfo.channels);
		m_dwSampleRate = static_cast<uint32_t>(kInfo.samplerate);
		m_u64FrameEstimate = kInfo.frames > 0 ? static_cast<uint64_t>(kInfo.frames) : 0;
		m_bFailed = false;
		return RESULT_SUCCESS;
	}

	// May be called repeatedly or on a decoder that never opened. The libsndfile handle goes
	// first, because it refers to the SVirtualFile and through it to the file. m_bFailed is kept
	// until the next successful Open.
	void CDecoder::Close()
	{
		if (m_pvSndFile)
			sf_close(static_cast<SNDFILE*>(m_pvSndFile));
		m_pvSndFile = nullptr;
		delete static_cast<SVirtualFile*>(m_pvVirtual);
		m_pvVirtual = nullptr;
		if (m_pFile)
			VfsClose(m_pkVfs, m_pFile);
		m_pFile = nullptr;
		m_pkVfs = nullptr;
		m_dwChannels = m_dwSampleRate = 0;
		m_u64FrameEstimate = 0;
	}

	// psDst must have room for u64Frames * channels samples. A return of 0 means the end, an error
	// or a closed decoder; HasFailed tells the error from the rest.
	uint64_t CDecoder::Read(int16_t* psDst, uint64_t u64Frames)
	{
		if (!m_pvSndFile || u64Frames == 0)
			return 0;
		const sf_count_t iRead = sf_readf_short(static_cast<SNDFILE*>(m_pvSndFile), psDst, static_cast<sf_count_t>(u64Frames));
		if (iRead <= 0)
		{
			if (sf_error(static_cast<SNDFILE*>(m_pvSndFile)) != SF_ERR_NO_ERROR)
				m_bFailed = true;
			return 0;
		}
		return static_cast<uint64_t>(iRead);
	}

	bool CDecoder::SeekToStart()
	{
		// sf_seek returns the new frame position, or -1 on failure, so 0 is the success value
		// here.
		return m_pvSndFile && sf_seek(static_cast<SNDFILE*>(m_pvSndFile), 0, SEEK_SET) == 0;
	}

	// Appends chunks until Read returns 0: 10000 frames arrive as 4096, 4096 and 1808. The channel
	// count and rate are written only on success, and a cancelled decode leaves the samples read
	// so far in rkSamples, so callers must go by the result. The local decoder closes the file on
	// every return.
	int CDecoder::DecodeAll(SVfs* pkVfs, const char* c_szPath, std::vector<int16_t>& rkSamples, uint32_t* pdwChannels,
	                        uint32_t* pdwSampleRate, size_t uMaxBytes, const std::atomic<bool>* c_pbCancel)
	{
		rkSamples.clear();
		CDecoder kDecoder;
		const int iOpen = kDecoder.Open(pkVfs, c_szPath);
		if (iOpen != RESULT_SUCCESS)
			return iOpen;
		const uint32_t dwChannels = kDecoder.GetChannels();
		const size_t c_uChunkFrames = 4096;
		const size_t uMaxSamples = uMaxBytes / sizeof(int16_t);
		std::vector<int16_t> kChunk(c_uChunkFrames * dwChannels);
		for (;;)
		{
			// Checked once per chunk, so a cancel takes effect after at most one more chunk.
			// Relaxed order is enough, as the flag announces no other data.
			if (c_pbCancel && c_pbCancel->load(std::memory_order_relaxed))
				return RESULT_CANCELLED;
			const size_t uRead = static_cast<size_t>(kDecoder.Read(kChunk.data(), c_uChunkFrames)) * dwChannels;
			if (uRead == 0)
				break;
			// Checked before the insert, so the vector never holds more than the limit.
			// MAX_DECODED_BYTES allows 134217728 samples, about 23 minutes of stereo at 48000 Hz.
			if (rkSamples.size() + uRead > uMaxSamples)
			{
				rkSamples.clear();
				// clear alone keeps the capacity, which may be large by now.
				rkSamples.shrink_to_fit();
				return RESULT_TOO_BIG;
			}
			rkSamples.insert(rkSamples.end(), kChunk.begin(), kChunk.begin() + static_cast<std::ptrdiff_t>(uRead));
		}
		// An error after some samples were decoded is not a failure: what was read is kept and
		// returned as a success.
		if (kDecoder.HasFailed() && rkSamples.empty())
			return RESULT_INVALID_FILE;
		if (rkSamples.empty())
			return RESULT_INVALID_FILE;
		// Gives back the spare capacity left by the repeated inserts.
		rkSamples.shrink_to_fit();
		*pdwChannels = dwChannels;
		*pdwSampleRate = kDecoder.GetSampleRate();
		return RESULT_SUCCESS;
	}
}
