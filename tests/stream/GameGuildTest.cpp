// The game phase's messenger (74) and guild (75) packets: each subheader's effect on the
// messenger and the guild, the GAME window's calls and the refresh flags; the
// main player's own removal; short packets that cost only themselves; names bounded by their
// fields; and the subheaders that carry nothing the client reads.
#include "GameStreamTestSupport.h"

#include "stream/PythonNetworkStream.h"
#include "base/ByteReader.h"
#include "base/Timer.h"
#include "game/InstanceBase.h"
#include "game/PythonPlayer.h"
#include "platform/Time.h"
#include "social/PythonGuild.h"
#include "social/PythonMessenger.h"
#include "tools/testserver/CharacterPackets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
	// The script makes the two recorder objects that SetUp fetches by their global names. The name
	// passed to Recorder is the prefix seen in the expected texts, such as game.DeleteGuild or
	// messenger.OnLogin(1, 'Ayse').
	const char c_szRecorders[] = R"(
guild_game = Recorder('game')
guild_messenger = Recorder('messenger')
)";

	// A packet of header 74 or 75: the head with its total size, then the body.
	class CPacket
	{
	public:
		// Bytes 1 and 2 hold the total size and stay 0 until Bytes() fills them in. The subheader
		// is therefore at index 3, where the messenger table reads it back for its failure text.
		CPacket(uint8_t byHeader, uint8_t bySubheader) { m_vec = {byHeader, 0, 0, bySubheader}; }
		// Takes a wide value and keeps its low byte, so U16 and U32 can pass on shifted values
		// without masking. The result is little-endian: U16(300) appends 44, 1.
		CPacket& U8(uint32_t dw) { m_vec.push_back(uint8_t(dw)); return *this; }
		CPacket& U16(uint32_t dw) { return U8(dw).U8(dw >> 8); }
		CPacket& U32(uint32_t dw) { return U16(dw).U16(dw >> 16); }
		// A fixed-width text: a shorter string is padded with zeros and a longer one is cut. A
		// string exactly as long as the field leaves no terminator in the packet, which the tests
		// with 20-character names rely on.
		CPacket& Field(const std::string& c_rstr, size_t uField)
		{
			for (size_t i = 0; i < uField; ++i)
				m_vec.push_back(i < c_rstr.size() ? uint8_t(c_rstr[i]) : 0);
			return *this;
		}
		// A length byte followed by the characters, with no terminator. The length is written as
		// it is, so a name above the client's limit can be built too.
		CPacket& Name(const std::string& c_rstr) { U8(uint32_t(c_rstr.size())); return Field(c_rstr, c_rstr.size()); }
		CPacket& Entry(uint8_t byFlags, const std::string& c_rstr) { return U8(byFlags).Name(c_rstr); }
		// One member entry is 39 bytes: 4 for the PID, 5 single bytes, 4 for the offer, 1 more
		// byte and a name field of 25. With the head, a packet with one member has 43 bytes.
		CPacket& Member(uint32_t dwPID, uint8_t byGrade, uint8_t byJob, uint8_t byLevel, uint32_t dwOffer, const std::string& c_rstr)
		{
			return U32(dwPID).U8(byGrade).U8(0).U8(0).U8(byJob).U8(byLevel).U32(dwOffer).U8(0).Field(c_rstr, 25);
		}
		// Fills the size into a copy, low byte first, and counts the 4 head bytes.
		// Guild(21).U32(1) gives 75, 8, 0, 21, 1, 0, 0, 0.
		std::vector<uint8_t> Bytes() const
		{
			std::vector<uint8_t> vec = m_vec;
			vec[1] = uint8_t(vec.size());
			vec[2] = uint8_t(vec.size() >> 8);
			return vec;
		}

	private:
		std::vector<uint8_t> m_vec;
	};

	CPacket Messenger(uint8_t bySub) { return CPacket(74, bySub); }
	CPacket Guild(uint8_t bySub) { return CPacket(75, bySub); }

	class CGameGuildTest : public ::testing::Test
	{
	protected:
		static void SetUpTestSuite() { k4test::Launcher(); }
		void SetUp() override
		{
			// A standing clock: the refresh step's hold-off keeps the flags raised after the first pass.
			platform::SetFixedFrameStep(0u - 20000u);
			// The unsigned step 0u - 20000u wraps to 4294947296, so in 32-bit arithmetic this one
			// advance sets the clock back by 20000. The fixture does not advance the clock again;
			// the step of 100 set below is not taken.
			platform::AdvanceFixedFrameClock();
			SetTimerBase();
			platform::SetFixedFrameStep(100);
			// The recorders have to exist before MainObject looks them up below. The ASSERT ends
			// SetUp if the script fails.
			ASSERT_TRUE(k4test::RunRecorders(c_szRecorders));
			m_kStream.SetRecvBufferSize(65536);
			m_kStream.SetSendBufferSize(65536);
			m_kStream.EnterPhaseGame();
			m_kStream.SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, k4test::MainObject("guild_game"));
			m_kMessenger.SetMessengerHandler(k4test::MainObject("guild_messenger"));
			// This name marks the player's own member entry: the tests give "hero" PID 10 and
			// expect no messenger login or logout for it.
			m_kPlayer.SetName("hero");
			Feed(Guild(21).U32(1).Bytes());	// one refresh pass now: the next waits on the standing clock
			// Drops what the setup itself recorded, so a test's first look begins with an empty
			// list.
			Calls();
		}
		void TearDown() override
		{
			// The script objects are given back here, while the stream and the messenger still
			// exist, and not left to their destructors.
			m_kStream.ResetScriptObjects();
			m_kMessenger.SetMessengerHandler(nullptr);
			// The keys are kept by the class, not by an object of the fixture, and the war test
			// ends with the pair 1, 2 still entered.
			CInstanceBase::ClearPVPKeys();
			platform::SetFixedFrameStep(0);
			SetTimerBase();
		}

		void Feed(const std::vector<uint8_t>& c_rk) { m_kStream.ProcessPacketBytes(c_rk.data(), c_rk.size()); }
		// The error and trace output of the packets.
		std::string FeedOutput(const std::vector<uint8_t>& c_rk)
		{
			// GoogleTest allows one stderr capture at a time, so this must not be called while
			// another capture is open.
			testing::internal::CaptureStderr();
			Feed(c_rk);
			return testing::internal::GetCapturedStderr();
		}
		// Returns the calls since the last look and clears the list. A call without arguments is
		// recorded without parentheses, and one argument shows as a Python tuple with its trailing
		// comma: ('Ayse',).
		static std::string Calls()
		{
			k4test::Run("calls_text = '|'.join(calls)\ncalls.clear()");
			return k4test::Global("calls_text");
		}
		bool Raised(int iFlag) const { return m_kStream.IsRefreshRaised(iFlag); }

		// Members are destroyed in reverse order, so the stream goes first while the player, the
		// messenger and the guild it works on still exist.
		CPythonPlayer        m_kPlayer;
		CPythonMessenger     m_kMessenger;
		CPythonGuild         m_kGuild;
		CPythonNetworkStream m_kStream;
	};
}

