#include "app/ScriptRandom.h"

#include "base/Random.h"

#include <cstdint>
#include <utility>

namespace
{
	// Flipping the sign bit maps the signed order onto the unsigned one.
	uint32_t ToOrdered(int iValue)       { return static_cast<uint32_t>(iValue) ^ 0x80000000u; }
	int      FromOrdered(uint32_t dwValue) { return static_cast<int>(dwValue ^ 0x80000000u); }
}

int GetScriptRandom(int iMin, int iMax)
{
	if (iMax < iMin)
		std::swap(iMin, iMax);
	// RandomRange takes the span of the whole range (2^32, which wraps to 0) without dividing.
	return FromOrdered(RandomRange(ToOrdered(iMin), ToOrdered(iMax)));
}
