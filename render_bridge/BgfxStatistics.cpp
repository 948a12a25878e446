// The frame end's statistics, the measurement dump and the HUD.
#include "render_bridge/BgfxStatistics.h"

#include "render_bridge/BgfxBridgeState.h"

#include "base/BgfxIni.h"
#include "base/Debug.h"
#include "base/Profiler.h"
#include "platform/ProcessMemory.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

namespace Bgfx
{
	namespace
	{
		constexpr double kMiB = 1024.0 * 1024.0;
		const char* const c_aszPassNames[3] = {"dunya", "UI", "RT"};
		const char* const c_aszVertexVariants[8] = {"pd", "pt", "pdt", "pdt2", "pn", "pnt", "pnt2", "pnt_skin"};

		SFrameStatistics& Stats() { return Bridge().m_kStats; }
		double TickMs() { return 1000.0 / double(ProfileTicksPerSecond()); }
		uint32_t MiB(uint64_t qwBytes) { return uint32_t(qwBytes >> 20); }

		// A GPU time as the dump and the HUD print it: "1.25 ms", or "n/a" when nothing measured
		// it (no profiler, or a driver without timer queries): never a zero that looks measured.
		struct SGpuText
		{
			char sz[32];
			SGpuText(bool bMeasured, double dMs, int iDecimals = 2)
			{
				if (bMeasured)
					std::snprintf(sz, sizeof(sz), "%.*f ms", iDecimals, dMs);
				else
					std::snprintf(sz, sizeof(sz), "n/a");
			}
			operator const char*() const { return sz; }
		};

		// The layer's view times of its last frame, by pass kind and region of that frame's views.
		void MeasureViewTimes(const bgfx::Stats* c_pkStats)
		{
			SFrameStatistics& st = Stats();
			SGpuTimes& g = st.kGpu;
			g = SGpuTimes{};
			if (!State().bProfiler || !c_pkStats || c_pkStats->gpuTimerFreq < 1)
				return;
			g.bMeasured = true;
			const double c_dMsPerTick = 1000.0 / double(c_pkStats->gpuTimerFreq);
			const SViewDraws& c_rkViews = st.kPreviousViews;
			for (uint32_t i = 0; c_pkStats->viewStats && i < c_pkStats->numViews; ++i)
			{
				const bgfx::ViewStats& c_rkView = c_pkStats->viewStats[i];
				const uint32_t c_uView = c_rkView.view;
				if (c_uView >= STAT_VIEWS)
					continue;
				const double c_dMs = c_rkView.gpuTimeEnd > c_rkView.gpuTimeBegin ? double(c_rkView.gpuTimeEnd - c_rkView.gpuTimeBegin) * c_dMsPerTick : 0.0;
				g.dViewMs[c_uView] += c_dMs;
				g.adPassMs[std::min<int>(c_rkViews.abyPass[c_uView], 2)] += c_dMs;
				const int c_iRegion = c_rkViews.asRegion[c_uView] - 1;
				if (c_iRegion >= 0 && c_iRegion < MAX_REGIONS)
					g.adRegionMs[c_iRegion] += c_dMs;
				if (g.iCostliestView < 0 || g.dViewMs[c_uView] > g.dCostliestMs)
				{
					g.iCostliestView = int(c_uView);
					g.dCostliestMs = g.dViewMs[c_uView];
				}
			}
		}

		SDrawCounters Difference(const SDrawCounters& c_rkNow, const SDrawCounters& c_rkThen)
		{
			SDrawCounters k{};
			for (int i = 0; i < SKIP_REASON_COUNT; ++i)
				k.auSkips[i] = c_rkNow.auSkips[i] - c_rkThen.auSkips[i];
			k.uSubmitted = c_rkNow.uSubmitted - c_rkThen.uSubmitted;
			k.uStateManagerDraws = c_rkNow.uStateManagerDraws - c_rkThen.uStateManagerDraws;
			k.uOutsideFrame = c_rkNow.uOutsideFrame - c_rkThen.uOutsideFrame;
			k.uUniformUploads = c_rkNow.uUniformUploads - c_rkThen.uUniformUploads;
			k.uUniformsDropped = c_rkNow.uUniformsDropped - c_rkThen.uUniformsDropped;
			k.uViews = c_rkNow.uViews;	// counted per frame already
			k.uStatePrograms = c_rkNow.uStatePrograms - c_rkThen.uStatePrograms;
			for (int i = 0; i < 3; ++i)
				k.auPassDraws[i] = c_rkNow.auPassDraws[i] - c_rkThen.auPassDraws[i];
			return k;
		}

		uint32_t Skipped(const SDrawCounters& k) { return std::accumulate(k.auSkips, k.auSkips + SKIP_REASON_COUNT, 0u); }