TEST_F(CGameGuildTest, MessengerListsAndSingleNames)
{
	struct SCase
	{
		std::vector<uint8_t> kPacket;
		const char*          c_szCalls;
	};
	// The first argument of the messenger calls is the list: subheaders 7, 8, 9, 11 and 12 work on
	// list 1, 0 to 2 on list 3 and 4 to 6 on list 0. In a list entry bit 0 of the flags means
	// online. Ayse's 3 also has bit 1 and brings the extra OnMobile call in list 1, while Deniz's
	// 2 in list 3 is just a logout.
	const SCase c_akCases[] = {
		{Messenger(7).Entry(3, "Ayse").Entry(0, "Bora").Bytes(),
		 "messenger.OnLogin(1, 'Ayse')|messenger.OnMobile(1, 'Ayse', 1)|messenger.OnLogout(1, 'Bora')"},
		{Messenger(0).Entry(1, "Cem").Entry(2, "Deniz").Bytes(), "messenger.OnLogin(3, 'Cem')|messenger.OnLogout(3, 'Deniz')"},
		{Messenger(4).Entry(1, "Ece").Bytes(), "messenger.OnLogin(0, 'Ece')"},
		{Messenger(8).Name("Fu").Bytes(), "messenger.OnLogin(1, 'Fu')|game.RefreshTargetBoardByName('Fu',)"},
		{Messenger(1).Name("Gul").Bytes(), "messenger.OnLogin(3, 'Gul')|game.RefreshTargetBoardByName('Gul',)"},
		{Messenger(5).Name("Han").Bytes(), "messenger.OnLogin(0, 'Han')|game.RefreshTargetBoardByName('Han',)"},
		{Messenger(9).Name("Fu").Bytes(), "messenger.OnLogout(1, 'Fu')"},
		{Messenger(2).Name("Gul").Bytes(), "messenger.OnLogout(3, 'Gul')"},
		{Messenger(6).Name("Han").Bytes(), "messenger.OnLogout(0, 'Han')"},
		{Messenger(11).U8(7).Name("Fu").Bytes(), "messenger.OnMobile(1, 'Fu', 7)"},
		{Messenger(12).Name("Fu").Bytes(), "messenger.OnRemoveList(1, 'Fu')"},	// no target board refresh
		{Messenger(3).U32(5).Bytes(), ""},
		{Messenger(13).Bytes(), ""},
		{Messenger(8).U8(5).U8('a').Bytes(), ""},	// a name shorter than its length: refused
	};
	// The rows run in order against one messenger, so later rows build on earlier ones. Fu is
	// added by 8 and taken out by 12, which is why the lookup after the loop no longer finds that
	// name.
	for (const SCase& c_rk : c_akCases)
	{
		Feed(c_rk.kPacket);
		EXPECT_EQ(Calls(), c_rk.c_szCalls) << int(c_rk.kPacket[3]);
	}
	EXPECT_TRUE(m_kMessenger.IsFriendByName("Ayse"));
	EXPECT_FALSE(m_kMessenger.IsFriendByName("Fu"));
	EXPECT_TRUE(m_kMessenger.IsBlockByName("Deniz"));
}

