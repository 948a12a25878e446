#pragma once
// The secure channel around every TCP connection: a 74-byte client hello carrying a fresh X25519
// key, a 128-byte server reply signed with the server's long-term Ed25519 key, then one
// ChaCha20-Poly1305 (IETF) key per direction and length-prefixed frames with counter nonces.
// No allocation after creation; every secret is wiped on failure and before deletion.
#include <cstddef>
#include <cstdint>

enum
{
	SECURE_HELLO_SIZE       = 74,
	SECURE_REPLY_SIZE       = 128,
	SECURE_KEY_SIZE         = 32,
	SECURE_FRAME_HEADER     = 3,		// length (16-bit LE) and flags
	SECURE_TAG_SIZE         = 16,
	SECURE_FRAME_OVERHEAD   = SECURE_FRAME_HEADER + SECURE_TAG_SIZE,
	SECURE_MAX_PLAINTEXT    = 16384,
	SECURE_MIN_CIPHER_LEN   = SECURE_TAG_SIZE,
	SECURE_MAX_CIPHER_LEN   = SECURE_MAX_PLAINTEXT + SECURE_TAG_SIZE,
	SECURE_MAX_FRAME        = SECURE_MAX_CIPHER_LEN + SECURE_FRAME_HEADER,
	SECURE_FLAG_CONTROL     = 0x80,
	SECURE_EPOCH_MASK       = 0x7F,
};

// Deployment settings of the channel, read by every new connection. The server public key is a
// public value, not a secret: the "server" line of the build's key file (or of the key file put in
// its place at run time, base/PackKeys.h), or the value a setter gave; with neither it is all zero
// and verifies no signature, so a client that was never given the real key refuses every server.
// The build constant is the number the server expects in the hello: the setter's, else the key
// file's "hellobuild" line, else the default.
enum : uint32_t { SECURE_DEFAULT_BUILD_CONSTANT = 0x4B340001u };
void     SetServerPublicKey(const uint8_t (&c_rabKey)[SECURE_KEY_SIZE]);
void     GetServerPublicKey(uint8_t (&rabKeyOut)[SECURE_KEY_SIZE]);
void     ResetServerPublicKey();					// back to the key source's value
void     SetHelloBuildConstant(uint32_t dwBuild);
void     ResetHelloBuildConstant();					// back to the key file's line or the default
uint32_t GetHelloBuildConstant();

class CSecureChannel
{
public:
	enum EState : int32_t
	{
		STATE_NONE        = 0,
		STATE_HELLO_SENT  = 1,
		STATE_ESTABLISHED = 2,
		STATE_FAILED      = 3,
	};

	CSecureChannel();
	~CSecureChannel();

	CSecureChannel(const CSecureChannel&)            = delete;
	CSecureChannel& operator=(const CSecureChannel&) = delete;

	EState GetState() const      { return m_eState; }
	bool   IsEstablished() const { return m_eState == STATE_ESTABLISHED; }

	// New key pair and client random; writes the hello here and into abOut; state 1.
	void BuildHello(uint8_t bFixed1, uint8_t bFixed2, uint32_t dwBuild, uint8_t (&abOut)[SECURE_HELLO_SIZE]);
	// Checks the signed reply and derives the session keys (state 2); false and state 3 when the
	// signature or the server key is bad; false, state unchanged, outside state 1.
	bool OnServerReply(const uint8_t (&c_rabReply)[SECURE_REPLY_SIZE], const uint8_t (&c_rabServerKey)[SECURE_KEY_SIZE]);
	// Seals iLen bytes as frames of at most 16384 plaintext bytes into pbDst (room for iLen plus
	// 19 bytes per started 16384 is the caller's); returns the bytes written, 0 when nothing was
	// sealed (not established, empty, or a control frame outside 1..16384 bytes).
	int  Seal(const uint8_t* c_pbPlain, int iLen, uint8_t* pbDst, bool bControl);
	// Opens the frame at the start of c_pbIn: its total length when opened, 0 when more input or
	// more than iDstRoom bytes of output are needed (or not yet established), -1 for a bad frame
	// or a failed channel (state 3, keys wiped).
	int  Open(const uint8_t* c_pbIn, int iInLen, uint8_t* pbDst, int iDstRoom, int& riPlainLen, bool& rbControl);

private:
	void __Wipe();
	void __Fail();
	static void __MakeNonce(uint64_t qwCounter, uint8_t (&abNonce)[12]);
	void __TranscriptHash(const uint8_t* c_pbServerKey, const uint8_t* c_pbServerRandom);
	void __Kdf(const uint8_t* c_pbKey, const char* c_szLabel, uint8_t* pbOut) const;
	void __DeriveKeys(const uint8_t* c_pbRxSession, const uint8_t* c_pbTxSession);

	EState   m_eState = STATE_NONE;
	uint8_t  m_abHello[SECURE_HELLO_SIZE];
	uint8_t  m_abClientPublic[SECURE_KEY_SIZE];
	uint8_t  m_abClientSecret[SECURE_KEY_SIZE];
	uint8_t  m_abTranscript[SECURE_KEY_SIZE];
	uint8_t  m_abSendKey[SECURE_KEY_SIZE];
	uint8_t  m_abRecvKey[SECURE_KEY_SIZE];
	uint64_t m_qwSendCounter = 0;
	uint64_t m_qwRecvCounter = 0;
	uint8_t  m_bySendEpoch   = 0;
	uint8_t  m_byRecvEpoch   = 0;
};
