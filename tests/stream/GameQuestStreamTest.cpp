// The game phase's quest and dialog packets through the stream's packet path (framed bytes in,
// calls on the GAME window, the dialog engine's sets and the quest list out), and the answer and
// minor senders byte for byte. The packets are written through the test server's typed table.
#include "GameStreamTestSupport.h"

#include "stream/PythonNetworkStream.h"
#include "base/Timer.h"
#include "game/PythonEventManager.h"
#include "game/PythonPlayer.h"
#include "game/PythonQuest.h"
#include "platform/Time.h"
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/QuestPackets.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace
{
	const char c_szRecorders[] = R"(
game = Recorder('game')
)";

	std::vector<uint8_t> P(const std::string& c_rstrLine)
	{
		std::vector<uint8_t> k = fake::TypedPacket(c_rstrLine);
		EXPECT_FALSE(k.empty()) << c_rstrLine;
		return k;
	}

	// The stream in the Game phase with the dialog engine, the quest list and a clock of whole
	// seconds that moves only when told.
	struct SStream
	{
		CPythonPlayer        kPlayer;
		CPythonEventManager  kEvents;
		CPythonQuest         kQuests;
		CPythonNetworkStream kStream;
		std::unique_ptr<CTimer> pkTimer;

		SStream()
		{
			platform::SetFixedFrameStep(1000);
			pkTimer = std::make_unique<CTimer>();
			EXPECT_TRUE(k4test::RunRecorders(c_szRecorders));
			kStream.SetRecvBufferSize(65536 * 2);
			kStream.SetSendBufferSize(65536);
			kStream.SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, k4test::MainObject("game"));
			Feed(fake::Phase(5));
			Feed(fake::TypedPacket("point_sms"));	// the refresh step serves what entering the phase raised
			Calls();
		}
		~SStream()
		{
			kStream.ResetScriptObjects();
			kEvents.Destroy();
			pkTimer.reset();
			platform::SetFixedFrameStep(0);
		}

		void Feed(const std::vector<uint8_t>& c_rkBytes) { kStream.ProcessPacketBytes(c_rkBytes.data(), c_rkBytes.size()); }
		void Feed(std::initializer_list<std::vector<uint8_t>> kPackets) { k4test::FeedTogether(kStream, kPackets); }
		std::string Calls() { return k4test::TakeCalls(); }
		// The bytes appended since the last look.
		std::vector<uint8_t> Sent()
		{
			const uint8_t* c_pb = kStream.GetSendData();
			const size_t   c_uSize = size_t(kStream.GetSendBufferSize());
			std::vector<uint8_t> k(c_pb + (uSeen < c_uSize ? uSeen : c_uSize), c_pb + c_uSize);
			uSeen = c_uSize;
			return k;
		}
		size_t uSeen = 0;
		void Seconds(int iCount)
		{
			for (int i = 0; i < iCount; ++i)
			{
				platform::AdvanceFixedFrameClock();
				pkTimer->Advance();
			}
		}
		// "index title|counter name counter value|clock name seconds left|icon" of every record in order.
		std::string Quests() const
		{
			std::string str;
			for (size_t i = 0; i < kQuests.GetQuestCount(); ++i)
			{
				const CPythonQuest::SQuestInstance* c_pk = kQuests.GetQuestInstanceByPosition(i);
				str += (i ? "; " : "") + std::to_string(c_pk->dwIndex) + " " + c_pk->strTitle + "|" + c_pk->strCounterName + " " +
				       std::to_string(c_pk->iCounterValue) + "|" + c_pk->strClockName + " " + std::to_string(kQuests.GetQuestLastTime(i)) +
				       "|" + c_pk->strIconFileName;
			}
			return str;
		}
	};

	void StartErrors() { testing::internal::CaptureStderr(); }
	std::string Errors() { return testing::internal::GetCapturedStderr(); }
	bool Has(const std::string& c_rstrText, const std::string& c_rstrPart) { return c_rstrText.find(c_rstrPart) != std::string::npos; }
}

