#pragma once
// The terrain side of the outdoor map: the window-level terrain queries over the map's 3 x 3
// block slots, and the terrain pass (patch proxies bound around the player, the quadtree, the
// three shared index buffers, the near / middle / far drawing with its level-of-detail steps,
// splat limit and counters, the character-shadow matrix and the guild-area overlay). The map
// owns one CTerrainPass and forwards its terrain operations to it.
#include "graphics/GraphicMath.h"
#include "world/TerrainPatch.h"
#include "world/TerrainQuadtree.h"

#include <cstdint>
#include <vector>

class CGraphicIndexBuffer;
class CGraphicTexture;
class CTerrain;
struct SBgfxTexture;
struct STerrainPassRecord;

// The map's block window: slot = (block y - current y + 1) x 3 + (block x - current x + 1).
struct STerrainWindow
{
	CTerrain* const* ppkTerrain = nullptr;	// nine slots (entries may be null)
	uint16_t wCurX = 0xFFFF, wCurY = 0xFFFF;	// the current block
	uint16_t wCountX = 0, wCountY = 0;		// blocks of the map

	CTerrain* GetSlot(int iSlot) const;		// null for a bad slot or an empty one
	CTerrain* GetBlock(int iBlockX, int iBlockY) const;	// null when not in the window
};

// The window-level queries (x world x, y world y; block and cell arithmetic take |y|).
float    GetTerrainWindowHeight(const STerrainWindow& c_rkWindow, float x, float y);				// 0 without a block
bool     GetTerrainWindowNormal(const STerrainWindow& c_rkWindow, int32_t x, int32_t y, SVector3* pkOut);
bool     GetTerrainWindowWaterHeight(const STerrainWindow& c_rkWindow, int32_t x, int32_t y, int32_t* plHeight);
uint32_t GetTerrainWindowShadowMapColor(const STerrainWindow& c_rkWindow, float x, float y);		// 0xFFFFFFFF outside
bool     TestTerrainWindowAttribute(const STerrainWindow& c_rkWindow, float x, float y, uint8_t byFlag);

// A guild-area rectangle in world units (x1, y1, x2, y2; y may be the negated map y).
struct SGuildAreaRect { int32_t x1, y1, x2, y2; };
// The 256 x 256 masks (255 inside a rectangle, one texel per 100 units) of every window block a
// rectangle touches, keyed by block x | block y << 16. Rectangles are clamped to the window's
// blocks; inverted ones mark nothing.
void CollectMarkedAreaMasks(const STerrainWindow& c_rkWindow, const std::vector<SGuildAreaRect>& c_rvecRects,
                            std::vector<std::pair<uint32_t, std::vector<uint8_t>>>* pvecOut);
// The masks become the blocks' marked-area textures (the map's VisibleMarkedArea).
void VisibleMarkedArea(const STerrainWindow& c_rkWindow, const std::vector<SGuildAreaRect>& c_rvecRects);
void ClearTerrainMarks(const STerrainWindow& c_rkWindow);	// every window block's overlay dropped

// Levels of the sorted render list: LOD 1 from the first key >= R x 100, LOD 2 from a later
// key >= R x 150; one step at most per patch, never back within the frame.
void ComputeTerrainLods(const std::vector<TTerrainRenderEntry>& c_rvecList, int32_t iViewRadius, std::vector<uint8_t>* pvecOut);

class CTerrainPass
{
public:
	CTerrainPass();
	~CTerrainPass();
	CTerrainPass(const CTerrainPass&)            = delete;
	CTerrainPass& operator=(const CTerrainPass&) = delete;

	void Initialize();	// counters 0, splat limit 50000, flags off
	void Destroy();		// proxies, index buffers, quadtree

	// side = R x 2 / 16 + 2 proxies a side, then the index buffers; false when a buffer failed.
	bool CreatePatchProxyList(int32_t iViewRadius);
	bool SetIndexBuffer();
	void SelectIndexBuffer(int iLod, uint32_t* puPrimitiveCount, int32_t* piPrimitiveType);
	bool BuildQuadTree();
	// The proxies bound to the patches of the window around cell (cx, cy) of the current block.
	void UpdateVisiblePatches(int32_t cx, int32_t cy, const STerrainWindow& c_rkWindow);
	void SetPatchProxy(int32_t iIndex, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const STerrainWindow& c_rkWindow);

	// ---- the pass ----
	void SetFog(bool bEnvironment, uint32_t dwColor, float fNear, float fFar);	// none: white, 5000, 10000
	void SetShadowMatrices(const SMatrix& c_rkSplatAlpha, const SMatrix& c_rkStaticShadow);
	void SetDrawShadow(bool bOn)               { m_bDrawShadow = bOn; }
	void SetDrawCharacterShadow(bool bOn)      { m_bDrawChrShadow = bOn; }
	void SetCharacterShadowTexture(SBgfxTexture* pkTarget) { m_pkChrShadowTexture = pkTarget; }
	void SetWireFrame(bool bOn)                { m_bWireFrame = bOn; }
	void SetSplatLimit(uint32_t uLimit)        { m_uSplatLimit = uLimit; }
	void SetWhiteTexture(const CGraphicTexture* c_pkTexture) { m_c_pkWhite = c_pkTexture; }
	// A size other than the stored one (512 at start) is traced and asks for a new character-shadow
	// target (TakeShadowTextureRecreate answers it once); the size is stored in every case.
	void     SetShadowTextureSize(uint32_t uSize);
	uint32_t GetShadowTextureSize() const      { return m_uShadowTextureSize; }
	bool     TakeShadowTextureRecreate();
	const SMatrix& GetCharacterShadowMatrix() const { return m_kChrShadowMatrix; }
	// The frame's camera-space to world matrix and the character-shadow matrix, from the camera
	// target (light at target + (-2165, -1250, 4330) looking at it) and the shadow projection.
	void UpdateCharacterShadowMatrix(const SVector3& c_rkTarget, const SMatrix& c_rkShadowProjection);
	// Near, middle and far patches in distance order, with the frame's view and projection.
	void RenderTerrain(const STerrainWindow& c_rkWindow);
	void RenderMarkedArea(const STerrainWindow& c_rkWindow, uint32_t dwNowMSec);
	void DrawPatchWater(uint32_t uProxyIndex);

