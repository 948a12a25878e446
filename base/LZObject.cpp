/*
 * Checks a compressed block against its own length, prepares an output buffer, deciphers the block
 * when its header says so and unpacks the LZO1X stream. BeginDecompress validates the header and
 * records the caller's block; Decompress then reads that same block, so its bytes must stay valid
 * across both calls. Small buffers come from a shared free list under a lock, larger ones straight
 * from the heap. The size stored beside a buffer decides where it is returned, so pointer and size
 * must change together.
 */
#include "base/LZObject.h"

#include "base/ByteReader.h"
#include "base/Debug.h"
#include "base/Profiler.h"
#include "base/Xtea.h"

#include <lzo/lzo1x.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
	constexpr uint32_t c_dwFourCC        = 0x5A4F4357u;	// "WCOZ" read little-endian
	constexpr uint32_t c_dwFixedScratch  = 8192;		// deciphering below this uses the stack

	// The free 64 KiB blocks; it never shrinks, so it holds as many blocks as were ever in use
	// at once. Only taking and returning a block hold the lock.
	struct SBlockPool
	{
		std::mutex            kLock;
		std::vector<uint8_t*> kFree;

		// Frees just the blocks lying on the list; a block still in use is not on it.
		~SBlockPool()
		{
			for (uint8_t* p : kFree)
				std::free(p);
		}
	};

	SBlockPool& GetBlockPool()
	{
		static SBlockPool s_kPool;
		return s_kPool;
	}

	// A request below 64 KiB, even for 0 bytes, gets a full 65536-byte block, so any free block
	// fits any small request. Null means malloc failed.
	uint8_t* TakeBlock(uint32_t dwSize)
	{
		if (dwSize >= LZOBJECT_POOL_BLOCK)
			return static_cast<uint8_t*>(std::malloc(dwSize));
		SBlockPool& rkPool = GetBlockPool();
		{
			std::lock_guard<std::mutex> kGuard(rkPool.kLock);
			if (!rkPool.kFree.empty())
			{
				uint8_t* p = rkPool.kFree.back();
				rkPool.kFree.pop_back();
				return p;
			}
		}
		return static_cast<uint8_t*>(std::malloc(LZOBJECT_POOL_BLOCK));
	}

	// The four-character code a block (and its deciphered area) begins with; 0 when too short.
	uint32_t LeadingFourCC(const uint8_t* c_pby, size_t uSize)
	{
		uint32_t dw = 0;
		CByteReader(c_pby, uSize).ReadU32(&dw);
		return dw;
	}
}

// dwSize must be the size the buffer was taken with, since it alone picks the way back: 65535 goes
// to the list, 65536 to free. A heap buffer returned with a smaller size would be pooled as if it
// were an ordinary block.
void ReleaseLZObjectBlock(uint8_t* pbyBuffer, uint32_t dwSize)
{
	if (!pbyBuffer)
		return;
	if (dwSize >= LZOBJECT_POOL_BLOCK)
	{
		std::free(pbyBuffer);
		return;
	}
	SBlockPool& rkPool = GetBlockPool();
	std::lock_guard<std::mutex> kGuard(rkPool.kLock);
	rkPool.kFree.push_back(pbyBuffer);
}

size_t GetLZObjectPoolFreeCount()
{
	SBlockPool& rkPool = GetBlockPool();
	std::lock_guard<std::mutex> kGuard(rkPool.kLock);
	return rkPool.kFree.size();
}

LZObject::~LZObject()
{
	Clear();
}

void LZObject::Clear()
{
	ReleaseLZObjectBlock(m_pbyBuffer, m_dwBufferSize);
	m_pbyBuffer    = nullptr;
	m_dwBufferSize = 0;
	m_kHeader      = {};
	m_c_pbyHeader  = nullptr;
	m_c_pbyStream  = nullptr;
}

