#include "tools/testserver/LoginFlow.h"
#include "net/PacketHeaders.h"
#include "tools/testserver/ClientScenarioPackets.h"
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/ItemPackets.h"

#include "platform/Time.h"

#include <cstring>

namespace
{
	// The loading reports: the plain one and the European one.
	bool IsLoadingReport(uint8_t byHeader)
	{
		return byHeader == HEADER_CG_CLIENT_REPORT || byHeader == HEADER_CG_CLIENT_REPORT_EU;
	}

	// A packet of the selection: the choice, a creation or a deletion.
	bool IsSelectionPacket(uint8_t byHeader)
	{
		return byHeader == HEADER_CG_CHARACTER_SELECT || byHeader == HEADER_CG_CHARACTER_CREATE || byHeader == HEADER_CG_CHARACTER_DELETE;
	}
}

CLoginFlowServers::CLoginFlowServers() = default;

bool CLoginFlowServers::Start(const uint8_t (&c_rabSeed)[32], uint16_t wAccountPort, uint16_t wGamePort, uint32_t dwAddress)
{
	m_kAccount.SetSigningSeed(c_rabSeed);
	m_kGame.SetSigningSeed(c_rabSeed);
	if (m_pkGameScenario && m_pkGameScenario->bTransfer)
	{
		// Past the atlas's every map, then the middle of the sample's broken map (east of the first).
		m_kOutsideAtlas.SetMainPosition(900000, 900000);
		m_kBrokenMap.SetMainPosition(4 * 25600 + 12800, 12800);
		if (!m_kOutsideAtlas.Start(c_rabSeed) || !m_kBrokenMap.Start(c_rabSeed))
			return false;
		m_kOutsideAtlas.SetNextPort(m_kBrokenMap.GetPort());
	}
	m_kSlots.assign(4, SFakeCharacterSlot());
	m_kSlots[0].dwID    = 1001;
	m_kSlots[0].strName = "Kahraman";
	m_kSlots[0].byLevel = 12;
	if (IsWorld())
	{
		m_kSlots[1].dwID    = 1002;
		m_kSlots[1].strName = "Aslan";
		m_kSlots[1].byLevel = 7;
		m_kStatus.SetSigningSeed(c_rabSeed);
		m_kGame2.SetSigningSeed(c_rabSeed);
		if (!m_kStatus.Start(0, dwAddress) || !m_kGame2.Start(0, dwAddress))
			return false;
	}
	if (!m_kAccount.Start(wAccountPort, dwAddress) || !m_kGame.Start(wGamePort, dwAddress))
		return false;
	for (SFakeCharacterSlot& rkSlot : m_kSlots)
		if (rkSlot.dwID)
		{
			rkSlot.wPort = GetGamePort();
			if (dwAddress)
				std::memcpy(rkSlot.abyAddress, &dwAddress, sizeof(rkSlot.abyAddress));	// network order: the bytes as written
		}
	return true;
}

// One answer per connection: the two channels' states by their game ports, then the next
// request's connection.
void CLoginFlowServers::__PumpStatus()
{
	m_kStatus.Pump();
	if (m_bStatusAnswered)
	{
		if (m_kStatus.GetPendingWire() == 0)
		{
			m_kStatus.AcceptNext();
			m_bStatusAnswered = false;
		}
		return;
	}
	std::vector<uint8_t>& rkIn = m_kStatus.Received();
	if (rkIn.empty())
		return;
	if (rkIn[0] != 206 || rkIn.size() != 1)
		return __Fail("status request: " + fake::Hex(rkIn));
	rkIn.clear();
	m_kTranscript.push_back("status 206");
	const uint8_t* c_pbyStates = m_pkGameScenario->abyChannelStates;
	const std::vector<uint8_t> c_kAnswer = fake::StatusAnswer({{GetGamePort(), c_pbyStates[0]}, {GetChannelPort(2), c_pbyStates[1]}});
	m_kStatus.SendData(c_kAnswer.data(), c_kAnswer.size());
	m_bStatusAnswered = true;
}

