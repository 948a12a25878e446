/*
 * Function objects that are called with one map object at a time and gather their result in their
 * own members: shadow receivers, camera blockers, the nearest picked point, portal numbers or
 * whether an actor is blocked. Results build up over the calls, so they are complete only after
 * the last one. The two collision checkers share TestBodyAgainstObject for everything that is not
 * an actor.
 */
#include "world/MapFunctors.h"

#include "actor/ActorInstance.h"
#include "graphics/Camera.h"

#include <cmath>

namespace
{
	bool IsTree(const CGraphicObjectInstance* c_pk)   { return c_pk->GetType() == MAP_OBJECT_TYPE_TREE; }
	bool IsThing(const CGraphicObjectInstance* c_pk)  { return c_pk->GetType() == MAP_OBJECT_TYPE_THING; }
	bool IsActor(const CGraphicObjectInstance* c_pk)  { return c_pk->GetType() == MAP_OBJECT_TYPE_ACTOR; }
	bool IsEffect(const CGraphicObjectInstance* c_pk) { return c_pk->GetType() == MAP_OBJECT_TYPE_EFFECT; }

	// The cast can still give null for an object that reports the actor type; callers then treat
	// it as a plain object.
	CActorInstance* ActorOf(CGraphicObjectInstance* pkObject)
	{
		return IsActor(pkObject) ? dynamic_cast<CActorInstance*>(pkObject) : nullptr;
	}
}

// ---------------------------------------------------------------------------------------------

FGetShadowReceiverFromHeightData::FGetShadowReceiverFromHeightData(float fFromX, float fFromY, float fToX, float fToY)
	: m_fFromX(fFromX), m_fFromY(std::fabs(fFromY)), m_fToX(fToX), m_fToY(std::fabs(fToY))
{
}

// An object counts as a receiver when it has a height under either end point; the second is asked
// only if the first fails, and the height itself is not used.
void FGetShadowReceiverFromHeightData::operator()(CGraphicObjectInstance* pkObject)
{
	float fHeight = 0.0f;
	if (!pkObject->GetObjectHeight(m_fFromX, m_fFromY, &fHeight) && !pkObject->GetObjectHeight(m_fToX, m_fToY, &fHeight))
		return;
	// A full array drops further objects but counts them, so the loss can be seen.
	if (m_dwCount >= MAX_OBJECT_NUM)
	{
		++m_dwOverflow;
		return;
	}
	m_apkObject[m_dwCount++] = pkObject;
}

// ---------------------------------------------------------------------------------------------

void FGetShadowReceiverFromCollisionData::operator()(CGraphicObjectInstance* pkObject)
{
	if (IsTree(pkObject) || IsActor(pkObject) || IsEffect(pkObject))
		return;
	if (!pkObject->CollisionDynamicSphere(m_kSphere))
		return;
	// The vector is optional: without it only the flag tells of a hit.
	if (m_pkVec_pkObject)
		m_pkVec_pkObject->push_back(pkObject);
	m_bCollisionFound = true;
}

// ---------------------------------------------------------------------------------------------

PCBlocker_SInstanceList::PCBlocker_SInstanceList(const CCamera* c_pkCamera, const SMovingSphere (&c_rakSphere)[SPHERE_NUM],
                                                 const SVector3& c_rkTarget, const SVector3& c_rkViewDir)
	: m_pkCamera(c_pkCamera), m_v3Target(c_rkTarget), m_v3ViewDir(c_rkViewDir)
{
	for (int i = 0; i < SPHERE_NUM; ++i)
		m_akSphere[i] = c_rakSphere[i];
}

void PCBlocker_SInstanceList::__Append(CGraphicObjectInstance* pkObject)
{
	if (m_dwCount >= MAX_INSTANCE_NUM)
	{
		++m_dwOverflow;
		return;
	}
	m_apkInstance[m_dwCount++] = pkObject;
}

