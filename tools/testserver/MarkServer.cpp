/*
 * Serves guild marks and symbols to one client at a time, as the mark server beside a fake login.
 * Pump drives it: it accepts a link, sends the handshake, then feeds the received bytes message by
 * message through the login and the requests. Marks live as pixels in shared pages, with a map
 * from guild to mark id; symbols are kept as raw bytes per guild. Downloads send only what differs
 * from the client's CRCs, while an upload or a refusal closes the link and the next Pump calls
 * wait for it to go. Start must succeed before blocks can be compressed.
 */
#include "tools/testserver/MarkServer.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstring>

namespace
{
	enum : uint32_t
	{
		// A block holds 4 by 4 marks. SYMBOL_MAX plus the 7-byte head is 65535, the most a 16-bit
		// size field can carry.
		MARK_W = 16, MARK_H = 12, BLOCK_W = 64, BLOCK_H = 48, BLOCKS_PER_ROW = 8, BLOCK_BYTES = BLOCK_W * BLOCK_H * 4,
		SYMBOL_MAX = 65528,
	};

	// The common reflected CRC-32, its table built on the first call; empty input gives 0.
	uint32_t Crc32(const uint8_t* c_pb, size_t uSize)
	{
		static uint32_t s_adwTable[256];
		static bool     s_bReady = false;
		if (!s_bReady)
		{
			for (uint32_t i = 0; i < 256; ++i)
			{
				uint32_t c = i;
				for (int k = 0; k < 8; ++k)
					c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
				s_adwTable[i] = c;
			}
			s_bReady = true;
		}
		uint32_t c = 0xFFFFFFFFu;
		for (size_t i = 0; i < uSize; ++i)
			c = s_adwTable[(c ^ c_pb[i]) & 0xFF] ^ (c >> 8);
		return c ^ 0xFFFFFFFFu;
	}

	void PutU16(std::vector<uint8_t>& rk, uint16_t w) { rk.push_back(uint8_t(w)); rk.push_back(uint8_t(w >> 8)); }
	void PutU32(std::vector<uint8_t>& rk, uint32_t dw)
	{
		for (int i = 0; i < 4; ++i)
			rk.push_back(uint8_t(dw >> (8 * i)));
	}
	// Reads low byte first; the caller must have checked that four bytes are there.
	uint32_t GetU32(const uint8_t* c_pb) { return uint32_t(c_pb[0]) | uint32_t(c_pb[1]) << 8 | uint32_t(c_pb[2]) << 16 | uint32_t(c_pb[3]) << 24; }

	// A block's pixels as bytes B, G, R, A, rows of 64 one after another.
	void BlockBytes(const std::vector<uint32_t>& c_rkPage, uint32_t dwBlock, uint8_t* pbOut)
	{
		// Block 9 is column 1 of row 1, so it starts at pixel (64, 48).
		const uint32_t x0 = (dwBlock % BLOCKS_PER_ROW) * BLOCK_W, y0 = (dwBlock / BLOCKS_PER_ROW) * BLOCK_H;
		for (uint32_t y = 0; y < BLOCK_H; ++y)
			for (uint32_t x = 0; x < BLOCK_W; ++x)
			{
				const uint32_t dw = c_rkPage[size_t(y0 + y) * CMarkServer::PAGE_SIDE + x0 + x];
				uint8_t* pb = pbOut + (size_t(y) * BLOCK_W + x) * 4;
				// Low byte first whatever the machine's byte order: 0xFF2040C0 becomes C0 40 20
				// FF. Both the CRCs and the compressed blocks are made from these bytes.
				pb[0] = uint8_t(dw);
				pb[1] = uint8_t(dw >> 8);
				pb[2] = uint8_t(dw >> 16);
				pb[3] = uint8_t(dw >> 24);
			}
	}
}

CMarkServer::CMarkServer()
{
	for (std::vector<uint32_t>& rkPage : m_akPage)
		rkPage.assign(size_t(PAGE_SIDE) * PAGE_SIDE, 0u);
}

bool CMarkServer::Start(const uint8_t (&c_rabSeed)[32], uint16_t wPort, uint32_t dwAddress)
{
	if (lzo_init() != LZO_E_OK)
		return false;
	m_kServer.SetSigningSeed(c_rabSeed);
	return m_kServer.Start(wPort, dwAddress);
}

