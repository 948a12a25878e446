#pragma once
// Terrain patches: 16 x 16 cells of one block (17 x 17 position-normal vertices, 24 bytes each)
// with their water triangles, the proxies that place them in the square window drawn around the
// player, and the three shared level-of-detail index patterns every patch is drawn with.
#include "graphics/GraphicMath.h"

#include <cstdint>
#include <span>
#include <vector>

class CGraphicVertexBuffer;

enum
{
	TERRAIN_PATCH_SIZE        = 16,		// cells per patch side
	TERRAIN_PATCH_VERTEX_SIDE = 17,
	TERRAIN_PATCH_VERTEX_COUNT = 289,
	TERRAIN_PATCH_VERTEX_STRIDE = 24,	// position + normal
	TERRAIN_WATER_VERTEX_STRIDE = 16,	// position + diffuse colour
	TERRAIN_PATCH_COUNT_SIDE  = 8,		// patches per block side
	TERRAIN_LOD_COUNT         = 3,
	TERRAIN_INDEX_CAPACITY    = 1024,	// entries of each shared index buffer
};

struct SPatchVertex { float x, y, z, nx, ny, nz; };
struct SWaterVertex { float x, y, z; uint32_t dwDiffuse; };

class CTerrainPatch
{
public:
	enum { PATCH_TYPE_PLAIN = 0, PATCH_TYPE_HILL = 1, PATCH_TYPE_CLIFF = 2 };

	CTerrainPatch();
	~CTerrainPatch();
	CTerrainPatch(const CTerrainPatch&)            = delete;
	CTerrainPatch& operator=(const CTerrainPatch&) = delete;

	void Clear();	// both buffers released; bounds, heights, water 0; type flat; needs update

	// The patch's own 289 vertices (row-major), for the terrain to fill in place: every one is
	// written next, so they are neither zeroed nor reallocated (the storage stays from one build
	// to the next, and with it the pool's terrains). BuildVertexBuffer then makes them the device
	// buffer's own bytes, without a copy (false when it cannot be made; the vertices stay either
	// way), and Clear takes the storage back.
	SPatchVertex* EditVertices();
	bool BuildVertexBuffer();
	// The patch's own water triangles, emptied, for the terrain to append to in place (the
	// storage stays from one build to the next); BuildWaterVertexBuffer then makes their buffer.
	std::vector<SWaterVertex>& EditWaterVertices();
	bool BuildWaterVertexBuffer();
	// The water triangles (a multiple of three vertices); the face count is count / 3.
	bool BuildWaterVertexBuffer(const SWaterVertex* c_pkVertices, uint32_t uCount);

	void  SetBounds(float fMinX, float fMaxX, float fMinY, float fMaxY, float fMinZ, float fMaxZ);
	float GetMinX() const { return m_fMinX; }	// world x
	float GetMaxX() const { return m_fMaxX; }
	float GetMinY() const { return m_fMinY; }	// map y (the negated world y)
	float GetMaxY() const { return m_fMaxY; }
	float GetMinZ() const { return m_fMinZ; }
	float GetMaxZ() const { return m_fMaxZ; }

	bool     IsNeedUpdate() const            { return m_bNeedUpdate; }
	void     NeedUpdate(bool bNeed)          { m_bNeedUpdate = bNeed; }
	uint8_t  GetType() const                 { return m_byType; }
	void     SetType(uint8_t byType)         { m_byType = byType; }
	bool     IsWaterExist() const            { return m_bWaterExist; }
	uint32_t GetWaterFaceCount() const       { return m_uWaterFaceCount; }
	// CPU copies, kept so the tests and the software paths can read what was built.
	// Empty until the vertices are built (and again after Clear).
	std::span<const SPatchVertex> GetVertices() const;
	const std::vector<SWaterVertex>& GetWaterVertices() const { return m_vecWaterVertices; }

