// The dump's memory figures: the kernel's status and maps texts by kind, and the live process.
#include "platform/ProcessMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
	// Feeds both parsers fixed texts that fill one structure. The malformed lines must add nothing
	// and must not stop the good lines from being counted.
	TEST(ProcessMemory, StatusAndMapsAreCountedByKind)
	{
		const std::string c_strStatus = "Name:\tk4\nVmRSS:\t  2048 kB\nRssAnon:\t  1024 kB\nVmSwap:\t 512 kB\nVmBroken:\n";
		const std::string c_strMaps =
			"55d000000000-55d000100000 r-xp 00001000 08:01 1234                       /usr/bin/k4client\n"
			"55d000100000-55d000300000 r--p 00101000 08:01 1234                       /usr/bin/k4client\n"
			"7f0000000000-7f0000400000 rw-p 00000000 00:00 0                          [heap]\n"
			"7f0000400000-7f0000500000 rw-p 00000000 00:00 0 \n"
			"7f0000500000-7f0000600000 ---p 00000000 00:00 0 \n"
			"7f0000600000-7f0000500000 rw-p 00000000 00:00 0 \n"	// end below start: skipped
			"garbage line\n"
			"7f0000700000-7f0000800000 rw-p 00000000 00:00";			// cut off: skipped
		platform::SProcessMemory k{};
		platform::ParseProcessStatus(c_strStatus.data(), c_strStatus.size(), &k);
		platform::ParseProcessMaps(c_strMaps.data(), c_strMaps.size(), &k);
		EXPECT_EQ(k.qwWorkingSet, 2048u << 10);
		// RssAnon plus VmSwap: 1024 + 512 = 1536 kB, turned into bytes by the shift.
		EXPECT_EQ(k.qwPrivateBytes, 1536u << 10);
		// The executable mapping of the file counts as image; its read-only mapping of 0x200000
		// bytes counts as mapped.
		EXPECT_EQ(k.qwImageBytes, 0x100000u);
		EXPECT_EQ(k.qwMappedBytes, 0x200000u);
		// The heap's 0x400000 plus the writable anonymous 0x100000. The ---p block gives no access
		// and is left out.
		EXPECT_EQ(k.qwPrivateRegionBytes, 0x500000u);
		EXPECT_EQ(k.uPrivateBlocks, 2u);
		ASSERT_EQ(k.uLargestCount, 2u);
		EXPECT_EQ(k.aqwLargestPrivate[0], 0x400000u);
		EXPECT_EQ(k.aqwLargestPrivate[1], 0x100000u);
	}

	TEST(ProcessMemory, TheLargestSixteenBlocksAreKeptLargestFirst)
	{
		std::string strMaps;
		char szLine[96];
		// Block i starts at i * 16 MiB and is i pages long, so no two blocks touch. Sizes grow
		// with i: keeping the first sixteen would be wrong, as blocks 1 to 4 must drop out.
		for (int i = 1; i <= 20; ++i)
		{
			std::snprintf(szLine, sizeof(szLine), "%x-%x rw-p 00000000 00:00 0\n", i * 0x1000000, i * 0x1000000 + i * 0x1000);
			strMaps += szLine;
		}
		platform::SProcessMemory k{};
		platform::ParseProcessMaps(strMaps.data(), strMaps.size(), &k);
		// The count covers the dropped blocks too.
		EXPECT_EQ(k.uPrivateBlocks, 20u);
		ASSERT_EQ(k.uLargestCount, 16u);
		// Index 0 holds 20 pages and index 15 holds 5.
		for (uint32_t i = 0; i < 16; ++i)
			EXPECT_EQ(k.aqwLargestPrivate[i], uint64_t(20 - i) * 0x1000);
	}

	TEST(ProcessMemory, TheRunningProcessHasMemoryOfEachKind)
	{
		platform::SProcessMemory k{};
		ASSERT_TRUE(platform::ReadProcessMemory(&k));
		EXPECT_GT(k.qwWorkingSet, 0u);
		EXPECT_GT(k.qwImageBytes, 0u);
		EXPECT_GT(k.uPrivateBlocks, 0u);
		EXPECT_EQ(k.uHeaps, 1u);
		// Half leaves slack between the two figures of a live heap.
		EXPECT_GE(k.qwHeapCommitted, k.qwHeapAllocated / 2);
	}
}
