// Engine vertex and index buffers over the bridge buffers.
#include "graphics/GraphicVertexBuffer.h"

#include "graphics/StateManager.h"
#include "render_bridge/BgfxBuffer.h"

#include <algorithm>
#include <cstring>

namespace
{
	// Both buffer kinds copy the same way: lock the whole buffer, copy what fits, unlock.
	template <class TBuffer>
	bool CopyWhole(TBuffer& rkBuffer, uint32_t uCapacity, uint32_t uBytes, const void* c_pvSource)
	{
		void* pv = nullptr;
		// A refused lock returns before Unlock, so the two calls stay paired.
		if (!rkBuffer.Lock(&pv))
			return false;
		// The smaller size wins: 100 bytes offered to an 80-byte buffer copy 80, and the result is
		// still true. A shorter source leaves the tail as it was.
		std::memcpy(pv, c_pvSource, std::min(uBytes, uCapacity));
		rkBuffer.Unlock();
		return true;
	}
}

CGraphicVertexBuffer::~CGraphicVertexBuffer() { DestroyDeviceBuffer(); }

void CGraphicVertexBuffer::DestroyDeviceBuffer()
{
	if (m_pkBuffer)
		m_pkBuffer->Release();
	m_pkBuffer = nullptr;
}

void CGraphicVertexBuffer::DestroyDeviceBuffer(std::vector<uint8_t>* pvecMirror)
{
	// Cleared up front, so a caller with no device buffer here gets an empty vector and not its
	// old bytes.
	pvecMirror->clear();
	if (m_pkBuffer)
		m_pkBuffer->Release(pvecMirror);
	m_pkBuffer = nullptr;
}

void CGraphicVertexBuffer::__Describe(uint32_t uVertexCount, uint32_t dwFVF, uint32_t dwUsage, uint32_t dwPool)
{
	// The old buffer goes before the fields change, so a failed create afterwards leaves a null
	// pointer with the new description, never the old buffer with the wrong size.
	DestroyDeviceBuffer();
	m_uVertexCount = uVertexCount;
	m_dwFVF = dwFVF;
	m_dwUsage = dwUsage;
	m_dwPool = dwPool;
	m_uSize = uVertexCount * Bgfx::GetFVFVertexSize(dwFVF);
	// Either usage bit gives lock flags 0; with neither set, Lock passes D3DLOCK_READONLY to the
	// bridge.
	m_dwLockFlags = (dwUsage & (D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC)) ? 0u : uint32_t(D3DLOCK_READONLY);
}

bool CGraphicVertexBuffer::Create(uint32_t uVertexCount, uint32_t dwFVF, uint32_t dwUsage, uint32_t dwPool)
{
	__Describe(uVertexCount, dwFVF, dwUsage, dwPool);
	return CreateDeviceObjects();
}

bool CGraphicVertexBuffer::CreateFilled(uint32_t uVertexCount, uint32_t dwFVF, uint32_t dwUsage, uint32_t dwPool, const void* c_pvVertices)
{
	__Describe(uVertexCount, dwFVF, dwUsage, dwPool);
	m_pkBuffer = SBgfxBuffer::CreateVertexBuffer(m_uSize, m_dwFVF, c_pvVertices);
	return m_pkBuffer != nullptr;
}

bool CGraphicVertexBuffer::CreateFilled(std::vector<uint8_t>* pvecVertices, uint32_t dwFVF, uint32_t dwUsage, uint32_t dwPool)
{
	const uint32_t c_uStride = Bgfx::GetFVFVertexSize(dwFVF);
	// A stride of 0 gives count 0 here to avoid dividing by it, and is turned down below. By then
	// the previous buffer has already been released.
	__Describe(c_uStride ? uint32_t(pvecVertices->size() / c_uStride) : 0, dwFVF, dwUsage, dwPool);
	// The real byte count replaces the size worked out from the rounded-down vertex count, so the
	// next test can catch a partial vertex: 70 bytes at stride 32 give 2 vertices, and 64 is not
	// 70.
	m_uSize = uint32_t(pvecVertices->size());
	if (c_uStride == 0 || m_uSize != m_uVertexCount * c_uStride)
		return false;
	m_pkBuffer = SBgfxBuffer::CreateVertexBufferFrom(pvecVertices, m_dwFVF);
	return m_pkBuffer != nullptr;
}

bool CGraphicVertexBuffer::CreateDeviceObjects()
{
	m_pkBuffer = SBgfxBuffer::CreateVertexBuffer(m_uSize, m_dwFVF);
	return m_pkBuffer != nullptr;
}

