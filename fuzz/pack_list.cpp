// The pack list "pack/Index": first line, prefix and archive lines. The folder named holds no
// archive, so every listed name goes through the name checks and the mount attempt only.
#include "base/UldaPackManager.h"

#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbyData, size_t uSize)
{
	if (uSize > 1 << 16)
		return 0;
	uint8_t* pbyCopy = new uint8_t[uSize ? uSize : 1];	// exact size, so over-reads are caught
	if (uSize)
		std::memcpy(pbyCopy, c_pbyData, uSize);
	{
		CUldaPackManager kManager;
		ReadPackIndexText("k4fuzz-no-such-folder", pbyCopy, uint32_t(uSize));
	}
	delete[] pbyCopy;
	return 0;
}
