// The game phase's chat and whisper packets over the character tests' world (race 1 a player
// over the sample wolf, race 101 the wolf): what reaches the GAME window, the chat, the speakers'
// chat tails and emoticons; the empire conversion and the insult filter on the way; bounded texts
// and sizes; the whispers that wait for the GAME window. The chat, whisper, messenger and party
// senders byte for byte, and the test server's "chat" scenarios over a real loopback connection.
#include "GameStreamTestSupport.h"

#include "base/Locale.h"
#include "stream/InsultChecker.h"
#include "stream/PythonNetworkStream.h"
#include "game/PythonPlayer.h"
#include "game/PythonTextTail.h"
#include "graphics/GraphicTextInstance.h"
#include "net/SecureChannel.h"
#include "platform/File.h"
#include "platform/Time.h"
#include "tests/game/CharacterHarness.h"
#include "tools/testserver/ChatPackets.h"
#include "tools/testserver/GameWorldPackets.h"
#include "tools/testserver/Scenario.h"
#include "ui/AbstractChat.h"
#include "tests/net/TrustedServer.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
	const char c_szRecorders[] = R"(
chat_game = Recorder('game')
chat_handler = Recorder('handler')
)";

	// The chat as the stream sees it: every line with its type.
	class CChatLines : public IAbstractChat
	{
	public:
		void AppendChat(int iType, const char* c_szText) override { m_kLines.emplace_back(iType, c_szText ? c_szText : ""); }
		std::string Take()
		{
			std::string str;
			for (const auto& c_rk : m_kLines)
				str += (str.empty() ? "" : "|") + std::to_string(c_rk.first) + ":" + c_rk.second;
			m_kLines.clear();
			return str;
		}

	private:
		std::vector<std::pair<int, std::string>> m_kLines;
	};

	// A file of the working folder, which the launcher's pack manager reads, removed at the end.
	class CWorkingFile
	{
	public:
		CWorkingFile(const char* c_szName, const std::string& c_rstrBytes) : m_strName(c_szName)
		{
			std::ofstream(m_strName, std::ios::binary) << c_rstrBytes;
		}
		~CWorkingFile() { std::filesystem::remove(m_strName); }

	private:
		std::string m_strName;
	};

	bool Has(const std::string& c_rstrText, const std::string& c_rstrPart) { return c_rstrText.find(c_rstrPart) != std::string::npos; }

	enum
	{
		MAIN_VID = 1, FRIEND_VID = 2, STRANGER_VID = 3, NPC_VID = 4, WOLF_VID = 5,
		PLAYER_RACE = 101, WOLF = 101,	// players over the sample wolf too
	};

	class CGameChatTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			K4_NEED_CHARACTER_SAMPLE(m_kWorld);
			ASSERT_TRUE(k4test::RunRecorders(c_szRecorders));
			m_kStream.SetRecvBufferSize(65536 + 1024);
			m_kStream.SetSendBufferSize(65536 + 1024);
			m_kStream.EnterPhaseGame();
			struct SSpawn { uint32_t dwVID; uint8_t byType; uint32_t dwRace; uint32_t dwEmpire; };
			const SSpawn c_akSpawns[] = {
				{MAIN_VID, CActorInstance::TYPE_PC, PLAYER_RACE, 1},
				{FRIEND_VID, CActorInstance::TYPE_PC, PLAYER_RACE, 1},
				{STRANGER_VID, CActorInstance::TYPE_PC, PLAYER_RACE, 2},
				{NPC_VID, CActorInstance::TYPE_NPC, WOLF, 2},
				{WOLF_VID, CActorInstance::TYPE_ENEMY, WOLF, 0},
			};
			for (const SSpawn& c : c_akSpawns)
			{
				CInstanceBase::SCreateRecord kRecord = chartest::CCharacterWorld::Record(c.dwVID, int32_t(c.dwVID) * 100, 0, c.byType, c.dwRace);
				kRecord.m_dwEmpireID = c.dwEmpire;
				ASSERT_NE(m_kWorld.Spawn(kRecord), nullptr) << c.dwVID;
			}
			m_kWorld.Manager().SetMainInstance(MAIN_VID);
			m_kWorld.Recorder().Clear();
			Calls();
		}
		void TearDown() override
		{
			m_kStream.ResetScriptObjects();
			m_kWorld.Manager().Destroy();
		}

		void SetGameWindow() { m_kStream.SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, k4test::MainObject("chat_game")); }
		// The error output of the packets.
		std::string Feed(const std::vector<uint8_t>& c_rkBytes)
		{
			testing::internal::CaptureStderr();
			m_kStream.ProcessPacketBytes(c_rkBytes.data(), c_rkBytes.size());
			return testing::internal::GetCapturedStderr();
		}
		std::string Calls()
		{
			// The refresh step's and the phase's own calls are not the chat's.
			k4test::Run("calls_text = '|'.join(c for c in calls if c not in ('game.RefreshStatus', 'game.SetApplicationText'))\n"
			            "calls.clear()");
			return k4test::Global("calls_text");
		}
		// The chat tail over the character; "-" when it has none.
		std::string Tail(uint32_t dwVID)
		{
			const auto& c_rkTails = m_kWorld.TextTails().GetChatTailMap();
			const auto  c_it      = c_rkTails.find(dwVID);
			return c_it == c_rkTails.end() || !c_it->second->pTextInstance ? "-" : c_it->second->pTextInstance->GetValueRef();
		}
		bool Emoticon(uint32_t dwVID, uint32_t dwIndex)
		{
			for (const std::string& c_rstr : m_kWorld.Recorder().Take(dwVID))
				if (c_rstr.rfind("emoticon " + std::to_string(dwIndex) + " ", 0) == 0)
					return true;
			return false;
		}
		std::vector<uint8_t> Sent()
		{
			const uint8_t* c_pb = m_kStream.GetSendData();
			std::vector<uint8_t> kSent(c_pb, c_pb + m_kStream.GetSendBufferSize());
			m_kStream.SetSendBufferSize(65536 + 1024);	// a new, empty buffer
			return kSent;
		}

		// The interpreter's launcher (and its pack manager) comes before the world's packs.
		struct SLauncherFirst
		{
			SLauncherFirst() { k4test::Launcher(); }
		};
		SLauncherFirst            m_kLauncherFirst;
		chartest::CCharacterWorld m_kWorld;
		CPythonPlayer             m_kPlayer;
		CPythonNetworkStream      m_kStream;
		CChatLines                m_kChat;
	};
}

