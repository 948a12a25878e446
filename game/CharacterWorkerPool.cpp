#include "game/CharacterWorkerPool.h"

#include "actor/ActorInstance.h"
#include "base/BgfxIni.h"
#include "base/Debug.h"
#include "base/Profiler.h"
#include "game/InstanceBase.h"
#include "graphics/GraphicDevice.h"
#include "model/GrannyModel.h"
#include "platform/Time.h"

#include <algorithm>
#include <system_error>

namespace
{
	bool StartStdThread(std::thread* pkOut, CCharacterWorkerPool* pkPool, uint32_t)
	{
		try
		{
			*pkOut = std::thread([pkPool] { pkPool->__WorkerLoop(); });
			return true;
		}
		catch (const std::system_error&)
		{
			return false;
		}
	}

	std::atomic<CCharacterWorkerPool::TWorkerStarter> s_pfnStarter{nullptr};
	std::atomic<uint32_t>                             s_dwDeformFrameCounter{0};
	std::atomic<int>                                  s_iSerialForTest{-1};
	// Set while this thread runs a job's indices: a job that posts a job runs it inline.
	thread_local bool                                 s_bInsideJob = false;

	class CInsideJob
	{
	public:
		CInsideJob() : m_bWas(s_bInsideJob) { s_bInsideJob = true; }
		~CInsideJob() { s_bInsideJob = m_bWas; }

	private:
		bool m_bWas;
	};

	// The calling thread's deform context for one character, cleared again afterwards.
	class CDeformPhase
	{
	public:
		CDeformPhase(bool bSkipRepeat, int iMode, bool bSkinAhead = false) : m_rkContext(GetThreadDeformContext())
		{
			m_rkContext.bSkipRepeat = bSkipRepeat;
			m_rkContext.iDeformMode = iMode;
			m_rkContext.bSkinAhead  = bSkinAhead;
		}
		~CDeformPhase()
		{
			m_rkContext.bSkipRepeat = false;
			m_rkContext.iDeformMode = 0;
			m_rkContext.bSkinAhead  = false;
		}

	private:
		SThreadDeformContext& m_rkContext;
	};

	// Posing only: the deform slot of the scene object (only while shown), not the actor's
	// effect and trace steps, which follow the bones in the finish.
	void PoseActor(CActorInstance* pkActor)
	{
		if (pkActor)
			static_cast<CGraphicObjectInstance*>(pkActor)->Deform();
	}
}

CCharacterWorkerPool& CCharacterWorkerPool::Instance()
{
	static CCharacterWorkerPool s_kPool;
	return s_kPool;
}

void CCharacterWorkerPool::SetWorkerStarter(TWorkerStarter pfnStarter) { s_pfnStarter.store(pfnStarter); }

int CCharacterWorkerPool::ComputeWorkerCount(int iSetting, int iProcessors)
{
	int iCount = iSetting;
	if (iCount < 0)
		iCount = iProcessors >= 2 ? iProcessors - 1 : 0;
	return std::min(iCount, int(MAX_WORKERS));
}

uint32_t CCharacterWorkerPool::GetDeformFrameCounter() { return s_dwDeformFrameCounter.load(std::memory_order_relaxed); }
void     CCharacterWorkerPool::SetDeformFrameCounter(uint32_t dwCounter) { s_dwDeformFrameCounter.store(dwCounter, std::memory_order_relaxed); }

bool CCharacterWorkerPool::IsCharacterWorkSerialForced()
{
	const int c_iForced = s_iSerialForTest.load(std::memory_order_relaxed);
	if (c_iForced >= 0)
		return c_iForced != 0;
	return CGraphicDevice::IsCharacterWorkSerialForced();
}

void CCharacterWorkerPool::SetSerialSwitchForTest(int iForced) { s_iSerialForTest.store(iForced < 0 ? -1 : iForced != 0 ? 1 : 0); }

CCharacterWorkerPool::~CCharacterWorkerPool() { Stop(); }

int CCharacterWorkerPool::Start()
{
	if (m_bStarted)
		return GetWorkerCount();
	m_bStarted = true;

	const int c_iSetting = Bgfx::ReadIniInt("bgfx.ini", "bgfx", "K4_DEFORM_THREADS", -1);
	const int c_iWanted  = ComputeWorkerCount(c_iSetting, platform::GetProcessorCount());
	TWorkerStarter pfnStarter = s_pfnStarter.load();
	if (!pfnStarter)
		pfnStarter = StartStdThread;
	for (int i = 0; i < c_iWanted; ++i)
	{
		// A worker that cannot be started: the pool runs with the ones it has (the wait counts
		// only running workers), and the line below says how many.
		std::thread kThread;
		const bool  c_bStarted = pfnStarter(&kThread, this, uint32_t(i));
		if (kThread.joinable())
			m_vecThreads.push_back(std::move(kThread));	// running: it is counted and joined
		if (!c_bStarted || m_vecThreads.size() != size_t(i + 1))
		{
			TraceError("CCharacterWorkerPool::Start: worker %d of %d could not be started", i + 1, c_iWanted);
			break;
		}
	}
	m_kShare.SetWorkerCount(uint32_t(m_vecThreads.size()));
	TraceDebugError("[BGFX] paralel karakter pozu: %d yardimci thread (bgfx.ini K4_DEFORM_THREADS)", GetWorkerCount());
	return GetWorkerCount();
}

