// The mark streams: a download, an upload and a second download against the fake mark server
// (the pages on disk hold the server's pixels; only the changed block travels the second time);
// the symbol exchange both ways; the uploader's file checks before any connection; and the
// downloader's and uploader's message steps over crafted server bytes.
#include "social/GuildMarkDownloader.h"
#include "social/GuildMarkManager.h"
#include "social/GuildMarkUploader.h"

#include "base/CRC32.h"
#include "net/SecureChannel.h"
#include "platform/File.h"
#include "tests/net/PumpUntil.h"
#include "tools/k4image/ImageWriter.h"
#include "tools/testserver/MarkServer.h"

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>
#include <sodium.h>

#include <string>
#include <vector>

namespace
{
	// The login pair the fake server accepts; a test that wants a refusal changes the key by one.
	enum : uint32_t { HANDLE = 0x11223344u, KEY = 0x55667788u };

	bool Has(const std::string& c_rstrText, const std::string& c_rstrPart) { return c_rstrText.find(c_rstrPart) != std::string::npos; }

	// Numbers travel low byte first: 0x1234 is written as 34 12.
	void PutU16(std::vector<uint8_t>& rk, uint16_t w) { rk.push_back(uint8_t(w)); rk.push_back(uint8_t(w >> 8)); }
	void PutU32(std::vector<uint8_t>& rk, uint32_t dw)
	{
		for (int i = 0; i < 4; ++i)
			rk.push_back(uint8_t(dw >> (8 * i)));
	}

	std::vector<uint8_t> Compress(const std::vector<uint8_t>& c_rkRaw)
	{
		EXPECT_EQ(lzo_init(), LZO_E_OK);
		// LZO output can be larger than its input when the data does not compress; n + n / 16 + 67
		// is the room its worst case needs. The vector is cut to the real size afterwards.
		std::vector<uint8_t> kWork(LZO1X_1_MEM_COMPRESS), kOut(c_rkRaw.size() + c_rkRaw.size() / 16 + 67);
		lzo_uint uOut = kOut.size();
		EXPECT_EQ(lzo1x_1_compress(c_rkRaw.data(), c_rkRaw.size(), kOut.data(), &uOut, kWork.data()), LZO_E_OK);
		kOut.resize(uOut);
		return kOut;
	}

