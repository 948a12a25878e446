// The game phase's shop, shop sign and exchange packets through the stream's packet path: framed
// bytes in, the shop and exchange holders and the GAME window's calls out, with the refresh flags
// the exchange raises served by the refresh step.
#include "GameStreamTestSupport.h"

#include "stream/PythonNetworkStream.h"
#include "base/ByteReader.h"
#include "game/PythonPlayer.h"
#include "platform/Time.h"
#include "social/PythonExchange.h"
#include "social/PythonShop.h"
#include "tools/testserver/GamePackets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
	// The name `game` is used twice more: the constructor looks the object up by it, and the
	// recorded calls carry it as the prefix that Calls strips.
	const char c_szRecorders[] = R"(
game = Recorder('game')
)";

	// Raw bytes of one shop slot. The price follows the vnum, so vnum 0 gives an empty slot with
	// price 0 even though its count is still set.
	std::vector<uint8_t> Item(uint32_t dwVnum, uint8_t byCount)
	{
		SShopItemData kItem = {};
		kItem.vnum          = dwVnum;
		kItem.price         = dwVnum * 10;
		kItem.count         = byCount;
		std::vector<uint8_t> k(sizeof(kItem));
		std::memcpy(k.data(), &kItem, sizeof(kItem));
		return k;
	}

	// Appends a fixed-width field: shorter text is padded with zeros and longer text is cut. Text
	// that fills the field leaves no terminating zero, which the shop test uses on purpose.
	void Text(std::vector<uint8_t>& rk, const std::string& c_rstr, size_t uField)
	{
		std::vector<uint8_t> kField(uField, 0);
		std::memcpy(kField.data(), c_rstr.data(), std::min(c_rstr.size(), uField));
		rk.insert(rk.end(), kField.begin(), kField.end());
	}

	// Lowest byte first, so 9001 (0x2329) goes out as 29 23 00 00.
	void U32(std::vector<uint8_t>& rk, uint32_t dw)
	{
		for (int i = 0; i < 4; ++i)
			rk.push_back(uint8_t(dw >> (8 * i)));
	}

	// Header 38 with its total size in front of the subheader's body.
	std::vector<uint8_t> Shop(uint8_t bySub, const std::vector<uint8_t>& c_rkBody)
	{
		// The size counts the four leading bytes too: an empty body gives 38, 4, 0, sub. It has to
		// fit 16 bits, since only two bytes of it are written.
		const size_t c_uSize = 4 + c_rkBody.size();
		std::vector<uint8_t> k = {38, uint8_t(c_uSize), uint8_t(c_uSize >> 8), bySub};
		k.insert(k.end(), c_rkBody.begin(), c_rkBody.end());
		return k;
	}

	// One tab is a 32-byte name, the coin byte and 40 slots, of which only slot 0 carries a vnum.
	// Blocks have no separator, so the reader finds the next one purely by length.
	std::vector<uint8_t> TabBlock(const std::string& c_rstrName, uint8_t byCoin, uint32_t dwVnum)
	{
		std::vector<uint8_t> k;
		Text(k, c_rstrName, 32);
		k.push_back(byCoin);
		for (int i = 0; i < 40; ++i)
		{
			const std::vector<uint8_t> c_kItem = Item(i == 0 ? dwVnum : 0, 1);
			k.insert(k.end(), c_kItem.begin(), c_kItem.end());
		}
		return k;
	}

	// Builds a fixed 73-byte packet without a size field. The argument lies at bytes 3 to 6, the
	// window at 7, the position at 8 and 9 and the count at 10. Each resize pads with zeros up to
	// the next fixed offset: 14 for the sockets, 38 for the attributes, 73 for the end.
	std::vector<uint8_t> Exchange(uint8_t bySub, uint8_t bySide, uint32_t dwArg, uint16_t wPos = 0, uint8_t byCount = 0,
	                              int16_t sAttr = 0)
	{
		std::vector<uint8_t> k = {42, bySub, bySide};
		U32(k, dwArg);
		k.push_back(1);	// the source window
		k.push_back(uint8_t(wPos));
		k.push_back(uint8_t(wPos >> 8));
		k.push_back(byCount);
		k.resize(14, 0);
		U32(k, 28001);	// the first socket
		k.resize(38, 0);
		k.push_back(7);	// the first attribute's type
		// -5 is 0xFFFB and goes out as FB, FF. The cast to uint16_t in the next line keeps sign
		// bits out of the shift.
		k.push_back(uint8_t(sAttr));
		k.push_back(uint8_t(uint16_t(sAttr) >> 8));
		k.resize(73, 0);
		return k;
	}

	// Nothing here passes the holders to the stream, yet its handlers fill them. They are declared
	// before kStream, so they are built first and destroyed after it.
	struct SStream
	{
		CPythonPlayer        kPlayer;
		CPythonShop          kShop;
		CPythonExchange      kExchange;
		CPythonNetworkStream kStream;

		// The recorder script has to run before its `game` object can be set as the window, and
		// the window must be set before the phase packet. The last two calls serve what entering
		// the phase raised and throw those records away, so a test starts with an empty list.
		SStream()
		{
			platform::SetFixedFrameStep(1000);
			EXPECT_TRUE(k4test::RunRecorders(c_szRecorders));
			kStream.SetRecvBufferSize(65536 * 2);
			kStream.SetSendBufferSize(65536);
			kStream.SetPhaseWindow(CPythonNetworkStream::PHASE_WINDOW_GAME, k4test::MainObject("game"));
			Feed(fake::Phase(5));
			Serve();
			Calls();
		}
		// The body runs before the members are destroyed, so the stream drops its script objects
		// while it is still whole. The frame step is set outside this object and would otherwise
		// carry over into the next test.
		~SStream()
		{
			kStream.ResetScriptObjects();
			platform::SetFixedFrameStep(0);
		}

		// A second on, then a packet that calls nothing, so the refresh step serves the raised flags.
		void Serve()
		{
			platform::AdvanceFixedFrameClock();
			Feed(Exchange(200, 0, 0));
		}

		void Feed(const std::vector<uint8_t>& c_rkBytes) { kStream.ProcessPacketBytes(c_rkBytes.data(), c_rkBytes.size()); }
		// The GAME window's calls, the one recorder here, without its name.
		std::string Calls()
		{
			// Taking the calls also empties the record, so each check sees only what came since
			// the last one. The prefix goes only at the start or after a '|': "game.A|game.B"
			// becomes "A|B", while "game." inside an argument stays. After an erase, u stays put
			// because the text has moved up to it.
			std::string str = k4test::TakeCalls();
			for (size_t u = 0; (u = str.find("game.", u)) != std::string::npos;)
				if (u == 0 || str[u - 1] == '|')
					str.erase(u, 5);
				else
					u += 5;
			return str;
		}
	};

	// Capturing starts at construction and ends in Take, not at the end of the scope. Googletest
	// allows one stderr capture at a time, so Take must run exactly once before another SErrors is
	// made.
	struct SErrors
	{
		SErrors() { testing::internal::CaptureStderr(); }
		std::string Take() { return testing::internal::GetCapturedStderr(); }
	};
	bool Has(const std::string& c_rstr, const char* c_szPart) { return c_rstr.find(c_szPart) != std::string::npos; }
}

