/*
 * Keeps time as wrapping 32-bit milliseconds counted from a base that the CTimer constructor sets.
 * CTimer follows that clock or, after SetFixedStep, counts its own steps, which Advance adds.
 * Server time is the last value given to SetServerTime plus the local time counted since; the
 * frame getters read a sample that moves only when UpdateFrameMillisecond is called.
 */
#include "base/Timer.h"
#include "platform/Time.h"

#include <atomic>

namespace
{
	std::atomic<uint32_t> s_dwTimerBase{0};
	uint32_t              s_dwServerTime   = 0;
	uint32_t              s_dwServerSync   = 0;
	uint32_t              s_dwFrameSample  = 0;
}

uint32_t ELTimer_GetMSec()
{
	return platform::TimeGetTime();
}

void SetTimerBase()
{
	s_dwTimerBase.store(platform::TimeGetTime(), std::memory_order_relaxed);
}

uint32_t ElapsedMSec()
{
	// Unsigned subtraction stays right across a wrap of the system clock: base 0xFFFFFFF0 and now
	// 0x10 give 32.
	return platform::TimeGetTime() - s_dwTimerBase.load(std::memory_order_relaxed);
}

void UpdateFrameMillisecond()
{
	s_dwFrameSample = ElapsedMSec();
}

uint32_t GetFrameMillisecond()
{
	return s_dwFrameSample;
}

void SetServerTime(uint32_t dwServerTime)
{
	if (dwServerTime == 0)
		return;
	s_dwServerTime = dwServerTime;
	s_dwServerSync = CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : ElapsedMSec();
}

uint32_t GetServerMillisecond()
{
	uint32_t now = CTimer::IsInstance() ? CTimer::Instance().GetMilliseconds() : ElapsedMSec();
	// With server time 5000 set at local 200, a local 260 gives 5060.
	return s_dwServerTime + now - s_dwServerSync;
}

uint32_t GetServerFrameMillisecond()
{
	return s_dwFrameSample + s_dwServerTime - s_dwServerSync;
}

uint32_t CTimer::ms_dwGeneration = 0;

CTimer::CTimer()
{
	SetTimerBase();
	++ms_dwGeneration;
}

void CTimer::Advance()
{
	if (m_bUseRealTime)
	{
		uint32_t now = ElapsedMSec();
		// Zero marks a clock not yet advanced, so the first frame elapses 0 ms, not the time since
		// the base.
		if (m_dwCurrentTime == 0)
			m_dwCurrentTime = now;
		m_dwElapsedTime = now - m_dwCurrentTime;
		m_dwCurrentTime = now;
		return;
	}
	++m_index;
	// The index runs -1, 0, -1, 0: odd adds 17 ms and even 16, so two steps make 33 ms.
	if (m_index == 1)
		m_index = -1;
	m_dwCurrentTime += 16 + (m_index & 1);
	m_fCurrentTime = static_cast<float>(m_dwCurrentTime) / 1000.0f;
}

void CTimer::SetFixedStep()
{
	m_bUseRealTime = false;
}

void CTimer::ResetTime()
{
	m_dwCurrentTime = 0;
	++ms_dwGeneration;
}

void CTimer::AdjustTime(uint32_t dwMilliseconds)
{
	m_dwCurrentTime += dwMilliseconds;
}

uint32_t CTimer::GetMilliseconds() const
{
	return m_bUseRealTime ? ElapsedMSec() : m_dwCurrentTime;
}

float CTimer::GetSeconds() const
{
	return m_bUseRealTime ? static_cast<float>(ElapsedMSec()) / 1000.0f : m_fCurrentTime;
}

uint32_t CTimer::GetElapsedMillisecond() const
{
	return m_bUseRealTime ? m_dwElapsedTime : 16u + static_cast<uint32_t>(m_index & 1);
}

float CTimer::GetElapsedSecond() const
{
	return static_cast<float>(GetElapsedMillisecond()) / 1000.0f;
}
