// Bridge buffers: mirror, lock and dirty range, and the dynamic layer buffer behind them (the
// OpenGL branch: no immutable buffers).
#include "render_bridge/BgfxBufferObject.h"

#include "base/Debug.h"
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxPrograms.h"
#include "render_bridge/FixedFunctionStates.h"

#include <algorithm>
#include <cstring>

namespace Bgfx
{
	// Returns a reference to one shared object, so the next call overwrites the figures an earlier
	// caller still holds.
	const SBufferCounters& GetBufferCounters()
	{
		// Creation and uploads count on the translating side, locks and releases on the main thread.
		WaitTranslationIdle();
		const SBufferCounters& t = Translator().m_kBufferCounters;
		const SBufferCounters& f = Front().m_kBufferCounters;
		SBufferCounters& s = Bridge().m_kSummedBufferCounters;
		// Only the sum of the two sides means anything: a buffer created by the translator and
		// destroyed on the main thread counts +1 there and -1 here, which adds up to 0.
		s.uVertexBuffers = t.uVertexBuffers + f.uVertexBuffers;
		s.uIndexBuffers = t.uIndexBuffers + f.uIndexBuffers;
		s.uBytes = t.uBytes + f.uBytes;
		s.uRewritten = t.uRewritten + f.uRewritten;
		s.uReleasedMirrorBytes = t.uReleasedMirrorBytes + f.uReleasedMirrorBytes;
		s.uUploadedBytes = t.uUploadedBytes + f.uUploadedBytes;
		s.uHandleFailures = t.uHandleFailures + f.uHandleFailures;
		return s;
	}
}

using Bgfx::State;

// Makes only the zeroed CPU mirror. The layer buffer follows at the first draw, through
// PrepareForDraw and EnsureDeviceBuffer. With dwFVF 0 the stride stays 0, and such a buffer is
// drawn from transient copies.
SBgfxBuffer* SBgfxBuffer::CreateVertexBuffer(uint32_t uSize, uint32_t dwFVF)
{
	if (uSize == 0)
		return nullptr;
	SBgfxBufferObject* p = new SBgfxBufferObject;
	p->m_uSize = uSize;
	p->m_dwFVF = dwFVF;
	p->m_uStride = dwFVF ? Bgfx::GetFVFVertexSize(dwFVF) : 0;
	p->m_vecMirror.assign(uSize, 0);
	return p;
}

SBgfxBuffer* SBgfxBuffer::CreateVertexBuffer(uint32_t uSize, uint32_t dwFVF, const void* c_pvBytes)
{
	if (uSize == 0 || !c_pvBytes)
		return nullptr;
	SBgfxBufferObject* p = new SBgfxBufferObject;
	p->m_uSize = uSize;
	p->m_dwFVF = dwFVF;
	p->m_uStride = dwFVF ? Bgfx::GetFVFVertexSize(dwFVF) : 0;
	const uint8_t* c_pbyBytes = static_cast<const uint8_t*>(c_pvBytes);
	p->m_vecMirror.assign(c_pbyBytes, c_pbyBytes + uSize);
	// What the first Unlock of the whole buffer leaves: written once, all of it dirty.
	p->m_bWritten = true;
	p->m_uDirtyStart = 0;
	p->m_uDirtyEnd = uSize;
	return p;
}

// Takes over the caller's storage by swapping instead of copying, and leaves the caller's vector
// empty. A null or empty vector gives nullptr.
SBgfxBuffer* SBgfxBuffer::CreateVertexBufferFrom(std::vector<uint8_t>* pvecBytes, uint32_t dwFVF)
{
	if (!pvecBytes || pvecBytes->empty())
		return nullptr;
	SBgfxBufferObject* p = new SBgfxBufferObject;
	// The size has to be read before the swap below empties the source.
	p->m_uSize = uint32_t(pvecBytes->size());
	p->m_dwFVF = dwFVF;
	p->m_uStride = dwFVF ? Bgfx::GetFVFVertexSize(dwFVF) : 0;
	p->m_vecMirror.swap(*pvecBytes);
	pvecBytes->clear();
	p->m_bWritten = true;	// as the copying form above
	p->m_uDirtyStart = 0;
	p->m_uDirtyEnd = p->m_uSize;
	return p;
}

