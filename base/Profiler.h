#pragma once
// The engine's profiler accumulation. Zones are named by static texts and matched by address;
// they are recorded only on a thread whose own flag and the process flag are both on (the
// render bridge turns both on, on the main thread, once it has started).
#include <cstdint>

uint64_t ProfileNow();						// high-resolution counter ticks
uint64_t ProfileTicksPerSecond();
bool     IsProfilerOn();					// for the calling thread
void     SetProfilerEnabled(bool bProcess, bool bThisThread);
void     SetSlowFrameThresholdMs(int iMs);	// the K4_SLOW_FRAME_MS value, read by the bridge
int      GetSlowFrameThresholdMs();

// The calling thread's character deform context, beside its profiler flag: set by the character
// worker pool around each character, read by the model code. A new thread starts with all clear.
struct SThreadDeformContext
{
	bool bSkipRepeat    = false;	// posed or deformed instances are not done again
	int  iDeformMode    = 0;		// 0 all, 1 pose only, 2 vertices only
	bool bDeferred      = false;	// a level-of-detail switch is only flagged, not made
	bool bSwitchPending = false;
	bool bSkinAhead     = false;	// a pose-only pass also skins CPU-skinned meshes into the instance's own copy
};
SThreadDeformContext& GetThreadDeformContext();

// Adds the ticks and one call to the zone's row (at most 256 rows; a new name in a full table
// is dropped); also to the slow-frame table while the threshold is above 0.
void ProfAccumulateStep(const char* c_szZone, uint64_t qwTicks);
void AddSlowFrameStep(const char* c_szZone, uint64_t qwTicks);

struct SProfileRow
{
	const char* c_szName;
	uint64_t    qwTicks;
	uint32_t    dwCalls;
};
enum { PROFILE_TABLE_ROWS = 256 };

// Readers (the bridge's frame end): the rows in insertion order, then emptied by Clear.
uint32_t           GetProfileZoneCount();
const SProfileRow* GetProfileZones();
void               ClearProfileZones();
uint32_t           GetSlowFrameStepCount();
const SProfileRow* GetSlowFrameSteps();
void               ClearSlowFrameSteps();

// Times one zone: records nothing unless the profiler is on for this thread at construction.
class ProfileScope
{
public:
	explicit ProfileScope(const char* c_szZone)
		: m_c_szZone(IsProfilerOn() ? c_szZone : nullptr), m_qwStart(m_c_szZone ? ProfileNow() : 0) {}
	~ProfileScope() { End(); }

	void End()
	{
		if (!m_c_szZone)
			return;
		ProfAccumulateStep(m_c_szZone, ProfileNow() - m_qwStart);
		m_c_szZone = nullptr;
	}

	ProfileScope(const ProfileScope&)            = delete;
	ProfileScope& operator=(const ProfileScope&) = delete;

private:
	const char* m_c_szZone;
	uint64_t    m_qwStart;
};
