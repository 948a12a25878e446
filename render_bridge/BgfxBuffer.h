#pragma once
// The bridge's vertex or index buffer as the graphics core sees it: opaque, reached only through
// these functions. A CPU mirror of its whole contents, handed out by Lock, and a dirty range that
// the geometry submission uploads to a layer buffer made at its first draw.
#include <cstdint>
#include <vector>

struct SBgfxBuffer
{
	static SBgfxBuffer* CreateVertexBuffer(uint32_t uSize, uint32_t dwFVF);	// null for size 0
	// The same with its contents: the mirror is made as a copy of the uSize bytes (not zeroed
	// first), as if written once through Lock and Unlock.
	static SBgfxBuffer* CreateVertexBuffer(uint32_t uSize, uint32_t dwFVF, const void* c_pvBytes);
	// The same over bytes the caller had: *pvecBytes becomes the mirror (it is left empty), so
	// nothing is copied; null (and the bytes left) when empty.
	static SBgfxBuffer* CreateVertexBufferFrom(std::vector<uint8_t>* pvecBytes, uint32_t dwFVF);
	static SBgfxBuffer* CreateIndexBuffer(uint32_t uSize, uint32_t dwFormat);	// 101 16-bit, 102 32-bit
	static SBgfxBuffer* CreateDynamic(uint32_t uSize, uint32_t uLayoutKind);	// 40 + 8 x kind bytes per vertex

	uint32_t AddRef();
	uint32_t Release();													// destroys at zero, after the worker has passed its last draw
	// The same; *pvecMirror is emptied and at zero takes the mirror (its storage for the owner's
	// next buffer; it stays empty when the mirror was released).
	uint32_t Release(std::vector<uint8_t>* pvecMirror);
	// 0 or the invalid-call code; size 0 or past the end locks to the end. Waits for the worker first.
	int32_t  Lock(uint32_t uOffset, uint32_t uSize, void** ppvOut, uint32_t dwFlags = 0);
	int32_t  Unlock();

	void           AllowMirrorRelease();								// the owner never rewrites it: the mirror may go after the first upload
	void           SetCopyOnRecord();									// refilled by the next draws: queued draws take copies
	bool           IsCopyOnRecord() const;
	void           SetSkinSourceMark();									// the source vertices of GPU-skinned draws
	uint32_t       GetSize() const;										// bytes
	uint32_t       GetStride() const;									// vertex size, or index size 2 or 4
	uint32_t       GetRefCount() const;
	const uint8_t* GetMirror() const;									// the CPU copy, null once released (main thread, after a Lock)

protected:
	SBgfxBuffer() = default;
	~SBgfxBuffer() = default;
};

namespace Bgfx
{
	struct SBufferCounters
	{
		uint32_t uVertexBuffers, uIndexBuffers, uBytes, uRewritten, uReleasedMirrorBytes, uUploadedBytes;
		uint32_t uHandleFailures;	// buffers the layer gave no handle (drawn from transient memory)
	};
	// Both threads' counters summed (waits until the translation worker is idle).
	const SBufferCounters& GetBufferCounters();
}
