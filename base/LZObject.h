#pragma once
// Compressed objects ("WCOZ" blocks: a 20-byte header and an LZO1X stream, optionally
// XTEA-enciphered) and the owned output buffer of pack entries. Small buffers come from a
// process-wide pool of 64 KiB blocks.
#include "base/Singleton.h"

#include <cstddef>
#include <cstdint>

// The block header as stored (all little-endian).
struct SLZObjectHeader
{
	uint32_t dwFourCC;			// "WCOZ"
	uint32_t dwEncryptSize;		// 0 = not enciphered; else the enciphered length from offset 16
	uint32_t dwCompressedSize;	// length of the LZO1X stream
	uint32_t dwRealSize;		// length of the decompressed data
};

enum : uint32_t
{
	LZOBJECT_HEADER_SIZE    = 20,			// header plus the inner magic
	LZOBJECT_POOL_BLOCK     = 65536,		// buffers of 65535 bytes or less take one pooled block
	LZOBJECT_MAX_REAL_SIZE  = 256u << 20,	// larger real sizes are refused before allocating
};

class LZObject
{
public:
	LZObject() = default;
	~LZObject();

	LZObject(const LZObject&)            = delete;
	LZObject& operator=(const LZObject&) = delete;

	void Clear();										// releases the buffer, forgets the block
	bool AllocBuffer(uint32_t dwSize);					// contents undefined; false when out of memory

	// Checks the block's header against its length (uSize bytes at pvBlock, which must stay
	// valid until Decompress ends) and prepares a zero-filled buffer of the real size.
	bool BeginDecompress(const void* pvBlock, size_t uSize);
	bool Decompress(const uint32_t* c_pdwKey);			// true when the stream gave exactly the real size
	// Deciphers the enciphered area (rounded up to 8 bytes) into pbyDst, which holds that many.
	void Decrypt(const uint32_t* c_pdwKey, uint8_t* pbyDst) const;

	uint32_t       GetSize() const;						// the real size, or the buffer size
	uint8_t*       GetBuffer()       { return m_pbyBuffer; }
	const uint8_t* GetBuffer() const { return m_pbyBuffer; }
	uint32_t       GetBufferSize() const { return m_dwBufferSize; }

private:
	uint8_t*        m_pbyBuffer    = nullptr;
	uint32_t        m_dwBufferSize = 0;
	SLZObjectHeader m_kHeader      = {};
	const uint8_t*  m_c_pbyHeader  = nullptr;	// the block being decoded (caller's bytes)
	const uint8_t*  m_c_pbyStream  = nullptr;	// header plus 20
};

// Returns a buffer taken by AllocBuffer to the pool (small) or to the heap (large).
void   ReleaseLZObjectBlock(uint8_t* pbyBuffer, uint32_t dwSize);
size_t GetLZObjectPoolFreeCount();	// free pooled blocks; for the tests

class CLZO : public CSingleton<CLZO>
{
public:
	CLZO();		// initialises the LZO library ("LZO: cannot initialize" when it refuses)
	~CLZO() override = default;

	// BeginDecompress and Decompress of one block; c_pdwKey may be null for plain blocks.
	bool Decompress(LZObject& rkObject, const void* pvBlock, size_t uSize, const uint32_t* c_pdwKey);
};
