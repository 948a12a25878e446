/*
 * Plays the server side of one login as a chain of steps: each Pump moves the channel's bytes
 * once, then handles at most one client packet for the step in m_iStep. __Take cuts that packet
 * from the byte stream, and its transcript line is written before the check, so a wrong packet
 * still shows there. A match sends the next answers and usually moves the step on; a mismatch sets
 * the error, after which Pump handles no more steps.
 */
#include "tools/testserver/TransferServer.h"
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/GameWorldPackets.h"
#include "tools/testserver/ItemPackets.h"

namespace
{
	// The transfer's own handshake: id 3, time 3000 and a delta of 10 (the client answers 3020).
	enum : uint32_t { TRANSFER_HANDSHAKE_ID = 3, TRANSFER_HANDSHAKE_TIME = 3000 };
	enum : int32_t  { TRANSFER_HANDSHAKE_DELTA = 10 };
	enum : uint32_t { TRANSFER_MAIN_VID = 777, LOOPBACK_ADDRESS = 0x0100007Fu };
}

bool CTransferServer::Start(const uint8_t (&c_rabSeed)[32])
{
	m_kServer.SetSigningSeed(c_rabSeed);
	return m_kServer.Start(0);
}

// Needed before the login packet arrives; c_rkRandom must equal everything from byte 82 to that
// packet's end, length included.
void CTransferServer::SetLogin(const std::string& c_rstrLoginID, uint32_t dwLoginKey, const std::vector<uint8_t>& c_rkRandom)
{
	m_strLoginID = c_rstrLoginID;
	m_dwLoginKey = dwLoginKey;
	m_kRandom    = c_rkRandom;
}

bool CTransferServer::__Take(std::vector<uint8_t>& rkPacket)
{
	// Received bytes gather in m_kIn because a packet may arrive in pieces or together with the
	// next; what follows the first packet waits for a later call.
	m_kIn.insert(m_kIn.end(), m_kServer.Received().begin(), m_kServer.Received().end());
	m_kServer.Received().clear();
	if (m_kIn.empty())
		return false;
	const size_t c_uSize = fake::ClientPacketSize(m_kIn[0], false);
	if (c_uSize == 0)
	{
		__Fail("unknown client header " + std::to_string(m_kIn[0]));
		return false;
	}
	if (m_kIn.size() < c_uSize)
		return false;
	rkPacket.assign(m_kIn.begin(), m_kIn.begin() + std::ptrdiff_t(c_uSize));
	m_kIn.erase(m_kIn.begin(), m_kIn.begin() + std::ptrdiff_t(c_uSize));
	return true;
}

void CTransferServer::__Record(std::vector<std::string>& rkTranscript, const std::vector<uint8_t>& c_rkPacket, size_t uMaskFrom, size_t uMaskSize)
{
	std::string strHex = fake::Hex(c_rkPacket);
	// Two hex digits stand for one byte, so offset 82 with size 16 overwrites characters 164 to
	// 195; a short packet ends the loop early.
	for (size_t i = uMaskFrom; i < uMaskFrom + uMaskSize && 2 * i + 1 < strHex.size(); ++i)
		strHex.replace(2 * i, 2, "rr");
	rkTranscript.push_back(m_strSide + " " + std::to_string(c_rkPacket[0]) + " " + strHex);
}

