// The game phase's shop, shop sign and exchange handlers (headers 38, 39, 42) over random framed
// packets: each chunk's first byte picks the header, a shop packet takes its 16-bit total size
// from the next two bytes (so whole starts with tabs fit), the rest is the body, cut or
// zero-padded. The shop and exchange holders stay in range whatever the counts and positions.
#include "app/network/PythonNetworkStream.h"
#include "game/PythonPlayer.h"
#include "social/PythonExchange.h"
#include "social/PythonShop.h"

#include <cstdint>
#include <vector>

namespace
{
	enum { SHOP_SIZE_MAX = 4 + 5 + 4 * (32 + 1 + 40 * 104) };

	std::vector<uint8_t> BuildPackets(const uint8_t* c_pbData, size_t uSize)
	{
		static const uint8_t c_abyHeaders[] = {38, 39, 42};
		std::vector<uint8_t> kOut;
		size_t uAt = 0;
		for (int iPacket = 0; iPacket < 32 && uAt + 3 <= uSize; ++iPacket)
		{
			const uint8_t c_byHeader = c_abyHeaders[c_pbData[uAt] % sizeof(c_abyHeaders)];
			size_t        uTotal     = c_byHeader == 39 ? 43 : 73;
			size_t        uHead      = 1;
			if (c_byHeader == 38)
			{
				uTotal = 4 + (size_t(c_pbData[uAt + 1]) | size_t(c_pbData[uAt + 2]) << 8) % (SHOP_SIZE_MAX - 3);
				uHead  = 3;
			}
			uAt += 3;
			kOut.push_back(c_byHeader);
			if (c_byHeader == 38)
			{
				kOut.push_back(uint8_t(uTotal));
				kOut.push_back(uint8_t(uTotal >> 8));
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
	if (kShop.GetTabCount() > CPythonShop::SHOP_TAB_COUNT_MAX)
		__builtin_trap();
	return 0;
}
