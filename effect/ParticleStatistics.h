#pragma once
// The particle measurement (bgfx.ini K4_PARTICLE_LOG): one statistics slot per measuring thread,
// written without locks by its thread and summed by the main thread after each measured
// parallel update, with a report of lines every 10 seconds. Also the prefetch distance of the
// particle loops and the four counters of particle drawing.
#include <array>
#include <atomic>
#include <cstdint>
#include <unordered_map>

class CEffectData;

enum EEffectThreadCounter
{
	STAT_EFFECT_UPDATE_NS,
	STAT_EFFECT_UPDATES,
	STAT_SYSTEM_UPDATES,
	STAT_LIVE_PARTICLES,
	STAT_PARTICLES_CREATED,
	STAT_CREATION_NS,
	STAT_PARTICLES_REMOVED,
	STAT_PREPARE_CYCLES,
	STAT_VIEW_TEST_CYCLES,
	STAT_QUAD_CYCLES,
	STAT_VERTEX_WRITE_CYCLES,
	STAT_SYSTEMS_PREPARED,
	STAT_PARTICLES_PREPARED,
	STAT_QUADS_WRITTEN,
	STAT_LOCK_ATTEMPTS_TAKE,
	STAT_LOCK_ATTEMPTS_GIVE,
	STAT_LOCK_ATTEMPTS_CHAIN,
	STAT_LOCK_CONTENDED_TAKE,
	STAT_LOCK_CONTENDED_GIVE,
	STAT_LOCK_CONTENDED_CHAIN,
	STAT_LOCK_WAIT_NS_TAKE,
	STAT_LOCK_WAIT_NS_GIVE,
	STAT_LOCK_WAIT_NS_CHAIN,
	STAT_COUNTER_COUNT,
};

struct SEffectUpdateStats
{
	uint64_t qwTimeNs = 0, qwUpdates = 0, qwLiveParticles = 0;
};

struct SEffectThreadStatsSlot
{
	std::array<uint64_t, STAT_COUNTER_COUNT>                     aqwCounter{};
	std::unordered_map<const CEffectData*, SEffectUpdateStats>   kEffects;
	bool                                                          bInUse = false;
};

enum
{
	EFFECT_THREAD_STATS_SLOT_COUNT = 16,
	PARTICLE_PREFETCH_DEFAULT      = 4,
	PARTICLE_PREFETCH_MAX          = 64,
};

bool IsParticleMeasurementOn();
void SetParticleMeasurement(bool bOn);	// the K4_PARTICLE_LOG reading (and tests)

// The calling thread's slot, taken on its first call; null when measurement is off, and for a
// seventeenth thread and later (a shared slot would need atomic counters), which then go
// unmeasured.
SEffectThreadStatsSlot* EffectThreadStatsSlot();
std::array<SEffectThreadStatsSlot, EFFECT_THREAD_STATS_SLOT_COUNT>& GetEffectThreadStatsSlots();
uint32_t GetEffectThreadStatsSlotsTaken();
// Tests: every slot free and zeroed; threads take new slots on their next measurement. Only
// while no thread measures.
void ResetEffectThreadStatsSlots();

// The prefetch distance D of the particle loops: 4 until the setting is read once (K4_PARTICLE_PREFETCH
// of "bgfx.ini", 0 to 64, 0 off).
int  GetParticlePrefetchDistance();
void ReadParticlePrefetchSetting();

// Drawing counters (main thread): merged groups, merged draws, merged vertices, single vertices.
struct SParticleDrawCounters
{
	uint64_t qwMergedGroups = 0, qwMergedDraws = 0, qwMergedVertices = 0, qwSingleVertices = 0;
};
SParticleDrawCounters& GetParticleDrawCounters();

// Called after each measured parallel update with its wall time and the threads that took part;
// every 10 s (steady clock) sums and zeroes the slots and writes the report lines.
void ReportParticleStatistics(uint64_t qwWallNs, uint32_t uThreads);
void SetParticleStatisticsClock(uint64_t (*pfnNowNs)());	// tests; null: the steady clock