	// Server messages.
	std::vector<uint8_t> Phase(uint8_t byPhase) { return {253, byPhase}; }
	// The head is 7 bytes: header 1, total 4, count 2. Each mark adds 8, so two marks give a total
	// of 23. The total includes the head.
	std::vector<uint8_t> IndexList(const std::vector<std::pair<uint32_t, uint32_t>>& c_rkMarks)
	{
		std::vector<uint8_t> k{102};
		PutU32(k, uint32_t(7 + c_rkMarks.size() * 8));
		PutU16(k, uint16_t(c_rkMarks.size()));
		for (const auto& c_rk : c_rkMarks)
		{
			PutU32(k, c_rk.first);
			PutU32(k, c_rk.second);
		}
		return k;
	}
	struct SBlock { uint8_t byIndex; std::vector<uint8_t> kData; };
	// The head is 10 bytes: header 1, total 4, image 1, count 4. Each block adds its index, a
	// 4-byte length and its data. The delta falsifies only the total written in the head; the
	// bytes that follow stay the same.
	std::vector<uint8_t> Blocks(uint8_t byImage, const std::vector<SBlock>& c_rkBlocks, int iTotalDelta = 0)
	{
		std::vector<uint8_t> kBody;
		for (const SBlock& c_rk : c_rkBlocks)
		{
			kBody.push_back(c_rk.byIndex);
			PutU32(kBody, uint32_t(c_rk.kData.size()));
			kBody.insert(kBody.end(), c_rk.kData.begin(), c_rk.kData.end());
		}
		std::vector<uint8_t> k{100};
		PutU32(k, uint32_t(int(10 + kBody.size()) + iTotalDelta));
		k.push_back(byImage);
		PutU32(k, uint32_t(c_rkBlocks.size()));
		k.insert(k.end(), kBody.begin(), kBody.end());
		return k;
	}
	// The head is 7 bytes: header 1, total 2, guild 4. A value of 0 or more replaces the true
	// total, which lets a test send a wrong one.
	std::vector<uint8_t> Symbol(uint32_t dwGuildID, const std::vector<uint8_t>& c_rkFile, int iTotal = -1)
	{
		std::vector<uint8_t> k{133};
		PutU16(k, uint16_t(iTotal >= 0 ? iTotal : int(c_rkFile.size() + 7)));
		PutU32(k, dwGuildID);
		k.insert(k.end(), c_rkFile.begin(), c_rkFile.end());
		return k;
	}
	std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> kParts)
	{
		std::vector<uint8_t> kAll;
		for (const std::vector<uint8_t>& c_rk : kParts)
			kAll.insert(kAll.end(), c_rk.begin(), c_rk.end());
		return kAll;
	}

	// The bytes vary along the block, so a block written at the wrong place or cut short would not
	// give the same checksum.
	std::vector<uint8_t> BlockPixels(uint8_t bySeed)
	{
		std::vector<uint8_t> kRaw(GUILD_MARK_BLOCK_BYTES);
		for (size_t i = 0; i < kRaw.size(); ++i)
			kRaw[i] = uint8_t(i * bySeed + 1);
		return kRaw;
	}

	// A downloader and uploader over crafted bytes (no socket): what they sent, as bytes.
	template <class TStream>
	std::vector<uint8_t> Sent(const TStream& c_rk)
	{
		// Without a socket nothing drains the send buffer, so it still holds every answer in the
		// order it was written.
		return std::vector<uint8_t>(c_rk.GetSendData(), c_rk.GetSendData() + c_rk.GetSendBufferSize());
	}

	// Pixels are compared after decoding, so the file's own layout does not matter. A file that
	// cannot be read counts as different.
	bool PageOnDisk(const char* c_szFile, const std::vector<uint32_t>& c_rkPage)
	{
		std::vector<uint32_t> kPixels;
		uint32_t dwWidth = 0, dwHeight = 0;
		return LoadImageRGBA(c_szFile, kPixels, dwWidth, dwHeight) && kPixels == c_rkPage;
	}

	// A downloader, an uploader and the fake mark server trusted by the client's channel.
	struct SLink
	{
		// The streams are not handed this object, yet the marks they receive end up in it. It is
		// declared first, so it is built before them and destroyed after them.
		CGuildMarkManager        kMarks;
		CGuildMarkDownloader     kDown;
		CGuildMarkUploader       kUp;
		CMarkServer              kServer;
		platform::SSocketAddress kAddress;

		SLink()
		{
			kMarks.SetMarkImageName("10");
			// The server gets a new key pair for each link, so the client must be given the
			// matching public key before the first connection.
			uint8_t abSeed[32];
			randombytes_buf(abSeed, sizeof(abSeed));
			EXPECT_TRUE(kServer.Start(abSeed));
			uint8_t abKey[32];
			kServer.Server().GetPublicKey(abKey);
			SetServerPublicKey(abKey);
			kServer.SetLogin(HANDLE, KEY);
			kAddress.dwAddress = platform::LoopbackAddress();
			kAddress.wPort     = kServer.GetPort();
		}
		// Both ends run in this one thread, so each wait has to move the downloader, the uploader
		// and the server in turn.
		void Turn()
		{
			kDown.Process();
			kUp.Process();
			kServer.Pump();
		}
		bool Until(const std::function<bool()>& c_rfnDone) { return k4test::PumpUntil([this] { Turn(); }, c_rfnDone); }
		bool Download()
		{
			// The server's counters add up over all connections of a link, so a finished download
			// is told by a higher count together with the idle state. The idle state alone would
			// also fit an attempt that did not reach the server.
			const int c_iBefore = kServer.Stats().iConnections;
			return kDown.Connect(kAddress, HANDLE, KEY) &&
			       Until([&] { return kServer.Stats().iConnections > c_iBefore && kDown.GetState() == CGuildMarkDownloader::STATE_IDLE; });
		}
	};
}

