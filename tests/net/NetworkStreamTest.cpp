// The client stream against the loopback test server: handshake, frames both ways, the fault
// switches, framing over the stream, and a soak run.
#include "NetTestSupport.h"

#include "base/Profiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// AddressSanitizer builds, as g++ (__SANITIZE_ADDRESS__) and clang (__has_feature) tell them.
#if defined(__SANITIZE_ADDRESS__)
#define K4_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define K4_ADDRESS_SANITIZER 1
#endif
#endif

TEST(NetworkStream, HandshakeAndFramesBothWays)
{
	SLoopback k;
	ASSERT_TRUE(k.Connect());
	EXPECT_TRUE(k.kClient.IsOnline());
	const uint8_t* c_pbHello = k.kServer.GetHello();
	const uint8_t c_abHead[10] = {'D', 'H', 'X', '1', 5, 1, 0x01, 0x00, 0x34, 0x4B};
	EXPECT_EQ(std::memcmp(c_pbHello, c_abHead, 10), 0);

	const std::vector<uint8_t> kUp = Pattern(1000, 1), kDown = Pattern(3000, 2);
	ASSERT_TRUE(k.kClient.Send(int(kUp.size()), kUp.data()));
	k.kServer.SendData(kDown.data(), kDown.size());
	ASSERT_TRUE(k.RunUntil([&] { return k.kServer.Received().size() >= kUp.size() && k.kClient.kReceived.size() >= kDown.size(); }));
	EXPECT_EQ(k.kServer.Received(), kUp);
	EXPECT_EQ(k.kClient.kReceived, kDown);
	EXPECT_EQ(k.kClient.kEvents, (std::vector<std::string>{"success"}));

	uint32_t dwRtt = 0, dwRetrans = 7;
	uint64_t qwSent = 0;
	ASSERT_TRUE(k.kClient.GetTcpStatistics(dwRtt, qwSent, dwRetrans));
	EXPECT_GE(qwSent, uint64_t(74 + 1000 + 19));
	EXPECT_EQ(dwRetrans, 0u);
	k.kClient.Disconnect();
	EXPECT_FALSE(k.kClient.GetTcpStatistics(dwRtt, qwSent, dwRetrans));
}

// Bytes queued before the channel is up leave once it is; a 40000-byte backlog leaves as three
// frames of 16384, 16384 and 7232 bytes.
TEST(NetworkStream, BacklogLeavesInLargestFrames)
{
	SLoopback k;
	platform::SSocketAddress kAddress{platform::LoopbackAddress(), k.kServer.GetPort()};
	ASSERT_TRUE(k.kClient.Connect(kAddress, 3));
	const std::vector<uint8_t> kData = Pattern(40000, 3);
	ASSERT_TRUE(k.kClient.Send(int(kData.size()), kData.data()));
	ASSERT_TRUE(k.RunUntil([&] { return k.kServer.Received().size() >= kData.size(); }));
	EXPECT_EQ(k.kServer.Received(), kData);
	EXPECT_EQ(k.kServer.GetReceivedFrames(), (std::vector<int>{16384, 16384, 7232}));
}

TEST(NetworkStream, SendKeepsOneByteFree)
{
	CRecordingStream kStream(16384, 1000);
	std::vector<uint8_t> kData(1000, 1);
	EXPECT_FALSE(kStream.Send(1000, kData.data()));
	EXPECT_TRUE(kStream.Send(999, kData.data()));
	EXPECT_FALSE(kStream.Send(1, kData.data()));
}

// A refused connection is reported at once (SO_ERROR), not after the deadline.
TEST(NetworkStream, RefusedConnectFailsAtOnce)
{
	uint16_t wClosedPort = 0;
	{
		CTestServer kGone;
		ASSERT_TRUE(kGone.Start(0));
		wClosedPort = kGone.GetPort();
	}
	CRecordingStream kClient;
	platform::SSocketAddress kAddress{platform::LoopbackAddress(), wClosedPort};
	if (kClient.Connect(kAddress, 3))
	{
		const uint32_t dwStart = platform::TimeGetTime();
		for (int i = 0; i < 1000 && kClient.kEvents.empty() && platform::TimeGetTime() - dwStart < 2000; ++i)
		{
			kClient.Process();
			platform::SleepMs(1);
		}
		EXPECT_LT(platform::TimeGetTime() - dwStart, 1000u);
	}
	EXPECT_EQ(kClient.kEvents, (std::vector<std::string>{"failure"}));
	EXPECT_FALSE(kClient.IsOnline());
}

