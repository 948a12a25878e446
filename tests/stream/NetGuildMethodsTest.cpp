// The net module's guild methods over the client's own stream and guild: what each sends, byte
// for byte, in the field widths of its record; a bad argument, or a member name the guild does
// not hold, sends nothing.
#include "ScriptTestEnvironment.h"

#include "stream/PythonNetworkStream.h"
#include "game/PythonPlayer.h"
#include "social/PythonGuild.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs the calls in table order against one stream whose send buffer keeps what earlier calls
// wrote, so a case is judged only by the bytes it added. The order matters: the second comment
// refresh expects nothing because it directly follows the first.
TEST(NetGuildMethods, EachMethodSendsItsPacket)
{
	CPythonPlayer        kPlayer;
	CPythonGuild         kGuild;
	CPythonNetworkStream kStream;
	kStream.SetSendBufferSize(4096);
	CPythonGuild::SGuildMember kMember;
	// Four different bytes let the removal case show the order on the wire, 0D 0C 0B 0A. The
	// script passes only 'Ayse', so the number has to come from this member.
	kMember.dwPID   = 0x0A0B0C0D;
	kMember.strName = "Ayse";
	kGuild.AppendMember(kMember);

	struct SCase
	{
		const char*          c_szCall;
		std::vector<uint8_t> kBytes;
	};
	// Values wider than their field are cut: 0x102 as a grade leaves as 2, while 258 as a
	// four-byte value leaves as 2, 1, 0, 0. The comment's length byte counts the closing zero, so
	// 'abc' gives 4.
	const SCase c_akCases[] = {
		{"net.SendAnswerMakeGuildPacket('Kurt')", {81, 'K', 'u', 'r', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
		{"net.SendAnswerMakeGuildPacket(5)", {}},
		{"net.SendGuildAddMemberPacket(258)", {80, 0, 2, 1, 0, 0}},
		{"net.SendGuildRemoveMemberPacket('Ayse')", {80, 1, 0x0D, 0x0C, 0x0B, 0x0A}},
		{"net.SendGuildRemoveMemberPacket('Bora')", {}},
		{"net.SendGuildChangeGradeNamePacket(3, 'Usta')", {80, 2, 3, 'U', 's', 't', 'a', 0, 0, 0, 0, 0}},
		{"net.SendGuildChangeGradeNamePacket('Usta', 3)", {}},
		{"net.SendGuildChangeGradeAuthorityPacket(0x102, 15)", {80, 3, 2, 15}},
		{"net.SendGuildOfferPacket(1000)", {80, 4, 0xE8, 3, 0, 0}},
		{"net.SendGuildPostCommentPacket('abc')", {80, 5, 4, 'a', 'b', 'c', 0}},
		{"net.SendGuildDeleteCommentPacket(7)", {80, 6, 7, 0, 0, 0}},
		{"net.SendGuildRefreshCommentsPacket(9)", {80, 7}},
		{"net.SendGuildRefreshCommentsPacket(9)", {}},	// within the second
		{"net.SendGuildChangeMemberGradePacket(9, 0x104)", {80, 8, 9, 0, 0, 0, 4}},
		{"net.SendGuildUseSkillPacket(152, 21)", {80, 9, 152, 0, 0, 0, 21, 0, 0, 0}},
		{"net.SendGuildChangeMemberGeneralPacket(9, 1)", {80, 10, 9, 0, 0, 0, 1}},
		{"net.SendGuildChangeMemberTournamentPacket(9, 1)", {80, 11, 9, 0, 0, 0, 1}},
		{"net.SendGuildInviteAnswerPacket(77, 0)", {80, 12, 77, 0, 0, 0, 0}},
		{"net.SendGuildChargeGSPPacket(-1)", {80, 13, 0xFF, 0xFF, 0xFF, 0xFF}},
		{"net.SendGuildDepositMoneyPacket(5)", {80, 14, 5, 0, 0, 0}},
		{"net.SendGuildWithdrawMoneyPacket(6)", {80, 15, 6, 0, 0, 0}},
		{"net.SendGuildWithdrawMoneyPacket()", {}},
	};
	ASSERT_TRUE(k4test::Run("import net"));
	size_t uSeen = 0;
	testing::internal::CaptureStderr();
	for (const SCase& c : c_akCases)
	{
		// The script swallows the TypeError, so a call with bad arguments still reaches the byte
		// comparison below.
		ASSERT_TRUE(k4test::Run(std::string("try:\n\t") + c.c_szCall + "\nexcept TypeError:\n\tpass\n")) << c.c_szCall;
		const uint8_t* c_pb = kStream.GetSendData();
		const size_t   c_uSize = size_t(kStream.GetSendBufferSize());
		EXPECT_EQ(std::vector<uint8_t>(c_pb + uSeen, c_pb + c_uSize), c.kBytes) << c.c_szCall;
		uSeen = c_uSize;
	}
	const std::string c_strErrors = testing::internal::GetCapturedStderr();
	// An unknown name sends as little as a bad argument does; this line in the log tells the two
	// apart.
	EXPECT_NE(c_strErrors.find("netSendGuildRemoveMemberPacket(szKey=Bora) - Can't Find Guild Member"), std::string::npos)
		<< c_strErrors;
	kStream.ResetScriptObjects();
}
