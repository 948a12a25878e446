/*
 * Drives the account login as a small state machine over the network stream. Process moves the
 * socket, runs the chain of the current state once and then checks the login deadline; the chain's
 * steps consume fixed-size packets, change m_iState and report to the script handler. __ClearState
 * is the common way back to idle, where the chain reads nothing and no deadline runs. The login
 * texts must be set before phase 10 arrives, because building the login packet wipes the password
 * and the third text.
 */
#include "net/AccountConnector.h"
#include "net/AbstractGameStream.h"
#include "net/PacketHeaders.h"
#include "net/PacketText.h"

#include "base/ByteReader.h"
#include "base/Debug.h"
#include "base/Timer.h"
#include "platform/Time.h"

#include <sodium.h>

#include <cstring>

namespace
{
	enum
	{
		// Header byte, u32 id, u32 time and i32 delta: 1 + 4 + 4 + 4.
		HANDSHAKE_SIZE                = 13,
		ID_FIELD                      = 31,
		PASSWORD_FIELD                = 17,
		THIRD_FIELD                   = 7,
		OPAQUE_LOGIN_BYTES            = 367,
	};

	uint8_t s_abLoginRandom[16] = {};
}

const uint8_t* GetLoginRandomValue()
{
	return s_abLoginRandom;
}

void RenewLoginRandomValue()
{
	// sodium_init gives 0 the first time and 1 when the library is already initialised, so this
	// may run before every connection.
	if (sodium_init() >= 0)
		randombytes_buf(s_abLoginRandom, sizeof(s_abLoginRandom));
}

CAccountConnector::CAccountConnector()
{
	__AllocRecvBuffer(RECV_BUFFER_SIZE);
	__AllocSendBuffer(SEND_BUFFER_SIZE);
}

CAccountConnector::~CAccountConnector()
{
	ClearLoginSecrets();
}

void CAccountConnector::SetLoginInfo(const char* c_szID, const char* c_szPassword, const char* c_szThird)
{
	// Wiped before the assignments, which could otherwise release or shorten the old strings with
	// their characters still in memory.
	ClearLoginSecrets();
	m_strID       = c_szID ? c_szID : "";
	m_strPassword = c_szPassword ? c_szPassword : "";
	m_strThird    = c_szThird ? c_szThird : "";
}

void CAccountConnector::ClearLoginSecrets()
{
	WipeText(m_strPassword);
	WipeText(m_strThird);
}

// Resets only what belongs to one connection. The login texts, the game address, the handler and
// the timeout length stay, so a later step can still use them.
void CAccountConnector::__ClearState()
{
	m_iState          = STATE_IDLE;
	m_iChallenge      = 0;
	m_llLoginDeadline = 0;
	m_bAnswered       = false;
}

void CAccountConnector::__ArmLoginDeadline()
{
	m_llLoginDeadline = platform::GetCalendarSeconds() + m_iLoginTimeout;
}

// True when the deadline passed: the connection is closed and the handler told.
bool CAccountConnector::__CheckLoginDeadline()
{
	// The deadline second itself still counts as in time: armed at 100 with 15 s it is 115, and
	// the first failing second is 116. Zero means switched off, as while a challenge waits for the
	// player.
	if (m_iState == STATE_IDLE || m_llLoginDeadline == 0 || m_llLoginDeadline >= platform::GetCalendarSeconds())
		return false;
	TraceError("CAccountConnector: the account server did not answer the login within %d s; closing", m_iLoginTimeout);
	// Cleared before the handler is told, so the deadline cannot fire twice and nothing here
	// resets a connection the handler may start.
	__ClearState();
	Close();
	if (m_kHandler)
		PyCallMethod(m_kHandler.Get(), "OnConnectFailure", K4Py_BuildValue("()"));
	return true;
}

void CAccountConnector::PrepareConnect(const char* c_szGameAddress, int iGamePort)
{
	RenewLoginRandomValue();
	m_strGameAddress = c_szGameAddress ? c_szGameAddress : "";
	m_iGamePort      = iGamePort;
	__ClearState();
}

bool CAccountConnector::Connect(const char* c_szGameAddress, int iGamePort, const char* c_szAccountAddress, int iAccountPort)
{
	// Must come before the stream's Connect: it clears the state, which would undo the
	// STATE_HANDSHAKE and the deadline set by OnConnectSuccess.
	PrepareConnect(c_szGameAddress, iGamePort);
	return CNetworkStream::Connect(c_szAccountAddress, iAccountPort);
}

