// The client side of the channel against a peer written here with libsodium alone.
#include "net/SecureChannel.h"
#include "base/PackKeys.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <vector>

namespace
{
	// Builds the 96-bit nonce of the IETF ChaCha20-Poly1305 variant: four zero bytes, then the
	// frame counter, lowest byte first. Counter 1 gives 00 00 00 00 01 00 00 00 00 00 00 00.
	void Nonce(uint64_t qw, uint8_t (&ab)[12])
	{
		std::memset(ab, 0, 12);
		for (int i = 0; i < 8; ++i)
			ab[4 + i] = uint8_t(qw >> (8 * i));
	}

	// The server side of one exchange.
	struct SPeer
	{
		uint8_t  abSignPk[32], abSignSk[64];
		// Session keys, one per direction; Answer fills them, so it has to run before Frame or
		// OpenClient.
		uint8_t  abC2S[32], abS2C[32];
		// Frames sent and received so far. No nonce travels on the wire, so both ends must count
		// the same frames in the same order.
		uint64_t qwSend = 0, qwRecv = 0;

		SPeer()
		{
			// sodium_init returns 1 when the library was already set up, so only a negative value
			// is a failure.
			EXPECT_GE(sodium_init(), 0);
			crypto_sign_keypair(abSignPk, abSignSk);
		}

		// The reply to a hello; bTamperHello signs over a hello that differs in one byte.
		void Answer(const uint8_t* c_pbHello, uint8_t (&abReply)[128], int iTamperByte = -1)
		{
			// A copy, so that tampering leaves the caller's hello as the client sent it.
			uint8_t abHello[74];
			std::memcpy(abHello, c_pbHello, 74);
			uint8_t abEpk[32], abEsk[32];
			crypto_kx_keypair(abEpk, abEsk);
			// Reply layout: bytes 0 to 31 the one-time public key, 32 to 63 the server's random,
			// 64 to 127 the signature.
			std::memcpy(abReply, abEpk, 32);
			randombytes_buf(abReply + 32, 32);
			uint8_t abRx[32], abTx[32];
			// Runs before the tampering, so the session keys come from the client's true public
			// key (hello bytes 10 to 41) even when one of those bytes is flipped below. The
			// server's receive key equals the client's send key, which is why abRx feeds abC2S.
			ASSERT_EQ(crypto_kx_server_session_keys(abRx, abTx, abEpk, abEsk, abHello + 10), 0);
			if (iTamperByte >= 0)
				abHello[iTamperByte] ^= 1;
			// The transcript is the 74 hello bytes and the first 64 reply bytes; the signature is
			// left out because it is made from this hash.
			uint8_t abAll[74 + 64], abHash[32];
			std::memcpy(abAll, abHello, 74);
			std::memcpy(abAll + 74, abReply, 64);
			crypto_generichash(abHash, 32, abAll, sizeof(abAll), nullptr, 0);
			uint8_t abMsg[40];
			std::memcpy(abMsg, "DHX1-SIG", 8);
			std::memcpy(abMsg + 8, abHash, 32);
			crypto_sign_detached(abReply + 64, nullptr, abMsg, 40, abSignSk);
			// Each direction's key is a hash keyed with its session key over the transcript hash
			// and an 8-byte label, so the keys also depend on every transcript byte. Only the
			// label changes for the second one.
			uint8_t abIn[40];
			std::memcpy(abIn, abHash, 32);
			std::memcpy(abIn + 32, "dhx1-c2s", 8);
			crypto_generichash(abC2S, 32, abIn, 40, abRx, 32);
			std::memcpy(abIn + 32, "dhx1-s2c", 8);
			crypto_generichash(abS2C, 32, abIn, 40, abTx, 32);
		}

