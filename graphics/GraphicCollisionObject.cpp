/*
 * Tests a line against triangles, with boxes and indexed meshes reduced to that one test. A box
 * becomes eight corners and a fixed index list and goes through the mesh path, which moves every
 * vertex by the matrix and then tries the triangles in index order. The search stops at the first
 * triangle hit, which need not be the nearest. No state is kept between calls, and the outputs are
 * written only on a hit.
 */
#include "graphics/GraphicCollisionObject.h"

#include "base/Debug.h"

#include <cstring>

bool CGraphicCollisionObject::IntersectTriangle(const SVector3& o, const SVector3& d, const SVector3& A,
                                                const SVector3& B, const SVector3& C, float* pfX, float* pfY, float* pfT)
{
	// The Möller-Trumbore method. With A (0,0,0), B (1,0,0), C (0,1,0), origin (0.25,0.25,1) and
	// direction (0,0,-1), fDet is 1, u and v are 0.25 and t is 1.
	SVector3 e1 = B - A, e2 = C - A;
	SVector3 p  = Vec3Cross(d, e2);
	float fDet  = Vec3Dot(e1, p);
	SVector3 s;
	if (fDet > 0.0f)
		s = o - A;
	else
	{
		// Flipping s and fDet together lets the same range checks serve both faces.
		s    = A - o;
		fDet = -fDet;
	}
	if (fDet < 0.0001f)
		return false;
	// u and v are still scaled by fDet, so they are compared with it and the division waits until
	// a hit is certain.
	float u = Vec3Dot(s, p);
	if (u < 0.0f || u > fDet)
		return false;
	SVector3 q = Vec3Cross(s, e1);
	float v = Vec3Dot(d, q);
	if (v < 0.0f || u + v > fDet)
		return false;
	float f = 1.0f / fDet;
	*pfX = A.x + f * u * e1.x + f * v * e2.x;
	*pfY = A.y + f * u * e1.y + f * v * e2.y;
	*pfT = Vec3Dot(e2, q) * f;
	return true;
}

namespace
{
	// Corner numbers: bit 0 the x end, bit 1 the y end, bit 2 the z end; two triangles a face.
	const uint16_t c_awBoxIndices[36] = {
		0, 1, 2, 2, 1, 3,	// z min
		4, 6, 5, 5, 6, 7,	// z max
		0, 4, 1, 1, 4, 5,	// y min
		2, 3, 6, 6, 3, 7,	// y max
		0, 2, 4, 4, 2, 6,	// x min
		1, 5, 3, 3, 5, 7,	// x max
	};
}

bool CGraphicCollisionObject::IntersectBox(const SMatrix& M, float fMinX, float fMinY, float fMinZ, float fMaxX,
                                           float fMaxY, float fMaxZ, const SVector3& o, const SVector3& d,
                                           float* pfX, float* pfY, float* pfT)
{
	SVector3 akCorner[8];
	// Corner 5 (bits 0 and 2) is max x, min y, max z.
	for (int i = 0; i < 8; ++i)
		akCorner[i] = SVector3((i & 1) ? fMaxX : fMinX, (i & 2) ? fMaxY : fMinY, (i & 4) ? fMaxZ : fMinZ);
	return TransformCollisionMesh(M, akCorner, sizeof(SVector3), 8, c_awBoxIndices, 36, o, d, pfX, pfY, pfT);
}

bool CGraphicCollisionObject::TransformCollisionMesh(const SMatrix& M, const void* c_pvVertices, uint32_t dwStride,
                                                     uint32_t dwVertexCount, const uint16_t* c_pwIndices,
                                                     uint32_t dwIndexCount, const SVector3& o, const SVector3& d,
                                                     float* pfX, float* pfY, float* pfT)
{
	// The stack array below has a fixed size.
	if (dwVertexCount > MAX_COLLISION_MESH_VERTICES)
	{
		TraceError("The vertex count of mesh which is worked collision detection is too much : %d / %d",
		           int(dwVertexCount), int(MAX_COLLISION_MESH_VERTICES));
		return false;
	}
	// A buffer per call (not shared), so the test is reentrant.
	SVector3 akPoint[MAX_COLLISION_MESH_VERTICES];
	const uint8_t* pbyVertex = static_cast<const uint8_t*>(c_pvVertices);
	for (uint32_t i = 0; i < dwVertexCount; ++i)
	{
		SVector3 v;
		// The position must be the first 12 bytes of each vertex; copying it needs no alignment.
		std::memcpy(&v, pbyVertex + size_t(i) * dwStride, sizeof(v));
		Vec3TransformCoord(&akPoint[i], v, M);
	}
	for (uint32_t i = 0; i + 2 < dwIndexCount; i += 3)
	{
		uint16_t a = c_pwIndices[i], b = c_pwIndices[i + 1], c = c_pwIndices[i + 2];
		// Indices are checked as they are reached, so an earlier hit returns before a later bad
		// index is seen.
		if (a >= dwVertexCount || b >= dwVertexCount || c >= dwVertexCount)
		{
			TraceError("TransformCollisionMesh: index beyond the %u vertices", dwVertexCount);
			return false;
		}
		if (IntersectTriangle(o, d, akPoint[a], akPoint[b], akPoint[c], pfX, pfY, pfT))
			return true;
	}
	return false;
}
