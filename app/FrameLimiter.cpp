/*
 * Paces the frame loop against a due time, on the wall clock or on a fixed step taken from
 * environment switches. AdvanceExpectedTime moves the due time on, ApplyLateFrameRule compares it
 * with the clock, and the skip flag it leaves steers both ShouldDraw and the sleep in EndFrame.
 * EndRender and EndFrame fill the counters that BeginFrame publishes and clears when a statistics
 * window is over. Time differences are unsigned or go through TimeDiff, so the 32-bit clock may
 * wrap between two readings.
 */
#include "app/FrameLimiter.h"

#include "base/Profiler.h"
#include "base/Timer.h"
#include "platform/Env.h"
#include "platform/FrameLockstep.h"
#include "platform/Time.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>

namespace
{
	// Signed distance from b to a on the wrapping millisecond clock.
	int32_t TimeDiff(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }
}

uint32_t CSystemFrameClock::Now() { return ElapsedMSec(); }

void CSystemFrameClock::Sleep(uint32_t dwMilliseconds)
{
	if (platform::GetFixedFrameStep() == 0)
		platform::SleepMs(dwMilliseconds);
}

uint32_t ParseFixedFrameStep(const char* c_szValue, bool* pbValid)
{
	*pbValid = false;
	if (!c_szValue || !*c_szValue)
		return 0;
	uint32_t dwValue = 0;
	for (const char* p = c_szValue; *p; ++p)
	{
		if (*p < '0' || *p > '9')
			return 0;
		dwValue = dwValue * 10 + uint32_t(*p - '0');
		// Testing after each digit keeps the value at 16 or less before the next multiplication,
		// so a long row of digits can't overflow: "160" is refused as soon as it reaches 160.
		if (dwValue > FIXED_FRAME_MS_MAX)
			return 0;
	}
	// "0" and "000" pass the digit test, but a step of 0 stands for the wall clock, so they are
	// refused here.
	if (dwValue == 0)
		return 0;
	*pbValid = true;
	return dwValue;
}

uint32_t ApplyFixedFrameSwitch()
{
	std::string strValue;
	if (!platform::GetEnv("K4_FIXED_FRAME_MS", strValue))
		return 0;
	bool bValid = false;
	const uint32_t c_dwStep = ParseFixedFrameStep(strValue.c_str(), &bValid);
	if (!bValid)
	{
		std::fprintf(stderr, "SYSERR: K4_FIXED_FRAME_MS=%.32s is not a step of 1 to %d ms; the wall clock stays\n", strValue.c_str(),
		             int(FIXED_FRAME_MS_MAX));
		return 0;
	}
	platform::SetFixedFrameStep(c_dwStep);
	// K4_FIXED_FRAME_PACE: the wall-clock milliseconds a frame lasts at the least (1 to 1000).
	uint32_t dwPace = 0;
	if (platform::GetEnv("K4_FIXED_FRAME_PACE", strValue))
	{
		// A bad pace prints no line, unlike a bad step: text that doesn't start with a number
		// gives 0, and 1500 is put back to 0.
		dwPace = uint32_t(std::strtoul(strValue.c_str(), nullptr, 10));
		if (dwPace > 1000)
			dwPace = 0;
	}
	platform::SetFixedFramePace(dwPace);
	// Comes after SetFixedFrameStep, because the lockstep switch returns false at once while the
	// step is still 0.
	ApplyFrameLockstepSwitch();
	return c_dwStep;
}

bool ApplyFrameLockstepSwitch()
{
	// K4_FRAME_LOCKSTEP: the local socket of the test server whose answers follow these frames;
	// K4_FRAME_LOCKSTEP_WAIT_MS: how long a frame waits for its answer on the wall clock.
	std::string strValue;
	if (platform::GetFixedFrameStep() == 0 || !platform::GetEnv("K4_FRAME_LOCKSTEP", strValue) || strValue.empty())
		return false;
	uint32_t    dwWaitMs = platform::FRAME_LOCKSTEP_WAIT_DEFAULT_MS;
	std::string strWait;
	if (platform::GetEnv("K4_FRAME_LOCKSTEP_WAIT_MS", strWait))
	{
		char*               pszEnd = nullptr;
		const unsigned long c_ulWait = std::strtoul(strWait.c_str(), &pszEnd, 10);
		if (!strWait.empty() && *pszEnd == '\0' && c_ulWait >= 1 && c_ulWait <= FRAME_LOCKSTEP_WAIT_MAX_MS)
			dwWaitMs = uint32_t(c_ulWait);
		else
			std::fprintf(stderr, "SYSERR: K4_FRAME_LOCKSTEP_WAIT_MS=%.40s is not 1 to %u; a frame waits %u ms for its answer\n",
			             strWait.c_str(), unsigned(FRAME_LOCKSTEP_WAIT_MAX_MS), unsigned(dwWaitMs));
	}
	std::string strWhy;
	if (platform::ConnectFrameLockstep(strValue, dwWaitMs, &strWhy))
		return true;
	std::fprintf(stderr, "SYSERR: K4_FRAME_LOCKSTEP=%.200s: %s; the frames run free\n", strValue.c_str(), strWhy.c_str());
	return false;
}