// ---------------------------------------------------------------------------------------------
// The insult words and the empire conversion alone

TEST(ChatInsultChecker, MatchesAndMasksInsideTheText)
{
	const std::vector<std::string> c_kWords = {"", "bad", "BADDER", "\xB0\xA1"};
	const CInsultChecker c_kChecker(c_kWords);
	struct SCase
	{
		std::string strText;
		bool        bInsult;
		std::string strFiltered;
	};
	const SCase c_akCases[] = {
		{"all good", false, "all good"},
		{"so BaD here", true, "so *** here"},
		{"badder", true, "***der"},			// the first word of the list that matches is taken
		{"ba", false, "ba"},				// a word never reaches past the text's end
		{"x\xB0\xA1y", true, "x**y"},
		{"\xB1" "bad", false, "\xB1" "bad"},	// "b" is the trail byte of a double-byte character: skipped
		{"\xB1", false, "\xB1"},			// a lead byte at the end steps one byte
		{"", false, ""},
	};
	for (const SCase& c : c_akCases)
	{
		EXPECT_EQ(c_kChecker.IsInsultIn(c.strText.data(), c.strText.size()), c.bInsult) << c.strText;
		std::string str = c.strText;
		c_kChecker.FilterInsult(str.data(), str.size());
		EXPECT_EQ(str, c.strFiltered) << c.strText;
	}
}

TEST(ChatEmpireLanguage, LettersAndPairsThroughTheTable)
{
	k4test::Launcher();
	std::string strTable(LOCALE_CONVERT_TABLE_SIZE, '\0');
	for (int i = 0; i < 26; ++i)
	{
		strTable[size_t(i)]      = char('Z' - i);	// capitals backwards
		strTable[size_t(26 + i)] = char('z' - i);	// small letters backwards
	}
	// Pair (lead 176, trail 162) is pair number 1.
	strTable[52 + 2] = 'P';
	strTable[52 + 3] = 'Q';
	const CWorkingFile c_kFile("chat_lang2.cvt", strTable);
	ASSERT_TRUE(LoadLocaleConvertTable(2, "chat_lang2.cvt"));
	struct SCase
	{
		uint32_t    dwEmpire;
		std::string strText;
		std::string strConverted;
	};
	const SCase c_akCases[] = {
		{2, "abc XYZ 1!", "zyx CBA 1!"},
		{2, "\xB0\xA2", "PQ"},
		{2, "\xC9\xA2" "a", "\xC9\xA2" "z"},	// a lead outside 176..200: the pair stays, the step is two
		{2, "a\xB0", "z\xB0"},				// a lead byte at the end stays
		{1, "abc", "abc"},					// no table for empire 1
		{4, "abc", "abc"},
	};
	for (const SCase& c : c_akCases)
	{
		std::string str = c.strText;
		ConvertEmpireLanguage(c.dwEmpire, str.data(), str.size());
		EXPECT_EQ(str, c.strConverted) << c.strText;
	}
	ResetLocaleState();
}

