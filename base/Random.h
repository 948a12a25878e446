#pragma once
// The Park-Miller minimal-standard generator (multiplier 16807, modulus 2^31 - 1), shared by the
// whole client. Each step is one atomic update of the shared state, so the effect workers may
// draw numbers while the main thread does.
#include <cstdint>

int32_t  ParkMillerRandom();							// the next state, 1..2147483647
void     SetRandomSeed(int32_t iSeed);					// the state becomes the seed (1 until seeded)
// dwLow + (ParkMillerRandom() mod (dwHigh - dwLow + 1)) in unsigned 32-bit arithmetic; the caller
// passes dwLow <= dwHigh and a span below 2^32.
uint32_t RandomRange(uint32_t dwLow, uint32_t dwHigh);
// A value from fLow up to fHigh: ParkMillerRandom() x 2^-31 x (fHigh - fLow) + fLow.
float    RandomFloatRange(float fLow, float fHigh);