		// Second slow-frame check: a slow render thread, or 16 MiB or more of new textures or buffers.
		void CheckResourceGrowth(const bgfx::Stats* c_pkStats)
		{
			SFrameStatistics& st = Stats();
			const STextureCounters& t = GetTextureCounters();
			const SBufferCounters& b = GetBufferCounters();
			// Without a render thread the layer's frame runs inside the submit call, which the
			// frame time and the first slow-frame check already cover: its thread times are 0.
			const bgfx::Stats* c_pkThread = State().bRenderThread ? c_pkStats : nullptr;
			const double c_dFreq = c_pkThread && c_pkThread->cpuTimerFreq > 0 ? double(c_pkThread->cpuTimerFreq) : 1.0;
			const double c_dRender = c_pkThread ? double(c_pkThread->cpuTimeEnd - c_pkThread->cpuTimeBegin) * 1000.0 / c_dFreq : 0.0;
			const double c_dWaitRender = c_pkThread ? double(c_pkThread->waitRender) * 1000.0 / c_dFreq : 0.0;
			const double c_dWaitSubmit = c_pkThread ? double(c_pkThread->waitSubmit) * 1000.0 / c_dFreq : 0.0;
			if (Bridge().m_iSlowFrameMs >= 1 && st.bTotalsKnown)
			{
				const int64_t c_iNewTextures = int64_t(t.uTextures) - int64_t(st.uTextures);
				const int64_t c_iNewTextureBytes = int64_t(t.uGpuBytes) - int64_t(st.uTextureBytes);
				const int64_t c_iNewBufferBytes = int64_t(b.uBytes) - int64_t(st.uBufferBytes);
				const int64_t c_iGrowth = 16 << 20;
				if (c_dRender >= 50.0 || c_dWaitRender >= 50.0 || c_iNewTextureBytes >= c_iGrowth || c_iNewBufferBytes >= c_iGrowth)
					TraceError("[yavas kare] bgfx kare %u: render thread (onceki kare) %.1f ms, ana thread bekledi %.1f ms, render thread bekledi %.1f ms | "
					           "bu kare olusan: doku %d (%.1f MB), VB %d, IB %d, buffer %.1f MB | toplam doku %u (bgfx %u), %u MB",
					           State().uFrameCounter, c_dRender, c_dWaitRender, c_dWaitSubmit, int(c_iNewTextures), double(c_iNewTextureBytes) / kMiB,
					           int(int64_t(b.uVertexBuffers) - int64_t(st.uVertexBuffers)), int(int64_t(b.uIndexBuffers) - int64_t(st.uIndexBuffers)),
					           double(c_iNewBufferBytes) / kMiB, t.uTextures, c_pkStats ? unsigned(c_pkStats->numTextures) : 0u, MiB(t.uGpuBytes));
			}
			st.bTotalsKnown = true;
			st.uTextures = t.uTextures;
			st.uTextureBytes = t.uGpuBytes;
			st.uVertexBuffers = b.uVertexBuffers;
			st.uIndexBuffers = b.uIndexBuffers;
			st.uBufferBytes = b.uBytes;
			st.kRenderMs.Add(c_dRender);
			st.kWaitRenderMs.Add(c_dWaitRender);
			st.kWaitSubmitMs.Add(c_dWaitSubmit);
		}

		// Line 22's regions with draws, most draws first.
		struct SRegionRow { uint32_t uIndex, uDraws, uOwn, uPrims; };
		std::vector<SRegionRow> RegionRows()
		{
			const CBgfxBridge& b = Bridge();
			const CXlatTranslator& t = b.m_kTranslator;
			const SFrameStatistics& st = b.m_kStats;
			std::vector<SRegionRow> vec;
			for (uint32_t i = 0; i < b.m_uRegionCount; ++i)
			{
				const SRegionRow c_kRow{i, t.m_auRegionDraws[i] - st.auRegionDrawsAt[i], t.m_auRegionOwnDraws[i] - st.auRegionOwnAt[i],
				                        t.m_auRegionPrims[i] - st.auRegionPrimsAt[i]};
				if (c_kRow.uDraws || c_kRow.uOwn)
					vec.push_back(c_kRow);
			}
			std::stable_sort(vec.begin(), vec.end(), [](const SRegionRow& a, const SRegionRow& c) { return a.uDraws > c.uDraws; });
			if (vec.size() > 30)
				vec.resize(30);
			return vec;
		}

		void WriteMemoryLines()
		{
			const STextureCounters& t = GetTextureCounters();
			const SBufferCounters& b = GetBufferCounters();
			const bgfx::Stats* c_pkStats = LayerStatistics();
			platform::SProcessMemory m{};
			platform::ReadProcessMemory(&m);
			const CXlatFrontEnd& f = Front();
			const uint32_t c_uRingBytes = f.m_kRing.m_pkSlots ? uint32_t(CXlatRing::SLOTS * sizeof(SXlatRingSlot)) : 0u;
			TraceDebugError("[BGFX] olcum: bellek: surec ozel %u MB, calisma kumesi %u MB | bgfx doku %u MB, RT %u MB, GPU (surucu) %u MB / ust sinir %u MB | "
			                "bizim doku sayaci %u MB (+%u emule) | CPU kopyalari: doku %u MB, VB/IB aynasi %u MB (aynasi birakilan %u MB) | "
			                "ceviri halkasi %u MB, kare arenasi %u MB",
			                MiB(m.qwPrivateBytes), MiB(m.qwWorkingSet), c_pkStats ? MiB(uint64_t(c_pkStats->textureMemoryUsed)) : 0u,
			                c_pkStats ? MiB(uint64_t(c_pkStats->rtMemoryUsed)) : 0u, 0u, 0u, MiB(t.uGpuBytes), MiB(t.uEmulatedBytes), MiB(t.uMirrorBytes), MiB(b.uBytes),
			                MiB(b.uReleasedMirrorBytes), MiB(c_uRingBytes), MiB(uint64_t(f.m_kArena.GetBlockCount()) * CFrameArena::MIN_BLOCK_BYTES));
			std::string strLargest;
			char szOne[32];
			std::snprintf(szOne, sizeof(szOne), " %u/%u", MiB(m.qwHeapAllocated), MiB(m.qwHeapCommitted));
			strLargest += szOne;
			std::string strBlocks;
			uint64_t qwLargestTotal = 0;
			for (uint32_t i = 0; i < m.uLargestCount; ++i)
			{
				qwLargestTotal += m.aqwLargestPrivate[i];
				std::snprintf(szOne, sizeof(szOne), " %.1f", double(m.aqwLargestPrivate[i]) / kMiB);
				strBlocks += szOne;
			}
			TraceDebugError("[BGFX] olcum: bellek ayrinti: islenmis imaj %u MB, eslenmis %u MB, ozel %u MB (%u blok) | yigin %u adet: ayrilan %u MB / islenmis %u MB "
			                "(en buyukler ayrilan/islenmis MB:%s) | en buyuk 16 ozel blok toplam %u MB:%s",
			                MiB(m.qwImageBytes), MiB(m.qwMappedBytes), MiB(m.qwPrivateRegionBytes), m.uPrivateBlocks, m.uHeaps, MiB(m.qwHeapAllocated),
			                MiB(m.qwHeapCommitted), strLargest.c_str(), MiB(qwLargestTotal), strBlocks.c_str());
		}
	}

