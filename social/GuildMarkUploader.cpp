/*
 * Checks a picture file, connects to the mark server and sends the picture as one packet when
 * phase 2 is announced. Both connect methods reset the object, load the payload into m_abMark or
 * m_kSymbol, and set m_iWork, by which the phase handler later picks the packet. Process runs the
 * socket and then takes at most one message per call while m_iState is connected. __Initialize is
 * the shared way back to idle, used after a lost connection, a refused message or a sent symbol.
 */
#include "social/GuildMarkUploader.h"
#include "social/GuildMarkManager.h"

#include "base/ByteReader.h"
#include "base/CRC32.h"
#include "base/Debug.h"
#include "platform/File.h"

#include <cstring>

namespace
{
	enum : uint8_t
	{
		// Skipped as filler until phase 2; from then on a 0 is an unexpected header and resets the
		// uploader.
		HEADER_GC_EMPTY     = 0,
		HEADER_GC_PING      = 44,
		HEADER_GC_PHASE     = 253,
		HEADER_GC_HANDSHAKE = 255,

		HEADER_CG_MARK_LOGIN  = 100,
		HEADER_CG_MARK_UPLOAD = 102,
		HEADER_CG_SYMBOL_DATA = 112,
		HEADER_CG_PONG        = 254,
	};
	enum : uint32_t
	{
		PHASE_AUTH_DONE = 2,
		// Counts the header byte as well, since __RecvHandshake skips the message in one step.
		HANDSHAKE_SIZE  = 13,
		// 1 header byte, 2 bytes of total size and 4 bytes of guild id.
		SYMBOL_HEAD     = 7,
	};
}

CGuildMarkUploader::CGuildMarkUploader()
{
	__AllocRecvBuffer(RECV_BUFFER_SIZE);
	__AllocSendBuffer(SEND_BUFFER_SIZE);
}

CGuildMarkUploader::~CGuildMarkUploader() = default;

// Leaves the stream buffers, the connection and m_abMark alone. shrink_to_fit asks for the
// symbol's memory back, which clear alone would keep reserved.
void CGuildMarkUploader::__Initialize()
{
	m_iState     = STATE_IDLE;
	m_iWork      = WORK_MARK;
	m_dwLogin1   = 0;
	m_dwLogin2   = 0;
	m_dwGuildID  = 0;
	m_bSkipZeros = true;
	m_kSymbol.clear();
	m_kSymbol.shrink_to_fit();
	m_dwSymbolSize = 0;
	m_dwSymbolCRC  = 0;
}

bool CGuildMarkUploader::Connect(const platform::SSocketAddress& c_rkAddress, uint32_t dwLogin1, uint32_t dwLogin2, uint32_t dwGuildID,
                                 const char* c_szFileName, int* piError)
{
	__Initialize();
	__AllocRecvBuffer(RECV_BUFFER_SIZE);
	// Sized again for each attempt, because an earlier symbol upload asked for the larger send
	// buffer.
	__AllocSendBuffer(SEND_BUFFER_SIZE);
	if (!__Load(c_szFileName, piError))
		return false;
	if (!CNetworkStream::Connect(c_rkAddress, CONNECT_TIMEOUT_SECONDS))
	{
		*piError = ERROR_CONNECT;
		return false;
	}
	// Stored only once the connection has started, so a failed attempt leaves the guild and login
	// ids at 0.
	m_dwGuildID = dwGuildID;
	m_iWork     = WORK_MARK;
	m_dwLogin1  = dwLogin1;
	m_dwLogin2  = dwLogin2;
	*piError    = ERROR_NONE;
	return true;
}

bool CGuildMarkUploader::ConnectToSendSymbol(const platform::SSocketAddress& c_rkAddress, uint32_t dwLogin1, uint32_t dwLogin2,
                                             uint32_t dwGuildID, const char* c_szFileName, int* piError)
{
	// The reset has to come before __LoadSymbol, as it would wipe the symbol just loaded.
	__Initialize();
	__AllocRecvBuffer(RECV_BUFFER_SIZE);
	// Holds the largest symbol packet whole: 65528 file bytes and the 7-byte head make 65535.
	__AllocSendBuffer(SYMBOL_SEND_BUFFER_SIZE);
	if (!__LoadSymbol(c_szFileName, piError))
		return false;
	if (!CNetworkStream::Connect(c_rkAddress, CONNECT_TIMEOUT_SECONDS))
	{
		*piError = ERROR_CONNECT;
		return false;
	}
	m_dwGuildID    = dwGuildID;
	m_iWork        = WORK_SYMBOL;
	m_dwLogin1     = dwLogin1;
	m_dwLogin2     = dwLogin2;
	*piError       = ERROR_NONE;
	return true;
}

