/*
 * Gathers particle timing and counts from several threads with no lock on the hot path, and turns
 * them into averaged log lines. A measuring thread asks for its slot and adds to it directly.
 * After a measured parallel update the main thread calls the report, which counts the frame and,
 * once ten seconds have passed, sums the slots, divides by the frames and starts again from zero.
 * The slots hold plain integers and maps, so summing and resetting must happen while no thread is
 * writing. The prefetch distance lives here too, as an atomic that any thread may read.
 */
#include "effect/ParticleStatistics.h"

#include "base/BgfxIni.h"
#include "base/Debug.h"
#include "effect/EffectData.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace
{
	std::atomic<bool>     s_bMeasure{false};
	std::atomic<uint32_t> s_dwNextSlot{0};
	// Starts at 1 while a thread's own epoch starts at 0, so a thread's first measured call sees a
	// difference and takes a slot.
	std::atomic<uint32_t> s_dwSlotEpoch{1};	// raised by ResetEffectThreadStatsSlots
	std::array<SEffectThreadStatsSlot, EFFECT_THREAD_STATS_SLOT_COUNT> s_akSlots;

	struct SThreadSlot
	{
		uint32_t dwEpoch = 0;
		int32_t  iSlot   = -1;	// -1: none free when this thread first measured
	};
	thread_local SThreadSlot t_kSlot;

	std::atomic<int> s_iPrefetch{PARTICLE_PREFETCH_DEFAULT};
	std::once_flag   s_kPrefetchRead;

	SParticleDrawCounters s_kDrawCounters;

	uint64_t (*s_pfnNowNs)() = nullptr;

	uint64_t NowNs()
	{
		if (s_pfnNowNs)
			return s_pfnNowNs();
		return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
	}

	struct SReportState
	{
		uint64_t qwWallTotal = 0;
		uint32_t dwFrames    = 0;
		uint64_t qwReportAt  = 0;
		bool     bStarted    = false;
	};
	SReportState s_kReport;

	// 10,000,000,000 ns is 10 s.
	constexpr uint64_t c_qwReportIntervalNs = 10000000000ull;
}

bool IsParticleMeasurementOn()
{
	// Relaxed order is enough: the flag only opens or closes measurement and publishes no other
	// data.
	return s_bMeasure.load(std::memory_order_relaxed);
}

void SetParticleMeasurement(bool bOn)
{
	s_bMeasure.store(bOn, std::memory_order_relaxed);
}

SEffectThreadStatsSlot* EffectThreadStatsSlot()
{
	if (!IsParticleMeasurementOn())
		return nullptr;
	// Pairs with the release in ResetEffectThreadStatsSlots: a thread that sees the new epoch also
	// sees the emptied slots and the slot counter back at 0.
	const uint32_t c_dwEpoch = s_dwSlotEpoch.load(std::memory_order_acquire);
	if (t_kSlot.dwEpoch != c_dwEpoch)
	{
		// Stored before the slot is known, so a thread that gets none remembers the -1 and does
		// not ask again until the next reset.
		t_kSlot.dwEpoch = c_dwEpoch;
		// Each thread gets a different number. The counter runs on past the array: the seventeenth
		// thread draws 16, which fails the range test and becomes -1.
		const uint32_t c_dwSlot = s_dwNextSlot.fetch_add(1, std::memory_order_relaxed);
		t_kSlot.iSlot = c_dwSlot < EFFECT_THREAD_STATS_SLOT_COUNT ? int32_t(c_dwSlot) : -1;
		if (t_kSlot.iSlot >= 0)
			s_akSlots[size_t(t_kSlot.iSlot)].bInUse = true;
	}
	return t_kSlot.iSlot >= 0 ? &s_akSlots[size_t(t_kSlot.iSlot)] : nullptr;
}

std::array<SEffectThreadStatsSlot, EFFECT_THREAD_STATS_SLOT_COUNT>& GetEffectThreadStatsSlots()
{
	return s_akSlots;
}

uint32_t GetEffectThreadStatsSlotsTaken()
{
	// The raw counter also counts threads that got no slot, so 20 askers still give 16.
	return std::min<uint32_t>(s_dwNextSlot.load(std::memory_order_relaxed), EFFECT_THREAD_STATS_SLOT_COUNT);
}

void ResetEffectThreadStatsSlots()
{
	for (SEffectThreadStatsSlot& rkSlot : s_akSlots)
	{
		rkSlot.aqwCounter.fill(0);
		rkSlot.kEffects.clear();
		rkSlot.bInUse = false;
	}
	// The slots and the counter must be put back before the epoch is raised, because the new epoch
	// is what sends threads to take slots again.
	s_dwNextSlot.store(0, std::memory_order_relaxed);
	s_dwSlotEpoch.fetch_add(1, std::memory_order_release);
	s_kReport = SReportState();
	s_kDrawCounters = SParticleDrawCounters();
}

int GetParticlePrefetchDistance()
{
	return s_iPrefetch.load(std::memory_order_relaxed);
}

