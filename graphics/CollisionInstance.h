#pragma once
// The collision shapes of solid scene objects (sphere, cylinder, plane, axis-aligned box,
// oriented box), built in world space from a model-space shape record and the object's world
// matrix, and tested against a moving sphere, the collision proxy of a walking character.
// Shapes come from one pool per class and go back with Destroy. Creation and release run under
// CollisionInstanceMutex (the character workers build shapes too).
#include "base/Pool.h"
#include "graphics/GraphicMath.h"

#include <cstdint>
#include <mutex>
#include <vector>

// The tested sphere: it moves from v3LastPosition to v3Position.
struct SMovingSphere
{
	SVector3 v3Position;
	SVector3 v3LastPosition;
	float    fRadius = 0.0f;
};

enum ECollisionType
{
	COLLISION_TYPE_PLANE    = 0,
	COLLISION_TYPE_BOX      = 1,	// read from files, makes no shape
	COLLISION_TYPE_SPHERE   = 2,
	COLLISION_TYPE_CYLINDER = 3,
	COLLISION_TYPE_AABB     = 4,
	COLLISION_TYPE_OBB      = 5,
};

// One shape in model space, as the attribute file stores it.
struct SCollisionShapeRecord
{
	uint32_t    dwType = 0;
	char        szName[32] = {};
	SVector3    v3Position;
	float       afDimensions[3] = {0.0f, 0.0f, 0.0f};	// meaning by type: plane width, height; sphere radius; cylinder radius, height; box half extents
	SQuaternion qRotation;
};
using CStaticCollisionDataVector = std::vector<SCollisionShapeRecord>;

extern std::recursive_mutex CollisionInstanceMutex;

class CBaseCollisionInstance
{
public:
	virtual ~CBaseCollisionInstance() = default;

	// Debug drawing of the shape where it stands in the world, through one shared screen object.
	virtual void     Render(int iFillMode) = 0;
	// The displacement that resolves a contact, or zero.
	virtual SVector3 GetCollisionMovementAdjust(const SMovingSphere& c_rkSphere) const = 0;
	// Contact while not moving away.
	virtual bool     MovementCollisionDynamicSphere(const SMovingSphere& c_rkSphere) const = 0;
	// Any contact along the movement or at its ends.
	virtual bool     CollisionDynamicSphere(const SMovingSphere& c_rkSphere) const = 0;
	// Back on its class's free list.
	virtual void     Destroy() = 0;
	virtual uint32_t GetType() const = 0;
};

class CSphereCollisionInstance : public CBaseCollisionInstance
{
public:
	void     Render(int iFillMode) override;	// texture factor white, the debug sphere
	SVector3 GetCollisionMovementAdjust(const SMovingSphere& s) const override;
	bool     MovementCollisionDynamicSphere(const SMovingSphere& s) const override;
	bool     CollisionDynamicSphere(const SMovingSphere& s) const override;
	void     Destroy() override;
	uint32_t GetType() const override { return COLLISION_TYPE_SPHERE; }

	SVector3 m_v3Center;
	float    m_fRadius = 0.0f;

	static CDynamicPool<CSphereCollisionInstance> ms_kPool;
};

class CCylinderCollisionInstance : public CBaseCollisionInstance
{
public:
	void     Render(int iFillMode) override;	// texture factor white, the debug cylinder from base to top
	SVector3 GetCollisionMovementAdjust(const SMovingSphere& s) const override;
	bool     MovementCollisionDynamicSphere(const SMovingSphere& s) const override;
	bool     CollisionDynamicSphere(const SMovingSphere& s) const override;
	void     Destroy() override;
	uint32_t GetType() const override { return COLLISION_TYPE_CYLINDER; }

	SVector3 m_v3Position;	// centre of the base; the cylinder reaches up to z + height
	float    m_fRadius = 0.0f;
	float    m_fHeight = 0.0f;

