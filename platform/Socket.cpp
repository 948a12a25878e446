/*
 * Wraps TCP and local stream sockets behind one handle type that carries the file descriptor. IPv4
 * addresses stay in network byte order and ports in host order. Sending and receiving tell a
 * socket that is merely not ready from a failed one, and a pending connect is followed with
 * PollSocket and settled with GetSocketError. Local listeners are also recorded by descriptor in a
 * map under a mutex; RemoveLocalSocket needs that record, so such a listener is closed through it
 * and not through CloseSocket.
 */
#include "platform/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <linux/tcp.h>	// tcp_info with tcpi_bytes_sent/tcpi_bytes_retrans (glibc's copy lacks them)
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>

namespace platform
{
	namespace
	{
		int Fd(TSocket hSocket) { return static_cast<int>(hSocket); }

		void SetNonBlocking(int iFd)
		{
			int iFlags = fcntl(iFd, F_GETFL, 0);
			// On failure F_GETFL answers -1, which as a flag word would have every bit set.
			if (iFlags >= 0)
				fcntl(iFd, F_SETFL, iFlags | O_NONBLOCK);
		}

		void PrepareSocket(int iFd)
		{
			SetNonBlocking(iFd);
			int iOne = 1;
			// Without this, small writes may be held back to be joined with later ones.
			setsockopt(iFd, IPPROTO_TCP, TCP_NODELAY, &iOne, sizeof(iOne));
		}

		bool IsWouldBlock(int iErr) { return iErr == EAGAIN || iErr == EWOULDBLOCK; }

		// The file each listener bound (device and inode), so that its removal takes that socket
		// and never what stands at the path by then.
		std::mutex                                         s_kLocalMutex;
		std::map<int, std::pair<uint64_t, uint64_t>>       s_kLocalFiles;

		// The address of a local socket path; false when the path does not fit (or is empty).
		bool LocalAddress(const std::string& c_strPath, sockaddr_un& rkOut)
		{
			rkOut = {};
			// A path as long as sun_path is refused too, because its terminating zero, supplied by
			// the cleared structure, would no longer fit.
			if (c_strPath.empty() || c_strPath.size() >= sizeof(rkOut.sun_path))
				return false;
			rkOut.sun_family = AF_UNIX;
			std::memcpy(rkOut.sun_path, c_strPath.c_str(), c_strPath.size());
			return true;
		}
	}

	bool ResolveIPv4(const char* c_szHost, uint32_t& rdwAddressOut)
	{
		if (!c_szHost || !*c_szHost)
			return false;
		in_addr kAddr{};
		// A numeric address is converted on the spot; only other names reach getaddrinfo, which
		// may block during a lookup.
		if (inet_pton(AF_INET, c_szHost, &kAddr) == 1)
		{
			rdwAddressOut = kAddr.s_addr;
			return true;
		}
		addrinfo kHints{};
		kHints.ai_family   = AF_INET;
		kHints.ai_socktype = SOCK_STREAM;
		addrinfo* pkList   = nullptr;
		if (getaddrinfo(c_szHost, nullptr, &kHints, &pkList) != 0 || !pkList)
			return false;
		bool bFound = false;
		for (addrinfo* p = pkList; p; p = p->ai_next)
		{
			if (p->ai_family == AF_INET && p->ai_addrlen >= sizeof(sockaddr_in))
			{
				rdwAddressOut = reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
				bFound = true;
				break;
			}
		}
		freeaddrinfo(pkList);
		return bFound;
	}

	uint32_t LoopbackAddress()
	{
		return htonl(INADDR_LOOPBACK);
	}

	TSocket CreateTcpSocket()
	{
		int iFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		if (iFd < 0)
			return INVALID_SOCKET_HANDLE;
		PrepareSocket(iFd);
		return iFd;
	}

	EConnectResult ConnectSocket(TSocket hSocket, const SSocketAddress& c_rkAddress)
	{
		sockaddr_in kAddr{};
		kAddr.sin_family      = AF_INET;
		kAddr.sin_port        = htons(c_rkAddress.wPort);
		kAddr.sin_addr.s_addr = c_rkAddress.dwAddress;
		if (connect(Fd(hSocket), reinterpret_cast<const sockaddr*>(&kAddr), sizeof(kAddr)) == 0)
			return CONNECT_DONE;
		// The usual result on a non-blocking socket: the connection goes on in the background, and
		// the socket turns writable once it has succeeded or failed.
		if (errno == EINPROGRESS || IsWouldBlock(errno))
			return CONNECT_PENDING;
		return CONNECT_FAILED;
	}

