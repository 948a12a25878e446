/*
 * Builds the triangle and wireframe index patterns shared by the patches, and manages each patch's
 * vertex storage and buffers. BuildTerrainLodIndices lays out a level through the Emit helpers,
 * BuildTerrainLodLineIndices derives the outline from that result, and LodPatterns keeps both for
 * the getters. A patch build runs EditVertices, then the caller's fill, then BuildVertexBuffer;
 * Clear or another EditVertices starts the next one. The ground vertex bytes have one home at a
 * time: the patch's vector before the buffer is made, the device buffer afterwards. Water vertices
 * stay in their own list even when a buffer exists.
 */
#include "world/TerrainPatch.h"

#include "graphics/GraphicVertexBuffer.h"
#include "graphics/StateManager.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
	enum { D3DPOOL_MANAGED = 1 };

	// A triangle as three (row, column) offsets inside its group.
	struct STri { uint8_t r0, c0, r1, c1, r2, c2; };

	// The 2 x 2-cell groups, by place (bit 0 top, 1 bottom, 2 left, 3 right).
	const STri c_akInterior[]    = {{0, 0, 2, 0, 0, 2}, {2, 0, 2, 2, 0, 2}};
	// Border groups are fans around the centre vertex (1, 1). A side on the patch edge is split at
	// its midpoint, so no edge vertex is skipped, while inner sides stay whole to match the
	// neighbouring group. One split side gives five triangles, a corner with two gives six. Every
	// table winds the same way as c_akInterior; a triangle listed in the other order would face
	// away from the rest.
	const STri c_akTop[]         = {{0, 0, 2, 0, 1, 1}, {2, 0, 2, 2, 1, 1}, {2, 2, 0, 2, 1, 1}, {0, 2, 0, 1, 1, 1}, {0, 1, 0, 0, 1, 1}};
	const STri c_akBottom[]      = {{0, 0, 2, 0, 1, 1}, {2, 0, 2, 1, 1, 1}, {2, 1, 2, 2, 1, 1}, {2, 2, 0, 2, 1, 1}, {0, 2, 0, 0, 1, 1}};
	const STri c_akLeft[]        = {{0, 0, 1, 0, 1, 1}, {1, 0, 2, 0, 1, 1}, {2, 0, 2, 2, 1, 1}, {2, 2, 0, 2, 1, 1}, {0, 2, 0, 0, 1, 1}};
	const STri c_akRight[]       = {{0, 0, 2, 0, 1, 1}, {2, 0, 2, 2, 1, 1}, {2, 2, 1, 2, 1, 1}, {1, 2, 0, 2, 1, 1}, {0, 2, 0, 0, 1, 1}};
	const STri c_akTopLeft[]     = {{0, 0, 1, 0, 1, 1}, {1, 0, 2, 0, 1, 1}, {1, 1, 2, 0, 2, 2}, {1, 1, 2, 2, 0, 2}, {1, 1, 0, 2, 0, 1}, {1, 1, 0, 1, 0, 0}};
	const STri c_akTopRight[]    = {{0, 0, 2, 0, 1, 1}, {2, 0, 2, 2, 1, 1}, {2, 2, 1, 2, 1, 1}, {1, 2, 0, 2, 1, 1}, {0, 2, 0, 1, 1, 1}, {0, 1, 0, 0, 1, 1}};
	const STri c_akBottomLeft[]  = {{0, 0, 1, 0, 1, 1}, {1, 0, 2, 0, 1, 1}, {1, 1, 2, 0, 2, 1}, {1, 1, 2, 1, 2, 2}, {2, 2, 0, 2, 1, 1}, {0, 2, 0, 0, 1, 1}};
	const STri c_akBottomRight[] = {{0, 0, 2, 0, 1, 1}, {2, 0, 2, 1, 1, 1}, {2, 1, 2, 2, 1, 1}, {2, 2, 1, 2, 1, 1}, {1, 2, 0, 2, 1, 1}, {0, 2, 0, 0, 1, 1}};

	// The coarse parts of the 4 x 4-cell groups.
	const STri c_akInterior4[]   = {{0, 0, 4, 0, 0, 4}, {4, 0, 4, 4, 0, 4}};
	// Fills the half of an edge group that its two 2 x 2 groups leave open. The triangles meet at
	// (2, 2), where those groups touch, and the side towards the interior is one span of four
	// cells, as in c_akInterior4.
	const STri c_akTop4[]        = {{2, 0, 4, 0, 2, 2}, {4, 0, 4, 4, 2, 2}, {4, 4, 2, 4, 2, 2}};
	const STri c_akBottom4[]     = {{2, 0, 2, 2, 0, 0}, {0, 0, 2, 2, 0, 4}, {0, 4, 2, 2, 2, 4}};
	const STri c_akLeft4[]       = {{0, 2, 2, 2, 0, 4}, {0, 4, 2, 2, 4, 4}, {4, 4, 2, 2, 4, 2}};
	const STri c_akRight4[]      = {{0, 2, 0, 0, 2, 2}, {0, 0, 4, 0, 2, 2}, {2, 2, 4, 0, 4, 2}};

	// One bit per side, so a corner is the OR of two sides and 0 means an interior group.
	enum { PLACE_TOP = 1, PLACE_BOTTOM = 2, PLACE_LEFT = 4, PLACE_RIGHT = 8 };

	template <size_t N>
	void Emit(const STri (&c_rakTris)[N], int iRow, int iCol, std::vector<uint16_t>* pvec)
	{
		// Turns group offsets into row-major vertex numbers. With iRow 2 and iCol 4, the offset
		// (2, 0) becomes (2 + 2) x 17 + 4 = 72. The largest possible result is 16 x 17 + 16 = 288,
		// the patch's last vertex.
		for (const STri& t : c_rakTris)
		{
			pvec->push_back(uint16_t((iRow + t.r0) * TERRAIN_PATCH_VERTEX_SIDE + iCol + t.c0));
			pvec->push_back(uint16_t((iRow + t.r1) * TERRAIN_PATCH_VERTEX_SIDE + iCol + t.c1));
			pvec->push_back(uint16_t((iRow + t.r2) * TERRAIN_PATCH_VERTEX_SIDE + iCol + t.c2));
		}
	}

	void EmitGroup2(int iPlace, int iRow, int iCol, std::vector<uint16_t>* pvec)
	{
		switch (iPlace)
		{
			case 0:                        Emit(c_akInterior, iRow, iCol, pvec); break;
			case PLACE_TOP:                Emit(c_akTop, iRow, iCol, pvec); break;
			case PLACE_BOTTOM:             Emit(c_akBottom, iRow, iCol, pvec); break;
			case PLACE_LEFT:               Emit(c_akLeft, iRow, iCol, pvec); break;
			case PLACE_RIGHT:              Emit(c_akRight, iRow, iCol, pvec); break;
			case PLACE_TOP | PLACE_LEFT:   Emit(c_akTopLeft, iRow, iCol, pvec); break;
			case PLACE_TOP | PLACE_RIGHT:  Emit(c_akTopRight, iRow, iCol, pvec); break;
			case PLACE_BOTTOM | PLACE_LEFT: Emit(c_akBottomLeft, iRow, iCol, pvec); break;
			// Bottom right lands here; opposite sides never combine, because a group is far
			// smaller than the patch.
			default:                       Emit(c_akBottomRight, iRow, iCol, pvec); break;
		}
	}

	void EmitGroup4(int iPlace, int r, int c, std::vector<uint16_t>* pvec)
	{
		switch (iPlace)
		{
			case 0: Emit(c_akInterior4, r, c, pvec); break;
			// A corner is built wholly from four 2 x 2 groups. Its inner sides are therefore split
			// at the middle, which matches the split sides of the edge groups next to it.
			case PLACE_TOP | PLACE_LEFT:
				EmitGroup2(PLACE_TOP | PLACE_LEFT, r, c, pvec);
				EmitGroup2(PLACE_TOP, r, c + 2, pvec);
				EmitGroup2(PLACE_LEFT, r + 2, c, pvec);
				EmitGroup2(0, r + 2, c + 2, pvec);
				break;
			case PLACE_TOP | PLACE_RIGHT:
				EmitGroup2(PLACE_TOP, r, c, pvec);
				EmitGroup2(PLACE_TOP | PLACE_RIGHT, r, c + 2, pvec);
				EmitGroup2(0, r + 2, c, pvec);
				EmitGroup2(PLACE_RIGHT, r + 2, c + 2, pvec);
				break;
			case PLACE_BOTTOM | PLACE_LEFT:
				EmitGroup2(PLACE_LEFT, r, c, pvec);
				EmitGroup2(0, r, c + 2, pvec);
				EmitGroup2(PLACE_BOTTOM | PLACE_LEFT, r + 2, c, pvec);
				EmitGroup2(PLACE_BOTTOM, r + 2, c + 2, pvec);
				break;
			case PLACE_BOTTOM | PLACE_RIGHT:
				EmitGroup2(0, r, c, pvec);
				EmitGroup2(PLACE_RIGHT, r, c + 2, pvec);
				EmitGroup2(PLACE_BOTTOM, r + 2, c, pvec);
				EmitGroup2(PLACE_BOTTOM | PLACE_RIGHT, r + 2, c + 2, pvec);
				break;
			case PLACE_TOP:
				EmitGroup2(PLACE_TOP, r, c, pvec);
				EmitGroup2(PLACE_TOP, r, c + 2, pvec);
				Emit(c_akTop4, r, c, pvec);
				break;
			case PLACE_BOTTOM:
				Emit(c_akBottom4, r, c, pvec);
				EmitGroup2(PLACE_BOTTOM, r + 2, c, pvec);
				EmitGroup2(PLACE_BOTTOM, r + 2, c + 2, pvec);
				break;
			case PLACE_LEFT:
				EmitGroup2(PLACE_LEFT, r, c, pvec);
				EmitGroup2(PLACE_LEFT, r + 2, c, pvec);
				Emit(c_akLeft4, r, c, pvec);
				break;
			// The right edge alone; all the other places have a case above.
			default:
				EmitGroup2(PLACE_RIGHT, r, c + 2, pvec);
				EmitGroup2(PLACE_RIGHT, r + 2, c + 2, pvec);
				Emit(c_akRight4, r, c, pvec);
				break;
		}
	}
}