// ---------------------------------------------------------------------------------------------
// Header 4

TEST_F(CGameChatTest, LinesGoToTheirPlacesByTypeAndSpeaker)
{
	SetGameWindow();
	struct SCase
	{
		uint8_t     byType;
		uint32_t    dwVID;
		const char* c_szText;
		const char* c_szCalls;
		const char* c_szChat;
		uint32_t    dwTailVID;
		const char* c_szTail;
	};
	const SCase c_akCases[] = {
		{0, FRIEND_VID, "friend: hello there", "", "0:friend: hello there", FRIEND_VID, "hello there"},
		{3, FRIEND_VID, "friend: party time", "", "3:friend: party time", FRIEND_VID, "party time"},
		{6, FRIEND_VID, "friend: SHOUT", "", "6:friend: SHOUT", FRIEND_VID, "party time"},	// a shout: no new bubble
		{1, FRIEND_VID, "info: whole", "", "1:info: whole", FRIEND_VID, "info: whole"},		// not spoken: the whole text
		{0, FRIEND_VID, "nocolon", "", "0:nocolon", FRIEND_VID, "nocolon"},
		{0, FRIEND_VID, "ends:", "", "0:ends:", FRIEND_VID, ""},							// the words stay inside the text
		{0, NPC_VID, "keeper: welcome", "", "", NPC_VID, "welcome"},						// an NPC: a bubble, no line
		{0, WOLF_VID, "wolf: grr", "", "", WOLF_VID, "grr"},
		{0, 77, "nobody: here", "", "", 77, "-"},											// nobody there: nothing
		{2, 0, "server notice", "game.BINARY_SetTipMessage('server notice',)", "2:server notice", 0, "-"},
		{8, 0, "big one", "game.BINARY_SetBigMessage('big one',)", "8:big one", 0, "-"},
		{11, 0, "#ox only", "game.BINARY_SetOXMessage('#ox only',)", "", 0, "-"},
		{11, 0, "ox line", "game.BINARY_SetOXMessage('ox line',)", "2:ox line", 0, "-"},
		{0, 0, "system talk", "", "0:system talk", 0, "-"},
		{10, FRIEND_VID, "@hero look", "game.OnChatMention('@hero look',)", "", FRIEND_VID, "ox"},
		{12, 0, "ignored", "", "", 0, "-"},
		{200, FRIEND_VID, "ignored", "", "", 0, "-"},
	};
	for (const SCase& c : c_akCases)
	{
		const std::string c_strBefore = Tail(FRIEND_VID);
		Feed(fake::Chat(c.byType, c.dwVID, c.c_szText));
		EXPECT_EQ(Calls(), c.c_szCalls) << c.c_szText;
		EXPECT_EQ(m_kChat.Take(), c.c_szChat) << c.c_szText;
		if (std::string(c.c_szTail) == "ox")
		{
			EXPECT_EQ(Tail(FRIEND_VID), c_strBefore) << "a mention makes no bubble";
		}
		else if (c.dwTailVID)
		{
			EXPECT_EQ(Tail(c.dwTailVID), c.c_szTail) << c.c_szText;
		}
	}
	EXPECT_EQ(m_kStream.GetSkippedChatPackets(), 2u) << "types 12 and above";
}

TEST_F(CGameChatTest, EmoticonWordsShowOnTheSpeakerOnly)
{
	m_kStream.RegisterEmoticonString("(wink)");
	m_kStream.RegisterEmoticonString("(love)");
	Feed(fake::Chat(0, FRIEND_VID, "friend: (love)"));
	EXPECT_TRUE(Emoticon(FRIEND_VID, 1));
	EXPECT_EQ(m_kChat.Take(), "") << "no line";
	EXPECT_EQ(Tail(FRIEND_VID), "-") << "no bubble";

	Feed(fake::Chat(0, FRIEND_VID, "friend: (love) you"));
	EXPECT_FALSE(Emoticon(FRIEND_VID, 1)) << "words that only start with it";
	EXPECT_EQ(Tail(FRIEND_VID), "(love) you");
	EXPECT_EQ(m_kChat.Take(), "0:friend: (love) you");

	// The list holds at most 128 words.
	for (int i = 2; i < CPythonNetworkStream::EMOTICON_STRING_MAX; ++i)
		m_kStream.RegisterEmoticonString(("e" + std::to_string(i)).c_str());
	testing::internal::CaptureStderr();
	m_kStream.RegisterEmoticonString("one too many");
	const std::string c_strErrors = testing::internal::GetCapturedStderr();
	EXPECT_TRUE(Has(c_strErrors, "Can't register emoticon string... vector is full (size:128)")) << c_strErrors;
	EXPECT_EQ(m_kStream.GetEmoticonStrings().size(), 128u);
}

