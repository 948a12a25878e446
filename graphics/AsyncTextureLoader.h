#pragma once
// Background loading of ".dds" images: the owner (main) thread queues a job when such an image
// is first referenced; worker threads read the file and prepare its compressed levels; the job
// is finished on the owner thread by the next frame poll or, at the latest, by the first
// question asked of the image. Only the owner thread queues, polls and creates textures.
#include "base/AbstractTextureLoader.h"
#include "base/MappedFile.h"
#include "render_bridge/BgfxCompressedTexture.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

class CGraphicImage;

// The bridge's prepared chain and the image's size before rounding to whole blocks.
struct SPreparedImage
{
	SCompressedImageData kData;
	uint32_t             uImageWidth  = 0;
	uint32_t             uImageHeight = 0;
};

struct SImageLoadJob
{
	enum EState { STATE_QUEUED = 0, STATE_RUNNING = 1, STATE_DONE = 2 };

	std::string      strFileName;
	CMappedFile      kFile;
	const void*      c_pvData  = nullptr;
	bool             bRead     = false;
	bool             bDecoded  = false;
	SPreparedImage   kPrepared;
	std::atomic<int> iState {STATE_QUEUED};
};

// KTX (ETC2, ASTC 4x4) or DXT1/3/5 DDS bytes to the chain the bridge uploads, on any thread. False,
// silently, for anything else (the image is then decoded on the owner thread).
bool PrepareCompressedImage(uint32_t uSize, const void* c_pvData, SPreparedImage* pkOut, const char* c_szFileName);

class CAsyncTextureLoader : public IAbstractTextureLoader
{
public:
	enum { MAX_WORKERS = 6 };
	// Starts one worker; false when the thread cannot be made. Tests replace it.
	using TWorkerStarter = bool (*)(std::thread* pkOut, CAsyncTextureLoader* pkLoader, uint32_t uIndex);
	using TJobHook       = void (*)(const SImageLoadJob& c_rkJob);	// tests: called first in every run on a worker

	CAsyncTextureLoader();
	~CAsyncTextureLoader() override;

	static CAsyncTextureLoader& Get();	// the process-wide loader

	// First call: K4_ASYNC_TEXTURE (default 1) and K4_ASYNC_TEXTURE_THREADS (default -1: the
	// processors minus one) from "bgfx.ini". True when a worker runs and the caller is the owner.
	bool Start();
	bool StartWith(uint32_t uWorkers);	// the same with the count given
	static uint32_t WorkerCountFor(int iEnabled, int iThreads, int iProcessors);
	void Shutdown();					// stops and joins the workers; a later Start begins again

	bool Queue(CGraphicImage* pkImage, const std::shared_ptr<SImageLoadJob>& c_rkJob);
	void RemovePending(CGraphicImage* pkImage);
	// Finishes a job that is not done: runs it here when still queued, else waits for its worker.
	// Answers true when it was run here.
	bool RunOrWait(SImageLoadJob& rkJob);
	void RunJob(SImageLoadJob& rkJob);

	void FinishReadyJobs() override;
	void GetStatistics(STextureLoadFigures* pkOut) override;

	void CountFinished(bool bWaitedFor, bool bRunHere, bool bWasDone, double dMainMs, double dCreateMs);

	uint32_t GetWorkerCount() const { return uint32_t(m_vecWorkers.size()); }
	size_t   GetPendingCount() const { return m_kPending.size(); }
	uint32_t GetWaiterCount();			// threads waiting for a job (tests)
	bool     IsStopRequested();			// Shutdown has begun (tests)

	static void SetWorkerStarter(TWorkerStarter pfnStarter);	// null: std::thread
	static void SetJobHook(TJobHook pfnHook);
	void WorkerMain();

private:
	struct SFnv1a
	{
		size_t operator()(const CGraphicImage* c_pkImage) const;
	};

	bool                                       m_bStarted = false;
	std::thread::id                            m_kOwner;
	std::vector<std::thread>                   m_vecWorkers;
	bool                                       m_bStop = false;
	std::deque<std::shared_ptr<SImageLoadJob>> m_kQueue;
	std::mutex                                 m_kMutex;
	std::condition_variable                    m_kWork;
	std::condition_variable                    m_kDone;
	uint32_t                                   m_uWaiters = 0;
	std::unordered_set<CGraphicImage*, SFnv1a> m_kPending;
	STextureLoadFigures                        m_kFigures;
};
