#pragma once
// The effect worker pool: a parallel-for over indices shared by the effect update, the render
// preparation, merged mesh drawing and large mesh decoding. The calling thread always takes part
// and returns only when every index is done, so callers see a plain blocking loop. Workers join a
// job while it has indices left (platform/WorkShare.h): the caller never waits for a worker the
// system has not run, so a job is never much slower than the same loop on the caller alone.
#include "platform/WorkShare.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

class CEffectThreadPool
{
public:
	using TJob           = void (*)(void* pvContext, size_t uIndex);
	static_assert(std::is_same_v<TJob, platform::CWorkShare::TJob>, "jobs go to the work share as they are");
	// Starts one worker into *pkOut; false when the thread cannot be started (it is not counted).
	using TWorkerStarter = bool (*)(std::thread* pkOut, CEffectThreadPool* pkPool, uint32_t uIndex);

	enum
	{
		MAX_WORKERS = 7,
		CHUNK_SIZE  = 8,	// indices claimed at a time
	};

	CEffectThreadPool() = default;
	~CEffectThreadPool();	// stops, wakes and joins every worker

	CEffectThreadPool(const CEffectThreadPool&)            = delete;
	CEffectThreadPool& operator=(const CEffectThreadPool&) = delete;

	static CEffectThreadPool& Instance();	// the process's pool
	static void SetWorkerStarter(TWorkerStarter pfnStarter);	// tests; null: std::thread
	// K4_EFFECT_MT 0: none; K4_EFFECT_THREADS below 0: processors - 1 from 2 processors on, else 0;
	// never more than MAX_WORKERS.
	static int  ComputeWorkerCount(int iEnabled, int iThreads, int iProcessors);

	// The first call reads K4_EFFECT_MT and K4_EFFECT_THREADS from "bgfx.ini", starts the
	// workers and writes the diagnostic line; every call returns the number of running workers.
	int  Start();
	// Stops, wakes and joins the workers; the next Start reads the settings again and starts anew
	// (a test program that runs its cases in one process, each with its own settings).
	void Stop();
	int  GetWorkerCount() const { return int(m_vecThreads.size()); }
	bool IsBusy() const { return m_bBusy.load(std::memory_order_acquire); }
	// The last job of the calling (posting) thread was handed over to the workers (benchmarks).
	bool WasLastJobHandedOver() const { return m_pkShare->GetLastReport().bWoken; }

	// fn(context, i) for every i below n on the workers and this thread; a call from inside a job
	// runs serially on its own thread. Only one thread starts jobs.
	void ParallelFor(size_t n, TJob pfnJob, void* pvContext);
	// The same with uBlock indices claimed at a time (1: each index alone, for a few long items).
	void ParallelFor(size_t n, uint32_t uBlock, TJob pfnJob, void* pvContext);

	void __WorkerMain();

private:
	bool                     m_bStarted = false;
	std::vector<std::thread> m_vecThreads;
	std::atomic<bool>        m_bBusy{false};
	std::unique_ptr<platform::CWorkShare> m_pkShare = std::make_unique<platform::CWorkShare>();	// one-way Stop: a new one per start
};

// A parallel-for on the process's pool when n > 1 and it has workers, else a loop in index order.
void EffectParallelFor(size_t n, CEffectThreadPool::TJob pfnJob, void* pvContext);

// A few long items (a map's blocks, each a millisecond or more): each index claimed alone, and
// the job spread over at least one index per thread (the indices from n up do nothing), so that
// the poster's first index, which it times before it hands the job over, is one item and every
// thread's share holds an item or none, whatever n is beside the workers.
void EffectParallelForEach(size_t n, CEffectThreadPool::TJob pfnJob, void* pvContext);

template <typename TFunction>
void EffectParallelForEach(size_t n, TFunction&& rfnJob)
{
	EffectParallelForEach(
		n, [](void* pvContext, size_t uIndex) { (*static_cast<std::remove_reference_t<TFunction>*>(pvContext))(uIndex); },
		static_cast<void*>(&rfnJob));
}

template <typename TFunction>
void EffectParallelFor(size_t n, TFunction&& rfnJob)
{
	EffectParallelFor(
		n, [](void* pvContext, size_t uIndex) { (*static_cast<std::remove_reference_t<TFunction>*>(pvContext))(uIndex); },
		static_cast<void*>(&rfnJob));
}
