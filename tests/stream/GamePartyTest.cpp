// The game phase's party (77 to 80, 83, 91, 92), lover (131, 132), guild creation (82), guild
// war (233, 236, 237) and imperial war (238, 239) packets: what each stores in the player's party
// list and the guild, and the GAME window's calls they make; then the guild senders (80, 81)
// byte for byte.
#include "GameStreamTestSupport.h"
#include "GamePhaseFuzzInput.h"

#include "stream/PythonNetworkStream.h"
#include "base/Timer.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonPlayer.h"
#include "platform/Time.h"
#include "social/PythonGuild.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
	// Recorder('game') notes the calls made on it in the script's global list `calls`, under the
	// prefix "game.". SetUp() hands party_game to the stream as its GAME window, and Calls() reads
	// the list back.
	const char c_szPartyRecorders[] = R"(
party_game = Recorder('game')
)";

	// The leader is registered as an instance in SetUp(). PARTY_OTHER_VID has no instance, so
	// links to it show that the party list does not need one. PARTY_MAIN_VID is the player's own
	// character, which an unlink treats differently.
	enum
	{
		PARTY_MAIN_VID   = 1000,
		PARTY_LEADER_VID = 7,
		PARTY_OTHER_VID  = 8,
	};

	// A packet as the server writes it: the header, then little-endian fields.
	class CRecord
	{
	public:
		explicit CRecord(uint8_t byHeader) { m_vec = {byHeader}; }
		// Keeps the low byte and drops the rest, which lets U16 and U32 pass shifted values
		// without masking them.
		CRecord& U8(uint32_t dw) { m_vec.push_back(uint8_t(dw)); return *this; }
		// Low byte first: 600 is 0x0258 and goes out as 0x58, 0x02.
		CRecord& U16(uint32_t dw) { return U8(dw).U8(dw >> 8); }
		CRecord& U32(uint32_t dw) { return U16(dw).U16(dw >> 16); }
		// Writes exactly uField bytes: a short string is padded with zeros, a long one is cut. A
		// string that fills the field leaves no terminating zero, which the tests use to see how a
		// reader treats an unterminated name: "Can" in 25 bytes has 22 zeros after it, 25 letters
		// have none.
		CRecord& Field(const std::string& c_rstr, size_t uField)
		{
			for (size_t i = 0; i < uField; ++i)
				m_vec.push_back(i < c_rstr.size() ? uint8_t(c_rstr[i]) : 0);
			return *this;
		}
		// A dynamic record's 16-bit total size after the header, filled in by Bytes().
		CRecord& Total16() { m_uTotalAt = m_vec.size(); return U16(0); }
		// Works on a copy, so the record itself keeps its zero placeholder. The total counts the
		// whole record, header and size field included: an empty 239 page is 1 + 2 + 1 + 1 bytes
		// and carries 5.
		std::vector<uint8_t> Bytes() const
		{
			std::vector<uint8_t> vec = m_vec;
			if (m_uTotalAt)
			{
				vec[m_uTotalAt]     = uint8_t(vec.size());
				vec[m_uTotalAt + 1] = uint8_t(vec.size() >> 8);
			}
			return vec;
		}

	private:
		std::vector<uint8_t> m_vec;
		// Zero means that the record has no total. It cannot be a real position, because the
		// header already occupies index 0.
		size_t               m_uTotalAt = 0;
	};

	// The ranking (233): count, total size, then the records.
	std::vector<uint8_t> PartyTestRanking(const std::vector<std::vector<uint8_t>>& c_rkRecords)
	{
		CRecord k(233);
		// The total covers the 7 bytes of header, count and size, plus 44 for each record: two
		// records give 95. The records must therefore stay at 25 + 3 * 4 + 3 * 2 + 1 bytes.
		k.U16(uint32_t(c_rkRecords.size())).U32(uint32_t(7 + 44 * c_rkRecords.size()));
		std::vector<uint8_t> vec = k.Bytes();
		for (const std::vector<uint8_t>& c_rk : c_rkRecords)
			vec.insert(vec.end(), c_rk.begin(), c_rk.end());
		return vec;
	}

	std::vector<uint8_t> PartyTestRankingRecord(const std::string& c_rstrName, uint32_t dwA, uint32_t dwB, uint32_t dwC, uint16_t wD,
	                                   uint16_t wE, uint16_t wF, uint8_t byG)
	{
		// CRecord cannot start without a header, so a dummy one is written and then removed,
		// leaving the 44 bytes that PartyTestRanking() counts on.
		std::vector<uint8_t> vec = CRecord(0).Field(c_rstrName, 25).U32(dwA).U32(dwB).U32(dwC).U16(wD).U16(wE).U16(wF).U8(byG).Bytes();
		vec.erase(vec.begin());	// no header of its own
		return vec;
	}

	// A game stream whose GAME window is a script recorder. A test passes packet bytes to Feed(),
	// then compares Calls() with the expected script calls and looks into m_kPlayer or m_kGuild
	// for what was stored; the sender tests read Sent() instead. The stream is declared last and
	// so is destroyed before the player, guild and characters.
	class CGamePartyTest : public ::testing::Test
	{
	protected:
		// SetUp() runs script code for each test, so the launcher is brought up before the first
		// of them.
		static void SetUpTestSuite() { k4test::Launcher(); }
		void SetUp() override
		{
			ASSERT_TRUE(k4test::RunRecorders(c_szPartyRecorders));
			m_kStream.SetRecvBufferSize(65536);
			m_kStream.SetSendBufferSize(65536);
			m_kStream.EnterPhaseGame();
			m_kStream.SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, k4test::MainObject("party_game"));
			m_kPlayer.SetMainCharacterIndex(PARTY_MAIN_VID);
			CInstanceBase* pkLeader = m_kCharacters.RegisterInstance(PARTY_LEADER_VID);
			ASSERT_NE(pkLeader, nullptr);
			// The invitation packet carries no name, just a VID; the name the script gets has to
			// come from this instance.
			pkLeader->SetNameString("Lider", 5);
			// Throws away what the set-up itself has called, so that a test's first Calls() holds
			// nothing but its own packets' calls.
			Calls();
		}
		void TearDown() override
		{
			// The stream drops its script objects here, before the members are destroyed.
			m_kStream.ResetScriptObjects();
			m_kCharacters.Destroy();
		}

		// The error and trace output of the packets.
		std::string Feed(const std::vector<uint8_t>& c_rk)
		{
			// Google Test allows one stderr capture at a time, so the capture is opened and closed
			// within one call. Code that already captures stderr must not call Feed().
			testing::internal::CaptureStderr();
			m_kStream.ProcessPacketBytes(c_rk.data(), c_rk.size());
			return testing::internal::GetCapturedStderr();
		}
		// Returns the calls since the last Calls(), joined by '|', and clears the list. The text
		// shows the argument tuple: a single argument keeps its comma, as in
		// "game.RemovePartyMember(10,)", and a call without arguments has no parentheses. Of the
		// names starting with game.Refresh, those starting with game.RefreshTargetBoard and the
		// bare game.RefreshGuildWarRanking are kept, so a new expectation on another refresh needs
		// this filter widened.
		static std::string Calls()
		{
			// The refresh step's calls are not these packets'.
			k4test::Run("calls_text = '|'.join(c for c in calls if c != 'game.SetApplicationText' and (not c.startswith('game.Refresh') or "
			            "c.startswith('game.RefreshTargetBoard') or c == 'game.RefreshGuildWarRanking'))\ncalls.clear()");
			return k4test::Global("calls_text");
		}
		// Null stands for a PID that is not in the party list.
		const CPythonPlayer::SPartyMemberInfo* Member(uint32_t dwPID) const
		{
			const CPythonPlayer::SPartyMemberInfo* c_pk = nullptr;
			return m_kPlayer.GetPartyMemberPtr(dwPID, &c_pk) ? c_pk : nullptr;
		}
		// The bytes are copied first, because setting the buffer size discards them. Each call
		// therefore returns what was sent since the one before.
		std::vector<uint8_t> Sent()
		{
			const uint8_t* c_pb = m_kStream.GetSendData();
			std::vector<uint8_t> kSent(c_pb, c_pb + m_kStream.GetSendBufferSize());
			m_kStream.SetSendBufferSize(65536);	// a new, empty buffer
			return kSent;
		}

		CPythonCharacterManager m_kCharacters;
		CPythonPlayer           m_kPlayer;
		CPythonGuild            m_kGuild;
		CPythonNetworkStream    m_kStream;
	};

	std::vector<uint8_t> PartyAdd(uint32_t dwPID, const std::string& c_rstrName) { return CRecord(78).U32(dwPID).Field(c_rstrName, 25).Bytes(); }
	// The packet has no count for the affects, so a caller's own list must hold seven values to
	// give the full 1 + 4 + 1 + 1 + 14 = 21 bytes.
	std::vector<uint8_t> PartyUpdate(uint32_t dwPID, uint8_t byState, uint8_t byHP, std::vector<uint16_t> kAffects = std::vector<uint16_t>(7, 0))
	{
		CRecord k(79);
		k.U32(dwPID).U8(byState).U8(byHP);
		for (uint16_t w : kAffects)
			k.U16(w);
		return k.Bytes();
	}
	// Link (91) and unlink (92) have the same layout, so the header alone tells them apart. In an
	// unlink the VID also matters: the player's own one unlinks the whole party.
	std::vector<uint8_t> PartyLink(uint8_t byHeader, uint32_t dwPID, uint32_t dwVID) { return CRecord(byHeader).U32(dwPID).U32(dwVID).Bytes(); }
}