		std::vector<uint8_t> Frame(const std::vector<uint8_t>& c_rkPlain, uint8_t byFlags = 0)
		{
			// A frame is a 3-byte header, the ciphertext and a 16-byte tag. The length field, low
			// byte first, counts ciphertext and tag but not the header: 3 plain bytes give length
			// 19 and a frame of 22 bytes.
			std::vector<uint8_t> kOut(3 + c_rkPlain.size() + 16);
			kOut[0] = uint8_t(c_rkPlain.size() + 16);
			kOut[1] = uint8_t((c_rkPlain.size() + 16) >> 8);
			kOut[2] = byFlags;
			uint8_t abN[12];
			Nonce(qwSend++, abN);
			unsigned long long u = 0;
			// The header goes in as additional data: it stays readable, but a change to its length
			// or flags breaks the tag.
			crypto_aead_chacha20poly1305_ietf_encrypt(kOut.data() + 3, &u, c_rkPlain.data(), c_rkPlain.size(), kOut.data(), 3,
			                                          nullptr, abN, abS2C);
			return kOut;
		}

		// Opens one client frame at c_pb; the plaintext, or false.
		bool OpenClient(const uint8_t* c_pb, std::vector<uint8_t>& rkPlain)
		{
			const size_t uLen = size_t(c_pb[0] | (c_pb[1] << 8));
			rkPlain.resize(uLen - 16);
			uint8_t abN[12];
			// The counter advances even when decryption fails, so frames must be opened once each
			// and in wire order.
			Nonce(qwRecv++, abN);
			unsigned long long u = 0;
			return crypto_aead_chacha20poly1305_ietf_decrypt(rkPlain.data(), &u, nullptr, c_pb + 3, uLen, c_pb, 3, abN, abC2S) == 0;
		}
	};

	struct SChannelFixture : testing::Test
	{
		SPeer          kPeer;
		CSecureChannel kChannel;
		uint8_t        abHello[74];

		void Establish()
		{
			// The order is fixed: the peer derives its keys from this very hello, and the channel
			// takes a reply only after it has built one. An ASSERT that fails here leaves only
			// this helper, not the calling test.
			kChannel.BuildHello(5, 1, 0xA1B2C3D4u, abHello);
			uint8_t abReply[128];
			kPeer.Answer(abHello, abReply);
			ASSERT_TRUE(kChannel.OnServerReply(abReply, kPeer.abSignPk));
			ASSERT_TRUE(kChannel.IsEstablished());
		}

		int Open(const std::vector<uint8_t>& c_rkFrame, std::vector<uint8_t>& rkOut, bool& rbControl, int iRoom = 16384)
		{
			// The filler makes bytes the channel did not write stand out from real plaintext. The
			// result is passed on unchanged: wire bytes consumed, 0 for wait, -1 for failed; rkOut
			// is cut to the plaintext, or emptied when nothing was opened.
			rkOut.assign(16384, 0xEE);
			int iPlain = -1;
			const int iRet = kChannel.Open(c_rkFrame.data(), int(c_rkFrame.size()), rkOut.data(), iRoom, iPlain, rbControl);
			rkOut.resize(iRet > 0 ? size_t(iPlain) : 0);
			return iRet;
		}
	};
}

TEST_F(SChannelFixture, HelloLayoutAndFreshKeys)
{
	kChannel.BuildHello(5, 1, 0xA1B2C3D4u, abHello);
	EXPECT_EQ(kChannel.GetState(), CSecureChannel::STATE_HELLO_SENT);
	// The build constant goes out lowest byte first, so 0xA1B2C3D4 ends the ten-byte head as D4 C3
	// B2 A1.
	const uint8_t c_abHead[10] = {'D', 'H', 'X', '1', 5, 1, 0xD4, 0xC3, 0xB2, 0xA1};
	EXPECT_EQ(std::memcmp(abHello, c_abHead, 10), 0);

	CSecureChannel kOther;
	uint8_t        abOther[74];
	kOther.BuildHello(5, 1, 0xA1B2C3D4u, abOther);
	EXPECT_NE(std::memcmp(abHello + 10, abOther + 10, 32), 0) << "public keys must be fresh";
	EXPECT_NE(std::memcmp(abHello + 42, abOther + 42, 32), 0) << "client randoms must be fresh";
}