bool CGuildMarkUploader::__Load(const char* c_szFileName, int* piError)
{
	std::vector<uint32_t> kPixels;
	uint32_t dwWidth = 0, dwHeight = 0;
	// A picture refused for its size still has that size: it is a width or height error.
	const bool bLoaded = c_szFileName && LoadImageRGBA(c_szFileName, kPixels, dwWidth, dwHeight);
	// A width of 0 means that not even a header was read. A 600 x 600 picture also fails to load
	// but reports 600, so it goes on to the width error below.
	if (!bLoaded && dwWidth == 0)
	{
		*piError = ERROR_LOAD;
		return false;
	}
	if (dwWidth != GUILD_MARK_WIDTH)
	{
		*piError = ERROR_WIDTH;
		return false;
	}
	if (dwHeight != GUILD_MARK_HEIGHT || !bLoaded)
	{
		*piError = dwHeight != GUILD_MARK_HEIGHT ? ERROR_HEIGHT : ERROR_LOAD;
		return false;
	}
	// The checks above leave exactly 192 pixels, which fill the 768 bytes. The low byte goes
	// first: 0xFF102030 is stored as 30 20 10 FF.
	for (size_t i = 0; i < kPixels.size(); ++i)
	{
		m_abMark[i * 4 + 0] = uint8_t(kPixels[i]);
		m_abMark[i * 4 + 1] = uint8_t(kPixels[i] >> 8);
		m_abMark[i * 4 + 2] = uint8_t(kPixels[i] >> 16);
		m_abMark[i * 4 + 3] = uint8_t(kPixels[i] >> 24);
	}
	return true;
}

// The decoded pixels serve only to check the size; what gets sent is the file's own bytes, read a
// second time below.
bool CGuildMarkUploader::__LoadSymbol(const char* c_szFileName, int* piError)
{
	std::vector<uint32_t> kPixels;
	uint32_t dwWidth = 0, dwHeight = 0;
	// A picture refused for its size still has that size: it is a width or height error.
	const bool bLoaded = c_szFileName && LoadImageRGBA(c_szFileName, kPixels, dwWidth, dwHeight);
	if (!bLoaded && dwWidth == 0)
	{
		*piError = ERROR_LOAD;
		return false;
	}
	if (dwWidth != SYMBOL_WIDTH)
	{
		*piError = ERROR_WIDTH;
		return false;
	}
	if (dwHeight != SYMBOL_HEIGHT || !bLoaded)
	{
		*piError = dwHeight != SYMBOL_HEIGHT ? ERROR_HEIGHT : ERROR_LOAD;
		return false;
	}
	std::vector<uint8_t> kFile;
	if (!platform::ReadWholeFile(c_szFileName, kFile, SYMBOL_MAX_FILE_SIZE))
	{
		TraceError("CGuildMarkUploader: symbol %s cannot be read or is above %u bytes", c_szFileName, unsigned(SYMBOL_MAX_FILE_SIZE));
		*piError = ERROR_LOAD;
		return false;
	}
	m_dwSymbolSize = uint32_t(kFile.size());
	m_dwSymbolCRC  = GetCRC32(kFile.data(), kFile.size());
	m_kSymbol      = std::move(kFile);
	return true;
}

void CGuildMarkUploader::OnConnectSuccess()
{
	m_iState = STATE_CONNECTED;
}

void CGuildMarkUploader::OnConnectFailure()
{
	__Initialize();
}

void CGuildMarkUploader::OnRemoteDisconnect()
{
	__Initialize();
}

void CGuildMarkUploader::OnDisconnect()
{
	__Initialize();
}

void CGuildMarkUploader::Disconnect()
{
	__Initialize();
	CNetworkStream::Disconnect();
}

// A false from __ProcessPackets puts the state back to idle, so later calls still run the socket
// but take no more messages.
void CGuildMarkUploader::Process()
{
	CNetworkStream::Process();
	if (m_iState == STATE_CONNECTED && !__ProcessPackets())
		__Initialize();
}

void CGuildMarkUploader::ProcessBytes(const uint8_t* c_pbData, size_t uSize)
{
	m_iState = STATE_CONNECTED;
	ClearRecvBuffer();
	// Input beyond the 1024 bytes of the receive buffer is cut off.
	if (!__AppendRecvBytes(c_pbData, uSize > size_t(RECV_BUFFER_SIZE) ? int(RECV_BUFFER_SIZE) : int(uSize)))
		return;
	for (int i = 0; i < 4096 && m_iState == STATE_CONNECTED && GetRecvBufferSize() > 0; ++i)
	{
		const int iBefore = GetRecvBufferSize();
		if (!__ProcessPackets())
		{
			__Initialize();
			ClearRecvBuffer();
			return;
		}
		// Nothing was taken, so the rest is an incomplete message and another pass would find the
		// same bytes.
		if (GetRecvBufferSize() == iBefore)
			break;
	}
}