CFrameLimiter::CFrameLimiter(IFrameClock& rkClock)
	: m_rkClock(rkClock)
	, m_fnLineSink([](const char* c_szLine) { std::fputs(c_szLine, stdout); std::fflush(stdout); })
{
}

void CFrameLimiter::BeginFrame()
{
	m_dwFrameStart = m_rkClock.Now();
	// The first frame sets the due time to now; starting from 0, the clock's whole reading would
	// count as lag.
	if (!m_bStarted)
	{
		m_bStarted       = true;
		m_dwWindowStart  = m_dwFrameStart;
		m_dwExpectedTime = m_dwFrameStart;
	}
	const uint32_t c_dwNow = m_rkClock.Now();
	if (c_dwNow - m_dwWindowStart > STATISTICS_WINDOW_MS)
	{
		m_dwUpdateRate      = m_dwFramesProcessed;
		m_dwRenderRate      = m_dwFramesDrawn;
		m_dwLoad            = m_dwBusyMs;
		// The divisor is at least 1, since a window in which each frame was late or the window
		// minimised has no drawn frames.
		m_dwFaceCount       = m_dwPrimitiveSum / std::max<uint32_t>(m_dwFramesDrawn, 1);
		m_dwWindowStart     = c_dwNow;
		m_dwFramesProcessed = 0;
		m_dwFramesDrawn     = 0;
		m_dwPrimitiveSum    = 0;
		m_dwBusyMs          = 0;
	}
}

void CFrameLimiter::AdvanceExpectedTime(uint32_t dwStepMs)
{
	m_dwExpectedTime += dwStepMs;
}

void CFrameLimiter::MarkUpdateStart() { m_dwUpdateStart = m_rkClock.Now(); }
void CFrameLimiter::MarkUpdateEnd()   { m_dwUpdateTime  = m_rkClock.Now() - m_dwUpdateStart; }

uint32_t CFrameLimiter::ApplyLateFrameRule(uint32_t dwStepMs)
{
	const uint32_t c_dwNow = m_rkClock.Now();
	m_bSkipFrame = false;
	// The signed distance: the comparison keeps working when the clock wraps.
	const int32_t c_iLag = TimeDiff(c_dwNow, m_dwExpectedTime);
	if (c_iLag <= 0)
		return 0;
	m_bSkipFrame = true;
	// A lag of 1 to 499 ms costs only the picture: the due time stays, so the following frames run
	// without sleeping until they have caught up.
	if (c_iLag < LAG_FORGIVE_MS)
		return 0;
	// Whole steps of the lag (single precision, as the timer counts); a zero step forgives the lag itself.
	uint32_t dwAdjustment = static_cast<uint32_t>(c_iLag);
	if (dwStepMs != 0)
		dwAdjustment = static_cast<uint32_t>(static_cast<float>(c_iLag) / static_cast<float>(dwStepMs) * static_cast<float>(dwStepMs));
	// The caller must move game time by the returned amount too, or the two drift apart. The skip
	// flag stays set, so the frame that forgives its lag is not drawn either.
	m_dwExpectedTime += dwAdjustment;
	if (m_fnLineSink)
	{
		char szLine[64];
		std::snprintf(szLine, sizeof(szLine), "FrameSkip \xEB\xB3\xB4\xEC\xA0\x95 %u\n", dwAdjustment);	// "correction"
		m_fnLineSink(szLine);
	}
	return dwAdjustment;
}

int CFrameLimiter::GetRenderDivisor(const SRenderSettings& c_rkSettings, bool bActive)
{
	int iDivisor = (c_rkSettings.iFps30 != 0 || c_rkSettings.iLowPowerActive != 0) ? 2 : 1;
	if (!bActive)
	{
		const int c_iMinimum = c_rkSettings.iBgFps >= 2 ? 4 : c_rkSettings.iBgFps == 1 ? 2 : 1;
		// The larger divisor wins, they don't multiply: FPS30 with an inactive window and BG_FPS 1
		// gives 2, not 4.
		iDivisor = std::max(iDivisor, c_iMinimum);
	}
	return iDivisor;
}

bool CFrameLimiter::ShouldDraw(int iDivisor, bool bMinimized)
{
	bool bDivisorSkip = false;
	if (iDivisor > 1 && !bMinimized)
	{
		// With a divisor of 4 the counts 4, 8 and 12 are drawn. Late frames count as well, so one
		// that falls on such a turn uses it up.
		++m_dwDivisorCounter;
		bDivisorSkip = m_dwDivisorCounter % static_cast<uint32_t>(iDivisor) != 0;
	}
	return !m_bSkipFrame && !bDivisorSkip;
}

