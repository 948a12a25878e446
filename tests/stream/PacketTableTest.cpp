// The game stream's packet tables against the framing's size map, both ways: each row's size is
// the map's entry for its header, a row without a size has no entry and no handler (a handler
// the framing cannot size would close the stream on its first packet), and every entry of the
// map is the size of some row.
#include "stream/PacketTable.h"
#include "stream/PythonNetworkStream.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

TEST(PacketTable, EveryRowHasItsSizeInTheMapAndEveryEntryARow)
{
	const CMainPacketHeaderMap& c_rkMap = GetMainPacketHeaderMap();
	std::vector<bool> kSized(256, false);
	size_t uRows = 0;
	for (int iPhase = 0; iPhase < PACKET_PHASE_NUM; ++iPhase)
	{
		const CPacketTable& c_rkTable = CPythonNetworkStream::GetPacketTable(EPacketPhase(iPhase));
		std::set<int> kSeen;
		for (const SPacketRow& c_rkRow : c_rkTable)
		{
			++uRows;
			const std::string c_strRow = std::string(c_rkTable.GetPhaseName()) + " row " + std::to_string(c_rkRow.byHeader) + " " +
			                             (c_rkRow.c_szName ? c_rkRow.c_szName : "(no name)");
			SCOPED_TRACE(c_strRow);
			EXPECT_TRUE(kSeen.insert(c_rkRow.byHeader).second) << "one row per header and phase";
			EXPECT_EQ(c_rkTable.Find(c_rkRow.byHeader), &c_rkRow);
			SPacketHeaderEntry kEntry;
			const bool c_bMapped = c_rkMap.Get(c_rkRow.byHeader, kEntry);
			if (c_rkRow.kSize.eKind == PACKET_SIZE_NONE)
			{
				EXPECT_FALSE(c_bMapped) << "another phase's row sizes this header";
				EXPECT_EQ(c_rkRow.pfnRecv, nullptr) << "a handler without a size: the framing closes the stream on its first packet";
				continue;
			}
			kSized[c_rkRow.byHeader] = true;
			ASSERT_TRUE(c_bMapped);
			EXPECT_EQ(kEntry.dwSize, c_rkRow.kSize.dwSize) << "the size map holds another size";
			EXPECT_EQ(kEntry.isDynamic, c_rkRow.kSize.eKind == PACKET_SIZE_DYNAMIC);
		}
		// A header of no row is no header of the phase.
		for (int iHeader = 0; iHeader < 256; ++iHeader)
		{
			if (!kSeen.count(iHeader))
			{
				EXPECT_EQ(c_rkTable.Find(uint8_t(iHeader)), nullptr) << c_rkTable.GetPhaseName() << " " << iHeader;
			}
		}
	}
	EXPECT_GT(uRows, 137u);
	for (int iHeader = 0; iHeader < 256; ++iHeader)
	{
		SPacketHeaderEntry kEntry;
		if (c_rkMap.Get(iHeader, kEntry))
		{
			EXPECT_TRUE(kSized[size_t(iHeader)]) << "header " << iHeader << " is in the size map without a row";
		}
	}
}