void CAccountConnector::Process()
{
	CNetworkStream::Process();
	// False means a step could not read or send its packet. The link is then closed without a
	// handler call from here; steps that want the script to know call it themselves.
	if (!__ProcessState())
	{
		__ClearState();
		Close();
		return;
	}
	// Checked after the chain, so an answer that is already in the buffer wins over a deadline
	// that ran out in the same frame.
	__CheckLoginDeadline();
}

void CAccountConnector::ProcessStateBytes(int iState, const uint8_t* c_pbData, size_t uSize)
{
	m_iState = iState;
	// The size is capped at the buffer size before the cast, so a huge size_t cannot turn into a
	// negative int.
	if (!__AppendRecvBytes(c_pbData, uSize > size_t(RECV_BUFFER_SIZE) ? int(RECV_BUFFER_SIZE) : int(uSize)))
		return;
	for (int i = 0; i < 4096 && m_iState != STATE_IDLE && GetRecvBufferSize() > 0; ++i)
	{
		const int iBefore = GetRecvBufferSize();
		if (!__ProcessState())
		{
			__ClearState();
			ClearRecvBuffer();
		}
		// A pass that consumed nothing is waiting for more bytes and would repeat itself without
		// end.
		if (GetRecvBufferSize() == iBefore)
			break;
	}
}

// Runs each step of the state once, in this order, so several packets can go in one pass if they
// arrive in chain order. A phase packet may change m_iState in the middle; the rest of the old
// case still runs, and the new state's own steps begin with the next pass.
bool CAccountConnector::__ProcessState()
{
	switch (m_iState)
	{
	case STATE_HANDSHAKE:
		if (!__TryRecvHeader(HEADER_GC_EMPTY, 1, &CAccountConnector::__AuthState_RecvEmpty))
			return false;
		if (!__TryRecvHeader(HEADER_GC_PHASE, 2, &CAccountConnector::__HandshakeState_RecvPhase))
			return false;
		if (!__TryRecvHeader(HEADER_GC_HANDSHAKE, HANDSHAKE_SIZE, &CAccountConnector::__HandshakeState_RecvHandshake))
			return false;
		if (!__TryRecvHeader(HEADER_GC_PING, 1, &CAccountConnector::__HandshakeState_RecvPing))
			return false;
		break;

	case STATE_AUTH:
		if (!__TryRecvHeader(HEADER_GC_EMPTY, 1, &CAccountConnector::__AuthState_RecvEmpty))
			return true;
		if (!__TryRecvHeader(HEADER_GC_PHASE, 2, &CAccountConnector::__HandshakeState_RecvPhase))
			return false;
		if (!__TryRecvHeader(HEADER_GC_PING, 1, &CAccountConnector::__HandshakeState_RecvPing))
			return false;
		if (!__TryRecvHeader(HEADER_GC_AUTH_SUCCESS, 6, &CAccountConnector::__AuthState_RecvAuthSuccess))
			return true;
		if (!__TryRecvHeader(HEADER_GC_LOGIN_FAILURE, 14, &CAccountConnector::__AuthState_RecvFailure))
			return true;
		if (!__TryRecvHeader(HEADER_GC_CHINA_MATRIX_CARD, 9, &CAccountConnector::__AuthState_RecvChinaMatrixCard))
			return true;
		if (!__TryRecvHeader(HEADER_GC_RUNUP_MATRIX_QUIZ, 10, &CAccountConnector::__AuthState_RecvRunupMatrixQuiz))
			return true;
		if (!__TryRecvHeader(HEADER_GC_NEWCIBN_PASSPOD_REQ, 1, &CAccountConnector::__AuthState_RecvNEWQOTZPasspodRequest))
			return true;
		if (!__TryRecvHeader(HEADER_GC_HANDSHAKE, HANDSHAKE_SIZE, &CAccountConnector::__HandshakeState_RecvHandshake))
			return false;
		break;

	default:
		return true;
	}
	return __RefuseUnknownHeader();
}

bool CAccountConnector::__TryRecvHeader(uint8_t byHeader, int iSize, THandler pfnHandler)
{
	uint8_t byNext = 0;
	// True also stands for "nothing to do": another header, a packet not yet complete, or an idle
	// state. The idle test is needed because an earlier step of the same pass may have ended the
	// login. Peek leaves the byte in place, so a handshake with 5 of its 13 bytes waits untouched
	// for the rest.
	if (m_iState == STATE_IDLE || !Peek(1, &byNext) || byNext != byHeader || !IsRecvable(iSize))
		return true;
	return (this->*pfnHandler)();
}

