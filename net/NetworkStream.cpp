/*
 * Carries packet bytes between plain buffers and an encrypted TCP connection. Connect only starts
 * the attempt; repeated calls of Process see it finish, send the hello, check the server's reply
 * and from then on open arriving frames and seal queued output. Consumed bytes are moved out of
 * the front of each buffer so that new ones fit behind the rest. The input and output buffers must
 * be allocated before Connect. A failed attempt ends in __FailConnect and a broken connection in
 * __BreakFromRemote, and both reset the stream through Disconnect.
 */
#include "net/NetworkStream.h"
#include "net/SecureChannel.h"

#include "base/Debug.h"
#include "base/Profiler.h"
#include "platform/Time.h"

#include <sodium.h>

#include <cstring>

CNetworkStream::CNetworkStream() = default;

CNetworkStream::~CNetworkStream()
{
	// Must come before the deletes, since it wipes unsent plaintext in m_pbOutBuf.
	Disconnect();
	delete[] m_pbRawBuf;
	delete[] m_pbInBuf;
	delete[] m_pbOutBuf;
	delete[] m_pbWireBuf;
}

void CNetworkStream::__AllocRecvBuffer(int iSize)
{
	if (iSize > MAX_BUFFER_CAPACITY)
	{
		TraceError("CNetworkStream: receive buffer of %d bytes held at %d", iSize, int(MAX_BUFFER_CAPACITY));
		iSize = MAX_BUFFER_CAPACITY;
	}
	// Only a strictly larger buffer is kept with its contents; asking for the present size again
	// allocates anew and drops unread bytes.
	if (m_pbInBuf && m_iInCap > iSize)
		return;
	delete[] m_pbRawBuf;
	delete[] m_pbInBuf;
	m_iInCap  = iSize > MIN_INPUT_CAPACITY ? iSize : int(MIN_INPUT_CAPACITY);
	// Rounds down to a multiple of 8 and adds 8: 20000 gives 20008. The smallest input, 16384,
	// gives 16392 and is raised to the raw minimum below.
	m_iRawCap = (m_iInCap & ~7) + 8;
	if (m_iRawCap < MIN_RAW_CAPACITY)
		m_iRawCap = MIN_RAW_CAPACITY;
	m_pbInBuf  = new uint8_t[size_t(m_iInCap)];
	m_pbRawBuf = new uint8_t[size_t(m_iRawCap)];
	m_iInWrite = m_iInRead = m_iRawFill = 0;
}

void CNetworkStream::__AllocSendBuffer(int iSize)
{
	if (iSize > MAX_BUFFER_CAPACITY)
	{
		TraceError("CNetworkStream: send buffer of %d bytes held at %d", iSize, int(MAX_BUFFER_CAPACITY));
		iSize = MAX_BUFFER_CAPACITY;
	}
	if (m_pbOutBuf && m_iOutCap > iSize)
		return;
	if (iSize < 1)
		iSize = 1;
	delete[] m_pbOutBuf;
	delete[] m_pbWireBuf;
	m_iOutCap   = iSize;
	// Room for the whole plain output, a frame overhead for each started 16384 bytes (the shift by
	// 14) and a hello. The hello's share lets __OnEstablished copy it in even when the output
	// buffer is tiny.
	m_iWireCap  = iSize + ((iSize + SECURE_MAX_PLAINTEXT - 1) >> 14) * SECURE_FRAME_OVERHEAD + SECURE_HELLO_SIZE;
	m_pbOutBuf  = new uint8_t[size_t(m_iOutCap)];
	m_pbWireBuf = new uint8_t[size_t(m_iWireCap)];
	m_iOutWrite = m_iOutSealed = m_iWirePending = 0;
}

void CNetworkStream::OnConnectSuccess()
{
	Tracen("Succeed connecting.");
}

void CNetworkStream::OnConnectFailure()
{
	Tracen("Failed to connect.");
}

bool CNetworkStream::OnControlFrame(const uint8_t*, int)
{
	return true;
}

void CNetworkStream::__FailConnect()
{
	// The reset comes before the callback, so a Connect made inside OnConnectFailure is not undone
	// here.
	Disconnect();
	OnConnectFailure();
}

