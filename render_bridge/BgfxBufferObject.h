#pragma once
// The bridge's own view of a buffer: every field, for the bridge's files (and its tests) only.
// The main thread creates, locks, unlocks and releases; the translator creates the layer buffer,
// uploads the dirty range and marks the use, only while no lock can run (the stamp waits).
#include "render_bridge/BgfxBuffer.h"

#include <vector>

struct SBgfxBufferObject final : public SBgfxBuffer
{
	~SBgfxBufferObject();
	int32_t  Lock(uint32_t uOffset, uint32_t uSize, void** ppvOut, uint32_t dwFlags);
	int32_t  Unlock();

	// Geometry submission (translating side).
	void     EnsureDeviceBuffer();
	bool     PrepareForDraw(bool bStrideMismatch);	// true: draw by copying from the mirror
	void     UploadDirtyRange();
	bool     HasDeviceBuffer() const;
	bool     IsMirrorReleasedForDraw() const;
	bool     HasDirtyRange() const { return m_uDirtyStart < m_uDirtyEnd; }
	// Index buffers: whether the uCount indices from uFirst all lie below uLimit (translating side).
	bool     IndicesBelow(uint32_t uFirst, uint32_t uCount, uint32_t uLimit);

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
	uint64_t m_qwLastRingSeq    = 0;	// stamp: the produced count after the last slot that reads it
	uint8_t  m_byCopyOnRecord   = 0;
	bool     m_bMirrorReleaseAllowed = false;
	bool     m_bMirrorReleased  = false;
	bool     m_bSkinSource      = false;
	// The largest index of the whole buffer and of the last ranges drawn, known until the next
	// unlock; the whole buffer's is taken before a released mirror goes.
	struct SIndexRange { uint32_t uFirst = 0, uCount = 0, uMax = 0; };
	bool        m_bMaxIndexKnown = false;
	uint32_t    m_uMaxIndex      = 0;
	SIndexRange m_akRanges[4]    = {};
	uint32_t    m_uRangeCount    = 0, m_uRangeNext = 0;
	void        LearnMaxIndex();
};

namespace Bgfx
{
	inline SBgfxBufferObject*       Obj(SBgfxBuffer* p)       { return static_cast<SBgfxBufferObject*>(p); }
	inline const SBgfxBufferObject* Obj(const SBgfxBuffer* p) { return static_cast<const SBgfxBufferObject*>(p); }

	// The largest of uCount indices of uIndexSize bytes (2 or 4) at c_pby.
	uint32_t LargestIndex(const uint8_t* c_pby, uint32_t uCount, uint32_t uIndexSize);
}