SBgfxBuffer* SBgfxBuffer::CreateIndexBuffer(uint32_t uSize, uint32_t dwFormat)
{
	if (uSize == 0)
		return nullptr;
	SBgfxBufferObject* p = new SBgfxBufferObject;
	p->m_bIsIndex = true;
	p->m_uSize = uSize;
	// Any format other than D3DFMT_INDEX32 is taken as 16-bit indices.
	p->m_uStride = dwFormat == D3DFMT_INDEX32 ? 4 : 2;
	p->m_vecMirror.assign(uSize, 0);
	return p;
}

SBgfxBuffer* SBgfxBuffer::CreateDynamic(uint32_t uSize, uint32_t uLayoutKind)
{
	if (uSize == 0)
		return nullptr;
	SBgfxBufferObject* p = new SBgfxBufferObject;
	p->m_uSize = uSize;
	p->m_uStride = 40 + 8 * uLayoutKind;
	// Stored one higher, so that 0 keeps meaning "laid out by FVF". Kind 0 gives stride 40 and is
	// stored as 1; kind 1 gives stride 48 and is stored as 2, the value EnsureDeviceBuffer tests
	// for.
	p->m_byLayoutKind = uint8_t(uLayoutKind + 1);
	p->m_vecMirror.assign(uSize, 0);
	return p;
}

// Takes back what EnsureDeviceBuffer counted, but in the main thread's counters. Without an
// initialised layer the handles and their counts are left alone.
SBgfxBufferObject::~SBgfxBufferObject()
{
	Bgfx::SBufferCounters& c = Bgfx::Front().m_kBufferCounters;
	if (State().bInitialised)
	{
		if (m_wDynVB != 0xFFFF)
		{
			Bgfx::DestroyWhenUnused(Bgfx::DEFERRED_DYNAMIC_VB, m_wDynVB);
			c.uVertexBuffers--;
			c.uBytes -= m_uSize;
		}
		if (m_wDynIB != 0xFFFF)
		{
			Bgfx::DestroyWhenUnused(Bgfx::DEFERRED_DYNAMIC_IB, m_wDynIB);
			c.uIndexBuffers--;
			c.uBytes -= m_uSize;
		}
	}
	// Outside the test above because Unlock counts a rewrite whether or not the layer is
	// initialised.
	if (m_bCountedRewritten)
		c.uRewritten--;
}

uint32_t SBgfxBuffer::AddRef() { return ++Bgfx::Obj(this)->m_uRefCount; }

uint32_t SBgfxBuffer::Release()
{
	SBgfxBufferObject* p = Bgfx::Obj(this);
	const uint32_t uLeft = --p->m_uRefCount;
	if (uLeft == 0)
	{
		Bgfx::WaitForSlot(p->m_qwLastRingSeq);	// queued draws may still read the mirror
		delete p;
	}
	return uLeft;
}

// Hands the mirror to the caller when this drops the last reference. The vector comes back empty
// while other references remain, or when the mirror was already given up after an upload.
uint32_t SBgfxBuffer::Release(std::vector<uint8_t>* pvecMirror)
{
	SBgfxBufferObject* p = Bgfx::Obj(this);
	const uint32_t uLeft = --p->m_uRefCount;
	if (pvecMirror)
		pvecMirror->clear();
	if (uLeft == 0)
	{
		Bgfx::WaitForSlot(p->m_qwLastRingSeq);	// queued draws may still read the mirror
		if (pvecMirror && !p->m_bMirrorReleased)
			pvecMirror->swap(p->m_vecMirror);
		delete p;
	}
	return uLeft;
}

// Only gives permission. The mirror is dropped by the next upload that covers the whole buffer, so
// one that is already uploaded and stays unchanged keeps it.
void SBgfxBuffer::AllowMirrorRelease() { Bgfx::Obj(this)->m_bMirrorReleaseAllowed = true; }
void SBgfxBuffer::SetCopyOnRecord() { Bgfx::Obj(this)->m_byCopyOnRecord = 1; }
bool SBgfxBuffer::IsCopyOnRecord() const { return Bgfx::Obj(this)->m_byCopyOnRecord != 0; }
void SBgfxBuffer::SetSkinSourceMark() { Bgfx::Obj(this)->m_bSkinSource = true; }
uint32_t SBgfxBuffer::GetSize() const { return Bgfx::Obj(this)->m_uSize; }
uint32_t SBgfxBuffer::GetStride() const { return Bgfx::Obj(this)->m_uStride; }
uint32_t SBgfxBuffer::GetRefCount() const { return Bgfx::Obj(this)->m_uRefCount; }
const uint8_t* SBgfxBuffer::GetMirror() const
{
	const SBgfxBufferObject* p = Bgfx::Obj(this);
	return p->m_bMirrorReleased ? nullptr : p->m_vecMirror.data();
}

