// The game phase's storage, mall, search, favourite, switchbot and change-look packets through
// the stream's packet path (framed bytes in; the holders, the player and the GAME window's calls
// out, with the deferred refreshes served by the refresh step), and the trade requests that need
// no main character, byte for byte, with the net module's storage and search methods.
#include "GameStreamTestSupport.h"

#include "stream/PythonNetworkStream.h"
#include "game/PythonPlayer.h"
#include "platform/Time.h"
#include "social/PythonSafeBox.h"
#include "social/PythonShop.h"
#include "social/PythonSwitchbot.h"
#include "tools/testserver/GamePackets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
	// Feeds hand-built server packets to a stream that has no connection and checks what they
	// leave in the holders, in the player and in the recorded script calls, then checks the bytes
	// of outgoing requests. The helpers below lay out the packets field by field, and
	// SStorageStream holds the stream, the objects it fills and a clock that steps one second at a
	// time. Some packets call the window at once, while others merely raise a refresh that is
	// served later, so tests feed, serve and then read the calls. Reading the calls or the sent
	// bytes also consumes them, so anything left by earlier steps has to be read away before an
	// exact comparison.
	const char c_szStorageRecorders[] = R"(
storage_game = Recorder('game')
storage_handler = Recorder('handler')
)";

	// Low byte first: 300 is 0x012C and becomes 2C 01.
	void PutU16(std::vector<uint8_t>& rk, uint16_t w)
	{
		rk.push_back(uint8_t(w));
		rk.push_back(uint8_t(w >> 8));
	}

	// Shifts out the low byte first, so 27001 (0x6979) becomes 79 69 00 00 whatever the byte order
	// of the host.
	void PutU32(std::vector<uint8_t>& rk, uint32_t dw)
	{
		for (int i = 0; i < 4; ++i)
			rk.push_back(uint8_t(dw >> (8 * i)));
	}

	// Writes exactly uField bytes, padded with zeros. A text as long as the field or longer is cut
	// and leaves no closing zero, which the shop list test uses with 40 letters in a field of 33.
	void PutText(std::vector<uint8_t>& rk, const std::string& c_rstr, size_t uField)
	{
		std::vector<uint8_t> kField(uField, 0);
		std::memcpy(kField.data(), c_rstr.data(), std::min(c_rstr.size(), uField));
		rk.insert(rk.end(), kField.begin(), kField.end());
	}

	// Headers 85 and 128: the window byte and byte 21 carry values that must not be stored.
	std::vector<uint8_t> StoredItem(uint8_t byHeader, uint16_t wSlot, uint32_t dwVnum, uint8_t byCount)
	{
		// The slot follows at offset 2, the vnum at 4 and the count at 8. Three values fill 9 to
		// 20, byte 21 stands alone, the sockets begin at 22, the attributes at 46, the change-look
		// vnum at 67 and the last two pairs at 71.
		std::vector<uint8_t> k = {byHeader, 9};
		PutU16(k, wSlot);
		PutU32(k, dwVnum);
		k.push_back(byCount);
		PutU32(k, 0x11111111u);	// bind
		PutU32(k, 0x22222222u);	// flags
		PutU32(k, 0x33333333u);	// the further value
		k.push_back(0xAB);		// byte 21
		for (int i = 0; i < 6; ++i)
			PutU32(k, 100 + i);	// sockets and extended sockets
		// The values run from -5 to -35, so a reader that loses the sign is caught.
		for (int i = 0; i < 7; ++i)
		{
			k.push_back(uint8_t(i + 1));
			PutU16(k, uint16_t(-5 * (i + 1)));
		}
		PutU32(k, 12345);		// change-look vnum
		// As signed numbers the two values are -16 and -15.
		for (int i = 0; i < 2; ++i)
		{
			k.push_back(uint8_t(7 + i));
			PutU32(k, 0xFFFFFFF0u + i);
		}
		// Catches a mistake in this builder itself, which would otherwise look like a fault in the
		// stream's framing.
		EXPECT_EQ(k.size(), 81u);
		return k;
	}

	// Three bytes in all: unlike the slot record, a clear carries no window byte before the slot.
	std::vector<uint8_t> SlotClear(uint8_t byHeader, uint16_t wSlot)
	{
		std::vector<uint8_t> k = {byHeader};
		PutU16(k, wSlot);
		return k;
	}

	// Header 171 with its 32-bit total (the framed length unless given) and subheader.
	std::vector<uint8_t> Switchbot(uint8_t bySub, const std::vector<uint8_t>& c_rkBody, int64_t llTotal = -1)
	{
		// The 7 bytes are the header, the 32-bit total, the subheader and one zero byte. The
		// parameter is 64-bit so that -1 can mean "not given" while any 32-bit total can still be
		// forced.
		const uint32_t c_dwTotal = llTotal < 0 ? uint32_t(7 + c_rkBody.size()) : uint32_t(llTotal);
		std::vector<uint8_t> k = {171};
		PutU32(k, c_dwTotal);
		k.push_back(bySub);
		k.push_back(0);
		k.insert(k.end(), c_rkBody.begin(), c_rkBody.end());
		return k;
	}

	// One 137-byte search result: vnum, byte 13, the seller and R1, R2.
	std::vector<uint8_t> SearchEntry(uint32_t dwVnum, uint8_t byThirteen, const std::string& c_rstrSeller, uint32_t dwR1, uint32_t dwR2)
	{
		// The resizes pad with zeros up to fixed offsets: byte 13, then the seller at 104. The
		// 25-byte name ends at 129, and the two values bring the entry to 137.
		std::vector<uint8_t> k;
		PutU32(k, dwVnum);
		k.resize(13, 0);
		k.push_back(byThirteen);
		k.resize(104, 0);
		PutText(k, c_rstrSeller, 25);
		PutU32(k, dwR1);
		PutU32(k, dwR2);
		return k;
	}

	// Header 216 with the first uCount entries filled (vnum 1000 + i, byte 13 = i, R1 = 10 x i, R2 = i + 7).
	std::vector<uint8_t> SearchResults(uint32_t dwCount, uint32_t dwFilled, int32_t lFirst, int32_t lSecond)
	{
		std::vector<uint8_t> k = {216};
		PutU32(k, dwCount);
		PutU32(k, uint32_t(lFirst));
		PutU32(k, uint32_t(lSecond));
		// The packet has a fixed size, so all 99 entries are written whatever the count claims: 13
		// + 99 x 137 = 13576 bytes. This lets a test claim 120 results without changing the
		// length.
		for (uint32_t i = 0; i < 99; ++i)
		{
			const std::vector<uint8_t> c_kEntry = i < dwFilled ? SearchEntry(1000 + i, uint8_t(i), "satici" + std::to_string(i), 10 * i, i + 7)
			                                                   : std::vector<uint8_t>(137, 0);
			k.insert(k.end(), c_kEntry.begin(), c_kEntry.end());
		}
		EXPECT_EQ(k.size(), 13576u);
		return k;
	}

	// An entry is 4 + 33 + 25 + 1 + 4 = 67 bytes, the unit by which the list's body is divided.
	std::vector<uint8_t> ShopListEntry(uint32_t dwID, const std::string& c_rstrFirst, const std::string& c_rstrSecond, uint8_t byS1, uint32_t dwS2)
	{
		std::vector<uint8_t> k;
		PutU32(k, dwID);
		PutText(k, c_rstrFirst, 33);
		PutText(k, c_rstrSecond, 25);
		k.push_back(byS1);
		PutU32(k, dwS2);
		return k;
	}

	std::vector<uint8_t> ShopList(const std::vector<std::vector<uint8_t>>& c_rkEntries, size_t uExtra = 0, uint32_t dwTotalHigh = 0)
	{
		std::vector<uint8_t> kBody;
		for (const std::vector<uint8_t>& c_rk : c_rkEntries)
			kBody.insert(kBody.end(), c_rk.begin(), c_rk.end());
		// The filler is placed after the entries but counted in the total, so the framing stays
		// right while the body no longer divides evenly.
		kBody.resize(kBody.size() + uExtra, 0x5A);
		std::vector<uint8_t> k = {232};
		// dwTotalHigh changes just the upper 16 bits: an empty list with 1 there claims 5 + 65536
		// = 65541 bytes while its low half still matches.
		PutU32(k, uint32_t(5 + kBody.size()) | (dwTotalHigh << 16));
		k.insert(k.end(), kBody.begin(), kBody.end());
		return k;
	}

	// Headers 218 and 219: the 16-bit total counts what is there, the count what is claimed.
	std::vector<uint8_t> Favorites(uint8_t byHeader, uint8_t byCount, const std::vector<uint8_t>& c_rkBody)
	{
		std::vector<uint8_t> k = {byHeader};
		PutU16(k, uint16_t(4 + c_rkBody.size()));
		k.push_back(byCount);
		k.insert(k.end(), c_rkBody.begin(), c_rkBody.end());
		return k;
	}

	// The holders are never passed to the stream but must exist while it handles packets. Declared
	// before it, they are destroyed after it.
	struct SStorageStream
	{
		CPythonPlayer        kPlayer;
		CPythonShop          kShop;
		CPythonSafeBox       kSafeBox;
		CPythonSwitchbot     kSwitchbot;
		CPythonNetworkStream kStream;
		int                  iSentSeen = 0;

		// The script runs before the window and the handler are set, because MainObject looks up
		// the objects it creates. The last three calls enter the Game phase, serve the refreshes
		// it raised and drop the recorded calls, so a test starts with an empty record.
		SStorageStream()
		{
			platform::SetFixedFrameStep(1000);
			EXPECT_TRUE(k4test::RunRecorders(c_szStorageRecorders));
			kStream.SetRecvBufferSize(65536 * 2);
			kStream.SetSendBufferSize(65536);
			kStream.SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, k4test::MainObject("storage_game"));
			kStream.SetHandler(k4test::MainObject("storage_handler"));
			Feed(fake::Phase(5));
			Serve();
			Calls();
		}
		// The script objects are released while the stream is still whole. The step must return to
		// 0 because the clock setting is global: PlayScenario starts its own turn clock only when
		// it finds 0.
		~SStorageStream()
		{
			kStream.ResetScriptObjects();
			platform::SetFixedFrameStep(0);
		}

		// A second on, then a packet that calls nothing (a switchbot subheader without a use), so
		// the refresh step serves the raised flags.
		void Serve()
		{
			// The time moves before the packet is fed, since the refreshes are served while a
			// packet is processed and must by then be past their hold-off.
			platform::AdvanceFixedFrameClock();
			Feed(Switchbot(9, {}));
		}
		void Feed(const std::vector<uint8_t>& c_rkBytes) { kStream.ProcessPacketBytes(c_rkBytes.data(), c_rkBytes.size()); }
		// The capture surrounds a single feed, so the returned text holds this packet's messages
		// alone. gtest allows one stderr capture at a time, so calls must not be nested.
		std::string FeedErrors(const std::vector<uint8_t>& c_rkBytes)
		{
			testing::internal::CaptureStderr();
			Feed(c_rkBytes);
			return testing::internal::GetCapturedStderr();
		}
		std::string Calls() { return k4test::TakeCalls(); }
		// Hands out what was added since the last call. The stream is not connected, so the buffer
		// just grows and the old size serves as the starting point.
		std::vector<uint8_t> Sent()
		{
			const int c_iSize = kStream.GetSendBufferSize();
			std::vector<uint8_t> k(kStream.GetSendData() + iSentSeen, kStream.GetSendData() + c_iSize);
			iSentSeen = c_iSize;
			return k;
		}
		// Entries 0 and 1 are the two placement slots and entry 2 is the payment item.
		uint16_t ChangeLookCell(uint32_t dwEntry)
		{
			CPythonPlayer::SChangeLookEntry kEntry;
			kPlayer.GetChangeLookEntry(dwEntry, &kEntry);
			return kEntry.wCell;
		}
	};

	bool Has(const std::string& c_rstr, const char* c_szPart) { return c_rstr.find(c_szPart) != std::string::npos; }
}