// Header 45 registers its text with the dialog engine: a set that parses opens the quest window
// with the skin and the index and shows 30 lines; one that does not opens nothing, and the
// packets behind it are handled.
TEST(GameQuestScript, TheScriptPacketOpensAQuestWindowForWhatParses)
{
	SStream s;
	StartErrors();
	s.Feed(fake::Script(3, "Merhaba[ENTER][WAIT]"));
	EXPECT_EQ(s.Calls(), "game.OpenQuestWindow(3, 0)");
	const CPythonEventManager::SEventSet* c_pkSet = s.kEvents.GetEventSet(0);
	ASSERT_NE(c_pkSet, nullptr);
	EXPECT_EQ(c_pkSet->iVisibleLineCount, 30);

	const std::string c_strLong = "[QUESTION a;" + std::string(1020, 'x') + "]";
	struct SCase
	{
		const char* c_szName;
		std::string strScript;
		const char* c_szError;
	};
	const SCase c_akCases[] = {
		{"an empty script (total size 6)", "", nullptr},
		{"an unclosed bracket", "Evet?[QUESTION a;1|b;2", " !! PARSING ERROR - Syntax Error : QUESTION a;1|b;2"},
		{"a command of 1031 bytes", c_strLong, " !! PARSING ERROR - Buffer Overflow : 1031, "},
	};
	for (const SCase& c : c_akCases)
	{
		s.Feed({fake::Script(1, c.strScript), P("point_sms")});
		EXPECT_EQ(s.Calls(), "game.PointSms") << c.c_szName << ": no window, the next packet handled";
	}
	const std::string c_strErrors = Errors();
	for (const SCase& c : c_akCases)
	{
		if (c.c_szError)
		{
			EXPECT_TRUE(Has(c_strErrors, c.c_szError)) << c.c_szName << "\n" << c_strErrors;
		}
	}
	EXPECT_FALSE(Has(c_strErrors, "does not handle")) << c_strErrors;
	EXPECT_EQ(s.kEvents.GetEventSet(1), nullptr) << "no slot was taken";

	// A zero byte in the text ends the script there; the next set takes the lowest free slot.
	s.kEvents.ClearEventSet(0);
	StartErrors();
	s.Feed(fake::Script(0, std::string("Iki", 3) + std::string(1, '\0') + "[UNCLOSED"));
	Errors();
	EXPECT_EQ(s.Calls(), "game.OpenQuestWindow(0, 0)");
}

// Headers 46 to 51 pass their fields to the GAME window, the texts cut inside their fields.
TEST(GameQuestPrompts, EveryPromptCallsTheGameWindowWithItsFields)
{
	SStream s;
	struct SCase
	{
		const char* c_szPacket;
		const char* c_szCalls;
	};
	const SCase c_akCases[] = {
		{"quest_confirm text=\"Kabul?\" value_a=7 value_b=-2", "game.BINARY_OnQuestConfirm('Kabul?', 7, -2)"},
		{"bind_sms value=5 window1=2 cell1=300 window2=6 cell2=7", "game.AskBindSms(5, 300, 7)"},
		{"dice name=zar value=3 first=4 second=6", "game.BINARY_OnDiceConfirm('zar', 3, 4, 6)"},
		{"dice name=zar value=0 first=1 second=2", "game.BINARY_OnDiceTime('zar', 1, 2)"},
		{"sanal_open v1=1 v2=2 v3=3 v4=4 v5=5 v6=6 v7=7 v8=8 v9=9 v10=-10", "game.BINARY_SANAL_OPEN(1, 2, 3, 4, 5, 6, 7, 8, 9, -10)"},
		{"sanal_open_list t1=a t2=b t3=c t4=d t5=e t6=f t7=g t8=h t9=i t10=j t11=k t12=l v1=1 v2=2 v3=3 v4=4 v5=5 v6=6 v7=7 v8=8 v9=9 "
		 "v10=10 v11=11 v12=12",
		 "game.BINARY_SANAL_OPEN2('a', 1, 'b', 2, 'c', 3, 'd', 4)|game.BINARY_SANAL_OPEN3('e', 5, 'f', 6, 'g', 7, 'h', 8)|"
		 "game.BINARY_SANAL_OPEN4('i', 9, 'j', 10, 'k', 11, 'l', 12)"},
		{"point_sms", "game.PointSms"},
	};
	for (const SCase& c : c_akCases)
	{
		s.Feed(P(c.c_szPacket));
		EXPECT_EQ(s.Calls(), c.c_szCalls) << c.c_szPacket;
	}
	// A text that fills its whole field without a zero byte is cut to the field less one byte.
	std::vector<uint8_t> kConfirm = P("quest_confirm value_a=1 value_b=2");
	for (size_t i = 1; i < 66; ++i)
		kConfirm[i] = 'q';
	s.Feed(kConfirm);
	EXPECT_EQ(s.Calls(), "game.BINARY_OnQuestConfirm('" + std::string(64, 'q') + "', 1, 2)");
}