// The transcript binds every byte of the hello: a signature over any other hello fails, and so
// does a reply checked against another server key.
TEST_F(SChannelFixture, ReplyBoundToWholeHelloAndServerKey)
{
	// Samples each hello field: the magic, the byte holding 1, the last byte of the build
	// constant, then the first and last bytes of the public key (10, 41) and of the client random
	// (42, 73).
	for (int iByte : {0, 5, 9, 10, 41, 42, 73})
	{
		CSecureChannel kFresh;
		uint8_t        abH[74], abReply[128];
		kFresh.BuildHello(5, 1, 7, abH);
		kPeer.Answer(abH, abReply, iByte);
		EXPECT_FALSE(kFresh.OnServerReply(abReply, kPeer.abSignPk)) << "byte " << iByte;
		EXPECT_EQ(kFresh.GetState(), CSecureChannel::STATE_FAILED);
		std::vector<uint8_t> kOut(64);
		int  iPlain = 0;
		bool bCtl   = false;
		// An established channel answers 0 to empty input, so -1 here comes from the failed state
		// and not from the missing bytes.
		EXPECT_EQ(kFresh.Open(nullptr, 0, kOut.data(), 64, iPlain, bCtl), -1) << "failed is final";
	}

	CSecureChannel kFresh;
	uint8_t        abH[74], abReply[128], abWrongPk[32], abWrongSk[64];
	crypto_sign_keypair(abWrongPk, abWrongSk);
	kFresh.BuildHello(5, 1, 7, abH);
	kPeer.Answer(abH, abReply);
	EXPECT_FALSE(kFresh.OnServerReply(abReply, abWrongPk));

	CSecureChannel kIdle;	// a reply before any hello: refused, state unchanged
	EXPECT_FALSE(kIdle.OnServerReply(abReply, kPeer.abSignPk));
	EXPECT_EQ(kIdle.GetState(), CSecureChannel::STATE_NONE);
}

TEST_F(SChannelFixture, SealSplitsAtMaximumWithConsecutiveNonces)
{
	Establish();
	// One byte more than a frame holds, which forces a second frame with a single byte.
	const std::vector<uint8_t> kPlain = [] { std::vector<uint8_t> k(16385); for (size_t i = 0; i < k.size(); ++i) k[i] = uint8_t(i * 7); return k; }();
	std::vector<uint8_t> kWire(16385 + 2 * 19);
	ASSERT_EQ(kChannel.Seal(kPlain.data(), int(kPlain.size()), kWire.data(), false), 16385 + 2 * 19);
	EXPECT_EQ(kWire[0] | (kWire[1] << 8), 16384 + 16);
	EXPECT_EQ(kWire[2], 0);

	std::vector<uint8_t> kA, kB;
	ASSERT_TRUE(kPeer.OpenClient(kWire.data(), kA));				// nonce 0
	ASSERT_TRUE(kPeer.OpenClient(kWire.data() + 16384 + 19, kB));	// nonce 1
	EXPECT_EQ(kB.size(), 1u);
	kA.insert(kA.end(), kB.begin(), kB.end());
	EXPECT_EQ(kA, kPlain);

	EXPECT_EQ(kChannel.Seal(kPlain.data(), 0, kWire.data(), false), 0);
	// Data of this size is split, but a control message is refused whole.
	EXPECT_EQ(kChannel.Seal(kPlain.data(), 16385, kWire.data(), true), 0) << "a control frame is one frame";
}

TEST_F(SChannelFixture, OpensDataEmptyAndControlFrames)
{
	Establish();
	std::vector<uint8_t> kOut;
	// Starts as true so that the false expected below must have been written by Open.
	bool bControl = true;
	EXPECT_EQ(Open(kPeer.Frame({1, 2, 3}), kOut, bControl), 3 + 3 + 16);
	EXPECT_EQ(kOut, (std::vector<uint8_t>{1, 2, 3}));
	EXPECT_FALSE(bControl);

	EXPECT_EQ(Open(kPeer.Frame({}), kOut, bControl), 19) << "L = 16: an empty frame is accepted";
	EXPECT_TRUE(kOut.empty());

	EXPECT_EQ(Open(kPeer.Frame({9}, 0x80), kOut, bControl), 20);
	EXPECT_TRUE(bControl);
}

