/*
 * Lets the audio tests run without disk or sound hardware and stop a decode at a known point. The
 * constructor fills the callback table through which the audio layer opens paths in kFiles and
 * copies bytes from them. Each read passes the gate first: a test closes it, starts a load, waits
 * for a blocked read and opens it again, with one mutex and one condition variable behind these
 * steps. RenderLevels then pulls stereo frames from an engine and reduces them to one level per
 * channel.
 */
#pragma once
// A file system over named byte vectors (with an optional gate that holds reads until opened) and
// per-channel levels of loopback renders, for the audio layer's tests.
#include "platform/audio/Audio.h"

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct SMemoryVfs : platform::audio::SVfs
{
	// Points into kFiles instead of copying, so an entry must not be erased or assigned anew while
	// it is open. Adding other entries is fine, as a std::map keeps its elements in place.
	struct SFile { const std::vector<uint8_t>* pkBytes; size_t uCursor; };
	std::map<std::string, std::vector<uint8_t>> kFiles;
	std::mutex              kMutex;
	std::condition_variable kGateOpened;
	bool                    bGateClosed = false;
	int                     iReadsWaiting = 0;

	SMemoryVfs()
	{
		using namespace platform::audio;
		kCallbacks.pfnOpen = [](SVfs* pk, const char* c_szPath, uint32_t, TVfsFile* pp) -> int {
			SMemoryVfs* p = static_cast<SMemoryVfs*>(pk);
			auto it = p->kFiles.find(c_szPath);
			if (it == p->kFiles.end())
				return RESULT_DOES_NOT_EXIST;
			*pp = new SFile{&it->second, 0};
			return RESULT_SUCCESS;
		};
		kCallbacks.pfnClose = [](SVfs*, TVfsFile pf) -> int { delete static_cast<SFile*>(pf); return RESULT_SUCCESS; };
		kCallbacks.pfnRead = [](SVfs* pk, TVfsFile pf, void* pvDst, size_t uSize, size_t* puRead) -> int {
			SMemoryVfs* p = static_cast<SMemoryVfs*>(pk);
			{
				std::unique_lock<std::mutex> kLock(p->kMutex);
				++p->iReadsWaiting;
				// Wakes WaitForBlockedRead, which shares this condition variable. With the gate
				// open, the lock is held from the increment to the decrement, so a read that
				// passes straight through never shows in the count.
				p->kGateOpened.notify_all();
				p->kGateOpened.wait(kLock, [&] { return !p->bGateClosed; });
				--p->iReadsWaiting;
			}
			SFile* f = static_cast<SFile*>(pf);
			// Cuts the request down to the bytes left; at the end that gives 0, and the copy is
			// skipped.
			const size_t n = std::min(uSize, f->pkBytes->size() - f->uCursor);
			if (n > 0)
				std::memcpy(pvDst, f->pkBytes->data() + f->uCursor, n);
			f->uCursor += n;
			*puRead = n;
			// A short read still succeeds. The end is reported when bytes were asked for and none
			// were left.
			return n > 0 || uSize == 0 ? RESULT_SUCCESS : RESULT_AT_END;
		};
		kCallbacks.pfnSeek = [](SVfs*, TVfsFile pf, int64_t i64Offset, ESeekOrigin eOrigin) -> int {
			SFile* f = static_cast<SFile*>(pf);
			const int64_t i64Base = eOrigin == SEEK_ORIGIN_CURRENT ? int64_t(f->uCursor) : (eOrigin == SEEK_ORIGIN_END ? int64_t(f->pkBytes->size()) : 0);
			const int64_t i64New = i64Base + i64Offset;
			// The position right at the end is allowed. A refused seek leaves the cursor where it
			// was.
			if (i64New < 0 || i64New > int64_t(f->pkBytes->size()))
				return RESULT_BAD_SEEK;
			f->uCursor = size_t(i64New);
			return RESULT_SUCCESS;
		};
		kCallbacks.pfnTell = [](SVfs*, TVfsFile pf, int64_t* pi64) -> int { *pi64 = int64_t(static_cast<SFile*>(pf)->uCursor); return RESULT_SUCCESS; };
		kCallbacks.pfnInfo = [](SVfs*, TVfsFile pf, SFileInfo* pk) -> int { pk->u64SizeInBytes = static_cast<SFile*>(pf)->pkBytes->size(); return RESULT_SUCCESS; };
	}

	void CloseGate() { std::lock_guard<std::mutex> kLock(kMutex); bGateClosed = true; }
	void OpenGate() { std::lock_guard<std::mutex> kLock(kMutex); bGateClosed = false; kGateOpened.notify_all(); }
	void WaitForBlockedRead()
	{
		std::unique_lock<std::mutex> kLock(kMutex);
		kGateOpened.wait(kLock, [&] { return iReadsWaiting > 0; });
	}
};

// Root mean square of each channel of interleaved stereo frames, skipping the first uSkip frames.
struct SLevels { double dLeft = 0.0; double dRight = 0.0; };
inline SLevels MeasureLevels(const std::vector<float>& c_rkFrames, size_t uSkip)
{
	SLevels kLevels;
	const size_t uFrames = c_rkFrames.size() / 2;
	size_t uCount = 0;
	for (size_t i = uSkip; i < uFrames; ++i, ++uCount)
	{
		kLevels.dLeft += double(c_rkFrames[i * 2]) * c_rkFrames[i * 2];
		kLevels.dRight += double(c_rkFrames[i * 2 + 1]) * c_rkFrames[i * 2 + 1];
	}
	// If the skip covers all the frames, the count is 0 and both levels stay 0 instead of dividing
	// by zero.
	if (uCount)
	{
		kLevels.dLeft = std::sqrt(kLevels.dLeft / double(uCount));
		kLevels.dRight = std::sqrt(kLevels.dRight / double(uCount));
	}
	return kLevels;
}

// The skip affects the measurement alone: the engine still advances by all dwFrames.
inline SLevels RenderLevels(platform::audio::CEngine& rkEngine, uint32_t dwFrames, uint32_t dwSkip = 1024)
{
	std::vector<float> kFrames(size_t(dwFrames) * 2);
	rkEngine.RenderLoopback(kFrames.data(), dwFrames);
	return MeasureLevels(kFrames, dwSkip);
}