TEST(NetworkStream, ConnectsByNameAndRefusesBadHost)
{
	SLoopback k;
	ASSERT_TRUE(k.kClient.Connect("localhost", k.kServer.GetPort()));	// a name: through the resolver
	EXPECT_TRUE(k.RunUntil([&] { return k.kServer.IsEstablished() && k.kClient.Has("success"); }));

	CRecordingStream kClient;
	CaptureStderr();
	EXPECT_FALSE(kClient.Connect("", 1));
	EXPECT_NE(GetCapturedStderr().find("cannot resolve"), std::string::npos);
	EXPECT_EQ(kClient.kEvents, (std::vector<std::string>{"failure"}));
}

// Every fault switch of the server, with what the client must end in. Data sent before the
// fault must arrive whole; "after" data arrives too when the fault is one the client survives.
TEST(NetworkStream, FaultSwitches)
{
	enum EBreak { SURVIVES, BREAKS };
	struct SCase
	{
		const char* c_szName;
		std::function<void(STestServerFaults&)> fnSetup;
		std::function<void(CTestServer&)>       fnFault;	// after the "before" data
		EBreak      eEnd;
		const char* c_szError;
	};
	const uint8_t c_ab15[] = {15, 0, 0}, c_ab16401[] = {0x11, 0x40, 0};
	const SCase c_akCases[] = {
		{"bad signature", [](STestServerFaults& f) { f.bBadSignature = true; }, nullptr, BREAKS, "signature"},
		{"reply in pieces", [](STestServerFaults& f) { f.iReplyPieces = 5; }, nullptr, SURVIVES, nullptr},
		{"reply joined with frames", [](STestServerFaults& f) { f.bJoinReplyWithFrames = true; }, nullptr, SURVIVES, nullptr},
		{"segments of 7 bytes", [](STestServerFaults& f) { f.iSegmentSize = 7; }, nullptr, SURVIVES, nullptr},
		{"slow trickle", [](STestServerFaults& f) { f.iSegmentSize = 40; f.iTrickleMs = 1; }, nullptr, SURVIVES, nullptr},
		{"frame length 15", nullptr, [&](CTestServer& s) { s.SendRaw(c_ab15, 3); }, BREAKS, "bad frame"},
		{"frame length 16", nullptr, [](CTestServer& s) { s.SendFrame(nullptr, 0, 0); }, SURVIVES, nullptr},
		{"frame length 16401", nullptr, [&](CTestServer& s) { s.SendRaw(c_ab16401, 3); }, BREAKS, "bad frame"},
		{"epoch not 0", nullptr, [](CTestServer& s) { s.SendFrame("x", 1, 0x01); }, BREAKS, "bad frame"},
		{"replayed frame", nullptr, [](CTestServer& s) { s.ReplayLastFrame(); }, BREAKS, "bad frame"},
		{"flipped tag bit", nullptr, [](CTestServer& s) { s.SendTamperedFrame("xy", 2); }, BREAKS, "bad frame"},
		{"control frame", nullptr, [](CTestServer& s) { s.SendFrame("ctl", 3, 0x80); }, SURVIVES, nullptr},
		{"peer closing", nullptr, [](CTestServer& s) { s.CloseClient(); }, BREAKS, nullptr},
	};
	for (const SCase& c_rk : c_akCases)
	{
		SLoopback k;
		if (c_rk.fnSetup)
			c_rk.fnSetup(k.kServer.Faults());
		platform::SSocketAddress kAddress{platform::LoopbackAddress(), k.kServer.GetPort()};
		ASSERT_TRUE(k.kClient.Connect(kAddress, 3)) << c_rk.c_szName;
		const std::vector<uint8_t> kBefore = Pattern(700, 11), kAfter = Pattern(300, 12);
		CaptureStderr();
		k.kServer.SendData(kBefore.data(), kBefore.size());
		const bool bGotBefore = k.RunUntil([&] { return k.kClient.kReceived.size() >= kBefore.size() || k.kClient.Has("remote"); });
		if (c_rk.fnFault)
			c_rk.fnFault(k.kServer);
		k.kServer.SendData(kAfter.data(), kAfter.size());
		if (c_rk.eEnd == SURVIVES)
			k.RunUntil([&] { return k.kClient.kReceived.size() >= kBefore.size() + kAfter.size() || k.kClient.Has("remote"); });
		else
			k.RunUntil([&] { return k.kClient.Has("remote"); });
		const std::string strErr = GetCapturedStderr();

		if (c_rk.eEnd == SURVIVES)
		{
			EXPECT_TRUE(k.kClient.IsOnline()) << c_rk.c_szName;
			std::vector<uint8_t> kWant = kBefore;
			kWant.insert(kWant.end(), kAfter.begin(), kAfter.end());
			EXPECT_EQ(k.kClient.kReceived, kWant) << c_rk.c_szName;
			EXPECT_EQ(strErr, "") << c_rk.c_szName;
		}
		else
		{
			EXPECT_FALSE(k.kClient.IsOnline()) << c_rk.c_szName;
			EXPECT_TRUE(k.kClient.Has("remote")) << c_rk.c_szName;
			if (std::strcmp(c_rk.c_szName, "bad signature") == 0)
			{
				EXPECT_TRUE(k.kClient.kReceived.empty());
			}
			else
			{
				EXPECT_TRUE(bGotBefore) << c_rk.c_szName;
				EXPECT_EQ(k.kClient.kReceived, kBefore) << c_rk.c_szName << ": nothing before the fault is lost, nothing after it taken";
			}
			if (c_rk.c_szError)
			{
				EXPECT_NE(strErr.find(c_rk.c_szError), std::string::npos) << c_rk.c_szName << ": " << strErr;
			}
		}
		if (std::strcmp(c_rk.c_szName, "control frame") == 0)
		{
			EXPECT_EQ(k.kClient.kControl, (std::vector<std::vector<uint8_t>>{{'c', 't', 'l'}}));
		}
	}
}

