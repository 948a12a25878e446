#pragma once
// Counts animation frames over time: a frame time, a frame count, looping with a loop count, and
// a start frame that keeps the controller idle until a reference controller reaches it.
#include <cstdint>

class CFrameController
{
public:
	enum { MAX_STEPS_PER_UPDATE = 20 };	// a longer step leaves the timer negative for the next call

	CFrameController() = default;
	virtual ~CFrameController() = default;

	void Initialize();							// active, frame 0, timer 0; the settings stay
	void Update(float fElapsedTime);

	void SetFrameTime(float fTime);				// also the time left of the current frame
	void SetLoopFlag(bool bFlag)           { m_isLoop = bFlag ? 1 : 0; }
	void SetMaxFrame(uint32_t dwMaxFrame)  { m_dwMaxFrame = dwMaxFrame; }
	void SetLoopCount(int32_t iLoopCount)  { m_iLoopCount = iLoopCount; }
	void SetStartFrame(uint32_t dwFrame)   { m_dwStartFrame = dwFrame; }

	bool     IsActive(uint32_t dwReferenceFrame = 0) const;	// false before the start frame
	uint8_t  GetCurrentFrame() const { return uint8_t(m_dwcurFrame); }
	float    GetTimer() const        { return m_fLeftTime; }

private:
	int32_t  m_isActive     = 1;
	uint32_t m_dwcurFrame   = 0;
	float    m_fLeftTime    = 0.0f;
	int32_t  m_iLoopCount   = 0;
	int32_t  m_isLoop       = 0;
	uint32_t m_dwMaxFrame   = 0;
	float    m_fFrameTime   = 0.0f;
	uint32_t m_dwStartFrame = 0;
};
