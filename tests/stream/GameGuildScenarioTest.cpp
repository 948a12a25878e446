// The test server's "guild" scenario against the game stream over a real loopback connection:
// the messenger's lists, the guild's subheaders, the party's steps, the lover, the guild name
// request, the rankings, the guild war's statistics and the imperial war's pages reach the GAME
// window and the messenger's handler as the golden transcript gives them (with what the guild
// module answers once the guild's packets are in), the window's answers (80, 73, 81) leave byte
// for byte, and what the packets store is checked after.
#include "GameStreamTestSupport.h"

#include "stream/PythonNetworkStream.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonPlayer.h"
#include "platform/Time.h"
#include "social/PythonGuild.h"
#include "social/PythonMessenger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace
{
	// The GAME window: every call noted, the guild's invitation refused (after a note of what the
	// guild module answers by then), the party's accepted and the guild named. The messenger's
	// handler notes its calls in the same list.
	const char c_szGuildScenarioWindow[] = R"(
import guild
import messenger
import net
def GuildAnswers():
    members = [guild.GetMemberData(i) for i in range(guild.GetMemberCount())]
    return 'guild %r %s %r %r %r %r %r %r %r %r' % (guild.GetGuildName(), guild.GetGuildMasterName(), guild.GetGuildLevel(),
        guild.GetGuildMoney(), guild.GetGuildMemberCount(), [guild.GetGradeName(g) for g in (1, 2)],
        [guild.GetGuildSkillLevel(i) for i in (0, 1, 2, 11)], guild.GetGuildBoardCommentData(0),
        (guild.GetGuildName(18), guild.GetGuildName(19), guild.GetGuildName(20)), members)
class GuildScenarioGame:
    def __init__(self):
        self.calls = []
    def __getattr__(self, attr):
        if attr.startswith('__'):
            raise AttributeError(attr)
        def noted(*args):
            self.calls.append('%s%s' % (attr, repr(args) if args else ''))
            if attr == 'RecvGuildInviteQuestion':
                self.calls.append(GuildAnswers())
                net.SendGuildInviteAnswerPacket(args[0], 0)
            elif attr == 'RecvPartyInviteQuestion':
                net.SendPartyInviteAnswerPacket(args[0], 1)
            elif attr == 'AskGuildName':
                net.SendAnswerMakeGuildPacket('Kurtlar')
        return noted
class GuildScenarioMessenger:
    def __getattr__(self, attr):
        if attr.startswith('__'):
            raise AttributeError(attr)
        return lambda *args: guild_scenario_game.calls.append('messenger.%s%r' % (attr, args))
guild_scenario_game = GuildScenarioGame()
guild_scenario_messenger = GuildScenarioMessenger()
messenger.SetMessengerHandler(guild_scenario_messenger)
)";

	enum { GUILD_SCENARIO_MAIN_VID = 1, GUILD_SCENARIO_LEADER_VID = 20 };

	std::filesystem::path GuildGolden(const char* c_szName) { return std::filesystem::path(K4_SOURCE_DIR) / "tests/stream/golden" / c_szName; }

	// Against the golden text, or writes it under K4_UPDATE_GOLDEN=1.
	::testing::AssertionResult MatchesGuildGolden(const std::string& c_strText, const char* c_szName)
	{
		const char* c_szUpdate = std::getenv("K4_UPDATE_GOLDEN");
		if (c_szUpdate && std::string(c_szUpdate) == "1")
		{
			std::ofstream(GuildGolden(c_szName), std::ios::binary) << c_strText;
			return ::testing::AssertionSuccess();
		}
		std::ifstream     kIn(GuildGolden(c_szName), std::ios::binary);
		const std::string c_strGolden((std::istreambuf_iterator<char>(kIn)), std::istreambuf_iterator<char>());
		if (c_strText == c_strGolden)
			return ::testing::AssertionSuccess();
		return ::testing::AssertionFailure() << c_szName << " differs:\n" << c_strText;
	}
}