int32_t SBgfxBuffer::Lock(uint32_t uOffset, uint32_t uSize, void** ppvOut, uint32_t dwFlags)
{
	return Bgfx::Obj(this)->Lock(uOffset, uSize, ppvOut, dwFlags);
}
int32_t SBgfxBuffer::Unlock() { return Bgfx::Obj(this)->Unlock(); }

int32_t SBgfxBufferObject::Lock(uint32_t uOffset, uint32_t uSize, void** ppvOut, uint32_t)
{
	if (!ppvOut || uOffset >= m_uSize)
		return D3DERR_INVALIDCALL_CODE;
	// The worker may still be reading the mirror for queued draws, so the caller gets the pointer
	// only after the last slot that used this buffer has been executed.
	Bgfx::WaitForSlot(m_qwLastRingSeq);
	if (m_bMirrorReleased)
	{
		if (!Bgfx::Front().m_bMirrorRelockLogged)
		{
			Bgfx::Front().m_bMirrorRelockLogged = true;
			TraceError("[BGFX] CPU aynasi birakilmis buffer yeniden kilitlendi (%u bayt): ayna yeniden ayriliyor", m_uSize);
		}
		// The old contents are gone from the CPU side: the caller gets zeros, not the bytes last
		// uploaded. Withdrawing the permission below keeps this from repeating at each lock.
		m_vecMirror.assign(m_uSize, 0);
		Bgfx::Front().m_kBufferCounters.uReleasedMirrorBytes -= m_uSize;
		m_bMirrorReleased = false;
		m_bMirrorReleaseAllowed = false;
	}
	// Size 0 or a range past the end means "to the end": with 100 bytes, offset 40 and size 80
	// give 60. The sum is taken in 64 bits so that a huge size can't wrap around and pass.
	if (uSize == 0 || uint64_t(uOffset) + uSize > m_uSize)
		uSize = m_uSize - uOffset;
	m_bLocked = true;
	m_uLockOffset = uOffset;
	m_uLockSize = uSize;
	*ppvOut = m_vecMirror.data() + uOffset;
	return 0;
}

int32_t SBgfxBufferObject::Unlock()
{
	if (!m_bLocked)
		return D3DERR_INVALIDCALL_CODE;
	m_bLocked = false;
	// Counts the buffer once, at the first Unlock after it already held written data. For a buffer
	// created from bytes that is its very first Unlock.
	if (m_bWritten && !m_bCountedRewritten)
	{
		m_bCountedRewritten = true;
		Bgfx::Front().m_kBufferCounters.uRewritten++;
	}
	m_bWritten = true;
	// The indices may have changed, so the largest index of the whole buffer and those of the
	// remembered ranges no longer hold.
	m_bMaxIndexKnown = false;
	m_uRangeCount = m_uRangeNext = 0;
	// Frame stamps are the counter plus one, so the first frame is 1 and not 0. PrepareForDraw
	// compares the stamp set here to keep a buffer already drawn this frame off the layer buffer.
	const uint32_t uThisFrame = State().uFrameCounter + 1;
	if (m_uUsedFrame == uThisFrame)
		m_uRewrittenAfterUseFrame = uThisFrame;
	const uint32_t uEnd = m_uLockOffset + m_uLockSize;
	if (!HasDirtyRange())
	{
		m_uDirtyStart = m_uLockOffset;
		m_uDirtyEnd = uEnd;
	}
	else
	{
		// One range covers all locks since the last upload, gaps included: 0 to 16 and then 64 to
		// 80 become 0 to 80.
		m_uDirtyStart = std::min(m_uDirtyStart, m_uLockOffset);
		m_uDirtyEnd = std::max(m_uDirtyEnd, uEnd);
	}
	return 0;
}

bool SBgfxBufferObject::HasDeviceBuffer() const { return m_bIsIndex ? m_wDynIB != 0xFFFF : m_wDynVB != 0xFFFF; }

