/*
 * Serves one client at a time over an encrypted, signed connection and can misbehave on request,
 * so that a client's handling of faults can be tested. Nothing happens between calls to Pump: it
 * accepts, reads into m_kIn, answers the hello, opens frames into m_kReceived and sends from
 * m_kWire. The Send methods only queue bytes for a later Pump. The handshake reply is held apart
 * until __FlushReplyIfReady puts it ahead of the queued data. After a failure or a client's
 * departure, AcceptNext clears the connection's state for another client.
 */
#include "tools/testserver/TestServer.h"

#include "base/ByteReader.h"
#include "platform/Time.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace
{
	enum
	{
		// The hello is 4 magic bytes, 2 version bytes, a 4-byte build, the client's 32-byte key at
		// offset 10 and 32 more bytes that enter only the transcript. The reply is a 32-byte key,
		// 32 random bytes and a 64-byte signature.
		HELLO_BYTES  = 74,
		REPLY_BYTES  = 128,
		TAG_BYTES    = 16,
		HEAD_BYTES   = 3,
		MAX_PLAIN    = 16384,
	};

	// Four zero bytes, then the counter. A counter value must not seal two different frames under
	// one key; each direction has its own key and counter.
	void Nonce(uint64_t qwCounter, uint8_t (&abOut)[12])
	{
		CByteWriter kNonce(abOut, sizeof(abOut));
		kNonce.WriteZeros(4);
		kNonce.WriteU64(qwCounter);
	}

	// Keyed BLAKE2b-256 of transcript || label.
	void Derive(const uint8_t* c_pbKey, const uint8_t* c_pbTranscript, const char* c_szLabel, uint8_t* pbOut)
	{
		// The label must be exactly 8 characters, as its terminator is not copied. Different
		// labels keep the two directions' keys apart.
		uint8_t abMsg[32 + 8];
		std::memcpy(abMsg, c_pbTranscript, 32);
		std::memcpy(abMsg + 32, c_szLabel, 8);
		crypto_generichash(pbOut, 32, abMsg, sizeof(abMsg), c_pbKey, 32);
	}
}

// Begins with a random signing key. A test that needs a known public key calls SetSigningSeed
// before the client's hello is answered, since the reply is signed at that moment.
CTestServer::CTestServer()
{
	if (sodium_init() < 0)
		m_strError = "libsodium cannot start";
	uint8_t abSeed[32];
	randombytes_buf(abSeed, sizeof(abSeed));
	SetSigningSeed(abSeed);
	sodium_memzero(abSeed, sizeof(abSeed));
}

CTestServer::~CTestServer()
{
	Stop();
	sodium_memzero(m_abSignSecret, sizeof(m_abSignSecret));
}

bool CTestServer::Start(uint16_t wPort, uint32_t dwAddress)
{
	Stop();
	m_hListen = dwAddress ? platform::ListenLoopbackAt(dwAddress, wPort) : platform::ListenLoopback(wPort);
	if (m_hListen == platform::INVALID_SOCKET_HANDLE)
		return false;
	// Read back from the socket, so that m_wPort is the port actually bound.
	m_wPort = platform::GetSocketPort(m_hListen);
	return m_wPort != 0;
}

void CTestServer::Stop()
{
	__DropClient();
	platform::CloseSocket(m_hListen);
	m_hListen = platform::INVALID_SOCKET_HANDLE;
}

void CTestServer::SetSigningSeed(const uint8_t (&c_rabSeed)[32])
{
	crypto_sign_seed_keypair(m_abSignPublic, m_abSignSecret, c_rabSeed);
}

void CTestServer::GetPublicKey(uint8_t (&rabOut)[32]) const
{
	std::memcpy(rabOut, m_abSignPublic, 32);
}

// Closes the socket and wipes the session keys but leaves m_eState to the caller. Pump accepts
// only in STATE_IDLE, so a client dropped in another state is not replaced until AcceptNext.
void CTestServer::__DropClient()
{
	platform::CloseSocket(m_hClient);
	m_hClient = platform::INVALID_SOCKET_HANDLE;
	sodium_memzero(m_abKeyC2S, sizeof(m_abKeyC2S));
	sodium_memzero(m_abKeyS2C, sizeof(m_abKeyS2C));
}

