// The game phase's trade handlers over random framed packets: the shop, shop sign and exchange
// (38, 39, 42), the storage box and the mall (84 to 88, 122, 128, 129), the switchbot (171), the
// private-shop search, its shop list and the favourites (216 to 219, 232, 235) and the change-look
// window (228 to 231). Each chunk's first byte picks the header; a shop packet takes its 16-bit
// total size from the next two bytes (so whole starts with tabs fit), another dynamic packet its
// body length, and the 32-bit totals of 171 and 232 are the framed length or, by the chunk's
// bits, differ above it. The rest is the body, cut or zero-padded. The holders stay in range
// whatever the counts, sizes and slots.
#include "stream/PacketTable.h"
#include "stream/PythonNetworkStream.h"
#include "game/PythonPlayer.h"
#include "social/PythonExchange.h"
#include "social/PythonSafeBox.h"
#include "social/PythonShop.h"
#include "social/PythonSwitchbot.h"

#include <cstdint>
#include <vector>

namespace
{
	enum
	{
		SHOP_SIZE_MAX        = 4 + 5 + 4 * (32 + 1 + 40 * 104),
		DYNAMIC_BODY_MAX     = 10000,	// favourite counts up to 255 of 36 bytes fit
		HEADER_SHOP          = 38,
		HEADER_SWITCHBOT     = 171,
		HEADER_SHOP_LIST     = 232,
	};

	std::vector<uint8_t> BuildPackets(const uint8_t* c_pbData, size_t uSize)
	{
		static const uint8_t c_abyHeaders[] = {38, 39, 42, 84, 85, 86, 87, 88, 122, 128, 129, 171, 216, 217, 218, 219, 228, 229,
		                                       230, 231, 232, 235};
		static const CMainPacketHeaderMap s_kMap;
		std::vector<uint8_t> kOut;
		size_t uAt = 0;
		for (int iPacket = 0; iPacket < 32 && uAt + 3 <= uSize; ++iPacket)
		{
			const uint8_t c_byHeader = c_abyHeaders[c_pbData[uAt] % sizeof(c_abyHeaders)];
			const size_t  c_uParam   = size_t(c_pbData[uAt + 1]) | size_t(c_pbData[uAt + 2]) << 8;
			const uint8_t c_byBits   = c_pbData[uAt + 1];
			uAt += 3;
			SPacketHeaderEntry kEntry;
			if (!s_kMap.Get(c_byHeader, kEntry))
				continue;
			size_t uTotal = kEntry.dwSize;
			if (c_byHeader == HEADER_SHOP)
				uTotal = 4 + c_uParam % (SHOP_SIZE_MAX - 3);
			else if (kEntry.isDynamic)
				uTotal = kEntry.dwSize + c_uParam % DYNAMIC_BODY_MAX;
			size_t uHead = 1;
			kOut.push_back(c_byHeader);
			if (kEntry.isDynamic)
			{
				kOut.push_back(uint8_t(uTotal));
				kOut.push_back(uint8_t(uTotal >> 8));
				uHead = 3;
				if (c_byHeader == HEADER_SWITCHBOT || c_byHeader == HEADER_SHOP_LIST)
				{
					// The 32-bit total's high half: 0 (the framed length) unless the chunk asks.
					const uint8_t c_byHigh = (c_byBits & 1) ? uint8_t(c_byBits >> 1) : 0;
					kOut.push_back(c_byHigh);
					kOut.push_back(0);
					uHead = 5;
				}
			}
			for (size_t i = uHead; i < uTotal; ++i)
				kOut.push_back(uAt < uSize ? c_pbData[uAt++] : 0);
		}
		return kOut;
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	CPythonPlayer   kPlayer;
	CPythonShop     kShop;
	CPythonExchange kExchange;
	CPythonSafeBox  kSafeBox;
	CPythonSwitchbot kSwitchbot;
	kPlayer.SetMainCharacterIndex(1);
	CPythonNetworkStream kStream;
	kStream.SetRecvBufferSize(65536 * 2);
	kStream.SetSendBufferSize(65536);
	const uint8_t c_abyEnter[] = {253, 4, 253, 5};
	kStream.ProcessPacketBytes(c_abyEnter, sizeof(c_abyEnter));
	const std::vector<uint8_t> c_kPackets = BuildPackets(c_pbData, uSize);
	kStream.ProcessPacketBytes(c_kPackets.data(), c_kPackets.size());
	// Every stored position reads back inside its holder.
	for (uint32_t dwPos = 0; dwPos < CPythonShop::SHOP_TAB_COUNT_MAX * CPythonShop::SHOP_HOST_ITEM_MAX_NUM; ++dwPos)
		if (!kShop.GetItemDataByPos(dwPos))
			__builtin_trap();
	if (kShop.GetTabCount() > CPythonShop::SHOP_TAB_COUNT_MAX || kShop.GetSearchResultCount() > CPythonShop::SEARCH_RESULT_MAX)
		__builtin_trap();
	if (kSafeBox.GetCurrentSafeboxSize() > 255 * 5 || kSafeBox.GetCurrentMallSize() > 255 * 5)
		__builtin_trap();
	return 0;
}