bool CGraphicVertexBuffer::CreateSkinned(uint32_t uVertexCount, uint32_t uLayoutKind)
{
	DestroyDeviceBuffer();
	m_uVertexCount = uVertexCount;
	// Skinned vertices have a layout kind instead of an FVF. The 0 makes GetVertexSize ask the
	// device buffer for its stride.
	m_dwFVF = 0;
	m_dwUsage = D3DUSAGE_WRITEONLY;
	m_dwPool = 1;
	// 100 vertices of kind 1 take 100 * 48 = 4800 bytes.
	m_uSize = uVertexCount * (40 + 8 * uLayoutKind);
	m_pkBuffer = SBgfxBuffer::CreateDynamic(m_uSize, uLayoutKind);
	return m_pkBuffer != nullptr;
}

bool CGraphicVertexBuffer::Lock(uint32_t uOffset, uint32_t uSize, void** ppvOut)
{
	// The bridge reports failure as a negative value, so 0 and above count as success; without a
	// buffer the call is not made.
	return m_pkBuffer && m_pkBuffer->Lock(uOffset, uSize, ppvOut, m_dwLockFlags) >= 0;
}

bool CGraphicVertexBuffer::Lock(void** ppvOut) { return Lock(0, 0, ppvOut); }
// A count of 0 becomes size 0, which is the same request as locking the whole buffer.
bool CGraphicVertexBuffer::LockRange(uint32_t uVertexCount, void** ppvOut) { return Lock(0, uVertexCount * GetVertexSize(), ppvOut); }
bool CGraphicVertexBuffer::Unlock() { return m_pkBuffer && m_pkBuffer->Unlock() >= 0; }

bool CGraphicVertexBuffer::Copy(uint32_t uBytes, const void* c_pvSource) { return CopyWhole(*this, m_uSize, uBytes, c_pvSource); }

// Without a device buffer this hands a null stream to the state cache.
void CGraphicVertexBuffer::SetStream(uint32_t uStride, uint32_t uStream) { STATEMANAGER.SetStreamSource(uStream, m_pkBuffer, uStride); }

void CGraphicVertexBuffer::AllowMirrorRelease()
{
	if (m_pkBuffer)
		m_pkBuffer->AllowMirrorRelease();
}

uint32_t CGraphicVertexBuffer::GetVertexSize() const { return m_dwFVF ? Bgfx::GetFVFVertexSize(m_dwFVF) : (m_pkBuffer ? m_pkBuffer->GetStride() : 0); }

CGraphicIndexBuffer::~CGraphicIndexBuffer() { DestroyDeviceBuffer(); }

void CGraphicIndexBuffer::DestroyDeviceBuffer()
{
	if (m_pkBuffer)
		m_pkBuffer->Release();
	m_pkBuffer = nullptr;
}

bool CGraphicIndexBuffer::Create(uint32_t uIndexCount, uint32_t dwFormat)
{
	DestroyDeviceBuffer();
	m_uIndexCount = uIndexCount;
	m_dwFormat = dwFormat;
	// Any format other than D3DFMT_INDEX32 is sized as 16-bit: 6 indices take 12 bytes, or 24 as
	// 32-bit.
	m_uSize = uIndexCount * (dwFormat == D3DFMT_INDEX32 ? 4 : 2);
	m_pkBuffer = SBgfxBuffer::CreateIndexBuffer(m_uSize, dwFormat);
	return m_pkBuffer != nullptr;
}

bool CGraphicIndexBuffer::Lock(void** ppvOut) { return m_pkBuffer && m_pkBuffer->Lock(0, 0, ppvOut) >= 0; }
bool CGraphicIndexBuffer::Unlock() { return m_pkBuffer && m_pkBuffer->Unlock() >= 0; }

bool CGraphicIndexBuffer::Copy(uint32_t uBytes, const void* c_pvSource) { return CopyWhole(*this, m_uSize, uBytes, c_pvSource); }

void CGraphicIndexBuffer::SetIndices(uint32_t uBaseVertex) { STATEMANAGER.SetIndices(m_pkBuffer, uBaseVertex); }

// These four go straight through the pointer with no null test, so the caller must hold a live
// buffer.
uint32_t       AddDeviceBufferRef(SBgfxBuffer* pkBuffer) { return pkBuffer->AddRef(); }
uint32_t       ReleaseDeviceBufferRef(SBgfxBuffer* pkBuffer) { return pkBuffer->Release(); }
const uint8_t* GetDeviceBufferMirror(const SBgfxBuffer* c_pkBuffer) { return c_pkBuffer->GetMirror(); }
uint32_t       GetDeviceBufferSize(const SBgfxBuffer* c_pkBuffer) { return c_pkBuffer->GetSize(); }

void CGraphicVertexBuffer::SetSkinSourceMark() { m_pkBuffer->SetSkinSourceMark(); }
