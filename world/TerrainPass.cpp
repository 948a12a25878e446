/*
 * Draws the outdoor terrain near the camera as textured patches, answers position queries over a 3
 * by 3 window of blocks, and lays a pulsing overlay on marked areas. The proxy grid and the quad
 * tree over it must exist first; UpdateVisiblePatches then ties proxies to patches of the window's
 * blocks. RenderTerrain culls the tree, sorts the visible patches by distance, gives each a detail
 * level and draws them in three fog ranges. Texture coordinates are generated from camera-space
 * positions, so the texture matrices start from the inverse view kept in the pass. Both render
 * entry points restore the listed states when they end.
 */
#include "world/TerrainPass.h"

#include "base/Debug.h"
#include "base/Profiler.h"
#include "graphics/Frustum.h"
#include "graphics/GraphicDevice.h"
#include "graphics/GraphicImageTexture.h"
#include "graphics/GraphicTexture.h"
#include "graphics/GraphicVertexBuffer.h"
#include "graphics/StateManager.h"
#include "graphics/StateSaveGuard.h"
#include "world/Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
	// Vectors are rows here, so the product applies a first and b second; chains such as camera to
	// world to block read from left to right.
	SMatrix Mul(const SMatrix& a, const SMatrix& b)
	{
		SMatrix m;
		MatrixMultiply(&m, a, b);
		return m;
	}

	SMatrix Translation(float x, float y, float z)
	{
		SMatrix m;
		MatrixTranslation(&m, x, y, z);
		return m;
	}

	SMatrix Scaling(float x, float y, float z)
	{
		SMatrix m;
		MatrixScaling(&m, x, y, z);
		return m;
	}

	// The block's origin in camera-space texture coordinates: camera space to world, then the
	// block's corner to the origin (map y grows as world y falls).
	SMatrix CameraToBlock(const SMatrix& c_rkInverseView, const CTerrain* c_pkTerrain)
	{
		// Block (2, 3) gives a shift of (-51200, +76800), so world point (51300, -76900) becomes
		// (100, -100): x counts up from the block's corner and y stays negative inside the block.
		return Mul(c_rkInverseView, Translation(-float(c_pkTerrain->GetX()) * 25600.0f, float(c_pkTerrain->GetY()) * 25600.0f, 0.0f));
	}

	// A missing texture becomes a null binding, so callers can pass on the result of a lookup that
	// found nothing.
	SBgfxTexture* Bridge(const CGraphicTexture* c_pk) { return c_pk ? c_pk->GetBridgeTexture() : nullptr; }

	// The first six entries stand in the order of SetStage's arguments. The wire-frame draw saves
	// them by index and hands them back to SetStage, so reordering them would restore the wrong
	// values.
	const uint32_t c_adwStageStates[] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1,
	                                     D3DTSS_ALPHAARG2, D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS};
	// A render state that the pass starts to change must be listed here as well, or its new value
	// leaks into whatever is drawn afterwards.
	const uint32_t c_adwRenderStates[] = {D3DRS_ALPHABLENDENABLE, D3DRS_ALPHATESTENABLE, D3DRS_ALPHAREF, D3DRS_ALPHAFUNC,
	                                      D3DRS_TEXTUREFACTOR, D3DRS_FOGENABLE, D3DRS_LIGHTING, D3DRS_SRCBLEND,
	                                      D3DRS_DESTBLEND, D3DRS_FOGCOLOR, D3DRS_FILLMODE};
	const uint32_t c_adwSamplerStates[] = {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER, D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV};

	// Saves every state the pass touches (each slot once) and restores them all at its end.
	class CPassStates
	{
	public:
		CPassStates()
		{
			CStateManager& sm = STATEMANAGER;
			for (uint32_t s : c_adwRenderStates)
				m_kStates.SaveRenderState(s, sm.GetRenderState(s));
			for (uint32_t st = 0; st < 2; ++st)
			{
				for (uint32_t t : c_adwStageStates)
				{
					uint32_t v = 0;
					sm.GetTextureStageState(st, t, &v);
					m_kStates.SaveTextureStageState(st, t, v);
				}
				for (uint32_t t : c_adwSamplerStates)
					m_kStates.SaveSamplerState(st, t, sm.GetSamplerState(st, t));
			}
			// View and projection are left out because the pass only reads them.
			for (uint32_t t : {uint32_t(D3DTS_WORLD), uint32_t(D3DTS_TEXTURE0), uint32_t(D3DTS_TEXTURE1)})
			{
				SMatrix m;
				sm.GetTransform(t, &m);
				m_kStates.SaveTransform(t, &m);
			}
			// Textures are kept as plain pointers beside the guard and are bound again by hand in
			// the destructor.
			m_apkTextures[0] = sm.GetTexture(0);
			m_apkTextures[1] = sm.GetTexture(1);
		}
		~CPassStates()
		{
			CStateManager& sm = STATEMANAGER;
			m_kStates.Restore();
			sm.SetTexture(0, m_apkTextures[0]);
			sm.SetTexture(1, m_apkTextures[1]);
		}
		// A copy would restore the same states a second time, at a moment when later code may have
		// changed them.
		CPassStates(const CPassStates&)            = delete;
		CPassStates& operator=(const CPassStates&) = delete;

	private:
		CStateSaveGuard m_kStates;
		SBgfxTexture*   m_apkTextures[2] = {};
	};

	// Sets colour and alpha combiners of one stage together, so no operand is left over from the
	// previous draw. The texture coordinate states are not touched.
	void SetStage(uint32_t dwStage, uint32_t dwColorOp, uint32_t dwColorArg1, uint32_t dwColorArg2, uint32_t dwAlphaOp,
	              uint32_t dwAlphaArg1, uint32_t dwAlphaArg2)
	{
		CStateManager& sm = STATEMANAGER;
		sm.SetTextureStageState(dwStage, D3DTSS_COLOROP, dwColorOp);
		sm.SetTextureStageState(dwStage, D3DTSS_COLORARG1, dwColorArg1);
		sm.SetTextureStageState(dwStage, D3DTSS_COLORARG2, dwColorArg2);
		sm.SetTextureStageState(dwStage, D3DTSS_ALPHAOP, dwAlphaOp);
		sm.SetTextureStageState(dwStage, D3DTSS_ALPHAARG1, dwAlphaArg1);
		sm.SetTextureStageState(dwStage, D3DTSS_ALPHAARG2, dwAlphaArg2);
	}
}

// ---------------------------------------------------------------------------------------------
// The window-level queries

CTerrain* STerrainWindow::GetSlot(int iSlot) const
{
	// Slots run row by row from 0 to 8 with the current block at 4. A window without a slot array
	// behaves like one with no loaded blocks.
	if (!ppkTerrain || iSlot < 0 || iSlot > 8)
		return nullptr;
	return ppkTerrain[iSlot];
}

// Turns map block coordinates into a slot relative to the current block. With the current block at
// (5, 7), block (6, 7) has dx 1 and dy 0 and lands in slot 1 * 3 + 2 = 5. The value 0xFFFF in
// either current coordinate means that no position is set, and nothing is found.
CTerrain* STerrainWindow::GetBlock(int iBlockX, int iBlockY) const
{
	const int dx = iBlockX - int(wCurX), dy = iBlockY - int(wCurY);
	if (wCurX == 0xFFFF || wCurY == 0xFFFF || dx < -1 || dx > 1 || dy < -1 || dy > 1)
		return nullptr;
	CTerrain* pkTerrain = GetSlot((dy + 1) * 3 + (dx + 1));
	// The block must also carry the requested coordinates, so a slot that holds some other block
	// counts as absent instead of answering for the wrong place.
	if (!pkTerrain || pkTerrain->GetX() != iBlockX || pkTerrain->GetY() != iBlockY)
		return nullptr;
	return pkTerrain;
}

