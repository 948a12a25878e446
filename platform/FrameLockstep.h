#pragma once
// The frame lockstep, a test switch for a client on the fixed frame clock and the test server it
// talks to. The test names a local socket in K4_FRAME_LOCKSTEP; the test server listens there and
// the client connects at start-up. At each frame the client sends its frame clock's time
// (4 bytes, little-endian) and waits, blocked in the kernel, until the server sends the same
// 4 bytes back: by then the server has taken what the client sent before that frame and sent what
// is due by that time, so each frame's network step reads the same packets in every run, however
// busy the machine. Without the variable, nothing of this runs.
#include <cstdint>
#include <string>

namespace platform
{
	enum { FRAME_LOCKSTEP_MESSAGE_BYTES = 4 };

	// Connects to the server's socket at the path; false (and frames run free) when nothing listens.
	bool ConnectFrameLockstep(const std::string& c_strPath);
	bool IsFrameLockstepOn();
	// The client's side of one frame (AdvanceFixedFrameClock calls it): sends the time and waits
	// for its answer. When the server closed the socket the lockstep ends and frames run free.
	void StepFrameLockstep(uint32_t dwNowMs);
	void CloseFrameLockstep();

	void     EncodeFrameLockstepTime(uint32_t dwNowMs, uint8_t (&abyOut)[FRAME_LOCKSTEP_MESSAGE_BYTES]);
	uint32_t DecodeFrameLockstepTime(const uint8_t* c_pbyIn);
}
