// The sample's trade windows (data/packsrc/root/tradewindow.py) drawn by the real client, headless
// on the sample packs and the fixed frame clock, against the test server program's "sample_trade":
// the NPC shop with its three tabs, the trade at both accepts, the storage box and the mall with a
// search page, and that page's successor; then the storage box, the mall, the search and the
// switchbot played through their windows' press and drop handlers. The server compares every
// packet the sample sends (the buy, the sale, the offer, the accept, the search, the box's take
// out, put in and move, the mall's take out, the search's buy and close, the move into the
// switchbot's window, its start and stop, and the way out); the shop and the trade window are
// compared with their goldens.
#include "ClientTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace client_test;
namespace fs = std::filesystem;

#if defined(K4_SAMPLE_PACKS) && defined(K4_TESTSERVER_PROGRAM)
TEST(SampleTradeWindows, TheShopTradeStorageAndSearchFollowTheTestServer)
{
	fs::create_directories("home");
	fs::copy(K4_SAMPLE_PACKS, "pack", fs::copy_options::recursive);
	fs::copy_file(K4_SAMPLE_LOCALE, "locale.cfg");
	int iClient = -1, iServer = -1;
	{
		CLoginFlowServer kServer("sample_trade", CLoginFlowServer::ADDRESS_OWN);
		if (!kServer.MarkPort().empty())
			iClient = RunCommand("HOME=" + fs::absolute("home").string() + " K4_EFFECT_MT=0 K4_FIXED_FRAME_MS=16 " + K4_CLIENT_PROGRAM +
			                     " --frames 900 --test-server " + kServer.Address() + " " + kServer.GamePort() + " --mark-port " + kServer.MarkPort());
		iServer = kServer.Wait();
	}
	const std::string c_strOut    = ReadText("run.out");
	const std::string c_strErrors = ReadText("syserr.txt");
	EXPECT_EQ(iClient, 0) << c_strOut << c_strErrors;
	const std::string c_strServer = ReadText("server.out");
	EXPECT_EQ(iServer, 0) << c_strServer;
	EXPECT_NE(c_strServer.find("\nPASS\n"), std::string::npos) << c_strServer;
	for (const char* c_szLine : {"trade: buying slot 5 and selling cell 3", "trade: offering cell 2, 1000 Yang and 2 cheques",
	                             "trade: accepting the trade", "trade: asking for a search",
	                             "item windows: taking safebox slot 1 out into cell 5", "trade: putting cell 2 into the storage slot 2",
	                             "trade: moving the storage slot 7 to 8", "item windows: taking mall slot 3 out into cell 6",
	                             "trade: putting 1000 Yang into the storage", "trade: taking 1000 Yang out of the storage",
	                             "trade: buying the search's result 0", "trade: closing the search",
	                             "trade: moving cell 2 into the switchbot's slot 1", "trade: starting the switchbot's slot 1",
	                             "trade: stopping the switchbot's slot 0", "trade: leaving the game"})
		EXPECT_NE(c_strOut.find(c_szLine), std::string::npos) << c_szLine << "\n" << c_strOut;
	EXPECT_EQ(OtherErrorLines(c_strErrors), "") << c_strErrors;
	for (const char* c_szPrefix : {"trade-storage-", "trade-search-"})
		EXPECT_FALSE(SavedShotNamed(c_szPrefix).empty()) << c_szPrefix << "\n" << c_strOut;
	// The shop window (16, 40, 176 x 364) on its first tab, the trade window (208, 40, 296 x 244).
	const std::string c_strShop = SavedShotNamed("trade-shop-");
	ASSERT_FALSE(c_strShop.empty()) << c_strOut;
	EXPECT_TRUE(ShotRectMatchesGolden(c_strShop, 16, 40, 176, 364, "sample_trade_shop", 8)) << c_strOut;
	const std::string c_strTrade = SavedShotNamed("trade-exchange-");
	ASSERT_FALSE(c_strTrade.empty()) << c_strOut;
	EXPECT_TRUE(ShotRectMatchesGolden(c_strTrade, 208, 40, 296, 244, "sample_trade_exchange", 8)) << c_strOut;
}
#endif
