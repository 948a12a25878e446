#pragma once
// The on-disk layout of a pack archive (".pck", "K4PK"), one declaration for the reader
// (CPackFile) and the writer (the pack tool, the fixtures). All values are little-endian.
//   header (128 bytes): 0 magic, 4 iVersion, 8 dwEntryCount, 12 dwIndexSize, 16 qwIndexOffset,
//                       24 index nonce, 48 Ed25519 signature, 112 reserved
//   record (75 bytes, then the name): 0 qwDataOffset, 8 dwStoredSize, 12 dwUnpackedSize,
//                       16 byFlags, 17 nonce, 41 BLAKE2b digest, 73 name length (u16)
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CByteReader;

enum : uint32_t
{
	PACK_HEADER_SIZE      = 128,
	PACK_VERSION          = 1,
	PACK_RECORD_SIZE      = 75,	// an index record before its name
	PACK_MAX_NAME_LENGTH  = 1024,
	PACK_FLAG_COMPRESSED  = 1,	// one zstd frame
	PACK_FLAG_ENCIPHERED  = 2,	// XChaCha20 under the archive key and the entry nonce
	PACK_NONCE_SIZE       = 24,
	PACK_DIGEST_SIZE      = 32,
	PACK_SIGNATURE_OFFSET = 48,	// the signed message holds zeros here
	PACK_SIGNATURE_SIZE   = 64,
};

struct SPackHeader
{
	uint8_t  abyMagic[4];		// "K4PK"
	int32_t  iVersion;
	uint32_t dwEntryCount;
	uint32_t dwIndexSize;
	uint64_t qwIndexOffset;
	uint8_t  abyIndexNonce[PACK_NONCE_SIZE];
	uint8_t  abySignature[PACK_SIGNATURE_SIZE];
	uint8_t  abyReserved[16];
};

// One index record; the name length stored is the name's length.
struct SPackRecord
{
	uint64_t    qwDataOffset   = 0;
	uint32_t    dwStoredSize   = 0;
	uint32_t    dwUnpackedSize = 0;
	uint8_t     byFlags        = 0;
	uint8_t     abyNonce[PACK_NONCE_SIZE]   = {};
	uint8_t     abyDigest[PACK_DIGEST_SIZE] = {};
	std::string strName;
};

// Decodes the 128 header bytes; no check beyond the layout.
void ParsePackHeader(const uint8_t* c_pbyBytes, SPackHeader& rkOut);
// Encodes the header into 128 bytes.
void WritePackHeader(const SPackHeader& c_rkHeader, uint8_t* pbyOut);
// One record and its name from the reader; false when the record or the name does not fit, or
// the name length is 0 or above PACK_MAX_NAME_LENGTH.
bool ReadPackRecord(CByteReader& rkReader, SPackRecord& rkOut);
void AppendPackRecord(std::vector<uint8_t>& rkIndex, const SPackRecord& c_rkRecord);