void CCharacterWorkerPool::Stop()
{
	m_bStarted = true;	// never started after this
	m_kShare.Stop();
	for (std::thread& rkThread : m_vecThreads)
		if (rkThread.joinable())
			rkThread.join();
	m_vecThreads.clear();
}

void CCharacterWorkerPool::__RunIndex(void* pvJob, uint64_t u64Index)
{
	CInsideJob kInside;
	const SJob& c_rkJob = *static_cast<const SJob*>(pvJob);
	c_rkJob.pfnJob(c_rkJob.pvData, u64Index);
}

void CCharacterWorkerPool::RunParallelFor(uint64_t u64Count, TJob pfnJob, void* pvData)
{
	if (u64Count == 0 || !pfnJob)
		return;
	if (s_bInsideJob || m_bInJob || m_vecThreads.empty())
	{
		CInsideJob kInside;
		for (uint64_t i = 0; i < u64Count; ++i)
			pfnJob(pvData, i);
		return;
	}
	m_bInJob = true;
	SJob kJob{pfnJob, pvData};
	m_kShare.Run(u64Count, CLAIM_BLOCK, __RunIndex, &kJob);
	m_bInJob = false;
}

void CCharacterWorkerPool::__WorkerLoop() { m_kShare.WorkerLoop(); }

// ---------------------------------------------------------------------------------------------
// The transform pass

void CCharacterWorkerPool::__PreUpdateJob(void* pvData, uint64_t u64Index)
{
	CInstanceBase* pkInstance = (*static_cast<std::vector<CInstanceBase*>*>(pvData))[size_t(u64Index)];
	// A level-of-detail switch found here is only flagged: the actor then reports that its update
	// did not advance, and the main thread makes the switch in its full transform.
	SThreadDeformContext& rkContext = GetThreadDeformContext();
	rkContext.bDeferred      = true;
	rkContext.bSwitchPending = false;
	pkInstance->GetActorInstanceRef().UpdateLODAndTimeParallel();
	rkContext.bDeferred      = false;
	rkContext.bSwitchPending = false;
}

void CCharacterWorkerPool::__TransformJob(void* pvData, uint64_t u64Index)
{
	(*static_cast<std::vector<CInstanceBase*>*>(pvData))[size_t(u64Index)]->TransformParallel();
}

void CCharacterWorkerPool::TransformPass(const std::vector<CInstanceBase*>& rkLive, CInstanceBase* pkMain)
{
	const int  c_iWorkers = Start();
	const bool c_bPool    = c_iWorkers > 0 && !IsCharacterWorkSerialForced() && rkLive.size() >= PARALLEL_MINIMUM;
	if (!c_bPool)
	{
		ProfileScope kZone("Chr::TransformLoop");
		for (CInstanceBase* pk : rkLive)
			if (pk)
				pk->Transform();
		m_kReport.iTransformParallel = -1;
		return;
	}

	{
		ProfileScope kZone("Chr::PreUpdateMT");
		m_vecPreUpdate.clear();
		for (CInstanceBase* pk : rkLive)
			if (pk && pk != pkMain)
				m_vecPreUpdate.push_back(pk);
		RunParallelFor(m_vecPreUpdate.size(), __PreUpdateJob, &m_vecPreUpdate);
	}

	ProfileScope kZone("Chr::TransformLoop");
	m_vecTransformAll.clear();
	m_vecTransformFlags.clear();
	m_vecTransformParallel.clear();
	for (CInstanceBase* pk : rkLive)
	{
		if (!pk)
			continue;
		// Only an actor whose update advanced on a worker and that reports to no handler of
		// its own (nor its mount) may transform off the main thread.
		const bool c_bParallel = pk != pkMain && pk->CanTransformInParallel();
		m_vecTransformAll.push_back(pk);
		m_vecTransformFlags.push_back(c_bParallel ? 1 : 0);
		if (c_bParallel)
			m_vecTransformParallel.push_back(pk);
	}
	if (m_vecTransformParallel.size() >= PARALLEL_MINIMUM)
	{
		ProfileScope kJob("Chr::TransformMT");
		RunParallelFor(m_vecTransformParallel.size(), __TransformJob, &m_vecTransformParallel);
	}
	else
	{
		// Too few for the hand-off to pay: the same halves, on this thread.
		for (CInstanceBase* pk : m_vecTransformParallel)
			pk->TransformParallel();
	}
	for (size_t i = 0; i < m_vecTransformAll.size(); ++i)
	{
		if (m_vecTransformFlags[i])
			m_vecTransformAll[i]->GetActorInstanceRef().TransformFinish();
		else
			m_vecTransformAll[i]->Transform();
	}
	m_kReport.iTransformParallel = int(m_vecTransformParallel.size());
}

