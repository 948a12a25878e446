/*
 * Gathers load times between two reports and writes them to the error log when the interval was
 * heavy enough. Loads are bracketed by BeginResourceLoadTiming and EndResourceLoadTiming, which
 * feed the per-type and slowest-file tables; pack reads, pack steps and named details arrive
 * through their own calls. WriteLoadStatistics combines these with the texture loader's figures,
 * prints them if they reach the threshold and starts the next interval. All of it lives in one
 * shared SStatistics, and reporting depends on the profiler being on as well as the log switch.
 */
#include "base/LoadStatistics.h"

#include "base/AbstractTextureLoader.h"

#include "base/BgfxIni.h"
#include "base/Debug.h"
#include "base/Profiler.h"
#include "platform/Env.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
	struct STypeRow
	{
		char     szType[8];
		uint32_t dwCount;
		double   dPackMs;
		double   dDecodeMs;
	};
	struct SSlowRow
	{
		std::string strName;
		double      dMs;
	};
	struct SDetailRow
	{
		std::string strName;
		double      dMs;
		uint64_t    qwCount;
	};

	// Caps on the tables, which are searched linearly on each call. Once the type or detail table
	// is full, new keys are dropped while existing rows go on adding up.
	enum { TYPE_ROWS = 32, SLOW_ROWS = 5, DETAIL_ROWS = 96 };

	struct SStatistics
	{
		int      iSwitch = -1;			// -1: not read yet
		bool     bAnnounced = false;
		double   dReadMs = 0.0;
		uint32_t dwReadCount = 0;
		uint64_t qwReadBytes = 0;
		SPackStepStatistics kSteps{};
		std::vector<STypeRow>   kTypes;
		std::vector<SSlowRow>   kSlowest;
		std::vector<SDetailRow> kDetails;
		double   dTotalResourceMs = 0.0;
		double   dTotalAtReport   = 0.0;
		int      iNesting         = 0;
		uint64_t qwLastReport     = 0;
		bool     bHasLastReport   = false;
	};

	// The state has no lock of its own, so calls that touch it must not overlap between threads.
	SStatistics& Stats()
	{
		static SStatistics s_kStats;
		return s_kStats;
	}

	double TicksToMs(uint64_t qwTicks)
	{
		return static_cast<double>(qwTicks) * 1000.0 / static_cast<double>(ProfileTicksPerSecond());
	}

	// The key is the text after the last dot, in lower case and cut to 7 characters to leave room
	// for the terminator: "a.DDS" gives "dds". A null name or one without a dot gives "-".
	void TypeOf(const char* c_szName, char (&szOut)[8])
	{
		const char* dot = c_szName ? std::strrchr(c_szName, '.') : nullptr;
		if (!dot)
		{
			std::strcpy(szOut, "-");
			return;
		}
		size_t i = 0;
		for (const char* p = dot + 1; *p && i < 7; ++p, ++i)
			szOut[i] = (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p - 'A' + 'a') : *p;
		szOut[i] = 0;
	}

	bool SinkEnabled()               { return IsPackLoadLogEnabled(); }
	double SinkTotal()               { return GetTotalResourceLoadMs(); }
	void SinkAdd(const char* c_szName, double dMs, uint32_t dwCount) { AddLoadDetail(c_szName, dMs, dwCount); }
	// Static storage keeps the table valid after InstallLoadTimingSink has passed on its address.
	const SLoadTimingSink c_kSink = {SinkEnabled, SinkTotal, SinkAdd};
}

void SetPackLoadLogSwitch(int iValue)
{
	Stats().iSwitch = iValue;
}

bool IsPackLoadLogEnabled()
{
	if (!IsProfilerOn())
		return false;
	SStatistics& s = Stats();
	// A negative switch means the setting has still to be looked up. The ini value comes first and
	// the environment flag is asked only when that is 0; the answer is then kept, so later changes
	// to either need SetPackLoadLogSwitch(-1) or a reset to be seen.
	if (s.iSwitch < 0)
	{
		s.iSwitch = Bgfx::ReadIntSetting("K4_LOAD_LOG");
		if (s.iSwitch == 0 && platform::GetEnvFlag("K4_LOAD_LOG"))
			s.iSwitch = 1;
	}
	// Announced once, at the first call that finds the log on, and again only after
	// ResetLoadStatistics.
	if (s.iSwitch != 0 && !s.bAnnounced)
	{
		s.bAnnounced = true;
		TraceError("[yukleme] ilk yukleme olcumu acik (bgfx.ini K4_LOAD_LOG): aralikta >= 30 ms yukleme syserr'e");
	}
	return s.iSwitch != 0;
}

void BeginResourceLoadTiming()
{
	++Stats().iNesting;
}