TEST(GameTradeShop, TheShopOpensWithAndWithoutTabsAndUpdates)
{
	SStream s;
	std::vector<uint8_t> kStart;
	U32(kStart, 9001);
	Text(kStart, "Demirci", 25);
	Text(kStart, std::string(30, 'x'), 25);	// no zero in the field: cut to 24
	// The 3 and the 77 come back as arguments of StartShop. The 12 between them does not reach the
	// window; it is the displayed count checked below.
	kStart.push_back(3);
	U32(kStart, 12);
	U32(kStart, 77);
	for (int i = 0; i < 40; ++i)
	{
		// Only the last of the 40 slots is filled, so a wrong entry size or offset would show at
		// position 39.
		const std::vector<uint8_t> c_kItem = Item(i == 39 ? 11 : 0, 1);
		kStart.insert(kStart.end(), c_kItem.begin(), c_kItem.end());
	}
	s.Feed(Shop(0, kStart));
	EXPECT_EQ(s.Calls(), "StartShop(9001, 'Demirci', 3, 77, '" + std::string(24, 'x') + "')");
	// The unary plus hands EXPECT_EQ a copy; the macro takes references, and those cannot bind to
	// a member of a packed struct.
	EXPECT_EQ(+(s.kShop.GetItemDataByPos(39)->vnum), 11u);
	EXPECT_EQ(s.kShop.GetDisplayedCount(), 12u);

	// A leading position byte, then one item. With 40 slots to a tab, 45 = 1 * 40 + 5.
	std::vector<uint8_t> kUpdate = {45};
	const std::vector<uint8_t> c_kItem = Item(27001, 5);
	kUpdate.insert(kUpdate.end(), c_kItem.begin(), c_kItem.end());
	s.Feed(Shop(2, kUpdate));
	EXPECT_EQ(s.Calls(), "RefreshShop");
	EXPECT_EQ(+(s.kShop.GetTabItemData(1, 5)->vnum), 27001u) << "position 45 is tab 1, slot 5";

	std::vector<uint8_t> kPrice;
	// All bits set: the window receives the price as a signed number, hence -1.
	U32(kPrice, 0xFFFFFFFFu);
	s.Feed(Shop(3, kPrice));
	EXPECT_EQ(s.Calls(), "SetShopSellingPrice(-1,)");
	for (uint8_t bySub : {5, 6, 7, 8, 11})
		s.Feed(Shop(bySub, {}));
	EXPECT_EQ(s.Calls(), "OnShopError('NOT_ENOUGH_MONEY',)|OnShopError('SOLDOUT',)|OnShopError('INVENTORY_FULL',)|"
	                     "OnShopError('INVALID_POS',)|OnShopError('NOT_ENOUGH_MONEY_EX',)");
	s.Feed(Shop(1, {}));
	EXPECT_EQ(s.Calls(), "EndShop");

	// Tabs: a count of 4 stores three tabs; the fourth block is not read into anything.
	std::vector<uint8_t> kTabs;
	U32(kTabs, 20);
	kTabs.push_back(4);
	for (int i = 0; i < 4; ++i)
	{
		// The coin type alternates 0, 1, 0, 1 and the vnums run from 100 to 103, so the checks on
		// tabs 1 and 2 can tell the blocks apart.
		const std::vector<uint8_t> c_kBlock = TabBlock("Sekme" + std::to_string(i), uint8_t(i & 1), 100 + i);
		kTabs.insert(kTabs.end(), c_kBlock.begin(), c_kBlock.end());
	}
	{
		SErrors kErrors;
		s.Feed(Shop(10, kTabs));
		EXPECT_TRUE(Has(kErrors.Take(), "4 tabs, the shop keeps 3"));
	}
	EXPECT_EQ(s.Calls(), "StartShop(20,)");
	EXPECT_EQ(s.kShop.GetTabCount(), 3);
	EXPECT_EQ(*s.kShop.GetTabName(2), "Sekme2");
	EXPECT_EQ(s.kShop.GetTabCoinType(1), 1);
	EXPECT_EQ(+(s.kShop.GetTabItemData(2, 0)->vnum), 102u);
	EXPECT_EQ(+(s.kShop.GetTabItemData(1, 5)->vnum), 0u) << "the shop was cleared";

	// A count of 255 with one block: one tab is read, the count stays three, StartShop still runs.
	std::vector<uint8_t> kFew;
	U32(kFew, 21);
	kFew.push_back(255);
	const std::vector<uint8_t> c_kBlock = TabBlock("Tek", 0, 55);
	kFew.insert(kFew.end(), c_kBlock.begin(), c_kBlock.end());
	{
		SErrors kErrors;
		s.Feed(Shop(10, kFew));
		const std::string c_strLog = kErrors.Take();
		EXPECT_TRUE(Has(c_strLog, "tab 1 is not in the body")) << c_strLog;
	}
	EXPECT_EQ(s.Calls(), "StartShop(21,)");
	EXPECT_EQ(+(s.kShop.GetTabItemData(0, 0)->vnum), 55u);
}

