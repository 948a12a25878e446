// The server state checker against the loopback test server playing a status server, the
// answer whole and in pieces, and the Part's cases, with the script handler's calls as transcript.
#include "ScriptTestEnvironment.h"

#include "net/SecureChannel.h"
#include "net/ServerStateChecker.h"
#include "platform/Time.h"
#include "tests/net/PumpUntil.h"
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/TestServer.h"
#include "tests/net/TrustedServer.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>

namespace
{
	// Plays both ends of a channel status query in one thread: a loopback server and the checker
	// under test, with a Python object h as script handler. The handler appends each (channel,
	// state) pair to the list notes, and the tests compare that list's printed text. Channels are
	// added first, then Request is called, then RunUntil steps both ends until a condition holds.
	// The last test skips the network and feeds bytes straight to the answer reader.
	struct SStatusServer
	{
		CTestServer         kServer;
		CServerStateChecker kChecker;

		SStatusServer()
		{
			k4test::StartTrustedServer(kServer);
			EXPECT_TRUE(k4test::Run("notes = []\nclass H:\n    def NotifyChannelState(self, i, s):\n        notes.append((i, s))\nh = H()\n"));
			// PyDict_GetItemString returns a borrowed reference, so the fixture has none of its
			// own to release.
			kChecker.Create(PyDict_GetItemString(k4test::Launcher().GetMainDict(), "h"));
		}
		~SStatusServer()
		{
			// The destructor body runs before the members are destroyed, so the checker lets go of
			// the handler while it is still a live object.
			kChecker.ResetScriptObjects();
			ResetServerPublicKey();
		}
		bool RunUntil(const std::function<bool()>& c_rfnDone)
		{
			return k4test::PumpUntil([this] { kChecker.Update(); kServer.Pump(); }, c_rfnDone);
		}
		std::string Notes() { return k4test::Global("notes"); }
	};
}

TEST(ServerStateChecker, RequestAndAnswerWholeAndInPieces)
{
	for (int iPieces : {1, 3})
	{
		SStatusServer k;
		const uint16_t c_wPort = k.kServer.GetPort();
		k.kChecker.AddChannel(1, "127.0.0.1", c_wPort);
		k.kChecker.AddChannel(2, "127.0.0.1", 13002);
		k.kChecker.AddChannel(3, "127.0.0.1", 13002);	// the same port: only the first is reported
		k.kChecker.Request();
		ASSERT_TRUE(k.RunUntil([&] { return !k.kServer.Received().empty(); })) << iPieces;
		EXPECT_EQ(k.kServer.Received(), std::vector<uint8_t>{206});
		const std::vector<uint8_t> c_kAnswer = fake::StatusAnswer({{c_wPort, 3}, {13002, 1}, {9999, 2}});
		// Rounds up, so no more than iPieces sends are needed: 14 bytes in 3 pieces go out as 5, 5
		// and 4.
		const size_t c_uPiece = (c_kAnswer.size() + size_t(iPieces) - 1) / size_t(iPieces);
		for (size_t uAt = 0; uAt < c_kAnswer.size(); uAt += c_uPiece)
		{
			k.kServer.SendData(c_kAnswer.data() + uAt, std::min(c_uPiece, c_kAnswer.size() - uAt));
			// Waits until the server has nothing pending before queueing the next piece, so the
			// pieces are not handed over together.
			k.RunUntil([&] { return k.kServer.GetPendingWire() == 0; });
			if (uAt + c_uPiece < c_kAnswer.size())
			{
				EXPECT_EQ(k.Notes(), "[]") << "nothing before the answer is whole";
			}
		}
		ASSERT_TRUE(k.RunUntil([&] { return k.kChecker.GetChannelCount() == 0; })) << iPieces;
		EXPECT_EQ(k.Notes(), "[(1, 3), (2, 1)]") << iPieces;
	}
}

TEST(ServerStateChecker, TheCasesWithoutAnAnswer)
{
	SStatusServer k;
	k.kChecker.Request();	// an empty list: nothing sent, nothing reported
	EXPECT_EQ(k.Notes(), "[]");

	// Port 0 lets the system choose a free port; closing the listener at once leaves a port number
	// that refuses connections.
	const platform::TSocket hListen = platform::ListenLoopback(0);
	const uint16_t c_wClosed = platform::GetSocketPort(hListen);
	platform::CloseSocket(hListen);
	k.kChecker.AddChannel(4, "127.0.0.1", c_wClosed);
	k.kChecker.AddChannel(5, "127.0.0.1", c_wClosed);
	k.kChecker.Request();
	ASSERT_TRUE(k.RunUntil([&] { return k.Notes() != "[]"; }));
	EXPECT_EQ(k.Notes(), "[(4, 0), (5, 0)]") << "a refused server: every channel down";
	EXPECT_EQ(k.kChecker.GetChannelCount(), 2u) << "the list is kept";
}

TEST(ServerStateChecker, AnswerReaderTable)
{
	struct SCase
	{
		const char*          c_szName;
		std::vector<uint8_t> kBytes;
		const char*          c_szNotes;
		size_t               uChannelsLeft;
	};
	// An answer is the byte 210, a four-byte count with the low byte first, then three bytes per
	// record: port, low byte first, and state. So 0xCA 0x32 9 is port 13002 with state 9, which
	// belongs to channel 2; channel 1 gets no note, yet the list is emptied. The partial case
	// promises one record but brings one byte of it.
	const SCase c_akCases[] = {
		{"count 0 reports nothing and empties the list", fake::StatusAnswer({}), "[]", 0},
		{"another header is dropped byte by byte", {1, 2}, "[]", 2},
		{"a count the buffer can never hold is refused", {210, 0xFF, 0xFF, 0xFF, 0x0F}, "[(1, 0), (2, 0)]", 0},
		{"a partial answer waits", {210, 1, 0, 0, 0, 0xC9}, "[]", 2},
		{"records after another header", {7, 210, 1, 0, 0, 0, 0xCA, 0x32, 9}, "[(2, 9)]", 0},
	};
	for (const SCase& c_rk : c_akCases)
	{
		SStatusServer k;
		k.kChecker.AddChannel(1, "127.0.0.1", 13001);
		k.kChecker.AddChannel(2, "127.0.0.1", 13002);
		testing::internal::CaptureStderr();
		k.kChecker.ReadAnswerBytes(c_rk.kBytes.data(), c_rk.kBytes.size());
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(k.Notes(), c_rk.c_szNotes) << c_rk.c_szName;
		EXPECT_EQ(k.kChecker.GetChannelCount(), c_rk.uChannelsLeft) << c_rk.c_szName;
	}
}