bool IsTerrainLodStrip(int iLod) { return iLod == 0; }

// Replaces the content of pvecOut. Level 0 gives the strip, 1 the two-cell groups, and any other
// value the four-cell groups; the range is clamped only in the getters.
void BuildTerrainLodIndices(int iLod, std::vector<uint16_t>* pvecOut)
{
	pvecOut->clear();
	const int S = TERRAIN_PATCH_VERTEX_SIDE;
	if (iLod == 0)
	{
		// Rows alternate direction; a doubled index joins each row to the next.
		for (int i = 0; i < TERRAIN_PATCH_SIZE; ++i)
		{
			// First vertex of the row. v + 16 is the row's right end, v + 17 the left end of the
			// row below and v + 33 its right end.
			const int v = i * S;
			if (i % 2 == 0)
			{
				pvecOut->push_back(uint16_t(v));
				pvecOut->push_back(uint16_t(v + S));
				for (int c = 1; c <= 16; ++c)
				{
					pvecOut->push_back(uint16_t(v + c));
					pvecOut->push_back(uint16_t(v + c + S));
				}
			}
			else
			{
				// An odd row runs right to left and starts with the lower vertex, which keeps the
				// winding of the even rows.
				pvecOut->push_back(uint16_t(v + 33));
				pvecOut->push_back(uint16_t(v + 16));
				for (int c = 15; c >= 0; --c)
				{
					pvecOut->push_back(uint16_t(v + S + c));
					pvecOut->push_back(uint16_t(v + c));
				}
			}
			if (i < TERRAIN_PATCH_SIZE - 1)
			{
				// The vertex shared with the next row, repeated so that the triangles between rows
				// have no area. Row 0 ends 16, 33, then 33, 33, and row 1 goes on with 50, 33, 49.
				// Each row with its join takes 34 + 2 = 36 entries; the even number keeps the
				// strip's alternating winding in step.
				const uint16_t wJoin = uint16_t(i % 2 == 0 ? v + 33 : v + 17);
				pvecOut->push_back(wJoin);
				pvecOut->push_back(wJoin);
			}
		}
		return;
	}
	const int iStep = iLod == 1 ? 2 : 4;
	const int iLast = TERRAIN_PATCH_SIZE - iStep;
	for (int r = 0; r <= iLast; r += iStep)
		for (int c = 0; c <= iLast; c += iStep)
		{
			// The first and last groups touch the patch edge. At level 1 iLast is 14, so r = 0 and
			// c = 14 give top and right, 1 | 8 = 9.
			const int iPlace = (r == 0 ? PLACE_TOP : 0) | (r == iLast ? PLACE_BOTTOM : 0) | (c == 0 ? PLACE_LEFT : 0) |
			                   (c == iLast ? PLACE_RIGHT : 0);
			if (iLod == 1)
				EmitGroup2(iPlace, r, c, pvecOut);
			else
				EmitGroup4(iPlace, r, c, pvecOut);
		}
}