// The client sends the checksums of the pages it has, and the server answers with the blocks that
// differ. The first download asks for two images and gets one block for each.
TEST(GuildMarkStream, DownloadUploadAndASecondDownloadOfTheChangedBlockOnly)
{
	SLink s;
	s.kServer.SetMarkColor(7, 1281, 0xFFFF0000u);	// image 1, block 0
	s.kServer.SetMarkColor(8, 5, 0xFF0000FFu);		// image 0, block 1
	s.kServer.SetPingFirst(true);
	ASSERT_TRUE(s.Download()) << s.kServer.GetError();
	EXPECT_EQ(s.kServer.Stats().iPongs, 1) << "the ping before the list is answered";
	EXPECT_EQ(s.kServer.Stats().iIndexLists, 1);
	EXPECT_EQ(s.kServer.Stats().iCRCLists, 2);
	EXPECT_EQ(s.kServer.Stats().iBlocksSent, 2);
	EXPECT_EQ(s.kMarks.GetMarkID(7), 1281u);
	EXPECT_EQ(s.kMarks.GetMarkID(8), 5u);
	EXPECT_TRUE(PageOnDisk("mark/10_0.tga", s.kServer.GetPage(0)));
	EXPECT_TRUE(PageOnDisk("mark/10_1.tga", s.kServer.GetPage(1)));
	EXPECT_FALSE(s.kDown.IsOnline()) << "the finished download closed";

	// Guild 7 uploads a new mark; the next download moves that one block alone.
	SRGBAImage kMark(16, 12);
	// Each pixel's colour contains its own coordinates, so a shifted, flipped or badly cut mark
	// would be noticed.
	for (uint32_t y = 0; y < 12; ++y)
		for (uint32_t x = 0; x < 16; ++x)
			kMark.Set(x, y, 0xFF00FF00u | (y << 16) | x);
	ASSERT_TRUE(WriteImageFile("mark.png", kMark, IMAGE_WRITE_PNG));
	int iError = -1;
	ASSERT_TRUE(s.kUp.Connect(s.kAddress, HANDLE, KEY, 7, "mark.png", &iError));
	EXPECT_EQ(iError, CGuildMarkUploader::ERROR_NONE);
	ASSERT_TRUE(s.Until([&] { return s.kServer.Stats().iMarkUploads == 1; })) << s.kServer.GetError();
	// The uploader keeps its connection after the upload, so it is closed here and the server must
	// become idle before the next download connects.
	s.kUp.Disconnect();
	ASSERT_TRUE(s.Until([&] { return s.kServer.IsIdle(); }));
	// An image holds 1280 marks, so mark 1281 is the second one of image 1. Marks are 16 wide and
	// pages 512, which puts its first pixel in row 0, column 16.
	EXPECT_EQ(s.kServer.GetPage(1)[size_t(0) * 512 + 16], 0xFF00FF00u) << "mark 1281 sits at x 16 of image 1";
	// This is the mark's last pixel, x 15 and y 11, found in column 16 + 15 = 31 of row 11.
	EXPECT_EQ(s.kServer.GetPage(1)[size_t(11) * 512 + 31], 0xFF00FF00u | (11u << 16) | 15u);

	const int c_iBlocksBefore = s.kServer.Stats().iBlocksSent;
	ASSERT_TRUE(s.Download()) << s.kServer.GetError();
	EXPECT_EQ(s.kServer.Stats().iBlocksSent - c_iBlocksBefore, 1);
	EXPECT_TRUE(PageOnDisk("mark/10_0.tga", s.kServer.GetPage(0)));
	EXPECT_TRUE(PageOnDisk("mark/10_1.tga", s.kServer.GetPage(1)));
}

// The server does have a mark for guild 7, so the missing id and page show that nothing arrived
// before the refusal.
TEST(GuildMarkStream, AWrongLoginIsRefusedAndTheDownloaderResets)
{
	SLink s;
	s.kServer.SetMarkColor(7, 3, 0xFFFFFFFFu);
	ASSERT_TRUE(s.kDown.Connect(s.kAddress, HANDLE, KEY + 1));
	// Both conditions are needed: the server counts the refusal first, and the downloader notices
	// the closed connection in a later turn.
	ASSERT_TRUE(s.Until([&] { return s.kServer.Stats().iLoginRefused == 1 && s.kDown.GetState() == CGuildMarkDownloader::STATE_IDLE; }));
	EXPECT_EQ(s.kMarks.GetMarkID(7), GUILD_MARK_NONE);
	EXPECT_FALSE(platform::FileExists("mark/10_0.tga"));
}