TEST(NetworkStream, RefusedControlFrameBreaksTheConnection)
{
	SLoopback k;
	k.kClient.bRefuseControl = true;
	ASSERT_TRUE(k.Connect());
	CaptureStderr();
	k.kServer.SendFrame("c", 1, 0x80);
	ASSERT_TRUE(k.RunUntil([&] { return k.kClient.Has("remote"); }));
	EXPECT_NE(GetCapturedStderr().find("control frame refused"), std::string::npos);
}

// A frame that could not be opened for want of input room opens once the packet layer has
// made room, although the server sends nothing more.
TEST(NetworkStream, WaitingFrameOpensWhenRoomReturns)
{
	SLoopback k(16384);
	k.kClient.bTakeInput = false;
	ASSERT_TRUE(k.Connect());
	const std::vector<uint8_t> kData = Pattern(2 * 16384, 5);
	k.kServer.SendData(kData.data(), kData.size());
	ASSERT_TRUE(k.RunUntil([&] { return k.kClient.GetRecvBufferSize() == 16384 && k.kServer.GetPendingWire() == 0; }));
	k.RunTurns(20);
	ASSERT_EQ(k.kClient.GetRecvBufferSize(), 16384) << "the second frame has no room yet";
	std::vector<uint8_t> kFirst(16384);
	ASSERT_TRUE(k.kClient.Recv(16384, kFirst.data()));
	k.kClient.Process();	// no new bytes from the socket
	ASSERT_EQ(k.kClient.GetRecvBufferSize(), 16384);
	std::vector<uint8_t> kSecond(16384);
	ASSERT_TRUE(k.kClient.Recv(16384, kSecond.data()));
	kFirst.insert(kFirst.end(), kSecond.begin(), kSecond.end());
	EXPECT_EQ(kFirst, kData);
}