void CNetworkStream::__BreakFromRemote()
{
	// The callback runs while the socket and the unread input are still there. A Connect made
	// inside it would be closed again by the Disconnect that follows.
	OnRemoteDisconnect();
	Disconnect();
}

bool CNetworkStream::Connect(const platform::SSocketAddress& c_rkAddress, int iTimeoutSeconds)
{
	Disconnect();
	// Disconnect returns early when there is no socket and then leaves this flag alone, so it is
	// cleared here as well.
	m_isBroken     = false;
	m_kPeerAddress = c_rkAddress;
	if (!m_pbInBuf || !m_pbOutBuf)
	{
		TraceError("CNetworkStream::Connect - the stream's buffers were never allocated");
		OnConnectFailure();
		return false;
	}

	m_hSocket = platform::CreateTcpSocket();
	if (m_hSocket == platform::INVALID_SOCKET_HANDLE)
	{
		__FailConnect();
		return false;
	}
	if (platform::ConnectSocket(m_hSocket, m_kPeerAddress) == platform::CONNECT_FAILED)
	{
		Tracen("error != WSAEWOULDBLOCK");
		__FailConnect();
		return false;
	}
	// The deadline has whole seconds and must be passed, not just reached: 3 seconds from second
	// 100 give 103, and the attempt fails from 104 on.
	m_llConnectDeadline = platform::GetCalendarSeconds() + iTimeoutSeconds;
	return true;
}

bool CNetworkStream::Connect(const char* c_szHost, int iPort)
{
	platform::SSocketAddress kAddress;
	// Checked before the narrowing to 16 bits, where 65536 would become 0. A bad port or an
	// unresolved name also ends a connection that was open, because __FailConnect disconnects.
	if (iPort <= 0 || iPort > 65535)
	{
		TraceError("CNetworkStream::Connect - bad port %d", iPort);
		__FailConnect();
		return false;
	}
	kAddress.wPort = uint16_t(iPort);
	if (!platform::ResolveIPv4(c_szHost, kAddress.dwAddress))
	{
		TraceError("CNetworkStream::Connect - cannot resolve host %s", c_szHost ? c_szHost : "(null)");
		__FailConnect();
		return false;
	}
	return Connect(kAddress, CONNECT_TIMEOUT_SECONDS);
}

void CNetworkStream::Disconnect()
{
	// Without a socket nothing is touched, so a repeated call does no harm and output queued
	// before the first Connect survives it.
	if (m_hSocket == platform::INVALID_SOCKET_HANDLE)
		return;
	platform::CloseSocket(m_hSocket);
	m_hSocket           = platform::INVALID_SOCKET_HANDLE;
	m_isOnline          = false;
	m_isBroken          = false;
	m_llConnectDeadline = 0;
	m_llHandshakeDeadline = 0;
	m_bPeerClosed         = false;
	m_pkChannel.reset();	// the channel wipes its keys on destruction
	m_iRawFill = m_iWirePending = 0;
	m_iInWrite = m_iInRead = 0;
	if (m_pbOutBuf && m_iOutWrite > 0)
		sodium_memzero(m_pbOutBuf, size_t(m_iOutWrite));	// unsent plaintext may hold a login packet
	m_iOutWrite = m_iOutSealed = 0;
}

void CNetworkStream::Close()
{
	Disconnect();
}

void CNetworkStream::__OnEstablished()
{
	m_pkChannel = std::make_unique<CSecureChannel>();
	uint8_t abHello[SECURE_HELLO_SIZE];
	m_pkChannel->BuildHello(HELLO_FIXED_1, HELLO_FIXED_2, GetHelloBuildConstant(), abHello);
	m_iRawFill = 0;
	// Written straight to the wire buffer, since the hello goes out unsealed and ahead of
	// everything else.
	std::memcpy(m_pbWireBuf, abHello, SECURE_HELLO_SIZE);
	m_iWirePending = SECURE_HELLO_SIZE;
	// The result can be ignored: unsent hello bytes stay pending, and a later Process with a
	// writable socket tries again and handles the failure.
	__SendStep();
}