// Works from the finished triangles, so the outline follows any change to the patterns. Level 0
// yields 272 horizontal, 272 vertical and 256 diagonal edges: 800 lines, 1600 entries.
void BuildTerrainLodLineIndices(int iLod, std::vector<uint16_t>* pvecOut)
{
	std::vector<uint16_t> vecTris;
	BuildTerrainLodIndices(iLod, &vecTris);
	std::vector<std::pair<uint16_t, uint16_t>> vecEdges;
	auto Add = [&](uint16_t a, uint16_t b) {
		if (a == b)
			return;
		// Smaller index first, so an edge reached from two triangles in opposite directions
		// becomes the same pair.
		vecEdges.emplace_back(std::min(a, b), std::max(a, b));
	};
	auto Triangle = [&](uint16_t a, uint16_t b, uint16_t c) {
		if (a == b || b == c || a == c)
			return;	// the strip's joins
		Add(a, b);
		Add(b, c);
		Add(c, a);
	};
	if (IsTerrainLodStrip(iLod))
		for (size_t i = 2; i < vecTris.size(); ++i)
			Triangle(vecTris[i - 2], vecTris[i - 1], vecTris[i]);
	else
		for (size_t i = 0; i + 2 < vecTris.size(); i += 3)
			Triangle(vecTris[i], vecTris[i + 1], vecTris[i + 2]);
	// unique drops only adjacent duplicates, hence the sort before it.
	std::sort(vecEdges.begin(), vecEdges.end());
	vecEdges.erase(std::unique(vecEdges.begin(), vecEdges.end()), vecEdges.end());
	pvecOut->clear();
	for (const auto& e : vecEdges)
	{
		pvecOut->push_back(e.first);
		pvecOut->push_back(e.second);
	}
}

