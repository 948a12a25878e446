#pragma once
// Base of every drawable engine object: no data of its own, but access to the process-wide
// graphics statics that the device fills (screen, viewport, shared matrices, immediate buffers,
// shared index buffers, vertex declarations, debug meshes).
#include "graphics/GraphicMath.h"

#include <cstdint>
#include <vector>

struct SBgfxBuffer;

struct SGraphicViewport
{
	int32_t iX = 0, iY = 0, iWidth = 0, iHeight = 0;
	float   fMinZ = 0.0f, fMaxZ = 1.0f;
};

// A vertex and index buffer pair of position-normal vertices (the debug meshes).
struct SVertexIndexBufferPair
{
	SBgfxBuffer* pkVertexBuffer = nullptr;
	SBgfxBuffer* pkIndexBuffer  = nullptr;
	uint32_t     uVertexCount   = 0;
	uint32_t     uTriangleCount = 0;
	~SVertexIndexBufferPair();
};
struct SPNVertex { float px, py, pz, nx, ny, nz; };
// Null when a buffer cannot be made; vertices are 24-byte position-normal records (D3DFVF_XYZ | D3DFVF_NORMAL).
SVertexIndexBufferPair* CreateVertexIndexBufferPair(const std::vector<SPNVertex>& c_rvecVertices, const std::vector<uint16_t>& c_rvecIndices);

// A Direct3D 9 vertex element: stream, offset, type, method, usage, usage index; a list ends
// with stream 0xFF.
struct SVertexElement { uint16_t wStream, wOffset; uint8_t byType, byMethod, byUsage, byUsageIndex; };
// The vertex declaration of an element list: a new FVF code object (delete it) whose code is 0
// when the list has no fixed-function equivalent; null for a null list.
uint32_t* CreateVertexDeclaration(const SVertexElement* c_pkElements);
struct SVertexProgram;
// The renderer's vertex program uProgram (EXlatVertexProgram) over the element list: a new
// object (delete it) whose format is 0 when the list has no fixed-function equivalent; null for
// a null list.
SVertexProgram* CreateVertexProgram(const SVertexElement* c_pkElements, uint32_t uProgram);
// The renderer runs and has made that program (otherwise its draws are fixed-function).
bool            IsVertexProgramReady(uint32_t uProgram);
// The renderer translates the draws on its worker thread (they reach it through its ring).
bool            IsRenderWorkerOn();

class CGraphicBase
{
public:
	enum { PDT_RING_SIZE = 100, SHARED_INDEX_BUFFER_COUNT = 7 };

	CGraphicBase() = default;
	virtual ~CGraphicBase() = default;

	static bool     IsVertexShaderCapable();
	static uint32_t GetAvailableTextureMemory() { return 0x20000000; }

	static void*    ms_pvWindow;
	static void*    ms_pvDeviceContext;	// the window itself: no GDI context on this platform
	static int32_t  ms_iWidth, ms_iHeight;
	static int32_t  ms_iBackBufferWidth, ms_iBackBufferHeight;
	static SGraphicViewport ms_kViewport;
	static uint32_t ms_dwMaxVertexShaderConstants;
	static uint32_t ms_dwVertexShaderVersion;
	static uint32_t ms_dwFaceCount;
	static float    ms_fFieldOfView, ms_fAspect, ms_fNearY, ms_fFarY;
	static SMatrix  ms_kIdentity, ms_kView, ms_kProjection, ms_kInverseView, ms_kWorldSnapshot, ms_kWorldView;
	static std::vector<SMatrix>* ms_pvecMatrixStack;
	static uint32_t* ms_pdwPNTDeclaration;	// position-normal-texture (FVF code object)
	static uint32_t* ms_pdwPNT2Declaration;	// position-normal-two-textures
	static SVertexIndexBufferPair* ms_pkSphereMesh;
	static SVertexIndexBufferPair* ms_pkCylinderMesh;
	static SBgfxBuffer* ms_apkSharedIndexBuffers[SHARED_INDEX_BUFFER_COUNT];
	static SBgfxBuffer* ms_apkPDTRing[PDT_RING_SIZE];
	static uint32_t ms_uPDTRingPosition;
	static uint32_t ms_dwClearColor;
	static float    ms_fClearDepth;
	static uint32_t ms_dwDiffuseColor;
	static bool     ms_bLowTextureMemory;
	static int32_t  ms_iTextureQuality;	// TEX_QUALITY, set at device creation (GetTopLevelsToSkip)
	static bool     ms_bForceFirstLOD;
	static bool     ms_bForceLastLOD;
};

void SetDeviceCreateOption(bool bFlag);	// every model to its first level of detail
void SetMaxLODMode(bool bFlag);			// every model to its last level of detail