// Needs a matching BeginResourceLoadTiming. dTotalMs includes dPackMs; the remainder counts as
// decoding, held at 0 or more in case the pack time is the larger.
void EndResourceLoadTiming(const char* c_szName, double dTotalMs, double dPackMs)
{
	SStatistics& s = Stats();
	// The test keeps the depth from going negative, for example when ResetLoadStatistics ran in
	// the middle of a load.
	if (s.iNesting > 0)
		--s.iNesting;
	// Only the outermost load adds to the total, because its time already contains the inner ones:
	// a 10 ms load with a 4 ms load inside adds 10, not 14. The type and slowest tables still
	// record both.
	if (s.iNesting == 0)
		s.dTotalResourceMs += dTotalMs;
	AddResourceLoadStatistics(c_szName, dPackMs, std::max(0.0, dTotalMs - dPackMs));
}

double GetTotalResourceLoadMs()
{
	return Stats().dTotalResourceMs;
}

void AddResourceLoadStatistics(const char* c_szName, double dPackMs, double dDecodeMs)
{
	SStatistics& s = Stats();
	char type[8];
	TypeOf(c_szName, type);
	auto it = std::find_if(s.kTypes.begin(), s.kTypes.end(), [&](const STypeRow& r) { return std::strcmp(r.szType, type) == 0; });
	if (it == s.kTypes.end() && s.kTypes.size() < TYPE_ROWS)
	{
		STypeRow row{};
		std::strcpy(row.szType, type);
		// push_back may move the rows and invalidate iterators, so the iterator is taken afresh.
		s.kTypes.push_back(row);
		it = s.kTypes.end() - 1;
	}
	if (it != s.kTypes.end())
	{
		++it->dwCount;
		it->dPackMs   += dPackMs;
		it->dDecodeMs += dDecodeMs;
	}

	double ms = dPackMs + dDecodeMs;
	std::string name = c_szName ? c_szName : "";
	if (s.kSlowest.size() < SLOW_ROWS)
		s.kSlowest.push_back({name, ms});
	else
	{
		// Keeps the five largest times in no particular order. With 40, 30, 20, 10 and 5 held, a
		// 12 replaces the 5; an equal time replaces nothing.
		auto least = std::min_element(s.kSlowest.begin(), s.kSlowest.end(), [](const SSlowRow& a, const SSlowRow& b) { return a.dMs < b.dMs; });
		if (ms > least->dMs)
			*least = {name, ms};
	}
}

void AddLoadDetail(const char* c_szName, double dMs, uint64_t qwCount)
{
	SStatistics& s = Stats();
	std::string name = c_szName ? c_szName : "";
	for (SDetailRow& r : s.kDetails)
		if (r.strName == name)
		{
			r.dMs     += dMs;
			r.qwCount += qwCount;
			return;
		}
	if (s.kDetails.size() < DETAIL_ROWS)
		s.kDetails.push_back({name, dMs, qwCount});
}

void AddPackManagerReadStatistics(double dMs, uint64_t qwBytes)
{
	SStatistics& s = Stats();
	s.dReadMs += dMs;
	++s.dwReadCount;
	s.qwReadBytes += qwBytes;
}

void AddPackStepStatistics(const SPackStepStatistics& rkStep)
{
	SPackStepStatistics& t = Stats().kSteps;
	for (int i = 0; i < 7; ++i)
		t.adStepMs[i] += rkStep.adStepMs[i];
	t.qwStoredBytes   += rkStep.qwStoredBytes;
	t.qwUnpackedBytes += rkStep.qwUnpackedBytes;
	t.dwEntries       += rkStep.dwEntries;
	t.dwEnciphered    += rkStep.dwEnciphered;
	t.dwCompressed    += rkStep.dwCompressed;
}

