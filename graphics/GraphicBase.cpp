// The graphics statics and the debug mesh pair.
#include "graphics/GraphicBase.h"

#include "render_bridge/BgfxBuffer.h"
#include "render_bridge/FixedFunctionStates.h"

#include <cstring>

// Pointers start null because CGraphicDevice::Create runs Destroy before anything else, so the
// first teardown finds nothing to release.
void*    CGraphicBase::ms_pvWindow = nullptr;
void*    CGraphicBase::ms_pvDeviceContext = nullptr;
int32_t  CGraphicBase::ms_iWidth = 0;
int32_t  CGraphicBase::ms_iHeight = 0;
int32_t  CGraphicBase::ms_iBackBufferWidth = 0;
int32_t  CGraphicBase::ms_iBackBufferHeight = 0;
SGraphicViewport CGraphicBase::ms_kViewport;
uint32_t CGraphicBase::ms_dwMaxVertexShaderConstants = 0;
uint32_t CGraphicBase::ms_dwVertexShaderVersion = 0;
uint32_t CGraphicBase::ms_dwFaceCount = 0;
float    CGraphicBase::ms_fFieldOfView = 0.0f;
float    CGraphicBase::ms_fAspect = 0.0f;
float    CGraphicBase::ms_fNearY = 0.0f;
float    CGraphicBase::ms_fFarY = 0.0f;
SMatrix  CGraphicBase::ms_kIdentity;
SMatrix  CGraphicBase::ms_kView;
SMatrix  CGraphicBase::ms_kProjection;
SMatrix  CGraphicBase::ms_kInverseView;
SMatrix  CGraphicBase::ms_kWorldSnapshot;
SMatrix  CGraphicBase::ms_kWorldView;
std::vector<SMatrix>* CGraphicBase::ms_pvecMatrixStack = nullptr;
uint32_t* CGraphicBase::ms_pdwPNTDeclaration = nullptr;
uint32_t* CGraphicBase::ms_pdwPNT2Declaration = nullptr;
SVertexIndexBufferPair* CGraphicBase::ms_pkSphereMesh = nullptr;
SVertexIndexBufferPair* CGraphicBase::ms_pkCylinderMesh = nullptr;
SBgfxBuffer* CGraphicBase::ms_apkSharedIndexBuffers[SHARED_INDEX_BUFFER_COUNT] = {};
SBgfxBuffer* CGraphicBase::ms_apkPDTRing[PDT_RING_SIZE] = {};
uint32_t CGraphicBase::ms_uPDTRingPosition = 0;
uint32_t CGraphicBase::ms_dwClearColor = 0;
float    CGraphicBase::ms_fClearDepth = 1.0f;
uint32_t CGraphicBase::ms_dwDiffuseColor = 0xFFFFFFFF;
bool     CGraphicBase::ms_bLowTextureMemory = false;
int32_t  CGraphicBase::ms_iTextureQuality = 0;
bool     CGraphicBase::ms_bForceFirstLOD = false;
bool     CGraphicBase::ms_bForceLastLOD = false;

bool CGraphicBase::IsVertexShaderCapable()
{
	// The mask tests bits 6 and 7: 64 (0x40) passes, 63 (0x3F) does not. Create sets 64 and
	// 0xFFFE0300, which satisfy both halves; before it runs both values are 0 and the answer is
	// false.
	return (ms_dwMaxVertexShaderConstants & 0xC0) != 0 && ms_dwVertexShaderVersion > 0xFFFE0100;
}

// The two flags are stored independently: setting one does not clear the other.
void SetDeviceCreateOption(bool bFlag) { CGraphicBase::ms_bForceFirstLOD = bFlag; }
void SetMaxLODMode(bool bFlag) { CGraphicBase::ms_bForceLastLOD = bFlag; }

// Gives up one reference on each buffer. Either pointer may be null, since
// CreateVertexIndexBufferPair also deletes pairs it could only half build.
SVertexIndexBufferPair::~SVertexIndexBufferPair()
{
	if (pkVertexBuffer)
		pkVertexBuffer->Release();
	if (pkIndexBuffer)
		pkIndexBuffer->Release();
}

SVertexIndexBufferPair* CreateVertexIndexBufferPair(const std::vector<SPNVertex>& c_rvecVertices, const std::vector<uint16_t>& c_rvecIndices)
{
	// Refused before anything is allocated, so this exit has nothing to free.
	if (c_rvecVertices.empty() || c_rvecIndices.empty())
		return nullptr;
	SVertexIndexBufferPair* p = new SVertexIndexBufferPair;
	p->pkVertexBuffer = SBgfxBuffer::CreateVertexBuffer(uint32_t(c_rvecVertices.size() * sizeof(SPNVertex)), D3DFVF_XYZ | D3DFVF_NORMAL);
	p->pkIndexBuffer = SBgfxBuffer::CreateIndexBuffer(uint32_t(c_rvecIndices.size() * 2), D3DFMT_INDEX16);
	void* pvV = nullptr;
	void* pvI = nullptr;
	// The lock stands last in the condition, so it is tried only when both buffers exist. A
	// negative result means failure.
	if (!p->pkVertexBuffer || !p->pkIndexBuffer || p->pkVertexBuffer->Lock(0, 0, &pvV) < 0)
	{
		// The pair's destructor releases whichever buffer was made.
		delete p;
		return nullptr;
	}
	std::memcpy(pvV, c_rvecVertices.data(), c_rvecVertices.size() * sizeof(SPNVertex));
	p->pkVertexBuffer->Unlock();
	// The vertex buffer is already unlocked here, so a failure leaves no lock held on it when the
	// pair is deleted.
	if (p->pkIndexBuffer->Lock(0, 0, &pvI) < 0)
	{
		delete p;
		return nullptr;
	}
	std::memcpy(pvI, c_rvecIndices.data(), c_rvecIndices.size() * 2);
	p->pkIndexBuffer->Unlock();
	// The counts are set only on the path that succeeds. The division drops leftover indices: 8
	// indices count as 2 triangles.
	p->uVertexCount = uint32_t(c_rvecVertices.size());
	p->uTriangleCount = uint32_t(c_rvecIndices.size() / 3);
	return p;
}
