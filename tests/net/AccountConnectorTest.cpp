// The account connection against the loopback test server playing an account server: the
// handshake and authentication chains, the login packet field by field, the hand-over of the
// key and the game address, and the ways the link ends.
#include "NetTestSupport.h"

#include "net/AbstractGameStream.h"
#include "net/AccountConnector.h"
#include "tools/testserver/GamePackets.h"
#include "tests/net/TrustedServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	// Records what the connector hands over instead of opening a game connection. iGamePort stays
	// 0 until ConnectToGameServer is called, so the tests read a nonzero port as "handed over" and
	// 0 as "never connected".
	class CFakeGameStream : public IAbstractGameStream
	{
	public:
		void SetLoginKey(uint32_t dwLoginKey) override { dwKey = dwLoginKey; }
		void ClearLoginSecrets() override              { ++iCleared; }
		bool ConnectToGameServer(const char* c_szAddress, int iPort) override
		{
			strAddress = c_szAddress;
			iGamePort  = iPort;
			return true;
		}

		uint32_t    dwKey     = 0;
		int         iCleared  = 0;
		std::string strAddress;
		int         iGamePort = 0;
	};

	// One connector and one server run in turns on the test's own thread; nothing moves unless
	// RunUntil, or a loop in the test, drives both.
	struct SAccountLink
	{
		CTestServer       kServer;
		CAccountConnector kConnector;
		CFakeGameStream   kGame;
		std::vector<uint8_t> kFromClient;

		SAccountLink()
		{
			k4test::StartTrustedServer(kServer);
		}
		// The server key is not a member, so without this reset it would outlast the link and
		// reach the next test.
		~SAccountLink() { ResetServerPublicKey(); }

		bool RunUntil(const std::function<bool()>& c_rfnDone)
		{
			return k4test::PumpUntil([this] { kConnector.Process(); kServer.Pump(); }, c_rfnDone);
		}
		bool Connect()
		{
			// The first address and port are the game server's, only kept for the hand-over; the
			// second pair is the account server that is really dialled. Both ends must be ready
			// before a test sends anything.
			return kConnector.Connect("10.1.2.3", 13070, "127.0.0.1", kServer.GetPort()) &&
			       RunUntil([&] { return kConnector.GetState() == CAccountConnector::STATE_HANDSHAKE && kServer.IsEstablished(); });
		}
		void Send(const std::vector<uint8_t>& c_rk) { kServer.SendData(c_rk.data(), c_rk.size()); }
		// The client's next whole packets, waiting for them.
		std::vector<std::vector<uint8_t>> Take(size_t uCount)
		{
			std::vector<std::vector<uint8_t>> kOut;
			RunUntil([&]
			{
				// Each received byte is moved over once, and kFromClient outlives the call, so a
				// packet that arrives in pieces can be completed in a later turn.
				kFromClient.insert(kFromClient.end(), kServer.Received().begin(), kServer.Received().end());
				kServer.Received().clear();
				for (std::vector<uint8_t>& rk : fake::TakeClientPackets(kFromClient, true))
					kOut.push_back(std::move(rk));
				// May return more than uCount when packets arrive together, or fewer when the wait
				// gives up, which is why callers check the size.
				return kOut.size() >= uCount;
			});
			return kOut;
		}
	};
}

