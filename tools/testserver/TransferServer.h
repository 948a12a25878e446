#pragma once
// A fake game server that a transfer (header 65) sends the client to: the new link's phases 1 to
// 5 with the time handshake, the login by the key the account gave, the selection the client
// makes in direct-enter mode, the main character at a chosen global position (one the client
// cannot open a map for, in the failure runs), the reports and the game entry; then a ping. Once
// the pong came it sends the client on to the next server, or ends the game ("quit"). Every client
// packet is kept as a hex line ("transfer1 109 ...", random bytes as "rr") for a byte-for-byte
// comparison.
#include "tools/testserver/TestServer.h"

#include <cstdint>
#include <string>
#include <vector>

class CTransferServer
{
public:
	explicit CTransferServer(const char* c_szSide) : m_strSide(c_szSide) {}
	bool Start(const uint8_t (&c_rabSeed)[32]);	// listens on a port of the system's choosing
	// What the login must carry and the random bytes the account login gave (masked in the lines).
	void SetLogin(const std::string& c_rstrLoginID, uint32_t dwLoginKey, const std::vector<uint8_t>& c_rkRandom);
	// The main character's global position; the port of the server the pong sends the client on
	// to (0: the game ends instead).
	void SetMainPosition(int32_t lX, int32_t lY) { m_lX = lX; m_lY = lY; }
	void SetNextPort(uint16_t wPort)             { m_wNextPort = wPort; }
	void SetExpectedBuild(uint32_t dwBuild)      { m_kServer.SetExpectedBuild(dwBuild); }
	void Pump(std::vector<std::string>& rkTranscript);

	uint16_t GetPort() const   { return m_kServer.GetPort(); }
	bool IsFinished() const    { return m_iStep == STEP_DONE; }
	bool HasFailed() const     { return !m_strError.empty() || m_kServer.HasFailed(); }
	std::string GetError() const { return m_strSide + ": " + m_strError + m_kServer.GetError(); }

private:
	enum { STEP_WAIT, STEP_HANDSHAKE, STEP_LOGIN, STEP_SELECT, STEP_REPORTS, STEP_ENTER, STEP_PONG, STEP_DONE };

	bool __Take(std::vector<uint8_t>& rkPacket);
	void __Record(std::vector<std::string>& rkTranscript, const std::vector<uint8_t>& c_rkPacket, size_t uMaskFrom = 0, size_t uMaskSize = 0);
	void __Fail(const std::string& c_rstrWhy) { if (m_strError.empty()) m_strError = c_rstrWhy; }

	std::string          m_strSide;
	CTestServer          m_kServer;
	int                  m_iStep = STEP_WAIT;
	int                  m_iReports = 0;
	std::string          m_strLoginID;
	uint32_t             m_dwLoginKey = 0;
	std::vector<uint8_t> m_kRandom;
	int32_t              m_lX = 0, m_lY = 0;
	uint16_t             m_wNextPort = 0;
	std::vector<uint8_t> m_kIn;
	std::string          m_strError;
};