TEST_F(CGameGuildTest, AMessengerNameAboveTwentyFourIsSkippedAndTheListGoesOn)
{
	// The length byte of 30 is over the limit but still tells the reader how far to skip, so the
	// entry behind it is found at its right place.
	const std::string c_strLong(30, 'z');
	const std::string c_strOut = FeedOutput(Messenger(7).Entry(1, c_strLong).Entry(1, "Ayse").Bytes());
	EXPECT_EQ(Calls(), "messenger.OnLogin(1, 'Ayse')");
	EXPECT_NE(c_strOut.find("a name of 30 characters (at most 24) skipped"), std::string::npos) << c_strOut;
	EXPECT_EQ(m_kMessenger.GetFriends().size(), 1u);
}

TEST_F(CGameGuildTest, MembersGradesAndTheMembersOwnOnlineState)
{
	// The entries arrive with grade 2 first and grade 1 second, so index 0 being PID 11 shows the
	// sorting. The level average is (30 + 40) / 2 = 35. Both members refresh the target board, but
	// the messenger hears of Ayse alone.
	Feed(Guild(2).Member(10, 2, 1, 30, 500, "hero").Member(11, 1, 2, 40, 100, "Ayse").Bytes());
	EXPECT_EQ(Calls(), "game.RefreshTargetBoardByName('hero',)|messenger.OnLogout(2, 'Ayse')|game.RefreshTargetBoardByName('Ayse',)");
	ASSERT_EQ(m_kGuild.GetMemberCount(), 2u);
	EXPECT_EQ(m_kGuild.GetMemberDataPtrByIndex(0)->dwPID, 11u) << "sorted by grade";
	EXPECT_EQ(m_kGuild.GetMemberDataPtrByPID(10)->byJob, 1);
	EXPECT_EQ(m_kGuild.GetMemberDataPtrByPID(10)->dwOffer, 500u);
	EXPECT_EQ(m_kGuild.GetMemberLevelAverage(), 35u);
	for (int iFlag : {CPythonNetworkStream::REFRESH_GUILD_INFO, CPythonNetworkStream::REFRESH_GUILD_MEMBER,
	                  CPythonNetworkStream::REFRESH_MESSENGER, CPythonNetworkStream::REFRESH_CHARACTER})
		EXPECT_TRUE(Raised(iFlag)) << iFlag;

	Feed(Guild(0).U32(10).Bytes());	// the player's own: no messenger call
	Feed(Guild(0).U32(11).Bytes());
	Feed(Guild(1).U32(11).Bytes());
	Feed(Guild(0).U32(99).Bytes());	// unknown
	EXPECT_EQ(Calls(), "messenger.OnLogin(2, 'Ayse')|messenger.OnLogout(2, 'Ayse')");

	// A count of 2, then per grade its number, a 9-byte name and the authority flags: grade 1 gets
	// 3 and grade 2 gets 1.
	Feed(Guild(3).U8(2).U8(1).Field("Usta", 9).U8(3).U8(2).Field("Cirak", 9).U8(1).Bytes());
	EXPECT_EQ(m_kGuild.GetGradeDataPtr(1)->strName, "Usta");
	EXPECT_EQ(m_kGuild.GetGradeDataPtr(2)->byAuthorityFlag, 1);
	EXPECT_TRUE(Raised(CPythonNetworkStream::REFRESH_GUILD_GRADE));
	EXPECT_TRUE(Raised(CPythonNetworkStream::REFRESH_GUILD_MEMBER_GRADE));
	Feed(Guild(6).U8(1).Field("Lider", 9).Bytes());
	Feed(Guild(7).U8(2).U8(15).Bytes());
	Feed(Guild(7).U8(9).U8(15).Bytes());	// an absent grade stays absent
	EXPECT_EQ(m_kGuild.GetGradeDataPtr(9), nullptr);
	// Four grade packets were fed since the last look, yet three calls are expected. The first of
	// them, the full grade list, is checked above through the two flags it raises.
	EXPECT_EQ(Calls(), "game.RefreshGuildGrade|game.RefreshGuildGrade|game.RefreshGuildGrade");
	EXPECT_EQ(m_kGuild.GetGradeDataPtr(1)->strName, "Lider");

	// Three single-value changes to member 11: the grade goes from 1 to 2, then the general and
	// the tournament flag are set. Each packet carries the PID and one byte.
	Feed(Guild(11).U32(11).U8(2).Bytes());
	Feed(Guild(13).U32(11).U8(1).Bytes());
	Feed(Guild(14).U32(11).U8(1).Bytes());
	EXPECT_EQ(m_kGuild.GetMemberDataPtrByPID(11)->byGrade, 2);
	EXPECT_EQ(m_kGuild.GetMemberDataPtrByPID(11)->byGeneralFlag, 1);
	EXPECT_EQ(m_kGuild.GetMemberDataPtrByPID(11)->byTournamentFlag, 1);

	// Another member leaves; then the player itself.
	m_kGuild.RegisterGuildName(5, "Kurtlar");
	// The name registered for guild 5 just before plays no part in this removal. It is there for
	// the check further down that the player's own removal clears the names as well.
	Feed(Guild(5).U32(11).Bytes());
	EXPECT_EQ(Calls(), "messenger.OnRemoveList(2, 'Ayse')|game.RefreshTargetBoardByName('Ayse',)");
	EXPECT_EQ(m_kGuild.GetMemberCount(), 1u);
	Feed(Guild(5).U32(10).Bytes());
	EXPECT_EQ(Calls(), "game.DeleteGuild|messenger.OnRemoveAllList(2,)|game.RefreshTargetBoard");
	EXPECT_EQ(m_kGuild.GetMemberCount(), 0u);
	EXPECT_FALSE(m_kGuild.GetGuildNameByID(5, nullptr)) << "the guild data destroyed";
	EXPECT_TRUE(m_kMessenger.GetGuildMembers().empty());
}