	bool PollSocket(TSocket hSocket, int iTimeoutMs, bool& rbReadable, bool& rbWritable)
	{
		rbReadable = rbWritable = false;
		pollfd kPoll{};
		kPoll.fd     = Fd(hSocket);
		kPoll.events = POLLIN | POLLOUT;
		int iRet = poll(&kPoll, 1, iTimeoutMs);
		// An interrupted wait counts as success with nothing ready, so the caller can simply poll
		// again.
		if (iRet < 0)
			return errno == EINTR;
		if (kPoll.revents & POLLNVAL)
			return false;
		// An error or hang-up marks both directions ready, so a caller waiting for either one goes
		// on to the call that reveals the cause.
		const bool bBroken = (kPoll.revents & (POLLERR | POLLHUP)) != 0;
		rbReadable = bBroken || (kPoll.revents & POLLIN);
		rbWritable = bBroken || (kPoll.revents & POLLOUT);
		return true;
	}

	int GetSocketError(TSocket hSocket)
	{
		int       iErr = 0;
		socklen_t uLen = sizeof(iErr);
		// Reading SO_ERROR also clears it, so the caller has to keep the answer. If the query
		// itself fails, the result is still never 0.
		if (getsockopt(Fd(hSocket), SOL_SOCKET, SO_ERROR, &iErr, &uLen) != 0)
			return errno ? errno : -1;
		return iErr;
	}

	int SendSocket(TSocket hSocket, const void* c_pvData, int iSize)
	{
		if (iSize <= 0)
			return 0;
		ssize_t iSent = send(Fd(hSocket), c_pvData, static_cast<size_t>(iSize), MSG_NOSIGNAL);
		if (iSent >= 0)
			return static_cast<int>(iSent);
		return IsWouldBlock(errno) || errno == EINTR ? SOCKET_WOULD_BLOCK : SOCKET_ERROR_RESULT;
	}

	int RecvSocket(TSocket hSocket, void* pvData, int iSize)
	{
		// Must not answer 0, because 0 from this function means that the peer closed its side.
		if (iSize <= 0)
			return SOCKET_WOULD_BLOCK;
		ssize_t iRead = recv(Fd(hSocket), pvData, static_cast<size_t>(iSize), 0);
		if (iRead >= 0)
			return static_cast<int>(iRead);
		return IsWouldBlock(errno) || errno == EINTR ? SOCKET_WOULD_BLOCK : SOCKET_ERROR_RESULT;
	}

	void CloseSocket(TSocket hSocket)
	{
		if (hSocket != INVALID_SOCKET_HANDLE)
			close(Fd(hSocket));
	}

	bool GetTcpInfo(TSocket hSocket, uint32_t& rdwRttUs, uint64_t& rqwBytesSent, uint64_t& rqwBytesRetrans)
	{
		tcp_info  kInfo{};
		socklen_t uLen = sizeof(kInfo);
		// The call writes back into uLen how many bytes the kernel filled, which decides below
		// whether the byte counts exist.
		if (hSocket == INVALID_SOCKET_HANDLE || getsockopt(Fd(hSocket), IPPROTO_TCP, TCP_INFO, &kInfo, &uLen) != 0)
			return false;
		rdwRttUs = kInfo.tcpi_rtt;
		// Older kernels fill a shorter record: the byte counts are then unknown (0).
		const socklen_t uNeed = offsetof(tcp_info, tcpi_bytes_retrans) + sizeof(kInfo.tcpi_bytes_retrans);
		rqwBytesSent    = uLen >= uNeed ? kInfo.tcpi_bytes_sent : 0;
		rqwBytesRetrans = uLen >= uNeed ? kInfo.tcpi_bytes_retrans : 0;
		return true;
	}

	TSocket ListenLoopback(uint16_t wPort)
	{
		return ListenLoopbackAt(htonl(INADDR_LOOPBACK), wPort);
	}

	TSocket ListenLoopbackAt(uint32_t dwAddress, uint16_t wPort)
	{
		// Only loopback addresses pass, so the listener cannot be reached from the network:
		// 0x7F000002 in host order has 127 on top, while 0, the address for all interfaces, is
		// refused.
		if ((ntohl(dwAddress) >> 24) != 127)
			return INVALID_SOCKET_HANDLE;
		int iFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		if (iFd < 0)
			return INVALID_SOCKET_HANDLE;
		int iOne = 1;
		// Lets a restarted program bind the port while old connections still linger in TIME_WAIT.
		setsockopt(iFd, SOL_SOCKET, SO_REUSEADDR, &iOne, sizeof(iOne));
		sockaddr_in kAddr{};
		kAddr.sin_family      = AF_INET;
		kAddr.sin_port        = htons(wPort);
		kAddr.sin_addr.s_addr = dwAddress;
		if (bind(iFd, reinterpret_cast<const sockaddr*>(&kAddr), sizeof(kAddr)) != 0 || listen(iFd, 8) != 0)
		{
			close(iFd);
			return INVALID_SOCKET_HANDLE;
		}
		SetNonBlocking(iFd);
		return iFd;
	}