uint32_t CMarkServer::BlockCRC(const std::vector<uint32_t>& c_rkPage, uint32_t dwBlock)
{
	std::vector<uint8_t> kBytes(BLOCK_BYTES);
	BlockBytes(c_rkPage, dwBlock, kBytes.data());
	return Crc32(kBytes.data(), kBytes.size());
}

void CMarkServer::__PutMark(uint32_t dwMarkID, const uint32_t* c_pdwPixels)
{
	// An id past the last page wraps round to an earlier one, so the write stays inside the pages.
	std::vector<uint32_t>& rkPage = m_akPage[(dwMarkID / MARKS_PER_PAGE) % PAGE_COUNT];
	const uint32_t dwIndex = dwMarkID % MARKS_PER_PAGE;
	// 32 marks fill a row of the page: index 33 starts at pixel (16, 12).
	const uint32_t x0 = (dwIndex % 32) * MARK_W, y0 = (dwIndex / 32) * MARK_H;
	for (uint32_t y = 0; y < MARK_H; ++y)
		for (uint32_t x = 0; x < MARK_W; ++x)
			rkPage[size_t(y0 + y) * PAGE_SIDE + x0 + x] = c_pdwPixels[y * MARK_W + x];
}

// Takes 16 * 12 pixels, row by row. Giving a guild a new id leaves the pixels of its old id in the
// page.
void CMarkServer::SetMark(uint32_t dwGuildID, uint32_t dwMarkID, const uint32_t* c_pdwPixels)
{
	m_kMapMark[dwGuildID] = dwMarkID;
	__PutMark(dwMarkID, c_pdwPixels);
}

void CMarkServer::SetMarkColor(uint32_t dwGuildID, uint32_t dwMarkID, uint32_t dwColor)
{
	std::vector<uint32_t> kPixels(MARK_W * MARK_H, dwColor);
	SetMark(dwGuildID, dwMarkID, kPixels.data());
}

// 0 is a valid mark id, so a guild without a mark gives 0xFFFFFFFF.
uint32_t CMarkServer::GetMarkID(uint32_t dwGuildID) const
{
	auto it = m_kMapMark.find(dwGuildID);
	return it == m_kMapMark.end() ? 0xFFFFFFFFu : it->second;
}

const std::vector<uint8_t>* CMarkServer::FindSymbol(uint32_t dwGuildID) const
{
	auto it = m_kMapSymbol.find(dwGuildID);
	return it == m_kMapSymbol.end() ? nullptr : &it->second;
}

void CMarkServer::Pump()
{
	m_kServer.Pump();
	// A link the server closed itself counts as over only once the client is disconnected; until
	// then m_bClosing keeps further input from being served.
	if (m_kServer.HasClientClosed() || m_kServer.HasFailed() || (m_bClosing && !m_kServer.IsClientConnected()))
	{
		m_kServer.AcceptNext();
		m_eStep    = STEP_WAIT;
		m_bClosing = false;
		return;
	}
	if (m_bClosing)
		return;
	if (m_eStep == STEP_WAIT && m_kServer.IsEstablished())
	{
		std::vector<uint8_t> kHandshake{255};
		for (int i = 0; i < 12; ++i)
			kHandshake.push_back(uint8_t(i));
		m_kServer.SendData(kHandshake.data(), kHandshake.size());
		// Moving the step on keeps the handshake from being sent twice. The login is not checked
		// against its bytes.
		m_eStep = STEP_LOGIN;
	}
	if (m_eStep != STEP_WAIT)
		__Serve();
}

void CMarkServer::__Refuse(const char* c_szWhy)
{
	++m_kStats.iRefused;
	// The first reason is kept across later connections; the counter takes every refusal.
	if (m_strError.empty())
		m_strError = c_szWhy;
	m_kServer.CloseClient();
	m_bClosing = true;
	m_eStep    = STEP_WAIT;
}

// An upload is the connection's one message: once it is applied the server closes it, so that
// the client's next connection (a download) is served.
void CMarkServer::__CloseAfterUpload()
{
	m_kServer.CloseClient();
	m_bClosing = true;
	m_eStep    = STEP_WAIT;
}

void CMarkServer::__Serve()
{
	std::vector<uint8_t>& rkIn = m_kServer.Received();
	while (!rkIn.empty() && m_eStep != STEP_WAIT && !m_bClosing)
	{
		if (!__Message(rkIn))
			return;
	}
}

