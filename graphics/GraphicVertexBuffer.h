#pragma once
// An engine vertex buffer over the bridge buffer (CPU mirror, lock, unlock, bind as a stream).
#include "graphics/GraphicBase.h"
#include "render_bridge/FixedFunctionStates.h"

class CGraphicVertexBuffer : public CGraphicBase
{
public:
	CGraphicVertexBuffer() = default;
	~CGraphicVertexBuffer() override;

	virtual bool Create(uint32_t uVertexCount, uint32_t dwFVF, uint32_t dwUsage, uint32_t dwPool);
	bool         CreateSkinned(uint32_t uVertexCount, uint32_t uLayoutKind);	// 40 + 8 x kind bytes per vertex
	virtual bool Lock(void** ppvOut);											// the whole buffer
	bool         Lock(uint32_t uOffset, uint32_t uSize, void** ppvOut);
	bool         LockRange(uint32_t uVertexCount, void** ppvOut);
	bool         Unlock();
	bool         Copy(uint32_t uBytes, const void* c_pvSource);
	bool         HasDeviceBuffer() const { return m_pkBuffer != nullptr; }
	void         SetStream(uint32_t uStride, uint32_t uStream = 0);
	void         AllowMirrorRelease();
	uint32_t     GetVertexSize() const;
	uint32_t     GetVertexCount() const { return m_uVertexCount; }
	SBgfxBuffer* GetDeviceBuffer() const { return m_pkBuffer; }
	void         DestroyDeviceBuffer();

private:
	bool         CreateDeviceObjects();

	SBgfxBuffer* m_pkBuffer     = nullptr;
	uint32_t     m_uSize        = 0;
	uint32_t     m_dwFVF        = 0;
	uint32_t     m_dwUsage      = 0;
	uint32_t     m_dwPool       = 0;
	uint32_t     m_uVertexCount = 0;
	uint32_t     m_dwLockFlags  = 0;	// kept, not acted on
};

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