void CNetworkStream::Process()
{
	if (m_hSocket == platform::INVALID_SOCKET_HANDLE)
		return;

	bool bReadable = false, bWritable = false;
	if (!platform::PollSocket(m_hSocket, 0, bReadable, bWritable))
		return;

	if (!m_isOnline)
	{
		if (bWritable)
		{
			// A refused or failed connect reports writable too: only SO_ERROR 0 means connected.
			if (platform::GetSocketError(m_hSocket) != 0)
			{
				__FailConnect();
				return;
			}
			m_isOnline = true;
			m_llHandshakeDeadline = platform::GetCalendarSeconds() + m_iHandshakeTimeout;
			__OnEstablished();
			// Reports the TCP connection only. Packets sent from this callback wait as plaintext
			// in the output until the channel is established.
			OnConnectSuccess();
		}
		else if (m_llConnectDeadline < platform::GetCalendarSeconds())
		{
			__FailConnect();
		}
		return;
	}

	if (bWritable && (m_iOutWrite > m_iOutSealed || m_iWirePending > 0))
	{
		if (!__SendStep())
		{
			__BreakFromRemote();
			return;
		}
	}

	// Before the channel is up, silence past the deadline or a close is a failed connect.
	const bool c_bHandshaking = !m_pkChannel || !m_pkChannel->IsEstablished();
	// Readable bytes win over the deadline, so a reply that has just arrived is still looked at.
	if (c_bHandshaking && !bReadable && m_llHandshakeDeadline != 0 && m_llHandshakeDeadline < platform::GetCalendarSeconds())
	{
		TraceError("CNetworkStream: the server accepted the connection but did not answer within %d s", m_iHandshakeTimeout);
		__FailConnect();
		return;
	}

	// Frames already buffered are opened even without new bytes: one that waited for input room
	// must not wait for the server to send again.
	if (bReadable || m_iRawFill > 0)
	{
		ProfileScope kZone("Net::Recv");
		const bool bOk = __RecvStep(bReadable);
		kZone.End();
		if (!bOk)
		{
			// Only a close or a socket error counts as a failed connect here; a reply that fails
			// its check takes the remote-disconnect path below.
			if (c_bHandshaking && m_bPeerClosed)
			{
				TraceError("CNetworkStream: the server closed the connection before it answered");
				__FailConnect();
				return;
			}
			__BreakFromRemote();
			return;
		}
	}

	ProfileScope kZone("Net::Dispatch");
	// Runs even when nothing new arrived, and during the handshake too, so packets left in the
	// input from an earlier step get their turn.
	const bool bOk = OnProcess();
	kZone.End();
	// A false return and BreakConnection both take effect only after OnProcess is back, so the
	// buffers are not reset while it reads them.
	if (!bOk || m_isBroken)
		__BreakFromRemote();
}

bool CNetworkStream::__SendStep()
{
	if (!m_pkChannel)
		return true;

	if (m_pkChannel->IsEstablished())
	{
		int iLen = m_iOutWrite - m_iOutSealed;
		// Seals as much as the wire buffer can take, trying one full frame less each time. With
		// frames of 16384, 40000 queued bytes are tried as 40000, 23616 and 7232; the part not
		// sealed waits for a later step.
		while (iLen > 0)
		{
			const int iFrames = (iLen + SECURE_MAX_PLAINTEXT - 1) / SECURE_MAX_PLAINTEXT;
			if (m_iWireCap - m_iWirePending >= iLen + iFrames * SECURE_FRAME_OVERHEAD)
			{
				m_iWirePending += m_pkChannel->Seal(m_pbOutBuf + m_iOutSealed, iLen, m_pbWireBuf + m_iWirePending, false);
				m_iOutSealed   += iLen;
				// Closes the gap so that m_iOutSealed can return to 0: with 60 of 100 bytes
				// sealed, the last 40 move to the front and the 60 bytes behind them are wiped.
				std::memmove(m_pbOutBuf, m_pbOutBuf + m_iOutSealed, size_t(m_iOutWrite - m_iOutSealed));
				m_iOutWrite -= m_iOutSealed;
				// Sealed plaintext (login packets among it) does not stay behind in the buffer.
				sodium_memzero(m_pbOutBuf + m_iOutWrite, size_t(m_iOutSealed));
				m_iOutSealed = 0;
				break;
			}
			iLen = iLen > SECURE_MAX_PLAINTEXT ? iLen - SECURE_MAX_PLAINTEXT : 0;
		}
	}

	if (m_iWirePending > 0)
	{
		const int iSent = platform::SendSocket(m_hSocket, m_pbWireBuf, m_iWirePending);
		if (iSent == platform::SOCKET_WOULD_BLOCK)
			return true;
		if (iSent < 0)
			return false;
		// After a partial send the rest moves to the front, so bytes leave in the order in which
		// they were sealed.
		std::memmove(m_pbWireBuf, m_pbWireBuf + iSent, size_t(m_iWirePending - iSent));
		m_iWirePending -= iSent;
	}
	return true;
}