// ---------------------------------------------------------------------------------------------
// The party

TEST_F(CGamePartyTest, AnInvitationNamesOnlyALeaderInView)
{
	const std::string c_strSeen = Feed(CRecord(77).U32(PARTY_LEADER_VID).Bytes());
	EXPECT_EQ(Calls(), "game.RecvPartyInviteQuestion(7, 'Lider')");
	EXPECT_EQ(c_strSeen.find("Failed to find leader"), std::string::npos) << c_strSeen;

	// No instance is registered under 99, so the reader has no name to pass on and makes no script
	// call.
	const std::string c_strUnseen = Feed(CRecord(77).U32(99).Bytes());
	EXPECT_EQ(Calls(), "") << "a leader out of view: only the line";
	EXPECT_NE(c_strUnseen.find(" CPythonNetworkStream::RecvPartyInvite - Failed to find leader instance [99]"), std::string::npos)
		<< c_strUnseen;
}

TEST_F(CGamePartyTest, AMemberAddedTwiceKeepsItsFirstRecordAndTheScriptHearsBoth)
{
	Feed(PartyAdd(10, "Ayse"));
	// State 2 and 50 percent mark the first record, so that a second add which replaced it would
	// show even if it kept the name.
	Feed(PartyUpdate(10, 2, 50));
	Feed(PartyAdd(10, "Bora"));
	EXPECT_EQ(Calls(), "game.AddPartyMember(10, 'Ayse')|game.UpdatePartyMemberInfo(10,)|game.AddPartyMember(10, 'Bora')");
	const CPythonPlayer::SPartyMemberInfo* c_pk = Member(10);
	ASSERT_NE(c_pk, nullptr);
	EXPECT_EQ(c_pk->strName, "Ayse");
	EXPECT_EQ(c_pk->byState, 2) << "the record is kept whole, not only its name";
	EXPECT_EQ(c_pk->byHPPercentage, 50);

	// A name that fills its field is cut to the 24 characters a terminated field holds.
	Feed(PartyAdd(11, std::string(25, 'n')));
	EXPECT_EQ(Calls(), "game.AddPartyMember(11, '" + std::string(24, 'n') + "')");
	ASSERT_NE(Member(11), nullptr);
	EXPECT_EQ(Member(11)->strName, std::string(24, 'n'));
}