void PCBlocker_SInstanceList::operator()(CGraphicObjectInstance* pkObject)
{
	if (!m_pkCamera || !pkObject)
		return;
	// Counts each object offered, whether or not a sphere touches it.
	++m_dwTotalCount;

	bool bBuilding = IsThing(pkObject);
	if (!bBuilding)
		if (const CActorInstance* c_pkActor = ActorOf(pkObject))
			bBuilding = c_pkActor->IsBuilding();

	for (const SMovingSphere& c_rkSphere : m_akSphere)
	{
		if (!pkObject->CollisionDynamicSphere(c_rkSphere))
			continue;
		// A tree blocks wherever it stands, without the side test that buildings go through below.
		if (IsTree(pkObject))
		{
			__Append(pkObject);
			return;
		}
		if (!bBuilding)
			continue;
		SVector3 kCenter;
		float    fRadius = 0.0f;
		pkObject->GetBoundingSphere(&kCenter, &fRadius);
		// Measures, in the ground plane, how far the centre lies beyond the target along the view
		// direction. With the target at (0, 0) and the direction (0, 1), a centre at (5, -3) gives
		// -3 and is kept, one at (5, 3) gives 3 and is not.
		const float c_fSide = (kCenter.x - m_v3Target.x) * m_v3ViewDir.x + (kCenter.y - m_v3Target.y) * m_v3ViewDir.y;
		if (c_fSide <= 0.0f)
			__Append(pkObject);
	}
}

// ---------------------------------------------------------------------------------------------

void FGetPickingPoint::operator()(CGraphicObjectInstance* pkObject)
{
	if (!IsThing(pkObject) || !pkObject->HasHeightData())
		return;
	float fX = 0.0f, fY = 0.0f;
	if (!pkObject->PickHeightData(m_v3Origin, m_v3Dir, &fX, &fY))
		return;
	float fHeight = 0.0f;
	// The height query takes y with the opposite sign to the picked point, hence -fY here and fY
	// in the hit.
	if (!pkObject->GetObjectHeight(fX, -fY, &fHeight))
		return;
	const SVector3 c_kHit(fX, fY, fHeight);
	const SVector3 d = c_kHit - m_v3Origin;
	// Squared distances order the hits just as well and save the root.
	const float c_fDistanceSq = d.x * d.x + d.y * d.y + d.z * d.z;
	// The nearest object wins: the tree reports in no particular order.
	if (m_bPicked && c_fDistanceSq >= m_fNearestSq)
		return;
	m_bPicked        = true;
	m_v3PickingPoint = c_kHit;
	m_fNearestSq     = c_fDistanceSq;
}

// ---------------------------------------------------------------------------------------------

void FGetPortalID::operator()(CGraphicObjectInstance* pkObject)
{
	// The first 0 ends an object's list, so numbers stored after it are not seen. The set keeps
	// one entry for a number shared by several objects.
	for (uint32_t i = 0; i < CGraphicObjectInstance::PORTAL_ID_MAX_NUM; ++i)
	{
		const uint8_t c_byID = pkObject->GetPortal(i);
		if (c_byID == 0)
			break;
		m_kSet_iPortalID.insert(int(c_byID));
	}
}

// ---------------------------------------------------------------------------------------------

bool TestBodyAgainstObject(const CActorInstance& c_rkActor, const CGraphicObjectInstance& c_rkObject)
{
	if (c_rkObject.GetCollisionInstanceCount() == 0)
		return false;
	for (const auto& c_rkSet : c_rkActor.GetBodySphereList())
		for (const SAttachedSphere& c_rkSphere : c_rkSet.vecSpheres)
		{
			// The sphere is swept from its previous centre to the present one, so a fast step
			// cannot jump over a thin obstacle. One hit settles the answer.
			SMovingSphere kSphere;
			kSphere.v3Position     = c_rkSphere.kCenter;
			kSphere.v3LastPosition = c_rkSphere.kPreviousCenter;
			kSphere.fRadius        = c_rkSphere.fRadius;
			if (c_rkObject.CollisionDynamicSphere(kSphere))
				return true;
		}
	return false;
}

void CollisionChecker::operator()(CGraphicObjectInstance* pkObject)
{
	// Once blocked, the result must not be overwritten by a later object that is clear, as the
	// lines below assign it outright. The actor itself is skipped, or it would be tested against
	// its own body.
	if (m_isBlocked || !m_pkActor || !pkObject || pkObject == m_pkActor)
		return;
	if (CActorInstance* pkOther = ActorOf(pkObject))
		m_isBlocked = m_pkActor->TestCollisionWithActor(*pkOther);
	else
		m_isBlocked = TestBodyAgainstObject(*m_pkActor, *pkObject);
}

// Runs like CollisionChecker, except that another actor goes through CollideWithActor instead of
// TestCollisionWithActor.
void CollisionAdjustChecker::operator()(CGraphicObjectInstance* pkObject)
{
	if (m_isBlocked || !m_pkActor || !pkObject || pkObject == m_pkActor)
		return;
	if (CActorInstance* pkOther = ActorOf(pkObject))
		m_isBlocked = m_pkActor->CollideWithActor(*pkOther);
	else
		m_isBlocked = TestBodyAgainstObject(*m_pkActor, *pkObject);
}