	int32_t GetTerrainBatchLayerCount() const;	// 6, or 0 without the bridge's batch program
	const std::vector<uint32_t>& GetRenderedSplatInfo(int32_t* piPatches, int32_t* piSplats, float* pfMean) const;
	// A frame that draws no terrain: no patch counted and no patch list left for the water pass
	// (the last drawn frame's list names patches of another place and time).
	void ClearRenderedFrame();
	uint32_t GetWaterFaceCount() const         { return m_uWaterFaces; }

	// ---- for the map's other passes and the tests ----
	int32_t                    GetPatchProxySide() const { return m_iProxySide; }
	CTerrainPatchProxy*        GetPatchProxies()         { return m_vecProxies.data(); }
	const CTerrainPatchProxy*  GetPatchProxies() const   { return m_vecProxies.data(); }
	const CTerrainQuadtreeNode* GetRootNode() const      { return m_pkRoot; }
	const std::vector<TTerrainRenderEntry>& GetRenderList() const { return m_vecRenderList; }
	const std::vector<uint8_t>& GetDrawnLods() const     { return m_vecLods; }
	uint32_t                   GetIndexCount(int iLod) const { return m_auIndexCount[iLod]; }

private:
	void __RenderTerrainPatches(const STerrainWindow& c_rkWindow);
	void __DrawTerrainPatch(const STerrainWindow& c_rkWindow, uint32_t uProxy, uint32_t uPrimCount, int32_t iPrimType);
	bool __DrawPatchBatched(CTerrain* pkTerrain, uint32_t uProxy, const SMatrix& c_rkCameraToBlock, uint32_t uPrimCount, int32_t iPrimType);
	void __DrawShadowPass(CTerrain* pkTerrain, const SMatrix& c_rkCameraToBlock, uint32_t uPrimCount, int32_t iPrimType);
	void __DrawFarPatch(const STerrainWindow& c_rkWindow, uint32_t uProxy, uint32_t uPrimCount, int32_t iPrimType);
	void __DrawPatchWireFrame(const STerrainWindow& c_rkWindow, uint32_t uProxy, uint32_t uPrimCount, int32_t iPrimType);
	// The patch's vertices and the current index buffer; with a pass record, a terrain draw of its layers.
	void __DrawPatchGeometry(uint32_t uProxy, uint32_t uPrimCount, int32_t iPrimType, const STerrainPassRecord* c_pkPass = nullptr);
	CTerrain* __GetProxyTerrain(const STerrainWindow& c_rkWindow, uint32_t uProxy) const;
	void __AddDrawnTexture(uint32_t uTexture);

	int32_t  m_iViewRadius = 0;
	int32_t  m_iProxySide  = 0;
	std::vector<CTerrainPatchProxy> m_vecProxies;
	CTerrainQuadtreeNode* m_pkRoot = nullptr;
	CGraphicIndexBuffer*  m_apkIndexBuffer[TERRAIN_LOD_COUNT] = {};
	uint32_t m_auIndexCount[TERRAIN_LOD_COUNT] = {};
	CGraphicIndexBuffer*  m_apkLineIndexBuffer[TERRAIN_LOD_COUNT] = {};	// the wireframe outlines
	uint32_t m_auLineCount[TERRAIN_LOD_COUNT] = {};
	int      m_iCurrentLod = 0;

	std::vector<TTerrainRenderEntry> m_vecRenderList;
	std::vector<uint8_t>  m_vecLods;
	std::vector<uint32_t> m_vecDrawnTextures;
	uint32_t m_uSplatCount = 0, m_uPatchCount = 0, m_uSplatSquares = 0, m_uWaterFaces = 0;
	uint32_t m_uSplatLimit = 50000;
	uint32_t m_uPatchSplats = 0;	// layer draws of the patch being drawn

	bool     m_bFogEnvironment = false;
	uint32_t m_dwFogColor = 0xFFFFFFFF;
	float    m_fFogNear = 5000.0f, m_fFogFar = 10000.0f;
	bool     m_bDrawShadow = false, m_bDrawChrShadow = false, m_bWireFrame = false;
	SBgfxTexture*          m_pkChrShadowTexture = nullptr;
	const CGraphicTexture* m_c_pkWhite = nullptr;
	SMatrix  m_kSplatAlphaMatrix, m_kStaticShadowMatrix;
	SMatrix  m_kInverseView, m_kChrShadowMatrix;
	uint32_t m_uShadowTextureSize = 512;
	bool     m_bShadowTextureRecreate = false;
	uint32_t m_dwMarkedStart = 0;
	bool     m_bMarkedStarted = false;
};
