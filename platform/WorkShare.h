#pragma once
// The hand-over of a parallel loop between one posting thread and a set of worker threads. The
// poster runs the job's first blocks and, when they show the job long enough to share, opens it,
// wakes one sleeping worker, and runs the job's blocks itself; a
// worker that arrives while the job is open joins it and claims blocks beside the poster, one that
// arrives after the poster has closed it stays out. The poster waits only for the workers that
// joined (they hold claimed blocks), never for one the system has not run yet, so a job costs at
// most a wake and a few atomic operations more than the same loop on the posting thread alone.
// The indices are cut into one contiguous share per thread (the poster's first, then one per
// worker in the order the workers first ran): each thread runs its own share first, in blocks,
// then takes blocks of the shares whose owners have not come (or are slower). A thread thus
// meets the same items frame after frame, in its own cache, as a loop on one thread does.
// Both sides spin briefly and then sleep on the hand-over word (a futex-backed wait).
#include <atomic>
#include <cstdint>

namespace platform
{
	// A hint to the processor inside a short spin; not a yield to the operating system.
	inline void SpinPause()
	{
#if defined(__x86_64__) || defined(__i386__)
		__builtin_ia32_pause();
#elif defined(__aarch64__)
		asm volatile("yield");
#endif
	}

	class CWorkShare
	{
	public:
		using TJob = void (*)(void* pvData, uint64_t u64Index);

		enum
		{
			SPIN_ROUNDS  = 256,	// checks of the hand-over word before a side sleeps on it
			MAX_SHARES   = 16,	// the poster and up to 15 workers own a share; more share the last
			// A job is handed over (opened to the workers, a sleeping one woken) only when the
			// poster's first blocks (SAMPLE_PART of it) show it to be at least this long on one thread: below it the
			// hand-over and the items' move to other caches cost more than the workers save. Measured on 6 cores at a
			// load of 26 (bench/effect_update, Pool/N against Main/N): the pool lost at 2000 ring
			// effects (about 40 us on one thread, 1.01 / 1.26 of the loop) and won from 4000
			// (about 130 us, 0.67 / 0.70).
			WAKE_WORK_US = 100,
			SAMPLE_PART  = 16,	// the part of a job the poster times before it decides
		};

		// Per job: the indices handed out, the workers that joined, for the statistics and tests.
		struct SJobReport
		{
			uint64_t u64Indices = 0;
			uint32_t uJoined    = 0;		// workers that joined the job (the poster not counted)
			bool     bWoken     = false;	// the job was long enough to be handed over
		};

		CWorkShare() = default;
		CWorkShare(const CWorkShare&)            = delete;
		CWorkShare& operator=(const CWorkShare&) = delete;

		// pfnJob(pvData, i) for every i below u64Count, claimed uBlock at a time (blocks start at
		// multiples of uBlock) by this thread and the workers that join; returns when every index is done and no worker is inside the job.
		// One posting thread at a time; never from inside a job of the same share.
		void Run(uint64_t u64Count, uint32_t uBlock, TJob pfnJob, void* pvData);

		// The workers started for this share: a job is cut into one share more than that. A worker
		// that is started but has not run yet leaves its share to the others.
		void SetWorkerCount(uint32_t uWorkers) { m_uWorkers.store(uWorkers, std::memory_order_relaxed); }
		// The body of a worker thread: joins the jobs it finds open until Stop.
		void WorkerLoop();
		// Wakes every worker and makes WorkerLoop return (the caller joins the threads).
		void Stop();

		const SJobReport& GetLastReport() const { return m_kReport; }	// the poster's thread

		// The hand-over rule: a job of u64Count indices whose first u64First took dFirstUs on the
		// poster is handed over when the whole would take WAKE_WORK_US or more on one thread.
		static bool IsWorthAWake(double dFirstUs, uint64_t u64First, uint64_t u64Count)
		{
			return u64First > 0 && dFirstUs * double(u64Count) >= double(WAKE_WORK_US) * double(u64First);
		}

	private:
		enum : uint32_t
		{
			OPEN        = 0x80000000u,	// the job takes joiners
			ACTIVE_MASK = 0x7FFFFFFFu,	// workers inside the job
		};

		struct alignas(64) SShare
		{
			std::atomic<uint64_t> u64Next{0};	// the next index of the share to claim
			uint64_t              u64End = 0;
		};

		void __ClaimAndRun(uint32_t uOwn);
		uint64_t __RunFirstBlock();	// the poster's first blocks: the indices it ran (0: its share had none)
		bool __TryJoin();
		void __Leave();

		// The job, written by the poster while it is closed and no worker is inside.
		TJob     m_pfnJob    = nullptr;
		void*    m_pvData    = nullptr;
		uint64_t m_u64Count  = 0;
		uint32_t m_uBlock    = 1;
		uint32_t m_uShares   = 1;	// shares of the current job

		alignas(64) std::atomic<uint32_t> m_uGeneration{0};	// moves on for every job and for the stop
		std::atomic<uint32_t>             m_uSleepers{0};	// workers asleep on the generation
		std::atomic<bool>                 m_bStop{false};
		alignas(64) std::atomic<uint32_t> m_uState{0};		// OPEN and the count of workers inside
		std::atomic<uint32_t>             m_uJoined{0};
		std::atomic<uint32_t>             m_uWorkers{0};		// workers started (SetWorkerCount)
		std::atomic<uint32_t>             m_uEntered{0};		// workers that have entered WorkerLoop: their share's number
		SShare                            m_akShares[MAX_SHARES];
		SJobReport                        m_kReport;
	};
}