	void SetStatisticsClock(TStatisticsClock pfnNow) { Bridge().m_pfnStatisticsClock = pfnNow; }
	uint64_t StatisticsNow()
	{
		const TStatisticsClock c_pfnNow = Bridge().m_pfnStatisticsClock;
		return c_pfnNow ? c_pfnNow() : ProfileNow();
	}

	void SetCharacterCounts(int iLive, int iDead, int iDrawn)
	{
		Stats().iLive = iLive;
		Stats().iDead = iDead;
		Stats().iDrawn = iDrawn;
	}

	void RequestMeasurementDump() { Stats().bDumpRequested = true; }
	void CountFrameWait(double dMs) { Stats().dWaitMs += dMs; }
	void NoteSubmitTime(double dMs) { Stats().kSubmitMs.Add(dMs); }
	bool IsHudShown() { return Stats().bHudDrawn; }

	void SetLayerStatisticsSource(TLayerStatistics pfnStats) { Bridge().m_pfnLayerStatistics = pfnStats; }
	const bgfx::Stats* LayerStatistics()
	{
		const TLayerStatistics c_pfnStats = Bridge().m_pfnLayerStatistics;
		return c_pfnStats ? c_pfnStats() : bgfx::getStats();
	}

	bool IsPartTimingOn() { return State().bMeasuring; }

	void BeginFrameStatistics()
	{
		const SBridgeState& s = State();
		CXlatTranslator& t = Translator();
		// Every frame while the HUD, split views or measuring want it; else every 16th.
		t.m_bMeasuredFrame = !s.bHudHidden || s.bSplitViews || s.bMeasuring || s.uFrameCounter % 16 == 0;
		t.m_kDrawStats.bMeasured = t.m_bMeasuredFrame;
		t.m_kCompare.bHavePrevious = false;
		t.m_kCompare.bHaveSkin = false;
		t.m_kCompare.setSkinCombinations.clear();
		Front().m_bMeasuredFrame = t.m_bMeasuredFrame;
	}

	void CountFog(const SFogState& c_rkFog)
	{
		SDrawStatistics& d = Translator().m_kDrawStats;
		d.uFoggedDraws++;
		d.kFog = c_rkFog;
	}

	namespace
	{
		bool SameGeometry(const SDrawKey& a, const SDrawKey& b)
		{
			return a.c_pvVB == b.c_pvVB && a.c_pvIB == b.c_pvIB && a.uFirst == b.uFirst && a.uBase == b.uBase && a.uPrims == b.uPrims && a.dwFVF == b.dwFVF;
		}
		bool SameTextures(const SDrawKey& a, const SDrawKey& b)
		{
			return a.awTex[0] == b.awTex[0] && a.awTex[1] == b.awTex[1] && a.adwSampler[0] == b.adwSampler[0] && a.adwSampler[1] == b.adwSampler[1];
		}
		bool SameState(const SDrawKey& a, const SDrawKey& b) { return a.qwState == b.qwState && a.dwRGBA == b.dwRGBA; }

		uint64_t Mix(uint64_t h, uint64_t v)
		{
			h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
			return h;
		}
		uint64_t HashKey(const SDrawKey& k)
		{
			uint64_t h = Mix(0, uint64_t(reinterpret_cast<uintptr_t>(k.c_pvVB)));
			h = Mix(h, uint64_t(reinterpret_cast<uintptr_t>(k.c_pvIB)));
			h = Mix(h, (uint64_t(k.uFirst) << 32) | k.uBase);
			h = Mix(h, (uint64_t(k.uPrims) << 32) | k.dwFVF);
			h = Mix(h, (uint64_t(k.wProgram) << 32) | (uint64_t(k.awTex[0]) << 16) | k.awTex[1]);
			h = Mix(h, (uint64_t(k.adwSampler[0]) << 32) | k.adwSampler[1]);
			h = Mix(h, k.qwState);
			return Mix(h, k.dwRGBA);
		}
	}