// After the chain: a next byte that no step of this state names would block the connection
// for good, so it ends it instead.
bool CAccountConnector::__RefuseUnknownHeader()
{
	uint8_t byNext = 0;
	if (m_iState == STATE_IDLE || !Peek(1, &byNext))
		return true;
	// These lists must name the same headers as the steps in __ProcessState. A known header can
	// still be next after the chain, because its packet is incomplete or its step already ran; if
	// it were not listed here, the connection would end.
	static const uint8_t c_abyHandshake[] = {HEADER_GC_EMPTY, HEADER_GC_PHASE, HEADER_GC_HANDSHAKE, HEADER_GC_PING};
	static const uint8_t c_abyAuth[]      = {HEADER_GC_EMPTY, HEADER_GC_PHASE, HEADER_GC_PING, HEADER_GC_AUTH_SUCCESS,
		HEADER_GC_LOGIN_FAILURE, HEADER_GC_CHINA_MATRIX_CARD, HEADER_GC_RUNUP_MATRIX_QUIZ, HEADER_GC_NEWCIBN_PASSPOD_REQ,
		HEADER_GC_HANDSHAKE};
	// Chosen by the state after the chain: when a phase packet has just switched to STATE_AUTH, a
	// login result right behind it is accepted as known and handled in the next pass.
	const uint8_t* c_pbyBegin = m_iState == STATE_AUTH ? c_abyAuth : c_abyHandshake;
	const size_t   uCount     = m_iState == STATE_AUTH ? sizeof(c_abyAuth) : sizeof(c_abyHandshake);
	for (size_t i = 0; i < uCount; ++i)
		if (c_pbyBegin[i] == byNext)
			return true;

	TraceError("CAccountConnector::__ProcessState - header %d is not expected in state %d; closing", byNext, m_iState);
	__ClearState();
	Close();
	if (m_kHandler)
		PyCallMethod(m_kHandler.Get(), "OnConnectFailure", K4Py_BuildValue("()"));
	// True, since the closing and the report are already done and Process need not close again.
	return true;
}

bool CAccountConnector::__AuthState_RecvEmpty()
{
	return RecvSkip(1);
}

// Phase 1 returns to the handshake chain, PHASE_AUTH builds and sends the login packet, and
// another phase is consumed without effect.
bool CAccountConnector::__HandshakeState_RecvPhase()
{
	uint8_t abyPacket[2];
	if (!Recv(2, abyPacket))
		return false;
	if (abyPacket[1] == 1)
	{
		m_iState = STATE_HANDSHAKE;
		return true;
	}
	if (abyPacket[1] != PHASE_AUTH)
		return true;

	// The fields fill the packet exactly: 1 + 31 + 17 + 16 + 256 + 367 + 7 = 695. A changed field
	// size must change LOGIN_PACKET_SIZE too.
	uint8_t     abyLogin[LOGIN_PACKET_SIZE];
	CByteWriter kWriter(abyLogin, sizeof(abyLogin));
	kWriter.WriteU8(HEADER_CG_LOGIN3);
	WritePacketText(kWriter, m_strID, ID_FIELD);
	WritePacketText(kWriter, m_strPassword, PASSWORD_FIELD);
	kWriter.Write(GetLoginRandomValue(), 16);
	kWriter.WriteZeros(256);
	kWriter.WriteZeros(OPAQUE_LOGIN_BYTES);	// no server defines these bytes yet
	WritePacketText(kWriter, m_strThird, THIRD_FIELD);

	// Only after the texts are in the packet, and whether or not the send succeeds. Another login
	// therefore needs SetLoginInfo first.
	ClearLoginSecrets();
	if (IAbstractGameStream::IsInstance())
		IAbstractGameStream::Instance().ClearLoginSecrets();

	const bool bSent = kWriter.IsOk() && Send(int(sizeof(abyLogin)), abyLogin);
	// The packet on the stack still holds the password. sodium_memzero is not optimised away as a
	// plain memset could be, and it runs before the result is tested so that both paths are
	// covered.
	sodium_memzero(abyLogin, sizeof(abyLogin));
	if (!bSent)
	{
		Tracen(" CAccountConnector::__AuthState_RecvPhase - SendLogin3 Error");
		return false;
	}
	m_iState = STATE_AUTH;
	return true;
}

