#include "effect/ParticlePool.h"

#include "effect/ParticleStatistics.h"

#include <chrono>

namespace
{
	// Every pool and every Destroy gets a generation of its own, so a cache can tell whether
	// its pointers still belong to a live list.
	std::atomic<uint32_t> s_dwNextGeneration{1};

	enum ELockKind { LOCK_TAKE, LOCK_GIVE, LOCK_CHAIN };

	// ParticlePoolLock: a plain lock, or with measurement on a counted one whose waits are timed.
	class ParticlePoolLock
	{
	public:
		ParticlePoolLock(std::mutex& rkMutex, ELockKind eKind) : m_rkMutex(rkMutex)
		{
			SEffectThreadStatsSlot* pkSlot = IsParticleMeasurementOn() ? EffectThreadStatsSlot() : nullptr;
			if (!pkSlot)
			{
				m_rkMutex.lock();
				return;
			}
			++pkSlot->aqwCounter[STAT_LOCK_ATTEMPTS_TAKE + int(eKind)];
			if (m_rkMutex.try_lock())
				return;
			++pkSlot->aqwCounter[STAT_LOCK_CONTENDED_TAKE + int(eKind)];
			const auto c_kStart = std::chrono::steady_clock::now();
			m_rkMutex.lock();
			pkSlot->aqwCounter[STAT_LOCK_WAIT_NS_TAKE + int(eKind)] +=
				uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - c_kStart).count());
		}
		~ParticlePoolLock() { m_rkMutex.unlock(); }

		ParticlePoolLock(const ParticlePoolLock&)            = delete;
		ParticlePoolLock& operator=(const ParticlePoolLock&) = delete;

	private:
		std::mutex& m_rkMutex;
	};
}

struct CDynamicPool<CParticleInstance>::SThreadCache
{
	std::vector<CParticleInstance*> vecParticles;
	uint32_t                        dwGeneration = 0;
};

CDynamicPool<CParticleInstance>::CDynamicPool() : m_dwGeneration(s_dwNextGeneration.fetch_add(1)) {}

CDynamicPool<CParticleInstance>::~CDynamicPool() = default;

CDynamicPool<CParticleInstance>::SThreadCache& CDynamicPool<CParticleInstance>::__Cache()
{
	// One cache per thread (shared by every pool object: a cache of another generation is
	// dropped); its storage goes with the thread.
	thread_local SThreadCache t_kCache;
	const uint32_t c_dwGeneration = m_dwGeneration.load(std::memory_order_acquire);
	if (t_kCache.dwGeneration != c_dwGeneration)
	{
		t_kCache.vecParticles.clear();	// dropped, not freed: the all list of their generation owned them
		t_kCache.dwGeneration = c_dwGeneration;
	}
	return t_kCache;
}

CParticleInstance* CDynamicPool<CParticleInstance>::Alloc()
{
	SThreadCache& rkCache = __Cache();
	if (rkCache.vecParticles.empty())
	{
		ParticlePoolLock kLock(m_kMutex, LOCK_TAKE);
		while (rkCache.vecParticles.size() < CACHE_FILL && !m_kFree.empty())
		{
			rkCache.vecParticles.push_back(m_kFree.back());
			m_kFree.pop_back();
		}
		while (rkCache.vecParticles.size() < CACHE_FILL)
		{
			CParticleInstance* p = new CParticleInstance;
			m_kAll.push_back(p);
			m_dwCount.fetch_add(1, std::memory_order_relaxed);
			rkCache.vecParticles.push_back(p);
		}
	}
	CParticleInstance* p = rkCache.vecParticles.back();
	rkCache.vecParticles.pop_back();
	return p;
}

void CDynamicPool<CParticleInstance>::Free(CParticleInstance* p)
{
	if (!p)
		return;
	SThreadCache& rkCache = __Cache();
	rkCache.vecParticles.push_back(p);
	if (rkCache.vecParticles.size() < CACHE_HIGH_WATER)
		return;
	ParticlePoolLock kLock(m_kMutex, LOCK_GIVE);
	const size_t c_uKeep = rkCache.vecParticles.size() - CACHE_GIVE_BACK;
	m_kFree.insert(m_kFree.end(), rkCache.vecParticles.begin() + std::ptrdiff_t(c_uKeep), rkCache.vecParticles.end());
	rkCache.vecParticles.resize(c_uKeep);
}

void CDynamicPool<CParticleInstance>::Destroy()
{
	std::lock_guard<std::mutex> kLock(m_kMutex);
	m_dwGeneration.store(s_dwNextGeneration.fetch_add(1), std::memory_order_release);
	for (CParticleInstance* p : m_kAll)
		delete p;
	m_kAll.clear();
	m_kFree.clear();
}

size_t CDynamicPool<CParticleInstance>::GetFreeCount()
{
	std::lock_guard<std::mutex> kLock(m_kMutex);
	return m_kFree.size();
}

size_t CDynamicPool<CParticleInstance>::GetThreadCacheCount() const
{
	return const_cast<CDynamicPool*>(this)->__Cache().vecParticles.size();
}

CDynamicPool<CParticleInstance>& GetParticlePool()
{
	static CDynamicPool<CParticleInstance> s_kPool;
	return s_kPool;
}