// The world's selection: a creation takes the first free place, a deletion empties its place.
bool CLoginFlowServers::__SelectionEdit(const std::vector<uint8_t>& c_rkPacket)
{
	auto Send = [this](const std::vector<uint8_t>& c_rk) { Game().SendData(c_rk.data(), c_rk.size()); };
	if (c_rkPacket[0] == HEADER_CG_CHARACTER_CREATE)
	{
		__Record("game", c_rkPacket);
		const uint8_t     c_bySlot = c_rkPacket[1];
		const std::string c_strName = fake::TextField(c_rkPacket, 2, 25);
		const uint32_t    c_dwRace  = uint32_t(c_rkPacket[27]) | uint32_t(c_rkPacket[28]) << 8;
		if (c_bySlot >= m_kSlots.size() || m_kSlots[c_bySlot].dwID || c_strName.empty() || c_rkPacket[26] != 0 || c_dwRace > 255)
		{
			__Fail("character creation: " + fake::Hex(c_rkPacket));
			return true;
		}
		SFakeCharacterSlot& rkSlot = m_kSlots[c_bySlot];
		rkSlot.dwID    = 1003 + c_bySlot;
		rkSlot.strName = c_strName;
		rkSlot.byRace  = uint8_t(c_dwRace);
		rkSlot.byLevel = 1;
		rkSlot.wPort   = Game().GetPort();
		Send(fake::CreateSuccess(c_bySlot, rkSlot));
		m_bCreated = true;
		return true;
	}
	if (c_rkPacket[0] == HEADER_CG_CHARACTER_DELETE)
	{
		__Record("game", c_rkPacket);
		const uint8_t c_bySlot = c_rkPacket[1];
		if (c_bySlot >= m_kSlots.size() || !m_kSlots[c_bySlot].dwID || !fake::IsZero(c_rkPacket, 9, 1))
		{
			__Fail("character deletion: " + fake::Hex(c_rkPacket));
			return true;
		}
		m_kSlots[c_bySlot] = SFakeCharacterSlot();
		Send(fake::DeleteSuccess(c_bySlot));
		m_bDeleted = true;
		return true;
	}
	return false;
}

// The world's game link after the way back to the selection: the packets before the first one of
// the selection stay for the game's rules, that one and the rest wait in m_kGameIn for the
// selection's steps. True when the selection's packet came.
bool CLoginFlowServers::__SplitAtSelection()
{
	std::vector<uint8_t>& rkGot = Game().Received();
	size_t uAt = 0;
	while (uAt < rkGot.size())
	{
		if (IsSelectionPacket(rkGot[uAt]))
		{
			m_kGameIn.insert(m_kGameIn.end(), rkGot.begin() + std::ptrdiff_t(uAt), rkGot.end());
			rkGot.resize(uAt);
			return true;
		}
		const size_t c_uSize = ClientScenarioPacketSizeAt(rkGot.data() + uAt, rkGot.size() - uAt);
		if (c_uSize == 0 || c_uSize == CLIENT_PACKET_INCOMPLETE || rkGot.size() - uAt < c_uSize)
			return false;	// the game's rules judge it
		uAt += c_uSize;
	}
	return false;
}

// Back in the selection: the next choice is served as the first was, from the loading on.
void CLoginFlowServers::__BackToSelection()
{
	m_pkGameRunner->Tick(platform::TimeGetTime());	// what came before the selection's packets
	if (m_pkGameRunner->HasMismatch())
		return __Fail("game scenario: " + m_pkGameRunner->Describe() + ": " + fake::Hex(Game().Received()));
	if (m_iStep == STEP_SILENT)
		m_bWorldPassed = true;
	m_kTranscript.push_back("back in the selection");
	Game().Received().clear();
	m_iReports = 0;
	m_iStep    = STEP_GAME_SELECT;
}

// A person's game: once the last account answer left, the account server takes the next
// connection; when one comes the login starts again (the game links of the last one let go).
void CLoginFlowServers::__ServeTheNextLogin()
{
	if (m_bAccountAnswered && m_kAccount.GetPendingWire() == 0)
	{
		m_kAccount.AcceptNext();
		m_bAccountAnswered  = false;
		m_bAccountListening = true;
	}
	if (!m_bAccountListening || !m_kAccount.IsEstablished())
		return;
	m_bAccountListening = false;
	if (m_pkGameRunner)
		m_strLastPlayed = m_pkGameRunner->DescribePlayed();
	m_pkGameRunner.reset();
	m_kGame.AcceptNext();
	if (IsWorld())
		m_kGame2.AcceptNext();
	m_pkGame = &m_kGame;
	m_kAccountIn.clear();
	m_kGameIn.clear();
	m_iReports = 0;
	m_kTranscript.push_back("the next login");
	m_iStep = STEP_ACCOUNT_WAIT;
}

