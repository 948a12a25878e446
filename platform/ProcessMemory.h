#pragma once
// What the process holds in memory, for the render bridge's measurement dump: the kernel's
// counters (/proc/self/status), the address space by kind (/proc/self/maps) and the C heap
// (mallinfo2). Read only when a dump is written.
#include <cstddef>
#include <cstdint>

namespace platform
{
	enum { LARGEST_PRIVATE_BLOCKS = 16 };

	struct SProcessMemory
	{
		uint64_t qwPrivateBytes;		// resident anonymous memory and its swapped part
		uint64_t qwWorkingSet;			// resident set
		uint64_t qwImageBytes;			// mapped executable files (programs and libraries)
		uint64_t qwMappedBytes;			// other file mappings
		uint64_t qwPrivateRegionBytes;	// anonymous mappings (heaps, stacks, arenas)
		uint32_t uPrivateBlocks;
		uint32_t uLargestCount;
		uint64_t aqwLargestPrivate[LARGEST_PRIVATE_BLOCKS];	// largest first
		uint32_t uHeaps;				// the C heap counts as one
		uint64_t qwHeapAllocated, qwHeapCommitted;
	};

	bool ReadProcessMemory(SProcessMemory* pkOut);	// false when the kernel's files cannot be read

	// The parsers of the two files, over exactly the bytes read; lines that do not parse are skipped.
	void ParseProcessStatus(const char* c_pcText, size_t uSize, SProcessMemory* pkOut);
	void ParseProcessMaps(const char* c_pcText, size_t uSize, SProcessMemory* pkOut);
}
