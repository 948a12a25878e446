// The web validation against the loopback HTTP server, and the reachability probes against a
// silent listener and a closed port.
#include "stream/NetworkSettings.h"
#include "stream/WebValidation.h"
#include "platform/Socket.h"
#include "tools/testserver/HttpTestServer.h"

#include <gtest/gtest.h>

namespace
{
	const char c_szHash[]  = "/validation/generateHash";
	const char c_szCheck[] = "/validation/check/oyun/alpha/hash/";

	// Port 0 lets the system pick a free port. Once the listener is closed nothing answers there,
	// so a connection is refused, as long as no other process takes the number meanwhile.
	uint16_t ClosedPort()
	{
		const platform::TSocket hListen = platform::ListenLoopback(0);
		const uint16_t c_wPort = platform::GetSocketPort(hListen);
		platform::CloseSocket(hListen);
		return c_wPort;
	}
}

// The request count tells where a run stopped: 1 after the hash, 2 after the check, 4 when both
// steps were run a second time.
TEST(WebValidation, ResultCodesTable)
{
	struct SCase
	{
		const char* c_szName;
		int         iHashStatus;
		std::string strHash;
		int         iCheckStatus;
		std::string strCheck;
		int         iExpected;
		size_t      uRequests;
	};
	// An unusable hash gives 2 and the answer NO gives 3, both without a check request. A failed
	// check gives 5 at once; an answer other than OK is tried again before it gives 7.
	const SCase c_akCases[] = {
		{"check OK with a line feed", 200, "abc_-9\n", 200, "OK\n", 6, 2},
		{"hash NO with CR LF", 200, "NO\r\n", 200, "OK", 3, 1},
		{"empty hash body", 200, "", 200, "OK", 2, 1},
		{"hash answered 500", 500, "abc", 200, "OK", 2, 1},
		{"hash with a slash", 200, "ab/c", 200, "OK", 2, 1},
		{"hash over 128 characters", 200, std::string(129, 'a'), 200, "OK", 2, 1},
		{"check fails", 200, "abc", 404, "", 5, 2},
		{"lower-case ok twice", 200, "abc", 200, "ok", 7, 4},
	};
	for (const SCase& c_rk : c_akCases)
	{
		// A new server for each case starts with no requests. Its address may differ, so the table
		// is set again too.
		CHttpTestServer kServer;
		SetWebServiceTable({{"alpha", kServer.GetBase()}});
		kServer.SetAnswer(c_szHash, c_rk.iHashStatus, c_rk.strHash);
		std::string strHash;
		// The client drops line ends before it builds the check path, so the path registered here
		// must lack them too. Refused hashes are registered as well: one wrongly accepted would
		// find its OK and show as 6.
		for (char c : c_rk.strHash)
			if (c != '\n' && c != '\r')
				strHash += c;
		kServer.SetAnswer(c_szCheck + strHash, c_rk.iCheckStatus, c_rk.strCheck);
		EXPECT_EQ(SendWebServer("alpha"), c_rk.iExpected) << c_rk.c_szName;
		EXPECT_EQ(kServer.GetRequests().size(), c_rk.uRequests) << c_rk.c_szName;
	}
	CHttpTestServer kServer;
	SetWebServiceTable({{"alpha", kServer.GetBase()}});
	EXPECT_EQ(SendWebServer("Alpha"), 8) << "names compare exactly";
	EXPECT_EQ(SendWebServer("beta"), 8);
	EXPECT_TRUE(kServer.GetRequests().empty()) << "no request for a name outside the table";
	SetWebServiceTable({});
}

// The listener never accepts, but the system completes the connection from its backlog, and that
// is enough to count as reachable.
TEST(WebValidation, ProbesCountACompletedConnection)
{
	const platform::TSocket hSilent = platform::ListenLoopback(0);	// accepts nothing, says nothing
	const uint16_t c_wSilent = platform::GetSocketPort(hSilent);
	const uint16_t c_wClosed = ClosedPort();
	EXPECT_EQ(IsServerReachable("127.0.0.1", c_wSilent, 1000), 1);
	EXPECT_EQ(IsServerReachable("localhost", c_wSilent, 1000), 1) << "names resolve as the stream's";
	EXPECT_EQ(IsServerReachable("127.0.0.1", c_wClosed, 1000), 0);
	// The .invalid domain is reserved and never resolves, so this is the failed lookup, not a
	// refused connection.
	EXPECT_EQ(IsServerReachable("no-such-host.invalid", c_wSilent, 200), 0);

	// Port 0 probes the account port list, sorted and without repeats.
	SetAccountPortList({c_wClosed, c_wSilent, c_wClosed});
	EXPECT_EQ(IsServerReachable("127.0.0.1", 0, 1000), 1);
	// Ten times the same closed port: with no open port in the list the answer is 0.
	SetAccountPortList(std::vector<uint16_t>(10, c_wClosed));
	EXPECT_EQ(IsServerReachable("127.0.0.1", 0, 1000), 0);
	platform::CloseSocket(hSilent);
	// The list outlives the test, so the closed port is not left in it.
	SetAccountPortList(std::vector<uint16_t>(10, 12142));
}