	void CompareWithPrevious(const SDrawKey& c_rkKey, bool bUser, bool bSkinned, bool bUniformsChanged, uint16_t wView)
	{
		CXlatTranslator& t = Translator();
		SDrawStatistics& d = t.m_kDrawStats;
		SDrawComparison& c = t.m_kCompare;
		if (c.bHavePrevious && c.wPreviousView == wView)
		{
			const SDrawKey& p = c.kPrevious;
			const bool bGeometry = SameGeometry(c_rkKey, p), bProgram = c_rkKey.wProgram == p.wProgram;
			const bool bTextures = SameTextures(c_rkKey, p), bState = SameState(c_rkKey, p);
			const int iCause = !bGeometry ? BREAK_GEOMETRY : !bProgram ? BREAK_PROGRAM : !bTextures ? BREAK_TEXTURE : !bState ? BREAK_STATE
			                                                                           : bUniformsChanged ? BREAK_UNIFORM : -1;
			if (iCause >= 0)
				d.auBreaks[iCause]++;
			const bool bSameRest = bProgram && bTextures && bState && !bUniformsChanged;
			if (!bSkinned && bUser)
				d.uUpMergeable += bSameRest ? 1 : 0;
			else if (!bSkinned)
				d.uStaticMergeable += bSameRest && bGeometry ? 1 : 0;
		}
		if (!bSkinned)
			(bUser ? d.uUpDraws : d.uStaticDraws)++;
		else
		{
			d.uSkinModelDraws++;
			const SDrawKey& p = c.kPreviousSkin;
			if (c.bHaveSkin && c_rkKey.c_pvVB == p.c_pvVB && !SameGeometry(c_rkKey, p) && c_rkKey.wProgram == p.wProgram && SameTextures(c_rkKey, p) &&
			    SameState(c_rkKey, p))
				d.uSkinSameModel++;
			if (State().bSplitViews)
			{
				const bool bSameGroup = c.bHaveSkin && SameGeometry(c_rkKey, p) && c_rkKey.wProgram == p.wProgram && SameTextures(c_rkKey, p) &&
				                        SameState(c_rkKey, p);
				if (bSameGroup)
					d.uSkinGroupLength++;
				else
				{
					d.uSkinGroups++;
					d.uSkinGroupLength = 1;
				}
				d.uLongestSkinGroup = std::max(d.uLongestSkinGroup, d.uSkinGroupLength);
				d.uSkinGroupDraws++;
				if (!State().bNoUniformCache)
				{
					c.setSkinCombinations.insert(Mix(HashKey(c_rkKey), SkinUniformHash()));
					d.uSortedSkinGroups = uint32_t(c.setSkinCombinations.size());
				}
			}
			c.kPreviousSkin = c_rkKey;
			c.bHaveSkin = true;
		}
		c.kPrevious = c_rkKey;
		c.bHavePrevious = true;
		c.wPreviousView = wView;
	}

	uint64_t SkinUniformHash()
	{
		// The uniforms of the draw as they were last set (the recorder's while a draw is recorded),
		// the matrices and bones left out: they differ per instance anyway.
		const CXlatTranslator& t = Translator();
		const SUniforms& u = Uniforms();
		auto Counted = [&u](uint16_t h) { return h != u.mvp.idx && h != u.worldView.idx && h != u.normalMtx.idx && h != u.bones.idx; };
		uint64_t qwHash = 0;
		auto Add = [&qwHash](uint16_t h, const std::vector<uint8_t>& c_rvec) {
			qwHash = Mix(qwHash, h);
			for (size_t i = 0; i + 8 <= c_rvec.size(); i += 8)
			{
				uint64_t v;
				std::memcpy(&v, c_rvec.data() + i, 8);
				qwHash = Mix(qwHash, v);
			}
		};
		const SSkinInstancing& k = t.m_kInstancing.kSkin;
		if (!k.vecRecordedHandles.empty())
		{
			for (uint16_t h : k.vecRecordedHandles)
				if (Counted(h))
					Add(h, k.vecRecorded[h].vecBytes);
			return qwHash;
		}
		for (size_t h = 0; h < t.m_vecUniforms.size(); ++h)
			if (Counted(uint16_t(h)) && !t.m_vecUniforms[h].vecLast.empty())
				Add(uint16_t(h), t.m_vecUniforms[h].vecLast);
		return qwHash;
	}

	bool IsCollectingBlendGroups() { return Translator().m_kBlend.bCollecting; }
	void RequestBlendGroupDump()
	{
		// Called at frame start with the worker idle: the collection starts empty.
		SBlendCollection& b = Translator().m_kBlend;
		b.mapGroups.clear();
		b.bCollecting = true;
	}
	void CollectBlendGroup(const std::string& c_strKey, uint32_t dwTextureFactor)
	{
		SBlendGroup& g = Translator().m_kBlend.mapGroups[c_strKey];
		if (g.uDraws == 0)
			g.dwFirstFactor = dwTextureFactor;
		g.dwLastFactor = dwTextureFactor;
		g.uDraws++;
	}

	// On the statistics clock: a test's fake clock makes the parts' times its own.
	CPartTimer::CPartTimer() : m_bOn(IsPartTimingOn()), m_qwLast(m_bOn ? StatisticsNow() : 0) {}
	void CPartTimer::__Lap(int iPart)
	{
		const uint64_t c_qwNow = StatisticsNow();
		Translator().m_kDrawStats.aqwPartTicks[iPart] += c_qwNow - m_qwLast;
		m_qwLast = c_qwNow;
	}