	uint16_t GetSocketPort(TSocket hSocket)
	{
		sockaddr_in kAddr{};
		socklen_t   uLen = sizeof(kAddr);
		// Gives the real port of a listener bound to port 0, for which the system picks a free
		// one.
		if (getsockname(Fd(hSocket), reinterpret_cast<sockaddr*>(&kAddr), &uLen) != 0)
			return 0;
		return ntohs(kAddr.sin_port);
	}

	TSocket AcceptSocket(TSocket hListen)
	{
		int iFd = accept4(Fd(hListen), nullptr, nullptr, SOCK_CLOEXEC);
		if (iFd < 0)
			return INVALID_SOCKET_HANDLE;
		// On Linux an accepted socket does not inherit the listener's non-blocking mode, so it is
		// set here anew.
		PrepareSocket(iFd);
		return iFd;
	}

	bool WaitSocketReadable(TSocket hSocket, int iTimeoutMs)
	{
		pollfd kPoll{};
		kPoll.fd     = Fd(hSocket);
		kPoll.events = POLLIN;
		// A hang-up or socket error also counts as readable; a timeout, an interruption or a
		// failed poll does not.
		return poll(&kPoll, 1, iTimeoutMs) > 0;
	}

	TSocket ListenLocalSocket(const std::string& c_strPath)
	{
		sockaddr_un kAddress;
		if (!LocalAddress(c_strPath, kAddress))
			return INVALID_SOCKET_HANDLE;
		int iFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		if (iFd < 0)
			return INVALID_SOCKET_HANDLE;
		// bind refuses a path where anything stands (EADDRINUSE): nothing is removed to make room.
		if (bind(iFd, reinterpret_cast<const sockaddr*>(&kAddress), sizeof(kAddress)) != 0)
		{
			close(iFd);
			return INVALID_SOCKET_HANDLE;
		}
		struct stat st;
		// Device and inode are read right after the bind, since the path alone cannot tell this
		// socket file from a later one in its place.
		if (lstat(c_strPath.c_str(), &st) != 0 || listen(iFd, 4) != 0)
		{
			// The cleanup calls may overwrite errno, so the cause is saved and put back for the
			// caller.
			const int c_iError = errno;
			if (lstat(c_strPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
				unlink(c_strPath.c_str());	// the socket this call bound a moment ago
			close(iFd);
			errno = c_iError;
			return INVALID_SOCKET_HANDLE;
		}
		{
			std::lock_guard<std::mutex> kLock(s_kLocalMutex);
			// Assignment replaces an old entry if the system has handed out the same descriptor
			// number again.
			s_kLocalFiles[iFd] = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
		}
		SetNonBlocking(iFd);
		return iFd;
	}

	TSocket ConnectLocalSocket(const std::string& c_strPath)
	{
		sockaddr_un kAddress;
		if (!LocalAddress(c_strPath, kAddress))
			return INVALID_SOCKET_HANDLE;
		int iFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
		if (iFd < 0)
			return INVALID_SOCKET_HANDLE;
		// The socket is still blocking here, so the result is final and callers need no pending
		// state; non-blocking mode follows afterwards.
		if (connect(iFd, reinterpret_cast<const sockaddr*>(&kAddress), sizeof(kAddress)) != 0)
		{
			close(iFd);
			return INVALID_SOCKET_HANDLE;
		}
		SetNonBlocking(iFd);
		return iFd;
	}

	void RemoveLocalSocket(TSocket hListen, const std::string& c_strPath)
	{
		if (hListen == INVALID_SOCKET_HANDLE)
			return;
		std::pair<uint64_t, uint64_t> kBound{0, 0};
		bool                          bBound = false;
		{
			std::lock_guard<std::mutex> kLock(s_kLocalMutex);
			auto it = s_kLocalFiles.find(Fd(hListen));
			if (it != s_kLocalFiles.end())
			{
				kBound = it->second;
				bBound = true;
				// Erased before the close: once the number is free, another thread may get it for
				// a new listener, whose entry must stay.
				s_kLocalFiles.erase(it);
			}
		}
		close(Fd(hListen));
		struct stat st;
		// A handle without a record is closed, but the path is left alone.
		if (bBound && lstat(c_strPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && uint64_t(st.st_dev) == kBound.first &&
		    uint64_t(st.st_ino) == kBound.second)
			unlink(c_strPath.c_str());
	}
}