void CTestServer::__Fail(const char* c_szWhy)
{
	// Keeps the first reason; a later failure does not overwrite it.
	if (m_eState != STATE_FAILED)
		m_strError = c_szWhy;
	m_eState = STATE_FAILED;
	__DropClient();
}

void CTestServer::Pump()
{
	if (m_hClient == platform::INVALID_SOCKET_HANDLE && m_hListen != platform::INVALID_SOCKET_HANDLE && m_eState == STATE_IDLE)
	{
		m_hClient = platform::AcceptSocket(m_hListen);
		if (m_hClient != platform::INVALID_SOCKET_HANDLE)
		{
			m_eState = STATE_WAIT_HELLO;
			m_kIn.clear();
			m_qwSendCounter = m_qwRecvCounter = 0;
		}
	}
	if (m_hClient == platform::INVALID_SOCKET_HANDLE)
		return;

	// Reading may drop the client, hence the second check of the handle.
	__ReadClient();
	if (m_hClient == platform::INVALID_SOCKET_HANDLE)
		return;
	// A hello may arrive in pieces, so this waits for all 74 bytes. Frames that came along with it
	// are opened in the same pass.
	if (m_eState == STATE_WAIT_HELLO && m_kIn.size() >= HELLO_BYTES)
		__AnswerHello();
	if (m_eState == STATE_ESTABLISHED)
		__OpenFrames();
	__FlushReplyIfReady();
	__WriteClient();
}

void CTestServer::__ReadClient()
{
	uint8_t abBuf[65536];
	// At most 64 reads of 65536 bytes, which is 4 MiB a call. A result of 0 means the client
	// closed; a negative one other than the error value ends the reading until the next Pump.
	for (int iRound = 0; iRound < 64; ++iRound)	// bounded: a fast client cannot hold the server here
	{
		const int iRead = platform::RecvSocket(m_hClient, abBuf, sizeof(abBuf));
		if (iRead == 0)
		{
			// A client that leaves before its hello was a probe: the next connection is served.
			if (m_eState == STATE_WAIT_HELLO && m_kIn.empty())
			{
				__DropClient();
				m_eState = STATE_IDLE;
				return;
			}
			m_isClientClosed = true;
			__DropClient();
			return;
		}
		if (iRead < 0)
		{
			if (iRead == platform::SOCKET_ERROR_RESULT)
			{
				m_isClientClosed = true;
				__DropClient();
			}
			return;
		}
		m_kIn.insert(m_kIn.end(), abBuf, abBuf + iRead);
	}
}

void CTestServer::__AnswerHello()
{
	std::memcpy(m_abHello, m_kIn.data(), HELLO_BYTES);
	m_kIn.erase(m_kIn.begin(), m_kIn.begin() + HELLO_BYTES);
	uint32_t dwBuild = 0;
	CByteReader(m_abHello + 6, 4).ReadU32(&dwBuild);
	if (std::memcmp(m_abHello, "DHX1", 4) != 0 || m_abHello[4] != 5 || m_abHello[5] != 1 || dwBuild != m_dwBuild)
	{
		__Fail("bad hello");
		return;
	}

	uint8_t abEphPublic[32], abEphSecret[32];
	crypto_kx_keypair(abEphPublic, abEphSecret);
	std::memcpy(m_abReply, abEphPublic, 32);
	randombytes_buf(m_abReply + 32, 32);

	uint8_t abTranscript[32];
	// The transcript covers the hello and the reply's first 64 bytes. The signature cannot be part
	// of it, because it is made over the transcript.
	uint8_t abHashed[HELLO_BYTES + 64];
	std::memcpy(abHashed, m_abHello, HELLO_BYTES);
	std::memcpy(abHashed + HELLO_BYTES, m_abReply, 64);
	crypto_generichash(abTranscript, 32, abHashed, sizeof(abHashed), nullptr, 0);

	uint8_t abSigned[40];
	std::memcpy(abSigned, "DHX1-SIG", 8);
	std::memcpy(abSigned + 8, abTranscript, 32);
	crypto_sign_detached(m_abReply + 64, nullptr, abSigned, sizeof(abSigned), m_abSignSecret);
	if (m_kFaults.bBadSignature)
		m_abReply[64 + 10] ^= 0x04;

	uint8_t abRx[32], abTx[32];
	// Fails for a client key libsodium does not accept. The receive key serves client to server
	// traffic, the send key the other way, as the derivations below pair them.
	const bool bKx = crypto_kx_server_session_keys(abRx, abTx, abEphPublic, abEphSecret, m_abHello + 10) == 0;
	sodium_memzero(abEphSecret, sizeof(abEphSecret));
	if (!bKx)
	{
		__Fail("unusable client key");
		return;
	}
	Derive(abRx, abTranscript, "dhx1-c2s", m_abKeyC2S);
	Derive(abTx, abTranscript, "dhx1-s2c", m_abKeyS2C);
	sodium_memzero(abRx, sizeof(abRx));
	sodium_memzero(abTx, sizeof(abTx));
	m_eState = STATE_ESTABLISHED;
	m_isReplyHeld = true;
}