TEST(GuildScenario, TheClientPassesTheGuildScenario)
{
	k4test::Launcher();
	CPythonCharacterManager kCharacters;
	CPythonPlayer           kPlayer;
	CPythonGuild            kGuild;
	CPythonMessenger        kMessenger;
	CPythonNetworkStream    kStream;
	ASSERT_TRUE(k4test::Run(c_szGuildScenarioWindow));
	CInstanceBase* pkLeader = kCharacters.RegisterInstance(GUILD_SCENARIO_LEADER_VID);
	ASSERT_NE(pkLeader, nullptr);
	pkLeader->SetNameString("Lider", 5);
	kStream.SetRecvBufferSize(65536);
	kStream.SetSendBufferSize(65536);
	kStream.SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, k4test::MainObject("guild_scenario_game"));
	bool bMainSet = false;
	const k4test::SScenarioRun c_kRun = k4test::PlayScenario(kStream, "guild.scenario", [&]
	{
		if (!bMainSet && kStream.GetPhaseName() == "Game")
		{
			kPlayer.SetMainCharacterIndex(GUILD_SCENARIO_MAIN_VID);
			kPlayer.SetName("Kahraman");
			bMainSet = true;
		}
	}, {8000, 0, true});
	const std::string& c_strErrors = c_kRun.strErrors;
	EXPECT_TRUE(c_kRun.bFinished) << c_kRun.strState << "\n" << c_strErrors;
	EXPECT_EQ(kStream.GetPhaseName(), "Game");

	// The window's calls but the refresh step's, one a line.
	ASSERT_TRUE(k4test::Run("guild_scenario_text = ''.join(c + '\\n' for c in guild_scenario_game.calls if c != 'SetApplicationText' and "
	                        "(not c.startswith('Refresh') or c.startswith(('RefreshTargetBoardByVID', 'RefreshGuildWarRanking'))))"));
	EXPECT_TRUE(MatchesGuildGolden(k4test::Global("guild_scenario_text"), "guild_scenario_calls.txt"));
	EXPECT_NE(c_strErrors.find("RecvImpWarStatPagePacket - page 3 counts 2 entries"), std::string::npos) << c_strErrors;
	// The friend of 25 letters is skipped with its line.
	EXPECT_NE(c_strErrors.find("OnFriendLogin: a name of 25 characters (at most 24) skipped"), std::string::npos) << c_strErrors;

	// The messenger's lists: Burcu removed, Erol offline; list 0 and the blocked name stay; the
	// guild members went with the player's own removal.
	EXPECT_EQ(kMessenger.GetFriends(), (std::set<std::string>{"Erol"}));
	EXPECT_EQ(kMessenger.GetList0(), (std::set<std::string>{"Liza"}));
	EXPECT_EQ(kMessenger.GetBlocked(), (std::set<std::string>{"Coku"}));
	EXPECT_TRUE(kMessenger.GetGuildMembers().empty());
	// The player's removal deleted the guild; the war pair it began has ended.
	EXPECT_EQ(kGuild.GetMemberCount(), 0u);
	EXPECT_FALSE(CInstanceBase::FindGVGKey(17, 18));

	// The party list: the first name of PID 10 kept, PID 11 out of view with its last state.
	const CPythonPlayer::SPartyMemberInfo* c_pkAyse = nullptr;
	const CPythonPlayer::SPartyMemberInfo* c_pkBora = nullptr;
	ASSERT_TRUE(kPlayer.GetPartyMemberPtr(10, &c_pkAyse));
	ASSERT_TRUE(kPlayer.GetPartyMemberPtr(11, &c_pkBora));
	EXPECT_EQ(c_pkAyse->strName, "Ayse");
	EXPECT_EQ(c_pkAyse->byState, 1);
	EXPECT_EQ(c_pkBora->dwVID, 0u);
	EXPECT_EQ(c_pkBora->byHPPercentage, 70);
	EXPECT_FALSE(kPlayer.GetPartyMemberPtr(99, &c_pkBora));
	// The last ranking holds its one guild.
	ASSERT_EQ(kGuild.GetWarRankingCount(), 1u);
	EXPECT_EQ(std::string(kGuild.GetWarRankingPtr(0)->szGuildName), "Ayilar");
	ASSERT_TRUE(k4test::Run("messenger.SetMessengerHandler(None)"));
	kStream.ResetScriptObjects();
	kCharacters.Destroy();
}
