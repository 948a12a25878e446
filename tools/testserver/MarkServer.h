#pragma once
// A fake mark server: one short connection after another on its own loopback port, each inside
// the secure channel. It greets with the 13-byte handshake, checks the login (100) against the
// game login's mark handle and key (0 and 0 serve symbol requests only), announces phase 2, and
// then answers: 104 with its guild -> mark index list, each CRC list (101) with the blocks of
// that page whose CRC differs, 113 with the symbol file when the client's CRC differs; uploads
// of marks (102) and symbols (112) are checked and applied to its pages and symbols, and the
// server then closes that connection. Its pages are 512 x 512 pixels of 0xAARRGGBB, 80 blocks of
// 64 x 48 each, as the client keeps them; the blocks go out LZO1X compressed. Written apart from the client's code.
#include "tools/testserver/TestServer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CMarkServer
{
public:
	enum { PAGE_SIDE = 512, PAGE_COUNT = 5, BLOCK_COUNT = 80, MARKS_PER_PAGE = 1280 };

	struct SStats
	{
		int iConnections   = 0;	// logins accepted
		int iLoginRefused  = 0;
		int iIndexLists    = 0;
		int iCRCLists      = 0;
		int iBlocksSent    = 0;	// over every reply
		int iLastReplyBlocks = -1;
		int iMarkUploads   = 0;
		int iSymbolUploads = 0;
		int iSymbolsSent   = 0;
		int iPongs         = 0;
		int iRefused       = 0;	// messages refused (bad size, unknown header)
	};

	CMarkServer();
	bool Start(const uint8_t (&c_rabSeed)[32], uint16_t wPort = 0, uint32_t dwAddress = 0);	// as CTestServer::Start
	void Pump();

	uint16_t     GetPort() const { return m_kServer.GetPort(); }
	CTestServer& Server()        { return m_kServer; }
	void         SetLogin(uint32_t dwHandle, uint32_t dwRandomKey) { m_dwHandle = dwHandle; m_dwRandomKey = dwRandomKey; }
	// A ping before the index list, to see it answered.
	void         SetPingFirst(bool bPing) { m_bPingFirst = bPing; }

	// A guild's mark: its id in the index list and its 16 x 12 pixels on the page.
	void SetMark(uint32_t dwGuildID, uint32_t dwMarkID, const uint32_t* c_pdwPixels);
	void SetMarkColor(uint32_t dwGuildID, uint32_t dwMarkID, uint32_t dwColor);
	void SetSymbol(uint32_t dwGuildID, const std::vector<uint8_t>& c_rkFile) { m_kMapSymbol[dwGuildID] = c_rkFile; }

	const std::vector<uint32_t>& GetPage(uint32_t dwPage) const { return m_akPage[dwPage % PAGE_COUNT]; }
	uint32_t                     GetMarkID(uint32_t dwGuildID) const;
	const std::vector<uint8_t>*  FindSymbol(uint32_t dwGuildID) const;
	const SStats&                Stats() const { return m_kStats; }
	const std::string&           GetError() const { return m_strError; }
	bool                         IsIdle() const { return m_eStep == STEP_WAIT && !m_bClosing; }

	static uint32_t BlockCRC(const std::vector<uint32_t>& c_rkPage, uint32_t dwBlock);	// CRC-32 of its 12288 bytes

private:
	enum EStep { STEP_WAIT, STEP_LOGIN, STEP_SERVING };

	void __Serve();
	bool __Message(std::vector<uint8_t>& rkIn);	// false: wait for more
	void __Refuse(const char* c_szWhy);
	void __CloseAfterUpload();
	void __SendIndexList();
	void __SendBlocks(uint8_t byPage, const uint32_t* c_pdwCRC);
	void __PutMark(uint32_t dwMarkID, const uint32_t* c_pdwPixels);

	CTestServer                               m_kServer;
	EStep                                     m_eStep = STEP_WAIT;
	uint32_t                                  m_dwHandle = 0, m_dwRandomKey = 0;
	bool                                      m_bSymbolOnly = false;
	bool                                      m_bPingFirst  = false;
	bool                                      m_bClosing    = false;	// a refused client is on its way out
	std::vector<uint32_t>                     m_akPage[PAGE_COUNT];
	std::map<uint32_t, uint32_t>              m_kMapMark;
	std::map<uint32_t, std::vector<uint8_t>>  m_kMapSymbol;
	SStats                                    m_kStats;
	std::string                               m_strError;
};