TEST(GameTradeShop, ShortBodiesAndUnknownSubheadersAreConsumed)
{
	SStream s;
	// These four subheaders need a body; subheader 1, which closes the shop, does not and is left
	// out.
	for (uint8_t bySub : {0, 2, 3, 10})
	{
		SErrors kErrors;
		s.Feed(Shop(bySub, {}));
		EXPECT_TRUE(Has(kErrors.Take(), "with a body of 0 bytes, ignored")) << int(bySub);
	}
	EXPECT_EQ(s.Calls(), "");
	SErrors kErrors;
	// The three body bytes must be skipped by the size field. Left in the buffer, they would be
	// read as the headers of further packets.
	s.Feed(Shop(4, {1, 2, 3}));
	s.Feed(Shop(1, {}));	// the next packet is still read
	EXPECT_TRUE(Has(kErrors.Take(), "CPythonNetworkStream::RecvShopPacket: Unknown subheader"));
	EXPECT_EQ(s.Calls(), "EndShop");
}

TEST(GameTradeSign, TheSignOpensAndClosesTheMainCharactersShop)
{
	SStream s;
	s.kPlayer.SetMainCharacterIndex(7);
	// A sign has no size field: 1 + 4 + 33 + 1 + 4 = 43 bytes whatever the text, so an empty text
	// is still a full packet.
	auto Sign = [](uint32_t dwVID, const std::string& c_rstrText) {
		std::vector<uint8_t> k = {39};
		U32(k, dwVID);
		Text(k, c_rstrText, 33);
		k.push_back(2);
		U32(k, 3);
		return k;
	};
	s.Feed(Sign(9, "Ucuz"));
	EXPECT_EQ(s.Calls(), "BINARY_PrivateShop_Appear(9, 'Ucuz', 2, 3)");
	EXPECT_FALSE(s.kPlayer.IsOpenPrivateShop());
	// The calls are not taken until the closing sign has been fed, so both appear in one string
	// below.
	s.Feed(Sign(7, "Benim"));
	EXPECT_TRUE(s.kPlayer.IsOpenPrivateShop());
	s.Feed(Sign(7, ""));
	EXPECT_EQ(s.Calls(), "BINARY_PrivateShop_Appear(7, 'Benim', 2, 3)|BINARY_PrivateShop_Disappear(7,)");
	EXPECT_FALSE(s.kPlayer.IsOpenPrivateShop()) << "an empty sign closes the main character's shop";
}