TEST_F(CGamePartyTest, AStateChangeOfALinkedMemberRefreshesItsTargetBoard)
{
	Feed(PartyAdd(10, "Ayse"));
	Feed(PartyAdd(20, "Cem"));
	// Member 20 gets a VID while member 10 stays unlinked, which gives the table one of each.
	Feed(PartyLink(91, 20, PARTY_OTHER_VID));
	Calls();
	struct SCase
	{
		const char*          c_szName;
		std::vector<uint8_t> kPacket;
		const char*          c_szCalls;
	};
	// The rows run in order on the same members: the third moves member 20 to state 3, and the
	// fourth repeats that state with other hit points, so the script hears of the update but no
	// board is refreshed.
	const SCase c_akCases[] = {
		{"a PID outside the list: nothing at all", PartyUpdate(99, 1, 10), ""},
		{"unlinked, state changed: no board", PartyUpdate(10, 1, 80), "game.UpdatePartyMemberInfo(10,)"},
		{"linked, state changed: the board of its VID", PartyUpdate(20, 3, 70),
		 "game.UpdatePartyMemberInfo(20,)|game.RefreshTargetBoardByVID(8,)"},
		{"linked, the same state: no board", PartyUpdate(20, 3, 60), "game.UpdatePartyMemberInfo(20,)"},
	};
	for (const SCase& c : c_akCases)
	{
		Feed(c.kPacket);
		EXPECT_EQ(Calls(), c.c_szCalls) << c.c_szName;
	}
	EXPECT_EQ(Member(99), nullptr);
	// The value of the last row: an unchanged state does not stop the rest of the record from
	// being stored.
	EXPECT_EQ(Member(20)->byHPPercentage, 60);

	// The seven affects as the 16-bit numbers they are (0xFFFF is -1).
	Feed(PartyUpdate(10, 1, 80, {1, 2, 3, 4, 5, 6, 0xFFFF}));
	const int16_t c_asExpected[7] = {1, 2, 3, 4, 5, 6, -1};
	for (int i = 0; i < 7; ++i)
		EXPECT_EQ(Member(10)->sAffects[i], c_asExpected[i]) << "affect " << i;
}