// Framing over the stream: zero padding between packets, packets split across frames, and a
// header the map does not know, which closes only this stream (remote-disconnect path).
TEST(NetworkStream, FramingOverTheStream)
{
	SLoopback k;
	k.kClient.bUseFraming = true;
	ASSERT_TRUE(k.Connect());
	const std::vector<uint8_t> kA = MakeStaticPacket(1, std::vector<uint8_t>(46, 0x11));
	const std::vector<uint8_t> kB = MakeDynamicPacket(4, Pattern(500, 6));
	const std::vector<uint8_t> kPad = {0, 0, 0};
	k.kServer.SendData(kA.data(), kA.size());
	k.kServer.SendData(kPad.data(), kPad.size());
	k.kServer.SendData(kB.data(), 200);	// the rest of B comes in a later frame
	ASSERT_TRUE(k.RunUntil([&] { return k.kClient.kPackets.size() == 1 && k.kServer.GetPendingWire() == 0; }));
	k.RunTurns(10);
	EXPECT_EQ(k.kClient.kPackets.size(), 1u) << "a partial packet is not reported";
	k.kServer.SendData(kB.data() + 200, kB.size() - 200);
	ASSERT_TRUE(k.RunUntil([&] { return k.kClient.kPackets.size() == 2; }));
	EXPECT_EQ(k.kClient.kPackets[0], kA);
	EXPECT_EQ(k.kClient.kPackets[1], kB);

	CaptureStderr();
	const uint8_t c_abUnknown[] = {96, 1, 2, 3};
	k.kServer.SendData(c_abUnknown, sizeof(c_abUnknown));
	ASSERT_TRUE(k.RunUntil([&] { return k.kClient.Has("remote"); }));
	EXPECT_NE(GetCapturedStderr().find("Unknown packet header: 96, last: 1 4"), std::string::npos);
	EXPECT_FALSE(k.kClient.IsOnline());
	EXPECT_EQ(k.kClient.GetRecvBufferSize(), 0);
}

TEST(NetworkStream, ShortDynamicSizeDisconnects)
{
	SLoopback k;
	k.kClient.bUseFraming = true;
	ASSERT_TRUE(k.Connect());
	CaptureStderr();
	const std::vector<uint8_t> kShort = {34, 10, 0, 1, 2, 3, 4, 5, 6, 7};	// whisper below 29 bytes
	k.kServer.SendData(kShort.data(), kShort.size());
	ASSERT_TRUE(k.RunUntil([&] { return k.kClient.Has("remote"); }));
	EXPECT_NE(GetCapturedStderr().find("too short: header 34"), std::string::npos);
	EXPECT_TRUE(k.kClient.kPackets.empty());
}

namespace
{
	// Resident memory in kB (the test's own process).
	long ResidentKb()
	{
		std::ifstream kIn("/proc/self/statm");
		long lSize = 0, lResident = 0;
		kIn >> lSize >> lResident;
		return lResident * 4;
	}

	// The n-th packet of the soak run: mixed static and dynamic sizes, contents from n.
	std::vector<uint8_t> SoakPacket(uint32_t n)
	{
		uint32_t x = n * 2654435761u + 17;
		x ^= x >> 15;
		switch (x % 4)
		{
		case 0:  return MakeStaticPacket(2, Pattern(4, n));
		case 1:  return MakeStaticPacket(1, Pattern(46, n));
		case 2:  return MakeDynamicPacket(4, Pattern(6 + (x >> 8) % 300, n));
		default: return MakeStaticPacket(16, Pattern(1020, n));
		}
	}
}