bool CAccountConnector::__HandshakeState_RecvHandshake()
{
	uint8_t abyRecord[HANDSHAKE_SIZE];
	if (!Recv(HANDSHAKE_SIZE, abyRecord))
		return false;
	CByteReader kReader(abyRecord, sizeof(abyRecord));
	uint8_t  byHeader = 0;
	uint32_t dwID = 0, dwTime = 0;
	int32_t  iDelta = 0;
	kReader.ReadU8(&byHeader);
	kReader.ReadU32(&dwID);
	kReader.ReadU32(&dwTime);
	kReader.ReadI32(&iDelta);
	Tracenf("HANDSHAKE RECV %u %d", dwTime, iDelta);
	// With time 1000 and delta 20 the server time becomes 1020 and the reply carries 1040 with
	// delta 0. The unsigned sums also work for a negative delta: -20 gives 980 and 960.
	SetServerTime(dwTime + uint32_t(iDelta));
	dwTime += 2u * uint32_t(iDelta);
	Tracenf("HANDSHAKE SEND %u", dwTime);

	// The reply is written over the received record, so every field must have been read out before
	// this.
	CByteWriter kWriter(abyRecord, sizeof(abyRecord));
	kWriter.WriteU8(HEADER_GC_HANDSHAKE);
	kWriter.WriteU32(dwID);
	kWriter.WriteU32(dwTime);
	kWriter.WriteI32(0);
	if (!Send(HANDSHAKE_SIZE, abyRecord))
	{
		Tracen(" CAccountConnector::__AuthState_RecvHandshake - SendHandshake Error");
		return false;
	}
	return true;
}

bool CAccountConnector::__HandshakeState_RecvPing()
{
	RecvSkip(1);
	const uint8_t byPong = HEADER_CG_PONG;
	Send(1, &byPong);
	return true;
}

bool CAccountConnector::__AuthState_RecvAuthSuccess()
{
	uint8_t abyPacket[6];
	if (!Recv(6, abyPacket))
		return false;
	CByteReader kReader(abyPacket + 1, 5);
	uint32_t dwLoginKey = 0;
	uint8_t  byResult   = 0;
	kReader.ReadU32(&dwLoginKey);
	kReader.ReadU8(&byResult);

	// A nonzero result grants the key. The key is handed over before the game connection starts,
	// so that it is there when that connection needs it.
	if (byResult)
	{
		if (IAbstractGameStream::IsInstance())
		{
			IAbstractGameStream::Instance().SetLoginKey(dwLoginKey);
			IAbstractGameStream::Instance().ConnectToGameServer(m_strGameAddress.c_str(), m_iGamePort);
		}
	}
	else if (m_kHandler)
	{
		PyCallMethod(m_kHandler.Get(), "OnLoginFailure", K4Py_BuildValue("(s)", "BESAMEKEY"));
	}
	Close();
	__ClearState();
	return true;
}

// Reads a 9-byte status text and a u32 after the header. The connection is left open here;
// m_bAnswered makes OnRemoteDisconnect stay silent when the server closes it.
bool CAccountConnector::__AuthState_RecvFailure()
{
	uint8_t abyPacket[14];
	if (!Recv(14, abyPacket))
		return false;
	CByteReader kReader(abyPacket + 1, 13);
	std::string strStatus;
	uint32_t    dwValue = 0;
	ReadPacketText(kReader, 9, &strStatus);
	kReader.ReadU32(&dwValue);
	m_bAnswered = true;	// the server's close after its refusal is no failed connect
	if (m_kHandler)
		PyCallMethod(m_kHandler.Get(), "OnLoginFailure", K4Py_BuildValue("(si)", strStatus.c_str(), int(dwValue)));
	return true;
}

// Hands the card's two 4-byte values to the script as eight numbers: bytes 04 03 02 01 of the
// first value arrive there as 1, 2, 3, 4.
bool CAccountConnector::__AuthState_RecvChinaMatrixCard()
{
	uint8_t abyPacket[9];
	if (!Recv(9, abyPacket))
		return false;
	m_llLoginDeadline = 0;	// the player answers at his own pace
	if (m_kHandler)
	{
		// The bytes of each value from the highest to the lowest.
		PyCallMethod(m_kHandler.Get(), "OnMatrixCard",
		             K4Py_BuildValue("(iiiiiiii)", abyPacket[4], abyPacket[3], abyPacket[2], abyPacket[1], abyPacket[8],
		                             abyPacket[7], abyPacket[6], abyPacket[5]));
	}
	return true;
}