TEST_F(CGamePartyTest, RemovalParameterLinksAndUnlinks)
{
	Feed(PartyAdd(10, "Ayse"));
	Calls();
	struct SCase
	{
		const char*          c_szName;
		std::vector<uint8_t> kPacket;
		const char*          c_szCalls;
		const char*          c_szLine;	// in the output, or null
	};
	// The rows build on each other. The first gives member 10 the VID 8, which is checked just
	// before the unlink row; the unlinks then take it back. PID 55 is never added, so its rows log
	// a line but still reach the script.
	const SCase c_akCases[] = {
		{"a link of a member", PartyLink(91, 10, PARTY_OTHER_VID), "game.LinkPartyMember(10, 8)", nullptr},
		{"a link of a PID outside the list still reaches the script", PartyLink(91, 55, 9), "game.LinkPartyMember(55, 9)",
		 " CPythonPlayer::LinkPartyMember(dwPID=55, dwVID=9) - Failed to find party member"},
		{"another character leaves the view", PartyLink(92, 10, PARTY_OTHER_VID), "game.UnlinkPartyMember(10,)", nullptr},
		{"the player's own character leaves the view", PartyLink(92, 10, PARTY_MAIN_VID), "game.UnlinkAllPartyMember", nullptr},
		{"an unlink of a PID outside the list", PartyLink(92, 55, 9), "game.UnlinkPartyMember(55,)",
		 " CPythonPlayer::UnlinkPartyMember(dwPID=55) - Failed to find party member"},
		{"a removal goes to the script", CRecord(80).U32(10).Bytes(), "game.RemovePartyMember(10,)", nullptr},
		{"the parameter", CRecord(83).U8(2).Bytes(), "game.ChangePartyParameter(2,)", nullptr},
	};
	for (const SCase& c : c_akCases)
	{
		// The row is found by its text: if its name changes here or in the table alone, this check
		// is silently skipped.
		if (std::string(c.c_szName) == "another character leaves the view")
		{
			EXPECT_EQ(Member(10)->dwVID, uint32_t(PARTY_OTHER_VID)) << "linked before";
		}
		const std::string c_strOut = Feed(c.kPacket);
		EXPECT_EQ(Calls(), c.c_szCalls) << c.c_szName;
		// Rows with a null line make no claim about the output; they do not check that it is
		// empty.
		if (c.c_szLine)
		{
			EXPECT_NE(c_strOut.find(c.c_szLine), std::string::npos) << c.c_szName << ": " << c_strOut;
		}
	}
	ASSERT_NE(Member(10), nullptr) << "the removal packet leaves the list to the script";
	// Zero is the VID of an unlinked member.
	EXPECT_EQ(Member(10)->dwVID, 0u);
	// The link for 55 was passed to the script but did not create a member.
	EXPECT_EQ(Member(55), nullptr);
}