// Returns true when a whole message was consumed and the next may be tried. False means either
// that bytes are still missing, with the buffer left as it was for a later Pump, or that the link
// is being closed. The buffer must not be empty.
bool CMarkServer::__Message(std::vector<uint8_t>& rkIn)
{
	const uint8_t byHeader = rkIn[0];
	auto take = [&rkIn](size_t uSize) { rkIn.erase(rkIn.begin(), rkIn.begin() + long(uSize)); };

	if (m_eStep == STEP_LOGIN)
	{
		if (byHeader != 100)
		{
			rkIn.clear();
			__Refuse("the first message is no login");
			m_eStep = STEP_WAIT;
			return false;
		}
		if (rkIn.size() < 9)
			return false;
		const uint32_t dwHandle = GetU32(&rkIn[1]), dwKey = GetU32(&rkIn[5]);
		take(9);
		// Handle and key both 0 log in without a comparison, but such a link may neither ask for
		// the mark list nor upload a mark.
		m_bSymbolOnly = dwHandle == 0 && dwKey == 0;
		if (!m_bSymbolOnly && (dwHandle != m_dwHandle || dwKey != m_dwRandomKey))
		{
			++m_kStats.iLoginRefused;
			rkIn.clear();
			__Refuse("login values differ from the game login's");
			m_eStep = STEP_WAIT;
			return false;
		}
		++m_kStats.iConnections;
		m_eStep = STEP_SERVING;
		const uint8_t abPhase[2] = {253, 2};
		m_kServer.SendData(abPhase, sizeof(abPhase));
		return true;
	}

	switch (byHeader)
	{
	case 254:
		take(1);
		++m_kStats.iPongs;
		return true;
	case 104:
		take(1);
		if (m_bSymbolOnly)
		{
			__Refuse("a mark list asked without a login");
			return false;
		}
		// The ping goes out ahead of the list, so the client meets another message before the one
		// it asked for.
		if (m_bPingFirst)
		{
			const uint8_t byPing = 44;
			m_kServer.SendData(&byPing, 1);
		}
		__SendIndexList();
		return true;
	case 101:
	{
		// Header, page and 320 bytes of CRCs, room for 80 blocks.
		if (rkIn.size() < 322)
			return false;
		uint32_t adwCRC[BLOCK_COUNT];
		for (uint32_t b = 0; b < BLOCK_COUNT; ++b)
			adwCRC[b] = GetU32(&rkIn[2 + b * 4]);
		const uint8_t byPage = rkIn[1];
		take(322);
		++m_kStats.iCRCLists;
		__SendBlocks(byPage, adwCRC);
		return true;
	}
	case 113:
	{
		if (rkIn.size() < 13)
			return false;
		const uint32_t dwGuildID = GetU32(&rkIn[1]), dwCRC = GetU32(&rkIn[5]);
		take(13);
		const std::vector<uint8_t>* c_pkSymbol = FindSymbol(dwGuildID);
		// No answer goes out when the guild has no symbol or the client's CRC already matches.
		if (c_pkSymbol && Crc32(c_pkSymbol->data(), c_pkSymbol->size()) != dwCRC && c_pkSymbol->size() <= SYMBOL_MAX)
		{
			std::vector<uint8_t> kOut{133};
			PutU16(kOut, uint16_t(c_pkSymbol->size() + 7));
			PutU32(kOut, dwGuildID);
			kOut.insert(kOut.end(), c_pkSymbol->begin(), c_pkSymbol->end());
			m_kServer.SendData(kOut.data(), kOut.size());
			++m_kStats.iSymbolsSent;
		}
		return true;
	}
	case 102:
	{
		// Header, guild id and 192 pixels of four bytes: 1 + 4 + 768.
		if (rkIn.size() < 773)
			return false;
		const uint32_t dwGuildID = GetU32(&rkIn[1]);
		uint32_t adwPixels[MARK_W * MARK_H];
		for (uint32_t i = 0; i < MARK_W * MARK_H; ++i)
			adwPixels[i] = GetU32(&rkIn[5 + i * 4]);
		take(773);
		if (m_bSymbolOnly || dwGuildID == 0)
		{
			__Refuse("a mark upload without a login or a guild");
			return false;
		}
		uint32_t dwMarkID = GetMarkID(dwGuildID);
		if (dwMarkID == 0xFFFFFFFFu)
		{
			// A new guild gets the highest id in use plus one: ids 0 and 4 give 5, an empty map
			// gives 0. A known guild keeps its id, so its pixels are overwritten in place.
			dwMarkID = 0;
			for (const auto& c_rkEntry : m_kMapMark)
				dwMarkID = std::max(dwMarkID, c_rkEntry.second + 1);
		}
		SetMark(dwGuildID, dwMarkID, adwPixels);
		++m_kStats.iMarkUploads;
		__CloseAfterUpload();
		return false;
	}
	case 112:
	{
		if (rkIn.size() < 7)
			return false;
		const uint32_t dwTotal = uint32_t(rkIn[1]) | uint32_t(rkIn[2]) << 8;
		// The size counts its own 7-byte head; a smaller one would put the end of the copy below
		// before its start. Exactly 7 stores an empty symbol.
		if (dwTotal < 7)
		{
			rkIn.clear();
			__Refuse("a symbol upload shorter than its head");
			return false;
		}
		if (rkIn.size() < dwTotal)
			return false;
		const uint32_t dwGuildID = GetU32(&rkIn[3]);
		m_kMapSymbol[dwGuildID].assign(rkIn.begin() + 7, rkIn.begin() + long(dwTotal));
		take(dwTotal);
		++m_kStats.iSymbolUploads;
		__CloseAfterUpload();
		return false;
	}
	default:
		// The length of an unknown message cannot be told, so nothing after it could be read
		// either.
		rkIn.clear();
		__Refuse("unknown header from the client");
		return false;
	}
}

