/*
 * Reads and prepares image files on worker threads while the thread that started the loader
 * finishes the images. Queue records an image as pending and hands its job to the workers;
 * FinishReadyJobs later completes those whose job is done, and RunOrWait serves a caller that
 * cannot wait for that. A job's atomic state goes from queued to running to done, and whoever
 * makes the first change runs it. The mutex guards the queue, the stop flag and the waiter count;
 * the pending set and the figures have no lock and belong to one thread.
 */
#include "graphics/AsyncTextureLoader.h"

#include "base/BgfxIni.h"
#include "base/Debug.h"
#include "base/UldaPackManager.h"
#include "base/PathStrings.h"
#include "base/ImageFile.h"
#include "graphics/GraphicImage.h"
#include "graphics/GraphicImageTexture.h"

#include <algorithm>
#include <system_error>

namespace
{
	// std::thread reports a failed start by throwing; here it becomes a false, so StartWith can go
	// on with fewer workers.
	bool StartStdThread(std::thread* pkOut, CAsyncTextureLoader* pkLoader, uint32_t)
	{
		try
		{
			*pkOut = std::thread([pkLoader] { pkLoader->WorkerMain(); });
			return true;
		}
		catch (const std::system_error&)
		{
			return false;
		}
	}

	CAsyncTextureLoader::TWorkerStarter s_pfnStarter = StartStdThread;
	// Atomic because workers read it while another thread may set it; the starter above is a plain
	// pointer and has to be set before Start.
	std::atomic<CAsyncTextureLoader::TJobHook> s_pfnJobHook {nullptr};
}

bool PrepareCompressedImage(uint32_t uSize, const void* c_pvData, SPreparedImage* pkOut, const char* c_szFileName)
{
	if (!c_pvData || !pkOut)
		return false;
	SImageLayout k;
	// A layout without a FourCC is refused too, so false can also mean a readable image that is
	// not compressed.
	if (ReadImageLayout(c_pvData, uSize, &k) != IMAGE_LAYOUT_OK || k.dwFourCC == 0)
		return false;
	if (!Bgfx::CreateCompressedTexture(k.dwFourCC, k.uWidth, k.uHeight, k.uLevels, static_cast<const uint8_t*>(c_pvData) + k.uDataOffset,
		    k.uDataSize, GetTopLevelsToSkip(c_szFileName, k.uLevels, k.uWidth, k.uHeight), k.uLevelPrefix, &pkOut->kData))
		return false;
	// The size stays that of the file even when top levels were skipped, so it can be larger than
	// the created texture.
	pkOut->uImageWidth  = k.uWidth;
	pkOut->uImageHeight = k.uHeight;
	return true;
}

size_t CAsyncTextureLoader::SFnv1a::operator()(const CGraphicImage* c_pkImage) const
{
	// Hashes the address, not the image, so the pointer is never followed.
	const uintptr_t c_uValue = reinterpret_cast<uintptr_t>(c_pkImage);
	uint64_t qwHash = 14695981039346656037ull;
	for (size_t i = 0; i < sizeof(c_uValue); ++i)
	{
		qwHash ^= (c_uValue >> (8 * i)) & 0xFF;
		qwHash *= 1099511628211ull;
	}
	return size_t(qwHash);
}

CAsyncTextureLoader::CAsyncTextureLoader()
{
	m_kPending.max_load_factor(1.0f);
	m_kPending.rehash(8);
}

CAsyncTextureLoader::~CAsyncTextureLoader() { Shutdown(); }

CAsyncTextureLoader& CAsyncTextureLoader::Get()
{
	static CAsyncTextureLoader s_kLoader;
	return s_kLoader;
}

void CAsyncTextureLoader::SetWorkerStarter(TWorkerStarter pfnStarter) { s_pfnStarter = pfnStarter ? pfnStarter : StartStdThread; }

void CAsyncTextureLoader::SetJobHook(TJobHook pfnHook) { s_pfnJobHook.store(pfnHook); }

uint32_t CAsyncTextureLoader::WorkerCountFor(int iEnabled, int iThreads, int iProcessors)
{
	if (iEnabled == 0)
		return 0;
	// A negative count means automatic, one processor being left free: 8 processors give 7 workers
	// before the cap, a single one gives none.
	if (iThreads < 0)
		iThreads = iProcessors < 2 ? 0 : iProcessors - 1;
	return uint32_t(std::min<int>(iThreads, MAX_WORKERS));
}