// Incomplete input or too little room: 0 and nothing consumed; the same frame opens later.
TEST_F(SChannelFixture, WaitsForWholeFrameAndRoom)
{
	Establish();
	// The frame is sealed once, with nonce 0. The final Open succeeds only if none of the waiting
	// calls before it advanced the channel's receive counter.
	const std::vector<uint8_t> kFrame = kPeer.Frame(std::vector<uint8_t>(100, 0x42));
	std::vector<uint8_t> kOut(16384);
	int  iPlain = 0;
	bool bCtl   = false;
	for (size_t uHave : {size_t(0), size_t(2), size_t(3), size_t(50), kFrame.size() - 1})
		EXPECT_EQ(kChannel.Open(kFrame.data(), int(uHave), kOut.data(), 16384, iPlain, bCtl), 0) << uHave;
	// Room for 99 bytes is one short of the plaintext, although the whole frame is there.
	EXPECT_EQ(kChannel.Open(kFrame.data(), int(kFrame.size()), kOut.data(), 99, iPlain, bCtl), 0);
	EXPECT_EQ(kChannel.Open(kFrame.data(), int(kFrame.size()), kOut.data(), 100, iPlain, bCtl), int(kFrame.size()));
	EXPECT_EQ(iPlain, 100);
}

// Every bad frame fails the channel for good.
TEST_F(SChannelFixture, BadFramesFailTheChannel)
{
	struct SCase { const char* c_szName; int iKind; };
	const SCase c_akCases[] = {{"length 15", 0}, {"length 16401", 1}, {"epoch 1", 2}, {"replay", 3}, {"flipped tag", 4}, {"flipped header", 5}};
	for (const SCase& c_rk : c_akCases)
	{
		// Failure is final, so each case needs its own peer and channel.
		SPeer          kP;
		CSecureChannel kC;
		uint8_t        abH[74], abReply[128];
		kC.BuildHello(5, 1, 1, abH);
		kP.Answer(abH, abReply);
		ASSERT_TRUE(kC.OnServerReply(abReply, kP.abSignPk));

		std::vector<uint8_t> kOut(16384);
		int  iPlain = 0;
		bool bCtl   = false;
		std::vector<uint8_t> kFrame;
		switch (c_rk.iKind)
		{
		case 0: kFrame = {15, 0, 0}; break;		// header alone: refused before the rest arrives
		// One more than the largest length, 16384 plain bytes and the 16-byte tag.
		case 1: kFrame = {0x11, 0x40, 0}; break;	// 16401
		// Sealed with this flag in place, so the tag is right and the flag alone must cause the
		// refusal.
		case 2: kFrame = kP.Frame({1}, 0x01); break;
		case 3:
			kFrame = kP.Frame({1, 2});
			// The first delivery is accepted and moves the channel on to nonce 1, under which the
			// same bytes no longer verify.
			ASSERT_GT(kC.Open(kFrame.data(), int(kFrame.size()), kOut.data(), 16384, iPlain, bCtl), 0);
			break;
		case 4: kFrame = kP.Frame({1, 2}); kFrame.back() ^= 0x80; break;
		case 5: kFrame = kP.Frame({1, 2}); kFrame[2] ^= 0x80; break;	// the header is authenticated
		}
		EXPECT_EQ(kC.Open(kFrame.data(), int(kFrame.size()), kOut.data(), 16384, iPlain, bCtl), -1) << c_rk.c_szName;
		EXPECT_EQ(kC.GetState(), CSecureChannel::STATE_FAILED) << c_rk.c_szName;
		// After the replay case this frame carries nonce 1, the one due next, so its refusal shows
		// the failed state and not a bad nonce.
		const std::vector<uint8_t> kGood = kP.Frame({7});
		EXPECT_EQ(kC.Open(kGood.data(), int(kGood.size()), kOut.data(), 16384, iPlain, bCtl), -1) << c_rk.c_szName;
		EXPECT_EQ(kC.Seal(kGood.data(), 1, kOut.data(), false), 0) << c_rk.c_szName;
	}
}

