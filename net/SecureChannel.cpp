/*
 * Runs the client side of a signed key exchange, then encrypts and decrypts frames. BuildHello
 * makes the key pair and keeps the hello, because OnServerReply hashes those same bytes with the
 * server's part into a transcript; the signature is checked over that hash and both direction keys
 * are derived from it. Seal and Open each have their own key and counter, so frames must be opened
 * in the order the peer sealed them. The state gates every step, and once it is failed no call
 * leads out of it.
 */
#include "net/SecureChannel.h"

#include "base/ByteReader.h"
#include "base/PackKeys.h"

#include <sodium.h>

#include <cstring>

namespace
{
	// Values set at run time win over the key source's; reset returns to the key source.
	uint8_t  s_abServerPublicKey[SECURE_KEY_SIZE] = {};
	// Tells a key that was set from one that was not, without judging by its bytes.
	bool     s_bServerKeySet                      = false;
	uint32_t s_dwBuildConstant                    = SECURE_DEFAULT_BUILD_CONSTANT;
	bool     s_bBuildConstantSet                  = false;

	const char c_szSignPrefix[] = "DHX1-SIG";	// 8 bytes before the transcript hash
}

void SetServerPublicKey(const uint8_t (&c_rabKey)[SECURE_KEY_SIZE])
{
	std::memcpy(s_abServerPublicKey, c_rabKey, SECURE_KEY_SIZE);
	s_bServerKeySet = true;
}

void GetServerPublicKey(uint8_t (&rabKeyOut)[SECURE_KEY_SIZE])
{
	if (s_bServerKeySet)
		std::memcpy(rabKeyOut, s_abServerPublicKey, SECURE_KEY_SIZE);
	else
		BuildServerChannelKey(rabKeyOut);
}

void ResetServerPublicKey()
{
	std::memset(s_abServerPublicKey, 0, SECURE_KEY_SIZE);
	s_bServerKeySet = false;
}

void SetHelloBuildConstant(uint32_t dwBuild)
{
	s_dwBuildConstant   = dwBuild;
	s_bBuildConstantSet = true;
}

void ResetHelloBuildConstant()
{
	s_dwBuildConstant   = SECURE_DEFAULT_BUILD_CONSTANT;
	s_bBuildConstantSet = false;
}

uint32_t GetHelloBuildConstant()
{
	uint32_t dwBuild = 0;
	// The key source is asked only while no setter value is in force; if it has none,
	// s_dwBuildConstant still holds the default.
	if (s_bBuildConstantSet || !GetHelloBuildSetting(&dwBuild))
		return s_dwBuildConstant;
	return dwBuild;
}

CSecureChannel::CSecureChannel()
{
	// 1 when already started; a library that cannot start leaves the channel failed for good.
	if (sodium_init() < 0)
		m_eState = STATE_FAILED;
	std::memset(m_abHello, 0, sizeof(m_abHello));
	std::memset(m_abClientPublic, 0, sizeof(m_abClientPublic));
	std::memset(m_abClientSecret, 0, sizeof(m_abClientSecret));
	std::memset(m_abTranscript, 0, sizeof(m_abTranscript));
	std::memset(m_abSendKey, 0, sizeof(m_abSendKey));
	std::memset(m_abRecvKey, 0, sizeof(m_abRecvKey));
}

CSecureChannel::~CSecureChannel()
{
	__Wipe();
}

void CSecureChannel::__Wipe()
{
	sodium_memzero(m_abClientSecret, sizeof(m_abClientSecret));
	sodium_memzero(m_abSendKey, sizeof(m_abSendKey));
	sodium_memzero(m_abRecvKey, sizeof(m_abRecvKey));
}

void CSecureChannel::__Fail()
{
	m_eState = STATE_FAILED;
	__Wipe();
}

void CSecureChannel::__MakeNonce(uint64_t qwCounter, uint8_t (&abNonce)[12])
{
	CByteWriter kNonce(abNonce, sizeof(abNonce));
	// Four zero bytes and the eight-byte counter fill the 12 bytes of the IETF nonce, so a nonce
	// is unique as long as its counter value is not reused under the same key.
	kNonce.WriteZeros(4);
	kNonce.WriteU64(qwCounter);
}

// Hashes the kept hello, then the server's exchange key and random. Both ends must feed the same
// bytes in the same order, so a value changed on the way makes the signature check fail.
void CSecureChannel::__TranscriptHash(const uint8_t* c_pbServerKey, const uint8_t* c_pbServerRandom)
{
	crypto_generichash_state kState;
	crypto_generichash_init(&kState, nullptr, 0, SECURE_KEY_SIZE);
	crypto_generichash_update(&kState, m_abHello, SECURE_HELLO_SIZE);
	crypto_generichash_update(&kState, c_pbServerKey, SECURE_KEY_SIZE);
	crypto_generichash_update(&kState, c_pbServerRandom, 32);
	crypto_generichash_final(&kState, m_abTranscript, SECURE_KEY_SIZE);
	sodium_memzero(&kState, sizeof(kState));
}