// ---- the storage box and the mall ------------------------------------------------------------

TEST(GameTradeStorage, OpeningSizesTheBoxesAndSlotsAreChecked)
{
	SStorageStream s;
	s.Feed({88, 0});
	EXPECT_EQ(s.Calls(), "game.OpenSafeboxWindow(0,)");
	EXPECT_EQ(s.kSafeBox.GetCurrentSafeboxSize(), 0u);
	EXPECT_TRUE(Has(s.FeedErrors(StoredItem(85, 0, 27001, 3)), "CPythonSafeBox::SetItemData(dwSlotIndex=0) - Strange slot index"))
	    << "size 0 holds no slot";
	s.Serve();
	EXPECT_EQ(s.Calls(), "game.RefreshSafebox") << "a refused slot still raises the refresh";

	// The packet's size byte counts rows of five slots: 3 gives slots 0 to 14, so 14 below is the
	// last valid one. The money bytes 2C 01 00 00 are 300.
	s.Feed({88, 3});
	s.Feed({84, 0x2C, 0x01, 0, 0});
	EXPECT_EQ(s.Calls(), "game.OpenSafeboxWindow(3,)|game.RefreshSafeboxMoney");
	EXPECT_EQ(s.kSafeBox.GetMoney(), 300u);
	EXPECT_EQ(s.kSafeBox.GetCurrentSafeboxSize(), 15u);
	s.Feed(StoredItem(85, 14, 27001, 3));
	SStoredItemData kSlot = {};
	ASSERT_TRUE(s.kSafeBox.GetItemData(14, &kSlot));
	// The unary plus makes a copy. EXPECT_EQ takes its arguments by reference, and a reference
	// cannot bind to a member of a packed record.
	EXPECT_EQ(+kSlot.vnum, 27001u);

	// The mall opens beside it: the safebox keeps its slots and money.
	s.Feed({122, 2});
	// Size 2 gives the mall ten slots, and 9 is the last of them.
	s.Feed(StoredItem(128, 9, 50300, 1));
	EXPECT_EQ(s.kSafeBox.GetCurrentMallSize(), 10u);
	ASSERT_TRUE(s.kSafeBox.GetItemData(14, &kSlot));
	EXPECT_EQ(+kSlot.vnum, 27001u);
	EXPECT_EQ(s.kSafeBox.GetMoney(), 300u);
	uint32_t dwVnum = 0;
	ASSERT_TRUE(s.kSafeBox.GetMallSlotItemID(9, &dwVnum));
	EXPECT_EQ(dwVnum, 50300u);
	s.Serve();
	// Reading the calls empties the record, so the text is kept for both checks.
	const std::string c_strCalls = s.Calls();
	EXPECT_TRUE(Has(c_strCalls, "game.OpenMallWindow(2,)")) << c_strCalls;
	EXPECT_TRUE(Has(c_strCalls, "game.RefreshMall")) << c_strCalls;

	// Reopening the safebox empties it and its money.
	s.Feed({88, 4});
	EXPECT_EQ(s.kSafeBox.GetMoney(), 0u);
	EXPECT_EQ(s.kSafeBox.GetCurrentSafeboxSize(), 20u);
	ASSERT_TRUE(s.kSafeBox.GetItemData(14, &kSlot));
	EXPECT_EQ(+kSlot.vnum, 0u);

	// Slot clears: a good one, then 65535 and one at the size, refused with their lines.
	s.Feed(StoredItem(85, 19, 11, 1));
	s.Feed(SlotClear(86, 19));
	ASSERT_TRUE(s.kSafeBox.GetItemData(19, &kSlot));
	EXPECT_EQ(+kSlot.vnum, 0u);
	struct SCase
	{
		std::vector<uint8_t> kPacket;
		const char*          c_szLine;
	};
	// The box now has 20 slots and the mall 10, so 20 and 10 are the first indexes past the end,
	// while 65535 is the largest a packet can carry.
	const SCase c_akCases[] = {
		{SlotClear(86, 65535), "CPythonSafeBox::DelItemData(dwSlotIndex=65535) - Strange slot index"},
		{SlotClear(86, 20), "CPythonSafeBox::DelItemData(dwSlotIndex=20) - Strange slot index"},
		{SlotClear(129, 10), "CPythonSafeBox::DelMallItemData(dwSlotIndex=10) - Strange slot index"},
		{StoredItem(128, 65535, 1, 1), "CPythonSafeBox::SetMallItemData(dwSlotIndex=65535) - Strange slot index"},
	};
	for (const SCase& c : c_akCases)
		EXPECT_TRUE(Has(s.FeedErrors(c.kPacket), c.c_szLine)) << c.c_szLine;
	// The mall item is still there after the refusals above. The variable holds 50300 from the
	// earlier lookup, so the 0 below shows that the clear took effect.
	s.Feed(SlotClear(129, 9));
	ASSERT_TRUE(s.kSafeBox.GetMallSlotItemID(9, &dwVnum));
	EXPECT_EQ(dwVnum, 0u);
	s.Feed({87});
	EXPECT_TRUE(Has(s.Calls(), "game.OnSafeBoxError"));
}

