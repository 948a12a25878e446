#pragma once
// The key file of a build (or of a test): the archive key, the signer's Ed25519 key pair, the
// compressed-object XTEA key, the locale address file's and the game tables' XTEA keys and, optionally, the game
// servers' channel key and the hello build constant, as text lines "name hex". Only the pack writer uses the signing
// seed; the client reads the public parts. This file depends on libsodium and the standard
// library only, so the stand-alone key generator compiles it too.
#include <cstddef>
#include <cstdint>
#include <string>

struct SPackKeySet
{
	uint8_t abyArchiveKey[32] = {};	// XChaCha20, index and entries
	uint8_t abyPublicKey[32]  = {};	// Ed25519
	uint8_t abySignSeed[32]   = {};	// Ed25519 seed of the signing key; writers only
	bool    bHasSignSeed      = false;
	uint8_t abyObjectKey[16]  = {};	// XTEA, four little-endian words
	uint8_t abyLocaleAddrKey[16] = {};	// XTEA of the locale address file, four little-endian words
	bool    bHasLocaleAddrKey    = false;	// key files written before it existed lack it
	uint8_t abyItemTableKey[16]  = {};	// XTEA of the item table ("itemproto"), four little-endian words
	bool    bHasItemTableKey     = false;	// key files written before the game tables lack both
	uint8_t abyMobTableKey[16]   = {};	// XTEA of the monster table ("mobproto")
	bool    bHasMobTableKey      = false;
	uint8_t abyServerKey[32]  = {};	// the game servers' Ed25519 channel key ("server"); a public value
	bool    bHasServerKey     = false;
	uint8_t abyServerSeed[32] = {};	// Ed25519 seed of the servers' key ("serverseed"); test servers only
	bool    bHasServerSeed    = false;
	uint8_t abyHelloBuild[4]  = {};	// the channel hello's build constant ("hellobuild", 8 hex digits, high byte first)
	bool    bHasHelloBuild    = false;	// (bytes only: the set has no padding, so it compares and wipes whole)
};

// Fresh random keys (libsodium must be initialised). False when the library refuses.
bool        GeneratePackKeySet(SPackKeySet& rkOut);
// The file text. The seed is written only when bWithSeed (and present).
std::string FormatPackKeyFile(const SPackKeySet& c_rkKeys, bool bWithSeed);
// Parses a key file's bytes. Every line is "name hex" or a comment ("#"); archive, public and
// object are required, localeaddr, itemproto, mobproto, server, serverseed and hellobuild are optional (a serverseed must
// belong to the server key), seed is optional and must match the public key. On failure the reason
// goes to *pstrError (when given) and rkOut is wiped.
bool        ParsePackKeyFile(const char* c_pData, size_t uSize, SPackKeySet& rkOut, std::string* pstrError);
void        WipePackKeySet(SPackKeySet& rkKeys);
