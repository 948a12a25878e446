#pragma once
// The tables from which the pack keys are assembled at the moment of use. The build generates
// them from its key file (tools/keygen), so no key stands whole in the program: output byte
// P[i] is source byte i rotated left by a position-dependent amount, combined with a
// position-dependent term and a mask byte.
#include <cstdint>

struct SPackKeyTable
{
	uint8_t abySource[32];
	uint8_t abyPermutation[32];	// a permutation of 0..31
	uint8_t abyMask[32];
};

// The build's tables (a generated source of the k4_pack_keys library).
extern const SPackKeyTable g_kPackArchiveKeyTable;		// the archive key (XChaCha20)
extern const SPackKeyTable g_kPackPublicKeyTable;		// the signer's Ed25519 public key
extern const SPackKeyTable g_kObjectKeyTable;			// the compressed-object XTEA key (first 16 bytes)
extern const SPackKeyTable g_kLocaleAddrKeyTable;		// the locale address file's XTEA key (first 16 bytes)
extern const bool          g_bHasLocaleAddrKey;			// false when the key file has none
extern const SPackKeyTable g_kItemTableKeyTable;		// the item table's XTEA key (first 16 bytes)
extern const bool          g_bHasItemTableKey;
extern const SPackKeyTable g_kMobTableKeyTable;			// the monster table's XTEA key (first 16 bytes)
extern const bool          g_bHasMobTableKey;
extern const SPackKeyTable g_kServerChannelKeyTable;	// the game servers' channel key (Ed25519 public)
extern const bool          g_bHasServerChannelKey;		// false when the key file has none
extern const bool          g_bHasHelloBuild;			// the key file names the hello build constant
extern const uint32_t      g_dwHelloBuild;

inline uint8_t PackKeyRotation(uint32_t i) { return uint8_t((i * 5u + 3u) & 7u); }
inline uint8_t PackKeyTerm(uint32_t i)     { return uint8_t(i * 0x3Bu + 0xA7u); }

inline uint8_t RotateLeft8(uint8_t v, uint8_t n)  { return n ? uint8_t((v << n) | (v >> (8 - n))) : v; }
inline uint8_t RotateRight8(uint8_t v, uint8_t n) { return n ? uint8_t((v >> n) | (v << (8 - n))) : v; }

// Assembles the 32 bytes into abyOut.
inline void AssemblePackKey(const SPackKeyTable& c_rkTable, uint8_t* abyOut)
{
	for (uint32_t i = 0; i < 32; ++i)
	{
		uint8_t v = RotateLeft8(c_rkTable.abySource[i], PackKeyRotation(i));
		abyOut[c_rkTable.abyPermutation[i] & 31] = uint8_t(v ^ PackKeyTerm(i) ^ c_rkTable.abyMask[i]);
	}
}

// The inverse, for the generator: the source byte that assembles to abyKey at its permuted place.
inline void ScramblePackKey(const uint8_t* abyKey, SPackKeyTable& rkTable)
{
	for (uint32_t i = 0; i < 32; ++i)
	{
		uint8_t v = uint8_t(abyKey[rkTable.abyPermutation[i] & 31] ^ PackKeyTerm(i) ^ rkTable.abyMask[i]);
		rkTable.abySource[i] = RotateRight8(v, PackKeyRotation(i));
	}
}