TEST(AccountConnector, ChainsLogInAndHandTheKeyToTheGameStream)
{
	SAccountLink k;
	// The id is one character too long for its field, the password fills its 16 exactly, and the
	// last text has one digit more than the six that are kept.
	k.kConnector.SetLoginInfo(std::string(31, 'u').c_str(), std::string(16, 'p').c_str(), "1234567");
	ASSERT_TRUE(k.Connect());
	// 255 then 44 arrive together and are both answered in the handshake chain.
	std::vector<uint8_t> kBoth = fake::Handshake(255, 5, 1000, 50);
	kBoth.push_back(44);
	k.Send(kBoth);
	std::vector<std::vector<uint8_t>> kReplies = k.Take(2);
	ASSERT_EQ(kReplies.size(), 2u);
	// The 5 comes back unchanged, the time moves on by twice the last value, 1000 + 2 * 50 = 1100,
	// and the last value returns as 0.
	EXPECT_EQ(kReplies[0], fake::Handshake(255, 5, 1100, 0));
	EXPECT_EQ(kReplies[1], std::vector<uint8_t>{254});

	k.Send({0, 253, 10});	// a filler byte, then the phase that asks for the login
	std::vector<std::vector<uint8_t>> kLogin = k.Take(1);
	ASSERT_EQ(kLogin.size(), 1u);
	const std::vector<uint8_t>& c_rk = kLogin[0];
	// 1 header + 31 id + 17 password + 16 random bytes + 623 zero bytes + 7 for the last text =
	// 695.
	ASSERT_EQ(c_rk.size(), 695u);
	EXPECT_EQ(c_rk[0], 111);
	EXPECT_EQ(fake::TextField(c_rk, 1, 31), std::string(30, 'u')) << "a 31-character id is cut to 30";
	EXPECT_EQ(c_rk[31], 0);
	EXPECT_EQ(fake::TextField(c_rk, 32, 17), std::string(16, 'p'));
	// The password starts at 32, so even at its full 16 characters a terminator is left at 48.
	EXPECT_EQ(c_rk[48], 0);
	EXPECT_EQ(std::vector<uint8_t>(c_rk.begin() + 49, c_rk.begin() + 65),
	          std::vector<uint8_t>(GetLoginRandomValue(), GetLoginRandomValue() + 16));
	// 256 + 367 = 623 bytes, from 65 up to 687; the last text starts right behind them at 688.
	EXPECT_TRUE(fake::IsZero(c_rk, 65, 256 + 367));
	EXPECT_EQ(fake::TextField(c_rk, 688, 7), "123456");
	EXPECT_EQ(c_rk[694], 0);
	EXPECT_EQ(k.kGame.iCleared, 1) << "the game stream's secrets are emptied with the connection's";
	EXPECT_EQ(k.kConnector.GetState(), CAccountConnector::STATE_AUTH);

	k.Send(fake::AuthSuccess(0xCAFEF00Du, 1));
	// The port is the last field the fake fills in, so the address is there once it is nonzero.
	ASSERT_TRUE(k.RunUntil([&] { return k.kGame.iGamePort != 0; }));
	EXPECT_EQ(k.kGame.dwKey, 0xCAFEF00Du);
	EXPECT_EQ(k.kGame.strAddress, "10.1.2.3");
	EXPECT_EQ(k.kGame.iGamePort, 13070);
	// No further turn runs after the hand-over is seen: the account link must already be down by
	// then.
	EXPECT_FALSE(k.kConnector.IsOnline());
	EXPECT_EQ(k.kConnector.GetState(), CAccountConnector::STATE_IDLE);
}

TEST(AccountConnector, PingThenHandshakeNeedsTwoFrames)
{
	SAccountLink k;
	ASSERT_TRUE(k.Connect());
	// The reverse order of the test above. The step for 255 finds 44 in front and passes, so the
	// handshake is answered only after the ping is out of the way.
	std::vector<uint8_t> kBoth{44};
	const std::vector<uint8_t> c_kHandshake = fake::Handshake(255, 1, 10, 0);
	kBoth.insert(kBoth.end(), c_kHandshake.begin(), c_kHandshake.end());
	k.Send(kBoth);
	std::vector<std::vector<uint8_t>> kReplies = k.Take(2);
	ASSERT_EQ(kReplies.size(), 2u);
	EXPECT_EQ(kReplies[0], std::vector<uint8_t>{254}) << "the chain looks at 255 before 44: the ping first";
	EXPECT_EQ(kReplies[1][0], 255);
}

TEST(AccountConnector, RefusedKeyLeavesTheGameStreamUnconnected)
{
	SAccountLink k;
	ASSERT_TRUE(k.Connect());
	k.Send(fake::Phase(10));
	// Waiting for the login packet makes sure the connector has reached the authentication state
	// before the result arrives.
	ASSERT_EQ(k.Take(1).size(), 1u);
	// The same packet as a successful login, but with 0 as its result: the key 5 must not lead to
	// a game connection.
	k.Send(fake::AuthSuccess(5, 0));
	ASSERT_TRUE(k.RunUntil([&] { return !k.kConnector.IsOnline(); }));
	EXPECT_EQ(k.kGame.iGamePort, 0);
	EXPECT_EQ(k.kConnector.GetState(), CAccountConnector::STATE_IDLE);
}