// The player leaving its own guild takes the guild off the account's character slot of the same
// name; the other slots keep theirs.
TEST_F(CGameGuildTest, TheOwnRemovalTakesTheGuildOffTheCharacterSlot)
{
	SFakeCharacterSlot kHero, kOther;
	kHero.dwID     = 3;
	kHero.strName  = "hero";
	kOther.dwID    = 4;
	kOther.strName = "other";
	Feed(fake::Phase(2));
	// The login gives slot 0 guild 0 and slot 1 guild 8 with its name. Slot 0 can therefore get
	// guild 5 from the character update alone, and slot 1 serves as the one that must stay
	// unchanged.
	Feed(fake::LoginSuccess({kHero, kOther, SFakeCharacterSlot(), SFakeCharacterSlot()}, {0, 8, 0, 0}, {"", "Baska", "", ""}, 1, 2));
	k4test::EnterGameAs(m_kStream, 40, 0, "hero");
	m_kGuild.RegisterGuildName(5, "Kurtlar");
	SFakeCharacterUpdate kUpdate;
	kUpdate.dwVID     = 40;
	kUpdate.dwGuildID = 5;
	Feed(fake::CharacterUpdate(kUpdate));
	ASSERT_EQ(m_kStream.GetSlotGuildID(0), 5u) << "the main character's guild reaches its slot";
	EXPECT_EQ(m_kStream.GetSlotGuildName(0), "Kurtlar");
	// The removal packet names PID 10 and nothing else. This entry ties that PID to the name
	// "hero", by which the removal is known as the player's own.
	Feed(Guild(2).Member(10, 2, 1, 30, 500, "hero").Bytes());
	Calls();
	Feed(Guild(5).U32(10).Bytes());
	EXPECT_EQ(Calls(), "game.DeleteGuild|messenger.OnRemoveAllList(2,)|game.RefreshTargetBoard");
	EXPECT_EQ(m_kStream.GetSlotGuildID(0), 0u);
	EXPECT_EQ(m_kStream.GetSlotGuildName(0), "");
	EXPECT_EQ(m_kStream.GetSlotGuildID(1), 8u);
	EXPECT_EQ(m_kStream.GetSlotGuildName(1), "Baska");
}

