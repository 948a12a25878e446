// The channel's sealing and opening against bare ChaCha20-Poly1305 on the same sizes (the ratio
// of their throughputs is the figure to watch), and packets per second through framing and a
// dispatch table.
#include "net/PacketFraming.h"
#include "net/SecureChannel.h"
#include "stream/PacketTable.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
	// A client channel established against a server side made here; abS2C is the key the
	// server seals with, so frames for Open can be made.
	struct SPair
	{
		std::unique_ptr<CSecureChannel> pkChannel = std::make_unique<CSecureChannel>();
		uint8_t  abS2C[32];
		uint64_t qwServerCounter = 0;

		SPair()
		{
			// Returns 1 when the library is already started, so building further pairs passes this
			// check.
			if (sodium_init() < 0)
				return;
			// The reply is 128 bytes: the server's exchange key (32), random bytes (32) and the
			// signature (64).
			uint8_t abSignPk[32], abSignSk[64], abHello[74], abReply[128], abEsk[32], abRx[32], abTx[32];
			crypto_sign_keypair(abSignPk, abSignSk);
			// Must run first: it fills in the client's public key, read at offset 10 of the hello
			// below.
			pkChannel->BuildHello(5, 1, 1, abHello);
			crypto_kx_keypair(abReply, abEsk);
			randombytes_buf(abReply + 32, 32);
			if (crypto_kx_server_session_keys(abRx, abTx, abReply, abEsk, abHello + 10) != 0)
				return;
			// 138 is the 74 bytes of the hello plus the first 64 of the reply; the signature
			// cannot cover itself, so it stays out of the hash.
			uint8_t abAll[138], abMsg[40], abKdf[40];
			std::memcpy(abAll, abHello, 74);
			std::memcpy(abAll + 74, abReply, 64);
			// The signed message is this 8-byte label, without its terminating zero, followed by
			// the 32-byte hash of both messages.
			std::memcpy(abMsg, "DHX1-SIG", 8);
			crypto_generichash(abMsg + 8, 32, abAll, sizeof(abAll), nullptr, 0);
			crypto_sign_detached(abReply + 64, nullptr, abMsg, 40, abSignSk);
			// The sealing key is a hash, keyed with the server's sending key, of the same
			// handshake hash and another label. This ties it to this one handshake.
			std::memcpy(abKdf, abMsg + 8, 32);
			std::memcpy(abKdf + 32, "dhx1-s2c", 8);
			crypto_generichash(abS2C, 32, abKdf, 40, abTx, 32);
			// Comes last, since the reply is complete only once its signature is written.
			pkChannel->OnServerReply(abReply, abSignPk);
		}

		// Writes a frame of uLen + 19 bytes: a 3-byte header, the ciphertext and a 16-byte tag.
		// The header holds the length of ciphertext and tag, low byte first: 1024 bytes of plain
		// text give 1040, so 0x10, 0x04, 0. It is passed as additional data, so changing it makes
		// the tag fail.
		void SealAsServer(const uint8_t* c_pbPlain, size_t uLen, uint8_t* pbOut)
		{
			pbOut[0] = uint8_t(uLen + 16);
			pbOut[1] = uint8_t((uLen + 16) >> 8);
			pbOut[2] = 0;
			uint8_t abN[12] = {};
			// The nonce is four zero bytes and the 64-bit frame counter, low byte first; the
			// counter moves on with each frame because a nonce must not repeat under one key.
			for (int i = 0; i < 8; ++i)
				abN[4 + i] = uint8_t(qwServerCounter >> (8 * i));
			++qwServerCounter;
			unsigned long long u = 0;
			crypto_aead_chacha20poly1305_ietf_encrypt(pbOut + 3, &u, c_pbPlain, uLen, pbOut, 3, nullptr, abN, abS2C);
		}
	};

	// sodium_init picks the fast implementations: the baseline must run after it, like the channel.
	const bool g_isSodiumReady = sodium_init() >= 0;
	uint8_t g_abKey[32] = {7};
	uint8_t g_abNonce[12] = {};

	void BM_BareEncrypt(benchmark::State& rkState)
	{
		const size_t uLen = size_t(rkState.range(0));
		// 19 extra bytes: the 3-byte header and the 16-byte tag.
		std::vector<uint8_t> kPlain(uLen, 0x33), kOut(uLen + 19);
		uint64_t qw = 0;
		// No return is needed: the loop over a skipped state runs no iterations.
		if (!g_isSodiumReady)
			rkState.SkipWithError("libsodium cannot start");
		for (auto _ : rkState)
		{
			std::memcpy(g_abNonce + 4, &qw, 8);
			++qw;
			kOut[0] = uint8_t(uLen + 16); kOut[1] = uint8_t((uLen + 16) >> 8); kOut[2] = 0;
			unsigned long long u = 0;
			crypto_aead_chacha20poly1305_ietf_encrypt(kOut.data() + 3, &u, kPlain.data(), uLen, kOut.data(), 3, nullptr, g_abNonce, g_abKey);
			benchmark::DoNotOptimize(kOut.data());
		}
		// Counts plain text only, as the channel's rows do, so the throughputs compare directly.
		rkState.SetBytesProcessed(int64_t(rkState.iterations()) * int64_t(uLen));
	}

	void BM_ChannelSeal(benchmark::State& rkState)
	{
		const size_t uLen = size_t(rkState.range(0));
		// The handshake is done once, before the timed loop.
		SPair kPair;
		std::vector<uint8_t> kPlain(uLen, 0x33), kOut(uLen + 19);
		for (auto _ : rkState)
			benchmark::DoNotOptimize(kPair.pkChannel->Seal(kPlain.data(), int(uLen), kOut.data(), false));
		rkState.SetBytesProcessed(int64_t(rkState.iterations()) * int64_t(uLen));
	}

	enum { BATCH = 256 };

	void BM_BareDecrypt(benchmark::State& rkState)
	{
		const size_t uLen = size_t(rkState.range(0));
		std::vector<uint8_t> kPlain(uLen, 0x33), kOut(uLen);
		// The frames are sealed before timing, each under a nonce made from its index, which the
		// timed loop has to rebuild identically.
		std::vector<std::vector<uint8_t>> kFrames(BATCH, std::vector<uint8_t>(uLen + 19));
		for (int i = 0; i < BATCH; ++i)
		{
			uint8_t abN[12] = {};
			abN[4] = uint8_t(i);
			abN[5] = uint8_t(i >> 8);
			std::vector<uint8_t>& rk = kFrames[size_t(i)];
			rk[0] = uint8_t(uLen + 16); rk[1] = uint8_t((uLen + 16) >> 8); rk[2] = 0;
			unsigned long long u = 0;
			crypto_aead_chacha20poly1305_ietf_encrypt(rk.data() + 3, &u, kPlain.data(), uLen, rk.data(), 3, nullptr, abN, g_abKey);
		}
		int i = 0;
		for (auto _ : rkState)
		{
			uint8_t abN[12] = {};
			abN[4] = uint8_t(i);
			abN[5] = uint8_t(i >> 8);
			const std::vector<uint8_t>& rk = kFrames[size_t(i)];
			unsigned long long u = 0;
			benchmark::DoNotOptimize(crypto_aead_chacha20poly1305_ietf_decrypt(kOut.data(), &u, nullptr, rk.data() + 3, uLen + 16, rk.data(), 3, abN, g_abKey));
			// The bare cipher keeps no state between calls, so the same 256 frames can be opened
			// again after the wrap.
			i = (i + 1) % BATCH;
		}
		rkState.SetBytesProcessed(int64_t(rkState.iterations()) * int64_t(uLen));
	}

	void BM_ChannelOpen(benchmark::State& rkState)
	{
		const size_t uLen = size_t(rkState.range(0));
		std::vector<uint8_t> kPlain(uLen, 0x33), kOut(uLen);
		std::unique_ptr<SPair> pkPair;
		std::vector<uint8_t> kFrames(BATCH * (uLen + 19));
		// Starting at BATCH makes the first iteration seal a batch.
		int iNext = BATCH;
		for (auto _ : rkState)
		{
			if (iNext == BATCH)
			{
				rkState.PauseTiming();
				// A new pair starts the server's counter at 0 again. The handshake and the sealing
				// of 256 frames stay outside the timing, and the frames are then opened in the
				// order they were sealed.
				pkPair = std::make_unique<SPair>();
				for (int i = 0; i < BATCH; ++i)
					pkPair->SealAsServer(kPlain.data(), uLen, kFrames.data() + size_t(i) * (uLen + 19));
				iNext = 0;
				rkState.ResumeTiming();
			}
			int  iPlain = 0;
			bool bCtl   = false;
			benchmark::DoNotOptimize(pkPair->pkChannel->Open(kFrames.data() + size_t(iNext++) * (uLen + 19), int(uLen + 19), kOut.data(),
			                                                 int(uLen), iPlain, bCtl));
		}
		rkState.SetBytesProcessed(int64_t(rkState.iterations()) * int64_t(uLen));
	}

	// Mixed packets as the game server sends them, framed and handed to a handler table.
	void BM_FramingDispatch(benchmark::State& rkState)
	{
		std::vector<uint8_t> kStream;
		int iPackets = 0;
		for (int i = 0; i < 4096; ++i, ++iPackets)
		{
			switch (i % 4)
			{
			case 0: kStream.insert(kStream.end(), {2, 1, 2, 3, 4}); break;
			case 1: { std::vector<uint8_t> k(47, 9); k[0] = 1; kStream.insert(kStream.end(), k.begin(), k.end()); break; }
			// Bytes 1 and 2 carry the whole packet's size, low byte first; sizes run from 22 (i =
			// 2) to 218.
			case 2: { const size_t u = 20 + size_t(i % 200); std::vector<uint8_t> k(u, 5); k[0] = 4; k[1] = uint8_t(u); k[2] = uint8_t(u >> 8); kStream.insert(kStream.end(), k.begin(), k.end()); break; }
			default: kStream.insert(kStream.end(), {0, 44}); break;
			}
		}
		uint64_t aqwHandled[256] = {};
		using THandler = void (*)(uint64_t*, const uint8_t*, uint32_t);
		THandler apfn[256];
		// Every slot is filled, so any one-byte header finds a handler. Adding the size to a
		// counter keeps the handler's own cost small.
		for (THandler& rpfn : apfn)
			rpfn = [](uint64_t* p, const uint8_t* c_pb, uint32_t dw) { p[c_pb[0]] += dw; };
		CPacketFraming kFraming(GetMainPacketHeaderMap());
		for (auto _ : rkState)
		{
			size_t uPos = 0;
			for (;;)
			{
				const CPacketFraming::SCheck kCheck = kFraming.Inspect(kStream.data() + uPos, int(kStream.size() - uPos), 65536);
				// Skipped bytes come before the packet, so the position moves past them before the
				// packet is handed on; dwSize then leads to the next one.
				uPos += size_t(kCheck.iSkip);
				if (kCheck.eResult != CPacketFraming::PACKET_READY)
					break;
				apfn[kCheck.byHeader](aqwHandled, kStream.data() + uPos, kCheck.dwSize);
				uPos += kCheck.dwSize;
			}
			benchmark::DoNotOptimize(aqwHandled);
		}
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * iPackets);
	}
}

// Each bare row has a channel row of the same size to be read against.
BENCHMARK(BM_BareEncrypt)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_ChannelSeal)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_BareDecrypt)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_ChannelOpen)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_FramingDispatch);
