#pragma once
// The load statistics: where loading time went, reported per frame while load logging is on
// (the profiler on for the calling thread and the engine switch K4_LOAD_LOG non-zero). Main
// thread only.
#include <cstdint>

bool IsPackLoadLogEnabled();
// The K4_LOAD_LOG value, for the bridge and the tests; until it is set, the first query reads it
// from "bgfx.ini" (or the environment variable of the same name set to "1").
void SetPackLoadLogSwitch(int iValue);

// A resource load in progress (nested loads count once, in the outermost).
void   BeginResourceLoadTiming();
void   EndResourceLoadTiming(const char* c_szName, double dTotalMs, double dPackMs);
double GetTotalResourceLoadMs();

void AddResourceLoadStatistics(const char* c_szName, double dPackMs, double dDecodeMs);
void AddLoadDetail(const char* c_szName, double dMs, uint64_t qwCount);
void AddPackManagerReadStatistics(double dMs, uint64_t qwBytes);	// from the pack manager's reads

struct SPackStepStatistics
{
	double   adStepMs[7];		// map, page touch, digest, allocation, deciphering, decompression or copy, unmapping
	uint64_t qwStoredBytes;
	uint64_t qwUnpackedBytes;
	uint32_t dwEntries;
	uint32_t dwEnciphered;
	uint32_t dwCompressed;
};
void AddPackStepStatistics(const SPackStepStatistics& rkStep);	// from the pack reader

// The per-frame report (written with TraceError when the frame spent 30 ms or more loading),
// then the per-frame tables are emptied.
void WriteLoadStatistics();
void InstallLoadTimingSink();	// feeds CLoadTimingScope (base/Debug.h) into the details
void ResetLoadStatistics();		// every figure and the switch back to their start