void CMarkServer::__SendIndexList()
{
	std::vector<uint8_t> kOut{102};
	// The size covers the 7-byte head and 8 bytes per guild: two marks make 23.
	PutU32(kOut, uint32_t(7 + m_kMapMark.size() * 8));
	PutU16(kOut, uint16_t(m_kMapMark.size()));
	for (const auto& c_rkEntry : m_kMapMark)
	{
		PutU32(kOut, c_rkEntry.first);
		PutU32(kOut, c_rkEntry.second);
	}
	m_kServer.SendData(kOut.data(), kOut.size());
	++m_kStats.iIndexLists;
}

// Compares each block of the page with the client's CRC and packs only those that differ. A page
// out of range still gets a reply, with a count of 0.
void CMarkServer::__SendBlocks(uint8_t byPage, const uint32_t* c_pdwCRC)
{
	std::vector<uint8_t> kBody;
	uint32_t dwCount = 0;
	if (byPage < PAGE_COUNT)
	{
		// LZO1X can make data that does not compress larger; the extra room is its worst case.
		std::vector<uint8_t> kBlock(BLOCK_BYTES), kPacked(BLOCK_BYTES + BLOCK_BYTES / 16 + 64 + 3);
		std::vector<uint8_t> kWork(LZO1X_1_MEM_COMPRESS);
		for (uint32_t b = 0; b < BLOCK_COUNT; ++b)
		{
			BlockBytes(m_akPage[byPage], b, kBlock.data());
			if (Crc32(kBlock.data(), kBlock.size()) == c_pdwCRC[b])
				continue;
			lzo_uint uPacked = kPacked.size();
			if (lzo1x_1_compress(kBlock.data(), kBlock.size(), kPacked.data(), &uPacked, kWork.data()) != LZO_E_OK)
				continue;
			// Each entry is the block number, the packed size and the packed bytes, so the client
			// can find the next one.
			kBody.push_back(uint8_t(b));
			PutU32(kBody, uint32_t(uPacked));
			kBody.insert(kBody.end(), kPacked.begin(), kPacked.begin() + long(uPacked));
			++dwCount;
		}
	}
	std::vector<uint8_t> kOut{100};
	// 10 is the head: header, size, page and count (1 + 4 + 1 + 4).
	PutU32(kOut, uint32_t(10 + kBody.size()));
	kOut.push_back(byPage);
	PutU32(kOut, dwCount);
	kOut.insert(kOut.end(), kBody.begin(), kBody.end());
	m_kServer.SendData(kOut.data(), kOut.size());
	m_kStats.iBlocksSent += int(dwCount);
	m_kStats.iLastReplyBlocks = int(dwCount);
}