// Runs on the translating side and tries once per buffer. A failure sets m_bDrawTransient, which
// sends all later draws to transient copies. Before the layer is initialised nothing is marked, so
// a later draw can still try.
void SBgfxBufferObject::EnsureDeviceBuffer()
{
	if (m_bCreationAttempted || !State().bInitialised)
		return;
	m_bCreationAttempted = true;
	Bgfx::SBufferCounters& c = Bgfx::Translator().m_kBufferCounters;
	bool bAsked = true;	// the layer was asked for a handle
	if (m_bIsIndex)
	{
		bgfx::DynamicIndexBufferHandle h = bgfx::createDynamicIndexBuffer(m_uSize / m_uStride, m_uStride == 4 ? BGFX_BUFFER_INDEX32 : BGFX_BUFFER_NONE);
		m_wDynIB = h.idx;
	}
	else if (m_byLayoutKind != 0)
	{
		const Bgfx::SLayoutEntry& e = Bgfx::GetSkinLayout(m_byLayoutKind == 2);
		// A buffer smaller than one vertex would ask for zero elements. The layer isn't asked
		// then, and no handle failure is counted.
		bAsked = e.kLayout.getStride() <= m_uSize;
		if (bAsked)
			m_wDynVB = bgfx::createDynamicVertexBuffer(m_uSize / e.kLayout.getStride(), e.kLayout).idx;
	}
	else
	{
		const Bgfx::SLayoutEntry& e = Bgfx::GetFVFLayout(m_dwFVF);
		if (m_dwFVF == 0 || !e.bValid || e.kLayout.getStride() > m_uSize)
		{
			TraceError("[BGFX] buffer: %s (0x%x)", "VB FVF'i bgfx'te yok, transient", m_dwFVF);
			m_bDrawTransient = true;
			return;
		}
		bgfx::DynamicVertexBufferHandle h = bgfx::createDynamicVertexBuffer(m_uSize / e.kLayout.getStride(), e.kLayout);
		m_wDynVB = h.idx;
	}
	if (!HasDeviceBuffer())
	{
		if (bAsked)
			c.uHandleFailures++;
		if (!Bgfx::Translator().m_bBufferHandleFailLogged)
		{
			Bgfx::Translator().m_bBufferHandleFailLogged = true;
			TraceError("[BGFX] bgfx dynamic buffer handle'i alinamadi (limit?), sonraki buffer'lar transient'ten cizilecek");
		}
		m_bDrawTransient = true;
		return;
	}
	(m_bIsIndex ? c.uIndexBuffers : c.uVertexBuffers)++;
	c.uBytes += m_uSize;
	// The new layer buffer has no contents yet, so the whole mirror must go up, whatever range was
	// dirty before.
	m_uDirtyStart = 0;
	m_uDirtyEnd = m_uSize;
}

void SBgfxBufferObject::UploadDirtyRange()
{
	if (!HasDirtyRange() || !HasDeviceBuffer() || m_bMirrorReleased || m_uStride == 0)
		return;
	// The layer updates whole elements, so the range is widened to element bounds and cut at the
	// last complete one. With 100 bytes and stride 32 the limit is 96, and dirty bytes 40 to 70
	// become 32 to 96, two elements from element 1.
	const uint32_t uLimit = m_uSize / m_uStride * m_uStride;
	uint32_t uStart = m_uDirtyStart / m_uStride * m_uStride;
	uint32_t uEnd = std::min((m_uDirtyEnd + m_uStride - 1) / m_uStride * m_uStride, uLimit);
	m_uDirtyStart = m_uDirtyEnd = 0;
	if (uStart >= uEnd)
		return;
	// The layer gets its own copy, so the mirror may be rewritten or freed right after this.
	const bgfx::Memory* c_pkMem = bgfx::copy(m_vecMirror.data() + uStart, uEnd - uStart);
	if (m_bIsIndex)
		bgfx::update(bgfx::DynamicIndexBufferHandle{m_wDynIB}, uStart / m_uStride, c_pkMem);
	else
		bgfx::update(bgfx::DynamicVertexBufferHandle{m_wDynVB}, uStart / m_uStride, c_pkMem);
	Bgfx::SBufferCounters& c = Bgfx::Translator().m_kBufferCounters;
	c.uUploadedBytes += uEnd - uStart;
	// Only an upload of every whole element may release the mirror; after a partial one it stays.
	if (uStart == 0 && uEnd == uLimit)
	{
		m_uUploadedFrame = State().uFrameCounter + 1;
		if (!m_bLocked && !m_bDrawTransient && m_bMirrorReleaseAllowed && !m_bMirrorReleased)
		{
			LearnMaxIndex();	// draws are checked against it once the indices are gone
			// Swapping with an empty vector gives the memory back, which clear() would not do.
			std::vector<uint8_t>().swap(m_vecMirror);
			m_bMirrorReleased = true;
			c.uReleasedMirrorBytes += m_uSize;
		}
	}
}

