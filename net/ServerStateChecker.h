#pragma once
// The channel states of one status server for the server-selection screen: the script registers
// its channels, requests (one byte, 206) and calls Update every frame until the answer (210, a
// 32-bit count, then per record a 16-bit port and an 8-bit state) has arrived; each record goes
// to the handler's "NotifyChannelState" for the first channel with that port. The answer is read
// only once it is buffered whole; one that could never fit the input buffer, an unreachable
// server and a request that cannot be queued report state 0 for every channel.
#include "base/Singleton.h"
#include "net/NetworkStream.h"
#include "script/PythonUtils.h"

#include <cstdint>
#include <string>
#include <vector>

class CServerStateChecker : public CSingleton<CServerStateChecker>
{
public:
	enum
	{
		HEADER_CG_STATE_CHECKER = 206,
		HEADER_GC_RESPOND       = 210,
		BUFFER_SIZE             = 1024,
		ANSWER_HEAD             = 5,
		ANSWER_RECORD           = 3,
	};

	CServerStateChecker();
	~CServerStateChecker() override;

	void Create(PyObject* poHandler) { m_kHandler.Set(poHandler); }
	void AddChannel(uint32_t dwIndex, const char* c_szHost, uint32_t dwPort);
	void Request();
	void Update();
	// The answer reader over bytes that did not come from the socket (fuzzing and table tests).
	void ReadAnswerBytes(const uint8_t* c_pbData, size_t uSize);
	void Initialize();				// empties the channel list and closes the stream
	void ResetScriptObjects()       { m_kHandler.Reset(); }

	size_t GetChannelCount() const  { return m_kChannels.size(); }

private:
	struct SChannel
	{
		uint32_t    dwIndex = 0;
		std::string strHost;
		uint32_t    dwPort  = 0;
	};

	class CStateStream : public CNetworkStream
	{
	public:
		explicit CStateStream(CServerStateChecker& rkOwner) : m_rkOwner(rkOwner) {}
		void Allocate() { __AllocRecvBuffer(BUFFER_SIZE); __AllocSendBuffer(BUFFER_SIZE); }
		bool Append(const uint8_t* c_pbData, int iLen) { return __AppendRecvBytes(c_pbData, iLen); }

	protected:
		void OnConnectFailure() override { m_rkOwner.__OnConnectFailure(); }

	private:
		CServerStateChecker& m_rkOwner;
	};

	void __ReadAnswer();
	void __NotifyAll(uint8_t byState);
	void __OnConnectFailure();

	std::vector<SChannel> m_kChannels;
	CScriptObjectRef      m_kHandler;
	CStateStream          m_kStream;
};

PyObject* initServerStateChecker();		// the ServerStateChecker script module
