#pragma once
// A loopback test server for the client's network core: the server side of the secure channel
// and of packet writing, written apart from the client's own code so that a misreading on one
// side shows up as a failure. One client at a time; every call is non-blocking, and Pump moves
// bytes both ways once. Fault switches bend the handshake and the way bytes leave.
#include "platform/Socket.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct STestServerFaults
{
	bool bBadSignature        = false;	// one bit of the reply's signature flipped
	int  iReplyPieces         = 1;		// the 128-byte reply leaves in this many sends, one per Pump
	bool bJoinReplyWithFrames = false;	// the reply waits for the first frames and leaves with them
	int  iSegmentSize         = 0;		// when above 0, at most this many bytes per send
	int  iTrickleMs           = 0;		// when above 0, at least this many ms between sends
};

class CTestServer
{
public:
	CTestServer();
	~CTestServer();

	CTestServer(const CTestServer&)            = delete;
	CTestServer& operator=(const CTestServer&) = delete;

	// Listens on 127.0.0.1, or on the loopback address dwAddress (network order, 127.0.0.0/8)
	// when it is not 0; port 0 lets the system choose.
	bool     Start(uint16_t wPort = 0, uint32_t dwAddress = 0);
	void     Stop();
	uint16_t GetPort() const { return m_wPort; }

	// The long-term Ed25519 key comes from a 32-byte seed (tests make their own).
	void SetSigningSeed(const uint8_t (&c_rabSeed)[32]);
	void GetPublicKey(uint8_t (&rabOut)[32]) const;
	void SetExpectedBuild(uint32_t dwBuild) { m_dwBuild = dwBuild; }
	STestServerFaults& Faults() { return m_kFaults; }

	void Pump();					// accept, read, answer the hello, open frames, write

	bool IsClientConnected() const { return m_hClient != platform::INVALID_SOCKET_HANDLE; }
	bool IsEstablished() const     { return m_eState == STATE_ESTABLISHED; }
	bool HasFailed() const         { return m_eState == STATE_FAILED; }
	bool HasClientClosed() const   { return m_isClientClosed; }
	const std::string& GetError() const { return m_strError; }
	const uint8_t* GetHello() const { return m_abHello; }

	// Data the client sent, opened, in order; and the plaintext size of every frame.
	std::vector<uint8_t>&       Received()            { return m_kReceived; }
	const std::vector<int>&     GetReceivedFrames() const { return m_kFrameSizes; }

	// Sends plaintext as data frames of at most 16384 bytes (queued until the channel is up).
	void SendData(const void* c_pvData, size_t uSize);
	// One frame with chosen flags (control bit, epoch), sealed with the next nonce.
	void SendFrame(const void* c_pvData, size_t uSize, uint8_t byFlags);
	// A frame whose tag has one bit flipped (the nonce is used up as for a good frame).
	void SendTamperedFrame(const void* c_pvData, size_t uSize);
	void ReplayLastFrame();			// the last sealed frame's bytes once more
	void SendRaw(const void* c_pvData, size_t uSize);
	void CloseClient();				// the peer closing once what is queued now has left; later sends are dropped
	// Forgets the last client (closing it when still there) so that the next connection is served
	// as the first was: servers that take one short connection after another.
	void AcceptNext();

	size_t GetPendingWire() const { return m_kWire.size(); }

private:
	enum EState { STATE_IDLE, STATE_WAIT_HELLO, STATE_ESTABLISHED, STATE_FAILED };

	void __Fail(const char* c_szWhy);
	void __ReadClient();
	void __AnswerHello();
	void __FlushReplyIfReady();
	void __OpenFrames();
	void __SealInto(const uint8_t* c_pbData, size_t uSize, uint8_t byFlags, std::vector<uint8_t>& rkOut);
	void __WriteClient();
	void __DropClient();

	platform::TSocket    m_hListen = platform::INVALID_SOCKET_HANDLE;
	platform::TSocket    m_hClient = platform::INVALID_SOCKET_HANDLE;
	uint16_t             m_wPort   = 0;
	uint32_t             m_dwBuild = 0x4B340001u;
	STestServerFaults    m_kFaults;
	EState               m_eState  = STATE_IDLE;
	std::string          m_strError;
	bool                 m_isClientClosed = false;
	bool                 m_isCloseQueued  = false;
	size_t               m_uCloseMark     = 0;	// wire bytes still to leave before the close

	uint8_t              m_abSignPublic[32] = {};
	uint8_t              m_abSignSecret[64] = {};
	uint8_t              m_abHello[74]      = {};
	uint8_t              m_abReply[128]     = {};
	bool                 m_isReplyHeld      = false;
	uint8_t              m_abKeyC2S[32]     = {};
	uint8_t              m_abKeyS2C[32]     = {};
	uint64_t             m_qwSendCounter    = 0;
	uint64_t             m_qwRecvCounter    = 0;

	std::vector<uint8_t> m_kIn;				// raw bytes from the client
	std::vector<uint8_t> m_kWire;			// bytes waiting to leave
	std::deque<size_t>   m_kBreaks;			// wire offsets at which one send must stop
	std::vector<uint8_t> m_kQueuedPlain;	// data sent before the channel was up
	std::vector<uint8_t> m_kLastFrame;
	std::vector<uint8_t> m_kReceived;
	std::vector<int>     m_kFrameSizes;
	uint32_t             m_dwLastSendMs = 0;
};

// Packet writers of the server side (little-endian, header first).
std::vector<uint8_t> MakeStaticPacket(uint8_t byHeader, const std::vector<uint8_t>& c_rkBody);
std::vector<uint8_t> MakeDynamicPacket(uint8_t byHeader, const std::vector<uint8_t>& c_rkBody);	// total length after the header