void CTestServer::__FlushReplyIfReady()
{
	if (!m_isReplyHeld || m_eState != STATE_ESTABLISHED)
		return;
	// With this fault set, the reply waits until SendData has queued something, so that both can
	// leave in one send.
	if (m_kFaults.bJoinReplyWithFrames && m_kQueuedPlain.empty())
		return;
	m_isReplyHeld = false;

	// The reply goes before anything that was queued in the meantime; its pieces are separate sends.
	for (size_t& ruBreak : m_kBreaks)
		ruBreak += REPLY_BYTES;
	// Breaks are offsets into m_kWire where a send must stop. Four pieces push 96, 64 and 32 to
	// the front, leaving 32 first; the reply's end gets no break, so frames may share its last
	// piece.
	const int iPieces = std::clamp(m_kFaults.iReplyPieces, 1, int(REPLY_BYTES));
	for (int i = iPieces - 1; i >= 1; --i)
		m_kBreaks.push_front(size_t(REPLY_BYTES * i / iPieces));
	// Inserted at the front because SendFrame or SendRaw may already have put bytes on the wire
	// queue.
	m_kWire.insert(m_kWire.begin(), m_abReply, m_abReply + REPLY_BYTES);

	// The queue is emptied and m_isReplyHeld cleared before this call, so SendData seals the bytes
	// instead of queuing them again.
	std::vector<uint8_t> kPlain;
	kPlain.swap(m_kQueuedPlain);
	if (!kPlain.empty())
		SendData(kPlain.data(), kPlain.size());
}

void CTestServer::__SealInto(const uint8_t* c_pbData, size_t uSize, uint8_t byFlags, std::vector<uint8_t>& rkOut)
{
	const size_t uStart = rkOut.size();
	rkOut.resize(uStart + HEAD_BYTES + uSize + TAG_BYTES);
	uint8_t* pbFrame = rkOut.data() + uStart;
	// The length counts the ciphertext and tag but not the 3 header bytes: 100 plain bytes give
	// length 116 and 119 bytes in total. The field has 16 bits, so uSize must not exceed 65519.
	const uint32_t dwLen = uint32_t(uSize + TAG_BYTES);
	CByteWriter kHead(pbFrame, HEAD_BYTES);
	kHead.WriteU16(uint16_t(dwLen));
	kHead.WriteU8(byFlags);
	uint8_t abNonce[12];
	Nonce(m_qwSendCounter++, abNonce);
	unsigned long long uOut = 0;
	// The header is authenticated along with the data, so it must be complete before this call.
	crypto_aead_chacha20poly1305_ietf_encrypt(pbFrame + HEAD_BYTES, &uOut, c_pbData, uSize, pbFrame, HEAD_BYTES, nullptr, abNonce,
	                                          m_abKeyS2C);
	m_kLastFrame.assign(pbFrame, pbFrame + HEAD_BYTES + uOut);
}

