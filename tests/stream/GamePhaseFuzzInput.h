#pragma once
// The game phase over framed packets of arbitrary content: the input is cut into chunks, each
// chunk's first byte picks a header of the game phase's handlers, the second its body length for
// a dynamic one, and the rest (cut or zero-padded to the packet's size) is the packet's body.
// Shared by the libFuzzer target and the test that runs it over random input with characters.
#include "stream/PacketTable.h"
#include "stream/PythonNetworkStream.h"
#include "game/PythonPlayer.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace gamephasefuzz
{
	// The headers of the character handlers, the ping and the phase-ending packets, a few that
	// the game phase skips or does not know, then the quest, prompt, poll and campaign packets.
	inline const uint8_t c_abyHeaders[] = {1, 2, 3, 5, 13, 14, 18, 19, 36, 40, 41, 43, 44, 61, 62, 63, 16, 7, 252, 255,
	                                       45, 46, 47, 48, 49, 50, 51, 81, 222, 223};

	// The headers of the local player's packets: points, items, ground items, quick slots and
	// skill levels, with the character packets that bring and change characters.
	inline const uint8_t c_abyPlayerHeaders[] = {16, 17, 20, 21, 22, 25, 26, 27, 28, 29, 30, 31, 72, 76, 1, 2, 19, 14};

	// The headers of flying objects and the item windows (fishing, refine dialogs, equipment view,
	// dragon soul refine, cube, chest lists, event display) with the ground items and the character
	// packets. The server transfer (65) is left out: it connects to the address it names.
	inline const uint8_t c_abyItemHeaders[] = {69, 70, 71, 89, 95, 99, 119, 209, 214, 220, 240, 26, 27, 31, 1, 2};

	// Framed packets from the input, the headers picked from the table; at most 64 of them.
	inline std::vector<uint8_t> BuildPackets(const uint8_t* c_pbData, size_t uSize, const uint8_t* c_pbyHeaders, size_t uHeaders)
	{
		static const CMainPacketHeaderMap s_kMap;
		std::vector<uint8_t> kOut;
		size_t uAt = 0;
		for (int iPacket = 0; iPacket < 64 && uAt + 2 <= uSize; ++iPacket)
		{
			const uint8_t c_byHeader = c_pbyHeaders[c_pbData[uAt] % uHeaders];
			const uint8_t c_byLength = c_pbData[uAt + 1];
			uAt += 2;
			SPacketHeaderEntry kEntry;
			if (!s_kMap.Get(c_byHeader, kEntry))
				continue;
			if (c_byHeader == 233)
			{
				// The guild war ranking carries a count and a 32-bit total: the two are made to fit
				// the 44-byte grid (the framing throws away every other), 0 to 3 records.
				const uint32_t c_dwCount = c_byLength % 4;
				const uint32_t c_dwTotal = 7 + 44 * c_dwCount;
				const uint8_t  c_abyHead[] = {233, uint8_t(c_dwCount), 0, uint8_t(c_dwTotal), uint8_t(c_dwTotal >> 8), 0, 0};
				kOut.insert(kOut.end(), c_abyHead, c_abyHead + sizeof(c_abyHead));
				for (uint32_t i = 7; i < c_dwTotal; ++i)
					kOut.push_back(uAt < uSize ? c_pbData[uAt++] : 0);
				continue;
			}
			const size_t c_uTotal = kEntry.isDynamic ? kEntry.dwSize + c_byLength : kEntry.dwSize;
			const size_t c_uHead  = kEntry.isDynamic ? 3 : 1;
			kOut.push_back(c_byHeader);
			if (kEntry.isDynamic)
			{
				kOut.push_back(uint8_t(c_uTotal));
				kOut.push_back(uint8_t(c_uTotal >> 8));
			}
			for (size_t i = c_uHead; i < c_uTotal; ++i)
				kOut.push_back(uAt < uSize ? c_pbData[uAt++] : 0);
		}
		return kOut;
	}

	inline std::vector<uint8_t> BuildPackets(const uint8_t* c_pbData, size_t uSize)
	{
		return BuildPackets(c_pbData, uSize, c_abyHeaders, sizeof(c_abyHeaders));
	}

	// The headers of the messenger and guild packets, with the character packets that bring and
	// take characters whose guild text tails the guild wars refresh; then the party, lover, guild
	// creation, guild war and imperial war packets.
	inline const uint8_t c_abyGuildHeaders[] = {74, 75, 1, 2, 77, 78, 79, 80, 82, 83, 91, 92, 131, 132, 233, 236, 237, 238, 239};

	// One run over the packets built from a header table: the stream enters Game with VID 1 as
	// its main character and takes them.
	inline void RunOver(CPythonNetworkStream& rkStream, const std::vector<uint8_t>& c_kPackets)
	{
		const uint8_t c_abyEnter[] = {253, 4, 253, 5};
		rkStream.ProcessPacketBytes(c_abyEnter, sizeof(c_abyEnter));
		if (CPythonPlayer::IsInstance())
			CPythonPlayer::Instance().SetMainCharacterIndex(1);
		rkStream.GetNetworkActorManager().SetMainVID(1);
		rkStream.ProcessPacketBytes(c_kPackets.data(), c_kPackets.size());
		rkStream.GetNetworkActorManager().Update();
	}

	// One run: the stream enters Game with VID 1 as its main character and takes the packets
	// built with the header table.
	inline void Run(CPythonNetworkStream& rkStream, const uint8_t* c_pbData, size_t uSize, const uint8_t* c_pbyHeaders, size_t uHeaders)
	{
		RunOver(rkStream, BuildPackets(c_pbData, uSize, c_pbyHeaders, uHeaders));
	}

	inline void Run(CPythonNetworkStream& rkStream, const uint8_t* c_pbData, size_t uSize, bool bPlayerHeaders = false)
	{
		if (bPlayerHeaders)
			Run(rkStream, c_pbData, uSize, c_abyPlayerHeaders, sizeof(c_abyPlayerHeaders));
		else
			Run(rkStream, c_pbData, uSize, c_abyHeaders, sizeof(c_abyHeaders));
	}
}