// 100000 packets each way, every byte checked, resident memory flat.
TEST(NetworkStream, SoakBothWays)
{
	SLoopback k;
	k.kClient.bUseFraming = true;
	ASSERT_TRUE(k.Connect());
	constexpr uint32_t c_dwCount = 100000;
	uint32_t dwUp = 0, dwDown = 0, dwUpChecked = 0, dwDownChecked = 0;
	size_t   uUpOffset = 0;
	long     lRssAfterWarmUp = 0;
	std::vector<uint8_t> kUpPending = SoakPacket(0);
	// A stall ends the loop well inside the case's bound; a loaded machine (a sanitizer run beside
	// other builds took over 60 s) still gets through the whole count.
	const uint32_t dwStart = platform::TimeGetTime();
	while ((dwUpChecked < c_dwCount || dwDownChecked < c_dwCount) && platform::TimeGetTime() - dwStart < 240000)
	{
		for (int i = 0; i < 64 && dwUp < c_dwCount && k.kClient.Send(int(kUpPending.size()), kUpPending.data()); ++i)
			kUpPending = SoakPacket(++dwUp);
		for (int i = 0; i < 64 && dwDown < c_dwCount && k.kServer.GetPendingWire() < 65536; ++i)
		{
			const std::vector<uint8_t> kPacket = SoakPacket(dwDown++ + 7777777);
			k.kServer.SendData(kPacket.data(), kPacket.size());
		}
		k.kClient.Process();
		k.kServer.Pump();
		ASSERT_FALSE(k.kClient.Has("remote"));

		for (const std::vector<uint8_t>& c_rk : k.kClient.kPackets)
			ASSERT_EQ(c_rk, SoakPacket(dwDownChecked++ + 7777777)) << "packet " << dwDownChecked - 1;
		k.kClient.kPackets.clear();

		std::vector<uint8_t>& rkGot = k.kServer.Received();
		size_t uPos = 0;
		while (dwUpChecked < dwUp)
		{
			const std::vector<uint8_t> kWant = SoakPacket(dwUpChecked);
			if (rkGot.size() - uPos < kWant.size())
				break;
			ASSERT_EQ(std::memcmp(rkGot.data() + uPos, kWant.data(), kWant.size()), 0) << "packet " << dwUpChecked;
			uPos += kWant.size();
			++dwUpChecked;
		}
		rkGot.erase(rkGot.begin(), rkGot.begin() + long(uPos));
		uUpOffset += uPos;
		if (!lRssAfterWarmUp && dwUpChecked > 10000 && dwDownChecked > 10000)
			lRssAfterWarmUp = ResidentKb();
	}
	EXPECT_EQ(dwUpChecked, c_dwCount);
	EXPECT_EQ(dwDownChecked, c_dwCount);
	EXPECT_GT(uUpOffset, 0u);
#if !defined(K4_ADDRESS_SANITIZER)	// the sanitizer's quarantine keeps freed memory resident
	EXPECT_LT(ResidentKb() - lRssAfterWarmUp, 4096) << "memory must stay flat";
#else
	(void)lRssAfterWarmUp;
#endif
}

// The per-frame path allocates nothing: every buffer is made once and compacted in place.
TEST(NetworkStream, ProcessDoesNotAllocate)
{
	SLoopback k;
	k.kClient.bDiscardInput = true;
	ASSERT_TRUE(k.Connect());
	ASSERT_TRUE(k.RunUntil([&] { return k.kClient.Has("success"); }));
	k.RunTurns(50);	// past the handshake
	const std::vector<uint8_t> kData = Pattern(3000, 9);
	uint64_t qwDuring = 0;
	for (int i = 0; i < 2000; ++i)
	{
		if (i % 10 == 0)
			k.kServer.SendData(kData.data(), kData.size());
		k.kServer.Pump();
		const uint64_t qwBefore = g_qwAllocations.load();
		k.kClient.Send(int(kData.size() / 3), kData.data());
		k.kClient.Process();
		qwDuring += g_qwAllocations.load() - qwBefore;
	}
	EXPECT_EQ(qwDuring, 0u);
	EXPECT_TRUE(k.kClient.IsOnline());
}

