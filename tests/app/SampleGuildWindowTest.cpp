// The sample's guild window (data/packsrc/root/guildwindow.py) against the test server's
// "sample_guild", drawn by the client's own start in the test program, headless on the fixed frame
// clock, with the command line of the client program's run (a frame limit, the test server, its
// mark server): the selection's
// download brings guild 1's mark, the game's packets fill the guild, the messenger and the party,
// the sample uploads its own mark for guild 17 and the next download brings it (the one block
// that holds it). The picture shows the guild window's mark boxes, the name tags with their marks
// and guild names, and the atlas with guild 17's named area, each against its golden; the page on
// disk holds both marks. Then a person's hand takes over: with Deniz made the target, pushed
// pointer events press "Davet", the second member's grade, the comment line, and after typed text
// "Yaz", through the window manager's real input path; the server's PASS says every game and
// mark-server message came (the target request, the invitation, the grade and the comment byte for
// byte).
#include "ClientTestSupport.h"
#include "SampleFlowDriver.h"

#include "social/GuildMarkManager.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace client_test;
namespace fs = std::filesystem;

#if defined(K4_SAMPLE_PACKS) && defined(K4_SAMPLE_LOCALE) && defined(K4_TESTSERVER_PROGRAM)
namespace
{
	// The presses the driver pushes once the sample's own play reaches the guild window, one
	// pointer event a drawn frame; the sample's way out begins after the last.
	const char c_szGuildPresses[] =
		"import player\n"
		"EVENTS = []\n"
		"def Press(x, y):\n"
		"\tEVENTS.extend([('move', x, y, 0, ''), ('down', x, y, 1, ''), ('up', x, y, 1, '')])\n"
		"def PlayGuild():\n"
		"\tnote('guild %r' % sorted(n for n, w in sys.modules['guildwindow'].windows.items() if w.shown))\n"
		"\tplayer.SetTarget(21)\n"	// Deniz, as a press on him would make him
		"\tPress(82, 352)\n"		// "Davet"
		"\tPress(220, 223)\n"		// the second member's grade
		"\tPress(62, 318)\n"		// the comment line, its text, "Yaz"
		"\tEVENTS.append(('text', 0, 0, 0, 'Merhaba'))\n"
		"\tPress(278, 318)\n"
		"\tEVENTS.append(('done', 0, 0, 0, ''))\n"
		"def Run():\n"
		"\tSTEPS[frames + 1] = 'Run()'\n"
		"\tguildwindow = sys.modules.get('guildwindow')\n"
		"\tif guildwindow and guildwindow.PlayGuild is not PlayGuild:\n"
		"\t\tguildwindow.PlayGuild = PlayGuild\n"
		"\tif EVENTS:\n"
		"\t\tkind, x, y, value, text = EVENTS.pop(0)\n"
		"\t\tif kind == 'done':\n"
		"\t\t\tnote('pressed; comment line %r' % guildwindow.windows['guild'].line.GetText())\n"
		"\t\t\tguildwindow.Leave()\n"
		"\t\telse:\n"
		"\t\t\tk4test.push(kind, x, y, value, text)\n";

	// The pixels of the mark at that id of a loaded page, row by row.
	std::vector<uint32_t> GuildMarkPixels(const std::vector<uint32_t>& c_rkPage, uint32_t dwWidth, uint32_t dwMarkID)
	{
		std::vector<uint32_t> kMark;
		const uint32_t c_dwLeft = dwMarkID % 32 * 16, c_dwTop = dwMarkID / 32 * 12;
		for (uint32_t y = 0; y < 12; ++y)
			for (uint32_t x = 0; x < 16; ++x)
				kMark.push_back(c_rkPage[(c_dwTop + y) * dwWidth + c_dwLeft + x]);
		return kMark;
	}
}