TEST_F(CGameChatTest, AnotherEmpiresSpeechIsConvertedAndInsultsMasked)
{
	std::string strTable(LOCALE_CONVERT_TABLE_SIZE, '\0');
	for (int i = 0; i < 26; ++i)
	{
		strTable[size_t(i)]      = 'Q';
		strTable[size_t(26 + i)] = 'q';
	}
	const CWorkingFile c_kTable("chat_lang2.cvt", strTable);
	ASSERT_TRUE(LoadLocaleConvertTable(2, "chat_lang2.cvt"));
	const CWorkingFile c_kInsults("chat_insults.txt", "idiot\n");
	ASSERT_TRUE(m_kStream.LoadInsultList("chat_insults.txt"));

	// Empire 2 speaks to the main character of empire 1: the words are converted, the name stays.
	Feed(fake::Chat(0, STRANGER_VID, "Idiot: Hi you"));
	EXPECT_EQ(m_kChat.Take(), "0:Idiot: Qq qqq");
	m_kStream.SetEmpireLanguageMode(0);
	Feed(fake::Chat(0, STRANGER_VID, "Idiot: Hi you"));
	EXPECT_EQ(m_kChat.Take(), "0:Idiot: Hi you") << "mode 0 converts nothing";

	// The insult filter masks the words of players, never their names, and leaves NPCs alone.
	m_kStream.SetChatInsultFilter(true);
	Feed(fake::Chat(0, FRIEND_VID, "idiot: you IDIOT"));
	EXPECT_EQ(m_kChat.Take(), "0:idiot: you *****");
	EXPECT_EQ(Tail(FRIEND_VID), "you *****");
	Feed(fake::Chat(0, NPC_VID, "keeper: idiot"));
	EXPECT_EQ(Tail(NPC_VID), "idiot");
	// A system shout is masked from its colon on.
	Feed(fake::Chat(6, 0, "idiot: idiot"));
	EXPECT_EQ(m_kChat.Take(), "6:idiot: *****");
	m_kStream.SetChatInsultFilter(false);
	Feed(fake::Chat(6, 0, "idiot: idiot"));
	EXPECT_EQ(m_kChat.Take(), "6:idiot: idiot");
	EXPECT_TRUE(m_kStream.IsInsultIn("what an IdIoT"));
	EXPECT_TRUE(m_kStream.IsChatInsultIn("what an IdIoT"));
	m_kStream.SetChatInsultFilter(true);
	EXPECT_FALSE(m_kStream.IsChatInsultIn("what an IdIoT")) << "the filter masks: no need to refuse";
	ResetLocaleState();
}

TEST_F(CGameChatTest, LongTextsAreCutOnCharactersAndTheNextLineShows)
{
	struct SCase
	{
		std::string strText;
		size_t      uKept;
	};
	const std::string c_strDouble = std::string(1023, 'a') + "\xB0\xA1" + "tail";
	const SCase c_akCases[] = {
		{std::string(1024, 'a'), 1024},
		{std::string(1025, 'b'), 1024},					// total 1034
		{std::string(65535 - 9, 'c'), 1024},			// total 65535
		{std::string(5, 'd') + std::string(1, '\0') + "after zero", 5},
	};
	for (const SCase& c : c_akCases)
	{
		const std::string c_strErrors = Feed(fake::Chat(0, 0, c.strText));
		const std::string c_strLine   = m_kChat.Take();
		ASSERT_EQ(c_strLine.size(), 2 + c.uKept) << c.strText.size();
		EXPECT_EQ(c_strLine.substr(2), c.strText.substr(0, c.uKept));
		Feed(fake::Chat(0, 0, "next"));
		EXPECT_EQ(m_kChat.Take(), "0:next") << "the whole packet was consumed";
	}
	// In a double-byte code page the cut never splits a character.
	SetTextCodePage(949);	// the code page holds even without its face
	Feed(fake::Chat(0, 0, c_strDouble));
	EXPECT_EQ(m_kChat.Take(), "0:" + std::string(1023, 'a'));
	ResetTextCodePage();
}

