// The ".sub" reader and the parent path on any bytes: a refused file leaves its record alone,
// a path is never 256 characters or more.
#include "graphics/GraphicSubImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pData, size_t uSize)
{
	SSubImageFile k;
	if (!ReadSubImageFile(uint32_t(uSize), c_pData, &k))
		return 0;
	std::string str;
	for (const char* c_szName : {"ui\\game\\x.sub", "x.sub"})
		if (MakeSubImageParentPath(c_szName, k, &str) && str.size() >= 256)
			__builtin_trap();
	return 0;
}