// A header no step of the state names would block the link for good: it ends it.
TEST(AccountConnector, AnUnknownHeaderEndsTheLink)
{
	struct SCase
	{
		const char*          c_szName;
		bool                 bAuth;
		std::vector<uint8_t> kBytes;
	};
	// The first case sends a packet that is valid in the authentication state but comes too early;
	// the second sends a header that state does not name.
	const SCase c_akCases[] = {
		{"handshake state, 150", false, fake::AuthSuccess(1, 1)},
		{"auth state, 99", true, {99, 1, 2, 3}},
	};
	for (const SCase& c_rk : c_akCases)
	{
		// A new link for each case, since each case ends its own.
		SAccountLink k;
		ASSERT_TRUE(k.Connect()) << c_rk.c_szName;
		if (c_rk.bAuth)
		{
			k.Send(fake::Phase(10));
			ASSERT_EQ(k.Take(1).size(), 1u) << c_rk.c_szName;
		}
		testing::internal::CaptureStderr();
		k.Send(c_rk.kBytes);
		const bool bClosed = k.RunUntil([&] { return !k.kConnector.IsOnline(); });
		// Fetched before the checks, and in each round: googletest allows only one stderr capture
		// at a time, so the next case could not start its own otherwise.
		const std::string c_strErrors = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(bClosed) << c_rk.c_szName;
		EXPECT_NE(c_strErrors.find("is not expected in state"), std::string::npos) << c_rk.c_szName;
		EXPECT_EQ(k.kGame.iGamePort, 0) << c_rk.c_szName;
	}
}

TEST(AccountConnector, ASplitLoginFailureWaitsForItsLastByte)
{
	SAccountLink k;
	ASSERT_TRUE(k.Connect());
	k.Send(fake::Phase(10));
	ASSERT_EQ(k.Take(1).size(), 1u);
	const std::vector<uint8_t> c_kFailure = fake::LoginFailure("WRONGPWD", 2);
	// Only the first 5 bytes go out: the header is known, but the packet is incomplete.
	k.kServer.SendData(c_kFailure.data(), 5);
	k.RunUntil([&] { return k.kServer.GetPendingWire() == 0; });	// the part has left the server
	// Leaving the server does not mean the bytes have been read, so the connector gets many turns
	// to receive them and, if it were to misjudge the short packet, to drop the link.
	for (int i = 0; i < 1000; ++i)
		k.kConnector.Process();
	EXPECT_TRUE(k.kConnector.IsOnline()) << "a named header waits for the rest of its packet";
	k.kServer.SendData(c_kFailure.data() + 5, c_kFailure.size() - 5);
	k.Send(fake::AuthSuccess(3, 1));	// handled after the failure, so the failure was consumed whole
	ASSERT_TRUE(k.RunUntil([&] { return k.kGame.iGamePort != 0; }));
	EXPECT_EQ(k.kGame.dwKey, 3u);
}

TEST(AccountConnector, ChallengeAnswersAreCutToTheirFields)
{
	SAccountLink k;
	ASSERT_TRUE(k.Connect());
	// The answers are sent straight from the handshake state, with no challenge before them. Text
	// that is too long is cut and still reported as sent.
	EXPECT_TRUE(k.kConnector.SendChinaMatrixCardPacket("123456789"));
	EXPECT_TRUE(k.kConnector.SendRunupMatrixCardPacket("abcdef"));
	EXPECT_TRUE(k.kConnector.SendNEWQOTZPasspodAnswerPacket("pass"));
	std::vector<std::vector<uint8_t>> kAnswers = k.Take(3);
	ASSERT_EQ(kAnswers.size(), 3u);
	EXPECT_EQ(kAnswers[0][0], 108);
	// Nine bytes from offset 1 hold eight characters and a terminator, so the 9 is lost.
	EXPECT_EQ(fake::TextField(kAnswers[0], 1, 9), "12345678");
	// Five bytes hold four characters, with the terminator at offset 5; "pass" below is shorter
	// than its field and arrives whole.
	EXPECT_EQ(fake::TextField(kAnswers[1], 1, 5), "abcd");
	EXPECT_EQ(kAnswers[1][5], 0);
	EXPECT_EQ(fake::TextField(kAnswers[2], 1, 9), "pass");
}