// Header 81: begin makes a whole record at the end of the list, update sets only what its flags
// name (creating the record), end removes it; every mode refreshes the quest window.
TEST(GameQuestInfo, BeginUpdateAndEndKeepTheQuestList)
{
	SStream s;
	s.Seconds(100);
	s.Feed({P("quest_info index=7 begin=1 title=\"Kurt Avi\" clock_name=Kalan clock_value=60 counter_name=Kurt counter_value=2 icon=kurt.tga"),
	        P("quest_info index=8 begin=1 title=Demirci"), P("quest_info index=9 begin=1 title=Sonuncu")});
	EXPECT_EQ(s.Calls(), "game.RefreshQuest|game.RefreshQuest|game.RefreshQuest");
	EXPECT_EQ(s.Quests(), "7 Kurt Avi|Kurt 2|Kalan 60|kurt.tga; 8 Demirci| 0| 0|; 9 Sonuncu| 0| 0|");
	s.Seconds(10);
	EXPECT_EQ(s.kQuests.GetQuestLastTime(0), 50);

	struct SCase
	{
		const char* c_szName;
		const char* c_szPacket;
		const char* c_szQuests;
	};
	const SCase c_akCases[] = {
		{"only the counter value", "quest_info index=7 counter_value=5",
		 "7 Kurt Avi|Kurt 5|Kalan 50|kurt.tga; 8 Demirci| 0| -10|; 9 Sonuncu| 0| -10|"},
		{"the title", "quest_info index=7 title=Yeni", "7 Yeni|Kurt 5|Kalan 50|kurt.tga; 8 Demirci| 0| -10|; 9 Sonuncu| 0| -10|"},
		{"an empty title leaves it", "quest_info index=7 title=\"\"", "7 Yeni|Kurt 5|Kalan 50|kurt.tga; 8 Demirci| 0| -10|; 9 Sonuncu| 0| -10|"},
		{"the clock name", "quest_info index=7 clock_name=Sure", "7 Yeni|Kurt 5|Sure 50|kurt.tga; 8 Demirci| 0| -10|; 9 Sonuncu| 0| -10|"},
		{"the clock value restarts the clock", "quest_info index=7 clock_value=30",
		 "7 Yeni|Kurt 5|Sure 30|kurt.tga; 8 Demirci| 0| -10|; 9 Sonuncu| 0| -10|"},
		{"the counter name", "quest_info index=7 counter_name=Kurtlar",
		 "7 Yeni|Kurtlar 5|Sure 30|kurt.tga; 8 Demirci| 0| -10|; 9 Sonuncu| 0| -10|"},
		{"the icon", "quest_info index=7 icon=yeni.tga", "7 Yeni|Kurtlar 5|Sure 30|yeni.tga; 8 Demirci| 0| -10|; 9 Sonuncu| 0| -10|"},
		{"an update of an unknown index makes it", "quest_info index=12 counter_value=1",
		 "7 Yeni|Kurtlar 5|Sure 30|yeni.tga; 8 Demirci| 0| -10|; 9 Sonuncu| 0| -10|; 12 | 1| 0|"},
		{"a begin of a held index replaces it at the end", "quest_info index=7 begin=1 title=Tekrar",
		 "8 Demirci| 0| -10|; 9 Sonuncu| 0| -10|; 12 | 1| 0|; 7 Tekrar| 0| 0|"},
		{"an end removes it", "quest_info index=9 begin=0", "8 Demirci| 0| -10|; 12 | 1| 0|; 7 Tekrar| 0| 0|"},
		{"an end of an unknown index", "quest_info index=99 begin=0", "8 Demirci| 0| -10|; 12 | 1| 0|; 7 Tekrar| 0| 0|"},
	};
	for (const SCase& c : c_akCases)
	{
		s.Feed(P(c.c_szPacket));
		EXPECT_EQ(s.Calls(), "game.RefreshQuest") << c.c_szName;
		EXPECT_EQ(s.Quests(), c.c_szQuests) << c.c_szName;
	}

	// A title of 31 bytes without a zero is cut to 30 characters; an icon name that leaves the
	// icon folder gives the default icon.
	std::vector<uint8_t> kTitle = P("quest_info index=8 title=x");
	for (size_t i = 6; i < 6 + 31; ++i)
		kTitle[i] = 'T';
	s.Feed({kTitle, P("quest_info index=8 icon=../../etc/x.tga")});
	s.Calls();
	const CPythonQuest::SQuestInstance* c_pk = s.kQuests.GetQuestInstanceByPosition(0);
	ASSERT_NE(c_pk, nullptr);
	EXPECT_EQ(c_pk->strTitle, std::string(30, 'T'));
	EXPECT_EQ(CPythonQuest::GetIconResourceName(c_pk->strIconFileName), "season1/icon/scroll_open.tga");

	// Flags that name fields past the packet's end refuse the packet before the list changes;
	// the packet behind it is handled.
	const std::string c_strBefore = s.Quests();
	StartErrors();
	s.Feed({P("quest_info index=8 flags=0x22 counter_value=9"), P("quest_info index=8 flags=0x7e title=Kesik"), P("point_sms")});
	const std::string c_strErrors = Errors();
	EXPECT_TRUE(Has(c_strErrors, "does not handle this header (header: 81")) << c_strErrors;
	EXPECT_EQ(s.Calls(), "game.PointSms");
	EXPECT_EQ(s.Quests(), c_strBefore);
}

