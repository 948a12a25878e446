// Bridge buffers: mirror, lock and dirty range, and the dynamic layer buffer behind them (the
// OpenGL branch: no immutable buffers).
#include "render_bridge/BgfxBuffer.h"

#include "base/Debug.h"
#include "render_bridge/BgfxBridgeState.h"
#include "render_bridge/BgfxPrograms.h"
#include "render_bridge/FixedFunctionStates.h"

#include <algorithm>
#include <cstring>

namespace Bgfx
{
	namespace
	{
		SBufferCounters s_kCounters{};
		bool s_bMirrorRelockLogged = false;
		bool s_bHandleFailLogged   = false;
		bool s_bReleasedDrawLogged = false;
	}
	const SBufferCounters& GetBufferCounters() { return s_kCounters; }
}

using Bgfx::State;

SBgfxBuffer* SBgfxBuffer::CreateVertexBuffer(uint32_t uSize, uint32_t dwFVF)
{
	if (uSize == 0)
		return nullptr;
	SBgfxBuffer* p = new SBgfxBuffer;
	p->m_uSize = uSize;
	p->m_dwFVF = dwFVF;
	p->m_uStride = dwFVF ? Bgfx::GetFVFVertexSize(dwFVF) : 0;
	p->m_vecMirror.assign(uSize, 0);
	return p;
}

SBgfxBuffer* SBgfxBuffer::CreateIndexBuffer(uint32_t uSize, uint32_t dwFormat)
{
	if (uSize == 0)
		return nullptr;
	SBgfxBuffer* p = new SBgfxBuffer;
	p->m_bIsIndex = true;
	p->m_uSize = uSize;
	p->m_uStride = dwFormat == D3DFMT_INDEX32 ? 4 : 2;
	p->m_vecMirror.assign(uSize, 0);
	return p;
}

SBgfxBuffer* SBgfxBuffer::CreateDynamic(uint32_t uSize, uint32_t uLayoutKind)
{
	if (uSize == 0)
		return nullptr;
	SBgfxBuffer* p = new SBgfxBuffer;
	p->m_uSize = uSize;
	p->m_uStride = 40 + 8 * uLayoutKind;
	p->m_byLayoutKind = uint8_t(uLayoutKind + 1);
	p->m_vecMirror.assign(uSize, 0);
	return p;
}

SBgfxBuffer::~SBgfxBuffer()
{
	Bgfx::SBufferCounters& c = const_cast<Bgfx::SBufferCounters&>(Bgfx::GetBufferCounters());
	if (State().bInitialised)
	{
		if (m_wDynVB != 0xFFFF)
		{
			bgfx::destroy(bgfx::DynamicVertexBufferHandle{m_wDynVB});
			c.uVertexBuffers--;
			c.uBytes -= m_uSize;
		}
		if (m_wDynIB != 0xFFFF)
		{
			bgfx::destroy(bgfx::DynamicIndexBufferHandle{m_wDynIB});
			c.uIndexBuffers--;
			c.uBytes -= m_uSize;
		}
	}
	if (m_bCountedRewritten)
		c.uRewritten--;
}

uint32_t SBgfxBuffer::Release()
{
	const uint32_t uLeft = --m_uRefCount;
	if (uLeft == 0)
		delete this;	// inline translation: nothing queued still reads the mirror
	return uLeft;
}

int32_t SBgfxBuffer::Lock(uint32_t uOffset, uint32_t uSize, void** ppvOut, uint32_t)
{
	if (!ppvOut || uOffset >= m_uSize)
		return D3DERR_INVALIDCALL_CODE;
	if (m_bMirrorReleased)
	{
		if (!Bgfx::s_bMirrorRelockLogged)
		{
			Bgfx::s_bMirrorRelockLogged = true;
			TraceError("[BGFX] CPU aynasi birakilmis buffer yeniden kilitlendi (%u bayt): ayna yeniden ayriliyor", m_uSize);
		}
		m_vecMirror.assign(m_uSize, 0);
		const_cast<Bgfx::SBufferCounters&>(Bgfx::GetBufferCounters()).uReleasedMirrorBytes -= m_uSize;
		m_bMirrorReleased = false;
		m_bMirrorReleaseAllowed = false;
	}
	if (uSize == 0 || uint64_t(uOffset) + uSize > m_uSize)
		uSize = m_uSize - uOffset;
	m_bLocked = true;
	m_uLockOffset = uOffset;
	m_uLockSize = uSize;
	*ppvOut = m_vecMirror.data() + uOffset;
	return 0;
}

int32_t SBgfxBuffer::Unlock()
{
	if (!m_bLocked)
		return D3DERR_INVALIDCALL_CODE;
	m_bLocked = false;
	if (m_bWritten && !m_bCountedRewritten)
	{
		m_bCountedRewritten = true;
		const_cast<Bgfx::SBufferCounters&>(Bgfx::GetBufferCounters()).uRewritten++;
	}
	m_bWritten = true;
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
		m_uDirtyStart = std::min(m_uDirtyStart, m_uLockOffset);
		m_uDirtyEnd = std::max(m_uDirtyEnd, uEnd);
	}
	return 0;
}

