#pragma once
// The program clock, the frame timer with its fixed-step mode, and the server clock.
#include "base/Singleton.h"

#include <cstdint>

uint32_t ELTimer_GetMSec();			// the system's millisecond clock (wraps)
uint32_t ElapsedMSec();				// milliseconds since the timer base (wrapping arithmetic)
void     SetTimerBase();			// takes the timer base now; CTimer's constructor calls it
void     UpdateFrameMillisecond();	// samples ElapsedMSec for the current frame
uint32_t GetFrameMillisecond();
void     SetServerTime(uint32_t dwServerTime);	// 0 is ignored
uint32_t GetServerMillisecond();
uint32_t GetServerFrameMillisecond();

class CTimer : public CSingleton<CTimer>
{
public:
	CTimer();
	~CTimer() override = default;

	void     Advance();					// once per frame
	void     SetFixedStep();			// 17, 16, 17, 16 ms steps from now on
	void     ResetTime();				// current milliseconds back to 0
	void     AdjustTime(uint32_t dwMilliseconds);
	bool     IsRealTime() const { return m_bUseRealTime; }
	// Changes whenever a clock starts or is set back: a time kept from before names no moment of
	// the clock now running.
	static uint32_t GetGeneration() { return ms_dwGeneration; }

	uint32_t GetMilliseconds() const;
	float    GetSeconds() const;
	uint32_t GetElapsedMillisecond() const;
	float    GetElapsedSecond() const;

private:
	bool     m_bUseRealTime       = true;
	uint32_t m_dwCurrentTime      = 0;
	float    m_fCurrentTime       = 0.0f;
	uint32_t m_dwElapsedTime      = 0;
	int32_t  m_index              = 0;

	static uint32_t ms_dwGeneration;
};
