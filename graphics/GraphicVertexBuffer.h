#pragma once
// An engine vertex buffer over the bridge buffer (CPU mirror, lock, unlock, bind as a stream).
#include "graphics/GraphicBase.h"
#include "render_bridge/FixedFunctionStates.h"

#include <vector>

class CGraphicVertexBuffer : public CGraphicBase
{
public:
	CGraphicVertexBuffer() = default;
	~CGraphicVertexBuffer() override;

	virtual bool Create(uint32_t uVertexCount, uint32_t dwFVF, uint32_t dwUsage, uint32_t dwPool);
	// Create and Copy of the whole buffer in one step: the mirror is made from c_pvVertices
	// (uVertexCount vertices of the FVF's size) instead of zeroed and then overwritten.
	bool         CreateFilled(uint32_t uVertexCount, uint32_t dwFVF, uint32_t dwUsage, uint32_t dwPool, const void* c_pvVertices);
	// The same over the caller's bytes, which become the mirror without a copy (*pvecVertices is
	// left empty; its size is a whole number of vertices). DestroyDeviceBuffer(pvecMirror) hands
	// them back when this buffer held the last reference, for the owner's next build.
	bool         CreateFilled(std::vector<uint8_t>* pvecVertices, uint32_t dwFVF, uint32_t dwUsage, uint32_t dwPool);
	bool         CreateSkinned(uint32_t uVertexCount, uint32_t uLayoutKind);	// 40 + 8 x kind bytes per vertex
	virtual bool Lock(void** ppvOut);											// the whole buffer
	bool         Lock(uint32_t uOffset, uint32_t uSize, void** ppvOut);
	bool         LockRange(uint32_t uVertexCount, void** ppvOut);
	bool         Unlock();
	bool         Copy(uint32_t uBytes, const void* c_pvSource);
	bool         HasDeviceBuffer() const { return m_pkBuffer != nullptr; }
	void         SetStream(uint32_t uStride, uint32_t uStream = 0);
	void         AllowMirrorRelease();
	void         SetSkinSourceMark();		// the source vertices of GPU-skinned draws (needs the device buffer)
	uint32_t     GetVertexSize() const;
	uint32_t     GetVertexCount() const { return m_uVertexCount; }
	SBgfxBuffer* GetDeviceBuffer() const { return m_pkBuffer; }
	void         DestroyDeviceBuffer();
	void         DestroyDeviceBuffer(std::vector<uint8_t>* pvecMirror);	// empty when another reference keeps it

private:
	bool         CreateDeviceObjects();
	void         __Describe(uint32_t uVertexCount, uint32_t dwFVF, uint32_t dwUsage, uint32_t dwPool);	// the old buffer released

	SBgfxBuffer* m_pkBuffer     = nullptr;
	uint32_t     m_uSize        = 0;
	uint32_t     m_dwFVF        = 0;
	uint32_t     m_dwUsage      = 0;
	uint32_t     m_dwPool       = 0;
	uint32_t     m_uVertexCount = 0;
	uint32_t     m_dwLockFlags  = 0;	// kept, not acted on
};

// A device buffer held apart from the engine buffer that made it: each reference keeps it alive.
uint32_t       AddDeviceBufferRef(SBgfxBuffer* pkBuffer);			// the references it now has
uint32_t       ReleaseDeviceBufferRef(SBgfxBuffer* pkBuffer);		// the references left; destroyed at 0
const uint8_t* GetDeviceBufferMirror(const SBgfxBuffer* c_pkBuffer);	// its CPU copy, null once released (main thread)
uint32_t       GetDeviceBufferSize(const SBgfxBuffer* c_pkBuffer);		// bytes

class CGraphicIndexBuffer : public CGraphicBase
{
public:
	CGraphicIndexBuffer() = default;
	~CGraphicIndexBuffer() override;

	bool         Create(uint32_t uIndexCount, uint32_t dwFormat);	// D3DFMT_INDEX16 or D3DFMT_INDEX32
	bool         Lock(void** ppvOut);
	bool         Unlock();
	bool         Copy(uint32_t uBytes, const void* c_pvSource);
	void         SetIndices(uint32_t uBaseVertex = 0);
	SBgfxBuffer* GetDeviceBuffer() const { return m_pkBuffer; }
	uint32_t     GetIndexCount() const { return m_uIndexCount; }
	void         DestroyDeviceBuffer();

private:
	SBgfxBuffer* m_pkBuffer    = nullptr;
	uint32_t     m_uSize       = 0;
	uint32_t     m_dwFormat    = D3DFMT_INDEX16;
	uint32_t     m_uIndexCount = 0;
};