TEST(GameTradeStorage, ASlotRecordLeavesItsHeaderBytesOutAndSetsInARowRefreshOnce)
{
	SStorageStream s;
	s.Feed({88, 2});
	s.Serve();
	s.Calls();
	// All three records arrive in one read with no clock step between them. The refresh they raise
	// is a flag, so raising it three times leads to one call.
	k4test::FeedTogether(s.kStream, {StoredItem(85, 1, 27001, 3), StoredItem(85, 2, 27002, 4), StoredItem(85, 3, 27003, 5)});
	s.Serve();
	EXPECT_EQ(s.Calls(), "game.RefreshSafebox") << "three slot sets, one refresh";

	// The stored slot is the record's bytes 4..20 and 22..80: the window byte 9 and byte 21's
	// 0xAB are nowhere in it.
	const std::vector<uint8_t> c_kRecord = StoredItem(85, 1, 27001, 3);
	// The two ranges are 17 and 59 bytes long, 76 together. Comparing them with the raw memory of
	// the slot checks its size and the order of its fields as well as the values.
	std::vector<uint8_t> kExpected(c_kRecord.begin() + 4, c_kRecord.begin() + 21);
	kExpected.insert(kExpected.end(), c_kRecord.begin() + 22, c_kRecord.end());
	SStoredItemData kSlot = {};
	ASSERT_TRUE(s.kSafeBox.GetItemData(1, &kSlot));
	std::vector<uint8_t> kStored(sizeof(kSlot));
	std::memcpy(kStored.data(), &kSlot, sizeof(kSlot));
	EXPECT_EQ(kStored, kExpected);
	// Attribute 6 was built as -5 x 7, and the second pair's value 0xFFFFFFF1 reads as -15 when
	// signed.
	EXPECT_EQ(+kSlot.aAttr[6].sValue, -35);
	EXPECT_EQ(+kSlot.aBlood[1].lValue, -15);
}