// A malformed ranking packet drops the unread input but keeps the stream; the next packet is
// read normally.
TEST(NetworkStream, MalformedRankingResynchronises)
{
	SLoopback k;
	k.kClient.bUseFraming = true;
	ASSERT_TRUE(k.Connect());
	CaptureStderr();
	const std::vector<uint8_t> kBad = {233, 2, 0, 96, 0, 0, 0};
	k.kServer.SendData(kBad.data(), kBad.size());
	ASSERT_TRUE(k.RunUntil([&] { return k.kServer.GetPendingWire() == 0; }));
	k.RunTurns(20);
	EXPECT_NE(GetCapturedStderr().find("invalid guildwar ranking packet: count 2 size 96"), std::string::npos);
	const std::vector<uint8_t> kGood = MakeStaticPacket(2, {1, 2, 3, 4});
	k.kServer.SendData(kGood.data(), kGood.size());
	ASSERT_TRUE(k.RunUntil([&] { return !k.kClient.kPackets.empty(); }));
	EXPECT_EQ(k.kClient.kPackets[0], kGood);
	EXPECT_TRUE(k.kClient.IsOnline());
}

// The hello carries the build constant setting; a server expecting another one refuses it.
TEST(NetworkStream, BuildConstantIsASetting)
{
	for (const bool c_bMatch : {true, false})
	{
		SLoopback k;
		SetHelloBuildConstant(0x01020304u);
		k.kServer.SetExpectedBuild(c_bMatch ? 0x01020304u : 0x01020305u);
		platform::SSocketAddress kAddress{platform::LoopbackAddress(), k.kServer.GetPort()};
		ASSERT_TRUE(k.kClient.Connect(kAddress, 3));
		const uint8_t c_abPing[] = {44};
		ASSERT_TRUE(k.kClient.Send(1, c_abPing));
		if (c_bMatch)
		{
			EXPECT_TRUE(k.RunUntil([&] { return k.kServer.Received().size() == 1; }));
			EXPECT_EQ(std::memcmp(k.kServer.GetHello() + 6, "\x04\x03\x02\x01", 4), 0);
		}
		else
		{
			// The server closes before its reply: a failed connect, not a dropped session.
			EXPECT_TRUE(k.RunUntil([&] { return k.kClient.Has("failure"); }));
			EXPECT_FALSE(k.kClient.Has("remote"));
			EXPECT_EQ(k.kServer.GetError(), "bad hello");
		}
		ResetHelloBuildConstant();
	}
}

// Receiving and dispatching are timed as the profiler zones "Net::Recv" and "Net::Dispatch".
TEST(NetworkStream, ProfilerZones)
{
	ClearProfileZones();
	SetProfilerEnabled(true, true);
	SLoopback k;
	ASSERT_TRUE(k.Connect());
	k.kServer.SendData("abc", 3);
	ASSERT_TRUE(k.RunUntil([&] { return k.kClient.kReceived.size() == 3; }));
	SetProfilerEnabled(false, false);
	std::vector<std::string> kNames;
	for (uint32_t i = 0; i < GetProfileZoneCount(); ++i)
		kNames.emplace_back(GetProfileZones()[i].c_szName);
	ClearProfileZones();
	EXPECT_NE(std::find(kNames.begin(), kNames.end(), "Net::Recv"), kNames.end());
	EXPECT_NE(std::find(kNames.begin(), kNames.end(), "Net::Dispatch"), kNames.end());
}

// A stream whose derived class never allocated its buffers refuses to connect.
TEST(NetworkStream, ConnectWithoutBuffersFails)
{
	class CBare : public CNetworkStream
	{
	public:
		int iFailures = 0;
	protected:
		void OnConnectFailure() override { ++iFailures; }
	} kBare;
	CaptureStderr();
	EXPECT_FALSE(kBare.Connect(platform::SSocketAddress{platform::LoopbackAddress(), 1}, 3));
	EXPECT_NE(GetCapturedStderr().find("never allocated"), std::string::npos);
	EXPECT_EQ(kBare.iFailures, 1);
	kBare.Process();	// nothing open: nothing happens
	EXPECT_FALSE(kBare.IsOnline());
}

