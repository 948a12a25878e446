#pragma once
// Non-blocking IPv4 TCP sockets and local (Unix-domain) stream sockets: the only place that
// talks to the operating system's socket calls. Every call is non-blocking except Poll with a positive timeout; every call returns an
// invalid handle, false or SOCKET_ERROR on failure and never raises a signal (SIGPIPE).
#include <cstdint>
#include <string>

namespace platform
{
	using TSocket = intptr_t;
	enum : TSocket { INVALID_SOCKET_HANDLE = -1 };

	// Results of SendSocket/RecvSocket below zero.
	enum { SOCKET_ERROR_RESULT = -1, SOCKET_WOULD_BLOCK = -2 };

	enum EConnectResult
	{
		CONNECT_DONE,		// connected at once
		CONNECT_PENDING,	// in progress: wait for writable, then check GetSocketError
		CONNECT_FAILED,
	};

	// An IPv4 peer: the address in network byte order, the port in host order.
	struct SSocketAddress
	{
		uint32_t dwAddress = 0;
		uint16_t wPort     = 0;
	};

	// Numeric dotted addresses through inet_pton, other texts through the resolver (its first
	// IPv4 answer). False when the text names no IPv4 address.
	bool           ResolveIPv4(const char* c_szHost, uint32_t& rdwAddressOut);
	uint32_t       LoopbackAddress();							// 127.0.0.1 in network order

	TSocket        CreateTcpSocket();							// non-blocking, TCP_NODELAY on
	EConnectResult ConnectSocket(TSocket hSocket, const SSocketAddress& c_rkAddress);
	// Waits at most iTimeoutMs (0 = just look) for the socket to become readable or writable; a
	// closed or failed socket reports both. False when the poll itself failed.
	bool           PollSocket(TSocket hSocket, int iTimeoutMs, bool& rbReadable, bool& rbWritable);
	int            GetSocketError(TSocket hSocket);				// SO_ERROR: 0 when the socket is sound
	int            SendSocket(TSocket hSocket, const void* c_pvData, int iSize);	// bytes sent, or below zero
	int            RecvSocket(TSocket hSocket, void* pvData, int iSize);			// 0 when the peer closed
	void           CloseSocket(TSocket hSocket);				// nothing for the invalid handle

	// TCP statistics (TCP_INFO): smoothed round trip in microseconds, bytes sent and bytes
	// retransmitted over the connection's life. False when the query fails.
	bool           GetTcpInfo(TSocket hSocket, uint32_t& rdwRttUs, uint64_t& rqwBytesSent, uint64_t& rqwBytesRetrans);

	// Listening socket on 127.0.0.1 (wPort 0 lets the system choose; GetSocketPort tells which).
	TSocket        ListenLoopback(uint16_t wPort);
	// The same on another loopback address of 127.0.0.0/8 (network order), such as 127.0.0.2.
	TSocket        ListenLoopbackAt(uint32_t dwAddress, uint16_t wPort);
	uint16_t       GetSocketPort(TSocket hSocket);				// local port in host order, 0 on failure
	TSocket        AcceptSocket(TSocket hListen);				// non-blocking, TCP_NODELAY on; invalid when none waits
	// Waits at most iTimeoutMs (0 = just look) for the socket to become readable: data, a peer
	// that closed, a failure, or on a listening socket a connection waiting. False on time-out.
	bool           WaitSocketReadable(TSocket hSocket, int iTimeoutMs);

	// Local stream sockets, named by a file path (at most 107 bytes; longer gives the invalid
	// handle). ListenLocalSocket refuses a path where anything stands already (a file, a link, an
	// old socket: nothing is removed); RemoveLocalSocket closes the listener and removes the
	// socket file it bound, only while that same socket stands at the path. AcceptSocket takes
	// their connections.
	TSocket        ListenLocalSocket(const std::string& c_strPath);		// non-blocking
	TSocket        ConnectLocalSocket(const std::string& c_strPath);	// non-blocking once connected
	void           RemoveLocalSocket(TSocket hListen, const std::string& c_strPath);
}
