// The frame end's statistics, the measurement dump and the HUD.
#include "render_bridge/BgfxStatistics.h"

#include "render_bridge/BgfxBridgeState.h"

#include "base/BgfxIni.h"
#include "base/Debug.h"
#include "base/Profiler.h"
#include "platform/ProcessMemory.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

namespace Bgfx
{
	namespace
	{
		constexpr double kMiB = 1024.0 * 1024.0;
		constexpr uint32_t kSlotBytes = 368;	// one ring slot
		const char* const c_aszPassNames[3] = {"dunya", "UI", "RT"};
		const char* const c_aszVertexVariants[8] = {"pd", "pt", "pdt", "pdt2", "pn", "pnt", "pnt2", "pnt_skin"};

		SFrameStatistics& Stats() { return Bridge().m_kStats; }
		double TickMs() { return 1000.0 / double(ProfileTicksPerSecond()); }
		uint32_t MiB(uint64_t qwBytes) { return uint32_t(qwBytes >> 20); }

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
			const bgfx::Stats* c_pkStats = bgfx::getStats();
			platform::SProcessMemory m{};
			platform::ReadProcessMemory(&m);
			const CXlatFrontEnd& f = Front();
			const uint32_t c_uRingBytes = f.m_kRing.m_pkSlots ? uint32_t(CXlatRing::SLOTS) * kSlotBytes : 0u;
			TraceDebugError("[BGFX] olcum: bellek: surec ozel %u MB, calisma kumesi %u MB | bgfx doku %u MB, RT %u MB, GPU (surucu) %u MB / ust sinir %u MB | "
			                "bizim doku sayaci %u MB (+%u emule) | CPU kopyalari: doku %u MB, VB/IB aynasi %u MB (aynasi birakilan %u MB) | "
			                "ceviri halkasi %u MB, kare arenasi %u MB",
			                MiB(m.qwPrivateBytes), MiB(m.qwWorkingSet), c_pkStats ? MiB(uint64_t(c_pkStats->textureMemoryUsed)) : 0u,
			                c_pkStats ? MiB(uint64_t(c_pkStats->rtMemoryUsed)) : 0u, 0u, 0u, MiB(t.uGpuBytes), 0u, MiB(t.uMirrorBytes), MiB(b.uBytes),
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

	void CountViewDraw(uint16_t wView, int iPass, bool bInRegion)
	{
		SViewDraws& v = Translator().m_kViewDraws;
		if (wView < STAT_VIEWS)
		{
			if (v.awDraws[wView] == 0)
				v.abyPass[wView] = uint8_t(iPass);
			if (v.awDraws[wView] < 0xFFFF)
				v.awDraws[wView]++;
		}
		if (!bInRegion)
			v.uNoRegionDraws++;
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

		TraceDebugError("[BGFX] olcum: kare %.2f ms (oyun+ceviri %.2f, ceviri %.2f, bgfx::frame %.2f), GPU %.2f ms, bgfx draw %u, StateManager draw %u, view %u",
		                c_dFrame, c_dFrame - c_dSubmit, c_dXlat, c_dSubmit, st.dGpuMs, st.uBgfxDraws, k.uStateManagerDraws, k.uViews);
		TraceDebugError("[BGFX] olcum: render thread %.2f ms (surucuye gonderim), ana thread bekledi %.2f ms, render thread bekledi %.2f ms", st.kRenderMs.d,
		                st.kWaitRenderMs.d, st.kWaitSubmitMs.d);
		if (bWorker)
		{
			const CXlatRing& r = Front().m_kRing;
			const uint32_t c_uMeasured = std::max<uint32_t>(st.uMeasuredFrames, 1);
			TraceDebugError("[BGFX] olcum: ceviri thread: isci ceviri %.2f ms (yukaridaki 'ceviri'), ana thread kayit %.2f ms, ana thread ceviri iscisini bekledi "
			                "(kare sonu) %.2f ms, kilit/yok etme beklemesi %.1f/kare (%.2f ms), arena tepe %u KB",
			                c_dXlat, 0.0, st.dWaitMs / uFrames, double(r.m_uSlotWaits - st.uWaitsAtDump) / uFrames, (r.m_dSlotWaitMs - st.dWaitMsAtDump) / uFrames,
			                unsigned(Front().m_kArena.GetPeakKB()));
			TraceDebugError("[BGFX] olcum: ceviri thread kayit: UP draw kopyasiz %.0f/kare, kopyali %.0f/kare, kucuk VB -> UP %.0f/kare", 0.0 / c_uMeasured,
			                0.0 / c_uMeasured, 0.0 / c_uMeasured);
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

		TraceDebugError("[BGFX] olcum: arazi batch draw %u (%s)", 0u,
		                !IsTerrainBatchAvailable() ? "yok" : IsDiagnosticSwitchOn(DIAG_TERRAIN_BATCH_OFF) ? "Ctrl+Shift+7 ile kapali" : "acik");
		const bgfx::Stats* c_pkStats = bgfx::getStats();
		const uint32_t c_uTransientKB = c_pkStats ? uint32_t(std::max(c_pkStats->transientVbUsed, 0) + std::max(c_pkStats->transientIbUsed, 0)) / 1024 : 0u;
		TraceDebugError("[BGFX] olcum: draw dunya %u, UI %u, RT %u | GPU skin %u (ort %u kemik) | tahmini cbuffer %u KB/kare | buffer %u KB, transient %u KB "
		                "(aralik tepe %u KB, dolu %u)",
		                k.auPassDraws[0], k.auPassDraws[1], k.auPassDraws[2], 0u, 0u, k.uUniformUploads * 64 / 1024, st.uFrameUploaded / 1024, c_uTransientKB,
		                st.uTransientPeakKB, st.uTransientFull);
		st.uTransientPeakKB = 0;
		st.uTransientFull = 0;
		std::string strVariants;
		for (const char* c_szName : c_aszVertexVariants)
			strVariants += std::string(" ") + c_szName + " 0";
		TraceDebugError("[BGFX] olcum: VS varyantlari:%s", strVariants.c_str());
		TraceDebugError("[BGFX] olcum: uniform set %u, atlanan (degismemis) %u", k.uUniformUploads, k.uUniformsDropped);
		if (s.bMeasuring)
		{
			static const char* const c_aszParts[10] = {"cozumleme", "geometri", "stage/doku", "matris", "isik", "sis/mvp/state", "skin palet", "skin anahtar",
			                                           "skin diger", "submit"};
			std::string strParts;
			for (const char* c_szPart : c_aszParts)
				strParts += std::string(" ") + c_szPart + " 0.00";
			TraceDebugError("[BGFX] olcum: ceviri bolumleri (ms):%s | toplam %.2f, draw basina %.1f us | matris onbellegi %u/%u%s", strParts.c_str(), c_dXlat,
			                k.uSubmitted ? c_dXlat * 1000.0 / k.uSubmitted : 0.0, 0u, 0u, s.bNoXformCache ? " (KAPALI)" : "");
		}
		TraceDebugError("[BGFX] olcum: instancing: skin draw %u -> ardisik grup %u (ort %.1f, en uzun %u draw), siralanirsa %u grup%s", 0u, 0u, 0.0, 0u, 0u,
		                s.bSplitViews ? "" : " (SPLITVIEWS kapali: sayilmadi)");
		TraceDebugError("[BGFX] olcum: instancing cizilen: %u batch, %u instance%s%s | skin hizli yol %u draw%s", 0u, 0u, IsSkinInstancingAvailable() ? "" : " (KAPALI)",
		                "", 0u, IsDiagnosticSwitchOn(DIAG_SKIN_FAST_PATH_OFF) ? " (Ctrl+Shift+9 ile KAPALI)" : "");
		TraceDebugError("[BGFX] olcum: skin dogrudan (grup olusamaz, palet dokuda) %u / %u draw", 0u, 0u);
		TraceDebugError("[BGFX] olcum: efekt mesh instancing: %u draw, %u ornek%s%s", 0u, 0u, IsEffectInstancingEnabled() ? "" : " (KAPALI)", "");
		TraceDebugError("[BGFX] olcum: instancing kirilma: geometri %u, program %u, doku %u, state %u, uniform %u", 0u, 0u, 0u, 0u, 0u);
		TraceDebugError("[BGFX] olcum: birlestirilebilir ardisik draw (onceki ile ayni program/doku/state, uniform degismemis): UP %u / %u, statik ayni VB+IB %u / %u, "
		                "skin ayni model farkli mesh %u / %u",
		                0u, 0u, 0u, 0u, 0u, 0u);
		if (s.bProfiler)
			TraceDebugError("[BGFX] olcum: GPU dunya %.2f ms, UI %.2f ms, RT %.2f ms (profiler)", 0.0, 0.0, 0.0);
		const CXlatTranslator& t = Translator();
		TraceDebugError("[BGFX] olcum: bolgesiz draw %u", t.m_kViewDraws.uNoRegionDraws);
		for (const SRegionRow& r : RegionRows())
		{
			const SRegion& g = b.m_akRegions[r.uIndex];
			if (g.bTopLevel && s.bProfiler && s.bSplitViews)
				TraceDebugError("[BGFX] olcum: bolge %s: draw %u (kendi %u), primitive %u, CPU %.2f ms, GPU %.2f ms", g.szName, r.uDraws, r.uOwn, r.uPrims,
				                g.dCpuMs - st.adRegionCpuAt[r.uIndex], 0.0);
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
			TraceDebugError("[BGFX] olcum: view %d (%s): %u draw, GPU %.2f ms", int(v), c_aszPassNames[std::min<int>(t.m_kViewDraws.abyPass[v], 2)],
			                unsigned(t.m_kViewDraws.awDraws[v]), 0.0);
		}
	}

	void RunFrameStatistics()
	{
		CBgfxBridge& b = Bridge();
		SFrameStatistics& st = Stats();
		const bgfx::Stats* c_pkStats = bgfx::getStats();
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
		st.dGpuMs = c_pkStats && c_pkStats->gpuTimerFreq >= 1 ? double(c_pkStats->gpuTimeEnd - c_pkStats->gpuTimeBegin) * 1000.0 / double(c_pkStats->gpuTimerFreq) : 0.0;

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

		// The frame's own counters start again.
		CXlatTranslator& t = Translator();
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
		const bgfx::Stats* c_pkStats = bgfx::getStats();
		const bgfx::Caps* c_pkCaps = bgfx::getCaps();
		const double c_dFrame = st.kFrameMs.d, c_dSubmit = st.kSubmitMs.d;
		bgfx::dbgTextPrintf(1, 1, 0x0F, "bgfx Faz 2.12d - %s | D3D9 cihazi yok", bgfx::getRendererName(bgfx::getRendererType()));
		bgfx::dbgTextPrintf(1, 2, 0x07, "Cozunurluk: %dx%d  Frame: %u | kare %.2f ms (%.0f FPS), bgfx GPU %.2f ms, draw %u%s", s.iGameWidth, s.iGameHeight,
		                    s.uFrameCounter, c_dFrame, c_dFrame > 0.0 ? 1000.0 / c_dFrame : 0.0, st.dGpuMs, st.uBgfxDraws,
		                    (s.dwResetFlags & BGFX_RESET_VSYNC) ? "" : ", vsync kapali");
		bgfx::dbgTextPrintf(1, 3, 0x0E, "StateManager draw: %u", k.uStateManagerDraws);
		bgfx::dbgTextPrintf(1, 4, 0x0B, "Doku: %u (bgfx %u/%u), ~%u MB (+%u MB emule acilmis) + CPU kopyasi %u MB, kuyruk %u, hata %u | RT %u, son yukleme %u",
		                    t.uTextures, c_pkStats ? unsigned(c_pkStats->numTextures) : 0u, c_pkCaps ? unsigned(c_pkCaps->limits.maxTextures) : 0u, MiB(t.uGpuBytes),
		                    0u, MiB(t.uMirrorBytes), t.uQueueTail, t.uErrors, t.uRenderTargets, t.uUpdates);
		bgfx::dbgTextPrintf(1, 5, 0x0A, "Buffer: VB %u (bgfx %u), IB %u (bgfx %u), dinamik %u, ~%u MB, handle hatasi %u, bgfx guncelleme %u KB, transient %u KB/kare",
		                    bc.uVertexBuffers, c_pkStats ? unsigned(c_pkStats->numDynamicVertexBuffers) : 0u, bc.uIndexBuffers,
		                    c_pkStats ? unsigned(c_pkStats->numDynamicIndexBuffers) : 0u, bc.uRewritten, MiB(bc.uBytes), 0u, st.uFrameUploaded / 1024,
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
			bgfx::dbgTextPrintf(1, 6, 0x0D, "Ceviri: cizilen %u (GPU skin %u, stage1 RT->beyaz %u), atlanan %u, view %u |%s", k.uSubmitted, 0u, 0u, Skipped(k),
			                    k.uViews, strSkips.c_str());
			bgfx::dbgTextPrintf(1, 7, 0x07, "Sis: %u sisli draw, mod %d (1 EXP 2 EXP2 3 LINEAR), start %.0f, end %.0f, yogunluk %.5f, range %d", 0u, 0, 0.0, 0.0,
			                    0.0, 0);
			auto OnOff = [](int iSwitch) { return IsDiagnosticSwitchOn(iSwitch) ? "KAPALI" : "acik"; };
			bgfx::dbgTextPrintf(1, 8, 0x0C,
			                    "Teshis (Ctrl+Shift+): 1 alpha test %s | 3 sis %s | 4 derinlik testi %s | 5 olcum -> syserr | 7 arazi batch %s | 8 paralel poz %s | "
			                    "9 skin hizli yol %s",
			                    OnOff(DIAG_ALPHA_TEST_OFF), OnOff(DIAG_FOG_OFF), OnOff(DIAG_DEPTH_TEST_OFF),
			                    IsTerrainBatchAvailable() ? OnOff(DIAG_TERRAIN_BATCH_OFF) : "yok", OnOff(DIAG_PARALLEL_POSE_OFF), OnOff(DIAG_SKIN_FAST_PATH_OFF));
			bgfx::dbgTextPrintf(1, 9, 0x0F, "Olcum: oyun+ceviri %.1f ms (ceviri %.1f) + bgfx::frame %.1f ms | GPU %.1f ms | cbuffer ~%u KB | draw dunya %u UI %u RT %u | uniform %u/%u",
			                    c_dFrame - c_dSubmit, st.kXlatMs.d, c_dSubmit, st.dGpuMs, k.uUniformUploads * 64 / 1024, k.auPassDraws[0], k.auPassDraws[1],
			                    k.auPassDraws[2], k.uUniformUploads, k.uUniformUploads + k.uUniformsDropped);
			if (s.bProfiler)
				bgfx::dbgTextPrintf(1, 10, 0x0F, "GPU (profiler): dunya %.1f ms, UI %.1f ms, RT %.1f ms | en pahali view %d: %.1f ms", 0.0, 0.0, 0.0, 0, 0.0);
		}
		st.bHudDrawn = true;
		return true;
	}
}
