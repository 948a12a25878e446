#pragma once
// The key of a pair of ids (two characters in a duel or a PvP fight, two guilds at war): the
// ids ordered smaller first as eight little-endian bytes, folded with h = (h * 16777619) ^ byte
// from h = 0 in 32-bit arithmetic. The order of the arguments does not matter.
#include <cstdint>

uint32_t HashPairKey(uint32_t dwFirstID, uint32_t dwSecondID);