// Accepts y with either sign, since map rows grow as world y falls. Outside the map, outside the
// window or over an empty slot the height is 0, which a caller can't tell from real ground at
// height 0.
float GetTerrainWindowHeight(const STerrainWindow& c_rkWindow, float x, float y)
{
	const double dx = std::floor(double(x)), dy = std::floor(std::fabs(double(y)));
	// Written as a negated condition so that NaN, which fails each comparison, is rejected too.
	// The upper bound keeps the casts to int32_t in range.
	if (!(dx >= 0.0 && dy >= 0.0 && dx < 2147483647.0 && dy < 2147483647.0))
		return 0.0f;
	const int32_t ix = int32_t(dx), iy = int32_t(dy);
	const CTerrain* c_pkTerrain = c_rkWindow.GetBlock(ix / TERRAIN_BLOCK_SIZE, iy / TERRAIN_BLOCK_SIZE);
	return c_pkTerrain ? c_pkTerrain->GetHeightAt(ix, iy) : 0.0f;
}

// Positions beyond the map are clamped to its edge instead of being refused. It still returns
// false when the map is empty or the block is not in the window, so the result must be checked
// before the normal is used.
bool GetTerrainWindowNormal(const STerrainWindow& c_rkWindow, int32_t x, int32_t y, SVector3* pkOut)
{
	if (c_rkWindow.wCountX == 0 || c_rkWindow.wCountY == 0)
		return false;
	y = y < 0 ? -y : y;
	x = std::clamp<int32_t>(x, 0, int32_t(c_rkWindow.wCountX) * TERRAIN_BLOCK_SIZE);
	y = std::clamp<int32_t>(y, 0, int32_t(c_rkWindow.wCountY) * TERRAIN_BLOCK_SIZE);
	// The clamp above lets x reach the far edge itself, where the division yields one block too
	// many. The minimum keeps the last block, and the local coordinate then equals the full block
	// size: on a map 4 blocks wide, that edge gives bx 3 and not 4.
	const int32_t bx = std::min<int32_t>(x / TERRAIN_BLOCK_SIZE, c_rkWindow.wCountX - 1);
	const int32_t by = std::min<int32_t>(y / TERRAIN_BLOCK_SIZE, c_rkWindow.wCountY - 1);
	const CTerrain* c_pkTerrain = c_rkWindow.GetBlock(bx, by);
	if (!c_pkTerrain)
		return false;
	return c_pkTerrain->GetNormal(x - bx * TERRAIN_BLOCK_SIZE, y - by * TERRAIN_BLOCK_SIZE, pkOut);
}

// Unlike the normal query, the far edge is already outside here: x must be less than the map
// width. The remainder inside the block is divided by the cell size to address the water cell.
bool GetTerrainWindowWaterHeight(const STerrainWindow& c_rkWindow, int32_t x, int32_t y, int32_t* plHeight)
{
	y = y < 0 ? -y : y;
	if (x < 0 || y < 0 || x >= int32_t(c_rkWindow.wCountX) * TERRAIN_BLOCK_SIZE || y >= int32_t(c_rkWindow.wCountY) * TERRAIN_BLOCK_SIZE)
		return false;
	const CTerrain* c_pkTerrain = c_rkWindow.GetBlock(x / TERRAIN_BLOCK_SIZE, y / TERRAIN_BLOCK_SIZE);
	if (!c_pkTerrain)
		return false;
	return c_pkTerrain->GetWaterHeight(uint32_t(x % TERRAIN_BLOCK_SIZE) / TERRAIN_CELL_SIZE, uint32_t(y % TERRAIN_BLOCK_SIZE) / TERRAIN_CELL_SIZE,
	                                   plHeight);
}

// Full white is the answer for a missing position, a point outside the window or an empty slot, so
// a caller that multiplies by the colour sees no shadow there.
uint32_t GetTerrainWindowShadowMapColor(const STerrainWindow& c_rkWindow, float x, float y)
{
	if (c_rkWindow.wCurX == 0xFFFF || c_rkWindow.wCurY == 0xFFFF || !std::isfinite(x) || !std::isfinite(y))
		return 0xFFFFFFFF;
	float fLocalX = x - float(c_rkWindow.wCurX) * 25600.0f;
	float fLocalY = std::fabs(y) - float(c_rkWindow.wCurY) * 25600.0f;
	// Finds which of three neighbouring blocks a coordinate relative to the current block falls
	// in, and rebases it to that block. For example, -100 becomes 25500 in column 0, 300 stays in
	// column 1, and 25700 becomes 100 in column 2. Anything further out gives -1.
	auto Place = [](float* pf) {
		if (*pf >= -25600.0f && *pf < 0.0f)
		{
			*pf += 25600.0f;
			return 0;
		}
		if (*pf >= 0.0f && *pf < 25600.0f)
			return 1;
		if (*pf >= 25600.0f && *pf < 51200.0f)
		{
			*pf -= 25600.0f;
			return 2;
		}
		return -1;
	};
	const int iCol = Place(&fLocalX), iRow = Place(&fLocalY);
	if (iCol < 0 || iRow < 0)
		return 0xFFFFFFFF;
	const CTerrain* c_pkTerrain = c_rkWindow.GetSlot(iRow * 3 + iCol);
	return c_pkTerrain ? c_pkTerrain->GetShadowMapColor(fLocalX, fLocalY) : 0xFFFFFFFF;
}

bool TestTerrainWindowAttribute(const STerrainWindow& c_rkWindow, float x, float y, uint8_t byFlag)
{
	const double dx = std::floor(double(x)), dy = std::floor(std::fabs(double(y)));
	// Compared as doubles before the cast, so NaN and values too large for an integer are refused.
	// Points outside the map have no attribute set.
	if (!(dx >= 0.0 && dy >= 0.0 && dx < double(c_rkWindow.wCountX) * 25600.0 && dy < double(c_rkWindow.wCountY) * 25600.0))
		return false;
	const int32_t   ix = int32_t(dx), iy = int32_t(dy);
	const CTerrain* c_pkTerrain = c_rkWindow.GetBlock(ix / TERRAIN_BLOCK_SIZE, iy / TERRAIN_BLOCK_SIZE);
	if (!c_pkTerrain)
		return false;
	// Attributes are looked up in cells of 100 units, so local position 250 asks for cell 2.
	return c_pkTerrain->isAttrOn((ix % TERRAIN_BLOCK_SIZE) / 100, (iy % TERRAIN_BLOCK_SIZE) / 100, byFlag);
}

