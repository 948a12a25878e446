#pragma once
// Turns a loopback exchange until a condition holds: each turn runs the client's step and then the
// server's pump. False after a million turns or 5 seconds, whichever comes first.
#include "platform/Time.h"

#include <functional>

namespace k4test
{
	inline bool PumpUntil(const std::function<void()>& c_rfnTurn, const std::function<bool()>& c_rfnDone)
	{
		const uint32_t dwStart = platform::TimeGetTime();
		for (int i = 0; i < 1000000 && platform::TimeGetTime() - dwStart < 5000; ++i)
		{
			c_rfnTurn();
			if (c_rfnDone())
				return true;
		}
		return false;
	}
}