bool LZObject::AllocBuffer(uint32_t dwSize)
{
	// The old buffer goes back first, so its contents are lost even when the new allocation fails,
	// and the same block may be handed out again at once.
	ReleaseLZObjectBlock(m_pbyBuffer, m_dwBufferSize);
	m_pbyBuffer    = TakeBlock(dwSize);
	m_dwBufferSize = m_pbyBuffer ? dwSize : 0;
	return m_pbyBuffer != nullptr;
}

bool LZObject::BeginDecompress(const void* pvBlock, size_t uSize)
{
	const uint8_t* c_pbyBlock = static_cast<const uint8_t*>(pvBlock);
	if (!c_pbyBlock || uSize < 4 || LeadingFourCC(c_pbyBlock, uSize) != c_dwFourCC)
	{
		TraceError("LZObject: not a valid data");
		return false;
	}
	if (uSize < LZOBJECT_HEADER_SIZE)
	{
		TraceError("LZObject: block of %zu bytes is shorter than its header", uSize);
		return false;
	}

	SLZObjectHeader kHeader;
	CByteReader     kReader(c_pbyBlock, uSize);
	kReader.ReadU32(&kHeader.dwFourCC);
	kReader.ReadU32(&kHeader.dwEncryptSize);
	kReader.ReadU32(&kHeader.dwCompressedSize);
	kReader.ReadU32(&kHeader.dwRealSize);

	// Every field is checked against the block's length before anything is read or allocated.
	if (kHeader.dwEncryptSize > 0)
	{
		// The area starts at offset 16 and is whole 8-byte units, so a length of 21 needs 24 bytes
		// and a block of at least 40. The sum is 64-bit so that lengths near the 32-bit limit
		// cannot wrap to a small value. The 4 added to the stream length is the inner magic: 21
		// enciphered bytes leave room for a stream of 17.
		uint64_t qwArea = (uint64_t(kHeader.dwEncryptSize) + 7u) & ~uint64_t(7);
		if (qwArea > uSize - 16 || uint64_t(kHeader.dwCompressedSize) + 4u > kHeader.dwEncryptSize)
		{
			TraceError("LZObject: enciphered area %u (stream %u) does not fit the block of %zu bytes",
			           kHeader.dwEncryptSize, kHeader.dwCompressedSize, uSize);
			return false;
		}
	}
	else if (kHeader.dwCompressedSize > uSize - LZOBJECT_HEADER_SIZE)
	{
		TraceError("LZObject: compressed size %u does not fit the block of %zu bytes",
		           kHeader.dwCompressedSize, uSize);
		return false;
	}
	if (kHeader.dwRealSize > LZOBJECT_MAX_REAL_SIZE)
	{
		TraceError("LZObject: real size %u is above the limit of %u bytes", kHeader.dwRealSize,
		           uint32_t(LZOBJECT_MAX_REAL_SIZE));
		return false;
	}

	// An LZO stream writes at most 255 bytes for each byte it holds (a run grows by 255 with each
	// further length byte), so a real size beyond that cannot decode: the header is damaged, and
	// is refused before hundreds of megabytes are allocated and cleared for it.
	const uint64_t c_qwMaxRealSize = uint64_t(kHeader.dwCompressedSize) * 256u + 1024u;
	// A stream of 100 bytes may claim up to 100 * 256 + 1024 = 26624 bytes.
	if (kHeader.dwRealSize > c_qwMaxRealSize)
	{
		TraceError("LZObject: real size %u cannot come from a stream of %u bytes", kHeader.dwRealSize,
		           kHeader.dwCompressedSize);
		return false;
	}

	// The checks above return before any member changes, so a refused header leaves the object
	// with its earlier buffer and block.
	if (!AllocBuffer(kHeader.dwRealSize))
	{
		TraceError("LZObject: cannot allocate %u bytes", kHeader.dwRealSize);
		return false;
	}
	std::memset(m_pbyBuffer, 0, m_dwBufferSize);
	m_kHeader     = kHeader;
	m_c_pbyHeader = c_pbyBlock;
	m_c_pbyStream = c_pbyBlock + LZOBJECT_HEADER_SIZE;
	return true;
}

