#pragma once
// The per-object work of the map's sphere-tree queries, one small functor per question, each run
// through RangeTester<T>: which objects receive the characters' shadows, which hide the player
// from the camera, where a picking ray meets an object's height data, which portals stand above
// a point and whether a moving character runs into an object. The object kinds are told apart
// by the type slot of the scene object.
#include "graphics/CollisionInstance.h"
#include "graphics/GraphicMath.h"
#include "graphics/GraphicObjectInstance.h"
#include "graphics/RangeTester.h"

#include <cstdint>
#include <set>
#include <vector>

class CActorInstance;
class CCamera;

// The type codes the scene objects answer in their type slot.
enum EMapObjectType : uint32_t
{
	MAP_OBJECT_TYPE_TREE   = 0x8AC9F7A6u,
	MAP_OBJECT_TYPE_THING  = 0xADF21F13u,	// buildings and dungeon blocks
	MAP_OBJECT_TYPE_ACTOR  = 0x29A76C24u,
	MAP_OBJECT_TYPE_EFFECT = 0x1CFA97C6u,
};

// The receivers under a character: objects with height data at either of two points (the foot
// and a point along the light). More than the capacity are counted but not kept.
struct FGetShadowReceiverFromHeightData
{
	enum { MAX_OBJECT_NUM = 100 };

	FGetShadowReceiverFromHeightData(float fFromX, float fFromY, float fToX, float fToY);
	void operator()(CGraphicObjectInstance* pkObject);

	float                   m_fFromX, m_fFromY, m_fToX, m_fToY;	// |y| of the points given
	uint32_t                m_dwCount = 0;		// kept
	uint32_t                m_dwOverflow = 0;	// found beyond the capacity
	CGraphicObjectInstance* m_apkObject[MAX_OBJECT_NUM] = {};
};

// The receivers a moving sphere meets through their collision shapes; trees, actors and effects
// never receive.
struct FGetShadowReceiverFromCollisionData
{
	explicit FGetShadowReceiverFromCollisionData(const SMovingSphere& c_rkSphere, std::vector<CGraphicObjectInstance*>* pkOut)
		: m_kSphere(c_rkSphere), m_pkVec_pkObject(pkOut) {}
	void operator()(CGraphicObjectInstance* pkObject);

	bool                                  m_bCollisionFound = false;
	SMovingSphere                         m_kSphere;
	std::vector<CGraphicObjectInstance*>* m_pkVec_pkObject;
};

// The objects between the camera and the player: collision shapes met by one of four moving
// spheres along the line of sight. A tree is taken at its first hit; a building (a model thing,
// or an actor that is a building) for every sphere it meets, when its centre lies on the
// camera's side of the target. Effects and other actors are never taken. Duplicates are left
// to the collector; more than the capacity are counted but not kept.
struct PCBlocker_SInstanceList
{
	enum { MAX_INSTANCE_NUM = 512, SPHERE_NUM = 4 };

	PCBlocker_SInstanceList(const CCamera* c_pkCamera, const SMovingSphere (&c_rakSphere)[SPHERE_NUM], const SVector3& c_rkTarget,
	                        const SVector3& c_rkViewDir);
	void operator()(CGraphicObjectInstance* pkObject);

	uint32_t                m_dwTotalCount = 0;	// objects visited
	uint32_t                m_dwCount = 0;
	uint32_t                m_dwOverflow = 0;
	CGraphicObjectInstance* m_apkInstance[MAX_INSTANCE_NUM] = {};
	const CCamera*          m_pkCamera;
	SMovingSphere           m_akSphere[SPHERE_NUM];
	SVector3                m_v3Target;
	SVector3                m_v3ViewDir;

private:
	void __Append(CGraphicObjectInstance* pkObject);
};

// The nearest object a picking ray meets: only buildings with height data are asked; the hit
// is the ray's crossing of a height triangle, raised to the object's height there.
struct FGetPickingPoint
{
	FGetPickingPoint(const SVector3& c_rkOrigin, const SVector3& c_rkDir) : m_v3Origin(c_rkOrigin), m_v3Dir(c_rkDir) {}
	void operator()(CGraphicObjectInstance* pkObject);

	SVector3 m_v3Origin;
	SVector3 m_v3Dir;
	bool     m_bPicked = false;
	SVector3 m_v3PickingPoint;
	float    m_fNearestSq = 0.0f;	// squared distance of the kept hit from the origin
};

// The portal numbers of the objects above a point: at most eight per object, up to the first 0.
struct FGetPortalID
{
	void operator()(CGraphicObjectInstance* pkObject);

	std::set<int> m_kSet_iPortalID;
};

// Whether a moving character runs into an object's collision shapes (a building, a dungeon
// block, another actor). After the first hit nothing more is asked.
struct CollisionChecker
{
	explicit CollisionChecker(CActorInstance* pkActor) : m_pkActor(pkActor) {}
	void operator()(CGraphicObjectInstance* pkObject);

	bool            m_isBlocked = false;
	CActorInstance* m_pkActor;
};

// The same question with the push-out: the character's move is pushed out of what it meets.
struct CollisionAdjustChecker
{
	explicit CollisionAdjustChecker(CActorInstance* pkActor) : m_pkActor(pkActor) {}
	void operator()(CGraphicObjectInstance* pkObject);

	bool            m_isBlocked = false;
	CActorInstance* m_pkActor;
};