TEST_F(CGamePartyTest, TheLoverPanel)
{
	// The name has no terminator and the next byte is the 9, so a reader that ran on would pull it
	// into the name. Unlike a party member's name, which is cut to 24, this one keeps all 25
	// bytes.
	Feed(CRecord(131).Field(std::string(25, 'L'), 25).U8(9).Bytes());
	EXPECT_EQ(Calls(), "game.BINARY_LoverInfo('" + std::string(25, 'L') + "', 9)") << "25 name bytes, never past the field";
	// 200 does not fit a signed byte; read as one, it would reach the script as -56.
	Feed(CRecord(131).Field("Can", 25).U8(200).Bytes());
	EXPECT_EQ(Calls(), "game.BINARY_LoverInfo('Can', 200)");
	Feed(CRecord(132).U8(77).Bytes());
	EXPECT_EQ(Calls(), "game.BINARY_UpdateLovePoint(77,)");
}

// ---------------------------------------------------------------------------------------------
// Guild creation, the guild war and the imperial war

TEST_F(CGamePartyTest, TheRankingReplacesTheGuildsList)
{
	// A record is put in beforehand, so that the count of 0 below proves a removal and not just a
	// list that was never filled.
	auto pkOld = std::make_unique<CPythonGuild::SGuildWarRankingRecord>();
	m_kGuild.AppendEnemyRecord(std::move(pkOld));

	Feed(PartyTestRanking({}));
	EXPECT_EQ(Calls(), "game.RefreshGuildWarRanking") << "count 0, total 7: one refresh";
	EXPECT_EQ(m_kGuild.GetWarRankingCount(), 0u) << "emptied";

	// The values differ within each record, so swapped fields would show. 0x80000000 and 255 have
	// their top bit set and would turn negative if read as signed.
	Feed(PartyTestRanking({PartyTestRankingRecord(std::string(25, 'K'), 1, 2, 3, 4, 5, 6, 7), PartyTestRankingRecord("Kurt", 0x80000000u, 9, 10, 11, 12, 13, 255)}));
	EXPECT_EQ(Calls(), "game.RefreshGuildWarRanking");
	ASSERT_EQ(m_kGuild.GetWarRankingCount(), 2u);
	const CPythonGuild::SGuildWarRankingRecord* c_pkFirst = m_kGuild.GetWarRankingPtr(0);
	ASSERT_NE(c_pkFirst, nullptr);
	EXPECT_EQ(std::string(c_pkFirst->szGuildName), std::string(24, 'K')) << "25 name bytes stored as 24";
	// The record keeps A, B, C in adwValue and D, E, F in awValue, so B is index 1 of the first
	// and F is index 2 of the second.
	const uint32_t c_dwB = c_pkFirst->adwValue[1];
	const uint16_t c_wF  = c_pkFirst->awValue[2];
	EXPECT_EQ(c_dwB, 2u);
	EXPECT_EQ(c_wF, 6u);
	EXPECT_EQ(c_pkFirst->byValue, 7);
	const CPythonGuild::SGuildWarRankingRecord* c_pkSecond = m_kGuild.GetWarRankingPtr(1);
	ASSERT_NE(c_pkSecond, nullptr);
	EXPECT_EQ(std::string(c_pkSecond->szGuildName), "Kurt");
	const uint32_t c_dwA = c_pkSecond->adwValue[0];
	EXPECT_EQ(c_dwA, 0x80000000u);

	// Read back through the module: (A, G, name, C, D, E, F).
	ASSERT_TRUE(k4test::Run("import guild\nranking_text = repr(guild.GetGuildWarDataResult(1))"));
	// The module returns G right after A and leaves out B, the 9 of this record. A comes back as a
	// positive number above the signed 32-bit range.
	EXPECT_EQ(k4test::Global("ranking_text"), "(2147483648, 255, 'Kurt', 10, 11, 12, 13)");
}