// ---- the private-shop search, its shop list and the favourites -------------------------------

TEST(GameTradeSearch, ResultsArePagedAndTheBuyRequestCarriesTheEntrysBytes)
{
	SStorageStream s;
	s.Feed(SearchResults(23, 23, 4, -2));
	// The second number travels as 0xFFFFFFFE and has to reach the script as -2, so it is read as
	// signed.
	EXPECT_EQ(s.Calls(), "game.RefreshPShopSearchDialog(4, -2)");
	EXPECT_EQ(s.kShop.GetSearchResultCount(), 23u);
	EXPECT_EQ(s.kShop.GetSearchPageInfo(1), -2);

	// Page 3 holds results 20..22: slot 2 is the last, slot 3 is beyond it.
	ASSERT_TRUE(k4test::Run("import net\nnet.SendPrivateShopSearchInfoSub(3)"));
	// Here the script asks for the page, so the call goes to the handler, not to the GAME window,
	// with the two numbers kept from the last result packet.
	EXPECT_EQ(s.Calls(), "handler.RefreshPShopSearchDialog(4, -2)");
	EXPECT_EQ(s.kShop.GetSearchPage(), 3);
	// A page holds ten results, so slot 2 of page 3 is result (3 - 1) x 10 + 2 = 22. The request
	// repeats that entry's byte 13 (22) and its two values, 10 x 22 = 220 and 22 + 7 = 29.
	EXPECT_TRUE(s.kStream.SendPrivateShopSearchBuyPacket(2));
	EXPECT_EQ(s.Sent(), k4test::Bytes({218, 22, 220, 0, 0, 0, 29, 0, 0, 0}));
	// The next result packet replaces the results; the player stays on page 3.
	s.Feed(SearchResults(23, 23, 4, -2));
	s.Calls();
	EXPECT_EQ(s.kShop.GetSearchPage(), 3);
	EXPECT_TRUE(s.kStream.SendPrivateShopSearchBuyPacket(2));
	EXPECT_EQ(s.Sent(), k4test::Bytes({218, 22, 220, 0, 0, 0, 29, 0, 0, 0}));
	// Slot 3 would be result 23, but with 23 results the last index is 22.
	EXPECT_FALSE(s.kStream.SendPrivateShopSearchBuyPacket(3)) << "beyond the last result";
	EXPECT_FALSE(s.kStream.SendPrivateShopSearchBuyPacket(-1));
	EXPECT_TRUE(s.Sent().empty());
	ASSERT_TRUE(k4test::Run("net.SendPrivateShopSearchInfoSub(0)\nnet.SendPrivateShopSerchBuyItem(0)"));
	EXPECT_TRUE(s.Sent().empty()) << "a page below 1 finds nothing";
	// Asking for page 0 recorded a call too; it is dropped so the exact comparison below sees just
	// the next packet.
	s.Calls();

	// A count of 0 clears; a count above the record's 99 entries keeps 99.
	s.Feed(SearchResults(0, 0, 1, 1));
	EXPECT_EQ(s.kShop.GetSearchResultCount(), 0u);
	EXPECT_EQ(s.Calls(), "game.RefreshPShopSearchDialog(1, 1)");
	EXPECT_TRUE(Has(s.FeedErrors(SearchResults(120, 99, 0, 0)), "120 results, the record holds 99"));
	EXPECT_EQ(s.kShop.GetSearchResultCount(), 99u);

	// Closing the search sends 217 and clears the results.
	ASSERT_TRUE(k4test::Run("net.ClosePrivateShopSearchWindow()"));
	EXPECT_EQ(s.Sent(), k4test::Bytes({217}));
	EXPECT_EQ(s.kShop.GetSearchResultCount(), 0u);
	// The same number serves both directions: sent by the client it closes the search, received it
	// opens the dialog.
	s.Feed({217});
	EXPECT_TRUE(Has(s.Calls(), "game.OpenPShopSearchDialogCash"));
}