	void WriteMeasurementDump()
	{
		CBgfxBridge& b = Bridge();
		SFrameStatistics& st = Stats();
		const SBridgeState& s = State();
		const SDrawCounters& k = st.kFrame;
		const uint32_t uFrames = std::max<uint32_t>(b.m_uDumpFrames, 1);
		const bool bWorker = IsTranslationThreadOn();
		const double c_dFrame = st.kFrameMs.d, c_dSubmit = st.kSubmitMs.d, c_dXlat = st.kXlatMs.d;

		TraceDebugError("[BGFX] olcum: kare %.2f ms (oyun+ceviri %.2f, ceviri %.2f, bgfx::frame %.2f), GPU %s, bgfx draw %u, StateManager draw %u, view %u",
		                c_dFrame, c_dFrame - c_dSubmit, c_dXlat, c_dSubmit, static_cast<const char*>(SGpuText(st.bGpuTimed, st.dGpuMs)), st.uBgfxDraws,
		                k.uStateManagerDraws, k.uViews);
		TraceDebugError("[BGFX] olcum: render thread %.2f ms (surucuye gonderim), ana thread bekledi %.2f ms, render thread bekledi %.2f ms", st.kRenderMs.d,
		                st.kWaitRenderMs.d, st.kWaitSubmitMs.d);
		if (bWorker)
		{
			const CXlatRing& r = Front().m_kRing;
			const uint32_t c_uMeasured = std::max<uint32_t>(st.uMeasuredFrames, 1);
			TraceDebugError("[BGFX] olcum: ceviri thread: isci ceviri %.2f ms (yukaridaki 'ceviri'), ana thread kayit %.2f ms, ana thread ceviri iscisini bekledi "
			                "(kare sonu) %.2f ms, kilit/yok etme beklemesi %.1f/kare (%.2f ms), arena tepe %u KB",
			                c_dXlat, double(st.qwRecordTicks) * TickMs() / c_uMeasured, st.dWaitMs / uFrames, double(r.m_uSlotWaits - st.uWaitsAtDump) / uFrames, (r.m_dSlotWaitMs - st.dWaitMsAtDump) / uFrames,
			                unsigned(Front().m_kArena.GetPeakKB()));
			TraceDebugError("[BGFX] olcum: ceviri thread kayit: UP draw kopyasiz %.0f/kare, kopyali %.0f/kare, kucuk VB -> UP %.0f/kare",
			                double(st.uRecordedNoCopy) / c_uMeasured, double(st.uRecordedCopy) / c_uMeasured, double(st.uSmallBufferToUser) / c_uMeasured);
			st.qwRecordTicks = 0;
			st.uRecordedNoCopy = st.uRecordedCopy = st.uSmallBufferToUser = 0;
			st.dWaitMs = 0.0;
			st.uMeasuredFrames = 0;
			st.uWaitsAtDump = r.m_uSlotWaits;
			st.dWaitMsAtDump = r.m_dSlotWaitMs;
		}
		WriteMemoryLines();
		char szDrawn[16];
		std::snprintf(szDrawn, sizeof(szDrawn), "%d", st.iDrawn);
		TraceDebugError("[BGFX] olcum: karakter: canli %u, olu %u, cizilen %s", unsigned(std::max(st.iLive, 0)), unsigned(std::max(st.iDead, 0)),
		                st.iDrawn < 0 ? "?" : szDrawn);

		std::vector<SProfileRow> vec(GetProfileZones(), GetProfileZones() + GetProfileZoneCount());
		std::stable_sort(vec.begin(), vec.end(), [](const SProfileRow& a, const SProfileRow& c) { return a.qwTicks > c.qwTicks; });
		for (const SProfileRow& r : vec)
			TraceDebugError("[BGFX] olcum: cpu %-24s %7.2f ms/kare (%.1f cagri/kare, toplam %u / %u kare)", r.c_szName, double(r.qwTicks) * TickMs() / uFrames,
			                double(r.dwCalls) / uFrames, r.dwCalls, uFrames);
		ClearProfileZones();
		b.m_uDumpFrames = 0;

		const SDrawStatistics& d = st.kDraws;
		const SInstancingCounters& n = GetInstancingCounters();
		TraceDebugError("[BGFX] olcum: arazi batch draw %u, anahtarli program %u (%s)", n.uTerrainDraws, n.uTerrainKeyedDraws,
		                !IsTerrainBatchAvailable() ? "yok" : IsDiagnosticSwitchOn(DIAG_TERRAIN_BATCH_OFF) ? "Ctrl+Shift+7 ile kapali" : "acik");
		const bgfx::Stats* c_pkStats = LayerStatistics();
		const uint32_t c_uTransientKB = c_pkStats ? uint32_t(std::max(c_pkStats->transientVbUsed, 0) + std::max(c_pkStats->transientIbUsed, 0)) / 1024 : 0u;
		TraceDebugError("[BGFX] olcum: draw dunya %u, UI %u, RT %u | GPU skin %u (ort %u kemik) | tahmini cbuffer %u KB/kare | buffer %u KB, transient %u KB "
		                "(aralik tepe %u KB, dolu %u)",
		                k.auPassDraws[0], k.auPassDraws[1], k.auPassDraws[2], d.uSkinDraws, d.uSkinDraws ? d.uSkinBones / d.uSkinDraws : 0u,
		                unsigned(d.qwCbufferBytes / 1024), st.uFrameUploaded / 1024, c_uTransientKB,
		                st.uTransientPeakKB, st.uTransientFull);
		st.uTransientPeakKB = 0;
		st.uTransientFull = 0;
		std::string strVariants;
		char szOne[48];
		for (int i = 0; i < VARIANT_COUNT; ++i)
		{
			std::snprintf(szOne, sizeof(szOne), " %s %u", c_aszVertexVariants[i], d.auVariants[i]);
			strVariants += szOne;
		}
		TraceDebugError("[BGFX] olcum: VS varyantlari:%s", strVariants.c_str());
		TraceDebugError("[BGFX] olcum: uniform set %u, atlanan (degismemis) %u | durum programi bu karede %u yeni, toplam %u%s", k.uUniformUploads,
		                k.uUniformsDropped, k.uStatePrograms, GetDrawCounters().uStatePrograms, IsGenericProgramsOn() ? " (genel programlar acik)" : "");
		if (s.bMeasuring)
		{
			static const char* const c_aszParts[10] = {"cozumleme", "geometri", "stage/doku", "matris", "isik", "sis/mvp/state", "skin palet", "skin anahtar",
			                                           "skin diger", "submit"};
			std::string strParts;
			double dTotal = 0.0;
			for (int i = 0; i < PART_COUNT; ++i)
			{
				std::snprintf(szOne, sizeof(szOne), " %s %.2f", c_aszParts[i], st.akPartMs[i].d);
				strParts += szOne;
				dTotal += st.akPartMs[i].d;
			}
			TraceDebugError("[BGFX] olcum: ceviri bolumleri (ms):%s | toplam %.2f, draw basina %.1f us | matris onbellegi %u/%u%s", strParts.c_str(), dTotal,
			                k.uSubmitted ? dTotal * 1000.0 / k.uSubmitted : 0.0, d.uMatrixHits, d.uMatrixLookups, s.bNoXformCache ? " (KAPALI)" : "");
		}
		TraceDebugError("[BGFX] olcum: instancing: skin draw %u -> ardisik grup %u (ort %.1f, en uzun %u draw), siralanirsa %u grup%s", d.uSkinGroupDraws,
		                d.uSkinGroups, d.uSkinGroups ? double(d.uSkinGroupDraws) / d.uSkinGroups : 0.0, d.uLongestSkinGroup, d.uSortedSkinGroups,
		                s.bSplitViews ? "" : " (SPLITVIEWS kapali: sayilmadi)");
		const char* c_szFull = " | instance tamponu doldu, atlanan var";
		TraceDebugError("[BGFX] olcum: instancing cizilen: %u batch, %u instance%s%s | skin hizli yol %u draw%s", n.uSkinBatches, n.uSkinInstances,
		                IsSkinInstancingAvailable() ? "" : " (KAPALI)", n.uSkinDropped || n.uTexelOverflows ? c_szFull : "", n.uSkinFastPath,
		                IsDiagnosticSwitchOn(DIAG_SKIN_FAST_PATH_OFF) ? " (Ctrl+Shift+9 ile KAPALI)" : "");
		TraceDebugError("[BGFX] olcum: skin dogrudan (grup olusamaz, palet dokuda) %u / %u draw", n.uSkinViaTexture, d.uSkinDraws);
		TraceDebugError("[BGFX] olcum: efekt mesh instancing: %u draw, %u ornek%s%s", n.uEffectSubmits, n.uEffectInstances,
		                IsEffectInstancingEnabled() ? "" : " (KAPALI)", n.uEffectDropped ? c_szFull : "");
		TraceDebugError("[BGFX] olcum: instancing kirilma: geometri %u, program %u, doku %u, state %u, uniform %u", d.auBreaks[BREAK_GEOMETRY],
		                d.auBreaks[BREAK_PROGRAM], d.auBreaks[BREAK_TEXTURE], d.auBreaks[BREAK_STATE], d.auBreaks[BREAK_UNIFORM]);
		TraceDebugError("[BGFX] olcum: birlestirilebilir ardisik draw (onceki ile ayni program/doku/state, uniform degismemis): UP %u / %u, statik ayni VB+IB %u / %u, "
		                "skin ayni model farkli mesh %u / %u",
		                d.uUpMergeable, d.uUpDraws, d.uStaticMergeable, d.uStaticDraws, d.uSkinSameModel, d.uSkinModelDraws);
		const SGpuTimes& kGpu = st.kGpu;
		if (s.bProfiler)
			TraceDebugError("[BGFX] olcum: GPU dunya %s, UI %s, RT %s (profiler)", static_cast<const char*>(SGpuText(kGpu.bMeasured, kGpu.adPassMs[0])),
			                static_cast<const char*>(SGpuText(kGpu.bMeasured, kGpu.adPassMs[1])),
			                static_cast<const char*>(SGpuText(kGpu.bMeasured, kGpu.adPassMs[2])));
		const CXlatTranslator& t = Translator();
		TraceDebugError("[BGFX] olcum: bolgesiz draw %u", t.m_kViewDraws.uNoRegionDraws);
		for (const SRegionRow& r : RegionRows())
		{
			const SRegion& g = b.m_akRegions[r.uIndex];
			if (g.bTopLevel && s.bProfiler && s.bSplitViews)
				TraceDebugError("[BGFX] olcum: bolge %s: draw %u (kendi %u), primitive %u, CPU %.2f ms, GPU %s", g.szName, r.uDraws, r.uOwn, r.uPrims,
				                g.dCpuMs - st.adRegionCpuAt[r.uIndex], static_cast<const char*>(SGpuText(kGpu.bMeasured, kGpu.adRegionMs[r.uIndex])));
			else
				TraceDebugError("[BGFX] olcum: bolge %s: draw %u (kendi %u), primitive %u, CPU %.2f ms", g.szName, r.uDraws, r.uOwn, r.uPrims,
				                g.dCpuMs - st.adRegionCpuAt[r.uIndex]);
		}
		std::vector<uint16_t> vecViews;
		for (uint16_t v = 0; v < STAT_VIEWS; ++v)
			if (t.m_kViewDraws.awDraws[v])
				vecViews.push_back(v);
		std::stable_sort(vecViews.begin(), vecViews.end(),
		                 [&t](uint16_t a, uint16_t c) { return t.m_kViewDraws.awDraws[a] > t.m_kViewDraws.awDraws[c]; });
		for (size_t i = 0; i < vecViews.size() && i < 8; ++i)
		{
			const uint16_t v = vecViews[i];
			TraceDebugError("[BGFX] olcum: view %d (%s): %u draw, GPU %s", int(v), c_aszPassNames[std::min<int>(t.m_kViewDraws.abyPass[v], 2)],
			                unsigned(t.m_kViewDraws.awDraws[v]), static_cast<const char*>(SGpuText(kGpu.bMeasured, kGpu.dViewMs[v])));
		}
	}