TEST(GuildMarkStream, SymbolsTravelBothWays)
{
	SLink s;
	// The name chooses the folder below mark that symbols are written to, and the file name is the
	// guild's number padded to three digits.
	ASSERT_TRUE(SetGuildSymbolPath("10"));
	std::vector<uint8_t> kFile(1000);
	for (size_t i = 0; i < kFile.size(); ++i)
		kFile[i] = uint8_t(i * 13);
	s.kServer.SetSymbol(7, kFile);
	// The server has no symbol for guild 9, so one file arrives although two guilds are asked for.
	ASSERT_TRUE(s.kDown.ConnectToRecvSymbol(s.kAddress, 0, 0, {7, 9}));
	ASSERT_TRUE(s.Until([&] { return s.kServer.Stats().iSymbolsSent == 1 && platform::FileExists("mark/10/007.jpg"); }));
	std::vector<uint8_t> kRead;
	ASSERT_TRUE(platform::ReadWholeFile("mark/10/007.jpg", kRead));
	EXPECT_EQ(kRead, kFile);
	EXPECT_FALSE(platform::FileExists("mark/10/009.jpg"));
	// The receiver is closed by hand, and the server has to be idle before the uploader connects.
	s.kDown.Close();
	ASSERT_TRUE(s.Until([&] { return s.kServer.IsIdle(); }));

	SRGBAImage kPicture(64, 128);
	for (uint32_t y = 0; y < 128; ++y)
		for (uint32_t x = 0; x < 64; ++x)
			kPicture.Set(x, y, 0xFF000000u | (x * 4) << 16 | (y * 2));
	ASSERT_TRUE(WriteImageFile("symbol.jpg", kPicture, IMAGE_WRITE_JPEG));
	std::vector<uint8_t> kSymbol;
	ASSERT_TRUE(platform::ReadWholeFile("symbol.jpg", kSymbol));
	int iError = -1;
	ASSERT_TRUE(s.kUp.ConnectToSendSymbol(s.kAddress, HANDLE, KEY, 12, "symbol.jpg", &iError));
	ASSERT_TRUE(s.Until([&] { return s.kServer.Stats().iSymbolUploads == 1; })) << s.kServer.GetError();
	ASSERT_NE(s.kServer.FindSymbol(12), nullptr);
	// The server holds exactly the file's bytes, so the uploader sends the file as it is and does
	// not encode the picture again.
	EXPECT_EQ(*s.kServer.FindSymbol(12), kSymbol);
}

// The size and the file are judged inside the connect call, which then returns false with a
// reason. Each case is one step outside the accepted 16 x 12 for marks or 64 x 128 for symbols.
TEST(GuildMarkUploader, FilesAreCheckedBeforeAnyConnection)
{
	SLink s;
	struct SCase { const char* c_szName; uint32_t w, h; EImageWriteFormat eFormat; bool bSymbol; size_t uPad; int iError; } c_akCases[] = {
		{"mark 17 wide", 17, 12, IMAGE_WRITE_PNG, false, 0, CGuildMarkUploader::ERROR_WIDTH},
		{"mark 13 high", 16, 13, IMAGE_WRITE_PNG, false, 0, CGuildMarkUploader::ERROR_HEIGHT},
		{"symbol 64 x 127", 64, 127, IMAGE_WRITE_JPEG, true, 0, CGuildMarkUploader::ERROR_HEIGHT},
		{"symbol 63 x 128", 63, 128, IMAGE_WRITE_JPEG, true, 0, CGuildMarkUploader::ERROR_WIDTH},
		{"symbol above 65528 bytes", 64, 128, IMAGE_WRITE_PNG, true, 70000, CGuildMarkUploader::ERROR_LOAD},
	};
	for (const SCase& c : c_akCases)
	{
		std::vector<uint8_t> kFile = WriteImage(SRGBAImage(c.w, c.h), c.eFormat);
		// A symbol message has a 16-bit total with a 7-byte head, so 65535 - 7 = 65528 bytes of
		// file are the most it can carry.
		kFile.resize(kFile.size() + c.uPad, 0);	// bytes after the picture's end: still decodable
		ASSERT_TRUE(platform::WriteFileAtomic("picture", kFile.data(), kFile.size()));
		// The start value matches none of the expected errors, so a call that forgot to store its
		// reason would be noticed.
		int iError = -1;
		const bool c_bStarted = c.bSymbol ? s.kUp.ConnectToSendSymbol(s.kAddress, HANDLE, KEY, 7, "picture", &iError)
		                                  : s.kUp.Connect(s.kAddress, HANDLE, KEY, 7, "picture", &iError);
		EXPECT_FALSE(c_bStarted) << c.c_szName;
		EXPECT_EQ(iError, c.iError) << c.c_szName;
	}
	// Headers that claim a huge picture are refused before decoding, still as size errors.
	struct SHuge { uint16_t w, h; bool bSymbol; int iError; } c_akHuge[] = {
		{16000, 12, false, CGuildMarkUploader::ERROR_WIDTH},
		{16, 16000, false, CGuildMarkUploader::ERROR_HEIGHT},
		{64, 9000, true, CGuildMarkUploader::ERROR_HEIGHT},
	};
	for (const SHuge& c : c_akHuge)
	{
		// Width and height go in low byte first: 16000 is 0x3E80, written as 80 3E. Only 64 bytes
		// follow the header, far too few for such a picture, so the size error has to come from
		// the header alone.
		std::vector<uint8_t> kFile = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(c.w), uint8_t(c.w >> 8), uint8_t(c.h), uint8_t(c.h >> 8), 32, 0};
		kFile.resize(kFile.size() + 64, 0x55);
		ASSERT_TRUE(platform::WriteFileAtomic("picture", kFile.data(), kFile.size()));
		int iError = -1;
		EXPECT_FALSE(c.bSymbol ? s.kUp.ConnectToSendSymbol(s.kAddress, HANDLE, KEY, 7, "picture", &iError)
		                       : s.kUp.Connect(s.kAddress, HANDLE, KEY, 7, "picture", &iError));
		EXPECT_EQ(iError, c.iError) << c.w << " x " << c.h;
	}
	int iError = -1;
	EXPECT_FALSE(s.kUp.Connect(s.kAddress, HANDLE, KEY, 7, "no such file.png", &iError));
	EXPECT_EQ(iError, CGuildMarkUploader::ERROR_LOAD);
	// A connection that had been started by mistake would need a few turns to reach the server, so
	// the checks wait for them.
	for (int i = 0; i < 50; ++i)
		s.Turn();
	EXPECT_FALSE(s.kServer.Server().IsClientConnected()) << "no connection was started";
	EXPECT_EQ(s.kServer.Stats().iConnections, 0);
}