bool CAccountConnector::__AuthState_RecvRunupMatrixQuiz()
{
	uint8_t abyPacket[10];
	if (!Recv(10, abyPacket))
		return false;
	m_llLoginDeadline = 0;
	CByteReader kReader(abyPacket + 1, 9);
	std::string strQuiz;
	ReadPacketText(kReader, 9, &strQuiz);
	if (m_kHandler)
		PyCallMethod(m_kHandler.Get(), "BINARY_OnRunupMatrixQuiz", K4Py_BuildValue("(s)", strQuiz.c_str()));
	return true;
}

bool CAccountConnector::__AuthState_RecvNEWQOTZPasspodRequest()
{
	if (!RecvSkip(1))
		return false;
	m_llLoginDeadline = 0;
	if (m_kHandler)
		PyCallMethod(m_kHandler.Get(), "BINARY_OnNEWQOTZPasspodRequest", K4Py_BuildValue("()"));
	return true;
}

// Sends the header and a text field of fixed size, so a 9-byte field makes 10 bytes whatever the
// answer's length; null counts as empty. uField may be 15 at most, because the buffer holds 16
// bytes with the header.
bool CAccountConnector::__SendAnswer(uint8_t byHeader, const char* c_szAnswer, size_t uField)
{
	uint8_t     abyPacket[16];
	CByteWriter kWriter(abyPacket, 1 + uField);
	kWriter.WriteU8(byHeader);
	WritePacketText(kWriter, c_szAnswer ? c_szAnswer : "", uField);
	const bool bSent = Send(int(1 + uField), abyPacket);
	sodium_memzero(abyPacket, sizeof(abyPacket));
	if (bSent && m_iState != STATE_IDLE)
		__ArmLoginDeadline();	// the server answers the answer in time again
	return bSent;
}

bool CAccountConnector::SendChinaMatrixCardPacket(const char* c_szAnswer)
{
	if (!__SendAnswer(HEADER_CG_CHINA_MATRIX_CARD, c_szAnswer, 9))
	{
		Tracen("SendLogin Error");
		return false;
	}
	// From now until the state is cleared, a close by the server is reported as OnExit instead of
	// a failed connect.
	m_iChallenge = 1;
	return true;
}

bool CAccountConnector::SendRunupMatrixCardPacket(const char* c_szAnswer)
{
	if (!__SendAnswer(HEADER_CG_RUNUP_MATRIX_ANSWER, c_szAnswer, 5))
	{
		TraceError("SendRunupMatrixCardPacketError");
		return false;
	}
	return true;
}

bool CAccountConnector::SendNEWQOTZPasspodAnswerPacket(const char* c_szAnswer)
{
	if (!__SendAnswer(HEADER_CG_NEWCIBN_PASSPOD, c_szAnswer, 9))
	{
		TraceError("SendNEWQOTZPasspodAnswerPacket");
		return false;
	}
	return true;
}

void CAccountConnector::OnConnectSuccess()
{
	m_iState = STATE_HANDSHAKE;
	// Neither the handshake nor the sent login renews this deadline, so the one span covers
	// everything up to the server's answer or challenge.
	__ArmLoginDeadline();
}

void CAccountConnector::OnConnectFailure()
{
	if (m_kHandler)
		PyCallMethod(m_kHandler.Get(), "OnConnectFailure", K4Py_BuildValue("()"));
	__ClearState();
}

void CAccountConnector::OnRemoteDisconnect()
{
	if (m_iChallenge && m_kHandler)
	{
		// The state goes too: the answer's deadline must not report the closed link again.
		__ClearState();
		PyCallMethod(m_kHandler.Get(), "OnExit", K4Py_BuildValue("()"));
		return;
	}
	// A link that breaks while the login still waits for its answer (a reply that failed its
	// signature, a bad frame, the server gone) is a failed connect: the login screen hears of
	// it instead of waiting forever.
	const bool c_bWaiting = m_iState != STATE_IDLE && !m_bAnswered;
	// The waiting test is taken before this call, which resets both m_iState and m_bAnswered.
	__ClearState();
	if (c_bWaiting)
	{
		TraceError("CAccountConnector: the connection to the account server ended before the login was answered");
		if (m_kHandler)
			PyCallMethod(m_kHandler.Get(), "OnConnectFailure", K4Py_BuildValue("()"));
	}
}

// Tells the handler nothing; it only stops the deadline and forgets an answered challenge.
void CAccountConnector::OnDisconnect()
{
	__ClearState();
}