TEST_F(CGameChatTest, ServerCommandsAndTheRightToLeftBlank)
{
	SetGameWindow();
	Feed(fake::ServerCommand("gift"));
	EXPECT_TRUE(Has(Calls(), "BINARY_ServerCommand_Run")) << "type 5 goes to the command parser";
	EXPECT_EQ(m_kChat.Take(), "");
	SetTextCodePage(1256);
	Feed(fake::Chat(0, FRIEND_VID, "friend: a: b"));
	EXPECT_EQ(m_kChat.Take(), "0:friend:\x08" "a: b");
	EXPECT_EQ(Tail(FRIEND_VID), "a: b") << "the words still start two bytes after the colon";
	Feed(fake::Chat(0, 0, "no blank:here"));
	EXPECT_EQ(m_kChat.Take(), "0:no blank:here");
	ResetTextCodePage();
}

// ---------------------------------------------------------------------------------------------
// Header 34

TEST_F(CGameChatTest, WhispersWaitForTheGameWindowAndGoByType)
{
	m_kStream.SetHandler(k4test::MainObject("chat_handler"));
	Feed(fake::Whisper(0, "early", "first"));
	Feed(fake::Whisper(9, "early", ""));
	EXPECT_EQ(Calls(), "");
	ASSERT_EQ(m_kStream.GetPendingWhispers().size(), 2u);
	m_kStream.FlushPendingWhispers();
	EXPECT_EQ(Calls(), "handler.OnRecvWhisper(0, 'early', 'first')|handler.OnRecvWhisperError(9, 'early', '')");
	EXPECT_TRUE(m_kStream.GetPendingWhispers().empty());

	SetGameWindow();
	struct SCase
	{
		uint8_t     byType;
		const char* c_szCall;
	};
	const SCase c_akCases[] = {
		{0, "game.OnRecvWhisper(0, 'pal', 'hi')"},
		{5, "game.OnRecvWhisper(5, 'pal', 'hi')"},
		{4, "game.OnRecvWhisperSystemMessage(4, 'pal', 'hi')"},
		{255, "game.OnRecvWhisperSystemMessage(255, 'pal', 'hi')"},
		{9, "game.OnRecvWhisperError(9, 'pal', 'hi')"},
	};
	for (const SCase& c : c_akCases)
	{
		Feed(fake::Whisper(c.byType, "pal", "hi"));
		EXPECT_EQ(Calls(), c.c_szCall);
	}
	// A name field without its zero is cut; the text of 512 bytes is the largest.
	Feed(fake::Whisper(0, std::string(30, 'n'), std::string(512, 't')));
	EXPECT_EQ(Calls(), "game.OnRecvWhisper(0, '" + std::string(24, 'n') + "', '" + std::string(512, 't') + "')");
}

// A whisper total beyond 541 can never be a whisper: it is refused at once, whole or not, and
// what follows it is never read (the stream cannot find the next packet's start).
TEST_F(CGameChatTest, AnOversizedWhisperTotalIsRefusedAtOnce)
{
	SetGameWindow();
	std::vector<uint8_t> kBytes = fake::Whisper(0, "pal", std::string(513, 'x'));	// total 542
	const std::vector<uint8_t> c_kNext = fake::Whisper(0, "pal", "next");
	kBytes.insert(kBytes.end(), c_kNext.begin(), c_kNext.end());
	std::string strErrors = Feed(kBytes);
	EXPECT_TRUE(Has(strErrors, "dynamic packet too long: header 34 size 542 (at most 541)")) << strErrors;
	EXPECT_EQ(Calls(), "");
	EXPECT_EQ(m_kStream.GetRecvBufferSize(), 0);
	// A total of 65535 with only its head: no wait for the rest.
	std::vector<uint8_t> kHead = fake::Whisper(0, "pal", "");
	kHead[1] = 0xFF;
	kHead[2] = 0xFF;
	strErrors = Feed(kHead);
	EXPECT_TRUE(Has(strErrors, "dynamic packet too long: header 34 size 65535")) << strErrors;
	EXPECT_EQ(m_kStream.GetRecvBufferSize(), 0);
}

TEST_F(CGameChatTest, PendingWhispersAreCapped)
{
	testing::internal::CaptureStderr();
	for (int i = 0; i < CPythonNetworkStream::PENDING_WHISPER_MAX + 3; ++i)
		m_kStream.ProcessPacketBytes(fake::Whisper(0, "n" + std::to_string(i), "t").data(), fake::Whisper(0, "n" + std::to_string(i), "t").size());
	testing::internal::GetCapturedStderr();
	const auto& c_rkPending = m_kStream.GetPendingWhispers();
	ASSERT_EQ(c_rkPending.size(), size_t(CPythonNetworkStream::PENDING_WHISPER_MAX));
	EXPECT_EQ(c_rkPending.front().strName, "n3") << "the oldest leave";
	m_kStream.FlushPendingWhispers();
	EXPECT_EQ(c_rkPending.size(), size_t(CPythonNetworkStream::PENDING_WHISPER_MAX)) << "no handler: they stay";
	m_kStream.EnterPhaseSelect();
	EXPECT_TRUE(c_rkPending.empty());
}

