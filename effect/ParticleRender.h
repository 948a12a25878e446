#pragma once
// Particle drawing helpers shared by the particle quads, the immediate buffer, the prepared
// blocks and the merge buckets: the camera vectors of the billboards, the 24-byte vertex, the
// thread's write target, the keep list of blocks drawn by reference and the merge tables.
#include "effect/TimeEventCursor.h"
#include "graphics/GraphicMath.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class CParticleSystemData;

// Position, diffuse colour (A8R8G8B8), one texture coordinate pair: the layout handed to the draw.
// No member has a default, so a block grows without writing what the quads write next.
struct SParticleVertex
{
	float      x, y, z;
	DWORDCOLOR dwColor;
	float      u, v;
};
static_assert(sizeof(SParticleVertex) == 24, "the particle vertex is 24 bytes");
static_assert(std::is_trivially_default_constructible_v<SParticleVertex>, "a vertex block grows without clearing");

// The allocator of the vertex blocks: resize leaves the new vertices unwritten (every caller
// writes them before they are drawn or read).
template <typename T>
struct SParticleVertexAllocator : std::allocator<T>
{
	template <typename U>
	struct rebind
	{
		using other = SParticleVertexAllocator<U>;
	};
	SParticleVertexAllocator() = default;
	template <typename U>
	SParticleVertexAllocator(const SParticleVertexAllocator<U>&) noexcept {}
	template <typename U>
	void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
	{
		::new (static_cast<void*>(p)) U;
	}
	template <typename U, typename... TArgs>
	void construct(U* p, TArgs&&... args)
	{
		::new (static_cast<void*>(p)) U(std::forward<TArgs>(args)...);
	}
};
using TParticleVertexBlock = std::vector<SParticleVertex, SParticleVertexAllocator<SParticleVertex>>;

// Writes one quad (corners 0 to 3, the colour) at pkOut: (u, v) = (0, 1), (0, 0), (1, 1), (1, 0).
inline void WriteParticleQuad(SParticleVertex* pkOut, const SVector3* c_pv3Corners, DWORDCOLOR dwColor)
{
	static constexpr float c_afU[4] = {0.0f, 0.0f, 1.0f, 1.0f};
	static constexpr float c_afV[4] = {1.0f, 0.0f, 1.0f, 0.0f};
	for (int i = 0; i < 4; ++i)
		pkOut[i] = SParticleVertex{c_pv3Corners[i].x, c_pv3Corners[i].y, c_pv3Corners[i].z, dwColor, c_afU[i], c_afV[i]};
}

// Writes the quad of centre P on the axes A and B scaled by fA and fB (X = A fA, Y = B fB;
// corners P - Y + X, P - Y - X, P + Y + X, P + Y - X, each summed in that order) with the colour:
// the vertices WriteParticleQuad writes of those corners, to the bit, the three coordinates
// worked out side by side in the lanes of a four-float vector.
__attribute__((always_inline)) inline void WriteParticleQuadOnAxes(SParticleVertex* pkOut, const SVector3& P, const SVector3& A, float fA, const SVector3& B, float fB, DWORDCOLOR dwColor)
{
	typedef float    TLanes __attribute__((vector_size(16)));
	typedef uint32_t TBits  __attribute__((vector_size(16)));
	const TLanes c_kP = {P.x, P.y, P.z, 0.0f};
	const TLanes X    = TLanes{A.x, A.y, A.z, 0.0f} * fA;
	const TLanes Y    = TLanes{B.x, B.y, B.z, 0.0f} * fB;
	const TLanes c_kBelow = c_kP - Y, c_kAbove = c_kP + Y;
	auto Put = [dwColor](SParticleVertex& rkOut, const TLanes& c_rkCorner, float u, float v) __attribute__((always_inline)) {
		// x, y, z from the corner, the colour's bits in the fourth lane (moved, never summed).
		TBits kXYZC = reinterpret_cast<TBits>(c_rkCorner);
		kXYZC[3] = dwColor;
		__builtin_memcpy(&rkOut.x, &kXYZC, sizeof(kXYZC));
		rkOut.u = u;
		rkOut.v = v;
	};
	Put(pkOut[0], c_kBelow + X, 0.0f, 1.0f);
	Put(pkOut[1], c_kBelow - X, 0.0f, 0.0f);
	Put(pkOut[2], c_kAbove + X, 1.0f, 1.0f);
	Put(pkOut[3], c_kAbove - X, 1.0f, 0.0f);
}