	static CDynamicPool<CCylinderCollisionInstance> ms_kPool;
};

class CPlaneCollisionInstance : public CBaseCollisionInstance
{
public:
	void     Render(int iFillMode) override;	// the rectangle of the corners, in the diffuse colour
	SVector3 GetCollisionMovementAdjust(const SMovingSphere& s) const override;
	bool     MovementCollisionDynamicSphere(const SMovingSphere& s) const override;
	bool     CollisionDynamicSphere(const SMovingSphere& s) const override;
	void     Destroy() override;
	uint32_t GetType() const override { return COLLISION_TYPE_PLANE; }

	SVector3 m_v3Position;		// a point of the plane
	SVector3 m_v3Normal;			// unit
	SVector3 m_av3Corner[4];		// (-w/2, -h/2), (w/2, -h/2), (-w/2, h/2), (w/2, h/2) of the rectangle
	SVector3 m_av3EdgeNormal[4];	// inward, for edges 0-1, 0-2 (from corner 0) and 3-1, 3-2 (from corner 3)

	static CDynamicPool<CPlaneCollisionInstance> ms_kPool;
};

class CAABBCollisionInstance : public CBaseCollisionInstance
{
public:
	void     Render(int iFillMode) override;	// the box from minimum to maximum, in the diffuse colour
	SVector3 GetCollisionMovementAdjust(const SMovingSphere& s) const override;	// always zero
	bool     MovementCollisionDynamicSphere(const SMovingSphere& s) const override;
	bool     CollisionDynamicSphere(const SMovingSphere& s) const override;
	void     Destroy() override;
	uint32_t GetType() const override { return COLLISION_TYPE_AABB; }

	SVector3 m_v3Min;
	SVector3 m_v3Max;

	static CDynamicPool<CAABBCollisionInstance> ms_kPool;
};

// Tests work in the box's own frame, in x and y (height is not tested for boxes).
class COBBCollisionInstance : public CBaseCollisionInstance
{
public:
	void     Render(int iFillMode) override;	// texture factor white, the box turned by its rotation
	SVector3 GetCollisionMovementAdjust(const SMovingSphere& s) const override;	// always zero
	bool     MovementCollisionDynamicSphere(const SMovingSphere& s) const override;
	bool     CollisionDynamicSphere(const SMovingSphere& s) const override;
	void     Destroy() override;
	uint32_t GetType() const override { return COLLISION_TYPE_OBB; }

	SVector3 ToLocal(const SVector3& c_rkWorld) const;	// offset from the centre in the box frame

	SVector3 m_v3Center;
	SVector3 m_v3HalfExtent;
	SMatrix  m_kRotation;			// box frame to world (no translation)
	SMatrix  m_kInverseRotation;	// world to box frame

	static CDynamicPool<COBBCollisionInstance> ms_kPool;
};

// A new shape from the record placed by the world matrix, or null for types 1 and above 5.
// The caller holds CollisionInstanceMutex.
CBaseCollisionInstance* __CreateCollisionInstance(const SCollisionShapeRecord& c_rkRecord, const SMatrix& c_rkWorld);

// Deletes every shape of the five pools; only at shutdown, when no object holds shapes.
void DestroyCollisionInstancePools();

// Squared distance from P to the segment A-B.
float __PointSegmentDistanceSq(const SVector3& A, const SVector3& B, const SVector3& P);
// The closest points of the segments P1-Q1 and P2-Q2 (segments shorter than 0.1 count as points).
void  ClosestPointsOfSegments(const SVector3& P1, const SVector3& Q1, const SVector3& P2, const SVector3& Q2,
                              SVector3* pkOn1, SVector3* pkOn2);
// The sphere's height range meets the cylinder's, and its path comes within the two radii of the axis.
bool  __CylinderSphereCollision(const CCylinderCollisionInstance& c_rkCylinder, const SMovingSphere& c_rkSphere);