TEST(GameTradeSearch, TheShopListReadsWholeEntriesOfItsFramedLength)
{
	SStorageStream s;
	// The 40 letters fill the whole 33-byte field and leave no closing zero. The reader keeps 32
	// of them and does not run on into the second text.
	s.Feed(ShopList({ShopListEntry(5, "Dukkan", "Ayse", 2, 900), ShopListEntry(6, std::string(40, 'd'), "Mehmet", 3, 1)}));
	EXPECT_EQ(s.Calls(), "game.RefreshPShopShowDialog");
	ASSERT_EQ(s.kShop.GetChildShopCount(), 2u);
	EXPECT_EQ(s.kShop.GetChildShopResult(1)->strFirstText, std::string(32, 'd')) << "bounded by its field";
	EXPECT_EQ(s.kShop.GetChildShopResult(0)->dwValue, 900u);

	struct SCase
	{
		const char*          c_szName;
		std::vector<uint8_t> kPacket;
		size_t               uShops;
		const char*          c_szLine;
	};
	// The cases build on each other. The first empties the list, the second stores one shop out of
	// 102 bytes, and the third is refused, so its count of 1 is the shop left by the second.
	const SCase c_akCases[] = {
		{"size 5 clears", ShopList({}), 0, nullptr},
		{"5 + 67 + 30 bytes: one shop, the rest skipped", ShopList({ShopListEntry(1, "a", "b", 0, 0)}, 30), 1,
		 "30 bytes after the last whole shop skipped"},
		{"a 32-bit total other than the framed length", ShopList({}, 0, 1), 1, "but the packet is 5 bytes: refused"},
	};
	for (const SCase& c : c_akCases)
	{
		const std::string c_strErrors = s.FeedErrors(c.kPacket);
		EXPECT_EQ(s.kShop.GetChildShopCount(), c.uShops) << c.c_szName;
		if (c.c_szLine)
		{
			EXPECT_TRUE(Has(c_strErrors, c.c_szLine)) << c.c_szName << ": " << c_strErrors;
		}
	}
	// Two calls for three packets: the clearing list and the one with trailing bytes each refresh
	// the dialog.
	EXPECT_EQ(s.Calls(), "game.RefreshPShopShowDialog|game.RefreshPShopShowDialog") << "the refused list calls nothing";
}

TEST(GameTradeSearch, FavouriteListsGoToTheWindowOnlyWhenTheBodyHoldsThem)
{
	SStorageStream s;
	s.Feed(Favorites(218, 0, {}));
	EXPECT_EQ(s.Calls(), "game.OnRecvFavoriteList([],)");
	// An entry is a 32-bit id and one byte. The id FF FF FF FF must appear as 4294967295, not as
	// -1.
	s.Feed(Favorites(218, 2, {1, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0}));
	EXPECT_EQ(s.Calls(), "game.OnRecvFavoriteList([(1, 1), (4294967295, 0)],)");
	std::vector<uint8_t> kSummary;
	for (uint32_t i = 1; i <= 9; ++i)
		PutU32(kSummary, i);
	s.Feed(Favorites(219, 1, kSummary));
	EXPECT_EQ(s.Calls(), "game.OnRecvFavoriteSummary([(1, 2, 3, 4, 5, 6, 7, 8, 9)],)");

	// Three entries need 15 bytes and 5 are there; in the next line two summaries need 72 bytes
	// and 36 are there. The claimed count is checked against the body before any list is built.
	EXPECT_TRUE(Has(s.FeedErrors(Favorites(218, 3, {1, 0, 0, 0, 1})), "RecvFavoriteListPacket: 3 entries do not fit"));
	EXPECT_TRUE(Has(s.FeedErrors(Favorites(219, 2, kSummary)), "RecvFavoriteSummaryPacket: 2 entries do not fit"));
	EXPECT_EQ(s.Calls(), "") << "no script call for a count the body cannot hold";

	// This packet has no length or count: it is one header byte, five 32-bit numbers and a 25-byte
	// text.
	std::vector<uint8_t> kNotify = {235};
	for (uint32_t i = 1; i <= 5; ++i)
		PutU32(kNotify, i * 11);
	PutText(kNotify, "Dukkan acildi", 25);
	s.Feed(kNotify);
	EXPECT_EQ(s.Calls(), "game.OnRecvFavoriteNotify(11, 22, 33, 44, 55, 'Dukkan acildi')");
}

