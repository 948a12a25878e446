// The net module's methods of quests, events and minor packets over the client's own stream:
// what each sends, byte for byte, with both argument forms; a bad argument or a negative value
// where only values of 0 and above are sent sends nothing.
#include "ScriptTestEnvironment.h"

#include "stream/PythonNetworkStream.h"
#include "game/PythonPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(NetQuestMethods, EachMethodSendsItsPacket)
{
	CPythonPlayer        kPlayer;
	CPythonNetworkStream kStream;
	kStream.SetSendBufferSize(4096);
	struct SCase
	{
		const char*          c_szCall;
		std::vector<uint8_t> kBytes;
	};
	const SCase c_akCases[] = {
		{"net.SendAnswerBindSmsPacket(5, 300)", {47, 0, 0, 0, 0, 0, 1, 5, 0, 1, 44, 1}},
		{"net.SendAnswerBindSmsPacket(2, 5, 6, 7)", {47, 0, 0, 0, 0, 0, 2, 5, 0, 6, 7, 0}},
		{"net.SendAnswerBindSmsPacket(1, 2, 3)", {}},
		{"net.SendAnswerBindSmsPacket2(258, 5, 6)", {47, 1, 2, 1, 0, 0, 1, 5, 0, 1, 6, 0}},
		{"net.SendAnswerBindSmsPacket2(1, 2, 5, 6, 7)", {47, 1, 1, 0, 0, 0, 2, 5, 0, 6, 7, 0}},
		{"net.SendAnswerBindSmsPacket2(1, 2)", {}},
		{"net.SendQuestConfirmPacket(1, 0x01020304)", {31, 1, 4, 3, 2, 1}},
		{"net.SendDiceConfirmPacket(0, 5)", {32, 0, 5, 0, 0, 0}},
		{"net.SendSanalOpen(9)", {33, 9}},
		{"net.SendDagOpen(1, 2)", {34, 1, 2}},
		{"net.pvpwarSend(3, 4, 5)", {56, 3, 4, 0, 0, 0, 5, 0, 0, 0}},
		{"net.MChange(7)", {48, 7, 0, 0, 0}},
		{"net.SendSpcSendPacket(0)", {117, 0, 0, 0, 0}},
		{"net.SendSpcSendPacket(-1)", {}},
		{"net.SendImpWarSub(0x1FF)", {220, 0xFF}},
		{"net.SendPollAnswerPacket(2)", {221, 2}},
		{"net.diceSend('zar', 6)", {49, 'z', 'a', 'r', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6}},
	};
	ASSERT_TRUE(k4test::Run("import net"));
	size_t uSeen = 0;
	for (const SCase& c : c_akCases)
	{
		ASSERT_TRUE(k4test::Run(std::string("try:\n\t") + c.c_szCall + "\nexcept TypeError:\n\tpass\n")) << c.c_szCall;
		const uint8_t* c_pb = kStream.GetSendData();
		const size_t   c_uSize = size_t(kStream.GetSendBufferSize());
		EXPECT_EQ(std::vector<uint8_t>(c_pb + uSeen, c_pb + c_uSize), c.kBytes) << c.c_szCall;
		uSeen = c_uSize;
	}
	// Header 30: the text and zero bytes to the field of 100.
	ASSERT_TRUE(k4test::Run("net.SendQuestInputStringPacket('cevap')"));
	std::vector<uint8_t> kInput{30, 'c', 'e', 'v', 'a', 'p'};
	kInput.resize(101, 0);
	const uint8_t* c_pb = kStream.GetSendData();
	EXPECT_EQ(std::vector<uint8_t>(c_pb + uSeen, c_pb + kStream.GetSendBufferSize()), kInput);
	kStream.ResetScriptObjects();
}
