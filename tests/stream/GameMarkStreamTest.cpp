// The game stream's guild-mark side: the mark server's address, the spacing of mark downloads
// and the retry after an upload, and the upload results the scripts see.
#include "stream/PythonNetworkStream.h"
#include "tests/stream/GameStreamTestSupport.h"
#include "tools/testserver/CharacterPackets.h"
#include "game/PythonPlayer.h"
#include "net/SecureChannel.h"
#include "social/GuildMarkDownloader.h"
#include "social/GuildMarkManager.h"
#include "social/GuildMarkUploader.h"
#include "tools/k4image/ImageWriter.h"
#include "tools/testserver/MarkServer.h"

#include <gtest/gtest.h>
#include <sodium.h>

namespace
{
	// One client and one local mark server for a test. The download spacing and the pending retry
	// live in the stream, so a test that needs both untouched builds another SMarks. Members are
	// destroyed in reverse order: the server goes first, then the stream, while the objects
	// declared before it still exist.
	struct SMarks
	{
		CPythonPlayer        kPlayer;
		CGuildMarkManager    kMarks;
		CGuildMarkDownloader kDown;
		CGuildMarkUploader   kUp;
		CPythonNetworkStream kStream;
		CMarkServer          kServer;

		SMarks()
		{
			uint8_t abSeed[32];
			randombytes_buf(abSeed, sizeof(abSeed));
			EXPECT_TRUE(kServer.Start(abSeed));
			// The public key is read after Start() has taken the seed, and it is installed through
			// a free function, not on this fixture's stream.
			uint8_t abKey[32];
			kServer.Server().GetPublicKey(abKey);
			SetServerPublicKey(abKey);
		}
	};
}

TEST(GameMarkStream, TheMarkServerIsResolvedAsConnectTCPDoes)
{
	SMarks s;
	EXPECT_FALSE(s.kStream.StartMarkDownload(1000)) << "no mark server yet: nothing to connect to";
	EXPECT_TRUE(s.kStream.SetMarkServer("127.0.0.1", s.kServer.GetPort()));
	EXPECT_EQ(s.kStream.GetMarkServer().wPort, s.kServer.GetPort());
	// The host is the one accepted above, so port 0 alone causes the refusal.
	EXPECT_FALSE(s.kStream.SetMarkServer("127.0.0.1", 0));
	// The top-level domain .invalid is reserved and never resolves, so a resolver cannot turn this
	// into a success.
	EXPECT_FALSE(s.kStream.SetMarkServer("not an address at all.invalid", 5000));
	EXPECT_EQ(s.kStream.GetMarkServer().wPort, s.kServer.GetPort()) << "a refused address keeps the old one";
}

TEST(GameMarkStream, DownloadsAreSpacedAcrossTheClockWrap)
{
	SMarks s;
	ASSERT_TRUE(s.kStream.SetMarkServer("127.0.0.1", s.kServer.GetPort()));
	// The rows share one stream, so their order matters. The spacing is 180000 ms, limit included:
	// after the start at 1000, 180999 is 179999 ms later and refused, while 181000 starts. A
	// refused call does not move the start, or 181000 would fail too. 361000 counts from 181000.
	struct SCase { uint32_t dwNow; bool bStarts; } c_akCases[] = {
		{1000, true}, {101000, false}, {180999, false}, {181000, true}, {181001, false}, {361000, true},
	};
	for (const SCase& c : c_akCases)
		EXPECT_EQ(s.kStream.StartMarkDownload(c.dwNow), c.bStarts) << c.dwNow;
	// No upload asked for a retry: the frame step starts nothing.
	s.kStream.ProcessMarkDownloadRetry(362000);
	EXPECT_FALSE(s.kStream.IsMarkDownloadRetryPending());
	// 2000 ms after the start at 361000: the frame step above has not cleared the spacing.
	EXPECT_FALSE(s.kStream.StartMarkDownload(363000));

	// Across the clock's wrap the spacing holds too.
	SMarks t;
	ASSERT_TRUE(t.kStream.SetMarkServer("127.0.0.1", t.kServer.GetPort()));
	// 4096 ms before the 32-bit clock wraps. The next call is 4096 ms after the wrap, so 8192 ms
	// have passed and it is refused.
	EXPECT_TRUE(t.kStream.StartMarkDownload(0xFFFFF000u));
	EXPECT_FALSE(t.kStream.StartMarkDownload(0x00001000u));
	// The sum wraps to 175904, yet the unsigned difference from the start is exactly 180000.
	EXPECT_TRUE(t.kStream.StartMarkDownload(0xFFFFF000u + 180000u));
}