bool CAsyncTextureLoader::Start()
{
	if (!m_bStarted)
	{
		const int c_iEnabled = Bgfx::ReadIniInt("bgfx.ini", "bgfx", "K4_ASYNC_TEXTURE", 1);
		const int c_iThreads = c_iEnabled ? Bgfx::ReadIniInt("bgfx.ini", "bgfx", "K4_ASYNC_TEXTURE_THREADS", -1) : 0;
		return StartWith(WorkerCountFor(c_iEnabled, c_iThreads, GetProcessorCount()));
	}
	// Once started, the settings are not read again until Shutdown. The answer is true only for
	// the starting thread, so other threads are told not to queue.
	return !m_vecWorkers.empty() && std::this_thread::get_id() == m_kOwner;
}

bool CAsyncTextureLoader::StartWith(uint32_t uWorkers)
{
	if (m_bStarted)
		return !m_vecWorkers.empty() && std::this_thread::get_id() == m_kOwner;
	// Set even if no worker starts, so a failed start is not repeated on every call.
	m_bStarted = true;
	m_kOwner   = std::this_thread::get_id();
	{
		std::lock_guard<std::mutex> kLock(m_kMutex);
		// Must precede the thread starts: after an earlier Shutdown the flag is still set and new
		// workers would leave at once.
		m_bStop = false;
	}
	uWorkers = std::min<uint32_t>(uWorkers, MAX_WORKERS);
	for (uint32_t i = 0; i < uWorkers; ++i)
	{
		std::thread kThread;
		if (!s_pfnStarter(&kThread, this, i))
		{
			// The loader runs with the workers that did start; with none, images load at once.
			TraceError("CAsyncTextureLoader::Start: yardimci thread %u baslatilamadi", i);
			continue;
		}
		m_vecWorkers.push_back(std::move(kThread));
	}
	TraceDebugError("[BGFX] paralel doku yukleme: %d yardimci thread (bgfx.ini K4_ASYNC_TEXTURE, K4_ASYNC_TEXTURE_THREADS)",
		int(m_vecWorkers.size()));
	return !m_vecWorkers.empty();
}

void CAsyncTextureLoader::Shutdown()
{
	{
		// Setting the flag under the mutex keeps a worker from missing the wake-up between its
		// test and its sleep. Jobs dropped from the queue stay in the queued state, so RunOrWait
		// can still run them on the calling thread; a job already running is completed before its
		// worker ends.
		std::lock_guard<std::mutex> kLock(m_kMutex);
		m_bStop = true;
		m_kQueue.clear();
	}
	m_kWork.notify_all();
	for (std::thread& rkThread : m_vecWorkers)
		if (rkThread.joinable() && rkThread.get_id() != std::this_thread::get_id())
			rkThread.join();
	m_vecWorkers.clear();
	std::lock_guard<std::mutex> kLock(m_kMutex);
	m_kQueue.clear();
	m_bStarted = false;
}

bool CAsyncTextureLoader::Queue(CGraphicImage* pkImage, const std::shared_ptr<SImageLoadJob>& c_rkJob)
{
	m_kPending.insert(pkImage);
	{
		std::lock_guard<std::mutex> kLock(m_kMutex);
		m_kQueue.push_back(c_rkJob);
	}
	m_kWork.notify_one();
	++m_kFigures.uQueued;
	return true;
}

// Leaves the queue alone: a job still in it can be taken by a worker afterwards.
void CAsyncTextureLoader::RemovePending(CGraphicImage* pkImage) { m_kPending.erase(pkImage); }