// Rasterizes the rectangles into one 256-wide byte mask per block, with 255 for a marked texel and
// 0 elsewhere. Both corners are inclusive. A block gets an entry only when a texel of it is
// marked, and overlapping rectangles share that entry.
void CollectMarkedAreaMasks(const STerrainWindow& c_rkWindow, const std::vector<SGuildAreaRect>& c_rvecRects,
                            std::vector<std::pair<uint32_t, std::vector<uint8_t>>>* pvecOut)
{
	pvecOut->clear();
	if (c_rkWindow.wCurX == 0xFFFF || c_rkWindow.wCurY == 0xFFFF || c_rkWindow.wCountX == 0 || c_rkWindow.wCountY == 0)
		return;
	// The global texel of a world coordinate: block x 256 + the texel inside the block.
	auto Texel = [](int64_t v) { return (v / TERRAIN_BLOCK_SIZE) * 256 + (v % TERRAIN_BLOCK_SIZE) / 100; };
	// Widened before negating, so that the smallest int32_t value has a valid positive
	// counterpart.
	auto Abs   = [](int32_t v) { return v < 0 ? -int64_t(v) : int64_t(v); };
	// The block range is the 3 by 3 window cut to the map. At current column 0 on a map 4 wide it
	// runs from 0 to 1.
	const int64_t iMinBX = std::max<int64_t>(0, int64_t(c_rkWindow.wCurX) - 1), iMaxBX = std::min<int64_t>(c_rkWindow.wCountX - 1, c_rkWindow.wCurX + 1);
	const int64_t iMinBY = std::max<int64_t>(0, int64_t(c_rkWindow.wCurY) - 1), iMaxBY = std::min<int64_t>(c_rkWindow.wCountY - 1, c_rkWindow.wCurY + 1);
	for (const SGuildAreaRect& r : c_rvecRects)
	{
		if (r.x1 < 0 || r.x2 < 0)
			continue;
		int64_t gx0 = Texel(r.x1), gx1 = Texel(r.x2), gy0 = Texel(Abs(r.y1)), gy1 = Texel(Abs(r.y2));
		// Corners must come in ascending order after the sign of y is dropped; a reversed
		// rectangle is skipped, not swapped.
		if (gx0 > gx1 || gy0 > gy1)
			continue;
		// Clipping to the window's texels bounds the loops below, however large the rectangle is.
		gx0 = std::max(gx0, iMinBX * 256);
		gx1 = std::min(gx1, iMaxBX * 256 + 255);
		gy0 = std::max(gy0, iMinBY * 256);
		gy1 = std::min(gy1, iMaxBY * 256 + 255);
		for (int64_t gy = gy0; gy <= gy1; ++gy)
			for (int64_t gx = gx0; gx <= gx1; ++gx)
			{
				const int32_t bx = int32_t(gx / 256), by = int32_t(gy / 256);
				if (!c_rkWindow.GetBlock(bx, by))
					continue;
				// The block's x sits in the low 16 bits and its y in the high 16 bits;
				// VisibleMarkedArea takes the key apart the same way.
				const uint32_t uKey = uint32_t(bx) | uint32_t(by) << 16;
				auto it = std::find_if(pvecOut->begin(), pvecOut->end(), [uKey](const auto& p) { return p.first == uKey; });
				if (it == pvecOut->end())
				{
					pvecOut->emplace_back(uKey, std::vector<uint8_t>(MARKED_AREA_SIZE * MARKED_AREA_SIZE, 0));
					it = pvecOut->end() - 1;
				}
				it->second[size_t(gy % 256) * 256 + size_t(gx % 256)] = 255;
			}
	}
}

// Hands each mask to its block. Blocks that no rectangle reaches have no entry, so this call
// leaves their existing mask as it is.
void VisibleMarkedArea(const STerrainWindow& c_rkWindow, const std::vector<SGuildAreaRect>& c_rvecRects)
{
	std::vector<std::pair<uint32_t, std::vector<uint8_t>>> vecMasks;
	CollectMarkedAreaMasks(c_rkWindow, c_rvecRects, &vecMasks);
	for (const auto& p : vecMasks)
		if (CTerrain* pkTerrain = c_rkWindow.GetBlock(int(p.first & 0xFFFF), int(p.first >> 16)))
			pkTerrain->SetMarkedAreaTexture(p.second.data());
}

void ClearTerrainMarks(const STerrainWindow& c_rkWindow)
{
	for (int i = 0; i < 9; ++i)
		if (CTerrain* pkTerrain = c_rkWindow.GetSlot(i))
			pkTerrain->Clear();
}

// Needs the list sorted by ascending distance, because the level only rises along it. A radius of
// 128 gives limits of 12800 and 19200, so distances 5000, 13000, 20000 and 25000 get levels 0, 1,
// 2 and 2. The output runs parallel to the list, one level per entry.
void ComputeTerrainLods(const std::vector<TTerrainRenderEntry>& c_rvecList, int32_t iViewRadius, std::vector<uint8_t>* pvecOut)
{
	pvecOut->clear();
	const float t1 = float(iViewRadius) * 200.0f * 0.5f, t2 = float(iViewRadius) * 200.0f * 0.75f;
	uint8_t     byLod = 0;
	for (const TTerrainRenderEntry& e : c_rvecList)
	{
		// One entry raises the level by at most one step: if the first entry is already past both
		// limits it gets level 1, and the next one gets level 2.
		if (byLod == 0 && e.first >= t1)
			byLod = 1;
		else if (byLod == 1 && e.first >= t2)
			byLod = 2;
		pvecOut->push_back(byLod);
	}
}

// ---------------------------------------------------------------------------------------------
// CTerrainPass

CTerrainPass::CTerrainPass()
{
	Initialize();
}

CTerrainPass::~CTerrainPass()
{
	Destroy();
}

void CTerrainPass::Initialize()
{
	m_uSplatCount = m_uPatchCount = m_uSplatSquares = m_uWaterFaces = 0;
	// Upper bound on layer draws in a frame; once it is reached, the pass stops issuing further
	// patches.
	m_uSplatLimit = 50000;
	m_bDrawShadow = m_bDrawChrShadow = m_bWireFrame = false;
	m_bFogEnvironment = false;
	m_dwFogColor      = 0xFFFFFFFF;
	m_fFogNear        = 5000.0f;
	m_fFogFar         = 10000.0f;
	m_vecDrawnTextures.clear();
	m_bMarkedStarted = false;
	m_uShadowTextureSize     = 512;
	m_bShadowTextureRecreate = false;
}

// Pointers are nulled after deletion, so the call can be repeated and the destructor can follow an
// explicit call. The render list goes too, since its entries are indices into the proxies released
// here.
void CTerrainPass::Destroy()
{
	m_vecProxies.clear();
	m_iProxySide = 0;
	for (CGraphicIndexBuffer*& rpk : m_apkIndexBuffer)
	{
		delete rpk;
		rpk = nullptr;
	}
	for (CGraphicIndexBuffer*& rpk : m_apkLineIndexBuffer)
	{
		delete rpk;
		rpk = nullptr;
	}
	std::fill(std::begin(m_auIndexCount), std::end(m_auIndexCount), 0u);
	delete m_pkRoot;
	m_pkRoot = nullptr;
	m_vecRenderList.clear();
	m_vecLods.clear();
}

// Fixes the grid size that BuildQuadTree and UpdateVisiblePatches depend on, so the tree has to be
// built again after a change of radius. Returns false if the triangle index buffer of some level
// could not be made.
bool CTerrainPass::CreatePatchProxyList(int32_t iViewRadius)
{
	m_iViewRadius = iViewRadius;
	// The window rarely starts on a patch border, so it can touch a partial patch at both ends.
	// That is the reason for the extra 2: a radius of four patches gives 8 + 2 = 10 proxies per
	// side.
	m_iProxySide  = int32_t(uint16_t(iViewRadius * 2 / TERRAIN_PATCH_SIZE + 2));
	m_vecProxies.assign(size_t(m_iProxySide) * size_t(m_iProxySide), CTerrainPatchProxy());
	for (CTerrainPatchProxy& rk : m_vecProxies)
		rk.Clear();
	return SetIndexBuffer();
}