// ---------------------------------------------------------------------------------------------
// The deform pass

void CCharacterWorkerPool::__PoseEntry(const SDeformEntry& c_rkEntry, bool bPalettes, bool bSkinAhead)
{
	CActorInstance& rkActor = c_rkEntry.pkInstance->GetActorInstanceRef();
	CActorInstance* pkMount = c_rkEntry.pkInstance->GetHorseActor();
	{
		CDeformPhase kPhase(c_rkEntry.bSkipRepeat, 1, bSkinAhead);
		PoseActor(&rkActor);
		PoseActor(pkMount);
	}
	if (!bPalettes)
		return;
	rkActor.PrepareGpuSkinPalettes();
	if (pkMount)
		pkMount->PrepareGpuSkinPalettes();
}

void CCharacterWorkerPool::__FinishEntry(const SDeformEntry& c_rkEntry)
{
	CDeformPhase kPhase(c_rkEntry.bSkipRepeat, 2);
	c_rkEntry.pkInstance->GetActorInstanceRef().Deform();
	if (CActorInstance* pkMount = c_rkEntry.pkInstance->GetHorseActor())
		pkMount->Deform();
}

void CCharacterWorkerPool::__DeformJob(void* pvData, uint64_t u64Index)
{
	CCharacterWorkerPool* pkPool = static_cast<CCharacterWorkerPool*>(pvData);
	__PoseEntry(pkPool->m_vecDeformEntries[size_t(u64Index)], pkPool->m_bDeformPalettes, pkPool->m_bDeformSkinAhead);
}

void CCharacterWorkerPool::__DeformSerial(const std::vector<CInstanceBase*>& c_rvec)
{
	for (CInstanceBase* pk : c_rvec)
		if (pk)
			pk->Deform();
}

void CCharacterWorkerPool::__DeformCollect(const std::vector<CInstanceBase*>& c_rvec)
{
	for (CInstanceBase* pk : c_rvec)
	{
		bool bSkipRepeat = false;
		if (pk && pk->PrepareDeform(&bSkipRepeat))
			m_vecDeformEntries.push_back({pk, bSkipRepeat});
	}
}

void CCharacterWorkerPool::__Report(int iLive, int iDead, int iPosed)
{
	m_kReport.iLive  = iLive;
	m_kReport.iDead  = iDead;
	m_kReport.iPosed = iPosed;
	CGraphicDevice::SetCharacterCounts(iLive, iDead, iPosed);
}

void CCharacterWorkerPool::DeformPass(const std::vector<CInstanceBase*>& rkLive, const std::vector<CInstanceBase*>& rkDead, CInstanceBase* pkMain)
{
	ProfileScope kZone("Chr::DeformAll");
	(void)pkMain;	// the instances find the main one themselves for their distance skip
	s_dwDeformFrameCounter.fetch_add(1, std::memory_order_relaxed);
	m_kReport.iPaletteEntries = 0;
	m_kReport.iSkinAheadEntries = 0;
	if (Start() == 0 || IsCharacterWorkSerialForced())
	{
		__DeformSerial(rkLive);
		__DeformSerial(rkDead);
		__Report(int(rkLive.size()), int(rkDead.size()), -1);
		return;
	}

	{
		ProfileScope kCollect("Chr::DeformCollect");
		m_vecDeformEntries.clear();
		__DeformCollect(rkLive);
		__DeformCollect(rkDead);
	}
	{
		ProfileScope kPose("Chr::DeformPoseMT");
		if (m_vecDeformEntries.size() >= PARALLEL_MINIMUM)
		{
			// The palettes are built here only for the pool's job; a serial or short pass leaves
			// them to the draw, which rebuilds a palette whose pose is newer.
			m_bDeformPalettes = IsModelGpuSkinning();
			// Skinned on the CPU: the vertices as well, so the finish only hands them over.
			m_bDeformSkinAhead = !m_bDeformPalettes;
			RunParallelFor(m_vecDeformEntries.size(), __DeformJob, this);
			m_kReport.iPaletteEntries = m_bDeformPalettes ? int(m_vecDeformEntries.size()) : 0;
			m_kReport.iSkinAheadEntries = m_bDeformSkinAhead ? int(m_vecDeformEntries.size()) : 0;
		}
		else
		{
			for (const SDeformEntry& c_rkEntry : m_vecDeformEntries)
				__PoseEntry(c_rkEntry, false, false);
		}
	}
	{
		ProfileScope kFinish("Chr::DeformFinish");
		for (const SDeformEntry& c_rkEntry : m_vecDeformEntries)
			__FinishEntry(c_rkEntry);
	}
	__Report(int(rkLive.size()), int(rkDead.size()), int(m_vecDeformEntries.size()));
}
