// The test server's "guild" scenario against the game stream over a real loopback connection:
// the party's steps, the lover, the guild name request, the rankings, the guild war's statistics
// and the imperial war's pages reach the GAME window as the golden transcript gives them, the
// window's answers (73, 81) leave byte for byte, and what the packets store is checked after.
#include "GameStreamTestSupport.h"

#include "app/network/PythonNetworkStream.h"
#include "game/InstanceBase.h"
#include "game/PythonCharacterManager.h"
#include "game/PythonPlayer.h"
#include "platform/Time.h"
#include "social/PythonGuild.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
	// The GAME window: every call noted, the invitation accepted and the guild named.
	const char c_szGuildScenarioWindow[] = R"(
import net
class GuildScenarioGame:
    def __init__(self):
        self.calls = []
    def __getattr__(self, attr):
        if attr.startswith('__'):
            raise AttributeError(attr)
        def noted(*args):
            self.calls.append('%s%s' % (attr, repr(args) if args else ''))
            if attr == 'RecvPartyInviteQuestion':
                net.SendPartyInviteAnswerPacket(args[0], 1)
            elif attr == 'AskGuildName':
                net.SendAnswerMakeGuildPacket('Kurtlar')
        return noted
guild_scenario_game = GuildScenarioGame()
)";

	enum { GUILD_SCENARIO_MAIN_VID = 1, GUILD_SCENARIO_LEADER_VID = 20 };

	std::filesystem::path GuildGolden(const char* c_szName) { return std::filesystem::path(K4_SOURCE_DIR) / "tests/app/golden" / c_szName; }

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
	ASSERT_TRUE(k4test::Run(c_szGuildScenarioWindow));
	CPythonCharacterManager kCharacters;
	CPythonPlayer           kPlayer;
	CPythonGuild            kGuild;
	CPythonNetworkStream    kStream;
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
	kStream.ResetScriptObjects();
	kCharacters.Destroy();
}