// Builds a triangle and a line index buffer per detail level, replacing earlier ones. A failed
// triangle buffer makes the result false, but the other levels are still tried.
bool CTerrainPass::SetIndexBuffer()
{
	bool bOk = true;
	for (int iLod = 0; iLod < TERRAIN_LOD_COUNT; ++iLod)
	{
		const std::vector<uint16_t>& vecIndices = GetTerrainLodIndices(iLod);
		m_auIndexCount[iLod] = uint32_t(vecIndices.size());
		delete m_apkIndexBuffer[iLod];
		m_apkIndexBuffer[iLod] = new CGraphicIndexBuffer;
		if (!m_apkIndexBuffer[iLod]->Create(TERRAIN_INDEX_CAPACITY, D3DFMT_INDEX16))
		{
			TraceError("CMapOutdoor::SetIndexBuffer() IndexBuffer Create Error");
			bOk = false;
			continue;
		}
		if (!m_apkIndexBuffer[iLod]->Copy(uint32_t(vecIndices.size() * sizeof(uint16_t)), vecIndices.data()))
		{
			TraceError("CMapOutdoor::SetIndexBuffer() IndexBuffer Unlock Error");
			bOk = false;
		}
		// The line buffers serve only the wire-frame view. If one fails it is dropped and left
		// null, which the wire-frame draw checks, and the overall result stays unaffected.
		const std::vector<uint16_t>& vecLines = GetTerrainLodLineIndices(iLod);
		m_auLineCount[iLod] = uint32_t(vecLines.size() / 2);
		delete m_apkLineIndexBuffer[iLod];
		m_apkLineIndexBuffer[iLod] = new CGraphicIndexBuffer;
		if (!m_apkLineIndexBuffer[iLod]->Create(uint32_t(vecLines.size()), D3DFMT_INDEX16) ||
		    !m_apkLineIndexBuffer[iLod]->Copy(uint32_t(vecLines.size() * sizeof(uint16_t)), vecLines.data()))
		{
			delete m_apkLineIndexBuffer[iLod];
			m_apkLineIndexBuffer[iLod] = nullptr;
		}
	}
	return bOk;
}

// Chooses the level's index buffer and reports how to draw it. A strip of 10 indices holds 8
// triangles, while a list of 12 holds 4. The level is remembered because the wire-frame draw looks
// up its line buffer by it.
void CTerrainPass::SelectIndexBuffer(int iLod, uint32_t* puPrimitiveCount, int32_t* piPrimitiveType)
{
	iLod          = std::clamp(iLod, 0, TERRAIN_LOD_COUNT - 1);
	m_iCurrentLod = iLod;
	if (IsTerrainLodStrip(iLod))
	{
		*puPrimitiveCount = m_auIndexCount[iLod] >= 2 ? m_auIndexCount[iLod] - 2 : 0;
		*piPrimitiveType  = D3DPT_TRIANGLESTRIP;
	}
	else
	{
		*puPrimitiveCount = m_auIndexCount[iLod] / 3;
		*piPrimitiveType  = D3DPT_TRIANGLELIST;
	}
	if (m_apkIndexBuffer[iLod] && m_apkIndexBuffer[iLod]->GetDeviceBuffer() && CStateManager::IsInstance())
		m_apkIndexBuffer[iLod]->SetIndices(0);
}

bool CTerrainPass::BuildQuadTree()
{
	delete m_pkRoot;
	m_pkRoot = BuildTerrainQuadTree(m_iProxySide);
	return m_pkRoot != nullptr;
}

// Splits the square of the view radius around (cx, cy) along patch borders and assigns each piece
// to a proxy, row by row. Coordinates are in cells relative to the current block, so negative
// values lie in the neighbour to the left or above in the window.
void CTerrainPass::UpdateVisiblePatches(int32_t cx, int32_t cy, const STerrainWindow& c_rkWindow)
{
	// The number of pieces changes with the position, so proxies not reached this time must not
	// keep the patch of an earlier call.
	for (CTerrainPatchProxy& rk : m_vecProxies)
		rk.SetUsed(false);
	// Gives the first patch border strictly after s. Plain division rounds toward zero, so
	// negatives are floored by hand: with patches of 16 cells, -20 gives -16, -16 gives 0 and 5
	// gives 16.
	auto NextCut = [](int32_t s) {
		const int32_t f = s >= 0 ? s / TERRAIN_PATCH_SIZE : -((-s + TERRAIN_PATCH_SIZE - 1) / TERRAIN_PATCH_SIZE);
		return (f + 1) * TERRAIN_PATCH_SIZE;
	};
	const int32_t R = m_iViewRadius;
	int32_t i = 0;
	for (int32_t y0 = cy - R; y0 < cy + R && i < m_iProxySide; ++i)
	{
		const int32_t y1 = std::min(NextCut(y0), cy + R);
		int32_t j = 0;
		for (int32_t x0 = cx - R; x0 < cx + R && j < m_iProxySide; ++j)
		{
			const int32_t x1 = std::min(NextCut(x0), cx + R);
			SetPatchProxy(j + i * m_iProxySide, x0, y0, x1, y1, c_rkWindow);
			x0 = x1;
		}
		y0 = y1;
	}
	// The tree's bounds are refreshed last because they are taken from the proxies just assigned;
	// culling relies on them.
	UpdateQuadTreeBounds(m_pkRoot, m_vecProxies.data(), m_iProxySide);
}

// Finds the block and patch that a piece belongs to. The proxy becomes used only when the block is
// present and the patch lies within its 8 by 8 grid; otherwise it stays unused, as
// UpdateVisiblePatches left it.
void CTerrainPass::SetPatchProxy(int32_t iIndex, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const STerrainWindow& c_rkWindow)
{
	if (iIndex < 0 || size_t(iIndex) >= m_vecProxies.size())
		return;
	// Cuts fall on patch borders, and 0 is one of them, so a piece never spans two blocks there.
	// If a block has 128 cells, a piece from -20 to -16 goes to slot column 0 with local start
	// 108. A start below -128 stays negative and is rejected below.
	auto Place = [](int32_t a0, int32_t a1, int32_t* piLocal) {
		if (a0 < 0 && a1 <= 0)
		{
			*piLocal = a0 + TERRAIN_CELLS;
			return 0;
		}
		if (a0 >= TERRAIN_CELLS && a1 > TERRAIN_CELLS)
		{
			*piLocal = a0 - TERRAIN_CELLS;
			return 2;
		}
		*piLocal = a0;
		return 1;
	};
	int32_t iLocalX = 0, iLocalY = 0;
	const int iCol = Place(x0, x1, &iLocalX), iRow = Place(y0, y1, &iLocalY);
	CTerrainPatchProxy& rkProxy = m_vecProxies[size_t(iIndex)];
	const uint8_t bySlot = uint8_t(iRow * 3 + iCol);
	rkProxy.SetTerrainNum(bySlot);
	CTerrain* pkTerrain = c_rkWindow.GetSlot(bySlot);
	const int32_t px = iLocalX / TERRAIN_PATCH_SIZE, py = iLocalY / TERRAIN_PATCH_SIZE;
	if (!pkTerrain || iLocalX < 0 || iLocalY < 0 || px > 7 || py > 7)
		return;
	rkProxy.SetTerrainPatch(pkTerrain->GetTerrainPatchPtr(px, py));
	// Patches are numbered row by row, eight to a row: px 3 and py 2 give 19. GetPatchTileCount is
	// asked with this number.
	rkProxy.SetPatchNum(int16_t(py * 8 + px));
	rkProxy.SetUsed(true);
}

// Without a fog environment the given values are ignored in favour of white and fixed distances.
// The distances also split the patches into ranges in __RenderTerrainPatches, so they matter even
// while fog is off.
void CTerrainPass::SetFog(bool bEnvironment, uint32_t dwColor, float fNear, float fFar)
{
	m_bFogEnvironment = bEnvironment;
	m_dwFogColor      = bEnvironment ? dwColor : 0xFFFFFFFF;
	m_fFogNear        = bEnvironment ? fNear : 5000.0f;
	m_fFogFar         = bEnvironment ? fFar : 10000.0f;
}