bool CNetworkStream::__SendInternal()
{
	if (!m_isOnline || m_hSocket == platform::INVALID_SOCKET_HANDLE)
		return false;
	if (__SendStep())
		return true;
	// By the time the caller sees false, OnRemoteDisconnect has run and the stream is reset. The
	// false above, for a stream that is not connected, runs no callback.
	__BreakFromRemote();
	return false;
}

bool CNetworkStream::__AppendRecvBytes(const uint8_t* c_pbData, int iLen)
{
	if (iLen < 0 || !m_pbInBuf)
		return false;
	if (m_iInRead > 0)
	{
		std::memmove(m_pbInBuf, m_pbInBuf + m_iInRead, size_t(m_iInWrite - m_iInRead));
		m_iInWrite -= m_iInRead;
		m_iInRead   = 0;
	}
	// Measured after the move, so bytes already read do not count against the room.
	if (m_iInCap - m_iInWrite < iLen)
		return false;
	if (iLen > 0)
		std::memcpy(m_pbInBuf + m_iInWrite, c_pbData, size_t(iLen));
	m_iInWrite += iLen;
	return true;
}

bool CNetworkStream::__RecvStep(bool bReadable)
{
	if (m_iInRead > 0)
	{
		// Moves the unread bytes, so a pointer taken from GetRecvData before this step no longer
		// points at them.
		std::memmove(m_pbInBuf, m_pbInBuf + m_iInRead, size_t(m_iInWrite - m_iInRead));
		m_iInWrite -= m_iInRead;
		m_iInRead   = 0;
	}
	if (!m_pkChannel)
		return false;

	// A full raw buffer skips the read: asking for zero bytes may return 0, which below means that
	// the peer has closed.
	if (bReadable && m_iRawFill < m_iRawCap)
	{
		const int iRead = platform::RecvSocket(m_hSocket, m_pbRawBuf + m_iRawFill, m_iRawCap - m_iRawFill);
		if (iRead == 0 || iRead == platform::SOCKET_ERROR_RESULT)
		{
			m_bPeerClosed = true;
			return false;
		}
		if (iRead > 0)
			m_iRawFill += iRead;
	}

	int iConsumed = 0;
	if (m_pkChannel->GetState() == CSecureChannel::STATE_HELLO_SENT)
	{
		if (m_iRawFill < SECURE_REPLY_SIZE)
			return true;
		uint8_t abReply[SECURE_REPLY_SIZE];
		uint8_t abServerKey[SECURE_KEY_SIZE];
		std::memcpy(abReply, m_pbRawBuf, SECURE_REPLY_SIZE);
		GetServerPublicKey(abServerKey);
		const bool bOk = m_pkChannel->OnServerReply(abReply, abServerKey);
		sodium_memzero(abServerKey, sizeof(abServerKey));
		if (!bOk)
		{
			TraceError("CNetworkStream::__RecvStep - the server reply failed its signature check");
			return false;
		}
		// Bytes behind the reply are already frames; the loop below opens them in this same step.
		iConsumed = SECURE_REPLY_SIZE;
	}

	while (m_pkChannel->IsEstablished() && iConsumed < m_iRawFill)
	{
		int  iPlain   = 0;
		bool bControl = false;
		const int iFrame = m_pkChannel->Open(m_pbRawBuf + iConsumed, m_iRawFill - iConsumed, m_pbInBuf + m_iInWrite,
		                                     m_iInCap - m_iInWrite, iPlain, bControl);
		if (iFrame < 0)
		{
			TraceError("CNetworkStream::__RecvStep - bad frame from the server (length, epoch or authentication)");
			return false;
		}
		// The frame is incomplete or its plaintext does not fit the input yet; it stays in the raw
		// buffer for a later step.
		if (iFrame == 0)
			break;
		if (bControl)
		{
			// The plaintext lies in the free part of the input and m_iInWrite does not move past
			// it, so the next frame overwrites it. A handler must copy what it wants to keep.
			if (!OnControlFrame(m_pbInBuf + m_iInWrite, iPlain))
			{
				TraceError("CNetworkStream::__RecvStep - control frame refused");
				return false;
			}
		}
		else
		{
			m_iInWrite += iPlain;
		}
		iConsumed += iFrame;
	}

	if (iConsumed > 0)
	{
		std::memmove(m_pbRawBuf, m_pbRawBuf + iConsumed, size_t(m_iRawFill - iConsumed));
		m_iRawFill -= iConsumed;
	}
	return true;
}