void CAsyncTextureLoader::WorkerMain()
{
	for (;;)
	{
		// A reference of its own keeps the job alive while it runs, even if the other holders let
		// go.
		std::shared_ptr<SImageLoadJob> pkJob;
		{
			std::unique_lock<std::mutex> kLock(m_kMutex);
			m_kWork.wait(kLock, [this] { return m_bStop || !m_kQueue.empty(); });
			if (m_bStop)
				return;
			pkJob = std::move(m_kQueue.front());
			m_kQueue.pop_front();
		}
		int iExpected = SImageLoadJob::STATE_QUEUED;
		if (!pkJob->iState.compare_exchange_strong(iExpected, SImageLoadJob::STATE_RUNNING))
			continue;	// the owner thread took it
		if (TJobHook pfnHook = s_pfnJobHook.load())
			pfnHook(*pkJob);
		RunJob(*pkJob);
		{
			// Stored under the mutex so that a thread in RunOrWait cannot test the state, miss the
			// notification and then sleep on.
			std::lock_guard<std::mutex> kLock(m_kMutex);
			pkJob->iState.store(SImageLoadJob::STATE_DONE);
		}
		// Waiters for different jobs share this condition, so waking just one could wake the wrong
		// one.
		m_kDone.notify_all();
	}
}

// Runs without the mutex on whichever thread claimed the job. Failure shows only in the flags:
// bRead without bDecoded means the file was read but not prepared as a compressed image.
void CAsyncTextureLoader::RunJob(SImageLoadJob& rkJob)
{
	if (!CUldaPackManager::IsInstance())
		return;
	const void* c_pvData = nullptr;
	rkJob.bRead = CUldaPackManager::Instance().Get(rkJob.kFile, rkJob.strFileName.c_str(), &c_pvData) && c_pvData && rkJob.kFile.Size() > 0;
	if (!rkJob.bRead)
		return;
	rkJob.c_pvData = c_pvData;
	rkJob.bDecoded = PrepareCompressedImage(rkJob.kFile.Size(), c_pvData, &rkJob.kPrepared, rkJob.strFileName.c_str());
}

// True means the job ran here, false that a worker had it, finished or not. A job claimed here may
// still sit in the queue; the worker that pops it fails the same exchange and skips it.
bool CAsyncTextureLoader::RunOrWait(SImageLoadJob& rkJob)
{
	int iExpected = SImageLoadJob::STATE_QUEUED;
	if (rkJob.iState.compare_exchange_strong(iExpected, SImageLoadJob::STATE_RUNNING))
	{
		RunJob(rkJob);
		rkJob.iState.store(SImageLoadJob::STATE_DONE);
		return true;
	}
	std::unique_lock<std::mutex> kLock(m_kMutex);
	++m_uWaiters;
	m_kDone.wait(kLock, [&rkJob] { return rkJob.iState.load() == SImageLoadJob::STATE_DONE; });
	--m_uWaiters;
	return false;
}

uint32_t CAsyncTextureLoader::GetWaiterCount()
{
	std::lock_guard<std::mutex> kLock(m_kMutex);
	return m_uWaiters;
}

bool CAsyncTextureLoader::IsStopRequested()
{
	std::lock_guard<std::mutex> kLock(m_kMutex);
	return m_bStop;
}

void CAsyncTextureLoader::CountFinished(bool bWaitedFor, bool bRunHere, bool bWasDone, double dMainMs, double dCreateMs)
{
	// Each finished image raises exactly one counter, and being done beforehand outranks the other
	// two flags.
	if (bWasDone)
		++(bWaitedFor ? m_kFigures.uReadyOnAccess : m_kFigures.uReadyAtFrame);
	else if (bRunHere)
		++m_kFigures.uMainLoaded;
	else
		++m_kFigures.uWaited;
	m_kFigures.dMainMs += dMainMs;
	m_kFigures.dCreateMs += dCreateMs;
}

void CAsyncTextureLoader::FinishReadyJobs()
{
	if (m_kPending.empty())
		return;
	// Collected first because removing an entry from m_kPending during the walk would invalidate
	// the iterator in use.
	std::vector<CGraphicImage*> vecReady;
	for (CGraphicImage* pkImage : m_kPending)
		if (pkImage->IsJobDone())
			vecReady.push_back(pkImage);
	for (CGraphicImage* pkImage : vecReady)
		pkImage->__FinishAsyncLoad(false);
}

void CAsyncTextureLoader::GetStatistics(STextureLoadFigures* pkOut)
{
	if (!pkOut)
		return;
	*pkOut          = m_kFigures;
	pkOut->uPending = uint32_t(m_kPending.size());
	// Reading starts a new period: the counters return to their defaults, while uPending is the
	// present size of the set.
	m_kFigures      = STextureLoadFigures{};
}
