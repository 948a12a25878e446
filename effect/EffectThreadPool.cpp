/*
 * Runs a job function over the indices below n on the calling thread and a set of workers started
 * on first use. The free functions fetch the process's pool and fall back to a plain loop when n
 * is at most 1 or no worker runs; otherwise ParallelFor passes the job to the CWorkShare that the
 * workers serve through __WorkerMain. Start and Stop change the thread list and m_bStarted without
 * a lock, so they must not overlap each other or a running job.
 */
#include "effect/EffectThreadPool.h"

#include "base/BgfxIni.h"
#include "base/Debug.h"
#include "base/PathStrings.h"

#include <algorithm>
#include <system_error>

namespace
{
	bool StartStdThread(std::thread* pkOut, CEffectThreadPool* pkPool, uint32_t)
	{
		// The std::thread constructor throws std::system_error when the system cannot create a
		// thread; as false it only costs Start one worker.
		try
		{
			*pkOut = std::thread([pkPool] { pkPool->__WorkerMain(); });
			return true;
		}
		catch (const std::system_error&)
		{
			return false;
		}
	}

	std::atomic<CEffectThreadPool::TWorkerStarter> s_pfnStarter{nullptr};
}

CEffectThreadPool& CEffectThreadPool::Instance()
{
	static CEffectThreadPool s_kPool;
	return s_kPool;
}

void CEffectThreadPool::SetWorkerStarter(TWorkerStarter pfnStarter)
{
	s_pfnStarter.store(pfnStarter);
}

int CEffectThreadPool::ComputeWorkerCount(int iEnabled, int iThreads, int iProcessors)
{
	if (iEnabled == 0)
		return 0;
	int iCount = iThreads;
	// A negative setting leaves one processor to the caller: 4 processors give 3 workers, while 16
	// give 15, which the limit below cuts to 7.
	if (iCount < 0)
		iCount = iProcessors >= 2 ? iProcessors - 1 : 0;
	return std::min(iCount, int(MAX_WORKERS));
}

CEffectThreadPool::~CEffectThreadPool() { Stop(); }

void CEffectThreadPool::Stop()
{
	// The share must be stopped before the joins, which would otherwise wait for workers still in
	// their loop.
	m_pkShare->Stop();
	for (std::thread& rkThread : m_vecThreads)
		if (rkThread.joinable())
			rkThread.join();
	m_vecThreads.clear();
	// Replaced only after the joins, because a worker uses the old share until its loop returns.
	m_pkShare  = std::make_unique<platform::CWorkShare>();
	m_bStarted = false;
}

int CEffectThreadPool::Start()
{
	if (m_bStarted)
		return GetWorkerCount();
	// Stays set even when no worker starts, so later calls do not read the settings again.
	m_bStarted = true;

	const int c_iEnabled = Bgfx::ReadIniInt("bgfx.ini", "bgfx", "K4_EFFECT_MT", 1);
	const int c_iThreads = Bgfx::ReadIniInt("bgfx.ini", "bgfx", "K4_EFFECT_THREADS", -1);
	const int c_iWanted  = ComputeWorkerCount(c_iEnabled, c_iThreads, GetProcessorCount());
	TWorkerStarter pfnStarter = s_pfnStarter.load();
	if (!pfnStarter)
		pfnStarter = StartStdThread;
	for (int i = 0; i < c_iWanted; ++i)
	{
		// A worker that cannot start is left out: the caller's wait counts only running ones.
		std::thread kThread;
		if (pfnStarter(&kThread, this, uint32_t(i)) && kThread.joinable())
			m_vecThreads.push_back(std::move(kThread));
	}
	m_pkShare->SetWorkerCount(uint32_t(m_vecThreads.size()));
	TraceDebugError("[BGFX] paralel efekt guncellemesi: %d yardimci thread (bgfx.ini K4_EFFECT_MT, K4_EFFECT_THREADS)", GetWorkerCount());
	return GetWorkerCount();
}

void CEffectThreadPool::ParallelFor(size_t n, TJob pfnJob, void* pvContext) { ParallelFor(n, CHUNK_SIZE, pfnJob, pvContext); }

void CEffectThreadPool::ParallelFor(size_t n, uint32_t uBlock, TJob pfnJob, void* pvContext)
{
	// A call from inside a job finds the flag set and loops here instead of posting a second job
	// to the share in use. The test and the store below are two steps, which is enough only while
	// one thread posts jobs.
	if (m_bBusy.load(std::memory_order_acquire) || m_vecThreads.empty())
	{
		for (size_t i = 0; i < n; ++i)
			pfnJob(pvContext, i);
		return;
	}
	m_bBusy.store(true, std::memory_order_release);
	m_pkShare->Run(n, uBlock, pfnJob, pvContext);	// the same signature: no call in between
	m_bBusy.store(false, std::memory_order_release);
}

void CEffectThreadPool::__WorkerMain() { m_pkShare->WorkerLoop(); }

void EffectParallelFor(size_t n, CEffectThreadPool::TJob pfnJob, void* pvContext)
{
	CEffectThreadPool& rkPool = CEffectThreadPool::Instance();
	// Testing n first keeps a single item from starting the pool.
	if (n > 1 && rkPool.Start() > 0)
	{
		rkPool.ParallelFor(n, pfnJob, pvContext);
		return;
	}
	for (size_t i = 0; i < n; ++i)
		pfnJob(pvContext, i);
}

void EffectParallelForEach(size_t n, CEffectThreadPool::TJob pfnJob, void* pvContext)
{
	CEffectThreadPool& rkPool = CEffectThreadPool::Instance();
	if (n > 1 && rkPool.Start() > 0)
	{
		// Lives on this stack frame, which is enough because ParallelFor returns only after the
		// last index is done.
		struct SSpread
		{
			size_t                 n;
			CEffectThreadPool::TJob pfnJob;
			void*                  pvContext;
		} kSpread{n, pfnJob, pvContext};
		// The workers and the caller: 3 items with 7 workers spread over 8 indices, of which 3 to
		// 7 do nothing.
		const size_t c_uThreads = size_t(rkPool.GetWorkerCount()) + 1;
		rkPool.ParallelFor(std::max(n, c_uThreads), 1,
		                   [](void* pv, size_t i) {
			                   const SSpread& c_rk = *static_cast<const SSpread*>(pv);
			                   if (i < c_rk.n)
				                   c_rk.pfnJob(c_rk.pvContext, i);
		                   },
		                   &kSpread);
		return;
	}
	for (size_t i = 0; i < n; ++i)
		pfnJob(pvContext, i);
}