// The images to ask for follow from the marks known after the list, both earlier ones and new
// ones. Mark 1300 lies in image 1, as 1300 - 1280 = 20, and mark 6400 would be in image 5, past
// the last one.
TEST(GuildMarkDownloaderBytes, IndexListsAskForTheLoadedImagesOnly)
{
	struct SCase
	{
		const char* c_szName;
		std::vector<std::pair<uint32_t, uint32_t>> kKnown;	// entries before the list
		std::vector<std::pair<uint32_t, uint32_t>> kList;
		int iFirstImage;	// -1: completes at once
	} c_akCases[] = {
		{"empty list, no image", {}, {}, -1},
		{"empty list, image 0 loaded", {{1, 0}}, {}, 0},
		{"image 1 alone", {}, {{5, 1300}}, 1},
		{"a mark id of 6400 loads nothing", {}, {{5, 6400}}, -1},
	};
	for (const SCase& c : c_akCases)
	{
		CGuildMarkManager    kMarks;
		CGuildMarkDownloader kDown;
		// The first letter of the case's name selects the prefix of the page files, so renaming a
		// case can change the files it uses.
		kMarks.SetMarkImageName(c.c_szName[0] == 'e' ? "e" : "i");
		// The marks must be entered before the images are loaded, because loading takes the images
		// the known marks need.
		for (const auto& c_rk : c.kKnown)
			kMarks.AddMarkIDByGuildID(c_rk.first, c_rk.second);
		kMarks.LoadAllImages();
		kDown.ProcessBytes(CGuildMarkDownloader::WORK_MARKS, true, IndexList(c.kList).data(), IndexList(c.kList).size());
		const std::vector<uint8_t> c_kSent = Sent(kDown);
		if (c.iFirstImage < 0)
		{
			// With no image to ask about, the list itself ends the download and no request goes
			// out.
			EXPECT_TRUE(c_kSent.empty()) << c.c_szName;
			EXPECT_EQ(kDown.GetState(), CGuildMarkDownloader::STATE_FINISHED) << c.c_szName;
			continue;
		}
		// Byte 0 is the header and byte 1 the image; 320 bytes follow them.
		ASSERT_EQ(c_kSent.size(), 322u) << c.c_szName;
		EXPECT_EQ(c_kSent[0], 101);
		EXPECT_EQ(c_kSent[1], c.iFirstImage) << c.c_szName;
		EXPECT_EQ(kDown.GetState(), CGuildMarkDownloader::STATE_CONNECTED);

		// The answer with 0 blocks writes no file and ends the download (no image after it).
		std::string strFile;
		kMarks.GetImageFileName(uint32_t(c.iFirstImage), strFile);
		// The page file exists at this point and is removed, so that its return would show that
		// the downloader had saved the image.
		ASSERT_TRUE(platform::RemoveFile(strFile.c_str()));
		// The length 10 is the whole message: with no blocks, only the head is left.
		kDown.ProcessBytes(CGuildMarkDownloader::WORK_MARKS, true, Blocks(uint8_t(c.iFirstImage), {}).data(), 10);
		EXPECT_FALSE(platform::FileExists(strFile.c_str())) << c.c_szName;
	}
}