void LZObject::Decrypt(const uint32_t* c_pdwKey, uint8_t* pbyDst) const
{
	if (!m_c_pbyHeader || !c_pdwKey || !pbyDst)
		return;
	uint32_t dwArea = (m_kHeader.dwEncryptSize + 7u) & ~7u;
	// The deciphering works in place, so it runs on a copy and the caller's block stays as it was.
	std::memcpy(pbyDst, m_c_pbyHeader + 16, dwArea);
	XteaDecipherBlocks(pbyDst, dwArea, c_pdwKey);
}

bool LZObject::Decompress(const uint32_t* c_pdwKey)
{
	ProfileScope kZone("LZO::Decompress");
	if (!m_c_pbyHeader || !m_pbyBuffer)
		return false;

	// Goes in as the room in the buffer, which the decoder must not exceed, and comes back as the
	// bytes written.
	lzo_uint uOut = m_kHeader.dwRealSize;
	if (m_kHeader.dwEncryptSize > 0)
	{
		uint32_t dwArea = (m_kHeader.dwEncryptSize + 7u) & ~7u;
		// An area of 8184 bytes still fits here; one of 8192 goes to the heap.
		alignas(8) uint8_t       abyFixed[c_dwFixedScratch];
		std::unique_ptr<uint8_t[]> kHeap;
		uint8_t* pbyScratch = abyFixed;
		if (dwArea >= c_dwFixedScratch)
		{
			kHeap.reset(new (std::nothrow) uint8_t[dwArea]);
			if (!kHeap)
			{
				TraceError("LZObject: cannot allocate %u bytes", dwArea);
				return false;
			}
			pbyScratch = kHeap.get();
		}
		if (!c_pdwKey)
		{
			TraceError("LZObject: key incorrect");
			return false;
		}
		Decrypt(c_pdwKey, pbyScratch);
		// The inner magic is enciphered together with the stream, so a wrong key shows here,
		// before the decoder is given garbage.
		if (LeadingFourCC(pbyScratch, dwArea) != c_dwFourCC)
		{
			TraceError("LZObject: key incorrect");
			return false;
		}
		int iRet = lzo1x_decompress_safe(pbyScratch + 4, m_kHeader.dwCompressedSize, m_pbyBuffer, &uOut, nullptr);
		if (iRet != LZO_E_OK)
		{
			TraceError("LZObject: Decompress failed(decrypt) ret %d\n", iRet);
			return false;
		}
	}
	else
	{
		int iRet = lzo1x_decompress_safe(const_cast<uint8_t*>(m_c_pbyStream), m_kHeader.dwCompressedSize, m_pbyBuffer, &uOut, nullptr);
		if (iRet != LZO_E_OK)
		{
			TraceError("LZObject: Decompress failed : ret %d, CompressedSize %d\n", iRet,
			           int(m_kHeader.dwCompressedSize));
			return false;
		}
	}
	// A stream can end cleanly and still be short: 990 bytes written for a real size of 1000 is a
	// failure.
	if (uOut != m_kHeader.dwRealSize)
	{
		TraceError("LZObject: Size differs");
		return false;
	}
	return true;
}

uint32_t LZObject::GetSize() const
{
	return m_c_pbyHeader ? m_kHeader.dwRealSize : m_dwBufferSize;
}

CLZO::CLZO()
{
	// LZO requires lzo_init before its other functions, so a CLZO must be constructed before
	// blocks are decompressed.
	if (lzo_init() != LZO_E_OK)
		TraceError("LZO: cannot initialize");
}

bool CLZO::Decompress(LZObject& rkObject, const void* pvBlock, size_t uSize, const uint32_t* c_pdwKey)
{
	// The short circuit matters: after a refused header the object may still hold an earlier
	// block, which Decompress would decode instead.
	return rkObject.BeginDecompress(pvBlock, uSize) && rkObject.Decompress(c_pdwKey);
}