std::string CLoginFlowServers::DescribePlayed() const
{
	std::string strGame = m_pkGameRunner ? m_pkGameRunner->DescribePlayed() : m_strLastPlayed;
	return "logins " + std::to_string(m_iLogins) + ", refused " + std::to_string(m_iRefused) + ", game entries " +
	       std::to_string(m_iEntries) + (strGame.empty() ? "" : ", the last game: " + strGame);
}

void CLoginFlowServers::__Fail(const std::string& c_rstrWhy)
{
	if (m_strError.empty())
		m_strError = c_rstrWhy;
}

void CLoginFlowServers::__Record(const char* c_szSide, const std::vector<uint8_t>& c_rkPacket, size_t uMaskFrom, size_t uMaskSize)
{
	std::string strHex = fake::Hex(c_rkPacket);
	for (size_t i = uMaskFrom; i < uMaskFrom + uMaskSize && 2 * i + 1 < strHex.size(); ++i)
		strHex.replace(2 * i, 2, "rr");
	m_kTranscript.push_back(std::string(c_szSide) + " " + std::to_string(c_rkPacket[0]) + " " + strHex);
}

bool CLoginFlowServers::__Take(CTestServer& rkServer, bool bAccount, std::vector<uint8_t>& rkPacket)
{
	std::vector<uint8_t>& rkIn = bAccount ? m_kAccountIn : m_kGameIn;
	rkIn.insert(rkIn.end(), rkServer.Received().begin(), rkServer.Received().end());
	rkServer.Received().clear();
	if (rkIn.empty())
		return false;
	const size_t c_uSize = fake::ClientPacketSize(rkIn[0], bAccount);
	if (c_uSize == 0)
	{
		__Fail("unknown client header " + std::to_string(rkIn[0]) + (bAccount ? " on the account link" : " on the game link"));
		return false;
	}
	if (rkIn.size() < c_uSize)
		return false;
	rkPacket.assign(rkIn.begin(), rkIn.begin() + std::ptrdiff_t(c_uSize));
	rkIn.erase(rkIn.begin(), rkIn.begin() + std::ptrdiff_t(c_uSize));
	return true;
}