// Returns true when the draw must take its data from transient copies, false when the layer buffer
// is up to date and can be bound. One stride mismatch keeps the buffer transient for good.
bool SBgfxBufferObject::PrepareForDraw(bool bStrideMismatch)
{
	EnsureDeviceBuffer();
	if (bStrideMismatch)
		m_bDrawTransient = true;
	const uint32_t uThisFrame = State().uFrameCounter + 1;
	bool bTransient = true;
	// A buffer changed after a draw of this frame is drawn from copies for the rest of the frame:
	// updating the layer buffer would also change what the earlier draws see.
	if (!m_bDrawTransient && HasDeviceBuffer() && m_uRewrittenAfterUseFrame != uThisFrame)
	{
		// Skipped on the transient path, so the dirty range stays pending and goes up with a draw
		// of a later frame.
		UploadDirtyRange();
		bTransient = false;
	}
	m_uUsedFrame = uThisFrame;
	return bTransient;
}

// For draws on the transient path, which copy from the mirror: true means there is nothing to copy
// and the draw is to be skipped. Logged once for all buffers.
bool SBgfxBufferObject::IsMirrorReleasedForDraw() const
{
	if (!m_bMirrorReleased)
		return false;
	if (!Bgfx::Translator().m_bReleasedDrawLogged)
	{
		Bgfx::Translator().m_bReleasedDrawLogged = true;
		TraceError("[BGFX] CPU aynasi birakilmis buffer transient cizilmek istendi (%u bayt, stride uyusmazligi %d): cizim atlaniyor", m_uSize,
		           m_bDrawTransient ? 1 : 0);
	}
	return true;
}

// Gives 0 for a count of 0. Values are read with memcpy because the byte pointer need not be
// aligned.
uint32_t Bgfx::LargestIndex(const uint8_t* c_pby, uint32_t uCount, uint32_t uIndexSize)
{
	uint32_t m = 0;
	for (uint32_t i = 0; i < uCount; ++i)
	{
		uint32_t v = 0;
		if (uIndexSize == 4)
			std::memcpy(&v, c_pby + size_t(i) * 4, 4);
		else
		{
			uint16_t w;
			std::memcpy(&w, c_pby + size_t(i) * 2, 2);
			v = w;
		}
		m = std::max(m, v);
	}
	return m;
}

// Scans the whole index buffer once and keeps the result until the next Unlock. It does nothing
// for vertex buffers or once the mirror is gone, which is why UploadDirtyRange calls it before the
// release.
void SBgfxBufferObject::LearnMaxIndex()
{
	if (!m_bIsIndex || m_bMaxIndexKnown || m_bMirrorReleased || (m_uStride != 2 && m_uStride != 4))
		return;
	m_uMaxIndex = Bgfx::LargestIndex(m_vecMirror.data(), uint32_t(m_vecMirror.size() / m_uStride), m_uStride);
	m_bMaxIndexKnown = true;
}

// Tells whether the indices of a draw stay below uLimit. The whole buffer's largest index is tried
// first; if that is too large, the range decides. With a buffer maximum of 900 and a limit of 500,
// a range whose own largest index is 299 still passes.
bool SBgfxBufferObject::IndicesBelow(uint32_t uFirst, uint32_t uCount, uint32_t uLimit)
{
	LearnMaxIndex();
	if (m_bMaxIndexKnown && m_uMaxIndex < uLimit)
		return true;
	// A buffer of several meshes drawn from different base vertices: the range's own largest index.
	for (uint32_t i = 0; i < m_uRangeCount; ++i)
		if (m_akRanges[i].uFirst == uFirst && m_akRanges[i].uCount == uCount)
			return m_akRanges[i].uMax < uLimit;
	if (m_bMirrorReleased || (m_uStride != 2 && m_uStride != 4) || (uint64_t(uFirst) + uCount) * m_uStride > m_vecMirror.size())
		return false;	// nothing left to look at: not drawn
	const uint32_t uMax = Bgfx::LargestIndex(m_vecMirror.data() + size_t(uFirst) * m_uStride, uCount, m_uStride);
	// The last four ranges are remembered in a ring, so a fifth one replaces the oldest.
	m_akRanges[m_uRangeNext++ % 4] = SIndexRange{uFirst, uCount, uMax};
	m_uRangeCount = std::min<uint32_t>(m_uRangeCount + 1, 4);
	return uMax < uLimit;
}