// Header 222: a poll start with its question and every option (code page texts), a poll end with
// its counts; a start missing an option or a zero byte calls nothing; an end longer than its count,
// the administrator window and an unknown sub-header keep the stream in step.
TEST(GameQuestPoll, PollsCallTheGameWindowOnlyWithWholeLists)
{
	SStream s;
	struct SCase
	{
		const char* c_szPacket;
		const char* c_szCalls;
	};
	const SCase c_akCases[] = {
		{"poll_start poll_id=1 count=2 texts=\"Soru|Tek\"", ""},
		{"poll_start poll_id=1 count=1 extra=41424344", ""},
		{"poll_start poll_id=1 count=0 texts=\"Soru|a\"", ""},
		{"poll_start poll_id=1 count=1", ""},
		{"poll_end count=0", "game.BinaryToPy_PollEnd([],)"},
		{"poll_end count=2 results=10,4000000000", "game.BinaryToPy_PollEnd([10, 4000000000],)"},
		{"poll_end count=1 results=3,4,5", "game.BinaryToPy_PollEnd([3],)"},
		{"poll_end count=3 results=3,4", ""},
		{"poll_admin", "game.BinaryToPy_PollAdminOpen"},
		{"poll_admin sub=9 body=0102030405", ""},
	};
	StartErrors();
	for (const SCase& c : c_akCases)
	{
		s.Feed({P(c.c_szPacket), P("point_sms")});
		EXPECT_EQ(s.Calls(), std::string(c.c_szCalls) + (*c.c_szCalls ? "|" : "") + "game.PointSms") << c.c_szPacket;
	}
	Errors();
	// An option in the legacy code page reaches the script as its character.
	std::vector<uint8_t> kStart = P("poll_start poll_id=77 count=2 texts=\"Hangisi?|Kurt|Ayi\"");
	kStart[kStart.size() - 2] = 0xFD;	// the dotless i of code page 1254
	s.Feed(kStart);
	EXPECT_EQ(s.Calls(), "game.BinaryToPy_PollStart('Hangisi?', 77, ['Kurt', 'Ay\u0131'])");
}

