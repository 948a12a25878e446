#pragma once
// The base of everything a ray can hit: the line-triangle and line-box tests.
#include "graphics/GraphicMath.h"

#include <cstdint>

class CGraphicCollisionObject
{
public:
	CGraphicCollisionObject() = default;
	virtual ~CGraphicCollisionObject() = default;

	// Two-sided test of the whole line through the origin (t may be negative): x and y of the hit
	// and the line parameter t. A line in the triangle's plane (|det| < 0.0001) misses.
	static bool IntersectTriangle(const SVector3& c_rkOrigin, const SVector3& c_rkDir, const SVector3& A,
	                              const SVector3& B, const SVector3& C, float* pfX, float* pfY, float* pfT);

	// The twelve triangles of the box (min, max) placed by the matrix; true at the first hit.
	static bool IntersectBox(const SMatrix& c_rkMatrix, float fMinX, float fMinY, float fMinZ, float fMaxX,
	                         float fMaxY, float fMaxZ, const SVector3& c_rkOrigin, const SVector3& c_rkDir,
	                         float* pfX, float* pfY, float* pfT);

	// The triangles (16-bit index triples) of a mesh transformed by the matrix; more than 1024
	// vertices (or an index beyond the vertex count) is refused with an error line.
	static bool TransformCollisionMesh(const SMatrix& c_rkMatrix, const void* c_pvVertices, uint32_t dwStride,
	                                   uint32_t dwVertexCount, const uint16_t* c_pwIndices, uint32_t dwIndexCount,
	                                   const SVector3& c_rkOrigin, const SVector3& c_rkDir,
	                                   float* pfX, float* pfY, float* pfT);

	enum { MAX_COLLISION_MESH_VERTICES = 1024 };
};