// ---- the switchbot and the change-look window -------------------------------------------------

TEST(GameTradeSwitchbot, EachSubheaderChecksItsSizeAndTheTotal)
{
	SStorageStream s;
	// The active flags start at offset 4 and the finished flags at 9, one byte for each of five
	// slots. The attributes start at 34, three bytes each: 5 slots x 2 alternatives x 5 entries
	// take 150 bytes and end the table at 184.
	std::vector<uint8_t> kTable(184, 0);
	kTable[4 + 2]  = 1;	// slot 2 active
	kTable[9 + 3]  = 1;	// slot 3 finished
	// Entry 2 x 10 + 1 x 5 + 4 = 29 starts at 34 + 87 = 121. Its type is followed by FE FF, which
	// is -2 as a signed 16-bit value.
	kTable[34 + 3 * (2 * 10 + 1 * 5 + 4)] = 71;	// slot 2, alternative 1, entry 4
	kTable[34 + 3 * (2 * 10 + 1 * 5 + 4) + 1] = 0xFE;
	kTable[34 + 3 * (2 * 10 + 1 * 5 + 4) + 2] = 0xFF;
	s.Feed(Switchbot(0, kTable));
	EXPECT_EQ(s.Calls(), "game.RefreshSwitchbotWindow");
	EXPECT_EQ(s.kSwitchbot.IsActive(2), 1);
	EXPECT_EQ(s.kSwitchbot.IsFinished(3), 1);
	EXPECT_EQ(s.kSwitchbot.GetAttribute(2, 1, 4).bType, 71);
	EXPECT_EQ(+s.kSwitchbot.GetAttribute(2, 1, 4).sValue, -2);

	// Refused whole: the table of 183 bytes, an item of 13, a 32-bit total above the framed one.
	struct SCase
	{
		const char*          c_szName;
		std::vector<uint8_t> kPacket;
		const char*          c_szLine;
	};
	// The bodies are filled with ones, so slot 0 would turn active if any part of a refused table
	// were stored. The last total is 65536 above the true 191 bytes, which leaves its low half
	// matching.
	const SCase c_akCases[] = {
		{"a table of 183 bytes", Switchbot(0, std::vector<uint8_t>(183, 1)), "a table of 183 bytes (not 184): refused"},
		{"an item of 13 bytes", Switchbot(1, std::vector<uint8_t>(13, 1)), "an item of 13 bytes (not 48): refused"},
		{"a differing 32-bit total", Switchbot(0, std::vector<uint8_t>(184, 1), 0x10000 + 191),
		 "total size 65727, but the packet is 191 bytes: refused"},
	};
	for (const SCase& c : c_akCases)
		EXPECT_TRUE(Has(s.FeedErrors(c.kPacket), c.c_szLine)) << c.c_szName;
	EXPECT_EQ(s.kSwitchbot.IsActive(0), 0) << "nothing of the refused tables was stored";
	EXPECT_EQ(s.Calls(), "");

	// Items: slot 2 through the player's setters for window 8; slot 5 changes nothing but is told.
	auto Item = [](uint8_t bySlot) {
		// Slot, a zero byte and the count 4, then six sockets and seven attributes: 3 + 24 + 21 =
		// 48 bytes, the size the stream demands.
		std::vector<uint8_t> k = {bySlot, 0, 4};
		for (int i = 0; i < 6; ++i)
			PutU32(k, 500 + i);
		for (int i = 0; i < 7; ++i)
		{
			k.push_back(uint8_t(i + 1));
			PutU16(k, uint16_t(-(i + 1)));
		}
		return k;
	};
	s.Feed(Switchbot(1, Item(2)));
	s.Feed(Switchbot(1, Item(5)));
	EXPECT_TRUE(Has(s.Calls(), "game.RefreshSwitchbotItem(2,)|game.RefreshSwitchbotItem(5,)"));
	const SItemCell* c_pkCell = s.kPlayer.GetItemDataPtr(SItemPos(8, 2));
	ASSERT_NE(c_pkCell, nullptr);
	EXPECT_EQ(+c_pkCell->count, 4);
	// The packet's six sockets are split in two: 500 to 502 become the normal ones, and 503 is the
	// first of the extended ones.
	EXPECT_EQ(s.kPlayer.GetItemRuvakSocket(SItemPos(8, 2), 2), 502);
	EXPECT_EQ(s.kPlayer.GetItemRuvakSocketEx(SItemPos(8, 2), 0), 503);
	EXPECT_EQ(+c_pkCell->aAttr[6].sValue, -7);

	// Attributes: n = 8 clears and stores nothing; two records and 4 bytes more store two.
	std::vector<uint8_t> kRecords = {3, 9, 0, 0, 0, 50, 0, 0, 0, 4, 10, 0, 0, 0, 60, 0, 0, 0, 1, 2, 3, 4};
	// A record is 9 bytes: one byte for the set, a 32-bit key and a 32-bit value. The 22 bytes
	// hold two of them, and the last 4 are left out.
	s.Feed(Switchbot(2, kRecords));
	ASSERT_EQ(s.kSwitchbot.GetAttributeSets().size(), 2u);
	EXPECT_EQ(s.kSwitchbot.GetAttributeSets().at(4).at(10), 60);
	// Eight bytes are less than one record, yet the old sets are dropped first, so the result is
	// empty and not the previous two.
	s.Feed(Switchbot(2, std::vector<uint8_t>(8, 3)));
	EXPECT_TRUE(s.kSwitchbot.GetAttributeSets().empty());
	// The one-byte packet behind it shows that the framing held: had the 40 bytes of the unknown
	// body been left unread, they would have been taken for packets of their own.
	s.Feed(Switchbot(77, std::vector<uint8_t>(40, 2)));
	s.Feed({87});
	EXPECT_EQ(s.Calls(), "game.OnSafeBoxError") << "an unknown subheader's body is consumed with it";
}