// Header 223: the administrator window, a campaign show whose pair list ends early at a pair that
// is not whole, and the administrator level (0 when the packet has no body).
TEST(GameQuestCampaign, CampaignsPassTheirTextsAndPairs)
{
	SStream s;
	struct SCase
	{
		const char* c_szPacket;
		const char* c_szCalls;
	};
	const SCase c_akCases[] = {
		{"campaign_admin", "game.BinaryToPy_CampaignAdminOpen"},
		{"campaign_show texts=\"Bayram|Ikinci|Ucuncu\" pair_count=3 pairs=\"a|b|c\"",
		 "game.BinaryToPy_CampaignShow('Bayram', 'Ikinci', 'Ucuncu', [('a', 'b')])"},
		{"campaign_show texts=\"Bayram|Ikinci|Ucuncu\"", "game.BinaryToPy_CampaignShow('Bayram', 'Ikinci', 'Ucuncu', [])"},
		{"campaign_show texts=\"Bayram|Ikinci|Ucuncu\" pair_count=2 pairs=\"a|b|c|d|e|f\"",
		 "game.BinaryToPy_CampaignShow('Bayram', 'Ikinci', 'Ucuncu', [('a', 'b'), ('c', 'd')])"},
		{"campaign_admin sub=1 body=4100420043", ""},
		{"campaign_show extra=4142", ""},
		{"campaign_level level=7", "game.BinaryToPy_SetAdminLevel(7,)"},
		{"campaign_admin sub=2", "game.BinaryToPy_SetAdminLevel(0,)"},
		{"campaign_admin sub=5 body=0000", ""},
	};
	StartErrors();
	for (const SCase& c : c_akCases)
	{
		s.Feed({P(c.c_szPacket), P("point_sms")});
		EXPECT_EQ(s.Calls(), std::string(c.c_szCalls) + (*c.c_szCalls ? "|" : "") + "game.PointSms") << c.c_szPacket;
	}
	Errors();
}

