#pragma once
// The character worker pool: the two character passes of the frame that are spread over worker
// threads, the transform pass (level-of-detail and time update, then the transform of actors
// that allow it) and the deform pass (posing and bone palettes on the workers, vertex writing
// on the main thread). The main thread posts a job, takes its own share and returns only when
// every worker has left the job, so a pass reads like a plain loop to its caller. Everything that
// must not run off the main thread (the main instance, actors with their own event handler,
// level-of-detail switches, vertex writing) runs on the main thread before or after the job.
// Workers join a job while it has indices left (platform/WorkShare.h): the main thread never
// waits for a worker the system has not run yet.
// "bgfx.ini" K4_DEFORM_THREADS: below 0 (default -1) one less than the logical processors
// (none below 2 processors), 0 none, at most MAX_WORKERS.
#include "platform/WorkShare.h"

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class CInstanceBase;

class CCharacterWorkerPool
{
public:
	using TJob = void (*)(void* pvData, uint64_t u64Index);
	// Starts one worker into *pkOut; false when the thread cannot be started.
	using TWorkerStarter = bool (*)(std::thread* pkOut, CCharacterWorkerPool* pkPool, uint32_t uIndex);

	enum
	{
		MAX_WORKERS      = 7,
		CLAIM_BLOCK      = 16,	// indices claimed at a time
		PARALLEL_MINIMUM = 64,	// fewer items are done on the main thread: the hand-off costs more
	};

	// What the last passes did, for the statistics and the tests.
	struct SPassReport
	{
		int  iLive              = 0;
		int  iDead              = 0;
		int  iPosed             = -1;		// deform entries, -1 after a serial deform pass
		int  iPaletteEntries    = 0;		// entries whose bone palettes the deform job prepared
		int  iSkinAheadEntries  = 0;		// entries whose CPU-skinned vertices the deform job skinned
		int  iTransformParallel = -1;		// instances transformed in halves (-1 after a serial transform); on the pool from PARALLEL_MINIMUM
	};

	CCharacterWorkerPool() = default;
	~CCharacterWorkerPool();	// Stop

	CCharacterWorkerPool(const CCharacterWorkerPool&)            = delete;
	CCharacterWorkerPool& operator=(const CCharacterWorkerPool&) = delete;

	static CCharacterWorkerPool& Instance();	// the process's pool
	static void SetWorkerStarter(TWorkerStarter pfnStarter);	// tests; null: std::thread
	// The number of workers for a K4_DEFORM_THREADS value and a processor count.
	static int  ComputeWorkerCount(int iSetting, int iProcessors);

	// The first call reads K4_DEFORM_THREADS, starts the workers and writes the pool's line; every
	// call returns the number of workers running. A worker that cannot be started is left out.
	int  Start();
	// Stops the workers and joins them in list order (at program exit; the destructor does too).
	// The pool is not started again.
	void Stop();
	int  GetWorkerCount() const { return int(m_vecThreads.size()); }

	// pfnJob(pvData, i) for every i below u64Count, on the workers and this thread, claimed in
	// blocks of CLAIM_BLOCK; returns when every worker has left the job. Without workers, or
	// called from inside a job, a loop in index order on this thread. Only the main thread posts.
	void RunParallelFor(uint64_t u64Count, TJob pfnJob, void* pvData);

	// The transform of the live instances (VID order): from PARALLEL_MINIMUM instances, with at
	// least one worker and the serial switch off, their level-of-detail and time update on the
	// pool, then the instances that allow it transform in halves (the first half on the pool when
	// there are PARALLEL_MINIMUM of them), the others whole on this thread; else each instance's
	// full transform in order. The main instance always transforms whole on this thread.
	void TransformPass(const std::vector<CInstanceBase*>& rkLive, CInstanceBase* pkMain);
	// The deform of the live instances (VID order), then the fading ones (list order); advances
	// the deform frame counter and reports the counts to the draw back end.
	void DeformPass(const std::vector<CInstanceBase*>& rkLive, const std::vector<CInstanceBase*>& rkDead, CInstanceBase* pkMain);

	// The deform frame counter (wrapping) that staggers the pose reuse of far characters; one
	// per process, shared by every pool object.
	static uint32_t GetDeformFrameCounter();
	static void     SetDeformFrameCounter(uint32_t dwCounter);	// tests and tools

	// The serial switch of the diagnostic keys (Ctrl+Shift+8 with K4_DIAG_KEYS=1), read at every
	// pass. Tests may answer it themselves (-1: the back end's switch, 0 off, 1 on).
	static bool IsCharacterWorkSerialForced();
	static void SetSerialSwitchForTest(int iForced);

	const SPassReport& GetLastReport() const { return m_kReport; }

	void __WorkerLoop();	// the body of each worker thread

private:
	struct SDeformEntry
	{
		CInstanceBase* pkInstance;
		bool           bSkipRepeat;
	};

	void        __DeformSerial(const std::vector<CInstanceBase*>& c_rvec);
	void        __DeformCollect(const std::vector<CInstanceBase*>& c_rvec);
	static void __PoseEntry(const SDeformEntry& c_rkEntry, bool bPalettes, bool bSkinAhead);
	static void __FinishEntry(const SDeformEntry& c_rkEntry);
	static void __PreUpdateJob(void* pvData, uint64_t u64Index);
	static void __TransformJob(void* pvData, uint64_t u64Index);
	static void __DeformJob(void* pvData, uint64_t u64Index);
	void        __Report(int iLive, int iDead, int iPosed);

	struct SJob
	{
		TJob  pfnJob;
		void* pvData;
	};
	static void __RunIndex(void* pvJob, uint64_t u64Index);

	bool                     m_bStarted   = false;
	std::vector<std::thread> m_vecThreads;
	platform::CWorkShare     m_kShare;
	bool                     m_bInJob      = false;	// main thread: a job is running

	// The passes' lists, kept between frames (emptied, not freed).
	std::vector<CInstanceBase*> m_vecPreUpdate;
	std::vector<CInstanceBase*> m_vecTransformAll;
	std::vector<uint8_t>        m_vecTransformFlags;
	std::vector<CInstanceBase*> m_vecTransformParallel;
	std::vector<SDeformEntry>   m_vecDeformEntries;
	bool                        m_bDeformPalettes = false;	// the current deform job's palette step
	bool                        m_bDeformSkinAhead = false;	// the current deform job skins CPU-skinned vertices too
	SPassReport                 m_kReport;
};