// The session key is the hash key and the transcript plus label are the message, so the result
// depends on the whole handshake and differs for each label.
void CSecureChannel::__Kdf(const uint8_t* c_pbKey, const char* c_szLabel, uint8_t* pbOut) const
{
	crypto_generichash_state kState;
	crypto_generichash_init(&kState, c_pbKey, SECURE_KEY_SIZE, SECURE_KEY_SIZE);
	crypto_generichash_update(&kState, m_abTranscript, SECURE_KEY_SIZE);
	crypto_generichash_update(&kState, reinterpret_cast<const uint8_t*>(c_szLabel), std::strlen(c_szLabel));
	crypto_generichash_final(&kState, pbOut, SECURE_KEY_SIZE);
	sodium_memzero(&kState, sizeof(kState));
}

void CSecureChannel::__DeriveKeys(const uint8_t* c_pbRxSession, const uint8_t* c_pbTxSession)
{
	__Kdf(c_pbTxSession, "dhx1-c2s", m_abSendKey);
	__Kdf(c_pbRxSession, "dhx1-s2c", m_abRecvKey);
	// Counting may restart at 0 only because both keys have just been replaced.
	m_qwSendCounter = m_qwRecvCounter = 0;
	m_bySendEpoch   = m_byRecvEpoch   = 0;
	sodium_memzero(m_abClientSecret, sizeof(m_abClientSecret));
	m_eState = STATE_ESTABLISHED;
}

void CSecureChannel::BuildHello(uint8_t bFixed1, uint8_t bFixed2, uint32_t dwBuild, uint8_t (&abOut)[SECURE_HELLO_SIZE])
{
	if (m_eState == STATE_FAILED)
	{
		// There is no return value to report the refusal, so the caller gets a zeroed hello and
		// the state stays failed.
		std::memset(abOut, 0, SECURE_HELLO_SIZE);
		return;
	}
	crypto_kx_keypair(m_abClientPublic, m_abClientSecret);
	CByteWriter kHello(m_abHello, SECURE_HELLO_SIZE);
	kHello.Write("DHX1", 4);
	kHello.WriteU8(bFixed1);
	kHello.WriteU8(bFixed2);
	kHello.WriteU32(dwBuild);
	kHello.Write(m_abClientPublic, SECURE_KEY_SIZE);
	// The fields so far take 4 + 1 + 1 + 4 + 32 = 42 bytes, which leaves 32 random bytes to fill
	// the 74.
	randombytes_buf(m_abHello + kHello.Position(), SECURE_HELLO_SIZE - kHello.Position());	// the client random
	std::memcpy(abOut, m_abHello, SECURE_HELLO_SIZE);
	m_eState = STATE_HELLO_SENT;
}

bool CSecureChannel::OnServerReply(const uint8_t (&c_rabReply)[SECURE_REPLY_SIZE], const uint8_t (&c_rabServerKey)[SECURE_KEY_SIZE])
{
	if (m_eState != STATE_HELLO_SENT)
		return false;

	// The reply holds the server's exchange key in bytes 0 to 31, its random in 32 to 63 and the
	// signature in 64 to 127.
	__TranscriptHash(c_rabReply, c_rabReply + 32);

	uint8_t abMessage[8 + SECURE_KEY_SIZE];
	std::memcpy(abMessage, c_szSignPrefix, 8);
	std::memcpy(abMessage + 8, m_abTranscript, SECURE_KEY_SIZE);
	// This has to pass before the exchange key in the reply is used, since only the signature ties
	// that key to the holder of the long-term one.
	if (crypto_sign_verify_detached(c_rabReply + 64, abMessage, sizeof(abMessage), c_rabServerKey) != 0)
	{
		__Fail();
		return false;
	}

	uint8_t abRx[SECURE_KEY_SIZE];
	uint8_t abTx[SECURE_KEY_SIZE];
	if (crypto_kx_client_session_keys(abRx, abTx, m_abClientPublic, m_abClientSecret, c_rabReply) != 0)
	{
		sodium_memzero(abRx, sizeof(abRx));
		sodium_memzero(abTx, sizeof(abTx));
		__Fail();
		return false;
	}
	__DeriveKeys(abRx, abTx);
	sodium_memzero(abRx, sizeof(abRx));
	sodium_memzero(abTx, sizeof(abTx));
	return true;
}