void WriteLoadStatistics()
{
	if (!IsPackLoadLogEnabled())
		return;
	SStatistics& s = Stats();
	uint64_t now      = ProfileNow();
	// The first report has no earlier mark to measure from and shows an interval of 0.
	double   interval = s.bHasLastReport ? TicksToMs(now - s.qwLastReport) : 0.0;
	s.qwLastReport    = now;
	s.bHasLastReport  = true;

	double   T = s.dReadMs;
	uint32_t N = s.dwReadCount;
	uint64_t B = s.qwReadBytes;
	// Cleared before the threshold test, so a quiet interval's reads do not carry over into the
	// next one.
	s.dReadMs = 0.0;
	s.dwReadCount = 0;
	s.qwReadBytes = 0;
	uint32_t F = 0;
	double   P = 0.0, D = 0.0;
	for (const STypeRow& r : s.kTypes)
	{
		F += r.dwCount;
		P += r.dPackMs;
		D += r.dDecodeMs;
	}
	STextureLoadFigures kLoader;
	if (IAbstractTextureLoader::IsInstance())
		IAbstractTextureLoader::Instance().GetStatistics(&kLoader);
	const uint32_t queued = kLoader.uQueued, readyAtFrame = kLoader.uReadyAtFrame, readyOnAccess = kLoader.uReadyOnAccess;
	const uint32_t mainLoaded = kLoader.uMainLoaded, waited = kLoader.uWaited, pending = kLoader.uPending;
	const double   W = kLoader.dMainMs, C = kLoader.dCreateMs;

	// Decoding, pack reading, main-thread texture loading and waiting, and texture creation are
	// summed, so several small costs can reach the 30 ms together: 10 + 12 + 5 + 3 does.
	if (D + T + W + C >= 30.0)
	{
		// Reads beyond the resource loads are shown as the difference: 12 reads and 9 resources
		// leave 3. The comparisons matter because N and F are unsigned and 9 - 12 would wrap to a
		// huge count.
		TraceError("[yukleme] aralik %.0f ms: yukleme %.0f ms = paket %.0f ms (%u dosya, %.1f MB) + cozumleme %.0f ms | kaynak %u dosya (paket %.0f ms), kaynak disi paket %u dosya %.0f ms",
			interval, D + T, T, N, static_cast<double>(B) / 1048576.0, D, F, P, N > F ? N - F : 0u, T > P ? T - P : 0.0);
		SPackStepStatistics k = s.kSteps;
		s.kSteps = SPackStepStatistics{};
		TraceError("[yukleme] paket adimlari (%u dosya, saklanan %.1f MB, acilmis %.1f MB, sifreli %u, zstd %u): esleme %.0f, sayfa okuma %.0f, ozet %.0f, ayirma %.0f, sifre %.0f, acma/kopya %.0f, kaldirma %.0f ms",
			k.dwEntries, static_cast<double>(k.qwStoredBytes) / 1048576.0, static_cast<double>(k.qwUnpackedBytes) / 1048576.0,
			k.dwEnciphered, k.dwCompressed, k.adStepMs[0], k.adStepMs[1], k.adStepMs[2], k.adStepMs[3], k.adStepMs[4], k.adStepMs[5], k.adStepMs[6]);
		// The running total is never cleared here; subtracting its value at the last report gives
		// the time of this interval alone.
		TraceError("[yukleme] dis yukleme (ic ice sayilmadan) %.0f ms", s.dTotalResourceMs - s.dTotalAtReport);
		TraceError("[yukleme] paralel doku: kuyruga %u, kare basinda hazir %u, erisimde hazir %u, ana thread yukledi %u, beklendi %u (ana thread yukleme+bekleme %.0f ms), doku olusturma %.0f ms, bekleyen %u",
			queued, readyAtFrame, readyOnAccess, mainLoaded, waited, W, C, pending);

		// The busiest ten types are printed; the stable sort keeps types with equal times in the
		// order they were first seen.
		std::vector<STypeRow> types = s.kTypes;
		std::stable_sort(types.begin(), types.end(), [](const STypeRow& a, const STypeRow& b) {
			return a.dPackMs + a.dDecodeMs > b.dPackMs + b.dDecodeMs;
		});
		for (size_t i = 0; i < types.size() && i < 10; ++i)
			TraceError("[yukleme]   %-6s %5u dosya, paket %6.1f ms, cozumleme %6.1f ms", types[i].szType, types[i].dwCount, types[i].dPackMs, types[i].dDecodeMs);

		std::vector<SSlowRow> slow = s.kSlowest;
		std::stable_sort(slow.begin(), slow.end(), [](const SSlowRow& a, const SSlowRow& b) { return a.dMs > b.dMs; });
		for (size_t i = 0; i < slow.size(); ++i)
			TraceError("[yukleme]   en yavas %u: %.1f ms %s", static_cast<unsigned>(i + 1), slow[i].dMs, slow[i].strName.c_str());

		for (const SDetailRow& r : s.kDetails)
			TraceError("[yukleme]   ayrinti %-28s %7.1f ms, sayi %llu", r.strName.c_str(), r.dMs, static_cast<unsigned long long>(r.qwCount));
	}
	// Runs for quiet intervals too, so the next report starts from this point whether or not
	// anything was printed.
	s.dTotalAtReport = s.dTotalResourceMs;
	s.kTypes.clear();
	s.kSlowest.clear();
	s.kDetails.clear();
}

void InstallLoadTimingSink()
{
	SetLoadTimingSink(&c_kSink);
}

void ResetLoadStatistics()
{
	// Also returns the switch to unread and the nesting depth to 0, so the setting is looked up
	// again at the next query made with the profiler on.
	Stats() = SStatistics{};
}
