#pragma once
// The particle pool: the shared lists under one mutex, and a cache per thread so the effect
// workers take the lock once per 64 allocations or per 128 releases. A cache filled under an
// earlier generation (before a Destroy) is dropped on its next use; a thread's cache storage is
// released when the thread ends, its particles staying owned by the list of every particle.
#include "base/Pool.h"
#include "effect/ParticleInstance.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

template <>
class CDynamicPool<CParticleInstance>
{
public:
	enum
	{
		CACHE_FILL       = 64,	// taken from the shared list when a cache is empty
		CACHE_HIGH_WATER = 256,	// a cache this full gives back
		CACHE_GIVE_BACK  = 128,
	};

	CDynamicPool();
	~CDynamicPool();	// releases the lists only; Destroy deletes the particles

	CDynamicPool(const CDynamicPool&)            = delete;
	CDynamicPool& operator=(const CDynamicPool&) = delete;

	CParticleInstance* Alloc();			// a cleared particle
	void               Free(CParticleInstance* p);	// cleared by the caller; null is ignored
	// Deletes every particle and empties both lists; every thread's cache is dropped on its next
	// use. Only while no thread allocates or frees.
	void               Destroy();

	uint32_t GetCreatedCount() const { return m_dwCount.load(std::memory_order_relaxed); }
	size_t   GetFreeCount();					// the shared free list
	size_t   GetThreadCacheCount() const;		// the calling thread's cache, 0 when it belongs to another generation
	uint32_t GetGeneration() const { return m_dwGeneration.load(std::memory_order_acquire); }

private:
	struct SThreadCache;
	SThreadCache& __Cache();	// the calling thread's cache, emptied when stale

	std::mutex                      m_kMutex;
	std::vector<CParticleInstance*> m_kAll;
	std::vector<CParticleInstance*> m_kFree;
	std::atomic<uint32_t>           m_dwCount{0};
	std::atomic<uint32_t>           m_dwGeneration{0};
};

CDynamicPool<CParticleInstance>& GetParticlePool();	// the process's particle pool
