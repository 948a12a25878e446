/*
 * Asks a server for the states of the registered channels and passes them to a script handler.
 * Channels are added first, Request connects and queues the request byte, and Update must then run
 * repeatedly to drive the stream and look for the answer. A finished or oversized answer ends in
 * Initialize, which empties the list, so channels must be added again before another request.
 */
#include "net/ServerStateChecker.h"

#include "base/ByteReader.h"
#include "base/Debug.h"

CServerStateChecker::CServerStateChecker() : m_kStream(*this)
{
}

CServerStateChecker::~CServerStateChecker()
{
	m_kStream.Close();
}

void CServerStateChecker::AddChannel(uint32_t dwIndex, const char* c_szHost, uint32_t dwPort)
{
	m_kChannels.push_back({dwIndex, c_szHost ? c_szHost : "", dwPort});
}

void CServerStateChecker::Initialize()
{
	m_kChannels.clear();
	m_kStream.Close();
}

void CServerStateChecker::__NotifyAll(uint8_t byState)
{
	// The handler may change the list from its callback: walk a copy.
	const std::vector<SChannel> c_kChannels = m_kChannels;
	// The handler is tested on every pass, because a callback could also replace or clear it.
	for (const SChannel& c_rkChannel : c_kChannels)
		if (m_kHandler)
			PyCallMethod(m_kHandler.Get(), "NotifyChannelState", K4Py_BuildValue("(ii)", int(c_rkChannel.dwIndex), int(byState)));
}

// An unreachable server, at once or when the deadline passes: every channel is down; the list
// stays for another request.
void CServerStateChecker::__OnConnectFailure()
{
	__NotifyAll(0);
}

void CServerStateChecker::Request()
{
	// front() below needs at least one entry; only the first channel's address is used for the
	// connection.
	if (m_kChannels.empty())
		return;
	m_kStream.Allocate();
	if (!m_kStream.Connect(m_kChannels.front().strHost.c_str(), int(m_kChannels.front().dwPort)))
		return;	// reported by the failure path
	m_kStream.ClearRecvBuffer();
	const uint8_t c_byRequest = HEADER_CG_STATE_CHECKER;
	if (m_kStream.Send(1, &c_byRequest))
		return;
	// The handler is told first, since Initialize empties the list that __NotifyAll copies.
	__NotifyAll(0);
	Initialize();
}

void CServerStateChecker::Update()
{
	m_kStream.Process();
	__ReadAnswer();
}

void CServerStateChecker::ReadAnswerBytes(const uint8_t* c_pbData, size_t uSize)
{
	m_kStream.Allocate();
	if (m_kStream.Append(c_pbData, uSize > size_t(m_kStream.GetRecvBufferCapacity()) ? m_kStream.GetRecvBufferCapacity() : int(uSize)))
		for (int i = 0; i < 64 && m_kStream.GetRecvBufferSize() > 0; ++i)
		{
			// A pass that consumes nothing means the rest is an incomplete answer, and further
			// passes would not change that.
			const int iBefore = m_kStream.GetRecvBufferSize();
			__ReadAnswer();
			if (m_kStream.GetRecvBufferSize() == iBefore)
				break;
		}
}

void CServerStateChecker::__ReadAnswer()
{
	uint8_t byHeader = 0;
	if (!m_kStream.Peek(1, &byHeader))
		return;
	if (byHeader != HEADER_GC_RESPOND)
	{
		// One byte is dropped per call, so the reader moves along until a respond header comes
		// first.
		m_kStream.RecvSkip(1);
		return;
	}
	uint8_t abyHead[ANSWER_HEAD];
	if (!m_kStream.Peek(ANSWER_HEAD, abyHead))
		return;
	uint32_t dwCount = 0;
	CByteReader(abyHead + 1, 4).ReadU32(&dwCount);
	// Computed in 64 bits: a count of 0x55555556 times 3 would wrap to 2 in 32 bits and pass the
	// capacity check.
	const uint64_t c_qwTotal = ANSWER_HEAD + uint64_t(dwCount) * ANSWER_RECORD;
	if (c_qwTotal > uint64_t(m_kStream.GetRecvBufferCapacity()))
	{
		TraceError("CServerStateChecker::Update - an answer of %u records cannot fit the input buffer", dwCount);
		m_kStream.Close();
		__NotifyAll(0);
		Initialize();
		return;
	}
	if (uint64_t(m_kStream.GetRecvBufferSize()) < c_qwTotal)
		return;

	std::vector<uint8_t> kAnswer(static_cast<size_t>(c_qwTotal));
	// The whole answer leaves the stream before any callback runs, so a callback that closes the
	// stream cannot disturb the records being read.
	m_kStream.Recv(int(kAnswer.size()), kAnswer.data());
	CByteReader kRecords(kAnswer.data() + ANSWER_HEAD, kAnswer.size() - ANSWER_HEAD);
	const std::vector<SChannel> c_kChannels = m_kChannels;
	for (uint32_t i = 0; i < dwCount; ++i)
	{
		uint16_t wPort  = 0;
		uint8_t  byState = 0;
		kRecords.ReadU16(&wPort);
		kRecords.ReadU8(&byState);
		for (const SChannel& c_rkChannel : c_kChannels)
		{
			if (c_rkChannel.dwPort != wPort)
				continue;
			if (m_kHandler)
				PyCallMethod(m_kHandler.Get(), "NotifyChannelState", K4Py_BuildValue("(ii)", int(c_rkChannel.dwIndex), int(byState)));
			break;
		}
	}
	Initialize();
}