TEST(GameTradeChangeLook, PlacementsTakeTheCellsAndRaiseTheInventoryRefresh)
{
	SStorageStream s;
	struct SCase
	{
		const char*          c_szName;
		std::vector<uint8_t> kPacket;
		uint16_t             awCells[3];
		bool                 bRefresh;
	};
	// Each row lists all three cells after its packet, and the rows build on one another. 348 is
	// the value of an entry with nothing placed, and 2C 01 is cell 300. The payment packets' other
	// bytes, such as the 9, have no effect on the cells.
	const SCase c_akCases[] = {
		{"slot 0 placed", {228, 7, 0, 0}, {7, 348, 348}, true},
		{"slot 1 placed", {228, 0x2C, 0x01, 1}, {7, 300, 348}, true},
		{"slot 2 ignored", {228, 9, 0, 2}, {7, 300, 348}, false},
		{"the payment item", {230, 44, 0, 9}, {7, 300, 44}, true},
		{"slot 2 removed: nothing, but a refresh", {229, 0, 0, 2}, {7, 300, 44}, true},
		{"slot 0 removed", {229, 0, 0, 0}, {348, 300, 44}, true},
		{"the payment item removed", {231, 1, 2, 3}, {348, 300, 348}, true},
	};
	for (const SCase& c : c_akCases)
	{
		s.Feed(c.kPacket);
		// Serving after each packet keeps a refresh from leaking into the next row, which matters
		// for the ignored slot, where none may appear.
		s.Serve();
		EXPECT_EQ(Has(s.Calls(), "game.RefreshInventory"), c.bRefresh) << c.c_szName;
		for (uint32_t i = 0; i < 3; ++i)
			EXPECT_EQ(s.ChangeLookCell(i), c.awCells[i]) << c.c_szName << ", entry " << i;
	}
}

// ---- requests without a main character ------------------------------------------------------

