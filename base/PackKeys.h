#pragma once
// The keys of the pack archives and compressed objects. Each is assembled into the caller's
// buffer at the moment of use; the caller wipes it (sodium_memzero) right after the one
// operation that needs it. The default source is the build's tables; tests and the pack tool may
// put another key set in their place at run time, before any thread reads packs.
#include "base/PackKeyFile.h"

#include <cstdint>

bool InitSodiumOnce();	// libsodium's initialisation, once per process; thread-safe

void BuildPackKey(uint8_t (&abyOut)[32]);			// the archive key (XChaCha20)
void BuildPackPublicKey(uint8_t (&abyOut)[32]);		// the signer's Ed25519 public key
void BuildObjectKey(uint32_t (&adwOut)[4]);			// the compressed-object XTEA key
bool BuildLocaleAddrKey(uint32_t (&adwOut)[4]);		// the locale address file's XTEA key; false (zeros) when the source has none
bool BuildItemTableKey(uint32_t (&adwOut)[4]);		// the item table's XTEA key; false (zeros) when the source has none
bool BuildMobTableKey(uint32_t (&adwOut)[4]);		// the monster table's XTEA key; false (zeros) when the source has none

// The secure channel's deployment values from the key source: the game servers' public key and
// the hello build constant; false (zeros) when the source names none.
bool BuildServerChannelKey(uint8_t (&abyOut)[32]);
bool GetHelloBuildSetting(uint32_t* pdwOut);

// Replaces the key source with this set (copied; its seed is never kept), or, for null,
// returns to the build's tables. Tests set their own locale address key this way too.
void SetPackKeySource(const SPackKeySet* c_pkKeys);
// Reads a key file and makes it the key source; false with an error line when it cannot be read.
bool LoadPackKeySource(const char* c_szFileName);