TEST_F(CGameGuildTest, AShortMemberEntryIsRefusedWithItsLine)
{
	// Three bytes are cut from the 43 and the size is set to 40, so the stream sees a complete
	// packet whose member entry is 36 bytes instead of 39. Rewriting the low size byte is enough
	// below 256.
	std::vector<uint8_t> kPacket = Guild(2).Member(10, 2, 1, 30, 500, "hero").Bytes();
	kPacket.resize(kPacket.size() - 3);
	kPacket[1] = uint8_t(kPacket.size());
	const std::string c_strOut = FeedOutput(kPacket);
	EXPECT_NE(c_strOut.find("Recv failed for Guild Member"), std::string::npos) << c_strOut;
	EXPECT_EQ(m_kGuild.GetMemberCount(), 0u);
	Feed(Guild(21).U32(77).Bytes());	// the next packet is read as ever
	EXPECT_EQ(m_kGuild.GetGuildInfo().dwGuildMoney, 77u);
}

TEST_F(CGameGuildTest, InfoCommentsExperienceSkillsAndMoney)
{
	// The guild name fills its 20 bytes without a zero, so the terminator that the comparison
	// below needs does not come from the name field.
	Feed(Guild(8).U16(12).U16(32).U32(5).U32(10).U32(900).U8(3).Field(std::string(20, 'A'), 20).U8(0).U32(4000).U8(1).Bytes());
	const CPythonGuild::SGuildInfo& c_rk = m_kGuild.GetGuildInfo();
	EXPECT_EQ(c_rk.dwCurrentMemberCount, 12u);
	EXPECT_EQ(c_rk.dwMaxMemberCount, 32u);
	EXPECT_EQ(c_rk.dwGuildID, 5u);
	EXPECT_EQ(c_rk.dwMasterPID, 10u);
	EXPECT_EQ(c_rk.dwCurrentExperience, 900u);
	EXPECT_EQ(c_rk.dwGuildLevel, 3u);
	EXPECT_EQ(std::string(c_rk.szGuildName), std::string(20, 'A')) << "20 characters, terminated";
	EXPECT_EQ(c_rk.dwGuildMoney, 4000u);
	EXPECT_EQ(c_rk.dwHasLand, 1u);
	EXPECT_EQ(m_kGuild.IsEnabled(), 1);
	EXPECT_TRUE(m_kGuild.IsRefreshed());

	m_kGuild.AppendBoardComment(1, "old", "gone");
	// One comment is 80 bytes: an ID of 4, a name of 25 and a text of 51. Two are sent, and the
	// older comment appended above must be gone afterwards.
	Feed(Guild(9).U8(2).U32(7).Field("Ayse", 25).Field("merhaba", 51).U32(8).Field("Bora", 25).Field("", 51).Bytes());
	ASSERT_EQ(m_kGuild.GetCommentCount(), 1u) << "cleared first; an empty text appends nothing";
	EXPECT_EQ(m_kGuild.GetBoardCommentPtr(0)->strText, "merhaba");
	EXPECT_TRUE(Raised(CPythonNetworkStream::REFRESH_GUILD_BOARD));

	Feed(Guild(10).U8(4).U32(1234).Bytes());
	EXPECT_EQ(m_kGuild.GetGuildInfo().dwGuildLevel, 4u);
	// Each of the 12 skill levels equals its index, so a list read one byte off would show at
	// index 11. The two 16-bit values after them are the guild points, with the maximum last.
	CPacket kSkills = Guild(12).U8(6);
	for (int i = 0; i < 12; ++i)
		kSkills.U8(uint32_t(i));
	Feed(kSkills.U16(300).U16(900).Bytes());
	EXPECT_EQ(m_kGuild.GetSkillLevelByIndex(11), 11);
	EXPECT_EQ(m_kGuild.GetGuildSkill().wMaxGuildPoint, 900);
	EXPECT_TRUE(Raised(CPythonNetworkStream::REFRESH_GUILD_SKILL));
	Feed(Guild(21).U32(55).Bytes());

	// Short bodies cost only their packet.
	Feed(Guild(10).U8(9).Bytes());
	// The short packet did hold a level byte of 9. The level stays 4 because nothing is taken over
	// from a packet whose body is incomplete.
	EXPECT_EQ(m_kGuild.GetGuildInfo().dwGuildLevel, 4u);
	Feed(Guild(9).U8(3).U32(7).Bytes());
	EXPECT_EQ(m_kGuild.GetCommentCount(), 0u) << "cleared, then the short comment refused";
}