void CLoginFlowServers::Pump()
{
	m_kAccount.Pump();
	m_kGame.Pump();
	if (IsWorld())
	{
		m_kGame2.Pump();
		__PumpStatus();
	}
	// The transfer servers keep writing after the flow is done: the last one's "quit" leaves then.
	if (m_bTransferred)
	{
		m_kOutsideAtlas.Pump(m_kTranscript);
		m_kBrokenMap.Pump(m_kTranscript);
	}
	if (HasFailed() || m_kAccount.HasFailed() || m_kGame.HasFailed() || m_kGame2.HasFailed())
	{
		__Fail("channel: " + m_kAccount.GetError() + m_kGame.GetError() + m_kGame2.GetError());
		return;
	}
	auto Send = [](CTestServer& rk, const std::vector<uint8_t>& c_rk) { rk.SendData(c_rk.data(), c_rk.size()); };
	std::vector<uint8_t> k;
	if (m_bPerson)
	{
		__ServeTheNextLogin();
		// A person who left the game or the selection (to the login screen, or out) is no fault:
		// the next login is served when it comes.
		if (m_iStep >= STEP_GAME_HANDSHAKE && m_iStep <= STEP_SILENT && (Game().HasClientClosed() || !Game().IsClientConnected()))
		{
			m_kTranscript.push_back("game link closed by the client");
			m_iStep = STEP_AWAY;
			return;
		}
	}
	// A person may leave the selection they came back to, or its loading.
	if (m_pkGameRunner && IsWorld() && m_iStep >= STEP_GAME_SELECT && m_iStep <= STEP_GAME_ENTER &&
	    (Game().HasClientClosed() || !Game().IsClientConnected()))
	{
		if (!m_bWorldPassed)
			return __Fail("the client left the world: " + m_pkGameRunner->Describe());
		m_kTranscript.push_back("game link closed by the client");
		m_iStep = STEP_DONE;
		return;
	}
	switch (m_iStep)
	{
	case STEP_ACCOUNT_WAIT:
		if (!m_kAccount.IsEstablished())
			return;
		Send(m_kAccount, fake::Handshake(255, 1, 1000, 50));
		m_iStep = STEP_ACCOUNT_HANDSHAKE;
		return;
	case STEP_ACCOUNT_HANDSHAKE:
		if (!__Take(m_kAccount, true, k))
			return;
		__Record("account", k);
		if (k != fake::Handshake(255, 1, 1100, 0))
			return __Fail("account handshake reply: " + fake::Hex(k));
		Send(m_kAccount, fake::Ping());
		m_iStep = STEP_ACCOUNT_PONG;
		return;
	case STEP_ACCOUNT_PONG:
		if (!__Take(m_kAccount, true, k))
			return;
		__Record("account", k);
		if (k != std::vector<uint8_t>{254})
			return __Fail("account pong: " + fake::Hex(k));
		Send(m_kAccount, fake::Phase(10));
		m_iStep = STEP_ACCOUNT_LOGIN;
		return;
	case STEP_ACCOUNT_LOGIN:
	{
		if (!__Take(m_kAccount, true, k))
			return;
		__Record("account", k, 49, 16);
		const bool c_bRefusedAnyway = m_pkGameScenario && !m_pkGameScenario->strLoginRefused.empty();
		const bool c_bRightID       = fake::TextField(k, 1, 31) == m_kExpect.strLoginID;
		const bool c_bRightPassword = fake::TextField(k, 32, 17) == m_kExpect.strPassword;
		if (k[0] != 111 || (!m_bPerson && (!c_bRightID || (!c_bRightPassword && !c_bRefusedAnyway))) ||
		    k[31] != 0 || k[48] != 0 || !fake::IsZero(k, 65, 256 + 367) || k[694] != 0)
			return __Fail("account login packet: " + fake::Hex(k));
		m_kRandom.assign(k.begin() + 49, k.begin() + 65);
		if (m_bPerson && !c_bRefusedAnyway && (!c_bRightID || !c_bRightPassword))
		{
			// A person's wrong login: refused as a real account server refuses it, and the next one served.
			const char* c_szStatus = c_bRightID ? "PASSWORD" : "NOID";
			m_kTranscript.push_back(std::string("account refused ") + c_szStatus);
			Send(m_kAccount, fake::LoginFailure(c_szStatus, 0));
			m_kAccount.CloseClient();
			m_bAccountAnswered = true;
			++m_iRefused;
			m_iStep = STEP_AWAY;
			return;
		}
		if (m_pkGameScenario && !m_pkGameScenario->strLoginRefused.empty())
		{
			// Refused whatever the password: the client's login screen says why.
			m_kTranscript.push_back("account refused " + m_pkGameScenario->strLoginRefused);
			Send(m_kAccount, fake::LoginFailure(m_pkGameScenario->strLoginRefused, 0));
			m_kAccount.CloseClient();
			m_bAccountAnswered = true;
			++m_iRefused;
			m_iStep = m_bPerson ? STEP_AWAY : STEP_DONE;
			return;
		}
		Send(m_kAccount, fake::AuthSuccess(m_kExpect.dwLoginKey, 1));
		m_kAccount.CloseClient();
		m_bAccountAnswered = true;
		++m_iLogins;
		m_iStep = STEP_ACCOUNT_CLOSED;
		return;
	}
	case STEP_ACCOUNT_CLOSED:
	case STEP_GAME_WAIT:
		// The world's game link comes to the channel the person picked.
		if (IsWorld() && m_kGame2.IsEstablished())
			m_pkGame = &m_kGame2;
		if (!Game().IsEstablished())
			return;
		if (IsWorld())
		{
			const int c_iChannel = m_pkGame == &m_kGame2 ? 2 : 1;
			const int c_iState   = m_pkGameScenario->abyChannelStates[c_iChannel - 1];
			m_kTranscript.push_back("game link on channel " + std::to_string(c_iChannel));
			if (c_iState == 0 || c_iState == 3)
				return __Fail("the client logged in on channel " + std::to_string(c_iChannel) + ", which is " + (c_iState ? "full" : "closed"));
		}
		Send(Game(), fake::Phase(1));
		Send(Game(), fake::Handshake(255, 2, 2000, 10));
		m_iStep = STEP_GAME_HANDSHAKE;
		return;
	case STEP_GAME_HANDSHAKE:
		if (!__Take(Game(), false, k))
			return;
		__Record("game", k);
		if (k != fake::Handshake(255, 2, 2020, 0))
			return __Fail("game handshake reply: " + fake::Hex(k));
		Send(Game(), fake::Phase(2));
		m_iStep = STEP_GAME_LOGIN;
		return;
	case STEP_GAME_LOGIN:
	{
		if (!__Take(Game(), false, k))
			return;
		if (m_bSilentLogin)
		{
			m_kTranscript.push_back("game " + std::to_string(k[0]) + " (not answered)");
			if (k[0] != HEADER_CG_LOGIN && k[0] != HEADER_CG_LOGIN2)
				return __Fail("game login: " + fake::Hex(k));
			m_iStep = STEP_SILENT;
			return;
		}
		__Record("game", k, 82, 16);
		if (k[0] != HEADER_CG_LOGIN2 || fake::TextField(k, 1, 31) != m_kExpect.strLoginID || fake::U32(k, 32) != m_kExpect.dwLoginKey ||
		    !fake::IsZero(k, 36, 46) || std::vector<uint8_t>(k.begin() + 82, k.end()) != m_kRandom)
			return __Fail("game login by key: " + fake::Hex(k));
		for (SFakeCharacterSlot& rkSlot : m_kSlots)
			if (rkSlot.dwID)
				rkSlot.wPort = Game().GetPort();	// the characters of the channel the client came to
		Send(Game(), fake::LoginSuccess(m_kSlots, {0, 0, 0, 0}, {}, MARK_HANDLE, MARK_RANDOM_KEY));
		Send(Game(), fake::Empire(1));
		Send(Game(), fake::Phase(3));
		m_iStep = STEP_GAME_SELECT;
		return;
	}
	case STEP_GAME_SELECT:
		if (!__Take(Game(), false, k))
			return;
		if (IsWorld() && __SelectionEdit(k))
			return;
		__Record("game", k);
		if (k.size() != 2 || k[0] != HEADER_CG_CHARACTER_SELECT || k[1] >= m_kSlots.size() || !m_kSlots[k[1]].dwID || (!IsWorld() && k[1] != 0))
			return __Fail("character select: " + fake::Hex(k));
		Send(Game(), fake::Phase(4));
		// On the sample map before its pond, in the sample player race.
		Send(Game(), fake::MainCharacter(777, m_kSlots[k[1]].byRace, m_kSlots[k[1]].strName, 6000, 36200, 1, 1));
		m_iStep = STEP_GAME_REPORTS;
		return;
	case STEP_GAME_REPORTS:
		if (!__Take(Game(), false, k))
			return;
		if (k[0] == HEADER_CG_DEVICE_INFO)
		{
			const std::string c_strText = fake::TextField(k, 1, 512);
			m_kTranscript.push_back("game 232 " + c_strText.substr(0, c_strText.find(';')));
			m_strDeviceText = c_strText;
			if (c_strText.rfind("plat=", 0) != 0 || k[512] != 0)
				return __Fail("device report: " + c_strText);
			m_iStep = STEP_GAME_ENTER;
			return;
		}
		__Record("game", k, IsLoadingReport(k[0]) ? 1 : 0, IsLoadingReport(k[0]) ? 33 : 0);
		if ((k[0] == HEADER_CG_KVKK) != (m_iReports == 1 && m_kExpect.bKvkk) || (m_iReports == 0 && !IsLoadingReport(k[0])))
			return __Fail("report order: " + fake::Hex(k));
		++m_iReports;
		return;
	case STEP_GAME_ENTER:
		if (!__Take(Game(), false, k))
			return;
		__Record("game", k);
		if (k != std::vector<uint8_t>{10})
			return __Fail("enter game: " + fake::Hex(k));
		Send(Game(), fake::Phase(5));
		if (!m_pkGameScenario)
		{
			m_iStep = STEP_DONE;
			return;
		}
		Game().Received().clear();
		if (!m_kGameIn.empty())
			return __Fail("game packets before the game: " + fake::Hex(m_kGameIn));
		// A second entry of the world plays its opening again; a flow that passed goes on serving.
		m_pkGameRunner = std::make_unique<CScenarioRunner>(Game(), *m_pkGameScenario);
		if (m_bPerson)
			m_pkGameRunner->SetForAPerson();
		++m_iEntries;
		m_iStep = m_bWorldPassed && !m_bPerson ? STEP_SILENT : STEP_GAME_SCENARIO;
		if (m_bWorldPassed)
			m_kTranscript.push_back("game entered again");
		return;
	case STEP_GAME_SCENARIO:
		if (IsWorld() && __SplitAtSelection())
			return __BackToSelection();
		m_pkGameRunner->Tick(platform::TimeGetTime());
		// The world's flow fails at once when the client leaves before every step came.
		if (IsWorld() && !m_pkGameRunner->IsFinished() && (Game().HasClientClosed() || !Game().IsClientConnected()))
			return __Fail("the client left the world: " + m_pkGameRunner->Describe());
		if (m_pkGameRunner->HasMismatch())
			return __Fail("game scenario: " + m_pkGameRunner->Describe() + ": " + fake::Hex(Game().Received()));
		if (!m_pkGameRunner->IsFinished())
			return;
		m_kTranscript.push_back("game scenario " + (m_pkGameScenario->IsFree() ? m_pkGameRunner->Describe() : fake::Hex(Game().Received())));
		Game().Received().clear();
		if (IsWorld() && !m_bPerson && !(m_bCreated && m_bDeleted))
			return __Fail(std::string("the selection saw no character ") + (m_bCreated ? "deletion" : "creation"));
		if (IsWorld() || m_bPerson)
		{
			// The world stays until the client leaves it (or the scenario closed the link); a
			// person's world has no transfers.
			m_iStep = STEP_SILENT;
			return;
		}
		if (!m_pkGameScenario->bTransfer)
		{
			m_iStep = STEP_DONE;
			return;
		}
		// On to the first transfer server, by the login the account gave.
		m_kOutsideAtlas.SetLogin(m_kExpect.strLoginID, m_kExpect.dwLoginKey, m_kRandom);
		m_kBrokenMap.SetLogin(m_kExpect.strLoginID, m_kExpect.dwLoginKey, m_kRandom);
		Send(Game(), fake::Transfer(0x0100007Fu, m_kOutsideAtlas.GetPort()));
		m_bTransferred = true;
		m_iStep        = STEP_TRANSFERS;
		return;
	case STEP_TRANSFERS:
		if (m_kOutsideAtlas.HasFailed() || m_kBrokenMap.HasFailed())
			return __Fail(m_kOutsideAtlas.HasFailed() ? m_kOutsideAtlas.GetError() : m_kBrokenMap.GetError());
		if (m_kBrokenMap.IsFinished())
			m_iStep = STEP_DONE;
		return;
	case STEP_SILENT:
		// The world goes on serving after its steps (a person walks, talks and fights on).
		if ((IsWorld() || m_bPerson) && m_pkGameRunner)
		{
			if (IsWorld() && __SplitAtSelection())
				return __BackToSelection();
			m_pkGameRunner->Tick(platform::TimeGetTime());
			if (m_pkGameRunner->HasMismatch())
				return __Fail("game scenario after its steps: " + m_pkGameRunner->Describe() + ": " + fake::Hex(Game().Received()));
		}
		if (Game().HasClientClosed() || (IsWorld() && !Game().IsClientConnected()))
		{
			m_kTranscript.push_back("game link closed by the client");
			m_iStep = STEP_DONE;
		}
		return;
	default:
		return;
	}
}

std::string CLoginFlowServers::DescribeGameScenario() const
{
	return m_pkGameRunner ? "game scenario: " + m_pkGameRunner->Describe() : "no game scenario under way";
}
