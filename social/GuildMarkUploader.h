#pragma once
// The guild-mark upload stream: a short connection to the mark server inside the secure channel
// that sends the guild's 16 x 12 mark (102) or its 64 x 128 symbol file (112) once the server
// announced phase 2. The file is checked before any connection starts, so a mark or symbol that
// does not load is never sent. It answers the handshake and pings; any other message ends it.
#include "base/Singleton.h"
#include "net/NetworkStream.h"

#include <cstdint>
#include <vector>

class CGuildMarkUploader : public CNetworkStream, public CSingleton<CGuildMarkUploader>
{
public:
	enum EState
	{
		STATE_IDLE      = 0,
		STATE_CONNECTED = 1,
	};
	enum EWork
	{
		WORK_MARK   = 0,
		WORK_SYMBOL = 1,
	};
	enum EError
	{
		ERROR_NONE    = 0,
		ERROR_CONNECT = 1,
		ERROR_LOAD    = 2,	// unreadable, undecodable, or a symbol above SYMBOL_MAX_FILE_SIZE bytes
		ERROR_WIDTH   = 3,
		ERROR_HEIGHT  = 4,
	};
	enum
	{
		RECV_BUFFER_SIZE        = 1024,
		SEND_BUFFER_SIZE        = 1024,
		SYMBOL_SEND_BUFFER_SIZE = 65536,
		SYMBOL_WIDTH            = 64,
		SYMBOL_HEIGHT           = 128,
		SYMBOL_MAX_FILE_SIZE    = 65528,	// the 16-bit total less the 7-byte head
	};

	CGuildMarkUploader();
	~CGuildMarkUploader() override;

	// False with *piError (EError) when the file is refused or the connection cannot start.
	bool Connect(const platform::SSocketAddress& c_rkAddress, uint32_t dwLogin1, uint32_t dwLogin2, uint32_t dwGuildID,
	             const char* c_szFileName, int* piError);
	bool ConnectToSendSymbol(const platform::SSocketAddress& c_rkAddress, uint32_t dwLogin1, uint32_t dwLogin2, uint32_t dwGuildID,
	                         const char* c_szFileName, int* piError);
	void Process();
	void Disconnect();	// resets the uploader and closes its connection

	int  GetState() const { return m_iState; }
	int  GetWork() const  { return m_iWork; }

	// The message step over bytes that did not come from the socket, as if connected (fuzzing
	// and table tests); runs until it stops taking messages. Sent bytes stay in the output.
	void ProcessBytes(const uint8_t* c_pbData, size_t uSize);

protected:
	void OnConnectSuccess() override;
	void OnConnectFailure() override;
	void OnRemoteDisconnect() override;
	void OnDisconnect() override;

private:
	void __Initialize();
	bool __Load(const char* c_szFileName, int* piError);
	bool __LoadSymbol(const char* c_szFileName, int* piError);
	bool __ProcessPackets();	// false: reset
	bool __RecvHandshake();
	bool __RecvPing();
	bool __RecvPhasePacket();
	bool __SendMarkPacket();
	bool __SendSymbolPacket();

	int                  m_iState    = STATE_IDLE;
	int                  m_iWork     = WORK_MARK;
	uint32_t             m_dwLogin1  = 0;
	uint32_t             m_dwLogin2  = 0;
	uint32_t             m_dwGuildID = 0;
	uint8_t              m_abMark[768] = {};
	uint32_t             m_dwSymbolSize = 0;
	uint32_t             m_dwSymbolCRC  = 0;
	std::vector<uint8_t> m_kSymbol;
	bool                 m_bSkipZeros = true;	// until phase 2
};