// ---------------------------------------------------------------------------------------------
// The senders

TEST_F(CGameChatTest, WhisperMessengerAndPartyBytes)
{
	m_kStream.SetHandler(k4test::MainObject("chat_handler"));
	auto Bytes = [](std::initializer_list<int> kValues)
	{
		std::vector<uint8_t> k;
		for (int i : kValues)
			k.push_back(uint8_t(i));
		return k;
	};
	auto Named = [](std::vector<uint8_t> kHead, const std::string& c_rstrName, size_t uField)
	{
		for (size_t i = 0; i < uField; ++i)
			kHead.push_back(i + 1 < uField && i < c_rstrName.size() ? uint8_t(c_rstrName[i]) : 0);
		return kHead;
	};

	// Header 19: total = text + 29, the name field of 25, the text and its zero.
	ASSERT_TRUE(m_kStream.SendWhisperPacket("pal", "hey"));
	std::vector<uint8_t> kExpected = Named(Bytes({19, 32, 0}), "pal", 25);
	for (char c : std::string("hey"))
		kExpected.push_back(uint8_t(c));
	kExpected.push_back(0);
	EXPECT_EQ(Sent(), kExpected);
	EXPECT_TRUE(m_kStream.SendWhisperPacket("pal", std::string(254, 'w').c_str()));
	std::vector<uint8_t> kLong = Sent();
	ASSERT_EQ(kLong.size(), 254u + 29u);
	EXPECT_EQ(kLong[1] | (kLong[2] << 8), 283);
	EXPECT_FALSE(m_kStream.SendWhisperPacket("pal", std::string(255, 'w').c_str()));
	EXPECT_TRUE(Sent().empty());
	// Header 107 has no such limit but its 16-bit size; the name is cut to 24 characters.
	EXPECT_TRUE(m_kStream.SendMobileMessagePacket(std::string(30, 'm').c_str(), std::string(600, 'w').c_str()));
	std::vector<uint8_t> kMobile = Sent();
	ASSERT_EQ(kMobile.size(), 629u);
	EXPECT_EQ(kMobile[0], 107);
	EXPECT_EQ(kMobile[1] | (kMobile[2] << 8), 629);
	EXPECT_EQ(kMobile[27], 0) << "the name field ends with its zero";
	EXPECT_FALSE(m_kStream.SendMobileMessagePacket("m", std::string(65535 - 28, 'w').c_str()));
	EXPECT_TRUE(Sent().empty());

	// Header 67 and its handler calls.
	m_kStream.SendMessengerAddBlockByVIDPacket(0x01020304);
	m_kStream.SendMessengerAddBlockByNamePacket("foe");
	m_kStream.SendMessengerRemoveBlockPacket("foe", "board");
	m_kStream.SendMessengerAddByVIDPacket(7);
	m_kStream.SendMessengerAddByNamePacket(std::string(30, 'f').c_str());
	m_kStream.SendMessengerRemovePacket("pal", "list");
	kExpected = Bytes({67, 0, 4, 3, 2, 1});
	for (const auto& c_rkNamed : {Named(Bytes({67, 1}), "foe", 24), Named(Bytes({67, 2}), "foe", 24)})
		kExpected.insert(kExpected.end(), c_rkNamed.begin(), c_rkNamed.end());
	for (int i : {67, 3, 7, 0, 0, 0})
		kExpected.push_back(uint8_t(i));
	for (const auto& c_rkNamed : {Named(Bytes({67, 4}), std::string(30, 'f'), 24), Named(Bytes({67, 5}), "pal", 24)})
		kExpected.insert(kExpected.end(), c_rkNamed.begin(), c_rkNamed.end());
	EXPECT_EQ(Sent(), kExpected);
	EXPECT_EQ(Calls(), "handler.RefreshTargetBoard|handler.RefreshTargetBoardByName('board',)|handler.RefreshTargetBoardByName('list',)");

	// Headers 72 to 76 and 78.
	m_kStream.SendPartyInvitePacket(0x11223344);
	m_kStream.SendPartyInviteAnswerPacket(9, 1);
	m_kStream.SendPartyRemovePacket(5);
	m_kStream.SendPartySetStatePacket(6, 2, 1);
	m_kStream.SendPartyUseSkillPacket(3, 0x0A0B0C0D);
	m_kStream.SendPartyParameterPacket(2);
	EXPECT_EQ(Sent(), Bytes({72, 0x44, 0x33, 0x22, 0x11, 73, 9, 0, 0, 0, 1, 74, 5, 0, 0, 0, 75, 6, 0, 0, 0, 2, 1, 76, 3, 0x0D, 0x0C, 0x0B, 0x0A, 78, 2}));

	// The exit asks the player for the main character's own party member.
	EXPECT_FALSE(m_kStream.SendPartyExitPacket());
	EXPECT_TRUE(Sent().empty()) << "no party member: nothing";
	m_kPlayer.SetMainCharacterIndex(MAIN_VID);
	m_kPlayer.AppendPartyMember(4242, "vid1");
	m_kPlayer.LinkPartyMember(4242, MAIN_VID);
	EXPECT_TRUE(m_kStream.SendPartyExitPacket());
	EXPECT_EQ(Sent(), Bytes({74, 0x92, 0x10, 0, 0}));
}