TEST(GameTradeExchange, EverySubheaderUpdatesTheHolder)
{
	SStream s;
	s.kPlayer.SetName("Ayse");
	s.Feed(Exchange(0, 0, 1234));
	EXPECT_EQ(s.Calls(), "StartExchange");
	EXPECT_TRUE(s.kExchange.IsTrading());
	EXPECT_EQ(s.kExchange.Self().name, "Ayse");
	EXPECT_EQ(s.kExchange.Target().name, "") << "no such character";

	// Side 1 fills Self and side 0 fills Target, while the window gets the side as the second
	// argument of ExChangeSetSlot.
	s.Feed(Exchange(1, 1, 19, 3, 2, -5));
	// Position 48 still reaches the window as ExChangeSetSlot(48, 0), but the holder keeps nothing
	// for it.
	s.Feed(Exchange(1, 0, 20, 48, 1));
	s.Feed(Exchange(3, 0, 0x80000000u));
	s.Feed(Exchange(4, 1, 9));
	s.Feed(Exchange(5, 1, 1));
	s.Feed(Exchange(5, 0, 256));
	// The refresh calls come from the refresh step, not from the packets themselves, so without
	// this only the slot calls would be certain to be there.
	s.Serve();
	const std::string c_strCalls = s.Calls();
	EXPECT_TRUE(Has(c_strCalls, "ExChangeSetSlot(3, 1)|ExChangeSetSlot(48, 0)")) << c_strCalls;
	EXPECT_TRUE(Has(c_strCalls, "RefreshInventory|RefreshExchange")) << c_strCalls;
	EXPECT_EQ(s.kExchange.Self().item_vnum[3], 19u);
	EXPECT_EQ(s.kExchange.Self().item_count[3], 2);
	EXPECT_EQ(s.kExchange.Self().item_metin[3][0], 28001u);
	EXPECT_EQ(+(s.kExchange.Self().item_attr[3][0].sValue), -5);
	EXPECT_EQ(s.kExchange.Target().item_vnum[0], 0u) << "position 48 stores nothing";
	EXPECT_EQ(s.kExchange.Target().elk, 0x80000000u);
	EXPECT_EQ(+(s.kExchange.Self().cheque), 9u);
	EXPECT_EQ(s.kExchange.Self().accept, 1);
	EXPECT_EQ(s.kExchange.Target().accept, 0) << "accept 256: the low byte is 0";

	// 256 + 3 is 0x103: the low byte, 3, picks the slot to clear, the one filled above.
	s.Feed(Exchange(2, 1, 256 + 3));
	EXPECT_EQ(s.kExchange.Self().item_vnum[3], 0u);
	// Whatever these record stays in the list, so the check after the closing packet searches for
	// EndExchange instead of comparing the whole string.
	for (uint8_t bySub : {7, 8, 9, 200})
		s.Feed(Exchange(bySub, 0, 0));
	s.Feed(Exchange(6, 0, 0));
	EXPECT_TRUE(Has(s.Calls(), "EndExchange"));
	EXPECT_FALSE(s.kExchange.IsTrading());

}