TEST_F(CGamePartyTest, WarStatisticsMarkersAndTheImperialWarGoToTheScript)
{
	struct SCase
	{
		const char*          c_szName;
		std::vector<uint8_t> kPacket;
		// A std::string, unlike the literal pointers in the tables above: some rows build their
		// text from temporaries, and a pointer into those would dangle once the table is built.
		std::string          strCalls;
	};
	// A 239 entry is 25 + 4 + 3 = 32 bytes, so the page with two entries is 5 + 64 = 69 bytes
	// long, which is the total Bytes() writes into it. In the 238 row, 600 needs both bytes of its
	// field.
	const SCase c_akCases[] = {
		{"82 asks for a guild name", CRecord(82).Bytes(), "game.AskGuildName"},
		{"236 in record order", CRecord(236).U32(1).U16(2).U16(3).U16(4).U32(5).Bytes(), "game.GuildWarTargetStats(1, 2, 3, 4, 5)"},
		{"237 with a name of 25 bytes", CRecord(237).U8(1).U32(2).U32(3).Field(std::string(25, 'M'), 25).Bytes(),
		 "game.GuildWarMarker(1, 2, 3, '" + std::string(24, 'M') + "')"},
		{"238 in record order", CRecord(238).U8(1).U32(2).U8(3).U8(4).U8(5).U16(600).Bytes(),
		 "game.BINARY_ImpWarStatSelf(1, 2, 3, 4, 5, 600)"},
		{"239 with no entries: Begin and End alone", CRecord(239).Total16().U8(3).U8(0).Bytes(),
		 "game.BINARY_ImpWarStatPageBegin(3,)|game.BINARY_ImpWarStatPageEnd(3,)"},
		{"239 with two entries, the name's byte 24 forced to zero",
		 CRecord(239).Total16().U8(4).U8(2).Field("Ali", 25).U32(10).U8(1).U8(2).U8(3).Field(std::string(25, 'Z'), 25).U32(20).U8(4).U8(5).U8(6).Bytes(),
		 "game.BINARY_ImpWarStatPageBegin(4,)|game.BINARY_ImpWarStatPageEntry(4, 'Ali', 10, 1, 2, 3)|"
		 "game.BINARY_ImpWarStatPageEntry(4, '" + std::string(24, 'Z') + "', 20, 4, 5, 6)|game.BINARY_ImpWarStatPageEnd(4,)"},
	};
	for (const SCase& c : c_akCases)
	{
		Feed(c.kPacket);
		EXPECT_EQ(Calls(), c.strCalls) << c.c_szName;
	}
}

// A page counting more entries than its body holds is refused before it begins: the script never
// sees a Begin without an End.
TEST_F(CGamePartyTest, AnImperialWarPageCountingMoreThanItHoldsIsRefusedWhole)
{
	// The total of 37 matches the bytes sent; just the count is wrong, as two entries need 64
	// bytes and 32 follow. The reader must compare the two before it calls Begin.
	const std::string c_strOut = Feed(CRecord(239).Total16().U8(4).U8(2).Field("Ali", 25).U32(10).U8(1).U8(2).U8(3).Bytes());
	EXPECT_EQ(Calls(), "");
	EXPECT_NE(c_strOut.find("RecvImpWarStatPagePacket - page 4 counts 2 entries, the packet holds 32 bytes of them"), std::string::npos)
		<< c_strOut;
	// A good page straight after the refused one shows that the bad packet was taken out of the
	// buffer whole; leftover bytes would be read as the next header.
	Feed(CRecord(239).Total16().U8(5).U8(0).Bytes());
	EXPECT_EQ(Calls(), "game.BINARY_ImpWarStatPageBegin(5,)|game.BINARY_ImpWarStatPageEnd(5,)") << "the next page is read";
}

// ---------------------------------------------------------------------------------------------
// The guild senders