TEST(GameMarkStream, UploadResultsWithoutAConnection)
{
	SMarks s;
	ASSERT_TRUE(s.kStream.SetMarkServer("127.0.0.1", s.kServer.GetPort()));
	ASSERT_TRUE(WriteImageFile("mark.png", SRGBAImage(16, 12), IMAGE_WRITE_PNG));
	EXPECT_EQ(s.kStream.UploadMark("mark.png", 5000), 6) << "no guild: nothing is uploaded";
	EXPECT_FALSE(s.kStream.IsMarkDownloadRetryPending());

	// Each image is one pixel short in a single dimension, so width gives 4 and height gives 5.
	struct SCase { uint32_t w, h; int iResult; } c_akCases[] = {{63, 128, 4}, {64, 127, 5}};
	for (const SCase& c : c_akCases)
	{
		ASSERT_TRUE(WriteImageFile("symbol.jpg", SRGBAImage(c.w, c.h), IMAGE_WRITE_JPEG));
		EXPECT_EQ(s.kStream.UploadSymbol("symbol.jpg"), c.iResult) << c.w << " x " << c.h;
	}
	EXPECT_EQ(s.kStream.UploadSymbol("no such file.jpg"), 3);
	// A connection would need turns on both sides before the server saw it, so both are run before
	// its absence is checked.
	for (int i = 0; i < 20; ++i)
	{
		s.kUp.Process();
		s.kServer.Pump();
	}
	EXPECT_FALSE(s.kServer.Server().IsClientConnected()) << "no file that fails its checks opens a connection";
}

// A failed mark upload leaves the mark server's spacing as it was: a player retrying a bad file
// asks for no download. An upload that goes out lets the next download start at once.
TEST(GameMarkStream, OnlyAnUploadThatWentOutClearsTheDownloadSpacing)
{
	SMarks s;
	ASSERT_TRUE(s.kStream.SetMarkServer("127.0.0.1", s.kServer.GetPort()));
	k4test::EnterGameAs(s.kStream, 1, 1, "hero");
	SFakeCharacterUpdate kUpdate;
	// The update puts character 1, the number given to EnterGameAs, into guild 5. Without a guild
	// even a good file gets 6, as in the test above.
	kUpdate.dwVID     = 1;
	kUpdate.dwGuildID = 5;
	const std::vector<uint8_t> c_kUpdate = fake::CharacterUpdate(kUpdate);
	s.kStream.ProcessPacketBytes(c_kUpdate.data(), c_kUpdate.size());
	ASSERT_EQ(s.kStream.GetGuildID(), 5u);

	// This start closes the spacing until 181000. The later times all fall inside it, so the
	// uploads alone decide whether a download may start.
	ASSERT_TRUE(s.kStream.StartMarkDownload(1000));
	ASSERT_TRUE(WriteImageFile("wide.png", SRGBAImage(17, 12), IMAGE_WRITE_PNG));
	EXPECT_EQ(s.kStream.UploadMark("wide.png", 2000), 4) << "a mark of the wrong width";
	EXPECT_EQ(s.kStream.UploadMark("no such mark.png", 2100), 3);
	EXPECT_FALSE(s.kStream.IsMarkDownloadRetryPending());
	EXPECT_FALSE(s.kStream.StartMarkDownload(3000)) << "the spacing holds after failed uploads";

	ASSERT_TRUE(WriteImageFile("mark.png", SRGBAImage(16, 12), IMAGE_WRITE_PNG));
	// The exact result is left open and just the width error is ruled out; the pending retry
	// checked next shows that the upload went out.
	EXPECT_NE(s.kStream.UploadMark("mark.png", 4000), 4);
	EXPECT_TRUE(s.kStream.IsMarkDownloadRetryPending());
	EXPECT_TRUE(s.kStream.StartMarkDownload(4100)) << "an upload that went out clears the spacing";
}