// The next message when it is whole: phase, handshake or ping. Anything else would stay in the
// input for good: a line, and the uploader resets (its input dropped).
bool CGuildMarkUploader::__ProcessPackets()
{
	uint8_t byHeader = 0;
	while (m_bSkipZeros && Peek(1, &byHeader) && byHeader == HEADER_GC_EMPTY)
		RecvSkip(1);
	// Read again, because skipping zeros may have emptied the input; that is no error, just
	// nothing to do yet.
	if (!Peek(1, &byHeader))
		return true;
	// A phase or handshake that has not fully arrived returns true and stays in the input for a
	// later call.
	switch (byHeader)
	{
	case HEADER_GC_PHASE:     return !IsRecvable(2) || __RecvPhasePacket();
	case HEADER_GC_HANDSHAKE: return !IsRecvable(HANDSHAKE_SIZE) || __RecvHandshake();
	case HEADER_GC_PING:      return __RecvPing();
	default:
		TraceError("CGuildMarkUploader: unexpected header %u from the mark server; resetting", unsigned(byHeader));
		ClearRecvBuffer();
		return false;
	}
}

// The handshake's content is not looked at; its arrival is the cue to send the 9-byte login, a
// header and the two login values.
bool CGuildMarkUploader::__RecvHandshake()
{
	RecvSkip(HANDSHAKE_SIZE);
	uint8_t     abLogin[9];
	CByteWriter kWriter(abLogin, sizeof(abLogin));
	kWriter.WriteU8(HEADER_CG_MARK_LOGIN);
	kWriter.WriteU32(m_dwLogin1);
	kWriter.WriteU32(m_dwLogin2);
	return Send(int(sizeof(abLogin)), abLogin);
}

bool CGuildMarkUploader::__RecvPing()
{
	RecvSkip(1);
	const uint8_t byPong = HEADER_CG_PONG;
	return Send(1, &byPong);
}

bool CGuildMarkUploader::__RecvPhasePacket()
{
	// The caller has made sure that both bytes are there. Phases other than 2 are consumed without
	// an answer.
	uint8_t abPhase[2];
	Recv(2, abPhase);
	if (abPhase[1] != PHASE_AUTH_DONE)
		return true;
	m_bSkipZeros = false;	// the channel is keyed already
	if (m_iWork == WORK_MARK)
		return __SendMarkPacket();
	if (m_iWork == WORK_SYMBOL)
		return __SendSymbolPacket();
	return true;
}

// The packet is 5 + 768 = 773 bytes, within the 1024-byte send buffer. The state stays connected
// afterwards, so pings are still answered.
bool CGuildMarkUploader::__SendMarkPacket()
{
	uint8_t     abPacket[5 + sizeof(m_abMark)];
	CByteWriter kWriter(abPacket, sizeof(abPacket));
	kWriter.WriteU8(HEADER_CG_MARK_UPLOAD);
	kWriter.WriteU32(m_dwGuildID);
	kWriter.Write(m_abMark, sizeof(m_abMark));
	return Send(int(sizeof(abPacket)), abPacket);
}

bool CGuildMarkUploader::__SendSymbolPacket()
{
	if (m_kSymbol.size() != m_dwSymbolSize || m_dwSymbolSize > SYMBOL_MAX_FILE_SIZE)
		return false;
	uint8_t     abHead[SYMBOL_HEAD];
	CByteWriter kWriter(abHead, sizeof(abHead));
	kWriter.WriteU8(HEADER_CG_SYMBOL_DATA);
	// The size field counts the head too: a 1000-byte file is announced as 1007. The check above
	// keeps the sum within 16 bits.
	kWriter.WriteU16(uint16_t(m_dwSymbolSize + SYMBOL_HEAD));
	kWriter.WriteU32(m_dwGuildID);
	std::vector<uint8_t> kPacket(abHead, abHead + SYMBOL_HEAD);
	kPacket.insert(kPacket.end(), m_kSymbol.begin(), m_kSymbol.end());
	if (!Send(int(kPacket.size()), kPacket.data()))
		return false;
	__SendInternal();
	// Unlike after a mark, the uploader goes idle here and drops the symbol, so the reset must
	// follow the send.
	__Initialize();
	return true;
}