TEST_F(CGamePartyTest, TheGuildSendersWriteTheirRecords)
{
	using B = std::vector<uint8_t>;
	// bSent is filled by calling the sender inside the table, so building the table is what sends
	// the packets.
	struct SCase
	{
		const char* c_szName;
		bool        bSent;
		B           kBytes;
	};
	// Kept in a named variable because the sender gets a pointer into it. Its 12 letters are more
	// than the 8 that the packet carries.
	const std::string c_strLongGrade(12, 'g');
	// Braced initialisers are evaluated left to right, so the buffer holds the records in row
	// order. Each starts with 80 and its subheader; 7, the comment refresh, depends on the clock
	// and has its own test below. Numbers go out low byte first: 258 is 0x0102 and becomes 2, 1,
	// 0, 0. A comment's length byte counts the closing zero, so "abc" has 4.
	const SCase c_akCases[] = {
		{"0 add member", m_kStream.SendGuildAddMemberPacket(0x11223344), {80, 0, 0x44, 0x33, 0x22, 0x11}},
		{"1 remove member", m_kStream.SendGuildRemoveMemberPacket(5), {80, 1, 5, 0, 0, 0}},
		{"2 grade name, cut to 8", m_kStream.SendGuildChangeGradeNamePacket(3, c_strLongGrade.c_str()),
		 {80, 2, 3, 'g', 'g', 'g', 'g', 'g', 'g', 'g', 'g', 0}},
		{"3 grade authority", m_kStream.SendGuildChangeGradeAuthorityPacket(2, 0x0F), {80, 3, 2, 0x0F}},
		{"4 offer", m_kStream.SendGuildOfferPacket(1000), {80, 4, 0xE8, 0x03, 0, 0}},
		{"5 a comment of 3 characters", m_kStream.SendGuildPostCommentPacket("abc"), {80, 5, 4, 'a', 'b', 'c', 0}},
		{"5 an empty comment", m_kStream.SendGuildPostCommentPacket(""), {80, 5, 1, 0}},
		{"6 delete comment", m_kStream.SendGuildDeleteCommentPacket(258), {80, 6, 2, 1, 0, 0}},
		{"8 member grade", m_kStream.SendGuildChangeMemberGradePacket(9, 4), {80, 8, 9, 0, 0, 0, 4}},
		{"9 skill", m_kStream.SendGuildUseSkillPacket(152, 0x0102), {80, 9, 152, 0, 0, 0, 2, 1, 0, 0}},
		{"10 general flag", m_kStream.SendGuildChangeMemberGeneralPacket(9, 1), {80, 10, 9, 0, 0, 0, 1}},
		{"11 tournament flag", m_kStream.SendGuildChangeMemberTournamentPacket(9, 0), {80, 11, 9, 0, 0, 0, 0}},
		{"12 invitation answer", m_kStream.SendGuildInviteAnswerPacket(77, 1), {80, 12, 77, 0, 0, 0, 1}},
		{"13 charge", m_kStream.SendGuildChargeGSPPacket(3), {80, 13, 3, 0, 0, 0}},
		{"14 deposit", m_kStream.SendGuildDepositMoneyPacket(0xFFFFFFFFu), {80, 14, 0xFF, 0xFF, 0xFF, 0xFF}},
		{"15 withdraw", m_kStream.SendGuildWithdrawMoneyPacket(1), {80, 15, 1, 0, 0, 0}},
	};
	// Each case's record, in order: the sends above ran in this order.
	B kExpected;
	// The records are joined without gaps, so one missing or extra byte in a sender shifts all
	// that follows and fails the comparison below.
	for (const SCase& c : c_akCases)
	{
		EXPECT_TRUE(c.bSent) << c.c_szName;
		kExpected.insert(kExpected.end(), c.kBytes.begin(), c.kBytes.end());
	}
	// Sent() also empties the buffer, so the next comparison starts with the guild creation
	// packet.
	EXPECT_EQ(Sent(), kExpected);

	// 81: the name in a field of 21, cut to 20.
	EXPECT_TRUE(m_kStream.SendAnswerMakeGuildPacket(std::string(30, 'x').c_str()));
	// One header byte, 20 letters of the 30 and the zero: 22 bytes in total.
	B kMake{81};
	kMake.insert(kMake.end(), 20, 'x');
	kMake.push_back(0);
	EXPECT_EQ(Sent(), kMake);

	// A comment above 254 characters is cut so that its length byte counts what follows it.
	EXPECT_TRUE(m_kStream.SendGuildPostCommentPacket(std::string(300, 'c').c_str()));
	const B c_kLong = Sent();
	// Header, subheader and length byte, then the text and its zero. The text stops at 254 because
	// the length counts the zero too, and 255 is the most that one byte holds.
	ASSERT_EQ(c_kLong.size(), 3u + 254u + 1u);
	EXPECT_EQ(c_kLong[2], 255) << "254 characters and the zero byte";
	EXPECT_EQ(c_kLong.back(), 0);
}