namespace
{
	struct SLodPatterns
	{
		std::vector<uint16_t> avecTriangles[TERRAIN_LOD_COUNT];
		std::vector<uint16_t> avecLines[TERRAIN_LOD_COUNT];
	};

	const SLodPatterns& LodPatterns()
	{
		// A function-local static is built on the first call, and the language guarantees one
		// initialisation even with several threads. The references handed out by the getters stay
		// valid until the process exits.
		static const SLodPatterns s_kPatterns = [] {
			SLodPatterns k;
			for (int iLod = 0; iLod < TERRAIN_LOD_COUNT; ++iLod)
			{
				BuildTerrainLodIndices(iLod, &k.avecTriangles[iLod]);
				BuildTerrainLodLineIndices(iLod, &k.avecLines[iLod]);
			}
			return k;
		}();
		return s_kPatterns;
	}
}

// Out-of-range levels take the nearest one: -1 reads level 0, 5 reads level 2.
const std::vector<uint16_t>& GetTerrainLodIndices(int iLod) { return LodPatterns().avecTriangles[std::clamp(iLod, 0, TERRAIN_LOD_COUNT - 1)]; }
const std::vector<uint16_t>& GetTerrainLodLineIndices(int iLod) { return LodPatterns().avecLines[std::clamp(iLod, 0, TERRAIN_LOD_COUNT - 1)]; }

// ---------------------------------------------------------------------------------------------

CTerrainPatch::CTerrainPatch() = default;

CTerrainPatch::~CTerrainPatch()
{
	Clear();
}

// Can be called repeatedly: with no buffers left it only resets the values. Pointers and spans
// taken from the patch earlier must not be used afterwards.
void CTerrainPatch::Clear()
{
	if (m_pkVertexBuffer)
	{
		// The buffer's bytes are the patch's vertex storage: they come back for the next build
		// (a new one is made only when another reference keeps the buffer).
		m_pkVertexBuffer->DestroyDeviceBuffer(&m_vecVertexBytes);
		delete m_pkVertexBuffer;
		m_pkVertexBuffer = nullptr;
	}
	delete m_pkWaterVertexBuffer;
	m_pkWaterVertexBuffer = nullptr;
	m_bHasVertices = false;	// the storage stays for the next build
	m_vecWaterVertices.clear();
	m_fMinX = m_fMaxX = m_fMinY = m_fMaxY = m_fMinZ = m_fMaxZ = 0.0f;
	m_bWaterExist     = false;
	m_uWaterFaceCount = 0;
	m_byType          = PATCH_TYPE_PLAIN;
	m_bNeedUpdate     = true;
}

void CTerrainPatch::SetBounds(float fMinX, float fMaxX, float fMinY, float fMaxY, float fMinZ, float fMaxZ)
{
	m_fMinX = fMinX;
	m_fMaxX = fMaxX;
	m_fMinY = fMinY;
	m_fMaxY = fMaxY;
	m_fMinZ = fMinZ;
	m_fMaxZ = fMaxZ;
}

namespace
{
	// 289 x 24 = 6936 bytes, the size that marks the storage as complete.
	enum { PATCH_VERTEX_BYTES = TERRAIN_PATCH_VERTEX_COUNT * TERRAIN_PATCH_VERTEX_STRIDE };
	static_assert(sizeof(SPatchVertex) == TERRAIN_PATCH_VERTEX_STRIDE, "the vertices are the buffer's bytes");
}