TEST(AccountConnector, ARefusedServerClearsTheState)
{
	CAccountConnector kConnector;
	// Port 0 lets the system pick a free port, which has to be read before the socket is closed.
	const platform::TSocket hListen = platform::ListenLoopback(0);
	const uint16_t wPort = platform::GetSocketPort(hListen);
	platform::CloseSocket(hListen);	// nothing listens on the port now
	kConnector.Connect("127.0.0.1", 1, "127.0.0.1", wPort);
	const uint32_t dwStart = platform::TimeGetTime();
	// Runs for at least 200 ms even if the link is down at once, and longer while it is still up,
	// so a refusal reported late is also processed. The unsigned difference stays right when the
	// clock wraps.
	while (kConnector.IsOnline() || platform::TimeGetTime() - dwStart < 200)
		kConnector.Process();
	EXPECT_EQ(kConnector.GetState(), CAccountConnector::STATE_IDLE);
	EXPECT_FALSE(kConnector.IsOnline());
}

// A server that takes the login and then says nothing ends the link at the login's deadline,
// with a line; a challenge stops the clock while the player answers, and the answer starts it
// again.
TEST(AccountConnector, ALoginThatIsNeverAnsweredEndsAtItsDeadline)
{
	struct SCase
	{
		const char* c_szName;
		bool        bChallenge;
	};
	const SCase c_akCases[] = {
		{"silent after the login packet", false},
		{"silent after the answer to a challenge", true},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		SAccountLink k;
		// Set before connecting, so it is in place when the login packet goes out.
		k.kConnector.SetLoginTimeout(1);
		ASSERT_TRUE(k.Connect());
		k.Send(fake::Phase(10));
		ASSERT_EQ(k.Take(1).size(), 1u);
		ASSERT_EQ(k.kConnector.GetState(), CAccountConnector::STATE_AUTH);
		if (c.bChallenge)
		{
			// A challenge: the header 116 and eight bytes of content.
			k.Send({116, 1, 2, 3, 4, 5, 6, 7, 8});
			ASSERT_TRUE(k.RunUntil([&] { return k.kServer.GetPendingWire() == 0; }));
			// The player may take his time: past the deadline the link still stands.
			const int64_t c_llUntil = platform::GetCalendarSeconds() + 3;
			// Three whole calendar seconds are more than two real ones wherever in a second the
			// wait begins, so the one-second deadline is clearly passed.
			while (platform::GetCalendarSeconds() < c_llUntil && k.kConnector.IsOnline())
			{
				k.kConnector.Process();
				k.kServer.Pump();
				platform::SleepMs(1);
			}
			ASSERT_TRUE(k.kConnector.IsOnline());
			EXPECT_TRUE(k.kConnector.SendChinaMatrixCardPacket("1234"));
			// Once the answer has reached the server, the login clock is running again and the
			// wait below can end the link.
			ASSERT_EQ(k.Take(1).size(), 1u);
		}
		// Capturing starts only here, so the line found below comes from this last wait.
		testing::internal::CaptureStderr();
		bool bClosed = false;
		// Bounded by turns: the one-second deadline (whole calendar seconds) passes well inside them.
		for (int i = 0; i < 6000 && !bClosed; ++i)
		{
			k.kConnector.Process();
			k.kServer.Pump();
			bClosed = !k.kConnector.IsOnline();
			platform::SleepMs(1);
		}
		const std::string c_strErrors = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(bClosed);
		// The 1 in the line is the value given to SetLoginTimeout.
		EXPECT_NE(c_strErrors.find("the account server did not answer the login within 1 s; closing"), std::string::npos) << c_strErrors;
		EXPECT_EQ(k.kConnector.GetState(), CAccountConnector::STATE_IDLE);
		// Running out of time must not count as a login: no game address is handed over.
		EXPECT_EQ(k.kGame.iGamePort, 0);
	}
}