bool SBgfxBuffer::HasDeviceBuffer() const { return m_bIsIndex ? m_wDynIB != 0xFFFF : m_wDynVB != 0xFFFF; }

void SBgfxBuffer::EnsureDeviceBuffer()
{
	if (m_bCreationAttempted || !State().bInitialised)
		return;
	m_bCreationAttempted = true;
	Bgfx::SBufferCounters& c = const_cast<Bgfx::SBufferCounters&>(Bgfx::GetBufferCounters());
	if (m_bIsIndex)
	{
		bgfx::DynamicIndexBufferHandle h = bgfx::createDynamicIndexBuffer(m_uSize / m_uStride, m_uStride == 4 ? BGFX_BUFFER_INDEX32 : BGFX_BUFFER_NONE);
		m_wDynIB = h.idx;
	}
	else
	{
		const Bgfx::SLayoutEntry& e = Bgfx::GetFVFLayout(m_dwFVF);
		if (m_byLayoutKind != 0 || m_dwFVF == 0 || !e.bValid || e.kLayout.getStride() > m_uSize)
		{
			// Skinned layouts come with skin instancing; until then such buffers draw by copying.
			TraceError("[BGFX] buffer: %s (0x%x)", "VB FVF'i bgfx'te yok, transient", m_dwFVF);
			m_bDrawTransient = true;
			return;
		}
		bgfx::DynamicVertexBufferHandle h = bgfx::createDynamicVertexBuffer(m_uSize / e.kLayout.getStride(), e.kLayout);
		m_wDynVB = h.idx;
	}
	if (!HasDeviceBuffer())
	{
		if (!Bgfx::s_bHandleFailLogged)
		{
			Bgfx::s_bHandleFailLogged = true;
			TraceError("[BGFX] bgfx dynamic buffer handle'i alinamadi (limit?), sonraki buffer'lar transient'ten cizilecek");
		}
		m_bDrawTransient = true;
		return;
	}
	(m_bIsIndex ? c.uIndexBuffers : c.uVertexBuffers)++;
	c.uBytes += m_uSize;
	m_uDirtyStart = 0;
	m_uDirtyEnd = m_uSize;
}

void SBgfxBuffer::UploadDirtyRange()
{
	if (!HasDirtyRange() || !HasDeviceBuffer() || m_bMirrorReleased || m_uStride == 0)
		return;
	const uint32_t uLimit = m_uSize / m_uStride * m_uStride;
	uint32_t uStart = m_uDirtyStart / m_uStride * m_uStride;
	uint32_t uEnd = std::min((m_uDirtyEnd + m_uStride - 1) / m_uStride * m_uStride, uLimit);
	m_uDirtyStart = m_uDirtyEnd = 0;
	if (uStart >= uEnd)
		return;
	const bgfx::Memory* c_pkMem = bgfx::copy(m_vecMirror.data() + uStart, uEnd - uStart);
	if (m_bIsIndex)
		bgfx::update(bgfx::DynamicIndexBufferHandle{m_wDynIB}, uStart / m_uStride, c_pkMem);
	else
		bgfx::update(bgfx::DynamicVertexBufferHandle{m_wDynVB}, uStart / m_uStride, c_pkMem);
	Bgfx::SBufferCounters& c = const_cast<Bgfx::SBufferCounters&>(Bgfx::GetBufferCounters());
	c.uUploadedBytes += uEnd - uStart;
	if (uStart == 0 && uEnd == uLimit)
	{
		m_uUploadedFrame = State().uFrameCounter + 1;
		if (!m_bLocked && !m_bDrawTransient && m_bMirrorReleaseAllowed && !m_bMirrorReleased)
		{
			std::vector<uint8_t>().swap(m_vecMirror);
			m_bMirrorReleased = true;
			c.uReleasedMirrorBytes += m_uSize;
		}
	}
}

bool SBgfxBuffer::PrepareForDraw(bool bStrideMismatch)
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
		UploadDirtyRange();
		bTransient = false;
	}
	m_uUsedFrame = uThisFrame;
	return bTransient;
}

bool SBgfxBuffer::IsMirrorReleasedForDraw() const
{
	if (!m_bMirrorReleased)
		return false;
	if (!Bgfx::s_bReleasedDrawLogged)
	{
		Bgfx::s_bReleasedDrawLogged = true;
		TraceError("[BGFX] CPU aynasi birakilmis buffer transient cizilmek istendi (%u bayt, stride uyusmazligi %d): cizim atlaniyor", m_uSize,
		           m_bDrawTransient ? 1 : 0);
	}
	return true;
}