	void RunFrameStatistics()
	{
		CBgfxBridge& b = Bridge();
		SFrameStatistics& st = Stats();
		const bgfx::Stats* c_pkStats = LayerStatistics();
		CheckResourceGrowth(c_pkStats);

		// The frame's counters against those of the previous frame end.
		const SDrawCounters c_kNow = GetDrawCounters();
		st.kFrame = Difference(c_kNow, st.kAtLastFrame);
		st.kAtLastFrame = c_kNow;
		const uint32_t c_uUploaded = GetBufferCounters().uUploadedBytes;
		st.uFrameUploaded = c_uUploaded - st.uUploadedAtLastFrame;
		st.uUploadedAtLastFrame = c_uUploaded;
		st.uBgfxDraws = c_pkStats ? c_pkStats->numDraw : 0u;
		if (c_pkStats)
		{
			const uint32_t c_uTransientKB = uint32_t(std::max(c_pkStats->transientVbUsed, 0) + std::max(c_pkStats->transientIbUsed, 0)) / 1024;
			st.uTransientPeakKB = std::max(st.uTransientPeakKB, c_uTransientKB);
		}
		st.uTransientFull += st.kFrame.auSkips[SKIP_TRANSIENT];
		st.bGpuTimed = c_pkStats && c_pkStats->gpuTimerFreq >= 1;
		st.dGpuMs = st.bGpuTimed ? double(c_pkStats->gpuTimeEnd - c_pkStats->gpuTimeBegin) * 1000.0 / double(c_pkStats->gpuTimerFreq) : 0.0;
		MeasureViewTimes(c_pkStats);

		// The translating side's figures of the frame, its translation time and parts when measured.
		CXlatTranslator& t = Translator();
		st.kDraws = t.m_kDrawStats;
		t.m_kDrawStats = SDrawStatistics{};
		if (st.kDraws.bMeasured)
		{
			const SBridgeState& s = State();
			const bool bEveryFrame = !s.bHudHidden || s.bSplitViews || s.bMeasuring;
			st.kXlatMs.Add(double(st.kDraws.qwXlatTicks) * TickMs(), bEveryFrame ? 0.05 : 0.5);
		}
		if (IsPartTimingOn())
			for (int i = 0; i < PART_COUNT; ++i)
				st.akPartMs[i].Add(double(st.kDraws.aqwPartTicks[i]) * TickMs());
		CXlatFrontEnd& f = Front();
		st.qwRecordTicks += f.m_qwRecordTicks;
		st.uRecordedNoCopy += f.m_uRecordedNoCopy;
		st.uRecordedCopy += f.m_uRecordedCopy;
		st.uSmallBufferToUser += f.m_uSmallBufferToUser;
		f.m_qwRecordTicks = 0;
		f.m_uRecordedNoCopy = f.m_uRecordedCopy = f.m_uSmallBufferToUser = 0;

		// Ctrl+Shift+6: the frame's blended draw groups, then the collection ends.
		SBlendCollection& kBlend = t.m_kBlend;
		if (kBlend.bCollecting)
		{
			TraceDebugError("[BGFX] efekt dokumu: %u farkli harmanlamali draw grubu", unsigned(kBlend.mapGroups.size()));
			for (const auto& c_rkGroup : kBlend.mapGroups)
				TraceDebugError("[BGFX] efekt: x%u tf %08x..%08x | %s", c_rkGroup.second.uDraws, c_rkGroup.second.dwFirstFactor, c_rkGroup.second.dwLastFactor,
				                c_rkGroup.first.c_str());
			kBlend.mapGroups.clear();
			kBlend.bCollecting = false;
		}

		// Smoothed frame time, between frame ends.
		const uint64_t c_qwNow = StatisticsNow();
		if (st.qwLastFrameEnd)
			st.kFrameMs.Add(double(c_qwNow - st.qwLastFrameEnd) * TickMs());
		st.qwLastFrameEnd = c_qwNow;
		if (IsTranslationThreadOn())
			st.uMeasuredFrames++;

		// The dump timer: the first frame sets it, a frame at or after it asks and moves it on.
		if (b.m_iDumpSec < 0)
			b.m_iDumpSec = ReadIntSetting("K4_BGFX_DUMP_SEC");
		if (b.m_iDumpSec > 0)
		{
			const uint64_t c_qwPeriod = uint64_t(b.m_iDumpSec) * ProfileTicksPerSecond();
			if (!st.bDumpTimerSet)
			{
				st.bDumpTimerSet = true;
				st.qwNextDump = c_qwNow + c_qwPeriod;
			}
			else if (c_qwNow >= st.qwNextDump)
			{
				st.bDumpRequested = true;
				st.qwNextDump += c_qwPeriod;
			}
		}
		if (st.bDumpRequested)
		{
			WriteMeasurementDump();
			st.bDumpRequested = false;
		}

		// The frame's own counters start again; its views wait for the layer's times of them.
		st.kPreviousViews = t.m_kViewDraws;
		t.m_kViewDraws = SViewDraws{};
		for (uint32_t i = 0; i < MAX_REGIONS; ++i)
		{
			st.auRegionDrawsAt[i] = t.m_auRegionDraws[i];
			st.auRegionOwnAt[i] = t.m_auRegionOwnDraws[i];
			st.auRegionPrimsAt[i] = t.m_auRegionPrims[i];
			st.adRegionCpuAt[i] = b.m_akRegions[i].dCpuMs;
		}
		ResetPhaseStacks();
	}