// A server that stops reading: the socket fills, then the wire buffer, then the output buffer
// (Send refuses); only whole prefixes are sealed meanwhile, and once the server reads again
// every byte arrives in order, in frames of at most 16384 bytes.
TEST(NetworkStream, BackpressureKeepsOrder)
{
	SLoopback k(65536, 65536);
	ASSERT_TRUE(k.Connect());
	k.kServer.SendData("!", 1);
	ASSERT_TRUE(k.RunUntil([&] { return k.kClient.kReceived.size() == 1; }));	// the channel is up

	constexpr size_t c_uChunk = 5000, c_uLimit = size_t(64) << 20;
	uint32_t dwChunks = 0;
	int      iStuck   = 0;
	while (iStuck < 200 && size_t(dwChunks) * c_uChunk < c_uLimit)
	{
		const std::vector<uint8_t> kChunk = Pattern(c_uChunk, dwChunks);
		if (k.kClient.Send(int(c_uChunk), kChunk.data()))
		{
			++dwChunks;
			iStuck = 0;
		}
		else
			++iStuck;
		k.kClient.Process();
	}
	ASSERT_LT(size_t(dwChunks) * c_uChunk, c_uLimit) << "the socket never filled";
	ASSERT_TRUE(k.kClient.IsOnline());

	const size_t uTotal = size_t(dwChunks) * c_uChunk;
	ASSERT_TRUE(k.RunUntil([&] { return k.kServer.Received().size() >= uTotal; }));
	ASSERT_EQ(k.kServer.Received().size(), uTotal);
	for (uint32_t i = 0; i < dwChunks; ++i)
		ASSERT_EQ(std::memcmp(k.kServer.Received().data() + size_t(i) * c_uChunk, Pattern(c_uChunk, i).data(), c_uChunk), 0) << "chunk " << i;
	for (int iFrame : k.kServer.GetReceivedFrames())
		ASSERT_LE(iFrame, 16384);
}

// A server that accepts and says nothing, or accepts and closes, is a failed connect with a
// line, never a stream left waiting: the login's failure handler hears of it.
TEST(NetworkStream, SilentOrClosingServersFailTheConnect)
{
	struct SCase { const char* c_szName; bool bClose; const char* c_szLine; };
	const SCase c_akCases[] = {
		{"accepts and never answers", false, "the server accepted the connection but did not answer within 1 s"},
		{"accepts and closes", true, "the server closed the connection before it answered"},
	};
	for (const SCase& c : c_akCases)
	{
		SCOPED_TRACE(c.c_szName);
		platform::TSocket hListen = platform::ListenLoopback(0);
		ASSERT_NE(hListen, platform::INVALID_SOCKET_HANDLE);
		CRecordingStream kClient;
		kClient.SetHandshakeTimeout(1);
		platform::SSocketAddress kAddress{platform::LoopbackAddress(), platform::GetSocketPort(hListen)};
		CaptureStderr();
		ASSERT_TRUE(kClient.Connect(kAddress, 3));
		platform::TSocket hPeer = platform::INVALID_SOCKET_HANDLE;
		// Bounded by turns, not by time: the one-second deadline passes well inside them.
		for (int i = 0; i < 6000 && !kClient.Has("failure"); ++i)
		{
			if (hPeer == platform::INVALID_SOCKET_HANDLE)
			{
				hPeer = platform::AcceptSocket(hListen);
				if (hPeer != platform::INVALID_SOCKET_HANDLE && c.bClose)
					platform::CloseSocket(hPeer);
			}
			kClient.Process();
			platform::SleepMs(1);
		}
		const std::string c_strErr = GetCapturedStderr();
		EXPECT_EQ(kClient.kEvents, (std::vector<std::string>{"success", "failure"}));
		EXPECT_NE(c_strErr.find(c.c_szLine), std::string::npos) << c_strErr;
		EXPECT_FALSE(kClient.IsOnline());
		if (hPeer != platform::INVALID_SOCKET_HANDLE && !c.bClose)
			platform::CloseSocket(hPeer);
		platform::CloseSocket(hListen);
	}
}
