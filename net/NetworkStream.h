#pragma once
// The client's one transport: a non-blocking TCP connection polled once per frame and wrapped in
// the secure channel. Four buffers, allocated once: raw bytes from the socket, plain input for
// the packet layer, plain output from the packet senders, sealed bytes waiting for the socket.
// Derived streams append packets with Send, read them with Peek/Recv and react through the
// virtual operations. Main thread only; each Process does at most one recv and one send.
#include "platform/Socket.h"

#include <cstdint>
#include <memory>

class CSecureChannel;

class CNetworkStream
{
public:
	enum
	{
		CONNECT_TIMEOUT_SECONDS = 3,
		HANDSHAKE_TIMEOUT_SECONDS = 10,	// from the connect to the server's reply on the channel
		HELLO_FIXED_1           = 5,
		HELLO_FIXED_2           = 1,
		MIN_INPUT_CAPACITY      = 16384,
		MIN_RAW_CAPACITY        = 16531,	// the 128-byte reply plus one largest frame (16403)
		MAX_BUFFER_CAPACITY     = 64 * 1024 * 1024,	// larger asked sizes are held here
	};

	CNetworkStream();
	virtual ~CNetworkStream();

	CNetworkStream(const CNetworkStream&)            = delete;
	CNetworkStream& operator=(const CNetworkStream&) = delete;

	// Starts a connection; false (after OnConnectFailure) when it cannot even start. The
	// outcome is reported by a later Process: OnConnectSuccess or OnConnectFailure.
	bool Connect(const platform::SSocketAddress& c_rkAddress, int iTimeoutSeconds);
	bool Connect(const char* c_szHost, int iPort);	// numeric or resolved name, 3-second deadline
	void Process();									// the per-frame step
	void Disconnect();								// silent: no virtual operation is called
	void Close();

	bool Send(int iLen, const void* c_pvData);		// false when fewer than iLen + 1 bytes are free
	// Whether Send(iLen, ...) would append now: for records a sender checks in pieces.
	bool CanSend(int iLen) const { return iLen >= 0 && m_pbOutBuf && m_iOutCap - m_iOutWrite >= iLen + 1; }
	bool Peek(int iLen, void* pvDst) const;
	bool Recv(int iLen, void* pvDst);
	bool RecvSkip(int iLen);
	bool IsRecvable(int iLen) const;
	int  GetRecvBufferSize() const;					// unread plain bytes
	void ClearRecvBuffer();							// drops every unread plain byte
	bool IsOnline() const { return m_isOnline; }
	// A server that accepts but does not answer the channel's hello within this time, or closes
	// before it did, is a failed connect (OnConnectFailure, with a line): a login never hangs at
	// "connecting". Tests shorten it.
	void SetHandshakeTimeout(int iSeconds) { m_iHandshakeTimeout = iSeconds; }

	// The packet layer's view of the unread plain bytes (GetRecvBufferSize of them), and the
	// most the input buffer can ever hold.
	const uint8_t* GetRecvData() const { return m_pbInBuf + m_iInRead; }
	int            GetRecvBufferCapacity() const { return m_iInCap; }
	// The plain output not yet sealed (what the senders appended since the last send step).
	const uint8_t* GetSendData() const { return m_pbOutBuf + m_iOutSealed; }
	int            GetSendBufferSize() const { return m_iOutWrite - m_iOutSealed; }

	// Ends the connection through the remote-disconnect path at the end of this Process (the
	// packet layer calls it for input it cannot resynchronise on).
	void BreakConnection() { m_isBroken = true; }

	// Round trip in ms, total bytes sent and retransmitted; false when not connected or when
	// the socket cannot be asked.
	bool GetTcpStatistics(uint32_t& rdwRttMs, uint64_t& rqwBytesSent, uint32_t& rdwBytesRetrans) const;

protected:
	// Runs the send step now (seal what is queued, hand it to the socket) instead of at the next
	// Process, for packets that must leave at once; false when the connection broke.
	bool __SendInternal();
	// Appends plain bytes to the input as if they had arrived (fuzzing and table tests of the
	// derived streams' readers); false, nothing appended, when they do not fit.
	bool __AppendRecvBytes(const uint8_t* c_pbData, int iLen);
	void __AllocRecvBuffer(int iSize);
	void __AllocSendBuffer(int iSize);

	virtual void OnConnectSuccess();
	virtual void OnConnectFailure();
	virtual void OnRemoteDisconnect() {}
	virtual void OnDisconnect() {}
	virtual bool OnProcess() { return true; }
	// A control frame's plaintext (not part of the packet stream); false refuses it, which
	// breaks the connection. The default accepts and ignores it.
	virtual bool OnControlFrame(const uint8_t* c_pbData, int iLen);

private:
	void __OnEstablished();
	bool __SendStep();
	bool __RecvStep(bool bReadable);
	void __FailConnect();
	void __BreakFromRemote();

	int64_t                         m_llConnectDeadline = 0;
	int64_t                         m_llHandshakeDeadline = 0;
	int                             m_iHandshakeTimeout = HANDSHAKE_TIMEOUT_SECONDS;
	uint8_t*                        m_pbRawBuf          = nullptr;
	int                             m_iRawFill          = 0;
	int                             m_iRawCap           = 0;
	uint8_t*                        m_pbInBuf           = nullptr;
	int                             m_iInCap            = 0;
	int                             m_iInWrite          = 0;
	int                             m_iInRead           = 0;
	uint8_t*                        m_pbOutBuf          = nullptr;
	int                             m_iOutCap           = 0;
	int                             m_iOutWrite         = 0;
	int                             m_iOutSealed        = 0;
	uint8_t*                        m_pbWireBuf         = nullptr;
	int                             m_iWireCap          = 0;
	int                             m_iWirePending      = 0;
	bool                            m_isOnline          = false;
	bool                            m_isBroken          = false;
	bool                            m_bPeerClosed       = false;	// the last receive found the connection closed
	platform::TSocket               m_hSocket           = platform::INVALID_SOCKET_HANDLE;
	std::unique_ptr<CSecureChannel> m_pkChannel;
	platform::SSocketAddress        m_kPeerAddress;
};