TEST_F(CGameGuildTest, InvitationWarsNamesAndPoints)
{
	Feed(Guild(15).U32(9).Field(std::string(20, 'K'), 20).Bytes());
	EXPECT_EQ(Calls(), "game.RecvGuildInviteQuestion(9, '" + std::string(20, 'K') + "')");

	// Builds a war packet: the two guild IDs, the type 2, the values 10 to 60 and the state. The
	// six values reach the window in the call for a received declaration, state 3.
	auto War = [](uint32_t a, uint32_t b, uint8_t byState) {
		CPacket k = Guild(16).U32(a).U32(b).U8(2);
		for (uint32_t i = 1; i <= 6; ++i)
			k.U32(i * 10);
		return k.U8(byState).Bytes();
	};
	// The state picks the call: 1 for a sent declaration, 3 for a received one, 6 for the start
	// and, further down, 7 for the end. The two declarations name the second guild alone, start
	// and end name both.
	Feed(War(1, 2, 1));
	Feed(War(1, 3, 3));
	Feed(War(1, 4, 6));
	Feed(War(1, 5, 2));	// other states: nothing
	EXPECT_EQ(Calls(), "game.BINARY_GuildWar_OnSendDeclare(2,)|game.BINARY_GuildWar_OnRecvDeclare(3, 2, 10, 20, 30, 40, 50, 60)|"
	                   "game.BINARY_GuildWar_OnStart(1, 4)");
	EXPECT_EQ(m_kGuild.GetEnemyGuildID(0), 4u);
	EXPECT_TRUE(AbstractGuild().IsAtWar());
	Feed(War(1, 4, 7));
	EXPECT_EQ(Calls(), "game.BINARY_GuildWar_OnEnd(1, 4)");
	EXPECT_EQ(m_kGuild.GetEnemyGuildID(0), 0u);
	EXPECT_FALSE(AbstractGuild().IsAtWar());

	// Guild 4 comes twice in one packet and the first name wins. The entries are 24 bytes, an ID
	// and a name of 20, and the last name again fills its field without a zero.
	Feed(Guild(17).U32(4).Field("Kurtlar", 20).U32(4).Field("Baska", 20).U32(6).Field(std::string(20, 'N'), 20).Bytes());
	std::string strName;
	ASSERT_TRUE(m_kGuild.GetGuildNameByID(4, &strName));
	EXPECT_EQ(strName, "Kurtlar") << "a known id keeps its name";
	ASSERT_TRUE(m_kGuild.GetGuildNameByID(6, &strName));
	EXPECT_EQ(strName, std::string(20, 'N'));

	// A pair of guilds at war has no order: it is entered as 4, 6 and found as 6, 4, then removed
	// as 6, 4 and no longer found as 4, 6.
	Feed(Guild(18).U32(4).U32(6).Bytes());
	EXPECT_TRUE(CInstanceBase::FindGVGKey(6, 4));
	Feed(Guild(19).U32(6).U32(4).Bytes());
	EXPECT_FALSE(CInstanceBase::FindGVGKey(4, 6));
	Feed(Guild(18).U32(1).U32(2).U32(3).Bytes());	// the second pair is short: the first stays
	EXPECT_TRUE(CInstanceBase::FindGVGKey(1, 2));

	// Only subheader 20 leaves a call here; 4 and 22 are read without one.
	Feed(Guild(20).U32(1).U32(2).U32(3).Bytes());
	Feed(Guild(4).U32(1).Bytes());
	Feed(Guild(22).U32(1).Bytes());
	EXPECT_EQ(Calls(), "game.BINARY_GuildWar_OnRecvPoint(1, 2, 3)");
}