bool CNetworkStream::Send(int iLen, const void* c_pvData)
{
	// One byte always stays free: with 90 of 100 used, 9 more are accepted and 10 are refused. A
	// refused packet leaves nothing behind.
	if (iLen < 0 || !m_pbOutBuf || m_iOutCap - m_iOutWrite < iLen + 1)
		return false;
	if (iLen > 0)
		std::memcpy(m_pbOutBuf + m_iOutWrite, c_pvData, size_t(iLen));
	m_iOutWrite += iLen;
	return true;
}

bool CNetworkStream::Peek(int iLen, void* pvDst) const
{
	if (iLen < 0 || m_iInWrite - m_iInRead < iLen)
		return false;
	if (iLen > 0)
		std::memcpy(pvDst, m_pbInBuf + m_iInRead, size_t(iLen));
	return true;
}

bool CNetworkStream::Recv(int iLen, void* pvDst)
{
	// A failed Peek leaves both the destination and the read position as they were, so the caller
	// can retry when more has arrived.
	if (!Peek(iLen, pvDst))
		return false;
	m_iInRead += iLen;
	return true;
}

bool CNetworkStream::RecvSkip(int iLen)
{
	if (iLen < 0 || m_iInWrite - m_iInRead < iLen)
		return false;
	m_iInRead += iLen;
	return true;
}

bool CNetworkStream::IsRecvable(int iLen) const
{
	return iLen >= 0 && m_iInWrite - m_iInRead >= iLen;
}

int CNetworkStream::GetRecvBufferSize() const
{
	return m_iInWrite - m_iInRead;
}

void CNetworkStream::ClearRecvBuffer()
{
	// Frames still sealed in the raw buffer are not dropped; a later receive step opens them.
	m_iInWrite = m_iInRead = 0;
}

bool CNetworkStream::GetTcpStatistics(uint32_t& rdwRttMs, uint64_t& rqwBytesSent, uint32_t& rdwBytesRetrans) const
{
	if (!m_isOnline || m_hSocket == platform::INVALID_SOCKET_HANDLE)
		return false;
	uint32_t dwRttUs = 0;
	uint64_t qwSent = 0, qwRetrans = 0;
	if (!platform::GetTcpInfo(m_hSocket, dwRttUs, qwSent, qwRetrans))
		return false;
	// Rounds microseconds to the nearest millisecond: 1499 gives 1 and 1500 gives 2. A measured
	// time that rounds to 0, such as 200, is raised to 1 so that it differs from no time at all.
	rdwRttMs = uint32_t((uint64_t(dwRttUs) + 500) / 1000);
	if (rdwRttMs == 0 && dwRttUs != 0)
		rdwRttMs = 1;
	rqwBytesSent    = qwSent;
	// Held at the 32-bit maximum instead of wrapping round to a small number.
	rdwBytesRetrans = qwRetrans > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(qwRetrans);
	return true;
}