// The flag is set when the storage is handed out, before the caller writes, so GetVertices shows
// old bytes until all 289 vertices are filled.
SPatchVertex* CTerrainPatch::EditVertices()
{
	if (m_pkVertexBuffer)	// a new build without Clear: the old buffer goes, its bytes come back
	{
		m_pkVertexBuffer->DestroyDeviceBuffer(&m_vecVertexBytes);
		delete m_pkVertexBuffer;
		m_pkVertexBuffer = nullptr;
	}
	if (m_vecVertexBytes.size() != PATCH_VERTEX_BYTES)
		m_vecVertexBytes.resize(PATCH_VERTEX_BYTES);	// once for the patch's life
	m_bHasVertices = true;
	return reinterpret_cast<SPatchVertex*>(m_vecVertexBytes.data());
}

std::span<const SPatchVertex> CTerrainPatch::GetVertices() const
{
	if (!m_bHasVertices)
		return {};
	const uint8_t* c_pbyBytes = m_vecVertexBytes.data();
	if (m_pkVertexBuffer)
	{
		// Once the buffer is built, the vertices are read from its CPU mirror; without a device
		// buffer or a mirror the result is an empty span.
		const SBgfxBuffer* c_pkBuffer = m_pkVertexBuffer->GetDeviceBuffer();
		c_pbyBytes = c_pkBuffer ? GetDeviceBufferMirror(c_pkBuffer) : nullptr;
	}
	if (!c_pbyBytes)
		return {};
	return {reinterpret_cast<const SPatchVertex*>(c_pbyBytes), size_t(TERRAIN_PATCH_VERTEX_COUNT)};
}

std::vector<SWaterVertex>& CTerrainPatch::EditWaterVertices()
{
	m_vecWaterVertices.clear();
	return m_vecWaterVertices;
}

bool CTerrainPatch::BuildVertexBuffer()
{
	// A repeated call after success returns true and creates nothing; without vertices it returns
	// false.
	if (!m_bHasVertices || m_pkVertexBuffer || m_vecVertexBytes.size() != PATCH_VERTEX_BYTES)
		return m_bHasVertices && m_pkVertexBuffer;	// built already, or nothing to build from
	m_pkVertexBuffer = new CGraphicVertexBuffer;
	// Position and normal, 12 + 12 bytes, give the 24-byte stride. The vector is passed by pointer
	// so that its bytes can be taken over.
	if (!m_pkVertexBuffer->CreateFilled(&m_vecVertexBytes, D3DFVF_XYZ | D3DFVF_NORMAL, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED))
	{
		delete m_pkVertexBuffer;	// the bytes were not taken
		m_pkVertexBuffer = nullptr;
		return false;
	}
	return true;
}

bool CTerrainPatch::BuildWaterVertexBuffer(const SWaterVertex* c_pkVertices, uint32_t uCount)
{
	// The source must not lie inside m_vecWaterVertices, since assign overwrites that list.
	m_vecWaterVertices.assign(c_pkVertices, c_pkVertices + uCount);
	return BuildWaterVertexBuffer();
}

bool CTerrainPatch::BuildWaterVertexBuffer()
{
	const SWaterVertex* c_pkVertices = m_vecWaterVertices.data();
	const uint32_t      uCount       = uint32_t(m_vecWaterVertices.size());
	// Fewer than three vertices count as no water. The division drops a remainder: 7 vertices give
	// 2 faces.
	m_bWaterExist     = uCount >= 3;
	m_uWaterFaceCount = uCount / 3;
	delete m_pkWaterVertexBuffer;
	m_pkWaterVertexBuffer = nullptr;
	// False here means a dry patch, while false further down means the buffer failed. IsWaterExist
	// tells the two apart, and after a failure the water buffer pointer is null.
	if (!m_bWaterExist)
		return false;
	m_pkWaterVertexBuffer = new CGraphicVertexBuffer;
	if (!m_pkWaterVertexBuffer->CreateFilled(uCount, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DUSAGE_WRITEONLY, D3DPOOL_MANAGED, c_pkVertices))
	{
		delete m_pkWaterVertexBuffer;
		m_pkWaterVertexBuffer = nullptr;
		return false;
	}
	return true;
}

// The centre position keeps its old value. isDrawable turns false through the flag, the slot 255
// and the null patch; patch number 0 alone would pass its test.
void CTerrainPatchProxy::Clear()
{
	m_bUsed        = false;
	m_sPatchNum    = 0;
	m_byTerrainNum = 255;
	m_pkPatch      = nullptr;
}
