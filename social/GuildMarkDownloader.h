#pragma once
// The guild-mark download stream: a short connection to the mark server inside the secure
// channel. For marks it asks for the guild -> mark index list, then, image by loaded image, sends
// the CRCs of its 80 blocks and takes back only the blocks that differ (saved to the image file,
// the image resource reloaded); for symbols it asks for the symbol files of given guilds. The
// stream frames the server's messages itself and handles at most one message a frame; a header
// it does not know ends the connection.
#include "base/Singleton.h"
#include "net/NetworkStream.h"

#include <cstdint>
#include <set>
#include <vector>

class CGuildMarkDownloader : public CNetworkStream, public CSingleton<CGuildMarkDownloader>
{
public:
	enum EState
	{
		STATE_IDLE      = 0,
		STATE_CONNECTED = 1,
		STATE_FINISHED  = 2,
	};
	enum EWork
	{
		WORK_NONE    = 0,
		WORK_MARKS   = 1,
		WORK_SYMBOLS = 2,
	};
	enum
	{
		// The head and 80 blocks of the largest size: one whole mark-block message.
		RECV_BUFFER_SIZE     = 10 + 80 * (5 + 13123),
		SEND_BUFFER_SIZE     = 1024,
		SYMBOL_MAX_FILE_SIZE = 65528,	// the 16-bit total less the 7-byte head
	};

	CGuildMarkDownloader();
	~CGuildMarkDownloader() override;

	// Marks: the login values are the game login's mark handle and random key.
	bool Connect(const platform::SSocketAddress& c_rkAddress, uint32_t dwLogin1, uint32_t dwLogin2);
	// The symbols of these guilds (their files are written only for these ids).
	bool ConnectToRecvSymbol(const platform::SSocketAddress& c_rkAddress, uint32_t dwLogin1, uint32_t dwLogin2,
	                         const std::vector<uint32_t>& c_rkGuildIDs);
	void Process();

	int                          GetState() const { return m_iState; }
	int                          GetWork() const  { return m_iWork; }
	// The guild list of the last symbol download asked for and how many were asked for (kept
	// when the connection ends).
	const std::vector<uint32_t>& GetSymbolRequest() const      { return m_kVecLastSymbolRequest; }
	uint32_t                     GetSymbolRequestCount() const { return m_dwSymbolRequests; }

	// The message step over bytes that did not come from the socket, as if connected for that
	// work (symbols: asked for these guilds) with phase 2 reached or not (fuzzing and table
	// tests); at most iMaxMessages steps, fewer when one takes nothing. Sent bytes stay in the
	// output buffer.
	void ProcessBytes(int iWork, bool bPhase2, const uint8_t* c_pbData, size_t uSize, int iMaxMessages = 4096,
	                  const std::vector<uint32_t>& c_rkGuildIDs = {});

protected:
	void OnConnectSuccess() override;
	void OnConnectFailure() override;
	void OnRemoteDisconnect() override;
	void OnDisconnect() override;

private:
	void __Initialize();
	bool __StateProcess();		// false: reset and close
	bool __ProcessPackets();	// false for a header that no message has, or a message that cannot be framed
	bool __RecvHandshake();
	bool __RecvPing();
	bool __RecvPhasePacket();
	bool __RecvMarkIDXList(uint32_t dwTotal);
	bool __RecvMarkBlock(uint32_t dwTotal);
	bool __RecvSymbolData(uint32_t dwTotal);
	void __SendCRCListPacket();
	void __SendSymbolRequests();
	void __CompleteMarkDownload();
	void __ReloadImageResource(uint32_t dwImage);

	uint32_t              m_dwLogin1 = 0;
	uint32_t              m_dwLogin2 = 0;
	int                   m_iWork    = WORK_NONE;
	std::vector<uint32_t> m_kVecGuildID;
	std::set<uint32_t>    m_kSetAskedGuildID;	// the symbols this connection asked for
	int                   m_iState   = STATE_IDLE;
	bool                  m_bSkipZeros = true;	// until phase 2
	std::vector<uint32_t> m_kVecImage;			// the loaded images whose CRC lists go out, in order
	size_t                m_uNextImage = 0;
	std::vector<uint32_t> m_kVecLastSymbolRequest;
	uint32_t              m_dwSymbolRequests = 0;
};