// Two kinds of bad input are kept apart. An oversized block whose length is consistent can be
// stepped over, and the message goes on; a length, count or total that does not add up closes the
// connection, because the start of the next message is then unknown.
TEST(GuildMarkDownloaderBytes, BlockMessagesAreReadInsideTheirTotal)
{
	CGuildMarkManager kMarks;
	kMarks.SetMarkImageName("b");
	kMarks.AddMarkIDByGuildID(1, 0);
	kMarks.LoadAllImages();
	const std::vector<uint8_t> c_kPixels = BlockPixels(3);
	const std::vector<uint8_t> c_kGood   = Compress(c_kPixels);

	// Some totals worked out: a delta of -6 on an empty message states 4, less than the 10-byte
	// head. The handmade message states 10 and a count of 2, which leaves no byte for either
	// block. Zero bytes are skipped as padding before phase 2 but count as a header after it.
	struct SCase
	{
		const char*          c_szName;
		std::vector<uint8_t> kBytes;
		bool                 bBlock5;	// block 5 holds the pixels afterwards
		bool                 bClosed;
		const char*          c_szLine;
	} c_akCases[] = {
		{"a whole block", Blocks(0, {{5, c_kGood}}), true, false, nullptr},
		{"an oversized block is skipped, the next applied", Blocks(0, {{6, std::vector<uint8_t>(13124, 1)}, {5, c_kGood}}), true, false,
			"RecvMarkBlock: data corrupted"},
		{"a block crossing the total", Blocks(0, {{5, c_kGood}}, -10), false, true, "RecvMarkBlock: data corrupted"},
		{"a total below the head", Blocks(0, {}, -6), false, true, "cannot be valid"},
		{"a total above the largest message", Blocks(0, {}, CGuildMarkDownloader::RECV_BUFFER_SIZE), false, true, "cannot be valid"},
		{"a count the total cannot hold", Join({{100}, {10, 0, 0, 0}, {0}, {2, 0, 0, 0}}), false, true, "RecvMarkBlock: data corrupted"},
		{"an unknown header", {77}, false, true, "unknown header 77"},
		{"a zero after phase 2", {0}, false, true, "unknown header 0"},
	};
	for (const SCase& c : c_akCases)
	{
		// Each case gets a new downloader, but the manager is shared, so pixels applied by one
		// case are still there in the next.
		CGuildMarkDownloader kDown;
		testing::internal::CaptureStderr();
		kDown.ProcessBytes(CGuildMarkDownloader::WORK_MARKS, true, c.kBytes.data(), c.kBytes.size());
		const std::string c_strErrors = testing::internal::GetCapturedStderr();
		if (c.c_szLine)
		{
			EXPECT_TRUE(Has(c_strErrors, c.c_szLine)) << c.c_szName << ": " << c_strErrors;
		}
		// A closed connection returns to idle, while a message that was handled to its end
		// finishes the download, since no other image waits.
		EXPECT_EQ(kDown.GetState(), c.bClosed ? CGuildMarkDownloader::STATE_IDLE : CGuildMarkDownloader::STATE_FINISHED) << c.c_szName;
		const CGuildMarkImage* c_pkImage = kMarks.FindImage(0);
		ASSERT_NE(c_pkImage, nullptr);
		// The refused cases are not checked for block 5, because it already holds the pixels from
		// the first case.
		if (c.bBlock5)
		{
			EXPECT_EQ(c_pkImage->GetBlock(5).crc, GetCRC32(c_kPixels.data(), c_kPixels.size())) << c.c_szName;
		}
	}
}

