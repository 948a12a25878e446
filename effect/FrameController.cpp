/*
 * Turns elapsed time into frame steps: Update takes the time off m_fLeftTime and moves on one
 * frame at a time until the timer is no longer negative, the animation ends or the step limit is
 * reached.
 */
#include "effect/FrameController.h"

void CFrameController::Initialize()
{
	m_isActive   = 1;
	m_dwcurFrame = 0;
	m_fLeftTime  = 0.0f;
}

void CFrameController::SetFrameTime(float fTime)
{
	m_fFrameTime = fTime;
	m_fLeftTime  = fTime;
}

bool CFrameController::IsActive(uint32_t dwReferenceFrame) const
{
	if (dwReferenceFrame < m_dwStartFrame)
		return false;
	return m_isActive != 0;
}

void CFrameController::Update(float fElapsedTime)
{
	m_fLeftTime -= fElapsedTime;
	if (!(m_fLeftTime < 0.0f))
		return;

	bool bEnded = false;
	for (int i = 0; i < MAX_STEPS_PER_UPDATE && !bEnded; ++i)
	{
		++m_dwcurFrame;
		// A frame time of 0 or less adds nothing: the step limit bounds such a call.
		if (m_fFrameTime > 0.0f)
			m_fLeftTime += m_fFrameTime;
		if (m_dwcurFrame >= m_dwMaxFrame)
		{
			if (!m_isLoop)
				bEnded = true;
			else
			{
				// A count of 1 reaches 0 and ends; a count of 0 becomes -1, is put back to 0 and
				// so loops for ever.
				--m_iLoopCount;
				if (m_iLoopCount == 0)
					bEnded = true;
				else
				{
					if (m_iLoopCount < 0)
						m_iLoopCount = 0;
					m_dwcurFrame = 0;
				}
			}
		}
		if (!(m_fLeftTime < 0.0f))
			break;
	}
	if (bEnded)
	{
		// With the count at 1, a looping controller restarted by Initialize alone plays one cycle.
		m_iLoopCount = 1;
		m_isActive   = 0;
		m_dwcurFrame = 0;
	}
}