// Before the handshake is done, or while the reply is held, the plain bytes are stored, as sealing
// must wait. Afterwards they are split: 40000 bytes become frames of 16384, 16384 and 7232. An
// empty buffer sends no frame.
void CTestServer::SendData(const void* c_pvData, size_t uSize)
{
	const uint8_t* c_pb = static_cast<const uint8_t*>(c_pvData);
	if (m_eState != STATE_ESTABLISHED || m_isReplyHeld)
	{
		m_kQueuedPlain.insert(m_kQueuedPlain.end(), c_pb, c_pb + uSize);
		__FlushReplyIfReady();
		return;
	}
	while (uSize > 0)
	{
		const size_t uChunk = std::min<size_t>(uSize, MAX_PLAIN);
		__SealInto(c_pb, uChunk, 0, m_kWire);
		c_pb  += uChunk;
		uSize -= uChunk;
	}
}

// Seals one frame with the given flags and does not split it. Before the handshake the call is
// dropped, not queued.
void CTestServer::SendFrame(const void* c_pvData, size_t uSize, uint8_t byFlags)
{
	if (m_eState != STATE_ESTABLISHED)
		return;
	__SealInto(static_cast<const uint8_t*>(c_pvData), uSize, byFlags, m_kWire);
}

void CTestServer::SendTamperedFrame(const void* c_pvData, size_t uSize)
{
	if (m_eState != STATE_ESTABLISHED)
		return;
	// Sealing uses up a counter value as usual, and m_kLastFrame keeps the undamaged copy.
	__SealInto(static_cast<const uint8_t*>(c_pvData), uSize, 0, m_kWire);
	m_kWire.back() ^= 0x01;	// the last byte of the tag
}

void CTestServer::ReplayLastFrame()
{
	// The copy carries its old counter, so a client that expects the next one cannot authenticate
	// it.
	m_kWire.insert(m_kWire.end(), m_kLastFrame.begin(), m_kLastFrame.end());
}

void CTestServer::SendRaw(const void* c_pvData, size_t uSize)
{
	const uint8_t* c_pb = static_cast<const uint8_t*>(c_pvData);
	m_kWire.insert(m_kWire.end(), c_pb, c_pb + uSize);
}

void CTestServer::CloseClient()
{
	m_isCloseQueued = true;
	// Bytes queued up to now still go out before the socket closes.
	m_uCloseMark    = m_kWire.size();
}

void CTestServer::AcceptNext()
{
	if (m_hClient != platform::INVALID_SOCKET_HANDLE)
		__DropClient();
	m_eState         = STATE_IDLE;
	m_isClientClosed = false;
	m_isCloseQueued  = false;
	m_uCloseMark     = 0;
	m_isReplyHeld    = false;
	m_kIn.clear();
	m_kWire.clear();
	m_kBreaks.clear();
	m_kQueuedPlain.clear();
	m_kReceived.clear();
	m_kFrameSizes.clear();
}

void CTestServer::__OpenFrames()
{
	size_t uPos = 0;
	while (m_kIn.size() - uPos >= HEAD_BYTES)
	{
		const uint8_t* c_pb   = m_kIn.data() + uPos;
		uint16_t       wLen   = 0;
		CByteReader(c_pb, 2).ReadU16(&wLen);
		const uint32_t dwLen  = wLen;
		// The length must be 16 to 16400 and the low seven flag bits zero. This is checked before
		// waiting for the body, so a bad header fails at once.
		if (dwLen < TAG_BYTES || dwLen > MAX_PLAIN + TAG_BYTES || (c_pb[2] & 0x7F) != 0)
		{
			__Fail("bad frame header from the client");
			return;
		}
		if (m_kIn.size() - uPos < HEAD_BYTES + dwLen)
			break;
		uint8_t abNonce[12];
		Nonce(m_qwRecvCounter, abNonce);
		std::vector<uint8_t> kPlain(dwLen - TAG_BYTES);
		unsigned long long   uPlain = 0;
		if (crypto_aead_chacha20poly1305_ietf_decrypt(kPlain.data(), &uPlain, nullptr, c_pb + HEAD_BYTES, dwLen, c_pb, HEAD_BYTES,
		                                              abNonce, m_abKeyC2S) != 0)
		{
			__Fail("client frame failed authentication");
			return;
		}
		// Frames with flag 0x80 count here too, but their content is discarded; skipping the count
		// would break the next frame's nonce.
		++m_qwRecvCounter;
		if (!(c_pb[2] & 0x80))
		{
			m_kReceived.insert(m_kReceived.end(), kPlain.begin(), kPlain.begin() + long(uPlain));
			m_kFrameSizes.push_back(int(uPlain));
		}
		uPos += HEAD_BYTES + dwLen;
	}
	m_kIn.erase(m_kIn.begin(), m_kIn.begin() + long(uPos));
}