bool CFrameLimiter::BeginRender(bool bActive, bool bMinimized)
{
	m_dwRenderStart = m_rkClock.Now();
	// Each inactive frame renews the hold, so sampling resumes only after the window has been
	// active for longer than the hold.
	if (!bActive)
		SkipRenderTimeSampling(INACTIVE_SAMPLE_HOLD_MS);
	if (bMinimized)
	{
		SkipRenderTimeSampling(INACTIVE_SAMPLE_HOLD_MS);
		return false;
	}
	return true;
}

void CFrameLimiter::EndRender(uint32_t dwPrimitives)
{
	const uint32_t c_dwNow = m_rkClock.Now();
	m_dwLastRenderTime = c_dwNow - m_dwRenderStart;

	if (!m_bRenderWindowStarted)
	{
		m_bRenderWindowStarted = true;
		m_dwRenderWindowStart  = m_dwRenderStart;
	}
	m_dwRenderMsSum += m_dwLastRenderTime;
	++m_dwRenderCount;
	if (c_dwNow - m_dwRenderWindowStart > STATISTICS_WINDOW_MS)
	{
		// The count was raised just above, so it is at least 1 here.
		m_fRenderTime         = static_cast<float>(static_cast<double>(m_dwRenderMsSum) / static_cast<double>(m_dwRenderCount));
		m_dwRenderWindowStart = c_dwNow;
		m_dwRenderMsSum       = 0;
		m_dwRenderCount       = 0;
	}

	m_dwPrimitiveSum += dwPrimitives;
	if (dwPrimitives > HEAVY_FRAME_PRIMITIVES)
	{
		if (TimeDiff(c_dwNow, m_dwSampleHoldUntil) > 0)
		{
			const float c_fSample = static_cast<float>(m_dwLastRenderTime);
			float fSmoothed = m_fSmoothedRenderTime;
			if (c_fSample > fSmoothed)
			{
				// The weight is a percentage that grows with the jump. From 20 a sample of 80
				// weighs 60 / 30 = 2, giving (2 * 85 + 98 * 20) / 100 = 21.3; a sample of 25
				// weighs the minimum 0.5 and gives 20.05.
				const float c_fWeight = std::max(0.5f, (c_fSample - fSmoothed) / 30.0f);
				fSmoothed = (c_fWeight * (c_fSample + 5.0f) + (100.0f - c_fWeight) * fSmoothed) / 100.0f;
			}
			else
				fSmoothed = (0.5f * c_fSample + 99.5f * fSmoothed) / 100.0f;
			m_fSmoothedRenderTime = std::min(fSmoothed, static_cast<float>(SMOOTHED_RENDER_TIME_MAX));
			// Runs after the window average above, so on a sampled heavy frame the smoothed value
			// replaces it.
			m_fRenderTime         = m_fSmoothedRenderTime;
		}
		m_dwHeavyPrimitives += dwPrimitives;
		m_dwHeavyMs         += m_dwLastRenderTime;
		// These sums are not cleared with the windows, so the speed averages over the heavy frames
		// so far, in whole primitives per millisecond. Heavy frames that all took 0 ms must not
		// divide.
		if (m_dwHeavyMs != 0)
			m_fFaceSpeed = static_cast<float>(m_dwHeavyPrimitives / m_dwHeavyMs);
	}

	++m_dwFramesDrawn;
	if (m_dwStartupFrames < STARTUP_FRAME_COUNT)
	{
		++m_dwStartupFrames;
		// The counter stops at the limit, so this equality holds for one frame only.
		if (m_dwStartupFrames == STARTUP_FRAME_COUNT && m_fnStartupDone)
			m_fnStartupDone();
	}
}

void CFrameLimiter::EndFrame()
{
	const int32_t c_iRemain = TimeDiff(m_dwExpectedTime, m_rkClock.Now());
	if (c_iRemain >= 1 && !m_bSkipFrame)
	{
		// Takes the planned sleep out in advance, as the whole frame is added below. A frame begun
		// at 100, due at 116 and finished at 106 subtracts 10 and adds 16, leaving 6 ms of work.
		// The sum may pass below zero in between; unsigned arithmetic brings it back.
		m_dwBusyMs -= static_cast<uint32_t>(c_iRemain);
		ProfileScope kZone("FrameLimiter::Sleep");
		m_rkClock.Sleep(static_cast<uint32_t>(c_iRemain));
	}
	++m_dwFramesProcessed;
	m_dwBusyMs += m_rkClock.Now() - m_dwFrameStart;
}

void CFrameLimiter::SkipRenderTimeSampling(uint32_t dwMilliseconds)
{
	// A new call replaces the earlier hold, even with one that ends sooner.
	m_dwSampleHoldUntil = m_rkClock.Now() + dwMilliseconds;
}
