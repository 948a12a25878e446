#pragma once
// The bridge's vertex or index buffer: a CPU mirror of its whole contents, handed out by Lock,
// and a dirty range that the geometry submission uploads to a layer buffer made at first draw.
#include <cstdint>
#include <vector>

struct SBgfxBuffer
{
	static SBgfxBuffer* CreateVertexBuffer(uint32_t uSize, uint32_t dwFVF);	// null for size 0
	static SBgfxBuffer* CreateIndexBuffer(uint32_t uSize, uint32_t dwFormat);	// 101 16-bit, 102 32-bit
	static SBgfxBuffer* CreateDynamic(uint32_t uSize, uint32_t uLayoutKind);	// 40 + 8 x kind bytes per vertex

	uint32_t AddRef() { return ++m_uRefCount; }
	uint32_t Release();													// destroys at zero
	// 0 or the invalid-call code; size 0 or past the end locks to the end.
	int32_t  Lock(uint32_t uOffset, uint32_t uSize, void** ppvOut, uint32_t dwFlags = 0);
	int32_t  Unlock();

	// Geometry submission (translating side).
	void     EnsureDeviceBuffer();
	bool     PrepareForDraw(bool bStrideMismatch);	// true: draw by copying from the mirror
	void     UploadDirtyRange();
	bool     HasDeviceBuffer() const;
	bool     IsMirrorReleasedForDraw() const;

	uint32_t m_uRefCount        = 1;
	bool     m_bIsIndex         = false;
	uint16_t m_wDynVB           = 0xFFFF;
	uint16_t m_wDynIB           = 0xFFFF;
	uint32_t m_uUploadedFrame   = 0;
	uint32_t m_uStride          = 0;
	uint32_t m_dwFVF            = 0;
	uint32_t m_uSize            = 0;
	std::vector<uint8_t> m_vecMirror;
	bool     m_bCreationAttempted = false;
	bool     m_bWritten         = false;
	bool     m_bCountedRewritten = false;
	uint32_t m_uUsedFrame       = 0;
	uint32_t m_uRewrittenAfterUseFrame = 0;
	bool     m_bDrawTransient   = false;
	uint8_t  m_byLayoutKind     = 0;
	uint32_t m_uDirtyStart      = 0;
	uint32_t m_uDirtyEnd        = 0;
	bool     m_bLocked          = false;
	uint32_t m_uLockOffset      = 0;
	uint32_t m_uLockSize        = 0;
	uint64_t m_qwLastRingSeq    = 0;
	uint8_t  m_byCopyOnRecord   = 0;
	bool     m_bMirrorReleaseAllowed = false;
	bool     m_bMirrorReleased  = false;

	bool     HasDirtyRange() const { return m_uDirtyStart < m_uDirtyEnd; }

private:
	SBgfxBuffer() = default;
	~SBgfxBuffer();
};

namespace Bgfx
{
	struct SBufferCounters
	{
		uint32_t uVertexBuffers, uIndexBuffers, uBytes, uRewritten, uReleasedMirrorBytes, uUploadedBytes;
	};
	const SBufferCounters& GetBufferCounters();
}
