// Compressed-object blocks, plain and enciphered (under a fixed test key, so that mutated
// blocks can pass the key check).
#include "base/LZObject.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	static CLZO s_kLZO;
	static const uint32_t c_adwKey[4] = {0x01020304u, 0x05060708u, 0x090A0B0Cu, 0x0D0E0F10u};
	// An exact-size copy, so that any read past the block is caught.
	uint8_t* pbyBlock = new uint8_t[uSize ? uSize : 1];
	if (uSize)
		std::memcpy(pbyBlock, c_pbyData, uSize);
	LZObject kObject;
	if (s_kLZO.Decompress(kObject, pbyBlock, uSize, c_adwKey) && kObject.GetSize() != kObject.GetBufferSize())
		__builtin_trap();
	delete[] pbyBlock;
	return 0;
}
