#pragma once
// A fake account server and a fake game server playing one whole login: the account link's
// time handshake, ping, phase 10, the account login packet and the key (150); then the game
// link's phases 1 to 5 with the time handshake, the login by key, the character list and the
// empire, the selection, the main character, the reports and the game entry. Each step waits
// for what the client must send, checks its named fields, masks the random bytes and keeps
// every client packet as a hex line for a byte-for-byte comparison. A game scenario with the option
// "transfer" is followed by two transfers (header 65): to a server that puts the main character
// outside the atlas, and from there to one that puts it on the sample's broken map; the client
// keeps its map and its run, and the last server ends the game (TransferServer.h).
// A game scenario with the option "world" adds a status server that answers the channel-state
// request (206) for two channels, each a game server of its own (the game port, normal, and a
// second game port, busy, unless the option "channel-states" says otherwise); the login plays on
// the channel the client's game link comes to (a full or closed one fails the flow), lists two
// characters, and answers a creation (4) and a deletion (5) in the selection before the choice;
// the flow passes only when both came, once the scenario finished and the client left. After the
// way back to the selection the next choice is served again (the loading, the game entry and the
// scenario's opening), as often as a person comes back. With "login-refused STATUS" the account server
// refuses every login with that status text (packet 7) and the flow is done.
// Served for a person (SetForAPerson: a run with a display) the flow is there to be played: an
// ID or password other than the expected ones is refused as a real account server refuses it
// (packet 7 with "NOID" or "PASSWORD") and the next login is served; every later login (after
// the selection's Back or the game's way back to the login screen) is served again from the
// start; the game scenario is played for a person (CScenarioRunner::SetForAPerson), the world
// needs no creation or deletion, there are no transfers, and a client that leaves is no fault.
// Such a flow never finishes by itself: the program ends it (its input closed) and prints what
// was played (DescribePlayed). Only a protocol fault fails it.
#include "tools/testserver/GamePackets.h"
#include "tools/testserver/Scenario.h"
#include "tools/testserver/TestServer.h"
#include "tools/testserver/TransferServer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CLoginFlowServers
{
public:
	struct SExpect
	{
		std::string strLoginID     = "hero_id";
		std::string strPassword    = "secret";
		uint32_t    dwLoginKey     = 0x01020304u;
		bool        bKvkk          = true;	// the client set a consent value
	};

	// The mark handle and random key the character list gives (the mark server's login).
	enum : uint32_t { MARK_HANDLE = 5, MARK_RANDOM_KEY = 6 };

	CLoginFlowServers();
	// The account, game and status servers listen on 127.0.0.1, or on the loopback address
	// dwAddress (network order) when it is not 0, which the character list then names too; the
	// transfer servers stay on 127.0.0.1, the address the transfer packet names.
	bool Start(const uint8_t (&c_rabSeed)[32], uint16_t wAccountPort = 0, uint16_t wGamePort = 0, uint32_t dwAddress = 0);
	void Pump();

	uint16_t GetAccountPort() const { return m_kAccount.GetPort(); }
	uint16_t GetGamePort() const    { return m_kGame.GetPort(); }
	uint16_t GetStatusPort() const  { return m_kStatus.GetPort(); }	// 0 without the world
	// The world's channel 1 or 2: its game server's port (channel 1's is the game port; 0 for a
	// second channel without the world).
	uint16_t GetChannelPort(int iChannel) const { return iChannel == 2 ? m_kGame2.GetPort() : m_kGame.GetPort(); }
	SExpect& Expect()               { return m_kExpect; }
	// The build constant both servers expect in the client's channel hello.
	void     SetExpectedBuild(uint32_t dwBuild)
	{
		for (CTestServer* pk : {&m_kAccount, &m_kGame, &m_kGame2})
			pk->SetExpectedBuild(dwBuild);
		m_kOutsideAtlas.SetExpectedBuild(dwBuild);
		m_kStatus.SetExpectedBuild(dwBuild);
		m_kBrokenMap.SetExpectedBuild(dwBuild);
	}
	// A game server alone that takes the client's login packet (by password or by key) and
	// then says nothing: the flow is done when the client closes the link.
	void     SetSilentGameLogin()     { m_iStep = STEP_GAME_WAIT; m_bSilentLogin = true; }
	// A scenario the game server plays once the client entered the Game phase (its times count
	// from then); the flow is done when the scenario finished, every expected byte received.
	void     SetGameScenario(const CTestScenario* c_pkScenario) { m_pkGameScenario = c_pkScenario; }
	void     SetForAPerson()            { m_bPerson = true; }
	// What a person played: the logins served and refused, the game entries, the scenario's steps.
	std::string DescribePlayed() const;

	bool IsFinished() const         { return m_iStep == STEP_DONE; }
	bool HasFailed() const          { return !m_strError.empty(); }
	const std::string& GetError() const { return m_strError; }
	// How far the game scenario came (its steps and bytes), for a run that ran out of time.
	std::string DescribeGameScenario() const;
	// The free game scenario's rules in the order they took the client's packets.
	std::vector<std::string> GetGameRuleLog() const
	{
		return m_pkGameRunner ? m_pkGameRunner->GetRuleLog() : std::vector<std::string>();
	}
	// "account 255 ..." / "game 232 ..." lines: the side, the header and the packet in hex
	// (random bytes as "rr", the device text as its first entry).
	const std::vector<std::string>& GetTranscript() const { return m_kTranscript; }
	// The whole device text of the game side's report; empty until it came.
	const std::string& GetDeviceText() const { return m_strDeviceText; }

private:
	enum
	{
		STEP_ACCOUNT_WAIT, STEP_ACCOUNT_HANDSHAKE, STEP_ACCOUNT_PONG, STEP_ACCOUNT_LOGIN, STEP_ACCOUNT_CLOSED,
		STEP_GAME_WAIT, STEP_GAME_HANDSHAKE, STEP_GAME_LOGIN, STEP_GAME_SELECT, STEP_GAME_REPORTS, STEP_GAME_ENTER,
		STEP_GAME_SCENARIO, STEP_TRANSFERS, STEP_SILENT, STEP_AWAY, STEP_DONE,	// STEP_AWAY: a person's next login
	};

	bool __Take(CTestServer& rkServer, bool bAccount, std::vector<uint8_t>& rkPacket);
	void __Fail(const std::string& c_rstrWhy);
	void __Record(const char* c_szSide, const std::vector<uint8_t>& c_rkPacket, size_t uMaskFrom = 0, size_t uMaskSize = 0);
	void __PumpStatus();
	bool __SelectionEdit(const std::vector<uint8_t>& c_rkPacket);	// a creation or deletion of the world
	bool __SplitAtSelection();
	void __BackToSelection();
	void __ServeTheNextLogin();	// a person's game: a new account connection starts the login again
	bool IsWorld() const { return m_pkGameScenario && m_pkGameScenario->bWorld; }
	CTestServer& Game() { return *m_pkGame; }	// the game server of the client's channel

	CTestServer              m_kAccount;
	CTestServer              m_kGame;
	CTestServer              m_kGame2;				// the world's second channel
	CTestServer*             m_pkGame = &m_kGame;	// the channel the client's game link came to
	SExpect                  m_kExpect;
	int                      m_iStep = STEP_ACCOUNT_WAIT;
	int                      m_iReports = 0;
	bool                     m_bSilentLogin = false;
	bool                     m_bTransferred = false;	// the client was sent on to the transfer servers
	const CTestScenario*     m_pkGameScenario = nullptr;
	std::unique_ptr<CScenarioRunner> m_pkGameRunner;
	CTransferServer          m_kOutsideAtlas{"transfer1"};
	CTransferServer          m_kBrokenMap{"transfer2"};
	std::vector<uint8_t>     m_kAccountIn;
	std::vector<uint8_t>     m_kGameIn;
	std::vector<uint8_t>     m_kRandom;
	std::vector<std::string> m_kTranscript;
	std::string              m_strDeviceText;
	std::string              m_strError;
	CTestServer              m_kStatus;				// the world's channel states
	bool                     m_bStatusAnswered = false;
	std::vector<SFakeCharacterSlot> m_kSlots;			// the account's characters (four places)
	bool                     m_bCreated = false, m_bDeleted = false;
	bool                     m_bWorldPassed = false;	// the world's steps all came before a way back
	bool                     m_bPerson = false;
	bool                     m_bAccountAnswered = false;	// the account link's answer left, its close queued
	bool                     m_bAccountListening = false;	// a person's game: the account server waits for the next login
	int                      m_iLogins = 0, m_iRefused = 0, m_iEntries = 0;
	std::string              m_strLastPlayed;			// the scenario's state when its runner was let go
};