TEST_F(CGameChatTest, AFullOutputBufferSendsNothingOfARecord)
{
	testing::internal::CaptureStderr();
	int iSent = 0;
	while (iSent < 100000 && m_kStream.SendPartyParameterPacket(1))
		++iSent;
	const int c_iFull = m_kStream.GetSendBufferSize();
	EXPECT_FALSE(m_kStream.SendWhisperPacket("pal", "hey"));
	EXPECT_FALSE(m_kStream.SendMessengerAddByNamePacket("pal"));
	EXPECT_FALSE(m_kStream.SendPartyInvitePacket(2));
	const std::string c_strErrors = testing::internal::GetCapturedStderr();
	EXPECT_EQ(m_kStream.GetSendBufferSize(), c_iFull) << "no part of a record";
	EXPECT_EQ(c_iFull, 2 * iSent);
	Sent();
}

// ---------------------------------------------------------------------------------------------
// The test server's scenarios

namespace
{
	// The GAME window of the scenario: records every call and answers the last whisper with the
	// client's packets the scenario expects (a line, a whisper, a messenger and a party packet).
	const char c_szScenarioWindow[] = R"(
import net
class ScenarioGame(Recorder):
    def OnRecvWhisper(self, type, name, text):
        calls.append('game.OnRecvWhisper(%d, %r, %r)' % (type, name, text))
        if text == 'reply please':
            net.SendChatPacketQRV('hello all')
            net.SendWhisperPacket(name, 'got it')
            net.SendMessengerAddByNamePacket(name)
            net.SendPartyInvitePacket(21)
scenario_game = ScenarioGame('game')
)";

	// The turns after the end show what the last packets make the client do.
	const k4test::SScenarioPlay c_kAfterTheEnd = {0, 200, true};
}