	bool DrawHud()
	{
		SFrameStatistics& st = Stats();
		const SBridgeState& s = State();
		st.bHudDrawn = false;
		if (s.bHudHidden || s.bScreenShotPending)
			return false;
		const SDrawCounters& k = st.kFrame;
		const STextureCounters& t = GetTextureCounters();
		const SBufferCounters& bc = GetBufferCounters();
		const bgfx::Stats* c_pkStats = LayerStatistics();
		const bgfx::Caps* c_pkCaps = bgfx::getCaps();
		const double c_dFrame = st.kFrameMs.d, c_dSubmit = st.kSubmitMs.d;
		bgfx::dbgTextPrintf(1, 1, 0x0F, "bgfx Faz 2.12d - %s | D3D9 cihazi yok", bgfx::getRendererName(bgfx::getRendererType()));
		bgfx::dbgTextPrintf(1, 2, 0x07, "Cozunurluk: %dx%d  Frame: %u | kare %.2f ms (%.0f FPS), bgfx GPU %s, draw %u%s", s.iGameWidth, s.iGameHeight,
		                    s.uFrameCounter, c_dFrame, c_dFrame > 0.0 ? 1000.0 / c_dFrame : 0.0, static_cast<const char*>(SGpuText(st.bGpuTimed, st.dGpuMs)),
		                    st.uBgfxDraws,
		                    (s.dwResetFlags & BGFX_RESET_VSYNC) ? "" : ", vsync kapali");
		bgfx::dbgTextPrintf(1, 3, 0x0E, "StateManager draw: %u", k.uStateManagerDraws);
		bgfx::dbgTextPrintf(1, 4, 0x0B, "Doku: %u (bgfx %u/%u), ~%u MB (+%u MB emule acilmis) + CPU kopyasi %u MB, kuyruk %u, hata %u | RT %u, son yukleme %u",
		                    t.uTextures, c_pkStats ? unsigned(c_pkStats->numTextures) : 0u, c_pkCaps ? unsigned(c_pkCaps->limits.maxTextures) : 0u, MiB(t.uGpuBytes),
		                    MiB(t.uEmulatedBytes), MiB(t.uMirrorBytes), t.uQueueTail, t.uErrors, t.uRenderTargets, t.uUpdates);
		bgfx::dbgTextPrintf(1, 5, 0x0A, "Buffer: VB %u (bgfx %u), IB %u (bgfx %u), dinamik %u, ~%u MB, handle hatasi %u, bgfx guncelleme %u KB, transient %u KB/kare",
		                    bc.uVertexBuffers, c_pkStats ? unsigned(c_pkStats->numDynamicVertexBuffers) : 0u, bc.uIndexBuffers,
		                    c_pkStats ? unsigned(c_pkStats->numDynamicIndexBuffers) : 0u, bc.uRewritten, MiB(bc.uBytes), bc.uHandleFailures, st.uFrameUploaded / 1024,
		                    c_pkStats ? unsigned(std::max(c_pkStats->transientVbUsed, 0) + std::max(c_pkStats->transientIbUsed, 0)) / 1024 : 0u);
		if (s.bProgramsReady)
		{
			std::string strSkips;
			char szOne[32];
			for (int i = 0; i < SKIP_REASON_COUNT; ++i)
				if (k.auSkips[i])
				{
					std::snprintf(szOne, sizeof(szOne), " %s %u", GetSkipReasonName(i), k.auSkips[i]);
					strSkips += szOne;
				}
			const SDrawStatistics& d = st.kDraws;
			bgfx::dbgTextPrintf(1, 6, 0x0D, "Ceviri: cizilen %u (GPU skin %u, stage1 RT->beyaz %u), atlanan %u, view %u |%s", k.uSubmitted, d.uSkinDraws,
			                    d.uStage1White, Skipped(k), k.uViews, strSkips.c_str());
			bgfx::dbgTextPrintf(1, 7, 0x07, "Sis: %u sisli draw, mod %d (1 EXP 2 EXP2 3 LINEAR), start %.0f, end %.0f, yogunluk %.5f, range %d", d.uFoggedDraws,
			                    d.kFog.iMode, double(d.kFog.fStart), double(d.kFog.fEnd), double(d.kFog.fDensity), d.kFog.iRange);
			auto OnOff = [](int iSwitch) { return IsDiagnosticSwitchOn(iSwitch) ? "KAPALI" : "acik"; };
			bgfx::dbgTextPrintf(1, 8, 0x0C,
			                    "Teshis (Ctrl+Shift+): 1 alpha test %s | 3 sis %s | 4 derinlik testi %s | 5 olcum -> syserr | 7 arazi batch %s | 8 paralel poz %s | "
			                    "9 skin hizli yol %s",
			                    OnOff(DIAG_ALPHA_TEST_OFF), OnOff(DIAG_FOG_OFF), OnOff(DIAG_DEPTH_TEST_OFF),
			                    IsTerrainBatchAvailable() ? OnOff(DIAG_TERRAIN_BATCH_OFF) : "yok", OnOff(DIAG_PARALLEL_POSE_OFF), OnOff(DIAG_SKIN_FAST_PATH_OFF));
			bgfx::dbgTextPrintf(1, 9, 0x0F, "Olcum: oyun+ceviri %.1f ms (ceviri %.1f) + bgfx::frame %.1f ms | GPU %s | cbuffer ~%u KB | draw dunya %u UI %u RT %u | uniform %u/%u",
			                    c_dFrame - c_dSubmit, st.kXlatMs.d, c_dSubmit, static_cast<const char*>(SGpuText(st.bGpuTimed, st.dGpuMs, 1)), unsigned(d.qwCbufferBytes / 1024), k.auPassDraws[0], k.auPassDraws[1],
			                    k.auPassDraws[2], k.uUniformUploads, k.uUniformUploads + k.uUniformsDropped);
			if (s.bProfiler)
			{
				const SGpuTimes& g = st.kGpu;
				char szCostliest[48] = "n/a";
				if (g.bMeasured && g.iCostliestView >= 0)
					std::snprintf(szCostliest, sizeof(szCostliest), "%d: %.1f ms", g.iCostliestView, g.dCostliestMs);
				bgfx::dbgTextPrintf(1, 10, 0x0F, "GPU (profiler): dunya %s, UI %s, RT %s | en pahali view %s", static_cast<const char*>(SGpuText(g.bMeasured, g.adPassMs[0], 1)),
				                    static_cast<const char*>(SGpuText(g.bMeasured, g.adPassMs[1], 1)), static_cast<const char*>(SGpuText(g.bMeasured, g.adPassMs[2], 1)),
				                    szCostliest);
			}
		}
		st.bHudDrawn = true;
		return true;
	}
}