void CTerrainPass::SetShadowMatrices(const SMatrix& c_rkSplatAlpha, const SMatrix& c_rkStaticShadow)
{
	m_kSplatAlphaMatrix   = c_rkSplatAlpha;
	m_kStaticShadowMatrix = c_rkStaticShadow;
}

// Builds the transform from camera space through world space into the light's projection. It reads
// the current view transform, so it has to run after the camera is set and again whenever the
// camera or the target moves.
void CTerrainPass::UpdateCharacterShadowMatrix(const SVector3& c_rkTarget, const SMatrix& c_rkShadowProjection)
{
	SMatrix kView;
	STATEMANAGER.GetTransform(D3DTS_VIEW, &kView);
	if (!MatrixInverse(&m_kInverseView, nullptr, kView))
		m_kInverseView = SMatrix::Identity();
	SMatrix kLightView;
	// The light stands about 5000 units from the target and 60 degrees above the horizontal: the
	// level offset is near 2500 and the height is 4330.
	MatrixLookAt(&kLightView, SVector3(c_rkTarget.x - 2165.0f, c_rkTarget.y - 1250.0f, c_rkTarget.z + 4330.0f), c_rkTarget, SVector3(0.0f, 0.0f, 1.0f));
	m_kChrShadowMatrix = Mul(Mul(m_kInverseView, kLightView), c_rkShadowProjection);
}

// The change is only flagged here; whoever owns the target collects the flag through
// TakeShadowTextureRecreate, which clears it so that one change is reported once.
void CTerrainPass::SetShadowTextureSize(uint32_t uSize)
{
	if (uSize != m_uShadowTextureSize)
	{
		Tracenf("ShadowTextureSize changed %u -> %u", m_uShadowTextureSize, uSize);
		m_bShadowTextureRecreate = true;
	}
	m_uShadowTextureSize = uSize;
}

bool CTerrainPass::TakeShadowTextureRecreate()
{
	const bool b = m_bShadowTextureRecreate;
	m_bShadowTextureRecreate = false;
	return b;
}

// Zero means that layers are drawn one at a time with the texture stages; any other value selects
// the batched path.
int32_t CTerrainPass::GetTerrainBatchLayerCount() const
{
	return CGraphicDevice::GetTerrainLayersPerDraw();
}

// mean = sum of the squared layer draws per patch / patches; 0 without a patch.
void CTerrainPass::ClearRenderedFrame()
{
	m_uSplatCount = m_uPatchCount = m_uSplatSquares = 0;
	m_vecDrawnTextures.clear();
	m_vecRenderList.clear();
}

const std::vector<uint32_t>& CTerrainPass::GetRenderedSplatInfo(int32_t* piPatches, int32_t* piSplats, float* pfMean) const
{
	if (piPatches)
		*piPatches = int32_t(m_uPatchCount);
	if (piSplats)
		*piSplats = int32_t(m_uSplatCount);
	// Squaring weights heavily layered patches: two patches with 2 and 4 draws give (4 + 16) / 2 =
	// 10. The output pointers may be null.
	if (pfMean)
		*pfMean = m_uPatchCount ? float(m_uSplatSquares) / float(m_uPatchCount) : 0.0f;
	return m_vecDrawnTextures;
}

// Common gate for the draws: gives the block behind a proxy, or null when the proxy can't be
// drawn, its slot is empty or the block is not ready.
CTerrain* CTerrainPass::__GetProxyTerrain(const STerrainWindow& c_rkWindow, uint32_t uProxy) const
{
	if (uProxy >= m_vecProxies.size())
		return nullptr;
	const CTerrainPatchProxy& rkProxy = m_vecProxies[uProxy];
	if (!rkProxy.isDrawable())
		return nullptr;
	CTerrain* pkTerrain = c_rkWindow.GetSlot(rkProxy.GetTerrainNum());
	return pkTerrain && pkTerrain->IsReady() ? pkTerrain : nullptr;
}

void CTerrainPass::__AddDrawnTexture(uint32_t uTexture)
{
	if (std::find(m_vecDrawnTextures.begin(), m_vecDrawnTextures.end(), uTexture) == m_vecDrawnTextures.end())
		m_vecDrawnTextures.push_back(uTexture);
}

void CTerrainPass::RenderTerrain(const STerrainWindow& c_rkWindow)
{
	ProfileScope kScope("Map::Terrain");
	if (m_vecProxies.empty() || !m_pkRoot)
		return;
	SMatrix kView, kProjection;
	STATEMANAGER.GetTransform(D3DTS_VIEW, &kView);
	STATEMANAGER.GetTransform(D3DTS_PROJECTION, &kProjection);
	if (!MatrixInverse(&m_kInverseView, nullptr, kView))
		m_kInverseView = SMatrix::Identity();
	CFrustum kFrustum;
	kFrustum.BuildViewFrustum(Mul(kView, kProjection));
	// The translation row of the inverse view is the camera's position in the world; only x and y
	// go into the distances.
	const float fEyeX = m_kInverseView.m[3][0], fEyeY = m_kInverseView.m[3][1];

	m_vecRenderList.clear();
	CollectVisiblePatches(m_pkRoot, kFrustum.GetPlanes(), true, m_vecProxies.data(), fEyeX, fEyeY, &m_vecRenderList);
	// Ascending distance is required by ComputeTerrainLods and by the binary searches that split
	// the list into fog ranges.
	std::sort(m_vecRenderList.begin(), m_vecRenderList.end());
	ComputeTerrainLods(m_vecRenderList, m_iViewRadius, &m_vecLods);
	__RenderTerrainPatches(c_rkWindow);
}