TEST(SampleGuildWindow, TheGuildWindowTheNameTagsAndTheAtlasShowTheMarksTheServerAndTheUploadGave)
{
	const SFixedFrameRun kFixedFrames;
	CLoginFlowServer kServer("sample_guild", CLoginFlowServer::ADDRESS_OWN);
	ASSERT_FALSE(kServer.MarkPort().empty()) << ReadText("server.out");
	// The sample's mark beside the archives, as the build puts it there.
	fs::create_directories("run/pack");
	fs::copy_file(std::string(K4_SAMPLE_PACKS) + "/guildmark.tga", "run/pack/guildmark.tga");
	// The driver part, loaded first, gives the main script the client program's command line
	// before the other parts read it; the parts' printed lines go to "run.out".
	const std::string c_strPrelude = "sys.modules['__main__'].__COMMAND_LINE__ = '--frames 1500 --test-server " + kServer.Address() + " " +
	                                 kServer.GamePort() + " --mark-port " + kServer.MarkPort() + "'\nsys.stdout = open('run.out', 'a')\n" +
	                                 c_szGuildPresses;
	EXPECT_EQ(RunSampleFlow("2: 'Run()'", c_strPrelude, true), 0) << SampleFlowLog();
	const int iServer = kServer.Wait();
	const std::string c_strOut = SampleFlowLog(), c_strErrors = s_strErrors, c_strServer = ReadText("../server.out");
	EXPECT_EQ(iServer, 0) << c_strServer;
	EXPECT_NE(c_strServer.find("\nPASS\n"), std::string::npos) << c_strServer << c_strOut;
	EXPECT_EQ(ReadText("screens.txt"), "guild ['atlas', 'friends', 'guild']\npressed; comment line ''\n") << c_strOut;
	// The selection's download, the upload and the download after it (the guild area asks for
	// its guild's symbol on a connection of its own); the second download moved one block.
	EXPECT_NE(c_strServer.find("mark 4 connections, 2 index lists, 2 blocks, 1 uploads"), std::string::npos) << c_strServer;
	// The guild had no mark: the upload asks for the next download, which brings mark 1.
	for (const char* c_szLine : {"guild window: opened; uploading pack/guildmark.tga: 7", "guild window: guild 17 has mark 1",
	                             "guild window: the atlas names guild 17's area Kurtlar at (128, 388)", "guild window: inviting VID 21",
	                             "guild window: giving Ece grade 1", "guild window: posting the comment 'Merhaba'",
	                             "guild window: leaving the game"})
		EXPECT_NE(c_strOut.find(c_szLine), std::string::npos) << c_szLine << "\n" << c_strOut;

	// The page on disk: guild 1's mark from the server, guild 17's the uploaded picture.
	std::vector<uint32_t> kPage, kUploaded;
	uint32_t dwWidth = 0, dwHeight = 0, dwMarkWidth = 0, dwMarkHeight = 0;
	ASSERT_TRUE(LoadImageRGBA("mark/10_0.tga", kPage, dwWidth, dwHeight)) << c_strServer;
	ASSERT_TRUE(LoadImageRGBA("pack/guildmark.tga", kUploaded, dwMarkWidth, dwMarkHeight));
	ASSERT_EQ(dwWidth, 512u);
	EXPECT_EQ(GuildMarkPixels(kPage, dwWidth, 1), kUploaded);
	EXPECT_EQ(kPage[0], 0xFF2040C0u);
	EXPECT_EQ(kPage[1], 0xFFE0C020u);
	EXPECT_EQ(OtherErrorLines(c_strErrors), "") << c_strErrors;

	const std::string c_strShot = SavedShotNamed("guild-");
	ASSERT_FALSE(c_strShot.empty()) << c_strOut;
	// The guild window with a mark box before the guild's line and each member's (the uploaded
	// mark), its comment line and buttons, and the friends' and party's board under it, the name
	// tags of Kahraman (guild 17, the uploaded mark) and Deniz (guild 1, the server's), the atlas
	// with the guild area and its name.
	EXPECT_TRUE(ShotRectMatchesGolden(c_strShot, 30, 130, 300, 408, "sample_guild_window", 8)) << c_strOut;
	EXPECT_TRUE(ShotRectMatchesGolden(c_strShot, 470, 318, 240, 70, "sample_guild_name_tags", 8)) << c_strOut;
	EXPECT_TRUE(ShotRectMatchesGolden(c_strShot, 700, 160, 272, 294, "sample_guild_atlas", 8)) << c_strOut;
}
#endif