// The answer and minor senders, byte for byte, and a full output buffer: the line and nothing sent.
TEST(GameQuestSenders, EverySenderWritesItsRecord)
{
	SStream s;
	struct SCase
	{
		const char*          c_szName;
		bool                 (*pfnSend)(CPythonNetworkStream&);
		std::vector<uint8_t> kBytes;
	};
	const std::string c_strName25(30, 'n');
	const SCase c_akCases[] = {
		{"29 answer", [](CPythonNetworkStream& r) { return r.SendScriptAnswerPacket(258); }, {29, 2}},
		{"31 quest confirm", [](CPythonNetworkStream& r) { return r.SendQuestConfirmPacket(1, 0x01020304); }, {31, 1, 4, 3, 2, 1}},
		{"32 dice confirm", [](CPythonNetworkStream& r) { return r.SendDiceConfirmPacket(0, 9); }, {32, 0, 9, 0, 0, 0}},
		{"33 sanal", [](CPythonNetworkStream& r) { return r.SendSanalOpenPacket(5); }, {33, 5}},
		{"34 dag", [](CPythonNetworkStream& r) { return r.SendDagOpenPacket(6, 7); }, {34, 6, 7}},
		{"47 bind sms", [](CPythonNetworkStream& r) { return r.SendAnswerBindSmsPacket(1, 0x0102, 2, 300); },
		 {47, 0, 0, 0, 0, 0, 1, 2, 1, 2, 44, 1}},
		{"47 bind sms 2", [](CPythonNetworkStream& r) { return r.SendAnswerBindSmsPacket2(0x0A0B0C0D, 1, 5, 1, 6); },
		 {47, 1, 0x0D, 0x0C, 0x0B, 0x0A, 1, 5, 0, 1, 6, 0}},
		{"66 button", [](CPythonNetworkStream& r) { return r.SendScriptButtonPacket(0x11223344u); }, {66, 0x44, 0x33, 0x22, 0x11}},
		{"48 mchange", [](CPythonNetworkStream& r) { return r.SendMChangePacket(3); }, {48, 3, 0, 0, 0}},
		{"56 pvp war", [](CPythonNetworkStream& r) { return r.SendPvpWarPacket(2, 1, 0xFFFFFFFFu); }, {56, 2, 1, 0, 0, 0, 255, 255, 255, 255}},
		{"117 spc", [](CPythonNetworkStream& r) { return r.SendSpcPacket(256); }, {117, 0, 1, 0, 0}},
		{"220 imperial war", [](CPythonNetworkStream& r) { return r.SendImpWarSubPacket(4); }, {220, 4}},
		{"221 poll answer", [](CPythonNetworkStream& r) { return r.SendPollAnswerPacket(2); }, {221, 2}},
	};
	for (const SCase& c : c_akCases)
	{
		EXPECT_TRUE(c.pfnSend(s.kStream)) << c.c_szName;
		EXPECT_EQ(s.Sent(), c.kBytes) << c.c_szName;
	}

	// Header 30: the text in a field of 100, cut to 99 characters.
	EXPECT_TRUE(s.kStream.SendQuestInputStringPacket(std::string(120, 'w').c_str()));
	std::vector<uint8_t> kInput{30};
	kInput.insert(kInput.end(), 99, 'w');
	kInput.push_back(0);
	EXPECT_EQ(s.Sent(), kInput);
	// Header 49: a name of 25 characters or more fills the field without a zero byte.
	EXPECT_TRUE(s.kStream.SendDicePacket(c_strName25.c_str(), 6));
	std::vector<uint8_t> kDice{49};
	kDice.insert(kDice.end(), 25, 'n');
	kDice.push_back(6);
	EXPECT_EQ(s.Sent(), kDice);
	EXPECT_TRUE(s.kStream.SendDicePacket("ab", 1));
	std::vector<uint8_t> kShortDice{49, 'a', 'b'};
	kShortDice.insert(kShortDice.end(), 23, 0);
	kShortDice.push_back(1);
	EXPECT_EQ(s.Sent(), kShortDice);

	// The dialog engine's answers go through the stream as the game stream's interface.
	s.Feed(fake::Script(0, "Soru[QUESTION a;Evet|b;Hayir]"));
	s.Calls();
	s.kEvents.SelectAnswer(0, 1);
	EXPECT_EQ(s.Sent(), (std::vector<uint8_t>{29, 1}));
	ASSERT_TRUE(k4test::Run("import event\nevent.QuestButtonClick(513)\nevent.SelectAnswer(5, 1)"));
	EXPECT_EQ(s.Sent(), (std::vector<uint8_t>{66, 1, 2, 0, 0})) << "no set 5: no answer";

	// A full output buffer: the sender's line, false, nothing of the record.
	int iSent = 0;
	while (iSent < 20000 && s.kStream.SendQuestConfirmPacket(1, 2))
		++iSent;
	ASSERT_LT(iSent, 20000) << "the buffer (64 KiB) fills";
	const int c_iFull = s.kStream.GetSendBufferSize();
	EXPECT_FALSE(s.kStream.SendQuestConfirmPacket(1, 2));
	EXPECT_FALSE(s.kStream.SendQuestInputStringPacket("x"));
	EXPECT_FALSE(s.kStream.SendScriptButtonPacket(1));
	EXPECT_EQ(s.kStream.GetSendBufferSize(), c_iFull) << "nothing of a refused record";
}
