#pragma once
// Shared pieces of the network tests: a client stream that records what happens to it, and a
// loop that services client and test server on this thread, bounded in turns and in time.
#include "net/NetworkStream.h"
#include "net/PacketFraming.h"
#include "net/PacketHeaderMap.h"
#include "net/SecureChannel.h"
#include "platform/Time.h"
#include "tests/net/PumpUntil.h"
#include "tools/testserver/TestServer.h"

#include <sodium.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// Heap allocations made by this program so far (the tests replace the global operator new).
extern std::atomic<uint64_t> g_qwAllocations;

// The headers of the game protocol that the framed cases send, with their sizes (the game
// stream's whole map is its packet tables', one floor up).
inline const CNetworkPacketHeaderMap& FramedTestHeaders()
{
	static const CNetworkPacketHeaderMap s_kMap = []
	{
		CNetworkPacketHeaderMap kMap;
		kMap.Set(1, {47, false});
		kMap.Set(2, {5, false});
		kMap.Set(4, {9, true});
		kMap.Set(16, {1021, false});
		kMap.Set(34, {29, true});
		kMap.Set(233, {7, true});
		return kMap;
	}();
	return s_kMap;
}

class CRecordingStream : public CNetworkStream
{
public:
	explicit CRecordingStream(int iRecv = 65536, int iSend = 65536)
	{
		__AllocRecvBuffer(iRecv);
		__AllocSendBuffer(iSend);
	}

	std::vector<std::string> kEvents;			// "success", "failure", "remote"
	std::vector<uint8_t>     kReceived;			// plain bytes taken by OnProcess
	std::vector<std::vector<uint8_t>> kPackets;	// whole packets, when framing is on
	std::vector<std::vector<uint8_t>> kControl;
	bool                     bTakeInput     = true;
	bool                     bDiscardInput  = false;	// drop input unrecorded (no allocation)
	bool                     bUseFraming    = false;
	bool                     bRefuseControl = false;
	CPacketFraming           kFraming{FramedTestHeaders()};

	bool Has(const char* c_szEvent) const
	{
		for (const std::string& c_rstr : kEvents)
			if (c_rstr == c_szEvent)
				return true;
		return false;
	}

protected:
	void OnConnectSuccess() override   { kEvents.push_back("success"); }
	void OnConnectFailure() override   { kEvents.push_back("failure"); }
	void OnRemoteDisconnect() override { kEvents.push_back("remote"); }
	bool OnControlFrame(const uint8_t* c_pb, int iLen) override
	{
		kControl.emplace_back(c_pb, c_pb + iLen);
		return !bRefuseControl;
	}
	bool OnProcess() override
	{
		if (!bTakeInput)
			return true;
		if (bDiscardInput)
			return RecvSkip(GetRecvBufferSize());
		if (bUseFraming)
		{
			uint8_t  byHeader = 0;
			uint32_t dwSize   = 0;
			while (kFraming.CheckPacket(*this, byHeader, &dwSize))
			{
				std::vector<uint8_t> kPacket(dwSize);
				if (!Recv(int(kPacket.size()), kPacket.data()))
					return false;
				kPackets.push_back(std::move(kPacket));
			}
			return true;
		}
		const int iSize = GetRecvBufferSize();
		if (iSize > 0)
		{
			const size_t uOld = kReceived.size();
			kReceived.resize(uOld + size_t(iSize));
			Recv(iSize, kReceived.data() + uOld);
		}
		return true;
	}
};

// Client and server of one test: a key pair made here, the client pinned to it.
struct SLoopback
{
	CTestServer      kServer;
	CRecordingStream kClient;
	uint8_t          abSeed[32];

	explicit SLoopback(int iRecv = 65536, int iSend = 65536) : kClient(iRecv, iSend)
	{
		if (sodium_init() < 0)
			return;
		randombytes_buf(abSeed, sizeof(abSeed));
		kServer.SetSigningSeed(abSeed);
		uint8_t abKey[32];
		kServer.GetPublicKey(abKey);
		SetServerPublicKey(abKey);
		SetHelloBuildConstant(SECURE_DEFAULT_BUILD_CONSTANT);
		kServer.SetExpectedBuild(SECURE_DEFAULT_BUILD_CONSTANT);
		kServer.Start(0);
	}
	~SLoopback() { ResetServerPublicKey(); }

	// Runs both sides until the condition holds; false after a million turns or 5 seconds.
	bool RunUntil(const std::function<bool()>& c_rfnDone)
	{
		return k4test::PumpUntil([this] { kClient.Process(); kServer.Pump(); }, c_rfnDone);
	}
	void RunTurns(int iTurns)
	{
		for (int i = 0; i < iTurns; ++i)
		{
			kClient.Process();
			kServer.Pump();
		}
	}
	bool Connect()
	{
		platform::SSocketAddress kAddress{platform::LoopbackAddress(), kServer.GetPort()};
		return kClient.Connect(kAddress, 3) && RunUntil([&] { return kServer.IsEstablished() && kClient.Has("success"); });
	}
};

inline std::vector<uint8_t> Pattern(size_t uSize, uint32_t dwSeed)
{
	std::vector<uint8_t> kOut(uSize);
	uint32_t x = dwSeed * 2654435761u + 1;
	for (uint8_t& b : kOut)
	{
		x ^= x << 13; x ^= x >> 17; x ^= x << 5;
		b = uint8_t(x);
	}
	return kOut;
}
