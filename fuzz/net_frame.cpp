// Opening frames: a peer written here seals or forges frames as the input says, and the client
// channel opens the stream in input-chosen pieces with input-chosen output room. Whatever
// arrives, Open must stay inside its buffers, report sizes that fit, and fail for good.
#include "net/SecureChannel.h"
#include "base/ByteReader.h"

#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
	uint8_t g_abSignPk[32], g_abSignSk[64];

	// The input's choices: a value the input has run out of reads as 0.
	struct SChoices
	{
		CByteReader kReader;
		uint8_t  Byte() { uint8_t v = 0; kReader.ReadU8(&v); return v; }
		uint16_t Word() { uint16_t v = 0; kReader.ReadU16(&v); return v; }
		size_t   Left() const { return kReader.Left(); }
	};

	void Nonce(uint64_t qw, uint8_t (&ab)[12])
	{
		CByteWriter kNonce(ab, sizeof(ab));
		kNonce.WriteZeros(4);
		kNonce.WriteU64(qw);
	}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	if (sodium_init() < 0)
		std::abort();
	uint8_t abSeed[32] = {1, 2, 3};
	crypto_sign_seed_keypair(g_abSignPk, g_abSignSk, abSeed);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* c_pbData, size_t uSize)
{
	SChoices kIn{CByteReader(c_pbData, uSize)};

	// The handshake, with the server side done here.
	CSecureChannel kChannel;
	uint8_t abHello[74], abReply[128], abEsk[32], abRx[32], abTx[32], abS2C[32];
	kChannel.BuildHello(5, 1, 1, abHello);
	crypto_kx_keypair(abReply, abEsk);
	std::memset(abReply + 32, 0x5A, 32);
	if (crypto_kx_server_session_keys(abRx, abTx, abReply, abEsk, abHello + 10) != 0)
		return 0;
	uint8_t abAll[74 + 64], abMsg[40], abKdf[40];
	std::memcpy(abAll, abHello, 74);
	std::memcpy(abAll + 74, abReply, 64);
	std::memcpy(abMsg, "DHX1-SIG", 8);
	crypto_generichash(abMsg + 8, 32, abAll, sizeof(abAll), nullptr, 0);
	crypto_sign_detached(abReply + 64, nullptr, abMsg, 40, g_abSignSk);
	std::memcpy(abKdf, abMsg + 8, 32);
	std::memcpy(abKdf + 32, "dhx1-s2c", 8);
	crypto_generichash(abS2C, 32, abKdf, 40, abTx, 32);
	if (kIn.Byte() & 1)
		abReply[64 + kIn.Byte() % 64] ^= 1;	// sometimes a bad signature
	if (!kChannel.OnServerReply(abReply, g_abSignPk))
		return 0;

	// The wire: a list of operations, each a good frame, a forged header, or raw bytes.
	std::vector<uint8_t> kWire;
	uint64_t qwCounter = 0;
	for (int iOp = 0; iOp < 32 && kIn.Left(); ++iOp)
	{
		const uint8_t byOp = kIn.Byte();
		const size_t  uLen = std::min<size_t>(kIn.Word() % 20000, kIn.Left());
		const uint8_t* c_pbBody = nullptr;
		kIn.kReader.ReadView(uLen, &c_pbBody);
		switch (byOp % 4)
		{
		case 0: case 1:
		{
			const size_t uPlain = std::min<size_t>(uLen, SECURE_MAX_PLAINTEXT);
			const size_t uAt    = kWire.size();
			kWire.resize(uAt + 3 + uPlain + 16);
			CByteWriter kHead(kWire.data() + uAt, 3);
			kHead.WriteU16(uint16_t(uPlain + 16));
			kHead.WriteU8(byOp & 0x80);
			uint8_t abN[12];
			Nonce(byOp & 0x40 ? qwCounter : qwCounter++, abN);	// bit 6: a replayed nonce
			unsigned long long u = 0;
			crypto_aead_chacha20poly1305_ietf_encrypt(kWire.data() + uAt + 3, &u, c_pbBody, uPlain, kWire.data() + uAt, 3, nullptr, abN, abS2C);
			if (byOp & 0x20)
				kWire[uAt + 3 + (uLen % (uPlain + 16))] ^= 0x10;	// a flipped bit somewhere
			break;
		}
		default:
			kWire.insert(kWire.end(), c_pbBody, c_pbBody + uLen);
			break;
		}
	}

	// Feed it in pieces, opening into bounded rooms, as the stream does.
	std::vector<uint8_t> kRaw;
	std::vector<uint8_t> kOut(SECURE_MAX_PLAINTEXT);
	size_t uFed = 0;
	uint8_t bySplit = uint8_t(uSize * 31 + 7);
	while (uFed < kWire.size() || !kRaw.empty())
	{
		bySplit = uint8_t(bySplit * 73 + 41);
		const size_t uPiece = std::min<size_t>(kWire.size() - uFed, size_t(bySplit) * 97 + 1);
		kRaw.insert(kRaw.end(), kWire.begin() + long(uFed), kWire.begin() + long(uFed + uPiece));
		uFed += uPiece;
		const int iRoom = (bySplit & 1) ? SECURE_MAX_PLAINTEXT : int(bySplit) * 64;
		// An exact-size room: any write past it is an overflow that ASan sees.
		std::vector<uint8_t> kRoom(static_cast<size_t>(iRoom));
		int  iPlain = 0;
		bool bCtl   = false;
		const int iRet = kChannel.Open(kRaw.data(), int(kRaw.size()), kRoom.data(), iRoom, iPlain, bCtl);
		if (iRet < 0)
			return 0;
		if (iRet == 0)
		{
			if (uFed == kWire.size())
			{
				// No more input: give it all the room once, then stop.
				if (kChannel.Open(kRaw.data(), int(kRaw.size()), kOut.data(), int(kOut.size()), iPlain, bCtl) <= 0)
					return 0;
			}
			continue;
		}
		if (iRet > int(kRaw.size()) || iPlain > iRoom || iPlain != iRet - SECURE_FRAME_OVERHEAD)
			std::abort();
		kRaw.erase(kRaw.begin(), kRaw.begin() + iRet);
	}
	return 0;
}