enum
{
	PARTICLE_DRAW_VERTICES   = 16384,	// 4096 quads: what the shared 16-bit quad index list covers
	PARTICLE_BUFFER_RESERVE  = 16388,
};

// Camera up, cross (right) and view (unit), the horizontal right R and world up U.
struct SParticleBillboardVectors
{
	SVector3 v3Up{0.0f, 0.0f, 1.0f};
	SVector3 v3Cross{-1.0f, 0.0f, 0.0f};
	SVector3 v3View{0.0f, 1.0f, 0.0f};
	SVector3 v3Right{-1.0f, 0.0f, 0.0f};
	SVector3 v3WorldUp{0.0f, 0.0f, 1.0f};
};
const SParticleBillboardVectors& GetParticleBillboardVectors();
// From the current camera (unchanged without one). R = normalise(-view y, view x, 0); a camera
// looking straight down keeps R's last value (a fixed unit axis instead of NaN).
void UpdateBillboardVectors();
void SetParticleBillboardVectors(const SVector3& c_rv3Up, const SVector3& c_rv3Cross, const SVector3& c_rv3View);	// tests and previews

// Sine and cosine of an angle in degrees; -30, 30, -60 and 60 come from values computed once.
void     GetCachedSinCos(float fDegrees, float* pfSin, float* pfCos);
// v turned by θ degrees about the unit axis n: v cos θ + (n × v) sin θ + n (n · v)(1 - cos θ).
SVector3 RotateVectorAroundAxis(const SVector3& c_rv3Vector, const SVector3& c_rv3Axis, float fDegrees);
// The same with the angle's sine and cosine given.
inline SVector3 RotateVectorAroundAxisSinCos(const SVector3& v, const SVector3& n, float s, float c)
{
	return v * c + Vec3Cross(n, v) * s + n * (Vec3Dot(n, v) * (1.0f - c));
}

// The calling thread's write target: a vertex block, or null for the immediate buffer.
void                  SetParticleVertexTarget(TParticleVertexBlock* pkTarget);
TParticleVertexBlock* GetParticleVertexTarget();
// Appends one quad (corners 0 to 3 with the colour) to the thread's target, or to the immediate
// buffer, which is drawn and emptied first when it holds more than 16383 vertices.
void AppendParticleQuad(const SVector3* c_pv3Corners, DWORDCOLOR dwColor);
void FlushParticleVertices();	// draws the immediate buffer (nothing when empty) and empties it
// The immediate buffer for a system's direct writes (main thread): sized to its full reserve, its
// vertices from *puUsed on are unwritten; EndImmediateParticleWrites cuts it to uUsed.
TParticleVertexBlock& BeginImmediateParticleWrites(size_t* puUsed);
void                  EndImmediateParticleWrites(size_t uUsed);
void DrawParticleQuads(const SParticleVertex* c_pkVertices, uint32_t uCount);	// at most 16384
void DrawFrameLivedParticleQuads(const SParticleVertex* c_pkVertices, uint32_t uCount);	// the same of vertices alive until the frame is translated
size_t GetImmediateParticleVertexCount();

// The merge bucket of (data, texture k) in the calling thread's table, emptied when it was
// filled under another preparation generation; it becomes the thread's target.
TParticleVertexBlock* SelectParticleMergeBucket(const CParticleSystemData* c_pkData, uint32_t k);
// Copies the process-wide list of thread tables into the list RenderMerged walks.
void SnapshotParticleMergeTables();
// Visits every bucket of the snapshot with this key, the current generation, the data and k.
void ForEachParticleMergeBucket(const CParticleSystemData* c_pkData, uint32_t k, void (*pfnVisit)(void*, const TParticleVertexBlock&), void* pvContext);

// Parks a block drawn by reference this frame: entries of other frames are freed first; the
// caller's block is left empty.
void   KeepVertexBlockForFrame(TParticleVertexBlock& rkBlock);

// The preparation generation (raised before each parallel preparation) and the flag telling
// that it ran this frame, kept by the effect manager.
uint32_t GetParticlePrepareGeneration();
uint32_t RaiseParticlePrepareGeneration();
bool     IsParticlePreparedThisFrame();
void     SetParticlePreparedThisFrame(bool bPrepared);