void CTerrainPass::__RenderTerrainPatches(const STerrainWindow& c_rkWindow)
{
	CStateManager& sm = STATEMANAGER;
	CPassStates    kStates;
	const uint32_t dwFogEnable = sm.GetRenderState(D3DRS_FOGENABLE);
	for (uint32_t st = 0; st < 2; ++st)
	{
		// The patch vertices carry only position and normal. Coordinates are made from the
		// camera-space position, and the texture matrix must then undo the view, which is why each
		// one begins with the inverse view.
		sm.SetTextureStageState(st, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
		sm.SetTextureStageState(st, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
		sm.SetTerrainSamplerFilter(st);
	}
	sm.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
	// With reference 0 and a greater-than test, texels whose splat alpha is 0 are dropped before
	// blending.
	sm.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
	sm.SetRenderState(D3DRS_ALPHAREF, 0);
	sm.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
	sm.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
	sm.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
	// The far patches are filled with this factor, so they match the colour the fogged ones fade
	// to.
	sm.SetRenderState(D3DRS_TEXTUREFACTOR, m_dwFogColor);
	const SMatrix kIdentity;
	sm.SetTransform(D3DTS_WORLD, &kIdentity);
	sm.SetTransform(D3DTS_TEXTURE0, &kIdentity);
	sm.SetTransform(D3DTS_TEXTURE1, &kIdentity);

	m_uSplatCount = m_uPatchCount = m_uSplatSquares = 0;
	m_vecDrawnTextures.clear();

	// Near ends below fog near - 3200, far starts above fog far + 1600.
	const float fNearEnd = m_fFogNear - 3200.0f, fFarStart = m_fFogFar + 1600.0f;
	const size_t uCount = m_vecRenderList.size();
	// The index 0 in the search key places an entry exactly at the near limit in the middle range;
	// the largest index below does the same at the far limit.
	const size_t uNear  = size_t(std::lower_bound(m_vecRenderList.begin(), m_vecRenderList.end(), TTerrainRenderEntry(fNearEnd, 0)) -
	                             m_vecRenderList.begin());
	// The maximum keeps the ranges in order when fog distances are so close or reversed that the
	// far limit falls before the near one.
	const size_t uFar   = std::max(uNear, size_t(std::upper_bound(m_vecRenderList.begin(), m_vecRenderList.end(),
	                                                              TTerrainRenderEntry(fFarStart, 0xFFFFFFFFu)) - m_vecRenderList.begin()));

	// Draws a part of the sorted list, nearest first, and returns false once the layer limit is
	// reached. The remaining ranges are then skipped, so the patches lost are the most distant
	// ones.
	auto DrawRange = [&](size_t uBegin, size_t uEnd, bool bFar) {
		for (size_t i = uBegin; i < uEnd; ++i)
		{
			if (m_uSplatCount >= m_uSplatLimit)
				return false;
			uint32_t uPrim = 0;
			int32_t  iType = 0;
			SelectIndexBuffer(m_vecLods[i], &uPrim, &iType);
			const uint32_t uProxy = m_vecRenderList[i].second;
			if (bFar)
				__DrawFarPatch(c_rkWindow, uProxy, uPrim, iType);
			else
				__DrawTerrainPatch(c_rkWindow, uProxy, uPrim, iType);
			if (m_bWireFrame)
				__DrawPatchWireFrame(c_rkWindow, uProxy, uPrim, iType);
		}
		return m_uSplatCount < m_uSplatLimit;
	};

	sm.SetRenderState(D3DRS_FOGENABLE, 0);
	bool bGoOn = DrawRange(0, uNear, false);
	if (bGoOn)
	{
		// The fog setting is the one found on entry, read before the near range switched fog off.
		sm.SetRenderState(D3DRS_FOGENABLE, dwFogEnable);
		bGoOn = DrawRange(uNear, uFar, false);
	}
	if (bGoOn)
	{
		sm.SetRenderState(D3DRS_FOGENABLE, 0);
		sm.SetTexture(0, nullptr);
		sm.SetTexture(1, nullptr);
		SetStage(0, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TFACTOR, D3DTA_CURRENT);
		SetStage(1, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
		DrawRange(uFar, uCount, true);
	}
	// Sorted by texture index, so the reported list does not depend on the order in which patches
	// were drawn.
	std::sort(m_vecDrawnTextures.begin(), m_vecDrawnTextures.end());
}

// Draws one patch with the index buffer that SelectIndexBuffer bound; the primitive count and type
// must come from that same call. The vertex stream stays bound, and __DrawShadowPass draws from it
// without setting its own. A pass record sends the draw through the batched route.
void CTerrainPass::__DrawPatchGeometry(uint32_t uProxy, uint32_t uPrimCount, int32_t iPrimType, const STerrainPassRecord* c_pkPass)
{
	const CTerrainPatch* c_pkPatch = m_vecProxies[uProxy].GetTerrainPatchPtr();
	if (!c_pkPatch || !c_pkPatch->GetVertexBuffer())
		return;
	STATEMANAGER.SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
	c_pkPatch->GetVertexBuffer()->SetStream(TERRAIN_PATCH_VERTEX_STRIDE, 0);
	if (c_pkPass)
		STATEMANAGER.DrawTerrainPatch(iPrimType, 0, TERRAIN_PATCH_VERTEX_COUNT, 0, uPrimCount, *c_pkPass);
	else
		STATEMANAGER.DrawIndexedPrimitive(iPrimType, 0, TERRAIN_PATCH_VERTEX_COUNT, 0, uPrimCount);
	CGraphicBase::ms_dwFaceCount += uPrimCount;	// the scene's face count (app.GetFaceCount)
}

// Draws the layers of one patch, then its shadow unless the batched path already merged it. The
// shadow counts as a layer draw, so three layers and a shadow add 16 to the sum of squares.
void CTerrainPass::__DrawTerrainPatch(const STerrainWindow& c_rkWindow, uint32_t uProxy, uint32_t uPrimCount, int32_t iPrimType)
{
	CTerrain* pkTerrain = __GetProxyTerrain(c_rkWindow, uProxy);
	if (!pkTerrain)
		return;
	CStateManager& sm = STATEMANAGER;
	const int iPatch = m_vecProxies[uProxy].GetPatchNum();
	m_uPatchSplats   = 0;

	const SMatrix kCameraToBlock = CameraToBlock(m_kInverseView, pkTerrain);
	const SMatrix kAlpha         = Mul(kCameraToBlock, m_kSplatAlphaMatrix);
	sm.SetTransform(D3DTS_TEXTURE1, &kAlpha);
	// The scale is 1 / 640, one repeat per 640 world units, with y negated because map rows grow
	// as world y falls. The layer loop replaces this matrix with each layer's own.
	const SMatrix kBase = Mul(m_kInverseView, Scaling(0.0015625f, -0.0015625f, 0.0f));
	sm.SetTransform(D3DTS_TEXTURE0, &kBase);
	sm.SetRenderState(D3DRS_LIGHTING, 0);

	bool bShadowFolded = false;
	bool bBatched      = GetTerrainBatchLayerCount() != 0;
	if (bBatched)
		bShadowFolded = __DrawPatchBatched(pkTerrain, uProxy, kCameraToBlock, uPrimCount, iPrimType);
	else
	{
		const ITerrainTextureSet* c_pkSet = CTerrain::GetTextureSet();
		const uint32_t            uCount  = CTerrain::GetTextureCount();
		bool                      bFirst  = true;
		for (uint32_t i = 1; i < uCount && m_uSplatCount < m_uSplatLimit; ++i)
		{
			CGraphicImageTexture* pkSplat = pkTerrain->GetSplatTexture(i);
			// A layer with no tiles on this patch is skipped, which saves a full draw that would
			// add nothing.
			if (!pkSplat || pkTerrain->GetPatchTileCount(iPatch, int(i)) == 0)
				continue;
			const SMatrix* c_pkLayer = c_pkSet ? c_pkSet->GetLayerMatrix(i) : nullptr;
			const SMatrix  kLayer    = Mul(m_kInverseView, c_pkLayer ? *c_pkLayer : SMatrix::Identity());
			sm.SetTransform(D3DTS_TEXTURE0, &kLayer);
			sm.SetTexture(0, Bridge(c_pkSet ? c_pkSet->GetLayerTexture(i) : nullptr));
			sm.SetTexture(1, pkSplat->GetBridgeTexture());
			SetStage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
			// The first layer is opaque; the ones over it take their alpha from the splat.
			SetStage(1, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_CURRENT, bFirst ? D3DTOP_DISABLE : D3DTOP_SELECTARG1, D3DTA_TEXTURE,
			         D3DTA_CURRENT);
			__DrawPatchGeometry(uProxy, uPrimCount, iPrimType);
			bFirst = false;
			__AddDrawnTexture(i);
			++m_uSplatCount;
			++m_uPatchSplats;
		}
	}

	if (m_bDrawShadow && !bShadowFolded)
		__DrawShadowPass(pkTerrain, kCameraToBlock, uPrimCount, iPrimType);
	++m_uPatchCount;
	m_uSplatSquares += m_uPatchSplats * m_uPatchSplats;
}

// Darkens the ground already drawn by multiplying it with the shadow colour: ground 0.8 under
// shadow 0.5 ends at 0.4, and white leaves it unchanged. It must therefore come after the layers.
void CTerrainPass::__DrawShadowPass(CTerrain* pkTerrain, const SMatrix& c_rkCameraToBlock, uint32_t uPrimCount, int32_t iPrimType)
{
	CStateManager& sm = STATEMANAGER;
	sm.SetRenderState(D3DRS_LIGHTING, 1);
	// Fog blends toward white during this pass. White is neutral for the multiplication, so
	// shadows fade out with distance instead of tinting the ground with the fog colour.
	sm.SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF);
	sm.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
	sm.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR);
	const SMatrix kShadow = Mul(c_rkCameraToBlock, m_kStaticShadowMatrix);
	sm.SetTransform(D3DTS_TEXTURE0, &kShadow);
	sm.SetTexture(0, Bridge(pkTerrain->GetShadowTexture()));
	SetStage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
	CStateSaveGuard kClamp;
	if (m_bDrawChrShadow && m_pkChrShadowTexture)
	{
		// This matrix already leads from camera space to the light's projection, so it is used
		// without the block shift that the static shadow needs.
		sm.SetTransform(D3DTS_TEXTURE1, &m_kChrShadowMatrix);
		sm.SetTexture(1, m_pkChrShadowTexture);
		// Clamped: outside the light view the target's white border stands, not a repeat.
		kClamp.SaveSamplerStates(1, {{D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP}});
		SetStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_CURRENT);
	}
	else
	{
		sm.SetTexture(1, nullptr);
		SetStage(1, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
	}
	// The patch being drawn is the one whose buffer is bound.
	STATEMANAGER.DrawIndexedPrimitive(iPrimType, 0, TERRAIN_PATCH_VERTEX_COUNT, 0, uPrimCount);
	CGraphicBase::ms_dwFaceCount += uPrimCount;
	++m_uSplatCount;
	++m_uPatchSplats;
	// The next patch's layers expect the blending, fog colour, sampler and lighting of the normal
	// pass, because those are set once for the whole list and not per patch.
	kClamp.Restore();
	sm.SetTexture(1, nullptr);
	SetStage(1, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
	sm.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
	sm.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
	sm.SetRenderState(D3DRS_FOGCOLOR, m_dwFogColor);
	sm.SetRenderState(D3DRS_LIGHTING, 0);
}

// Gathers the patch's layers and draws them in groups through pass records. Returns true only when
// the shadow was merged into the draw, which tells the caller to leave out the separate shadow
// pass.
bool CTerrainPass::__DrawPatchBatched(CTerrain* pkTerrain, uint32_t uProxy, const SMatrix& c_rkCameraToBlock, uint32_t uPrimCount, int32_t iPrimType)
{
	CStateManager&            sm      = STATEMANAGER;
	const ITerrainTextureSet* c_pkSet = CTerrain::GetTextureSet();
	const uint32_t            uCount  = CTerrain::GetTextureCount();
	const int                 iPatch  = m_vecProxies[uProxy].GetPatchNum();
	std::vector<uint32_t>     vecLayers;
	for (uint32_t i = 1; i < uCount && m_uSplatCount < m_uSplatLimit; ++i)
	{
		if (!pkTerrain->GetSplatTexture(i) || pkTerrain->GetPatchTileCount(iPatch, int(i)) == 0)
			continue;
		vecLayers.push_back(i);
		__AddDrawnTexture(i);
		++m_uSplatCount;
		++m_uPatchSplats;
	}
	if (vecLayers.empty())
		return false;
	// At least 1, since this is the step of the loop below and a step of 0 would never end.
	const uint32_t uPerDraw = uint32_t(std::max(1, GetTerrainBatchLayerCount()));
	// The shadow is merged only if one draw holds all layers. In a split patch it would affect
	// just the layers of the group carrying it, so the separate pass darkens the finished result
	// instead.
	const bool     bFold    = m_bDrawShadow && vecLayers.size() <= uPerDraw;
	const SMatrix  kAlpha   = Mul(c_rkCameraToBlock, m_kSplatAlphaMatrix);
	const SMatrix  kShadow  = Mul(c_rkCameraToBlock, m_kStaticShadowMatrix);

	// Ten layers at four per draw make groups of 4, 4 and 2, and only the first is marked as the
	// first group.
	for (size_t uFirst = 0; uFirst < vecLayers.size(); uFirst += uPerDraw)
	{
		STerrainPassRecord kRecord;
		// Clearing the record leaves unused layer slots null and the shadow flags off, so only
		// what is present needs to be filled in.
		std::memset(&kRecord, 0, sizeof(kRecord));
		const size_t uEnd    = std::min(vecLayers.size(), uFirst + uPerDraw);
		kRecord.uLayerCount  = uint32_t(uEnd - uFirst);
		kRecord.byFirstGroup = uFirst == 0 ? 1 : 0;
		for (size_t k = uFirst; k < uEnd; ++k)
		{
			const uint32_t i      = vecLayers[k];
			const size_t   uSlot  = k - uFirst;
			kRecord.apTiles[uSlot]     = Bridge(c_pkSet ? c_pkSet->GetLayerTexture(i) : nullptr);
			kRecord.apAlphaMaps[uSlot] = pkTerrain->GetSplatTexture(i)->GetBridgeTexture();
			const SMatrix* c_pkLayer   = c_pkSet ? c_pkSet->GetLayerMatrix(i) : nullptr;
			const SMatrix  kLayer      = Mul(m_kInverseView, c_pkLayer ? *c_pkLayer : SMatrix::Identity());
			std::memcpy(kRecord.aafLayerMatrices[uSlot], kLayer.m, sizeof(kLayer.m));
		}
		// The base matrix field carries the transform into the splat alpha maps, not the 1 / 640
		// scaling that was set for the first texture stage.
		std::memcpy(kRecord.afBaseMatrix, kAlpha.m, sizeof(kAlpha.m));
		if (bFold)
		{
			kRecord.byShadow = 1;
			kRecord.pShadow  = Bridge(pkTerrain->GetShadowTexture());
			std::memcpy(kRecord.afShadowMatrix, kShadow.m, sizeof(kShadow.m));
			if (m_bDrawChrShadow && m_pkChrShadowTexture)
			{
				kRecord.byCharacterShadow = 1;
				kRecord.pCharacterShadow  = m_pkChrShadowTexture;
				std::memcpy(kRecord.afCharacterShadowMatrix, m_kChrShadowMatrix.m, sizeof(m_kChrShadowMatrix.m));
			}
		}
		sm.SetTexture(0, kRecord.apTiles[0]);
		sm.SetTexture(1, kRecord.apAlphaMaps[0]);
		// The group's colour is added in full and its alpha tells how much of the ground beneath
		// remains: alpha 1 keeps everything below, alpha 0 covers it. The usual blending is put
		// back after the draw.
		sm.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
		sm.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCALPHA);
		__DrawPatchGeometry(uProxy, uPrimCount, iPrimType, &kRecord);
		sm.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
		sm.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
	}
	if (!bFold)
		return false;
	// A merged shadow is counted like a separate one, so both routes report the same numbers.
	++m_uSplatCount;
	++m_uPatchSplats;
	return true;
}

// Uses the flat-colour stages set up once before the far range. These draws do not count as
// patches or layers, so they don't use up the layer limit.
void CTerrainPass::__DrawFarPatch(const STerrainWindow& c_rkWindow, uint32_t uProxy, uint32_t uPrimCount, int32_t iPrimType)
{
	if (!__GetProxyTerrain(c_rkWindow, uProxy))
		return;
	__DrawPatchGeometry(uProxy, uPrimCount, iPrimType);
}

// Draws the patch's triangle edges in the texture factor's colour over the patch just drawn. It
// runs between patches of the same range, so it puts back each state it changes itself;
// CPassStates acts only at the end of the whole pass.
void CTerrainPass::__DrawPatchWireFrame(const STerrainWindow& c_rkWindow, uint32_t uProxy, uint32_t uPrimCount, int32_t iPrimType)
{
	if (!__GetProxyTerrain(c_rkWindow, uProxy))
		return;
	CStateManager& sm       = STATEMANAGER;
	const uint32_t dwFill   = sm.GetRenderState(D3DRS_FILLMODE);
	const uint32_t dwFog    = sm.GetRenderState(D3DRS_FOGENABLE);
	SBgfxTexture*  apkTex[2] = {sm.GetTexture(0), sm.GetTexture(1)};
	uint32_t       adwOps[2][6];
	for (uint32_t st = 0; st < 2; ++st)
		for (int k = 0; k < 6; ++k)
			sm.GetTextureStageState(st, c_adwStageStates[k], &adwOps[st][k]);
	sm.SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
	sm.SetRenderState(D3DRS_FOGENABLE, 0);
	sm.SetTexture(0, nullptr);
	sm.SetTexture(1, nullptr);
	SetStage(0, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT);
	SetStage(1, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
	// The outline of the level's triangles as lines; the triangle indices come back after it.
	CGraphicIndexBuffer* pkLines = m_apkLineIndexBuffer[m_iCurrentLod];
	const CTerrainPatch* c_pkPatch = m_vecProxies[uProxy].GetTerrainPatchPtr();
	if (pkLines && pkLines->GetDeviceBuffer() && c_pkPatch && c_pkPatch->GetVertexBuffer())
	{
		pkLines->SetIndices(0);
		sm.SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
		c_pkPatch->GetVertexBuffer()->SetStream(TERRAIN_PATCH_VERTEX_STRIDE, 0);
		sm.DrawIndexedPrimitive(D3DPT_LINELIST, 0, TERRAIN_PATCH_VERTEX_COUNT, 0, m_auLineCount[m_iCurrentLod]);
		if (m_apkIndexBuffer[m_iCurrentLod] && m_apkIndexBuffer[m_iCurrentLod]->GetDeviceBuffer())
			m_apkIndexBuffer[m_iCurrentLod]->SetIndices(0);
	}
	(void)uPrimCount;
	(void)iPrimType;
	sm.SetRenderState(D3DRS_FILLMODE, dwFill);
	sm.SetRenderState(D3DRS_FOGENABLE, dwFog);
	sm.SetTexture(0, apkTex[0]);
	sm.SetTexture(1, apkTex[1]);
	for (uint32_t st = 0; st < 2; ++st)
		SetStage(st, adwOps[st][0], adwOps[st][1], adwOps[st][2], adwOps[st][3], adwOps[st][4], adwOps[st][5]);
}

// Sets only the vertex format and the stream; blending, textures and transforms are the caller's.
// The water vertices are an unindexed triangle list, so the bound index buffer plays no part.
// Patches without water are skipped.
void CTerrainPass::DrawPatchWater(uint32_t uProxy)
{
	if (uProxy >= m_vecProxies.size())
		return;
	const CTerrainPatchProxy& rkProxy  = m_vecProxies[uProxy];
	const CTerrainPatch*      c_pkPatch = rkProxy.GetTerrainPatchPtr();
	if (!rkProxy.isUsed() || !c_pkPatch || !c_pkPatch->IsWaterExist() || !c_pkPatch->GetWaterVertexBuffer())
		return;
	STATEMANAGER.SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
	c_pkPatch->GetWaterVertexBuffer()->SetStream(TERRAIN_WATER_VERTEX_STRIDE, 0);
	STATEMANAGER.DrawPrimitive(D3DPT_TRIANGLELIST, 0, c_pkPatch->GetWaterFaceCount());
	m_uWaterFaces += c_pkPatch->GetWaterFaceCount();
}

// ---- the guild-area overlay ----

void CTerrainPass::RenderMarkedArea(const STerrainWindow& c_rkWindow, uint32_t dwNowMSec)
{
	if (m_vecProxies.empty() || !m_pkRoot)
		return;
	CStateManager& sm = STATEMANAGER;
	CPassStates    kStates;
	SMatrix        kView, kProjection;
	sm.GetTransform(D3DTS_VIEW, &kView);
	sm.GetTransform(D3DTS_PROJECTION, &kProjection);
	if (!MatrixInverse(&m_kInverseView, nullptr, kView))
		m_kInverseView = SMatrix::Identity();
	// One unit above the ground: the overlay's program need not give the terrain's depths bit for bit.
	const SMatrix kLift = Translation(0.0f, 0.0f, 20.0f);
	sm.SetTransform(D3DTS_WORLD, &kLift);
	uint32_t uPrim = 0;
	int32_t  iType = 0;
	SelectIndexBuffer(0, &uPrim, &iType);

	const float   T      = 1.0f / 3200.0f;
	// The factor 32 / 3200 is 0.01, which makes one repeat per 100 world units.
	const SMatrix kStage = Mul(m_kInverseView, Scaling(32.0f * T, -32.0f * T, 0.0f));
	sm.SetTransform(D3DTS_TEXTURE0, &kStage);
	sm.SetTransform(D3DTS_TEXTURE1, &kStage);
	sm.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
	sm.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
	sm.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

	if (!m_bMarkedStarted)
	{
		m_bMarkedStarted = true;
		m_dwMarkedStart  = dwNowMSec;
	}
	// The opacity runs through a 3000 millisecond cycle counted from the first call. It starts at
	// 0.35, falls to 0.1 at 1500 and climbs back; at 750 it is 0.25 * 0.5 + 0.1 = 0.225, an alpha
	// byte of 57.
	const float    fPhase = float((dwNowMSec - m_dwMarkedStart) % 3000) / 3000.0f;
	const float    fAlpha = std::fabs(fPhase - 0.5f) * 0.5f + 0.1f;
	const uint32_t dwFactor = uint32_t(fAlpha * 255.0f) << 24 | 0xFFFFFF;
	sm.SetRenderState(D3DRS_TEXTUREFACTOR, dwFactor);
	// Stage 0 passes on the factor's white and its alpha. Stage 1 keeps that colour and multiplies
	// the alpha by the mask, so unmarked texels come out fully transparent.
	SetStage(0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR);
	SetStage(1, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
	for (uint32_t st = 0; st < 2; ++st)
	{
		sm.SetTextureStageState(st, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
		sm.SetTextureStageState(st, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
	}
	// Point sampling keeps the borders of the mask sharp, and clamping stops the opposite edge of
	// the mask from showing at the block's border.
	sm.SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_POINT);
	sm.SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
	sm.SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
	sm.SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
	sm.SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
	sm.SetTexture(0, Bridge(m_c_pkWhite));

	CFrustum kFrustum;
	kFrustum.BuildViewFrustum(Mul(kView, kProjection));
	std::vector<TTerrainRenderEntry> vecVisible;
	CollectVisiblePatches(m_pkRoot, kFrustum.GetPlanes(), true, m_vecProxies.data(), m_kInverseView.m[3][0], m_kInverseView.m[3][1], &vecVisible);
	for (const TTerrainRenderEntry& e : vecVisible)
	{
		CTerrain* pkTerrain = __GetProxyTerrain(c_rkWindow, e.second);
		if (!pkTerrain || !pkTerrain->IsMarked() || !pkTerrain->GetMarkedAreaTexture())
			continue;
		// The mask is laid over the block with the same matrix as the static shadow map, so a
		// change to that matrix moves the overlay as well.
		const SMatrix kBlock = Mul(CameraToBlock(m_kInverseView, pkTerrain), m_kStaticShadowMatrix);
		sm.SetTransform(D3DTS_TEXTURE1, &kBlock);
		sm.SetTexture(1, pkTerrain->GetMarkedAreaTexture()->GetBridgeTexture());
		__DrawPatchGeometry(e.second, uPrim, iType);
	}
}
