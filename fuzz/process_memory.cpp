// The kernel's memory files as the measurement dump reads them (status and maps), over arbitrary
// bytes: never a read past the input, the largest-block list stays sorted and bounded.
#include "platform/ProcessMemory.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pbyData, size_t uSize)
{
	// An exact copy: the sanitizer sees a read one past the input.
	std::vector<char> vec(pbyData, pbyData + uSize);
	platform::SProcessMemory k{};
	platform::ParseProcessStatus(vec.data(), vec.size(), &k);
	platform::ParseProcessMaps(vec.data(), vec.size(), &k);
	if (k.uLargestCount > platform::LARGEST_PRIVATE_BLOCKS)
		std::abort();
	for (uint32_t i = 1; i < k.uLargestCount; ++i)
		if (k.aqwLargestPrivate[i] > k.aqwLargestPrivate[i - 1])
			std::abort();
	return 0;
}
