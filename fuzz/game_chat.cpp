// The game phase's chat and whisper packets (headers 4 and 34) over framed packets of any
// content and size, with speakers present (the main character, VID 1, and others, registered
// unbuilt), emoticon words and the insult filter on; the insult words alone over the same bytes.
// Every handler reads only its framed packet; texts are cut, never read past.
#include "stream/InsultChecker.h"
#include "stream/PythonNetworkStream.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonPlayer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
	// Chunks of the input: a byte picking the header (4, 34, or a ping between them), two bytes of
	// body length (a chat up to 1200 text bytes, a whisper up to 600: past both limits), then the
	// body, cut or zero-padded to its length. At most 64 packets.
	std::vector<uint8_t> BuildPackets(const uint8_t* c_pbData, size_t uSize)
	{
		std::vector<uint8_t> kOut;
		size_t uAt = 0;
		for (int iPacket = 0; iPacket < 64 && uAt + 3 <= uSize; ++iPacket)
		{
			const uint8_t c_byPick   = c_pbData[uAt] % 5;
			const size_t  c_uLength  = size_t(c_pbData[uAt + 1]) | (size_t(c_pbData[uAt + 2]) << 8);
			uAt += 3;
			if (c_byPick == 4)
			{
				kOut.push_back(44);	// a ping
				continue;
			}
			const bool    c_isChat = c_byPick < 3;
			const size_t  c_uHead  = c_isChat ? 9 : 29;
			const size_t  c_uTotal = c_uHead + c_uLength % (c_isChat ? 1200 : 600);
			kOut.push_back(c_isChat ? 4 : 34);
			kOut.push_back(uint8_t(c_uTotal));
			kOut.push_back(uint8_t(c_uTotal >> 8));
			for (size_t i = 3; i < c_uTotal; ++i)
				kOut.push_back(uAt < uSize ? c_pbData[uAt++] : 0);
		}
		return kOut;
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	CPythonCharacterManager kCharacters;
	CPythonPlayer           kPlayer;
	for (uint32_t dwVID : {1u, 2u, 3u, 0x10000001u})
		kCharacters.RegisterInstance(dwVID);
	kCharacters.SetMainInstance(1);
	CPythonNetworkStream kStream;
	kStream.SetRecvBufferSize(65536);
	kStream.SetSendBufferSize(65536);
	kStream.RegisterEmoticonString("(wink)");
	kStream.RegisterEmoticonString("");
	kStream.SetChatInsultFilter(true);
	const uint8_t c_abyEnter[] = {253, 4, 253, 5};
	kStream.ProcessPacketBytes(c_abyEnter, sizeof(c_abyEnter));
	const std::vector<uint8_t> c_kPackets = BuildPackets(c_pbData, uSize);
	kStream.ProcessPacketBytes(c_kPackets.data(), c_kPackets.size());
	kStream.FlushPendingWhispers();

	// The insult words over the raw bytes, with words that end in a lead byte.
	const std::vector<std::string> c_kWords = {"ab", "\xB0", "A\xB0\xA1", "x"};
	const CInsultChecker c_kChecker(c_kWords);
	std::string strText(reinterpret_cast<const char*>(c_pbData), uSize);
	c_kChecker.IsInsultIn(strText.data(), strText.size());
	c_kChecker.FilterInsult(strText.data(), strText.size());
	ConvertEmpireLanguage(2, strText.data(), strText.size());
	kCharacters.Destroy();
	return 0;
}
