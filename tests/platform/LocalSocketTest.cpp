// Local stream sockets: a listener at a path, a connection both ways, the end of a peer, and
// the paths that cannot name one.
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
	using platform::INVALID_SOCKET_HANDLE;
	using platform::TSocket;

	TEST(LocalSocket, ConnectionCarriesBytesAndReportsThePeersEnd)
	{
		const TSocket c_hListen = platform::ListenLocalSocket("endpoint.sock");
		ASSERT_NE(c_hListen, INVALID_SOCKET_HANDLE);
		EXPECT_FALSE(platform::WaitSocketReadable(c_hListen, 0));	// nobody waits yet
		EXPECT_EQ(platform::AcceptSocket(c_hListen), INVALID_SOCKET_HANDLE);

		const TSocket c_hClient = platform::ConnectLocalSocket("endpoint.sock");
		ASSERT_NE(c_hClient, INVALID_SOCKET_HANDLE);
		ASSERT_TRUE(platform::WaitSocketReadable(c_hListen, 5000));
		const TSocket c_hServer = platform::AcceptSocket(c_hListen);
		ASSERT_NE(c_hServer, INVALID_SOCKET_HANDLE);

		char acBuffer[16] = {};
		EXPECT_FALSE(platform::WaitSocketReadable(c_hServer, 0));
		EXPECT_EQ(platform::RecvSocket(c_hServer, acBuffer, int(sizeof(acBuffer))), platform::SOCKET_WOULD_BLOCK);
		ASSERT_EQ(platform::SendSocket(c_hClient, "frame", 5), 5);
		ASSERT_TRUE(platform::WaitSocketReadable(c_hServer, 5000));
		ASSERT_EQ(platform::RecvSocket(c_hServer, acBuffer, int(sizeof(acBuffer))), 5);
		EXPECT_EQ(std::string(acBuffer, 5), "frame");
		ASSERT_EQ(platform::SendSocket(c_hServer, "back", 4), 4);
		ASSERT_TRUE(platform::WaitSocketReadable(c_hClient, 5000));
		EXPECT_EQ(platform::RecvSocket(c_hClient, acBuffer, int(sizeof(acBuffer))), 4);

		platform::CloseSocket(c_hClient);
		ASSERT_TRUE(platform::WaitSocketReadable(c_hServer, 5000));
		EXPECT_EQ(platform::RecvSocket(c_hServer, acBuffer, int(sizeof(acBuffer))), 0);
		platform::CloseSocket(c_hServer);

		platform::RemoveLocalSocket(c_hListen, "endpoint.sock");
		EXPECT_FALSE(std::filesystem::exists("endpoint.sock"));
		EXPECT_EQ(platform::ConnectLocalSocket("endpoint.sock"), INVALID_SOCKET_HANDLE);
	}

	// Nothing that stands at the path is removed: a file, a link or an old socket refuses the
	// listener; and the removal takes only the socket the listener made.
	TEST(LocalSocket, ListenerLeavesWhatStandsAtItsPath)
	{
		std::ofstream("left.sock") << "left over from an earlier run";
		std::filesystem::create_symlink("left.sock", "link.sock");
		const TSocket c_hOld = platform::ListenLocalSocket("old.sock");
		ASSERT_NE(c_hOld, INVALID_SOCKET_HANDLE);
		for (const char* c_szPath : {"left.sock", "link.sock", "old.sock"})
		{
			EXPECT_EQ(platform::ListenLocalSocket(c_szPath), INVALID_SOCKET_HANDLE) << c_szPath;
			EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(c_szPath))) << c_szPath;
		}
		std::ifstream kLeft("left.sock");
		std::string   strLeft;
		std::getline(kLeft, strLeft);
		EXPECT_EQ(strLeft, "left over from an earlier run");
		const TSocket c_hClient = platform::ConnectLocalSocket("old.sock");	// the old one still listens
		EXPECT_NE(c_hClient, INVALID_SOCKET_HANDLE);
		platform::CloseSocket(c_hClient);

		// Its socket replaced by a file meanwhile: the file stays.
		std::filesystem::remove("old.sock");
		std::ofstream("old.sock") << "another program's";
		platform::RemoveLocalSocket(c_hOld, "old.sock");
		EXPECT_TRUE(std::filesystem::is_regular_file("old.sock"));
	}

	TEST(LocalSocket, PathsThatNameNoSocketGiveTheInvalidHandle)
	{
		const std::string c_strFits(107, 'f'), c_strTooLong(108, 'l');
		struct SCase { const char* c_szName; std::string strPath; bool bListens; } const c_akCases[] = {
			{"empty", "", false},
			{"longest that fits", c_strFits, true},
			{"one byte too long", c_strTooLong, false},
			{"in a missing folder", "missing/endpoint.sock", false},
		};
		for (const SCase& c_rk : c_akCases)
		{
			SCOPED_TRACE(c_rk.c_szName);
			const TSocket c_hListen = platform::ListenLocalSocket(c_rk.strPath);
			EXPECT_EQ(c_hListen != INVALID_SOCKET_HANDLE, c_rk.bListens);
			platform::RemoveLocalSocket(c_hListen, c_rk.strPath);
			EXPECT_EQ(platform::ConnectLocalSocket(c_rk.strPath), INVALID_SOCKET_HANDLE);	// nothing listens now
		}
	}
}