// Lines of every type from an NPC, a player and the server, an emoticon word, OX messages,
// server commands, another empire's speech, a listed insult; whispers of every kind before and
// after the GAME window; the client answers the last whisper with a line, a whisper, a messenger
// and a party packet, which the server checks byte for byte.
TEST_F(CGameChatTest, TheChatScenarioPassesByteForByte)
{
	ASSERT_TRUE(k4test::Run(c_szScenarioWindow));
	m_kStream.SetHandler(k4test::MainObject("chat_handler"));
	m_kStream.RegisterEmoticonString("(wink)");
	std::string strTable(LOCALE_CONVERT_TABLE_SIZE, '\0');
	for (int i = 0; i < 26; ++i)
	{
		strTable[size_t(i)]      = 'Q';
		strTable[size_t(26 + i)] = 'q';
	}
	const CWorkingFile c_kTable("chat_lang2.cvt", strTable);
	ASSERT_TRUE(LoadLocaleConvertTable(2, "chat_lang2.cvt"));
	const CWorkingFile c_kInsults("chat_insults.txt", "idiot\n");
	ASSERT_TRUE(m_kStream.LoadInsultList("chat_insults.txt"));
	m_kStream.SetChatInsultFilter(true);

	// The GAME window comes once the two early whispers wait (the stream is in Game then); they
	// are flushed to the handler.
	bool isWindowSet = false;
	const k4test::SScenarioRun c_kRun = k4test::PlayScenario(m_kStream, "chat.scenario", [&]
	{
		if (!isWindowSet && m_kStream.GetPendingWhispers().size() >= 2)
		{
			isWindowSet = true;
			// The server sent no main character: the test's own is the player's from here on.
			m_kPlayer.SetMainCharacterIndex(MAIN_VID);
			m_kStream.SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, k4test::MainObject("scenario_game"));
			k4test::Run("net.FlushPendingWhispers()");
		}
	}, c_kAfterTheEnd);
	EXPECT_TRUE(c_kRun.bFinished) << c_kRun.strState << "\n" << c_kRun.strErrors;
	EXPECT_TRUE(isWindowSet);
	ASSERT_NE(m_kWorld.Manager().GetInstancePtr(22), nullptr);
	EXPECT_EQ(m_kWorld.Manager().GetInstancePtr(22)->GetEmpireID(), 2u) << c_kRun.strErrors;
	const std::string c_strCalls = Calls();
	for (const char* c_szCall : {"handler.OnRecvWhisper(0, 'early', 'before the window')",
	                             "handler.OnRecvWhisperSystemMessage(4, 'early', 'system early')",
	                             "game.BINARY_SetTipMessage('Notice: the server restarts',)",
	                             "game.BINARY_SetBigMessage('A big message',)",
	                             "game.BINARY_SetOXMessage('#ox: only the board',)",
	                             "game.BINARY_SetOXMessage('OX: the question',)",
	                             "game.OnChatMention('@vid1 look here',)",
	                             "game.OnRecvWhisper(5, 'GM', 'a game master')",
	                             "game.OnRecvWhisperSystemMessage(255, 'server', 'offline')",
	                             "game.OnRecvWhisperError(9, 'nobody', 'no such player')",
	                             "game.OnRecvWhisper(0, 'pal', 'reply please')"})
		EXPECT_TRUE(Has(c_strCalls, c_szCall)) << c_szCall << "\n" << c_strCalls;
	EXPECT_TRUE(Has(c_strCalls, "BINARY_ServerCommand_Run")) << c_strCalls;
	const std::string c_strChat = m_kChat.Take();
	for (const char* c_szLine : {"0:pal: hello from a player", "3:pal: party line", "4:pal: guild line", "6:pal: a shout",
	                             "7:pal: a whisper line", "1:pal: info", "9:pal: nine", "11:pal: an ox line",
	                             "0:Stranger: Qqq qqqqqq", "0:pal: you *****", "2:Notice: the server restarts",
	                             "8:A big message", "2:OX: the question", "0:system talk", "6:crier: the ***** shouts"})
		EXPECT_TRUE(Has(c_strChat, c_szLine)) << c_szLine << "\n" << c_strChat;
	EXPECT_FALSE(Has(c_strChat, "keeper")) << "an NPC makes no line";
	EXPECT_FALSE(Has(c_strChat, "(wink)")) << "an emoticon makes no line";
	EXPECT_FALSE(Has(c_strChat, "#ox")) << c_strChat;
	EXPECT_EQ(Tail(20), "keeper notice") << "an NPC's notice: the whole text";
	EXPECT_EQ(Tail(21), "you *****") << "the last bubble: masked";
	ResetLocaleState();
}

// The faults: chat totals of 1034 and 65535 are cut and the next line shows; a whisper of the
// largest total (541) shows whole; a total below the header map's minimum closes the link.
TEST_F(CGameChatTest, TheChatFaultScenarioKeepsTheStreamInOrder)
{
	SetGameWindow();
	const k4test::SScenarioRun c_kRun = k4test::PlayScenario(m_kStream, "chat_faults.scenario", [] {}, c_kAfterTheEnd);
	EXPECT_TRUE(Has(c_kRun.strState, "received 1/1 bytes")) << c_kRun.strState << "\n" << c_kRun.strErrors;
	EXPECT_TRUE(Has(c_kRun.strErrors, "dynamic packet too short: header 4 size 5")) << c_kRun.strErrors;
	const std::string c_strChat = m_kChat.Take();
	EXPECT_TRUE(Has(c_strChat, "0:" + std::string(1024, 'x') + "|0:after the long line|0:" + std::string(1024, 'x') +
	                               "|0:after the longest line"))
		<< c_strChat.size();
	EXPECT_FALSE(Has(c_strChat, "never shown")) << "the input after the short total is dropped";
	EXPECT_EQ(Calls(), "game.OnRecvWhisper(0, 'pal', '" + std::string(512, 'x') + "')|game.OnRecvWhisper(0, 'pal', 'after the largest whisper')");
}

// The test server's "whisper_total" scenario: a whisper total beyond the largest closes the link
// at once with its line; nothing waits for the 65535 bytes.
TEST_F(CGameChatTest, AWhisperTotalNoWhisperMayHaveClosesTheLink)
{
	SetGameWindow();
	const k4test::SScenarioRun c_kRun = k4test::PlayScenario(m_kStream, "whisper_total.scenario", [] {}, {0, 200, false});
	EXPECT_TRUE(c_kRun.bFinished) << c_kRun.strState << "\n" << c_kRun.strErrors;
	EXPECT_TRUE(Has(c_kRun.strErrors, "dynamic packet too long: header 34 size 65535 (at most 541)")) << c_kRun.strErrors;
	EXPECT_FALSE(m_kStream.IsOnline());
	EXPECT_EQ(m_kStream.GetRecvBufferSize(), 0);
	m_kStream.Disconnect();
}