// Messages are told apart by their first byte, and a step consumes one whole message. The blocks
// below each use a new downloader, so no state passes between them.
TEST(GuildMarkDownloaderBytes, FramingPingsPhasesAndOneMessageACall)
{
	CGuildMarkManager kMarks;
	{
		CGuildMarkDownloader kDown;
		// The bytes in order: two zeros are skipped, 44 is answered with 254, 101 gives no answer,
		// 255 with its 12 bytes is answered with the 9-byte login, and the last 44 gives another
		// 254. The login holds zeros because no handle or key was set.
		const std::vector<uint8_t> c_kBytes = Join({{0, 0}, {44}, {101}, {255, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {44}});
		kDown.ProcessBytes(CGuildMarkDownloader::WORK_MARKS, false, c_kBytes.data(), c_kBytes.size());
		const std::vector<uint8_t> c_kSent = Sent(kDown);
		EXPECT_EQ(c_kSent, Join({{254}, {100, 0, 0, 0, 0, 0, 0, 0, 0}, {254}})) << "zeros skipped before phase 2, 101 ignored";
		EXPECT_EQ(kDown.GetState(), CGuildMarkDownloader::STATE_CONNECTED);
	}
	{
		CGuildMarkDownloader kDown;
		const std::vector<uint8_t> c_kBytes = Join({Phase(1), Phase(2)});
		kDown.ProcessBytes(CGuildMarkDownloader::WORK_MARKS, false, c_kBytes.data(), c_kBytes.size());
		EXPECT_EQ(Sent(kDown), std::vector<uint8_t>{104}) << "phase 1 changes nothing; phase 2 asks for the list";
	}
	{
		CGuildMarkDownloader kDown;
		ASSERT_TRUE(SetGuildSymbolPath("10"));
		const std::vector<uint8_t> c_kBytes = Phase(2);
		// Phase 2 would start the requests, one for the guilds given, and here the list of guilds
		// is empty.
		kDown.ProcessBytes(CGuildMarkDownloader::WORK_SYMBOLS, false, c_kBytes.data(), c_kBytes.size());
		EXPECT_TRUE(Sent(kDown).empty()) << "no guild asked for";
	}
	{
		// Two whole messages: one call of the message step handles one.
		CGuildMarkDownloader kDown;
		const std::vector<uint8_t> c_kBytes = Join({{44}, {44}});
		// The last argument limits the number of steps. One step answers the first ping and leaves
		// the second in the buffer.
		kDown.ProcessBytes(CGuildMarkDownloader::WORK_MARKS, true, c_kBytes.data(), c_kBytes.size(), 1);
		EXPECT_EQ(Sent(kDown), std::vector<uint8_t>{254});
		EXPECT_EQ(kDown.GetRecvBufferSize(), 1);
	}
	{
		// Finished with input still buffered: the next Process resets and closes.
		CGuildMarkDownloader kDown;
		// The empty list finishes the download, and the ping behind it stays unread because one
		// step was allowed.
		const std::vector<uint8_t> c_kBytes = Join({IndexList({}), {44}});
		kDown.ProcessBytes(CGuildMarkDownloader::WORK_MARKS, true, c_kBytes.data(), c_kBytes.size(), 1);
		ASSERT_EQ(kDown.GetState(), CGuildMarkDownloader::STATE_FINISHED);
		EXPECT_EQ(kDown.GetRecvBufferSize(), 1);
		// The finished state is left on the next call even though input is waiting; the unread
		// ping does not keep the connection open.
		kDown.Process();
		EXPECT_EQ(kDown.GetState(), CGuildMarkDownloader::STATE_IDLE);
		EXPECT_EQ(kDown.GetWork(), CGuildMarkDownloader::WORK_NONE);
	}
}

// A symbol is stored only when its guild was asked for and its total covers the head. The old file
// for guild 8 shows that a refused message leaves existing data untouched.
TEST(GuildMarkDownloaderBytes, SymbolsAreWrittenOnlyForAskedGuildsAndWhole)
{
	CGuildMarkManager kMarks;
	ASSERT_TRUE(SetGuildSymbolPath("s"));
	const std::vector<uint8_t> c_kOld{1, 2, 3};
	ASSERT_TRUE(platform::CreateDirectory("mark/s"));
	ASSERT_TRUE(platform::WriteFileAtomic("mark/s/008.jpg", c_kOld.data(), c_kOld.size()));

	// A total of 7 is the head alone, so it is valid and gives an empty file. A total of 6 is less
	// than the head and closes the connection.
	struct SCase { const char* c_szName; std::vector<uint8_t> kBytes; const char* c_szFile; std::vector<uint8_t> kExpect; bool bClosed; } c_akCases[] = {
		{"total 7: an empty file", Symbol(7, {}), "mark/s/007.jpg", {}, false},
		{"a guild not asked for", Symbol(9, {5, 5}), "mark/s/009.jpg", {}, false},
		{"a total below the head", Symbol(8, {}, 6), "mark/s/008.jpg", c_kOld, true},
		{"a file replaced whole", Symbol(8, {9, 9, 9, 9}), "mark/s/008.jpg", {9, 9, 9, 9}, false},
	};
	for (const SCase& c : c_akCases)
	{
		CGuildMarkDownloader kDown;
		// Guilds 7 and 8 are the ones asked for, so the message for guild 9 is read and its data
		// dropped.
		kDown.ProcessBytes(CGuildMarkDownloader::WORK_SYMBOLS, true, c.kBytes.data(), c.kBytes.size(), 4096, {7, 8});
		const bool c_bExists = platform::FileExists(c.c_szFile);
		// This case has no file to read back, so it ends before the comparison below.
		if (std::string(c.c_szName) == "a guild not asked for")
		{
			EXPECT_FALSE(c_bExists) << c.c_szName;
			continue;
		}
		std::vector<uint8_t> kRead;
		ASSERT_TRUE(platform::ReadWholeFile(c.c_szFile, kRead)) << c.c_szName;
		EXPECT_EQ(kRead, c.kExpect) << c.c_szName;
		if (c.bClosed)
		{
			EXPECT_EQ(kDown.GetState(), CGuildMarkDownloader::STATE_IDLE) << c.c_szName;
		}
		// No temporary file may remain beside the symbol, whether the message was stored or
		// refused.
		EXPECT_FALSE(platform::FileExists((std::string(c.c_szFile) + ".tmp").c_str())) << c.c_szName;
	}
	// The symbol path is kept outside the objects of this test, so it is set back to the name the
	// other tests use.
	ASSERT_TRUE(SetGuildSymbolPath("10"));
}

// The uploader shares the framing of the downloader but expects fewer messages; a header it does
// not handle ends the connection.
TEST(GuildMarkUploaderBytes, PhasesPingsAndUnhandledHeaders)
{
	CGuildMarkManager  kMarks;
	CGuildMarkUploader kUp;
	{
		// The zero is skipped, the ping answered and phase 1 read without an answer, so a single
		// byte is sent and the uploader stays connected.
		const std::vector<uint8_t> c_kBytes = Join({{0}, {44}, Phase(1)});
		kUp.ProcessBytes(c_kBytes.data(), c_kBytes.size());
		EXPECT_EQ(Sent(kUp), std::vector<uint8_t>{254}) << "a ping answered, phase 1 does nothing";
		EXPECT_EQ(kUp.GetState(), CGuildMarkUploader::STATE_CONNECTED);
	}
	{
		CGuildMarkUploader kOther;
		const std::vector<uint8_t> c_kBytes = Phase(2);
		kOther.ProcessBytes(c_kBytes.data(), c_kBytes.size());
		const std::vector<uint8_t> c_kSent = Sent(kOther);
		// A mark is 16 x 12 pixels of 4 bytes, 768 in all, which leaves 5 bytes in front of the
		// pixels.
		ASSERT_EQ(c_kSent.size(), 773u) << "the mark upload";
		EXPECT_EQ(c_kSent[0], 102);
	}
	{
		CGuildMarkUploader kOther;
		// The two bytes after the header 100 belong to a message of unknown length. They cannot be
		// skipped one by one, so they are dropped together with the connection.
		const std::vector<uint8_t> c_kBytes = Join({{44}, {100, 1, 2}});
		testing::internal::CaptureStderr();
		kOther.ProcessBytes(c_kBytes.data(), c_kBytes.size());
		const std::string c_strErrors = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(Has(c_strErrors, "unexpected header 100")) << c_strErrors;
		EXPECT_EQ(kOther.GetState(), CGuildMarkUploader::STATE_IDLE);
		EXPECT_EQ(kOther.GetRecvBufferSize(), 0) << "nothing stays behind";
	}
}