int CSecureChannel::Seal(const uint8_t* c_pbPlain, int iLen, uint8_t* pbDst, bool bControl)
{
	if (m_eState != STATE_ESTABLISHED || iLen <= 0)
		return 0;
	// A control message is refused when it does not fit one frame, while other data is split by
	// the loop below.
	if (bControl && iLen > SECURE_MAX_PLAINTEXT)
		return 0;

	int iWritten = 0;
	// For example, 20000 bytes become frames of 16384 and 3616 plaintext bytes, and 20000 + 2 * 19
	// = 20038 bytes are written.
	while (iLen > 0)
	{
		const int iChunk = iLen < SECURE_MAX_PLAINTEXT ? iLen : SECURE_MAX_PLAINTEXT;
		uint8_t*  pbFrame = pbDst + iWritten;
		CByteWriter kHeader(pbFrame, SECURE_FRAME_HEADER);
		// The length counts the ciphertext with its tag but not the three header bytes; its
		// largest value, 16400, fits the 16 bits.
		kHeader.WriteU16(uint16_t(iChunk + SECURE_TAG_SIZE));
		kHeader.WriteU8(uint8_t((bControl ? SECURE_FLAG_CONTROL : 0) | (m_bySendEpoch & SECURE_EPOCH_MASK)));

		uint8_t abNonce[12];
		// The counter is not sent, so the peer has to count along; it moves on with each frame so
		// that no nonce repeats.
		__MakeNonce(m_qwSendCounter++, abNonce);
		unsigned long long uCipherLen = 0;
		// The header is passed as additional data and so must be complete by now; a changed length
		// or flag makes the tag check fail at the other end.
		crypto_aead_chacha20poly1305_ietf_encrypt(pbFrame + SECURE_FRAME_HEADER, &uCipherLen, c_pbPlain, uint64_t(iChunk),
		                                          pbFrame, SECURE_FRAME_HEADER, nullptr, abNonce, m_abSendKey);
		iWritten  += SECURE_FRAME_HEADER + int(uCipherLen);
		c_pbPlain += iChunk;
		iLen      -= iChunk;
	}
	return iWritten;
}

int CSecureChannel::Open(const uint8_t* c_pbIn, int iInLen, uint8_t* pbDst, int iDstRoom, int& riPlainLen, bool& rbControl)
{
	riPlainLen = 0;
	rbControl  = false;
	if (m_eState == STATE_FAILED)
		return -1;
	if (m_eState != STATE_ESTABLISHED || iInLen < SECURE_FRAME_HEADER)
		return 0;

	CByteReader kHeader(c_pbIn, SECURE_FRAME_HEADER);
	uint16_t    wCipherLen = 0;
	uint8_t     bFlags     = 0;
	kHeader.ReadU16(&wCipherLen);
	kHeader.ReadU8(&bFlags);
	const int iCipherLen = wCipherLen;
	// The length is checked before its bytes are waited for, so a bad header fails the channel at
	// once instead of stalling it. The mask takes the control bit out of the epoch comparison.
	if (iCipherLen < SECURE_MIN_CIPHER_LEN || iCipherLen > SECURE_MAX_CIPHER_LEN || (bFlags & SECURE_EPOCH_MASK) != m_byRecvEpoch)
	{
		__Fail();
		return -1;
	}
	const int iPlainLen = iCipherLen - SECURE_TAG_SIZE;
	// Neither the counter nor the state has changed here, so the caller can try again with the
	// same bytes plus more, or with more room.
	if (iInLen - SECURE_FRAME_HEADER < iCipherLen || iDstRoom < iPlainLen)
		return 0;

	uint8_t abNonce[12];
	__MakeNonce(m_qwRecvCounter, abNonce);
	unsigned long long uPlainLen = 0;
	if (crypto_aead_chacha20poly1305_ietf_decrypt(pbDst, &uPlainLen, nullptr, c_pbIn + SECURE_FRAME_HEADER, uint64_t(iCipherLen),
	                                              c_pbIn, SECURE_FRAME_HEADER, abNonce, m_abRecvKey) != 0)
	{
		__Fail();
		return -1;
	}
	// Advanced only after a frame has opened, which keeps it in step with the sender's count.
	++m_qwRecvCounter;
	riPlainLen = int(uPlainLen);
	rbControl  = (bFlags & SECURE_FLAG_CONTROL) != 0;
	// A frame of 16 cipher bytes opens to no plaintext and still returns 19, so input has to be
	// consumed by this value, not by riPlainLen.
	return iCipherLen + SECURE_FRAME_HEADER;
}