TEST_F(CGamePartyTest, CommentRefreshesGoAtMostOnceASecondAndFullBuffersTakeNoPartRecord)
{
	// Time moves by 500 ms and just when Step() is called, so the gaps are exact and the test does
	// not wait.
	k4test::CSteppedClock kClock(50000, 500);
	EXPECT_TRUE(m_kStream.SendGuildRefreshCommentsPacket(3));
	kClock.Step();	// 500 ms later
	EXPECT_TRUE(m_kStream.SendGuildRefreshCommentsPacket(3)) << "within the second: true, nothing sent";
	EXPECT_EQ(Sent(), (std::vector<uint8_t>{80, 7})) << "two calls 500 ms apart send one packet";
	kClock.Step();	// 1000 ms after the first
	// Exactly 1000 ms is enough. The call at 500 ms did not restart the second, or this one would
	// come too early and send nothing.
	EXPECT_TRUE(m_kStream.SendGuildRefreshCommentsPacket(3));
	EXPECT_EQ(Sent(), (std::vector<uint8_t>{80, 7}));

	// An output buffer filled with 10-byte records until one no longer fits: the records that do
	// not fit are refused whole, nothing of them in the buffer.
	int iRecords = 0;
	// A skill record is 1 + 1 + 4 + 4 = 10 bytes. The cap ends the loop should the sender never
	// refuse; the assertion after it then fails instead of the test hanging.
	while (iRecords < 100000 && m_kStream.SendGuildUseSkillPacket(1, 2))
		++iRecords;
	ASSERT_LT(iRecords, 100000);
	const int c_iFull = m_kStream.GetSendBufferSize();
	// An exact multiple of 10: the refused record has left no header or subheader behind.
	EXPECT_EQ(c_iFull, iRecords * 10);
	// This packet takes 22 bytes and the comment below 28, both longer than the record that no
	// longer fitted.
	EXPECT_FALSE(m_kStream.SendAnswerMakeGuildPacket("Kurt"));
	EXPECT_FALSE(m_kStream.SendGuildPostCommentPacket("a comment of some length"));
	EXPECT_EQ(m_kStream.GetSendBufferSize(), c_iFull);
	Sent();
}

// The guild fuzz target's seeds and random inputs through the same set-up: every packet of the
// party, lover and war readers costs only itself, and the stream stays in the Game phase.
TEST(GamePartyFuzzInput, SeedsAndRandomInputsOfTheGuildTarget)
{
	// This test does not use the fixture, so it has to bring up the launcher itself.
	k4test::Launcher();
	for (const std::vector<uint8_t>& c_rkInput : k4test::CorpusAndRandomInputs("game_phase_guild", 0x5A17u, 300, 1200))
	{
		// New objects for each input: what one input leaves in the party list or the guild cannot
		// change the result of the next.
		CPythonCharacterManager kCharacters;
		CPythonPlayer           kPlayer;
		CPythonGuild            kGuild;
		// Three characters with small VIDs, the first of them the player's own, give packets
		// instances to refer to.
		for (uint32_t dwVID : {1u, 2u, 3u})
			kCharacters.RegisterInstance(dwVID);
		kCharacters.SetMainInstance(1);
		CPythonNetworkStream kStream;
		kStream.SetRecvBufferSize(65536);
		kStream.SetSendBufferSize(65536);
		testing::internal::CaptureStderr();
		gamephasefuzz::RunOver(kStream, gamephasefuzz::BuildPackets(c_rkInput.data(), c_rkInput.size(), gamephasefuzz::c_abyGuildHeaders,
		                                                            sizeof(gamephasefuzz::c_abyGuildHeaders)));
		// The text is dropped, as inputs may log errors freely, but the capture must still be
		// closed before the next round opens one.
		testing::internal::GetCapturedStderr();
		// A packet that made the stream leave the phase would show here, whatever it had logged.
		EXPECT_EQ(kStream.GetPhaseName(), "Game");
		kCharacters.Destroy();
	}
}