void ReadParticlePrefetchSetting()
{
	std::call_once(s_kPrefetchRead, [] {
		int iDistance = Bgfx::ReadIniInt("bgfx.ini", "bgfx", "K4_PARTICLE_PREFETCH", PARTICLE_PREFETCH_DEFAULT);
		// A negative setting becomes 0 and 500 becomes 64.
		iDistance     = std::clamp(iDistance, 0, int(PARTICLE_PREFETCH_MAX));
		s_iPrefetch.store(iDistance, std::memory_order_relaxed);
		TraceDebugError("[BGFX] parcacik onden getirme mesafesi: %d (bgfx.ini K4_PARTICLE_PREFETCH, 0 = kapali)", iDistance);
	});
}

SParticleDrawCounters& GetParticleDrawCounters()
{
	return s_kDrawCounters;
}

void SetParticleStatisticsClock(uint64_t (*pfnNowNs)())
{
	s_pfnNowNs = pfnNowNs;
}

void ReportParticleStatistics(uint64_t qwWallNs, uint32_t uThreads)
{
	SReportState& r = s_kReport;
	// Wall time and frames gather on every call; the slots are left alone until a report is due,
	// since they keep their own running sums.
	r.qwWallTotal += qwWallNs;
	++r.dwFrames;
	const uint64_t c_qwNow = NowNs();
	// The first call only starts the interval: the difference below is then 0 and the call
	// returns.
	if (!r.bStarted)
	{
		r.bStarted   = true;
		r.qwReportAt = c_qwNow;
	}
	// The subtraction is unsigned, so the clock in use must not run backwards.
	if (c_qwNow - r.qwReportAt < c_qwReportIntervalNs)
		return;

	std::array<uint64_t, STAT_COUNTER_COUNT>                   c{};
	std::unordered_map<const CEffectData*, SEffectUpdateStats> kEffects;
	for (SEffectThreadStatsSlot& rkSlot : s_akSlots)
	{
		if (!rkSlot.bInUse)
			continue;
		for (size_t i = 0; i < c.size(); ++i)
			c[i] += rkSlot.aqwCounter[i];
		// The same effect data may have been updated on several threads, so its shares are added
		// up under one pointer.
		for (const auto& c_rkPair : rkSlot.kEffects)
		{
			SEffectUpdateStats& rkSum = kEffects[c_rkPair.first];
			rkSum.qwTimeNs += c_rkPair.second.qwTimeNs;
			rkSum.qwUpdates += c_rkPair.second.qwUpdates;
			rkSum.qwLiveParticles += c_rkPair.second.qwLiveParticles;
		}
		// Only the numbers go back to zero. bInUse stays set, because the thread still holds this
		// slot under the current epoch.
		rkSlot.aqwCounter.fill(0);
		rkSlot.kEffects.clear();
	}

	const double F   = double(r.dwFrames);
	// Turns a sum into a per-frame average. The frame count was raised above, so it is at least 1
	// here.
	const double d   = 1.0 / F;
	const double c_dWallMs = double(r.qwWallTotal) * d / 1e6;
	const double c_dCpuMs  = double(c[STAT_EFFECT_UPDATE_NS]) * d / 1e6;
	// Share of the available thread time spent in effect updates: 30 ms of CPU time within 10 ms
	// of wall time on 4 threads is 30 * 100 / 40 = 75 %.
	const double c_dEfficiency = r.qwWallTotal == 0 || uThreads == 0 ? 0.0 : double(c[STAT_EFFECT_UPDATE_NS]) * 100.0 / (double(r.qwWallTotal) * uThreads);
	TraceError("[parcacik] %u kare: paralel guncelleme duvar %.2f ms/kare, is toplam CPU %.2f ms/kare (%u thread, verim %%%.0f), efekt %.0f, "
	           "sistem %.0f, canli parcacik %.0f, yaratilan %.0f, silinen %.0f /kare",
	           r.dwFrames, c_dWallMs, c_dCpuMs, uThreads, c_dEfficiency, double(c[STAT_EFFECT_UPDATES]) * d, double(c[STAT_SYSTEM_UPDATES]) * d,
	           double(c[STAT_LIVE_PARTICLES]) * d, double(c[STAT_PARTICLES_CREATED]) * d, double(c[STAT_PARTICLES_REMOVED]) * d);
	static const char* const c_aszLocks[3] = {"toplu alma (64)", "toplu iade (128)", "bezeyici silme (artik yok)"};
	for (int k = 0; k < 3; ++k)
	{
		// Adding k walks from TAKE to GIVE to CHAIN, so the three entries of each lock group in
		// the enum must stay adjacent and in the order of the names above.
		const double c_dAttempts  = double(c[STAT_LOCK_ATTEMPTS_TAKE + k]);
		const double c_dContended = double(c[STAT_LOCK_CONTENDED_TAKE + k]);
		TraceError("[parcacik] havuz kilidi %s: %.0f/kare, cekisme %.0f/kare (%%%.0f), bekleme %.2f ms/kare (thread toplami)", c_aszLocks[k],
		           c_dAttempts * d, c_dContended * d, c_dAttempts > 0.0 ? c_dContended * 100.0 / c_dAttempts : 0.0,
		           double(c[STAT_LOCK_WAIT_NS_TAKE + k]) * d / 1e6);
	}
	TraceError("[parcacik] yaratma bolumu (kilit beklemesi dahil) %.2f ms/kare (thread toplami), yaratilan parcacik basina %.2f us",
	           double(c[STAT_CREATION_NS]) * d / 1e6,
	           c[STAT_PARTICLES_CREATED] ? double(c[STAT_CREATION_NS]) / 1000.0 / double(c[STAT_PARTICLES_CREATED]) : 0.0);
	// The megabyte figures take 24 bytes a vertex: 100,000 vertices make 2,400,000 / 1,048,576 =
	// 2.29 MB.
	SParticleDrawCounters& rkDraw = s_kDrawCounters;
	TraceError("[parcacik] toplamali birlestirme (EFFECT_MERGE): %.0f sistem grubu, %.0f cizim /kare; cizilen kose: birlesik %.0f (%.1f MB), tekil %.0f "
	           "(%.1f MB) /kare",
	           double(rkDraw.qwMergedGroups) * d, double(rkDraw.qwMergedDraws) * d, double(rkDraw.qwMergedVertices) * d,
	           double(rkDraw.qwMergedVertices) * d * 24.0 / 1048576.0, double(rkDraw.qwSingleVertices) * d,
	           double(rkDraw.qwSingleVertices) * d * 24.0 / 1048576.0);
	rkDraw = SParticleDrawCounters();
	// N divides every share below, so the line is left out when no preparation was measured.
	if (c[STAT_PREPARE_CYCLES] != 0)
	{
		// The quad cycles contain the vertex writing, so it is taken out of the billboard share.
		// With N 1000, view test 200, quads 500 and writing 150 the shares are 20, 35, 15 and 30
		// %, which add up to 100.
		const double N = double(c[STAT_PREPARE_CYCLES]);
		TraceError("[parcacik] cizim hazirligi: %.0f sistem, %.0f parcacik, %.0f dortgen /kare; cevrim payi: gorus alani %%%.0f, billboard hesabi %%%.0f, "
		           "kose yazma %%%.0f, diger (sistem basina) %%%.0f; parcacik basina %.0f cevrim, sistem basina %.0f cevrim",
		           double(c[STAT_SYSTEMS_PREPARED]) * d, double(c[STAT_PARTICLES_PREPARED]) * d, double(c[STAT_QUADS_WRITTEN]) * d,
		           100.0 * double(c[STAT_VIEW_TEST_CYCLES]) / N, 100.0 * (double(c[STAT_QUAD_CYCLES]) - double(c[STAT_VERTEX_WRITE_CYCLES])) / N,
		           100.0 * double(c[STAT_VERTEX_WRITE_CYCLES]) / N, 100.0 * (N - double(c[STAT_VIEW_TEST_CYCLES]) - double(c[STAT_QUAD_CYCLES])) / N,
		           c[STAT_PARTICLES_PREPARED] ? N / double(c[STAT_PARTICLES_PREPARED]) : 0.0, c[STAT_SYSTEMS_PREPARED] ? N / double(c[STAT_SYSTEMS_PREPARED]) : 0.0);
	}

	std::vector<std::pair<const CEffectData*, SEffectUpdateStats>> vecEffects(kEffects.begin(), kEffects.end());
	std::stable_sort(vecEffects.begin(), vecEffects.end(), [](const auto& a, const auto& b) { return a.second.qwTimeNs > b.second.qwTimeNs; });
	// Only the twelve costliest effects are listed; the totals above still include the others.
	if (vecEffects.size() > 12)
		vecEffects.resize(12);
	for (const auto& c_rkPair : vecEffects)
	{
		const SEffectUpdateStats& s = c_rkPair.second;
		const std::string c_strName = c_rkPair.first && !c_rkPair.first->GetFileName().empty() ? c_rkPair.first->GetFileName() : std::string("?");
		TraceError("[parcacik]   %5.2f ms/kare  adet %5.0f  canli parcacik %6.0f (efekt basina %4.1f, parcacik basina %.2f us)  %s",
		           double(s.qwTimeNs) * d / 1e6, double(s.qwUpdates) * d, double(s.qwLiveParticles) * d,
		           s.qwUpdates ? double(s.qwLiveParticles) / double(s.qwUpdates) : 0.0,
		           s.qwLiveParticles ? double(s.qwTimeNs) / 1000.0 / double(s.qwLiveParticles) : 0.0, c_strName.c_str());
	}

	r.qwWallTotal = 0;
	r.dwFrames    = 0;
	// Counted from now and not from the planned time, so a late report does not bring the next one
	// forward.
	r.qwReportAt  = c_qwNow;
}