void CTransferServer::Pump(std::vector<std::string>& rkTranscript)
{
	m_kServer.Pump();
	if (HasFailed())
		return;
	auto Send = [this](const std::vector<uint8_t>& c_rk) { m_kServer.SendData(c_rk.data(), c_rk.size()); };
	std::vector<uint8_t> k;
	switch (m_iStep)
	{
	case STEP_WAIT:
		if (!m_kServer.IsEstablished())
			return;
		Send(fake::Phase(1));
		Send(fake::Handshake(255, TRANSFER_HANDSHAKE_ID, TRANSFER_HANDSHAKE_TIME, TRANSFER_HANDSHAKE_DELTA));
		m_iStep = STEP_HANDSHAKE;
		return;
	case STEP_HANDSHAKE:
		if (!__Take(k))
			return;
		__Record(rkTranscript, k);
		// The whole packet is compared, so the delta must also come back as 0.
		if (k != fake::Handshake(255, TRANSFER_HANDSHAKE_ID, TRANSFER_HANDSHAKE_TIME + 2 * TRANSFER_HANDSHAKE_DELTA, 0))
			return __Fail("handshake reply: " + fake::Hex(k));
		Send(fake::Phase(2));
		m_iStep = STEP_LOGIN;
		return;
	case STEP_LOGIN:
	{
		if (!__Take(k))
			return;
		__Record(rkTranscript, k, 82, 16);
		// A direct enter logs in by the key the account gave, as the first game server saw it.
		if (k[0] != 109 || fake::TextField(k, 1, 31) != m_strLoginID || fake::U32(k, 32) != m_dwLoginKey || !fake::IsZero(k, 36, 46) ||
		    std::vector<uint8_t>(k.begin() + 82, k.end()) != m_kRandom)
			return __Fail("login by key: " + fake::Hex(k));
		SFakeCharacterSlot kSlot;
		kSlot.dwID    = 1001;
		kSlot.strName = "Kahraman";
		kSlot.byLevel = 12;
		// The slot names this server's own port, which is known once Start has bound it.
		kSlot.wPort   = GetPort();
		Send(fake::LoginSuccess({kSlot, {}, {}, {}}, {0, 0, 0, 0}, {}, 0, 0));
		Send(fake::Empire(1));
		Send(fake::Phase(3));
		m_iStep = STEP_SELECT;
		return;
	}
	case STEP_SELECT:
		if (!__Take(k))
			return;
		__Record(rkTranscript, k);
		// The 0 matches the index of the one slot filled in the login answer.
		if (k != std::vector<uint8_t>{6, 0})
			return __Fail("character select: " + fake::Hex(k));
		Send(fake::Phase(4));
		Send(fake::MainCharacter(TRANSFER_MAIN_VID, 0, "Kahraman", m_lX, m_lY, 1, 1));
		m_iStep = STEP_REPORTS;
		return;
	case STEP_REPORTS:
		if (!__Take(k))
			return;
		if (k[0] == 232)
		{
			const std::string c_strText = fake::TextField(k, 1, 512);
			// Without a ';' find gives npos and substr keeps the whole text.
			rkTranscript.push_back(m_strSide + " 232 " + c_strText.substr(0, c_strText.find(';')));
			if (c_strText.rfind("plat=", 0) != 0 || k[512] != 0)
				return __Fail("device report: " + c_strText);
			m_iStep = STEP_ENTER;
			return;
		}
		__Record(rkTranscript, k, k[0] == 253 || k[0] == 241 ? 1 : 0, k[0] == 253 || k[0] == 241 ? 33 : 0);
		// The first report must be 253 or 241, the second 231; a third fails unless it is the 232
		// handled above, which ends the step.
		if ((m_iReports == 0 && k[0] != 253 && k[0] != 241) || (m_iReports > 0 && k[0] != 231) || m_iReports > 1)
			return __Fail("report order: " + fake::Hex(k));
		++m_iReports;
		return;
	case STEP_ENTER:
		if (!__Take(k))
			return;
		__Record(rkTranscript, k);
		if (k != std::vector<uint8_t>{10})
			return __Fail("enter game: " + fake::Hex(k));
		Send(fake::Phase(5));
		Send(fake::Ping());
		m_iStep = STEP_PONG;
		return;
	case STEP_PONG:
		if (!__Take(k))
			return;
		__Record(rkTranscript, k);
		if (k != std::vector<uint8_t>{254})
			return __Fail("pong: " + fake::Hex(k));
		// The client kept running on its map: on to the next server, or the end of the game.
		Send(m_wNextPort ? fake::Transfer(LOOPBACK_ADDRESS, m_wNextPort) : fake::ServerCommand("quit"));
		m_iStep = STEP_DONE;
		return;
	// STEP_DONE lands here, yet further Pump calls still let the last queued packet leave.
	default:
		return;
	}
}