	CGraphicVertexBuffer* GetVertexBuffer() const      { return m_pkVertexBuffer; }
	CGraphicVertexBuffer* GetWaterVertexBuffer() const { return m_pkWaterVertexBuffer; }

private:
	float    m_fMinX = 0.0f, m_fMaxX = 0.0f, m_fMinY = 0.0f, m_fMaxY = 0.0f, m_fMinZ = 0.0f, m_fMaxZ = 0.0f;
	bool     m_bWaterExist     = false;
	uint32_t m_uWaterFaceCount = 0;
	uint8_t  m_byType          = PATCH_TYPE_PLAIN;
	bool     m_bNeedUpdate     = true;
	bool     m_bHasVertices    = false;	// this build's vertices are written
	std::vector<uint8_t>      m_vecVertexBytes;	// the vertices while the device buffer does not hold them
	std::vector<SWaterVertex> m_vecWaterVertices;
	CGraphicVertexBuffer* m_pkVertexBuffer      = nullptr;
	CGraphicVertexBuffer* m_pkWaterVertexBuffer = nullptr;
};

// One place of the window of patches around the player; bound to a patch of the 3 x 3 blocks.
class CTerrainPatchProxy
{
public:
	CTerrainPatchProxy() = default;
	virtual ~CTerrainPatchProxy() = default;

	void Clear();	// not used, patch number 0, no patch, terrain slot 255

	bool           isUsed() const                  { return m_bUsed; }
	void           SetUsed(bool bUsed)             { m_bUsed = bUsed; }
	int16_t        GetPatchNum() const             { return m_sPatchNum; }
	void           SetPatchNum(int16_t sNum)       { m_sPatchNum = sNum; }
	uint8_t        GetTerrainNum() const           { return m_byTerrainNum; }
	void           SetTerrainNum(uint8_t byNum)    { m_byTerrainNum = byNum; }
	CTerrainPatch* GetTerrainPatchPtr() const      { return m_pkPatch; }
	void           SetTerrainPatch(CTerrainPatch* p) { m_pkPatch = p; }
	const SVector3& GetCenterPosition() const      { return m_kCenter; }
	void           SetCenterPosition(const SVector3& c) { m_kCenter = c; }
	// Water triangles of the patch behind the proxy; 0 without a patch.
	uint32_t       GetWaterFaceCount() const       { return m_pkPatch ? m_pkPatch->GetWaterFaceCount() : 0; }

	// A proxy that draws: used, with a patch number of 0 or more and a terrain slot.
	bool           isDrawable() const { return m_bUsed && m_sPatchNum >= 0 && m_byTerrainNum != 255 && m_pkPatch; }

private:
	bool           m_bUsed        = false;
	int16_t        m_sPatchNum    = 0;
	uint8_t        m_byTerrainNum = 255;
	CTerrainPatch* m_pkPatch      = nullptr;
	SVector3       m_kCenter;
};

// The three index patterns over one patch's 17 x 17 vertices: LOD 0 a strip of 574 entries,
// LOD 1 a list of 648 (2 x 2-cell groups), LOD 2 a list of 552 (4 x 4-cell groups); the border
// groups keep every vertex of the patch edge, so neighbours of any level meet without cracks.
void BuildTerrainLodIndices(int iLod, std::vector<uint16_t>* pvecOut);
bool IsTerrainLodStrip(int iLod);	// LOD 0 is a triangle strip, the others triangle lists
// The edges of a level's triangles, each once, as a line list (the wireframe draw: the bridge
// has no fill mode, so the outline is drawn as lines over the same vertices).
void BuildTerrainLodLineIndices(int iLod, std::vector<uint16_t>* pvecOut);
// Both, made once for the process (each map's terrain pass copies them into its buffers).
const std::vector<uint16_t>& GetTerrainLodIndices(int iLod);		// iLod 0..2
const std::vector<uint16_t>& GetTerrainLodLineIndices(int iLod);