TEST(SecureChannelSettings, KeyAndBuildConstantAreSettings)
{
	uint8_t abKey[32], abBuild[32];
	GetServerPublicKey(abKey);
	BuildServerChannelKey(abBuild);
	EXPECT_EQ(std::memcmp(abKey, abBuild, 32), 0) << "no built-in key: the key file's server line, zeros without one";
	uint8_t abSet[32];
	for (int i = 0; i < 32; ++i)
		abSet[i] = uint8_t(i);
	SetServerPublicKey(abSet);
	GetServerPublicKey(abKey);
	EXPECT_EQ(std::memcmp(abKey, abSet, 32), 0);
	// The settings outlast the test, so they are put back for the tests that follow.
	ResetServerPublicKey();
	EXPECT_EQ(GetHelloBuildConstant(), uint32_t(SECURE_DEFAULT_BUILD_CONSTANT));
	SetHelloBuildConstant(99);
	EXPECT_EQ(GetHelloBuildConstant(), 99u);
	ResetHelloBuildConstant();
}

// The key file's "server" and "hellobuild" lines are the channel's defaults; a setter wins over
// them, and a reset returns to them.
TEST(SecureChannelSettings, KeyFileLinesAreTheDefaultsAndSettersWin)
{
	ASSERT_TRUE(InitSodiumOnce());
	SPackKeySet kKeys;
	ASSERT_TRUE(GeneratePackKeySet(kKeys));
	// The file's key starts with 100 and the setter's with 7, so the first byte tells which one is
	// in force.
	for (int i = 0; i < 32; ++i)
		kKeys.abyServerKey[i] = uint8_t(100 + i);
	kKeys.bHasServerKey     = true;
	kKeys.bHasServerSeed    = false;
	const uint8_t c_abyBuild[4] = {0x12, 0x34, 0x56, 0x78};
	std::memcpy(kKeys.abyHelloBuild, c_abyBuild, 4);
	kKeys.bHasHelloBuild = true;
	const std::string c_strText = FormatPackKeyFile(kKeys, false);
	EXPECT_NE(c_strText.find("hellobuild 12345678"), std::string::npos);
	SPackKeySet kRead;
	ASSERT_TRUE(ParsePackKeyFile(c_strText.data(), c_strText.size(), kRead, nullptr));
	SetPackKeySource(&kRead);

	// Drops values an earlier test may have set, since a setter would hide the file's lines.
	ResetServerPublicKey();
	ResetHelloBuildConstant();
	uint8_t abKey[32];
	GetServerPublicKey(abKey);
	EXPECT_EQ(std::memcmp(abKey, kKeys.abyServerKey, 32), 0);
	// The four file bytes are read highest first, the reverse of their order in the hello.
	EXPECT_EQ(GetHelloBuildConstant(), 0x12345678u);
	uint8_t abSet[32] = {7};
	SetServerPublicKey(abSet);
	GetServerPublicKey(abKey);
	EXPECT_EQ(abKey[0], 7);
	ResetServerPublicKey();
	GetServerPublicKey(abKey);
	EXPECT_EQ(abKey[0], 100);

	// No setter is in force now, so the getters must fall back past the file to zeros and the
	// built-in constant.
	kRead.bHasServerKey  = false;
	kRead.bHasServerSeed = false;
	kRead.bHasHelloBuild = false;
	SetPackKeySource(&kRead);
	GetServerPublicKey(abKey);
	EXPECT_EQ(std::memcmp(abKey, std::vector<uint8_t>(32, 0).data(), 32), 0) << "a key file without a server line verifies no server";
	EXPECT_EQ(GetHelloBuildConstant(), uint32_t(SECURE_DEFAULT_BUILD_CONSTANT));
	// The source was given the address of a local, so it is detached before kRead is wiped and
	// goes out of scope.
	SetPackKeySource(nullptr);
	WipePackKeySet(kKeys);
	WipePackKeySet(kRead);
}