void CTestServer::__WriteClient()
{
	if (m_hClient == platform::INVALID_SOCKET_HANDLE)
		return;
	if (!m_kWire.empty())
	{
		const uint32_t dwNow = platform::TimeGetTime();
		// Unsigned subtraction keeps the interval right when the millisecond clock wraps.
		if (m_kFaults.iTrickleMs > 0 && dwNow - m_dwLastSendMs < uint32_t(m_kFaults.iTrickleMs))
			return;
		size_t uLimit = m_kWire.size();
		if (m_kFaults.iSegmentSize > 0)
			uLimit = std::min(uLimit, size_t(m_kFaults.iSegmentSize));
		if (!m_kBreaks.empty())
			uLimit = std::min(uLimit, m_kBreaks.front());
		if (m_isCloseQueued)
			uLimit = std::min(uLimit, m_uCloseMark);
		// One send a Pump, cut to the nearest of the segment size, the first break and the close
		// mark. What is not sent stays queued.
		const int iSent = platform::SendSocket(m_hClient, m_kWire.data(), int(std::min<size_t>(uLimit, 1 << 30)));
		if (iSent == platform::SOCKET_ERROR_RESULT)
		{
			m_isClientClosed = true;
			__DropClient();
			return;
		}
		if (iSent > 0)
		{
			m_dwLastSendMs = dwNow;
			m_kWire.erase(m_kWire.begin(), m_kWire.begin() + iSent);
			// The marks are offsets from the front of m_kWire, so they shrink by what left. The
			// min keeps them from wrapping below zero.
			m_uCloseMark -= std::min(m_uCloseMark, size_t(iSent));
			for (size_t& ruBreak : m_kBreaks)
				ruBreak -= std::min(ruBreak, size_t(iSent));
			while (!m_kBreaks.empty() && m_kBreaks.front() == 0)
				m_kBreaks.pop_front();
		}
	}
	if (m_isCloseQueued && m_uCloseMark == 0)
	{
		m_isCloseQueued = false;
		m_kWire.clear();	// what was queued after the close never leaves
		m_kBreaks.clear();
		__DropClient();
		m_eState = STATE_IDLE;
	}
}

std::vector<uint8_t> MakeStaticPacket(uint8_t byHeader, const std::vector<uint8_t>& c_rkBody)
{
	std::vector<uint8_t> kOut;
	kOut.reserve(c_rkBody.size() + 1);
	kOut.push_back(byHeader);
	kOut.insert(kOut.end(), c_rkBody.begin(), c_rkBody.end());
	return kOut;
}

std::vector<uint8_t> MakeDynamicPacket(uint8_t byHeader, const std::vector<uint8_t>& c_rkBody)
{
	// The size includes the header and the two size bytes: a body of 5 gives 8. It must fit 16
	// bits, so a body may have at most 65532 bytes.
	const size_t uTotal = c_rkBody.size() + 3;
	std::vector<uint8_t> kOut;
	kOut.reserve(uTotal);
	CByteWriter kWriter(kOut);
	kWriter.WriteU8(byHeader);
	kWriter.WriteU16(uint16_t(uTotal));
	kWriter.Write(c_rkBody.data(), c_rkBody.size());
	return kOut;
}