TEST(GameTradeRequests, UnguardedRequestsLeaveByteForByte)
{
	SStorageStream s;
	// Some fields are left unset on purpose: the expected record has zeros there, so the structure
	// must start out zeroed.
	CPythonNetworkStream::SPrivateShopSearchInfo kInfo;
	kInfo.abyFirst[0]  = 1;
	kInfo.abyFirst[1]  = 2;
	kInfo.adwValues[0] = 3;
	kInfo.adwValues[3] = 0x01020304u;
	kInfo.abyLast[2]   = 9;
	kInfo.bFlag        = true;
	struct SCase
	{
		const char*          c_szName;
		bool                 bSent;
		std::vector<uint8_t> kBytes;
	};
	// The checkouts write the box slot as 32 bits, then the window and the cell, while the
	// check-in takes its last argument first. Change-look records are always 6 bytes, with FF,
	// window 1 and FF FF standing in for what a request does not name.
	const SCase c_akCases[] = {
		{"mall checkout", s.kStream.SendMallCheckoutPacket(0x0102, 1, 7), {69, 2, 1, 0, 0, 1, 7, 0}},
		{"safebox checkin", s.kStream.SendSafeboxCheckinPacket(2, 300, 5), {70, 5, 0, 0, 0, 2, 0x2C, 1}},
		{"safebox checkout", s.kStream.SendSafeboxCheckoutPacket(44, 1, 65535), {71, 44, 0, 0, 0, 1, 0xFF, 0xFF}},
		{"safebox move", s.kStream.SendSafeboxItemMovePacket(3, 0x0104, 200), {77, 1, 3, 0, 1, 4, 1, 200}},
		{"search info", s.kStream.SendPrivateShopSearchInfoPacket(kInfo),
		 {216, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 2, 1, 0, 0, 9, 1}},
		{"favourite list request", s.kStream.SendFavoritePacket(2, 0), {0xDB, 2, 0, 0, 0, 0}},
		{"change-look accept", s.kStream.SendChangeLookAcceptPacket(), {0xE4, 4, 0xFF, 1, 0xFF, 0xFF}},
		{"change-look check in", s.kStream.SendChangeLookCheckInPacket(1, 0x0203, 1), {0xE4, 0, 1, 1, 3, 2}},
		{"change-look check out", s.kStream.SendChangeLookCheckOutPacket(1), {0xE4, 1, 1, 1, 0xFF, 0xFF}},
		{"change-look free item in", s.kStream.SendChangeLookCheckInFreeYangItemPacket(2, 5), {0xE4, 2, 0xFF, 2, 5, 0}},
		{"change-look free item out", s.kStream.SendChangeLookCheckOutFreeYangItemPacket(), {0xE4, 3, 0xFF, 1, 0xFF, 0xFF}},
		{"change-look cancel", s.kStream.SendChangeLookCancelPacket(), {0xE4, 5, 0xFF, 1, 0xFF, 0xFF}},
	};
	// The cases ran in order when the table was built: their records follow each other.
	std::vector<uint8_t> kAll = s.Sent();
	size_t uAt = 0;
	for (const SCase& c : c_akCases)
	{
		EXPECT_TRUE(c.bSent) << c.c_szName;
		// Must be fatal: with too few bytes sent, the slice in the next line would run past the
		// end of the buffer.
		ASSERT_LE(uAt + c.kBytes.size(), kAll.size()) << c.c_szName;
		EXPECT_EQ(std::vector<uint8_t>(kAll.begin() + long(uAt), kAll.begin() + long(uAt + c.kBytes.size())), c.kBytes) << c.c_szName;
		uAt += c.kBytes.size();
	}
	// Nothing may follow the last record, so a request that sent too much is noticed here.
	EXPECT_EQ(uAt, kAll.size());

	// The shop, own-shop and trade requests without a main character: true, nothing sent.
	EXPECT_TRUE(s.kStream.SendShopBuyPacket(5));
	// With a main character able to act, slot 300 is refused with false. Here the guard answers
	// before the slot is looked at, so the result is true.
	EXPECT_TRUE(s.kStream.SendShopSellPacket(300));
	EXPECT_TRUE(s.kStream.SendMyShopEditPacket(1, 2, 3, 4, 5, 6));
	EXPECT_TRUE(s.kStream.SendExchangeStartPacket(1234));
	EXPECT_TRUE(s.kStream.SendExchangeAcceptPacket());
	EXPECT_TRUE(s.Sent().empty());
}

// The net module's storage methods in both argument forms; five arguments and bad types send
// nothing; the three methods without a packet read their argument only.
TEST(GameTradeRequests, NetStorageMethodsTakeBothFormsAndRefuseOthers)
{
	SStorageStream s;
	ASSERT_TRUE(k4test::Run(R"(
import net
net.SendSafeboxCheckinPacket(7, 3)
net.SendSafeboxCheckinPacket(2, 7, 3)
net.SendSafeboxCheckinPacket(1, 2, 7, 3, 4)
net.SendSafeboxCheckoutPacket(3, 7)
net.SendSafeboxCheckoutPacket(3, 2, 7)
net.SendSafeboxCheckoutPacket(3, 1, 2, 7, 4)
net.SendMallCheckoutPacket(4, 8)
net.SendMallCheckoutPacket(4, 2, 8)
net.SendMallCheckoutPacket(4, 'x')
net.SendSafeboxItemMovePacket(1, 65537, 258)
net.SendSafeboxSaveMoneyPacket(100)
net.SendSafeboxWithdrawMoneyPacket(100)
net.SendExchangeItemDelPacket(1)
net.SendFavoriteAdd(9)
net.SendFavoriteRemove(9)
net.SendFavoriteMoveUp(9)
net.SendFavoriteMoveDown(9)
net.SendFavoriteToggleNotify(9)
net.SendFavoriteSummaryRequest()
net.SendChangeLookCheckIn(1, 5, 2)
net.SendChangeLookCheckIn(1, 5, 1)
)"));
	// The short form of a storage call fills in window 1 and the long form names it. The move's
	// arguments are cut to their fields: 65537 becomes 1 in 16 bits and 258 becomes 2 in 8 bits.
	std::vector<uint8_t> kExpected = {70, 3, 0, 0, 0, 1, 7, 0, 70, 3, 0, 0, 0, 2, 7, 0, 71, 3, 0, 0, 0, 1, 7, 0, 71, 3, 0, 0, 0, 2, 7, 0,
	                                  69, 4, 0, 0, 0, 1, 8, 0, 69, 4, 0, 0, 0, 2, 8, 0, 77, 1, 1, 0, 1, 1, 0, 2};
	// These are the add, remove, move up, move down and notify requests in the order called.
	// Subheader 2 asks for the list, and 5, the summary request, follows in the tail with a zero
	// id.
	for (uint8_t bySub : {0, 1, 3, 4, 6})
	{
		const std::vector<uint8_t> c_k = {0xDB, bySub, 9, 0, 0, 0};
		kExpected.insert(kExpected.end(), c_k.begin(), c_k.end());
	}
	// One change-look record for two calls: the one with window 2 as its last argument sends
	// nothing.
	const std::vector<uint8_t> c_kTail = {0xDB, 5, 0, 0, 0, 0, 0xE4, 0, 1, 1, 5, 0};
	kExpected.insert(kExpected.end(), c_kTail.begin(), c_kTail.end());
	EXPECT_EQ(s.Sent(), kExpected);
}
